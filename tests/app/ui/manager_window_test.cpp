// The phrase manager window offscreen: its actions and menus, the tree's keys, the
// focus rules that save and load the editor frames, renaming in place, and the states
// of the actions as the focus moves.

#include "../../model/ModelTestSupport.h"
#include "../../model/phrfile_util.h"
#include "../ItemDialogsFake.h"

#include "app/ManagerActions.h"
#include "app/PhraseTreeModel.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/TreeIcons.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/FileFrames.h"
#include "core/FTLanguage.h"
#include "core/ui/LogViewForm.h"
#include "model/FilePassword.h"
#include "model/MainFileServices.h"
#include "input/MainWnd.h"
#include "model/VekPermissions.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include "QuilletTestPaths.h"

namespace manager_window_test {

// A phrase page that records what the window asks of it.
class TRecordingFrame : public TVekFrame {
public:
    bool Accepts(const TCustomVekData* Data) const override { return Data && Data->DataType() == VekDataTypes::Phrase; }
    void LoadData(TCustomVekData* Data, TVekUpdateType LoadType) override
    {
        Loads.append({Data, LoadType});
        TVekFrame::LoadData(Data, LoadType);
    }
    QList<QPair<TCustomVekData*, int>> Loads;
    QList<TCustomVekData*> Saves;

protected:
    void SaveFields() override { Saves.append(curData); }
};

// Answers every message box with Answer and counts them.
class TAnsweringDialogs : public phrfile_test::RecordingDialogs {
public:
    int Answer = mrYes;
    int Asked = 0;
    int ShowMessageBox(const QString&, const QString&, int) override
    {
        ++Asked;
        return Answer;
    }
};

struct TManagerFixture : ::testing::Test {
    TTestLibrary Lib;
    TvekMWnd4 W;
    TCustomVekFolder* Box = nullptr;
    TCustomVekFolder* Other = nullptr;
    QList<TVekPhrase*> P;
    std::unique_ptr<TManagerWindow> M;
    QTreeView* Tree = nullptr;
    TRecordingFrame* Frame = nullptr;

    TManagerFixture()
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        Box = Lib.Folder(Lib.File, QStringLiteral("box"));
        for (int i = 1; i <= 10; ++i)
            P.append(Lib.Phrase(Box, QStringLiteral("p%1").arg(i)));
        Other = Lib.Folder(Lib.File, QStringLiteral("other"));
        Lib.Phrase(Other, QStringLiteral("inner"));
        W.PhraseData = &Lib.Main;
        M = std::make_unique<TManagerWindow>();
        Frame = new TRecordingFrame;
        M->RegisterEditorFrame(VekDataTypes::Phrase, Frame);
        M->AttachPhraseData(&W);
        M->TranslateTexts(QString());
        M->resize(900, 600);
        M->show();
        Tree = M->findChild<QTreeView*>(QStringLiteral("PhraseTree"));
        // The modifier state of earlier tests' key clicks is left behind: a plain key
        // clears it (commands such as moving read it as the user holds it).
        QTest::keyClick(Tree, Qt::Key_F24);
    }
    ~TManagerFixture() override { M.reset(); }

    QModelIndex Node(TCustomVekData* Item) const
    {
        return static_cast<TPhraseTreeModel*>(Tree->model())->IndexOf(Item);
    }
    void Focus(TCustomVekData* Item)
    {
        M->SelectItem(Item);
        ASSERT_EQ(M->LastSelected, Item);
    }
    QList<TCustomVekData*> Selected() const { return M->SelectedItems(); }
    void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier) { QTest::keyClick(Tree, Qt::Key(K), Mods); }
};

} // namespace manager_window_test
using namespace manager_window_test;

TEST_F(TManagerFixture, EveryActionIsFoundByItsNameInTheMenusAndTheToolbarHoldsTheRibbonCommands)
{
    int pending = 0;
    for (const TManagerActionDef& d : ManagerActionDefs()) {
        auto* a = M->findChild<QAction*>(QLatin1String(d.Name));
        ASSERT_NE(a, nullptr) << d.Name;
        EXPECT_FALSE(a->text().isEmpty()) << d.Name;
        EXPECT_FALSE(a->associatedObjects().isEmpty()) << d.Name << " is in no menu";
        if (d.PendingText) {
            ++pending;
            EXPECT_FALSE(a->isEnabled()) << d.Name;
            EXPECT_FALSE(a->toolTip().isEmpty()) << d.Name << " does not say why it is off";
        }
    }
    EXPECT_GT(pending, 0);
    auto* bar = M->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    int commands = 0;
    for (QAction* a : bar->actions())
        commands += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(commands, 24);
    EXPECT_EQ(M->menuBar()->actions().size(), 7);
    // The toolbar's macro group shows once macros were used; the menu has them always.
    auto* dateTool = bar->findChild<QAction*>(QStringLiteral("MacroDateActTool"));
    ASSERT_NE(dateTool, nullptr);
    EXPECT_FALSE(dateTool->isVisible());
    EXPECT_TRUE(M->Action(QStringLiteral("MacroDateAct"))->isVisible());
    EXPECT_EQ(M->FindControl({QStringLiteral("UpAct")}), QStringLiteral("UpAct"));
    EXPECT_EQ(M->FindControl({QStringLiteral("PhraseTree")}), QStringLiteral("PhraseTree"));
}

