#pragma once
// The services of the X11 desktop (private to src/platform/x11).

#include <QObject>
#include <QTimer>

#include "platform/x11/X11DesktopImpl.h"

#include <deque>
#include <functional>

// A key event of the user's that the hold of typing took, with what the key typed
// then: a client may bind the key to another keysym (or none) before it is sent on.
struct TX11HeldKey {
    int Keycode = 0;
    bool Down = false;
    unsigned State = 0;       // core state of a press
    std::uint32_t Keysym = 0; // what the press typed, under that state; 0 none
    bool Rebound = false;     // a client had bound the key then
};

class TX11DesktopImpl::TInjector : public IInputInjector {
public:
    explicit TInjector(TX11DesktopImpl& d) : D(d) {}
    int SendInput(const std::vector<TInputEvent>& events) override;
    bool PostText(HWND wnd, const QString& text) override;
    QString LastError() const override { return fError; }

    // What a batch does to the hold's grab: lifts it for the batch and sets it again
    // (Pause), or ends it (End).
    enum class THoldStep { Pause, End };
    // Sends the user's held keys on, in order, marked so that the hook reports them as
    // typed when it sees them. A press whose key a client bound (then or now) and that
    // types another keysym now than when it was typed (an input tool bound a spare key
    // code to a character for a moment) is typed by its keysym, on a borrowed key code,
    // and its release is not sent. (Keys that another layout changed go by their key
    // codes: whether the new layout is known by then depends on when its notice came.)
    // The keys are asked for once the grab is lifted (or gone) and the server held.
    void Replay(const std::function<std::vector<TX11HeldKey>()>& keys, THoldStep step);

private:
    struct TBatch;
    void beginBatch(THoldStep step);
    void endBatch(TBatch& b, THoldStep step);
    int keycodeOf(TBatch& b, const TInputEvent& e); // 0 when the key has none
    bool sendKey(TBatch& b, const TInputEvent& e);
    bool typeChar(TBatch& b, char32_t cp);
    // Types the keysym on a borrowed key code (its press and release marked as the
    // user's held key when replayed); false when no key code is left.
    bool typeBorrowed(TBatch& b, std::uint32_t sym, bool replayed);
    // The keysym the key types now under the state: the program's own bindings count
    // from when they were sent, those of others from when the recording brought them.
    std::uint32_t keysymNow(int keycode, unsigned state);
    // The keysym the program bound the key code to; 0 when it is not borrowed.
    std::uint32_t borrowedKeysym(int keycode);
    // A replayed press notes the state its key was typed under.
    void press(TBatch& b, int keycode, bool down, bool replayed = false, unsigned state = 0);
    bool isDown(TBatch& b, int keycode);
    void sendMouse(const TInputEvent& e);

    TX11DesktopImpl& D;
    QString fError;
    char16_t fHighSurrogate = 0; // first half of a character sent as two Unicode events
    bool fServerGrabbed = false; // the batch holds the server
    // The batch may be sent in parts (SendInput's, not a replay's, which ends a hold).
    bool fMaySplit = false;
    // The keysyms of the characters SendInput types, in order, and the one being typed.
    std::vector<std::uint32_t> fAhead;
    std::size_t fAheadPos = 0;
};

