// Backups and cache copies of phrase files (see FileBackups.h).

#include "model/FileBackups.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/InetU.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "model/FilePassword.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

TBackupSettings& BackupSettings()
{
    static TBackupSettings settings;
    return settings;
}

namespace {

QString Text(int Number, const char* English)
{
    const QString t = VekText(Number);
    return t.isEmpty() ? QString::fromUtf8(English) : t;
}

QString ErrorBoxText(int Number, const QString& Path, const QString& Why)
{
    QString message = Number == 2990 ? Text(2990, "The backup %s could not be restored: %s")
                                     : Text(2991, "The backup folder %s could not be created: %s");
    return SafeFormat(message, {Path, Why});
}

bool PathIsNetwork(const QString& Path)
{
    const auto& test = BackupSettings().IsNetworkPath;
    return test ? test(Path) : IsNetworkPath(Path);
}

QString BaseFolder(bool Alternative)
{
    if (Alternative)
        return Folders().DocumentsFolder;
    const QString base = BackupSettings().BackupFolder;
    if (base.isEmpty())
        return Folders().DataFolder;
    return base.endsWith(u'/') ? base : base + u'/';
}

QString LastPart(const QString& Location)
{
    return Location.mid(Location.lastIndexOf(u'/') + 1);
}

QString WithoutExtension(const QString& Name)
{
    const int dot = Name.lastIndexOf(u'.');
    return dot > 0 ? Name.left(dot) : Name;
}

// Writes Bytes to Path in one rename: a backup or cache copy is never half-written.
bool WriteWhole(const QString& Path, const QByteArray& Bytes, QString& Why)
{
    return TPhraseArchive::WriteFileAtomic(Path, Bytes, &Why);
}

} // namespace

TBackupNames GetBackupNames(int FileType, const QString& Location)
{
    TBackupNames n;
    const QString key = GetMD5Hex(Location).left(6);
    switch (FileType) {
    case VekFileTypes::Local:
        n.FileBase = QFileInfo(Location).completeBaseName();
        n.Suffix = QStringLiteral("_Local");
        break;
    case VekFileTypes::FTP:
        n.FileBase = WithoutExtension(LastPart(Location));
        n.Suffix = QStringLiteral("_FTP");
        break;
    case VekFileTypes::DropBox:
        n.FileBase = WithoutExtension(LastPart(Location));
        n.Suffix = QStringLiteral("_DropBox");
        break;
    case VekFileTypes::NetworkServer: n.Suffix = QStringLiteral("_Network"); return n;
    case VekFileTypes::URL: n.Suffix = QStringLiteral("_HTTP"); return n;
    default: n.Suffix = QStringLiteral("_SQL"); return n;
    }
    n.Folder = n.FileBase + u'_' + key + n.Suffix;
    return n;
}

QString BackupTimeText(const QDateTime& Local)
{
    const QLocale locale;
    return locale.toString(Local.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(Local.time(), QStringLiteral("HH:mm:ss.zzz"));
}

std::vector<TBackupEntry> ListBackupFolder(const QString& Folder)
{
    std::vector<TBackupEntry> out;
    const QDir dir(Folder);
    if (Folder.isEmpty() || !dir.exists())
        return out;
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.phr")}, QDir::Files | QDir::Hidden)) {
        // Copies keep no creation time on every file system: the backup's own write
        // time is when it was made.
        QDateTime t = fi.birthTime();
        if (!t.isValid())
            t = fi.lastModified();
        out.push_back({fi.absoluteFilePath(), t.toLocalTime()});
    }
    std::sort(out.begin(), out.end(), [](const TBackupEntry& a, const TBackupEntry& b) {
        return a.Time != b.Time ? a.Time < b.Time : a.Path < b.Path;
    });
    return out;
}

void RotateBackups(const QString& Folder, int Keep)
{
    const auto files = ListBackupFolder(Folder);
    for (size_t i = 0; i < files.size() && int(files.size() - i) >= Keep; ++i) {
        if (!QFile::remove(files[i].Path))
            Logger().Add(QStringLiteral("Failed to remove backup file: %1").arg(files[i].Path), true, lmExceptions);
    }
}

// ------------------------------------------------------------------ names

