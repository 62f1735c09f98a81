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
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// How long the key codes borrowed for characters that the layout lacks stay bound
// after their last use: programs read a key's symbol when they handle its event,
// which may be a while after it was sent.
constexpr int kBorrowedKeysRestoreMs = 3000;

// Language numbers of the layouts the program can name.
struct TLayoutId {
    std::uint16_t Lang;
    const char* Name;
};
constexpr TLayoutId kLayoutIds[] = {
    {0x0409, "us"}, {0x0809, "gb"}, {0x0407, "de"}, {0x0807, "ch"}, {0x0C07, "at"}, {0x040C, "fr"},
    {0x080C, "be"}, {0x0C0C, "ca"}, {0x0410, "it"}, {0x0C0A, "es"}, {0x040A, "es"}, {0x0816, "pt"},
    {0x0416, "br"}, {0x0413, "nl"}, {0x041D, "se"}, {0x0414, "no"}, {0x0406, "dk"}, {0x040B, "fi"},
    {0x0415, "pl"}, {0x0405, "cz"}, {0x041B, "sk"}, {0x040E, "hu"}, {0x041F, "tr"}, {0x0408, "gr"},
    {0x0419, "ru"}, {0x0422, "ua"}, {0x0411, "jp"}, {0x0412, "kr"}, {0x040D, "il"}, {0x0401, "ara"},
};

} // namespace

std::uint32_t LayoutIdOfName(const QString& layout, int group)
{
    for (const TLayoutId& l : kLayoutIds)
        if (layout == QLatin1String(l.Name))
            return (std::uint32_t(l.Lang) << 16) | l.Lang;
    // A layout without a language number still gets a number of its own.
    const std::uint32_t own = 0xF000u + std::uint32_t(group & 3);
    return (own << 16) | own;
}

QString LayoutNameOfId(std::uint32_t id)
{
    const std::uint16_t lang = std::uint16_t(id & 0xFFFF);
    for (const TLayoutId& l : kLayoutIds)
        if (l.Lang == lang)
            return QString::fromLatin1(l.Name);
    return {};
}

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

    fRestoreTimer.setSingleShot(true);
    fRestoreTimer.setInterval(kBorrowedKeysRestoreMs);
    QObject::connect(&fRestoreTimer, &QTimer::timeout, [this] { RestoreBorrowedKeys(); });

    fNotifier = new QSocketNotifier(ConnectionNumber(dpy), QSocketNotifier::Read);
    QObject::connect(fNotifier, &QSocketNotifier::activated, [this] { processEvents(); });
    // Replies read while waiting for an answer leave events in Xlib's queue that the
    // socket no longer announces: they are handled before the event loop sleeps.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        fAboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (XEventsQueued(fDpy.get(), QueuedAlready) > 0)
                processEvents();
        });
    XFlush(dpy);
}

TX11DesktopImpl::~TX11DesktopImpl()
{
    fHook->Stop();
    fScreens.reset(); // takes its marker window away
    QObject::disconnect(fAboutToBlock);
    delete fNotifier;
    fRestoreTimer.stop();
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
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // Called from the event loop: nothing may escape into it.
        try {
            handleEvent(ev);
        } catch (const std::exception& e) {
            qWarning("X11 desktop: %s", e.what());
        }
    }
    // The server went away (or dropped this connection): nothing more comes from it,
    // and the program cannot work without it; it ends the way it always ends.
    if (X11DisplayBroken(dpy) && fNotifier && fNotifier->isEnabled()) {
        fNotifier->setEnabled(false);
        QObject::disconnect(fAboutToBlock);
        qWarning("X11 desktop: the connection to the X server broke");
        QCoreApplication::exit(1);
    }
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
            // Programs change other properties often (the user time with every key).
            fInfoCache.erase(ev.xproperty.window);
        }
        break;
    case CreateNotify:
        if (ev.xcreatewindow.parent == fRoot && !ev.xcreatewindow.override_redirect)
            selectInput(ev.xcreatewindow.window, FocusChangeMask);
        break;
    case FocusIn:
    case FocusOut:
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
        // While typing is held, every key comes here: the hook keeps it. An Enter or
        // Tab that the hook swallows keeps the keyboard for the hook, which holds
        // typing from there on.
        if (fHoldGrab || isEnterKey(int(ev.xkey.keycode), ev.xkey.state))
            break;
        // A grab of the program went off. Give the keyboard back at once, so that
        // what the program types next reaches the target and not this connection.
        XUngrabKeyboard(dpy, CurrentTime);
        XFlush(dpy);
        const unsigned mods = ev.xkey.state & 0xFF & ~(unsigned(LockMask) | fKeymap.NumLockMask());
        for (const auto& [id, h] : fSystemHotkeys)
            if (h.Held && h.Keycode == int(ev.xkey.keycode) && h.Mods == mods && h.Receiver)
                PostMessageTo(h.Receiver, WM_HOTKEY, WPARAM(id), 0);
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

