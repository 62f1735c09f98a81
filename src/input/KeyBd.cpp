#include "input/KeyBd.h"

#include "input/ExShortcuts.h"
#include "platform/VirtualKeys.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace {

std::uint32_t gHookThreadId = 0;
std::vector<TInputEvent> gDeferred; // keys that go out before the next ones sent
std::function<void()> gPumpCallback;
bool gTypingAborted = false;

IClock& Clock()
{
    return Desktop().Clock();
}

// The pause before one character: Delay ms, or a random number of ms below it.
void PauseBeforeChar(int delay, bool randomDelay)
{
    if (delay <= 0)
        return;
    Clock().Sleep(randomDelay ? int(QRandomGenerator::global()->bounded(delay)) : delay);
}

// Pause, message pump and abort test before one character; false when aborted.
bool BeforeChar(int delay, bool randomDelay)
{
    PauseBeforeChar(delay, randomDelay);
    if (gPumpCallback)
        gPumpCallback();
    return !gTypingAborted;
}

TInputEvent KeyEvent(std::uint16_t key, bool down, std::uint32_t extraInfo, bool extended = false)
{
    std::uint32_t flags = 0;
    if (!down)
        flags |= kfKeyUp;
    if (extended)
        flags |= kfExtended;
    return TInputEvent::KeyEvent(key, Desktop().Keyboard().KeyToScan(key), flags, extraInfo);
}

int Send(const std::vector<TInputEvent>& events)
{
    if (events.empty())
        return 0;
    if (gDeferred.empty())
        return Desktop().Input().SendInput(events);
    std::vector<TInputEvent> all = std::exchange(gDeferred, {});
    const int deferred = int(all.size());
    all.insert(all.end(), events.begin(), events.end());
    // The caller's count: the deferred keys are not among the keys it sent.
    return std::max(0, Desktop().Input().SendInput(all) - deferred);
}

// The keys of one typing routine go to the desktop together where no pause lies
// between them: every call of the desktop's input costs a turn of its own (on X11 the
// hold of the user's typing is lifted and set again around it, which the target sees
// as its focus going and coming back). With a pause before each character, each
// character is sent before its pause. A very long text goes in pieces, so that the
// desktop does not keep other programs waiting for long.
class TKeyBatch {
public:
    explicit TKeyBatch(bool together) : fTogether(together) {}
    ~TKeyBatch() { Flush(); }
    TKeyBatch(const TKeyBatch&) = delete;
    TKeyBatch& operator=(const TKeyBatch&) = delete;
    void Add(std::initializer_list<TInputEvent> events) { Add(std::vector<TInputEvent>(events)); }
    void Add(const std::vector<TInputEvent>& events)
    {
        fEvents.insert(fEvents.end(), events.begin(), events.end());
        if (!fTogether || fEvents.size() >= kMaxBatchEvents)
            Flush();
    }
    void Flush()
    {
        Send(fEvents);
        fEvents.clear();
    }

private:
    static constexpr std::size_t kMaxBatchEvents = 4096;
    bool fTogether;
    std::vector<TInputEvent> fEvents;
};

bool UserHoldsModifiers()
{
    return Desktop().Keyboard().AnyKeyDown({vk::Shift, vk::Control, vk::Menu, vk::LWin, vk::RWin});
}

} // namespace

std::uint32_t HookThreadId()
{
    return gHookThreadId;
}

void SetHookThreadId(std::uint32_t id)
{
    gHookThreadId = id;
}

bool PostHookMessage(unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (gHookThreadId == 0)
        return false;
    return Desktop().Hook().PostThreadMessage(gHookThreadId, msg, wParam, lParam);
}

void SetTypingPumpCallback(std::function<void()> callback)
{
    gPumpCallback = std::move(callback);
}

void SetTypingAborted(bool value)
{
    gTypingAborted = value;
}

bool TypingAborted()
{
    return gTypingAborted;
}

std::uint8_t GetModifierState()
{
    const IKeyboard& kb = Desktop().Keyboard();
    std::uint8_t state = 0;
    if (kb.IsKeyDown(vk::Shift) || kb.IsKeyDown(vk::LShift) || kb.IsKeyDown(vk::RShift))
        state |= msShift;
    if (kb.IsKeyDown(vk::Menu) || kb.IsKeyDown(vk::LMenu) || kb.IsKeyDown(vk::RMenu))
        state |= msAlt;
    if (kb.IsKeyDown(vk::Control) || kb.IsKeyDown(vk::LControl) || kb.IsKeyDown(vk::RControl))
        state |= msCtrl;
    if (kb.IsKeyDown(vk::LWin) || kb.IsKeyDown(vk::RWin))
        state |= msWin;
    if (kb.IsCapsLockOn() && !kb.IsKeyDown(vk::Capital))
        state |= msCaps;
    return state;
}