QString TCustomVekFile::BackupPathFor(int AFileType, const QString& Location, bool Alternative)
{
    const TBackupNames n = GetBackupNames(AFileType, Location);
    const QString base = BaseFolder(Alternative);
    if (n.Folder.isEmpty())
        return base;
    return base + QStringLiteral("QuilletBackup/") + n.Folder;
}

QString TCustomVekFile::GetBackupPath(bool Alternative) const
{
    const QString location = fFileType == VekFileTypes::Local ? GetLocalLocation() : CurrentLocation();
    return BackupPathFor(fFileType, location, Alternative);
}

QString TCustomVekFile::BackupFileName() const
{
    const QString location = fFileType == VekFileTypes::Local ? GetLocalLocation() : CurrentLocation();
    const TBackupNames n = GetBackupNames(fFileType, location);
    const QString domain = fParentMainFile ? fParentMainFile->WorkDomain() : QString();
    const QString user = fParentMainFile ? fParentMainFile->UserName() : QString();
    const QString stamp = MakeSafeFileName(QStringLiteral("_%1_%2_%3_%4")
                                               .arg(domain, GetClientComputerName(), user,
                                                    BackupTimeText(QDateTime::currentDateTime())));
    return n.FileBase + stamp + (n.FileBase.isEmpty() ? QString() : QStringLiteral(".phr"));
}

std::vector<TBackupEntry> TCustomVekFile::ListBackups() const
{
    return ListBackupFolder(GetBackupPath());
}

QString TCustomVekFile::GetCachePath() const
{
    if (!fCanCache)
        return {};
    QString prefix, location, name;
    switch (fFileType) {
    case VekFileTypes::Local: {
        location = GetLocalLocation();
        if (location.isEmpty() || !PathIsNetwork(location))
            return {};
        prefix = QStringLiteral("Local_");
        name = QFileInfo(location).fileName();
        break;
    }
    case VekFileTypes::URL: prefix = QStringLiteral("HTTP_"); location = fURLLocation; break;
    case VekFileTypes::FTP: prefix = QStringLiteral("FTP_"); location = fFTPLocation; break;
    case VekFileTypes::DropBox: prefix = QStringLiteral("DropBox_"); location = fDropBoxLocation; break;
    default: return {};
    }
    if (location.isEmpty())
        return {};
    if (name.isEmpty())
        name = LastPart(location);
    return Folders().DataFolder + prefix + QStringLiteral("Cache_") + GetMD5Hex(location).left(6) + u'_' + name;
}

// ------------------------------------------------------------------ backups

bool TCustomVekFile::CreateBackupFolder(QString& Folder)
{
    Folder = GetBackupPath();
    if (QDir().mkpath(Folder)) {
        MoveBackups();
        return true;
    }
    if (PathIsNetwork(Folder)) {
        // A backup folder on an unreachable share: the documents folder holds the
        // backups until the share is back (MoveBackups brings them over then).
        Folder = GetBackupPath(true);
        if (QDir().mkpath(Folder))
            return true;
    }
    ShowMessageBox(ErrorBoxText(2991, Folder, QStringLiteral("the folder cannot be created")),
                   Text(825, "Error"), mbOK);
    return false;
}

void TCustomVekFile::MoveBackups()
{
    const QString target = GetBackupPath();
    const QString alternative = GetBackupPath(true);
    if (QString::compare(QDir::cleanPath(target), QDir::cleanPath(alternative), Qt::CaseInsensitive) == 0 ||
        !QFileInfo(alternative).isDir())
        return;
    if (!MoveBackupFiles(alternative, target))
        return;
    DeleteFolderTree(alternative);
}

bool TCustomVekFile::MoveBackupFiles(const QString& From, const QString& To)
{
    if (!QDir().mkpath(To)) {
        ShowMessageBox(ErrorBoxText(2991, To, QStringLiteral("the folder cannot be created")), Text(825, "Error"),
                       mbOK);
        return false;
    }
    for (const TBackupEntry& e : ListBackupFolder(From)) {
        const QString dest = To + u'/' + QFileInfo(e.Path).fileName();
        if (QFileInfo::exists(dest) || !QFile::rename(e.Path, dest)) {
            ShowMessageBox(ErrorBoxText(2991, dest, QStringLiteral("the backup cannot be moved")), Text(825, "Error"),
                           mbOK);
            return false;
        }
    }
    return true;
}

