// A folder of phrases: its life, counts, linking of children, inheritance, checks,
// searches, moves, tree nodes and sorting. Its options and permissions, its XML and
// its database rows live in VekFolderOptions, VekFolderXml and VekFolderSQL.cpp.

#include "model/VekFolder.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/XMLNames.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/VekPhrase.h"

#include <QSet>
#include <algorithm>
#include <vector>

// ====================================================================== life

TCustomVekFolder::TCustomVekFolder(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                                   TCustomVekFolder* pData, const QString& nDesc, const QString& nOwner)
    : TVekData(DataType, pMain, pFile, pData, nDesc), fPermissions(std::make_unique<TVekPermissions>(nOwner))
{
    fIsFolder = true;
    fLevel = ParentLevel();
}

// A phrase file is the top of its tree (level 0); its top-level folders have level 1.
int TCustomVekFolder::ParentLevel() const
{
    const bool isFile = fDataType == VekDataTypes::MainFile || fDataType == VekDataTypes::PhraseFile ||
                        fDataType == VekDataTypes::ExtendedFile;
    return fParentData && !isFile ? fParentData->fLevel + 1 : 0;
}

TCustomVekFolder::~TCustomVekFolder()
{
    fIsFile = false;
    fCountsLocal = true;
    DestroyChildren();
}

namespace {
// Calls Visit for every item below Folder in tree order, without recursion.
template <class TVisit>
void ForEachBelow(TCustomVekFolder* Folder, TVisit&& Visit)
{
    TCustomVekData* c = Folder->FirstChild();
    while (c) {
        Visit(c);
        if (auto f = AsFolder(c); f && f->FirstChild()) {
            c = f->FirstChild();
            continue;
        }
        while (c && !c->NextData()) {
            TCustomVekFolder* parent = c->ParentData();
            c = parent == Folder ? nullptr : parent;
        }
        if (c)
            c = c->NextData();
    }
}
}

void TCustomVekFolder::ReleaseSubtree(TCustomVekFolder* Folder, bool WithSelf)
{
    // Small subtrees leave the indexes item by item; a large one in one pass per index,
    // so that clearing or deleting thousands of items stays linear. Its folders are
    // marked, so that their own teardown does not release them again.
    constexpr int kBulk = 256;
    if (Folder->fReleased || Folder->TotalCount() < kBulk)
        return;
    QSet<void*> items;
    items.reserve(Folder->TotalCount() + 1);
    std::vector<TVekData*> expandable;
    expandable.reserve(size_t(Folder->TotalCount()) + 1);
    if (WithSelf) {
        items.insert(Folder);
        expandable.push_back(Folder);
        Folder->fReleased = true;
    }
    ForEachBelow(Folder, [&](TCustomVekData* c) {
        items.insert(c);
        if (auto d = AsExpandable(c))
            expandable.push_back(d);
        // A phrase file below keeps its own identifiers: it releases them itself.
        if (auto f = dynamic_cast<TVekFolder*>(c); f && f->OwnFile() == Folder->OwnFile())
            f->fReleased = true;
    });
    const auto inSubtree = [&items](void* p) { return items.contains(p); };
    if (TVekMainFile* main = Folder->ParentMainFile()) {
        main->AutoList.DeleteWhere(inSubtree);
        main->RegExList.DeleteWhere(inSubtree);
        for (TVekData* d : expandable) {
            if (d->HotkeyRegistered() && d != main)
                main->UnRegisterHotkey(d->Hotkey(), d);
            d->ClearRegistrationFlags();
        }
    }
    if (TCustomVekFile* file = Folder->OwnFile()) {
        file->IDs.DeleteWhere(inSubtree);
        file->UIDs.DeleteWhere(inSubtree);
    }
}

void TCustomVekFolder::DestroyChildren()
{
    if (!fFirstChild && !fHasNode)
        return;
    const bool wasClearing = fIsClearing;
    fIsClearing = true;
    ReleaseSubtree(this, false);
    DeleteTreeNode();
    DeleteDescendants();
    fIsClearing = wasClearing;
}

