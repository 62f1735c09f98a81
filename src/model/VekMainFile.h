#pragma once
// TVekMainFile, the root of the data model: it holds the loaded phrase files, the
// autotext and regular-expression indexes, the identity of the current user against
// which every permission check runs, the update brackets and the events by which the
// model tells the main window what happens.
//
// This first version holds what the items call on the root: trigger registration into
// the indexes, the update brackets (mirrored to the phrase tree), the lookups, and the
// events that items fire. File services, automatic lists, floating toolbars and the
// loading of the library are added by the phrase-file code.

#include "model/DataListsU.h"
#include "model/VekFile.h"

#include <QList>
#include <functional>

class TVekNodeSink;

// Registers system hotkeys for items (the hotkey registry of the input subsystem).
class TVekHotkeyRegistrar {
public:
    virtual ~TVekHotkeyRegistrar() = default;
    virtual bool RegisterHotkey(TExShortcut Key, TVekData* Data) = 0;
    virtual void UnRegisterHotkey(TExShortcut Key, TVekData* Data) = 0;
};

class TVekMainFile : public TCustomVekFile {
public:
    TVekMainFile(TVekNodeSink* Tree, const QString& User, const QString& Groups, const QString& Domain);
    ~TVekMainFile() override;

    // --- identity of the current user ---------------------------------------------
    const QString& UserName() const { return fCurUser; }
    const QString& UserGroups() const { return fCurGroups; }
    const QString& WorkDomain() const { return fCurDomain; }

    // --- the phrase tree ----------------------------------------------------------
    TVekNodeSink* ParentTree() const { return fParentTree; }
    void SetParentTree(TVekNodeSink* Tree) { fParentTree = Tree; }

    // --- indexes ------------------------------------------------------------------
    TDataStringList AutoList;
    TRegExList RegExList;
    QList<TCustomVekFile*> FileList;
    TVekHotkeyRegistrar* HotkeyRegistrar = nullptr;

    bool RegisterAutotext(const QString& newText, TVekData* Data);
    void UnRegisterAutotext(const QString& oldText, TVekData* Data);
    bool RegisterRegExp(const QString& newText, TVekData* Data);
    void UnRegisterRegExp(const QString& oldText, TVekData* Data);
    bool RegisterHotkey(TExShortcut newKey, TVekData* Data);
    void UnRegisterHotkey(TExShortcut oldKey, TVekData* Data);

    void FindAutotext(const QString& Value, QList<TVekData*>* DestList, bool ClearList);
    TVekData* Find(const QString& Value);
    void FindAutotextValue(const QString& Value, QList<const TStringData*>* DestList, bool ClearList, bool Partial,
                           int PartDif);
    void FindRegExValue(const QString& Value, QList<TStringData>* DestList, bool ClearList);
    void GetAutotextList(QStringList& AList) const;
    void GetAutotextListFiltered(QStringList& AList) const;

    // --- update brackets ----------------------------------------------------------
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateCount > 0; }
    void UpdateSortedLists();

    // --- counts and end of loading ------------------------------------------------
    void IncTotalCount(int N) override;
    void DecTotalCount(int N) override;
    // Run for each file whose loading ends (the root included).
    virtual void DoEndLoad(TCustomVekFile* File);

    // --- events -------------------------------------------------------------------
    std::function<void(TCustomVekData*)> OnDeleteNode;
    std::function<void(TCustomVekData*)> OnFreeData;
    std::function<void(TCustomVekData*)> OnDataUpdated;
    std::function<void(TCustomVekData*)> OnCountChange;
    std::function<void(const QString& Msg, int ExceptionNumber)> OnLog;
    std::function<void(TCustomVekData*, QString& HintText)> OnPopupItemHint;
    std::function<void(TCustomVekFile*, bool)> OnFileModified;
    std::function<void(TCustomVekFile*)> OnStartLoad;
    std::function<void(TCustomVekFile*)> OnEndLoad;

    QString GenXMLNode(bool IncludePermissions) override;
    bool LoadSQL() override { return true; }
    void SaveSQL() override {}

protected:
    TVekNodeSink* fParentTree = nullptr;
    QString fCurUser, fCurGroups, fCurDomain;
    int updateCount = 0;
    bool needAutoListSort = false;
    bool needRegExListSort = false;
};
