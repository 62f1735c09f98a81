// The manager's commands of the phrase editors, in the window itself: the macro command
// at the caret edited through its insert dialog, the highlighting switch, the snippet
// editor's font size and conversions, the Macros menu's clipboard submenu, who may change
// a folder, and the entries that have no command of their own.

#include "../../model/ModelTestSupport.h"
#include "../../model/phrfile_util.h"

#include "app/EditorCommands.h"
#include "app/ui/ManagerEditorActions.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/GutterMemo.h"
#include "app/ui/frames/PhraseFrame.h"
#include "app/ui/frames/SWFrames.h"
#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "input/MainWnd.h"
#include "macros/ui/MacroHighlighter.h"
#include "model/SWItems.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeView>
#include "QuilletTestPaths.h"

namespace manager_editor_actions_test {

struct TEditorActionsFixture : ::testing::Test {
    phrfile_test::TempHome Home;
    TvekMWnd4 W;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QStringLiteral("staff"), QString()};
    TCustomVekFolder* Folder = nullptr;
    TVekPhrase* Phrase = nullptr;
    TVekPhrase* Other = nullptr;
    TCustomVekFile* Lib = nullptr;
    TSWData* Snippet = nullptr;
    std::unique_ptr<TManagerWindow> M;
    TManagerEditorActions* Actions = nullptr;
    QList<QPair<int, QString>> Dialogs; // rows and arguments the insert dialog was opened with
    QString Answer;

    TEditorActionsFixture()
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        Main.SetDocumentsPath(Home.Docs());
        Main.LoadFromXML(QString());
        Folder = static_cast<TCustomVekFolder*>(Main.MainFile()->Add(VekDataTypes::Folder, "Letters", QString(), true));
        Phrase = phrfile_test::AddPhrase(Folder, "date", "Today {#date -f d} ok");
        Other = phrfile_test::AddPhrase(Folder, "other", "plain");
        Lib = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, "sw", QString(), true));
        Lib->SetLocation(Home.Path("lib.snipwright"), VekFileTypes::Local, false);
        auto* group = static_cast<TCustomVekFolder*>(Lib->Add(VekDataTypes::SWGroup, "Mail", QString(), true));
        Snippet = static_cast<TSWData*>(group->Add(VekDataTypes::SWData, "Sig", QString(), true));
        Snippet->SetData(QStringLiteral("at {#time}"), QString());
        W.PhraseData = &Main;
        M = std::make_unique<TManagerWindow>();
        M->AttachPhraseData(&W);
        M->TranslateTexts(QString());
        M->resize(900, 600);
        M->show();
        Actions = M->EditorActions();
        Actions->RunInsertDialog = [this](int Row, const QString& Arguments) {
            Dialogs.append({Row, Arguments});
            return Answer;
        };
    }
    ~TEditorActionsFixture() override
    {
        M->AttachPhraseData(nullptr);
        M.reset();
        W.PhraseData = nullptr;
    }
    QAction* Act(const char* Name) { return M->Action(QLatin1String(Name)); }
    TPhraseFrame* PhraseFrame() { return qobject_cast<TPhraseFrame*>(M->EditorFrame(VekDataTypes::Phrase)); }
    TSWPhraseFrame* SnippetFrame() { return qobject_cast<TSWPhraseFrame*>(M->EditorFrame(VekDataTypes::SWData)); }
    void CaretAt(QTextEdit* Edit, int Pos)
    {
        QTextCursor c = Edit->textCursor();
        c.setPosition(Pos);
        Edit->setTextCursor(c);
    }
};

} // namespace manager_editor_actions_test
using namespace manager_editor_actions_test;