void UpdateModifierState(std::uint8_t& state, std::uint16_t key, bool down)
{
    std::uint8_t bit = 0;
    switch (key) {
    case vk::LShift: case vk::RShift: case vk::Shift: bit = msShift; break;
    case vk::LMenu: case vk::RMenu: case vk::Menu: bit = msAlt; break;
    case vk::LControl: case vk::RControl: case vk::Control: bit = msCtrl; break;
    case vk::LWin: case vk::RWin: bit = msWin; break;
    default: return;
    }
    if (down)
        state |= bit;
    else
        state &= std::uint8_t(~bit);
}

bool ForceForegroundWindow(HWND wnd, bool restore)
{
    IWindowSystem& w = Desktop().Windows();
    if (wnd == 0 || !w.IsWindow(wnd))
        return false;
    if (w.ForegroundWindow() == wnd) {
        TWindowInfo info;
        if (!restore || !w.WindowInfo(wnd, info) || !info.Minimized)
            return true;
    }
    w.SetForegroundWindow(wnd, restore);
    return w.ForegroundWindow() == wnd;
}

HWND FindTargetWindow(HWND wnd)
{
    const IWindowSystem& w = Desktop().Windows();
    TWindowInfo self;
    const bool known = wnd != 0 && w.WindowInfo(wnd, self);
    // The windows of Wnd's program (of this program for 0) never count.
    auto sameProgram = [&](const TWindowInfo& info) {
        if (!known)
            return info.OwnProcess;
        if (self.OwnProcess || info.OwnProcess)
            return self.OwnProcess == info.OwnProcess;
        if (self.ProcessId != 0)
            return info.ProcessId == self.ProcessId;
        return info.Handle == self.Handle;
    };
    HWND first = 0;
    for (HWND h : w.TopLevelWindows()) {
        TWindowInfo info;
        if (!w.WindowInfo(h, info) || sameProgram(info) || info.Kind == TWindowKind::Taskbar || !info.Visible
            || !info.Enabled)
            continue;
        if (info.Active)
            return h;
        if (first == 0)
            first = h;
    }
    return first;
}

HWND GetFocusedControl(HWND wnd)
{
    return Desktop().Windows().FocusedControl(wnd);
}

bool IsWindowOfClass(HWND wnd, const QStringList& names)
{
    TWindowInfo info;
    if (wnd == 0 || !Desktop().Windows().WindowInfo(wnd, info))
        return false;
    for (const QString& cls : info.WindowClass)
        for (const QString& name : names)
            if (cls.compare(name, Qt::CaseInsensitive) == 0
                || (cls.size() > name.size() && cls.startsWith(name, Qt::CaseInsensitive) && cls.at(name.size()) == u'-'))
                return true;
    return false;
}

HWND ActivateAndReleaseModifiers(HWND wnd, int milliseconds, bool release, bool activate, bool releaseAlt,
                                 bool wantTarget)
{
    HWND target = wnd;
    // The target is looked for where it is activated or asked for: the look reads
    // every top-level window.
    if ((activate || wantTarget) && (target == 0 || !Desktop().Windows().IsWindow(target) || !activate))
        target = FindTargetWindow(0);
    if (activate)
        ForceForegroundWindow(target, true);
    if (milliseconds > 0)
        Clock().Sleep(milliseconds);
    if (release)
        ReleaseModifiers(releaseAlt);
    return target;
}

void ReleaseModifiers(bool releaseAlt)
{
    // The user may still hold the modifiers of the hotkey that started the paste;
    // the desktop cannot block the user's input, so wait for them to go up first.
    const qint64 start = Clock().TickCount();
    bool held = UserHoldsModifiers();
    while (held && Clock().TickCount() - start < ModifierReleaseWaitMs) {
        Clock().Sleep(10);
        held = UserHoldsModifiers();
    }
    // One piece: each call of the desktop's input costs a turn of its own.
    std::vector<TInputEvent> ups;
    for (std::uint16_t k : {vk::LShift, vk::Shift, vk::Control, vk::LControl, vk::LWin, vk::RWin})
        ups.push_back(KeyEvent(k, false, InjectedInputMarker));
    for (std::uint16_t k : {vk::RShift, vk::RControl})
        ups.push_back(KeyEvent(k, false, InjectedInputMarker, true));
    // Alt is among the modifiers looked at above: only a wait that ran out asks again.
    if (releaseAlt || (held && Desktop().Keyboard().IsKeyDown(vk::Menu))) {
        for (std::uint16_t k : {vk::Menu, vk::LMenu})
            ups.push_back(KeyEvent(k, false, InjectedInputMarker));
        ups.push_back(KeyEvent(vk::RMenu, false, InjectedInputMarker, true));
    }
    Send(ups);
}

