#pragma once
// The recording of an X server's input with the RECORD extension: key and button
// events of all clients (also those that go to a grab), windows unmapped or
// destroyed (the hold's grab ends with its window), and two requests that the
// desktop needs in the same order (key remappings, and the no-operation request
// that closes each batch of the program's own keys). The recording has two
// connections of its own and is read on the main thread when its connection has
// data: what a read brings goes to the relay, in order, in the same turn (a key
// costs the program one wake-up). While the main thread is away from its event
// loop for a while with the recording waiting (a blocking wait for another process
// or a round trip), a standby thread reads it instead and keeps what it read, in
// order, for the main thread's return; the standby rests while the program idles.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

struct TX11Recorded {
    // WindowGone: a window was unmapped or destroyed (as delivered to some client).
    enum TKind : std::uint8_t { StartOfData, EndOfData, DeviceEvent, ClientRequest, WindowGone };
    TKind Kind = DeviceEvent;
    unsigned long Window = 0;     // the window that went
    unsigned long ClientBase = 0; // the client that sent a request
    unsigned long ClientSeq = 0;  // and its number
    int Type = 0;                 // event type (KeyPress ... ButtonRelease)
    int Detail = 0;               // key code or button
    unsigned State = 0;           // modifier and group state before the event
    unsigned long Time = 0;       // server time of a device event (ms)
    int X = 0, Y = 0;             // pointer position on the root window
    QByteArray Request;           // a recorded request, as sent
};

// Receives the recorded items on the main thread.
class QSocketNotifier;

// Hands the recorded items to their sink on the main thread, in order.
class TX11RecordRelay : public QObject {
public:
    explicit TX11RecordRelay(std::function<void(const TX11Recorded&)> sink) : fSink(std::move(sink)) {}
    // Ends a relay: the items still on their way die with it. The sink may end the
    // relay that is handing it an item (the main window stops the hook while it
    // handles a report): that relay hands out nothing more and goes once its
    // handling has returned.
    static void Dispose(std::unique_ptr<TX11RecordRelay> relay);
    // Items read from the recording, after every item handed to it before.
    void Take(std::vector<TX11Recorded>&& items);

private:
    std::function<void(const TX11Recorded&)> fSink;
    std::deque<TX11Recorded> fPending; // delivered, not handled yet
    int fHanding = 0;                  // items are being handed to the sink
    bool fDisposed = false;
};

class TX11Recorder {
public:
    TX11Recorder() = default;
    ~TX11Recorder();
    TX11Recorder(const TX11Recorder&) = delete;
    TX11Recorder& operator=(const TX11Recorder&) = delete;

    // Opens the connections, starts the recording and its standby; false with the
    // reason when the display cannot be reached or has no RECORD extension.
    bool Start(const QByteArray& displayName, TX11RecordRelay* relay, QString* error);
    // Ends the recording; what it still held is dropped.
    void Stop();
    // Hands the relay, before it returns, everything the server took as input until
    // now: the control connection sends a request that the recording sees behind all
    // that input, and the recording is read up to it. False when that request did not
    // come back within the guard (what was read by then is handed on all the same).
    // The relay's sink may end the recording meanwhile: nothing of this object is
    // touched after the items are handed on.
    bool Deliver(int guardMs = 1000);
    // The connection whose no-operation requests DeliverUpTo can wait for (its
    // resource base).
    void SetWatchedClient(unsigned long idBase) { fWatchedBase = idBase; }
    // The resource base of the connection that receives the recording (it names the
    // connection in the server's client list).
    unsigned long DataClientBase() const { return fDataBase; }
    // Like Deliver, but up to the watched connection's no-operation request of the
    // given sequence number (sent already): works while that connection holds the
    // server, when Deliver's own request would wait.
    bool DeliverUpTo(unsigned long sequence, int guardMs);
    // How many times the standby read the recording because the main thread was away.
    std::uint64_t StandbyReads() const { return fStandbyReads; }

    // How long the main thread may leave waiting data unread before the standby
    // reads it, and how long the program idles before the standby rests.
    static constexpr int StandbyLookMs = 20;
    static constexpr int StandbyRestMs = 1000;

private:
    static void OnData(XPointer closure, XRecordInterceptData* data);
    // Reads what the connection has, with fReadLock held.
    void readLocked();
    // The main thread reads what the connection has.
    void readOnMain();
    // Reads until done() holds, the recording ends or the guard runs out, and hands
    // the relay what was read; answers whether done() held.
    bool readUntil(const std::function<bool()>& done, int guardMs);
    // Hands the relay everything read so far; the last thing a caller does with this
    // object (the relay's sink may end the recording).
    void handOn();
    void standby();
    void wakeStandby();

    Display* fControl = nullptr;
    Display* fData = nullptr;
    XRecordContext fContext = 0;
    TX11RecordRelay* fRelay = nullptr;
    QSocketNotifier* fNotifier = nullptr;
    // Receives the standby's call to hand on what it read.
    QObject* fMailbox = nullptr;
    QMetaObject::Connection fAwake;
    QMetaObject::Connection fAboutToBlock;
    std::thread fStandby;
    int fWake[2] = {-1, -1};
    std::atomic<bool> fStopping{false};
    // The standby waits for the main thread to wake before it looks again.
    std::atomic<bool> fResting{false};
    // The main thread waits in its event loop.
    std::atomic<bool> fInLoop{false};
    // The main thread's reads so far (the standby sees by them that it is back).
    std::atomic<std::uint64_t> fMainReads{0};
    std::atomic<bool> fHandOnPosted{false};
    std::atomic<std::uint64_t> fStandbyReads{0};
    // Whoever reads the data connection holds fReadLock; so are the items read and
    // not handed on yet, and how far the recording has come.
    std::mutex fReadLock;
    bool fEnded = false;
    std::vector<TX11Recorded> fBatch;
    // Deliver's requests and how far the recording has come.
    unsigned long fControlBase = 0;
    unsigned long fDataBase = 0;
    std::uint64_t fSyncAsked = 0;
    std::uint64_t fSyncReached = 0;
    // The watched connection's no-operation requests: the last one read.
    std::atomic<unsigned long> fWatchedBase{0};
    std::uint32_t fWatchedSeen = 0;
};
