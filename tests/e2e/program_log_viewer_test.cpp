// The log viewer of a debug run on a real X server: opened by "-logwnd", it lists the
// program's lines while typed abbreviations expand in an outside editor as without it.

#include "QStringPrinter.h"
#include "X11Road.h"

#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

using namespace program_fixture;

namespace {

class ProgramLogViewer : public TDesktopTest<> {};

TEST_F(ProgramLogViewer, TheViewerOfADebugRunIsOpenWhileTypingExpands)
{
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug"), QStringLiteral("-logwnd")})) << quillet.Error.toStdString();
    // Without a notification area the manager window shows once the start is complete,
    // after the viewer. Both show first: the readiness probe's editor takes the keyboard
    // after them.
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral("Start-up Complete")); }, 60000))
        << quillet.DebugLog().toStdString();
    ASSERT_FALSE(quillet.ActivateWindowNamed(QStringLiteral("Log viewer")).isEmpty())
        << quillet.WindowsShown().toStdString();
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString() << quillet.DebugLog().toStdString();

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    QString typed;
    for (int i = 0; i < 5; ++i) {
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("x btw ")});
        typed += QStringLiteral("x by the way ");
        ASSERT_TRUE(editor.WaitForText(typed)) << editor.Text().toStdString();
    }
    // The viewer stays open all the while.
    // (Listed by outside tools, which a loaded machine may leave without an answer
    // for a moment: a viewer that closed would not come back.)
    EXPECT_TRUE(WaitUntil([&] { return quillet.WindowsShown().contains(QStringLiteral("\"Log viewer\"")); }, 10000))
        << quillet.WindowsShown().toStdString();
    Screenshot(QStringLiteral("log-viewer-program.png"));
}

} // namespace
