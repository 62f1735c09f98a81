// The permission test of debug runs offscreen: the two Help menu entries show only in
// a debug run and only for a focused folder, the form asks for user, groups and domain
// and the folder's permissions answer "Yes" or "No"; Cancel answers nothing.

#include "../../model/ModelTestSupport.h"
#include "../../model/phrfile_util.h"
#include "ModalDriver.h"

#include "app/ui/ManagerWindow.h"
#include "app/ui/PermTest.h"
#include "app/ui/frames/FileFrames.h"
#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "input/MainWnd.h"
#include "model/VekPhrase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include "QuilletTestPaths.h"

namespace perm_test_form_test {

struct TPermTestFixture : ::testing::Test {
    std::shared_ptr<phrfile_test::RecordingDialogs> Boxes = std::make_shared<phrfile_test::RecordingDialogs>();
    std::shared_ptr<TVekDialogBackend> OldBackend;
    TTestLibrary Lib{nullptr, QStringLiteral("anna"), QStringLiteral("staff"), QStringLiteral("HOME")};
    TvekMWnd4 W;
    // Owned by the user the program runs for, who therefore sees and may change it.
    TCustomVekFolder* Team = Lib.Folder(Lib.File, QStringLiteral("Team"));
    TCustomVekFolder* Open = Lib.Folder(Lib.File, QStringLiteral("Open"));
    TVekPhrase* Hello = Lib.Phrase(Team, QStringLiteral("Hello"));
    std::unique_ptr<TManagerWindow> M;
    TPermTestCommands* Commands = nullptr;

    TPermTestFixture()
    {
        OldBackend = SetVekDialogBackend(Boxes);
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        TVekPermissions* p = Team->Permissions();
        p->SetOwner(QStringLiteral("anna"));
        p->SetReadUsers(QStringLiteral("bob"));
        p->SetReadGroups(QStringLiteral("readers"));
        p->SetReadDomains(QStringLiteral("OFFICE"));
        p->SetWriteUsers(QStringLiteral("carol"));
        p->SetWriteGroups(QStringLiteral("writers"));
        p->SetWriteDomains(QStringLiteral("HQ"));
        // Everybody reads, carol alone writes.
        TVekPermissions* o = Open->Permissions();
        o->SetOwner(QStringLiteral("anna"));
        o->SetReadUsers(QStringLiteral("*"));
        o->SetWriteUsers(QStringLiteral("carol"));
        W.Settings.doDebug = true;
        W.PhraseData = &Lib.Main;
        M = std::make_unique<TManagerWindow>();
        M->RegisterEditorFrame(VekDataTypes::Folder, new TFolderFrame);
        M->AttachPhraseData(&W);
        M->TranslateTexts(QString());
        M->resize(900, 600);
        M->show();
        Commands = M->findChild<TPermTestCommands*>();
    }
    ~TPermTestFixture() override
    {
        M.reset();
        SetVekDialogBackend(OldBackend);
    }
    QAction* Entry(const char* Name) const { return M->findChild<QAction*>(QLatin1String(Name)); }
    // Runs the entry with the form answered by User, Groups and Domain; the answer shown.
    QString Ask(const char* EntryName, const QString& User, const QString& Groups, const QString& Domain)
    {
        Boxes->Boxes.clear();
        Commands->ExecPermTest = [&](TPermTest& F) {
            F.UserEdit->setText(User);
            F.GroupsEdit->setText(Groups);
            F.DomainEdit->setText(Domain);
            return int(QDialog::Accepted);
        };
        Entry(EntryName)->trigger();
        return Boxes->Boxes.size() == 1 ? Boxes->Boxes[0].Text : QStringLiteral("%1 boxes").arg(Boxes->Boxes.size());
    }
};

} // namespace perm_test_form_test
using namespace perm_test_form_test;