void TCustomVekFolder::DeleteDescendants()
{
    // A folder is emptied before it is freed, so that freeing an item never frees
    // more: however deep the folders nest, the stack stays flat. Folders below this one count
    // for themselves while they go (their counts leave this folder when it descends
    // into them), so each item costs the same whatever its depth.
    TCustomVekFolder* f = this;
    for (;;) {
        TCustomVekData* c = f->fFirstChild;
        if (!c) {
            if (f == this)
                return;
            f = f->fParentData;
            continue;
        }
        // Only ordinary folders are emptied here: a phrase file saves itself and
        // frees its items when it goes.
        auto sub = dynamic_cast<TVekFolder*>(c);
        if (sub && sub->fFirstChild) {
            f->DecFolderCount(sub->fFolderCount);
            f->DecTotalCount(sub->fTotalCount);
            sub->fCountsLocal = true;
            sub->fIsClearing = true;
            f = sub;
            continue;
        }
        f->DeleteChild(c);
    }
}

// ====================================================================== counts

void TCustomVekFolder::IncTotalCount(int N)
{
    fTotalCount += N;
    if (fParentData && !fCountsLocal)
        fParentData->IncTotalCount(N);
}

void TCustomVekFolder::ReleaseCounts()
{
    if (!fCountsLocal)
        return;
    fCountsLocal = false;
    if (fParentData) {
        fParentData->IncFolderCount(fFolderCount);
        fParentData->IncTotalCount(fTotalCount);
    }
}

void TCustomVekFolder::DecTotalCount(int N)
{
    fTotalCount -= N;
    if (fParentData && !fCountsLocal)
        fParentData->DecTotalCount(N);
}

void TCustomVekFolder::IncFolderCount(int N)
{
    fFolderCount += N;
    if (fParentData && !fCountsLocal)
        fParentData->IncFolderCount(N);
}

void TCustomVekFolder::DecFolderCount(int N)
{
    fFolderCount -= N;
    if (fFolderCount < 0)
        fFolderCount = 0;
    if (fParentData && !fCountsLocal)
        fParentData->DecFolderCount(N);
}

// ====================================================================== creating and linking

TCustomVekData* TCustomVekFolder::CreateChild(TVekDataType dType, const QString& nDesc, const QString& nOwner)
{
    TCustomVekFile* file = AsPhraseFile(this);
    if (!file)
        file = fParentFile;
    return CreateVekData(dType, fParentMainFile, file, this, nDesc, nOwner);
}

TCustomVekData* TCustomVekFolder::Add(TVekDataType dType, const QString& nDesc, const QString& nOwner, bool IsNew)
{
    QString owner = nOwner;
    if (owner.isEmpty() && fParentMainFile)
        owner = fParentMainFile->UserName();
    TCustomVekData* child = CreateChild(dType, nDesc, owner);
    if (!child)
        return nullptr;
    auto childFolder = AsFolder(child);
    if (childFolder)
        childFolder->SetShowInsertMenu(fShowInsertMenu);
    child->fPrevData = fLastChild;
    child->fNextData = nullptr;
    if (fLastChild)
        fLastChild->fNextData = child;
    else
        fFirstChild = child;
    fLastChild = child;
    ++fChildCount;
    if (childFolder)
        IncFolderCount(1);
    IncTotalCount(1);
    if (IsNew) {
        InheritToChild(child, true, true);
        NumberNewSQLChild(child);
    }
    DoModified();
    return child;
}

void TCustomVekFolder::NumberNewSQLChild(TCustomVekData* Child)
{
    // A new item of a database file gets its row (and with it its id) at once, so that
    // its saves have a row to update.
    TCustomVekFile* file = OwnFile();
    if (file && file->GetIsSQL() && !file->Loading() && Child->RawID() < 0) {
        Child->Position = Child->PrevData() ? Child->PrevData()->Position + 1 : 0;
        Child->ID();
    }
}

TCustomVekData* TCustomVekFolder::InsertNew(TCustomVekData* Prev, TVekDataType dType, const QString& nDesc,
                                            const QString& nOwner, bool CheckAccess)
{
    return InsertNewNextTo(Prev, false, dType, nDesc, nOwner, CheckAccess);
}

