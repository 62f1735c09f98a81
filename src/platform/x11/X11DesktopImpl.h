#pragma once
// The X11 desktop's inner part (private to src/platform/x11; see X11Desktop.h).
// Everything here runs on the thread that opened the desktop, except the
// recording (X11Record.h).

// Qt's headers come before Xlib's, whose macros (None, KeyPress, ...) clash with them.
#include "platform/Desktop.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Keymap.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/x11/X11Record.h"
#include "platform/x11/X11Util.h"

// Xlib's macro would stand for the window system's own RootWindow.
#undef RootWindow

class TAtspiCaret;

class TX11DesktopImpl : public IDesktop {
public:
    TX11DesktopImpl(Display* dpy, std::unique_ptr<IClipboardService> clipboard);
    ~TX11DesktopImpl() override;
    TX11DesktopImpl(const TX11DesktopImpl&) = delete;
    TX11DesktopImpl& operator=(const TX11DesktopImpl&) = delete;

    QString Name() const override { return QStringLiteral("X11"); }
    QString SelfCheck() const override;
    IKeyboardHook& Hook() override;
    IInputInjector& Input() override;
    IKeyboard& Keyboard() override;
    ISystemHotkeys& Hotkeys() override;
    IWindowSystem& Windows() override;
    IScreens& Screens() override;
    IClipboardService& Clipboard() override;
    IClock& Clock() override;

    TX11Desktop::TOwnKeyCounts OwnKeyCounts() const { return fOwnCounts; }
    void RestoreBorrowedKeys();
    int BorrowedKeyCount() const { return int(fBorrowed.size()); }
    bool HoldingTyping() const;
    void LeaveOutOfRecording(std::function<bool(const TX11Recorded&)> filter) { fLeaveOut = std::move(filter); }

private:
    class THook;
    class TInjector;
    class TKeyboard;
    class THotkeys;
    class TWindows;
    class TScreens;
    class TNoClipboard;
    friend class THook;
    friend class TInjector;
    friend class TKeyboard;
    friend class THotkeys;
    friend class TWindows;
    friend class TScreens;

    // ---- Events of the main connection ----
    void processEvents();
    // The connection broke: the program ends without its display.
    void connectionLost();
    // Runs Then once the server has answered a request on this connection, waiting
    // in the event loop (a server on its way out may never answer); when the
    // connection breaks first, connectionLost ends the program instead. A later call
    // replaces an earlier one that still waits.
    void afterServerAnswers(std::function<void()> then);
    void checkAnswer();
    void handleEvent(XEvent& ev);

    // ---- Key grabs (hotkeys and blocked key words) ----
    enum class TGrabKind { NoGrab, Word, System, Enter };
    struct TSystemHotkey {
        QPointer<QObject> Receiver;
        std::uint32_t Modifiers = 0; // THotkeyModifiers
        std::uint16_t Vk = 0;
        int Keycode = 0;
        unsigned Mods = 0;
        bool Held = false;
    };
    struct TWordGrab {
        int Keycode = 0;
        unsigned Mods = 0;
        bool Held = false;
    };
    unsigned xModsOfHotkey(std::uint32_t modifiers);
    unsigned xModsOfWord(std::uint16_t word);
    bool grabKey(int keycode, unsigned mods);
    void ungrabKey(int keycode, unsigned mods);
    void xGrabVariants(int keycode, unsigned mods, bool grab);
    // The lock modifier variants a grab of the modifiers is made in.
    std::vector<unsigned> grabVariants(unsigned mods);
    bool grabWord(std::uint16_t word, TWordGrab& g);
    void releaseWord(TWordGrab& g);
    void setWordsEnabled(bool enabled);
    void blockWord(std::uint16_t word, bool block);
    void regrabAll();
    TGrabKind grabKindOf(int keycode, unsigned state);
    // The modifiers a grab is made with, of a key's state (not Caps or Num Lock).
    unsigned grabMods(unsigned state);
    // The system hotkey's or word's grab held for the key and modifiers (words: where
    // they count), or NoGrab.
    TGrabKind heldGrabOf(int keycode, unsigned mods, bool words);
    // Whether a grab of this connection took the recorded press: another client's
    // grab of the keyboard (an open menu, say) takes keys before a passive grab can.
    bool tookPress(int keycode, unsigned long time);
    std::deque<std::pair<int, unsigned long>> fTakenPresses; // presses this connection got, oldest first
    int currentGroup();

