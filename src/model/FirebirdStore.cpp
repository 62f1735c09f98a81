#include "model/FirebirdStore.h"

#include "core/Logger.h"
#include "model/VekData.h"
#include "model/VekFolder.h"
#include "model/VekPermissions.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <firebird/Interface.h>
#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fb = Firebird;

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

namespace {

constexpr unsigned kDialect = 3;
constexpr unsigned kUtf8 = 4;          // character set id of UTF8
constexpr unsigned kMaxVarchar = 32765;
// Days from the engine's day zero (1858-11-17) to the program's (1899-12-30).
constexpr int kDateOffset = 15018;

fb::IMaster* Master() { return fb::fb_get_master_interface(); }

// A status object that raises FbException and is disposed of with its scope.
struct TStatus {
    fb::ThrowStatusWrapper w{Master()->getStatus()};
    ~TStatus() { w.dispose(); }
    fb::ThrowStatusWrapper* operator&() { return &w; }
};

[[noreturn]] void Rethrow(const fb::FbException& e)
{
    char text[2048];
    Master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    QList<long> codes;
    const intptr_t* v = e.getStatus()->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds)
            codes.append(long(v[1]));
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    throw EFbError(QString::fromUtf8(text).trimmed(), codes);
}

// Runs Work and turns the client library's exceptions into EFbError.
template <class F>
auto Guard(F&& Work) -> decltype(Work())
{
    try {
        return Work();
    } catch (const fb::FbException& e) {
        Rethrow(e);
    }
}

std::vector<unsigned char> Xpb(unsigned Kind, const std::function<void(fb::IXpbBuilder*, fb::ThrowStatusWrapper*)>& Fill)
{
    TStatus st;
    fb::IXpbBuilder* b = Master()->getUtilInterface()->getXpbBuilder(&st, Kind, nullptr, 0);
    Fill(b, &st);
    const unsigned char* p = b->getBuffer(&st);
    std::vector<unsigned char> out(p, p + b->getBufferLength(&st));
    b->dispose();
    return out;
}

std::vector<unsigned char> ConnectionDpb(const TSQLAccount& Account, bool Create)
{
    return Xpb(fb::IXpbBuilder::DPB, [&](fb::IXpbBuilder* b, fb::ThrowStatusWrapper* st) {
        b->insertString(st, isc_dpb_user_name, Account.User.toUtf8().constData());
        b->insertString(st, isc_dpb_password, Account.Password.toUtf8().constData());
        b->insertString(st, isc_dpb_lc_ctype, "UTF8");
        b->insertInt(st, isc_dpb_sql_dialect, int(kDialect));
        // A server that does not answer is given up after this many seconds.
        b->insertInt(st, isc_dpb_connect_timeout, 10);
        if (Create) {
            b->insertString(st, isc_dpb_set_db_charset, "UTF8");
            b->insertInt(st, isc_dpb_page_size, 8192);
        }
    });
}

// Snapshot isolation, no wait: a row that another user holds fails at once.
const std::vector<unsigned char>& Tpb()
{
    static const std::vector<unsigned char> tpb = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait,
                                                   isc_tpb_write};
    return tpb;
}

TDateTime FromTimestamp(const ISC_TIMESTAMP& t)
{
    return double(t.timestamp_date - kDateOffset) + double(t.timestamp_time) / (86400.0 * ISC_TIME_SECONDS_PRECISION);
}

// The tables that the item classes read and write through SelectRow and UpdateRow.
bool KnownTable(const QString& Table)
{
    static const QSet<QString> tables = {QStringLiteral("data"),    QStringLiteral("files"),
                                         QStringLiteral("folders"), QStringLiteral("phrases"),
                                         QStringLiteral("vars"),    QStringLiteral("floats")};
    return tables.contains(Table);
}

QString Column(const QString& Name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_]+$"));
    if (!plain.match(Name).hasMatch())
        throw EVekSQLError(QStringLiteral("Not a column name: ") + Name);
    return u'"' + Name + u'"';
}

