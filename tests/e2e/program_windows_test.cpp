// The window an abbreviation is typed in is the window its phrase goes to, whatever
// other windows share its title: two editors of the same title, one from before the
// program was started again, and the program following typing in the second one.

#include "QStringPrinter.h"

#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

using namespace program_fixture;

// An editor stays open while the program ends and starts again; in a second editor of
// the same title the abbreviation expands there, and the first keeps its text.
TEST(ProgramWindows, AnAbbreviationExpandsInTheEditorTypedInBesideOneOfTheSameTitleAfterARestart)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way"), 0, {}}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor first;
    ASSERT_TRUE(first.Started() && FocusSettled(first));
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("btw ")});
    ASSERT_TRUE(first.WaitForText(QStringLiteral("by the way "))) << first.Text().toStdString();

    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor second(first.Title());
    ASSERT_TRUE(second.Started());
    ASSERT_NE(second.Window(), first.Window());
    ASSERT_TRUE(FocusSettled(second));
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("btw ")});
    EXPECT_TRUE(second.WaitForText(QStringLiteral("by the way "))) << second.Text().toStdString();
    EXPECT_EQ(first.Text(), QStringLiteral("by the way "));
    Env().StopWindowManager();
}