    // ---- Enter and Tab kept from the target (the hook swallows them) ----
    // Grabs Enter, keypad Enter and Tab without modifiers (on), or lets them go. They
    // are let go while typing is held (the hold's grab takes every key then).
    // The grabs are asked for without waiting: whether the server granted them is
    // read when it matters (enterGrabsOk), by then without a round trip of its own.
    void setEnterGrabs(bool on);
    std::vector<int> enterCodesNow(); // the key codes those grabs take
    bool isEnterKey(int keycode, unsigned state);
    // Whether the key is one that the grabs of Enter and Tab take, whether they are
    // held now or not (they were, for a key typed before they were let go).
    bool isEnterCode(int keycode, unsigned state);
    bool enterGrabsOk();
    void settleEnterGrabs();
    bool fEnterWanted = false;   // the hook is to swallow them
    bool fEnterOk = false;       // and their grabs could be had (once settled)
    std::vector<int> fEnterKeys; // key codes grabbed now
    std::vector<int> fEnterCodes; // and those grabbed while typing is not held
    // Grabs asked for and not yet confirmed: key code, sequence numbers of its requests.
    std::vector<std::pair<int, std::vector<unsigned>>> fEnterUnsettled;

    // ---- The program's own keys in the recorded stream ----
    // Markers are no-operation requests of this connection: the recording sees them
    // in the order the server took them, between the device events.
    enum TMark : int {
        mkBatchEnd = 0,  // after every batch of the program's keys
        mkHoldOn = -1,   // the keyboard grab of the hold is in force from here
        mkHoldOff = -2,  // the grab is gone from here
        mkPause = -3,    // the grab is lifted for a batch of the program's keys
        mkResume = -4,   // and set again
        mkRelease = -5,  // the program asked to end the hold
        mkBatchStart = -6, // before a batch of the program's keys sent while typing is not held
        mkKeymap = -7,   // after the server changed the keyboard map (one per pending change)
    };
    struct TOwnEvent {
        int Keycode = 0; // a key code, or a TMark
        bool Down = false;
        bool Replayed = false; // a key of the user's, held and sent on by the program
        std::uint32_t Seq = 0; // a mark's request number
        unsigned State = 0;    // the core state a replayed press was typed under
    };
    enum class TOwnKind { NotOwn, Own, Replayed };
    void noteOwnKey(int keycode, bool down, bool replayed = false, unsigned state = 0)
    {
        fOwn.push_back({keycode, down, replayed, 0, state});
        noteOwnKeyState(keycode, down);
    }
    void noteOwnBatchEnd() { noteMark(mkBatchEnd); }
    void noteMark(TMark mark);
    // The server hands recorded items to the recording client only when it sends
    // anything to any client: a request with an answer (read and dropped by the
    // connection) makes it send them now. Without it the marks of the program
    // wait in the server for as long as no client gets anything (the target
    // window closed, the keys going nowhere).
    void pushRecording();
    // Whether the recorded key event is the next one the program sent. The user's
    // held keys that the program sent on before it and that the recording left out
    // are added to `missed`, in order: the target got them, so they were typed.
    TOwnKind takeOwnKey(int keycode, bool down, std::vector<TOwnEvent>& missed);
    // The recorded stream reached the marker sent as request `seq`: answers it and
    // the markers before it that the recording left out, with the user's held keys
    // sent on before it that the recording left out, all in order (nothing for a
    // request that no marker sent). A mark has a key code of 0 or less.
    std::vector<TOwnEvent> ownMarksSeen(std::uint32_t seq);