TCustomVekData* TCustomVekFolder::InsertNewBefore(TCustomVekData* Next, TVekDataType dType, const QString& nDesc,
                                                  const QString& nOwner, bool CheckAccess)
{
    return InsertNewNextTo(Next, true, dType, nDesc, nOwner, CheckAccess);
}

TCustomVekData* TCustomVekFolder::InsertNewNextTo(TCustomVekData* Neighbour, bool Before, TVekDataType dType,
                                                  const QString& nDesc, const QString& nOwner, bool CheckAccess)
{
    if (CheckAccess && dType != VekDataTypes::ExtendedFile && !CheckCanChange(false, true))
        return nullptr;
    // A neighbour in another folder would leave the new child linked nowhere.
    if (Neighbour && Neighbour->fParentData != this)
        return nullptr;
    TCustomVekData* child = CreateChild(dType, nDesc, nOwner);
    if (!child)
        return nullptr;
    PrepareNewChild(child, dType, nDesc);
    if (!(Before ? InsertBefore(Neighbour, child, true) : InsertAfter(Neighbour, child, true))) {
        delete child;
        return nullptr;
    }
    return child;
}

void TCustomVekFolder::PrepareNewChild(TCustomVekData* Child, TVekDataType dType, const QString& nDesc)
{
    auto childFolder = AsFolder(Child);
    if (!childFolder)
        return;
    childFolder->SetShowInsertMenu(fShowInsertMenu);
    if (dType == VekDataTypes::Folder) {
        if (!BulkInsert.load())
            childFolder->AssignFolderProps(this);
        childFolder->fDescription = nDesc;
        childFolder->fAutotext.clear();
        childFolder->fHotkey = 0;
    }
}

bool TCustomVekFolder::CanLink(TCustomVekData* Data, TCustomVekData* Neighbour)
{
    if (!Data)
        return false;
    if (Data->DataType() != VekDataTypes::ExtendedFile && !CheckCanChange(false, true))
        return false;
    if (Neighbour && Neighbour->fParentData != this)
        return false;
    return Neighbour != Data;
}

void TCustomVekFolder::LinkChildCounts(TCustomVekData* Data)
{
    ++fChildCount;
    if (auto f = AsFolder(Data)) {
        IncFolderCount(f->FolderCount() + 1);
        IncTotalCount(f->TotalCount() + 1);
        f->SetShowInsertMenu(fShowInsertMenu);
    } else {
        IncTotalCount(1);
    }
}

void TCustomVekFolder::AfterLink(TCustomVekData* Data, TCustomVekData* Prev, TCustomVekData* Next, bool IsNew,
                                 bool SaveFolderSQL)
{
    LinkChildCounts(Data);
    InheritToChild(Data, IsNew, IsNew);
    TCustomVekFile* file = AsPhraseFile(this);
    if (!file)
        file = fParentFile;
    const bool bulk = BulkInsert.load();
    if (IsNew)
        NumberNewSQLChild(Data);
    Data->Relink(Prev, Next, this, file, true, !bulk, fAddMode == amInsert);
    if (auto f = AsFolder(Data)) {
        if (SaveFolderSQL)
            f->SaveSQL();
    } else if (auto d = AsExpandable(Data)) {
        d->UpdateHotkey();
        d->UpdateAutotext();
    }
    DoModified();
}

bool TCustomVekFolder::InsertAfter(TCustomVekData* Prev, TCustomVekData* Data, bool IsNew)
{
    if (!CanLink(Data, Prev))
        return false;
    TCustomVekData* next = Prev ? Prev->fNextData : fFirstChild;
    LinkBetween(Data, Prev, next);
    AfterLink(Data, Prev, next, IsNew, true);
    return true;
}

bool TCustomVekFolder::InsertBefore(TCustomVekData* Next, TCustomVekData* Data, bool IsNew)
{
    if (!CanLink(Data, Next))
        return false;
    TCustomVekData* prev = Next ? Next->fPrevData : fLastChild;
    LinkBetween(Data, prev, Next);
    AfterLink(Data, prev, Next, IsNew, false);
    return true;
}

