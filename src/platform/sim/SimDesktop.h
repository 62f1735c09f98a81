#pragma once
// The simulated desktop: top-level windows with a title, a program and one text field
// (caret and selection), a keyboard with the US layout, a clipboard, system hotkeys,
// monitors with their work areas, a hook that reports input as the hook protocol's
// messages and obeys its thread messages, and a virtual clock. Tests (and the program
// started on it) drive it as the user's hands: type text, press key combinations,
// click, switch windows.
//
// Everything runs on the thread that made it; the hook's reports are posted to the
// main window and arrive when that thread processes its events. Injected input is
// recorded in the order sent and acts on the focused window as real keys would.

#include "platform/Desktop.h"
#include "platform/DesktopShell.h"

#include <QVariant>
#include <QHash>
#include <QMap>
#include <QSet>
#include <deque>
#include <map>
#include <optional>

struct TSimWindowSpec {
    QString Title;
    QString Program = QStringLiteral("editor");
    qint64 ProcessId = 0;   // 0: one number per program
    bool OwnProcess = false; // a window of the program itself
    TWindowKind Kind = TWindowKind::Normal;
    QRect Geometry = QRect(0, 0, 400, 300);
    bool Visible = true;
    bool Enabled = true;
    bool FetchesClipboard = true; // Ctrl+V fetches and inserts the clipboard's text
    // A terminal: Ctrl+V inserts nothing, Shift+Insert the selection's text (other
    // windows take the clipboard's on Shift+Insert too).
    bool Terminal = false;
    QStringList Class; // instance and class name
    bool Activate = true;         // becomes the foreground window
};

struct TSimWindow {
    HWND Handle = 0;
    TSimWindowSpec Spec;
    QString Text; // the text field
    int Caret = 0;
    int SelStart = 0, SelLength = 0;
    // Pictures pasted into the window, in order (as the clipboard's image data).
    QList<QVariant> Pictures;
    bool Minimized = false;
    bool Maximized = false;
    std::uint32_t Layout = 0x04090409;
    QRect CaretRect; // where its program says the caret is (desktop coordinates); null: it says nothing
};

// A thread message the hook received.
struct TSimHookMessage {
    unsigned Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool operator==(const TSimHookMessage&) const = default;
};

class TSimDesktop : public IDesktop {
public:
    TSimDesktop();
    ~TSimDesktop() override;

    // Installs this desktop as Desktop() for its life time (and uninstalls it).
    void Install();
    // The keyboard layouts the user can switch between (US English to begin with).
    std::vector<std::uint32_t> Layouts{0x04090409u};

    // ---- IDesktop ----------------------------------------------------------------------
    QString Name() const override { return QStringLiteral("simulated"); }
    QString SelfCheck() const override { return fSelfCheckError; }
    IKeyboardHook& Hook() override;
    IInputInjector& Input() override;
    IKeyboard& Keyboard() override;
    ISystemHotkeys& Hotkeys() override;
    IWindowSystem& Windows() override;
    IScreens& Screens() override;
    IClipboardService& Clipboard() override;
    IClock& Clock() override;
    IDesktopShell& Shell() override;

    // ---- Screens ------------------------------------------------------------------------
    // One 1920x1080 monitor with a 40-pixel panel at the bottom until a test sets others.
    void SetMonitors(const QList<TMonitorInfo>& monitors) { fMonitors = monitors; }
    // The notification area; none (as on a desktop without a tray) until set.
    void SetNotificationArea(const std::optional<QRect>& rect) { fTray = rect; }
    // The marker shown last (empty when hidden) and its colour.
    const QList<TPolygon>& Marker() const { return fMarker; }
    std::uint32_t MarkerColor() const { return fMarkerRgb; }
    int MarkerShowCount() const { return fMarkerShows; }

    // ---- Windows ------------------------------------------------------------------------
    HWND CreateWindow(const TSimWindowSpec& spec);
    HWND CreateWindow(const QString& title, const QString& program = QStringLiteral("editor"));
    void CloseWindow(HWND wnd);
    TSimWindow* Window(HWND wnd);
    QString WindowText(HWND wnd) const;
    int Caret(HWND wnd) const;
    void SetWindowText(HWND wnd, const QString& text); // caret at the end
    HWND Foreground() const { return fForeground; }

