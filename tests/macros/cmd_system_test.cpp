// System commands: sleep, loop, layouts, mouse, versions, the caret marker and
// outputall, on the simulated desktop.
#include "cmd_harness.h"

#include "macros/MacroForm.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace {

class CmdSystem : public CmdOnDesktop {};

TEST_F(CmdSystem, SleepWaitsWithinItsLimits)
{
    struct Case {
        const char* macro;
        std::vector<int> waits;
    } cases[] = {
        {"{#sleep 500}", {500}},
        {"{#sleep 20000}", {10000}},
        {"{#sleep -5}", {}},
        {"{#sleep 0}", {}},
        {"{#sleep x}", {}},
        {"{#sleep}", {}},
    };
    for (const Case& c : cases) {
        H.Waited.clear();
        H.Expand(QString::fromUtf8(c.macro));
        EXPECT_EQ(std::vector<int>(H.Waited.begin(), H.Waited.end()), c.waits) << c.macro;
    }
    ResetMacroState(nullptr);
    EXPECT_FALSE(ExecMacroCommand(QStringLiteral("sleep x")));
    EXPECT_EQ(GetMacroError(), MacroErrNotANumber);
    EXPECT_FALSE(ExecMacroCommand(QStringLiteral("sleep")));
    EXPECT_EQ(GetMacroError(), MacroErrNoArgument);
}

TEST_F(CmdSystem, Loops)
{
    struct Case {
        const char* macro;
        const char* expected;
    } cases[] = {
        {"{#loop ab -count 3}", "ababab"},
        {"{#loop ab}", ""},
        {"{#loop ab -count 0}", ""},
        {"{#loop ab -count -2}", ""},
        {"{#loop ab -count x}", ""},
        {"{#loop ab -Count 2}", ""},                          // "-count " is case-sensitive
        {"{#loop a-count b -count 2}", "a-count ba-count b"},
        {"{#loop <{#uppercase x}> -count 2}", "<X><X>"},
        {"{#loop x -count {#calc 1+1 -round 0}}", "xx"},       // the count is expanded first
        {"{#loop {#loop ab -count 2}. -count 2}", "abab.abab."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.macro)), QString::fromUtf8(c.expected)) << c.macro;

    // Each repetition is expanded on its own: two independent digits.
    const QString two = H.Expand(QStringLiteral("{#loop {#rnd 9} -count 2}"));
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two.at(0).isDigit() && two.at(1).isDigit());
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i)
        seen.insert(H.Expand(QStringLiteral("{#loop {#rnd 9} -count 2}")));
    EXPECT_GT(seen.size(), 1);

    EXPECT_EQ(SplitLoopArguments(QStringLiteral("ab -count 3")).Body, QStringLiteral("ab"));
    EXPECT_EQ(SplitLoopArguments(QStringLiteral("ab -count 3")).Count, 3);
}

TEST_F(CmdSystem, HugeLoopsAreRefusedQuickly)
{
    EXPECT_EQ(H.Expand(QStringLiteral("{#loop x -count 2000000000}tail")), QString());
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("loop repetitions")));
    H.Log.clear();
    // Few repetitions of a long body: the size of the result is the limit.
    const QString body(100000, u'y');
    EXPECT_EQ(H.Expand(QStringLiteral("{#loop ") + body + QStringLiteral(" -count 90000}")), QString());
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("size of the result")));
}

TEST_F(CmdSystem, LayoutsMouseAndVersions)
{
    EXPECT_EQ(H.Expand(QStringLiteral("{#getlayout}")), QStringLiteral("00000409"));
    H.Expand(QStringLiteral("{#setlayout de}"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#getlayout}")), QStringLiteral("00000407"));
    H.Expand(QStringLiteral("{#setlayout 0000040C}"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#getlayout}")), QStringLiteral("0000040C"));
    H.Expand(QStringLiteral("{#setlayout klingon}"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#getlayout}")), QStringLiteral("0000040C"));
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("unknown keyboard layout")));

    struct NameCase {
        const char* name;
        const char* hex;
    } names[] = {{"409", "00000409"}, {"00000407", "00000407"}, {"de(nodeadkeys)", "00000407"},
                 {"US", "00000409"},  {"fr:2", "0000040C"},     {"", ""},      {"be", "0000080C"},
                 {"xx", ""},          {"123456789", ""}};
    for (const NameCase& n : names)
        EXPECT_EQ(MacroLayoutName(QString::fromUtf8(n.name)), QString::fromUtf8(n.hex)) << n.name;

    Sim.ClearInjected();
    H.Expand(QStringLiteral("{#convertlayout -text aB -layout us}"));
    const std::vector<TInputEvent> typed = Sim.Injected();
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(Sim.WindowText(Wnd), QStringLiteral("aB"));

    Sim.ClearInjected();
    H.Expand(QStringLiteral("{#mouseposition -x 10 -y 20 -rel}{#mouseposition -x 300 -y 40}"));
    const std::vector<TInputEvent> expected = {
        TInputEvent::MouseEvent(mfMove, 10, 20, 0),
        TInputEvent::MouseEvent(mfMove | mfAbsolute, 300, 40, 0),
    };
    EXPECT_EQ(Sim.Injected(), expected);
    EXPECT_EQ(H.Expand(QStringLiteral("{#mousex},{#mousey}")), QStringLiteral("300,40"));

    EXPECT_FALSE(H.Expand(QStringLiteral("{#vekversion}")).isEmpty());
    EXPECT_FALSE(H.Expand(QStringLiteral("{#os}")).isEmpty());
}

TEST_F(CmdSystem, CursorMarkerAndOutputAll)
{
    ResetMacroState(nullptr);
    EXPECT_EQ(MacroState().CursorMarker, -1);
    H.Interpreter->Expand(QStringLiteral("Hello {#cursor}world"));
    EXPECT_GE(MacroState().CursorMarker, 0);

    EXPECT_EQ(H.Expand(QStringLiteral("{#outputall \\\\\\{#uppercase abc\\\\\\}}")), QStringLiteral("ABC"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#outputall plain}")), QStringLiteral("plain"));
}

TEST_F(CmdSystem, OutputAllNeverExpandsAnAnswer)
{
    H.Interpreter->Host().ShowForm = [](TFormModel& f) {
        f.Controls()[0].Answer = QStringLiteral("{#uppercase evil}");
        return 2;
    };
    // The phrase's own escaped command runs; the answer is delivered as typed, also
    // when it arrives through another command.
    EXPECT_EQ(H.Expand(QStringLiteral("{#formeditbox -text A}{#outputall {#formvalue 0}}"
                                      "{#outputall {#trim {#formvalue 0}}}"
                                      "{#outputall \\\\\\{#uppercase ok\\\\\\}}")),
              QStringLiteral("{#uppercase evil}{#uppercase evil}{#uppercase evil}OK"));
}

} // namespace
