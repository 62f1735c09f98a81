#include <QCoreApplication>

#include "platform/x11/X11Record.h"
#include "platform/x11/X11Util.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

class TRecordedEvent : public QEvent {
public:
    explicit TRecordedEvent(std::vector<TX11Recorded>&& items)
        : QEvent(TX11RecordRelay::EventType()), Items(std::move(items))
    {
    }
    std::vector<TX11Recorded> Items;
};

} // namespace

QEvent::Type TX11RecordRelay::EventType()
{
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

bool TX11RecordRelay::event(QEvent* e)
{
    if (e->type() != EventType())
        return QObject::event(e);
    if (fDisposed)
        return true;
    auto& items = static_cast<TRecordedEvent*>(e)->Items;
    if (fBatch)
        fBatch();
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
    if (!fDisposed && fBatchDone)
        fBatchDone();
    return true;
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

bool TX11Recorder::Start(const QByteArray& displayName, QObject* relay, QString* error)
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
            *error = QStringLiteral("The recording thread cannot be woken up.");
        Stop();
        return false;
    }
    fRelay = relay;
    fStopping = false;
    fEnded = false;
    fUrgent = false;
    fKeepAllowed = false;
    fControlBase = xcb_get_setup(XGetXCBConnection(fControl))->resource_id_base;
    fDataBase = xcb_get_setup(XGetXCBConnection(fData))->resource_id_base;
    {
        std::lock_guard lock(fSyncLock);
        fSyncAsked = fSyncReached = 0;
        fThreadDone = false;
    }
    if (!XRecordEnableContextAsync(fData, fContext, &TX11Recorder::OnData, reinterpret_cast<XPointer>(this))) {
        *error = QStringLiteral("The X server refused to start the recording.");
        Stop();
        return false;
    }
    XFlush(fData);
    fThread = std::thread([this] { run(); });
    return true;
}

