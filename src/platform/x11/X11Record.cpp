#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include "platform/x11/X11Record.h"
#include "platform/x11/X11Util.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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
    if (fContext == 0 || ::pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (fContext != 0)
            *error = QStringLiteral("The recording's standby thread cannot be woken up.");
        Stop();
        return false;
    }
    fRelay = relay;
    fEnded = false;
    fStopping = false;
    fResting = false;
    fInLoop = false;
    fHandOnPosted = false;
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
        readOnMain();
        handOn();
    });
    fMailbox = new QObject;
    // What the connection read while the recording was set up (its start among it)
    // waits in its buffer, where the socket no longer announces it.
    QMetaObject::invokeMethod(
        fMailbox,
        [this] {
            readOnMain();
            handOn();
        },
        Qt::QueuedConnection);
    // The standby rests while the main thread waits in its event loop with nothing to
    // do; the first wake-up after that calls it back (one write for a run of keys).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        fAboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { fInLoop = true; });
        fAwake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            fInLoop = false;
            if (fResting.exchange(false))
                wakeStandby();
        });
    }
    fStandby = std::thread([this] { standby(); });
    return true;
}

void TX11Recorder::Stop()
{
    if (fStandby.joinable()) {
        fStopping = true;
        wakeStandby();
        fStandby.join();
    }
    QObject::disconnect(fAwake);
    QObject::disconnect(fAboutToBlock);
    if (fMailbox) {
        // Its call may be the one running now; one still on its way is dropped.
        QCoreApplication::removePostedEvents(fMailbox);
        fMailbox->deleteLater();
        fMailbox = nullptr;
    }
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
    for (int& fd : fWake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    fBatch.clear();
    fRelay = nullptr;
}

void TX11Recorder::wakeStandby()
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(fWake[1], &c, 1);
}

void TX11Recorder::readLocked()
{
    if (fEnded || !fData)
        return;
    XRecordProcessReplies(fData);
    // A stream that ended without being asked to (the connection was lost or killed)
    // is reported as its end, so that the hook can say so.
    if (!fEnded && X11DisplayBroken(fData)) {
        fEnded = true;
        TX11Recorded r;
        r.Kind = TX11Recorded::EndOfData;
        fBatch.push_back(std::move(r));
    }
}

void TX11Recorder::readOnMain()
{
    const std::lock_guard lock(fReadLock);
    ++fMainReads;
    readLocked();
}

// The standby looks at the connection now and then while the program is busy. Data
// that waited there from one look to the next with no read of the main thread in
// between means that the main thread is away (a blocking wait): the standby then
// reads the connection as the data comes, under the same lock as the main thread,
// into the same list, and has the main thread called to hand it on; it stops at the
// main thread's first read. Whoever reads, the items stay in the server's order.
void TX11Recorder::standby()
{
    const int fd = ConnectionNumber(fData);
    pollfd fds[2] = {{fWake[0], POLLIN, 0}, {fd, POLLIN, 0}};
    std::uint64_t seen = fMainReads;
    bool waited = false; // data waited at the last look
    bool taking = false; // the main thread is away: the standby reads
    int quiet = 0;       // looks in a row at a program that waits for events with nothing to read
    while (!fStopping) {
        const bool resting = fResting;
        const int polled = ::poll(fds, taking ? 2 : 1, resting ? -1 : StandbyLookMs);
        if (fStopping)
            break;
        if (polled < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char buffer[64];
            while (::read(fWake[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (resting) {
            // Called back by the main thread's wake-up: it looks again from now on.
            seen = fMainReads;
            waited = false;
            quiet = 0;
            continue;
        }
        const std::uint64_t reads = fMainReads;
        if (taking) {
            if (reads != seen) {
                // The main thread is back and reads again.
                taking = false;
                seen = reads;
                waited = false;
                continue;
            }
            if (fds[1].revents == 0)
                continue;
        } else {
            pollfd data = {fd, POLLIN, 0};
            const bool waiting = ::poll(&data, 1, 0) > 0;
            if (!(waiting && waited && reads == seen)) {
                quiet = !waiting && reads == seen && fInLoop ? quiet + 1 : 0;
                waited = waiting;
                seen = reads;
                if (quiet * StandbyLookMs >= StandbyRestMs) {
                    quiet = 0;
                    fResting = true;
                    // A wake-up between the look and here found the flag not set yet.
                    if (!fInLoop)
                        fResting = false;
                }
                continue;
            }
        }
        bool queued = false, ended = false;
        {
            const std::lock_guard lock(fReadLock);
            if (fMainReads != seen) {
                taking = false;
                seen = fMainReads;
                waited = false;
                continue;
            }
            taking = true;
            readLocked();
            queued = !fBatch.empty();
            ended = fEnded;
        }
        ++fStandbyReads;
        if (queued && !fHandOnPosted.exchange(true))
            QMetaObject::invokeMethod(
                fMailbox,
                [this] {
                    {
                        const std::lock_guard lock(fReadLock);
                        ++fMainReads;
                    }
                    fHandOnPosted = false;
                    handOn();
                },
                Qt::QueuedConnection);
        if (ended)
            break;
    }
}

bool TX11Recorder::readUntil(const std::function<bool()>& done, int guardMs)
{
    QElapsedTimer guard;
    guard.start();
    bool ok = false, ended = false;
    for (;;) {
        {
            const std::lock_guard lock(fReadLock);
            ++fMainReads;
            readLocked();
            ok = done();
            ended = fEnded;
        }
        const qint64 left = guardMs - guard.elapsed();
        if (ok || ended || left <= 0)
            break;
        // Each pass counts as a read of the main thread, so the standby keeps away.
        pollfd fd = {ConnectionNumber(fData), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<qint64>(left, StandbyLookMs)));
    }
    handOn();
    return ok;
}

void TX11Recorder::handOn()
{
    std::vector<TX11Recorded> items;
    bool ended = false;
    {
        const std::lock_guard lock(fReadLock);
        items.swap(fBatch);
        ended = fEnded;
    }
    // The connection says nothing more.
    if (ended && fNotifier)
        fNotifier->setEnabled(false);
    if (!items.empty() && fRelay)
        fRelay->Take(std::move(items));
}

bool TX11Recorder::Deliver(int guardMs)
{
    if (!fControl || !fRelay)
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
