#pragma once
// Items that hold other items: TCustomVekFolder (ordinary folders, phrase files, the
// automatic list files, snippet-tool groups and the main file descend from it) and
// TVekFolder, the ordinary folder.
//
// Children form a doubly linked chain (first and last child kept here) with running
// counts passed up the ancestors. Add, InsertNew, InsertNewBefore, InsertAfter,
// InsertBefore, Remove and DeleteChild are the only ways to change a chain.

#include "model/VekData.h"
#include "model/VekPermissions.h"

#include <QList>

struct TXMLDetachedElement;

// The deepest folder a phrase file may hold below itself. Real libraries nest a few
// levels; 250 is far beyond them and keeps loading, saving and freeing a hostile
// file cheap (each of them walks the tree level by level).
constexpr int MaxFolderDepth = 250;

using TVekSortDirection = int;  // 0 ascending, 1 descending
using TVekSortField = int;      // 0 description, 1 autotext, 2 text
using TVekSortMode = int;       // 0 alphabetical ignoring case, 1 by length

class TCustomVekFolder : public TVekData {
public:
    ~TCustomVekFolder() override;

    // --- the chain and its counts -------------------------------------------------
    TCustomVekData* FirstChild() const { return fFirstChild; }
    TCustomVekData* LastChild() const { return fLastChild; }
    int Count() const { return fChildCount; }
    int FolderCount() const { return fFolderCount; }
    int TotalCount() const { return fTotalCount; }
    int Level() const { return fLevel; }
    bool IsClearing() const { return fIsClearing; }

    // While held, the counts of the items made below this folder stay its own (it is
    // built on a thread of its own); releasing adds them to its parents.
    void HoldCounts() { fCountsLocal = true; }
    void ReleaseCounts();

    virtual void IncTotalCount(int N);
    virtual void DecTotalCount(int N);
    virtual void IncFolderCount(int N);
    virtual void DecFolderCount(int N);

    // --- creating and linking children --------------------------------------------
    // A new child of kind dType at the end (no permission check, no SQL write).
    virtual TCustomVekData* Add(TVekDataType dType, const QString& nDesc, const QString& nOwner, bool IsNew);
    // A new child after Prev (nullptr: at the front); nullptr when refused.
    virtual TCustomVekData* InsertNew(TCustomVekData* Prev, TVekDataType dType, const QString& nDesc,
                                      const QString& nOwner, bool CheckAccess);
    // A new child before Next (nullptr: at the end); nullptr when refused.
    virtual TCustomVekData* InsertNewBefore(TCustomVekData* Next, TVekDataType dType, const QString& nDesc,
                                            const QString& nOwner, bool CheckAccess);
    // Link an existing, unlinked item; False when refused (nothing changes then).
    virtual bool InsertAfter(TCustomVekData* Prev, TCustomVekData* Data, bool IsNew);
    virtual bool InsertBefore(TCustomVekData* Next, TCustomVekData* Data, bool IsNew);
    // Unlink a direct child without freeing it; nullptr when it is none.
    TCustomVekData* Remove(TCustomVekData* Data);
    // Unlink and free a direct child.
    virtual void DeleteChild(TCustomVekData* Data);
    // Delete every child.
    virtual void Clear();

    void SetAddMode(TAddMode Value) { fAddMode = Value; }
    void SetAddAfter(TCustomVekData* Value) { fAddAfter = Value; }

    // --- options ------------------------------------------------------------------
    bool Active() const { return fActive; }
    void SetActive(bool Value);
    bool AutotextActive() const { return fActive; }
    void SetAutotextActive(bool Value);
    bool HotkeysActive() const { return fActive; }
    void SetHotkeysActive(bool Value);
    bool ShowInPopup() const;
    bool ShowInPopupField() const { return fShowPopupItem; }
    void SetShowInPopup(bool Value);
    bool ShowInsertMenu() const;
    void SetShowInsertMenu(bool Value);
    bool CanTogglePopup() const;
    bool CanExport() const { return fCanExport; }
    void SetCanExport(bool Value);
    bool ForceReadOnly() const { return fForceReadOnly; }
    void SetForceReadOnly(bool Value);
    void SetForceNoDelete(bool Value);
    bool HideSubitems() const { return fHideSubitems; }
    void SetHideSubitems(bool Value);
    bool HideInsertMenu() const { return fHideInsertMenu; }
    void SetHideInsertMenu(bool Value);
    bool ImportOnly() const { return fImportOnly; }
    void SetImportOnly(bool Value);
    bool Silent() const { return fSilent; }
    void SetSilent(bool Value);
    bool Optimize() const { return fOptimize; }
    void SetOptimize(bool Value);
    bool DoMerge() const { return fDoMerge; }
    void SetDoMerge(bool Value);
    QString Info();
    void SetInfo(const QString& Value);
    QString LeftTextAdd();
    void SetLeftTextAdd(const QString& Value);
    QString RightTextAdd();
    void SetRightTextAdd(const QString& Value);
    bool AccessWritesEnabled() const;
    void SetAccessWritesEnabled(bool Value);

