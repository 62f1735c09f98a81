// The phrase tree's item model and the action rules of the manager, without widgets.

#include "../model/ModelTestSupport.h"

#include "app/ManagerActions.h"
#include "app/PhraseTreeModel.h"
#include "input/ExShortcuts.h"
#include "model/ExtendedFile.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace manager_tree_test {

QStringList Captions(const QAbstractItemModel& M, const QModelIndex& Parent = QModelIndex())
{
    QStringList r;
    for (int i = 0; i < M.rowCount(Parent); ++i)
        r.append(M.index(i, 0, Parent).data().toString());
    return r;
}

struct TTreeFixture : ::testing::Test {
    TTestLibrary Lib;
    TPhraseTreeModel Model;
    QAbstractItemModelTester Tester{&Model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    TTreeFixture() { Model.SetMainFile(&Lib.Main); }
};

} // namespace manager_tree_test
using namespace manager_tree_test;

TEST_F(TTreeFixture, ALoadIsShownInOneResetAndSingleChangesRowByRow)
{
    QSignalSpy inserted(&Model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&Model, &QAbstractItemModel::modelReset);
    Lib.Main.BeginUpdate();
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("letters"));
    for (int i = 0; i < 200; ++i)
        Lib.Phrase(f, QStringLiteral("p%1").arg(i));
    Lib.Main.EndUpdate();
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(resets.count(), 1);
    const QModelIndex fi = Model.IndexOf(f);
    ASSERT_TRUE(fi.isValid());
    EXPECT_EQ(Model.rowCount(fi), 200);
    EXPECT_EQ(Captions(Model), QStringList{QStringLiteral("file")});

    // Outside a bracket a new item, a move and a deletion each touch one row.
    TVekPhrase* late = Lib.Phrase(f, QStringLiteral("late"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(Model.IndexOf(late).row(), 200);
    f->Remove(late);
    f->InsertBefore(f->FirstChild(), late, false);
    EXPECT_EQ(Model.IndexOf(late).row(), 0);
    EXPECT_EQ(Model.index(1, 0, fi).data().toString(), QStringLiteral("p0"));
    QSignalSpy removed(&Model, &QAbstractItemModel::rowsRemoved);
    f->DeleteChild(late);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(Model.rowCount(fi), 200);
    EXPECT_EQ(resets.count(), 1);

    // Clearing a file inside its bracket: the nodes go in the one reset.
    Lib.File->Clear();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(Model.rowCount(Model.IndexOf(Lib.File)), 0);
    EXPECT_FALSE(Model.IndexOf(f).isValid());
}

TEST_F(TTreeFixture, CaptionsShowTheHotkeyExceptOnTheFocusedNode)
{
    TVekPhrase* p = Lib.Phrase(Lib.File, QStringLiteral("greeting"));
    TVekPhrase* plain = Lib.Phrase(Lib.File, QStringLiteral("plain"));
    const TExShortcut key = 0x400 | 'G';
    p->SetHotkey(key);
    const QString withKey = QStringLiteral("greeting (%1)").arg(HotkeyToText(key));
    EXPECT_EQ(Model.IndexOf(p).data().toString(), withKey);
    EXPECT_EQ(Model.IndexOf(plain).data().toString(), QStringLiteral("plain"));
    Model.SetFocusedItem(p);
    EXPECT_EQ(Model.IndexOf(p).data().toString(), QStringLiteral("greeting"));
    EXPECT_EQ(Model.IndexOf(p).data(Qt::EditRole).toString(), QStringLiteral("greeting"));
    Model.SetFocusedItem(plain);
    EXPECT_EQ(Model.IndexOf(p).data().toString(), withKey);
    // Screen readers read the same caption.
    EXPECT_EQ(Model.IndexOf(p).data(Qt::AccessibleTextRole).toString(), withKey);
}

TEST_F(TTreeFixture, HintsAppearFromFiftyItemsOn)
{
    Model.StateHint = [](TCustomVekData*) { return QStringLiteral("state"); };
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("box"));
    for (int i = 0; i < 47; ++i)
        Lib.Phrase(f, QStringLiteral("p%1").arg(i));
    // 49 items: the phrase file, the folder and its 47 phrases.
    ASSERT_EQ(Lib.Main.TotalCount(), 49);
    const QModelIndex p0 = Model.IndexOf(f->FirstChild());
    EXPECT_EQ(p0.data(Qt::ToolTipRole).toString(), QString());
    Lib.Phrase(f, QStringLiteral("p47"));
    const QString hint = p0.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(hint.startsWith(f->FirstChild()->GetDataPath(QStringLiteral(" \u00bb ")))) << hint.toStdString();
    EXPECT_TRUE(hint.endsWith(QStringLiteral("\nstate"))) << hint.toStdString();
}

