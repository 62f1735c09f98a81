// The Firebird store's reads: the rows of a whole load fetched at once, single rows,
// the children of a folder, embedded files, permissions and toolbar places.

#include "model/FirebirdStore.h"
#include "model/FirebirdStoreInternal.h"

#include "model/VekPermissions.h"

// ------------------------------------------------------------------ item rows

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