class TX11DesktopImpl::THook : public IKeyboardHook {
public:
    explicit THook(TX11DesktopImpl& d);
    ~THook() override;
    std::uint32_t Start(QObject* mainWindow) override;
    bool PostThreadMessage(std::uint32_t threadId, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    // Enter and Tab are grabbed (without modifiers) while the program asks for it;
    // the key that the grab takes is reported as typed and never reaches the target.
    bool SwallowsEnter() const override { return D.fEnterWanted && D.enterGrabsOk(); }
    QString LastError() const override { return fError; }
    void DeliverPending() override
    {
        const TCall call(*this);
        if (fRecorder)
            fRecorder->Deliver();
    }
    void SetTypingWait(TTypingWait wait) override;
    // Posts the key events the recording keeps back: a report that the desktop posts
    // next (a new foreground window, a hotkey its grab took) follows the keys typed
    // before it.
    void PostKept()
    {
        if (fRecorder)
            fRecorder->PostKept();
    }

    void Stop();
    // One item of the recorded stream, in the order the server saw it.
    void Process(const TX11Recorded& r);
    // Another client took the keyboard while the grab was lifted for a batch.
    void HoldLost();
    void holdWindowGone();
    // Typing is held, or its end is on its way.
    bool Holding() const { return fHold; }
    // The press of the key went to a grab of the program's, and its release has not come:
    // the target never saw the key down.
    bool KeptFromTarget(int keycode) const { return fSwallowed.count(keycode) != 0; }
    // The program let go of such a key: the server has it up, and the user's release
    // will not come.
    void KeptKeyLetGo(int keycode) { fSwallowed.erase(keycode); }
    // The hook follows the recorded stream.
    bool Recording() const { return fRecorder != nullptr; }

    // Longest hold of the user's typing, and most key events held at once: past
    // either the hold ends and what it held is sent on.
    static constexpr int MaxHoldMs = 10000;
    static constexpr std::size_t MaxHeldEvents = 20000;
    // How long the end of a hold is awaited in the recording once it is asked.
    static constexpr int ReleaseWaitMs = 2000;
    // How long a keyboard that another client holds is waited for.
    static constexpr int GrabWaitMs = 250;
    // How long the end of a hold waits, with the server held, for the recording to
    // bring the last keys the grab took.
    static constexpr int EndDrainMs = 500;

private:
    // A call of the main window into the hook: reports it causes are posted, so
    // that they reach the main window after the call, as a report always did.
    struct TCall {
        explicit TCall(THook& h) : H(h) { ++H.fCalls; }
        ~TCall() { --H.fCalls; }
        TCall(const TCall&) = delete;
        TCall& operator=(const TCall&) = delete;
        THook& H;
    };
    void post(unsigned msg, WPARAM w, LPARAM l);
    void handOver();
    void holdOn(LPARAM seq);
    void holdOff(LPARAM seq);
    void endHold(WPARAM logEvent, LPARAM logValue = 0);
    void askRelease();
    void updateEnterGrabs();
    void swallowEnter(int keycode, std::uint16_t key, unsigned state, LPARAM flags = 0);
    void marker(TMark mark);
    void holdKey(int keycode, bool down, unsigned state);
    void replayHeld(TInjector::THoldStep step);
    void keyEvent(int keycode, bool down, unsigned state, unsigned long time);
    void keyEventOf(TOwnKind kind, int keycode, bool down, unsigned state, unsigned long time);
    void buttonEvent(int button, bool down, int x, int y);
    void coreMapping(const QByteArray& request);
    std::uint8_t hookFlags() const;
    // Tells the recording which key events may wait, from the hook's state and the
    // receiver's (before the main thread sleeps, and after each of its calls).
    void publishKeeping();

    TX11DesktopImpl& D;
    std::unique_ptr<TX11Recorder> fRecorder;
    std::unique_ptr<TX11RecordRelay> fRelay;
    QPointer<QObject> fReceiver;
    std::uint32_t fId = 0;
    QString fError;
    bool fIgnoreCaps = false;
    std::set<std::uint16_t> fModifiersDown;
    std::set<int> fSwallowed; // keys whose press went to a grab: their release too
    bool fDisabled = false;   // expansion is switched off for a while: no typing reported
    bool fBlockEnter = false; // Enter and Tab are to be swallowed
    bool fEnterNeeded = false; // as ending keys now: an abbreviation waits for one

    // The hold. On the main thread's side: the program asked for it and the grab is
    // set (fHold), its end is asked and on its way through the recording
    // (fReleasing), its acknowledgement waits for the recording to reach the grab.
    bool fHold = false;
    bool fReleasing = false;
    bool fAckPending = false;
    LPARAM fAckSeq = 0;
    // The hold began with a swallowed Enter or Tab, not at the program's request: it
    // ends once the program has taken the key, unless an insertion takes it over.
    bool fEnterHold = false;
    bool fHoldMarkPending = false; // the recording has not reached the grab yet
    QTimer fHoldLimit;
    // On the recording's side: the user's keys go to the grab from here.
    bool fEndingHold = false; // the end of a hold reads the recording up to its mark
    bool fStreamHeld = false;
    std::vector<TX11HeldKey> fHeld;          // in the order typed
    std::set<int> fHeldDown;                 // keys whose press was held
    std::vector<int> fRepress;               // modifiers pressed before the hold, let go in it
    // An Enter or Tab went to its grab, which holds the keyboard until the key is up
    // or the hold's grab takes over (the key code; 0 none).
    int fEnterPassive = 0;

    // Reports for the main window, in the order they arose. Those of a recorded
    // item are handed over as soon as the item is processed, in the same turn of the
    // event loop (the recording's batch is the one wake-up of the main thread); those
    // of the main window's own calls and of timers go out in a posted turn.
    struct TReport {
        QPointer<QObject> Receiver;
        TMessage Message;
    };
    std::deque<TReport> fOutbox;
    int fCalls = 0;  // depth of the main window's calls into the hook
    int fDirect = 0; // a recorded item is processed outside such a call
    bool fHandOverPosted = false;
    QObject fMailbox; // the posted turn dies with the hook
    bool fEventsRead = false; // the desktop's notices were read for the batch handed over
    // Batches of recorded items being handed over (nested), and whether the grabs of the
    // ending keys are to follow fEnterWanted once they are: a batch of kept keys lets
    // them go and takes them again key by key, and only where it leaves them counts.
    int fBatches = 0;
    bool fEnterGrabsDue = false;
    void applyEnterGrabs();

    // Key events that may wait: the receiver's rule, and the key codes that type a
    // character it lets wait, made under the rule's stamp and the map's generation.
    TTypingWait fWait;
    std::uint64_t fWaitStamp = 0;
    std::uint64_t fWaitKeymap = 0;
    bool fWaitKeysMade = false;
    TX11Recorder::TKeySet fWaitPresses{};
    TX11Recorder::TKeySet fWaitReleases{};
    TX11Recorder::TKeySet fWaitChecked{}; // presses that may wait unless they end an awaited abbreviation
    // The last recorded item handled whole (its reports too), and how deep the handling is.
    std::uint64_t fHandledSeq = 0;
    int fHandling = 0;
    QMetaObject::Connection fBeforeSleep;
};

class TX11DesktopImpl::TKeyboard : public IKeyboard {
public:
    explicit TKeyboard(TX11DesktopImpl& d) : D(d) {}
    bool IsKeyDown(std::uint16_t vk) const override;
    bool AnyKeyDown(std::initializer_list<std::uint16_t> vks) const override;
    bool IsCapsLockOn() const override;
    std::uint32_t WindowLayout(HWND wnd) const override;
    int KeyForChar(char16_t ch, std::uint32_t layout) const override;
    std::uint16_t KeyToScan(std::uint16_t vk) const override;
    std::uint16_t ScanToKey(std::uint16_t scan) const override;
    QString KeyName(std::uint16_t vk) const override;
    bool ActivateLayout(const QString& name) override;
    std::vector<std::uint32_t> InstalledLayouts() const override;

private:
    int groupOfLayout(std::uint32_t layout) const;
    TX11DesktopImpl& D;
};

class TX11DesktopImpl::THotkeys : public ISystemHotkeys {
public:
    explicit THotkeys(TX11DesktopImpl& d) : D(d) {}
    bool Register(QObject* receiver, int id, std::uint32_t modifiers, std::uint16_t vk) override;
    bool Unregister(QObject* receiver, int id) override;

private:
    TX11DesktopImpl& D;
};

class TX11DesktopImpl::TWindows : public IWindowSystem {
public:
    explicit TWindows(TX11DesktopImpl& d) : D(d) {}
    HWND ForegroundWindow() const override;
    bool SetForegroundWindow(HWND wnd, bool restore) override;
    bool IsWindow(HWND wnd) const override;
    bool WindowInfo(HWND wnd, TWindowInfo& info) const override;
    bool IsOwnProcessWindow(HWND wnd) const override;
    HWND RootWindow(HWND wnd) const override;
    HWND WindowFromPoint(QPoint pt) const override;
    QList<HWND> TopLevelWindows() const override;
    HWND FocusedControl(HWND wnd) const override;
    QPoint CursorPos() const override;
    bool WindowRect(HWND wnd, QRect& rect) const override;
    // From the accessibility bus, where the window's program offers it.
    bool CaretRect(HWND wnd, QRect& caret) const override;
    void SetForegroundObserver(QObject* receiver) override;

