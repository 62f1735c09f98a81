// Phrase files behind a URL, on FTP and in the cloud folder: starting their downloads
// on workers, taking the results back on the main thread, falling back to the cache
// copy, and checking the stored version for changes.

#include "model/RemoteFile.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "model/DropBox.h"
#include "model/FileMerge.h"
#include "model/FilePassword.h"
#include "core/VekXMLParser.h"
#include "model/PhraseArchive.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace {
QString DateStamp(TDateTime D) { return QString::number(D, 'f', 10); }
// Remote dates come in whole seconds.
bool SameDate(TDateTime A, TDateTime B) { return std::abs(A - B) < 0.5 / 86400.0; }
}

TRemoteState& TCustomVekFile::Remote()
{
    if (!fRemote)
        fRemote = std::make_unique<TRemoteState>();
    return *fRemote;
}

bool TCustomVekFile::TransferRunning() const { return fRemote && fRemote->Downloading; }

void TCustomVekFile::LoadFromURL() { StartDownload(); }

void TCustomVekFile::LoadFromFTP()
{
    forceLoad = true;
    StartDownload();
}

void TCustomVekFile::LoadFromDropBox()
{
    forceLoad = true;
    StartDownload();
}

void TCustomVekFile::AbortDownload()
{
    if (!fRemote)
        return;
    for (auto* w : {&fRemote->Download, &fRemote->CheckThread})
        if (*w)
            (*w)->Abort();
}

void TCustomVekFile::StartDownload()
{
    // The download runs on its worker while the program goes on: typing expands, and an
    // end of the program is not held up. Only taking in what arrived is the file's load,
    // bounded as a local file's is (the download itself is capped in size, time and
    // stall). The copy of the last download serves at once (also at a start while the
    // server is away); the download replaces it when it arrives.
    if (!FirstChild() && QFileInfo(GetCachePath()).isFile())
        LoadFromCache();
    const TVekFileType type = fFileType;
    // The changes of an FTP or cloud-folder file are kept in its cache copy alone: a tree
    // shown from it takes the download in by a merge, as the file check asks for too.
    const bool merge = std::exchange(fMergeNext, false) || (type != VekFileTypes::URL && CacheLoaded());
    // Taken now: the command that makes a new remote file allows a missing one only while it runs.
    const bool allowNew = AllowNewRemote;
    TRemoteState& r = Remote();
    r.Downloading = true;
    fChangedWhileDownloading = false;
    LastDownloadError.clear();
    auto delivered = [this, type, merge, allowNew](TNetWorker* W) {
        if (!fRemote || W != fRemote->Download.get())
            return;  // replaced by a later download
        fRemote->Downloading = false;
        if (W->Aborted())
            return;  // stopped because the program ends: nothing to read or tell
        // Changes made while the download ran stay: the download is merged into them, and
        // a failed one leaves the tree as it is.
        const bool edited = std::exchange(fChangedWhileDownloading, false);
        if (!edited)
            SetLoading(true);
        TakeDownload(*W, type, merge || edited, allowNew);
        SetLoading(false);
    };
    const TNetProxy proxy = TNetProxy::Current();
    if (type == VekFileTypes::URL)
        r.Download = MakeNetWorker<THTTPThread>(fURLLocation, &r.Receiver, delivered, proxy);
    else if (type == VekFileTypes::FTP)
        r.Download = MakeNetWorker<TFTPThread>(fFTPLocation, forceLoad, lastFileDate, &r.Receiver, delivered, proxy);
    else
        r.Download =
            MakeNetWorker<TDropBoxThread>(fDropBoxLocation, forceLoad, lastFileDate, &r.Receiver, delivered, proxy);
    r.Download->start();
}