void TCustomVekFolder::LinkBetween(TCustomVekData* Data, TCustomVekData* Prev, TCustomVekData* Next)
{
    (Next ? Next->fPrevData : fLastChild) = Data;
    (Prev ? Prev->fNextData : fFirstChild) = Data;
    Data->fPrevData = Prev;
    Data->fNextData = Next;
}

void TCustomVekFolder::UnlinkChild(TCustomVekData* Data)
{
    if (fFirstChild == Data)
        fFirstChild = Data->fNextData;
    if (fLastChild == Data)
        fLastChild = Data->fPrevData;
    if (Data->fPrevData)
        Data->fPrevData->fNextData = Data->fNextData;
    if (Data->fNextData)
        Data->fNextData->fPrevData = Data->fPrevData;
    Data->fPrevData = nullptr;
    Data->fNextData = nullptr;
    if (fAddAfter == Data)
        fAddAfter = nullptr;
}

TCustomVekData* TCustomVekFolder::Remove(TCustomVekData* Data)
{
    if (!Data || Data->fParentData != this)
        return nullptr;
    UnlinkChild(Data);
    --fChildCount;
    if (auto f = AsFolder(Data)) {
        DecFolderCount(f->FolderCount() + 1);
        DecTotalCount(f->TotalCount() + 1);
    } else {
        DecTotalCount(1);
    }
    DoModified();
    return Data;
}

void TCustomVekFolder::DeleteChild(TCustomVekData* Data)
{
    if (!Data || Data->fParentData != this)
        return;
    UnlinkChild(Data);
    int items = 1;
    int folders = 0;
    if (auto f = AsFolder(Data)) {
        ReleaseSubtree(f, true);
        // The child's subtree leaves the counts here in one step; its own teardown
        // counts only for itself.
        items += f->TotalCount();
        folders = f->FolderCount() + 1;
        f->fCountsLocal = true;
    }
    delete Data;
    --fChildCount;
    if (folders > 0)
        DecFolderCount(folders);
    DecTotalCount(items);
    // A folder that goes away itself changes nothing that stays.
    if (!fCountsLocal)
        DoModified();
}

void TCustomVekFolder::Clear()
{
    const bool wasClearing = fIsClearing;
    fIsClearing = true;
    ReleaseSubtree(this, false);
    DeleteDescendants();
    fIsClearing = wasClearing;
}

// ====================================================================== inheritance

void TCustomVekFolder::InheritToChild(TCustomVekData* Child, bool WithOptions, bool WithApps)
{
    auto data = AsExpandable(Child);
    if (!data)
        return;
    auto childFolder = AsFolder(Child);
    if (childFolder) {
        if (fParentMainFile && fPermissions &&
            fPermissions->PermissionsEqualOrBelow(childFolder->Permissions()) != ruOK) {
            childFolder->SetPermissions(fParentMainFile->UserName(), fParentMainFile->WorkDomain(),
                                        fParentMainFile->UserGroups(), fPermissions->ReadGroups(),
                                        fPermissions->WriteGroups(), fPermissions->ReadDomains(),
                                        fPermissions->WriteDomains(), fPermissions->ReadUsers(),
                                        fPermissions->WriteUsers());
            childFolder->SetAccessWritesEnabled(AccessWritesEnabled());
        }
        childFolder->SetCanExport(fCanExport);
    }
    if (WithOptions) {
        data->TakeTriggerOptions(this);
        data->SetAllowedApps(AllowedApps());
        data->SetDeclinedApps(DeclinedApps());
        if (childFolder) {
            childFolder->SetActive(fActive);
            childFolder->SetHideInsertMenu(fHideInsertMenu);
            childFolder->SetHideSubitems(fHideSubitems);
        }
    }
    if (WithApps)
        data->TakeAppOptions(this);
}

