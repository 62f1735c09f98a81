#include "model/VekFile.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/InetU.h"
#include "core/Logger.h"
#include "core/Scrambler.h"
#include "core/VekDialogs.h"
#include "core/VekXMLParser.h"
#include "core/XMLConfigFile.h"
#include "model/ExtendedFile.h"
#include "model/FilePassword.h"
#include "model/LoadHeap.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/RemoteFile.h"
#include "model/StatusThread.h"
#include "model/VekArchiveAccess.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/FirebirdStore.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QVarLengthArray>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace {

const QString kDocumentEntry = QStringLiteral("phrases.phr");
// Documents from this size on are read ahead on a thread of their own.
constexpr qint64 kReadAheadFrom = 1 << 20;

// The text of a number, with the English wording of the model's file messages when no
// translation is installed (the message must never be empty).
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
    default: return QString();
    }
}

// Days since 1899-12-30 of a UTC time.
TDateTime ToDateTime(const QDateTime& Utc)
{
    if (!Utc.isValid())
        return 0;
    return double(Utc.toMSecsSinceEpoch()) / 86400000.0 + 25569.0;
}

// The version the program understands: the format it writes, or its own version when
// that is higher.
int SupportedFormatVersion()
{
    const int own = ParseVersionNumber(GetFileVersionText(QCoreApplication::applicationFilePath()), 3);
    return qMax(own, CurrentFileVersion);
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

QString BoolLine(bool Value) { return Value ? QStringLiteral("-1") : QStringLiteral("0"); }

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
    } catch (const std::exception& e) {
        Logger().Add(QStringLiteral("Saving before closing failed: ") + QString::fromUtf8(e.what()), false,
                     lmExceptions);
    } catch (...) {
        Logger().Add(QStringLiteral("Saving before closing failed"), false, lmExceptions);
    }
}

int TCustomVekFile::GetNextID(TCustomVekData* AData)
{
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
    IDs.Insert(ID, Item);
    if (ID >= fNextID)
        fNextID = ID + 1;
}

void TCustomVekFile::UnRegisterID(int ID, TCustomVekData* Item) { IDs.Delete(ID, Item); }

TCustomVekData* TCustomVekFile::FindByID(int ID) const { return static_cast<TCustomVekData*>(IDs.Find(ID)); }

void TCustomVekFile::RegisterUID(const QString& UUID, TCustomVekData* Item)
{
    if (!UUID.isEmpty())
        UIDs.Insert(UUID, Item);
}

void TCustomVekFile::UnRegisterUID(const QString& UUID, TCustomVekData* Item) { UIDs.Delete(UUID, Item); }

TCustomVekData* TCustomVekFile::FindByUUID(const QString& UUID) const
{
    return UUID.isEmpty() ? nullptr : static_cast<TCustomVekData*>(UIDs.Find(UUID));
}

// ------------------------------------------------------------------ state

void TCustomVekFile::SetFileVersion(int Value)
{
    if (!fLoadingFromFile)
        fFileVersion = Value;
}

