// Windows the program opens unasked while the user types in another program: they show
// beside that program and wait to be clicked; no key of the user's goes to them.

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

using namespace program_fixture;

namespace {

class ProgramUnasked : public TDesktopDisplayTest<> {};

// The program's window titled Title that shows; empty while none does.
QString ShownWindow(const TQuillet& quillet, const QString& Title)
{
    return Env()
        .Xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(quillet.ProcessId()), QStringLiteral("--name"), Title})
        .section(u'\n', 0, 0);
}

// A phrase file whose document is cut off is opened by a second start while the user
// types in the editor: the error window comes up beside the editor and every key typed
// meanwhile stays in the editor (the blanks among them would press the window's default
// button "Use in read only mode"); the window waits, and takes the keyboard at a click.
TEST_F(ProgramUnasked, TheErrorWindowOfARefusedFileLeavesEveryTypedKeyToTheEditor)
{
    TQuillet quillet({ByTheWay()});
    const QString refused = quillet.Path("Documents/Quillet/refused.phr");
    QString error;
    ASSERT_TRUE(ArchivePhraseXml(refused, QStringLiteral("<phrases>\r\n<phrase>\r\n<name>cut off"), &error))
        << error.toStdString();
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && FocusSettled(editor));

    // About 300 keys at 20 ms each: the user is still typing when the window comes.
    const QString typed = QStringLiteral("the quick brown fox jumps over a lazy dog, ").repeated(7);
    TTestProcess hands;
    ASSERT_TRUE(hands.Start(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), typed},
                            Env().Environment()));
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-open=") + refused}));
    QString window;
    ASSERT_TRUE(WaitUntil([&] {
        window = ShownWindow(quillet, QStringLiteral("Error"));
        return !window.isEmpty();
    })) << "no error window; windows:" << quillet.WindowsShown().toStdString() << "\n"
        << quillet.DebugLog().right(3000).toStdString();
    EXPECT_TRUE(hands.Running()) << "the typing ended before the window came: make the text longer";
    EXPECT_FALSE(ProcessHasFocus(Dpy, quillet.ProcessId())) << quillet.WindowsShown().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !hands.Running(); }, 60000));
    EXPECT_TRUE(editor.WaitForText(typed)) << editor.Text().toStdString();
    // The window is still there, unanswered.
    EXPECT_EQ(ShownWindow(quillet, QStringLiteral("Error")), window) << quillet.WindowsShown().toStdString();
    EXPECT_FALSE(ProcessHasFocus(Dpy, quillet.ProcessId())) << quillet.WindowsShown().toStdString();

    // A click gives it the keyboard.
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"),
                   QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(WaitUntil([&] { return ProcessHasFocus(Dpy, quillet.ProcessId()); }, 5000))
        << "the click did not give the window the keyboard";
    EXPECT_TRUE(quillet.Running());
}

} // namespace
