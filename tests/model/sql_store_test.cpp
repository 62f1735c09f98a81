// Phrase files in a Firebird database, against the real embedded engine: the schema,
// the connect results, every item kind through its rows, the permission filter, row
// locks between two attachments, and backup and restore.

#include "FirebirdLocks.h"
#include "ModelTestSupport.h"
#include "model/FilePassword.h"
#include "model/FirebirdStore.h"
#include "model/FolderToolbar.h"
#include "model/VekFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace sql_store_test {

class SqlStore : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Db = Dir.path() + QStringLiteral("/team.veksql");

    void Create(int Version = TFirebirdStore::SchemaVersion)
    {
        TFirebirdStore::CreateDatabase(Db, SQLAccount(), Version);
    }
    int Version(TFirebirdStore& S)
    {
        return S.Select(QStringLiteral("SELECT \"version\" FROM options")).first().value(QStringLiteral("version")).toInt();
    }
};

// A library whose one phrase file lives in the database at Location.
struct TSqlLibrary {
    explicit TSqlLibrary(const QString& Location, const QString& User = QStringLiteral("anna"),
                         const QString& Groups = QString(), const QString& Domain = QString())
        : Lib(nullptr, User, Groups, Domain)
    {
        Lib.File->fFileType = VekFileTypes::SQLServer;
        Lib.File->fSQLLocation = Location;
        Lib.File->Load();
    }
    TCustomVekFile* File() { return Lib.File; }
    TFirebirdStore* Server() { return Lib.File->fSQLServer.get(); }
    TTestLibrary Lib;
};

TCustomVekData* Child(TCustomVekFolder* Folder, const QString& Desc)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
        if (c->Description() == Desc)
            return c;
    return nullptr;
}

} // namespace sql_store_test
using namespace sql_store_test;

// A row answers by column name whatever the number of columns: every column of a
// statement, NULL ones and taken ones reading as null, and a column set that the
// statement did not have being found afterwards as well.
TEST(SqlRow, ColumnsByNameNullsTakenAndAdded)
{
    for (int n : {0, 1, 2, 7, 30}) {
        QStringList names;
        for (int i = 0; i < n; ++i)
            names.append(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')));
        TSQLRow row(names);
        for (int i = 0; i < n; ++i)
            if (i % 3 != 1)  // every third column stays NULL
                row.at(i) = i % 2 ? QVariant(QStringLiteral("t%1").arg(i)) : QVariant(i);
        for (int i = 0; i < n; ++i) {
            const QString c = names[i];
            SCOPED_TRACE(c.toStdString() + " of " + std::to_string(n));
            EXPECT_EQ(row.contains(c), i % 3 != 1);
            if (i % 3 == 1)
                EXPECT_TRUE(row.value(c).isNull());
            else if (i % 2)
                EXPECT_EQ(row.value(c).toString(), QStringLiteral("t%1").arg(i));
            else
                EXPECT_EQ(row.value(c).toInt(), i);
        }
        EXPECT_FALSE(row.contains(u"c"));
        EXPECT_FALSE(row.contains(u"zz"));
        EXPECT_TRUE(row.value(u"").isNull());
        EXPECT_EQ(row.isEmpty(), n == 0);
        if (n > 0) {
            EXPECT_EQ(row.first(), row.value(names.first()));
            const QVariant taken = row.take(names.first());
            EXPECT_EQ(taken.toInt(), 0);
            EXPECT_FALSE(row.contains(names.first()));
        }
        // Columns the statement did not have: before, between and after its names.
        for (const QString& extra : {QStringLiteral("a"), QStringLiteral("c00x"), QStringLiteral("zz")})
            row.insert(extra, extra + u'!');
        for (const QString& extra : {QStringLiteral("a"), QStringLiteral("c00x"), QStringLiteral("zz")})
            EXPECT_EQ(row.value(extra).toString(), extra + u'!');
        for (int i = 1; i < n; ++i)
            EXPECT_EQ(row.contains(names[i]), i % 3 != 1) << i;
        // A copy keeps its values when the original changes.
        const TSQLRow copy = row;
        row.insert(QStringLiteral("zz"), 1);
        EXPECT_EQ(copy.value(u"zz").toString(), QStringLiteral("zz!"));
    }
}

TEST_F(SqlStore, ConnectResults)
{
    // A database that does not exist (the engine's I/O error) and a file that is none.
    TFirebirdStore s;
    QString error;
    EXPECT_EQ(s.Connect(Db, QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion, {}, &error),
              SQLConnect::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(s.IsOpen());
    {
        QFile junk(Db);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(20000, 'x'));
    }
    EXPECT_EQ(s.Connect(Db, QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion, {}),
              SQLConnect::Failed);
    QFile::remove(Db);
    EXPECT_EQ(s.Connect(QString(), QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion, {}, &error),
              SQLConnect::Failed);
    EXPECT_EQ(error, QStringLiteral("Please, specify a valid path"));
    // No server listens on this port.
    EXPECT_EQ(s.Connect(QStringLiteral("127.0.0.1/1:") + Db, QStringLiteral("anna"), SQLAccount(),
                        TFirebirdStore::SchemaVersion, {}),
              SQLConnect::Unreachable);

    Create();
    EXPECT_EQ(s.Connect(Db, QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion, {}),
              SQLConnect::Connected);
    // The empty database got its file row: id 1, owned by the user, writable by "*".
    const auto row = s.Select(QStringLiteral("SELECT d.\"id\", d.\"datatype\", u.\"value\" AS owner FROM data d "
                                             "JOIN users u ON u.\"uid\" = d.\"owner\""));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first().value(QStringLiteral("id")).toInt(), 1);
    EXPECT_EQ(row.first().value(QStringLiteral("datatype")).toInt(), 2);
    EXPECT_EQ(row.first().value(QStringLiteral("owner")).toString(), QStringLiteral("anna"));
    EXPECT_EQ(s.Select(QStringLiteral("SELECT \"filetype\" FROM files WHERE \"id\" = 1")).first().first().toInt(), 4);
    EXPECT_EQ(s.Select(QStringLiteral("SELECT r.\"rights\" FROM datausers r JOIN users u ON u.\"uid\" = r.\"uid\" "
                                      "WHERE r.\"id\" = 1 AND u.\"value\" = '*'"))
                  .first()
                  .first()
                  .toInt(),
              SQLRights::Write);
    s.Close();

    // A program older than the database refuses it and writes nothing.
    EXPECT_EQ(s.Connect(Db, QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion - 1, {}),
              SQLConnect::Newer);
}

