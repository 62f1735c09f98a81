// The shell's widgets on the offscreen platform: the manager window and its
// components, the failed-load and link dialogs answered by clicks of a timer, the
// wait window, the tray service and the set that the program installs.

#include "app/ui/ManagerHolder.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/QtShellUi.h"
#include "app/ui/ShellDialogs.h"
#include "app/ui/TrayService.h"
#include "app/ui/WaitForm.h"

#include "app/ManagerActions.h"
#include "core/Folders.h"
#include "core/VekDialogs.h"

#include "ModalDriver.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QTest>
#include <functional>

namespace {

// Clicks the button of that name in the modal window.
std::function<void(QWidget*)> Click(const char* Name, bool* Enabled = nullptr)
{
    return [Name, Enabled](QWidget* w) {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(Name));
        if (Enabled)
            *Enabled = b && b->isEnabled();
        if (b && b->isEnabled())
            b->click();
        else
            w->close();
    };
}

} // namespace

TEST(ManagerWindow, ComponentsAreReachedByTheirNamesAndOperated)
{
    TManagerWindow m;
    auto* tabs = new QTabWidget(&m);
    tabs->setObjectName(QStringLiteral("Pages"));
    auto* first = new QWidget;
    first->setObjectName(QStringLiteral("FirstPage"));
    auto* second = new QWidget;
    second->setObjectName(QStringLiteral("SecondPage"));
    tabs->addTab(first, QStringLiteral("1"));
    tabs->addTab(second, QStringLiteral("2"));
    auto* box = new QCheckBox(second);
    box->setObjectName(QStringLiteral("WrapBox"));
    box->setChecked(true);
    auto* radio = new QRadioButton(second);
    radio->setObjectName(QStringLiteral("OneRadio"));
    int hides = 0;
    QObject::connect(m.HideAct, &QAction::triggered, [&hides] { ++hides; });

    EXPECT_EQ(m.ComponentName(), QStringLiteral("vekMWnd4"));
    EXPECT_EQ(m.FindControl({}), QStringLiteral("vekMWnd4"));
    EXPECT_EQ(m.FindControl({QStringLiteral("hideact")}), QStringLiteral("HideAct"));
    EXPECT_EQ(m.FindControl({QStringLiteral("Pages"), QStringLiteral("Nowhere")}), QString());
    EXPECT_EQ(m.FindControl({QStringLiteral("WrapBox")}), QStringLiteral("WrapBox"));

    m.OperateControl({QStringLiteral("HideAct")}, true);
    EXPECT_EQ(hides, 1);
    m.OperateControl({QStringLiteral("WrapBox")}, false);
    EXPECT_FALSE(box->isChecked());
    m.OperateControl({QStringLiteral("OneRadio")}, false);
    EXPECT_TRUE(radio->isChecked());
    m.OperateControl({QStringLiteral("SecondPage")}, true);
    EXPECT_EQ(tabs->currentWidget(), second);
}

TEST(ManagerWindow, TheCloseCommandAsksTheShellAndShowingIsTold)
{
    TManagerWindow m;
    int closes = 0, exits = 0;
    QList<bool> shown;
    m.OnCloseRequest = [&closes] { ++closes; };
    m.OnExit = [&exits] { ++exits; };
    m.OnShownChanged = [&shown](bool s) { shown.append(s); };
    m.SetPlacement(QRect(40, 50, 800, 600), false, QSize(760, 550));
    m.OpenMain();
    EXPECT_TRUE(m.IsShown());
    // The user cannot make the window smaller than its minimum.
    m.resize(300, 200);
    EXPECT_EQ(m.size(), QSize(760, 550));
    m.resize(800, 600);
    m.close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(m.isVisible());
    m.ExitAct->trigger();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(exits, 1);
    m.HideMain();
    EXPECT_FALSE(m.IsShown());
    EXPECT_EQ(shown, (QList<bool>{true, false}));
    const TWindowBounds b = m.NormalBounds();
    EXPECT_EQ(b.Width, 800);
    EXPECT_EQ(b.Height, 600);
    m.SetStatusText(QStringLiteral("Ready"));
    m.SetCaption(QStringLiteral("Quillet v0.1.0 *"));
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Quillet v0.1.0 *"));
}

