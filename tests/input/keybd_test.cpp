// The simulated-input routines, checked on the recording desktop: the exact events
// they send, and what the focused window receives.

#include "input/KeyBd.h"
#include "platform/KeyTables.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t M = InjectedInputMarker;

TInputEvent Down(std::uint16_t key, std::uint32_t extra = M, bool extended = false)
{
    return TInputEvent::KeyEvent(key, StandardKeyToScan(key), extended ? std::uint32_t(kfExtended) : 0u, extra);
}
TInputEvent Up(std::uint16_t key, std::uint32_t extra = M, bool extended = false)
{
    return TInputEvent::KeyEvent(key, StandardKeyToScan(key), kfKeyUp | (extended ? std::uint32_t(kfExtended) : 0u), extra);
}
TInputEvent UniDown(char16_t ch, std::uint32_t extra = M) { return TInputEvent::KeyEvent(0, ch, kfUnicode, extra); }
TInputEvent UniUp(char16_t ch, std::uint32_t extra = M)
{
    return TInputEvent::KeyEvent(0, ch, kfUnicode | kfKeyUp, extra);
}

class KeyBd : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim.Install();
        Target = Sim.CreateWindow("Target");
        SetTypingAborted(false);
        SetTypingPumpCallback({});
    }
    void TearDown() override
    {
        SetTypingPumpCallback({});
        SetTypingAborted(false);
    }
    std::vector<TInputEvent> Sent() const { return Sim.Injected(); }
    TSimDesktop Sim;
    HWND Target = 0;
};

TEST_F(KeyBd, TypeTextUnicodeSendsControlCodesAsKeys)
{
    TypeTextUnicode(QString(QChar(9)) + QChar(14) + "a", M);
    const std::vector<TInputEvent> expected = {Down(9), Up(9), UniDown(14), UniUp(14), UniDown('a'), UniUp('a')};
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(Sim.WindowText(Target), QString("\t") + QChar(14) + "a");
}

TEST_F(KeyBd, TypeTextByKeysUsesTheLayoutAndKeypadCodes)
{
    const std::uint32_t layout = Sim.Keyboard().WindowLayout(Target);
    TypeTextByKeys(QString::fromUtf8("aB\xC3\xA9"), layout, 0, 0, false);
    const std::vector<TInputEvent> expected = {
        Down('A', 0), Up('A', 0),
        Down(vk::Shift, 0), Down('B', 0), Up(vk::Shift, 0), Up('B', 0),
        // é (233) has no key: Alt held while keypad 0, 2, 3, 3 go down and up.
        Down(vk::Menu, 0), Down(vk::Numpad0), Up(vk::Numpad0), Down(vk::Numpad0 + 2), Up(vk::Numpad0 + 2),
        Down(vk::Numpad0 + 3), Up(vk::Numpad0 + 3), Down(vk::Numpad0 + 3), Up(vk::Numpad0 + 3), Up(vk::Menu, 0)};
    EXPECT_EQ(Sent(), expected);
}

TEST_F(KeyBd, CapsLockIsRestoredOnEveryWayOut)
{
    Sim.Press("CapsLock");
    Sim.ClearInjected();
    const std::uint32_t layout = Sim.Keyboard().WindowLayout(Target);
    int chars = 0;
    SetTypingPumpCallback([&] {
        if (++chars == 2)
            SetTypingAborted(true); // Esc during typing
    });
    TypeTextByKeys("abc", layout, 0, M, false);
    const std::vector<TInputEvent> expected = {Down(vk::Capital), Up(vk::Capital), Down('A'), Up('A'),
                                               Down(vk::Capital), Up(vk::Capital)};
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(Sim.Keyboard().IsCapsLockOn());
    EXPECT_EQ(Sim.WindowText(Target), "a");
}

TEST_F(KeyBd, DelayedTypingPausesAndStopsWhenAborted)
{
    const qint64 t0 = Sim.Now();
    TypeTextUnicodeDelayed("xyz", 40, false, 0);
    EXPECT_EQ(Sim.Now() - t0, 120);
    EXPECT_EQ(Sim.WindowText(Target), "xyz");
    Sim.After(50, [] { SetTypingAborted(true); });
    TypeTextUnicodeDelayed("123", 40, false, 0);
    EXPECT_EQ(Sim.WindowText(Target), "xyz1");
    TypeTextUnicodeDelayed("rnd", 10, true, 0); // a random pause below the delay
    EXPECT_EQ(Sim.WindowText(Target), "xyz1rnd");
}