TEST_F(SqlStore, UpgradeOfAnOlderSchemaIsAskedFor)
{
    Create(9000120);
    TFirebirdStore s;
    int asked = 0;
    EXPECT_EQ(s.Connect(Db, QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion,
                        [&] { return ++asked, false; }),
              SQLConnect::UpgradeRefused);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Connect(Db, QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion,
                        [&] { return ++asked, true; }),
              SQLConnect::Connected);
    EXPECT_EQ(Version(s), TFirebirdStore::SchemaVersion);
    // The new column exists and its key refers to users.
    s.Execute(QStringLiteral("UPDATE data SET \"lastmoduser\" = \"owner\" WHERE \"id\" = 1"));
    EXPECT_THROW(s.Execute(QStringLiteral("UPDATE data SET \"lastmoduser\" = 999 WHERE \"id\" = 1")), EVekSQLError);
    s.CommitMain();
    s.Close();
    // Once upgraded, nobody is asked again.
    EXPECT_EQ(s.Connect(Db, QStringLiteral("anna"), SQLAccount(), TFirebirdStore::SchemaVersion,
                        [&] { return ++asked, false; }),
              SQLConnect::Connected);
    EXPECT_EQ(asked, 2);
}

TEST_F(SqlStore, EveryItemKindRoundTripsThroughItsRows)
{
    Create();
    const QString odd = QStringLiteral("O'Brien's \"中文 😀\"");
    const QString big = QString(1024 * 1024, u'x') + QStringLiteral("中文 😀");
    // A picture larger than one blob segment.
    QByteArray picture;
    {
        QImage image(200, 200, QImage::Format_ARGB32);
        QRandomGenerator noise(42);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixel(x, y, noise.generate() | 0xFF000000u);
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    ASSERT_GT(picture.size(), 32768);
    {
        TSqlLibrary a(Db);
        ASSERT_EQ(a.File()->LastSQLConnectResult, SQLConnect::Connected);
        ASSERT_TRUE(a.File()->GetIsSQL());
        a.File()->SetInfo(odd);
        a.File()->SaveAllSQL();
        TCustomVekFolder* f = a.Lib.Folder(a.File(), odd);
        f->SetLeftTextAdd(QStringLiteral("«"));
        f->SetInfo(big.left(5000));
        f->SetActive(false);
        f->Permissions()->SetOwner(QStringLiteral("anna"));
        f->Permissions()->SetWriteUsers(QStringLiteral("anna,bob"));
        f->Permissions()->SetReadGroups(QStringLiteral("staff"));
        f->Permissions()->SetReadDomains(QStringLiteral("*"));
        f->SaveAllSQL();
        TVekPhrase* p = a.Lib.Phrase(f, odd, odd);
        p->SetHotkey(0x641);
        p->SetLeftAutoCharsMode(AutotextCharsModes::OwnList);
        p->SetLeftChars(QString::fromUtf16(u"a\tb\r\0c", 6));
        p->SetRightAutoCharsMode(AutotextCharsModes::Digits);
        p->SetAutoPaste(false);
        p->SetCaseSensitive(true);
        p->SetTimingType(1);
        p->SetTimingInterval(1500);
        p->SetAppsEnabled(true);
        p->SetAllowedApps(QStringLiteral("gedit;kate's"));
        p->SetColor(0x00112233);
        p->SetDataStream(big, QStringLiteral("{\\rtf1 O'x}"), QStringLiteral("<b>中文 😀</b>"), nullptr, nullptr,
                         QString(), QString(), QString());
        p->SaveAllSQL();
        TVekPhrase* pic = a.Lib.Phrase(f, QStringLiteral("picture"));
        pic->SetDataStream(QString(), QString(), QString(), &picture, nullptr, QStringLiteral(".png"), QString(), QString());
        pic->SaveAllSQL();
        EXPECT_EQ(a.Server()->Select(QStringLiteral("SELECT COUNT(*) FROM embfiles")).first().first().toInt(), 1);
        TVekPhrase* r = a.Lib.Phrase(f, QStringLiteral("regex"));
        r->SetLeftAutoCharsMode(AutotextCharsModes::RegEx);
        r->SetRegEx(QStringLiteral("^b(t)w'$"));
        r->SaveAllSQL();
        auto v = static_cast<TVekVariable*>(f->Add(VekDataTypes::Variable, QStringLiteral("counter"), QString(), true));
        v->SetValue(-2147483647);
        v->SetIncrement(5);
        v->SaveAllSQL();
        TCustomVekData* sep = f->Add(VekDataTypes::Separator, QString(), QString(), true);
        sep->SaveAllSQL();
        EXPECT_EQ(f->Count(), 5);
    }
    TSqlLibrary b(Db);
    ASSERT_TRUE(b.File()->GetIsSQL());
    EXPECT_EQ(b.File()->Info(), odd);
    auto f = dynamic_cast<TCustomVekFolder*>(Child(b.File(), odd));
    ASSERT_NE(f, nullptr);
    f->CheckSQLLoaded();
    EXPECT_EQ(f->LeftTextAdd(), QStringLiteral("«"));
    EXPECT_EQ(f->Info(), big.left(5000));
    EXPECT_FALSE(f->Active());
    EXPECT_EQ(f->Permissions()->Owner(), QStringLiteral("anna"));
    EXPECT_EQ(f->Permissions()->WriteUsers(), QStringLiteral("anna,bob"));
    EXPECT_EQ(f->Permissions()->ReadGroups(), QStringLiteral("staff"));
    EXPECT_EQ(f->Permissions()->ReadDomains(), QStringLiteral("*"));
    ASSERT_EQ(f->Count(), 5);
    auto p = dynamic_cast<TVekPhrase*>(f->FirstChild());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Description(), odd);
    EXPECT_EQ(p->Autotext(), odd);
    EXPECT_EQ(p->Hotkey(), 0x641);
    EXPECT_EQ(p->LeftAutoCharsMode(), AutotextCharsModes::OwnList);
    EXPECT_EQ(p->LeftChars(), QString::fromUtf16(u"a\tb\r\0c", 6));
    EXPECT_EQ(p->RightAutoCharsMode(), AutotextCharsModes::Digits);
    EXPECT_FALSE(p->AutoPaste());
    EXPECT_TRUE(p->CaseSensitive());
    EXPECT_EQ(p->TimingType(), 1);
    EXPECT_EQ(p->TimingIntervalField(), 1500);
    EXPECT_EQ(p->AllowedApps(), QStringLiteral("gedit;kate's"));
    EXPECT_EQ(p->Color(), 0x00112233u);
    EXPECT_EQ(p->GetPlainText(false), big);
    EXPECT_EQ(p->RichTextField(), QStringLiteral("{\\rtf1 O'x}"));
    EXPECT_EQ(p->HTMLTextField(), QStringLiteral("<b>中文 😀</b>"));
    auto pic = dynamic_cast<TVekPhrase*>(p->NextData());
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GraphicBytes(), picture);
    auto r = dynamic_cast<TVekPhrase*>(pic->NextData());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsRegEx());
    EXPECT_EQ(r->RegEx(), QStringLiteral("^b(t)w'$"));
    auto v = dynamic_cast<TVekVariable*>(r->NextData());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Value(), -2147483647);
    EXPECT_EQ(v->Increment(), 5);
    ASSERT_NE(v->NextData(), nullptr);
    EXPECT_EQ(v->NextData()->DataType(), VekDataTypes::Separator);
    // The phrase texts are stored scrambled, never as they read.
    const auto stored = b.Server()->Select(QStringLiteral("SELECT \"html\" FROM phrases WHERE \"id\" = ?"), {p->RawID()});
    EXPECT_FALSE(stored.first().first().toString().contains(QStringLiteral("中文")));
}

