// The X11 desktop: opening it on a display, the event loop that reads its events, the
// changes of the keyboard map as they reach the program, the window in front, and the
// public face (TX11Desktop). Key grabs and the program's own keys are in X11Grabs.cpp,
// the keyboard service and borrowed key codes in X11Keyboard.cpp.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/KeyTables.h"
#include "platform/VirtualKeys.h"
#include "platform/x11/X11Atspi.h"
#include "platform/x11/X11Services.h"
#include "platform/x11/X11Shell.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcbext.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

// How long the key codes borrowed for characters that the layout lacks stay bound
// after their last use: programs read a key's symbol when they handle its event,
// which may be a while after it was sent.
constexpr int kBorrowedKeysRestoreMs = 3000;

// How often the property watch's notices are taken in while nothing asks for a
// window's information.
constexpr int kPropertyWatchDrainMs = 10000;

// How often the wait for the server's answer looks for it (see afterServerAnswers).
constexpr int kAnswerLookMs = 10;

} // namespace

// ---- The desktop --------------------------------------------------------------------------------

class TX11DesktopImpl::TNoClipboard : public IClipboardService {
public:
    bool SetMimeData(QMimeData* data) override
    {
        delete data;
        return false;
    }
    std::unique_ptr<QMimeData> MimeData() const override { return std::make_unique<QMimeData>(); }
    bool SetSelectionData(QMimeData* data) override { return SetMimeData(data); }
    std::unique_ptr<QMimeData> SelectionData() const override { return MimeData(); }
    int FetchCount() const override { return -1; }
    void SetChangedHandler(std::function<void()>) override {}
};

TX11DesktopImpl::TX11DesktopImpl(Display* dpy, std::unique_ptr<IClipboardService> clipboard)
    : fDpy(dpy), fRoot(DefaultRootWindow(dpy)), fAtoms(std::make_unique<TX11Atoms>(dpy)), fKeymap(dpy),
      fClipboard(std::move(clipboard))
{
    if (!fClipboard)
        fClipboard = std::make_unique<TNoClipboard>();
    int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
    fHasXTest = XTestQueryExtension(dpy, &event, &error, &major, &minor);
    fHasRecord = XRecordQueryVersion(dpy, &major, &minor);
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (XkbQueryExtension(dpy, &opcode, &fXkbEventBase, &error, &major, &minor))
        XkbSelectEvents(dpy, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    else
        fXkbEventBase = -1;
    fKeymap.Load();
    fClientBase = xcb_get_setup(XGetXCBConnection(dpy))->resource_id_base;
    // The foreground follows _NET_ACTIVE_WINDOW under a window manager, and the
    // focus events of the top-level windows where none runs.
    XSelectInput(dpy, fRoot, PropertyChangeMask | SubstructureNotifyMask);
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy, fRoot, &root, &parent, &children, &count) && children) {
            for (unsigned i = 0; i < count; ++i)
                selectInput(children[i], FocusChangeMask);
            XFree(children);
        }
    }
    fFreeKeycodes = fKeymap.FreeKeycodes();

    fHook = std::make_unique<THook>(*this);
    fInjector = std::make_unique<TInjector>(*this);
    fKeyboardService = std::make_unique<TKeyboard>(*this);
    fHotkeys = std::make_unique<THotkeys>(*this);
    fWindows = std::make_unique<TWindows>(*this);
    fScreens = std::make_unique<TScreens>(*this);
    fAtspi = std::make_unique<TAtspiCaret>();

    fWatch.reset(OpenX11Display(QByteArray(DisplayString(dpy))));
    // While nothing asks the cache, the notices are taken in now and then, so that
    // they do not pile up in the server for a window that changes its properties.
    fWatchDrain.setInterval(kPropertyWatchDrainMs);
    QObject::connect(&fWatchDrain, &QTimer::timeout, [this] { takePropertyChanges(); });
    if (fWatch)
        fWatchDrain.start();

    fRestoreTimer.setSingleShot(true);
    fRestoreTimer.setInterval(kBorrowedKeysRestoreMs);
    QObject::connect(&fRestoreTimer, &QTimer::timeout, [this] { RestoreBorrowedKeys(); });
    fAnswerWait.setInterval(kAnswerLookMs);
    QObject::connect(&fAnswerWait, &QTimer::timeout, [this] { checkAnswer(); });

    fNotifier = new QSocketNotifier(ConnectionNumber(dpy), QSocketNotifier::Read);
    QObject::connect(fNotifier, &QSocketNotifier::activated, [this] { processEvents(); });
    // Replies read while waiting for an answer leave events in Xlib's queue that the
    // socket no longer announces: they are handled before the event loop sleeps.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        fAboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (XEventsQueued(fDpy.get(), QueuedAlready) > 0)
                processEvents();
        });
        fAwake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            fPropertiesTaken = false;
            forgetKeyState();
        });
    }
    XFlush(dpy);
}