void TCustomVekFile::MakeBackup()
{
    const int keep = BackupSettings().BackupCount;
    if (keep <= 0 || IsMainFileRoot())
        return;
    if (!fCacheLoaded && (fFileType == VekFileTypes::FTP || fFileType == VekFileTypes::DropBox)) {
        // The stored version is fetched into the backup; a failure only costs the backup.
        QByteArray bytes;
        QString why;
        QString folder;
        if (!DownloadStored(bytes, why) || bytes.isEmpty()) {
            LogMessage(QStringLiteral("Backup not made: %1: %2").arg(GetCurrentFile(false), why), lmData);
            return;
        }
        if (!CreateBackupFolder(folder))
            return;
        RotateBackups(folder, keep);
        if (!WriteWhole(folder + u'/' + BackupFileName(), bytes, why))
            LogMessage(QStringLiteral("Backup failed: ") + why, lmExceptions);
        return;
    }
    const QString source = fCacheLoaded ? GetCachePath() : GetLocalLocation();
    // Only a stored file can be backed up (the remote kinds have their changes in the
    // cache copy; without one there is nothing of theirs on this disk).
    if (source.isEmpty() || !QFileInfo(source).isFile() || QFileInfo(source).size() == 0)
        return;
    QString folder;
    if (!CreateBackupFolder(folder))
        return;
    RotateBackups(folder, keep);
    QString target = folder + u'/' + BackupFileName();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + u'/' + QFileInfo(target).completeBaseName() + QStringLiteral("_%1.phr").arg(n);
    for (;;) {
        QFile in(source);
        QString why;
        if (in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            if (in.error() == QFileDevice::NoError && WriteWhole(target, bytes, why))
                return;
            if (why.isEmpty())
                why = in.errorString();
        } else {
            why = in.errorString();
        }
        LogMessage(QStringLiteral("Backup failed: %1: %2").arg(target, why), lmExceptions);
        if (ShowMessageBox(ErrorBoxText(2991, target, why), Text(825, "Error"), mbOKCancel) != mrOk)
            return;
    }
}

bool TCustomVekFile::BackupBeforeRestore()
{
    const int keep = BackupSettings().BackupCount;
    if (keep <= 0)
        return true;
    QString folder;
    if (!CreateBackupFolder(folder))
        return false;
    RotateBackups(folder, keep);
    const QString target = folder + u'/' + BackupFileName();
    for (;;) {
        bool ok = false;
        QString why;
        const QByteArray bytes = SaveToArchiveBytes(&ok);
        if (ok && WriteWhole(target, bytes, why))
            return true;
        if (why.isEmpty())
            why = QStringLiteral("the phrase archive could not be built");
        if (ShowMessageBox(ErrorBoxText(2991, target, why), Text(825, "Error"), mbOKCancel) != mrOk)
            return false;
    }
}