TEST_F(SqlStore, OverlongValuesAreRefusedWholeNeverCut)
{
    Create();
    TSqlLibrary a(Db);
    TFirebirdStore* s = a.Server();
    const int rowsBefore = s->Select(QStringLiteral("SELECT COUNT(*) FROM data")).first().first().toInt();
    // A description beyond its column: no row at all, not a half one.
    TVekPhrase* p = a.Lib.Phrase(a.File(), QString(5000, u'd'));
    EXPECT_LT(p->RawID(), 0);
    EXPECT_EQ(s->Select(QStringLiteral("SELECT COUNT(*) FROM data")).first().first().toInt(), rowsBefore);
    EXPECT_EQ(s->Select(QStringLiteral("SELECT COUNT(*) FROM phrases")).first().first().toInt(), 0);
    // An over-long autotext fails its save and leaves the stored row as it was.
    TVekPhrase* q = a.Lib.Phrase(a.File(), QStringLiteral("q"), QStringLiteral("short"));
    q->SaveAllSQL();
    q->SetAutotext(QString(3000, u'a'));
    q->SaveAllSQL();
    EXPECT_EQ(s->Select(QStringLiteral("SELECT \"atext\" FROM data WHERE \"id\" = ?"), {q->RawID()}).first().first().toString(),
              QStringLiteral("short"));
}