TEST_F(TEditorActionsFixture, TheCommandAtTheCaretIsEditedThroughItsDialog)
{
    M->SelectItem(Phrase);
    QTextEdit* memo = PhraseFrame()->RichMemo;
    ASSERT_EQ(memo->toPlainText(), "Today {#date -f d} ok");
    // The entry follows the caret (a moment after it settled).
    CaretAt(memo, 2);
    QTRY_VERIFY(!Act("EditMacroAct")->isEnabled());
    CaretAt(memo, 9);
    QTRY_VERIFY(Act("EditMacroAct")->isEnabled());

    // Cancelled: nothing changes.
    Answer.clear();
    Act("EditMacroAct")->trigger();
    ASSERT_EQ(Dialogs.size(), 1);
    EXPECT_EQ(Dialogs[0].first, 12) << "the date command's row";
    EXPECT_EQ(Dialogs[0].second, "-f d");
    EXPECT_EQ(memo->toPlainText(), "Today {#date -f d} ok");

    Answer = QStringLiteral("{#date -f dd.MM.}");
    Act("EditMacroAct")->trigger();
    EXPECT_EQ(memo->toPlainText(), "Today {#date -f dd.MM.} ok");
    EXPECT_EQ(memo->textCursor().position(), 9) << "the caret stays in the command";
    // Leaving the phrase keeps the edit; a plain phrase stays plain.
    M->SelectItem(Other);
    EXPECT_EQ(Phrase->GetPlainText(false), "Today {#date -f dd.MM.} ok");
    EXPECT_TRUE(Phrase->RichTextField().isEmpty());

    // A phrase of a read-only file offers no edit.
    Main.MainFile()->SetForceReadOnly(true);
    M->SelectItem(Phrase);
    CaretAt(PhraseFrame()->RichMemo, 9);
    M->RefreshControls();
    EXPECT_FALSE(Act("EditMacroAct")->isEnabled());
    EXPECT_FALSE(Actions->EditMacroAtCaret());
    EXPECT_EQ(Dialogs.size(), 2);
    Main.MainFile()->SetForceReadOnly(false);
}

TEST_F(TEditorActionsFixture, HighlightingIsSwitchedWithoutTouchingThePhrase)
{
    M->SelectItem(Phrase);
    QTextEdit* memo = PhraseFrame()->RichMemo;
    const auto coloured = [&] { return !memo->document()->firstBlock().layout()->formats().isEmpty(); };
    ASSERT_TRUE(Act("SynAct")->isChecked());
    EXPECT_TRUE(coloured());
    Act("SynAct")->trigger();
    EXPECT_FALSE(Act("SynAct")->isChecked());
    EXPECT_FALSE(coloured());
    EXPECT_FALSE(PhraseFrame()->MacroHighlighter->Colouring());
    EXPECT_FALSE(SnippetFrame()->Highlighter->Colouring()) << "both editors follow";
    EXPECT_FALSE(memo->document()->isModified());
    Act("SynAct")->trigger();
    EXPECT_TRUE(coloured());
    // Switching stored nothing: the phrase is as it was.
    const QString before = Phrase->GetPlainText(false);
    M->SelectItem(Other);
    EXPECT_EQ(Phrase->GetPlainText(false), before);
    EXPECT_TRUE(Phrase->RichTextField().isEmpty());
}

