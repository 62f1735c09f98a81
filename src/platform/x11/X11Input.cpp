#include <QChar>

#include "platform/VirtualKeys.h"
#include "platform/x11/X11Services.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

// What one call of SendInput learns of the server once and keeps up to date.
struct TX11DesktopImpl::TInjector::TBatch {
    bool HaveState = false;
    unsigned Mods = 0; // modifiers in force (held, latched and locked)
    int Group = 0;
    char Down[32] = {};      // keys down, as the server had them and the batch changed them
    std::set<int> Pressed;   // keys the batch pressed
    std::set<int> Ungrabbed; // key codes whose grabs are lifted for the batch
    void State(TX11DesktopImpl& D)
    {
        if (HaveState)
            return;
        HaveState = true;
        const TX11DesktopImpl::TKeyState& now = D.keyState();
        Mods = now.Mods;
        Group = now.Group;
        std::memcpy(Down, now.Down, sizeof Down);
    }
};

const TX11DesktopImpl::TKeyState& TX11DesktopImpl::keyState(bool fresh)
{
    const auto now = std::chrono::steady_clock::now();
    if (!fresh && fKeyState.Valid && now - fKeyState.Asked < std::chrono::milliseconds(KeyStateKeptMs))
        return fKeyState;
    fKeyState = {};
    fKeyState.Valid = true;
    fKeyState.Asked = now;
    // Both answers in one round trip: the key map request goes out first and is
    // answered before the keyboard state.
    Display* dpy = fDpy.get();
    xcb_connection_t* conn = XGetXCBConnection(dpy);
    const xcb_query_keymap_cookie_t keys = xcb_query_keymap(conn);
    XkbStateRec st{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &st) == Success) {
        fKeyState.Mods = st.mods;
        fKeyState.Group = st.group;
    }
    if (xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(conn, keys, nullptr)) {
        std::memcpy(fKeyState.Down, reply->keys, sizeof fKeyState.Down);
        std::free(reply);
    }
    return fKeyState;
}

void TX11DesktopImpl::noteOwnKeyState(int keycode, bool down)
{
    if (!fKeyState.Valid)
        return;
    if (keycode <= 0 || keycode >= 256 || fKeymap.ChangesKeyboardState(keycode)) {
        forgetKeyState();
        return;
    }
    if (down)
        fKeyState.Down[keycode / 8] |= char(1 << (keycode % 8));
    else
        fKeyState.Down[keycode / 8] &= char(~(1 << (keycode % 8)));
}

namespace {

bool IsNumpadDigit(const TInputEvent& e)
{
    return e.Kind == TInputEvent::Key && !(e.Flags & kfUnicode) && e.Vk >= vk::Numpad0 && e.Vk <= vk::Numpad0 + 9;
}

bool IsAltKey(const TInputEvent& e, bool down)
{
    return e.Kind == TInputEvent::Key && !(e.Flags & (kfUnicode | kfExtended)) && (e.Vk == vk::Menu || e.Vk == vk::LMenu)
        && bool(e.Flags & kfKeyUp) != down;
}

// Alt with keypad digits from events[i] on: the index of Alt's release, and the
// number typed (0 when it is none); false when no such sequence starts at i.
bool AltNumber(const std::vector<TInputEvent>& events, std::size_t i, std::size_t& end, uint& code)
{
    const std::size_t n = events.size();
    if (!IsAltKey(events[i], true) || i + 1 >= n || !IsNumpadDigit(events[i + 1]))
        return false;
    std::size_t j = i + 1;
    QString digits;
    while (j < n && IsNumpadDigit(events[j])) {
        if (!(events[j].Flags & kfKeyUp))
            digits += QChar(u'0' + (events[j].Vk - vk::Numpad0));
        ++j;
    }
    if (j >= n || !IsAltKey(events[j], false))
        return false;
    bool ok = false;
    code = digits.toUInt(&ok);
    if (!ok || code > 0x10FFFF)
        code = 0;
    end = j;
    return true;
}

// The keysym that types a character; Enter, Tab and Backspace by their keys.
std::uint32_t KeysymOfChar(char32_t cp)
{
    switch (cp) {
    case '\r':
    case '\n': return XKB_KEY_Return;
    case '\t': return XKB_KEY_Tab;
    case '\b': return XKB_KEY_BackSpace;
    default: return xkb_utf32_to_keysym(cp);
    }
}

} // namespace