TEST_F(SqlStore, PermissionFilterOfTheChildrenQuery)
{
    Create();
    // Folders with rights for one kind of name each; the file row is writable by "*".
    {
        TSqlLibrary admin(Db, QStringLiteral("admin"));
        struct TRights {
            const char* Folder;
            const char* Users;
            const char* Groups;
            const char* Domains;
            bool Write;
        };
        const TRights rights[] = {
            {"users", "bob", "", "", false},   {"userswrite", "bob", "", "", true},
            {"groups", "", "staff", "", false}, {"domains", "", "", "corp", true},
            {"everyone", "*", "", "", false},  {"allgroups", "", "*", "", false},
            {"alldomains", "", "", "*", false}, {"nobody", "carol", "", "", true},
        };
        for (const TRights& r : rights) {
            TCustomVekFolder* f = admin.Lib.Folder(admin.File(), QString::fromLatin1(r.Folder));
            TVekPermissions* p = f->Permissions();
            p->SetWriteUsers(QString());
            std::invoke(r.Write ? &TVekPermissions::SetWriteUsers : &TVekPermissions::SetReadUsers, p, QString::fromLatin1(r.Users));
            std::invoke(r.Write ? &TVekPermissions::SetWriteGroups : &TVekPermissions::SetReadGroups, p, QString::fromLatin1(r.Groups));
            std::invoke(r.Write ? &TVekPermissions::SetWriteDomains : &TVekPermissions::SetReadDomains, p, QString::fromLatin1(r.Domains));
            f->SaveAllSQL();
            admin.Lib.Phrase(f, QStringLiteral("in ") + QString::fromLatin1(r.Folder))->SaveAllSQL();
        }
    }
    struct TCase {
        const char* User;
        const char* Groups;
        const char* Domain;
        QStringList Sees;
    };
    const TCase cases[] = {
        {"bob", "", "", {"users", "userswrite", "everyone", "allgroups", "alldomains"}},
        {"dave", "staff,sales", "", {"groups", "everyone", "allgroups", "alldomains"}},
        {"erin", "", "corp", {"domains", "everyone", "allgroups", "alldomains"}},
        // No groups: the group term still stands and "*" still counts.
        {"frank", "", "", {"everyone", "allgroups", "alldomains"}},
        // The owner sees his own folder's items without any rights row.
        {"admin", "", "", {"users", "userswrite", "groups", "domains", "everyone", "allgroups", "alldomains", "nobody"}},
    };
    for (const TCase& c : cases) {
        TSqlLibrary lib(Db, QString::fromLatin1(c.User), QString::fromLatin1(c.Groups), QString::fromLatin1(c.Domain));
        ASSERT_TRUE(lib.File()->GetIsSQL()) << c.User;
        QStringList seen;
        for (TCustomVekData* f = lib.File()->FirstChild(); f; f = f->NextData())
            if (auto folder = dynamic_cast<TCustomVekFolder*>(f); folder && folder->FirstChild())
                seen.append(f->Description());
        EXPECT_EQ(seen, c.Sees) << c.User;
    }
}