TEST_F(TEditorActionsFixture, TheSnippetEditorsFontAndConversionsFollowItsView)
{
    M->SelectItem(Other);
    for (const char* n : {"FontBiggerAct", "FontSmallerAct", "FontDefaultAct", "PlainAct", "RTFAct"})
        EXPECT_FALSE(Act(n)->isEnabled()) << "a phrase: " << n;
    M->SelectItem(Snippet);
    TSWPhraseFrame* frame = SnippetFrame();
    ASSERT_EQ(frame->ViewMode(), 0);
    EXPECT_TRUE(Act("RTFAct")->isEnabled());
    EXPECT_FALSE(Act("PlainAct")->isEnabled());
    EXPECT_EQ(frame->Memo->font().pointSize(), MemoDefaultFontSize);
    Act("FontBiggerAct")->trigger();
    Act("FontBiggerAct")->trigger();
    EXPECT_EQ(frame->Memo->font().pointSize(), MemoDefaultFontSize + 2);
    Act("FontSmallerAct")->trigger();
    EXPECT_EQ(frame->Memo->font().pointSize(), MemoDefaultFontSize + 1);
    Act("FontDefaultAct")->trigger();
    EXPECT_EQ(frame->Memo->font().pointSize(), MemoDefaultFontSize);
    for (int i = 0; i < 100; ++i)
        Act("FontSmallerAct")->trigger();
    EXPECT_EQ(frame->Memo->font().pointSize(), MemoMinFontSize);

    // The command at the plain editor's caret is edited too.
    QTextCursor c = frame->Memo->textCursor();
    c.setPosition(5);
    frame->Memo->setTextCursor(c);
    M->RefreshControls();
    EXPECT_TRUE(Act("EditMacroAct")->isEnabled());
    Answer = QStringLiteral("{#time -f HH}");
    Act("EditMacroAct")->trigger();
    EXPECT_EQ(frame->Memo->toPlainText(), "at {#time -f HH}");

    // To rich text and back; the window's entries follow the new view.
    Act("RTFAct")->trigger();
    EXPECT_EQ(frame->ViewMode(), 1);
    EXPECT_TRUE(Act("PlainAct")->isEnabled());
    EXPECT_FALSE(Act("RTFAct")->isEnabled());
    EXPECT_FALSE(Act("FontBiggerAct")->isEnabled());
    frame->AskDropRichText = [] { return int(mrYes); };
    Act("PlainAct")->trigger();
    EXPECT_EQ(frame->ViewMode(), 0);
    EXPECT_EQ(Snippet->PlainText(), "at {#time -f HH}");
    EXPECT_TRUE(Snippet->RichText().isEmpty());
}

TEST_F(TEditorActionsFixture, TheClipboardEntryOpensTheClipboardCommands)
{
    QAction* clb = Act("MacroClbAct");
    ASSERT_TRUE(clb->menu());
    QStringList names;
    for (QAction* a : clb->menu()->actions())
        names << a->objectName();
    EXPECT_EQ(names, (QStringList{"MacroClbCopyAct", "MacroClbInsertAct", "MacroClbSetAct"}));
    // The Macros menu holds them once, inside the submenu.
    auto* macros = M->findChild<QMenu*>(QStringLiteral("MacrosMenu"));
    ASSERT_TRUE(macros);
    EXPECT_TRUE(macros->actions().contains(clb));
    EXPECT_FALSE(macros->actions().contains(Act("MacroClbSetAct")));
    // Available with a phrase, and its commands insert there.
    M->SelectItem(Folder);
    EXPECT_FALSE(clb->isEnabled());
    M->SelectItem(Other);
    EXPECT_TRUE(clb->isEnabled());
    QTextEdit* memo = PhraseFrame()->RichMemo;
    QTextCursor c = memo->textCursor();
    c.movePosition(QTextCursor::End);
    memo->setTextCursor(c);
    Act("MacroClbSetAct")->trigger();
    EXPECT_EQ(memo->toPlainText(), "plain{#setclipboard}");
}

TEST_F(TEditorActionsFixture, RightsOfTheSelectedFolderAreSetFromTheWindow)
{
    struct TAnswering : phrfile_test::RecordingDialogs {};
    auto dialogs = std::make_shared<TAnswering>();
    const auto old = SetVekDialogBackend(dialogs);
    M->SelectItem(Phrase);
    EXPECT_FALSE(Act("PrivateMeAct")->isEnabled()) << "a phrase has no rights of its own";
    M->SelectItem(Folder);
    ASSERT_TRUE(Act("PrivateMeAct")->isEnabled());
    Act("PrivateMeAct")->trigger();
    EXPECT_EQ(Folder->Permissions()->WriteUsers(), "anna");
    Act("PrivateGroupAct")->trigger();
    EXPECT_EQ(Folder->Permissions()->WriteGroups(), "staff");
    EXPECT_TRUE(Folder->Permissions()->WriteUsers().isEmpty());
    Act("PrivateAllAct")->trigger();
    EXPECT_EQ(Folder->Permissions()->WriteUsers(), "*");
    EXPECT_TRUE(dialogs->Boxes.empty()) << "no subfolders: nothing to tell";
    SetVekDialogBackend(old);
}

