// The item tree: chains, counts and positions, moves, inheritance, permissions down
// the tree, find operations, item numbers, and what the phrase tree is told.

#include "ModelTestSupport.h"
#include "model/ExtendedFile.h"
#include "model/SWItems.h"
#include "model/VekFile.h"
#include "core/FTLanguage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ItemTree, AddToEmptyFolderCountsUpTheAncestors)
{
    TTestLibrary lib;
    TCustomVekFolder* folder = lib.Folder(lib.File, QStringLiteral("A"));
    TCustomVekData* p = lib.Phrase(folder, QStringLiteral("p"));
    EXPECT_EQ(folder->FirstChild(), p);
    EXPECT_EQ(folder->LastChild(), p);
    EXPECT_EQ(folder->Count(), 1);
    EXPECT_EQ(folder->TotalCount(), 1);
    EXPECT_EQ(folder->FolderCount(), 0);
    EXPECT_EQ(lib.File->TotalCount(), 2);
    EXPECT_EQ(lib.File->FolderCount(), 1);
    EXPECT_EQ(lib.Main.TotalCount(), 3);
    EXPECT_EQ(p->Position, 0);
    EXPECT_EQ(lib.Phrase(folder, QStringLiteral("q"))->Position, 1);
}

TEST(ItemTree, KindsAddCreates)
{
    TTestLibrary lib;
    EXPECT_THROW(lib.File->Add(VekDataTypes::MainFile, QString(), QString(), false), EVekDataError);
    EXPECT_EQ(lib.File->Add(0, QString(), QString(), false), nullptr);
    EXPECT_EQ(lib.File->Add(10, QString(), QString(), false), nullptr);
    EXPECT_EQ(lib.File->Count(), 0);
    const TVekDataType kinds[] = {VekDataTypes::Folder, VekDataTypes::Phrase, VekDataTypes::Variable,
                                  VekDataTypes::Separator};
    for (TVekDataType k : kinds) {
        TCustomVekData* d = lib.File->Add(k, QString(), QString(), false);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DataType(), k);
        EXPECT_EQ(d->ParentFile(), lib.File);
        EXPECT_EQ(d->ParentMainFile(), &lib.Main);
    }
    EXPECT_TRUE(ChainIsSound(lib.File));
}

// The kind tests answer as the class tree does, for every class an item can have,
// and an item that is going (seen by the main file's last callback) is none of them.
TEST(ItemTree, KindTestsFollowTheClassOfTheItem)
{
    RegisterExtendedFileClass();
    RegisterSWItemClasses();
    TTestLibrary lib;
    std::vector<TCustomVekData*> items = {&lib.Main, lib.File};
    for (TVekDataType k : {VekDataTypes::Folder, VekDataTypes::Phrase, VekDataTypes::Variable, VekDataTypes::Separator,
                           VekDataTypes::SWGroup, VekDataTypes::SWData})
        items.push_back(lib.File->Add(k, QString(), QString(), false));
    items.push_back(lib.Main.Add(VekDataTypes::ExtendedFile, QStringLiteral("list"), QString(), false));
    for (TCustomVekData* d : items) {
        ASSERT_NE(d, nullptr);
        SCOPED_TRACE(d->DataType());
        EXPECT_EQ(d->IsExpandable(), dynamic_cast<TVekData*>(d) != nullptr);
        EXPECT_EQ(d->IsFolder(), dynamic_cast<TCustomVekFolder*>(d) != nullptr);
        EXPECT_EQ(d->IsPhraseFile(), dynamic_cast<TCustomVekFile*>(d) != nullptr);
        EXPECT_EQ(d->IsPhraseLike(), dynamic_cast<TCustomVekPhrase*>(d) != nullptr);
        EXPECT_EQ(AsFolder(d), dynamic_cast<TCustomVekFolder*>(d));
        EXPECT_EQ(AsPhraseFile(d), dynamic_cast<TCustomVekFile*>(d));
        EXPECT_EQ(AsExpandable(d), dynamic_cast<TVekData*>(d));
    }
    int going = 0, anyKind = 0;
    lib.Main.OnFreeData = [&](TCustomVekData* d) {
        ++going;
        anyKind += d->IsExpandable() || d->IsFolder() || d->IsPhraseFile() || d->IsPhraseLike();
    };
    TCustomVekFolder* folder = lib.Folder(lib.File, QStringLiteral("A"));
    lib.Phrase(folder, QStringLiteral("p"));
    lib.Folder(folder, QStringLiteral("B"));
    folder->Delete(true);
    EXPECT_EQ(going, 3);
    EXPECT_EQ(anyKind, 0);
    lib.Main.OnFreeData = nullptr;
}