TX11DesktopImpl::~TX11DesktopImpl()
{
    fHook->Stop();
    QObject::disconnect(fAboutToBlock);
    QObject::disconnect(fAwake);
    delete fNotifier;
    fRestoreTimer.stop();
    // A connection whose server is gone gets no request more: what the program set on
    // the server went with it.
    // (The connections themselves are let go without a request, CloseX11Display.)
    if (X11ConnectionGone(fDpy.get())) {
        fGrabRefs.clear();
        return;
    }
    fScreens.reset(); // takes its marker window away
    RestoreBorrowedKeys();
    for (const auto& [key, refs] : fGrabRefs)
        xGrabVariants(key.first, key.second, false);
    fGrabRefs.clear();
    XSync(fDpy.get(), False);
}

QString TX11DesktopImpl::SelfCheck() const
{
    QStringList missing;
    if (!fHasRecord)
        missing << QStringLiteral("RECORD (to follow typed text)");
    if (!fHasXTest)
        missing << QStringLiteral("XTEST (to send keys)");
    if (!fKeymap.IsLoaded())
        missing << QStringLiteral("XKEYBOARD (to read the keyboard layout)");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("The X server lacks the extensions %1.").arg(missing.join(QStringLiteral(", ")));
}

IKeyboardHook& TX11DesktopImpl::Hook() { return *fHook; }
IInputInjector& TX11DesktopImpl::Input() { return *fInjector; }
IKeyboard& TX11DesktopImpl::Keyboard() { return *fKeyboardService; }
ISystemHotkeys& TX11DesktopImpl::Hotkeys() { return *fHotkeys; }
IWindowSystem& TX11DesktopImpl::Windows() { return *fWindows; }
IScreens& TX11DesktopImpl::Screens() { return *fScreens; }
IClipboardService& TX11DesktopImpl::Clipboard() { return *fClipboard; }
IClock& TX11DesktopImpl::Clock() { return fClock; }

// ---- Events ---------------------------------------------------------------------------------------

void TX11DesktopImpl::processEvents()
{
    Display* dpy = fDpy.get();
    // One read takes in what the connection has; what arrives later wakes the event
    // loop again (and what a handler's round trip brings in is queued already), so
    // the queue is emptied without asking the socket once more per event.
    if (X11DisplayBroken(dpy)) {
        connectionLost();
        return;
    }
    XPending(dpy);
    // A handler's round trip may find the connection broken: the events still queued
    // are left, since handling them would call on it.
    while (!X11DisplayBroken(dpy) && XEventsQueued(dpy, QueuedAlready) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // Called from the event loop: nothing may escape into it.
        try {
            handleEvent(ev);
        } catch (const std::exception& e) {
            qWarning("X11 desktop: %s", e.what());
        }
    }
    if (X11DisplayBroken(dpy))
        connectionLost();
}

void TX11DesktopImpl::connectionLost()
{
    if (!fNotifier || !fNotifier->isEnabled())
        return;
    fNotifier->setEnabled(false);
    QObject::disconnect(fAboutToBlock);
    fAnswerWait.stop();
    qWarning("X11 desktop: the connection to the X server broke");
    // The server went away (or dropped this connection): nothing more comes from it,
    // and the program cannot work without it. It ends as the toolkit ends it when its
    // own connection breaks, by exit(), which the program turns into its end without a
    // display (what is modified is saved, and the exit code tells why). Ending the
    // event loops instead would take the ordinary way out, which cuts short the save
    // at the toolkit's first look at its broken connection.
    NoteX11DisplayLost();
    std::exit(1);
}

