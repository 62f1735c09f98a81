#pragma once
// TVekMainFile, the root of the data model: it holds the loaded phrase files and the
// four automatic lists, the autotext and regular-expression indexes, the hotkey
// registrations, the identity of the current user against which every permission check
// runs, the update brackets, the operations over all files, and the events by which
// the model tells the main window what happens (the main window never polls).

#include "model/DataListsU.h"
#include "model/HotkeyRegistry.h"
#include "model/VekFile.h"

#include <QList>
#include <functional>
#include <memory>

class QObject;
class TVekNodeSink;
class TXMLConfigFile;
class TExtendedFile;

// Kind of an automatic list file (-1 none).
using TExtendedType = int;
namespace ExtendedTypes {
constexpr TExtendedType None = -1;
constexpr TExtendedType ClipCache = 0;
constexpr TExtendedType LastUsed = 1;
constexpr TExtendedType AutoCorrect = 2;
constexpr TExtendedType LastSentence = 3;
}

class TVekMainFile : public TCustomVekFile {
public:
    TVekMainFile(TVekNodeSink* Tree, const QString& User, const QString& Groups, const QString& Domain);
    ~TVekMainFile() override;

    // --- identity of the current user ---------------------------------------------
    const QString& UserName() const { return fCurUser; }
    const QString& UserGroups() const { return fCurGroups; }
    const QString& WorkDomain() const { return fCurDomain; }

    // --- the phrase tree and folders ----------------------------------------------
    TVekNodeSink* ParentTree() const { return fParentTree; }
    void SetParentTree(TVekNodeSink* Tree) { fParentTree = Tree; }
    // The desktop settings file "phrdesktop.xml" (nullptr without a data folder).
    TXMLConfigFile* DesktopConfig() const { return fDesktopConfig.get(); }
    // The folder of the default phrase file and the automatic lists; empty: the
    // program's documents folder.
    QString DocumentsPath() const;
    void SetDocumentsPath(const QString& Path) { fDocumentsPath = Path; }

    // --- indexes ------------------------------------------------------------------
    TDataStringList AutoList;
    TRegExList RegExList;
    // Every phrase file and automatic list of the tree (not the main file), in order
    // of creation.
    QList<TCustomVekFile*> FileList;
    TVekHotkeyRegistrar* HotkeyRegistrar = nullptr;

    bool RegisterAutotext(const TItemText& newText, TVekData* Data);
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
    // The first level of the tray and hotkey popups: each automatic list itself and
    // the top-level items of every phrase file.
    void GetPopupFirstLevel(QList<TCustomVekData*>& AList) const;
    // The first child that is not an automatic list (the default phrase file).
    TCustomVekFile* MainFile() const;
    TCustomVekFile* GetMainFile() const { return MainFile(); }
    QString GetDataPath(const QString& Delimiter) override;