void TCustomVekFile::TakeDownload(TNetWorker& W, TVekFileType Type, bool Merge, bool AllowNew)
{
    if (Type == VekFileTypes::URL) {
        auto& w = static_cast<THTTPThread&>(W);
        if (!w.Error.isEmpty())
            DoURLError(w.Error);
        else if (!w.ContentOK)
            // A login or error page is no phrase file: the tree is kept.
            DoURLError(QStringLiteral("The address answered with a web page, not a phrase file"));
        else
            LoadFromURLStream(w.AData, true, 0);
        return;
    }
    const bool ftp = Type == VekFileTypes::FTP;
    bool connected = true, missing = false, readOnly = false;
    TDateTime date = 0;
    QByteArray* data = nullptr;
    quint32 crc = 0;
    if (ftp) {
        auto& w = static_cast<TFTPThread&>(W);
        connected = w.Connected;
        missing = w.Missing;
        date = w.FileDate;
        data = &w.AData;
        readOnly = w.FileReadOnly;
        crc = w.CRC;
    } else {
        auto& w = static_cast<TDropBoxThread&>(W);
        missing = w.Missing;
        date = w.FileDate;
        data = &w.AData;
    }
    auto fail = [&](const QString& Message) { ftp ? DoFTPError(Message) : DoDropBoxError(Message); };
    if (!connected) {
        fail(W.Error);
        return;
    }
    if (ftp)
        DoFTPConnected(fFTPLocation);
    if (!(ftp ? CheckFTPFileDate(date) : CheckDropBoxFileDate(date)))
        return;
    if (missing && !AllowNew) {
        fail(QStringLiteral("The phrase file is not on the server: ") + W.Error);
        return;
    }
    if (!W.Error.isEmpty() && !missing) {
        fail(W.Error);
        return;
    }
    if (Merge) {
        SetLoading(false);
        // A new file not yet on the server: what the tree holds is all there is.
        if (missing)
            return;
        fMergeBytes = data;
        int merged = mgNothing;
        try {
            merged = MergeChanges(date);
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("Merge of the downloaded version failed: ") + QString::fromUtf8(e.what()),
                       lmExceptions);
        }
        fMergeBytes = nullptr;
        // A download that cannot be read (damaged, or its password not given) is no
        // version this tree knows: the tree and its cache copy stay as they are.
        if (merged == mgStoredDamaged || merged == mgStoredProtected)
            return;
        lastFileDate = date;
        SetCacheLoaded(false);
        SetReadOnly(readOnly);
        SaveCacheCopy();
        return;
    }
    if (LoadFromURLStream(missing ? QByteArray() : *data, readOnly, crc)) {
        // Only a version that was read becomes the one this tree knows.
        lastFileDate = date;
        RememberSyncedVersion(DateStamp(date));
    }
}

bool TCustomVekFile::CheckFTPFileDate(TDateTime ADate)
{
    // The date becomes lastFileDate only once its version has been read.
    if (!forceLoad && SameDate(lastFileDate, ADate)) {
        SetLoading(false);
        return false;
    }
    return true;
}

bool TCustomVekFile::CheckDropBoxFileDate(TDateTime ADate) { return CheckFTPFileDate(ADate); }

void TCustomVekFile::ReplaceWithBytes(const QByteArray& Data)
{
    Clear();
    SetLoading(true);
    if (fParentMainFile)
        fParentMainFile->BeginUpdate();
    try {
        ReadStoredBytes(Data);
        SetDefaultDescription();
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("The other version cannot be read: ") + e.Message(), lmExceptions);
    }
    if (fParentMainFile)
        fParentMainFile->EndUpdate();
    SetLoading(false);
}