void TCustomVekFile::SetModified(bool Value)
{
    if (fFileType == VekFileTypes::SQLServer)
        return;
    // A change made while the file is being written (the event loop runs during long
    // writes) is not in the stored file: the file must stay modified after that save.
    if (Value && fSaving)
        fChangedWhileSaving = true;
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

// ------------------------------------------------------------------ locations

QString TCustomVekFile::LocationOf(TVekFileType AFileType) const
{
    switch (AFileType) {
    case VekFileTypes::Local: return fLocalLocation;
    case VekFileTypes::NetworkServer: return fServerLocation;
    case VekFileTypes::URL: return fURLLocation;
    case VekFileTypes::FTP: return fFTPLocation;
    case VekFileTypes::SQLServer: return fSQLLocation;
    case VekFileTypes::DropBox: return fDropBoxLocation;
    default: return QString();
    }
}

QString TCustomVekFile::GetLocalLocation() const { return ExpandEnvStr(fLocalLocation.trimmed()); }

QString TCustomVekFile::GetCurrentFile(bool GetCache) const
{
    if (GetCache && fCacheLoaded) {
        const QString cache = GetCachePath();
        if (!cache.isEmpty())
            return cache;
    }
    if (fFileType == VekFileTypes::Local)
        return GetLocalLocation();
    if (fFileType == VekFileTypes::FTP)
        return fFTPLocation.isEmpty() ? QString() : FTPLocationToUrl(fFTPLocation);
    return LocationOf(fFileType);
}

QString TCustomVekFile::GetDataPath(const QString& Delimiter)
{
    return GetCurrentFile(true) + QLatin1Char('\r') + TCustomVekFolder::GetDataPath(Delimiter);
}

void TCustomVekFile::SetFileType(TVekFileType Value)
{
    if (Value == fFileType)
        return;
    const bool wasNetwork = IsNetwork();
    fFileType = Value;
    if (fParentMainFile && fParentMainFile != this) {
        if (wasNetwork != IsNetwork() && fParentMainFile->OnFileNetworkChange)
            fParentMainFile->OnFileNetworkChange(this, IsNetwork());
        if (IsNetwork() && fDoUDP)
            fParentMainFile->AddToWaitList(this);
        else
            fParentMainFile->DeleteFromWaitList(this);
    }
    NotifyPolicies();
}

bool CheckLocalPath(const QString& Path, QString* Error)
{
    const QFileInfo fi(Path);
    if (fi.exists())
        return fi.isFile();
    const QString folder = fi.absolutePath();
    if (!QDir().mkpath(folder)) {
        if (Error)
            *Error = QStringLiteral("The folder cannot be created");
        return false;
    }
    QTemporaryFile probe(folder + QStringLiteral("/.quillet-probe-XXXXXX"));
    if (!probe.open()) {
        if (Error)
            *Error = probe.errorString();
        return false;
    }
    return true;  // the probe file is removed with `probe`
}

bool CheckURLPath(const QString& Path)
{
    const QString p = Path.trimmed().toLower();
    return (p.startsWith(QLatin1String("http://")) || p.startsWith(QLatin1String("https://")) ||
            p.startsWith(QLatin1String("www."))) &&
           p.endsWith(QLatin1String(".phr"));
}

bool CheckFTPPath(const QString& Path)
{
    return FTPLocationToUrl(Path).toLower().indexOf(QLatin1String(".phr"), 1) > 0;
}

QString SQLLocationWithExt(const QString& Path)
{
    const qsizetype sep = qMax(qMax(Path.lastIndexOf(u'\\'), Path.lastIndexOf(u'/')), Path.lastIndexOf(u':'));
    if (sep >= 0 && Path.at(sep) == u':')
        return Path;
    const QString head = Path.left(sep + 1);
    QString last = Path.mid(sep + 1);
    if (last.isEmpty())
        return head + QStringLiteral("phrases.veksql");
    const qsizetype dot = last.indexOf(u'.');
    if (dot < 0)
        return head + last + QStringLiteral(".veksql");
    if (last.mid(dot + 1).compare(QLatin1String("veksql"), Qt::CaseInsensitive) == 0)
        return Path;
    return head + last.left(dot) + QStringLiteral(".veksql");
}

QString DropBoxSafePath(const QString& Path)
{
    QString p = Path;
    p.replace(u':', u'-').replace(u'|', u'-').replace(u'\\', u'_');
    p.remove(u'?').remove(u'*').remove(u'"');
    if (!p.right(4).endsWith(QLatin1String(".phr"), Qt::CaseInsensitive))
        p += QStringLiteral(".phr");
    return p;
}

void TCustomVekFile::DeleteDesktopNode(const QString& Location)
{
    if (!fParentMainFile || Location.isEmpty())
        return;
    TXMLConfigFile* config = fParentMainFile->DesktopConfig();
    if (!config)
        return;
    const QString node = QStringLiteral("file_") + GetMD5Hex(Location);
    if (!config->PathExists(QStringLiteral("desktop/") + node))
        return;
    config->DeleteNode(QStringLiteral("desktop"), node);
    try {
        config->UpdateFile();
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Desktop settings not written: ") + e.Message(), lmExceptions);
    }
}

int TCustomVekFile::SetLocation(const QString& newPath, TVekFileType AFileType, bool Silent)
{
    Q_UNUSED(Silent);
    const QString path = newPath.trimmed();
    LogMessage(QStringLiteral("Setting new file location: \"%1\" of type %2").arg(path).arg(AFileType), lmData);
    if (fParentMainFile && fParentMainFile != this && !fParentMainFile->CheckDuplicatePath(path, AFileType, this)) {
        LogMessage(QStringLiteral("Duplicate location"), lmData);
        return slDuplicate;
    }
    if (AFileType == fFileType && LocationOf(AFileType) == path)
        return slSet;
    const QString oldLocation = CurrentLocation();
    if (!(AFileType == VekFileTypes::Local && fLocalLocation.isEmpty()))
        fLocationChanged = true;
    if (fLoadingFromFile)
        return slSet;

    fFirstPassword = false;
    LastWrong = false;
    if (!oldLocation.isEmpty()) {
        LogMessage(QStringLiteral("Checking new location..."), lmData);
        bool ok = true;
        if (AFileType == VekFileTypes::Local) {
            fLastFileError = 4;
            QString why;
            const QString expanded = ExpandEnvStr(path);
            if (!IsNetworkPath(expanded) && !CheckLocalPath(expanded, &why)) {
                LogMessage(QStringLiteral("Can not use file path: %1\n\r%2").arg(expanded, why), lmExceptions);
                ok = false;
            }
        } else if (AFileType == VekFileTypes::URL) {
            ok = CheckURLPath(path);
        } else if (AFileType == VekFileTypes::FTP) {
            ok = CheckFTPPath(path);
        } else if (AFileType < VekFileTypes::Local || AFileType > VekFileTypes::DropBox) {
            ok = false;
        }
        if (!ok)
            return slCheckFailed;
        if (!IsExtended() && fParentMainFile && fParentMainFile->OnFileLocationChanged) {
            bool shouldSave = true;
            fParentMainFile->OnFileLocationChanged(this, oldLocation, path, shouldSave);
            SkipSave = !shouldSave;
        }
        // The changes go to the old location first; a file whose changes cannot be
        // saved there keeps its location, so that nothing is cleared unsaved.
        if (!SaveToFile() && fModified) {
            fLastFileError = 4;
            LogMessage(QStringLiteral("Location not changed: the changes could not be saved to ") + oldLocation,
                       lmExceptions);
            return slCheckFailed;
        }
        DeleteDesktopNode(oldLocation);
        DeleteCacheCopy();
    }

    // A file lives at one location: the fields of the other kinds are cleared, so that
    // a file moved to another kind never writes to its old path.
    fLocalLocation.clear();
    fServerLocation.clear();
    fURLLocation.clear();
    fFTPLocation.clear();
    fSQLLocation.clear();
    fDropBoxLocation.clear();
    switch (AFileType) {
    case VekFileTypes::Local: fLocalLocation = path; break;
    case VekFileTypes::NetworkServer: fServerLocation = path; break;
    case VekFileTypes::URL: fURLLocation = path; break;
    case VekFileTypes::FTP: fFTPLocation = path; break;
    case VekFileTypes::SQLServer: fSQLLocation = SQLLocationWithExt(path); break;
    case VekFileTypes::DropBox: fDropBoxLocation = DropBoxSafePath(path); break;
    default: break;
    }
    LogMessage(QStringLiteral("New location set: ") + LocationOf(AFileType), lmData);
    SetFileType(AFileType);
    Clear();
    if (!IsExtended())  // a list keeps the name of its kind
        fDescription = VekText(2976 + AFileType);
    Load();
    if (!IsExtended() && !IsMainFileRoot() && fParentMainFile)
        fParentMainFile->SetModified(true);
    return slSet;
}

bool TCustomVekFile::SaveAs(const QString& localPath)
{
    if (fFileType != VekFileTypes::Local || localPath.isEmpty() || localPath == fLocalLocation)
        return false;
    fLocalLocation = localPath;
    fModified = false;
    SetModified(true);
    const bool saved = AcceptChanges(false, true);
    if (fParentMainFile && fParentMainFile != this)
        fParentMainFile->SetModified(true);
    return saved;
}

// ------------------------------------------------------------------ loading

void TCustomVekFile::Load()
{
    if (fParentMainFile && fParentMainFile != this && !IsNetwork())
        fParentMainFile->DeleteFromWaitList(this);
    UIDs.Clear();
    switch (fFileType) {
    case VekFileTypes::Local: LoadFromLocal(); break;
    case VekFileTypes::NetworkServer: LoadFromServer(); break;
    case VekFileTypes::URL: LoadFromURL(); break;
    case VekFileTypes::FTP: LoadFromFTP(); break;
    case VekFileTypes::SQLServer: LoadFromSQLServer(); break;
    case VekFileTypes::DropBox: LoadFromDropBox(); break;
    default: break;
    }
}

void TCustomVekFile::LoadFromServer()
{
    // The network-server kind has no loader: its state only feeds the status display.
}

void TCustomVekFile::HandleLoadError(int Reason, const QString& Text, bool ShowBox, const QString& Why)
{
    LogMessage(QStringLiteral("Loading failed: %1: %2").arg(GetCurrentFile(false), Text), lmExceptions);
    if (IsExtended()) {
        // An automatic list that cannot be read simply starts empty.
        Clear();
        return;
    }
    // Whatever was read so far goes: the file shows empty and read-only until it loads.
    Clear();
    SetBlockWrite(Reason);
    // The user reads the file's name and the reason in words; the reader's own text,
    // which may quote the damaged bytes, stays in the log.
    const QString message = SafeFormat(FileText(3707),
                                       {GetCurrentFile(false), Why});
    if (Reason == 2) {
        LastFileLoadError().Text = message;
        LastFileLoadError().File = this;
        PendingFileLoadErrors().append(LastFileLoadError());
        if (MainWindowHandle)
            PostMessageTo(MainWindowHandle, WM_FILELOADERROR, WPARAM(fFileType), 0);
    }
    if (ShowBox)
        ShowMessageBox(message, FileText(825), mbOK);
}

bool TCustomVekFile::SetAsideDamaged(const QString& Path, const QString& Text, int Why)
{
    // Only the main phrase file: without it nothing can be added at all. Other files
    // stay where they are, read-only, for their owner to mend or remove.
    if (!fParentMainFile || fParentMainFile->MainFile() != this || fFileType != VekFileTypes::Local || IsExtended())
        return false;
    const QFileInfo fi(Path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString aside;
    // Never over another kept file: a second damaged file in the same second gets a number.
    for (int n = 1; n < 100 && (aside.isEmpty() || QFileInfo::exists(aside)); ++n)
        aside = fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral(".damaged-") + stamp +
                (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
    if (QFileInfo::exists(aside) || !QFile::rename(Path, aside)) {
        LogMessage(QStringLiteral("The damaged file %1 could not be moved aside").arg(Path), lmExceptions);
        return false;
    }
    LogMessage(QStringLiteral("Loading failed: %1: %2\r\nThe file was moved aside to %3; a new phrase file starts")
                   .arg(Path, Text, aside),
               lmExceptions);
    // The library starts empty and writable; its new file is written at the next save.
    Clear();
    SetBlockWrite(0);
    fReadOnly = false;
    ShowMessageBox(SafeFormat(FileText(3700),
                              {Path, FileText(Why), aside}),
                   FileText(825), mbOK);
    return true;
}

void TCustomVekFile::LoadFromLocal()
{
    const QString path = GetLocalLocation();
    LogMessage(QStringLiteral("Loading Local file: ") + path, lmData);
    fCacheLoaded = false;
    fCanWrite = true;
    SetBlockWrite(0);
    fReadOnly = false;
    LogMessage(QStringLiteral("Check if file exists: ") + path, lmData);
    const QFileInfo fi(path);
    if (!path.isEmpty() && fi.isFile() && fi.size() > 0) {
        // Taken before reading: a version stored meanwhile is merged at the next save.
        const QString stamp = StoredFileStamp(path);
        Clear();
        SetLoading(true);
        RealLoading = true;
        if (fParentMainFile)
            fParentMainFile->BeginUpdate();
        try {
            ReadStoredFile(path);
            SetDefaultDescription();
            fAskForPassword = false;
            fAskIfOnStart = false;
            AksForPwdIfNotSame = false;
            SetReadOnly(StoredFileReadOnly(path));
            RememberSyncedVersion(stamp);
            SaveCacheCopy();
        } catch (const EVekPassError& e) {
            HandleLoadError(3, e.Message(), false, QString());
        } catch (const EVekXMLError& e) {
            const int why = dynamic_cast<const EVekXMLNestingError*>(&e) ? 3706 : 3705;
            if (!SetAsideDamaged(path, e.Message(), why))
                HandleLoadError(2, e.Message(), false, FileText(why));
        } catch (const EVekDamagedError& e) {
            if (!SetAsideDamaged(path, e.Message(), e.Reason()))
                HandleLoadError(4, e.Message(), true, FileText(e.Reason()));
        } catch (const EVekFileError& e) {
            HandleLoadError(4, e.Message(), true, e.Message());
        } catch (const std::exception& e) {
            HandleLoadError(4, QString::fromUtf8(e.what()), true, QString::fromUtf8(e.what()));
        }
        if (fParentMainFile)
            fParentMainFile->EndUpdate();
        SetLoading(false);
        RealLoading = false;
    } else {
        SetDefaultDescription();
        LogMessage(QStringLiteral("File does not exist -> check if directory exists..."), lmData);
        if (IsMainFile() || IsExtended() || (!path.isEmpty() && fi.absoluteDir().exists())) {
            // A new file: empty and writable; the first save creates it.
            SetLoading(true);
            SetLoading(false);
            RememberSyncedVersion(QString());
        } else {
            // The location is unreachable: the cache copy stands in when there is one.
            LoadFromCache();
        }
    }
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
}

void TCustomVekFile::ReadStoredFile(const QString& Path)
{
    const bool sw = Path.endsWith(QLatin1String(".snipwright"), Qt::CaseInsensitive);
    if (sw && !SWLoader())
        throw EVekFileError(QStringLiteral("Snippet-tool libraries cannot be read: no reader is installed"));
    if (sw || !TPhraseArchive::LooksLikeArchive(Path)) {
        QFile f(Path);
        errno = 0;
        if (!f.open(QIODevice::ReadOnly))
            throw EVekFileError(FileErrorReason(errno, f.errorString()));
        // Plain documents (exports, older versions) and snippet-tool libraries are read
        // whole or from a file: never beyond what this machine holds.
        if (f.size() > TPhraseArchive::MemoryEntryCap())
            throw EVekDamagedError(TPhraseArchive::ErrorText(TArchiveError::EntryTooLarge),
                                   ArchiveDamageReason(TArchiveError::EntryTooLarge));
        if (sw)
            SWLoader()(this, f.readAll());
        else
            ReadDocument([&f](char* Data, qint64 Max) { return f.read(Data, Max); });
    } else {
        TArchiveError err = TArchiveError::None;
        QString message;
        auto zip = TPhraseArchive::OpenFile(Path, ScramblerKey, &err, &message);
        if (!zip && err == TArchiveError::Io)
            throw EVekFileError(message);
        if (!zip)
            throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + message + QLatin1Char(')'),
                                   ArchiveDamageReason(err));
        ReadArchive(*zip);
    }
    lastFileDate = FileDateUTC(Path);
}

void TCustomVekFile::ReadStoredBytes(const QByteArray& Data)
{
    if (!TPhraseArchive::LooksLikeArchive(Data)) {
        ReadPlainDocument(Data);
        return;
    }
    TArchiveError err = TArchiveError::None;
    QString message;
    auto zip = TPhraseArchive::OpenBytes(Data, ScramblerKey, &err, &message);
    if (!zip)
        throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + message + QLatin1Char(')'),
                               ArchiveDamageReason(err));
    ReadArchive(*zip);
}

void TCustomVekFile::ReadPlainDocument(const QByteArray& Data)
{
    // Plain phrase XML of older versions and exports: no password, comment or version.
    fDocumentRootSeen = false;
    ReadPhraseDocumentBytes(this, Data);
    FinishDocument();
}

void TCustomVekFile::ReadDocument(const TXMLByteSource& Read)
{
    fDocumentRootSeen = false;
    ReadPhraseDocumentChunks(this, Read);
    FinishDocument();
}

void TCustomVekFile::FinishDocument()
{
    // A load abandoned half way must never be saved over the stored file.
    if (XMLParseStop.load())
        throw EVekFileError(QStringLiteral("Loading was cancelled"));
    // Bytes without a phrase document are no phrase file, even when they hold no tag.
    if (!fDocumentRootSeen)
        throw EVekXMLError(QStringLiteral("XML Parsing Error: no phrase document found."));
}

void TCustomVekFile::ReadArchive(TPhraseArchive& Zip)
{
    TArchiveError err = TArchiveError::None;
    // Opening the document entry checks the archive password (before anyone is asked
    // for the file's own). The document is inflated into the reader as it is read: the
    // items are built as the text arrives, and the whole text is never held in memory.
    auto document = Zip.OpenEntry(kDocumentEntry, &err);
    if (!document && err != TArchiveError::EntryTooLarge)
        throw EVekDamagedError(FileText(2854), ArchiveDamageReason(TArchiveError::WrongPassword));
    CheckPasswordOnLoad(&Zip);
    if (!document)
        throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + Zip.LastMessage() + QLatin1Char(')'),
                               ArchiveDamageReason(err));
    const QStringList comment = Zip.CommentLines();
    if (!comment.isEmpty() && ParseVersionNumber(comment.first().trimmed(), 3) > SupportedFormatVersion())
        SetBlockWrite(1);
    TArchiveScope scope(this, Zip);
    // A large library takes its memory in one run: see LoadHeap.h.
    TLoadHeapGrowth heap(document->StatedSize());
    // A large document is decrypted and inflated on a thread of its own, beside the
    // building of its items.
    std::optional<TEntryReadAhead> ahead;
    if (document->StatedSize() >= kReadAheadFrom)
        ahead.emplace(*document);
    auto read = [&document, &ahead, &heap](char* Data, qint64 Max) {
        heap.Follow();
        const qint64 n = ahead ? ahead->Read(Data, Max) : document->Read(Data, Max);
        // A damaged entry (its check fails at its end) fails the whole load.
        if (n < 0)
            throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + document->Message() + QLatin1Char(')'),
                                   ArchiveDamageReason(document->Error()));
        return n;
    };
    ReadDocument(read);
    // Whatever follows the document's last element is read too: the entry's check
    // comes at its very end.
    char rest[4096];
    while (read(rest, sizeof rest) > 0) {
    }
}

