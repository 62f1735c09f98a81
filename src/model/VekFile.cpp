// A phrase file: the numbers of its items, its state and policies, the editing bracket
// and its tree. Its location, loading, saving and XML node live in VekFileLocation,
// VekFileLoad, VekFileSave and VekFileXml.cpp.

#include "model/VekFile.h"
#include "model/DetachedFolders.h"

#include "core/SaveFile.h"
#include "model/VekFileInternal.h"

#include "core/Logger.h"
#include "model/ExtendedFile.h"
#include "model/LoadHeap.h"
#include "model/PhraseArchive.h"
#include "model/RemoteFile.h"
#include "model/StatusThread.h"
#include "model/VekArchiveAccess.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/FirebirdStore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace VekFileParts {

QString FileText(int Number)
{
    const QString t = VekText(Number);
    if (!t.isEmpty())
        return t;
    switch (Number) {
    case 825: return QStringLiteral("Error");
    case 837: return QStringLiteral("Information");
    case 904: return QStringLiteral("The phrase file could not be saved.");
    case 1918: return QStringLiteral("The password was removed.");
    case 2214: return QStringLiteral("The file could not be read.");
    case 2215: return QStringLiteral("The file could not be read: %s");
    case 2853: return QStringLiteral("The password was not given.");
    case 2854: return QStringLiteral("Phrase file is damaged!");
    case 3700:
        return QStringLiteral("The phrase file %s could not be read: %s.\r\rIt was kept unchanged as %s, and a new "
                              "empty phrase file was started in its place.");
    case 3701: return QStringLiteral("it is not a phrase file, or it is cut short");
    case 3702: return QStringLiteral("its content is damaged");
    case 3703: return QStringLiteral("it is larger than a phrase file can be");
    case 3704: return QStringLiteral("it was written by another program");
    case 3705: return QStringLiteral("it is not a valid phrase document");
    case 3706: return QStringLiteral("its folders nest too deeply");
    case 3707: return QStringLiteral("The phrase file %s could not be read: %s.");
    case 3795:
        return QStringLiteral("The phrase file has grown beyond the %s MB this computer can open again; it was not "
                              "saved. Move some phrases into another phrase file.");
    case 3960:
        return QStringLiteral("A phrase of this phrase file holds more than the %s MB of text one value of a phrase "
                              "file can hold; it was not saved. Shorten the phrase, or keep its text in a file of its "
                              "own.");
    case 3710: return QStringLiteral("the disk is full");
    case 3711: return QStringLiteral("permission was denied");
    case 3712: return QStringLiteral("the disk is read-only");
    case 3713: return QStringLiteral("the file or its folder does not exist");
    case 3720: return QStringLiteral("the server sent more than %s MB, more than a phrase file can be");
    case 3721: return QStringLiteral("the download did not end within %s seconds");
    case 3722: return QStringLiteral("the server sent next to nothing for %s seconds");
    case 3723: return QStringLiteral("the download was cancelled");
    case 3725: return QStringLiteral("a folder stands in its place");
    case 3726: return QStringLiteral("a device stands in its place");
    case 3727: return QStringLiteral("a named pipe stands in its place");
    case 3728: return QStringLiteral("a socket stands in its place");
    case 3729: return QStringLiteral("it is empty");
    case 3730:
        return QStringLiteral("The changes to the phrase file %s could not be saved there. They were saved as %s: open "
                              "that file to take them over.");
    case 3731: return QStringLiteral("The changes to the phrase file %s could not be saved anywhere: %s.");
    case 3732:
        return QStringLiteral("When Quillet last ended, changes to phrase files could not be saved where the files are "
                              "kept. They were saved in files of their own:");
    case 3733: return QStringLiteral("%s: saved as %s");
    case 3734:
        return QStringLiteral("To take the changes back, open such a file with File > Open Phrase File and copy its "
                              "phrases over, or bring them into your phrases with Import/Export > Import.");
    case 3735:
        return QStringLiteral("When Quillet last ended, its X server had gone away before it could carry out these "
                              "requests of other starts of the program:");
    case 3736: return QStringLiteral("Give them again to have them carried out.");
    case 3724:
        return QStringLiteral("The phrase file %s could not be downloaded: %s.\r\rThe copy kept from its last download "
                              "is used where there is one.");
    default: return QString();
    }
}

