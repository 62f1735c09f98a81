// The Firebird store's connection: connecting and connecting again, its transactions,
// the row lock of the item being edited, and imports in one transaction. Creating and
// upgrading a database, reading rows, writing rows and backups live in FirebirdSchema,
// FirebirdStoreLoad, FirebirdStoreSave and FirebirdBackup.cpp.

#include "model/FirebirdStore.h"
#include "model/FirebirdStoreInternal.h"

#include <QDir>
#include <QStandardPaths>

#include <utility>

TSQLAccount& SQLAccount()
{
    static TSQLAccount account;
    return account;
}

bool EFbError::IsLockConflict() const
{
    return Has(isc_lock_conflict) || Has(isc_update_conflict) || Has(isc_deadlock);
}

bool EFbError::IsConnectionLoss() const
{
    static const long lost[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
                                isc_lost_db_connection, isc_att_shutdown, isc_shutdown, isc_net_connect_err};
    for (long c : lost)
        if (Has(c))
            return true;
    return false;
}

void EnsureFirebirdLockFolder()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    // The engine's default lock folder belongs to the server's account when a server is
    // installed: the embedded engine of a user keeps its locks in a private folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/quillet-firebird");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
}

TFirebirdStore::TFirebirdStore() { EnsureFirebirdLockFolder(); }

TFirebirdStore::~TFirebirdStore() { Close(); }

bool TFirebirdStore::IsOpen() const { return d && d->Att && !fLost; }

void TFirebirdStore::Close() { d.reset(); }

int TFirebirdStore::Connect(const QString& Location, const QString& CurrentUser, const TSQLAccount& Account,
                            int RequiredVersion, const std::function<bool()>& ConfirmUpgrade, QString* Error)
{
    Close();
    fLost = false;
    fUID = -1;
    fFilter.clear();
    fFilterIDs.clear();
    fLocation = Location;
    fAccount = Account;
    if (Location.trimmed().isEmpty()) {
        if (Error)
            *Error = QStringLiteral("Please, specify a valid path");
        return SQLConnect::Failed;
    }
    int result = AttachTo(Location, Account, Error);
    // The schema first: the file row of an empty database is written in the current one.
    if (result == SQLConnect::Connected)
        result = CheckStructure(RequiredVersion, ConfirmUpgrade, Error);
    if (result == SQLConnect::Connected) {
        try {
            EnsureFileRow(CurrentUser);
        } catch (const EVekError& e) {
            if (Error)
                *Error = e.Message();
            result = SQLConnect::Failed;
        }
    }
    if (result != SQLConnect::Connected)
        Close();
    return result;
}

int TFirebirdStore::AttachTo(const QString& Location, const TSQLAccount& Account, QString* Error)
{
    d = std::make_unique<TImpl>();
    try {
        d->Attach(Location, Account);
        return SQLConnect::Connected;
    } catch (const EFbError& e) {
        if (Error)
            *Error = e.Message();
        return e.Has(isc_network_error) || e.Has(isc_net_connect_err) ? SQLConnect::Unreachable : SQLConnect::Failed;
    } catch (const EVekError& e) {
        if (Error)
            *Error = e.Message();
        return SQLConnect::Failed;
    }
}

int TFirebirdStore::Probe(const QString& Location, const TSQLAccount& Account, int RequiredVersion, QString* Error)
{
    if (Location.trimmed().isEmpty()) {
        if (Error)
            *Error = QStringLiteral("Please, specify a valid path");
        return SQLConnect::Failed;
    }
    TFirebirdStore store;
    int result = store.AttachTo(Location, Account, Error);
    if (result != SQLConnect::Connected)
        return result;
    try {
        const int stored = store.StoredSchemaVersion(RequiredVersion);
        if (stored > RequiredVersion) {
            if (Error)
                *Error = QStringLiteral("The database has the structure %1 of a newer version of the program (this "
                                        "version reads %2).")
                             .arg(stored)
                             .arg(RequiredVersion);
            result = SQLConnect::Newer;
        }
    } catch (const EVekError& e) {
        if (Error)
            *Error = e.Message();
        result = SQLConnect::Failed;
    }
    store.Close();
    return result;
}

bool TFirebirdStore::Reconnect(QString* Error)
{
    if (fLocation.isEmpty())
        return false;
    DropPrefetch();
    d = std::make_unique<TImpl>();
    try {
        d->Attach(fLocation, fAccount);
    } catch (const EVekError& e) {
        d.reset();
        if (Error)
            *Error = e.Message();
        return false;
    }
    fLost = false;
    if (fLockedID >= 0) {
        TDateTime stamp = 0;
        const int id = std::exchange(fLockedID, -1);
        try {
            if (LockRow(id, stamp) != TSQLLockResult::Locked && Error)
                *Error = QStringLiteral("The row lock could not be taken again");
        } catch (const EVekError& e) {
            if (Error)
                *Error = e.Message();
        }
    }
    return !fLost;
}