TEST_F(TManagerFixture, ShiftKeysExtendTheSiblingRunAndPageStepsStopAtTheLastSibling)
{
    Focus(P[2]);
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<TCustomVekData*>(P.begin() + 2, P.end()));
    EXPECT_EQ(TPhraseTreeModel::ItemAt(Tree->currentIndex()), P[9]);
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<TCustomVekData*>(P.begin(), P.begin() + 3));
    EXPECT_EQ(TPhraseTreeModel::ItemAt(Tree->currentIndex()), P[0]);
    // Down at the last sibling and Up at the first do not leave the run.
    Focus(P[9]);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<TCustomVekData*>{P[9]});
    Focus(P[0]);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<TCustomVekData*>{P[0]});
    // A page down in a folder shorter than a page ends at its last sibling; a page up
    // from there comes back to the first.
    Key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(Selected().size(), 10);
    EXPECT_EQ(TPhraseTreeModel::ItemAt(Tree->currentIndex()), P[9]);
    Key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(TPhraseTreeModel::ItemAt(Tree->currentIndex()), P[0]);
    EXPECT_EQ(Selected(), QList<TCustomVekData*>{P[0]});
}

TEST_F(TManagerFixture, HomeEndRightAndTheExpandKeysMoveTheFocus)
{
    Focus(P[4]);
    Key(Qt::Key_End);
    EXPECT_EQ(M->LastSelected, P[9]);
    Key(Qt::Key_Home);
    EXPECT_EQ(M->LastSelected, P[0]);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(M->LastSelected, Lib.File);
    // Right on a node without children jumps to the next sibling that has some.
    Focus(Box);
    Tree->collapse(Node(Box));
    Focus(P[9]);
    Tree->collapse(Node(Box));
    Focus(Box);
    Key(Qt::Key_Right);
    EXPECT_TRUE(Tree->isExpanded(Node(Box)));
    Focus(P[3]);
    Key(Qt::Key_Right);
    EXPECT_EQ(M->LastSelected, P[3]); // no following sibling has children
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Tree->isExpanded(Node(Other)));
    Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Tree->isExpanded(Node(Box)));
    EXPECT_FALSE(Tree->isExpanded(Node(Lib.File)));
    EXPECT_EQ(M->LastSelected, Lib.File);
    // Right without a focused node does nothing.
    Tree->selectionModel()->clearCurrentIndex();
    Key(Qt::Key_Right);
}

TEST_F(TManagerFixture, DeleteAndTheClipboardKeysRunTheirActions)
{
    Focus(P[1]);
    // Deleting is declined at its question, so the phrase stays for the other keys.
    TFakeItemDialogs declining;
    declining.Notices = {mrNo};
    M->ItemCommands()->SetDialogs(&declining);
    QStringList ran;
    for (const char* name : {"DelAct", "CopyNodeAct", "CutNodeAct", "PasteNodeAct"}) {
        QAction* a = M->Action(QLatin1String(name));
        a->setEnabled(true); // the keys reach the actions
        QObject::connect(a, &QAction::triggered, [&ran, name] { ran.append(QLatin1String(name)); });
    }
    Key(Qt::Key_Delete);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("DelAct"), QStringLiteral("CopyNodeAct"), QStringLiteral("CutNodeAct"),
                                QStringLiteral("PasteNodeAct")}));
    // A disabled command is not run by its key.
    M->Action(QStringLiteral("DelAct"))->setEnabled(false);
    Key(Qt::Key_Delete);
    EXPECT_EQ(ran.size(), 4);
    EXPECT_EQ(declining.Asked, QStringList{QStringLiteral("notice:1")});
    EXPECT_EQ(P[1]->ParentData(), Box);
    M->ItemCommands()->SetDialogs(nullptr);
}

TEST_F(TManagerFixture, AFocusChangeSavesTheFrameLeftAndLoadsTheNewItemOnce)
{
    Focus(P[0]);
    ASSERT_EQ(Frame->Loads.size(), 1);
    EXPECT_EQ(Frame->curData, P[0]);
    Key(Qt::Key_Down);
    EXPECT_EQ(M->LastSelected, P[1]);
    EXPECT_EQ(Frame->Saves, QList<TCustomVekData*>{P[0]});
    EXPECT_EQ(Frame->Loads.last(), (QPair<TCustomVekData*, int>{P[1], VekUpdateTypes::All}));
    // The node already shown: nothing is saved or loaded again.
    M->ProcessFocusChange(Tree);
    EXPECT_EQ(Frame->Loads.size(), 2);
    EXPECT_EQ(Frame->Saves.size(), 1);
    // A folder shows the folder page, the phrase page lets go of its item.
    Focus(Box);
    EXPECT_EQ(M->LastVisibleData(), VekDataTypes::Folder);
    EXPECT_EQ(Frame->curData, nullptr);
    EXPECT_EQ(M->Frames()->currentWidget(), M->EditorFrame(VekDataTypes::Folder));
}

