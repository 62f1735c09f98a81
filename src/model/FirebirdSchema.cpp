// The Firebird store's database structure: creating a database, upgrading an older
// one, and the phrase file's own row in an empty one.

#include "model/FirebirdStore.h"
#include "model/FirebirdStoreInternal.h"

namespace {

// The schema. Text columns are sized well above what a user types into them; a
// longer value is refused by the engine, never cut.
QStringList SchemaStatements(int Version)
{
    const bool lastMod = Version >= TFirebirdStore::SchemaVersion;
    QStringList s;
    s << QStringLiteral("CREATE TABLE options (\"version\" INTEGER NOT NULL)");
    s << QStringLiteral("CREATE TABLE users (\"uid\" INTEGER NOT NULL PRIMARY KEY, \"value\" VARCHAR(255) NOT NULL UNIQUE)");
    s << QStringLiteral("CREATE TABLE workgroups (\"wid\" INTEGER NOT NULL PRIMARY KEY, \"value\" VARCHAR(255) NOT NULL UNIQUE)");
    s << QStringLiteral("CREATE TABLE domains (\"did\" INTEGER NOT NULL PRIMARY KEY, \"value\" VARCHAR(255) NOT NULL UNIQUE)");
    s << QStringLiteral(
             "CREATE TABLE data (\"id\" INTEGER NOT NULL PRIMARY KEY,"
             " \"pid\" INTEGER REFERENCES data(\"id\") ON DELETE CASCADE,"
             " \"owner\" INTEGER,%1"
             " \"datatype\" INTEGER NOT NULL, \"pos\" INTEGER DEFAULT 0 NOT NULL, \"desc\" VARCHAR(1024),"
             " \"createdate\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP, \"moddate\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP,"
             " \"color\" INTEGER DEFAULT -16777212 NOT NULL, \"icon\" INTEGER, \"hk\" INTEGER DEFAULT 0 NOT NULL,"
             " \"atext\" VARCHAR(2000) DEFAULT '', \"atexttype\" INTEGER DEFAULT 0 NOT NULL,"
             " \"leftchars\" VARCHAR(1024) DEFAULT '', \"rightchars\" VARCHAR(1024) DEFAULT '',"
             " \"leftcharsmode\" INTEGER DEFAULT 2 NOT NULL, \"rightcharsmode\" INTEGER DEFAULT 2 NOT NULL,"
             " \"autopaste\" INTEGER DEFAULT -1 NOT NULL, \"replace\" INTEGER DEFAULT -1 NOT NULL,"
             " \"removechar\" INTEGER DEFAULT 0 NOT NULL, \"casesensitive\" INTEGER DEFAULT 0 NOT NULL,"
             " \"timingtype\" INTEGER DEFAULT 0 NOT NULL, \"timinginterval\" INTEGER DEFAULT 0 NOT NULL,"
             " \"allowedapps\" VARCHAR(2000) DEFAULT '', \"declinedapps\" VARCHAR(2000) DEFAULT '')")
             .arg(lastMod ? QStringLiteral(" \"lastmoduser\" INTEGER DEFAULT NULL,") : QString());
    if (lastMod)
        s << QStringLiteral("ALTER TABLE data ADD CONSTRAINT FK_LASTMODREF FOREIGN KEY(\"lastmoduser\") REFERENCES "
                            "users(\"uid\") ON DELETE SET NULL ON UPDATE CASCADE");
    s << QStringLiteral("CREATE INDEX data_pid ON data (\"pid\", \"pos\")");
    const QString byItem = QStringLiteral(" REFERENCES data(\"id\") ON DELETE CASCADE");
    s << QStringLiteral("CREATE TABLE files (\"id\" INTEGER NOT NULL PRIMARY KEY%1,"
                        " \"info\" BLOB SUB_TYPE TEXT, \"ltextadd\" BLOB SUB_TYPE TEXT, \"rtextadd\" BLOB SUB_TYPE TEXT,"
                        " \"popupvis\" INTEGER DEFAULT 1 NOT NULL, \"active\" INTEGER DEFAULT 1 NOT NULL,"
                        " \"password\" VARCHAR(1024) DEFAULT '', \"passcheck\" INTEGER DEFAULT 0 NOT NULL,"
                        " \"localpath\" VARCHAR(1024) DEFAULT '', \"networkpath\" VARCHAR(1024) DEFAULT '',"
                        " \"urlpath\" VARCHAR(1024) DEFAULT '', \"ftppath\" VARCHAR(1024) DEFAULT '',"
                        " \"sqlpath\" VARCHAR(1024) DEFAULT '', \"filetype\" INTEGER DEFAULT 4 NOT NULL,"
                        " \"doudp\" INTEGER DEFAULT 0 NOT NULL)")
             .arg(byItem);
    s << QStringLiteral("CREATE TABLE folders (\"id\" INTEGER NOT NULL PRIMARY KEY%1,"
                        " \"info\" BLOB SUB_TYPE TEXT, \"ltextadd\" BLOB SUB_TYPE TEXT, \"rtextadd\" BLOB SUB_TYPE TEXT,"
                        " \"popupvis\" INTEGER DEFAULT 1 NOT NULL, \"active\" INTEGER DEFAULT 1 NOT NULL)")
             .arg(byItem);
    s << QStringLiteral("CREATE TABLE phrases (\"id\" INTEGER NOT NULL PRIMARY KEY%1, \"viewmode\" INTEGER DEFAULT 1 NOT NULL,"
                        " \"plain\" BLOB SUB_TYPE TEXT, \"rtf\" BLOB SUB_TYPE TEXT, \"html\" BLOB SUB_TYPE TEXT)")
             .arg(byItem);
    s << QStringLiteral("CREATE TABLE vars (\"id\" INTEGER NOT NULL PRIMARY KEY%1, \"value\" INTEGER DEFAULT 0 NOT NULL,"
                        " \"inc\" INTEGER DEFAULT 1 NOT NULL)")
             .arg(byItem);
    s << QStringLiteral("CREATE TABLE embfiles (\"fid\" INTEGER NOT NULL PRIMARY KEY, \"id\" INTEGER NOT NULL%1,"
                        " \"type\" INTEGER NOT NULL, \"filename\" VARCHAR(1024) NOT NULL, \"data\" BLOB SUB_TYPE BINARY)")
             .arg(byItem);
    s << QStringLiteral("CREATE INDEX embfiles_id ON embfiles (\"id\")");
    s << QStringLiteral("CREATE TABLE floats (\"id\" INTEGER NOT NULL%1, \"uid\" INTEGER NOT NULL,"
                        " \"x\" INTEGER, \"y\" INTEGER, \"width\" INTEGER, \"height\" INTEGER, PRIMARY KEY (\"id\", \"uid\"))")
             .arg(byItem);
    for (const char* k : {"datausers|uid|users", "dataworkgroups|wid|workgroups", "datadomains|did|domains"}) {
        const QStringList p = QString::fromLatin1(k).split(u'|');
        s << QStringLiteral("CREATE TABLE %1 (\"%2\" INTEGER NOT NULL REFERENCES %3(\"%2\") ON DELETE CASCADE,"
                            " \"id\" INTEGER NOT NULL%4, \"rights\" INTEGER NOT NULL, PRIMARY KEY (\"id\", \"%2\"))")
                 .arg(p[0], p[1], p[2], byItem);
    }
    for (const char* g : {"gen_iid", "gen_fid", "gen_uid", "gen_wid", "gen_did"})
        s << QStringLiteral("CREATE SEQUENCE %1").arg(QLatin1String(g));
    s << QStringLiteral("CREATE TRIGGER data_stamp FOR data ACTIVE BEFORE INSERT OR UPDATE AS BEGIN"
                        " new.\"moddate\" = CURRENT_TIMESTAMP;"
                        " IF (INSERTING) THEN new.\"createdate\" = CURRENT_TIMESTAMP; END");
    return s;
}

} // namespace

