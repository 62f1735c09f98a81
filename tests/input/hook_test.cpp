// The hook protocol between the simulated hook and the main window: start, ready,
// restart, key words the hook swallows, modifiers, log events, the foreground window.

#include "SimInput.h"

#include "input/ExShortcuts.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TCustomVekData* Item(int& tag)
{
    return reinterpret_cast<TCustomVekData*>(&tag);
}

TEST(HookProtocol, StartReadyAndTheSettingsItSends)
{
    TSimInput t;
    t.Wnd->Settings.doIgnoreCaps = true;
    t.Wnd->Settings.fBlockEnter = false;
    t.Start();
    EXPECT_NE(HookThreadId(), 0u);
    EXPECT_EQ(HookThreadId(), t.Sim.HookId());
    EXPECT_TRUE(t.Logged("Hook Ready"));
    const std::vector<TSimHookMessage> expected = {{WM_IGNORECAPS, 1, 0}, {WM_BLOCKENTER, 0, 0}, {WM_BLOCK, 1, 0}};
    EXPECT_EQ(t.Sim.HookMessages(), expected);
    EXPECT_TRUE(HKEngine().Enabled());
    // Started twice: nothing new.
    const std::uint32_t id = HookThreadId();
    t.Wnd->Input.StartHook();
    EXPECT_EQ(HookThreadId(), id);
}

TEST(HookProtocol, NoHookWhenSwitchedOffAndNoRegistryWhileDisabled)
{
    {
        TSimInput t;
        t.Wnd->Settings.doHook = false;
        t.Start();
        EXPECT_EQ(HookThreadId(), 0u);
        EXPECT_FALSE(t.Sim.HookRunning());
    }
    TSimInput u;
    u.Wnd->Input.fIsDisabled = true;
    u.Start();
    EXPECT_TRUE(u.Sim.HookRunning());
    EXPECT_FALSE(HKEngine().Enabled());
}

TEST(HookProtocol, AFailedStartIsFatal)
{
    TSimInput t;
    t.Sim.SetHookStartFails(true);
    t.Start();
    EXPECT_EQ(HookThreadId(), 0u);
    EXPECT_TRUE(t.Wnd->Input.AppClosing);
    PostMessageTo(t.Wnd.get(), WM_HOOKERROR);
    t.Pump();
    EXPECT_TRUE(t.Wnd->Input.AppClosing);
}