bool TCustomVekFile::LoadFromURLStream(const QByteArray& XML, bool FileReadOnly, quint32 CRC)
{
    Q_UNUSED(CRC);
    LogMessage(QStringLiteral("Loading online file: ") + GetCurrentFile(false), lmData);
    if (IsClearing())
        return true;
    fCacheLoaded = false;
    Clear();
    SetBlockWrite(0);
    fCanWrite = true;
    fReadOnly = false;
    SetLoading(true);
    RealLoading = true;
    if (fParentMainFile)
        fParentMainFile->BeginUpdate();
    bool read = false;
    int reason = 0;
    QString text, why;
    if (!XML.isEmpty()) {
        try {
            ReadStoredBytes(XML);
            SetDefaultDescription();
            fAskForPassword = false;
            fAskIfOnStart = false;
            AksForPwdIfNotSame = false;
            read = true;
        } catch (const EVekPassError& e) {
            reason = 3;
            text = e.Message();
        } catch (const EVekXMLError& e) {
            reason = 2;
            text = e.Message();
            why = FileMessageText(dynamic_cast<const EVekXMLNestingError*>(&e) ? 3706 : 3705);
        } catch (const EVekDamagedError& e) {
            reason = 4;
            text = e.Message();
            why = FileMessageText(e.Reason());
        } catch (const std::exception& e) {
            reason = 4;
            text = QString::fromUtf8(e.what());
            why = text;
        }
    }
    if (read) {
        fBaseKnown = false;
        fKnownIDs.clear();
        // The downloaded archive holds just the tree read from it: it becomes the cache
        // copy as it is, where writing the tree anew would cost as much as a save. A
        // document this version could not write back (a newer format, plain XML) and a
        // failed write go the long way, which also reports a failure.
        const auto writeAsDownloaded = [this, &XML] {
            const QString path = GetCachePath();
            if (!fParentMainFile || path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
                return false;
            const QFileInfo fi(path);
            if (fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner))
                return true; // a cache copy made read-only stays as it is
            fSaving = true;
            if (fParentMainFile->OnStartSave)
                fParentMainFile->OnStartSave(this);
            QString why;
            const bool ok = TPhraseArchive::WriteFileAtomic(path, XML, &why);
            fSaving = false;
            if (fParentMainFile->OnEndSave)
                fParentMainFile->OnEndSave(this);
            if (!ok)
                LogMessage(QStringLiteral("Cache copy not written as downloaded: %1: %2").arg(path, why),
                           lmExceptions);
            return ok;
        };
        if (BlockWrite() || !TPhraseArchive::LooksLikeArchive(XML) || !writeAsDownloaded())
            SaveCacheCopy();
    }
    if (fParentMainFile)
        fParentMainFile->EndUpdate();
    SetLoading(false);
    RealLoading = false;
    if (reason != 0) {
        // A download that cannot be read is no reason to lose what the cache copy holds.
        LogMessage(QStringLiteral("Loading failed: %1: %2").arg(GetCurrentFile(false), text), lmExceptions);
        if (!IsExtended() && QFileInfo(GetCachePath()).isFile()) {
            UseCacheAfterError();
        } else {
            HandleLoadError(reason, text, reason == 4, why);
        }
        if (fParentMainFile && fParentMainFile->OnDataUpdated)
            fParentMainFile->OnDataUpdated(this);
        return false;
    }
    if (read && FileReadOnly) {
        LastFileLoadError().File = this;
        if (MainWindowHandle)
            PostMessageTo(MainWindowHandle, WM_FILEREADONLY, 0, LPARAM(this));
    }
    SetReadOnly(FileReadOnly);
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
    return read;
}

void TCustomVekFile::UseCacheAfterError()
{
    if (fModified) {
        // The changes in memory stay; they are kept in the cache copy.
        SetCacheLoaded(true);
        return;
    }
    LoadFromCache();
}

void TCustomVekFile::TellDownloadFailed(const QString& AMessage)
{
    // The user is told why the file shows its cache copy, or nothing.
    LastDownloadError = AMessage;
    if (MainWindowHandle && !IsClearing())
        PostMessageTo(MainWindowHandle, WM_DOWNLOADFAILED, 0, LPARAM(this));
}

void TCustomVekFile::DoURLError(const QString& AMessage)
{
    LogMessage(QStringLiteral("URL Error: %1 (%2)").arg(AMessage, GetCurrentFile(false)), lmExceptions);
    TellDownloadFailed(AMessage);
    SetBlockWrite(12);
    if (!FirstChild())
        fDescription = VekText(335);
    SetLoading(false);
    UseCacheAfterError();
}

void TCustomVekFile::DoFTPError(const QString& AMessage)
{
    LogMessage(QStringLiteral("FTP Error: %1").arg(AMessage), lmExceptions);
    TellDownloadFailed(AMessage);
    SetLoading(false);
    if (forceLoad) {
        SetBlockWrite(12);
        UseCacheAfterError();
    }
}

void TCustomVekFile::DoDropBoxError(const QString& AMessage)
{
    LogMessage(QStringLiteral("DropBox Error: %1 (%2)").arg(AMessage, GetCurrentFile(false)), lmExceptions);
    TellDownloadFailed(AMessage);
    SetLoading(false);
    if (forceLoad && fParentMainFile) {
        SetBlockWrite(12);
        UseCacheAfterError();
    }
}