bool TX11DesktopImpl::TInjector::isDown(TBatch& b, int keycode)
{
    b.State(D);
    return keycode > 0 && keycode < 256 && (b.Down[keycode / 8] & (1 << (keycode % 8)));
}

void TX11DesktopImpl::TInjector::press(TBatch& b, int keycode, bool down, bool replayed, unsigned state)
{
    Display* dpy = D.fDpy.get();
    // A key that the program grabs would go to the grab: the grab is lifted for
    // the batch and set again after it.
    if (!b.Ungrabbed.count(keycode)) {
        bool grabbed = false;
        for (const auto& [key, refs] : D.fGrabRefs)
            if (key.first == keycode) {
                D.xGrabVariants(key.first, key.second, false);
                grabbed = true;
            }
        if (grabbed)
            b.Ungrabbed.insert(keycode);
    }
    // A key that someone still holds (the user's ending character, say) would
    // only repeat, or be dropped where keys do not repeat: it is let go first, so
    // that the press types. So is a held key sent on again while its earlier press
    // is still down: the hold did not get that press's release (it reached the
    // target, or the recording left it out).
    if (down && (replayed || !b.Pressed.count(keycode)) && isDown(b, keycode)) {
        // A key whose press a grab of the program's took (a swallowed Enter sent on)
        // never was down for the target: its release goes to the program, which takes
        // the keyboard for that moment, so that the target gets a press and a release.
        const bool kept = D.fHook && D.fHook->KeptFromTarget(keycode);
        if (kept) {
            if (!fServerGrabbed)
                XGrabServer(dpy);
            if (D.grabKeyboardOn(D.fRoot) != GrabSuccess)
                qWarning("X11 input: the keyboard could not be taken to let go of key %d: the target gets its release",
                         keycode);
        }
        XTestFakeKeyEvent(dpy, unsigned(keycode), False, CurrentTime);
        D.noteOwnKey(keycode, false);
        if (kept) {
            XUngrabKeyboard(dpy, CurrentTime);
            if (!fServerGrabbed)
                XUngrabServer(dpy);
            D.fHook->KeptKeyLetGo(keycode);
        }
    }
    if (down)
        b.Pressed.insert(keycode);
    // Caps Lock pressed in the batch (typing by the keys of the layout turns it off
    // first) changes how the later characters of the batch are typed.
    if (down && b.HaveState && keycode == D.fKeymap.VkToKey(vk::Capital, false, 0))
        b.Mods ^= LockMask;
    if (b.HaveState && keycode > 0 && keycode < 256) {
        if (down)
            b.Down[keycode / 8] |= char(1 << (keycode % 8));
        else
            b.Down[keycode / 8] &= char(~(1 << (keycode % 8)));
    }
    XTestFakeKeyEvent(dpy, unsigned(keycode), down ? True : False, CurrentTime);
    D.noteOwnKey(keycode, down, replayed, state);
}

int TX11DesktopImpl::TInjector::keycodeOf(TBatch& b, const TInputEvent& e)
{
    const bool extended = e.Flags & kfExtended;
    if (e.Vk != 0) {
        if (e.Vk >= 'A' && e.Vk <= 'Z')
            b.State(D);
        return D.fKeymap.VkToKey(e.Vk, extended, b.Group);
    }
    if (e.Flags & kfScanCode)
        return D.fKeymap.ScanToKey(e.Scan, extended);
    return 0;
}

