// The Firebird store's writes: names and rights, item rows, embedded files,
// permissions, positions and toolbar places.

#include "model/FirebirdStore.h"
#include "model/FirebirdStoreInternal.h"

#include "model/VekData.h"
#include "model/VekFolder.h"
#include "model/VekPermissions.h"

#include <QRegularExpression>

namespace {

QString Column(const QString& Name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_]+$"));
    if (!plain.match(Name).hasMatch())
        throw EVekSQLError(QStringLiteral("Not a column name: ") + Name);
    return u'"' + Name + u'"';
}

// The table of the type-specific row of a data type (1 main file .. 7 list file).
const char* TypeTable(int DataType)
{
    static const char* const tables[] = {nullptr, "files", "files", "folders", "phrases", "vars", "folders", "phrases"};
    return DataType >= 1 && DataType <= 7 ? tables[DataType] : nullptr;
}

QStringList ListEntries(const QString& List)
{
    QStringList out;
    for (const QString& e : List.split(u','))
        if (!e.isEmpty() && !out.contains(e))
            out.append(e);
    return out;
}

} // namespace

// ------------------------------------------------------------------ names and rights

int TFirebirdStore::NameID(int Kind, const QString& Name)
{
    if (Name.isEmpty())
        return -1;
    const TKindTables& k = KindTables(Kind);
    const auto rows = Select(QStringLiteral("SELECT \"%1\" FROM %2 WHERE \"value\" = ?")
                                 .arg(QLatin1String(k.Key), QLatin1String(k.Names)),
                             {Name});
    if (!rows.isEmpty())
        return rows.first().first().toInt();
    const int id = d->Generate(d->MainTx(), k.Generator);
    Execute(QStringLiteral("INSERT INTO %1 (\"%2\", \"value\") VALUES (?, ?)").arg(QLatin1String(k.Names), QLatin1String(k.Key)),
            {id, Name});
    return id;
}

void TFirebirdStore::SetRights(int Kind, const QString& Name, int ItemID, int Rights)
{
    const TKindTables& k = KindTables(Kind);
    const int key = NameID(Kind, Name);
    if (key < 0 || ItemID < 0)
        return;
    const QString table = QLatin1String(k.Rights), column = QLatin1String(k.Key);
    if (Rights <= 0) {
        Execute(QStringLiteral("DELETE FROM %1 WHERE \"%2\" = ? AND \"id\" = ?").arg(table, column), {key, ItemID});
        return;
    }
    const auto rows = Select(QStringLiteral("SELECT FIRST 1 \"rights\" FROM %1 WHERE \"%2\" = ? AND \"id\" = ?").arg(table, column),
                             {key, ItemID});
    if (rows.isEmpty())
        Execute(QStringLiteral("INSERT INTO %1 (\"%2\", \"id\", \"rights\") VALUES (?, ?, ?)").arg(table, column),
                {key, ItemID, Rights});
    else
        Execute(QStringLiteral("UPDATE %1 SET \"rights\" = ? WHERE \"%2\" = ? AND \"id\" = ?").arg(table, column),
                {Rights, key, ItemID});
}

void TFirebirdStore::IdentifyUser(const QString& User, const QString& Domain, const QStringList& Groups)
{
    const QString star = QStringLiteral("*");
    InTransaction(false, !fImporting, [&] {
        fUID = NameID(0, User);
        const int starUser = NameID(0, star);
        const int did = NameID(2, Domain);
        const int starDomain = NameID(2, star);
        const int starGroup = NameID(1, star);
        QList<int> wids;
        for (const QString& g : Groups)
            if (!g.isEmpty())
                wids.append(NameID(1, g));
        // Placeholders, not numbers, so the children query is prepared once. A child
        // is read when its user owns it or its folder grants the user, the user's
        // domain or one of the user's groups (each also as "*") a right; a user
        // without groups gets the group term with "*" alone.
        QString groups = QStringLiteral("?");
        for (qsizetype i = 0; i < wids.size(); ++i)
            groups += QStringLiteral(", ?");
        fFilter = QStringLiteral("(d.\"owner\" = ?)"
                                 " OR EXISTS (SELECT 1 FROM datausers r WHERE r.\"id\" = d.\"pid\" AND r.\"uid\" IN (?, ?))"
                                 " OR EXISTS (SELECT 1 FROM datadomains r WHERE r.\"id\" = d.\"pid\" AND r.\"did\" IN (?, ?))"
                                 " OR EXISTS (SELECT 1 FROM dataworkgroups r WHERE r.\"id\" = d.\"pid\" AND r.\"wid\" IN (%1))")
                      .arg(groups);
        fFilterIDs = {fUID, starUser, fUID, starDomain, did, starGroup};
        fFilterIDs += wids;
    });
}