int NotAFileReason(const QString& Path)
{
    switch (FileKindOf(Path)) {
    case TFileKind::Missing:
    case TFileKind::Regular: return 0;
    case TFileKind::Folder: return 3725;
    case TFileKind::Device: return 3726;
    case TFileKind::Pipe: return 3727;
    case TFileKind::Socket: return 3728;
    }
    return 0;
}

TSWLibraryLoader& SWLoader()
{
    static TSWLibraryLoader loader;
    return loader;
}

TSWLibrarySaver& SWSaver()
{
    static TSWLibrarySaver saver;
    return saver;
}

}  // namespace VekFileParts

namespace {

// Days since 1899-12-30 of a UTC time.
TDateTime ToDateTime(const QDateTime& Utc)
{
    if (!Utc.isValid())
        return 0;
    return double(Utc.toMSecsSinceEpoch()) / 86400000.0 + 25569.0;
}

// The open archive as the item readers and writers see it.
class TArchiveAccess final : public TVekArchiveAccess {
public:
    TArchiveAccess(TPhraseArchive& Zip, bool ReadOnly) : fZip(Zip), fReadOnly(ReadOnly) {}
    bool AddEntry(const QString& Name, const QByteArray& Data) override
    {
        return !fReadOnly && fZip.AddEntry(Name, Data);
    }
    bool ExtractEntry(const QString& Name, QByteArray& Data) override
    {
        TArchiveError err = TArchiveError::None;
        QByteArray bytes = fZip.ReadEntry(Name, &err);
        if (err != TArchiveError::None)
            return false;
        Data = std::move(bytes);
        return true;
    }
    bool ReadEntry(const QString& Name, TEntrySink& Sink) override
    {
        TArchiveError err = TArchiveError::None;
        auto entry = fZip.OpenEntry(Name, &err);
        if (!entry || !Sink.Begin(entry->StatedSize()))
            return false;
        std::vector<char> piece(64 * 1024);
        for (;;) {
            const qint64 n = entry->Read(piece.data(), qint64(piece.size()));
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!Sink.Take(piece.data(), n))
                return false;
        }
    }

private:
    TPhraseArchive& fZip;
    bool fReadOnly;
};

}  // namespace

QString FileMessageText(int Number) { return FileText(Number); }

QString FileErrorReason(int ErrorNumber, const QString& Fallback)
{
    switch (ErrorNumber) {
    case ENOSPC:
    case EDQUOT: return FileText(3710);
    case EACCES:
    case EPERM: return FileText(3711);
    case EROFS: return FileText(3712);
    case ENOENT:
    case ENOTDIR: return FileText(3713);
    case 0: return Fallback;
    default: return QString::fromLocal8Bit(std::strerror(ErrorNumber));
    }
}

TDateTime FileDateUTC(const QString& Path)
{
    return ToDateTime(QFileInfo(Path).lastModified().toUTC());
}

void SetSWLibraryHandlers(TSWLibraryLoader Loader, TSWLibrarySaver Saver)
{
    SWLoader() = std::move(Loader);
    SWSaver() = std::move(Saver);
}

TFileLoadError& LastFileLoadError()
{
    static TFileLoadError e;
    return e;
}

QList<TRescuedChanges>& RescuedChanges()
{
    static QList<TRescuedChanges> rescued;
    return rescued;
}

QList<TFileLoadError>& PendingFileLoadErrors()
{
    static QList<TFileLoadError> pending;
    return pending;
}

TFileLoadError TakeFileLoadError()
{
    if (PendingFileLoadErrors().isEmpty())
        return LastFileLoadError();
    return PendingFileLoadErrors().takeFirst();
}

void ForgetFileLoadErrors(const TCustomVekFile* File)
{
    if (LastFileLoadError().File == File)
        LastFileLoadError().File = nullptr;
    for (TFileLoadError& e : PendingFileLoadErrors())
        if (e.File == File)
            e.File = nullptr;
}

// ====================================================================== TCustomVekFile

TCustomVekFile::TCustomVekFile(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                               TCustomVekFolder* pData, const QString& nDesc, const QString& nOwner)
    : TCustomVekFolder(DataType, pMain, pFile, pData, nDesc, nOwner)
{
    fIsFile = true;
    // A phrase file is its own parent file and has the number 1.
    fParentFile = this;
    fID = 1;
    IDs.Insert(1, this);
    if (pMain && pMain != this)
        pMain->FileList.append(this);
    if (pFile && pFile != this) {
        ChangeCount = pFile->ChangeCount;
        fAskForPassword = pFile->fAskForPassword;
        fAskIfOnStart = pFile->fAskIfOnStart;
    }
    statThread = new TStatusThread(
        [this](int S, qint64 W, qint64 L) { DoStatusMsg(S, W, L); },
        [this](const QString& M, int T) { LogMessage(M, T); });
}