    // Inheritance switches of older files, applied once after loading.
    bool fInheritAO = false, fInheritSubs = false, fInheritApps = false, fInheritSubApps = false,
         fInheritPermissions = false;
    void ProcOldInheritance();

    // --- permissions --------------------------------------------------------------
    TVekPermissions* Permissions() const { return fPermissions.get(); }
    virtual TRightsUpdateResult SetPermissions(const QString& User, const QString& Domain, const QString& Group,
                                               const QString& RG, const QString& WG, const QString& RD,
                                               const QString& WD, const QString& RU, const QString& WU);
    TRightsUpdateResult CheckCanSetPermissions(const QString& User, const QString& Domain, const QString& Group,
                                               const QString& RG, const QString& WG, const QString& RD,
                                               const QString& WD, const QString& RU, const QString& WU);
    bool CheckNeedForcePermissions(const QString& User, const QString& Domain, const QString& Group,
                                   const QString& RG, const QString& WG, const QString& RD, const QString& WD,
                                   const QString& RU, const QString& WU);
    bool CheckNeedForcePermissions(const TVekPermissions* APermissions);
    virtual void UpdateAccess();

    // --- checks -------------------------------------------------------------------
    bool CheckCanChange(bool IgnoreLoad, bool IgnoreFailedLock) override;
    bool CheckCanMove() override;
    bool CheckCanCopy() override;
    bool CheckCanSort() override;

    // --- searches -----------------------------------------------------------------
    TCustomVekData* FindFolder(const QString& ADesc, TCustomVekData* FromData, bool AllowFiles,
                               bool MustHaveMerge);
    TCustomVekData* FindFolderBack(const QString& ADesc, TCustomVekData* FromData, bool Recurse,
                                   bool AllowFiles);
    bool FindDescription(const QString& ADesc, QList<TCustomVekData*>& AResList);
    TCustomVekData* FindAnyPhrase();

    // --- overrides ----------------------------------------------------------------
    void Relink(TCustomVekData* Prev, TCustomVekData* Next, TCustomVekFolder* Parent, TCustomVekFile* ParentFile,
                bool MoveNode, bool Changed, bool SaveFollowing) override;
    void AttachToFile(TCustomVekFile* File) override;
    QString GetItemHint() override { return {}; }
    void DeleteTreeNode() override;
    void RefreshSubtreeNodes();
    bool Delete(bool OnlyFromMemory) override;
    void DoModified() override;
    void Assign(TCustomVekData* Data) override;
    void AssignFolderProps(TCustomVekData* Data);
    void UpdatePopupItem(TVekMenuEntry* AItem, bool ShowAds) override;
    void UpdateAppVisibility(const QString& AppExe, const QString& AppTitle) override;

    // --- phrase XML ---------------------------------------------------------------
    // The folder's own field elements (folder options, permissions when asked, item
    // options, base elements).
    QString FolderFieldsXML(bool IncludePermissions, bool ForExport);
    // The field elements as the exports write them (no ro/nodel/hidesubs/hideinsert,
    // permissions always).
    QString FolderXML() { return FolderFieldsXML(true, true); }
    QString GenXMLNode(bool IncludePermissions) override;
    QString ChildrenToXML();
    virtual void ChildrenToStream(QIODevice* AStream, bool CheckPermissions);
    // Tag event: an element opened inside this folder's element.
    virtual void OnTag(TXMLTag* Tag);
    // Reads this folder's element, given away by the document's reader (on a worker:
    // see DetachedFolders.h).
    void ReadDetachedElement(const TXMLDetachedElement& Element);
    void OnDataTag(const QString& TagName, const QString& TagText) override;

    // --- SQL ----------------------------------------------------------------------
    virtual void LoadSQLChildren();
    // Reads the rows of every item below this folder.
    void LoadSubtreeSQL();
    // Gives a new child of a database file its row and id.
    void NumberNewSQLChild(TCustomVekData* Child);