// ---- Key grabs ------------------------------------------------------------------------------------

int TX11DesktopImpl::currentGroup()
{
    XkbStateRec st{};
    if (XkbGetState(fDpy.get(), XkbUseCoreKbd, &st) != Success)
        return 0;
    return st.group;
}

unsigned TX11DesktopImpl::xModsOfHotkey(std::uint32_t modifiers)
{
    unsigned m = 0;
    if (modifiers & hmShift)
        m |= ShiftMask;
    if (modifiers & hmControl)
        m |= ControlMask;
    if (modifiers & hmAlt)
        m |= fKeymap.AltMask();
    if (modifiers & hmWin)
        m |= fKeymap.SuperMask();
    return m;
}

unsigned TX11DesktopImpl::xModsOfWord(std::uint16_t word)
{
    std::uint32_t m = 0;
    if (word & 0x200)
        m |= hmShift;
    if (word & 0x400)
        m |= hmControl;
    if (word & 0x800)
        m |= hmAlt;
    if (word & 0x1000)
        m |= hmWin;
    return xModsOfHotkey(m);
}

void TX11DesktopImpl::xGrabVariants(int keycode, unsigned mods, bool grab)
{
    Display* dpy = fDpy.get();
    const unsigned numLock = fKeymap.NumLockMask();
    // The grab must not depend on Caps Lock and Num Lock being on or off.
    std::set<unsigned> variants = {mods, mods | LockMask};
    if (numLock != 0) {
        variants.insert(mods | numLock);
        variants.insert(mods | numLock | LockMask);
    }
    for (unsigned m : variants) {
        if (grab)
            XGrabKey(dpy, keycode, m, fRoot, False, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(dpy, keycode, m, fRoot);
    }
}

bool TX11DesktopImpl::grabKey(int keycode, unsigned mods)
{
    const auto key = std::make_pair(keycode, mods);
    if (auto it = fGrabRefs.find(key); it != fGrabRefs.end()) {
        ++it->second;
        return true;
    }
    TX11ErrorTrap trap(fDpy.get());
    xGrabVariants(keycode, mods, true);
    if (trap.Error() != 0) {
        // Another program holds the combination (in one of its variants).
        xGrabVariants(keycode, mods, false);
        XFlush(fDpy.get());
        return false;
    }
    fGrabRefs.emplace(key, 1);
    return true;
}

void TX11DesktopImpl::ungrabKey(int keycode, unsigned mods)
{
    auto it = fGrabRefs.find(std::make_pair(keycode, mods));
    if (it == fGrabRefs.end())
        return;
    if (--it->second > 0)
        return;
    fGrabRefs.erase(it);
    xGrabVariants(keycode, mods, false);
    XFlush(fDpy.get());
}

bool TX11DesktopImpl::grabWord(std::uint16_t word, TWordGrab& g)
{
    releaseWord(g);
    const std::uint16_t key = word & 0xFF;
    // Mouse buttons are not taken from the desktop: the click goes on and is reported.
    if (vk::IsMouseButton(key))
        return false;
    g.Keycode = fKeymap.VkToKey(key, false, currentGroup());
    g.Mods = xModsOfWord(word);
    if (g.Keycode == 0 || ((word & 0x800) && fKeymap.AltMask() == 0) || ((word & 0x1000) && fKeymap.SuperMask() == 0))
        return false;
    g.Held = grabKey(g.Keycode, g.Mods);
    return g.Held;
}

void TX11DesktopImpl::releaseWord(TWordGrab& g)
{
    if (g.Held)
        ungrabKey(g.Keycode, g.Mods);
    g.Held = false;
}

void TX11DesktopImpl::setWordsEnabled(bool enabled)
{
    if (enabled == fWordsEnabled)
        return;
    fWordsEnabled = enabled;
    for (auto& [word, g] : fWords) {
        if (enabled)
            grabWord(word, g);
        else
            releaseWord(g);
    }
}

void TX11DesktopImpl::blockWord(std::uint16_t word, bool block)
{
    if (block) {
        auto [it, added] = fWords.emplace(word, TWordGrab{});
        if (added && fWordsEnabled)
            grabWord(word, it->second);
        return;
    }
    auto it = fWords.find(word);
    if (it == fWords.end())
        return;
    releaseWord(it->second);
    fWords.erase(it);
}

void TX11DesktopImpl::regrabAll()
{
    const int group = currentGroup();
    for (auto& [id, h] : fSystemHotkeys) {
        const int kc = fKeymap.VkToKey(h.Vk, false, group);
        const unsigned mods = xModsOfHotkey(h.Modifiers);
        if (h.Held && kc == h.Keycode && mods == h.Mods)
            continue;
        if (h.Held)
            ungrabKey(h.Keycode, h.Mods);
        h.Keycode = kc;
        h.Mods = mods;
        h.Held = kc != 0 && grabKey(kc, mods);
    }
    if (!fEnterKeys.empty())
        setEnterGrabs(true);
    if (!fWordsEnabled)
        return;
    for (auto& [word, g] : fWords) {
        const int kc = vk::IsMouseButton(word & 0xFF) ? 0 : fKeymap.VkToKey(word & 0xFF, false, group);
        if (g.Held && kc == g.Keycode && xModsOfWord(word) == g.Mods)
            continue;
        grabWord(word, g);
    }
}

void TX11DesktopImpl::setEnterGrabs(bool on)
{
    std::vector<int> want;
    if (on) {
        const int group = currentGroup();
        const int keys[] = {fKeymap.VkToKey(vk::Return, false, group), fKeymap.VkToKey(vk::Return, true, group),
                            fKeymap.VkToKey(vk::Tab, false, group)};
        for (int kc : keys)
            if (kc != 0 && std::find(want.begin(), want.end(), kc) == want.end())
                want.push_back(kc);
    }
    if (on)
        fEnterCodes = want;
    if (want == fEnterKeys)
        return;
    for (int kc : fEnterKeys)
        ungrabKey(kc, 0);
    fEnterKeys.clear();
    if (!on)
        return;
    fEnterOk = true;
    for (int kc : want) {
        if (grabKey(kc, 0))
            fEnterKeys.push_back(kc);
        else
            fEnterOk = false; // another program holds it: the key reaches the target
    }
    XFlush(fDpy.get());
}

bool TX11DesktopImpl::isEnterKey(int keycode, unsigned state)
{
    // A key that typing not held let through went to its grab: the grabs are let go
    // only while the hold's grab takes every key, and a key the recording shows
    // before the hold's mark came before it.
    if (!fEnterWanted || !fEnterOk)
        return false;
    const unsigned mods = state & 0xFF & ~(unsigned(LockMask) | fKeymap.NumLockMask());
    return mods == 0 && std::find(fEnterCodes.begin(), fEnterCodes.end(), keycode) != fEnterCodes.end();
}

TX11DesktopImpl::TGrabKind TX11DesktopImpl::grabKindOf(int keycode, unsigned state)
{
    const unsigned mods = state & 0xFF & ~(unsigned(LockMask) | fKeymap.NumLockMask());
    for (const auto& [id, h] : fSystemHotkeys)
        if (h.Held && h.Keycode == keycode && h.Mods == mods)
            return TGrabKind::System;
    if (fWordsEnabled)
        for (const auto& [word, g] : fWords)
            if (g.Held && g.Keycode == keycode && g.Mods == mods)
                return TGrabKind::Word;
    if (isEnterKey(keycode, state))
        return TGrabKind::Enter;
    return TGrabKind::NoGrab;
}

// ---- The program's own keys -------------------------------------------------------------------------

void TX11DesktopImpl::noteMark(TMark mark)
{
    // The no-operation request is recorded after every event sent before it: when
    // the recording reaches it, a key of the batch not seen by then never will be.
    // Its number is read once it is issued: requests sent through XCB meanwhile are
    // counted by Xlib only when it sends again.
    XNoOp(fDpy.get());
    const auto seq = std::uint32_t(NextRequest(fDpy.get()) - 1);
    fOwn.push_back({int(mark), false, false, seq});
}

void TX11DesktopImpl::pushRecording()
{
    xcb_connection_t* conn = XGetXCBConnection(fDpy.get());
    xcb_discard_reply(conn, xcb_get_input_focus(conn).sequence);
}

TX11DesktopImpl::TOwnKind TX11DesktopImpl::takeOwnKey(int keycode, bool down)
{
    // The program's keys come back in the order they were sent. The server drops
    // the release of a key that is no longer down (let go by the user meanwhile), and
    // a server under heavy load now and then leaves a run of them out of the
    // recording although the target received them: a key of the batch further on
    // is the program's all the same, and the ones before it are passed over. Only
    // a key that no key of the batch matches is the user's (the batch ends at the
    // next mark).
    for (std::size_t i = 0; i < fOwn.size(); ++i) {
        const TOwnEvent e = fOwn[i];
        if (e.Keycode <= 0)
            return TOwnKind::NotOwn;
        if (e.Keycode == keycode && e.Down == down) {
            fOwnCounts.Unseen += qint64(i);
            fOwn.erase(fOwn.begin(), fOwn.begin() + std::ptrdiff_t(i) + 1);
            ++fOwnCounts.Recognised;
            return e.Replayed ? TOwnKind::Replayed : TOwnKind::Own;
        }
    }
    return TOwnKind::NotOwn;
}

std::vector<TX11DesktopImpl::TMark> TX11DesktopImpl::ownMarksSeen(std::uint32_t seq)
{
    // Marks are known by their request numbers: a mark that the recording left out
    // takes effect with the next one seen, in its place in the order, and does not
    // put every later mark one step behind.
    std::vector<TMark> marks;
    const auto it = std::find_if(fOwn.begin(), fOwn.end(), [&](const TOwnEvent& e) { return e.Keycode <= 0 && e.Seq == seq; });
    if (it == fOwn.end())
        return marks;
    for (auto e = fOwn.begin(); e != it + 1; ++e) {
        if (e->Keycode <= 0)
            marks.push_back(TMark(e->Keycode));
        else
            ++fOwnCounts.Unseen;
    }
    fOwn.erase(fOwn.begin(), it + 1);
    return marks;
}

Window TX11DesktopImpl::holdWindow()
{
    // The grab is set on the window that has the focus: the focus then stays where it
    // is for the server, and the target sees no focus change when the grab comes and
    // goes (toolkits treat keys that arrive around a change of focus specially, and
    // some lose or reorder them). Not on a window of this program: a popup that closes
    // at once would end the grab with it. The root serves where no other window does.
    TWindowInfo info;
    const HWND fg = foregroundWindow();
    if (fg == 0 || (cachedInfo(Window(fg), info) && info.OwnProcess))
        return fRoot;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fDpy.get(), &focus, &revert);
    return focus == None || focus == PointerRoot ? fRoot : focus;
}

