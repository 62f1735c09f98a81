// The manager's commands around folders, files and the program offscreen: the
// properties dialog, find and replace over the selection, new variables and HTML
// phrases, the phr:// link handler, the manual and web pages, and what a selection
// that holds the main phrase file may do.

#include "../../model/ModelTestSupport.h"
#include "../../model/phrfile_util.h"
#include "../ItemDialogsFake.h"

#include "app/PhraseTreeModel.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/FindReplaceDlg.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerMoreCommands.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/FileFrames.h"
#include "app/ui/frames/PhraseFrame.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/VekDialogs.h"
#include "input/MainWnd.h"
#include "model/VekPhrase.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QUrl>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include "QuilletTestPaths.h"

namespace manager_more_commands_test {

struct TMoreFixture : ::testing::Test {
    std::shared_ptr<phrfile_test::RecordingDialogs> Boxes = std::make_shared<phrfile_test::RecordingDialogs>();
    std::shared_ptr<TVekDialogBackend> OldBackend;
    TTestLibrary Lib;
    TvekMWnd4 W;
    TCustomVekFolder* Letters = Lib.Folder(Lib.File, QStringLiteral("Letters"));
    TVekPhrase* Hello = Lib.Phrase(Letters, QStringLiteral("Hello"), QStringLiteral("hl"));
    TVekPhrase* Bye = Lib.Phrase(Letters, QStringLiteral("Bye"), QStringLiteral("by"));
    TCustomVekFolder* Team = Lib.Folder(Letters, QStringLiteral("Team"));
    TVekPhrase* Standup = Lib.Phrase(Team, QStringLiteral("Standup"), QStringLiteral("su"));
    std::unique_ptr<TManagerWindow> M;
    TManagerMoreCommands* More = nullptr;
    TFakeItemDialogs ItemDialogs;