void TX11DesktopImpl::afterServerAnswers(std::function<void()> then)
{
    xcb_connection_t* connection = XGetXCBConnection(fDpy.get());
    if (fAnswerWait.isActive())
        xcb_discard_reply(connection, fAnswerSequence);
    fAnswerSequence = xcb_get_input_focus(connection).sequence;
    fAnswerThen = std::move(then);
    xcb_flush(connection);
    fAnswerWait.start();
}

void TX11DesktopImpl::checkAnswer()
{
    xcb_connection_t* connection = XGetXCBConnection(fDpy.get());
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Reads what the connection has without waiting; the events it brings stay queued
    // for Xlib, which takes them before the event loop sleeps.
    if (xcb_poll_for_reply(connection, fAnswerSequence, &reply, &error)) {
        std::free(reply);
        std::free(error);
        fAnswerWait.stop();
        if (auto then = std::exchange(fAnswerThen, {}))
            then();
        return;
    }
    if (X11DisplayBroken(fDpy.get()))
        connectionLost();
}

void TX11DesktopImpl::handleEvent(XEvent& ev)
{
    Display* dpy = fDpy.get();
    if (fXkbEventBase >= 0 && ev.type == fXkbEventBase) {
        const XkbEvent& xe = reinterpret_cast<const XkbEvent&>(ev);
        if (xe.any.xkb_type == XkbNewKeyboardNotify) {
            // The notice also comes when a client reads the layout by name, and when the
            // server copies the map of the device that types to the core keyboard (as by a
            // request to set the map, the key code range unchanged): that happens at the
            // first key of an input tool, whose bindings of spare keys the copy keeps.
            const bool copy = xe.new_kbd.req_minor == X_kbSetMap && xe.new_kbd.min_key_code == xe.new_kbd.old_min_key_code
                && xe.new_kbd.max_key_code == xe.new_kbd.old_max_key_code;
            keymapChanged({xe.any.time, true, false, false, copy});
        } else if (xe.any.xkb_type == XkbMapNotify) {
            // Rebinding free key codes (the program's or another's) moves no hotkey.
            const int first = xe.map.first_key_sym, last = first + int(xe.map.num_key_syms) - 1;
            bool freeOnly = xe.map.num_key_syms > 0;
            for (int kc = first; kc <= last && freeOnly; ++kc)
                freeOnly = std::find(fFreeKeycodes.begin(), fFreeKeycodes.end(), kc) != fFreeKeycodes.end();
            keymapChanged({xe.any.time, false, freeOnly, false});
        }
        return;
    }
    switch (ev.type) {
    case MappingNotify:
        XRefreshKeyboardMapping(&ev.xmapping);
        fKeymap.Invalidate(false);
        break;
    case PropertyNotify:
        if (ev.xproperty.window == fRoot) {
            if (ev.xproperty.atom == fAtoms->NetSupportingWmCheck)
                fWmChecked = false;
            if (ev.xproperty.atom == fAtoms->NetActiveWindow || ev.xproperty.atom == fAtoms->NetSupportingWmCheck) {
                fForegroundKnown = false;
                checkForeground();
            }
        } else if (fAtoms->Describes(ev.xproperty.atom)) {
            // Without a connection of its own for the watch: programs change other
            // properties often (the user time with every key).
            fInfoCache.erase(ev.xproperty.window);
        }
        break;
    case CreateNotify:
        if (ev.xcreatewindow.parent == fRoot && !ev.xcreatewindow.override_redirect)
            selectInput(ev.xcreatewindow.window, FocusChangeMask);
        break;
    case FocusIn:
    case FocusOut:
        // A keyboard grab that comes or goes (the program's own hold among them) moves
        // no focus: the window in front is the same after it.
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab)
            break;
        fForegroundKnown = false;
        checkForeground();
        break;
    case MapNotify:
    case UnmapNotify:
        fInfoCache.erase(ev.type == MapNotify ? ev.xmap.window : ev.xunmap.window);
        // A window that comes or goes may take or give back the focus.
        fForegroundKnown = false;
        checkForeground();
        break;
    case ConfigureNotify:
        fInfoCache.erase(ev.xconfigure.window);
        break;
    case ReparentNotify:
        fInfoCache.erase(ev.xreparent.window);
        break;
    case DestroyNotify:
        forgetWindow(ev.xdestroywindow.window);
        if (fWmCheck != 0 && ev.xdestroywindow.window == fWmCheck) {
            fWmChecked = false;
            fWmCheck = 0;
        }
        if (HWND(ev.xdestroywindow.window) == fForeground)
            fForegroundKnown = false;
        break;
    case KeyPress: {
        // The recording tells the hook of the key as well; it asks whether it came here.
        fTakenPresses.emplace_back(int(ev.xkey.keycode), ev.xkey.time);
        if (fTakenPresses.size() > 64)
            fTakenPresses.pop_front();
        // While typing is held, every key comes here: the hook keeps it. An Enter or
        // Tab that the hook swallows keeps the keyboard for the hook, which holds
        // typing from there on; so does one that came to its grab before the grabs
        // were let go (the hook sends it on).
        if (fHoldGrab || isEnterKey(int(ev.xkey.keycode), ev.xkey.state)
            || isEnterCode(int(ev.xkey.keycode), ev.xkey.state))
            break;
        // A grab of the program went off. Give the keyboard back at once, so that
        // what the program types next reaches the target and not this connection.
        XUngrabKeyboard(dpy, CurrentTime);
        XFlush(dpy);
        const unsigned mods = ev.xkey.state & 0xFF & ~(unsigned(LockMask) | fKeymap.NumLockMask());
        for (const auto& [id, h] : fSystemHotkeys)
            if (h.Held && h.Keycode == int(ev.xkey.keycode) && h.Mods == mods && h.Receiver) {
                if (fHook)
                    fHook->PostKept();
                PostMessageTo(h.Receiver, WM_HOTKEY, WPARAM(id), 0);
            }
        break;
    }
    default:
        break;
    }
}