TEST_F(TTreeFixture, AnItemFreedWhileShownLeavesNoRow)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("f"));
    TVekPhrase* a = Lib.Phrase(f, QStringLiteral("a"));
    Lib.Phrase(f, QStringLiteral("b"));
    QList<TCustomVekData*> gone;
    Model.OnNodeDeleting = [&gone](TCustomVekData* i) { gone.append(i); };
    Model.SetFocusedItem(a);
    const QPersistentModelIndex kept(Model.IndexOf(a));
    delete f->Remove(a);
    EXPECT_EQ(gone, QList<TCustomVekData*>{a});
    EXPECT_FALSE(kept.isValid());
    EXPECT_EQ(Captions(Model, Model.IndexOf(f)), QStringList{QStringLiteral("b")});
    // A whole folder freed: its node and every child's node go, each reported.
    gone.clear();
    Lib.File->DeleteChild(f);
    EXPECT_EQ(gone.size(), 2);
    EXPECT_EQ(Model.rowCount(Model.IndexOf(Lib.File)), 0);
}

TEST_F(TTreeFixture, AttachingToALoadedRootShowsItsItemsAndDetachingLetsGo)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("f"));
    Lib.Phrase(f, QStringLiteral("a"));
    TPhraseTreeModel second;
    second.SetMainFile(&Lib.Main);
    EXPECT_EQ(Lib.Main.ParentTree(), &second);
    EXPECT_EQ(Captions(second, second.IndexOf(f)), QStringList{QStringLiteral("a")});
    second.SetMainFile(nullptr);
    EXPECT_EQ(Lib.Main.ParentTree(), nullptr);
    EXPECT_EQ(second.rowCount(), 0);
}

