// Where a phrase file lives: its location by kind, checking and changing it, and
// saving the file under another name.

#include "model/VekFile.h"

#include "core/GenFuncU.h"
#include "core/InetU.h"
#include "core/Logger.h"
#include "core/XMLConfigFile.h"
#include "model/ExtendedFile.h"
#include "model/PhraseArchive.h"
#include "model/StatusThread.h"
#include "model/VekArchiveAccess.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/FirebirdStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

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

void TCustomVekFile::ClearLocations()
{
    fLocalLocation.clear();
    fServerLocation.clear();
    fURLLocation.clear();
    fFTPLocation.clear();
    fSQLLocation.clear();
    fDropBoxLocation.clear();
}

QString TCustomVekFile::GetLocalLocation() const { return FixPortableDrive(ExpandEnvStr(fLocalLocation.trimmed())); }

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
        } else if (AFileType == VekFileTypes::SQLServer) {
            ok = CheckSQLLocation(SQLLocationWithExt(path));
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
    ClearLocations();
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