TEST_F(TManagerFixture, AnItemWhoseRowIsLockedByAnotherUserLoadsNothing)
{
    TFakeSQLStore store;
    Lib.File->fFileType = VekFileTypes::SQLServer;
    Lib.File->SQL = &store;
    P[5]->SetID(7);
    Focus(P[0]);
    const TActionStates before = ComputeActionStates(M->ActionContext());
    store.LockAnswer = TSQLLockResult::Busy;
    M->SelectItem(P[5]);
    EXPECT_EQ(M->LastSelected, P[5]);
    EXPECT_EQ(Frame->Loads.size(), 1);
    EXPECT_TRUE(P[5]->FailedToLock());
    Lib.File->SQL = nullptr;
    Lib.File->fFileType = VekFileTypes::Local;
    Q_UNUSED(before);
}

TEST_F(TManagerFixture, RenamingSetsTheDescriptionAndReloadsTheFrame)
{
    auto dialogs = std::make_shared<TAnsweringDialogs>();
    const auto old = SetVekDialogBackend(dialogs);
    Focus(P[0]);
    Tree->model()->setData(Node(P[0]), QStringLiteral("hello"));
    EXPECT_EQ(P[0]->Description(), QStringLiteral("hello"));
    EXPECT_EQ(Frame->Loads.last(), (QPair<TCustomVekData*, int>{P[0], VekUpdateTypes::Description}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Box->FirstChild(), P[0]);

    // "--" turns the phrase into a separator at its place.
    Focus(P[1]);
    Tree->model()->setData(Node(P[1]), QStringLiteral("--"));
    QCoreApplication::processEvents();
    TCustomVekData* second = Box->FirstChild()->NextData();
    EXPECT_EQ(second->DataType(), VekDataTypes::Separator);
    EXPECT_EQ(second->NextData(), P[2]);

    // A number asks, and Yes makes a variable with that value.
    Focus(P[2]);
    Tree->model()->setData(Node(P[2]), QStringLiteral("42"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->Asked, 1);
    auto* var = dynamic_cast<TVekVariable*>(second->NextData());
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->Value(), 42);
    EXPECT_EQ(var->NextData(), P[3]);
    EXPECT_EQ(M->LastSelected, var);
    // No keeps the phrase with its new name.
    dialogs->Answer = mrNo;
    Focus(P[3]);
    Tree->model()->setData(Node(P[3]), QStringLiteral("7"));
    QCoreApplication::processEvents();
    EXPECT_EQ(P[3]->Description(), QStringLiteral("7"));
    SetVekDialogBackend(old);
}

TEST_F(TManagerFixture, ARenameCannotStartInAReadOnlyFileAndAFreedItemClosesItsEditor)
{
    Focus(P[0]);
    Tree->edit(Node(P[0]));
    auto* editor = Tree->findChild<QLineEdit*>(QStringLiteral("RenameEdit"));
    ASSERT_NE(editor, nullptr);
    // The Delete key edits text while the editor is open.
    EXPECT_FALSE(M->Action(QStringLiteral("DelAct"))->isEnabled());
    Box->DeleteChild(P[0]);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(M->LastSelected, nullptr);
    EXPECT_EQ(Frame->curData, nullptr);
    EXPECT_EQ(Tree->findChild<QLineEdit*>(QStringLiteral("RenameEdit")), nullptr);

    Lib.File->SetReadOnly(true);
    Focus(P[1]);
    EXPECT_FALSE(Tree->model()->flags(Node(P[1])) & Qt::ItemIsEditable);
    Tree->edit(Node(P[1]));
    EXPECT_EQ(Tree->findChild<QLineEdit*>(QStringLiteral("RenameEdit")), nullptr);
    EXPECT_FALSE(M->Action(QStringLiteral("DuplicateAct"))->isEnabled());
}

TEST_F(TManagerFixture, ASelectionNeverSpansTwoLevels)
{
    Focus(P[0]);
    QItemSelectionModel* sel = Tree->selectionModel();
    sel->select(Node(Other), QItemSelectionModel::Select);
    EXPECT_EQ(Selected(), QList<TCustomVekData*>{P[0]});
    sel->setCurrentIndex(Node(Other), QItemSelectionModel::Select);
    EXPECT_EQ(Selected(), QList<TCustomVekData*>{Other});
}

TEST_F(TManagerFixture, ActionStatesFollowTheFocus)
{
    Focus(Box);
    EXPECT_TRUE(M->Action(QStringLiteral("ActiveAct"))->isEnabled());
    EXPECT_TRUE(M->Action(QStringLiteral("ActiveAct"))->isChecked());
    EXPECT_FALSE(M->Action(QStringLiteral("UpAct"))->isEnabled());
    EXPECT_TRUE(M->Action(QStringLiteral("DownAct"))->isEnabled());
    M->Action(QStringLiteral("ActiveAct"))->trigger();
    EXPECT_FALSE(Box->Active());
    EXPECT_FALSE(M->Action(QStringLiteral("ActiveAct"))->isChecked());
    Focus(Lib.File);
    EXPECT_FALSE(M->Action(QStringLiteral("DelAct"))->isVisible());
    EXPECT_FALSE(M->Action(QStringLiteral("DuplicateAct"))->isVisible());
    // Moving down and up, and the last item going first.
    Focus(P[9]);
    M->Action(QStringLiteral("UpAct"))->trigger();
    EXPECT_EQ(P[9]->NextData(), P[8]);
    EXPECT_TRUE(M->Action(QStringLiteral("DownAct"))->isEnabled());
    M->Action(QStringLiteral("DownAct"))->trigger();
    EXPECT_EQ(Box->LastChild(), P[9]);
    EXPECT_EQ(M->LastSelected, P[9]);
    EXPECT_FALSE(M->Action(QStringLiteral("DownAct"))->isEnabled());
    // The list view offers no moves; back in the tree, without an item focused in the
    // list, the first node is shown.
    M->SetViewMode(tvmList);
    EXPECT_FALSE(M->Action(QStringLiteral("UpAct"))->isEnabled());
    M->SetViewMode(tvmNormal);
    EXPECT_EQ(M->LastSelected, Lib.File);
}

TEST_F(TManagerFixture, TheTreesItemsAreReadableThroughAccessibility)
{
    P[0]->SetHotkey(0x400 | 'K');
    Focus(P[5]);
    Tree->expandAll();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(Tree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    QStringList names;
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface* item = tree->child(i))
            names.append(item->text(QAccessible::Name));
    for (const QString& name : {QStringLiteral("file"), QStringLiteral("box"), QStringLiteral("p6"), QStringLiteral("inner")})
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_TRUE(names.contains(TreeNodeCaption(P[0], false)));
}

// The Sort menu sorts by description, by autotext or by text, alphabetically or by
// length, either way; each entry from the menu as the user picks it.
TEST_F(TManagerFixture, EachSortEntryOrdersTheFolderByItsFieldAndMode)
{
    TCustomVekFolder* s = Lib.Folder(Lib.File, QStringLiteral("sorted"));
    const auto phrase = [&](const char* Desc, const char* Autotext, const char* Text) {
        TVekPhrase* p = Lib.Phrase(s, QLatin1String(Desc), QLatin1String(Autotext));
        p->SetData(QLatin1String(Text), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        return p;
    };
    TVekPhrase* a = phrase("b", "cc", "zz");
    TVekPhrase* b = phrase("aaa", "a", "yyyy");
    TVekPhrase* c = phrase("cc", "bbb", "x");
    const QMap<TCustomVekData*, QString> names{{a, "A"}, {b, "B"}, {c, "C"}};
    const struct {
        const char* Entry;
        const char* Order;
    } cases[] = {
        {"SortAscAct", "BAC"},           {"SortDescAct", "CAB"},
        {"SortLenAscItem", "ACB"},       {"SortLenDescItem", "BCA"},
        {"SortAutotextAscItem", "BCA"},  {"SortAutotextDescItem", "ACB"},
        {"SortAutotextLenAscItem", "BAC"}, {"SortAutotextLenDescItem", "CAB"},
        {"SortTextAscItem", "CBA"},      {"SortTextDescItem", "ABC"},
        {"SortTextLenAscItem", "CAB"},   {"SortTextLenDescItem", "BAC"},
    };
    QMenu* sortMenu = M->findChild<QMenu*>(QStringLiteral("SortMenu"));
    ASSERT_TRUE(sortMenu);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Entry);
        Focus(a);
        auto* entry = M->findChild<QAction*>(QLatin1String(k.Entry));
        ASSERT_TRUE(entry);
        EXPECT_FALSE(entry->text().isEmpty());
        ASSERT_TRUE(entry->isEnabled());
        // The entry sits in the Sort menu or one of its two submenus.
        QMenu* in = qobject_cast<QMenu*>(entry->associatedObjects().value(0));
        ASSERT_TRUE(in);
        EXPECT_TRUE(in == sortMenu || in->menuAction()->associatedObjects().contains(sortMenu));
        entry->trigger();
        QString order;
        for (TCustomVekData* i = s->FirstChild(); i; i = i->NextData())
            order += names.value(i);
        EXPECT_EQ(order, QLatin1String(k.Order));
    }
    // A single phrase in its folder cannot be sorted: the entries are off.
    Focus(Other->FirstChild());
    EXPECT_FALSE(M->findChild<QAction*>(QStringLiteral("SortTextLenAscItem"))->isEnabled());
}