    TMoreFixture()
    {
        OldBackend = SetVekDialogBackend(Boxes);
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        for (auto [p, text] : {std::pair{Hello, "Dear team, hello"}, {Bye, "Bye, dear"}, {Standup, "Team: dear all"}}) {
            p->SetData(QString::fromUtf8(text), {}, {}, nullptr, nullptr, {}, {}, {});
            p->SetViewMode(0);
        }
        W.PhraseData = &Lib.Main;
        M = std::make_unique<TManagerWindow>();
        M->RegisterEditorFrame(VekDataTypes::Folder, new TFolderFrame);
        M->RegisterEditorFrame(VekDataTypes::Phrase, new TPhraseFrame);
        M->AttachPhraseData(&W);
        M->TranslateTexts(QString());
        M->resize(900, 600);
        M->show();
        M->ItemCommands()->SetDialogs(&ItemDialogs);
        More = M->findChild<TManagerMoreCommands*>();
        QTest::keyClick(Tree(), Qt::Key_F24);
    }
    ~TMoreFixture() override
    {
        M.reset();
        SetVekDialogBackend(OldBackend);
    }
    QTreeView* Tree() const { return M->findChild<QTreeView*>(QStringLiteral("PhraseTree")); }
    QAction* Act(const char* Name) const { return M->Action(QLatin1String(Name)); }
    void Select(const QList<TCustomVekData*>& Items)
    {
        M->SelectItem(Items.first());
        auto* model = qobject_cast<TPhraseTreeModel*>(Tree()->model());
        for (TCustomVekData* i : Items)
            Tree()->selectionModel()->select(model->IndexOf(i), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString PlainOf(TVekPhrase* P) { return P->GetPlainText(false); }
};

} // namespace manager_more_commands_test
using namespace manager_more_commands_test;

TEST_F(TMoreFixture, PropertiesShowAFolderAndTheHiddenOptionsGoBackIntoIt)
{
    ASSERT_NE(More, nullptr);
    M->SelectItem(Hello);
    EXPECT_FALSE(Act("FolderPropsAct")->isVisible());
    M->SelectItem(Team);
    ASSERT_TRUE(Act("FolderPropsAct")->isVisible());
    ASSERT_TRUE(Act("FolderPropsAct")->isEnabled());
    int shown = 0;
    More->ExecProperties = [&](THiddenDlg& D) {
        ++shown;
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(D.PathDataLbl->text(), QStringLiteral("file \u00bb Letters \u00bb Team"));
        EXPECT_EQ(D.ItemsDataLbl->text(), QStringLiteral("1"));
        EXPECT_EQ(D.FoldersDataLbl->text(), QStringLiteral("0"));
        EXPECT_EQ(D.ReadOnlyDataLbl->text(), QStringLiteral("No"));
        // Without the hidden-options mode: no options, no Cancel, no file rows.
        EXPECT_TRUE(D.HiddenGroup->isHidden());
        EXPECT_TRUE(D.CancelBtn->isHidden());
        EXPECT_TRUE(D.SizeDataLbl->isHidden());
        D.HideSubitems->setChecked(true); // not offered: not stored
        return 1;
    };
    Act("FolderPropsAct")->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(Team->HideSubitems());

    W.Settings.doHidden = true;
    More->ExecProperties = [&](THiddenDlg& D) {
        ++shown;
        EXPECT_FALSE(D.HiddenGroup->isHidden());
        EXPECT_FALSE(D.CancelBtn->isHidden());
        EXPECT_TRUE(D.VersionMemo->isHidden()); // a folder has no format version
        D.HideSubitems->setChecked(true);
        D.ImportOnly->setChecked(true);
        return 1;
    };
    Act("FolderPropsAct")->trigger();
    EXPECT_TRUE(Team->HideSubitems());
    EXPECT_TRUE(Team->ImportOnly());
    // Cancel stores nothing.
    More->ExecProperties = [&](THiddenDlg& D) {
        D.HideSubitems->setChecked(false);
        return 2;
    };
    Act("FolderPropsAct")->trigger();
    EXPECT_TRUE(Team->HideSubitems());
    EXPECT_EQ(M->LastSelected, Team);
}

TEST_F(TMoreFixture, FindNextShowsEachMatchAndReplaceChangesTheShownPhrase)
{
    Select({Letters});
    ASSERT_TRUE(Act("FindRepAct")->isEnabled());
    EXPECT_EQ(Act("FindRepAct")->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    QStringList visited;
    More->ExecFindReplace = [&](TFindReplaceDlg& D) {
        EXPECT_FALSE(D.FindNextBtn->isEnabled());
        QTest::keyClicks(D.FindEdit, QStringLiteral("dear"));
        D.ReplaceEdit->setText(QStringLiteral("my"));
        D.WordCheck->setChecked(true);
        ASSERT_TRUE(D.FindNextBtn->isEnabled());
        for (int i = 0; i < 3; ++i) {
            D.FindNextBtn->click();
            visited << (M->LastSelected ? M->LastSelected->Description() : QString());
        }
        // Past the last match it says so and starts again at the first.
        D.FindNextBtn->click();
        EXPECT_EQ(D.StatusLbl->text(), QStringLiteral("No more matches. The next search starts at the beginning."));
        D.FindNextBtn->click();
        EXPECT_EQ(M->LastSelected, Hello);
        D.ReplaceBtn->click();
        // The phrase on show changed, its frame shows the new text, and the next match is shown.
        EXPECT_EQ(PlainOf(Hello), QStringLiteral("my team, hello"));
        EXPECT_EQ(M->LastSelected, Bye);
        D.ReplaceAllBtn->click();
        EXPECT_EQ(D.StatusLbl->text(), QStringLiteral("2 replacements in 2 items."));
    };
    Act("FindRepAct")->trigger();
    EXPECT_EQ(visited, (QStringList{QStringLiteral("Hello"), QStringLiteral("Bye"), QStringLiteral("Standup")}));
    EXPECT_EQ(PlainOf(Bye), QStringLiteral("Bye, my"));
    EXPECT_EQ(PlainOf(Standup), QStringLiteral("Team: my all"));
    // The phrase frame shows what the phrase now holds.
    M->SelectItem(Standup);
    auto* frame = dynamic_cast<TPhraseFrame*>(M->EditorFrame(VekDataTypes::Phrase));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->RichMemo, nullptr);
    EXPECT_EQ(frame->RichMemo->toPlainText(), QStringLiteral("Team: my all"));
}

TEST_F(TMoreFixture, NewVariableGoesAfterTheSelectedItemAndHTMLPhraseHasNoCommand)
{
    M->SelectItem(Hello);
    ASSERT_TRUE(Act("NewVarAct")->isEnabled());
    Act("NewVarAct")->trigger();
    auto* var = dynamic_cast<TVekVariable*>(M->LastSelected);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(Hello->NextData(), var);
    EXPECT_EQ(var->Description(), VekText(1006));
    // HTML Phrase stands in the New menu without a command: disabled, with the
    // tooltip that says so, and a trigger makes nothing.
    M->SelectItem(Team);
    ASSERT_TRUE(Act("NewPhraseAct")->isEnabled());
    EXPECT_FALSE(Act("NewHTMLPhraseAct")->isEnabled());
    EXPECT_EQ(Act("NewHTMLPhraseAct")->toolTip(), VekText(3509));
    const int before = Team->Count();
    Act("NewHTMLPhraseAct")->trigger();
    EXPECT_EQ(Team->Count(), before);
    EXPECT_EQ(M->LastSelected, Team);
    // Not in a read-only file.
    Lib.File->SetReadOnly(true);
    M->SelectItem(Hello);
    EXPECT_FALSE(Act("NewVarAct")->isEnabled());
    EXPECT_FALSE(Act("NewHTMLPhraseAct")->isEnabled());
    Lib.File->SetReadOnly(false);
}

TEST_F(TMoreFixture, TheLinkActionRegistersAndRemovesTheHandlerAndShowsItsState)
{
    QTemporaryDir home;
    More->LinkPaths = {home.filePath(QStringLiteral("data/applications/quillet-phr.desktop")),
                       home.filePath(QStringLiteral("config/mimeapps.list"))};
    More->ProgramPath = QStringLiteral("/usr/bin/quillet");
    More->ReadLinkHandlerState();
    M->SelectItem(Hello);
    QAction* a = Act("ProtocolAct");
    ASSERT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->isChecked());
    a->trigger();
    EXPECT_TRUE(a->isChecked());
    EXPECT_TRUE(QFile::exists(More->LinkPaths.DesktopFile));
    // The state survives a refresh of the actions (read back, not remembered).
    M->SelectItem(Bye);
    EXPECT_TRUE(a->isChecked());
    a->trigger();
    EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(QFile::exists(More->LinkPaths.DesktopFile));
    EXPECT_TRUE(Boxes->Boxes.empty());
    // A folder that cannot be written: an error, and the action stays unchecked.
    QFile blocker(home.filePath(QStringLiteral("config")));
    QDir(home.filePath(QStringLiteral("config"))).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    a->trigger();
    EXPECT_FALSE(a->isChecked());
    ASSERT_EQ(Boxes->Boxes.size(), 1u);
    EXPECT_TRUE(Boxes->Boxes.back().Text.startsWith(QStringLiteral("phr:// links could not be set up:")));
}

TEST_F(TMoreFixture, HelpAndTheWebPagesOpenTheirAddressesOrSayWhyNot)
{
    TSimDesktop sim;
    sim.Install();
    struct Case {
        const char* Action;
        QString Address;
    } cases[] = {
        {"HelpAct", QStringLiteral("https://quillet.org/docs/%1/manual.htm#edit").arg(FTLanguage().GetCurLanguageIDStr())},
        {"WantMoreAct", QStringLiteral("https://quillet.org/phrases/")},
        {"DonateAct", QStringLiteral("https://quillet.org/donate/")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Act(c.Action)->isEnabled()) << c.Action;
        Act(c.Action)->trigger();
        EXPECT_EQ(sim.ShellRequests().value(sim.ShellRequests().size() - 1), QStringLiteral("open:") + c.Address)
            << c.Action;
    }
    EXPECT_TRUE(Boxes->Boxes.empty());
    // A desktop without a program for the address: a message naming it, never silence.
    sim.SetOpenFails(true);
    Act("DonateAct")->trigger();
    ASSERT_EQ(Boxes->Boxes.size(), 1u);
    EXPECT_TRUE(Boxes->Boxes.back().Text.contains(QStringLiteral("https://quillet.org/donate/")));
    EXPECT_TRUE(Boxes->Boxes.back().Text.contains(QStringLiteral("No program is associated")));
}

// The manual opens at the chapter of what is selected: a variable's, else the editing
// one; the Help menu's config.xml entry opens that file with its program, or says that
// there is none yet.
TEST_F(TMoreFixture, HelpFollowsTheSelectionAndConfigXmlOpensFromTheHelpMenu)
{
    TSimDesktop sim;
    sim.Install();
    auto* counter = Lib.File->Add(VekDataTypes::Variable, QStringLiteral("Counter"), QStringLiteral("cnt"), false);
    const QString manual = QStringLiteral("https://quillet.org/docs/%1/manual.htm#").arg(FTLanguage().GetCurLanguageIDStr());
    for (auto [item, chapter] : {std::pair<TCustomVekData*, const char*>{counter, "var"}, {Hello, "edit"},
                                 {Letters, "edit"}}) {
        M->SelectItem(item);
        ASSERT_EQ(M->LastSelected, item);
        Act("HelpAct")->trigger();
        EXPECT_EQ(sim.ShellRequests().value(sim.ShellRequests().size() - 1),
                  QStringLiteral("open:") + manual + QLatin1String(chapter));
    }

    QAction* config = Act("ShowConfigItem");
    auto* help = M->findChild<QMenu*>(QStringLiteral("HelpMenu"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->actions().contains(config));
    EXPECT_TRUE(config->isEnabled());
    EXPECT_EQ(config->text(), QStringLiteral("Open &config.xml"));
    const TFolderSet saved = Folders();
    QTemporaryDir data;
    TFolderSet folders = saved;
    folders.DataFolder = data.path();
    SetFolders(folders);
    const QString path = QDir(data.path()).filePath(QStringLiteral("config.xml"));
    // Not written yet: said so, and nothing is opened.
    const qsizetype requests = sim.ShellRequests().size();
    config->trigger();
    EXPECT_EQ(sim.ShellRequests().size(), requests);
    ASSERT_EQ(Boxes->Boxes.size(), 1u);
    EXPECT_TRUE(Boxes->Boxes.back().Text.startsWith(path + QStringLiteral(" does not exist yet"))) << Boxes->Boxes.back().Text.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    config->trigger();
    EXPECT_EQ(sim.ShellRequests().value(sim.ShellRequests().size() - 1),
              QStringLiteral("open:") + QUrl::fromLocalFile(path).toString());
    EXPECT_EQ(Boxes->Boxes.size(), 1u);
    SetFolders(saved);
}

// OK (and the window's close command) hides the manager and forgets the phrase the user
// declined and the item kept for editing: either may have changed or gone meanwhile.
TEST_F(TMoreFixture, OkForgetsTheDeclinedPhraseAndTheRememberedItem)
{
    M->SelectItem(Hello);
    W.Input.IgnoredPhrase = Bye;
    W.Input.LastData = Standup;
    M->HideAct->trigger();
    EXPECT_FALSE(M->isVisible());
    EXPECT_EQ(W.Input.IgnoredPhrase, nullptr);
    EXPECT_EQ(W.Input.LastData, nullptr);
    M->show();
    W.Input.IgnoredPhrase = Bye;
    W.Input.LastData = Standup;
    M->close();
    EXPECT_EQ(W.Input.IgnoredPhrase, nullptr);
    EXPECT_EQ(W.Input.LastData, nullptr);
}

TEST_F(TMoreFixture, ASelectionHoldingTheMainFileNeverCutsCopiesMovesOrDeletesIt)
{
    auto* second = static_cast<TCustomVekFile*>(
        Lib.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("second"), QString(), false));
    ASSERT_EQ(Lib.Main.MainFile(), Lib.File);
    // The main file in focus: none of the commands that would take it away.
    Select({Lib.File, second});
    ASSERT_EQ(M->LastSelected, Lib.File);
    for (const char* n : {"CutNodeAct", "CopyNodeAct", "UpAct", "DownAct"})
        EXPECT_FALSE(Act(n)->isEnabled()) << n;
    for (const char* n : {"DelAct", "DuplicateAct"})
        EXPECT_FALSE(Act(n)->isVisible()) << n;
    // Delete with the other file in focus and the main file still selected: the other
    // file goes after its question, the main file stays.
    Select({second, Lib.File});
    ASSERT_EQ(M->LastSelected, second);
    ASSERT_EQ(M->SelectedItems().size(), 2);
    ASSERT_TRUE(Act("DelAct")->isEnabled());
    Act("DelAct")->trigger();
    EXPECT_EQ(Lib.Main.MainFile(), Lib.File);
    EXPECT_EQ(Lib.File->ParentData(), &Lib.Main);
    EXPECT_EQ(Letters->ParentData(), Lib.File);
    int files = 0;
    for (TCustomVekData* c = Lib.Main.FirstChild(); c; c = c->NextData())
        ++files;
    EXPECT_EQ(files, 1);
    EXPECT_EQ(M->LastSelected, Lib.File);
}

TEST(ManagerProperties, APhraseFileOnDiskShowsItsSizeTimesAndFormatVersion)
{
    phrfile_test::TempHome home;
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TVekMainFile main{nullptr, QStringLiteral("anna"), QString(), QString()};
    main.SetDocumentsPath(home.Docs());
    main.LoadFromXML(QString());
    TCustomVekFile* file = main.MainFile();
    ASSERT_NE(file, nullptr);
    phrfile_test::AddPhrase(file, "Address", "addr");
    ASSERT_TRUE(file->AcceptChanges(false, true));
    const QFileInfo fi(file->GetLocalLocation());
    ASSERT_TRUE(fi.isFile());
    TvekMWnd4 w;
    w.PhraseData = &main;
    w.Settings.doHidden = true;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.TranslateTexts(QString());
    m.show();
    m.SelectItem(file);
    auto* more = m.findChild<TManagerMoreCommands*>();
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(m.Action(QStringLiteral("FolderPropsAct"))->isVisible());
    int shown = 0;
    more->ExecProperties = [&](THiddenDlg& D) {
        ++shown;
        EXPECT_EQ(D.FileName(), fi.filePath());
        EXPECT_EQ(D.PathDataLbl->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(D.SizeDataLbl->isHidden());
        EXPECT_EQ(D.SizeDataLbl->text(), QLocale().toString(fi.size()) + QStringLiteral(" bytes"));
        EXPECT_EQ(D.ModifiedDataLbl->text(), QLocale().toString(fi.lastModified(), QLocale::LongFormat));
        EXPECT_FALSE(D.VersionMemo->isHidden());
        EXPECT_TRUE(D.VersionMemo->toPlainText().endsWith(QStringLiteral("Version: %1").arg(file->FileVersion())));
        return 2;
    };
    m.Action(QStringLiteral("FolderPropsAct"))->trigger();
    EXPECT_EQ(shown, 1);
    m.AttachPhraseData(nullptr);
}

// The README's pictures of the properties dialog and of find and replace over a
// folder: rendered only with QUILLET_SCREENSHOT_DIR set, under a real X server
// (scripts/screenshots.sh).
TEST_F(TMoreFixture, Screenshots)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR is not set";
    const auto save = [&dir](QWidget& W, const char* Name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
        QTest::qWait(200);
        EXPECT_TRUE(W.grab().save(QDir(dir).filePath(QLatin1String(Name))));
    };
    W.Settings.doHidden = true;
    M->resize(900, 540);
    M->move(0, 0);
    Tree()->expandAll();
    M->SelectItem(Letters);
    More->ExecProperties = [&](THiddenDlg& D) {
        D.show();
        save(D, "properties-dialog.png");
        return 2;
    };
    Act("FolderPropsAct")->trigger();
    More->ExecFindReplace = [&](TFindReplaceDlg& D) {
        D.FindEdit->setText(QStringLiteral("dear"));
        D.ReplaceEdit->setText(QStringLiteral("my"));
        D.WordCheck->setChecked(true);
        D.FindNextBtn->click();
        D.show();
        D.move(M->geometry().right() - D.width() - 40, M->geometry().top() + 300);
        save(D, "find-replace-dialog.png");
        // The manager behind it, as the screen shows both.
        const QRect area = M->frameGeometry().united(D.frameGeometry()).intersected(
            QGuiApplication::primaryScreen()->geometry());
        EXPECT_TRUE(QGuiApplication::primaryScreen()
                        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(QDir(dir).filePath(QStringLiteral("find-replace-manager.png"))));
    };
    Act("FindRepAct")->trigger();
}