// The rights tables by kind: 0 users, 1 workgroups, 2 domains.
struct TKindTables {
    const char* Names;     // table of the names
    const char* Key;       // its key column
    const char* Rights;    // table of the rights rows
    const char* Generator;
};
const TKindTables& KindTables(int Kind)
{
    static const TKindTables kinds[] = {{"users", "uid", "datausers", "gen_uid"},
                                        {"workgroups", "wid", "dataworkgroups", "gen_wid"},
                                        {"domains", "did", "datadomains", "gen_did"}};
    if (Kind < 0 || Kind > 2)
        throw EVekSQLError(QStringLiteral("Unknown rights kind"));
    return kinds[Kind];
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

// ------------------------------------------------------------------ the connection

struct TFirebirdStore::TImpl {
    fb::IProvider* Provider = Master()->getDispatcher();
    fb::IAttachment* Att = nullptr;
    fb::ITransaction* Main = nullptr;
    fb::ITransaction* Lock = nullptr;
    // The main transaction holds writes that are not committed yet.
    bool MainDirty = false;
    // A load reads every row in one snapshot: the main transaction is not renewed.
    bool KeepSnapshot = false;
    QHash<QString, fb::IStatement*> Statements;

    ~TImpl()
    {
        Detach();
        Provider->release();
    }

    // Attaches to the database at Location (a path, or "host[/port]:path") with the
    // account; the client's error comes as EFbError.
    void Attach(const QString& Location, const TSQLAccount& Account)
    {
        Guard([&] {
            TStatus st;
            const auto dpb = ConnectionDpb(Account, false);
            Att = Provider->attachDatabase(&st, QFile::encodeName(Location).constData(), unsigned(dpb.size()),
                                           dpb.data());
        });
    }

    fb::ITransaction* Start()
    {
        TStatus st;
        return Guard([&] { return Att->startTransaction(&st, unsigned(Tpb().size()), Tpb().data()); });
    }
    fb::ITransaction* MainTx()
    {
        if (!Main) {
            Main = Start();
            MainDirty = false;
        }
        return Main;
    }
    // A snapshot without writes of its own is renewed before a read, so that reads
    // see what other users committed meanwhile.
    fb::ITransaction* FreshMainTx()
    {
        if (Main && !MainDirty && !KeepSnapshot)
            End(Main, true);
        return MainTx();
    }
    static void End(fb::ITransaction*& Tx, bool Commit)
    {
        if (!Tx)
            return;
        fb::ITransaction* t = Tx;
        Tx = nullptr;
        TStatus st;
        try {
            if (Commit)
                t->commit(&st);
            else
                t->rollback(&st);
        } catch (const fb::FbException& e) {
            // A transaction that cannot end (connection gone) is dropped.
            t->release();
            Rethrow(e);
        }
    }
    void Detach()
    {
        for (fb::IStatement* s : std::as_const(Statements))
            s->release();
        Statements.clear();
        for (fb::ITransaction** t : {&Main, &Lock}) {
            try {
                End(*t, true);
            } catch (const EVekError&) {
            }
        }
        if (Att) {
            TStatus st;
            try {
                Att->detach(&st);
            } catch (const fb::FbException&) {
                Att->release();
            }
            Att = nullptr;
        }
    }

    fb::IStatement* Prepare(const QString& Sql)
    {
        if (fb::IStatement* s = Statements.value(Sql))
            return s;
        TStatus st;
        const QByteArray text = Sql.toUtf8();
        fb::IStatement* s = Guard([&] {
            return Att->prepare(&st, MainTx(), unsigned(text.size()), text.constData(), kDialect,
                                fb::IStatement::PREPARE_PREFETCH_METADATA);
        });
        Statements.insert(Sql, s);
        return s;
    }

    // The input message of Params for statement S.
    struct TInput {
        fb::IMessageMetadata* Meta = nullptr;
        std::vector<unsigned char> Buffer;
        ~TInput()
        {
            if (Meta)
                Meta->release();
        }
    };
    void Bind(fb::IStatement* S, fb::ITransaction* Tx, const QVariantList& Params, TInput& In)
    {
        TStatus st;
        fb::IMessageMetadata* described = S->getInputMetadata(&st);
        const unsigned count = described->getCount(&st);
        if (count != unsigned(Params.size())) {
            described->release();
            throw EVekSQLError(QStringLiteral("Wrong number of parameters"));
        }
        fb::IMetadataBuilder* b = described->getBuilder(&st);
        std::vector<QByteArray> texts(count);
        for (unsigned i = 0; i < count; ++i) {
            const QVariant& v = Params[int(i)];
            const unsigned want = described->getType(&st, i) & ~1u;
            if (v.isNull()) {
                b->setType(&st, i, want | 1);
            } else if (v.typeId() == QMetaType::QByteArray && want == SQL_BLOB) {
                b->setType(&st, i, SQL_BLOB | 1);
                b->setLength(&st, i, sizeof(ISC_QUAD));
            } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                texts[i] = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
                if (unsigned(texts[i].size()) > kMaxVarchar)
                    throw EVekSQLError(QStringLiteral("A text of %1 bytes is too long for this column").arg(texts[i].size()));
                b->setType(&st, i, SQL_VARYING | 1);
                b->setLength(&st, i, std::max(1u, unsigned(texts[i].size())));
                b->setCharSet(&st, i, kUtf8);
            } else if (v.typeId() == QMetaType::Double) {
                b->setType(&st, i, SQL_DOUBLE | 1);
                b->setLength(&st, i, sizeof(double));
                b->setScale(&st, i, 0);
            } else {
                b->setType(&st, i, SQL_INT64 | 1);
                b->setLength(&st, i, sizeof(ISC_INT64));
                b->setScale(&st, i, 0);
            }
        }
        In.Meta = b->getMetadata(&st);
        b->release();
        described->release();
        In.Buffer.assign(In.Meta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const QVariant& v = Params[int(i)];
            unsigned char* field = In.Buffer.data() + In.Meta->getOffset(&st, i);
            auto* null = reinterpret_cast<short*>(In.Buffer.data() + In.Meta->getNullOffset(&st, i));
            *null = v.isNull() ? -1 : 0;
            if (v.isNull())
                continue;
            switch (In.Meta->getType(&st, i) & ~1u) {
            case SQL_BLOB: {
                const QByteArray data = v.toByteArray();
                ISC_QUAD id;
                fb::IBlob* blob = Att->createBlob(&st, Tx, &id, 0, nullptr);
                for (qsizetype at = 0; at < data.size(); at += 32768)
                    blob->putSegment(&st, unsigned(std::min<qsizetype>(32768, data.size() - at)), data.constData() + at);
                blob->close(&st);
                std::memcpy(field, &id, sizeof id);
                break;
            }
            case SQL_VARYING: {
                const auto n = std::uint16_t(texts[i].size());
                std::memcpy(field, &n, sizeof n);
                std::memcpy(field + sizeof n, texts[i].constData(), n);
                break;
            }
            case SQL_DOUBLE: {
                const double d = v.toDouble();
                std::memcpy(field, &d, sizeof d);
                break;
            }
            default: {
                const ISC_INT64 n = v.toLongLong();
                std::memcpy(field, &n, sizeof n);
                break;
            }
            }
        }
    }

    QByteArray ReadBlob(fb::ITransaction* Tx, ISC_QUAD Id)
    {
        TStatus st;
        fb::IBlob* blob = Att->openBlob(&st, Tx, &Id, 0, nullptr);
        QByteArray out;
        char chunk[32768];
        unsigned got = 0;
        for (;;) {
            const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (r != fb::IStatus::RESULT_OK && r != fb::IStatus::RESULT_SEGMENT)
                break;
            out.append(chunk, got);
        }
        blob->close(&st);
        return out;
    }

    // The columns of an output message, read from its metadata once per statement run.
    struct TColumn {
        QString Name;
        unsigned Offset = 0, NullOffset = 0, Type = 0, Length = 0;
        int SubType = 0;
    };
    static std::vector<TColumn> Columns(fb::IMessageMetadata* Meta)
    {
        TStatus st;
        std::vector<TColumn> out(Meta->getCount(&st));
        for (unsigned i = 0; i < out.size(); ++i) {
            TColumn& c = out[i];
            c.Name = QString::fromUtf8(Meta->getAlias(&st, i)).toLower();
            c.Offset = Meta->getOffset(&st, i);
            c.NullOffset = Meta->getNullOffset(&st, i);
            c.Type = Meta->getType(&st, i) & ~1u;
            c.Length = Meta->getLength(&st, i);
            c.SubType = Meta->getSubType(&st, i);
        }
        // In the order of their names: each row's map is then built by appending.
        std::stable_sort(out.begin(), out.end(), [](const TColumn& a, const TColumn& b) { return a.Name < b.Name; });
        return out;
    }

    // A row over the statement's column names (Names: those of Cols, shared by its rows);
    // a NULL column keeps the null value.
    TSQLRow Decode(const std::vector<TColumn>& Cols, const QStringList& Names, const unsigned char* Buf,
                   fb::ITransaction* Tx)
    {
        TSQLRow row(Names);
        for (size_t i = 0; i < Cols.size(); ++i) {
            const TColumn& c = Cols[i];
            const unsigned char* p = Buf + c.Offset;
            if (*reinterpret_cast<const short*>(Buf + c.NullOffset))
                continue;
            QVariant v;
            switch (c.Type) {
            case SQL_VARYING: {
                std::uint16_t n;
                std::memcpy(&n, p, sizeof n);
                v = QString::fromUtf8(reinterpret_cast<const char*>(p + sizeof n), n);
                break;
            }
            case SQL_TEXT: {
                QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), c.Length);
                while (s.endsWith(u' '))
                    s.chop(1);
                v = s;
                break;
            }
            case SQL_SHORT: { std::int16_t n; std::memcpy(&n, p, sizeof n); v = int(n); break; }
            case SQL_LONG: { std::int32_t n; std::memcpy(&n, p, sizeof n); v = int(n); break; }
            case SQL_INT64: { ISC_INT64 n; std::memcpy(&n, p, sizeof n); v = qlonglong(n); break; }
            case SQL_DOUBLE: { double d; std::memcpy(&d, p, sizeof d); v = d; break; }
            case SQL_FLOAT: { float f; std::memcpy(&f, p, sizeof f); v = double(f); break; }
            case SQL_BOOLEAN: v = *p != 0; break;
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP t;
                std::memcpy(&t, p, sizeof t);
                v = FromTimestamp(t);
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                const QByteArray data = ReadBlob(Tx, id);
                if (c.SubType == 1)
                    v = QString::fromUtf8(data);
                else
                    v = data;
                break;
            }
            default:
                break;
            }
            row.at(qsizetype(i)) = std::move(v);
        }
        return row;
    }

    // Runs Sql and hands each fetched row's message buffer to Row until it answers False
    // or the rows end. Cols: the columns of the output message, by name.
    template <class F>
    void ForEachRow(fb::ITransaction* Tx, const QString& Sql, const QVariantList& Params, F&& Row)
    {
        Guard([&] {
            fb::IStatement* s = Prepare(Sql);
            TStatus st;
            TInput in;
            Bind(s, Tx, Params, in);
            fb::IMessageMetadata* out = s->getOutputMetadata(&st);
            std::vector<unsigned char> buf(out->getMessageLength(&st));
            fb::IResultSet* rs = nullptr;
            try {
                const std::vector<TColumn> cols = Columns(out);
                rs = s->openCursor(&st, Tx, in.Meta, in.Buffer.data(), out, 0);
                while (rs->fetchNext(&st, buf.data()) == fb::IStatus::RESULT_OK)
                    if (!Row(cols, static_cast<const unsigned char*>(buf.data())))
                        break;
                rs->close(&st);
            } catch (...) {
                if (rs)
                    rs->release();
                out->release();
                throw;
            }
            out->release();
        });
    }

    QList<TSQLRow> Select(fb::ITransaction* Tx, const QString& Sql, const QVariantList& Params, int Max = -1)
    {
        QList<TSQLRow> rows;
        if (Max == 0)
            return rows;
        QStringList names;
        ForEachRow(Tx, Sql, Params, [&](const std::vector<TColumn>& Cols, const unsigned char* Buf) {
            if (names.isEmpty())
                for (const TColumn& c : Cols)
                    names.append(c.Name);
            rows.append(Decode(Cols, names, Buf, Tx));
            return Max < 0 || rows.size() < Max;
        });
        return rows;
    }

    // An integer column of a fetched row; False for NULL.
    static bool IntOf(const TColumn& Col, const unsigned char* Buf, qint64& Value)
    {
        if (*reinterpret_cast<const short*>(Buf + Col.NullOffset))
            return false;
        const unsigned char* p = Buf + Col.Offset;
        switch (Col.Type) {
        case SQL_SHORT: { std::int16_t n; std::memcpy(&n, p, sizeof n); Value = n; return true; }
        case SQL_LONG: { std::int32_t n; std::memcpy(&n, p, sizeof n); Value = n; return true; }
        case SQL_INT64: { ISC_INT64 n; std::memcpy(&n, p, sizeof n); Value = n; return true; }
        default:
            throw EVekSQLError(QStringLiteral("Not an integer column: ") + Col.Name);
        }
    }

    // The bytes of a text column of a fetched row into Out: an inline text as it came, a
    // blob read whole. False for NULL.
    bool AppendText(const TColumn& Col, const unsigned char* Buf, fb::ITransaction* Tx, std::vector<char>& Out)
    {
        if (*reinterpret_cast<const short*>(Buf + Col.NullOffset))
            return false;
        const unsigned char* p = Buf + Col.Offset;
        switch (Col.Type) {
        case SQL_VARYING: {
            std::uint16_t n;
            std::memcpy(&n, p, sizeof n);
            Out.insert(Out.end(), p + sizeof n, p + sizeof n + n);
            return true;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            const QByteArray data = ReadBlob(Tx, id);
            Out.insert(Out.end(), data.constData(), data.constData() + data.size());
            return true;
        }
        default:
            throw EVekSQLError(QStringLiteral("Not a text column: ") + Col.Name);
        }
    }

    void Execute(fb::ITransaction* Tx, const QString& Sql, const QVariantList& Params)
    {
        if (Tx == Main)
            MainDirty = true;
        Guard([&] {
            fb::IStatement* s = Prepare(Sql);
            TStatus st;
            TInput in;
            Bind(s, Tx, Params, in);
            s->execute(&st, Tx, in.Meta, in.Buffer.data(), nullptr, nullptr);
        });
    }

    int Generate(fb::ITransaction* Tx, const char* Generator)
    {
        const auto rows = Select(Tx, QStringLiteral("SELECT gen_id(%1, 1) FROM rdb$database").arg(QLatin1String(Generator)), {});
        return rows.isEmpty() ? -1 : rows.first().first().toInt();
    }
};