void TX11Recorder::Stop()
{
    if (fThread.joinable()) {
        // The pipe wakes the thread, which ends at once: no request is needed for
        // that, and none goes out while the thread still reads the recording.
        fStopping = true;
        poke();
        fThread.join();
    }
    // A connection known broken, or whose server hung up (the end of the session
    // brings the signal and the server's end together), gets no request: Xlib's
    // calls on it are not safe. It is let go without one.
    const bool gone = X11ConnectionGone(fControl) || X11ConnectionGone(fData);
    if (fContext != 0 && fControl && !gone) {
        XRecordDisableContext(fControl, fContext);
        XRecordFreeContext(fControl, fContext);
        XSync(fControl, False);
    }
    fContext = 0;
    // Let go without a request when the server is gone.
    CloseX11Display(fData);
    CloseX11Display(fControl);
    fData = fControl = nullptr;
    for (int& fd : fWake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TX11Recorder::run()
{
    pollfd fds[2] = {{ConnectionNumber(fData), POLLIN, 0}, {fWake[0], POLLIN, 0}};
    while (!fEnded) {
        XRecordProcessReplies(fData);
        if (X11DisplayBroken(fData))
            break;
        if (fUrgent || keptDue())
            flush();
        if (fWatchedNew) {
            fWatchedNew = false;
            {
                std::lock_guard lock(fSyncLock);
                fWatchedSeen = std::uint32_t(fWatchedRead);
            }
            fSyncCv.notify_all();
        }
        if (fEnded || fStopping)
            break;
        if (fNap) {
            // Only a key that may wait was read last: nothing waits on the nap but
            // keys that may (the program's own requests and the stop cut it short).
            fNap = false;
            if (::poll(&fds[1], 1, NapMs) > 0 && drainWake())
                break;
            continue;
        }
        const int ready = ::poll(fds, 2, keptTimeout());
        if (ready <= 0)
            continue;
        if ((fds[1].revents & POLLIN) && drainWake())
            break;
        if (fds[0].revents & (POLLERR | POLLHUP))
            break;
    }
    // A stream that ended without being asked to (the connection was lost or killed)
    // is reported as its end, so that the hook can say so.
    if (!fEnded && !fStopping) {
        fEnded = true;
        TX11Recorded r;
        r.Kind = TX11Recorded::EndOfData;
        push(std::move(r), false);
    }
    flush();
    syncReached(true);
}

bool TX11Recorder::drainWake()
{
    char buf[64];
    while (::read(fWake[0], buf, sizeof buf) > 0) {
    }
    return fStopping;
}

void TX11Recorder::poke()
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(fWake[1], &c, 1);
}

void TX11Recorder::syncReached(bool ended)
{
    {
        std::lock_guard lock(fSyncLock);
        if (ended)
            fThreadDone = true;
        else
            ++fSyncReached;
    }
    fSyncCv.notify_all();
}

bool TX11Recorder::Deliver(int guardMs)
{
    if (!fThread.joinable() || !fControl || !fRelay)
        return false;
    const std::uint64_t ticket = ++fSyncAsked;
    XNoOp(fControl);
    // The server passes recorded input on when it answers a client: a request with
    // an answer follows (the answer is not waited for).
    xcb_connection_t* conn = XGetXCBConnection(fControl);
    xcb_discard_reply(conn, xcb_get_input_focus(conn).sequence);
    XFlush(fControl);
    poke();
    bool reached = false;
    {
        std::unique_lock lock(fSyncLock);
        reached = fSyncCv.wait_for(lock, std::chrono::milliseconds(guardMs),
                                   [&] { return fSyncReached >= ticket || fThreadDone; })
            && fSyncReached >= ticket;
    }
    // The items read up to the request were posted before it was counted.
    QCoreApplication::sendPostedEvents(fRelay, TX11RecordRelay::EventType());
    return reached;
}

bool TX11Recorder::DeliverUpTo(unsigned long sequence, int guardMs)
{
    if (!fThread.joinable() || !fRelay)
        return false;
    // The server counts a client's requests in 32 bits.
    const auto reached = [&] { return std::int32_t(fWatchedSeen - std::uint32_t(sequence)) >= 0; };
    poke();
    bool ok = false;
    {
        std::unique_lock lock(fSyncLock);
        ok = fSyncCv.wait_for(lock, std::chrono::milliseconds(guardMs), [&] { return reached() || fThreadDone; })
            && reached();
    }
    QCoreApplication::sendPostedEvents(fRelay, TX11RecordRelay::EventType());
    return ok;
}

void TX11Recorder::SetKeeping(bool allowed, const TKeySet& presses, const TKeySet& releases, unsigned stateMask,
                              const TKeySet& checked)
{
    bool any = false;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        fKeepPresses[i].store(presses[i], std::memory_order_relaxed);
        fKeepReleases[i].store(releases[i], std::memory_order_relaxed);
        fKeepChecked[i].store(checked[i], std::memory_order_relaxed);
        any = any || checked[i] != 0;
    }
    fKeepCheckedAny.store(any, std::memory_order_relaxed);
    fKeepState.store(stateMask, std::memory_order_relaxed);
    fKeepAllowed.store(allowed, std::memory_order_release);
}

void TX11Recorder::SetKeepingText(TTypedEndingsPtr awaited, TTypedEndingsPtr ending, const TKeyChars& chars,
                                  const TKeyChecks& checks)
{
    const std::lock_guard lock(fTextLock);
    fAwaited = awaited && !awaited->Empty() ? std::move(awaited) : nullptr;
    fEnding = ending && !ending->Empty() ? std::move(ending) : nullptr;
    fKeyChars = chars;
    fKeyChecks = checks;
}

void TX11Recorder::SetTypedText(bool known, std::uint64_t seq, QStringView text)
{
    std::u16string folded;
    if (known) {
        const QStringView tail = text.right(TTypedEndings::MaxLength);
        folded.resize(std::size_t(tail.size()));
        for (qsizetype i = 0; i < tail.size(); ++i)
            folded[std::size_t(i)] = TTypedEndings::Fold(tail[i].unicode());
    }
    const std::lock_guard lock(fTextLock);
    const bool changed = fTextKnown && seq == fTextSeq && (!known || folded != fText);
    fTextKnown = known;
    fTextSeq = seq;
    fText = std::move(folded);
    // Presses kept since were checked on the text before.
    if (changed)
        PostKept();
}

