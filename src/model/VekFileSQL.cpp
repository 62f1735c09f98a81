// A phrase file kept in a Firebird database: connecting and loading, the file's own
// rows, imports in one transaction, and the database's backup and restore.

#include "model/VekFile.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "core/WorkerWait.h"
#include "model/FirebirdStore.h"
#include "model/VekMainFile.h"
#include "model/VekPermissions.h"
#include "platform/Messages.h"

std::function<bool(TCustomVekFile* File)>& SQLUpgradeQuestion()
{
    static std::function<bool(TCustomVekFile*)> question;
    return question;
}

namespace {
// The program's version as a number with three digits per group ("2.6.1" = 2006001),
// the schema version that a restore checks against.
constexpr int kRequiredVersion = TFirebirdStore::SchemaVersion;

bool AskUpgrade(TCustomVekFile* File)
{
    if (SQLUpgradeQuestion())
        return SQLUpgradeQuestion()(File);
    return ShowMessageBox(VekText(2790), VekText(840), mbYesNo) == 6;
}
}

bool TCustomVekFile::CheckSQLLocation(const QString& Location)
{
    EnsureFirebirdLockFolder();
    int result = SQLConnect::Failed;
    QString error;
    // A server that does not answer keeps the connect waiting: the windows stay alive.
    RunWhileHandlingEvents([&] { result = TFirebirdStore::Probe(Location, SQLAccount(), kRequiredVersion, &error); });
    LastSQLConnectResult = result;
    LastSQLError = error;
    if (result == SQLConnect::Connected)
        return true;
    LogMessage(QStringLiteral("Can not use database %1 (%2): %3").arg(Location).arg(result).arg(error), lmExceptions);
    return false;
}

void TCustomVekFile::CloseSQL()
{
    SQL = nullptr;
    fSQLServer.reset();
    fUnsavedSQL.clear();
    fSQLStamp.clear();
}

bool TCustomVekFile::ReconnectSQL()
{
    if (!fSQLServer || !fSQLServer->ConnectionLost())
        return false;
    QString error;
    if (!fSQLServer->Reconnect(&error)) {
        LogMessage(QStringLiteral("The connection to %1 could not be made again: %2").arg(fSQLLocation, error),
                   lmExceptions);
        return false;
    }
    LogMessage(QStringLiteral("Connected again to ") + fSQLLocation, lmData);
    SQL = fSQLServer.get();
    return true;
}

void TCustomVekFile::NoteUnsavedSQL(TCustomVekData* Item)
{
    if (Item->RawID() >= 0)
        fUnsavedSQL.insert(Item->RawID());
    if (fSQLServer && fSQLServer->ConnectionLost() && fBlockReason != 11) {
        // Read-only until the connection is back; the tree and its changes stay.
        fReadOnly = true;
        SetBlockWrite(11);
    }
    if (fParentMainFile && fParentMainFile->OnSQLSaveFailed)
        fParentMainFile->OnSQLSaveFailed(Item);
}

void TCustomVekFile::CheckSQL()
{
    if (!fSQLServer || Loading())
        return;
    if (fSQLServer->ConnectionLost()) {
        if (!ReconnectSQL())
            return;
        if (fBlockReason == 11) {
            fReadOnly = false;
            SetBlockWrite(0);
        }
    }
    // The kept changes first; a change that still fails stays kept.
    const QSet<int> unsaved = std::exchange(fUnsavedSQL, {});
    for (int id : unsaved)
        if (TCustomVekData* item = FindByID(id))
            item->SaveAllSQL();
    if (!fUnsavedSQL.isEmpty() || fSQLServer->HoldsRowLock() || !fSQLServer->IsOpen())
        return;
    QString stamp;
    for (int attempt = 0; attempt < 2 && stamp.isEmpty(); ++attempt) {
        try {
            stamp = fSQLServer->ChangeStamp();
            fSQLServer->CommitMain();
        } catch (const EVekError& e) {
            // A connection that broke while the file was idle is made anew at once.
            if (attempt == 0 && ReconnectSQL())
                continue;
            LogMessage(QStringLiteral("The file check of %1 failed: %2").arg(fSQLLocation, e.Message()), lmExceptions);
            return;
        }
    }
    if (stamp == fSQLStamp)
        return;
    LogMessage(QStringLiteral("The database changed: loading ") + fSQLLocation, lmData);
    Load();
}