// A phrase file on show names its kind and location in the status line.
TEST_F(TManagerFixture, TheStatusLineOfAPhraseFileNamesItsKindAndLocation)
{
    Lib.File->fLocalLocation = QStringLiteral("/home/anna/phrases.phr");
    Focus(Lib.File);
    auto* status = M->findChild<QLabel*>(QStringLiteral("StatusLbl"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("  Phrase file: ") + Lib.File->GetCurrentFile(false));
    EXPECT_TRUE(status->text().endsWith(QStringLiteral("phrases.phr"))) << status->text().toStdString();
}

// The Help menu opens the log viewer again after it was closed.
TEST_F(TManagerFixture, TheHelpMenusLogEntryOpensTheLogViewer)
{
    TLogForm log;
    ASSERT_FALSE(log.isVisible());
    QAction* entry = M->Action(QStringLiteral("LogAct"));
    ASSERT_TRUE(entry);
    auto* help = M->findChild<QMenu*>(QStringLiteral("HelpMenu"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->actions().contains(entry));
    EXPECT_EQ(entry->text(), QStringLiteral("&Log Viewer"));
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(log.isVisible());
    log.close();
    entry->trigger();
    EXPECT_TRUE(log.isVisible());
}

// The tree keeps nothing per item while the window has never been open, is built when
// it opens, and is let go once the window has been hidden a while: opened again it
// shows the items made meanwhile and the item that was on show.
TEST(ManagerWindowAlone, TheTreeIsBuiltWhenTheWindowOpensAndLetGoWhileItIsHidden)
{
    TTestLibrary lib;
    TCustomVekFolder* folder = lib.Folder(lib.File, QStringLiteral("Mail"));
    TVekPhrase* kept = lib.Phrase(folder, QStringLiteral("Greeting"), QStringLiteral("hi"));
    TvekMWnd4 w;
    w.PhraseData = &lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.TranslateTexts(QString());
    auto* tree = m.findChild<QTreeView*>(QStringLiteral("PhraseTree"));
    auto* release = m.findChild<QTimer*>(QStringLiteral("TreeReleaseTimer"));
    ASSERT_TRUE(tree && release);
    EXPECT_FALSE(m.TreeHeld());
    EXPECT_EQ(tree->model()->rowCount(), 0);
    EXPECT_EQ(lib.Main.ParentTree(), nullptr);

    m.ShowItem(kept);
    ASSERT_TRUE(m.TreeHeld());
    EXPECT_NE(lib.Main.ParentTree(), nullptr);
    EXPECT_EQ(TPhraseTreeModel::ItemAt(tree->currentIndex()), kept);

    m.HideMain();
    EXPECT_TRUE(release->isActive());
    EXPECT_EQ(release->interval(), TManagerWindow::TreeReleaseMs);
    m.ReleaseTree();
    EXPECT_FALSE(m.TreeHeld());
    EXPECT_EQ(tree->model()->rowCount(), 0);
    EXPECT_EQ(lib.Main.ParentTree(), nullptr);
    TVekPhrase* made = lib.Phrase(folder, QStringLiteral("Farewell"), QStringLiteral("bye"));

    m.OpenMain();
    EXPECT_TRUE(m.TreeHeld());
    EXPECT_FALSE(release->isActive());
    EXPECT_EQ(TPhraseTreeModel::ItemAt(tree->currentIndex()), kept);
    auto* model = static_cast<TPhraseTreeModel*>(tree->model());
    EXPECT_TRUE(model->IndexOf(made).isValid());
    EXPECT_EQ(model->IndexOf(made).parent(), model->IndexOf(folder));
    // Shown, the window keeps its tree.
    m.ReleaseTree();
    EXPECT_TRUE(m.TreeHeld());
    m.AttachPhraseData(nullptr);
    EXPECT_EQ(lib.Main.ParentTree(), nullptr);
}

// An item the program selects while the tree is let go (an import) is selected and
// expanded when the window next shows its tree; one while the tree is up at once. An
// item deleted meanwhile is passed over.
TEST(ManagerWindowAlone, AnItemSelectedWhileTheTreeIsLetGoIsSelectedWhenItShows)
{
    TTestLibrary lib;
    TCustomVekFolder* mail = lib.Folder(lib.File, QStringLiteral("Mail"));
    TVekPhrase* greeting = lib.Phrase(mail, QStringLiteral("Greeting"), QStringLiteral("hi"));
    TCustomVekFolder* imported = lib.Folder(lib.File, QStringLiteral("Imported"));
    lib.Folder(imported, QStringLiteral("Inside"));
    TvekMWnd4 w;
    w.PhraseData = &lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.TranslateTexts(QString());
    auto* tree = m.findChild<QTreeView*>(QStringLiteral("PhraseTree"));
    m.ShowItem(greeting);
    m.HideMain();
    m.ReleaseTree();
    ASSERT_FALSE(m.TreeHeld());

    TManagerWindow::SelectWhenShown(imported);
    EXPECT_EQ(m.LastSelected, greeting);
    m.OpenMain();
    EXPECT_EQ(TPhraseTreeModel::ItemAt(tree->currentIndex()), imported);
    EXPECT_EQ(m.LastSelected, imported);
    auto* model = static_cast<TPhraseTreeModel*>(tree->model());
    EXPECT_TRUE(tree->isExpanded(model->IndexOf(imported)));

    // Up: at once.
    TManagerWindow::SelectWhenShown(mail);
    EXPECT_EQ(m.LastSelected, mail);
    EXPECT_TRUE(tree->isExpanded(model->IndexOf(mail)));

    // Deleted before the window shows again: the selection stays where it was.
    m.HideMain();
    m.ReleaseTree();
    TCustomVekFolder* gone = lib.Folder(lib.File, QStringLiteral("Gone"));
    TManagerWindow::SelectWhenShown(gone);
    gone->Delete(false);
    m.OpenMain();
    EXPECT_EQ(m.LastSelected, mail);
    m.AttachPhraseData(nullptr);
}

TEST(ManagerWindowAlone, AnEmptyLibraryAndNoDataAreShownWithoutAnItem)
{
    TTestLibrary lib;
    lib.Main.DeleteChild(lib.File);
    TvekMWnd4 w;
    w.PhraseData = &lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.TranslateTexts(QString());
    m.OpenMain();
    EXPECT_EQ(m.LastSelected, nullptr);
    EXPECT_FALSE(m.Action(QStringLiteral("UpAct"))->isEnabled());
    QTest::keyClick(m.findChild<QTreeView*>(QStringLiteral("PhraseTree")), Qt::Key_Right);
    QTest::keyClick(m.findChild<QTreeView*>(QStringLiteral("PhraseTree")), Qt::Key_End, Qt::ShiftModifier);
    m.AttachPhraseData(nullptr);
    EXPECT_EQ(lib.Main.ParentTree(), nullptr);
}

TEST(FileFrames, FolderAndFileFramesLoadAndSaveTheirTriggerOptions)
{
    TTestLibrary lib;
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    f->SetAutotext(QStringLiteral("ff"));
    SetSimpleTriggerEntry(f, 1);
    TFolderFrame folder;
    folder.LoadData(f, VekUpdateTypes::All);
    auto* combo = folder.findChild<QComboBox*>(QStringLiteral("SimpleCombo"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(folder.findChild<QLineEdit*>(QStringLiteral("AbbrevEdit"))->text(), QStringLiteral("ff"));
    combo->setCurrentIndex(2);
    folder.SaveData();
    EXPECT_FALSE(f->AutoPaste());
    // Case-sensitive options show no entry and survive a save.
    f->SetCaseSensitive(true);
    folder.LoadData(f, VekUpdateTypes::All);
    EXPECT_EQ(combo->currentIndex(), -1);
    folder.SaveData();
    EXPECT_TRUE(f->CaseSensitive());
    EXPECT_EQ(f->RightAutoCharsMode(), AutotextCharsModes::None);
    // The file frame shows the description and does not let it be edited; it takes no folder.
    TFileFrame file;
    file.LoadData(lib.File, VekUpdateTypes::All);
    EXPECT_FALSE(file.findChild<QLineEdit*>(QStringLiteral("DescEdit"))->isEnabled());
    EXPECT_EQ(file.findChild<QLineEdit*>(QStringLiteral("DescEdit"))->text(), QStringLiteral("file"));
    file.LoadData(f, VekUpdateTypes::All);
    EXPECT_EQ(file.curData, lib.File);
    // The separator page keeps its item and saves nothing.
    TSepFrame sep;
    TCustomVekData* s = f->Add(VekDataTypes::Separator, QStringLiteral("-"), QString(), true);
    sep.LoadData(s, VekUpdateTypes::All);
    EXPECT_EQ(sep.curData, s);
    EXPECT_TRUE(sep.KeepsItemOnDetach());
}

// The README's picture of the manager on a small library: run by scripts/screenshots.sh
// on Xvfb, skipped elsewhere.
// Every state of a phrase file, a folder and a phrase shows its own picture in the tree:
// the rows below differ only in their items' states (their names are all the same).
TEST(ManagerTreePictures, EachStateOfAnItemPaintsItsOwnPicture)
{
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TTestLibrary lib;
    const QString name = QStringLiteral("x");
    lib.File->SetDescription(name);
    const auto file = [&] {
        return static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, name, QString(), false));
    };
    struct TRow {
        TCustomVekData* Item;
        TNodeState State;
    };
    QList<TRow> files{{lib.File, TNodeState::Plain}};
    TCustomVekFile* f = file();
    f->fCacheLoaded = true;
    files.append({f, TNodeState::CacheCopy});
    f = file();
    f->SetActive(false);
    files.append({f, TNodeState::Inactive});
    TCustomVekFile* busy = file();
    files.append({busy, TNodeState::Busy});
    f = file();
    f->fPwd = QStringLiteral("secret");
    f->fPwdOnStart = true;
    files.append({f, TNodeState::Password});
    TCustomVekFile* readOnly = file();
    TCustomVekFile* blocked = file();
    blocked->SetBlockWrite(5);
    files.append({blocked, TNodeState::Blocked});
    // Folders and phrases: plain ones in the first file, the rest by their own state or
    // their file's.
    QList<TRow> folders{{lib.Folder(lib.File, name), TNodeState::Plain}};
    // Restricted: only some users may change it.
    TCustomVekFolder* folder = lib.Folder(lib.File, name);
    folder->Permissions()->SetWriteUsers(QStringLiteral("anna"));
    folder->Permissions()->SetWriteGroups(QString());
    folder->Permissions()->SetWriteDomains(QString());
    folders.append({folder, TNodeState::Restricted});
    folder = lib.Folder(lib.File, name);
    folder->SetActive(false);
    folders.append({folder, TNodeState::Inactive});
    // A file whose lock failed shows its folders and phrases busy.
    TCustomVekFile* locked = file();
    folders.append({lib.Folder(locked, name), TNodeState::Busy});
    QList<TRow> phrases{{lib.Phrase(lib.File, name), TNodeState::Plain}};
    phrases.append({lib.Phrase(locked, name), TNodeState::Busy});
    folders.append({lib.Folder(readOnly, name), TNodeState::ReadOnly});
    phrases.append({lib.Phrase(readOnly, name), TNodeState::ReadOnly});
    readOnly->SetReadOnly(true);
    files.append({readOnly, TNodeState::ReadOnly});
    busy->fBusy = true;
    locked->SetFailedToLock(true);

    TvekMWnd4 w;
    w.PhraseData = &lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.resize(900, 900);
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    auto* tree = m.findChild<QTreeView*>(QStringLiteral("PhraseTree"));
    auto* model = static_cast<TPhraseTreeModel*>(tree->model());
    for (const QList<TRow>* rows : {&files, &folders, &phrases})
        for (const TRow& r : *rows)
            if (r.Item->ParentData())
                tree->expand(model->IndexOf(r.Item->ParentData()));
    tree->selectionModel()->clear();
    tree->setCurrentIndex(QModelIndex());
    tree->clearFocus();
    const QImage shot = tree->viewport()->grab().toImage();
    // The picture and a little of the (equal) caption at the row's left.
    const auto picture = [&](TCustomVekData* Item) {
        const QRect r = tree->visualRect(model->IndexOf(Item));
        return shot.copy(QRect(r.left(), r.top(), 24, r.height()) & shot.rect());
    };
    for (const QList<TRow>* rows : {&files, &folders, &phrases}) {
        QList<QImage> seen;
        for (const TRow& r : *rows) {
            SCOPED_TRACE(r.Item->DataType() * 100 + int(r.State));
            EXPECT_EQ(TreeNodeState(r.Item, TreeNodeImageIndex(r.Item, false)), r.State);
            const QImage p = picture(r.Item);
            ASSERT_FALSE(p.isNull());
            for (const QImage& other : seen)
                EXPECT_NE(p, other);
            seen.append(p);
        }
    }
    m.AttachPhraseData(nullptr);
}

TEST(ManagerScreenshot, TheManagerOnAFixtureLibrary)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR is not set";
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TTestLibrary lib;
    lib.File->SetDescription(QStringLiteral("My phrases"));
    TCustomVekFolder* letters = lib.Folder(lib.File, QStringLiteral("Letters"));
    lib.Phrase(letters, QStringLiteral("Kind regards"), QStringLiteral("kr"))->SetHotkey(0x400 | 0x200 | 'R');
    lib.Phrase(letters, QStringLiteral("Best wishes"), QStringLiteral("bw"));
    letters->Add(VekDataTypes::Separator, QStringLiteral("-"), QString(), true);
    TCustomVekFolder* replies = lib.Folder(letters, QStringLiteral("Replies"));
    lib.Phrase(replies, QStringLiteral("Thank you for your mail"), QStringLiteral("tym"));
    lib.Phrase(replies, QStringLiteral("I am out of the office"), QStringLiteral("ooo"))->SetHotkey(0x400 | 0x800 | 'O');
    lib.Phrase(lib.File, QStringLiteral("Address"), QStringLiteral("addr"));
    auto* counter = static_cast<TVekVariable*>(lib.File->Add(VekDataTypes::Variable, QStringLiteral("Invoice number"), QString(), true));
    counter->SetValue(1024);
    auto* team = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("Team phrases"), QString(), false));
    lib.Phrase(team, QStringLiteral("Opening hours"), QStringLiteral("oh"));
    team->SetReadOnly(true);
    lib.Main.Add(VekDataTypes::ExtendedFile, QStringLiteral("Clipboard"), QString(), false);
    TvekMWnd4 w;
    w.PhraseData = &lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.TranslateTexts(QString());
    m.SetCaption(QStringLiteral("Quillet"));
    m.resize(900, 560);
    m.OpenMain();
    m.findChild<QTreeView*>(QStringLiteral("PhraseTree"))->expandAll();
    m.SelectItem(letters);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    QTest::qWait(200);
    ASSERT_TRUE(m.grab().save(dir + QStringLiteral("/manager.png")));
    m.AttachPhraseData(nullptr);
}