TEST(HookProtocol, ARecordingThatEndsIsStartedAgainOrTheUserIsTold)
{
    struct TCase {
        const char* What;
        bool StartFails;
    } cases[] = {{"the recording comes back", false}, {"it cannot come back", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TSimInput t;
        int a = 0;
        HKEngine().hke_RegisterHotkey(0x0C50, Item(a));
        t.Start();
        const std::uint32_t first = HookThreadId();
        ASSERT_NE(first, 0u);
        t.Sim.SetHookStartFails(c.StartFails);
        PostMessageTo(t.Wnd.get(), WM_HOOKERROR, 1);
        t.Pump();
        // The program goes on in either case.
        EXPECT_FALSE(t.Wnd->Input.AppClosing);
        EXPECT_TRUE(t.Logged("The keyboard recording ended; starting it again"));
        if (c.StartFails) {
            EXPECT_EQ(HookThreadId(), 0u);
            EXPECT_FALSE(t.Sim.HookRunning());
            EXPECT_TRUE(t.Logged("Unable to set keyboard hook: " + t.Sim.Hook().LastError()));
        } else {
            EXPECT_NE(HookThreadId(), 0u);
            EXPECT_NE(HookThreadId(), first);
            EXPECT_EQ(HookThreadId(), t.Sim.HookId());
            // The new hook learnt the blocked keys again and takes hotkeys.
            EXPECT_EQ(t.Sim.BlockedWords(), QList<std::uint16_t>{0x0C50});
            EXPECT_TRUE(HKEngine().Enabled());
        }
        t.Sim.SetHookStartFails(false);
        HKEngine().hke_UnregisterHotkey(0x0C50, Item(a));
    }
}

TEST(HookProtocol, ARestartedHookLearnsEveryRegisteredWordAgain)
{
    TSimInput t;
    int a = 0, b = 0;
    HKEngine().hke_RegisterHotkey(0x0C50, Item(a)); // Ctrl+Alt+P
    HKEngine().hke_RegisterHotkey(0x0C50, Item(b));
    HKEngine().hke_RegisterHotkey(0x0271, Item(a)); // Shift+F2
    t.Start();
    EXPECT_EQ(t.Sim.BlockedWords(), (QList<std::uint16_t>{0x0271, 0x0C50}));
    EXPECT_TRUE(t.Sim.HookBlockEnabled());
    t.Wnd->Input.StopHook();
    EXPECT_FALSE(t.Sim.HookRunning());
    EXPECT_EQ(HookThreadId(), 0u);
    t.Sim.ClearHookMessages();
    t.Start();
    EXPECT_EQ(t.Sim.BlockedWords(), (QList<std::uint16_t>{0x0271, 0x0C50}));
    const std::vector<TSimHookMessage> expected = {{WM_IGNORECAPS, 0, 0}, {WM_BLOCKENTER, 1, 0}, {WM_BLOCK, 1, 0},
                                                   {WM_BLOCKKEY, 0x0271, 1}, {WM_BLOCKKEY, 0x0C50, 1}};
    EXPECT_EQ(t.Sim.HookMessages(), expected);
    EXPECT_EQ(HKEngine().BlockCount(0x0C50), 2); // the registry did not change
}

TEST(HookProtocol, ARegisteredHotkeyIsSwallowedAndAnnounced)
{
    TSimInput t;
    int a = 0;
    HKEngine().hke_RegisterHotkey(0x0C50, Item(a));
    QList<WPARAM> hotkeys;
    t.Wnd->SetMessageHandler(WM_HOTKEY, [&](TMessage& m) { hotkeys << m.WParam; });
    t.Start();
    const HWND w = t.Editor();
    t.Type("x");
    t.Press("Ctrl+Alt+P");
    t.Type("y");
    EXPECT_EQ(hotkeys, QList<WPARAM>{0x0C50});
    EXPECT_EQ(t.Sim.WindowText(w), "xy");
    // The same key without its modifiers is typing.
    t.Type("p");
    EXPECT_EQ(t.Sim.WindowText(w), "xyp");
    EXPECT_EQ(hotkeys.size(), 1);
    // A disabled registry swallows nothing.
    HKEngine().SetEnabled(false);
    t.Pump();
    t.Press("Ctrl+Alt+P");
    EXPECT_EQ(hotkeys.size(), 1);
}

TEST(HookProtocol, MouseButtonHotkeys)
{
    TSimInput t;
    int a = 0;
    HKEngine().hke_RegisterHotkey(0x0404, Item(a)); // Ctrl + middle button
    QList<WPARAM> hotkeys;
    t.Wnd->SetMessageHandler(WM_HOTKEY, [&](TMessage& m) { hotkeys << m.WParam; });
    t.Start();
    t.Editor();
    t.Sim.Click(QPoint(10, 10), 4);
    t.Pump();
    EXPECT_TRUE(hotkeys.isEmpty());
    t.Sim.KeyDown(vk::LControl);
    t.Sim.Click(QPoint(10, 10), 4);
    t.Sim.KeyUp(vk::LControl);
    t.Pump();
    EXPECT_EQ(hotkeys, QList<WPARAM>{0x0404});
}

TEST(HookProtocol, ModifierFlagsAreConvertedAndLogged)
{
    struct TCase {
        std::uint16_t Key;
        unsigned HookFlags;
        std::uint8_t State;
        const char* Log;
    };
    const TCase cases[] = {
        {16, 2, 0x02, "Shift Down"},  {161, 0, 0x00, "Shift Up"}, {162, 4, 0x08, "CTRL Down"},
        {17, 2, 0x02, "CTRL Up"},     {164, 12, 0x0C, "ALT Down"}, {165, 4, 0x08, "ALT Up"},
        {91, 16, 0x10, "WIN Down"},   {92, 0, 0x00, "WIN Up"},     {65, 30, 0x1E, nullptr},
    };
    TSimInput t;
    for (const TCase& c : cases) {
        t.Log.clear();
        PostMessageTo(t.Wnd.get(), WM_HOOKMODIFIER, c.Key, c.HookFlags);
        t.Pump();
        EXPECT_EQ(t.Wnd->Input.HookModifiers, c.State) << c.Key;
        if (c.Log)
            EXPECT_EQ(t.Log, QStringList{c.Log}) << c.Key;
        else
            EXPECT_TRUE(t.Log.isEmpty()) << c.Key;
    }
}

TEST(HookProtocol, LogEventsPingAndMousePosition)
{
    struct TCase {
        int Event;
        LPARAM Value;
        const char* Log;
    };
    const TCase cases[] = {
        {0, 7, "Block shortcut: 7"},      {1, 1, "Block enabled"},        {3, 0, "Block disabled"},
        {4, 1034, "WM_BLOCKKEY"},         {4, 999, nullptr},              {9, 0x10041, "Key Blocked 9 -> 65"},
        {15, 0x20011, "Blocked Modifier: 17,2"}, {11, 0, "Hook Error: Virtual Key or Scan Code value is wrong!"},
        {17, 0, "Typing not held: the keyboard is held by another program"},
        {18, 0, "Typing held too long: the held keys are sent on"},
        {18, 1, "Typing held for too many keys: the held keys are sent on"},
        {18, 2, "The end of the typing hold was not seen in time: the held keys are sent on"},
        {19, 0, "Typing hold lost: another program took the keyboard"},
        {20, 0x1a00000, "Recording on connection 0x1a00000"}, {21, 0, nullptr},
    };
    TSimInput t;
    for (const TCase& c : cases) {
        t.Log.clear();
        PostMessageTo(t.Wnd.get(), WM_HOOKLOG, WPARAM(c.Event), c.Value);
        t.Pump();
        if (c.Log)
            EXPECT_EQ(t.Log, QStringList{c.Log}) << c.Event;
        else
            EXPECT_TRUE(t.Log.isEmpty()) << c.Event;
    }
    t.Start();
    t.Log.clear();
    PostHookMessage(WM_HOOKPING, 0);
    t.Pump();
    EXPECT_TRUE(t.Logged("Hook ping OK: Keyboard [1] Mouse [1]"));
    PostMessageTo(t.Wnd.get(), WM_HOOKMOUSEPOS, 640, 480);
    t.Pump();
    EXPECT_EQ(t.Wnd->Input.LastMousePos, QPoint(640, 480));
}

TEST(HookProtocol, HoldingTypingIsAcknowledged)
{
    TSimInput t;
    t.Start();
    t.Wnd->Input.SetIsPasting(true);
    EXPECT_TRUE(t.Wnd->Input.WaitForKeyboardBlock(1));
    EXPECT_TRUE(t.Sim.HoldingTyping());
    t.Wnd->Input.SetPasteCanceled(true);
    EXPECT_TRUE(t.Wnd->Input.WaitForKeyboardBlock(0));
    EXPECT_FALSE(t.Sim.HoldingTyping());
    SetTypingAborted(false);
    // Without a hook nobody answers, and nobody waits.
    t.Wnd->Input.StopHook();
    const qint64 t0 = t.Sim.Now();
    EXPECT_FALSE(t.Wnd->Input.WaitForKeyboardBlock(1));
    EXPECT_EQ(t.Sim.Now(), t0);
}

TEST(HookProtocol, CapsLockNoticeOnlyWhenIgnoringCaps)
{
    TSimInput t;
    t.Wnd->Settings.doIgnoreCaps = true;
    t.Start();
    const HWND w = t.Editor();
    t.Press("CapsLock");
    t.Type("a");
    EXPECT_FALSE(t.Sim.Keyboard().IsCapsLockOn());
    EXPECT_EQ(t.Sim.WindowText(w), "a");
    EXPECT_TRUE(t.Log.filter("Balloon 952").size() == 1);
}

// ---- The window that receives text ------------------------------------------------------

TEST(ForegroundWindow, FollowsOtherProgramsButNotTheTaskbarBalloonsOrOwnWindows)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor("A");
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, a);
    TSimWindowSpec bar;
    bar.Kind = TWindowKind::Taskbar;
    t.Sim.CreateWindow(bar);
    t.Pump();
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, a);
    EXPECT_TRUE(t.Logged("Activated window ignored -> tray window"));
    TSimWindowSpec tip;
    tip.Kind = TWindowKind::BalloonTip;
    t.Sim.CreateWindow(tip);
    t.Pump();
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, a);
    EXPECT_TRUE(t.Logged("Activated window is a balloon hint -> Ignore"));
    TSimWindowSpec own;
    own.OwnProcess = true;
    t.Sim.CreateWindow(own);
    t.Pump();
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, a);
    const HWND b = t.Editor("B", "mail");
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, b);
    EXPECT_FALSE(t.Wnd->Input.ReCheckWnd);
    t.Sim.Activate(a);
    t.Pump();
    EXPECT_EQ(t.Wnd->Input.GetWndBeforePopup(), a);
    PostMessageTo(t.Wnd.get(), WM_FOREGROUNDCHANGED, a, 3);
    t.Pump();
    EXPECT_TRUE(t.Log.last().startsWith("Same window activated: "));
}