void TCustomVekFile::LoadFromSQLServer()
{
    // The password is asked by the asking flags, as for every other kind of file: when
    // the file is opened or given a new location, at start only when it asks at start,
    // and when it changed since the last load. A reload of a file that shows its items
    // asks before anything goes, so that a cancelled question keeps what was loaded.
    const QString remembered = fPwd;
    const auto mustAsk = [this, &remembered](const QString& Pwd, bool OnStart) {
        return !Pwd.isEmpty() && (fAskForPassword || (AksForPwdIfNotSame && Pwd != remembered)) &&
               (!fAskIfOnStart || OnStart);
    };
    bool passwordGiven = false;
    if (fSQLServer && SQL && fBlockReason == 0 && fSQLServer->Location() == fSQLLocation) {
        TSQLRow row;
        bool read = false;
        try {
            read = fSQLServer->SelectRow(QStringLiteral("files"), 1, row, false);
            fSQLServer->CommitMain();
        } catch (const EVekError& e) {
            LogMessage(QStringLiteral("The password of %1 could not be read before loading: %2").arg(fSQLLocation, e.Message()),
                       lmExceptions);
        }
        const QString pwd = read ? row.value(QStringLiteral("password")).toString() : QString();
        if (read && mustAsk(pwd, (row.value(QStringLiteral("passcheck")).toInt() & 1) != 0)) {
            bool reset = false;
            if (!DoCheckPassWord(pwd, QString(), GetCurrentFile(false), false, reset)) {
                LogMessage(QStringLiteral("The password of %1 was not given: the file keeps what it showed").arg(fSQLLocation),
                           lmData);
                return;
            }
            passwordGiven = true;
        }
    }
    fCacheLoaded = false;
    // A second load closes the first connection before it opens the next.
    CloseSQL();
    fCanWrite = true;
    SetBlockWrite(0);
    fReadOnly = false;
    Clear();
    SetLoading(true);
    RealLoading = true;
    LogMessage(QStringLiteral("Loading SQL-server file: ") + fSQLLocation, lmData);

    auto server = std::make_unique<TFirebirdStore>();
    const QString user = fParentMainFile ? fParentMainFile->UserName() : QString();
    LastSQLError.clear();
    LastSQLConnectResult = server->Connect(fSQLLocation, user, SQLAccount(), kRequiredVersion,
                                           [this] { return AskUpgrade(this); }, &LastSQLError);
    auto fail = [this](int Reason) {
        fDescription = VekText(335);
        SetBlockWrite(Reason);
        fReadOnly = true;
        fModified = false;
        RealLoading = false;
        SetLoading(false);
        if (fParentMainFile && fParentMainFile->OnDataUpdated)
            fParentMainFile->OnDataUpdated(this);
    };
    if (LastSQLConnectResult != SQLConnect::Connected) {
        LogMessage(QStringLiteral("Failed to connect to %1 (%2): %3")
                       .arg(fSQLLocation)
                       .arg(LastSQLConnectResult)
                       .arg(LastSQLError),
                   lmExceptions);
        fail(LastSQLConnectResult == SQLConnect::Newer ? 1 : 11);
        // A server that cannot be reached is told to the user (the file stays read-only).
        if (LastSQLConnectResult == SQLConnect::Unreachable && MainWindowHandle)
            PostMessageTo(MainWindowHandle, WM_SQLUNREACHABLE, 2812, LPARAM(this));
        return;
    }
    try {
        QStringList groups;
        if (fParentMainFile)
            groups = fParentMainFile->UserGroups().split(u',', Qt::SkipEmptyParts);
        server->IdentifyUser(user, fParentMainFile ? fParentMainFile->WorkDomain() : QString(), groups);
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Failed to prepare the connection: ") + e.Message(), -1);
        fail(4);
        return;
    }
    fSQLServer = std::move(server);
    SQL = fSQLServer.get();
    if (fParentMainFile)
        fParentMainFile->BeginUpdate();
    SetID(1);
    LoadMainSQL();
    ExtraDataLoaded = LoadSQL();
    bool refused = false;
    if (!passwordGiven && mustAsk(fPwd, fPwdOnStart)) {
        bool reset = false;
        refused = !DoCheckPassWord(fPwd, QString(), GetCurrentFile(false), false, reset);
    }
    if (refused) {
        Clear();
        fDescription = VekText(336);
        SetBlockWrite(3);
        fModified = false;
        if (fParentMainFile && fParentMainFile->OnPasswordFailed)
            fParentMainFile->OnPasswordFailed(this);
    } else {
        fAskForPassword = false;
        fAskIfOnStart = false;
        AksForPwdIfNotSame = false;
    }
    if (!refused && CheckCanRead()) {
        // Every item's texts are in memory once the file is loaded: an expansion never
        // waits for the database.
        try {
            fSQLServer->Prefetch();
        } catch (const EVekError& e) {
            LogMessage(QStringLiteral("Failed to read the phrase rows: ") + e.Message(), lmExceptions);
        }
        LoadSQLChildren();
        LoadSubtreeSQL();
        fSQLServer->DropPrefetch();
    }
    if (!refused)
        SetDefaultDescription();
    try {
        // The stamp of the snapshot that the rows came from: a change committed while
        // they were read makes the next file check load again.
        fSQLStamp = fSQLServer->LoadStamp();
        if (fSQLStamp.isEmpty())
            fSQLStamp = fSQLServer->ChangeStamp();
        fSQLServer->CommitMain();
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Failed to end loading: ") + e.Message(), lmExceptions);
    }
    if (fParentMainFile)
        fParentMainFile->EndUpdate();
    RealLoading = false;
    SetLoading(false);
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
}