bool SendUnicodeChar(char16_t ch, std::uint32_t extraInfo)
{
    return Send({TInputEvent::KeyEvent(0, ch, kfUnicode, extraInfo),
                 TInputEvent::KeyEvent(0, ch, kfUnicode | kfKeyUp, extraInfo)})
        == 2;
}

int SendVirtualKeys(const std::vector<std::uint16_t>& keys, bool down, std::uint32_t extraInfo, bool extended)
{
    std::vector<TInputEvent> events;
    events.reserve(keys.size());
    for (std::uint16_t k : keys) {
        if (vk::IsMouseButton(k)) {
            std::uint32_t flags = 0;
            if (k == vk::LButton)
                flags = down ? mfLeftDown : mfLeftUp;
            else if (k == vk::RButton)
                flags = down ? mfRightDown : mfRightUp;
            else
                flags = down ? mfMiddleDown : mfMiddleUp;
            events.push_back(TInputEvent::MouseEvent(flags, 0, 0, 0));
        } else {
            events.push_back(KeyEvent(k, down, extraInfo, extended));
        }
    }
    return Send(events);
}

bool MoveMouse(int x, int y, bool relative)
{
    const std::uint32_t flags = relative ? mfMove : (mfMove | mfAbsolute);
    return Send({TInputEvent::MouseEvent(flags, x, y, 0)}) == 1;
}

bool SendScanKey(std::uint16_t vKey, std::uint16_t scan, bool down, std::uint32_t extraInfo)
{
    std::uint16_t key = vKey;
    if (scan == vk::LWin || scan == vk::RWin)
        key = scan;
    else if (key == 0)
        key = Desktop().Keyboard().ScanToKey(scan);
    std::uint32_t flags = kfScanCode;
    if (!down)
        flags |= kfKeyUp;
    return Send({TInputEvent::KeyEvent(key, scan, flags, extraInfo)}) == 1;
}

bool SendScanChord(std::uint16_t modifierScan, std::uint16_t keyScan, std::uint32_t extraInfo, std::uint16_t modifierVk,
                   std::uint16_t keyVk)
{
    const IKeyboard& kb = Desktop().Keyboard();
    const std::uint16_t modifier = modifierVk != 0 ? modifierVk : kb.ScanToKey(modifierScan);
    const std::uint16_t key = keyVk != 0 ? keyVk : kb.ScanToKey(keyScan);
    return Send({TInputEvent::KeyEvent(modifier, modifierScan, kfScanCode, extraInfo),
                 TInputEvent::KeyEvent(key, keyScan, kfScanCode, extraInfo),
                 TInputEvent::KeyEvent(modifier, modifierScan, kfScanCode | kfKeyUp, extraInfo),
                 TInputEvent::KeyEvent(key, keyScan, kfScanCode | kfKeyUp, extraInfo)})
        == 4;
}

namespace {

std::vector<TInputEvent> Backspaces(int count)
{
    std::vector<TInputEvent> events;
    events.reserve(std::size_t(std::max(count, 0)) * 2);
    for (int i = 0; i < count; ++i) {
        events.push_back(KeyEvent(vk::Back, true, InjectedInputMarker));
        events.push_back(KeyEvent(vk::Back, false, InjectedInputMarker));
    }
    return events;
}

} // namespace

void SendBackspaces(int count)
{
    Send(Backspaces(count));
}

void DeferBackspaces(int count)
{
    const std::vector<TInputEvent> events = Backspaces(count);
    gDeferred.insert(gDeferred.end(), events.begin(), events.end());
}

void FlushDeferredKeys()
{
    if (!gDeferred.empty())
        Desktop().Input().SendInput(std::exchange(gDeferred, {}));
}

void SendKeyPress(std::uint16_t key, bool extended)
{
    Send({KeyEvent(key, true, InjectedInputMarker, extended), KeyEvent(key, false, InjectedInputMarker, extended)});
}

std::uint32_t GetWindowKeyboardLayout(HWND wnd)
{
    return Desktop().Keyboard().WindowLayout(wnd);
}

void SwitchKeyboardLayout(const QString& name)
{
    Clock().Sleep(150);
    IWindowSystem& w = Desktop().Windows();
    const HWND fg = w.ForegroundWindow();
    Desktop().Keyboard().ActivateLayout(name);
    if (fg != 0)
        ForceForegroundWindow(fg, false);
    Clock().Sleep(150);
}