// ------------------------------------------------------------------ passwords

QString TCustomVekFile::Password() const { return DecodeFilePassword(fPwd); }

bool TCustomVekFile::PassEnabled() const { return !fPwd.isEmpty() && (fPwdOnStart || fPwdOnOpen); }

bool TCustomVekFile::SavePassword(TPhraseArchive& Zip, const QString& APwd, bool OnStart, bool OnOpen)
{
    return SavePasswordEntry(Zip, APwd, OnStart, OnOpen);
}

bool TCustomVekFile::LoadPassword(TPhraseArchive& Zip, QString& APwd, bool& OnStart, bool& OnOpen)
{
    return LoadPasswordEntry(Zip, APwd, OnStart, OnOpen);
}

bool TCustomVekFile::DoCheckPassWord(const QString& APwd, const QString& APromt, const QString& ADesc, bool CanReset,
                                     bool& DoReset)
{
    return ::DoCheckPassWord(APwd, APromt, ADesc, CanReset, DoReset);
}

void TCustomVekFile::CheckPasswordOnLoad(TPhraseArchive* Zip)
{
    const QString remembered = fPwd;
    fPwd.clear();
    fPwdOnStart = false;
    fPwdOnOpen = false;
    if (Zip)
        LoadPassword(*Zip, fPwd, fPwdOnStart, fPwdOnOpen);
    const bool ask = fAskForPassword || (AksForPwdIfNotSame && fPwd != remembered);
    if (ask && (!fAskIfOnStart || fPwdOnStart) && !ProcPWDRead(QString(), false)) {
        if (fParentMainFile && fParentMainFile->OnPasswordFailed)
            fParentMainFile->OnPasswordFailed(this);
        throw EVekPassError(FileText(2853));
    }
}