    // ---- The hold of the user's typing (an active keyboard grab) ----
    // Grabs the keyboard and notes the mark where the grab takes effect; false with the
    // reason when another client holds it.
    bool grabForHold(QString* error, TMark mark);
    // The window the hold's grab is set on (see grabForHold), and whether it can
    // still hold a grab.
    Window holdWindow();
    bool holdWindowViewable();
    int grabKeyboardOn(Window w);
    Window fHoldWindow = 0;
    bool fRegrabOk = true; // the grab set again after the last batch holds (read at once)
    unsigned long fHoldOffSeq = 0; // request number of the mark of the hold's end, until its keys are sent
    // Reads the answer to the grab set again after the last batch; false (and the
    // hold is lost) when another client took the keyboard meanwhile.
    bool checkRegrab();
    // While the hold is wanted, the grab is lifted around each batch of the
    // program's keys and set again after it.
    bool fHoldGrab = false;

    // ---- Foreground and windows ----
    // What the program asks of windows while the user types is answered from
    // caches that the server's events keep current (a question to the server for
    // every typed key would cost far more than the key itself).
    bool wmRunning();
    Window clientOf(Window w);
    HWND foregroundWindow();
    HWND foregroundWindowNow(); // asks the server
    void checkForeground();
    void selectInput(Window w, long mask);
    // Whether the main connection is known broken: Xlib answers a request on it with
    // nothing (and a crash) once its buffer is full, so none may go out.
    bool connectionBroken() const { return X11DisplayBroken(fDpy.get()); }
    void forgetWindow(Window w);
    // The window's properties and state (all but Active); false when it is gone.
    bool cachedInfo(Window w, TWindowInfo& info);
    // Whether the window is one of this program's, from the cache where its process
    // is known there: without taking in property changes, which cost a read.
    bool ownProcessWindow(Window w);
    // The properties of the windows in the cache are watched on a connection of their
    // own that nothing waits on: programs change some property with every key the
    // user types (the user time), and each notice would wake the program. The notices
    // are taken in when the cache is first asked in a turn of the event loop (one read
    // that waits for nothing), and those of the properties that the information is
    // read from drop the window's entry; a window whose entry went is no longer
    // watched until it is read again.
    void watchProperties(Window w);
    void takePropertyChanges();

    // ---- Changes of the keyboard map ----
    // The map is read again after the server changed it. While the hook follows the
    // recording, a change waits until the recorded stream reaches it: keys typed before
    // the change but read after the server announced it are read in their own layout.
    // The changes apply when the recording brings a key typed at or after the time of
    // the last of them, or the mark sent when one was announced (every change announced
    // before the mark lies before it in the server's order), whichever comes first.
    struct TKeymapChange {
        unsigned long Time = 0;
        bool OtherLayout = false; // another layout, not only some keys rebound
        bool FreeOnly = false;    // only key codes that no layout uses were rebound
        bool Applied = false;
        bool KeepsBindings = false; // the keys that clients bound stay bound in the new map
    };
    void keymapChanged(const TKeymapChange& change);
    void applyKeymapChange(TKeymapChange& change);
    // Applies the pending changes when all of them happened at or before the server time.
    void applyKeymapChangesUpTo(unsigned long time);
    // The recording reached the mark of the oldest pending change: it and those before it apply.
    void keymapMarkSeen();
    void applyAllKeymapChanges();
    std::deque<TKeymapChange> fKeymapChanges;

    // ---- Borrowed key codes for characters the layout lacks ----
    int borrowKeycode(std::uint32_t keysym);
    int spareKeycode() const; // a free key code nobody binds now; 0 none
    // When the key code that borrowKeycode would bind anew for the keysym may be bound
    // anew: its last press went out for another character, and the binding stays until
    // the target had time to read the keys sent under it. The past (now or earlier) when
    // a key code is free or the keysym bound already; the time point's maximum while a
    // press on it is still in the batch being sent.
    std::chrono::steady_clock::time_point borrowFreeAt(std::uint32_t keysym) const;
    // Binds the keysyms (the characters a batch is about to type that the layout lacks,
    // in order, repeats allowed) as far as key codes go, without taking one bound to an
    // earlier of them.
    void borrowAhead(const std::vector<std::uint32_t>& keysyms);
    // The presses on borrowed key codes that a batch sent have reached the server now.
    void borrowedKeysSent();
    // Forgets the borrowed bindings that the server no longer holds.
    void recheckBorrowed();