TEST(ItemTree, InsertAtFrontRenumbersUntilTheFirstSiblingBeyond)
{
    struct Row {
        const char* Name;
        QList<int> Before;  // positions of the existing children
        QList<int> After;   // positions after a new child went to the front
    } rows[] = {
        {"dense", {0, 1, 2}, {0, 1, 2, 3}},
        {"gap stops renumbering", {0, 1, 5, 9}, {0, 1, 2, 5, 9}},
        {"gap right after", {0, 4}, {0, 1, 4}},
        {"empty", {}, {0}},
    };
    for (const Row& r : rows) {
        TTestLibrary lib;
        for (int pos : r.Before)
            lib.Phrase(lib.File, QString::number(pos))->Position = pos;
        auto moved = static_cast<TVekPhrase*>(CreateVekData(VekDataTypes::Phrase, &lib.Main, lib.File, lib.File,
                                                             QStringLiteral("new"), QString()));
        ASSERT_TRUE(lib.File->InsertAfter(nullptr, moved, true)) << r.Name;
        EXPECT_EQ(ChildPositions(lib.File), r.After) << r.Name;
        EXPECT_EQ(lib.File->FirstChild(), moved);
        EXPECT_TRUE(ChainIsSound(lib.File));
    }
}

TEST(ItemTree, InsertAfterAndBeforeWithAndWithoutNeighbour)
{
    TTestLibrary lib;
    TVekPhrase* a = lib.Phrase(lib.File, QStringLiteral("a"));
    TVekPhrase* c = lib.Phrase(lib.File, QStringLiteral("c"));
    auto make = [&](const char* d) {
        return CreateVekData(VekDataTypes::Phrase, &lib.Main, lib.File, lib.File, QString::fromLatin1(d), QString());
    };
    EXPECT_TRUE(lib.File->InsertAfter(a, make("b"), false));
    EXPECT_TRUE(lib.File->InsertBefore(nullptr, make("z"), false));
    EXPECT_TRUE(lib.File->InsertBefore(a, make("0"), false));
    EXPECT_TRUE(lib.File->InsertAfter(c, make("d"), false));
    EXPECT_EQ(ChildNames(lib.File), (QStringList{"0", "a", "b", "c", "d", "z"}));
    EXPECT_EQ(ChildPositions(lib.File), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(lib.File->Count(), 6);
    EXPECT_EQ(lib.File->TotalCount(), 6);
    EXPECT_TRUE(ChainIsSound(lib.File));
}

TEST(ItemTree, LinkingNextToAForeignItemIsRefusedAndLeavesNothingBehind)
{
    TRecordingSink sink;
    TTestLibrary lib(&sink);
    TCustomVekFolder* a = lib.Folder(lib.File, QStringLiteral("A"));
    TCustomVekFolder* b = lib.Folder(lib.File, QStringLiteral("B"));
    TVekPhrase* inA = lib.Phrase(a, QStringLiteral("x"));
    auto loose = CreateVekData(VekDataTypes::Phrase, &lib.Main, lib.File, b, QStringLiteral("y"), QString());
    EXPECT_FALSE(b->InsertAfter(inA, loose, true));
    EXPECT_FALSE(b->InsertBefore(inA, loose, true));
    EXPECT_EQ(b->Count(), 0);
    delete loose;
    const int shown = sink.Shown.size();
    EXPECT_EQ(b->InsertNew(inA, VekDataTypes::Phrase, QStringLiteral("n"), QString(), true), nullptr);
    EXPECT_EQ(b->InsertNewBefore(inA, VekDataTypes::Folder, QStringLiteral("n"), QString(), true), nullptr);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(b->TotalCount(), 0);
    EXPECT_EQ(sink.Shown.size(), shown);  // no node of an unlinked item stays in the tree
    EXPECT_TRUE(ChainIsSound(a));
    EXPECT_TRUE(ChainIsSound(b));
}

// A folder with three items and a sub-folder: five items in all, two folders.
TCustomVekFolder* BuildMovable(TTestLibrary& Lib, TCustomVekFolder* Parent)
{
    TCustomVekFolder* f = Lib.Folder(Parent, QStringLiteral("moving"));
    Lib.Phrase(f, QStringLiteral("1"));
    Lib.Phrase(f, QStringLiteral("2"));
    TCustomVekFolder* sub = Lib.Folder(f, QStringLiteral("sub"));
    Lib.Phrase(sub, QStringLiteral("3"));
    return f;
}

TEST(ItemTree, MovingAFolderCarriesItsCountsAndLevels)
{
    TTestLibrary lib;
    TCustomVekFolder* a = lib.Folder(lib.File, QStringLiteral("A"));
    TCustomVekFolder* b = lib.Folder(lib.File, QStringLiteral("B"));
    TCustomVekFolder* deep = lib.Folder(b, QStringLiteral("deep"));
    TCustomVekFolder* f = BuildMovable(lib, a);
    const int aTotal = a->TotalCount(), aFolders = a->FolderCount();
    const int dTotal = deep->TotalCount(), bTotal = b->TotalCount(), bFolders = b->FolderCount();
    const int fileTotal = lib.File->TotalCount();
    EXPECT_EQ(a->Level(), 1);
    EXPECT_EQ(deep->Level(), 2);
    EXPECT_EQ(f->Level(), 2);
    ASSERT_EQ(a->Remove(f), f);
    EXPECT_EQ(a->TotalCount(), aTotal - 5);
    EXPECT_EQ(a->FolderCount(), aFolders - 2);
    ASSERT_TRUE(deep->InsertAfter(nullptr, f, false));
    EXPECT_EQ(deep->TotalCount(), dTotal + 5);
    EXPECT_EQ(deep->FolderCount(), 2);
    EXPECT_EQ(b->TotalCount(), bTotal + 5);
    EXPECT_EQ(b->FolderCount(), bFolders + 2);
    EXPECT_EQ(lib.File->TotalCount(), fileTotal);
    EXPECT_EQ(f->Level(), 3);
    EXPECT_EQ(static_cast<TCustomVekFolder*>(f->LastChild())->Level(), 4);
    EXPECT_EQ(f->ParentData(), deep);
    EXPECT_EQ(a->Remove(f), nullptr);  // not a child of A any more
    EXPECT_EQ(a->Remove(nullptr), nullptr);
}

TEST(ItemTree, DeletingAFolderLowersTheCountsByItsSubtree)
{
    TTestLibrary lib;
    TCustomVekFolder* a = lib.Folder(lib.File, QStringLiteral("A"));
    lib.Phrase(a, QStringLiteral("stays"));
    TCustomVekFolder* f = BuildMovable(lib, a);
    const int aTotal = a->TotalCount(), aFolders = a->FolderCount(), mainTotal = lib.Main.TotalCount();
    EXPECT_TRUE(f->Delete(false));
    EXPECT_EQ(a->TotalCount(), aTotal - 5);
    EXPECT_EQ(a->FolderCount(), aFolders - 2);
    EXPECT_EQ(lib.Main.TotalCount(), mainTotal - 5);
    EXPECT_EQ(ChildNames(a), QStringList{"stays"});
    TCustomVekFolder* other = lib.Folder(lib.File, QStringLiteral("other"));
    other->DeleteChild(a->FirstChild());  // not its child: nothing happens
    EXPECT_EQ(a->Count(), 1);
}

TEST(ItemTree, ReadOnlyFolderRefusesInsertsButTheLoaderFillsIt)
{
    TTestLibrary lib;
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("locked"));
    f->SetForceReadOnly(true);
    EXPECT_EQ(f->InsertNew(nullptr, VekDataTypes::Phrase, QStringLiteral("p"), QString(), true), nullptr);
    lib.File->SetLoading(true);
    EXPECT_NE(f->Add(VekDataTypes::Phrase, QStringLiteral("loaded"), QString(), false), nullptr);
    lib.File->SetLoading(false);
    EXPECT_EQ(f->Count(), 1);
    // A refused check changes nothing through the setters either.
    auto p = static_cast<TVekPhrase*>(f->FirstChild());
    p->SetDescription(QStringLiteral("renamed"));
    p->SetAutotext(QStringLiteral("abc"));
    EXPECT_EQ(p->Description(), QStringLiteral("loaded"));
    EXPECT_TRUE(p->Autotext().isEmpty());
}

