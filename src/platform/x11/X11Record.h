#pragma once
// The recording of an X server's input with the RECORD extension: key and button
// events of all clients (also those that go to a grab), windows unmapped or
// destroyed (the hold's grab ends with its window), and two requests that the
// desktop needs in the same order (key remappings, and the no-operation request
// that closes each batch of the program's own keys). The recording runs on a
// thread of its own with two connections of its own; what it records is posted to
// a relay object on the main thread, in order, and costs no time while nothing is
// typed (the thread waits in poll). Key events that the main thread said may wait
// are kept back, in order, and posted with the next item that cannot wait, or once
// the oldest has waited a short while: the main thread is then not woken by each key. The thread reads what comes at once, whatever the
// main thread does: once the server's output to the recording connection backs up
// (a few hundred recorded events unread, as when a typing tool or a replay of held
// keys sends thousands), the server drops parts of the recording, and the keys of
// those parts, taken by the hold's grab, would be lost or sent on twice.

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringView>

#include "platform/TypedEndings.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
    std::uint8_t Opcode = 0;      // a recorded request's major opcode
    QByteArray Request;           // a recorded keyboard mapping request, as sent
    std::uint64_t Seq = 0;        // its place in the recording (from 1)
};

// Receives the recorded items on the main thread. Each batch the recording posted
// is announced before its items (everything in it was read before it was posted), and
// its end after them (not for a relay that its sink ended).
class TX11RecordRelay : public QObject {
public:
    explicit TX11RecordRelay(std::function<void(const TX11Recorded&)> sink, std::function<void()> batch = {},
                             std::function<void()> batchDone = {})
        : fSink(std::move(sink)), fBatch(std::move(batch)), fBatchDone(std::move(batchDone))
    {
    }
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
    std::function<void()> fBatch;
    std::function<void()> fBatchDone;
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

    // Which key events may wait (main thread; the reading thread follows from its next
    // event on): presses of the key codes in one set and releases of those in the other,
    // under no modifier beyond those of the state mask, while allowed. A kept event goes
    // out with the next item that may not wait, once the oldest kept has waited KeepMs,
    // or once KeepMax are kept.
    using TKeySet = std::array<std::uint64_t, 4>;
    // Presses of the key codes in checked may wait only where the text checks as
    // SetKeepingText says.
    void SetKeeping(bool allowed, const TKeySet& presses, const TKeySet& releases, unsigned stateMask,
                    const TKeySet& checked);
    // The thread follows the typed text from the main thread's text (SetTypedText)
    // through the characters of the presses kept since (chars: the character of each key
    // code, without and with Shift, folded; 0 where not known). A checked press waits,
    // without and with Shift, as its checks say: CheckAwaited, where the text typed with
    // it ends none of awaited; CheckEnding, where the text before it ends none of ending;
    // WaitsAnyway, where nothing needs checking (no check: it goes at once).
    using TKeyChars = std::array<std::array<char16_t, 2>, 256>;
    using TKeyChecks = std::array<std::array<std::uint8_t, 2>, 256>;
    static constexpr std::uint8_t CheckAwaited = 1, CheckEnding = 2, WaitsAnyway = 4;
    void SetKeepingText(TTypedEndingsPtr awaited, TTypedEndingsPtr ending, const TKeyChars& chars,
                        const TKeyChecks& checks);
    // The text before the caret as the main thread has it once it has handled the items
    // up to seq (known false: not known). A text that changed without a recorded item
    // (another window, a timer) sends on what is kept: it was checked on the text before.
    void SetTypedText(bool known, std::uint64_t seq, QStringView text);
    // Posts what is kept now to the relay (main thread): what the caller posts next is
    // handled after it.
    void PostKept();
    static constexpr int KeepMs = 50;
    static constexpr std::size_t KeepMax = 128;
    // After a press that may wait the thread reads no sooner than this: the release
    // and the next key, which come a moment later in fast typing, are read in one go.
    static constexpr int NapMs = 4;

private:
    static void OnData(XPointer closure, XRecordInterceptData* data);
    void run();
    void flush();
    void push(TX11Recorded&& r, bool mayWait);
    bool keepable(int keycode, bool press, unsigned state) const;
    // Whether a press of the checked set may wait (under fTextLock).
    bool keepChecked(int keycode, unsigned state);
    char16_t keyChar(int keycode, unsigned state) const;
    // Follows the typed text past a pushed item (thread).
    void follow(const TX11Recorded& r, bool kept);
    // How long poll may wait before the kept items are due (-1: none kept); whether
    // they are due now.
    int keptTimeout();
    bool keptDue();
    void syncReached(bool ended);
    // Empties the wake pipe; true when the thread is to stop.
    bool drainWake();
    // Wakes the thread from its nap (main thread).
    void poke();

    Display* fControl = nullptr;
    Display* fData = nullptr;
    XRecordContext fContext = 0;
    QObject* fRelay = nullptr;
    int fWake[2] = {-1, -1};
    std::atomic<bool> fStopping{false};
    bool fEnded = false;
    // Read and not posted yet (the thread adds, either thread posts).
    std::mutex fBatchLock;
    std::vector<TX11Recorded> fBatch;
    std::chrono::steady_clock::time_point fBatchSince; // when the first of the batch was read
    bool fUrgent = false; // the batch holds an item that may not wait (thread)
    bool fNap = false;    // the last item read was a press that may wait (thread)
    std::atomic<bool> fKeepAllowed{false};
    std::array<std::atomic<std::uint64_t>, 4> fKeepPresses{};
    std::array<std::atomic<std::uint64_t>, 4> fKeepReleases{};
    std::atomic<unsigned> fKeepState{0};
    // The typed text followed for the checked presses. Guarded by fTextLock (taken before
    // fBatchLock): the rule, the main thread's text and the item it was handled up to.
    std::array<std::atomic<std::uint64_t>, 4> fKeepChecked{};
    std::atomic<bool> fKeepCheckedAny{false};
    std::mutex fTextLock;
    TTypedEndingsPtr fAwaited;
    TTypedEndingsPtr fEnding;
    TKeyChars fKeyChars{};
    TKeyChecks fKeyChecks{};
    bool fTextKnown = false;
    std::uint64_t fTextSeq = 0;
    std::u16string fText; // folded, its last TTypedEndings::MaxLength characters
    // (thread) The items pushed, the last one the text cannot follow, and the characters
    // of the presses kept after it (the last MaxLength of them).
    std::uint64_t fSeq = 0;
    std::uint64_t fUnknownSeq = 0;
    std::deque<std::pair<std::uint64_t, char16_t>> fTyped;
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
