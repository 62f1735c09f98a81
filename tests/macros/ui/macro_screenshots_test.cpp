// The README's pictures of the macro menu and insert dialogs: rendered only with
// QUILLET_SCREENSHOT_DIR set (scripts/screenshots.sh runs them on Xvfb).
#include "core/FTLanguage.h"
#include "core/ui/FTLanguageWidgets.h"
#include "macros/ui/MacroDlgDate.h"
#include "macros/ui/MacroDlgText.h"
#include "macros/ui/MacroInsertDialog.h"
#include "macros/ui/MacroMenuWidgets.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace {

QString ScreenshotDir()
{
    return qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
}

void Save(const QPixmap& Picture, const char* Name)
{
    EXPECT_TRUE(Picture.save(QDir(ScreenshotDir()).filePath(QLatin1String(Name))));
}

// Shows the dialog of Row on Arguments, as the driver prepares it, and saves it.
void Shoot(int Row, const QString& Arguments, const char* Name)
{
    SetMacroDialogRunner([Name](TMacroInsertDialog& D, int) {
        D.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&D));
        QTest::qWait(100);
        Save(D.grab(), Name);
        return int(QDialog::Rejected);
    });
    RunMacroInsertDialog(Row, Arguments);
    SetMacroDialogRunner({});
}

TEST(MacroScreenshots, MenuAndDialogs)
{
    if (ScreenshotDir().isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    InstallWidgetTranslators();
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    InstallMacroInsertDialogs();

    QMenu menu;
    BuildMacroMenu(&menu, AllMacroKinds(), {}, {});
    menu.popup(QPoint(20, 20));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QAction* date = menu.actions().value(0);
    menu.setActiveAction(date);
    date->menu()->popup(menu.mapToGlobal(menu.actionGeometry(date).topRight()));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(date->menu()));
    QTest::qWait(150);
    const QRect area = menu.geometry().united(date->menu()->geometry()).adjusted(-4, -4, 4, 4);
    Save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
         "macro-menu.png");
    date->menu()->close();
    menu.close();

    Shoot(11, QStringLiteral("-f dd. mmmm yyyy -s 1w -r 15"), "macro-datetime-dialog.png");
    Shoot(4, QStringLiteral("1578.5 * 1.19 -digits 2 -decimalmark , -thousands ."), "macro-calc-dialog.png");
    Shoot(51, QStringLiteral("-if {#datetime -f hh} < 12 -then Good morning -else Good afternoon"),
          "macro-condition-dialog.png");
    Shoot(MacroKeyRow, QStringLiteral("CTRL {#SHIFT {#F5 -count 2}}"), "macro-key-dialog.png");
    Shoot(0, QStringLiteral("-head Customer name -def Jane Doe -single"), "macro-input-dialog.png");
    Shoot(15, QStringLiteral("-head Send now? -text The report is ready. -yes send -no later -defaultno"),
          "macro-msgbox-dialog.png");
    Shoot(47, QStringLiteral("-text Size -items Small|Medium|Large -vals S|M|L -def M -required"),
          "macro-combo-dialog.png");
    Shoot(MacroMailRow,
          QStringLiteral("-to anna@example.org -cc team@example.org -subject Weekly report {#datetime -f ww} "
                         "-attach /home/anna/report.pdf -body Hello Anna,\r\n\r\nthe report is attached.\r\n\r\nBest regards"),
          "macro-mail-dialog.png");
    Shoot(72, QStringLiteral("-usr anna -pass secret -text Working on {#clipboard}"), "macro-status-dialog.png");
    Shoot(79, QStringLiteral("-text Good morning, how are you? -tolang de"), "macro-translate-dialog.png");
    Shoot(81, QStringLiteral("-window *Report* -timeout 30000"), "macro-waitfor-dialog.png");
    Shoot(21, QStringLiteral("intranet.example/report -wait -timeout 60000"), "macro-url-dialog.png");
}

} // namespace
