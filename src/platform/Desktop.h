#pragma once
// The desktop behind small interfaces, one per service. Everything above src/platform
// reaches the desktop only through Desktop(): the real backend (x11/) and the
// simulated one (sim/) implement the same interfaces, and a service that a desktop
// cannot offer answers with a clear error instead of pretending to succeed.
//
// Windows are named by an opaque handle (HWND, 0 = none); a backend chooses what it
// stands for (an X11 window id, a simulated window number).

#include "platform/Messages.h"
#include "platform/TypedEndings.h"

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

using HWND = std::uintptr_t;

// Marker carried by every key event the program sends, so that its hook can tell the
// program's own input from the user's.
constexpr std::uint32_t InjectedInputMarker = 0x2C8A7CB5;

// ---------------------------------------------------------------------------------
// Keyboard and mouse hook: a thread that watches the input of all applications and
// posts the hook protocol's messages (WM_HOOK...) to the main window. It obeys thread
// messages (WM_BLOCK, WM_BLOCKKEYBORD, WM_BLOCKKEY, WM_BLOCKENTER, WM_IGNORECAPS,
// WM_HOOKDISABLE, WM_HOOKPING, WM_QUIT) posted to the id that Start returned.
class IKeyboardHook {
public:
    virtual ~IKeyboardHook() = default;
    // Starts the hook for the given receiver; answers the hook thread id, 0 on failure
    // (LastError tells why). When it takes commands, the hook posts WM_HOOKREADY.
    virtual std::uint32_t Start(QObject* mainWindow) = 0;
    // Posts a thread message to the hook with that id; false when no such hook runs
    // (the message is lost). WM_QUIT ends the hook.
    virtual bool PostThreadMessage(std::uint32_t threadId, unsigned msg, WPARAM wParam, LPARAM lParam) = 0;
    // True when the hook keeps Enter and Tab from the target now (WM_BLOCKENTER); where
    // it cannot, or no ending key is needed now, Enter and Tab reach the target and are
    // reported as typed characters (HookCharPassed where one could have been kept).
    virtual bool SwallowsEnter() const = 0;
    virtual QString LastError() const = 0;
    // Puts every input event that the hook took until now into the receiver's queue,
    // in order, before it returns. A hook that posts each event as it takes it has
    // nothing to do.
    virtual void DeliverPending() {}

    // Which typed keys may wait, kept by the hook in order, to be handed over together
    // with the next event that cannot wait (and never much later), so that the receiver
    // is not woken by each of them. Asked on the receiver's thread after each handed-over
    // event: Now, whether anything the receiver does needs every key at once (false);
    // CharMayWait, whether a key that types the character may wait; RuleStamp, changes
    // whenever CharMayWait would answer differently. Keeping a key changes when it is
    // handed over, never what or in which order. A hook that hands over every event at
    // once has nothing to do.
    // A key for which CharMayWaitUnlessAwaited alone is true may wait only where the text
    // typed with it ends none of the abbreviations of Awaited (the receiver needs those at
    // once): the hook follows the text from TextBefore, the text before the caret as the
    // receiver has it after the events handed over so far (false: not known now).
    // A key for which CharMayWaitUnlessEnding is true (a blank, a full stop) may wait
    // only where the text before it ends none of the abbreviations of Ending, and, where
    // CharMayWaitUnlessAwaited is false, the text typed with it none of Awaited.
    struct TTypingWait {
        std::function<bool()> Now;
        std::function<bool(char32_t)> CharMayWait;
        std::function<std::uint64_t()> RuleStamp;
        std::function<bool(char32_t)> CharMayWaitUnlessAwaited;
        std::function<TTypedEndingsPtr()> Awaited;
        std::function<bool(char32_t)> CharMayWaitUnlessEnding;
        std::function<TTypedEndingsPtr()> Ending;
        std::function<bool(QStringView&)> TextBefore;
    };
    virtual void SetTypingWait(TTypingWait) {}
};

// ---------------------------------------------------------------------------------
// Injected input: key and mouse events sent as if typed, in order.
enum TKeyFlags : std::uint32_t {
    kfExtended = 0x1, // an extended key (right Ctrl, right Alt, cursor block, ...)
    kfKeyUp = 0x2,    // key goes up (else down)
    kfUnicode = 0x4,  // Scan holds a UTF-16 code unit to type; Vk is 0
    kfScanCode = 0x8, // the key is given by Scan alone
};