TCustomVekFile::~TCustomVekFile()
{
    SaveBeforeDestroy();
    // Running transfers end here; what they would hand back is dropped.
    fRemote.reset();
    QElapsedTimer t;
    t.start();
    statThread->Stop();
    delete statThread;
    statThread = nullptr;
    Logger().Add(QStringLiteral("statThread terminated in %1 ms").arg(t.elapsed()), false, lmData);
    if (fParentMainFile && fParentMainFile != this) {
        fParentMainFile->DeleteFromWaitList(this);
        if (IsNetwork() && fParentMainFile->OnFileNetworkChange)
            fParentMainFile->OnFileNetworkChange(this, false);
    }
    // The children leave the item list while it still exists.
    DestroyChildren();
    if (fParentMainFile && fParentMainFile != this) {
        fParentMainFile->FileList.removeOne(this);
        fParentMainFile->NotifyPoliciesChanged();
    }
}

void TCustomVekFile::SaveBeforeDestroy()
{
    if (fSavedBeforeDestroy)
        return;
    fSavedBeforeDestroy = true;
    if (fParentMainFile && fParentMainFile != this && fParentMainFile->IsCancelingChanges())
        return;
    try {
        AcceptChanges(false, true);
        EndChanges();
        // The failed-save message promised that the changes are kept.
        if (fModified)
            RescueUnsaved();
    } catch (const std::exception& e) {
        Logger().Add(QStringLiteral("Saving before closing failed: ") + QString::fromUtf8(e.what()), false,
                     lmExceptions);
    } catch (...) {
        Logger().Add(QStringLiteral("Saving before closing failed"), false, lmExceptions);
    }
}

TCustomVekFile::TEndSave TCustomVekFile::SaveAtEnd()
{
    if (fSaving) {
        // This process is a copy taken while the save ran: the copy's save never
        // returns here, and the stored file lacks what it was writing.
        LogMessage(QStringLiteral("The save of %1 that the end interrupted is made again").arg(GetCurrentFile(false)),
                   lmData);
        fSaving = false;
        fChangedWhileSaving = false;
    }
    if (fLoadingFromFile || !fModified)
        return TEndSave::Unchanged;
    const qsizetype rescuedBefore = RescuedChanges().size();
    fSavedBeforeDestroy = false;
    SaveBeforeDestroy();
    if (!fModified)
        return TEndSave::Saved;
    if (RescuedChanges().size() > rescuedBefore && !RescuedChanges().constLast().SavedAs.isEmpty())
        return TEndSave::Rescued;
    return TEndSave::Lost;
}

int TCustomVekFile::GetNextID(TCustomVekData* AData)
{
    LeaveFolderJob();
    if (GetIsSQL()) {
        try {
            return SQL->InsertItemRow(AData);
        } catch (const EVekError& e) {
            // Counted as a failed write: an import that loses a row is rolled back.
            NoteSQLSaveFailure(QStringLiteral("Failed to insert data row: ") + e.Message(), lmExceptions);
            return -1;
        }
    }
    return fNextID;
}

void TCustomVekFile::RegisterID(int ID, TCustomVekData* Item)
{
    if (TFolderJob* job = CurrentFolderJob())
        return job->NoteID(this, Item, ID, true);
    IDs.Insert(ID, Item);
    if (ID >= fNextID)
        fNextID = ID + 1;
}

void TCustomVekFile::UnRegisterID(int ID, TCustomVekData* Item)
{
    if (TFolderJob* job = CurrentFolderJob())
        return job->NoteID(this, Item, ID, false);
    IDs.Delete(ID, Item);
}

TCustomVekData* TCustomVekFile::FindByID(int ID) const { return static_cast<TCustomVekData*>(IDs.Find(ID)); }

void TCustomVekFile::RegisterUID(const QString& UUID, TCustomVekData* Item)
{
    if (TFolderJob* job = CurrentFolderJob())
        return job->NoteUID(this, Item, UUID, true);
    if (!UUID.isEmpty())
        UIDs.Insert(UUID, Item);
}

void TCustomVekFile::UnRegisterUID(const QString& UUID, TCustomVekData* Item)
{
    if (TFolderJob* job = CurrentFolderJob())
        return job->NoteUID(this, Item, UUID, false);
    UIDs.Delete(UUID, Item);
}