TFirebirdStore::TFirebirdStore() { EnsureFirebirdLockFolder(); }

TFirebirdStore::~TFirebirdStore() { Close(); }

bool TFirebirdStore::IsOpen() const { return d && d->Att && !fLost; }

void TFirebirdStore::Close() { d.reset(); }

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
    d = std::make_unique<TImpl>();
    int result = SQLConnect::Connected;
    try {
        d->Attach(Location, Account);
    } catch (const EFbError& e) {
        if (Error)
            *Error = e.Message();
        result = e.Has(isc_network_error) || e.Has(isc_net_connect_err) ? SQLConnect::Unreachable : SQLConnect::Failed;
    } catch (const EVekError& e) {
        if (Error)
            *Error = e.Message();
        result = SQLConnect::Failed;
    }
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

namespace {
// The change stamp from the row count ("n") and the latest "moddate" ("m") of data.
QString StampOf(const TSQLRow& Row)
{
    return Row.value(QStringLiteral("n")).toString() + u'/' +
           QString::number(Row.value(QStringLiteral("m")).toDouble(), 'g', 17);
}
} // namespace

QString TFirebirdStore::ChangeStamp()
{
    const auto rows = Select(QStringLiteral("SELECT COUNT(*) AS n, MAX(\"moddate\") AS m FROM data"));
    if (rows.isEmpty())
        return QString();
    return StampOf(rows.first());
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

int TFirebirdStore::CheckStructure(int RequiredVersion, const std::function<bool()>& ConfirmUpgrade, QString* Error)
{
    try {
        const auto rows = d->Select(d->MainTx(), QStringLiteral("SELECT \"version\" FROM options"), {});
        const int stored = rows.isEmpty() ? RequiredVersion : rows.first().value(QStringLiteral("version")).toInt();
        TImpl::End(d->Main, true);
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

namespace {
QString MakeChildColumns(const int* Bytes);
constexpr int kChildTextNames = 6;
const char* ChildTextName(int Index);
int ChildTextBytes(int Index);

// Texts up to this many bytes travel inside their row; a text blob read on its own
// costs a server three requests (open, read, close), which for every text of every
// phrase made loading a large file from a server several times slower than the rest.
constexpr int kInlineText = 2000;

// "SELECT" of Table's Columns and its text blobs Texts: a short text comes as column
// "<name>_inline", a longer one as the blob "<name>".
// Widths (may be empty) gives each text's inline width, at most kInlineText.
QString InlineSelect(const char* Table, const QStringList& Columns, const QStringList& Texts,
                     const QList<int>& Widths = {})
{
    QStringList parts;
    for (const QString& c : Columns)
        parts.append(u'"' + c + u'"');
    for (qsizetype i = 0; i < Texts.size(); ++i) {
        const QString& t = Texts[i];
        const int width = i < Widths.size() ? Widths[i] : kInlineText;
        parts.append(QStringLiteral("CASE WHEN OCTET_LENGTH(\"%1\") <= %2 THEN CAST(\"%1\" AS VARCHAR(%2) CHARACTER SET "
                                    "OCTETS) END AS \"%1_inline\"")
                         .arg(t)
                         .arg(width));
        parts.append(QStringLiteral("CASE WHEN OCTET_LENGTH(\"%1\") > %2 THEN \"%1\" END AS \"%1\"").arg(t).arg(width));
    }
    return QStringLiteral("SELECT %1 FROM %2").arg(parts.join(QStringLiteral(", ")), QLatin1String(Table));
}

void TakeInlineTexts(TSQLRow& Row, const QStringList& Texts)
{
    for (const QString& t : Texts) {
        const QVariant inlined = Row.take(t + QStringLiteral("_inline"));
        if (!inlined.isNull())
            Row.insert(t, inlined);
    }
}
} // namespace

namespace {
// A column's longest text in bytes as an inline width: at least 1, at most Cap.
int InlineWidth(const QVariant& Longest, int Cap)
{
    return std::clamp(Longest.isNull() ? 1 : Longest.toInt(), 1, Cap);
}
} // namespace

void TFirebirdStore::Prefetch()
{
    DropPrefetch();
    fLoadStamp.clear();
    try {
        PrefetchRows();
    } catch (...) {
        DropPrefetch();
        fLoadStamp.clear();
        throw;
    }
}

void TFirebirdStore::PrefetchRows()
{
    // The load reads every row in one snapshot, opened by this aggregate: it gives the
    // change stamp of exactly the rows that are read, and the longest text of each
    // column that the children query carries inside its rows. A server sends as many
    // rows at once as fit in its packets at their declared widths, so widths that fit
    // the texts take far fewer round trips than the widest ones.
    QString aggregate = QStringLiteral("SELECT COUNT(*) AS n, MAX(\"moddate\") AS m");
    for (int i = 0; i < kChildTextNames; ++i)
        aggregate += QStringLiteral(", MAX(OCTET_LENGTH(\"%1\")) AS \"%1\"").arg(QLatin1String(ChildTextName(i)));
    const QList<TSQLRow> stamp = SelectForLoad(aggregate + QStringLiteral(" FROM data"));
    d->KeepSnapshot = true;
    if (!stamp.isEmpty()) {
        fLoadStamp = StampOf(stamp.first());
        int bytes[kChildTextNames];
        for (int i = 0; i < kChildTextNames; ++i)
            bytes[i] = InlineWidth(stamp.first().value(QString::fromLatin1(ChildTextName(i))), ChildTextBytes(i));
        fChildColumns = MakeChildColumns(bytes);
    }
    const QStringList phraseTexts = {QStringLiteral("plain"), QStringLiteral("rtf"), QStringLiteral("html")};
    QList<int> phraseWidths;
    qint64 phraseCount = 0, phraseBytes = 0;
    const QList<TSQLRow> longest = SelectForLoad(
        QStringLiteral("SELECT COUNT(*) AS n, MAX(OCTET_LENGTH(\"plain\")) AS \"plain\", MAX(OCTET_LENGTH(\"rtf\")) AS "
                       "\"rtf\", MAX(OCTET_LENGTH(\"html\")) AS \"html\", SUM(OCTET_LENGTH(\"plain\")) AS sp, "
                       "SUM(OCTET_LENGTH(\"rtf\")) AS sr, SUM(OCTET_LENGTH(\"html\")) AS sh FROM phrases"));
    if (!longest.isEmpty()) {
        const TSQLRow& l = longest.first();
        for (const QString& t : phraseTexts)
            phraseWidths.append(InlineWidth(l.value(t), kInlineText));
        phraseCount = l.value(QStringLiteral("n")).toLongLong();
        for (const char* sum : {"sp", "sr", "sh"})
            phraseBytes += l.value(QString::fromLatin1(sum)).toLongLong();
    }
    struct TTable {
        const char* Name;
        QStringList Columns, Texts;  // empty Columns: every column, texts as blobs
    };
    const TTable tables[] = {
        {"files", {}, {}},
        {"folders",
         {QStringLiteral("id"), QStringLiteral("popupvis"), QStringLiteral("active")},
         {QStringLiteral("info"), QStringLiteral("ltextadd"), QStringLiteral("rtextadd")}},
        {"vars", {}, {}},
    };
    for (const TTable& table : tables) {
        QHash<int, TSQLRow>& rows = fPrefetched[QLatin1String(table.Name)];
        const QString sql = table.Columns.isEmpty() ? QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table.Name))
                                                    : InlineSelect(table.Name, table.Columns, table.Texts);
        QList<TSQLRow> selected = SelectForLoad(sql);
        rows.reserve(selected.size());
        for (TSQLRow& r : selected) {
            TakeInlineTexts(r, table.Texts);
            rows.insert(r.value(QStringLiteral("id")).toInt(), std::move(r));
        }
    }
    // The phrase rows go straight from the fetched messages into one buffer of bytes.
    fPrefetchedPhrases.reserve(size_t(std::max<qint64>(phraseCount, 0)));
    fPhraseBytes.reserve(size_t(std::clamp<qint64>(phraseBytes, 0, qint64(1) << 30)));
    const QString phraseSql = InlineSelect("phrases", {QStringLiteral("id"), QStringLiteral("viewmode")}, phraseTexts,
                                           phraseWidths);
    InTransaction(false, false, [&] {
        fb::ITransaction* tx = d->FreshMainTx();
        const TImpl::TColumn *id = nullptr, *mode = nullptr, *inlined[3] = {}, *blob[3] = {};
        d->ForEachRow(tx, phraseSql, {}, [&](const std::vector<TImpl::TColumn>& Cols, const unsigned char* Buf) {
            if (!id) {
                for (const TImpl::TColumn& c : Cols) {
                    if (c.Name == u"id")
                        id = &c;
                    else if (c.Name == u"viewmode")
                        mode = &c;
                    for (int t = 0; t < 3; ++t) {
                        if (c.Name == phraseTexts[t])
                            blob[t] = &c;
                        else if (c.Name == phraseTexts[t] + QStringLiteral("_inline"))
                            inlined[t] = &c;
                    }
                }
                if (!id || !mode || !inlined[0] || !inlined[1] || !inlined[2] || !blob[0] || !blob[1] || !blob[2])
                    throw EVekSQLError(QStringLiteral("The phrase rows lack a column"));
            }
            TPrefetchedPhrase p;
            qint64 v = 0;
            if (!TImpl::IntOf(*id, Buf, v))
                return true;
            p.ID = int(v);
            p.HasViewMode = TImpl::IntOf(*mode, Buf, v);
            p.ViewMode = p.HasViewMode ? int(v) : 0;
            for (int t = 0; t < 3; ++t) {
                const qint64 at = qint64(fPhraseBytes.size());
                if (d->AppendText(*inlined[t], Buf, tx, fPhraseBytes) || d->AppendText(*blob[t], Buf, tx, fPhraseBytes)) {
                    p.Offset[t] = at;
                    p.Length[t] = int(qint64(fPhraseBytes.size()) - at);
                }
            }
            fPrefetchedPhrases.push_back(p);
            return true;
        });
    });
    std::sort(fPrefetchedPhrases.begin(), fPrefetchedPhrases.end(),
              [](const TPrefetchedPhrase& a, const TPrefetchedPhrase& b) { return a.ID < b.ID; });
    for (const TSQLRow& r :
         Select(QStringLiteral("SELECT \"id\", \"type\", \"filename\", \"data\" FROM embfiles ORDER BY \"fid\"")))
        fPrefetchedFiles[r.value(QStringLiteral("id")).toInt()].append(
            {r.value(QStringLiteral("type")).toInt(), r.value(QStringLiteral("filename")).toString(),
             r.value(QStringLiteral("data")).toByteArray()});
    fPrefetching = true;
}

void TFirebirdStore::DropPrefetch()
{
    fPrefetching = false;
    if (d)
        d->KeepSnapshot = false;
    fChildColumns.clear();
    fPrefetched.clear();
    fPrefetchedFiles.clear();
    std::vector<TPrefetchedPhrase>().swap(fPrefetchedPhrases);
    std::vector<char>().swap(fPhraseBytes);
}

bool TFirebirdStore::SelectRow(const QString& Table, int ID, TSQLRow& Row, bool ViaLock)
{
    if (!KnownTable(Table))
        throw EVekSQLError(QStringLiteral("Unknown table: ") + Table);
    if (fPrefetching && !ViaLock) {
        if (Table == u"phrases")
            return SelectPrefetchedPhrase(ID, Row);
        auto t = fPrefetched.find(Table);
        if (t != fPrefetched.end()) {
            if (auto r = t->constFind(ID); r != t->constEnd()) {
                Row = *r;
                return true;
            }
            return false;
        }
    }
    const auto rows = Select(QStringLiteral("SELECT FIRST 1 * FROM %1 WHERE \"id\" = ?").arg(Table), {ID}, ViaLock);
    if (rows.isEmpty())
        return false;
    Row = rows.first();
    return true;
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

bool TFirebirdStore::SelectPrefetchedPhrase(int ID, TSQLRow& Row) const
{
    const auto p = std::lower_bound(fPrefetchedPhrases.cbegin(), fPrefetchedPhrases.cend(), ID,
                                    [](const TPrefetchedPhrase& a, int id) { return a.ID < id; });
    if (p == fPrefetchedPhrases.cend() || p->ID != ID)
        return false;
    // The columns in the order of their names, as a row of a statement has them.
    static const QStringList columns = {QStringLiteral("html"), QStringLiteral("id"), QStringLiteral("plain"),
                                        QStringLiteral("rtf"), QStringLiteral("viewmode")};
    constexpr int kTextColumn[3] = {2, 3, 0};  // plain, rtf, html
    Row = TSQLRow(columns);
    Row.at(1) = p->ID;
    if (p->HasViewMode)
        Row.at(4) = p->ViewMode;
    for (int t = 0; t < 3; ++t)
        if (p->Length[t] >= 0)
            Row.at(kTextColumn[t]) = QString::fromUtf8(fPhraseBytes.data() + p->Offset[t], p->Length[t]);
    return true;
}

TDateTime TFirebirdStore::SelectModDate(int ID, bool ViaLock)
{
    const auto rows = Select(QStringLiteral("SELECT \"moddate\" FROM data WHERE \"id\" = ?"), {ID}, ViaLock);
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("moddate")).toDouble();
}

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

// ------------------------------------------------------------------ embedded files

QList<TSQLEmbFile> TFirebirdStore::SelectEmbFiles(int ID, bool ViaLock)
{
    if (fPrefetching && !ViaLock)
        return fPrefetchedFiles.value(ID);
    QList<TSQLEmbFile> files;
    for (const TSQLRow& r : Select(QStringLiteral("SELECT \"type\", \"filename\", \"data\" FROM embfiles WHERE \"id\" = ? "
                                                      "ORDER BY \"fid\""),
                                       {ID}, ViaLock))
        files.append({r.value(QStringLiteral("type")).toInt(), r.value(QStringLiteral("filename")).toString(),
                      r.value(QStringLiteral("data")).toByteArray()});
    return files;
}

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

void TFirebirdStore::LoadPermissions(int ID, TVekPermissions& P)
{
    const auto owner = Select(QStringLiteral("SELECT FIRST 1 \"value\" FROM users INNER JOIN data ON "
                                             "((data.\"id\" = ?) AND (users.\"uid\" = data.\"owner\"))"),
                              {ID});
    P.SetOwner(owner.isEmpty() ? QString() : owner.first().value(QStringLiteral("value")).toString());
    QStringList lists[3][2];
    for (int kind = 0; kind < 3; ++kind) {
        const TKindTables& k = KindTables(kind);
        const auto rows = Select(QStringLiteral("SELECT n.\"value\", r.\"rights\" FROM %1 r INNER JOIN %2 n ON "
                                                "r.\"%3\" = n.\"%3\" WHERE r.\"id\" = ? ORDER BY n.\"%3\"")
                                     .arg(QLatin1String(k.Rights), QLatin1String(k.Names), QLatin1String(k.Key)),
                                 {ID});
        for (const TSQLRow& r : rows)
            lists[kind][r.value(QStringLiteral("rights")).toInt() >= SQLRights::Write ? 1 : 0].append(
                r.value(QStringLiteral("value")).toString());
    }
    const QString comma = QStringLiteral(",");
    P.SetReadUsers(lists[0][0].join(comma));
    P.SetWriteUsers(lists[0][1].join(comma));
    P.SetReadGroups(lists[1][0].join(comma));
    P.SetWriteGroups(lists[1][1].join(comma));
    P.SetReadDomains(lists[2][0].join(comma));
    P.SetWriteDomains(lists[2][1].join(comma));
}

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

namespace {
// The columns of a child's data row that loading reads. Texts up to the given number of
// bytes come inside a narrow row; a row with a longer one is read again whole. The
// engine moves every fetched row at the full width of its columns (four bytes for
// each character of a UTF-8 text), so the declared widths would make each row tens of
// kilobytes.
struct TChildText {
    const char* Name;
    int Bytes;
};
constexpr TChildText kChildTexts[] = {{"desc", 400},      {"atext", 400},       {"leftchars", 200},
                                      {"rightchars", 200}, {"allowedapps", 400}, {"declinedapps", 400}};
constexpr const char* kChildColumns[] = {"id",        "pid",           "owner",          "lastmoduser",  "datatype",
                                         "pos",       "createdate",    "moddate",        "color",        "icon",
                                         "hk",        "atexttype",     "leftcharsmode",  "rightcharsmode",
                                         "autopaste", "replace",       "removechar",     "casesensitive",
                                         "timingtype", "timinginterval"};

constexpr int kChildTextCount = int(std::size(kChildTexts));

// The children's columns with each text at most Bytes[i] bytes wide inside the row
// (the widths of kChildTexts when Bytes is null).
QString MakeChildColumns(const int* Bytes = nullptr)
{
    QStringList parts;
    for (const char* c : kChildColumns)
        parts.append(QStringLiteral("d.\"%1\"").arg(QLatin1String(c)));
    QStringList longer;
    for (int i = 0; i < kChildTextCount; ++i) {
        const TChildText& t = kChildTexts[i];
        const int bytes = Bytes ? Bytes[i] : t.Bytes;
        parts.append(QStringLiteral("CASE WHEN OCTET_LENGTH(d.\"%1\") <= %2 THEN CAST(d.\"%1\" AS VARCHAR(%2) "
                                    "CHARACTER SET OCTETS) END AS \"%1\"")
                         .arg(QLatin1String(t.Name))
                         .arg(bytes));
        longer.append(QStringLiteral("OCTET_LENGTH(d.\"%1\") > %2").arg(QLatin1String(t.Name)).arg(bytes));
    }
    parts.append(QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END AS \"long_texts\"").arg(longer.join(QStringLiteral(" OR "))));
    return parts.join(QStringLiteral(", "));
}

const char* ChildTextName(int Index) { return kChildTexts[Index].Name; }
int ChildTextBytes(int Index) { return kChildTexts[Index].Bytes; }
static_assert(kChildTextNames == kChildTextCount);

const QString& ChildColumns()
{
    static const QString columns = MakeChildColumns();
    return columns;
}
} // namespace