TEST_F(SqlStore, RowLockOfAnotherUserFailsAtOnceAndTheRetryRecovers)
{
    Create();
    TSqlLibrary anna(Db, QStringLiteral("anna"));
    TVekPhrase* mine = anna.Lib.Phrase(anna.File(), QStringLiteral("shared"), QStringLiteral("sh"));
    mine->SaveAllSQL();
    TSqlLibrary bob(Db, QStringLiteral("bob"));
    auto his = dynamic_cast<TVekPhrase*>(Child(bob.File(), QStringLiteral("shared")));
    ASSERT_NE(his, nullptr);

    ASSERT_TRUE(mine->SQLBlock());
    EXPECT_TRUE(mine->DataLocked());
    // Bob's lock fails at once, without waiting for Anna.
    EXPECT_TRUE(his->SQLBlock());
    EXPECT_TRUE(his->FailedToLock());
    EXPECT_FALSE(his->DataLocked());
    EXPECT_FALSE(his->CheckCanChange(false, false));
    // Anna saves inside her lock and releases it.
    mine->SetAutotext(QStringLiteral("shx"));
    mine->SaveAllSQL();
    mine->SQLUnBlock();
    // Bob's retry takes the lock and reads Anna's change, since the row's stamp moved.
    EXPECT_TRUE(his->SQLBlock());
    EXPECT_TRUE(his->DataLocked());
    EXPECT_FALSE(his->FailedToLock());
    EXPECT_EQ(his->Autotext(), QStringLiteral("shx"));
    his->SQLUnBlock();
}

TEST_F(SqlStore, BackupAndRestore)
{
    Create();
    TSqlLibrary a(Db);
    a.Lib.Phrase(a.File(), QStringLiteral("kept"))->SaveAllSQL();
    const QString backup = Dir.path() + QStringLiteral("/team.fbk");
    ASSERT_TRUE(a.File()->BackupSQL(backup)) << a.File()->LastSQLError.toStdString();
    EXPECT_GT(QFileInfo(backup).size(), 0);
    a.Lib.Phrase(a.File(), QStringLiteral("after backup"))->SaveAllSQL();
    EXPECT_EQ(a.File()->Count(), 2);

    ASSERT_TRUE(a.File()->RestoreSQL(backup)) << a.File()->LastSQLError.toStdString();
    EXPECT_TRUE(a.File()->GetIsSQL());
    EXPECT_EQ(ChildNames(a.File()), QStringList{QStringLiteral("kept")});

    // A backup file that is none leaves the database and the tree as they were.
    QFile junk(Dir.path() + QStringLiteral("/junk.fbk"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a backup");
    junk.close();
    EXPECT_FALSE(a.File()->RestoreSQL(junk.fileName()));
    EXPECT_FALSE(a.File()->LastSQLError.isEmpty());
    EXPECT_TRUE(a.File()->GetIsSQL());
    EXPECT_EQ(ChildNames(a.File()), QStringList{QStringLiteral("kept")});
    a.Lib.Phrase(a.File(), QStringLiteral("still writable"))->SaveAllSQL();
    TSqlLibrary b(Db, QStringLiteral("bob"));
    EXPECT_EQ(b.File()->Count(), 2);
}

TEST_F(SqlStore, EveryTextColumnKeepsApostrophesAndCharactersBeyondTheBasicPlane)
{
    Create();
    TSqlLibrary a(Db);
    TFirebirdStore* s = a.Server();
    TVekPhrase* p = a.Lib.Phrase(a.File(), QStringLiteral("p"));
    TCustomVekFolder* f = a.Lib.Folder(a.File(), QStringLiteral("f"));
    const int phrase = p->RawID(), folder = f->RawID();
    const QString odd = QStringLiteral("O'Brien's ''中文 😀'' \"x\" -- ;");
    struct TColumn {
        const char* Table;
        const char* Name;
        int ID;
    };
    const TColumn columns[] = {
        {"data", "desc", phrase},          {"data", "atext", phrase},       {"data", "leftchars", phrase},
        {"data", "rightchars", phrase},    {"data", "allowedapps", phrase}, {"data", "declinedapps", phrase},
        {"files", "info", 1},              {"files", "ltextadd", 1},        {"files", "rtextadd", 1},
        {"files", "password", 1},          {"files", "localpath", 1},       {"files", "networkpath", 1},
        {"files", "urlpath", 1},           {"files", "ftppath", 1},         {"files", "sqlpath", 1},
        {"folders", "info", folder},       {"folders", "ltextadd", folder}, {"folders", "rtextadd", folder},
        {"phrases", "plain", phrase},      {"phrases", "rtf", phrase},      {"phrases", "html", phrase},
    };
    for (const TColumn& c : columns) {
        const QString table = QString::fromLatin1(c.Table), name = QString::fromLatin1(c.Name);
        SCOPED_TRACE(table.toStdString() + "." + c.Name);
        // Text blobs take UTF-8 bytes, character columns text.
        const bool blob = table == QLatin1String("phrases") || name == QLatin1String("info") || name.endsWith(QLatin1String("textadd"));
        s->UpdateRow(table, c.ID, {{name, blob ? QVariant(odd.toUtf8()) : QVariant(odd)}}, false, true);
        TSQLRow row;
        ASSERT_TRUE(s->SelectRow(table, c.ID, row, false));
        EXPECT_EQ(row.value(name).toString(), odd);
    }
    // Names of users, groups and domains, and embedded file names.
    for (int kind = 0; kind < 3; ++kind) {
        const int id = s->NameID(kind, odd);
        EXPECT_GT(id, 0);
        EXPECT_EQ(s->NameID(kind, odd), id) << kind;
    }
    s->StoreEmbFile(phrase, {0, odd, QByteArray("\0\x01'", 3)}, false);
    s->CommitMain();
    const QList<TSQLEmbFile> files = s->SelectEmbFiles(phrase, false);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first().FileName, odd);
    EXPECT_EQ(files.first().Data, QByteArray("\0\x01'", 3));
}

// The children query reads short texts inside a narrow row and reads a row with a
// longer one again whole: every text column of an item comes back the same on either
// side of that limit and at the column's full size (characters of four bytes).
TEST_F(SqlStore, ChildRowsKeepEveryTextWhateverItsLength)
{
    Create();
    TSqlLibrary a(Db);
    TFirebirdStore* s = a.Server();
    const int phrase = a.Lib.Phrase(a.File(), QStringLiteral("p"))->RawID();
    const QString wide = QStringLiteral("😀");
    struct TColumn {
        const char* Name;
        int Characters; // the column's size
    };
    const TColumn columns[] = {{"desc", 1024},      {"atext", 2000},       {"leftchars", 1024},
                               {"rightchars", 1024}, {"allowedapps", 2000}, {"declinedapps", 2000}};
    for (const TColumn& c : columns) {
        const QString name = QString::fromLatin1(c.Name);
        for (int n : {0, 1, 50, 100, 101, 250, c.Characters}) {
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(n));
            const QString value = wide.repeated(n);
            s->UpdateRow(QStringLiteral("data"), phrase, {{name, value}}, false, true);
            const QList<TSQLRow> rows = s->SelectChildren(1);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.first().value(name).toString(), value);
            EXPECT_EQ(rows.first().value(QStringLiteral("id")).toInt(), phrase);
            EXPECT_FALSE(rows.first().contains(QStringLiteral("long_texts")));
        }
        s->UpdateRow(QStringLiteral("data"), phrase, {{name, QString()}}, false, true);
    }
    // The other columns come with a row read again whole as with a narrow one.
    s->UpdateRow(QStringLiteral("data"), phrase, {{QStringLiteral("hk"), 0x641}, {QStringLiteral("desc"), wide.repeated(300)}},
                 false, true);
    const TSQLRow row = s->SelectChildren(1).first();
    EXPECT_EQ(row.value(QStringLiteral("hk")).toInt(), 0x641);
    EXPECT_EQ(row.value(QStringLiteral("datatype")).toInt(), int(VekDataTypes::Phrase));
}