// The grab's status, or GrabNotViewable when the window is gone (Xlib's own call
// would answer success then).
int TX11DesktopImpl::grabKeyboardOn(Window w)
{
    xcb_connection_t* conn = XGetXCBConnection(fDpy.get());
    xcb_generic_error_t* err = nullptr;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        conn, xcb_grab_keyboard(conn, 0, xcb_window_t(w), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        &err);
    const int status = reply ? reply->status : GrabNotViewable;
    std::free(reply);
    std::free(err);
    return status;
}

bool TX11DesktopImpl::holdWindowViewable()
{
    TX11ErrorTrap trap(fDpy.get());
    XWindowAttributes attrs{};
    const Status ok = XGetWindowAttributes(fDpy.get(), fHoldWindow, &attrs);
    return trap.Error() == 0 && ok && attrs.map_state == IsViewable;
}

bool TX11DesktopImpl::grabForHold(QString* error, TMark mark)
{
    // The mark must stand in the recorded stream where the grab took effect: no other
    // client's request (another program's simulated keys) may come between them.
    Display* dpy = fDpy.get();
    XGrabServer(dpy);
    fHoldWindow = holdWindow();
    int status = grabKeyboardOn(fHoldWindow);
    if (status == GrabNotViewable && fHoldWindow != fRoot) {
        fHoldWindow = fRoot;
        status = grabKeyboardOn(fRoot);
    }
    if (status == GrabSuccess)
        noteMark(mark);
    XUngrabServer(dpy);
    if (status == GrabSuccess) {
        pushRecording();
        XFlush(dpy);
        return true;
    }
    XFlush(dpy);
    *error = status == AlreadyGrabbed || status == GrabFrozen
        ? QStringLiteral("Another program holds the keyboard.")
        : QStringLiteral("The X server refused the keyboard grab (status %1).").arg(status);
    return false;
}