bool TX11DesktopImpl::TInjector::sendKey(TBatch& b, const TInputEvent& e)
{
    const bool down = !(e.Flags & kfKeyUp);
    const int kc = keycodeOf(b, e);
    if (kc == 0) {
        fError = QStringLiteral("The key %1 (scan code %2) has no key on this keyboard.").arg(e.Vk).arg(e.Scan);
        return false;
    }
    // The server drops the release of a key that is not down; it is not sent, so
    // that it is not awaited in the recorded stream either.
    if (!down && !isDown(b, kc))
        return true;
    press(b, kc, down);
    return true;
}

bool TX11DesktopImpl::TInjector::typeChar(TBatch& b, char32_t cp)
{
    const std::uint32_t sym = KeysymOfChar(cp);
    if (sym == XKB_KEY_NoSymbol) {
        fError = QStringLiteral("The character U+%1 cannot be typed.").arg(quint32(cp), 4, 16, QLatin1Char('0'));
        return false;
    }
    b.State(D);
    int kc = 0;
    unsigned add = 0;
    if (D.fKeymap.FindKeysym(sym, b.Group, b.Mods, kc, add)) {
        std::vector<int> mods;
        if (add & ShiftMask)
            mods.push_back(D.fKeymap.VkToKey(vk::LShift, false, 0));
        if (add & D.fKeymap.Level3Mask())
            mods.push_back(D.fKeymap.Level3Key());
        for (int m : mods)
            press(b, m, true);
        press(b, kc, true);
        press(b, kc, false);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            press(b, *it, false);
        return true;
    }
    // The layout lacks it: a free key code is bound to it for a while.
    if (!typeBorrowed(b, sym, false)) {
        fError = QStringLiteral("No free key code is left to type U+%1.").arg(quint32(cp), 4, 16, QLatin1Char('0'));
        return false;
    }
    return true;
}

bool TX11DesktopImpl::TInjector::typeBorrowed(TBatch& b, std::uint32_t sym, bool replayed)
{
    b.State(D);
    // A client looks a key up in its copy of the key map, and takes a new binding only
    // once it has come to the notice of the change: a key code may be bound anew only
    // when the target has read the keys sent under its old binding (else they type the
    // new character), and its key may be pressed only when the target has taken the new
    // binding (else it types the old one). So the characters the layout lacks are bound
    // ahead, as many as there are spare key codes, while no key is on its way: the batch
    // is sent (a held server would keep the target from fetching the map), the target is
    // given time to read it, the bindings are made, and the target is given time to take
    // them before the keys come.
    if (fMaySplit && !D.fBorrowed.count(sym)) {
        std::vector<std::uint32_t> ahead{sym};
        for (std::size_t i = fAheadPos + 1; i < fAhead.size(); ++i) {
            int kc = 0;
            unsigned add = 0;
            if (!D.fKeymap.FindKeysym(fAhead[i], b.Group, b.Mods, kc, add))
                ahead.push_back(fAhead[i]);
        }
        const bool rebinds = D.borrowFreeAt(sym) > std::chrono::steady_clock::now();
        endBatch(b, THoldStep::Pause);
        Display* dpy = D.fDpy.get();
        XSync(dpy, False);
        D.borrowedKeysSent();
        if (rebinds)
            std::this_thread::sleep_for(std::chrono::milliseconds(BorrowSettleMs));
        D.borrowAhead(ahead);
        XSync(dpy, False);
        D.borrowedKeysSent();
        std::this_thread::sleep_for(std::chrono::milliseconds(BorrowSettleMs));
        b = TBatch();
        beginBatch(THoldStep::Pause);
        b.State(D);
    }
    const int kc = D.borrowKeycode(sym);
    if (kc == 0)
        return false;
    // Caps Lock would turn a small letter into a capital: it is off meanwhile. (The key
    // is bound to the keysym on both levels: Shift does not change it.)
    const bool caps = (b.Mods & LockMask) && xkb_keysym_to_upper(sym) != sym;
    const int capsKey = caps ? D.fKeymap.VkToKey(vk::Capital, false, 0) : 0;
    if (capsKey) {
        press(b, capsKey, true);
        press(b, capsKey, false);
    }
    press(b, kc, true, replayed);
    press(b, kc, false, replayed);
    if (capsKey) {
        press(b, capsKey, true);
        press(b, capsKey, false);
    }
    return true;
}