TEST(ItemTree, ReadOnlyFileRefusesChanges)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    lib.File->SetModified(false);
    lib.File->fReadOnly = true;
    EXPECT_FALSE(p->CheckCanChange(false, false));
    p->SetDescription(QStringLiteral("other"));
    p->SetColor(0x00FF00);
    EXPECT_EQ(p->Description(), QStringLiteral("p"));
    EXPECT_FALSE(lib.File->Modified());
    EXPECT_EQ(lib.File->InsertNew(nullptr, VekDataTypes::Phrase, QString(), QString(), true), nullptr);
}

TEST(ItemTree, DescriptionSetter)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("x"));
    lib.File->SetModified(false);
    p->SetDescription(QStringLiteral("x"));
    EXPECT_FALSE(lib.File->Modified());  // unchanged: no modification
    p->SetDescription(QStringLiteral("  y "));
    EXPECT_EQ(p->Description(), QStringLiteral("y"));
    EXPECT_TRUE(lib.File->Modified());
    p->SetDescription(QString());
    EXPECT_EQ(p->Description(), VekText(1002));  // a new phrase shows RTF until content is set
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    f->SetDescription(QStringLiteral("   "));
    EXPECT_EQ(f->Description(), VekText(1005));
}

TEST(ItemTree, ItemTextsComeFromTheLanguageLibrary)
{
    QTemporaryDir dir;
    QFile lang(dir.filePath(QStringLiteral("phrlang.lng")));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.write("0\tDeutsch|10000:7;\n11005\tNeuer Ordner\n");
    lang.close();
    FTLanguage().SetSource(lang.fileName());
    FTLanguage().SetCurrentLanguage(0);
    TTestLibrary lib;
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    f->SetDescription(QString());
    EXPECT_EQ(f->Description(), QStringLiteral("Neuer Ordner"));
    EXPECT_EQ(VekText(1001), QStringLiteral("New phrase"));  // not in the library: the model's own text
    SetVekTextSource([](int n) { return n == 1005 ? QStringLiteral("T1005") : QString(); });
    EXPECT_EQ(VekText(1005), QStringLiteral("T1005"));  // an installed source comes first
    SetVekTextSource({});
    FTLanguage().SetSource(QString());
    EXPECT_EQ(VekText(1005), QStringLiteral("New folder"));
}