bool TX11DesktopImpl::checkRegrab()
{
    if (fRegrab == 0)
        return true;
    xcb_connection_t* conn = XGetXCBConnection(fDpy.get());
    xcb_generic_error_t* err = nullptr;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(conn, xcb_grab_keyboard_cookie_t{fRegrab}, &err);
    fRegrab = 0;
    const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    // The window of the grab is gone or unmapped (the target closed): the root takes it.
    const bool windowGone = (err && err->error_code == BadWindow) || (reply && reply->status == XCB_GRAB_STATUS_NOT_VIEWABLE);
    std::free(reply);
    std::free(err);
    if (ok)
        return true;
    if (!windowGone || fHoldWindow == fRoot)
        return false;
    fHoldWindow = fRoot;
    return grabKeyboardOn(fRoot) == GrabSuccess;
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
    if (fg == 0 || !fForegroundObserver)
        return;
    // The program hears of other programs' windows only.
    TWindowInfo info;
    if (cachedInfo(Window(fg), info) && info.OwnProcess)
        return;
    PostMessageTo(fForegroundObserver, WM_FOREGROUNDCHANGED, fg, 3);
}

void TX11DesktopImpl::selectInput(Window w, long mask)
{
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
}

bool TX11DesktopImpl::cachedInfo(Window w, TWindowInfo& info)
{
    if (w == 0)
        return false;
    if (auto it = fInfoCache.find(w); it != fInfoCache.end()) {
        info = it->second;
        return true;
    }
    // Changes from now on are reported, so that what is read now stays true
    // until an event says otherwise.
    selectInput(w, PropertyChangeMask | StructureNotifyMask);
    if (!fWindows->ReadInfo(w, info)) {
        forgetWindow(w);
        return false;
    }
    fInfoCache.emplace(w, info);
    return true;
}