// ------------------------------------------------------------------ item rows

int TFirebirdStore::InsertItemRow(TCustomVekData* Item)
{
    int id = -1;
    InTransaction(false, false, [&] {
        fb::ITransaction* tx = d->MainTx();
        // A savepoint keeps a failed insert from leaving half rows, also inside an
        // import's transaction.
        d->Execute(tx, QStringLiteral("SAVEPOINT item_insert"), {});
        try {
            id = d->Generate(tx, "gen_iid");
            const TCustomVekFolder* parent = Item->ParentData();
            const int pid = parent && !Item->IsPhraseFile() ? parent->RawID() : -1;
            const QString desc = Item->Description();
            d->Execute(tx,
                       QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"owner\", \"lastmoduser\", \"datatype\", "
                                      "\"pos\", \"desc\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {id, pid < 0 ? QVariant() : QVariant(pid), fUID < 0 ? QVariant() : QVariant(fUID),
                        fUID < 0 ? QVariant() : QVariant(fUID), int(Item->DataType()), Item->Position,
                        desc.isEmpty() ? QVariant() : QVariant(desc)});
            if (const char* table = TypeTable(Item->DataType()))
                d->Execute(tx, QStringLiteral("INSERT INTO %1 (\"id\") VALUES (?)").arg(QLatin1String(table)), {id});
            if (Item->DataType() >= 1 && Item->DataType() <= 3)
                SetRights(0, QStringLiteral("*"), id, SQLRights::Write);
        } catch (...) {
            d->Execute(tx, QStringLiteral("ROLLBACK TO SAVEPOINT item_insert"), {});
            throw;
        }
        if (fImporting)
            d->Execute(tx, QStringLiteral("RELEASE SAVEPOINT item_insert"), {});
        else
            TImpl::End(d->Main, true);
    });
    return id;
}

void TFirebirdStore::DeleteItemRow(int ID, bool ViaLock)
{
    InTransaction(ViaLock, !fImporting, [&] {
        d->Execute(ViaLock ? d->Lock : d->Main, QStringLiteral("DELETE FROM data WHERE \"id\" = ?"), {ID});
    });
}

void TFirebirdStore::UpdateRow(const QString& Table, int ID, const TSQLSetList& Values, bool ViaLock,
                               bool OwnTransaction)
{
    if (!KnownTable(Table))
        throw EVekSQLError(QStringLiteral("Unknown table: ") + Table);
    if (Values.isEmpty())
        return;
    QStringList set;
    QVariantList params;
    for (const auto& [column, value] : Values) {
        set.append(Column(column) + QStringLiteral(" = ?"));
        params.append(value);
    }
    params.append(ID);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"id\" = ?").arg(Table, set.join(QStringLiteral(", ")));
    InTransaction(ViaLock, OwnTransaction && !fImporting,
                  [&] { d->Execute(ViaLock ? d->Lock : d->Main, sql, params); });
}

// ------------------------------------------------------------------ embedded files

void TFirebirdStore::DeleteEmbFiles(int ID, int Type, const QString& FileName, bool ViaLock)
{
    if (FileName.isEmpty())
        Execute(QStringLiteral("DELETE FROM embfiles WHERE \"id\" = ? AND \"type\" = ?"), {ID, Type}, ViaLock);
    else
        Execute(QStringLiteral("DELETE FROM embfiles WHERE \"id\" = ? AND \"type\" = ? AND \"filename\" = ?"),
                {ID, Type, FileName}, ViaLock);
}