void TCustomVekFolder::ProcOldInheritance()
{
    // A folder without these flags gives nothing to its items, and one without
    // sub-folders has nothing further down: its items are not walked for nothing.
    const bool gives = fInheritAO || fInheritApps || fInheritPermissions;
    if (!gives && FolderCount() == 0)
        return;
    for (TCustomVekData* c = gives ? fFirstChild : nullptr; c; c = c->fNextData) {
        auto data = AsExpandable(c);
        auto childFolder = AsFolder(c);
        if (data && fInheritAO && (!childFolder || fInheritSubs))
            data->TakeTriggerOptions(this);
        if (data && fInheritApps && (!childFolder || fInheritSubApps))
            data->TakeAppOptions(this);
        if (childFolder && fInheritPermissions && fParentMainFile) {
            childFolder->SetPermissions(fParentMainFile->UserName(), fParentMainFile->WorkDomain(),
                                        fParentMainFile->UserGroups(), fPermissions->ReadGroups(),
                                        fPermissions->WriteGroups(), fPermissions->ReadDomains(),
                                        fPermissions->WriteDomains(), fPermissions->ReadUsers(),
                                        fPermissions->WriteUsers());
            childFolder->SetAccessWritesEnabled(AccessWritesEnabled());
        }
    }
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (auto childFolder = AsFolder(c))
            childFolder->ProcOldInheritance();
}

// ====================================================================== checks

bool TCustomVekFolder::CheckCanChange(bool IgnoreLoad, bool IgnoreFailedLock)
{
    if (!TCustomVekData::CheckCanChange(IgnoreLoad, IgnoreFailedLock))
        return false;
    if (!fForceReadOnly)
        return true;
    if (auto self = AsPhraseFile(this))
        return (self->Loading() || self->IsClearing()) && IgnoreLoad;
    if (fParentFile)
        return (fParentFile->Loading() || fParentFile->IsClearing()) && !IgnoreLoad;
    return true;
}

bool TCustomVekFolder::CheckCanMove()
{
    if (!TCustomVekData::CheckCanMove())
        return false;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (!c->CheckCanMove())
            return false;
    return true;
}

bool TCustomVekFolder::CheckCanCopy()
{
    if (!TCustomVekData::CheckCanCopy())
        return false;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (!c->CheckCanCopy())
            return false;
    return true;
}

bool TCustomVekFolder::CheckCanSort() { return CheckCanChange(false, true); }

// ====================================================================== searches

TCustomVekData* TCustomVekFolder::FindFolder(const QString& ADesc, TCustomVekData* FromData, bool AllowFiles,
                                             bool MustHaveMerge)
{
    if (!FromData && fDescription == ADesc && (!IsPhraseFile() || AllowFiles) && (!MustHaveMerge || fDoMerge))
        return this;
    for (TCustomVekData* c = FromData ? FromData : fFirstChild; c; c = c->fNextData)
        if (auto f = AsFolder(c))
            if (TCustomVekData* hit = f->FindFolder(ADesc, nullptr, AllowFiles, MustHaveMerge))
                return hit;
    return nullptr;
}

TCustomVekData* TCustomVekFolder::FindFolderBack(const QString& ADesc, TCustomVekData* FromData, bool Recurse,
                                                 bool AllowFiles)
{
    for (TCustomVekData* c = FromData ? FromData : fLastChild; c; c = c->fPrevData) {
        auto f = AsFolder(c);
        if (!f)
            continue;
        if (f->fDescription == ADesc && (!f->IsPhraseFile() || AllowFiles))
            return f;
        if (Recurse)
            if (TCustomVekData* hit = f->FindFolderBack(ADesc, nullptr, true, AllowFiles))
                return hit;
    }
    return nullptr;
}

bool TCustomVekFolder::FindDescription(const QString& ADesc, QList<TCustomVekData*>& AResList)
{
    if (fDescription == ADesc)
        AResList.append(this);
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        if (auto f = AsFolder(c))
            f->FindDescription(ADesc, AResList);
        else if (c->Description() == ADesc)
            AResList.append(c);
    }
    return !AResList.isEmpty();
}

TCustomVekData* TCustomVekFolder::FindAnyPhrase()
{
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        if (c->IsPhraseLike())
            return c;
        if (auto f = AsFolder(c))
            if (TCustomVekData* hit = f->FindAnyPhrase())
                return hit;
    }
    return nullptr;
}

// ====================================================================== moves and files