enum TMouseFlags : std::uint32_t {
    mfMove = 0x1,
    mfLeftDown = 0x2,
    mfLeftUp = 0x4,
    mfRightDown = 0x8,
    mfRightUp = 0x10,
    mfMiddleDown = 0x20,
    mfMiddleUp = 0x40,
    mfAbsolute = 0x8000, // Dx, Dy are desktop coordinates in pixels (else a relative move)
};

struct TInputEvent {
    enum TKind : std::uint8_t { Key, Mouse };
    TKind Kind = Key;
    std::uint16_t Vk = 0;
    std::uint16_t Scan = 0;
    std::uint32_t Flags = 0; // TKeyFlags or TMouseFlags by Kind
    std::uint32_t ExtraInfo = 0;
    int Dx = 0, Dy = 0; // mouse only

    static TInputEvent KeyEvent(std::uint16_t vk, std::uint16_t scan, std::uint32_t flags, std::uint32_t extra)
    {
        TInputEvent e;
        e.Vk = vk;
        e.Scan = scan;
        e.Flags = flags;
        e.ExtraInfo = extra;
        return e;
    }
    static TInputEvent MouseEvent(std::uint32_t flags, int dx, int dy, std::uint32_t extra)
    {
        TInputEvent e;
        e.Kind = Mouse;
        e.Flags = flags;
        e.Dx = dx;
        e.Dy = dy;
        e.ExtraInfo = extra;
        return e;
    }
    bool operator==(const TInputEvent&) const = default;
};

class IInputInjector {
public:
    virtual ~IInputInjector() = default;
    // Sends the events in order; answers how many the desktop took.
    virtual int SendInput(const std::vector<TInputEvent>& events) = 0;
    // Delivers characters straight to a window (no key events); false when the
    // window does not exist or the desktop cannot do it.
    virtual bool PostText(HWND wnd, const QString& text) = 0;
    virtual QString LastError() const = 0;
};

// ---------------------------------------------------------------------------------
// Keyboard state and layouts.
class IKeyboard {
public:
    virtual ~IKeyboard() = default;
    // True while the key is held down (left and right modifiers have their own codes;
    // the generic Shift, Ctrl, Alt codes are down when either side is).
    virtual bool IsKeyDown(std::uint16_t vk) const = 0;
    // True while any of the keys is held down; a desktop that must ask a server for
    // the keyboard's state asks once for all of them.
    virtual bool AnyKeyDown(std::initializer_list<std::uint16_t> vks) const
    {
        for (std::uint16_t vk : vks)
            if (IsKeyDown(vk))
                return true;
        return false;
    }
    virtual bool IsCapsLockOn() const = 0;
    // Keyboard layout of the window's input; 0 when unknown.
    virtual std::uint32_t WindowLayout(HWND wnd) const = 0;
    // The key that types ch under the layout: low byte the key code, high byte the
    // modifiers to hold (1 Shift, 2 Ctrl, 4 Alt); -1 when the layout has no key for it.
    virtual int KeyForChar(char16_t ch, std::uint32_t layout) const = 0;
    // Scan code of a key code and back; 0 when there is none.
    virtual std::uint16_t KeyToScan(std::uint16_t vk) const = 0;
    virtual std::uint16_t ScanToKey(std::uint16_t scan) const = 0;
    // The desktop's name of a key (for keys the program does not name itself); empty when none.
    virtual QString KeyName(std::uint16_t vk) const = 0;
    // Makes the named layout (eight hex digits) active for the foreground window.
    virtual bool ActivateLayout(const QString& name) = 0;
    // The layouts the user can switch between, in the desktop's order.
    virtual std::vector<std::uint32_t> InstalledLayouts() const = 0;
};

// ---------------------------------------------------------------------------------
// System hotkeys: key combinations registered with the desktop; a press arrives as
// WM_HOTKEY (wParam = the id) posted to the receiver.
enum THotkeyModifiers : std::uint32_t { hmAlt = 1, hmControl = 2, hmShift = 4, hmWin = 8 };