// A folder's floating toolbar keeps its place in the database, one row per user: a
// shown toolbar adds or updates the row, a closed one removes it, and each user reads
// only his own. While the folder is being edited the row goes with its row lock.
TEST_F(SqlStore, ToolbarPlacesAreKeptPerUserInTheDatabase)
{
    Create();
    int folderID = -1;
    {
        TSqlLibrary anna(Db, QStringLiteral("anna"));
        TCustomVekFolder* f = anna.Lib.Folder(anna.File(), QStringLiteral("mail"));
        folderID = f->ID();
        ASSERT_TRUE(KeepsToolbarPlaceInDatabase(f));
        EXPECT_FALSE(ReadDatabaseToolbarPlace(f, 96, 20).Visible);
        StoreDatabaseToolbarPlace(f, {10, 20, 120, 15, true});
        StoreDatabaseToolbarPlace(f, {300, 400, 80, 12, true});
        // Edited meanwhile: the place is written inside the folder's lock.
        f->SQLBlock();
        ASSERT_TRUE(f->DataLocked());
        StoreDatabaseToolbarPlace(f, {310, 410, 80, 12, true});
        f->SQLUnBlock();
    }
    {
        TSqlLibrary bob(Db, QStringLiteral("bob"));
        auto f = dynamic_cast<TCustomVekFolder*>(Child(bob.File(), QStringLiteral("mail")));
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(ReadDatabaseToolbarPlace(f, 96, 20).Visible);
        StoreDatabaseToolbarPlace(f, {5, 6, 0, 0, true});
        const TToolbarPlace own = ReadDatabaseToolbarPlace(f, 96, 20);
        EXPECT_TRUE(own.Visible);
        EXPECT_EQ(own.X, 5);
        EXPECT_EQ(own.W, 96); // no size stored: the default
    }
    TSqlLibrary anna(Db, QStringLiteral("anna"));
    auto f = dynamic_cast<TCustomVekFolder*>(Child(anna.File(), QStringLiteral("mail")));
    ASSERT_NE(f, nullptr);
    const TToolbarPlace p = ReadDatabaseToolbarPlace(f, 96, 20);
    EXPECT_TRUE(p.Visible);
    EXPECT_EQ(QRect(p.X, p.Y, p.W, p.H), QRect(310, 410, 80, 12));
    const auto rows = [&] {
        return anna.Server()->Select(QStringLiteral("SELECT COUNT(*) FROM floats WHERE \"id\" = ?"), {folderID}).first().first().toInt();
    };
    EXPECT_EQ(rows(), 2);
    StoreDatabaseToolbarPlace(f, {});
    EXPECT_FALSE(ReadDatabaseToolbarPlace(f, 96, 20).Visible);
    EXPECT_EQ(rows(), 1);
    // A file kept elsewhere has no place in any database.
    TTestLibrary local;
    EXPECT_FALSE(KeepsToolbarPlaceInDatabase(local.Folder(local.File, QStringLiteral("x"))));
}