// ---- Borrowed key codes ---------------------------------------------------------------------------

int TX11DesktopImpl::borrowKeycode(std::uint32_t keysym)
{
    Display* dpy = fDpy.get();
    int kc = 0;
    if (auto it = fBorrowed.find(keysym); it != fBorrowed.end()) {
        kc = it->second;
        fBorrowOrder.erase(std::find(fBorrowOrder.begin(), fBorrowOrder.end(), kc));
    } else {
        // From the top: input tools that bind a spare key code for a moment take the
        // lowest free one. One that another client has bound meanwhile (the recorded
        // stream shows it) is passed over.
        for (auto it = fFreeKeycodes.rbegin(); it != fFreeKeycodes.rend(); ++it) {
            if (std::find(fBorrowOrder.begin(), fBorrowOrder.end(), *it) == fBorrowOrder.end()
                && !fKeymap.IsRebound(*it)) {
                kc = *it;
                break;
            }
        }
        if (kc == 0 && !fBorrowOrder.empty()) {
            // Every free key code is bound: the one used longest ago is bound anew.
            kc = fBorrowOrder.front();
            fBorrowOrder.pop_front();
            for (auto it = fBorrowed.begin(); it != fBorrowed.end(); ++it) {
                if (it->second == kc) {
                    fBorrowed.erase(it);
                    break;
                }
            }
        }
        if (kc == 0)
            return 0;
        KeySym syms[2] = {KeySym(keysym), KeySym(keysym)};
        XChangeKeyboardMapping(dpy, kc, 2, syms, 1);
        fBorrowed.emplace(keysym, kc);
    }
    fBorrowOrder.push_back(kc);
    fRestoreTimer.start();
    return kc;
}