TCustomVekData* TCustomVekFile::FindByUUID(const QString& UUID) const
{
    return UUID.isEmpty() ? nullptr : static_cast<TCustomVekData*>(UIDs.Find(UUID));
}

// ------------------------------------------------------------------ state

void TCustomVekFile::SetModified(bool Value)
{
    LeaveFolderJob();
    if (fFileType == VekFileTypes::SQLServer)
        return;
    // A change made while the file is being written (the event loop runs during long
    // writes) is not in the stored file: the file must stay modified after that save.
    if (Value && fSaving)
        fChangedWhileSaving = true;
    if (Value && TransferRunning())
        fChangedWhileDownloading = true;
    if (Value && (fLoadingFromFile || IsReadOnly()))
        return;
    if (Value == fModified)
        return;
    fModified = Value;
    if (fParentMainFile && fParentMainFile->OnFileModified)
        fParentMainFile->OnFileModified(this, Value);
}

void TCustomVekFile::SetLoading(bool Value)
{
    if (Value == fLoadingFromFile)
        return;
    fLoadingFromFile = Value;
    if (Value) {
        fFileVersion = CurrentFileVersion;
        if (fParentMainFile && fParentMainFile->OnStartLoad)
            fParentMainFile->OnStartLoad(this);
        return;
    }
    UpdateAccess();
    if (!IsMainFileRoot() && !IsExtended() && fDescription.isEmpty()) {
        if (BlockWrite()) {
            fDescription = VekText(336);
        } else {
            fDescription = VekText(335);
            SetBlockWrite(12);
        }
        RepaintNode();
    }
    fModified = false;
    if (fParentMainFile)
        fParentMainFile->DoEndLoad(this);
}

void TCustomVekFile::SetBlockWrite(TBlockReason Reason)
{
    if (Reason == fBlockReason)
        return;
    const bool wasReadOnly = IsReadOnly();
    fBlockReason = Reason;
    // Changes that wait for the connection keep the tree.
    if (Reason == 11 && fFileType == VekFileTypes::SQLServer && fUnsavedSQL.isEmpty())
        Clear();
    if (wasReadOnly != IsReadOnly() && fParentMainFile && fParentMainFile->OnNetworkFileStateChange)
        fParentMainFile->OnNetworkFileStateChange(this);
    NotifyPolicies();
}

void TCustomVekFile::NotifyPolicies()
{
    UpdateAccess();
    RepaintNode();
    if (fParentMainFile)
        fParentMainFile->NotifyPoliciesChanged();
}

void TCustomVekFile::SetReadOnly(bool Value)
{
    if (Value == fReadOnly)
        return;
    const bool was = IsReadOnly();
    fReadOnly = Value;
    if (was != IsReadOnly() && fParentMainFile && fParentMainFile->OnNetworkFileStateChange)
        fParentMainFile->OnNetworkFileStateChange(this);
    NotifyPolicies();
}

void TCustomVekFile::SetCanWrite(bool Value)
{
    if (Value == fCanWrite)
        return;
    const bool was = IsReadOnly();
    fCanWrite = Value;
    if (was != IsReadOnly() && fParentMainFile && fParentMainFile->OnNetworkFileStateChange)
        fParentMainFile->OnNetworkFileStateChange(this);
    NotifyPolicies();
}

void TCustomVekFile::SetCanConfig(bool Value)
{
    if (Value == fCanConfig)
        return;
    fCanConfig = Value;
    NotifyPolicies();
}

void TCustomVekFile::SetBusy(bool Value, const QString& User)
{
    if (Value == fBusy && User == fBusyUser)
        return;
    fBusyUser = Value ? User : QString();
    if (Value == fBusy)
        return;
    fBusy = Value;
    if (fParentMainFile && fParentMainFile->OnNetworkBusyChange)
        fParentMainFile->OnNetworkBusyChange(this, Value);
    NotifyPolicies();
}

void TCustomVekFile::SetCanCache(bool Value)
{
    if (Value == fCanCache)
        return;
    fCanCache = Value;
    DoModified();
}

void TCustomVekFile::SetConnected(bool Value)
{
    if (Value == fConnected)
        return;
    fConnected = Value;
    if (fParentMainFile) {
        auto& ev = Value ? fParentMainFile->OnNetworkConnected : fParentMainFile->OnNetworkDisconnected;
        if (ev)
            ev(this);
        if (fParentMainFile->OnNetworkFileStateChange)
            fParentMainFile->OnNetworkFileStateChange(this);
    }
    NotifyPolicies();
}

