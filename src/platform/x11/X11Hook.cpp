#include <QChar>

#include "platform/VirtualKeys.h"
#include "platform/x11/X11Services.h"

#include <X11/Xproto.h>

#include <cstring>
#include <exception>

namespace {

std::uint32_t gLastHookId = 0x200;

bool IsModifierVk(std::uint16_t key)
{
    switch (key) {
    case vk::Shift: case vk::LShift: case vk::RShift:
    case vk::Control: case vk::LControl: case vk::RControl:
    case vk::Menu: case vk::LMenu: case vk::RMenu:
    case vk::LWin: case vk::RWin:
        return true;
    default:
        return false;
    }
}

// Hook log events of the protocol: a thread message taken.
constexpr WPARAM kLogMessage = 4;

} // namespace

TX11DesktopImpl::THook::THook(TX11DesktopImpl& d) : D(d) {}

TX11DesktopImpl::THook::~THook()
{
    Stop();
}

std::uint32_t TX11DesktopImpl::THook::Start(QObject* mainWindow)
{
    Stop();
    if (!mainWindow) {
        fError = QStringLiteral("The hook has no window to report to.");
        return 0;
    }
    if (!D.fHasRecord || !D.fHasXTest) {
        fError = D.SelfCheck();
        return 0;
    }
    fRelay = std::make_unique<TX11RecordRelay>([this](const TX11Recorded& r) {
        // Nothing may escape into the event loop.
        try {
            Process(r);
        } catch (const std::exception& e) {
            qWarning("X11 hook: %s", e.what());
        }
    });
    fRecorder = std::make_unique<TX11Recorder>();
    if (!fRecorder->Start(QByteArray(DisplayString(D.fDpy.get())), fRelay.get(), &fError)) {
        fRecorder.reset();
        fRelay.reset();
        return 0;
    }
    fError.clear();
    fReceiver = mainWindow;
    fIgnoreCaps = false;
    fModifiersDown.clear();
    fSwallowed.clear();
    D.fKeymap.ResetCompose();
    fId = ++gLastHookId;
    return fId;
}

void TX11DesktopImpl::THook::Stop()
{
    if (fRecorder)
        fRecorder->Stop();
    fRecorder.reset();
    // Reports still on their way die with the relay.
    fRelay.reset();
    D.setWordsEnabled(false);
    D.fWords.clear();
    fReceiver = nullptr;
    fId = 0;
}

bool TX11DesktopImpl::THook::PostThreadMessage(std::uint32_t threadId, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (threadId == 0 || threadId != fId || !fRecorder)
        return false;
    switch (msg) {
    case WM_QUIT:
        Stop();
        break;
    case WM_BLOCK:
        D.setWordsEnabled(wParam != 0);
        post(WM_HOOKLOG, kLogMessage, 1030);
        break;
    case WM_BLOCKKEY:
        D.blockWord(std::uint16_t(wParam), lParam != 0);
        post(WM_HOOKLOG, kLogMessage, 1034);
        break;
    case WM_BLOCKKEYBORD:
        // Typing cannot be held back on X (a keyboard grab would also take the
        // program's own keys): the state is acknowledged at once, and the program
        // does not match what is typed meanwhile.
        post(WM_HOOKBLOCKACK, wParam ? 1 : 0, 0);
        post(WM_HOOKLOG, kLogMessage, 1031);
        break;
    case WM_BLOCKENTER:
        post(WM_HOOKLOG, kLogMessage, 1041);
        break;
    case WM_IGNORECAPS:
        fIgnoreCaps = wParam != 0;
        break;
    case WM_HOOKPING:
        post(WM_HOOKPING, 1, 1);
        break;
    default:
        break;
    }
    return true;
}

void TX11DesktopImpl::THook::post(unsigned msg, WPARAM w, LPARAM l)
{
    if (fReceiver)
        PostMessageTo(fReceiver, msg, w, l);
}

std::uint8_t TX11DesktopImpl::THook::hookFlags() const
{
    auto down = [this](std::initializer_list<std::uint16_t> keys) {
        for (std::uint16_t k : keys)
            if (fModifiersDown.count(k))
                return true;
        return false;
    };
    std::uint8_t f = 0;
    if (down({vk::LShift, vk::RShift, vk::Shift}))
        f |= 2;
    if (down({vk::LControl, vk::RControl, vk::Control}))
        f |= 4;
    if (down({vk::LMenu, vk::RMenu, vk::Menu}))
        f |= 8;
    if (down({vk::LWin, vk::RWin}))
        f |= 16;
    return f;
}