bool TCustomVekFile::ProcPWDRead(const QString& APromt, bool CanReset)
{
    if (fPwd.isEmpty())
        return true;
    bool reset = false;
    if (!DoCheckPassWord(fPwd, APromt, GetCurrentFile(true), CanReset, reset))
        return false;
    if (fBlockReason == 3) {
        fAskForPassword = false;
        fAskIfOnStart = false;
        AksForPwdIfNotSame = false;
        Load();
    }
    if (reset && ProcWPDWrite(std::nullopt, false, false))
        ShowMessageBox(FileText(1918), FileText(837), mbOK);
    return true;
}

bool TCustomVekFile::ProcWPDWrite(const std::optional<QString>& APassword, bool AOnStart, bool AOnOpen)
{
    if (IsReadOnly())
        return false;
    if (APassword && !AOnStart && !AOnOpen)
        return false;
    const QString oldPwd = fPwd;
    const bool oldStart = fPwdOnStart, oldOpen = fPwdOnOpen;
    const TDateTime oldDate = fPwdDate;
    fPwdDate = VekNowUTC();
    if (APassword && !APassword->isEmpty()) {
        fPwd = EncodeFilePassword(*APassword);
        fPwdOnStart = AOnStart;
        fPwdOnOpen = AOnOpen;
    } else {
        fPwd.clear();
        fPwdOnStart = false;
        fPwdOnOpen = false;
    }
    SetModified(true);
    bool result;
    if (GetIsSQL()) {
        DataModified = true;
        try {
            SaveSQL();
            result = true;
        } catch (const EVekError& e) {
            LogMessage(QStringLiteral("Failed to save the password: ") + e.Message(), lmExceptions);
            result = false;
        }
    } else {
        result = SaveToFile();
    }
    if (result) {
        if (auto list = dynamic_cast<TExtendedFile*>(this))
            list->SetClearOnExit(false);
    } else {
        fPwd = oldPwd;
        fPwdOnStart = oldStart;
        fPwdOnOpen = oldOpen;
        fPwdDate = oldDate;
    }
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
    return result;
}