// A phrase file whose folder is gone since it was last open comes back from the list of
// open files empty and unavailable: the manager shows it once beside the main file, whose
// folders show once each, also when the manager is opened again.
TEST(ManagerWindow, AFileWhoseLocationIsGoneShowsOnceAndEveryFolderOnce)
{
    using namespace phrfile_test;
    TempHome home;
    const QString list = Folders().DataFolder + OpenFilesListName;
    QDir().mkpath(home.Path("team"));
    {
        TVekMainFile main(nullptr, "anna", QString(), QString());
        main.SetDocumentsPath(home.Docs());
        main.LoadFromXML(QString());
        AddPhrase(AddFolder(main.MainFile(), "Alpha"), "a1", "alpha one", "aa1");
        AddFolder(main.MainFile(), "Beta");
        auto* team = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        ASSERT_EQ(team->SetLocation(home.Path("team/team.phr"), VekFileTypes::Local, true), slSet);
        AddFolder(team, "Gamma");
        ASSERT_TRUE(main.AcceptChanges(false, false));
        QString error;
        ASSERT_TRUE(SaveOpenFilesList(list, OpenFilesListText(main), &error)) << error.toStdString();
    }
    ASSERT_TRUE(QDir(home.Path("team")).removeRecursively());

    TVekMainFile main(nullptr, "anna", QString(), QString());
    main.SetDocumentsPath(home.Docs());
    TvekMWnd4 w;
    w.PhraseData = &main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    QString error;
    ASSERT_TRUE(LoadOpenFilesList(main, list, &error)) << error.toStdString();
    ASSERT_EQ(main.FilesCount(), 2);
    auto* tree = m.findChild<QTreeView*>(QStringLiteral("PhraseTree"));
    const auto rows = [&] {
        QStringList out;
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
                const QModelIndex i = tree->model()->index(r, 0, parent);
                out << QString(depth, u'.') + TPhraseTreeModel::ItemAt(i)->Description();
                walk(i, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return out;
    };
    const QString file = main.MainFile()->Description();
    const QStringList expected{file, QStringLiteral(".Alpha"), QStringLiteral("..a1"), QStringLiteral(".Beta"),
                               main.FileList.last()->Description()};
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        m.OpenMain();
        QCoreApplication::processEvents();
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(main.FileList.last()->BlockReason(), 12);
        m.HideMain();
        QCoreApplication::processEvents();
    }
    m.AttachPhraseData(nullptr);
}