void TX11DesktopImpl::THook::Process(const TX11Recorded& r)
{
    switch (r.Kind) {
    case TX11Recorded::StartOfData:
        post(WM_HOOKREADY, 0, 0);
        break;
    case TX11Recorded::EndOfData:
        break;
    case TX11Recorded::ClientRequest: {
        const int opcode = r.Request.isEmpty() ? 0 : std::uint8_t(r.Request[0]);
        if (opcode == X_NoOperation && r.ClientBase == D.fClientBase)
            D.ownBatchSeen();
        else if (opcode == X_ChangeKeyboardMapping)
            coreMapping(r.Request);
        break;
    }
    case TX11Recorded::DeviceEvent:
        if (r.Type == KeyPress || r.Type == KeyRelease)
            keyEvent(r.Detail, r.Type == KeyPress, r.State);
        else if (r.Type == ButtonPress || r.Type == ButtonRelease)
            buttonEvent(r.Detail, r.Type == ButtonPress, r.X, r.Y);
        break;
    }
}

void TX11DesktopImpl::THook::coreMapping(const QByteArray& request)
{
    // ChangeKeyboardMapping: count, length, first key code, keysyms per key code,
    // then the keysyms, in the sender's byte order (a client of this computer).
    if (request.size() < 8)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(request.constData());
    const int count = p[1];
    const int first = p[4];
    const int perKey = p[5];
    if (perKey == 0 || request.size() < 8 + count * perKey * 4)
        return;
    std::vector<std::uint32_t> syms(std::size_t(count) * std::size_t(perKey));
    std::memcpy(syms.data(), p + 8, syms.size() * 4);
    D.fKeymap.ApplyCoreMapping(first, perKey, syms);
}

void TX11DesktopImpl::THook::keyEvent(int keycode, bool down, unsigned state)
{
    const bool own = D.takeOwnKey(keycode, down);
    // A layout switched meanwhile must be known before the key is read.
    if (!own && down)
        D.processEvents();
    const std::uint16_t key = D.fKeymap.KeyToVk(keycode, state);
    const WPARAM injected = own ? 1 : 0;
    if (IsModifierVk(key)) {
        const bool was = fModifiersDown.count(key) != 0;
        if (down)
            fModifiersDown.insert(key);
        else
            fModifiersDown.erase(key);
        if (was != down || down)
            post(WM_HOOKMODIFIER, key, hookFlags());
        post(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, key, injected);
        return;
    }
    if (key == vk::Capital && !own && fIgnoreCaps) {
        // Caps Lock is to be ignored: the notice goes out, and once the key is up
        // its toggle is undone.
        if (down)
            post(WM_HOOKCAPSLOCK, 0, 0);
        else
            D.fInjector->SendInput({TInputEvent::KeyEvent(vk::Capital, 0, 0, InjectedInputMarker),
                                    TInputEvent::KeyEvent(vk::Capital, 0, kfKeyUp, InjectedInputMarker)});
        return;
    }
    if (own) {
        if (key != 0)
            post(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, key, injected);
        return;
    }
    if (!down) {
        fSwallowed.erase(keycode);
        if (key != 0)
            post(WM_HOOKKEYUP, key, 0);
        return;
    }
    switch (D.grabKindOf(keycode, state)) {
    case TGrabKind::System:
        // The desktop reports a system hotkey itself, and nothing else.
        fSwallowed.insert(keycode);
        return;
    case TGrabKind::Word:
        fSwallowed.insert(keycode);
        post(WM_HOOKKEYDOWN, key, 0);
        return;
    case TGrabKind::NoGrab:
        break;
    }
    if (key != 0)
        post(WM_HOOKKEYDOWN, key, 0);
    const char32_t ch = D.fKeymap.KeyChar(keycode, state, true);
    if (ch == 0)
        return;
    const LPARAM l = LPARAM(key & 0xFF) | (D.fKeymap.IsExtended(keycode) ? 0x100 : 0);
    if (ch > 0xFFFF) {
        post(WM_HOOKCHAR, QChar::highSurrogate(ch), l);
        post(WM_HOOKCHAR, QChar::lowSurrogate(ch), l);
    } else {
        post(WM_HOOKCHAR, WPARAM(ch), l);
    }
}

void TX11DesktopImpl::THook::buttonEvent(int button, bool down, int x, int y)
{
    // Buttons 4 and up are the wheel.
    static const struct {
        std::uint16_t Key;
        unsigned Down, Up;
    } buttons[] = {{vk::LButton, WM_LBUTTONDOWN, WM_LBUTTONUP},
                   {vk::MButton, WM_MBUTTONDOWN, WM_MBUTTONUP},
                   {vk::RButton, WM_RBUTTONDOWN, WM_RBUTTONUP}};
    if (button < 1 || button > 3)
        return;
    const auto& b = buttons[button - 1];
    if (down)
        D.processEvents();
    post(WM_HOOKMOUSEPOS, WPARAM(x), y);
    post(WM_HOOKCLICK, b.Key, down ? b.Down : b.Up);
}