TEST(ItemTree, DoModifiedIsQuietWhileLoadingOrMerging)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    lib.File->SetModified(false);
    const TDateTime before = p->ModDate();
    lib.File->SetLoading(true);
    p->DoModified();
    lib.File->SetLoading(false);
    EXPECT_FALSE(lib.File->Modified());
    SharedDataModelSettings().MergeRunning = true;
    p->DoModified();
    SharedDataModelSettings().MergeRunning = false;
    EXPECT_FALSE(lib.File->Modified());
    EXPECT_EQ(p->ModDate(), before);
    p->DoModified();
    EXPECT_TRUE(lib.File->Modified());
    EXPECT_TRUE(p->DataModified);
}

TEST(ItemTree, DataPath)
{
    TTestLibrary lib;
    TCustomVekFolder* top = lib.Folder(lib.File, QStringLiteral("Top"));
    EXPECT_TRUE(top->GetDataPath(QStringLiteral("/")).isEmpty());
    TCustomVekFolder* sub = lib.Folder(top, QStringLiteral("Sub"));
    TVekPhrase* p = lib.Phrase(sub, QStringLiteral("p"));
    EXPECT_EQ(p->GetDataPath(QStringLiteral("/")), QString(VekText(1013)).replace("%s", "Top/Sub"));
    const QString longName(200, u'n');
    TCustomVekFolder* wide = lib.Folder(lib.File, longName);
    TVekPhrase* q = lib.Phrase(wide, QStringLiteral("q"));
    EXPECT_EQ(q->GetDataPath(QStringLiteral("/")),
              QString(VekText(1013)).replace("%s", QStringLiteral("...") + QString(126, u'n')));
}