char16_t TX11Recorder::keyChar(int keycode, unsigned state) const
{
    const auto& chars = fKeyChars[std::size_t(keycode)];
    // Caps Lock: a letter is the same folded; a key whose two characters differ is not
    // known under it.
    if ((state & LockMask) && chars[0] != chars[1])
        return 0;
    return chars[(state & ShiftMask) ? 1 : 0];
}

bool TX11Recorder::keepChecked(int keycode, unsigned state)
{
    if (!fKeepAllowed.load(std::memory_order_acquire) || keycode < 0 || keycode > 255)
        return false;
    if ((state & ~fKeepState.load(std::memory_order_relaxed)) != 0)
        return false;
    if (!((fKeepChecked[std::size_t(keycode) / 64].load(std::memory_order_relaxed) >> (keycode % 64)) & 1))
        return false;
    if (!fTextKnown || fTextSeq < fUnknownSeq)
        return false;
    const std::uint8_t checks = fKeyChecks[std::size_t(keycode)][(state & ShiftMask) ? 1 : 0];
    if (checks == 0 || ((checks & CheckAwaited) && !fAwaited) || ((checks & CheckEnding) && !fEnding))
        return false;
    const char16_t ch = keyChar(keycode, state);
    if (ch == 0)
        return false;
    if ((checks & (CheckAwaited | CheckEnding)) == 0)
        return true;
    // The text as it will be with this character: the main thread's, the characters
    // kept after it, and this one (the last MaxLength + 1 of them).
    constexpr int kRoom = TTypedEndings::MaxLength + 1;
    char16_t tail[kRoom];
    int at = kRoom;
    tail[--at] = ch;
    for (auto it = fTyped.rbegin(); it != fTyped.rend() && it->first > fTextSeq && at > 0; ++it)
        tail[--at] = it->second;
    for (auto it = fText.rbegin(); it != fText.rend() && at > 0; ++it)
        tail[--at] = *it;
    if ((checks & CheckAwaited) && fAwaited->EndsOne(tail + at, kRoom - at))
        return false;
    // (An ending character ends the abbreviation before it.)
    return !(checks & CheckEnding) || !fEnding->EndsOne(tail + at, kRoom - at - 1);
}

void TX11Recorder::follow(const TX11Recorded& r, bool kept)
{
    // (A kept press comes under fTextLock.)
    const bool press = r.Kind == TX11Recorded::DeviceEvent && r.Type == KeyPress;
    const bool release = r.Kind == TX11Recorded::DeviceEvent && r.Type == KeyRelease;
    if (kept && release)
        return;
    const char16_t ch = kept && press ? keyChar(r.Detail, r.State) : char16_t(0);
    if (ch == 0) {
        // Not a character the thread can tell: the text is known again once the main
        // thread has handled this item.
        fUnknownSeq = r.Seq;
        fTyped.clear();
        return;
    }
    fTyped.emplace_back(r.Seq, ch);
    if (fTyped.size() > std::size_t(TTypedEndings::MaxLength))
        fTyped.pop_front();
}

bool TX11Recorder::keepable(int keycode, bool press, unsigned state) const
{
    if (!fKeepAllowed.load(std::memory_order_acquire) || keycode < 0 || keycode > 255)
        return false;
    if ((state & ~fKeepState.load(std::memory_order_relaxed)) != 0)
        return false;
    const auto& keys = press ? fKeepPresses : fKeepReleases;
    return (keys[std::size_t(keycode) / 64].load(std::memory_order_relaxed) >> (keycode % 64)) & 1;
}

void TX11Recorder::push(TX11Recorded&& r, bool mayWait)
{
    fNap = false;
    if (!mayWait)
        fUrgent = true;
    r.Seq = ++fSeq;
    follow(r, mayWait);
    const std::lock_guard lock(fBatchLock);
    if (fBatch.empty())
        fBatchSince = std::chrono::steady_clock::now();
    fBatch.push_back(std::move(r));
}