TEST_F(KeyBd, BackspacesAndScanKeys)
{
    Sim.SetWindowText(Target, "abcd");
    SendBackspaces(0);
    EXPECT_TRUE(Sent().empty());
    SendBackspaces(2);
    EXPECT_EQ(Sent(), (std::vector<TInputEvent>{Down(8), Up(8), Down(8), Up(8)}));
    EXPECT_EQ(Sim.WindowText(Target), "ab");
    Sim.ClearInjected();
    Sim.SetClipboardText("XY");
    SendScanKey(0, 29, true, M);
    SendScanKey(0, 47, true, M);
    SendScanKey(0, 29, false, M);
    SendScanKey(0, 47, false, M);
    const std::vector<TInputEvent> ctrlV = {
        TInputEvent::KeyEvent(vk::Control, 29, kfScanCode, M), TInputEvent::KeyEvent('V', 47, kfScanCode, M),
        TInputEvent::KeyEvent(vk::Control, 29, kfScanCode | kfKeyUp, M),
        TInputEvent::KeyEvent('V', 47, kfScanCode | kfKeyUp, M)};
    EXPECT_EQ(Sent(), ctrlV);
    EXPECT_EQ(Sim.WindowText(Target), "abXY");
    EXPECT_EQ(Sim.ClipboardFetches(), 1);
    Sim.ClearInjected();
    SendScanKey(0, vk::LWin, true, M); // the Win keys keep their own code
    EXPECT_EQ(Sent()[0].Vk, vk::LWin);
}

TEST_F(KeyBd, ReleaseOrderOfTheModifiers)
{
    const std::vector<TInputEvent> withoutAlt = {Up(vk::LShift), Up(vk::Shift), Up(vk::Control), Up(vk::LControl),
                                                 Up(vk::LWin), Up(vk::RWin), Up(vk::RShift, M, true),
                                                 Up(vk::RControl, M, true)};
    ReleaseModifiers(false);
    EXPECT_EQ(Sent(), withoutAlt);
    Sim.ClearInjected();
    ReleaseModifiers(true);
    std::vector<TInputEvent> withAlt = withoutAlt;
    withAlt.push_back(Up(vk::Menu));
    withAlt.push_back(Up(vk::LMenu));
    withAlt.push_back(Up(vk::RMenu, M, true));
    EXPECT_EQ(Sent(), withAlt);
}

TEST_F(KeyBd, ReleaseWaitsForTheUserToLetGoOfTheModifiers)
{
    Sim.KeyDown(vk::LControl);
    Sim.KeyDown(vk::LMenu);
    Sim.After(300, [&] {
        Sim.KeyUp(vk::LMenu);
        Sim.KeyUp(vk::LControl);
    });
    const qint64 t0 = Sim.Now();
    ReleaseModifiers(false);
    EXPECT_GE(Sim.Now() - t0, 300);
    EXPECT_LT(Sim.Now() - t0, ModifierReleaseWaitMs);
    EXPECT_EQ(Sent().size(), 8u); // Alt was let go: not sent
    // A key never let go: the wait is bounded and Alt is released.
    Sim.ClearInjected();
    Sim.KeyDown(vk::LMenu);
    const qint64 t1 = Sim.Now();
    ReleaseModifiers(false);
    EXPECT_GE(Sim.Now() - t1, ModifierReleaseWaitMs);
    EXPECT_EQ(Sent().size(), 11u);
    EXPECT_FALSE(Sim.Keyboard().IsKeyDown(vk::Menu));
}

TEST_F(KeyBd, ActivateAndReleaseModifiers)
{
    const HWND other = Sim.CreateWindow("Other");
    ASSERT_EQ(Sim.Foreground(), other);
    // Release off: only the pause (and the activation when asked).
    const qint64 t0 = Sim.Now();
    EXPECT_EQ(ActivateAndReleaseModifiers(Target, 150, false, false, false), other);
    EXPECT_EQ(Sim.Now() - t0, 150);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Sim.Foreground(), other);
    EXPECT_EQ(ActivateAndReleaseModifiers(Target, 0, true, true, false), Target);
    EXPECT_EQ(Sim.Foreground(), Target);
    EXPECT_EQ(Sent().size(), 8u);
    // A target that has gone: the window that receives text instead.
    Sim.CloseWindow(other);
    EXPECT_EQ(ActivateAndReleaseModifiers(other, 0, false, true, false), Target);
}