class ISystemHotkeys {
public:
    virtual ~ISystemHotkeys() = default;
    // False when the combination is taken by another program or cannot be grabbed.
    virtual bool Register(QObject* receiver, int id, std::uint32_t modifiers, std::uint16_t vk) = 0;
    virtual bool Unregister(QObject* receiver, int id) = 0;
};

// ---------------------------------------------------------------------------------
// Top-level windows, the foreground window and the pointer.
enum class TWindowKind : std::uint8_t {
    Normal,
    Taskbar,    // the desktop's panel or taskbar
    BalloonTip, // a notification or balloon tool tip
};

struct TWindowInfo {
    HWND Handle = 0;
    QString Title;
    QString ProgramName; // file name of the executable, without folder
    qint64 ProcessId = 0;
    bool OwnProcess = false; // belongs to this program
    bool Visible = false;
    bool Enabled = false;
    bool Minimized = false;
    bool Active = false; // its caption is drawn active
    // The window's instance and class names (WM_CLASS on X11, e.g. "xterm", "XTerm");
    // empty when it gives none.
    QStringList WindowClass;
    TWindowKind Kind = TWindowKind::Normal;
    QRect Geometry; // desktop coordinates
};

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    virtual HWND ForegroundWindow() const = 0;
    // Brings the window to the front (restoring it when minimised and Restore is set);
    // true when it is the foreground window afterwards.
    virtual bool SetForegroundWindow(HWND wnd, bool restore) = 0;
    virtual bool IsWindow(HWND wnd) const = 0;
    // False when the window does not exist.
    virtual bool WindowInfo(HWND wnd, TWindowInfo& info) const = 0;
    // True when the window exists and belongs to this program. A window's process does
    // not change, so a desktop may answer from what it knows already.
    virtual bool IsOwnProcessWindow(HWND wnd) const
    {
        TWindowInfo info;
        return WindowInfo(wnd, info) && info.OwnProcess;
    }
    // The top-level window that holds wnd (wnd itself when it is top-level); 0 when none.
    virtual HWND RootWindow(HWND wnd) const = 0;
    // The top-level window under a desktop point; 0 when none.
    virtual HWND WindowFromPoint(QPoint pt) const = 0;
    // Top-level windows, the top of the stacking order first.
    virtual QList<HWND> TopLevelWindows() const = 0;
    // The control that has the keyboard focus inside the window; 0 when none is known.
    virtual HWND FocusedControl(HWND wnd) const = 0;
    virtual QPoint CursorPos() const = 0;
    // The window's rectangle as it is now (desktop coordinates); false when it is gone.
    virtual bool WindowRect(HWND wnd, QRect& rect) const = 0;
    // The text caret of the control that has the focus in the window's program
    // (desktop coordinates); false when that program shows no caret or does not tell
    // where it is. The caller checks that it lies inside the window.
    virtual bool CaretRect(HWND wnd, QRect& caret) const = 0;
    // While a receiver is set, the desktop posts WM_FOREGROUNDCHANGED (wParam the
    // window, lParam the event: 3 foreground, 0x8005 focus) for windows of other
    // programs, wParam 0 when no window is in front any more, and wParam 0 with lParam
    // ForegroundOwnWindow when a window of the program's own came to the front (which
    // one is not told). nullptr stops.
    virtual void SetForegroundObserver(QObject* receiver) = 0;
};

// ---------------------------------------------------------------------------------
// Monitors and what lies on them. Rectangles are in desktop coordinates; a work area
// is the part of a monitor that panels and taskbars leave free.
using TPolygon = QList<QPoint>;
// The smallest rectangle holding every point of the polygons (null for none).
QRect PolygonsBounds(const QList<TPolygon>& shapes);

struct TMonitorInfo {
    QRect Bounds;
    QRect WorkArea;
    bool operator==(const TMonitorInfo&) const = default;
};

class IScreens {
public:
    virtual ~IScreens() = default;
    // The monitors, the primary one first; empty only when the desktop cannot tell.
    virtual QList<TMonitorInfo> Monitors() const = 0;
    // The rectangle that holds every monitor.
    virtual QRect DesktopRect() const = 0;
    // Where the notification area (the tray icons) is; false where the desktop has
    // none that it can name.
    virtual bool NotificationArea(QRect& rect) const = 0;
    // Shows a marker over everything (a debugging aid): the polygons filled and
    // outlined in the colour (0xRRGGBB), letting the mouse through; no polygons
    // hide it. False when the desktop cannot show one.
    virtual bool ShowMarker(const QList<TPolygon>& shapes, std::uint32_t rgb) = 0;
};