    TX11DisplayPtr fDpy;
    Window fRoot = 0;
    std::unique_ptr<TX11Atoms> fAtoms;
    TX11Keymap fKeymap;
    int fXkbEventBase = -1;
    bool fHasXTest = false;
    bool fHasRecord = false;
    unsigned long fClientBase = 0;

    QSocketNotifier* fNotifier = nullptr;
    QMetaObject::Connection fAboutToBlock;
    QMetaObject::Connection fAwake;
    // afterServerAnswers: the request whose answer is awaited, what follows it, and
    // the timer that looks for it.
    QTimer fAnswerWait;
    unsigned fAnswerSequence = 0;
    std::function<void()> fAnswerThen;

    std::map<int, TSystemHotkey> fSystemHotkeys;
    std::map<std::uint16_t, TWordGrab> fWords;
    bool fWordsEnabled = false;
    std::map<std::pair<int, unsigned>, int> fGrabRefs;

    std::deque<TOwnEvent> fOwn;
    std::function<bool(const TX11Recorded&)> fLeaveOut; // tests: items the recording leaves out
    unsigned fRegrab = 0; // request of the grab set again after a batch (0 none): its answer is read later
    TX11Desktop::TOwnKeyCounts fOwnCounts;

    Window fWmCheck = 0;
    bool fWmChecked = false;
    HWND fLastForeground = 0;
    HWND fForeground = 0;
    bool fForegroundKnown = false;
    std::map<Window, long> fSelected; // event masks this connection chose on windows
    std::map<Window, TWindowInfo> fInfoCache;
    TX11DisplayPtr fWatch;        // the property watch's connection (none: the main one watches)
    std::set<Window> fWatched;    // windows whose properties it watches
    QTimer fWatchDrain;           // takes its notices in now and then while nothing asks
    bool fPropertiesTaken = false; // its notices were taken in during this turn of the event loop

    // What the server said of the keyboard: the keys down, the modifiers in force and
    // the group. The steps of one insertion ask for it one after another: an answer
    // serves the next steps for a few milliseconds, within the turn of the event loop,
    // until a key of the user's moves (the recording reported one) or the program sends
    // a modifier or a lock. The program's other keys are applied to it. Fresh asks the
    // server in any case.
    struct TKeyState {
        bool Valid = false;
        char Down[32] = {};
        unsigned Mods = 0;
        int Group = 0;
        std::chrono::steady_clock::time_point Asked;
    };
    static constexpr int KeyStateKeptMs = 5;
    const TKeyState& keyState(bool fresh = false);
    void forgetKeyState() { fKeyState.Valid = false; }
    // A key the program sent: the keys down change as the program knows they do,
    // and a key that may change the modifiers or the group makes the answer stale.
    void noteOwnKeyState(int keycode, bool down);
    TKeyState fKeyState;
    QPointer<QObject> fForegroundObserver;

    std::vector<int> fFreeKeycodes;
    std::map<std::uint32_t, int> fBorrowed; // keysym -> key code
    std::deque<int> fBorrowOrder;           // least recently used first
    // When the last press on each borrowed key code reached the server (the maximum:
    // it is in a batch not sent yet).
    std::map<int, std::chrono::steady_clock::time_point> fBorrowSent;
    // How long a target is given to read the keys of bindings that go before they are
    // made anew, and to take new bindings before their keys come.
    static constexpr int BorrowSettleMs = 200;
    QTimer fRestoreTimer;

    std::unique_ptr<THook> fHook;
    std::unique_ptr<TInjector> fInjector;
    std::unique_ptr<TKeyboard> fKeyboardService;
    std::unique_ptr<THotkeys> fHotkeys;
    std::unique_ptr<TWindows> fWindows;
    std::unique_ptr<TScreens> fScreens;
    std::unique_ptr<TAtspiCaret> fAtspi;
    std::unique_ptr<IClipboardService> fClipboard;
    TSystemClock fClock;
};