// The tree with items in their states (cache copy, password, busy, read-only, inactive,
// restricted) and the status line of the item shown.
TEST(ManagerScreenshot, TheTreeShowsEachItemsState)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR is not set";
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TTestLibrary lib;
    lib.File->SetDescription(QStringLiteral("My phrases"));
    TCustomVekFolder* letters = lib.Folder(lib.File, QStringLiteral("Letters"));
    lib.Phrase(letters, QStringLiteral("Kind regards"), QStringLiteral("kr"));
    TCustomVekFolder* old = lib.Folder(lib.File, QStringLiteral("Old replies (inactive)"));
    lib.Phrase(old, QStringLiteral("Out of office"), QStringLiteral("ooo"));
    old->SetActive(false);
    TCustomVekFolder* team = lib.Folder(lib.File, QStringLiteral("Team only (restricted)"));
    team->Permissions()->SetWriteUsers(QStringLiteral("anna"));
    team->Permissions()->SetWriteGroups(QString());
    team->Permissions()->SetWriteDomains(QString());
    const auto file = [&](const char* Name) {
        return static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, QLatin1String(Name), QString(), false));
    };
    TCustomVekFile* secret = file("Contracts (password)");
    lib.Phrase(secret, QStringLiteral("Clause 1"), QStringLiteral("c1"));
    // Asked at start only: opening the manager asks nothing.
    secret->fPwd = QStringLiteral("x");
    secret->fPwdOnStart = true;
    TCustomVekFile* web = file("Web phrases (cache copy)");
    lib.Phrase(web, QStringLiteral("Opening hours"), QStringLiteral("oh"));
    web->fCacheLoaded = true;
    TCustomVekFile* shared = file("Shared phrases (busy)");
    lib.Phrase(shared, QStringLiteral("Address"), QStringLiteral("addr"));
    shared->fBusy = true;
    TCustomVekFile* fixed = file("Handbook (read-only)");
    lib.Phrase(fixed, QStringLiteral("Policy"), QStringLiteral("pol"));
    fixed->SetReadOnly(true);
    TvekMWnd4 w;
    w.PhraseData = &lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.TranslateTexts(QString());
    m.SetCaption(QStringLiteral("Quillet"));
    m.resize(900, 560);
    m.OpenMain();
    m.SelectItem(lib.File);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    QTest::qWait(200);
    m.findChild<QTreeView*>(QStringLiteral("PhraseTree"))->expandAll();
    QTest::qWait(200);
    ASSERT_TRUE(m.grab().save(dir + QStringLiteral("/manager-states.png")));
    m.AttachPhraseData(nullptr);
}