void TCustomVekFolder::UpdateLevels()
{
    const int level = ParentLevel();
    if (level == fLevel)
        return;
    fLevel = level;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (auto f = AsFolder(c))
            f->UpdateLevels();
}

void TCustomVekFolder::LoadSubtreeSQL()
{
    for (TCustomVekData* c = FirstChild(); c; c = c->NextData()) {
        c->CheckSQLLoaded();
        if (auto f = AsFolder(c))
            f->LoadSubtreeSQL();
    }
}

void TCustomVekFolder::Relink(TCustomVekData* Prev, TCustomVekData* Next, TCustomVekFolder* Parent,
                              TCustomVekFile* ParentFile, bool MoveNode, bool Changed, bool SaveFollowing)
{
    const bool isFile = IsPhraseFile();
    const bool fileChanged = !isFile && fParentFile && ParentFile != fParentFile;
    if (fileChanged)
        LoadSubtreeSQL();
    TVekData::Relink(Prev, Next, Parent, ParentFile, MoveNode, Changed, SaveFollowing);
    UpdateLevels();
    if (fileChanged)
        for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
            c->AttachToFile(ParentFile);
}

void TCustomVekFolder::AttachToFile(TCustomVekFile* File)
{
    TVekData::AttachToFile(File);
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        c->AttachToFile(File);
}

void TCustomVekFolder::DoModified()
{
    TVekData::DoModified();
    if (IsPhraseFile() || !fParentData)
        return;
    // While its file loads or clears, no folder of it takes note: no need to climb.
    const TCustomVekFile* file = OwnFile();
    if (SharedDataModelSettings().MergeRunning || (file && (file->Loading() || file->IsClearing())))
        return;
    fParentData->DoModified();
}

bool TCustomVekFolder::Delete(bool OnlyFromMemory) { return TVekData::Delete(OnlyFromMemory); }

void TCustomVekFolder::Assign(TCustomVekData* Data)
{
    AssignFolderProps(Data);
    auto src = AsFolder(Data);
    if (src && fPermissions && src->Permissions() && fDataType != VekDataTypes::ExtendedFile)
        fPermissions->Assign(*src->Permissions());
    TVekData::Assign(Data);
    DoModified();
}

void TCustomVekFolder::AssignFolderProps(TCustomVekData* Data)
{
    auto src = AsFolder(Data);
    if (!src)
        return;
    SetShowInPopup(src->ShowInPopup());
    SetShowInsertMenu(src->fShowInsertMenu);
    SetActive(src->fActive);
    SetInfo(src->fInfo);
    SetColor(src->Color());
    SetImportOnly(src->fImportOnly);
    SetSilent(src->fSilent);
    SetOptimize(src->fOptimize);
    SetDoMerge(src->fDoMerge);
    SetCanExport(src->fCanExport);
    SetForceReadOnly(src->fForceReadOnly);
    SetForceNoDelete(src->fForceNoDelete);
    SetHideSubitems(src->fHideSubitems);
    SetHideInsertMenu(src->fHideInsertMenu);
    DoModified();
}

void TCustomVekFolder::UpdatePopupItem(TVekMenuEntry* AItem, bool ShowAds) { TVekData::UpdatePopupItem(AItem, ShowAds); }

void TCustomVekFolder::UpdateAppVisibility(const QString& AppExe, const QString& AppTitle)
{
    TVekData::UpdateAppVisibility(AppExe, AppTitle);
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (auto d = AsExpandable(c))
            d->UpdateAppVisibility(AppExe, AppTitle);
}

// ====================================================================== tree nodes

void TCustomVekFolder::AfterNodeCreated()
{
    // Children are shown in chain order; the node each one goes before is found with
    // one backward pass instead of a walk per child.
    std::vector<TCustomVekData*> before(size_t(fChildCount), nullptr);
    TCustomVekData* nextShown = nullptr;
    size_t i = size_t(fChildCount);
    for (TCustomVekData* c = fLastChild; c && i > 0; c = c->fPrevData) {
        before[--i] = nextShown;
        if (c->fHasNode)
            nextShown = c;
    }
    i = 0;
    for (TCustomVekData* c = fFirstChild; c && i < before.size(); c = c->fNextData, ++i) {
        if (c->fHasNode)
            c->UpdateTreeNode();
        else if (c->CheckCanRead())
            c->CreateNodeBefore(before[i]);
    }
}