TEST(ItemTree, ItemNumbers)
{
    TTestLibrary lib;
    EXPECT_EQ(lib.File->RawID(), 1);
    EXPECT_EQ(lib.File->FindByID(1), lib.File);
    TVekPhrase* a = lib.Phrase(lib.File, QStringLiteral("a"));
    TVekPhrase* b = lib.Phrase(lib.File, QStringLiteral("b"));
    EXPECT_EQ(a->RawID(), -1);  // numbered when first asked
    EXPECT_EQ(a->ID(), 2);
    b->SetID(40);
    EXPECT_EQ(lib.File->NextID(), 41);
    EXPECT_EQ(lib.File->FindByID(40), b);
    TVekPhrase* c = lib.Phrase(lib.File, QStringLiteral("c"));
    EXPECT_EQ(c->ID(), 41);
    delete lib.File->Remove(b);
    EXPECT_EQ(lib.File->FindByID(40), nullptr);
    // UUIDs (kept by snippet-tool items only) have a list of their own.
    lib.File->RegisterUID(QString(), c);
    EXPECT_EQ(lib.File->UIDs.Count(), 0);
    lib.File->RegisterUID(QStringLiteral("0A1B"), c);
    EXPECT_EQ(lib.File->FindByUUID(QStringLiteral("0a1b")), c);
    EXPECT_EQ(lib.File->FindByUUID(QString()), nullptr);
    EXPECT_EQ(lib.File->NextID(), 42);
    lib.File->UnRegisterUID(QStringLiteral("0A1B"), c);
    EXPECT_EQ(lib.File->FindByUUID(QStringLiteral("0A1B")), nullptr);
    // Items numbered 0 or 1 never touch the file's list on destruction.
    TVekPhrase* zero = lib.Phrase(lib.File, QStringLiteral("z"));
    zero->SetID(0);
    const int entries = lib.File->IDs.Count();
    lib.File->DeleteChild(zero);
    EXPECT_EQ(lib.File->IDs.Count(), entries);
    EXPECT_EQ(lib.File->FindByID(1), lib.File);
}

TEST(ItemTree, NewChildrenInheritOptionsAndApplications)
{
    TTestLibrary lib;
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    f->SetLeftAutoCharsMode(1);
    f->SetRightAutoCharsMode(0);
    f->SetAutoPaste(false);
    f->SetCaseSensitive(true);
    f->SetAllowedApps(QStringLiteral("editor"));
    f->SetTimingEnabled(true);
    TVekPhrase* fresh = lib.Phrase(f, QStringLiteral("new"));
    EXPECT_EQ(fresh->LeftAutoCharsMode(), 1);
    EXPECT_EQ(fresh->RightAutoCharsMode(), 0);
    EXPECT_FALSE(fresh->AutoPaste());
    EXPECT_TRUE(fresh->CaseSensitive());
    EXPECT_EQ(fresh->AllowedApps(), QStringLiteral("editor"));
    EXPECT_TRUE(fresh->TimingEnabledField());
    // The loader's Add takes nothing; an existing item moved in keeps its options.
    auto loaded = static_cast<TVekPhrase*>(f->Add(VekDataTypes::Phrase, QStringLiteral("l"), QString(), false));
    EXPECT_EQ(loaded->LeftAutoCharsMode(), 2);
    TVekPhrase* outside = lib.Phrase(lib.File, QStringLiteral("o"));
    lib.File->Remove(outside);
    ASSERT_TRUE(f->InsertAfter(nullptr, outside, false));
    EXPECT_EQ(outside->LeftAutoCharsMode(), 2);
    EXPECT_TRUE(outside->AllowedApps().isEmpty());
}