    // --- update brackets ----------------------------------------------------------
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateCount > 0; }
    void UpdateSortedLists();

    // --- loading ------------------------------------------------------------------
    // Replaces the whole content by the items of an XML text; an empty text leaves the
    // root without files and so creates or opens the default phrase file.
    void LoadFromXML(const QString& AXML);
    void Clear() override;
    void DeleteChild(TCustomVekData* Data) override;
    void OnTag(TXMLTag* Tag) override;

    // --- counts and end of loading ------------------------------------------------
    void IncTotalCount(int N) override;
    void DecTotalCount(int N) override;
    // Run for each file whose loading ends (the root included).
    virtual void DoEndLoad(TCustomVekFile* File);
    // Opens "phrases.phr" in the documents folder when no phrase file is open.
    void CreateDefaultFile();

    // --- services over all files --------------------------------------------------
    bool AcceptChanges(bool DoSync, bool SaveExtended) override;
    bool BeginChanges(bool ShouldReloadIfChanged) override;
    void EndChanges() override;
    void CancelChanges() override;
    void UpdateStats(int ANewTime, double ANewMoney) override;
    bool IsCancelingChanges() const { return isCancelingChanges; }
    // False when a file other than AData already has the location Path of that kind.
    bool CheckDuplicatePath(const QString& Path, TVekFileType AFileType, const TCustomVekData* AData) const;
    bool CheckFilesBlockReason(TBlockReason AReason) const;
    void CheckFilesReload();
    // Stops every download and file check of the library (the program ends).
    void AbortDownloads();
    bool CheckPasswords(bool CheckStart, bool CheckOpen);
    QString GetBusyUsers(bool Shorten) const;
    // Number of phrase files (automatic lists not counted).
    int FilesCount() const;
    bool AllFilesReadOnly() const;
    bool AnyFileModified() const;
    bool WriteAllowed() const;
    bool ConfigAllowed() const;
    // Tells the main window that a file's rights or read-only state changed.
    void NotifyPoliciesChanged();

    // --- automatic lists ----------------------------------------------------------
    TExtendedFile* ClipboardCache() const { return ClipCache; }
    TExtendedFile* LastItemsFolder() const { return LastFolder; }
    TExtendedFile* LastSentenceFolder() const { return LastSentence; }
    TExtendedFile* AutoCorrectFolder() const { return AutoCorrect; }
    bool ClipboardCacheActive() const { return fClipCacheActive; }
    bool LastItemsActive() const { return fLastFolderActive; }
    bool LastSentenceActive() const { return fLastSentenceActive; }
    bool AutoCorrectFolderActive() const { return fAutoCorrectFolderActive; }
    void SetClipboardCacheActive(bool Value);
    void SetLastItemsActive(bool Value);
    void SetLastSentenceActive(bool Value);
    void SetAutoCorrectFolderActive(bool Value);
    // The list of a kind and its stored file's path.
    TExtendedFile* ExtendedFile(TExtendedType Kind) const;
    QString ExtendedFilePath(TExtendedType Kind) const;
    TExtendedType ExtendedTypeOf(const TCustomVekFile* File) const;

    // --- network-server wait list -------------------------------------------------
    using TUDPCallback = std::function<void(bool Enable)>;
    void SetUDPCallback(TUDPCallback Callback) { udpCallbackFunc = std::move(Callback); }
    void AddToWaitList(TCustomVekFile* Data);
    void DeleteFromWaitList(TCustomVekFile* Data);
    bool InWaitList(const TCustomVekFile* Data) const { return UDPWaitList.contains(const_cast<TCustomVekFile*>(Data)); }
    void EnableUDPSearch();
    void DisableUDPSearch();
    void DoUDPServerFound(const QString& NewServer, bool& Accepted);

    // --- events -------------------------------------------------------------------
    std::function<void(QObject* Sender, TCustomVekData* Data)> OnPopupItemClick;
    std::function<void(QObject* Sender, TCustomVekData* Data, int Shift, int X, int Y)> OnPopupItemRightClick;
    std::function<void(TCustomVekData*, QString& HintText)> OnPopupItemHint;
    std::function<void(QObject* Sender, TCustomVekData* Folder)> OnInsertMenuClick;
    std::function<void(TCustomVekFile*)> OnNetworkConnected;
    std::function<void(TCustomVekFile*)> OnNetworkDisconnected;
    std::function<void(bool CanWrite, bool CanConfig)> OnNetworkPoliciesChanged;
    std::function<void(TCustomVekFile*)> OnNetworkFileStateChange;
    std::function<void(TCustomVekFile*, bool Busy)> OnNetworkBusyChange;
    std::function<void(TCustomVekFile*, bool Modified)> OnFileModified;
    std::function<void(TCustomVekData*)> OnDataUpdated;
    // The rows of an item in a database could not be written: the change is kept.
    std::function<void(TCustomVekData*)> OnSQLSaveFailed;
    // An item changed what it shows: the floating toolbars that show it are built again.
    std::function<void(TCustomVekData*)> OnUpdateFloat;
    std::function<void(TCustomVekFile*)> OnStartLoad;
    std::function<void(TCustomVekFile*)> OnEndLoad;
    std::function<void(TCustomVekFile*)> OnStartSave;
    std::function<void(TCustomVekFile*)> OnEndSave;
    std::function<void(TCustomVekFile*)> OnStartSync;
    std::function<void(TCustomVekFile*)> OnEndSync;
    std::function<void(const QString& Value, bool& Accept)> OnUDPServerFound;
    std::function<void(const QString& Msg, int ExceptionNumber)> OnLog;
    std::function<void(TCustomVekData*)> OnDeleteNode;
    std::function<void(TCustomVekFile*)> OnClearFileBegin;
    std::function<void(TCustomVekFile*)> OnClearFileEnd;
    std::function<void(TCustomVekFile*, bool IsNetwork)> OnFileNetworkChange;
    std::function<void(TCustomVekFile*)> OnPasswordFailed;
    std::function<void(TCustomVekFile*, bool LastWasWrong, QString& NewPassword)> OnPasswordNeeded;
    std::function<void(TCustomVekFile*)> OnCancelPassword;
    std::function<void(TExtendedType, TExtendedFile*)> OnExtendedCreate;
    std::function<void(TExtendedType, TExtendedFile*)> OnExtendedDeleted;
    std::function<void(TCustomVekData*)> OnCountChange;
    std::function<void(TCustomVekData*)> OnToolRestricted;
    std::function<void(TCustomVekFolder*, bool& CanClose)> OnToolbarCanClose;
    std::function<void(TCustomVekData*)> OnFreeData;
    std::function<void(TCustomVekData*)> OnHideInAppClick;
    std::function<void(TCustomVekData*)> OnShowInAppClick;
    std::function<void(TCustomVekData*)> OnEditAppsClick;
    std::function<void(TCustomVekData*)> OnEditPhraseClick;
    std::function<void(TCustomVekFile*, const QString& OldPath, const QString& NewPath, bool& ShouldSave)>
        OnFileLocationChanged;
    // A save did not happen although the file holds changes; Reason says why. The file
    // stays modified.
    std::function<void(TCustomVekFile*, const QString& Reason)> OnSaveFailed;
    // A phrase file's stored file was written (its changes may be newer still).
    std::function<void(TCustomVekFile*)> OnStoredFileSaved;

    QString GenXMLNode(bool IncludePermissions) override;
    bool LoadSQL() override { return true; }
    void SaveSQL() override {}