std::uint32_t TX11DesktopImpl::TInjector::borrowedKeysym(int keycode)
{
    for (const auto& [sym, kc] : D.fBorrowed)
        if (kc == keycode)
            return sym;
    return 0;
}

std::uint32_t TX11DesktopImpl::TInjector::keysymNow(int keycode, unsigned state)
{
    if (const std::uint32_t sym = borrowedKeysym(keycode))
        return TX11Keymap::BoundKeysym({sym, sym}, state & 0xFF);
    return D.fKeymap.KeysymOf(keycode, state);
}

void TX11DesktopImpl::TInjector::sendMouse(const TInputEvent& e)
{
    Display* dpy = D.fDpy.get();
    if (e.Flags & mfMove) {
        int x = e.Dx, y = e.Dy;
        if (!(e.Flags & mfAbsolute)) {
            // A relative move lands exactly, without the pointer's acceleration.
            const QPoint at = D.fWindows->CursorPos();
            x += at.x();
            y += at.y();
        }
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    }
    const struct {
        std::uint32_t Flag;
        unsigned Button;
        bool Down;
    } buttons[] = {{mfLeftDown, 1, true},  {mfLeftUp, 1, false},  {mfRightDown, 3, true},
                   {mfRightUp, 3, false},  {mfMiddleDown, 2, true}, {mfMiddleUp, 2, false}};
    for (const auto& b : buttons)
        if (e.Flags & b.Flag)
            XTestFakeButtonEvent(dpy, b.Button, b.Down ? True : False, CurrentTime);
}

int TX11DesktopImpl::TInjector::SendInput(const std::vector<TInputEvent>& events)
{
    if (!D.fHasXTest) {
        fError = QStringLiteral("The X server offers no XTEST extension, so no keys can be sent.");
        return 0;
    }
    if (events.empty())
        return 0;
    TBatch b;
    // Releases of keys that are all up send nothing: no batch is begun for them (it
    // would lift the hold of the user's typing for nothing).
    const bool onlyReleases = std::all_of(events.begin(), events.end(), [](const TInputEvent& e) {
        return e.Kind == TInputEvent::Key && (e.Flags & kfKeyUp) && !(e.Flags & kfUnicode);
    });
    if (onlyReleases && std::none_of(events.begin(), events.end(), [&](const TInputEvent& e) {
            const int kc = keycodeOf(b, e);
            return kc == 0 || isDown(b, kc);
        }))
        return int(events.size());
    b = TBatch();
    // The characters the batch types, in order, for binding ahead those the layout lacks.
    fAhead.clear();
    char16_t high = fHighSurrogate;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TInputEvent& e = events[i];
        std::size_t end = 0;
        uint code = 0;
        if (AltNumber(events, i, end, code)) {
            if (code > 0)
                fAhead.push_back(KeysymOfChar(char32_t(code)));
            i = end;
            continue;
        }
        if (e.Kind != TInputEvent::Key || !(e.Flags & kfUnicode) || (e.Flags & kfKeyUp))
            continue;
        const char16_t unit = char16_t(e.Scan);
        if (QChar::isHighSurrogate(unit)) {
            high = unit;
            continue;
        }
        const bool pair = QChar::isLowSurrogate(unit) && high != 0;
        fAhead.push_back(KeysymOfChar(pair ? QChar::surrogateToUcs4(high, unit) : char32_t(unit)));
        high = 0;
    }
    fAheadPos = 0;
    std::size_t typed = 0;
    beginBatch(THoldStep::Pause);
    fMaySplit = true;
    int taken = 0;
    const std::size_t n = events.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TInputEvent& e = events[i];
        if (e.Kind == TInputEvent::Mouse) {
            sendMouse(e);
            ++taken;
            continue;
        }
        if (e.Flags & kfUnicode) {
            ++taken;
            if (e.Flags & kfKeyUp)
                continue; // the character was typed whole at its key-down
            const char16_t unit = char16_t(e.Scan);
            if (QChar::isHighSurrogate(unit)) {
                fHighSurrogate = unit;
                continue;
            }
            char32_t cp = unit;
            if (QChar::isLowSurrogate(unit)) {
                if (fHighSurrogate == 0) {
                    fError = QStringLiteral("A lone low surrogate cannot be typed.");
                    --taken;
                    ++typed;
                    continue;
                }
                cp = QChar::surrogateToUcs4(fHighSurrogate, unit);
            }
            fHighSurrogate = 0;
            fAheadPos = typed++;
            if (!typeChar(b, cp))
                --taken;
            continue;
        }
        // Alt with keypad digits types the character of that number, as a PC
        // keyboard does: Alt itself never reaches the target.
        std::size_t end = 0;
        uint code = 0;
        if (AltNumber(events, i, end, code)) {
            if (code > 0) {
                fAheadPos = typed++;
                if (typeChar(b, char32_t(code)))
                    taken += int(end - i + 1);
            }
            i = end;
            continue;
        }
        if (sendKey(b, e))
            ++taken;
    }
    fMaySplit = false;
    fAhead.clear();
    endBatch(b, THoldStep::Pause);
    return taken;
}

