// The main window's interpreter on the simulated desktop: collecting, typing into
// a window, pasting, and the hook told to let keys pass around an action.
#include "SimInput.h"
#include "input/CaretPos.h"
#include "macros/MacroForm.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroSystem.h"
#include "macros/Macros.h"

#include <gtest/gtest.h>

namespace {

class WindowMacros : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMacroRoutine(u"uppercase", [](TMacroContext& c, const QString& a) { return c.Succeed(a.toUpper()); });
        RegisterMacroRoutine(u"run", [this](TMacroContext& c, const QString& a) {
            RunHookMessages = int(S.Sim.HookMessages().size());
            Ran << a;
            return c.Succeed(QString());
        });
        S.Start();
    }
    void TearDown() override
    {
        UnregisterMacroRoutine(u"uppercase");
        UnregisterMacroRoutine(u"run");
    }

    QString Parse(const QString& text, std::uint8_t mode)
    {
        ResetMacroState(nullptr);
        QString result;
        S.Wnd->Input.ParseMacros(0, text, mode, nullptr, QString(), false, 0, QString(), QString(), false, result);
        EndMacroExpansion();
        S.Pump();
        return result;
    }

    TSimInput S;
    QStringList Ran;
    int RunHookMessages = -1;
};

TEST_F(WindowMacros, CollectsTypesAndPastes)
{
    EXPECT_EQ(Parse(QStringLiteral("a{#uppercase b}{#nosuch}"), MacroOutCollect), QStringLiteral("aB{#nosuch}"));

    const HWND editor = S.Editor();
    Parse(QStringLiteral("Hi {#uppercase there}!"), MacroOutKeys);
    EXPECT_EQ(S.Sim.WindowText(editor), QStringLiteral("Hi THERE!"));

    S.Sim.SetWindowText(editor, QString());
    Parse(QStringLiteral("one (* note *){#uppercase two}"), MacroOutClipboard);
    EXPECT_EQ(S.Sim.WindowText(editor), QStringLiteral("one TWO"));
}

TEST_F(WindowMacros, HookLetsKeysPassAroundAnAction)
{
    S.Editor();
    S.Sim.ClearHookMessages();
    Parse(QStringLiteral("x{#run go}y"), MacroOutKeys);
    ASSERT_EQ(Ran, QStringList{QStringLiteral("go")});
    QList<WPARAM> block;
    for (const auto& m : S.Sim.HookMessages())
        if (m.Msg == WM_BLOCKKEYBORD)
            block << m.WParam;
    ASSERT_GE(RunHookMessages, 0);
    // The last message before the action lets keys pass; one after it holds them.
    QList<WPARAM> before;
    for (int i = 0; i < RunHookMessages; ++i)
        if (S.Sim.HookMessages()[std::size_t(i)].Msg == WM_BLOCKKEYBORD)
            before << S.Sim.HookMessages()[std::size_t(i)].WParam;
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.last(), 0u);
    EXPECT_TRUE(block.mid(before.size()).contains(1u));
}

TEST_F(WindowMacros, FormOpensAtTheCaretOfTheWindowInFront)
{
    const HWND editor = S.Editor();
    S.Sim.Window(editor)->CaretRect = QRect(40, 60, 1, 16);
    CaretMemory() = TCaretMemory();
    QList<QRect> carets;
    SetFillInFormRunner([&](TFormModel& form) {
        carets << form.Caret;
        return 2;
    });
    Parse(QStringLiteral("{#formtext -text A}"), MacroOutCollect);
    // Without a caret the form goes where the caret fall-back mode says: the mouse.
    S.Sim.Window(editor)->CaretRect = QRect();
    CaretMemory() = TCaretMemory();
    S.Sim.MoveMouse(QPoint(300, 200));
    Parse(QStringLiteral("{#formtext -text A}"), MacroOutCollect);
    SetFillInFormRunner({});
    EXPECT_EQ(carets, (QList<QRect>{QRect(40, 60, 1, 16), QRect(300, 200, 0, 0)}));
}

TEST_F(WindowMacros, CursorMarkerCountsEveryLineBreakOnce)
{
    // Line ends reach the window as one character each (LF pasted, CR typed), and
    // the caret moves back over a line break with one Left key.
    RegisterSystemMacroRoutines();
    for (std::uint8_t mode : {MacroOutClipboard, MacroOutKeys}) {
        S.Sim.SetWindowText(S.Editor(), QString());
        Parse(QStringLiteral("Hello {#cursor}wo\r\nr\nld"), mode);
        EXPECT_EQ(MacroState().CursorMarker, 7) << int(mode);
    }
}

} // namespace