protected:
    void CountChanged();
    void SwitchExtended(TExtendedType Kind, bool Value, bool DeleteStoredFile);
    TExtendedFile*& ExtendedRef(TExtendedType Kind);
    bool& ExtendedSwitch(TExtendedType Kind);
    // Makes a list met in the main file's XML (not loaded from its file yet).
    TExtendedFile* ReaderCreateExtended(TExtendedType Kind);

    TVekNodeSink* fParentTree = nullptr;
    QString fCurUser, fCurGroups, fCurDomain;
    QString fDocumentsPath;
    std::unique_ptr<TXMLConfigFile> fDesktopConfig;
    int updateCount = 0;
    bool needAutoListSort = false;
    bool needRegExListSort = false;
    bool isCancelingChanges = false;
    bool countChangePending = false;
    bool fClipCacheActive = false;
    bool fLastFolderActive = false;
    bool fLastSentenceActive = false;
    bool fAutoCorrectFolderActive = false;
    TExtendedFile* ClipCache = nullptr;
    TExtendedFile* LastFolder = nullptr;
    TExtendedFile* LastSentence = nullptr;
    TExtendedFile* AutoCorrect = nullptr;
    QList<TCustomVekFile*> UDPWaitList;
    TUDPCallback udpCallbackFunc;
};
