#pragma once
// The SQL store of a phrase file kept in a Firebird database, through the Firebird
// client library. A location that is a local path opens the database with the
// embedded engine (one process at a time, nothing to install or start); "host:path"
// and "host/port:path" go to a Firebird server. Every value travels as a bound
// parameter, never pasted into the statement's text.
//
// Two transactions, both snapshot and no-wait: the main one carries the saves of
// items that are not being edited (each save commits it unless an import runs), the
// lock one holds the row lock of the item being edited and carries its saves.

#include "model/VekSQLStore.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCustomVekFile;

// The server account of the phrase files' databases. The factory account stays the
// default so that existing databases open; an administrator may give each user an
// account of its own.
struct TSQLAccount {
    QString User = QStringLiteral("SYSDBA");
    QString Password = QStringLiteral("bqolvatrn");
};
TSQLAccount& SQLAccount();

// An error of the client library with the Firebird status codes it carried.
class EFbError : public EVekSQLError {
public:
    EFbError(const QString& Msg, QList<long> Codes) : EVekSQLError(Msg), fCodes(std::move(Codes)) {}
    const QList<long>& Codes() const { return fCodes; }
    bool Has(long Code) const { return fCodes.contains(Code); }
    // The row is locked or was changed by another user's open transaction.
    bool IsLockConflict() const;
    // The server or the network went away.
    bool IsConnectionLoss() const;

private:
    QList<long> fCodes;
};

namespace SQLConnect {
constexpr int Connected = 0;
constexpr int Failed = 2;
constexpr int Unreachable = 4;
constexpr int Newer = 5;
constexpr int UpgradeRefused = 6;
}

// Rights of a name on a folder (column "rights").
namespace SQLRights {
constexpr int Read = 1;
constexpr int Write = 2;
}

class TFirebirdStore : public TVekSQLStore {
public:
    // The schema version that this program writes and requires.
    static constexpr int SchemaVersion = 9000121;

    TFirebirdStore();
    ~TFirebirdStore() override;
    TFirebirdStore(const TFirebirdStore&) = delete;
    TFirebirdStore& operator=(const TFirebirdStore&) = delete;

    // Creates an empty database with the tables, generators and triggers of Version
    // (older versions for upgrade tests) and its options row. Raises EVekSQLError.
    static void CreateDatabase(const QString& Location, const TSQLAccount& Account, int Version = SchemaVersion);

    // Opens the database, gives an empty one its file row and checks its schema:
    // SQLConnect results. ConfirmUpgrade (may be empty) is asked before an older
    // schema is upgraded. Error receives the client library's text of a failure.
    int Connect(const QString& Location, const QString& CurrentUser, const TSQLAccount& Account,
                int RequiredVersion, const std::function<bool()>& ConfirmUpgrade, QString* Error = nullptr);
    // Whether a database can be opened at Location, without changing it: attaches,
    // reads the schema version and detaches. SQLConnect results: Connected also for an
    // older schema (the next Connect asks before it upgrades), Newer for a newer one.
    static int Probe(const QString& Location, const TSQLAccount& Account, int RequiredVersion,
                     QString* Error = nullptr);
    // Commits both transactions (errors ignored) and detaches.
    void Close();
    const QString& Location() const { return fLocation; }

    // Looks up (and adds when missing) the user, the domain, the groups and "*", and
    // forms the permission filter of the children query from their ids.
    void IdentifyUser(const QString& User, const QString& Domain, const QStringList& Groups);

    // The id of a name in users (Kind 0), workgroups (1) or domains (2), inserted when
    // missing; -1 for an empty name. Runs in the main transaction.
    int NameID(int Kind, const QString& Name);
    // Rights of a name on an item (Rights 0: delete the row).
    void SetRights(int Kind, const QString& Name, int ItemID, int Rights);

    // Backup into one file and restore from it through the services of the engine or
    // the server. Restore replaces the database, reconnects and checks the schema.
    bool Backup(const QString& File, QString* Error = nullptr);
    bool Restore(const QString& File, int RequiredVersion, QString* Error = nullptr);

    // An import runs in one transaction of the main statement: StopImport commits it,
    // AbortImport rolls it back (nothing of the import stays in the database).
    void StartImport();
    void StopImport();
    void AbortImport();
    bool Importing() const { return fImporting; }

    // Reads the type rows and embedded files of every item in a few statements; the
    // reads of the items' rows are then served from memory (a whole file loads
    // without a statement per item).
    // The whole read runs in one snapshot of the database, which ends with the next
    // commit of the main transaction.
    void Prefetch();
    void DropPrefetch();
    // The change stamp (ChangeStamp) of the snapshot that the last Prefetch read; empty
    // when it failed.
    const QString& LoadStamp() const { return fLoadStamp; }