// ------------------------------------------------------------------ saving

QString TCustomVekFile::GenHeaderXML() { return GenPhraseDocHeader(false); }

QString TCustomVekFile::GenFooterXML() { return GenPhraseDocFooter(); }

int TCustomVekFile::GetMaxHeaderLength()
{
    return int(GenHeaderXML().size() + QStringLiteral("<description></description>\r\n").size()) + 2280;
}

QString TCustomVekFile::GetZipComment()
{
    const QStringList lines = {
        QStringLiteral("2.6.0"),
        GetFileVersionText(QCoreApplication::applicationFilePath()),
        BoolLine(fImportOnly),
        BoolLine(fSilent),
        BoolLine(fOptimize),
        BoolLine(fDoMerge),
        GetWorkgroupName(),
        GetClientComputerName(),
        GetWindowsUserName(),
        QString::number(fTotalCount),
        QString::number(fFolderCount),
    };
    return lines.join(QStringLiteral("\r\n"));
}

namespace {
void NumberItems(TCustomVekFolder* Folder)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        c->ID();
        if (auto sub = AsFolder(c); sub && !sub->IsPhraseFile())
            NumberItems(sub);
    }
}
}

void TCustomVekFile::PrepareForWriting()
{
    // Items get their number when it is first asked for, which stamps them (and their
    // folders) modified; asking for every number first keeps the written document
    // equal to the tree it was written from.
    NumberItems(this);
}