TEST(ShellDialogs, TheFailedLoadDialogAnswersByItsButtons)
{
    TShellDialogs d;
    const struct {
        const char* Button;
        bool CanRestore;
        TXmlErrAnswer Answer;
        bool RestoreEnabled;
    } cases[] = {
        {"ReadOnlyBtn", true, xeReadOnly, true},
        {"RestoreBtn", true, xeRestore, true},
        {"IgnoreBtn", false, xeIgnore, false},
        // Without a backup Restore cannot be pressed; closing the window means read only.
        {"RestoreBtn", false, xeReadOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        bool enabled = false;
        bool* probe = std::string(c.Button) == "RestoreBtn" ? &enabled : nullptr;
        TModalDriver driver(Click(c.Button, probe));
        EXPECT_EQ(d.XmlErrorDialog(QStringLiteral("Error"), QStringLiteral("bad XML\r\rWhat now?"), QStringLiteral("Read only"),
                                   QStringLiteral("Restore"), QStringLiteral("Ignore"), c.CanRestore),
                  c.Answer);
        EXPECT_TRUE(driver.Ran);
        if (probe) {
            EXPECT_EQ(enabled, c.RestoreEnabled);
        }
    }
}

TEST(ShellDialogs, LinkQuestionsDefaultToNoAndLinkTextStaysText)
{
    TShellDialogs d;
    {
        TModalDriver driver([](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::Yes)->click();
        });
        EXPECT_TRUE(d.ConfirmLinkCommands(QStringLiteral("Quillet"), QStringLiteral("Allow?")));
    }
    {
        TModalDriver driver([](QWidget* w) { qobject_cast<QMessageBox*>(w)->reject(); });
        EXPECT_FALSE(d.ConfirmLinkCommands(QStringLiteral("Quillet"), QStringLiteral("Allow?")));
    }
    {
        QString shown;
        Qt::TextFormat format = Qt::RichText;
        TModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            shown = box->text();
            format = box->textFormat();
            box->accept();
        });
        d.ShowLinkText(QStringLiteral("Quillet"), QStringLiteral("<b>bold</b>"));
        EXPECT_EQ(shown, QStringLiteral("<b>bold</b>"));
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST(WaitForm, ProgressCancelAndLayout)
{
    TWaitForm f;
    f.ShowWait(QStringLiteral("Please wait"), QStringLiteral("Importing"), 2, QRect(0, 0, 800, 600));
    EXPECT_TRUE(f.IsWaitVisible());
    EXPECT_TRUE(f.ProgressBar->isVisible());
    EXPECT_TRUE(f.CancelBtn->isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Please wait"));
    for (int i = 0; i < 3; ++i)
        f.IncProgress();
    EXPECT_EQ(f.ProgressBar->value(), 2);
    EXPECT_GT(f.ProgressBar->geometry().top(), f.WaitLbl->geometry().bottom());
    EXPECT_GT(f.CancelBtn->geometry().top(), f.ProgressBar->geometry().bottom());
    WaitCancelled = false;
    f.CancelBtn->click();
    EXPECT_TRUE(WaitCancelled);
    f.HideWait();
    EXPECT_FALSE(f.IsWaitVisible());
    EXPECT_FALSE(WaitCancelled);

    f.ShowWait(QStringLiteral("Please wait"), QStringLiteral("Sorting"), 0, QRect());
    EXPECT_FALSE(f.ProgressBar->isVisible());
    EXPECT_LT(f.WaitLbl->geometry().right(), f.CancelBtn->geometry().left());
    f.SetWaitString(QStringLiteral("Sorting a much longer list of phrases that needs a second line in the window"));
    EXPECT_EQ(f.WaitLbl->width(), 300);
    f.HideWait();
}

TEST(TrayService, TipsAreCutAndTheMenuFollowsThePause)
{
    TTrayService t;
    int exits = 0;
    t.OnExit = [&exits] { ++exits; };
    t.SetHint(QString(200, u'x'));
    ASSERT_NE(t.findChild<QSystemTrayIcon*>(), nullptr);
    EXPECT_EQ(t.findChild<QSystemTrayIcon*>()->toolTip().size(), 127);
    t.SetMenuEnabled(false);
    t.SetMenuEnabled(true);
    t.SetDisabledChecked(true);
    EXPECT_EQ(exits, 0);
    // On a desktop without a notification area the icon cannot show.
    if (!t.IsSystemTrayAvailable()) {
        EXPECT_FALSE(t.Show());
        EXPECT_FALSE(t.IsVisible());
    }
}

TEST(QtShellUi, TheProgramsInterfaceIsComplete)
{
    TQtShellUi ui;
    const TShellUi set = ui.Ui();
    EXPECT_NE(set.Manager, nullptr);
    EXPECT_NE(set.Tray, nullptr);
    EXPECT_NE(set.Wait, nullptr);
    EXPECT_NE(set.Dialogs, nullptr);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    // The manager window is made when it is first needed.
    auto* holder = dynamic_cast<TManagerHolder*>(set.Manager);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Made(), nullptr);
    EXPECT_FALSE(ui.Manager().isVisible());
    EXPECT_EQ(holder->Made(), &ui.Manager());
}

// A message box (as {#msgbox} shows one) comes before the manager was ever made: the
// manager's commands still have their pictures of the icon theme, as when it comes
// first. (A suite of its own: its process has looked up no picture before.)
TEST(ProgramIcons, TheManagersCommandsKeepTheirPicturesAfterAMessageBox)
{
    TQtShellUi ui;
    {
        TModalDriver driver([](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && !box->buttons().isEmpty())
                box->buttons().first()->click();
            else
                w->close();
        });
        ShowMessageBox(QStringLiteral("Shown before the manager"), QStringLiteral("Macro"), mbOK);
        ASSERT_TRUE(driver.Ran);
    }
    TManagerWindow& m = ui.Manager();
    int named = 0;
    for (const TManagerActionDef& d : ManagerActionDefs()) {
        const QString name = ManagerActionIconName(QLatin1String(d.Name));
        if (name.isEmpty())
            continue;
        ++named;
        const QIcon icon = m.Action(QLatin1String(d.Name))->icon();
        EXPECT_EQ(icon.name(), name) << d.Name;
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << d.Name << " shows no picture";
    }
    EXPECT_GE(named, 15);
    // The toolbar's clipboard buttons show pictures, not their texts.
    for (const char* name : {"CutNodeAct", "CopyNodeAct", "PasteNodeAct", "NewPhraseAct"}) {
        auto* button = qobject_cast<QToolButton*>(m.findChild<QToolBar*>(QStringLiteral("ToolBar"))
                                                      ->widgetForAction(m.Action(QLatin1String(name))));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << name;
    }
    if (const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        m.resize(900, 560);
        m.OpenMain();
        QTest::qWait(200);
        EXPECT_TRUE(m.grab().save(QDir(dir).filePath(QStringLiteral("manager-after-message-box.png"))));
    }
}