    // ---- The user's hands ------------------------------------------------------------------
    // Brings a window to the front as the user would (click on its frame, Alt+Tab).
    void Activate(HWND wnd);
    // Types text into the foreground window, one key press per character (Shift as the
    // layout needs; "\n" and "\r" press Enter, "\t" Tab, "\b" Backspace; characters
    // without a key arrive as composed characters).
    void Type(const QString& text);
    // Presses and releases a combination such as "Ctrl+Alt+P", "Shift+Up", "Esc",
    // "Backspace", "Enter", "F5", "Num5"; false for an unknown name.
    bool Press(const QString& combination);
    void KeyDown(std::uint16_t vk);
    void KeyUp(std::uint16_t vk);
    // Clicks at a desktop point (1 left, 2 right, 4 middle): the window there comes to
    // the front and its caret goes to the end of its text.
    void Click(QPoint pt, std::uint16_t button = 1);
    // Moves the mouse without clicking.
    void MoveMouse(QPoint pt) { fCursor = pt; }
    // Another program puts text on the clipboard, or selects text (the selection).
    void SetClipboardText(const QString& text);
    void SetSelectionText(const QString& text);

    // ---- The virtual clock -------------------------------------------------------------
    qint64 Now() const { return fNow; }
    // Runs action when the clock reaches Now() + ms (inside a pause of the program).
    void After(qint64 ms, std::function<void()> action);
    // Lets virtual time pass: runs the actions that fall due.
    void Advance(qint64 ms);

    // ---- What happened -------------------------------------------------------------------
    const std::vector<TInputEvent>& Injected() const { return fInjected; }
    // The number of events each call of the input service sent, in order.
    const std::vector<std::size_t>& InjectedCalls() const { return fInjectedCalls; }
    void ClearInjected()
    {
        fInjected.clear();
        fInjectedCalls.clear();
    }
    const std::vector<TSimHookMessage>& HookMessages() const { return fHookMessages; }
    void ClearHookMessages() { fHookMessages.clear(); }
    bool HookRunning() const { return fHookId != 0; }
    std::uint32_t HookId() const { return fHookId; }
    bool HookBlockEnabled() const { return fBlockEnabled; }
    bool IsWordBlocked(std::uint16_t word) const { return fBlockedWords.contains(word); }
    QList<std::uint16_t> BlockedWords() const;
    bool HoldingTyping() const { return fHoldTyping; }
    int HeldKeyCount() const { return int(fHeldKeys.size()); }
    bool HookDisabled() const { return fHookDisabled; }
    bool BlockingEnter() const { return fBlockEnter; }
    bool IgnoringCaps() const { return fIgnoreCaps; }
    int ClipboardFetches() const { return fFetchCount; }
    // The pictures pasted into a window.
    QList<QVariant> WindowPictures(HWND w) const;
    bool IsHotkeyRegistered(int id) const;

    // ---- The shell ---------------------------------------------------------------------
    // Programs are started for real (a test's helper program); documents, folders and
    // addresses are only recorded: "start:<program>", "open:<url>", "show:<path>".
    const QStringList& ShellRequests() const { return fShellRequests; }
    // Called after a program started, with its process id (a test may open its window).
    void SetOnProgramStarted(std::function<void(qint64 pid)> handler) { fOnProgramStarted = std::move(handler); }
    // The desktop has no program for documents and addresses.
    void SetOpenFails(bool fails) { fOpenFails = fails; }

    // ---- Faults to simulate -------------------------------------------------------------
    void SetHookStartFails(bool fails) { fHookStartFails = fails; }
    void SetSelfCheckError(const QString& error) { fSelfCheckError = error; }
    void SetClipboardRefuses(bool refuses) { fClipboardRefuses = refuses; }
    // A combination that another program holds: registering it fails.
    void ReserveHotkey(std::uint32_t modifiers, std::uint16_t vk);
    void SetSwallowsEnter(bool value) { fSwallowsEnter = value; }
    // Another program holds the keyboard: the hook cannot hold typing.
    void SetHoldRefused(bool value) { fHoldRefused = value; }

private:
    class THook;
    class TInjector;
    class TKeyboard;
    class THotkeys;
    class TWindows;
    class TScreens;
    class TClipboard;
    class TClock;
    class TShell;
    friend class THook;
    friend class TInjector;
    friend class TKeyboard;
    friend class THotkeys;
    friend class TWindows;
    friend class TScreens;
    friend class TClipboard;
    friend class TClock;
    friend class TShell;