TEST(ItemTree, PermissionsAreForcedDownAndRefusedByAncestors)
{
    TTestLibrary lib;
    TCustomVekFolder* parent = lib.Folder(lib.File, QStringLiteral("team"));
    TCustomVekFolder* child = lib.Folder(parent, QStringLiteral("child"));
    TVekPhrase* p = lib.Phrase(child, QStringLiteral("p"));
    // Narrow the parent: only anna and bob read, anna writes.
    ASSERT_EQ(parent->SetPermissions(QStringLiteral("anna"), QString(), QString(), "", "", "", "", "anna,bob", "anna"),
              ruOK);
    EXPECT_EQ(child->Permissions()->ReadUsers(), QStringLiteral("anna,bob"));
    EXPECT_EQ(child->Permissions()->WriteUsers(), QStringLiteral("anna"));
    // The child may not grant more than the parent allows: the ancestor's refusal comes back.
    EXPECT_EQ(child->SetPermissions(QStringLiteral("anna"), QString(), QString(), "", "", "", "", "*", "anna"),
              ruBadRU);
    EXPECT_EQ(child->Permissions()->ReadUsers(), QStringLiteral("anna,bob"));
    EXPECT_TRUE(parent->CheckNeedForcePermissions(QStringLiteral("anna"), QString(), QString(), "", "", "", "",
                                                  "anna", "anna"));
    EXPECT_FALSE(parent->CheckNeedForcePermissions(QStringLiteral("anna"), QString(), QString(), "", "", "", "",
                                                   "anna,bob", "anna"));
    EXPECT_TRUE(p->CheckCanChange(false, false));
}

TEST(ItemTree, ReadAndWriteRightsReachTheItems)
{
    TRecordingSink sink;
    TTestLibrary lib(&sink, QStringLiteral("carl"));
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("private"));
    TVekPhrase* p = lib.Phrase(f, QStringLiteral("p"), QStringLiteral("sig"));
    EXPECT_NE(lib.Main.Find(QStringLiteral("sig")), nullptr);
    // Owned by anna, readable by bob only: carl neither reads nor writes.
    f->Permissions()->SetOwner(QStringLiteral("anna"));
    f->Permissions()->SetReadUsers(QStringLiteral("bob"));
    f->Permissions()->SetWriteUsers(QStringLiteral("anna"));
    EXPECT_FALSE(f->CheckCanRead());
    EXPECT_FALSE(p->CheckCanRead());
    EXPECT_FALSE(p->CheckCanChange(false, false));
    EXPECT_FALSE(p->CheckCanCopy());
    f->UpdateAccess();
    EXPECT_FALSE(sink.Shown.contains(f));
    p->UpdateAutotext();
    EXPECT_EQ(lib.Main.Find(QStringLiteral("sig")), nullptr);
}

TEST(ItemTree, SwitchingAFolderOffSwitchesItsSubtreeOff)
{
    TTestLibrary lib;
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    TCustomVekFolder* sub = lib.Folder(f, QStringLiteral("sub"));
    lib.Phrase(f, QStringLiteral("a"), QStringLiteral("aa"));
    lib.Phrase(sub, QStringLiteral("b"), QStringLiteral("bb"));
    ASSERT_NE(lib.Main.Find(QStringLiteral("bb")), nullptr);
    f->SetActive(false);
    EXPECT_FALSE(sub->Active());
    EXPECT_EQ(lib.Main.Find(QStringLiteral("aa")), nullptr);
    EXPECT_EQ(lib.Main.Find(QStringLiteral("bb")), nullptr);
    EXPECT_EQ(lib.Main.AutoList.Count(), 0);
    f->SetActive(true);
    EXPECT_NE(lib.Main.Find(QStringLiteral("bb")), nullptr);
}

TEST(ItemTree, ShowInPopupFollowsTheParents)
{
    TTestLibrary lib;
    TCustomVekFolder* outer = lib.Folder(lib.File, QStringLiteral("outer"));
    TCustomVekFolder* inner = lib.Folder(outer, QStringLiteral("inner"));
    outer->SetShowInPopup(false);
    EXPECT_TRUE(inner->ShowInPopupField());
    EXPECT_FALSE(inner->ShowInPopup());
    EXPECT_FALSE(inner->CanTogglePopup());
    EXPECT_TRUE(lib.Main.ShowInPopup());
}