void TFirebirdStore::CreateDatabase(const QString& Location, const TSQLAccount& Account, int Version)
{
    EnsureFirebirdLockFolder();
    TImpl impl;
    Guard([&] {
        TStatus st;
        const auto dpb = ConnectionDpb(Account, true);
        impl.Att = impl.Provider->createDatabase(&st, QFile::encodeName(Location).constData(), unsigned(dpb.size()),
                                                 dpb.data());
    });
    for (const QString& sql : SchemaStatements(Version)) {
        fb::ITransaction* tx = impl.Start();
        try {
            Guard([&] {
                TStatus st;
                const QByteArray text = sql.toUtf8();
                impl.Att->execute(&st, tx, unsigned(text.size()), text.constData(), kDialect, nullptr, nullptr,
                                  nullptr, nullptr);
            });
            TImpl::End(tx, true);
        } catch (...) {
            TImpl::End(tx, false);
            throw;
        }
    }
    fb::ITransaction* tx = impl.Start();
    impl.Execute(tx, QStringLiteral("INSERT INTO options (\"version\") VALUES (?)"), {Version});
    TImpl::End(tx, true);
}

void TFirebirdStore::EnsureFileRow(const QString& CurrentUser)
{
    const auto rows = d->Select(d->MainTx(), QStringLiteral("SELECT FIRST 1 \"id\" FROM data"), {});
    if (!rows.isEmpty() && rows.first().value(QStringLiteral("id")).toInt() > 0)
        return;
    InTransaction(false, true, [&] {
        const int owner = NameID(0, CurrentUser);
        const int id = d->Generate(d->MainTx(), "gen_iid");
        d->Execute(d->MainTx(),
                   QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"owner\", \"lastmoduser\", \"datatype\", \"pos\", "
                                  "\"desc\") VALUES (?, NULL, ?, ?, 2, 0, NULL)"),
                   {id, owner, owner});
        d->Execute(d->MainTx(), QStringLiteral("INSERT INTO files (\"id\", \"filetype\") VALUES (?, 4)"), {id});
        SetRights(0, QStringLiteral("*"), id, SQLRights::Write);
    });
}