TEST_F(TPermTestFixture, TheEntriesShowInDebugRunsForAFocusedFolder)
{
    ASSERT_NE(Commands, nullptr);
    auto* help = M->findChild<QMenu*>(QStringLiteral("HelpMenu"));
    ASSERT_NE(help, nullptr);
    for (const char* name : {"CanReadItem", "CanWriteItem"}) {
        QAction* a = Entry(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(help->actions().contains(a)) << name;
        EXPECT_FALSE(a->text().isEmpty()) << name;
    }
    const struct {
        const char* What;
        bool Debug;
        TCustomVekData* Item;
        bool Visible, Enabled;
    } cases[] = {
        {"folder", true, Team, true, true},
        {"phrase file", true, Lib.File, true, true},
        {"phrase", true, Hello, true, false},
        {"nothing focused", true, nullptr, true, false},
        {"not a debug run", false, Team, false, false},
    };
    for (const auto& c : cases) {
        W.Settings.doDebug = c.Debug;
        if (c.Item) {
            M->SelectItem(c.Item);
        } else {
            auto* tree = M->findChild<QTreeView*>(QStringLiteral("PhraseTree"));
            tree->selectionModel()->clear();
            tree->setCurrentIndex(QModelIndex());
            M->ProcessFocusChange(tree);
        }
        M->RefreshControls();
        if (!c.Item) {
            ASSERT_EQ(M->LastSelected, nullptr) << c.What;
        }
        for (const char* name : {"CanReadItem", "CanWriteItem"}) {
            EXPECT_EQ(Entry(name)->isVisible(), c.Visible) << c.What << " " << name;
            EXPECT_EQ(Entry(name)->isEnabled(), c.Enabled) << c.What << " " << name;
        }
    }
    // A disabled entry asks nothing even when triggered from elsewhere.
    W.Settings.doDebug = true;
    M->SelectItem(Hello);
    M->RefreshControls();
    int shown = 0;
    Commands->ExecPermTest = [&](TPermTest&) { return ++shown, int(QDialog::Accepted); };
    Commands->Run(false);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(Boxes->Boxes.empty());
}

TEST_F(TPermTestFixture, TheFolderPermissionsAnswerYesOrNo)
{
    const struct {
        const char* What;
        bool OpenFolder; // the folder everybody reads, else Team
        const char *User, *Groups, *Domain;
        const char *Read, *Write;
    } cases[] = {
        {"the owner", false, "anna", "", "", "Yes", "Yes"},
        {"a reading user", false, "bob", "", "", "Yes", "No"},
        {"user names ignore case", false, "CAROL", "", "", "Yes", "Yes"},
        {"a reading group", false, "dave", "readers", "", "Yes", "No"},
        {"one of several groups writes", false, "dave", "staff,writers", "", "Yes", "Yes"},
        {"a reading domain", false, "dave", "", "OFFICE", "Yes", "No"},
        {"a writing domain", false, "dave", "", "hq", "Yes", "Yes"},
        {"refused everywhere", false, "eve", "guests", "LAB", "No", "No"},
        {"empty groups, unknown user", false, "eve", "", "", "No", "No"},
        {"\"*\" lets everybody read", true, "eve", "", "", "Yes", "No"},
        {"\"*\" with groups the write list does not name", true, "eve", "guests", "", "Yes", "No"},
        {"\"*\" and the writing user", true, "carol", "", "", "Yes", "Yes"},
    };
    for (const auto& c : cases) {
        M->SelectItem(c.OpenFolder ? Open : Team);
        const QString user = QString::fromLatin1(c.User), groups = QString::fromLatin1(c.Groups),
                      domain = QString::fromLatin1(c.Domain);
        EXPECT_EQ(Ask("CanReadItem", user, groups, domain), QLatin1String(c.Read)) << c.What;
        EXPECT_EQ(Ask("CanWriteItem", user, groups, domain), QLatin1String(c.Write)) << c.What;
    }
    // The answer is the program's own check for the user it runs for.
    M->SelectItem(Team);
    EXPECT_EQ(Ask("CanWriteItem", Lib.Main.UserName(), Lib.Main.UserGroups(), Lib.Main.WorkDomain()),
              Team->CheckCanChange(false, false) ? QStringLiteral("Yes") : QStringLiteral("No"));
}

TEST_F(TPermTestFixture, TheFormStartsFromTheCurrentUserAndCancelAnswersNothing)
{
    M->SelectItem(Team);
    int shown = 0;
    Commands->ExecPermTest = [&](TPermTest& F) {
        ++shown;
        EXPECT_EQ(F.objectName(), QStringLiteral("TPermTest"));
        EXPECT_EQ(F.UserEdit->text(), QStringLiteral("anna"));
        EXPECT_EQ(F.GroupsEdit->text(), QStringLiteral("staff"));
        EXPECT_EQ(F.DomainEdit->text(), QStringLiteral("HOME"));
        F.UserEdit->setText(QStringLiteral("eve"));
        return int(QDialog::Rejected);
    };
    Entry("CanReadItem")->trigger();
    Entry("CanWriteItem")->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Boxes->Boxes.empty());
}