void TX11DesktopImpl::recheckBorrowed()
{
    Display* dpy = fDpy.get();
    for (auto it = fBorrowed.begin(); it != fBorrowed.end();) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, KeyCode(it->second), 1, &per);
        const bool still = syms && per > 0 && syms[0] == KeySym(it->first);
        if (syms)
            XFree(syms);
        if (still) {
            ++it;
            continue;
        }
        fBorrowOrder.erase(std::find(fBorrowOrder.begin(), fBorrowOrder.end(), it->second));
        it = fBorrowed.erase(it);
    }
    fFreeKeycodes = fKeymap.FreeKeycodes();
    for (const auto& [sym, kc] : fBorrowed)
        fFreeKeycodes.push_back(kc);
    std::sort(fFreeKeycodes.begin(), fFreeKeycodes.end());
}

void TX11DesktopImpl::RestoreBorrowedKeys()
{
    if (fBorrowed.empty())
        return;
    Display* dpy = fDpy.get();
    KeySym none = NoSymbol;
    for (const auto& [sym, kc] : fBorrowed)
        XChangeKeyboardMapping(dpy, kc, 1, &none, 1);
    fBorrowed.clear();
    fBorrowOrder.clear();
    XFlush(dpy);
}

// ---- Keyboard ---------------------------------------------------------------------------------------

bool TX11DesktopImpl::TKeyboard::IsKeyDown(std::uint16_t key) const
{
    Display* dpy = D.fDpy.get();
    if (vk::IsMouseButton(key)) {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(dpy, D.fRoot, &root, &child, &rx, &ry, &wx, &wy, &mask);
        const unsigned bit = key == vk::LButton ? Button1Mask : key == vk::RButton ? Button3Mask : Button2Mask;
        return (mask & bit) != 0;
    }
    std::vector<int> keys;
    switch (key) {
    case vk::Shift: keys = {D.fKeymap.VkToKey(vk::LShift, false, 0), D.fKeymap.VkToKey(vk::RShift, false, 0)}; break;
    case vk::Control: keys = {D.fKeymap.VkToKey(vk::LControl, false, 0), D.fKeymap.VkToKey(vk::RControl, false, 0)}; break;
    case vk::Menu: keys = {D.fKeymap.VkToKey(vk::LMenu, false, 0), D.fKeymap.VkToKey(vk::RMenu, false, 0)}; break;
    default:
        keys = {D.fKeymap.VkToKey(key, false, (key >= 'A' && key <= 'Z') ? D.currentGroup() : 0)};
        break;
    }
    char down[32] = {};
    XQueryKeymap(dpy, down);
    for (int kc : keys)
        if (kc > 0 && kc < 256 && (down[kc / 8] & (1 << (kc % 8))))
            return true;
    return false;
}

bool TX11DesktopImpl::TKeyboard::IsCapsLockOn() const
{
    XkbStateRec st{};
    if (XkbGetState(D.fDpy.get(), XkbUseCoreKbd, &st) != Success)
        return false;
    return (st.locked_mods & LockMask) != 0;
}

std::uint32_t TX11DesktopImpl::TKeyboard::WindowLayout(HWND) const
{
    // One keyboard map serves every window of an X display.
    const int group = D.currentGroup();
    return LayoutIdOfName(D.fKeymap.LayoutNames().value(group), group);
}

