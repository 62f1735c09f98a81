#pragma once
// The Firebird store's connection to the client library (TFirebirdStore::TImpl) and
// the helpers that its source files share: FirebirdStore.cpp (connecting, transactions
// and row locks), FirebirdSchema.cpp (creating and upgrading a database),
// FirebirdStoreLoad.cpp (reading rows), FirebirdStoreSave.cpp (writing rows) and
// FirebirdBackup.cpp (backup and restore).

#include "model/FirebirdLibrary.h"
#include "model/FirebirdStore.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QVariant>

#include <firebird/Interface.h>
#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace fb = Firebird;

namespace FbStore {

constexpr unsigned kDialect = 3;
constexpr unsigned kUtf8 = 4;          // character set id of UTF8
constexpr unsigned kMaxVarchar = 32765;
// Days from the engine's day zero (1858-11-17) to the program's (1899-12-30).
constexpr int kDateOffset = 15018;

// The client library's master interface; EFbError when the library cannot be opened.
inline fb::IMaster* Master()
{
    fb::IMaster* master = fb::fb_get_master_interface();
    if (!master) {
        const QString why = FirebirdLibraryError();
        throw EFbError(why.isEmpty() ? QStringLiteral("The Firebird client library offers no master interface") : why, {});
    }
    return master;
}

// A status object that raises FbException and is disposed of with its scope.
struct TStatus {
    fb::ThrowStatusWrapper w{Master()->getStatus()};
    ~TStatus() { w.dispose(); }
    fb::ThrowStatusWrapper* operator&() { return &w; }
};

[[noreturn]] inline void Rethrow(const fb::FbException& e)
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

inline std::vector<unsigned char> Xpb(unsigned Kind, const std::function<void(fb::IXpbBuilder*, fb::ThrowStatusWrapper*)>& Fill)
{
    TStatus st;
    fb::IXpbBuilder* b = Master()->getUtilInterface()->getXpbBuilder(&st, Kind, nullptr, 0);
    Fill(b, &st);
    const unsigned char* p = b->getBuffer(&st);
    std::vector<unsigned char> out(p, p + b->getBufferLength(&st));
    b->dispose();
    return out;
}

inline std::vector<unsigned char> ConnectionDpb(const TSQLAccount& Account, bool Create)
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
inline const std::vector<unsigned char>& Tpb()
{
    static const std::vector<unsigned char> tpb = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait,
                                                   isc_tpb_write};
    return tpb;
}

inline TDateTime FromTimestamp(const ISC_TIMESTAMP& t)
{
    return double(t.timestamp_date - kDateOffset) + double(t.timestamp_time) / (86400.0 * ISC_TIME_SECONDS_PRECISION);
}

// The tables that the item classes read and write through SelectRow and UpdateRow.
inline bool KnownTable(const QString& Table)
{
    static const QSet<QString> tables = {QStringLiteral("data"),    QStringLiteral("files"),
                                         QStringLiteral("folders"), QStringLiteral("phrases"),
                                         QStringLiteral("vars"),    QStringLiteral("floats")};
    return tables.contains(Table);
}

// The rights tables by kind: 0 users, 1 workgroups, 2 domains.
struct TKindTables {
    const char* Names;     // table of the names
    const char* Key;       // its key column
    const char* Rights;    // table of the rights rows
    const char* Generator;
};
inline const TKindTables& KindTables(int Kind)
{
    static const TKindTables kinds[] = {{"users", "uid", "datausers", "gen_uid"},
                                        {"workgroups", "wid", "dataworkgroups", "gen_wid"},
                                        {"domains", "did", "datadomains", "gen_did"}};
    if (Kind < 0 || Kind > 2)
        throw EVekSQLError(QStringLiteral("Unknown rights kind"));
    return kinds[Kind];
}

// The change stamp from the row count ("n") and the latest "moddate" ("m") of data.
inline QString StampOf(const TSQLRow& Row)
{
    return Row.value(QStringLiteral("n")).toString() + u'/' +
           QString::number(Row.value(QStringLiteral("m")).toDouble(), 'g', 17);
}

} // namespace FbStore

// Only the store's own source files include this header.
using namespace FbStore;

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