    // The place of a folder's floating toolbar for this user (table floats): False when
    // none is stored. Store adds or updates the row, Delete removes it. With ViaLock
    // they run in the lock transaction of the folder being edited, otherwise in their
    // own one (or the import's); a failure rolls that back and raises.
    bool SelectFloat(int FolderID, int& X, int& Y, int& Width, int& Height, bool ViaLock);
    void StoreFloat(int FolderID, int X, int Y, int Width, int Height, bool ViaLock);
    void DeleteFloat(int FolderID, bool ViaLock);

    // The connection broke (server gone, network lost) since it was opened.
    bool ConnectionLost() const { return fLost; }
    // Attaches again to the same database as the same user after the connection broke
    // (the user's ids and the permission filter stay) and takes the row lock that was
    // held again. False with Error when it fails.
    bool Reconnect(QString* Error = nullptr);
    // A row lock is held (an item is being edited).
    bool HoldsRowLock() const;
    // A text that changes whenever a row of data is added, changed or removed.
    QString ChangeStamp();

    // Plain statements for the file's own rows and tests; parameters bound in order.
    QList<TSQLRow> Select(const QString& Sql, const QVariantList& Params = {}, bool ViaLock = false);
    void Execute(const QString& Sql, const QVariantList& Params = {}, bool ViaLock = false);

    // TVekSQLStore
    bool IsOpen() const override;
    int UserID() const override { return fUID; }
    int InsertItemRow(TCustomVekData* Item) override;
    void DeleteItemRow(int ID, bool ViaLock) override;
    bool SelectRow(const QString& Table, int ID, TSQLRow& Row, bool ViaLock) override;
    void UpdateRow(const QString& Table, int ID, const TSQLSetList& Values, bool ViaLock,
                   bool OwnTransaction) override;
    TDateTime SelectModDate(int ID, bool ViaLock) override;
    TSQLLockResult LockRow(int ID, TDateTime& ServerModDate) override;
    void UnlockRow() override;
    QList<TSQLEmbFile> SelectEmbFiles(int ID, bool ViaLock) override;
    void DeleteEmbFiles(int ID, int Type, const QString& FileName, bool ViaLock) override;
    void StoreEmbFile(int ID, const TSQLEmbFile& File, bool ViaLock) override;
    void LoadPermissions(int ID, TVekPermissions& Permissions) override;
    void SavePermissions(int ID, const TVekPermissions& Permissions, bool ViaLock,
                         bool OwnTransaction) override;
    QList<TSQLRow> SelectChildren(int ParentID) override;
    void StorePositions(const QList<QPair<int, int>>& Positions) override;
    void CommitMain() override;

private:
    struct TImpl;
    // Attaches to Location: SQLConnect results (Connected, Unreachable or Failed).
    int AttachTo(const QString& Location, const TSQLAccount& Account, QString* Error);
    // The schema version of the database's options row (Default without one).
    int StoredSchemaVersion(int Default);
    int CheckStructure(int RequiredVersion, const std::function<bool()>& ConfirmUpgrade, QString* Error);
    void EnsureFileRow(const QString& CurrentUser);
    void PrefetchRows();
    // A read of rows for loading, in a fresh main transaction.
    QList<TSQLRow> SelectForLoad(const QString& Sql, const QVariantList& Params = {});
    // Runs Work in the main transaction (or the lock one); commits it when Own and
    // rolls it back on any error.
    void InTransaction(bool ViaLock, bool Own, const std::function<void()>& Work);

    std::unique_ptr<TImpl> d;
    // Prefetched rows by table and id, and embedded files by item id.
    QHash<QString, QHash<int, TSQLRow>> fPrefetched;
    // The prefetched phrase rows, by id: their texts' bytes (as stored) lie one after
    // another in fPhraseBytes, so that a phrase row costs no allocation of its own
    // until the phrase reads it.
    struct TPrefetchedPhrase {
        int ID = 0;
        int ViewMode = 0;
        bool HasViewMode = false;
        qint64 Offset[3] = {};
        int Length[3] = {-1, -1, -1};  // plain, rtf, html; -1: NULL
    };
    std::vector<TPrefetchedPhrase> fPrefetchedPhrases;
    std::vector<char> fPhraseBytes;
    bool SelectPrefetchedPhrase(int ID, TSQLRow& Row) const;
    QHash<int, QList<TSQLEmbFile>> fPrefetchedFiles;
    bool fPrefetching = false;
    QString fLoadStamp;
    // The children's columns sized to the texts of the prefetched snapshot.
    QString fChildColumns;
    QString fLocation;
    TSQLAccount fAccount;
    QString fFilter;
    QList<int> fFilterIDs;
    int fUID = -1;
    int fLockedID = -1;  // the row whose lock is held
    bool fLost = false;
    bool fImporting = false;
};

// The private lock folder of the embedded engine (FIREBIRD_LOCK), set once before the
// engine starts unless the environment names one.
void EnsureFirebirdLockFolder();