// A large library keeps nodes only for the rows a view or the window reached; the rows
// of a folder nobody opened are counted from the data model, and what changes there is
// shown like any change once reached.
TEST_F(TTreeFixture, OnlyTheRowsAViewOrTheWindowReachedHaveNodes)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("f"));
    for (int i = 0; i < 100; ++i)
        Lib.Phrase(f, QStringLiteral("p%1").arg(i));
    TCustomVekFolder* g = Lib.Folder(Lib.File, QStringLiteral("g"));
    TVekPhrase* x = Lib.Phrase(g, QStringLiteral("x"));
    TCustomVekFolder* h = Lib.Folder(Lib.File, QStringLiteral("h"));
    Lib.Phrase(h, QStringLiteral("y"));
    Lib.Phrase(h, QStringLiteral("z"));
    // (No model tester here: it walks every row.)
    TPhraseTreeModel lazy;
    lazy.SetMainFile(&Lib.Main);
    QList<TCustomVekData*> gone;
    lazy.OnNodeDeleting = [&gone](TCustomVekData* i) { gone.append(i); };
    EXPECT_EQ(lazy.NodeCount(), 1);
    const QModelIndex file = lazy.index(0, 0);
    EXPECT_TRUE(lazy.hasChildren(file));
    EXPECT_EQ(lazy.rowCount(file), 3);
    EXPECT_EQ(lazy.NodeCount(), 1);
    // A view reaches the file's rows: its folders get nodes, their children none.
    const QModelIndex fi = lazy.index(0, 0, file);
    EXPECT_EQ(lazy.NodeCount(), 4);
    EXPECT_TRUE(lazy.hasChildren(fi));
    EXPECT_EQ(lazy.rowCount(fi), 100);
    EXPECT_EQ(lazy.NodeCount(), 4);
    // The window asks for an item deep down: it and its siblings get theirs.
    const QModelIndex xi = lazy.IndexOf(x);
    EXPECT_EQ(xi.row(), 0);
    EXPECT_EQ(xi.parent(), lazy.index(1, 0, file));
    EXPECT_EQ(lazy.NodeCount(), 5);
    EXPECT_FALSE(lazy.IndexOf(nullptr).isValid());

    // Outside a bracket, a change under a folder with no nodes below it yet is told row
    // by row: the folder's rows are made first.
    QSignalSpy inserted(&lazy, &QAbstractItemModel::rowsInserted);
    TVekPhrase* late = Lib.Phrase(f, QStringLiteral("late"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(lazy.IndexOf(late).row(), 100);
    EXPECT_EQ(lazy.NodeCount(), 106);
    // Moved into such a folder: the folder's rows are made and the row moves there.
    QSignalSpy moved(&lazy, &QAbstractItemModel::rowsMoved);
    f->Remove(late);
    h->InsertBefore(h->LastChild(), late, false);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(lazy.IndexOf(late).parent(), lazy.index(2, 0, file));
    EXPECT_EQ(lazy.IndexOf(late).row(), 1);
    EXPECT_EQ(Captions(lazy, lazy.index(2, 0, file)),
              (QStringList{QStringLiteral("y"), QStringLiteral("late"), QStringLiteral("z")}));
    EXPECT_EQ(lazy.rowCount(fi), 100);

    // Inside a bracket, changes where no view reached are shown by the reset at its end.
    const int before = lazy.NodeCount();
    QSignalSpy resets(&lazy, &QAbstractItemModel::modelReset);
    Lib.Main.BeginUpdate();
    TCustomVekFolder* deep = Lib.Folder(g, QStringLiteral("deep"));
    Lib.Phrase(deep, QStringLiteral("d0"));
    TVekPhrase* d1 = Lib.Phrase(deep, QStringLiteral("d1"));
    Lib.Main.EndUpdate();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(lazy.NodeCount(), before + 1);
    const QModelIndex deepIndex = lazy.IndexOf(deep);
    EXPECT_EQ(lazy.rowCount(deepIndex), 2);
    EXPECT_EQ(lazy.IndexOf(d1).row(), 1);

    // An item freed before any view reached it is still reported to the window (a list
    // of found items may show it).
    TVekPhrase* p5 = static_cast<TVekPhrase*>(f->FirstChild()->NextData()->NextData()->NextData()->NextData()->NextData());
    TPhraseTreeModel other;
    other.SetMainFile(&Lib.Main);
    other.OnNodeDeleting = [&gone](TCustomVekData* i) { gone.append(i); };
    f->DeleteChild(p5);
    EXPECT_EQ(gone, QList<TCustomVekData*>{p5});
    EXPECT_EQ(other.rowCount(other.IndexOf(f)), 99);
    EXPECT_EQ(other.NodeCount(), 1 + 3);
    // The window may still ask of it (a found item, a selection kept): the model answers
    // without reading the freed item, and makes no node.
    EXPECT_FALSE(other.IndexOf(p5).isValid());
    EXPECT_EQ(other.NodeCount(), 1 + 3);
}

TEST(TreeNodeImage, KindsAndStatesPickTheirPictures)
{
    TTestLibrary lib;
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    TVekPhrase* p = lib.Phrase(f, QStringLiteral("p"));
    auto* var = f->Add(VekDataTypes::Variable, QStringLiteral("v"), QString(), true);
    auto* sep = f->Add(VekDataTypes::Separator, QStringLiteral("-"), QString(), true);
    EXPECT_EQ(TreeNodeImageIndex(lib.File, false), 0);
    EXPECT_EQ(TreeNodeImageIndex(f, false), 52);
    EXPECT_EQ(TreeNodeImageIndex(f, true), 58);
    EXPECT_EQ(TreeNodeImageIndex(p, false), 64);
    EXPECT_EQ(TreeNodeImageIndex(var, false), 79);
    EXPECT_EQ(TreeNodeImageIndex(sep, false), 82);
    f->SetActive(false);
    EXPECT_EQ(TreeNodeImageIndex(f, false), 54);
    lib.File->SetReadOnly(true);
    EXPECT_EQ(TreeNodeImageIndex(lib.File, false), 5);
    EXPECT_EQ(TreeNodeImageIndex(p, false), 66);
    EXPECT_EQ(TreeNodeImageIndex(nullptr, false), -1);
}

// ---- action rules ------------------------------------------------------------------------------

TEST(ManagerActions, TheTableNamesEveryActionOnceWithItsText)
{
    QSet<QString> names;
    int toolbar = 0;
    for (const TManagerActionDef& d : ManagerActionDefs()) {
        EXPECT_FALSE(names.contains(QLatin1String(d.Name))) << d.Name;
        names.insert(QLatin1String(d.Name));
        EXPECT_GT(d.TextNo, 0) << d.Name;
        toolbar += d.Tool != TToolGroup::None ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 99);
    EXPECT_EQ(toolbar, 24);
    EXPECT_EQ(FindManagerAction(QStringLiteral("UpAct"))->PendingText, 0);
    EXPECT_EQ(FindManagerAction(QStringLiteral("DelAct"))->PendingText, 0);
    EXPECT_EQ(FindManagerAction(QStringLiteral("NewDocPhraseAct"))->PendingText, 0);
    EXPECT_NE(FindManagerAction(QStringLiteral("WordAct"))->PendingText, 0);
    EXPECT_EQ(FindManagerAction(QStringLiteral("Nowhere")), nullptr);
}

namespace manager_tree_test {
struct TRulesFixture : ::testing::Test {
    TTestLibrary Lib;
    TActionStates States(TCustomVekData* Item, bool List = false)
    {
        TActionContext c;
        c.Main = &Lib.Main;
        c.Item = Item;
        c.ListView = List;
        return ComputeActionStates(c);
    }
    // The rules as computed, before pending commands are switched off.
    static bool On(const TActionStates& S, const char* Name) { return S.value(QLatin1String(Name)).Enabled; }
    static bool Shown(const TActionStates& S, const char* Name) { return S.value(QLatin1String(Name)).Visible; }
};
} // namespace manager_tree_test

TEST_F(TRulesFixture, StatesFollowTheItemAndTheView)
{
    TCustomVekFolder* empty = Lib.Folder(Lib.File, QStringLiteral("empty"));
    TCustomVekFolder* one = Lib.Folder(Lib.File, QStringLiteral("one"));
    Lib.Phrase(one, QStringLiteral("a"));
    TCustomVekFolder* two = Lib.Folder(Lib.File, QStringLiteral("two"));
    TVekPhrase* first = Lib.Phrase(two, QStringLiteral("b"));
    TVekPhrase* last = Lib.Phrase(two, QStringLiteral("c"));

    struct TCase {
        const char* What;
        TCustomVekData* Item;
        bool List;
        std::vector<std::pair<const char*, bool>> Enabled;
    };
    const std::vector<TCase> cases{
        {"nothing selected", nullptr, false,
         {{"UpAct", false}, {"DownAct", false}, {"DuplicateAct", false}, {SortMenuName, false}, {ImportMenuName, false}}},
        {"folder without children", empty, false,
         {{"ActiveAct", true}, {"DuplicateAct", true}, {"DownAct", true}, {"UpAct", false}, {SortMenuName, true}}},
        {"folder with one child", one, false, {{"UpAct", true}, {"DownAct", true}, {SortMenuName, true}}},
        {"folder with two children", two, false, {{"UpAct", true}, {"DownAct", false}, {SortMenuName, true}}},
        {"first phrase of two", first, false,
         {{"UpAct", false}, {"DownAct", true}, {"ActiveAct", false}, {SortMenuName, true}}},
        {"last phrase of two", last, false, {{"UpAct", true}, {"DownAct", false}, {"DuplicateAct", true}}},
        {"list view", two, true, {{"UpAct", false}, {"DownAct", false}, {"DuplicateAct", false}, {"ActiveAct", true},
                                   {SortMenuName, false}}},
    };
    for (const TCase& c : cases) {
        const TActionStates s = States(c.Item, c.List);
        for (const auto& [name, enabled] : c.Enabled)
            EXPECT_EQ(On(s, name), enabled) << c.What << ": " << name;
        // The other new-item commands follow the new phrase.
        for (const char* n : {"NewVarAct", "NewRTFPhraseAct", "NewDocPhraseAct"})
            EXPECT_EQ(On(s, n), On(s, "NewPhraseAct")) << c.What << ": " << n;
        // HTML Phrase has no command: it never looks available.
        EXPECT_FALSE(On(s, "NewHTMLPhraseAct")) << c.What;
    }
    // Folders carry their switches as check marks.
    empty->SetActive(false);
    EXPECT_FALSE(States(empty).value(QStringLiteral("ActiveAct")).Checked);
    EXPECT_TRUE(States(two).value(QStringLiteral("ActiveAct")).Checked);
}

TEST_F(TRulesFixture, MainFileReadOnlyFileAndSpecialListsHaveTheirOwnRules)
{
    // The default phrase file: never deleted or duplicated.
    TActionStates s = States(Lib.File);
    EXPECT_FALSE(Shown(s, "DelAct"));
    EXPECT_FALSE(Shown(s, "DuplicateAct"));
    EXPECT_FALSE(On(s, "DuplicateAct"));

    // A read-only phrase file: no new items, no imports, no sorting.
    auto* other = static_cast<TCustomVekFile*>(Lib.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("shared"), QString(), false));
    TCustomVekFolder* f = Lib.Folder(other, QStringLiteral("f"));
    Lib.Phrase(f, QStringLiteral("a"));
    Lib.Phrase(f, QStringLiteral("b"));
    other->SetReadOnly(true);
    s = States(other);
    EXPECT_FALSE(On(s, ImportMenuName));
    EXPECT_FALSE(On(s, SortMenuName));
    EXPECT_FALSE(On(s, "ActiveAct"));
    s = States(f);
    EXPECT_FALSE(On(s, "DuplicateAct"));
    EXPECT_FALSE(On(s, SortMenuName));
    EXPECT_FALSE(On(s, "ActiveAct"));

    // An automatic list and an entry in it.
    auto* list = static_cast<TExtendedFile*>(Lib.Main.Add(VekDataTypes::ExtendedFile, QStringLiteral("Clipboard"), QString(), false));
    TCustomVekData* entry = list->Add(VekDataTypes::Phrase, QStringLiteral("copied"), QString(), true);
    for (TCustomVekData* item : {static_cast<TCustomVekData*>(list), entry}) {
        s = States(item);
        EXPECT_TRUE(On(s, "ShowInPopupAct"));
        EXPECT_EQ(s.value(QStringLiteral("ShowInPopupAct")).Checked, list->ShowInPopup());
        EXPECT_FALSE(On(s, "DuplicateAct"));
        EXPECT_FALSE(On(s, SortMenuName));
        EXPECT_FALSE(Shown(s, "SaveAsAct"));
        for (const char* n : {"NewLocalFileAct", "NewURLFileAct"})
            EXPECT_FALSE(On(s, n)); // no file commands installed here
    }
}

