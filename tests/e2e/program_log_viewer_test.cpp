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
    // The viewer shows first: the readiness probe's editor takes the keyboard after it.
    ASSERT_FALSE(quillet.ActivateWindowNamed(QStringLiteral("Log viewer")).isEmpty())
        << quillet.WindowsShown().toStdString();
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    QString typed;
    for (int i = 0; i < 5; ++i) {
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("x btw ")});
        typed += QStringLiteral("x by the way ");
        ASSERT_TRUE(editor.WaitForText(typed)) << editor.Text().toStdString();
    }
    // The viewer stays open all the while.
    EXPECT_TRUE(quillet.WindowsShown().contains(QStringLiteral("\"Log viewer\""))) << quillet.WindowsShown().toStdString();
    Screenshot(QStringLiteral("log-viewer-program.png"));
}

} // namespace