void TCustomVekFile::SetIsBlocked(bool Value)
{
    if (Value == fIsBlocked)
        return;
    fIsBlocked = Value;
    if (Value) {
        Clear();
        SetBlockWrite(9);
    }
}

bool TCustomVekFile::IsReadOnly() const { return fReadOnly || fBusy || !fCanWrite || fBlockReason != 0; }

bool TCustomVekFile::GetIsSQL() const { return fFileType == VekFileTypes::SQLServer && SQL && SQL->IsOpen(); }

bool TCustomVekFile::IsSW() const
{
    return fFileType == VekFileTypes::Local && fLocalLocation.endsWith(QLatin1String(".snipwright"), Qt::CaseInsensitive);
}

bool TCustomVekFile::IsMainFile() const
{
    if (!fParentMainFile || fParentMainFile == this)
        return true;
    return fParentMainFile->MainFile() == this;
}

bool TCustomVekFile::CanConfig() const { return !IsNetwork() || fCanConfig; }

bool TCustomVekFile::HasFile() const { return !GetCurrentFile(true).isEmpty(); }

QString TCustomVekFile::GetBusyUser(bool Shorten) const
{
    if (!Shorten)
        return fBusyUser;
    return ShortenTextMiddle(fBusyUser, 60, 8, 6, u"/\\");
}

void TCustomVekFile::LogMessage(const QString& M, int ErrNum)
{
    LeaveFolderJob();
    Logger().Add(M, false, ErrNum);
    if (fParentMainFile && fParentMainFile->OnLog)
        fParentMainFile->OnLog(M, ErrNum);
}

void TCustomVekFile::DoStatusMsg(int StatusID, qint64 WParam, qint64 LParam)
{
    // Phrase files have no status of their own to report yet.
    Q_UNUSED(StatusID);
    Q_UNUSED(WParam);
    Q_UNUSED(LParam);
}

void TCustomVekFile::ReportSaveFailed(const QString& Reason)
{
    LogMessage(QStringLiteral("Save failed: %1: %2").arg(GetCurrentFile(false), Reason), lmExceptions);
    if (fParentMainFile && fParentMainFile->OnSaveFailed)
        fParentMainFile->OnSaveFailed(this, Reason);
}

// ------------------------------------------------------------------ editing bracket

bool TCustomVekFile::AcceptChanges(bool DoSync, bool SaveExtended)
{
    Q_UNUSED(SaveExtended);
    bool result = true;
    if (SQL && GetIsSQL()) {
        try {
            SQL->CommitMain();
        } catch (const EVekError& e) {
            LogMessage(QStringLiteral("Failed to accept changes: ") + e.Message(), lmExceptions);
            result = false;
        }
    }
    const bool syncKind = fFileType == VekFileTypes::Local || fFileType == VekFileTypes::FTP ||
                          fFileType == VekFileTypes::DropBox;
    if (!fModified && !(DoSync && syncKind))
        return result;
    const bool opened = ChangeCount == 0;
    if (opened)
        BeginChanges(false);
    const bool saved = SaveToFile();
    if (saved && !fChangedWhileSaving)
        SetModified(false);
    if (opened)
        EndChanges();
    return saved && result;
}

void TCustomVekFile::CancelChanges()
{
    if (fModified && fFileType != VekFileTypes::SQLServer)
        Load();
    SetModified(false);
}

bool TCustomVekFile::BeginChanges(bool ShouldReloadIfChanged)
{
    Q_UNUSED(ShouldReloadIfChanged);
    lastSessionDate = VekNowUTC();
    ++ChangeCount;
    return true;
}

void TCustomVekFile::EndChanges()
{
    if (ChangeCount > 0)
        --ChangeCount;
    if (ChangeCount == 0 && SQL && GetIsSQL()) {
        try {
            SQL->CommitMain();
        } catch (const EVekError& e) {
            LogMessage(QStringLiteral("Failed to end changes: ") + e.Message(), lmExceptions);
        }
    }
}

void TCustomVekFile::UpdateStats(int ANewTime, double ANewMoney)
{
    statTimeSaved = ANewTime;
    statMoneySaved = ANewMoney;
}

void TCustomVekFile::Refresh()
{
    if (fLoadingFromFile || fSaving || fIsClearing)
        return;
    AksForPwdIfNotSame = true;
    Load();
}

// ------------------------------------------------------------------ tree