// ---- Changes of the keyboard map ----------------------------------------------------------------

void TX11DesktopImpl::keymapChanged(const TKeymapChange& change)
{
    if (!fHook->Recording()) {
        TKeymapChange now = change;
        applyKeymapChange(now);
        return;
    }
    fKeymapChanges.push_back(change);
    noteMark(mkKeymap);
    pushRecording();
    XFlush(fDpy.get());
}

void TX11DesktopImpl::applyKeymapChange(TKeymapChange& change)
{
    if (change.Applied)
        return;
    change.Applied = true;
    fKeymap.Invalidate(change.OtherLayout && !change.KeepsBindings);
    // A new layout may have replaced the borrowed bindings too.
    if (change.OtherLayout)
        recheckBorrowed();
    if (!change.FreeOnly)
        regrabAll();
}

void TX11DesktopImpl::applyKeymapChangesUpTo(unsigned long time)
{
    // The map is read again from the server, which holds it as the last change left it:
    // while a change after the time waits, the map read before stays (the server has
    // none older to give). The server counts its time in 32 bits.
    for (const TKeymapChange& c : fKeymapChanges)
        if (!c.Applied && std::int32_t(std::uint32_t(time) - std::uint32_t(c.Time)) < 0)
            return;
    for (TKeymapChange& c : fKeymapChanges)
        applyKeymapChange(c);
}

void TX11DesktopImpl::keymapMarkSeen()
{
    if (fKeymapChanges.empty())
        return;
    TKeymapChange c = fKeymapChanges.front();
    fKeymapChanges.pop_front();
    applyKeymapChange(c);
}

void TX11DesktopImpl::applyAllKeymapChanges()
{
    for (TKeymapChange& c : fKeymapChanges)
        applyKeymapChange(c);
    fKeymapChanges.clear();
}

// ---- Foreground -------------------------------------------------------------------------------------