bool TVekFile::LoadSQL()
{
    if (!GetIsSQL())
        return false;
    LogMessage(QStringLiteral("Loading file data: %1").arg(1), lmData);
    try {
        SQL->LoadPermissions(fID, *fPermissions);
        fPermissions->RememberOld();
        TSQLRow row;
        if (!SQL->SelectRow(QStringLiteral("files"), 1, row, fDataLocked))
            return false;
        fInfo = row.value(QStringLiteral("info")).toString();
        fLeftTextAdd = row.value(QStringLiteral("ltextadd")).toString();
        fRightTextAdd = row.value(QStringLiteral("rtextadd")).toString();
        fShowPopupItem = row.value(QStringLiteral("popupvis")).toInt() != 0;
        fActive = row.value(QStringLiteral("active")).toInt() != 0;
        fPwd = row.value(QStringLiteral("password")).toString();
        const int check = row.value(QStringLiteral("passcheck")).toInt();
        fPwdOnStart = (check & 1) != 0;
        fPwdOnOpen = (check & 2) != 0;
        return true;
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Failed to load SQL file: %1 %2").arg(fID).arg(e.Message()), lmExceptions);
        return false;
    }
}

void TVekFile::SaveSQL()
{
    if (!GetIsSQL() || !DataModified)
        return;
    const bool own = SQLOwnTransaction();
    try {
        SQL->SavePermissions(fID, *fPermissions, fDataLocked, false);
        fPermissions->RememberOld();
        TSQLSetList set;
        set.append({QStringLiteral("popupvis"), fShowPopupItem ? 1 : 0});
        set.append({QStringLiteral("active"), fActive ? 1 : 0});
        set.append({QStringLiteral("password"), fPwd});
        set.append({QStringLiteral("passcheck"), (fPwdOnStart ? 1 : 0) | (fPwdOnOpen ? 2 : 0)});
        set.append({QStringLiteral("localpath"), fLocalLocation});
        set.append({QStringLiteral("networkpath"), fServerLocation});
        set.append({QStringLiteral("urlpath"), fURLLocation});
        set.append({QStringLiteral("ftppath"), fFTPLocation});
        set.append({QStringLiteral("sqlpath"), fSQLLocation});
        set.append({QStringLiteral("filetype"), int(fFileType)});
        set.append({QStringLiteral("doudp"), fDoUDP ? -1 : 0});
        set.append({QStringLiteral("info"), fInfo.toUtf8()});
        set.append({QStringLiteral("ltextadd"), fLeftTextAdd.toUtf8()});
        set.append({QStringLiteral("rtextadd"), fRightTextAdd.toUtf8()});
        SQL->UpdateRow(QStringLiteral("files"), 1, set, fDataLocked, own);
    } catch (const EVekError& e) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save sql for file: %1 %2").arg(fID).arg(e.Message()), lmExceptions);
    }
}

void TCustomVekFile::StartImport()
{
    if (fSQLServer && GetIsSQL()) {
        // The rows of the import that cannot be written are counted from here.
        fImportSaveFailures = SQLSaveFailureCount();
        fSQLServer->StartImport();
    }
}

bool TCustomVekFile::StopImport()
{
    if (!fSQLServer || !fSQLServer->Importing())
        return true;
    if (SQLSaveFailureCount() != fImportSaveFailures) {
        LastSQLError = QStringLiteral("%1 rows of the import could not be written")
                           .arg(SQLSaveFailureCount() - fImportSaveFailures);
        LogMessage(QStringLiteral("Failed to stop import: ") + LastSQLError, lmExceptions);
        AbortImport();
        return false;
    }
    try {
        fSQLServer->StopImport();
        return true;
    } catch (const EVekError& e) {
        LastSQLError = e.Message();
        LogMessage(QStringLiteral("Failed to stop import: ") + e.Message(), lmExceptions);
    }
    // A failed commit leaves nothing behind.
    AbortImport();
    return false;
}

void TCustomVekFile::AbortImport()
{
    if (!fSQLServer)
        return;
    try {
        fSQLServer->AbortImport();
        LogMessage(QStringLiteral("The import into %1 was rolled back").arg(fSQLLocation), lmData);
    } catch (const EVekError& e) {
        // A connection that is gone took the open transaction with it.
        LogMessage(QStringLiteral("Failed to roll back the import: ") + e.Message(), lmExceptions);
    }
}

bool TCustomVekFile::BackupSQL(const QString& BackupPath)
{
    LastSQLError.clear();
    if (!fSQLServer || fFileType != VekFileTypes::SQLServer)
        return false;
    return fSQLServer->Backup(BackupPath, &LastSQLError);
}

bool TCustomVekFile::RestoreSQL(const QString& BackupPath)
{
    LastSQLError.clear();
    if (!fSQLServer || fFileType != VekFileTypes::SQLServer)
        return false;
    // The items being edited hold row locks and the file holds its connection: both
    // go before the database is replaced.
    SQL = nullptr;
    const bool ok = fSQLServer->Restore(BackupPath, kRequiredVersion, &LastSQLError);
    if (!ok) {
        if (fSQLServer->IsOpen())
            SQL = fSQLServer.get();
        LogMessage(QStringLiteral("Restore of %1 failed: %2").arg(BackupPath, LastSQLError), lmExceptions);
        return false;
    }
    Load();
    return true;
}