TEST(ItemTree, Finds)
{
    TTestLibrary lib;
    TCustomVekFolder* a = lib.Folder(lib.File, QStringLiteral("Notes"));
    TCustomVekFolder* b = lib.Folder(a, QStringLiteral("Mail"));
    TCustomVekFolder* c = lib.Folder(lib.File, QStringLiteral("Mail"));
    c->SetDoMerge(true);
    lib.Phrase(b, QStringLiteral("Mail"));
    EXPECT_EQ(lib.File->FindFolder(QStringLiteral("Mail"), nullptr, false, false), b);
    EXPECT_EQ(lib.File->FindFolder(QStringLiteral("Mail"), nullptr, false, true), c);
    EXPECT_EQ(lib.File->FindFolder(QStringLiteral("mail"), nullptr, false, false), nullptr);
    EXPECT_EQ(lib.File->FindFolder(QStringLiteral("file"), nullptr, false, false), nullptr);
    EXPECT_EQ(lib.File->FindFolder(QStringLiteral("file"), nullptr, true, false), lib.File);
    EXPECT_EQ(lib.File->FindFolder(QStringLiteral("Mail"), c, false, false), c);
    EXPECT_EQ(lib.File->FindFolderBack(QStringLiteral("Mail"), nullptr, true, false), c);
    EXPECT_EQ(lib.File->FindFolderBack(QStringLiteral("Mail"), a, true, false), b);
    EXPECT_EQ(lib.File->FindFolderBack(QStringLiteral("Mail"), a, false, false), nullptr);
    QList<TCustomVekData*> hits;
    EXPECT_TRUE(lib.File->FindDescription(QStringLiteral("Mail"), hits));
    EXPECT_EQ(hits.size(), 3);
    EXPECT_EQ(lib.File->FindAnyPhrase(), b->FirstChild());
    TTestLibrary empty;
    EXPECT_EQ(empty.File->FindAnyPhrase(), nullptr);
}

TEST(ItemTree, BulkLoadSignalsTheTreeInsideOneBracket)
{
    TRecordingSink sink;
    TTestLibrary lib(&sink);
    sink.CreatedOutsideBracket = 0;
    lib.Main.BeginUpdate();
    lib.File->SetLoading(true);
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    for (int i = 0; i < 1000; ++i)
        f->Add(VekDataTypes::Phrase, QString::number(i), QString(), false);
    lib.File->SetLoading(false);
    lib.Main.EndUpdate();
    EXPECT_EQ(sink.CreatedOutsideBracket, 0);
    EXPECT_EQ(sink.Depth, 0);
    EXPECT_EQ(sink.Shown.size(), 1 + 1 + 1000);  // file, folder, phrases
    // Hiding and showing the folder again places every child in chain order.
    f->ShowNode(false);
    EXPECT_EQ(sink.Shown.size(), 1);
    f->ShowNode(true);
    EXPECT_EQ(sink.Shown.size(), 1002);
}

TEST(ItemTree, LargeSubtreesLeaveTheIndexesInOnePass)
{
    TTestLibrary lib;
    TRecordingHotkeys hotkeys;
    lib.Main.HotkeyRegistrar = &hotkeys;
    TCustomVekFolder* keep = lib.Folder(lib.File, QStringLiteral("keep"));
    TVekPhrase* kept = lib.Phrase(keep, QStringLiteral("kept"), QStringLiteral("kk"));
    kept->SetHotkey(0x0441);
    kept->ID();
    lib.File->RegisterUID(QStringLiteral("UUID-Kept"), kept);
    for (int round = 0; round < 2; ++round) {
        TCustomVekFolder* big = lib.Folder(lib.File, QStringLiteral("big"));
        TCustomVekFolder* sub = lib.Folder(big, QStringLiteral("sub"));
        for (int i = 0; i < 300; ++i) {
            TVekPhrase* p = lib.Phrase(i % 2 ? big : sub, QString::number(i), QStringLiteral("a%1").arg(i));
            p->ID();
            if (i < 3)
                p->SetHotkey(TExShortcut(0x0500 + i));
            if (i == 7)
                lib.File->RegisterUID(QStringLiteral("uuid-gone"), p);
        }
        TVekPhrase* re = lib.Phrase(sub, QStringLiteral("re"));
        re->SetRegEx(QStringLiteral("x+"));
        re->SetLeftAutoCharsMode(12);
        EXPECT_EQ(lib.Main.AutoList.Count(), 301);
        EXPECT_EQ(lib.Main.RegExList.Count(), 1);
        EXPECT_EQ(hotkeys.Keys.size(), 4);
        if (round == 0) {
            EXPECT_TRUE(big->Delete(false));
        } else {
            lib.File->Remove(keep);
            lib.File->Clear();
            lib.File->InsertAfter(nullptr, keep, false);
        }
        EXPECT_EQ(lib.Main.AutoList.Count(), 1) << round;
        EXPECT_EQ(lib.Main.RegExList.Count(), 0) << round;
        EXPECT_EQ(hotkeys.Keys.size(), 1) << round;
        EXPECT_EQ(lib.Main.Find(QStringLiteral("kk")), kept) << round;
        EXPECT_EQ(lib.File->FindByID(kept->RawID()), kept) << round;
        EXPECT_EQ(lib.File->IDs.Count(), 2) << round;  // the file itself and the kept phrase
        EXPECT_EQ(lib.File->FindByUUID(QStringLiteral("uuid-kept")), kept) << round;
        EXPECT_EQ(lib.File->FindByUUID(QStringLiteral("uuid-gone")), nullptr) << round;
        EXPECT_EQ(lib.File->UIDs.Count(), 1) << round;
        EXPECT_EQ(lib.File->TotalCount(), 2) << round;
    }
    lib.Main.HotkeyRegistrar = nullptr;
}