void TCustomVekFile::Clear()
{
    LogMessage(QStringLiteral("Clear, count = %1").arg(fChildCount), lmData);
    if (fIsClearing)
        LogMessage(QStringLiteral("Warning: Clear procedure is already being running"), lmData);
    else if (fLoadingFromFile)
        LogMessage(QStringLiteral("Warning: Clear on Load"), lmData);
    else if (fSaving)
        LogMessage(QStringLiteral("Warning: Clear on Save!"), lmData);
    const bool wasClearing = fIsClearing;
    fIsClearing = true;
    TVekNodeSink* tree = fParentMainFile ? fParentMainFile->ParentTree() : nullptr;
    if (tree)
        tree->BeginUpdate();
    if (fParentMainFile && fParentMainFile->OnClearFileBegin)
        fParentMainFile->OnClearFileBegin(this);
    while (fFirstChild)
        DeleteChild(fFirstChild);
    fFirstChild = nullptr;
    fLastChild = nullptr;
    SetHotkey(0);
    SetAutotext(QString());
    fActive = true;
    SetAutoPaste(true);
    SetReplaceAutotext(true);
    fIsClearing = wasClearing;
    if (tree)
        tree->EndUpdate();
    if (fParentMainFile && fParentMainFile->OnClearFileEnd)
        fParentMainFile->OnClearFileEnd(this);
    LogMessage(QStringLiteral("Clear end"), lmData);
}

bool TCustomVekFile::Delete(bool OnlyFromMemory)
{
    const QString location = CurrentLocation();
    if (!OnlyFromMemory && !location.isEmpty() && !IsExtended() && fParentMainFile &&
        fParentMainFile->OnFileLocationChanged) {
        bool shouldSave = true;
        fParentMainFile->OnFileLocationChanged(this, location, QString(), shouldSave);
        SkipSave = !shouldSave;
    }
    DeleteDesktopNode(location);
    if (!OnlyFromMemory && !IsExtended())
        DeleteCacheCopy();
    return TCustomVekFolder::Delete(OnlyFromMemory);
}

void TCustomVekFile::Assign(TCustomVekData* Data)
{
    if (auto src = AsPhraseFile(Data)) {
        ClearLocations();
        SetFileType(VekFileTypes::Local);
        fModified = src->fModified;
    }
    TCustomVekFolder::Assign(Data);
}

bool TCustomVekFile::CheckCanDelete()
{
    if (!fParentMainFile || fParentMainFile == this || !fParentMainFile->ConfigAllowed())
        return false;
    return CheckCanChange(true, true);
}

bool TCustomVekFile::CheckCanMove() { return CheckCanDelete(); }

// ====================================================================== TVekFile

TVekFile::TVekFile(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                   const QString& nOwner)
    : TCustomVekFile(VekDataTypes::PhraseFile, pMain, pFile, pData, nDesc, nOwner)
{
}

TVekFile::~TVekFile() { SaveBeforeDestroy(); }

void TVekFile::OnDataTag(const QString& TagName, const QString& TagText)
{
    // The closing "file" element of a reference makes the file load itself from its
    // location; a location that cannot be reached gives its cache copy.
    if (TagName == u"file"_tag && !Loading()) {
        TCustomVekFile::OnDataTag(TagName, TagText);
        // A file that was shown from its cache copy starts from it again, and so does a
        // file on FTP or in the cloud folder that has one: its changes are kept only
        // there, never uploaded. A check of the location follows, which merges a newer
        // stored version in. (A web file is read-only: it always loads from its address.)
        const bool keptChanges = fFileType == VekFileTypes::FTP || fFileType == VekFileTypes::DropBox;
        const bool fromCache = (fReferenceCacheLoaded || keptChanges) && fFileType != VekFileTypes::URL &&
                               !IsNetwork() && !GetIsSQL() && QFileInfo(GetCachePath()).isFile();
        if (fromCache) {
            LoadFromCache();
            StartFileCheck();
        } else {
            Load();
        }
        return;
    }
    TCustomVekFile::OnDataTag(TagName, TagText);
}

TArchiveScope::TArchiveScope(TCustomVekFile* File, TPhraseArchive& Zip, bool ReadOnly)
    : fFile(File), fAccess(std::make_unique<TArchiveAccess>(Zip, ReadOnly))
{
    fFile->ZipArch = fAccess.get();
}

TArchiveScope::~TArchiveScope()
{
    fFile->ZipArch = nullptr;
}