bool TFirebirdStore::HoldsRowLock() const { return d && d->Lock; }

QString TFirebirdStore::ChangeStamp()
{
    const auto rows = Select(QStringLiteral("SELECT COUNT(*) AS n, MAX(\"moddate\") AS m FROM data"));
    if (rows.isEmpty())
        return QString();
    return StampOf(rows.first());
}

void TFirebirdStore::InTransaction(bool ViaLock, bool Own, const std::function<void()>& Work)
{
    if (!IsOpen())
        throw EVekSQLError(QStringLiteral("The database is not connected"));
    fb::ITransaction*& tx = ViaLock ? d->Lock : d->Main;
    if (ViaLock && !tx)
        throw EVekSQLError(QStringLiteral("No row is locked"));
    try {
        // Renewing the snapshot is the first request to the server: a broken
        // connection shows here.
        if (!ViaLock)
            d->FreshMainTx();
        Work();
        if (Own && !ViaLock)
            TImpl::End(tx, true);
    } catch (const EFbError& e) {
        if (e.IsConnectionLoss())
            fLost = true;
        if (Own && !ViaLock) {
            try {
                TImpl::End(tx, false);
            } catch (const EVekError&) {
            }
        }
        throw;
    } catch (...) {
        if (Own && !ViaLock) {
            try {
                TImpl::End(tx, false);
            } catch (const EVekError&) {
            }
        }
        throw;
    }
}

QList<TSQLRow> TFirebirdStore::Select(const QString& Sql, const QVariantList& Params, bool ViaLock)
{
    QList<TSQLRow> rows;
    InTransaction(ViaLock, false, [&] { rows = d->Select(ViaLock ? d->Lock : d->FreshMainTx(), Sql, Params); });
    return rows;
}

QList<TSQLRow> TFirebirdStore::SelectForLoad(const QString& Sql, const QVariantList& Params)
{
    QList<TSQLRow> rows;
    InTransaction(false, false, [&] { rows = d->Select(d->FreshMainTx(), Sql, Params); });
    return rows;
}

void TFirebirdStore::Execute(const QString& Sql, const QVariantList& Params, bool ViaLock)
{
    InTransaction(ViaLock, false, [&] { d->Execute(ViaLock ? d->Lock : d->MainTx(), Sql, Params); });
}

// ------------------------------------------------------------------ row locks and imports

TSQLLockResult TFirebirdStore::LockRow(int ID, TDateTime& ServerModDate)
{
    if (!IsOpen())
        throw EVekSQLError(QStringLiteral("The database is not connected"));
    // One item is edited at a time: taking a new lock ends the previous one.
    fLockedID = -1;
    try {
        TImpl::End(d->Lock, true);
        d->Lock = d->Start();
        // The conflict with another user's lock shows when the row is fetched.
        const auto rows = d->Select(d->Lock, QStringLiteral("SELECT \"moddate\" FROM data WHERE \"id\" = ? WITH LOCK"), {ID}, 1);
        if (rows.isEmpty()) {
            TImpl::End(d->Lock, false);
            return TSQLLockResult::Removed;
        }
        ServerModDate = rows.first().value(QStringLiteral("moddate")).toDouble();
        fLockedID = ID;
        return TSQLLockResult::Locked;
    } catch (const EFbError& e) {
        try {
            TImpl::End(d->Lock, false);
        } catch (const EVekError&) {
        }
        if (e.IsLockConflict())
            return TSQLLockResult::Busy;
        if (e.IsConnectionLoss())
            fLost = true;
        throw;
    }
}

void TFirebirdStore::UnlockRow()
{
    fLockedID = -1;
    if (!d)
        return;
    try {
        TImpl::End(d->Lock, true);
    } catch (const EFbError& e) {
        if (e.IsConnectionLoss())
            fLost = true;
        throw;
    }
}

void TFirebirdStore::CommitMain()
{
    if (!d || fImporting)
        return;
    try {
        TImpl::End(d->Main, true);
    } catch (const EFbError& e) {
        if (e.IsConnectionLoss())
            fLost = true;
        throw;
    }
}

void TFirebirdStore::StartImport()
{
    fImporting = true;
}

void TFirebirdStore::StopImport()
{
    fImporting = false;
    CommitMain();
}

void TFirebirdStore::AbortImport()
{
    fImporting = false;
    if (!d)
        return;
    try {
        TImpl::End(d->Main, false);
    } catch (const EFbError& e) {
        if (e.IsConnectionLoss())
            fLost = true;
        throw;
    }
}
