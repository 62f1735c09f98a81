// Hotstring scripts imported by the running program: the abbreviations of a script in
// today's form type what its author meant, the import tells what it brought in, and
// the imported folder is what the manager shows first, also when it was never open.

#include "QStringPrinter.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "QuilletTestPaths.h"

#include <X11/Xlib.h>

using namespace program_fixture;

namespace {

const QString kType = QStringLiteral("type");

class ProgramHotstrings : public TDesktopDisplayTest<> {};

} // namespace

// A script of today's form (UTF-8 without a byte-order mark) handed to the running
// program: its accented text, an immediate hotstring, one after a block closed by an
// indented parenthesis, a capitalising one and one whose abbreviation ends in an
// escaped backtick all type exactly what the script says.
TEST_F(ProgramHotstrings, AScriptOfTodaysFormTypesWhatItsAuthorMeant)
{
    TQuillet quillet;
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    const QString script = quillet.Path("today.ahk");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_SOURCE_DIR "/tests/data/exchange/hotstrings-v2.ahk"), script));
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-import=") + script}));
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    // The report of the import shows beside whatever the user does.
    const QString report = quillet.ActivateWindowNamed(QStringLiteral("Import Report"));
    ASSERT_FALSE(report.isEmpty()) << quillet.WindowsShown().toStdString();
    Screenshot(WindowRectOf(Dpy, report.toULong()).adjusted(-4, -24, 4, 4), QStringLiteral("import-report.png"));

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && FocusSettled(editor));
    Env().Xdotool({kType, QStringLiteral("x prep @@ after2 math Wed` ")});
    const QString expected = QStringLiteral("x pr\u00e9paratoires me@example.org after the block Math Wednesday ");
    EXPECT_TRUE(editor.WaitForText(expected)) << editor.Text().toStdString();
    EXPECT_EQ(editor.Text(), expected);
    EXPECT_TRUE(quillet.Running());
}

// "-import=" at start with the manager never opened: when the user opens it from the
// notification area, the imported folder is selected and expanded (its one subfolder
// shows below it), not the selection the tree had.
TEST_F(ProgramHotstrings, AnImportAtStartIsSelectedWhenTheManagerFirstOpens)
{
    const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayerPath.isEmpty())
        GTEST_SKIP() << "trayer is not installed: no tray host (scripts/install-deps.sh installs it)";
    TTestProcess trayer;
    ASSERT_TRUE(StartTrayer(trayer, trayerPath));
    ASSERT_TRUE(WaitUntil([&] { return TrayOwned(Dpy); }));
    TQuillet quillet({ByTheWay()});
    const QString script = quillet.Path("fixture.ahk");
    ASSERT_TRUE(WriteImportScript(script));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-import=") + script}) && quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    // The import's report shows at once; the user reads it and closes it.
    const QString report = quillet.ActivateWindowNamed(QStringLiteral("Import Report"));
    ASSERT_FALSE(report.isEmpty()) << quillet.WindowsShown().toStdString();
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(quillet.WaitUntilClosed(report));
    // The manager opens from the icon's menu.
    ASSERT_TRUE(OpenManagerFromTray(quillet, Dpy));
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    int selected = -1;
    const bool shows = WaitUntil([&] { return (selected = SelectedRowY(m.Rect)) >= 0; });
    Screenshot(m.Rect, QStringLiteral("import-selected.png"));
    ASSERT_TRUE(shows) << "no row is selected";
    // The imported folder is the library's last item: the row below it is its
    // subfolder when it is expanded (none when it is not); the row above it is the
    // library's phrase.
    const auto rowAfter = [&](const char* Key, int Before) {
        Env().Xdotool({QStringLiteral("key"), QString::fromLatin1(Key)});
        int y = Before;
        WaitUntil([&] { return (y = SelectedRowY(m.Rect)) != Before; }, 3000);
        return y;
    };
    WaitUntil([] { return false; }, 500);
    const int below = rowAfter("Down", selected);
    const int back = rowAfter("Up", below);
    const int above = rowAfter("Up", back);
    const int row = selected - above;
    ASSERT_GT(row, 8);
    EXPECT_EQ(below - selected, row) << "selected at " << selected << ", the next row at " << below;
    EXPECT_EQ(back, selected);
    EXPECT_TRUE(quillet.Running());
}