TEST_F(TManagerFixture, ImportAndExportActionsRunTheExchangeCommandOnTheFocusedItem)
{
    QStringList calls;
    TManagerWindow::ExchangeCommand() = [&](const QString& Name, TCustomVekData* Item) {
        calls.append(Name + u' ' + Item->Description());
        return true;
    };
    EXPECT_EQ(TManagerWindow::Instance(), M.get());
    Focus(Box);
    for (const char* name : {"CSVAct", "HTMLExpAct", "ExportXMLAct", "ExportAct", "ExportWordAct", "ImportAct",
                             "ImportWordAct", "ImportWordTextAct"}) {
        QAction* a = M->Action(QLatin1String(name));
        EXPECT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    EXPECT_EQ(calls, (QStringList{"CSVAct box", "HTMLExpAct box", "ExportXMLAct box", "ExportAct box", "ExportWordAct box",
                                  "ImportAct box", "ImportWordAct box", "ImportWordTextAct box"}));
    // A phrase is no folder: the exports are off.
    Focus(P[0]);
    EXPECT_FALSE(M->Action(QStringLiteral("CSVAct"))->isEnabled());
    TManagerWindow::ExchangeCommand() = nullptr;
}

// A phrase file whose password is asked "on opening main window" asks it when the
// manager opens: Cancel leaves the window closed, the right password opens it, and a
// file asked only at start lets the window open without a question.
TEST_F(TManagerFixture, OpeningTheManagerAsksThePasswordOfAFileThatAsksOnOpening)
{
    struct TCase {
        const char* What;
        bool OnStart, OnOpen;
        bool Accept;
        int Asked;
        bool Shown;
    };
    const TCase cases[] = {
        {"asked on opening, cancelled", false, true, false, 1, false},
        {"asked on opening, given", false, true, true, 1, true},
        {"asked at start only", true, false, false, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        M->hide();
        Lib.File->fPwd = EncodeFilePassword(QStringLiteral("Geheim 1"));
        Lib.File->fPwdOnStart = c.OnStart;
        Lib.File->fPwdOnOpen = c.OnOpen;
        int asked = 0;
        SetPasswordRetryDelay(0);
        SetPasswordPrompt([&](const TPasswordPromptRequest&) {
            ++asked;
            TPasswordPromptAnswer a;
            a.Accepted = c.Accept;
            a.Password = QStringLiteral("Geheim 1");
            return a;
        });
        M->OpenMain();
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(M->isVisible(), c.Shown);
    }
    SetPasswordPrompt(nullptr);
    SetPasswordRetryDelay(2000);
    Lib.File->fPwd.clear();
}