QByteArray TCustomVekFile::BuildArchive(bool WithChildren, bool* Ok)
{
    bool ok = true;
    fBuildError.clear();
    QByteArray bytes;
    if (WithChildren)
        PrepareForWriting();
    try {
        auto zip = TPhraseArchive::Create(ScramblerKey);
        if (!zip)
            throw EVekFileError(QStringLiteral("The archive could not be created"));
        if (!zip->SetComment(GetZipComment()))
            throw EVekFileError(zip->LastMessage());
        // A failed password entry fails the save; the document is still written.
        if (!SavePassword(*zip, fPwd, fPwdOnStart, fPwdOnOpen))
            ok = false;
        // The document takes its place second; its content follows the items' entries.
        if (!zip->AddEntry(kDocumentEntry, QByteArray()))
            throw EVekFileError(zip->LastMessage());
        // The document is deflated while it is written: the library's text is never
        // held in memory whole.
        const bool written = zip->AddStreamedEntry(kDocumentEntry, [&](QIODevice* target) {
            TPhraseValueGuardDevice guarded(target);
            QIODevice* device = &guarded;
            device->write("\xFF\xFE", 2);
            WriteUtf16(device, GenHeaderXML() + GenFileNode());
            if (WithChildren) {
                TArchiveScope scope(this, *zip);
                ChildrenToStream(device, false);
            }
            WriteUtf16(device, GenFooterXML());
            if (guarded.TooLong())
                throw EVekFileError(SafeFormat(
                    FileText(3960), {QString::number(PhraseValueLimitMB())}));
        });
        if (!written && zip->LastError() == TArchiveError::EntryTooLarge)
            throw EVekFileError(SafeFormat(FileText(3795), {QString::number(TPhraseArchive::MemoryEntryCap() >> 20)}));
        if (!written)
            throw EVekFileError(zip->LastMessage());
        bytes = zip->Finish();
        if (bytes.isEmpty())
            throw EVekFileError(zip->LastMessage());
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Writing the phrase archive failed: ") + e.Message(), lmExceptions);
        fBuildError = e.Message();
        ok = false;
        bytes.clear();
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("Writing the phrase archive failed: ") + QString::fromUtf8(e.what()), lmExceptions);
        fBuildError = QString::fromUtf8(e.what());
        ok = false;
        bytes.clear();
    }
    if (Ok)
        *Ok = ok && !bytes.isEmpty();
    return bytes;
}

QByteArray TCustomVekFile::SaveToArchiveBytes(bool* Ok) { return BuildArchive(true, Ok); }