    void Sort(TVekSortDirection Direction, bool Recurse, TVekSortField SortField, TVekSortMode SortMode);

    // The child whose row this user holds locked on the SQL server, -1 when none.
    int LockedChildID = -1;

protected:
    TCustomVekFolder(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
                     const QString& nDesc, const QString& nOwner);

    void AfterNodeCreated() override;
    void DestroyChildren();
    // Frees every item below this folder without recursion, deepest first.
    void DeleteDescendants();
    static void ReleaseSubtree(TCustomVekFolder* Folder, bool WithSelf);
    void PrepareNewChild(TCustomVekData* Child, TVekDataType dType, const QString& nDesc);
    // A new child after (or before) Neighbour: the body of InsertNew and InsertNewBefore.
    TCustomVekData* InsertNewNextTo(TCustomVekData* Neighbour, bool Before, TVekDataType dType, const QString& nDesc,
                                    const QString& nOwner, bool CheckAccess);
    bool CanLink(TCustomVekData* Data, TCustomVekData* Neighbour);
    // Puts Data in the child chain between Prev and Next (either may be none: an end).
    void LinkBetween(TCustomVekData* Data, TCustomVekData* Prev, TCustomVekData* Next);
    void AfterLink(TCustomVekData* Data, TCustomVekData* Prev, TCustomVekData* Next, bool IsNew, bool SaveFolderSQL);
    void InheritToChild(TCustomVekData* Child, bool WithOptions, bool WithApps);
    // Creates a child by kind with this folder's main file and file.
    TCustomVekData* CreateChild(TVekDataType dType, const QString& nDesc, const QString& nOwner);
    void LinkChildCounts(TCustomVekData* Data);
    void UnlinkChild(TCustomVekData* Data);
    void UpdateLevels();
    int ParentLevel() const;
    // Reads a folder option element; True when it was one.
    bool ReadFolderTag(const QString& TagName, const QString& TagText);
    // Creates the child the reader met and answers it (nullptr when none).
    TCustomVekData* ReaderCreateChild(TVekDataType dType);
    // Fires the main file's count event (the main file overrides the count operations).
    void RegisterChildTriggers(bool Autotexts, bool Hotkeys);
    // The folder's rows on an SQL server (permissions and the folders table), shared by
    // the folder kinds that keep them.
    bool LoadFolderSQL();
    void SaveFolderSQL();

    std::unique_ptr<TVekPermissions> fPermissions;
    QString fInfo, fLeftTextAdd, fRightTextAdd;
    TCustomVekData* fFirstChild = nullptr;
    TCustomVekData* fLastChild = nullptr;
    TCustomVekData* fAddAfter = nullptr;
    int fChildCount = 0;
    int fFolderCount = 0;
    int fTotalCount = 0;
    int fLevel = 0;
    TAddMode fAddMode = amAdd;
    bool fShowPopupItem : 1 = true;
    bool fShowInsertMenu : 1 = true;
    bool fActive : 1 = true;
    bool fImportOnly : 1 = false;
    bool fSilent : 1 = false;
    bool fOptimize : 1 = false;
    bool fDoMerge : 1 = false;
    bool fCanExport : 1 = true;
    bool fForceReadOnly : 1 = false;
    bool fForceNoDelete : 1 = false;
    bool fHideSubitems : 1 = false;
    bool fHideInsertMenu : 1 = false;
    bool fIsClearing : 1 = false;
    // Its items left the indexes with an ancestor's (ReleaseSubtree).
    bool fReleased : 1 = false;
    // Going away: its counts change only itself, its parent takes the subtree's
    // counts off in one step.
    bool fCountsLocal : 1 = false;
};

// The item as a folder (phrase files included), or nullptr (as dynamic_cast, by the kind bits).
inline TCustomVekFolder* AsFolder(TCustomVekData* D) { return D && D->IsFolder() ? static_cast<TCustomVekFolder*>(D) : nullptr; }
inline const TCustomVekFolder* AsFolder(const TCustomVekData* D)
{
    return D && D->IsFolder() ? static_cast<const TCustomVekFolder*>(D) : nullptr;
}

class TVekFolder : public TCustomVekFolder {
public:
    TVekFolder(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
               const QString& nOwner);

    QString GenXMLNode(bool IncludePermissions) override;
    void SaveToStream(QIODevice* AStream, bool CheckPermissions) override;
    bool LoadSQL() override { return LoadFolderSQL(); }
    void SaveSQL() override { SaveFolderSQL(); }
};