// The form itself, as a user works it: typed fields, Return takes OK, Escape cancels.
TEST_F(TPermTestFixture, TheRealFormTakesTypedFieldsAndItsButtons)
{
    M->SelectItem(Team);
    {
        TModalDriver driver([](QWidget* w) {
            auto* f = qobject_cast<TPermTest*>(w);
            ASSERT_NE(f, nullptr);
            f->UserEdit->selectAll();
            QTest::keyClicks(f->UserEdit, QStringLiteral("bob"));
            f->GroupsEdit->clear();
            f->DomainEdit->clear();
            QTest::keyClick(f->UserEdit, Qt::Key_Return);
        });
        Entry("CanReadItem")->trigger();
        EXPECT_TRUE(driver.Ran);
    }
    ASSERT_EQ(Boxes->Boxes.size(), 1u);
    EXPECT_EQ(Boxes->Boxes[0].Text, QStringLiteral("Yes"));
    EXPECT_EQ(Boxes->Boxes[0].Caption, QStringLiteral("Quillet"));
    Boxes->Boxes.clear();
    {
        TModalDriver driver([](QWidget* w) {
            auto* f = qobject_cast<TPermTest*>(w);
            ASSERT_NE(f, nullptr);
            f->UserEdit->setText(QStringLiteral("eve"));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        Entry("CanWriteItem")->trigger();
        EXPECT_TRUE(driver.Ran);
    }
    ASSERT_EQ(Boxes->Boxes.size(), 1u);
    EXPECT_EQ(Boxes->Boxes[0].Text, QStringLiteral("No"));
    Boxes->Boxes.clear();
    {
        TModalDriver driver([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        Entry("CanWriteItem")->trigger();
        EXPECT_TRUE(driver.Ran);
    }
    EXPECT_TRUE(Boxes->Boxes.empty());
}

// Pictures of the Help menu with the two entries and of the form over the manager, for
// a look at their layout on a real X server (QUILLET_SCREENSHOT_DIR names the folder).
TEST_F(TPermTestFixture, Screenshot)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR is not set";
    M->move(0, 0);
    M->SelectItem(Team);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(M.get()));
    const auto grabScreen = [&](const QRect& Area, const char* Name) {
        const QRect area = Area.intersected(QGuiApplication::primaryScreen()->geometry());
        EXPECT_TRUE(QGuiApplication::primaryScreen()
                        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(QDir(dir).filePath(QLatin1String(Name))));
    };
    auto* help = M->findChild<QMenu*>(QStringLiteral("HelpMenu"));
    help->popup(M->mapToGlobal(M->menuBar()->actionGeometry(help->menuAction()).bottomLeft()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QTest::qWait(300);
    grabScreen(M->frameGeometry().united(help->geometry()), "perm-test-menu.png");
    help->hide();
    Commands->ExecPermTest = [&](TPermTest& F) {
        F.GroupsEdit->setText(QStringLiteral("staff,writers"));
        F.show();
        F.move(M->geometry().center() - F.rect().center());
        F.activateWindow();
        F.UserEdit->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
        QTest::qWait(300);
        grabScreen(F.frameGeometry().adjusted(-40, -40, 40, 40), "perm-test-form.png");
        return int(QDialog::Rejected);
    };
    Entry("CanWriteItem")->trigger();
}