int TFirebirdStore::StoredSchemaVersion(int Default)
{
    const auto rows = d->Select(d->MainTx(), QStringLiteral("SELECT \"version\" FROM options"), {});
    TImpl::End(d->Main, true);
    return rows.isEmpty() ? Default : rows.first().value(QStringLiteral("version")).toInt();
}

int TFirebirdStore::CheckStructure(int RequiredVersion, const std::function<bool()>& ConfirmUpgrade, QString* Error)
{
    try {
        const int stored = StoredSchemaVersion(RequiredVersion);
        if (stored > RequiredVersion)
            return SQLConnect::Newer;
        if (stored == RequiredVersion)
            return SQLConnect::Connected;
        if (ConfirmUpgrade && !ConfirmUpgrade())
            return SQLConnect::UpgradeRefused;
        // Schema changes go through the attachment's own statements: they are not kept
        // in the statement cache of the item rows.
        auto ddl = [&](const char* Sql) {
            fb::ITransaction* tx = d->Start();
            try {
                Guard([&] {
                    TStatus st;
                    d->Att->execute(&st, tx, 0, Sql, kDialect, nullptr, nullptr, nullptr, nullptr);
                });
                TImpl::End(tx, true);
            } catch (...) {
                TImpl::End(tx, false);
                throw;
            }
        };
        if (stored < SchemaVersion) {
            ddl("ALTER TABLE data ADD \"lastmoduser\" Integer DEFAULT NULL");
            ddl("ALTER TABLE data ADD CONSTRAINT FK_LASTMODREF FOREIGN KEY(\"lastmoduser\") REFERENCES "
                "users(\"uid\") ON DELETE SET NULL ON UPDATE CASCADE");
        }
        InTransaction(false, true, [&] {
            d->Execute(d->MainTx(), QStringLiteral("UPDATE options SET \"version\" = ?"), {RequiredVersion});
        });
        return SQLConnect::Connected;
    } catch (const EVekError& e) {
        if (Error)
            *Error = QStringLiteral("Failed to update the database structure:\r") + e.Message();
        return SQLConnect::Failed;
    }
}