void TFirebirdStore::StoreEmbFile(int ID, const TSQLEmbFile& File, bool ViaLock)
{
    const auto rows = Select(QStringLiteral("SELECT \"fid\" FROM embfiles WHERE \"id\" = ? AND \"type\" = ? AND \"filename\" = ?"),
                             {ID, File.Type, File.FileName}, ViaLock);
    if (rows.isEmpty()) {
        InTransaction(ViaLock, false, [&] {
            fb::ITransaction* tx = ViaLock ? d->Lock : d->Main;
            const int fid = d->Generate(tx, "gen_fid");
            d->Execute(tx,
                       QStringLiteral("INSERT INTO embfiles (\"fid\", \"id\", \"type\", \"filename\", \"data\") "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {fid, ID, File.Type, File.FileName, File.Data});
        });
    } else {
        Execute(QStringLiteral("UPDATE embfiles SET \"data\" = ? WHERE \"fid\" = ?"),
                {File.Data, rows.first().value(QStringLiteral("fid"))}, ViaLock);
    }
}

// ------------------------------------------------------------------ permissions

void TFirebirdStore::SavePermissions(int ID, const TVekPermissions& P, bool ViaLock, bool OwnTransaction)
{
    InTransaction(ViaLock, OwnTransaction && !fImporting, [&] {
        fb::ITransaction* tx = ViaLock ? d->Lock : d->Main;
        const int owner = NameID(0, P.Owner());
        d->Execute(tx, QStringLiteral("UPDATE data SET \"owner\" = ? WHERE \"id\" = ?"),
                   {owner < 0 ? QVariant() : QVariant(owner), ID});
        const QString lists[3][2] = {{P.ReadUsers(), P.WriteUsers()},
                                     {P.ReadGroups(), P.WriteGroups()},
                                     {P.ReadDomains(), P.WriteDomains()}};
        for (int kind = 0; kind < 3; ++kind) {
            d->Execute(tx, QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(QLatin1String(KindTables(kind).Rights)), {ID});
            const QStringList writers = ListEntries(lists[kind][1]);
            for (const QString& name : writers)
                SetRights(kind, name, ID, SQLRights::Write);
            for (const QString& name : ListEntries(lists[kind][0]))
                if (!writers.contains(name))
                    SetRights(kind, name, ID, SQLRights::Read);
        }
    });
}

// ------------------------------------------------------------------ children

void TFirebirdStore::StorePositions(const QList<QPair<int, int>>& Positions)
{
    InTransaction(false, !fImporting, [&] {
        for (const auto& [id, pos] : Positions)
            d->Execute(d->Main, QStringLiteral("UPDATE data SET \"pos\" = ? WHERE \"id\" = ?"), {pos, id});
    });
}

// ------------------------------------------------------------------ floating toolbars

void TFirebirdStore::StoreFloat(int FolderID, int X, int Y, int Width, int Height, bool ViaLock)
{
    InTransaction(ViaLock, !fImporting, [&] {
        fb::ITransaction* tx = ViaLock ? d->Lock : d->Main;
        const auto count = d->Select(tx, QStringLiteral("SELECT COUNT(*) FROM floats WHERE \"id\" = ? AND \"uid\" = ?"),
                                     {FolderID, fUID});
        if (!count.isEmpty() && count.first().first().toInt() > 0)
            d->Execute(tx,
                       QStringLiteral("UPDATE floats SET \"x\" = ?, \"y\" = ?, \"width\" = ?, \"height\" = ? "
                                      "WHERE \"id\" = ? AND \"uid\" = ?"),
                       {X, Y, Width, Height, FolderID, fUID});
        else
            d->Execute(tx,
                       QStringLiteral("INSERT INTO floats (\"id\", \"uid\", \"x\", \"y\", \"width\", \"height\") "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {FolderID, fUID, X, Y, Width, Height});
    });
}

void TFirebirdStore::DeleteFloat(int FolderID, bool ViaLock)
{
    InTransaction(ViaLock, !fImporting, [&] {
        d->Execute(ViaLock ? d->Lock : d->Main, QStringLiteral("DELETE FROM floats WHERE \"id\" = ? AND \"uid\" = ?"),
                   {FolderID, fUID});
    });
}