TEST(ForegroundWindow, AWindowThatIsNoLongerInFrontIsCheckedAgain)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor("A");
    const HWND b = t.Editor("B");
    // A late report about A while B is in front.
    PostMessageTo(t.Wnd.get(), WM_FOREGROUNDCHANGED, a, 3);
    t.Pump();
    EXPECT_TRUE(t.Wnd->Input.ReCheckWnd);
    EXPECT_TRUE(t.Logged("Window could be wrong. ReCheck needed."));
    EXPECT_EQ(t.Wnd->Input.GetWndBeforePopup(), b);
    EXPECT_FALSE(t.Wnd->Input.ReCheckWnd);
    // A target that the taskbar left invisible is looked up again.
    t.Sim.Window(b)->Minimized = true;
    TSimWindowSpec bar;
    bar.Kind = TWindowKind::Taskbar;
    t.Sim.CreateWindow(bar);
    t.Pump();
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, a);
}

TEST(ForegroundWindow, MacroDialogsRememberAndRestoreTheTarget)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor("A");
    t.Sim.ClearHookMessages();
    t.Wnd->Input.BeginMacroDialog();
    t.Wnd->Input.BeginMacroDialog();
    const HWND b = t.Editor("B");
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, a);
    EXPECT_EQ(t.Wnd->Input.MacroDialogWnd, b);
    t.Wnd->Input.EndMacroDialog();
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, a);
    t.Wnd->Input.EndMacroDialog();
    EXPECT_EQ(t.Wnd->Input.WndBeforePopup, b);
    t.Wnd->Input.EndMacroDialog(); // one too many: the level stays 0
    EXPECT_EQ(t.Wnd->Input.MacroDialogLevel, 0);
    // Each request carries its own number, which the hook's answer echoes.
    const std::vector<std::pair<unsigned, WPARAM>> expected = {
        {WM_BLOCKKEYBORD, 0}, {WM_BLOCKKEYBORD, 0}, {WM_BLOCKKEYBORD, 1}, {WM_BLOCKKEYBORD, 1}, {WM_BLOCKKEYBORD, 1}};
    std::vector<std::pair<unsigned, WPARAM>> sent;
    std::set<LPARAM> numbers;
    for (const TSimHookMessage& m : t.Sim.HookMessages()) {
        sent.emplace_back(m.Msg, m.WParam);
        numbers.insert(m.LParam);
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(numbers.size(), expected.size());
}

} // namespace