TEST_F(TRulesFixture, MacroCommandsFollowThePhraseAndTheirGroupTheFirstUse)
{
    TActionContext c;
    c.Main = &Lib.Main;
    EXPECT_FALSE(MacroGroupVisible(c));
    c.MacroUsed = true;
    EXPECT_TRUE(MacroGroupVisible(c));
    // A URL file never offers its password command.
    Lib.File->fFileType = VekFileTypes::URL;
    EXPECT_FALSE(Shown(States(Lib.File), "PassAct"));
}

// With the file commands installed the address, FTP and database file commands follow the
// rules of the other file commands; the database ones show only on a database file.
TEST_F(TRulesFixture, RemoteAndDatabaseFileCommandsAreAvailable)
{
    TActionContext c;
    c.Main = &Lib.Main;
    c.Item = Lib.File;
    c.FileCommands = true;
    TActionStates s = ComputeActionStates(c);
    for (const char* n : {"NewURLFileAct", "NewFTPFileAct", "NewSQLFileAct", "OpenURLFileAct", "OpenFTPFileAct",
                          "OpenSQLFileAct"})
        EXPECT_TRUE(On(s, n)) << n;
    for (const char* n : {"BackupAct", "RestoreAct", "OptimizeAct"})
        EXPECT_FALSE(Shown(s, n)) << n;
    Lib.File->fFileType = VekFileTypes::SQLServer;
    s = ComputeActionStates(c);
    for (const char* n : {"BackupAct", "RestoreAct", "OptimizeAct"})
        EXPECT_TRUE(Shown(s, n)) << n;
    const QByteArrayList bound{"NewURLFileAct", "NewFTPFileAct", "NewSQLFileAct", "OpenURLFileAct",
                               "OpenFTPFileAct", "OpenSQLFileAct", "BackupAct", "RestoreAct", "OptimizeAct"};
    for (const TManagerActionDef& d : ManagerActionDefs())
        if (bound.contains(QByteArray(d.Name))) {
            EXPECT_EQ(d.PendingText, 0) << d.Name;
        }
    Lib.File->fFileType = VekFileTypes::Local;
}