// A phrase row that holds only what an insert writes (its other columns at the
// database's defaults) loads with the options of a new phrase made in the program:
// above all its abbreviation is replaced by its text.
TEST_F(SqlStore, APhraseRowWithDefaultColumnsLoadsLikeANewPhrase)
{
    Create();
    {
        TFirebirdStore s;
        ASSERT_EQ(s.Connect(Db, QStringLiteral("writer"), SQLAccount(), TFirebirdStore::SchemaVersion, {}),
                  SQLConnect::Connected);
        const int id = s.Select(QStringLiteral("SELECT gen_id(gen_iid, 1) FROM rdb$database")).first().first().toInt();
        s.Execute(QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"datatype\", \"pos\", \"desc\", \"atext\") "
                                 "VALUES (?, 1, 4, 0, 'stored', 'st')"),
                  {id});
        s.Execute(QStringLiteral("INSERT INTO phrases (\"id\") VALUES (?)"), {id});
        s.CommitMain();
    }
    TSqlLibrary a(Db);
    auto stored = dynamic_cast<TVekPhrase*>(Child(a.File(), QStringLiteral("stored")));
    ASSERT_NE(stored, nullptr);
    TVekPhrase* made = a.Lib.Phrase(a.File(), QStringLiteral("made"));
    EXPECT_TRUE(stored->ReplaceAutotext());
    EXPECT_EQ(stored->ReplaceAutotext(), made->ReplaceAutotext());
    EXPECT_EQ(stored->AutoPaste(), made->AutoPaste());
    EXPECT_EQ(stored->RemoveExecChar(), made->RemoveExecChar());
    EXPECT_EQ(stored->CaseSensitive(), made->CaseSensitive());
    EXPECT_EQ(stored->LeftAutoCharsMode(), made->LeftAutoCharsMode());
    EXPECT_EQ(stored->RightAutoCharsMode(), made->RightAutoCharsMode());
    EXPECT_EQ(stored->TimingType(), made->TimingType());
}

// The delay stored in a row comes back as it was written, also when it equals the
// global delay (it was dropped then and written back as 0 by the next save).
TEST_F(SqlStore, ATimingIntervalComesBackAsStored)
{
    Create();
    const int global = SharedDataModelSettings().GlobalTimingInterval;
    const int intervals[] = {0, global, global + 1, 1500};
    {
        TFirebirdStore s;
        ASSERT_EQ(s.Connect(Db, QStringLiteral("writer"), SQLAccount(), TFirebirdStore::SchemaVersion, {}),
                  SQLConnect::Connected);
        for (int i = 0; i < int(std::size(intervals)); ++i) {
            const int id = s.Select(QStringLiteral("SELECT gen_id(gen_iid, 1) FROM rdb$database")).first().first().toInt();
            s.Execute(QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"datatype\", \"pos\", \"desc\", "
                                     "\"timinginterval\") VALUES (?, 1, 4, ?, ?, ?)"),
                      {id, i, QStringLiteral("timed %1").arg(i), intervals[i]});
            s.Execute(QStringLiteral("INSERT INTO phrases (\"id\") VALUES (?)"), {id});
        }
        s.CommitMain();
    }
    TSqlLibrary a(Db);
    for (int i = 0; i < int(std::size(intervals)); ++i) {
        auto p = dynamic_cast<TVekPhrase*>(Child(a.File(), QStringLiteral("timed %1").arg(i)));
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->TimingIntervalField(), intervals[i]) << "stored " << intervals[i];
    }
}