QString KeyboardLayoutToName(std::uint32_t layout)
{
    return QStringLiteral("%1").arg(layout & 0xFFFFu, 8, 16, QLatin1Char('0')).toUpper();
}

namespace {

void TypeUnit(TKeyBatch& batch, char16_t unit, std::uint32_t extraInfo)
{
    if (unit < 14)
        batch.Add({KeyEvent(unit, true, extraInfo), KeyEvent(unit, false, extraInfo)});
    else
        batch.Add({TInputEvent::KeyEvent(0, unit, kfUnicode, extraInfo),
                   TInputEvent::KeyEvent(0, unit, kfUnicode | kfKeyUp, extraInfo)});
}

} // namespace

void TypeTextUnicode(const QString& text, std::uint32_t extraInfo)
{
    TKeyBatch batch(true);
    for (QChar c : text)
        TypeUnit(batch, c.unicode(), extraInfo);
}

void TypeTextUnicodeDelayed(const QString& text, int delay, bool randomDelay, std::uint32_t extraInfo)
{
    gTypingAborted = false;
    TKeyBatch batch(delay <= 0);
    for (QChar c : text) {
        if (!BeforeChar(delay, randomDelay))
            return;
        TypeUnit(batch, c.unicode(), extraInfo);
    }
}

void TypeTextByKeys(const QString& text, std::uint32_t layout, int delay, std::uint32_t extraInfo, bool randomDelay)
{
    gTypingAborted = false;
    const IKeyboard& kb = Desktop().Keyboard();
    const bool caps = kb.IsCapsLockOn();
    TKeyBatch batch(delay <= 0);
    if (caps)
        batch.Add({KeyEvent(vk::Capital, true, InjectedInputMarker), KeyEvent(vk::Capital, false, InjectedInputMarker)});
    for (int i = 0; i < text.size(); ++i) {
        if (!BeforeChar(delay, randomDelay))
            break;
        const char16_t ch = text[i].unicode();
        // A character beyond the basic plane has no key and no keypad code: both
        // halves go as Unicode events.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char16_t low = text[++i].unicode();
            batch.Add({TInputEvent::KeyEvent(0, ch, kfUnicode, extraInfo),
                       TInputEvent::KeyEvent(0, ch, kfUnicode | kfKeyUp, extraInfo),
                       TInputEvent::KeyEvent(0, low, kfUnicode, extraInfo),
                       TInputEvent::KeyEvent(0, low, kfUnicode | kfKeyUp, extraInfo)});
            continue;
        }
        const int scan = kb.KeyForChar(ch, layout);
        std::vector<TInputEvent> events;
        if (scan != -1) {
            std::vector<std::uint16_t> keys;
            const int shiftState = (scan >> 8) & 0xFF;
            if (shiftState & 1)
                keys.push_back(vk::Shift);
            if (shiftState & 2)
                keys.push_back(vk::Control);
            if (shiftState & 4)
                keys.push_back(vk::Menu);
            keys.push_back(std::uint16_t(scan & 0xFF));
            for (std::uint16_t k : keys)
                events.push_back(KeyEvent(k, true, extraInfo));
            for (std::uint16_t k : keys)
                events.push_back(KeyEvent(k, false, extraInfo));
        } else {
            events.push_back(KeyEvent(vk::Menu, true, extraInfo));
            const QString digits = QLatin1Char('0') + QString::number(int(ch));
            for (QChar d : digits) {
                const std::uint16_t key = std::uint16_t(vk::Numpad0 + (d.unicode() - '0'));
                events.push_back(KeyEvent(key, true, InjectedInputMarker));
                events.push_back(KeyEvent(key, false, InjectedInputMarker));
            }
            events.push_back(KeyEvent(vk::Menu, false, extraInfo));
        }
        batch.Add(events);
    }
    // Caps Lock goes back on every way out, the abort included.
    if (caps)
        batch.Add({KeyEvent(vk::Capital, true, InjectedInputMarker), KeyEvent(vk::Capital, false, InjectedInputMarker)});
}

void PostTextToWindow(const QString& text, HWND wnd, int delay, bool randomDelay)
{
    if (wnd == 0)
        return;
    gTypingAborted = false;
    FlushDeferredKeys(); // posted text does not go through the keys
    for (int i = 0; i < text.size(); ++i) {
        if (!BeforeChar(delay, randomDelay))
            return;
        int n = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            n = 2;
        Desktop().Input().PostText(wnd, text.mid(i, n));
        i += n - 1;
    }
}