void TX11DesktopImpl::TInjector::beginBatch(THoldStep step)
{
    Display* dpy = D.fDpy.get();
    const bool regrabbed = D.checkRegrab() && D.fRegrabOk;
    D.fRegrabOk = true;
    if (!regrabbed && D.fHoldGrab) {
        D.fHoldGrab = false;
        D.fHook->HoldLost();
    }
    // While typing is held, no other client may act between lifting the grab and
    // setting it again (a batch waits for the server's answers now and then):
    // their keys would reach the target before the held ones.
    // The keys a hold sent on are matched against the server's key state: the user's
    // keys must not change it meanwhile either.
    fServerGrabbed = D.fHoldGrab || step == THoldStep::End;
    if (fServerGrabbed)
        XGrabServer(dpy);
    // Enter and Tab are grabbed again while the hold's grab still takes every key.
    if (step == THoldStep::End)
        D.setEnterGrabs(D.fEnterWanted);
    // A hotkey grab that went off holds the keyboard until its key is released, and
    // the hold's grab would take the program's own keys: what is sent now must reach
    // the target.
    XUngrabKeyboard(dpy, CurrentTime);
    // A batch opens with a mark: a key of the user's that the server took before the
    // batch but that the recording delivers after the batch was noted is then never
    // taken for one of the program's own.
    if (step == THoldStep::End && D.fHoldGrab) {
        D.fHoldGrab = false;
        D.fHoldOffSeq = NextRequest(dpy);
        D.noteMark(mkHoldOff);
    } else if (D.fHoldGrab) {
        D.noteMark(mkPause);
    } else {
        D.noteMark(mkBatchStart);
    }
}