QList<TSQLRow> TFirebirdStore::SelectChildren(int ParentID)
{
    if (fFilter.isEmpty())
        throw EVekSQLError(QStringLiteral("The user is not identified"));
    // The rights rows are asked for by EXISTS: joined, they multiplied the rows, which
    // then had to be sorted whole to be made distinct again. The order comes from the
    // index on ("pid", "pos").
    const QString sql = QStringLiteral("SELECT %1 FROM data d WHERE (d.\"pid\" = ?) AND (%2) ORDER BY d.\"pos\"")
                            .arg(fChildColumns.isEmpty() ? ChildColumns() : fChildColumns, fFilter);
    QVariantList params{ParentID};
    for (int id : std::as_const(fFilterIDs))
        params.append(id);
    QList<TSQLRow> rows = SelectForLoad(sql, params);
    for (TSQLRow& row : rows) {
        if (row.take(QStringLiteral("long_texts")).toInt() == 0)
            continue;
        const auto whole = Select(QStringLiteral("SELECT FIRST 1 * FROM data WHERE \"id\" = ?"), {row.value(QStringLiteral("id"))});
        if (!whole.isEmpty())
            row = whole.first();
    }
    return rows;
}

void TFirebirdStore::StorePositions(const QList<QPair<int, int>>& Positions)
{
    InTransaction(false, !fImporting, [&] {
        for (const auto& [id, pos] : Positions)
            d->Execute(d->Main, QStringLiteral("UPDATE data SET \"pos\" = ? WHERE \"id\" = ?"), {pos, id});
    });
}

