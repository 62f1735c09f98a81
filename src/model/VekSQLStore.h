#pragma once
// The SQL-server side of a phrase file, as the item classes use it. A phrase file
// whose location is an SQL server holds one store; every other file holds none, and
// then no item ever takes an SQL path (IsSQL is False). The store runs the
// statements of the server schema; the items decide when, and keep their own state
// (locks, loaded and modified marks). Every operation raises EVekSQLError when the
// server refuses or fails; the items catch, log and go on.

#include "model/VekTypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TCustomVekData;
class TVekPermissions;

class EVekSQLError : public EVekError {
public:
    using EVekError::EVekError;
};

// One row of a result. The column names (lower case, in ascending order) are shared by
// all rows of one statement; a row holds only its values, in the same order. A column
// that the row does not have, a NULL column and a taken one read as a null QVariant.
class TSQLRow {
public:
    TSQLRow() = default;
    explicit TSQLRow(const QStringList& Columns) : fColumns(Columns), fValues(Columns.size()) {}

    QVariant value(QStringView Column) const;
    // The column holds a value (not NULL, not taken).
    bool contains(QStringView Column) const;
    // The column's value; the column reads as NULL afterwards.
    QVariant take(QStringView Column);
    // Sets the column's value; a column the row does not have is added.
    void insert(const QString& Column, const QVariant& Value);
    // The value of the first column by name (the one column of a single-column result).
    QVariant first() const { return fValues.isEmpty() ? QVariant() : fValues.first(); }
    bool isEmpty() const { return fColumns.isEmpty(); }
    const QStringList& columns() const { return fColumns; }
    // The value of the Index-th column of columns().
    QVariant& at(qsizetype Index) { return fValues[Index]; }

private:
    qsizetype IndexOf(QStringView Column) const;
    QStringList fColumns;
    QVariantList fValues;
};

// One column assignment of an UPDATE: column name and value (a null QVariant is NULL;
// QString values are text literals, QByteArray values blob parameters).
using TSQLSetList = QList<QPair<QString, QVariant>>;

// An embedded file of a phrase (table embfiles): 0 picture, 1 OLE document, 2 HTML picture.
struct TSQLEmbFile {
    int Type = 0;
    QString FileName;
    QByteArray Data;
};

enum class TSQLLockResult {
    Locked,    // the row is locked by this user now; ServerModDate holds its moddate
    Removed,   // no such row any more
    Busy,      // the row is locked by another user
};

class TVekSQLStore {
public:
    virtual ~TVekSQLStore() = default;

    // The connection is open.
    virtual bool IsOpen() const = 0;
    // The server's id of this user (column "lastmoduser").
    virtual int UserID() const = 0;

    // Inserts a new row of table data for the item and answers its id.
    virtual int InsertItemRow(TCustomVekData* Item) = 0;
    // Deletes the item's row of table data (through the lock statement when ViaLock).
    virtual void DeleteItemRow(int ID, bool ViaLock) = 0;

    // Reads one row of Table by id; False when there is none.
    virtual bool SelectRow(const QString& Table, int ID, TSQLRow& Row, bool ViaLock) = 0;
    // "UPDATE Table SET ... WHERE id"; its own transaction when OwnTransaction.
    virtual void UpdateRow(const QString& Table, int ID, const TSQLSetList& Values, bool ViaLock,
                           bool OwnTransaction) = 0;
    // Reads the column moddate of the item's row of table data.
    virtual TDateTime SelectModDate(int ID, bool ViaLock) = 0;

    // The row lock held while an item is edited, in the file's lock transaction.
    virtual TSQLLockResult LockRow(int ID, TDateTime& ServerModDate) = 0;
    virtual void UnlockRow() = 0;

    // Embedded files of a phrase.
    virtual QList<TSQLEmbFile> SelectEmbFiles(int ID, bool ViaLock) = 0;
    // Removes the embedded files of a type; with FileName only that one.
    virtual void DeleteEmbFiles(int ID, int Type, const QString& FileName, bool ViaLock) = 0;
    virtual void StoreEmbFile(int ID, const TSQLEmbFile& File, bool ViaLock) = 0;

    // Permission rows of a folder (owner, users, workgroups, domains).
    virtual void LoadPermissions(int ID, TVekPermissions& Permissions) = 0;
    virtual void SavePermissions(int ID, const TVekPermissions& Permissions, bool ViaLock,
                                 bool OwnTransaction) = 0;

    // The data rows of a folder's children that this user may read, ordered by "pos".
    virtual QList<TSQLRow> SelectChildren(int ParentID) = 0;
    // Stores new positions (id, pos) in one transaction.
    virtual void StorePositions(const QList<QPair<int, int>>& Positions) = 0;

    // Commits the transaction of the main statement when one is open.
    virtual void CommitMain() = 0;
};