// The file check loads the file again when another user added, changed or removed a
// row since it was loaded, and only then: the stamp taken with the loaded rows is the
// one that the check compares.
TEST_F(SqlStore, TheFileCheckLoadsAgainOnlyWhenAnotherUserChangedRows)
{
    Create();
    TSqlLibrary anna(Db, QStringLiteral("anna"));
    TVekPhrase* kept = anna.Lib.Phrase(anna.File(), QStringLiteral("kept"), QStringLiteral("kp"));
    kept->SaveAllSQL();
    TSqlLibrary bob(Db, QStringLiteral("bob"));
    ASSERT_NE(Child(bob.File(), QStringLiteral("kept")), nullptr);
    int loads = 0;
    bob.Lib.Main.OnDataUpdated = [&](TCustomVekData* Data) {
        if (Data == bob.File())
            ++loads;
    };
    // Answers whether the check loaded the file again.
    auto check = [&] {
        const int before = loads;
        bob.File()->CheckSQL();
        return loads > before;
    };

    EXPECT_FALSE(check()) << "nothing changed";

    TVekPhrase* added = anna.Lib.Phrase(anna.File(), QStringLiteral("added"), QStringLiteral("ad"));
    added->SaveAllSQL();
    EXPECT_TRUE(check()) << "a phrase was added";
    EXPECT_NE(Child(bob.File(), QStringLiteral("added")), nullptr);
    EXPECT_FALSE(check()) << "nothing changed since";

    kept->SetAutotext(QStringLiteral("kpx"));
    kept->SaveAllSQL();
    EXPECT_TRUE(check()) << "a phrase was changed";
    auto his = dynamic_cast<TVekPhrase*>(Child(bob.File(), QStringLiteral("kept")));
    ASSERT_NE(his, nullptr);
    EXPECT_EQ(his->Autotext(), QStringLiteral("kpx"));

    anna.Server()->Execute(QStringLiteral("DELETE FROM data WHERE \"id\" = ?"), {added->RawID()});
    anna.Server()->CommitMain();
    EXPECT_TRUE(check()) << "a phrase was removed";
    EXPECT_EQ(Child(bob.File(), QStringLiteral("added")), nullptr);
    EXPECT_FALSE(check()) << "nothing changed since";
}

// A phrase file kept in a database asks its password by the asking flags: when it is
// opened, not at each load that another user's change brings, and again when its
// password changed meanwhile. Cancel at such a load keeps what the file showed; Cancel
// when it is opened leaves it locked.
TEST_F(SqlStore, ADatabaseFileAsksItsPasswordByTheAskingFlagsAndCancelKeepsWhatItShows)
{
    Create();
    TSqlLibrary anna(Db, QStringLiteral("anna"));
    anna.Lib.Phrase(anna.File(), QStringLiteral("kept"), QStringLiteral("kp"))->SaveAllSQL();
    ASSERT_TRUE(anna.File()->ProcWPDWrite(QStringLiteral("pw 1"), false, true));

    int asked = 0;
    bool accept = true;
    QString answer = QStringLiteral("pw 1");
    SetPasswordRetryDelay(0);
    SetPasswordPrompt([&](const TPasswordPromptRequest&) {
        ++asked;
        TPasswordPromptAnswer a;
        a.Accepted = accept;
        a.Password = answer;
        return a;
    });
    // Opened by a user who cancels: the file stays locked and empty.
    {
        TTestLibrary lib(nullptr, QStringLiteral("carl"));
        lib.File->fFileType = VekFileTypes::SQLServer;
        lib.File->fSQLLocation = Db;
        lib.File->fAskForPassword = true;
        accept = false;
        lib.File->Load();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(lib.File->BlockReason(), 3);
        EXPECT_EQ(Child(lib.File, QStringLiteral("kept")), nullptr);
    }
    // Opened by a user who gives it.
    asked = 0;
    accept = true;
    TTestLibrary bob(nullptr, QStringLiteral("bob"));
    bob.File->fFileType = VekFileTypes::SQLServer;
    bob.File->fSQLLocation = Db;
    bob.File->fAskForPassword = true;
    bob.File->Load();
    EXPECT_EQ(asked, 1);
    ASSERT_NE(Child(bob.File, QStringLiteral("kept")), nullptr);

    // Another user's change loads the file again without a question.
    anna.Lib.Phrase(anna.File(), QStringLiteral("added"), QStringLiteral("ad"))->SaveAllSQL();
    bob.File->CheckSQL();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(Child(bob.File, QStringLiteral("added")), nullptr);

    // The password changed: the next load asks; Cancel keeps what the file shows.
    ASSERT_TRUE(anna.File()->ProcWPDWrite(QStringLiteral("pw 2"), false, true));
    anna.Lib.Phrase(anna.File(), QStringLiteral("later"), QStringLiteral("lt"))->SaveAllSQL();
    bob.File->AksForPwdIfNotSame = true;
    accept = false;
    bob.File->CheckSQL();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(bob.File->BlockReason(), 0);
    EXPECT_NE(Child(bob.File, QStringLiteral("kept")), nullptr);
    EXPECT_NE(Child(bob.File, QStringLiteral("added")), nullptr);
    EXPECT_EQ(Child(bob.File, QStringLiteral("later")), nullptr);
    // Given at the next check, the file loads with the change.
    accept = true;
    answer = QStringLiteral("pw 2");
    bob.File->CheckSQL();
    EXPECT_EQ(asked, 3);
    EXPECT_NE(Child(bob.File, QStringLiteral("later")), nullptr);
    bob.File->CheckSQL();
    EXPECT_EQ(asked, 3) << "asked once per change";
    SetPasswordPrompt(nullptr);
    SetPasswordRetryDelay(2000);
}