int TX11DesktopImpl::TKeyboard::groupOfLayout(std::uint32_t layout) const
{
    const QStringList names = D.fKeymap.LayoutNames();
    for (int g = 0; g < names.size(); ++g)
        if (LayoutIdOfName(names[g], g) == layout)
            return g;
    return D.currentGroup();
}

int TX11DesktopImpl::TKeyboard::KeyForChar(char16_t ch, std::uint32_t layout) const
{
    if (layout == 0 || QChar::isSurrogate(ch))
        return -1;
    return D.fKeymap.KeyForChar(char32_t(ch), groupOfLayout(layout));
}

std::uint16_t TX11DesktopImpl::TKeyboard::KeyToScan(std::uint16_t key) const
{
    return StandardKeyToScan(key);
}

std::uint16_t TX11DesktopImpl::TKeyboard::ScanToKey(std::uint16_t scan) const
{
    return StandardScanToKey(scan);
}

QString TX11DesktopImpl::TKeyboard::KeyName(std::uint16_t key) const
{
    // Keys that type a character are named by it, as the layout labels them.
    const bool typing = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= vk::Oem1 && key <= vk::Oem3)
        || (key >= vk::Oem4 && key <= vk::Oem7) || key == 226;
    if (typing) {
        const int group = D.currentGroup();
        const QString label = D.fKeymap.KeyLabel(D.fKeymap.VkToKey(key, false, group), group);
        if (!label.isEmpty())
            return label;
    }
    return StandardKeyName(key);
}

bool TX11DesktopImpl::TKeyboard::ActivateLayout(const QString& name)
{
    bool ok = false;
    const std::uint32_t id = name.toUInt(&ok, 16);
    const QString layout = ok ? LayoutNameOfId(id) : QString();
    if (layout.isEmpty())
        return false;
    const int group = int(D.fKeymap.LayoutNames().indexOf(layout));
    if (group < 0)
        return false;
    if (!XkbLockGroup(D.fDpy.get(), XkbUseCoreKbd, unsigned(group)))
        return false;
    XSync(D.fDpy.get(), False);
    return true;
}

std::vector<std::uint32_t> TX11DesktopImpl::TKeyboard::InstalledLayouts() const
{
    const QStringList names = D.fKeymap.LayoutNames();
    std::vector<std::uint32_t> ids;
    for (int g = 0; g < names.size(); ++g)
        ids.push_back(LayoutIdOfName(names[g], g));
    return ids;
}

// ---- System hotkeys ---------------------------------------------------------------------------------

bool TX11DesktopImpl::THotkeys::Register(QObject* receiver, int id, std::uint32_t modifiers, std::uint16_t key)
{
    if (!receiver || D.fSystemHotkeys.count(id))
        return false;
    const unsigned mods = D.xModsOfHotkey(modifiers);
    for (const auto& [other, h] : D.fSystemHotkeys)
        if (h.Vk == key && h.Modifiers == modifiers)
            return false;
    if (((modifiers & hmAlt) && D.fKeymap.AltMask() == 0) || ((modifiers & hmWin) && D.fKeymap.SuperMask() == 0))
        return false;
    TSystemHotkey h;
    h.Receiver = receiver;
    h.Modifiers = modifiers;
    h.Vk = key;
    h.Keycode = vk::IsMouseButton(key) ? 0 : D.fKeymap.VkToKey(key, false, D.currentGroup());
    h.Mods = mods;
    if (h.Keycode == 0 || !D.grabKey(h.Keycode, mods))
        return false;
    h.Held = true;
    D.fSystemHotkeys.emplace(id, h);
    return true;
}

bool TX11DesktopImpl::THotkeys::Unregister(QObject* receiver, int id)
{
    auto it = D.fSystemHotkeys.find(id);
    if (it == D.fSystemHotkeys.end() || it->second.Receiver != receiver)
        return false;
    if (it->second.Held)
        D.ungrabKey(it->second.Keycode, it->second.Mods);
    D.fSystemHotkeys.erase(it);
    return true;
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
