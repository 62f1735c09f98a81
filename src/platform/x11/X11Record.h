#pragma once
// The recording of an X server's input with the RECORD extension: key and button
// events of all clients (also those that go to a grab), windows unmapped or
// destroyed (the hold's grab ends with its window), and two requests that the
// desktop needs in the same order (key remappings, and the no-operation request
// that closes each batch of the program's own keys). The recording runs on a
// thread of its own with two connections of its own; what it records is posted to
// a relay object on the main thread, in order, and costs no time while nothing is
// typed (the thread waits in poll). The thread reads what comes at once, whatever the
// main thread does: once the server's output to the recording connection backs up
// (a few hundred recorded events unread, as when a typing tool or a replay of held
// keys sends thousands), the server drops parts of the recording, and the keys of
// those parts, taken by the hold's grab, would be lost or sent on twice.

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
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
class TX11RecordRelay : public QObject {
public:
    explicit TX11RecordRelay(std::function<void(const TX11Recorded&)> sink) : fSink(std::move(sink)) {}
    static QEvent::Type EventType();
    // Ends a relay: the items still on their way die with it. The sink may end the
    // relay that is handing it an item (the main window stops the hook while it
    // handles a report): that relay hands out nothing more and goes once its
    // handling has returned.
    static void Dispose(std::unique_ptr<TX11RecordRelay> relay);

protected:
    bool event(QEvent* e) override;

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

    // Opens the connections, creates the recording and starts the thread; false
    // with the reason when the display cannot be reached or has no RECORD extension.
    bool Start(const QByteArray& displayName, QObject* relay, QString* error);
    // Ends the recording and waits for the thread.
    void Stop();
    // Hands the relay, on the calling (main) thread and before it returns, everything
    // the server took as input until now: the control connection sends a request that
    // the recording sees behind all that input, and once the thread has read up to it
    // the relay's pending items are delivered. False when that request did not come
    // back within the guard (what was read by then is delivered all the same).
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

private:
    static void OnData(XPointer closure, XRecordInterceptData* data);
    void run();
    void flush();
    void syncReached(bool ended);

    Display* fControl = nullptr;
    Display* fData = nullptr;
    XRecordContext fContext = 0;
    QObject* fRelay = nullptr;
    int fWake[2] = {-1, -1};
    std::atomic<bool> fStopping{false};
    bool fEnded = false;
    std::vector<TX11Recorded> fBatch;
    std::thread fThread;
    // Deliver's requests (main thread) and how far the recording has come (thread).
    unsigned long fControlBase = 0;
    unsigned long fDataBase = 0;
    std::uint64_t fSyncAsked = 0;
    std::mutex fSyncLock;
    std::condition_variable fSyncCv;
    std::uint64_t fSyncReached = 0;
    bool fThreadDone = false;
    // The watched connection's no-operation requests: the last one read (thread) and
    // the last one handed on (guarded by fSyncLock).
    std::atomic<unsigned long> fWatchedBase{0};
    unsigned long fWatchedRead = 0;
    bool fWatchedNew = false;
    std::uint32_t fWatchedSeen = 0;
};