bool TX11DesktopImpl::wmRunning()
{
    if (!fWmChecked) {
        fWmChecked = true;
        fWmCheck = 0;
        Display* dpy = fDpy.get();
        const std::vector<unsigned long> check = WindowLongs(dpy, fRoot, fAtoms->NetSupportingWmCheck, XA_WINDOW);
        if (check.size() == 1 && check[0] != 0) {
            // The window manager's own window names itself; a stale property of a
            // window manager that has ended names a window that is gone.
            const std::vector<unsigned long> self = WindowLongs(dpy, Window(check[0]), fAtoms->NetSupportingWmCheck, XA_WINDOW);
            if (self.size() == 1 && self[0] == check[0]) {
                fWmCheck = Window(check[0]);
                selectInput(fWmCheck, StructureNotifyMask);
            }
        }
    }
    return fWmCheck != 0;
}

Window TX11DesktopImpl::clientOf(Window w)
{
    Display* dpy = fDpy.get();
    if (w == 0 || w == fRoot || w == PointerRoot)
        return 0;
    // The child of the root that holds the window: its frame, or itself.
    Window frame = w;
    for (int depth = 0; depth < 64; ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, frame, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == fRoot || parent == 0)
            break;
        frame = parent;
    }
    if (!wmRunning())
        return frame;
    // Under a window manager the program's window is the one inside the frame that
    // carries WM_STATE.
    std::vector<Window> level = {frame};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window c : level) {
            if (!WindowLongs(dpy, c, fAtoms->WmState, fAtoms->WmState).empty())
                return c;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(dpy, c, &root, &parent, &children, &count) && children) {
                next.insert(next.end(), children, children + count);
                XFree(children);
            }
        }
        level = std::move(next);
    }
    return frame;
}

HWND TX11DesktopImpl::foregroundWindow()
{
    if (!fForegroundKnown) {
        fForeground = foregroundWindowNow();
        fForegroundKnown = true;
    }
    return fForeground;
}