void TCustomVekFolder::DeleteTreeNode()
{
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        c->ShowNode(false);
    TVekData::DeleteTreeNode();
}

void TCustomVekFolder::RefreshSubtreeNodes()
{
    TVekNodeSink* sink = fParentMainFile ? fParentMainFile->ParentTree() : nullptr;
    if (sink)
        sink->BeginUpdate();
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        if (auto f = AsFolder(c))
            f->RefreshSubtreeNodes();
        else
            c->UpdateTreeNode();
    }
    UpdateTreeNode();
    if (sink)
        sink->EndUpdate();
}

// ====================================================================== sort

namespace {
QString SortKey(TCustomVekData* D, TVekSortField Field)
{
    switch (Field) {
    case 0:
        return D->Description();
    case 1:
        if (auto d = AsExpandable(D))
            return d->Autotext();
        return {};
    case 2:
        if (auto p = dynamic_cast<TVekPhrase*>(D))
            return p->GetPlainText(true);
        if (auto v = dynamic_cast<TVekVariable*>(D))
            return QString::number(v->Value());
        return {};
    default:
        return {};
    }
}
}

void TCustomVekFolder::Sort(TVekSortDirection Direction, bool Recurse, TVekSortField SortField, TVekSortMode SortMode)
{
    if (!CheckCanChange(false, true) || !fFirstChild)
        return;
    struct Keyed {
        TCustomVekData* Item;
        bool Folder;
        QString Key;
    };
    std::vector<Keyed> items;
    items.reserve(size_t(fChildCount));
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        auto f = AsFolder(c);
        if (Recurse && f)
            f->Sort(Direction, Recurse, SortField, SortMode);
        items.push_back({c, f != nullptr, SortKey(c, SortField)});
    }
    auto compare = [SortMode](const Keyed& a, const Keyed& b) -> int {
        if (!a.Folder && b.Folder)
            return 1;
        if (a.Folder && !b.Folder)
            return -1;
        if (SortMode == 1)
            return int(a.Key.size() - b.Key.size());
        return CompareTextInvariant(a.Key, b.Key);
    };
    // Quicksort with the middle element as pivot; children that compare equal may change
    // their relative order.
    std::function<void(int, int)> quick = [&](int lo, int hi) {
        int i = lo, j = hi;
        const Keyed pivot = items[size_t((lo + hi) / 2)];
        while (i <= j) {
            while (compare(items[size_t(i)], pivot) < 0)
                ++i;
            while (compare(items[size_t(j)], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(items[size_t(i)], items[size_t(j)]);
                ++i;
                --j;
            }
        }
        if (lo < j)
            quick(lo, j);
        if (i < hi)
            quick(i, hi);
    };
    quick(0, int(items.size()) - 1);
    if (Direction == 1)
        std::reverse(items.begin(), items.end());
    for (size_t k = 0; k < items.size(); ++k) {
        TCustomVekData* c = items[k].Item;
        c->fPrevData = k > 0 ? items[k - 1].Item : nullptr;
        c->fNextData = k + 1 < items.size() ? items[k + 1].Item : nullptr;
        c->Position = int(k);
    }
    fFirstChild = items.front().Item;
    fLastChild = items.back().Item;
    if (IsSQL()) {
        try {
            QList<QPair<int, int>> positions;
            for (const Keyed& k : items)
                positions.append({k.Item->RawID(), k.Item->Position});
            SQLStore()->StorePositions(positions);
        } catch (const EVekError&) {
            NoteSQLSaveFailure(QStringLiteral("Failed to save new tree structure after sort"), lmExceptions);
        }
    }
    ReCreateVisuals();
    DoModified();
}

// ====================================================================== TVekFolder

TVekFolder::TVekFolder(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                       const QString& nOwner)
    : TCustomVekFolder(VekDataTypes::Folder, pMain, pFile, pData, nDesc, nOwner)
{
}