    // One key event reaching the desktop; Injected when it carries the marker.
    void keyEvent(std::uint16_t vk, bool down, char16_t unicode, bool injected, bool extended);
    void mouseEvent(std::uint32_t flags, int dx, int dy);
    void postToHook(unsigned msg, WPARAM w, LPARAM l);
    void applyToWindow(std::uint16_t vk, char16_t ch);
    void insertText(TSimWindow& w, const QString& text);
    void setKey(std::uint16_t vk, bool down);
    bool keyDown(std::uint16_t vk) const;
    std::uint8_t hookFlags() const;
    std::uint16_t hotkeyWord(std::uint16_t vk) const;
    void bringToFront(HWND wnd);
    void hookThreadMessage(unsigned msg, WPARAM w, LPARAM l);
    void replayHeldKeys();

    std::unique_ptr<THook> fHook;
    std::unique_ptr<TInjector> fInjector;
    std::unique_ptr<TKeyboard> fKeyboard;
    std::unique_ptr<THotkeys> fHotkeys;
    std::unique_ptr<TWindows> fWindows;
    std::unique_ptr<TScreens> fScreens;
    std::unique_ptr<TClipboard> fClipboard;
    std::unique_ptr<TClock> fClock;
    std::unique_ptr<TShell> fShell;

    // Windows, the top of the stacking order first.
    std::map<HWND, TSimWindow> fWindowMap;
    QList<HWND> fZOrder;
    HWND fForeground = 0;
    HWND fNextHandle = 0x1000;
    QHash<QString, qint64> fPids;
    QPoint fCursor;
    QObject* fForegroundObserver = nullptr;

    // Screens.
    QList<TMonitorInfo> fMonitors = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
    std::optional<QRect> fTray;
    QList<TPolygon> fMarker;
    std::uint32_t fMarkerRgb = 0;
    int fMarkerShows = 0;

    // Keyboard.
    QSet<std::uint16_t> fDown;
    bool fCapsLock = false;

    // Hook.
    QObject* fHookReceiver = nullptr;
    std::uint32_t fHookId = 0;
    std::uint32_t fLastHookId = 0;
    bool fHookStartFails = false;
    bool fBlockEnabled = false;
    QSet<std::uint16_t> fBlockedWords;
    QSet<std::uint16_t> fSwallowed; // keys whose down was swallowed: their up is too
    bool fBlockEnter = false;
    bool fIgnoreCaps = false;
    bool fHoldTyping = false;
    bool fHookDisabled = false; // WM_HOOKDISABLE: typing is not reported
    bool fHoldRefused = false;
    struct THeldKey {
        std::uint16_t Vk;
        bool Down;
        char16_t Unicode;
        bool Extended;
    };
    std::vector<THeldKey> fHeldKeys; // the user's keys while typing is held
    bool fSwallowsEnter = true;
    std::vector<TSimHookMessage> fHookMessages;

    // System hotkeys: id -> (receiver, modifiers, key).
    struct THotkey {
        QObject* Receiver;
        std::uint32_t Modifiers;
        std::uint16_t Vk;
    };
    QMap<int, THotkey> fSystemHotkeys;
    QSet<quint32> fReservedHotkeys;

    // Clipboard.
    std::unique_ptr<QMimeData> fClipData;
    std::unique_ptr<QMimeData> fSelData; // the primary selection
    int fFetchCount = 0;
    bool fClipboardRefuses = false;
    std::function<void()> fClipChanged;
    QString fClipNotice; // the notice the contents offer, and what it runs
    std::function<void()> fClipOnNotice;

    // Clock.
    qint64 fNow = 0;
    std::multimap<qint64, std::function<void()>> fDue;

    // Shell.
    QStringList fShellRequests;
    std::function<void(qint64)> fOnProgramStarted;
    bool fOpenFails = false;

    std::vector<TInputEvent> fInjected;
    std::vector<std::size_t> fInjectedCalls;
    QString fSelfCheckError;
    bool fInstalled = false;
};