bool TX11Recorder::keptDue()
{
    const std::lock_guard lock(fBatchLock);
    return !fBatch.empty()
        && (fBatch.size() >= KeepMax
            || std::chrono::steady_clock::now() - fBatchSince >= std::chrono::milliseconds(KeepMs));
}

int TX11Recorder::keptTimeout()
{
    const std::lock_guard lock(fBatchLock);
    if (fBatch.empty())
        return -1;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fBatchSince);
    // Rounded up: a poll that ends early only loops once more.
    return std::max(0, KeepMs - int(waited.count()) + 1);
}

void TX11Recorder::flush()
{
    fUrgent = false;
    const std::lock_guard lock(fBatchLock);
    if (fBatch.empty())
        return;
    QCoreApplication::postEvent(fRelay, new TRecordedEvent(std::move(fBatch)));
    fBatch = {};
}

void TX11Recorder::PostKept()
{
    // Under the lock that the thread posts under: what it posted before is in the queue
    // already, what it reads after goes behind.
    const std::lock_guard lock(fBatchLock);
    if (fBatch.empty() || !fRelay)
        return;
    QCoreApplication::postEvent(fRelay, new TRecordedEvent(std::move(fBatch)));
    fBatch = {};
}

void TX11Recorder::OnData(XPointer closure, XRecordInterceptData* data)
{
    auto* self = reinterpret_cast<TX11Recorder*>(closure);
    TX11Recorded r;
    switch (data->category) {
    case XRecordStartOfData:
        r.Kind = TX11Recorded::StartOfData;
        self->push(std::move(r), false);
        break;
    case XRecordEndOfData:
        self->fEnded = true;
        r.Kind = TX11Recorded::EndOfData;
        self->push(std::move(r), false);
        break;
    case XRecordFromServer:
        if (data->data && data->data_len * 4 >= sizeof(xEvent)) {
            const xEvent* e = reinterpret_cast<const xEvent*>(data->data);
            r.Type = e->u.u.type & 0x7F;
            if (r.Type == DestroyNotify || r.Type == UnmapNotify) {
                r.Kind = TX11Recorded::WindowGone;
                r.Window = r.Type == DestroyNotify ? e->u.destroyNotify.window : e->u.unmapNotify.window;
                self->push(std::move(r), false);
                break;
            }
            r.Kind = TX11Recorded::DeviceEvent;
            r.Detail = e->u.u.detail;
            r.State = e->u.keyButtonPointer.state;
            r.Time = e->u.keyButtonPointer.time;
            r.X = e->u.keyButtonPointer.rootX;
            r.Y = e->u.keyButtonPointer.rootY;
            const bool press = r.Type == KeyPress;
            bool mayWait = (press || r.Type == KeyRelease) && self->keepable(r.Detail, press, r.State);
            // A press checked against the typed text is decided and kept under the lock
            // that a change of that text sends the kept presses on under.
            std::unique_lock textLock(self->fTextLock, std::defer_lock);
            if (press)
                textLock.lock();
            if (press && !mayWait && self->fKeepCheckedAny.load(std::memory_order_relaxed))
                mayWait = self->keepChecked(r.Detail, r.State);
            self->push(std::move(r), mayWait);
            self->fNap = press && mayWait;
        }
        break;
    case XRecordFromClient:
        if (data->id_base == self->fControlBase && data->data && data->data_len > 0
            && data->data[0] == X_NoOperation) {
            // Deliver's request: everything before it goes out now.
            self->flush();
            self->syncReached(false);
        } else if (data->data && data->data_len > 0) {
            if (data->id_base == self->fWatchedBase && data->data[0] == X_NoOperation) {
                self->fWatchedRead = data->client_seq;
                self->fWatchedNew = true;
            }
            r.Kind = TX11Recorded::ClientRequest;
            r.ClientBase = data->id_base;
            r.ClientSeq = data->client_seq;
            r.Opcode = data->data[0];
            // Only a mapping is read beyond its opcode.
            if (r.Opcode == X_ChangeKeyboardMapping)
                r.Request = QByteArray(reinterpret_cast<const char*>(data->data), int(data->data_len * 4));
            self->push(std::move(r), false);
        }
        break;
    default:
        break;
    }
    XRecordFreeData(data);
}
