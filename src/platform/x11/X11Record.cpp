#include <QSocketNotifier>

#include "platform/x11/X11Record.h"
#include "platform/x11/X11Util.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xproto.h>

#include <QElapsedTimer>
#include <poll.h>

void TX11RecordRelay::Take(std::vector<TX11Recorded>&& items)
{
    if (fDisposed)
        return;
    fPending.insert(fPending.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    // The sink may have the recording delivered while it handles an item (the end of
    // the hold waits for it): that delivery goes on with the items before the new
    // ones, so that every item is handled in the server's order.
    ++fHanding;
    while (!fPending.empty() && !fDisposed) {
        const TX11Recorded r = std::move(fPending.front());
        fPending.pop_front();
        fSink(r);
    }
    --fHanding;
}

void TX11RecordRelay::Dispose(std::unique_ptr<TX11RecordRelay> relay)
{
    if (!relay || relay->fHanding == 0)
        return;
    relay->fDisposed = true;
    relay->fPending.clear();
    relay.release()->deleteLater();
}

TX11Recorder::~TX11Recorder()
{
    Stop();
}

bool TX11Recorder::Start(const QByteArray& displayName, TX11RecordRelay* relay, QString* error)
{
    Stop();
    fControl = OpenX11Display(displayName);
    fData = fControl ? OpenX11Display(displayName) : nullptr;
    int major = 0, minor = 0;
    if (!fControl || !fData) {
        *error = QStringLiteral("The X display \"%1\" cannot be reached.").arg(QString::fromLocal8Bit(displayName));
    } else if (!XRecordQueryVersion(fControl, &major, &minor)) {
        *error = QStringLiteral("The X server offers no RECORD extension, so typed text cannot be followed.");
    } else {
        XRecordRange* ranges[3] = {XRecordAllocRange(), XRecordAllocRange(), XRecordAllocRange()};
        if (ranges[0] && ranges[1] && ranges[2]) {
            ranges[0]->device_events.first = KeyPress;
            ranges[0]->device_events.last = ButtonRelease;
            ranges[0]->core_requests.first = X_ChangeKeyboardMapping;
            ranges[0]->core_requests.last = X_ChangeKeyboardMapping;
            ranges[1]->core_requests.first = X_NoOperation;
            ranges[1]->core_requests.last = X_NoOperation;
            ranges[2]->delivered_events.first = DestroyNotify;
            ranges[2]->delivered_events.last = UnmapNotify;
            XRecordClientSpec clients = XRecordAllClients;
            TX11ErrorTrap trap(fControl);
            // Every recorded request carries its own sequence number (without it a run
            // of requests shares the number of its first).
            fContext = XRecordCreateContext(fControl, XRecordFromClientSequence, &clients, 1, ranges, 3);
            if (trap.Error() != 0)
                fContext = 0;
        }
        for (XRecordRange* range : ranges)
            XFree(range);
        if (fContext == 0)
            *error = QStringLiteral("The X server refused to record the keyboard.");
    }
    if (fContext == 0) {
        Stop();
        return false;
    }
    fRelay = relay;
    fEnded = false;
    fControlBase = xcb_get_setup(XGetXCBConnection(fControl))->resource_id_base;
    fDataBase = xcb_get_setup(XGetXCBConnection(fData))->resource_id_base;
    fSyncAsked = fSyncReached = 0;
    if (!XRecordEnableContextAsync(fData, fContext, &TX11Recorder::OnData, reinterpret_cast<XPointer>(this))) {
        *error = QStringLiteral("The X server refused to start the recording.");
        Stop();
        return false;
    }
    XFlush(fData);
    fNotifier = new QSocketNotifier(ConnectionNumber(fData), QSocketNotifier::Read);
    QObject::connect(fNotifier, &QSocketNotifier::activated, [this] {
        read(0);
        handOn();
    });
    return true;
}

void TX11Recorder::Stop()
{
    if (fNotifier) {
        // It may be the one whose signal runs now.
        fNotifier->setEnabled(false);
        fNotifier->deleteLater();
        fNotifier = nullptr;
    }
    if (fContext != 0 && fControl) {
        XRecordDisableContext(fControl, fContext);
        XRecordFreeContext(fControl, fContext);
        // The server has ended the stream once this returns: closing the data
        // connection reads its end.
        XSync(fControl, False);
    }
    fContext = 0;
    CloseX11Display(fData);
    CloseX11Display(fControl);
    fData = fControl = nullptr;
    fBatch.clear();
    fRelay = nullptr;
}

bool TX11Recorder::read(int waitMs)
{
    if (fEnded || !fData)
        return false;
    if (waitMs > 0) {
        pollfd fd = {ConnectionNumber(fData), POLLIN, 0};
        ::poll(&fd, 1, waitMs);
    }
    XRecordProcessReplies(fData);
    // A stream that ended without being asked to (the connection was lost or killed)
    // is reported as its end, so that the hook can say so.
    if (!fEnded && X11DisplayBroken(fData)) {
        fEnded = true;
        TX11Recorded r;
        r.Kind = TX11Recorded::EndOfData;
        fBatch.push_back(std::move(r));
    }
    if (fEnded && fNotifier)
        fNotifier->setEnabled(false);
    return !fEnded;
}

bool TX11Recorder::readUntil(const std::function<bool()>& done, int guardMs)
{
    QElapsedTimer guard;
    guard.start();
    bool ok = done();
    int wait = 0;
    while (!ok) {
        const bool going = read(wait);
        ok = done();
        const qint64 left = guardMs - guard.elapsed();
        if (ok || !going || left <= 0)
            break;
        wait = int(left);
    }
    handOn();
    return ok;
}

void TX11Recorder::handOn()
{
    if (fBatch.empty() || !fRelay)
        return;
    std::vector<TX11Recorded> items = std::move(fBatch);
    fBatch = {};
    fRelay->Take(std::move(items));
}

bool TX11Recorder::Deliver(int guardMs)
{
    if (!fControl || !fRelay || fEnded)
        return false;
    const std::uint64_t ticket = ++fSyncAsked;
    XNoOp(fControl);
    // The server passes recorded input on when it answers a client: a request with
    // an answer follows (the answer is not waited for).
    xcb_connection_t* conn = XGetXCBConnection(fControl);
    xcb_discard_reply(conn, xcb_get_input_focus(conn).sequence);
    XFlush(fControl);
    return readUntil([this, ticket] { return fSyncReached >= ticket; }, guardMs);
}

bool TX11Recorder::DeliverUpTo(unsigned long sequence, int guardMs)
{
    if (!fRelay)
        return false;
    // The server counts a client's requests in 32 bits.
    return readUntil([this, sequence] { return std::int32_t(fWatchedSeen - std::uint32_t(sequence)) >= 0; },
                     guardMs);
}

void TX11Recorder::OnData(XPointer closure, XRecordInterceptData* data)
{
    auto* self = reinterpret_cast<TX11Recorder*>(closure);
    TX11Recorded r;
    switch (data->category) {
    case XRecordStartOfData:
        r.Kind = TX11Recorded::StartOfData;
        self->fBatch.push_back(std::move(r));
        break;
    case XRecordEndOfData:
        self->fEnded = true;
        r.Kind = TX11Recorded::EndOfData;
        self->fBatch.push_back(std::move(r));
        break;
    case XRecordFromServer:
        if (data->data && data->data_len * 4 >= sizeof(xEvent)) {
            const xEvent* e = reinterpret_cast<const xEvent*>(data->data);
            r.Type = e->u.u.type & 0x7F;
            if (r.Type == DestroyNotify || r.Type == UnmapNotify) {
                r.Kind = TX11Recorded::WindowGone;
                r.Window = r.Type == DestroyNotify ? e->u.destroyNotify.window : e->u.unmapNotify.window;
                self->fBatch.push_back(std::move(r));
                break;
            }
            r.Kind = TX11Recorded::DeviceEvent;
            r.Detail = e->u.u.detail;
            r.State = e->u.keyButtonPointer.state;
            r.Time = e->u.keyButtonPointer.time;
            r.X = e->u.keyButtonPointer.rootX;
            r.Y = e->u.keyButtonPointer.rootY;
            self->fBatch.push_back(std::move(r));
        }
        break;
    case XRecordFromClient:
        if (data->id_base == self->fControlBase && data->data && data->data_len > 0
            && data->data[0] == X_NoOperation) {
            // Deliver's request: everything before it has been read.
            ++self->fSyncReached;
        } else if (data->data && data->data_len > 0) {
            if (data->id_base == self->fWatchedBase && data->data[0] == X_NoOperation)
                self->fWatchedSeen = std::uint32_t(data->client_seq);
            r.Kind = TX11Recorded::ClientRequest;
            r.ClientBase = data->id_base;
            r.ClientSeq = data->client_seq;
            r.Request = QByteArray(reinterpret_cast<const char*>(data->data), int(data->data_len * 4));
            self->fBatch.push_back(std::move(r));
        }
        break;
    default:
        break;
    }
    XRecordFreeData(data);
}