// ---------------------------------------------------------------------------------
// Clipboard. Contents travel as QMimeData with the program's MIME types
// ("text/plain", "text/rtf", "text/html", "image/png" and the private formats).
class IClipboardService {
public:
    virtual ~IClipboardService() = default;
    // Replaces the clipboard's contents (ownership passes); false when the desktop
    // refused them (the clipboard then holds what it held before).
    virtual bool SetMimeData(QMimeData* data) = 0;
    // A copy of the current contents in every format the owner offers (a picture once,
    // as PNG where offered); empty data when the clipboard is empty or cannot be read.
    virtual std::unique_ptr<QMimeData> MimeData() const = 0;
    // The primary selection (what was selected last; terminals paste it with
    // Shift+Insert): replaced and read like the clipboard. False and empty data where
    // the desktop has none.
    virtual bool SetSelectionData(QMimeData* data) = 0;
    virtual std::unique_ptr<QMimeData> SelectionData() const = 0;
    // How many times other programs fetched the contents that the program put last
    // (on the clipboard and on the selection); -1 when this desktop cannot tell, or
    // other programs own both since.
    virtual int FetchCount() const = 0;
    // The same without asking the desktop: contents that another program took since
    // may still count as the program's (FetchCount tells).
    virtual int KnownFetchCount() const { return FetchCount(); }
    // Called on the main thread after the contents changed (by any program).
    virtual void SetChangedHandler(std::function<void()> handler) = 0;
    // Contents with a notice: a program that asks for NoticeFormat (a format that starts
    // with ClipboardNoticePrefix, which no read of the contents fetches) tells the owner
    // something, and OnNotice runs on the owner's main thread. A desktop that cannot
    // pass notices puts the contents alone.
    virtual bool SetMimeDataWithNotice(QMimeData* data, const QString& noticeFormat, std::function<void()> onNotice)
    {
        Q_UNUSED(noticeFormat);
        Q_UNUSED(onNotice);
        return SetMimeData(data);
    }
    // Tells the owner of the contents by asking for NoticeFormat; false when the contents
    // offer no such notice.
    virtual bool SendNotice(const QString& noticeFormat)
    {
        Q_UNUSED(noticeFormat);
        return false;
    }
};

// Formats of clipboard notices begin so.
inline constexpr char ClipboardNoticePrefix[] = "application/x-quillet-notice-";

// ---------------------------------------------------------------------------------
// Time: a monotonic millisecond clock and pauses. The simulated desktop runs on a
// virtual clock, so waits cost no real time in tests.
class IClock {
public:
    virtual ~IClock() = default;
    virtual qint64 TickCount() const = 0;
    // Pauses the calling thread (it processes no messages).
    virtual void Sleep(int ms) = 0;
};

class IDesktopShell; // platform/DesktopShell.h

// ---------------------------------------------------------------------------------
class IDesktop {
public:
    virtual ~IDesktop() = default;
    virtual QString Name() const = 0;
    // Empty when the backend can serve the program; else why not (shown to the user).
    virtual QString SelfCheck() const = 0;
    virtual IKeyboardHook& Hook() = 0;
    virtual IInputInjector& Input() = 0;
    virtual IKeyboard& Keyboard() = 0;
    virtual ISystemHotkeys& Hotkeys() = 0;
    virtual IWindowSystem& Windows() = 0;
    virtual IScreens& Screens() = 0;
    virtual IClipboardService& Clipboard() = 0;
    virtual IClock& Clock() = 0;
    // Programs, documents, addresses and window states; by default a shell that
    // answers every request with a failure.
    virtual IDesktopShell& Shell();
};

// The installed desktop; a desktop that offers nothing (every call fails with a
// clear error) until one is installed. Not owned: the installer keeps it alive and
// installs nullptr before destroying it.
IDesktop& Desktop();
void SetDesktop(IDesktop* desktop);
bool HasDesktop();

// The real clock and pause, for backends that run in real time.
class TSystemClock : public IClock {
public:
    TSystemClock();
    qint64 TickCount() const override;
    void Sleep(int ms) override;

private:
    qint64 fStart;
};