bool TCustomVekFile::RestoreBackupFile(const QString& AFile)
{
    const QString backup = QFileInfo(AFile).isAbsolute() ? AFile : GetBackupPath() + u'/' + AFile;
    if (!QFileInfo(backup).isFile()) {
        ShowMessageBox(ErrorBoxText(2990, backup, QStringLiteral("the file does not exist")), Text(825, "Error"),
                       mbOK);
        return false;
    }
    // The tree as it is now is kept first, so a restore can itself be undone.
    if (!BackupBeforeRestore())
        return false;
    if (fFileType == VekFileTypes::Local) {
        QFile in(backup);
        QString why;
        const bool read = in.open(QIODevice::ReadOnly);
        const QByteArray bytes = read ? in.readAll() : QByteArray();
        const QString target = fCacheLoaded ? GetCachePath() : GetLocalLocation();
        if (!read || !WriteWhole(target, bytes, why)) {
            ShowMessageBox(ErrorBoxText(2990, backup, read ? why : in.errorString()), Text(825, "Error"), mbOK);
            return false;
        }
        // The restored version replaces the tree: no merge with what was in memory.
        fModified = false;
        if (fParentMainFile && fParentMainFile->OnFileModified)
            fParentMainFile->OnFileModified(this, false);
        Load();
        return true;
    }
    if (fFileType == VekFileTypes::FTP || fFileType == VekFileTypes::DropBox) {
        // A download still running brings a version that the restore replaces.
        AbortDownload();
        QFile in(backup);
        QString why;
        const bool read = in.open(QIODevice::ReadOnly);
        const QByteArray bytes = read ? in.readAll() : QByteArray();
        if (!read || !UploadStored(bytes, why)) {
            ShowMessageBox(ErrorBoxText(2990, backup, read ? why : in.errorString()), Text(825, "Error"), mbOK);
            return false;
        }
        fModified = false;
        if (fParentMainFile && fParentMainFile->OnFileModified)
            fParentMainFile->OnFileModified(this, false);
        // The stored version is the backup now: the tree and the cache copy are it at once,
        // and the download that follows (beside the program) takes the stored version in
        // whole, with its date, rather than merging it with a tree of the same version.
        ReplaceWithBytes(bytes);
        SetCacheLoaded(false);
        SaveCacheCopy();
        forceLoad = true;
        StartDownload();
        return true;
    }
    LogMessage(QStringLiteral("Restoring a backup is available for local and remote phrase files only: ") +
                   CurrentLocation(),
               lmExceptions);
    ShowMessageBox(ErrorBoxText(2990, backup, QStringLiteral("not available for this kind of location")),
                   Text(825, "Error"), mbOK);
    return false;
}

// ------------------------------------------------------------------ cache copies

bool TCustomVekFile::SaveCacheCopy()
{
    const QString path = GetCachePath();
    if (!fParentMainFile || path.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QFileInfo fi(path);
    if (fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner))
        return false;
    fSaving = true;
    if (fParentMainFile->OnStartSave)
        fParentMainFile->OnStartSave(this);
    bool ok = false;
    QString why;
    const QByteArray bytes = SaveToArchiveBytes(&ok);
    ok = ok && WriteWhole(path, bytes, why);
    if (ok && fCacheLoaded)
        lastFileDate = FileDateUTC(path);
    fSaving = false;
    if (fParentMainFile->OnEndSave)
        fParentMainFile->OnEndSave(this);
    if (!ok) {
        LogMessage(QStringLiteral("Cache copy not written: %1: %2").arg(path, why), lmExceptions);
        ShowMessageBox(Text(904, "The phrase file could not be saved.") + QStringLiteral("\r\r") + why,
                       Text(825, "Error"), mbOK);
    }
    return ok;
}

void TCustomVekFile::DeleteCacheCopy()
{
    const QString path = GetCachePath();
    if (!path.isEmpty())
        QFile::remove(path);
}

void TCustomVekFile::LoadFromCache()
{
    if (fBlockReason == 15)
        return;
    const QString path = GetCachePath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        SetCacheLoaded(false);
        if (!IsExtended())
            SetBlockWrite(12);
        return;
    }
    SetCacheLoaded(true);
    SetBlockWrite(IsNetwork() ? 12 : 0);
    // What the location holds is unknown until the next merge with it.
    fBaseKnown = false;
    fKnownIDs.clear();
    fStoredStamp.clear();
    fBusy = false;
    if (fLoadingFromFile)
        return;
    LogMessage(QStringLiteral("Loading Cache file: ") + path, lmData);
    Clear();
    SetLoading(true);
    if (fParentMainFile)
        fParentMainFile->BeginUpdate();
    try {
        if (QFileInfo(path).size() > 0)
            ReadStoredFile(path);
        lastFileDate = FileDateUTC(path);
        fAskForPassword = false;
        fAskIfOnStart = false;
        AksForPwdIfNotSame = false;
    } catch (const EVekPassError& e) {
        LogMessage(e.Message(), 35);
        Clear();
        SetBlockWrite(3);
    } catch (const EVekError& e) {
        LogMessage(e.Message(), 35);
        Clear();
        SetBlockWrite(2);
    }
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
    if (fParentMainFile)
        fParentMainFile->EndUpdate();
    SetLoading(false);
}

void TCustomVekFile::SetCacheLoaded(bool Value)
{
    if (fCacheLoaded == Value)
        return;
    fCacheLoaded = Value;
    RepaintNode();
    if (fParentMainFile && fParentMainFile != this)
        fParentMainFile->SetModified(true);
}