void TX11DesktopImpl::TInjector::endBatch(TBatch& b, THoldStep step)
{
    Display* dpy = D.fDpy.get();
    D.noteOwnBatchEnd();
    if (!b.Ungrabbed.empty()) {
        XSync(dpy, False);
        for (const auto& [key, refs] : D.fGrabRefs)
            if (b.Ungrabbed.count(key.first))
                D.xGrabVariants(key.first, key.second, true);
    }
    if (step == THoldStep::Pause && D.fHoldGrab) {
        // Set again without waiting for the answer: it is read before the next batch.
        xcb_connection_t* conn = XGetXCBConnection(dpy);
        D.fRegrab = xcb_grab_keyboard(conn, 0, D.fHoldWindow, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                        .sequence;
        // On a window of the target the answer is read at once: should the window have
        // gone meanwhile, the root takes the grab before the hold counts as set again.
        if (D.fHoldWindow != D.fRoot)
            D.fRegrabOk = D.checkRegrab();
        D.noteMark(mkResume);
    }
    if (fServerGrabbed)
        XUngrabServer(dpy);
    fServerGrabbed = false;
    D.pushRecording();
    XFlush(dpy);
    D.borrowedKeysSent();
}

void TX11DesktopImpl::TInjector::Replay(const std::function<std::vector<TX11HeldKey>()>& keysNow, THoldStep step)
{
    TBatch b;
    beginBatch(step);
    const std::vector<TX11HeldKey> keys = keysNow();
    // A key the user pressed while typing was held and let go before now: the list has
    // its press and not its release (that went straight to the target, where the key
    // was up). It is let go after the list, or it would stay down for the server,
    // which then takes the user's next press of it for no press at all.
    std::set<int> open;
    for (const TX11HeldKey& k : keys) {
        if (k.Down)
            open.insert(k.Keycode);
        else
            open.erase(k.Keycode);
    }
    std::vector<int> letGo;
    for (int keycode : open)
        if (!isDown(b, keycode))
            letGo.push_back(keycode);
    // Keys whose last press was typed by its keysym: their release was sent with it.
    std::set<int> typedWhole;
    for (const TX11HeldKey& k : keys) {
        if (k.Down) {
            // The key means something else now (a spare key code that an input tool
            // bound for one character and bound back, or to another since): what it
            // typed then is typed by its keysym. The bindings read now follow the
            // recorded stream up to the end of the hold, and the server is held.
            const bool rebound = k.Rebound || D.fKeymap.IsRebound(k.Keycode) || borrowedKeysym(k.Keycode) != 0;
            if (rebound && TX11Keymap::TypesOtherNow(k.Keysym, keysymNow(k.Keycode, k.State))) {
                if (typeBorrowed(b, k.Keysym, true)) {
                    typedWhole.insert(k.Keycode);
                    continue;
                }
                qWarning("X11 input: no free key code is left to send on the held keysym 0x%x: its key code goes as it is",
                         k.Keysym);
            }
            typedWhole.erase(k.Keycode);
        } else if (typedWhole.erase(k.Keycode) != 0) {
            continue;
        }
        // The server drops the release of a key that is not down: it is not awaited.
        if (!k.Down && !isDown(b, k.Keycode))
            continue;
        press(b, k.Keycode, k.Down, true, k.State);
    }
    for (int keycode : letGo)
        if (isDown(b, keycode))
            press(b, keycode, false, true);
    endBatch(b, step);
}

bool TX11DesktopImpl::TInjector::PostText(HWND wnd, const QString& text)
{
    Display* dpy = D.fDpy.get();
    if (!D.fWindows->IsWindow(wnd)) {
        fError = QStringLiteral("The window %1 does not exist.").arg(quint64(wnd), 0, 16);
        return false;
    }
    XkbStateRec st{};
    XkbGetState(dpy, XkbUseCoreKbd, &st);
    for (char32_t cp : text.toUcs4()) {
        int kc = 0;
        unsigned add = 0;
        // Events sent to a window carry their own modifiers and a key of the map.
        if (!D.fKeymap.FindKeysym(KeysymOfChar(cp), st.group, 0, kc, add)) {
            fError = QStringLiteral("The character U+%1 has no key to post.").arg(quint32(cp), 4, 16, QLatin1Char('0'));
            return false;
        }
        XEvent ev{};
        ev.xkey.display = dpy;
        ev.xkey.window = Window(wnd);
        ev.xkey.root = D.fRoot;
        ev.xkey.time = CurrentTime;
        ev.xkey.x = ev.xkey.y = ev.xkey.x_root = ev.xkey.y_root = 1;
        ev.xkey.state = add | (unsigned(st.group) << 13);
        ev.xkey.keycode = unsigned(kc);
        ev.xkey.same_screen = True;
        ev.type = KeyPress;
        XSendEvent(dpy, Window(wnd), True, KeyPressMask, &ev);
        ev.type = KeyRelease;
        XSendEvent(dpy, Window(wnd), True, KeyReleaseMask, &ev);
    }
    XFlush(dpy);
    return true;
}