TEST_F(TRulesFixture, FindReplacePropertiesLinksAndSharedFilesFollowTheirRules)
{
    TCustomVekFolder* folder = Lib.Folder(Lib.File, QStringLiteral("folder"));
    TVekPhrase* phrase = Lib.Phrase(folder, QStringLiteral("p"));
    auto* list = Lib.Main.Add(VekDataTypes::ExtendedFile, QStringLiteral("Clipboard"), QString(), false);
    const struct {
        const char* What;
        TCustomVekData* Item;
        bool FindRep, Props;
    } cases[] = {
        {"nothing selected", nullptr, false, false},
        {"folder", folder, true, true},
        {"phrase", phrase, true, false},
        {"phrase file", Lib.File, true, Lib.File->HasFile()},
        {"automatic list", list, false, static_cast<TCustomVekFile*>(list)->HasFile()},
    };
    for (const auto& c : cases) {
        TActionContext ctx;
        ctx.Main = &Lib.Main;
        ctx.Item = c.Item;
        ctx.FileCommands = true;
        const TActionStates s = ComputeActionStates(ctx);
        EXPECT_EQ(On(s, "FindRepAct"), c.FindRep) << c.What;
        EXPECT_EQ(Shown(s, "FolderPropsAct"), c.Props) << c.What;
        // The shared-folder commands go with the local ones.
        EXPECT_EQ(On(s, "NewNetworkFileAct"), On(s, "NewLocalFileAct")) << c.What;
        EXPECT_EQ(On(s, "OpenNetworkFileAct"), On(s, "OpenLocalFileAct")) << c.What;
        for (const char* n : {"ProtocolAct", "HelpAct", "WantMoreAct", "DonateAct"})
            EXPECT_TRUE(On(s, n)) << c.What << ": " << n;
        EXPECT_FALSE(s.value(QStringLiteral("ProtocolAct")).Checked) << c.What;
        ctx.LinkHandler = true;
        EXPECT_TRUE(ComputeActionStates(ctx).value(QStringLiteral("ProtocolAct")).Checked) << c.What;
        // Without installed file commands none of the file commands is offered.
        ctx.FileCommands = false;
        const TActionStates off = ComputeActionStates(ctx);
        EXPECT_FALSE(On(off, "NewNetworkFileAct")) << c.What;
        EXPECT_FALSE(On(off, "OpenNetworkFileAct")) << c.What;
    }
}