HWND TX11DesktopImpl::foregroundWindowNow()
{
    Display* dpy = fDpy.get();
    if (wmRunning()) {
        const std::vector<unsigned long> active = WindowLongs(dpy, fRoot, fAtoms->NetActiveWindow, XA_WINDOW);
        return active.size() == 1 ? HWND(active[0]) : 0;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return 0;
    return HWND(clientOf(focus));
}

void TX11DesktopImpl::checkForeground()
{
    const HWND fg = foregroundWindow();
    if (fg == fLastForeground)
        return;
    fLastForeground = fg;
    if (!fForegroundObserver)
        return;
    // Other programs' windows, none in front (the window that had the keyboard closed
    // and nothing took it), and a window of the program's own, told apart.
    const bool own = fg != 0 && ownProcessWindow(Window(fg));
    if (fHook)
        fHook->PostKept();
    PostMessageTo(fForegroundObserver, WM_FOREGROUNDCHANGED, own ? 0 : fg, own ? ForegroundOwnWindow : 3);
}

void TX11DesktopImpl::selectInput(Window w, long mask)
{
    // No call on a connection known broken.
    if (X11DisplayBroken(fDpy.get()))
        return;
    long& selected = fSelected[w];
    if ((selected | mask) == selected)
        return;
    selected |= mask;
    XSelectInput(fDpy.get(), w, selected);
}

void TX11DesktopImpl::forgetWindow(Window w)
{
    fInfoCache.erase(w);
    fSelected.erase(w);
    fWatched.erase(w);
}

void TX11DesktopImpl::watchProperties(Window w)
{
    if (!fWatch) {
        selectInput(w, PropertyChangeMask);
        return;
    }
    if (X11DisplayBroken(fWatch.get()) || !fWatched.insert(w).second)
        return;
    XSelectInput(fWatch.get(), w, PropertyChangeMask);
    // The watch holds before the properties are read on the main connection.
    XSync(fWatch.get(), False);
}

void TX11DesktopImpl::takePropertyChanges()
{
    Display* watch = fWatch.get();
    if (!watch || X11DisplayBroken(watch))
        return;
    fPropertiesTaken = true;
    bool dropped = false;
    XEventsQueued(watch, QueuedAfterReading);
    while (XEventsQueued(watch, QueuedAlready) > 0) {
        XEvent ev;
        XNextEvent(watch, &ev);
        if (ev.type != PropertyNotify || !fAtoms->Describes(ev.xproperty.atom))
            continue;
        const Window w = ev.xproperty.window;
        fInfoCache.erase(w);
        if (fWatched.erase(w) != 0) {
            XSelectInput(watch, w, NoEventMask);
            dropped = true;
        }
    }
    if (dropped)
        XFlush(watch);
}

bool TX11DesktopImpl::cachedInfo(Window w, TWindowInfo& info)
{
    if (w == 0)
        return false;
    // Once a turn of the event loop, as the main connection's events are taken.
    if (!fPropertiesTaken)
        takePropertyChanges();
    if (auto it = fInfoCache.find(w); it != fInfoCache.end()) {
        info = it->second;
        return true;
    }
    // Changes from now on are reported, so that what is read now stays true
    // until an event says otherwise.
    selectInput(w, StructureNotifyMask);
    watchProperties(w);
    if (!fWindows->ReadInfo(w, info)) {
        forgetWindow(w);
        return false;
    }
    fInfoCache.emplace(w, info);
    return true;
}

bool TX11DesktopImpl::ownProcessWindow(Window w)
{
    if (auto it = fInfoCache.find(w); it != fInfoCache.end() && it->second.ProcessId > 0)
        return it->second.OwnProcess;
    TWindowInfo info;
    return cachedInfo(w, info) && info.OwnProcess;
}

// ---- The public face ----------------------------------------------------------------------------

std::unique_ptr<TX11Desktop> TX11Desktop::Open(const QByteArray& displayName,
                                               std::unique_ptr<IClipboardService> clipboard, QString* error)
{
    Display* dpy = OpenX11Display(displayName);
    if (!dpy) {
        if (error) {
            const QByteArray shown = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
            *error = QStringLiteral("The X display \"%1\" cannot be opened.").arg(QString::fromLocal8Bit(shown));
        }
        return nullptr;
    }
    std::unique_ptr<TX11Desktop> desktop(
        new TX11Desktop(std::make_unique<TX11DesktopImpl>(dpy, std::move(clipboard))));
    desktop->fShell = std::make_unique<TX11Shell>(displayName);
    return desktop;
}

TX11Desktop::TX11Desktop(std::unique_ptr<TX11DesktopImpl> impl) : d(std::move(impl)) {}

TX11Desktop::~TX11Desktop()
{
    if (HasDesktop() && &Desktop() == this)
        SetDesktop(nullptr);
}

QString TX11Desktop::SelfCheck() const { return d->SelfCheck(); }
IKeyboardHook& TX11Desktop::Hook() { return d->Hook(); }
IInputInjector& TX11Desktop::Input() { return d->Input(); }
IKeyboard& TX11Desktop::Keyboard() { return d->Keyboard(); }
ISystemHotkeys& TX11Desktop::Hotkeys() { return d->Hotkeys(); }
IWindowSystem& TX11Desktop::Windows() { return d->Windows(); }
IScreens& TX11Desktop::Screens() { return d->Screens(); }
IClipboardService& TX11Desktop::Clipboard() { return d->Clipboard(); }
IClock& TX11Desktop::Clock() { return d->Clock(); }
IDesktopShell& TX11Desktop::Shell() { return *fShell; }
bool TX11DesktopImpl::HoldingTyping() const
{
    return fHoldGrab || (fHook && fHook->Holding());
}

TX11Desktop::TOwnKeyCounts TX11Desktop::OwnKeyCounts() const { return d->OwnKeyCounts(); }
int TX11Desktop::BorrowedKeyCount() const { return d->BorrowedKeyCount(); }
bool TX11Desktop::HoldingTyping() const { return d->HoldingTyping(); }
void TX11Desktop::RestoreBorrowedKeys() { d->RestoreBorrowedKeys(); }
void TX11Desktop::LeaveOutOfRecording(std::function<bool(const TX11Recorded&)> filter)
{
    d->LeaveOutOfRecording(std::move(filter));
}