void TCustomVekFile::DoFileCheckError(const QString& AMessage)
{
    FileCheckCompleted = true;
    LogMessage(QStringLiteral("Threaded File Check: ") + AMessage, lmExceptions);
}

void TCustomVekFile::DoFTPConnected(const QString& APath)
{
    LogMessage(QStringLiteral("FTP Connect: %1").arg(FTPLocationToUrl(APath)), lmData);
}

void TCustomVekFile::StartFileCheck()
{
    if (fFileType == VekFileTypes::SQLServer) {
        CheckSQL();
        return;
    }
    if (!FileCheckCompleted || fFileType == VekFileTypes::NetworkServer)
        return;
    FileCheckCompleted = false;
    TRemoteState& r = Remote();
    const QString location = fFileType == VekFileTypes::Local ? GetLocalLocation() : CurrentLocation();
    r.CheckThread = MakeNetWorker<TFileCheckThread>(
        location, fFileType, &r.Receiver,
        [this](TNetWorker* W) {
            if (!fRemote || W != fRemote->CheckThread.get())
                return;
            auto* w = static_cast<TFileCheckThread*>(W);
            if (!w->Error.isEmpty())
                DoFileCheckError(w->Error);
            else
                ProceedFileCheck(w->ResFileExists, w->ResFileDate);
        },
        TNetProxy::Current());
    r.CheckThread->start();
}

void TCustomVekFile::ProceedFileCheck(bool Exists, TDateTime FileDate)
{
    struct Done {
        TCustomVekFile* F;
        ~Done() { F->FileCheckCompleted = true; }
    } done{this};
    if (fFileType == VekFileTypes::NetworkServer || fFileType == VekFileTypes::SQLServer || !Exists)
        return;
    if (Loading() || TransferRunning() || IsSaving())
        return;  // the running load, download or save meets the stored version itself
    try {
        if (BlockWrite()) {
            Load();
        } else if (fFileType == VekFileTypes::FTP || fFileType == VekFileTypes::DropBox) {
            if (SameDate(FileDate, lastFileDate))
                return;
            // The newer version is downloaded and merged into the tree.
            fMergeNext = true;
            Load();
        } else if (fFileType == VekFileTypes::Local) {
            MergeChanges(FileDate);
            lastFileDate = FileDate;
            SetCacheLoaded(false);
        }
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("ProceedFileCheck -> ") + QString::fromUtf8(e.what()), lmExceptions);
        SetCacheLoaded(true);
    }
}

bool TCustomVekFile::DownloadStored(QByteArray& Data, QString& Error)
{
    bool ok = false;
    const TNetProxy proxy = TNetProxy::Current();
    const TVekFileType type = fFileType;
    const QString location = CurrentLocation();
    RunOnWorker([&](TNetWorker& W) {
        if (type == VekFileTypes::FTP) {
            TFTPSession s{ParseFTPLocation(location), proxy, 0, W.AbortFlag()};
            ok = FTPDownload(s.DownloadLimited(), QString(), Data, nullptr, &Error);
            return;
        }
        const auto client = NewDropBoxClient(&W, proxy);
        TDropBox& box = *client;
        try {
            if (box.FileExists(location, QStringLiteral("sandbox"))) {
                box.DownloadFile(location, Data, QStringLiteral("sandbox"));
                ok = true;
            } else {
                Error = QStringLiteral("The file is not in the cloud folder");
            }
        } catch (const EVekError& e) {
            Error = e.Message();
        }
    });
    return ok;
}

bool TCustomVekFile::UploadStored(const QByteArray& Data, QString& Error)
{
    bool ok = false;
    const TNetProxy proxy = TNetProxy::Current();
    const TVekFileType type = fFileType;
    const QString location = CurrentLocation();
    RunOnWorker([&](TNetWorker& W) {
        if (type == VekFileTypes::FTP) {
            TFTPSession s{ParseFTPLocation(location), proxy, 0, W.AbortFlag()};
            ok = FTPUpload(s, QString(), Data, &Error);
            return;
        }
        const auto client = NewDropBoxClient(&W, proxy);
        TDropBox& box = *client;
        try {
            box.UploadFile(Data, location, QStringLiteral("sandbox"));
            ok = true;
        } catch (const EVekError& e) {
            Error = e.Message();
        }
    });
    return ok;
}