TEST(ItemTree, RowLockStatesOnAnSqlServer)
{
    TTestLibrary lib;
    TFakeSQLStore store;
    lib.File->fFileType = VekFileTypes::SQLServer;
    lib.File->SQL = &store;
    TCustomVekFolder* f = static_cast<TCustomVekFolder*>(lib.File->Add(VekDataTypes::Folder, QStringLiteral("f"), QString(), false));
    auto p = static_cast<TVekPhrase*>(f->Add(VekDataTypes::Phrase, QStringLiteral("p"), QString(), false));
    p->SetID(7);
    int updates = 0;
    lib.Main.OnDataUpdated = [&](TCustomVekData*) { ++updates; };
    // A row deleted by someone else: failed to lock and removed; no change allowed.
    store.LockAnswer = TSQLLockResult::Removed;
    EXPECT_TRUE(p->SQLBlock());
    EXPECT_TRUE(p->FailedToLock());
    EXPECT_TRUE(p->DataRemoved());
    EXPECT_FALSE(p->DataLocked());
    EXPECT_FALSE(p->CheckCanChange(false, false));
    EXPECT_TRUE(p->CheckCanChange(false, true));
    EXPECT_EQ(updates, 1);
    // Held by another user: failed, not removed.
    p->SQLUnBlock();
    EXPECT_FALSE(p->FailedToLock());
    EXPECT_FALSE(p->DataRemoved());
    store.LockAnswer = TSQLLockResult::Busy;
    p->SQLBlock();
    EXPECT_TRUE(p->FailedToLock());
    EXPECT_FALSE(p->DataRemoved());
    // The lock comes: the folder knows which child its user holds.
    store.LockAnswer = TSQLLockResult::Locked;
    store.LockModDate = p->ModDate();
    EXPECT_TRUE(p->SQLBlock());
    EXPECT_TRUE(p->DataLocked());
    EXPECT_FALSE(p->FailedToLock());
    EXPECT_EQ(f->LockedChildID, 7);
    EXPECT_TRUE(p->SQLBlock());  // already locked
    p->SQLUnBlock();
    EXPECT_EQ(store.Unlocks, 1);
    EXPECT_FALSE(p->DataLocked());
    EXPECT_EQ(f->LockedChildID, -1);
    // The connection fails: the file is blocked for writing (which may clear it).
    store.LockFails = true;
    EXPECT_FALSE(p->SQLBlock());
    EXPECT_EQ(lib.File->BlockReason(), 11);
    EXPECT_TRUE(lib.File->IsReadOnly());
    lib.File->SQL = nullptr;
    lib.File->fFileType = VekFileTypes::Local;
}

TEST(ItemTree, DestroyingTheRootEmptiesTheIndexesFirst)
{
    auto lib = std::make_unique<TTestLibrary>();
    int freed = 0;
    lib->Main.OnFreeData = [&](TCustomVekData*) { ++freed; };
    for (int i = 0; i < 50; ++i)
        lib->Phrase(lib->File, QString::number(i), QStringLiteral("k%1").arg(i));
    EXPECT_EQ(lib->Main.AutoList.Count(), 50);
    lib.reset();
    EXPECT_EQ(freed, 51);  // the phrases and the file
}

}  // namespace