TEST_F(TEditorActionsFixture, EntriesWithoutACommandStayOffAndSayWhy)
{
    const QString none = FTLanguage().TranslateStr(3509);
    for (TCustomVekData* item : {static_cast<TCustomVekData*>(Phrase), static_cast<TCustomVekData*>(Snippet),
                                 static_cast<TCustomVekData*>(Folder)}) {
        M->SelectItem(item);
        for (const char* n :
             {"HTMLAct", "SourceAct", "CommentAct", "UncommentAct", "ImportFileAct", "ImpWizAct", "WordAct"}) {
            EXPECT_FALSE(Act(n)->isEnabled()) << n;
            EXPECT_EQ(Act(n)->toolTip(), none) << n;
        }
        // The word processor phrase is made by Writer: its tooltip is its name.
        EXPECT_EQ(Act("NewDocPhraseAct")->toolTip(), Act("NewDocPhraseAct")->text().remove(u'&'));
    }
}

// The manager tells the log once which commands have no function of their own, and
// never that word processor phrases are missing: New > Word Processor Phrase works.
TEST(ManagerEditorLog, TheLogNamesTheCommandsWithoutAFunctionAndNothingElse)
{
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TvekMWnd4 W;
    QStringList log;
    W.LogTap = [&log](const QString& Text, int) { log << Text; };
    TManagerWindow m;
    m.AttachPhraseData(&W);
    m.AttachPhraseData(nullptr);
    m.AttachPhraseData(&W);
    m.AttachPhraseData(nullptr);
    const QStringList told = log.filter(QStringLiteral("without a function"));
    ASSERT_EQ(told.size(), 1) << log.join(u'\n').toStdString();
    for (const char* name : {"Convert with the Word Processor", "Convert to HTML", "HTML Source", "Import Wizard"})
        EXPECT_TRUE(told.first().contains(QLatin1String(name))) << name;
    EXPECT_FALSE(told.first().contains(QStringLiteral("Word Processor Phrase")));
    EXPECT_TRUE(log.filter(QStringLiteral("not available"), Qt::CaseInsensitive).isEmpty()) << log.join(u'\n').toStdString();
}

// The manager with a phrase's macro command highlighted and the Macros menu's clipboard
// submenu open (rendered only with QUILLET_SCREENSHOT_DIR, under a real X server).
TEST_F(TEditorActionsFixture, ScreenshotOfTheClipboardSubmenu)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR is not set";
    M->resize(860, 480);
    M->move(0, 0);
    M->findChild<QTreeView*>(QStringLiteral("PhraseTree"))->expandAll();
    M->SelectItem(Phrase);
    M->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(M.get()));
    auto* macros = M->findChild<QMenu*>(QStringLiteral("MacrosMenu"));
    M->menuBar()->setActiveAction(macros->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(macros));
    QMenu* clb = Act("MacroClbAct")->menu();
    macros->setActiveAction(Act("MacroClbAct"));
    clb->popup(macros->mapToGlobal(macros->actionGeometry(Act("MacroClbAct")).topRight()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(clb));
    QTest::qWait(300);
    const QRect area = M->frameGeometry()
                           .united(macros->geometry())
                           .united(clb->geometry())
                           .intersected(QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(QGuiApplication::primaryScreen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .save(QDir(dir).filePath(QStringLiteral("manager-macro-clipboard-menu.png"))));
    clb->close();
    macros->close();
}