bool TCustomVekFile::SaveToArchiveStream(QIODevice* Stream)
{
    bool ok = false;
    const QByteArray bytes = SaveToArchiveBytes(&ok);
    if (!ok || !Stream)
        return false;
    return Stream->write(bytes) == bytes.size();
}

bool TCustomVekFile::StoredFileReadOnly(const QString& Path)
{
    const QFileInfo fi(Path);
    return fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner);
}

bool TCustomVekFile::WriteLocalArchive(const QString& Path, const QByteArray& Bytes)
{
    QString error;
    int errorNumber = 0;
    if (!TPhraseArchive::WriteFileAtomic(Path, Bytes, &error, &errorNumber)) {
        ReportSaveFailed(FileErrorReason(errorNumber, error));
        return false;
    }
    return true;
}

bool TCustomVekFile::SaveToFile()
{
    if (SkipSave) {
        SkipSave = false;
        return true;
    }
    if (fLoadingFromFile)
        return true;
    if (SaveBlocked.load()) {
        if (!fModified)
            return true;
        ReportSaveFailed(QStringLiteral("Saving is blocked"));
        return false;
    }
    const bool ok = SaveToLocal();
    if (ok) {
        if (fModified)
            SaveCacheCopy();
        return true;
    }
    // The changes go into the cache copy while the location cannot take them; the
    // file stays modified, so the next save tries the location again.
    if (!fCacheLoaded && !GetCachePath().isEmpty()) {
        MakeBackup();
        SetCacheLoaded(true);
    }
    if (fCacheLoaded)
        SaveCacheCopy();
    return false;
}

bool TCustomVekFile::SaveToLocal()
{
    if (fSaving) {
        // Asked again from the event loop while this file is being written: the
        // running save finishes first and the file stays modified for the next one.
        LogMessage(QStringLiteral("Save skipped: the file is being saved"), lmData);
        return !fModified;
    }
    const QString path = GetLocalLocation();
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
        return true;
    // While the cache copy holds the tree, the location still lacks its changes.
    const bool pending = fModified || fCacheLoaded;
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists()) {
        if (fCacheLoaded)
            return true;
        // A share that went away is not made anew as a local folder: the changes wait
        // in the cache copy.
        if (!GetCachePath().isEmpty() || !QDir().mkpath(fi.absolutePath())) {
            if (!pending)
                return true;
            ReportSaveFailed(QStringLiteral("The folder of the phrase file cannot be reached"));
            return false;
        }
    }
    if (IsReadOnly() || StoredFileReadOnly(path)) {
        if (!pending)
            return true;
        ReportSaveFailed(IsReadOnly() ? QStringLiteral("The phrase file is read-only")
                                      : QStringLiteral("The stored file is read-only"));
        return false;
    }
    // Reading the stored version, merging and writing is one step among programs.
    TStoredFileLock lock;
    QString why;
    if (!IsExtended() && !lock.Acquire(path, StoredFileLockTimeoutMs(), &why)) {
        if (!pending)
            return true;
        ReportSaveFailed(why);
        return false;
    }
    if (fModified && !IsExtended())
        MakeBackup();
    const int merged = MergeChanges(0);
    if (merged == mgStoredDamaged) {
        ReportSaveFailed(QStringLiteral("The stored file is damaged and is not overwritten; restore it from a backup"));
        return false;
    }
    if (merged == mgStoredProtected) {
        ReportSaveFailed(QStringLiteral("The stored file has a password that was not given; it is not overwritten"));
        return false;
    }
    if (!fModified && !fCacheLoaded && QFileInfo::exists(path))
        return true;

    LogMessage(QStringLiteral("Saving file: ") + path, lmData);
    PrepareForWriting();
    fChangedWhileSaving = false;
    fSaving = true;
    if (fParentMainFile && fParentMainFile->OnStartSave)
        fParentMainFile->OnStartSave(this);
    bool ok = false;
    if (IsSW()) {
        QByteArray bytes;
        if (SWSaver())
            bytes = SWSaver()(this, ok);
        if (!ok)
            ReportSaveFailed(QStringLiteral("The snippet-tool library could not be written"));
        else
            ok = WriteLocalArchive(path, bytes);
    } else {
        const QByteArray bytes = SaveToArchiveBytes(&ok);
        if (!ok)
            ReportSaveFailed(fBuildError.isEmpty() ? QStringLiteral("The phrase archive could not be built") : fBuildError);
        else
            ok = WriteLocalArchive(path, bytes);
    }
    if (ok) {
        lastFileDate = FileDateUTC(path);
        RememberSyncedVersion(StoredFileStamp(path));
        SetCacheLoaded(false);
    }
    fSaving = false;
    if (fParentMainFile && fParentMainFile->OnEndSave)
        fParentMainFile->OnEndSave(this);
    return ok;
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
    if (fFileType == VekFileTypes::FTP || fFileType == VekFileTypes::DropBox)
        mergeLoad = true;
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
        fLocalLocation.clear();
        fServerLocation.clear();
        fURLLocation.clear();
        fFTPLocation.clear();
        fSQLLocation.clear();
        fDropBoxLocation.clear();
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

// ------------------------------------------------------------------ XML