    // Reads everything of a window but Active from the server; false when it is gone.
    bool ReadInfo(Window w, TWindowInfo& info) const;
    QString Title(Window w) const;
    qint64 ProcessId(Window w) const;

private:
    TX11DesktopImpl& D;
};

class TX11DesktopImpl::TScreens : public IScreens {
public:
    explicit TScreens(TX11DesktopImpl& d) : D(d) {}
    ~TScreens() override;
    // Qt's screens where the application shows its windows on this display; else
    // the root window as one monitor with the work area the window manager
    // announces.
    QList<TMonitorInfo> Monitors() const override;
    QRect DesktopRect() const override;
    // The tray of an X desktop is a window like any other, with no place in the
    // window manager's hints that would name it: the desktop names none, and
    // callers take their fall-back.
    bool NotificationArea(QRect&) const override { return false; }
    // A window of its own that the window manager leaves alone, shaped like the
    // marker, taking no input (nothing may draw into another program's window).
    bool ShowMarker(const QList<TPolygon>& shapes, std::uint32_t rgb) override;

    // The caret of the program's own focused window, from Qt (asking the program's
    // own accessibility on the bus would wait for this very thread).
    bool OwnCaret(QRect& caret) const;

private:
    bool qtShowsThisDisplay() const;
    TX11DesktopImpl& D;
    Window fMarker = 0;
};

// Keyboard layouts: the layout id of the program (a language number in both
// halves, as "00000407" names German) for an XKB layout name and back.
std::uint32_t LayoutIdOfName(const QString& layout, int group);
QString LayoutNameOfId(std::uint32_t id);