// The editors' view and format commands follow the editor beside the tree: the snippet
// conversions and font steps only where a snippet's editor can use them, the macro
// edit only with the caret in a command of an editor that may change, the rights only
// for folders (or several items) that may change; commands without a command of their
// own never look available.
TEST_F(TRulesFixture, EditorCommandsFollowTheShownEditor)
{
    TCustomVekFolder* folder = Lib.Folder(Lib.File, QStringLiteral("f"));
    TVekPhrase* phrase = Lib.Phrase(folder, QStringLiteral("p"));
    struct TCase {
        const char* What;
        TCustomVekData* Item;
        TShownEditor Editor;
        int View;
        bool Supported, Writable, AtMacro;
        int Selected;
        std::vector<std::pair<const char*, bool>> Enabled;
    };
    using E = TShownEditor;
    const std::vector<TCase> cases{
        {"nothing", nullptr, E::None, -1, false, false, false, 0,
         {{"PlainAct", false}, {"RTFAct", false}, {"FontBiggerAct", false}, {"EditMacroAct", false},
          {"PrivateMeAct", false}, {"SynAct", true}}},
        {"phrase, caret in a command", phrase, E::Phrase, -1, false, true, true, 1,
         {{"EditMacroAct", true}, {"PlainAct", false}, {"RTFAct", false}, {"FontDefaultAct", false},
          {"PrivateAllAct", false}}},
        {"phrase, caret elsewhere", phrase, E::Phrase, -1, false, true, false, 1, {{"EditMacroAct", false}}},
        {"read-only phrase, caret in a command", phrase, E::Phrase, -1, false, false, true, 1,
         {{"EditMacroAct", false}}},
        {"two phrases", phrase, E::Phrase, -1, false, true, false, 2, {{"PrivateGroupAct", true}}},
        {"folder", folder, E::None, -1, false, false, false, 1,
         {{"PrivateAllAct", true}, {"PrivateGroupAct", true}, {"PrivateMeAct", true}}},
        {"plain snippet", phrase, E::Snippet, 0, true, true, false, 1,
         {{"PlainAct", false}, {"RTFAct", true}, {"FontBiggerAct", true}, {"FontSmallerAct", true},
          {"FontDefaultAct", true}}},
        {"rich snippet", phrase, E::Snippet, 1, true, true, true, 1,
         {{"PlainAct", true}, {"RTFAct", false}, {"FontBiggerAct", false}, {"EditMacroAct", true}}},
        {"read-only snippet", phrase, E::Snippet, 1, true, false, false, 1, {{"PlainAct", false}, {"RTFAct", false}}},
        {"unsupported snippet", phrase, E::Snippet, 3, false, true, false, 1,
         {{"PlainAct", false}, {"RTFAct", false}, {"FontBiggerAct", false}}},
    };
    for (const TCase& c : cases) {
        TActionContext ctx;
        ctx.Main = &Lib.Main;
        ctx.Item = c.Item;
        ctx.Editor = c.Editor;
        ctx.SnippetView = c.View;
        ctx.SnippetSupported = c.Supported;
        ctx.EditorWritable = c.Writable;
        ctx.MacroAtCaret = c.AtMacro;
        ctx.SelectedCount = c.Selected;
        const TActionStates s = ComputeActionStates(ctx);
        for (const auto& [name, enabled] : c.Enabled)
            EXPECT_EQ(On(s, name), enabled) << c.What << ": " << name;
        for (const char* n : {"HTMLAct", "SourceAct", "CommentAct", "UncommentAct", "WordAct", "ImportFileAct",
                              "ImpWizAct"})
            EXPECT_FALSE(On(s, n)) << c.What << ": " << n;
    }
    // The highlighting switch shows its state.
    TActionContext ctx;
    ctx.Syntax = false;
    EXPECT_FALSE(ComputeActionStates(ctx).value(QStringLiteral("SynAct")).Checked);
    ctx.Syntax = true;
    EXPECT_TRUE(ComputeActionStates(ctx).value(QStringLiteral("SynAct")).Checked);
    // A folder of a read-only file keeps its rights.
    Lib.File->SetForceReadOnly(true);
    EXPECT_FALSE(On(States(folder), "PrivateMeAct"));
    Lib.File->SetForceReadOnly(false);
}