// ------------------------------------------------------------------ floating toolbars

bool TFirebirdStore::SelectFloat(int FolderID, int& X, int& Y, int& Width, int& Height, bool ViaLock)
{
    const auto rows = Select(QStringLiteral("SELECT FIRST 1 \"x\", \"y\", \"width\", \"height\" FROM floats "
                                            "WHERE \"id\" = ? AND \"uid\" = ?"),
                             {FolderID, fUID}, ViaLock);
    if (rows.isEmpty())
        return false;
    const TSQLRow& r = rows.first();
    X = r.value(QStringLiteral("x")).toInt();
    Y = r.value(QStringLiteral("y")).toInt();
    Width = r.value(QStringLiteral("width")).toInt();
    Height = r.value(QStringLiteral("height")).toInt();
    return true;
}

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

// ------------------------------------------------------------------ backup and restore

namespace {
// Runs one service action and reads its output to the end; the service reports a
// failure in its output, which comes back as the error text.
bool RunService(const QString& Location, const TSQLAccount& Account, const std::vector<unsigned char>& Start,
                QString* Error)
{
    // "host:path" and "host/port:path" use the server's service manager; a local path
    // the embedded engine's.
    QString manager = QStringLiteral("service_mgr");
    static const QRegularExpression server(QStringLiteral("^([^:/\\\\]{2,}[^:]*):(.+)$"));
    const auto m = server.match(Location);
    if (m.hasMatch())
        manager = m.captured(1) + QStringLiteral(":service_mgr");
    fb::IProvider* provider = Master()->getDispatcher();
    fb::IService* svc = nullptr;
    QStringList output;
    try {
        Guard([&] {
            TStatus st;
            const auto spb = Xpb(fb::IXpbBuilder::SPB_ATTACH, [&](fb::IXpbBuilder* b, fb::ThrowStatusWrapper* s) {
                b->insertString(s, isc_spb_user_name, Account.User.toUtf8().constData());
                b->insertString(s, isc_spb_password, Account.Password.toUtf8().constData());
            });
            svc = provider->attachServiceManager(&st, manager.toUtf8().constData(), unsigned(spb.size()), spb.data());
            svc->start(&st, unsigned(Start.size()), Start.data());
            const unsigned char items[] = {isc_info_svc_line};
            std::vector<unsigned char> buf(16384);
            for (;;) {
                svc->query(&st, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
                if (buf[0] != isc_info_svc_line)
                    break;
                const unsigned len = unsigned(buf[1]) | (unsigned(buf[2]) << 8);
                if (len == 0)
                    break;
                output.append(QString::fromUtf8(reinterpret_cast<const char*>(buf.data() + 3), int(len)));
            }
            svc->detach(&st);
            svc = nullptr;
        });
    } catch (const EVekError& e) {
        if (svc)
            svc->release();
        provider->release();
        if (Error)
            *Error = e.Message();
        return false;
    }
    provider->release();
    for (const QString& line : std::as_const(output))
        if (line.contains(QLatin1String("ERROR:"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("gbak: ERROR"), Qt::CaseInsensitive)) {
            if (Error)
                *Error = output.join(u'\n');
            return false;
        }
    return true;
}

// The database path as the service sees it: without the server part.
QString ServicePath(const QString& Location)
{
    static const QRegularExpression server(QStringLiteral("^([^:/\\\\]{2,}[^:]*):(.+)$"));
    const auto m = server.match(Location);
    return m.hasMatch() ? m.captured(2) : Location;
}
}

bool TFirebirdStore::Backup(const QString& File, QString* Error)
{
    if (fLocation.isEmpty() || File.isEmpty())
        return false;
    CommitMain();
    const auto spb = Xpb(fb::IXpbBuilder::SPB_START, [&](fb::IXpbBuilder* b, fb::ThrowStatusWrapper* s) {
        b->insertTag(s, isc_action_svc_backup);
        b->insertString(s, isc_spb_dbname, QFile::encodeName(ServicePath(fLocation)).constData());
        b->insertString(s, isc_spb_bkp_file, QFile::encodeName(File).constData());
        b->insertTag(s, isc_spb_verbose);
    });
    const bool ok = RunService(fLocation, fAccount, spb, Error);
    Logger().Add(QStringLiteral("Database backup to %1: %2").arg(File, ok ? QStringLiteral("done") : QStringLiteral("failed")),
                 false, lmData);
    return ok;
}

bool TFirebirdStore::Restore(const QString& File, int RequiredVersion, QString* Error)
{
    if (fLocation.isEmpty() || File.isEmpty() || !d)
        return false;
    // A restore replaces the database: no attachment of this program may stay on it.
    const QString location = fLocation;
    const TSQLAccount account = fAccount;
    auto restoreTo = [&](const QString& Target) {
        const auto spb = Xpb(fb::IXpbBuilder::SPB_START, [&](fb::IXpbBuilder* b, fb::ThrowStatusWrapper* s) {
            b->insertTag(s, isc_action_svc_restore);
            b->insertString(s, isc_spb_bkp_file, QFile::encodeName(File).constData());
            b->insertString(s, isc_spb_dbname, QFile::encodeName(Target).constData());
            b->insertInt(s, isc_spb_options, isc_spb_res_replace);
            b->insertTag(s, isc_spb_verbose);
        });
        return RunService(location, account, spb, Error);
    };
    // The engine drops the database before it reads the backup: the backup is first
    // restored beside it, so that a damaged one leaves the database as it was.
    const QString trial = ServicePath(location) + QStringLiteral(".restoring");
    bool ok = restoreTo(trial);
    try {
        TImpl probe;
        const QString server = location.left(location.size() - ServicePath(location).size());
        probe.Attach(server + trial, account);
        Guard([&] {
            TStatus st;
            probe.Att->dropDatabase(&st);
            probe.Att = nullptr;
        });
    } catch (const EVekError& e) {
        Logger().Add(QStringLiteral("The trial restore could not be removed: ") + e.Message(), false, lmExceptions);
    }
    if (ok) {
        d.reset();
        ok = restoreTo(ServicePath(location));
    }
    d = std::make_unique<TImpl>();
    try {
        d->Attach(location, account);
    } catch (const EVekError& e) {
        d.reset();
        fLost = true;
        if (Error)
            *Error = e.Message();
        return false;
    }
    fLost = false;
    if (ok)
        CheckStructure(RequiredVersion, {}, nullptr);
    return ok;
}