QString TCustomVekFile::GenFileNode()
{
    QString out;
    const bool exporting = ExportRunning.load();
    if (!fCanCache)
        XmlAppendBool(out, u"docache", false);
    if (!exporting) {
        XmlAppendText(out, u"comp", GetClientComputerName());
        XmlAppendDate(out, u"modified", VekNowUTC());
    }
    if (!fDoUDP)
        XmlAppendBool(out, u"autofind", false);
    XmlAppendInt(out, u"nextid", fNextID);
    XmlAppendDate(out, u"lastedit", lastSessionDate);
    XmlAppendText(out, u"username", GetWindowsUserName());
    XmlAppendDate(out, u"pwddate", fPwdDate);
    out += FolderFieldsXML(true, false);
    return out;
}

QString TCustomVekFile::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    return FileReferenceFields();
}

QString TCustomVekFile::FileReferenceFields()
{
    QString out;
    XmlAppendText(out, u"description", Description());
    auto text = [&](QStringView tag, const QString& v) {
        if (!v.isEmpty())
            XmlAppendText(out, tag, v);
    };
    text(u"location", fLocalLocation);
    text(u"server", fServerLocation);
    if (!fDoUDP)
        XmlAppendBool(out, u"autofind", false);
    text(u"url", fURLLocation);
    text(u"ftp", fFTPLocation);
    text(u"dropbox", fDropBoxLocation);
    text(u"sql", fSQLLocation);
    if (fFileType != 0)
        XmlAppendInt(out, u"type", fFileType);
    text(u"lastconnected", fLastConnectedServer);
    XmlAppendBool(out, u"cacheloaded", fCacheLoaded);
    return out;
}

bool TCustomVekFile::ReadFileNodeTag(const QString& TagName, const QString& TagText)
{
    const QStringView n = TagName;
    if (n == u"docache"_tag) {
        fCanCache = XmlReadBool(TagText, true);
    } else if (n == u"comp"_tag || n == u"modified"_tag) {
        // The saving computer and time are informational only.
    } else if (n == u"nextid"_tag) {
        int v;
        fNextID = XmlReadInt(TagText, v) ? v : 2;
    } else if (n == u"lastedit"_tag) {
        TDateTime d;
        lastEditDate = XmlReadDate(TagText, d) ? d : lastFileDate;
    } else if (n == u"username"_tag) {
        fLastEditUser = DecodeText(TagText);
    } else if (n == u"pwddate"_tag) {
        TDateTime d;
        fPwdDate = XmlReadDate(TagText, d) ? d : VekNowUTC();
    } else {
        return false;
    }
    return true;
}

bool TCustomVekFile::ReadFileReferenceTag(const QString& TagName, const QString& TagText)
{
    const QStringView n = TagName;
    const bool isLocation = n == u"location"_tag || n == u"server"_tag || n == u"url"_tag || n == u"ftp"_tag || n == u"dropbox"_tag ||
                            n == u"sql"_tag || n == u"autofind"_tag || n == u"type"_tag || n == u"network"_tag;
    if (isLocation && IsMainFileRoot())
        return true;
    if (n == u"location"_tag)
        fLocalLocation = DecodeText(TagText);
    else if (n == u"server"_tag)
        fServerLocation = DecodeText(TagText);
    else if (n == u"url"_tag)
        fURLLocation = DecodeText(TagText);
    else if (n == u"ftp"_tag)
        fFTPLocation = DecodeText(TagText);
    else if (n == u"dropbox"_tag)
        fDropBoxLocation = DecodeText(TagText);
    else if (n == u"sql"_tag)
        fSQLLocation = DecodeText(TagText);
    else if (n == u"autofind"_tag)
        fDoUDP = XmlReadBool(TagText, true);
    else if (n == u"type"_tag || n == u"network"_tag) {
        int v;
        SetFileType(XmlReadInt(TagText, v) && v >= 0 && v <= 5 ? v : 0);
    } else if (n == u"lastconnected"_tag)
        fLastConnectedServer = DecodeText(TagText);
    else if (n == u"cacheloaded"_tag)
        fReferenceCacheLoaded = XmlReadBool(TagText, false);
    else
        return false;
    return true;
}

void TCustomVekFile::OnDataTag(const QString& TagName, const QString& TagText)
{
    if (TagName == u"phrases"_tag)
        fDocumentRootSeen = true;
    if (ReadFileNodeTag(TagName, TagText) || ReadFileReferenceTag(TagName, TagText))
        return;
    TCustomVekFolder::OnDataTag(TagName, TagText);
}

// ====================================================================== TVekFile

TVekFile::TVekFile(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                   const QString& nOwner)
    : TCustomVekFile(VekDataTypes::PhraseFile, pMain, pFile, pData, nDesc, nOwner)
{
}

TVekFile::~TVekFile() { SaveBeforeDestroy(); }

QString TVekFile::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    return QStringLiteral("<file>") + FileReferenceFields() + QStringLiteral("</file>\r\n");
}

void TVekFile::SaveToStream(QIODevice* AStream, bool CheckPermissions)
{
    Q_UNUSED(CheckPermissions);
    WriteUtf16(AStream, GenXMLNode(true));
}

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