namespace {

TEST(HookProtocol, TextTypedIntoPasswordWindowsNeverReachesTheLog)
{
    const struct {
        const char* Title;
        const char* Program;
        bool Private;
    } windows[] = {
        {"Notes", "editor", false},
        {"Unlock private key", "pinentry-gnome3", true},
        {"Bank - Enter your password", "browser", true},
        {"Authentication Required", "polkit-agent", true},
        {"Passwort eingeben", "editor", true},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Title);
        TSimInput t;
        t.Start();
        t.Editor(QString::fromUtf8(w.Title), QString::fromUtf8(w.Program));
        t.Type(QStringLiteral("pin4711"));
        const QString log = t.Log.join(u'\n');
        EXPECT_EQ(log.contains(QStringLiteral("4711")), !w.Private) << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("Got char: p")), !w.Private);
        EXPECT_EQ(log.contains(QStringLiteral("<hidden in a password window>")), w.Private);
    }
}

} // namespace

// The start goes on (its phrase files load) once the hook first reports ready, after
// "Hook Ready" is logged; a hook started again after its recording ended does not
// start it a second time.
TEST(HookProtocol, TheStartGoesOnOnceAtTheHooksFirstReadyReport)
{
    TSimInput t;
    int calls = 0;
    t.Wnd->Input.OnHookReady = [&] {
        ++calls;
        EXPECT_TRUE(t.Logged("Hook Ready"));
    };
    t.Pump();
    EXPECT_EQ(calls, 0);
    t.Start();
    EXPECT_EQ(calls, 1);
    PostMessageTo(t.Wnd.get(), WM_HOOKERROR, 1);
    t.Pump();
    ASSERT_NE(HookThreadId(), 0u);
    EXPECT_EQ(t.Log.count(QStringLiteral("Hook Ready")), 2);
    EXPECT_EQ(calls, 1);
}
