// The X11 desktop's key grabs: hotkeys and abbreviation keys grabbed in every variant of
// the lock modifiers, the grabs of Enter, the program's own keys told apart from the
// user's, holding the keyboard while a phrase is typed, and the system hotkeys service.

#include "platform/VirtualKeys.h"
#include "platform/x11/X11Services.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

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

std::vector<unsigned> TX11DesktopImpl::grabVariants(unsigned mods)
{
    const unsigned numLock = fKeymap.NumLockMask();
    // The grab must not depend on Caps Lock and Num Lock being on or off.
    std::set<unsigned> variants = {mods, mods | LockMask};
    if (numLock != 0) {
        variants.insert(mods | numLock);
        variants.insert(mods | numLock | LockMask);
    }
    return {variants.begin(), variants.end()};
}

void TX11DesktopImpl::xGrabVariants(int keycode, unsigned mods, bool grab)
{
    if (connectionBroken())
        return;
    Display* dpy = fDpy.get();
    for (unsigned m : grabVariants(mods)) {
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

std::vector<int> TX11DesktopImpl::enterCodesNow()
{
    std::vector<int> codes;
    // Keys by their place on the keyboard: the same in every group.
    const int keys[] = {fKeymap.VkToKey(vk::Return, false, 0), fKeymap.VkToKey(vk::Return, true, 0),
                        fKeymap.VkToKey(vk::Tab, false, 0)};
    for (int kc : keys)
        if (kc != 0 && std::find(codes.begin(), codes.end(), kc) == codes.end())
            codes.push_back(kc);
    return codes;
}

void TX11DesktopImpl::setEnterGrabs(bool on)
{
    std::vector<int> want;
    if (on) {
        want = enterCodesNow();
        fEnterCodes = want;
    }
    if (want == fEnterKeys)
        return;
    // What the server answered to the last grabs is known before they are let go.
    settleEnterGrabs();
    for (int kc : fEnterKeys)
        ungrabKey(kc, 0);
    fEnterKeys.clear();
    if (!on)
        return;
    fEnterOk = true;
    xcb_connection_t* conn = XGetXCBConnection(fDpy.get());
    for (int kc : want) {
        fEnterKeys.push_back(kc);
        const auto key = std::make_pair(kc, 0u);
        if (auto it = fGrabRefs.find(key); it != fGrabRefs.end()) {
            ++it->second;
            continue;
        }
        // Counted as held from now on, so that a batch lifts it for the program's own keys.
        fGrabRefs.emplace(key, 1);
        std::vector<unsigned> sequences;
        for (unsigned m : grabVariants(0))
            sequences.push_back(xcb_grab_key_checked(conn, 0, xcb_window_t(fRoot), std::uint16_t(m), xcb_keycode_t(kc),
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                                    .sequence);
        fEnterUnsettled.emplace_back(kc, std::move(sequences));
    }
    XFlush(fDpy.get());
}

void TX11DesktopImpl::settleEnterGrabs()
{
    if (fEnterUnsettled.empty())
        return;
    xcb_connection_t* conn = XGetXCBConnection(fDpy.get());
    const auto unsettled = std::exchange(fEnterUnsettled, {});
    for (const auto& [kc, sequences] : unsettled) {
        bool refused = false;
        for (unsigned sequence : sequences)
            if (xcb_generic_error_t* error = xcb_request_check(conn, xcb_void_cookie_t{sequence})) {
                refused = true;
                std::free(error);
            }
        if (!refused)
            continue;
        // Another program holds it: the key reaches the target.
        fEnterOk = false;
        fEnterKeys.erase(std::remove(fEnterKeys.begin(), fEnterKeys.end(), kc), fEnterKeys.end());
        ungrabKey(kc, 0);
    }
}

bool TX11DesktopImpl::enterGrabsOk()
{
    settleEnterGrabs();
    return fEnterOk;
}

bool TX11DesktopImpl::isEnterKey(int keycode, unsigned state)
{
    // A key that typing not held let through went to its grab: the grabs are let go
    // only while the hold's grab takes every key, and a key the recording shows
    // before the hold's mark came before it.
    if (!fEnterWanted || !enterGrabsOk())
        return false;
    return grabMods(state) == 0 && std::find(fEnterCodes.begin(), fEnterCodes.end(), keycode) != fEnterCodes.end();
}

bool TX11DesktopImpl::isEnterCode(int keycode, unsigned state)
{
    return grabMods(state) == 0 && std::find(fEnterCodes.begin(), fEnterCodes.end(), keycode) != fEnterCodes.end()
        && heldGrabOf(keycode, 0, true) == TGrabKind::NoGrab;
}

unsigned TX11DesktopImpl::grabMods(unsigned state)
{
    return state & 0xFF & ~(unsigned(LockMask) | fKeymap.NumLockMask());
}

TX11DesktopImpl::TGrabKind TX11DesktopImpl::heldGrabOf(int keycode, unsigned mods, bool words)
{
    for (const auto& [id, h] : fSystemHotkeys)
        if (h.Held && h.Keycode == keycode && h.Mods == mods)
            return TGrabKind::System;
    if (words)
        for (const auto& [word, g] : fWords)
            if (g.Held && g.Keycode == keycode && g.Mods == mods)
                return TGrabKind::Word;
    return TGrabKind::NoGrab;
}

TX11DesktopImpl::TGrabKind TX11DesktopImpl::grabKindOf(int keycode, unsigned state)
{
    if (const TGrabKind held = heldGrabOf(keycode, grabMods(state), fWordsEnabled); held != TGrabKind::NoGrab)
        return held;
    if (isEnterKey(keycode, state))
        return TGrabKind::Enter;
    return TGrabKind::NoGrab;
}

bool TX11DesktopImpl::tookPress(int keycode, unsigned long time)
{
    const auto take = [&] {
        for (auto it = fTakenPresses.begin(); it != fTakenPresses.end(); ++it)
            if (it->first == keycode && it->second == time) {
                fTakenPresses.erase(it);
                return true;
            }
        return false;
    };
    if (take())
        return true;
    // The server gives a grab its key before it records the key: once a round trip
    // started after the recording came back, the key is here if it came at all.
    XSync(fDpy.get(), False);
    processEvents();
    return take();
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

TX11DesktopImpl::TOwnKind TX11DesktopImpl::takeOwnKey(int keycode, bool down, std::vector<TOwnEvent>& missed)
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
            for (std::size_t j = 0; j < i; ++j)
                if (fOwn[j].Replayed)
                    missed.push_back(fOwn[j]);
            fOwn.erase(fOwn.begin(), fOwn.begin() + std::ptrdiff_t(i) + 1);
            ++fOwnCounts.Recognised;
            return e.Replayed ? TOwnKind::Replayed : TOwnKind::Own;
        }
    }
    return TOwnKind::NotOwn;
}

std::vector<TX11DesktopImpl::TOwnEvent> TX11DesktopImpl::ownMarksSeen(std::uint32_t seq)
{
    // Marks are known by their request numbers: a mark that the recording left out
    // takes effect with the next one seen, in its place in the order, and does not
    // put every later mark one step behind.
    std::vector<TOwnEvent> marks;
    const auto it = std::find_if(fOwn.begin(), fOwn.end(), [&](const TOwnEvent& e) { return e.Keycode <= 0 && e.Seq == seq; });
    if (it == fOwn.end())
        return marks;
    for (auto e = fOwn.begin(); e != it + 1; ++e) {
        if (e->Keycode > 0)
            ++fOwnCounts.Unseen;
        if (e->Keycode <= 0 || e->Replayed)
            marks.push_back(*e);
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
    const HWND fg = foregroundWindow();
    if (fg == 0 || ownProcessWindow(Window(fg)))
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