TEST_F(KeyBd, FindTargetWindowSkipsOwnTaskbarHiddenAndDisabledWindows)
{
    TSimWindowSpec own;
    own.Title = "Quillet";
    own.OwnProcess = true;
    const HWND mine = Sim.CreateWindow(own);
    TSimWindowSpec bar;
    bar.Kind = TWindowKind::Taskbar;
    bar.Activate = false;
    Sim.CreateWindow(bar);
    Sim.Activate(Sim.Windows().TopLevelWindows().last());
    TSimWindowSpec hidden;
    hidden.Visible = false;
    Sim.CreateWindow(hidden);
    TSimWindowSpec disabled;
    disabled.Enabled = false;
    disabled.Activate = false;
    Sim.CreateWindow(disabled);
    EXPECT_EQ(FindTargetWindow(0), Target);
    EXPECT_EQ(FindTargetWindow(mine), Target);
    // From the target's own program: never a window of that program.
    EXPECT_NE(FindTargetWindow(Target), Target);
    const HWND second = Sim.CreateWindow("Mail", "mail");
    Sim.Activate(Target);
    EXPECT_EQ(FindTargetWindow(0), Target); // the active one first
    EXPECT_EQ(FindTargetWindow(Target), second);
    Sim.Activate(mine);
    EXPECT_EQ(FindTargetWindow(0), Target); // no active one: the topmost counting one
}

TEST_F(KeyBd, ModifierState)
{
    EXPECT_EQ(GetModifierState(), 0);
    Sim.KeyDown(vk::RShift);
    Sim.KeyDown(vk::LControl);
    EXPECT_EQ(GetModifierState(), 0x02 | 0x08);
    Sim.Press("CapsLock");
    EXPECT_EQ(GetModifierState(), 0x02 | 0x08 | 0x20);
    std::uint8_t state = 0;
    for (std::uint16_t k : {vk::LShift, vk::RMenu, vk::Control, vk::RWin, std::uint16_t('A')})
        UpdateModifierState(state, k, true);
    EXPECT_EQ(state, 0x02 | 0x04 | 0x08 | 0x10);
    UpdateModifierState(state, vk::Menu, false);
    EXPECT_EQ(state, 0x02 | 0x08 | 0x10);
}

TEST_F(KeyBd, PostedTextAndMouseAndLayouts)
{
    PostTextToWindow(QString::fromUtf8("h\xF0\x9F\x98\x80"), Target, 0, false);
    EXPECT_EQ(Sim.WindowText(Target), QString::fromUtf8("h\xF0\x9F\x98\x80"));
    PostTextToWindow("x", 0, 0, false); // no window: nothing
    EXPECT_TRUE(MoveMouse(10, 20, false));
    EXPECT_TRUE(MoveMouse(5, -5, true));
    EXPECT_EQ(Sim.Windows().CursorPos(), QPoint(15, 15));
    EXPECT_EQ(SendVirtualKeys({vk::LButton, 'Q'}, true, M, false), 2);
    EXPECT_EQ(Sent().back(), Down('Q'));
    EXPECT_EQ(KeyboardLayoutToName(0x04070407), "00000407");
    SwitchKeyboardLayout("00000407");
    EXPECT_EQ(GetWindowKeyboardLayout(Target) & 0xFFFF, 0x0407u);
}

TEST(KeyBdHook, ThreadMessagesWithoutAHookAreLost)
{
    TSimDesktop sim;
    sim.Install();
    SetHookThreadId(0);
    EXPECT_FALSE(PostHookMessage(WM_BLOCK, 1));
    SetHookThreadId(12345); // a hook that does not exist
    EXPECT_FALSE(PostHookMessage(WM_BLOCK, 1));
    SetHookThreadId(0);
    EXPECT_TRUE(sim.HookMessages().empty());
}

} // namespace
