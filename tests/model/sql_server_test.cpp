// Team phrase files on a real Firebird server on loopback: the connect results of a
// server location, and two program processes that edit the same folder at once.

#include "QStringPrinter.h"
#include "FirebirdServer.h"
#include "FirebirdLocks.h"
#include "ModelTestSupport.h"
#include "model/FirebirdStore.h"
#include "model/VekFile.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <ostream>
#include "QuilletTestPaths.h"


namespace sql_server_test {

// One program process of the team (tests/model/tools/sql_peer.cpp).
class TPeer {
public:
    TPeer(const QString& Location, const QString& User)
    {
        fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProcess.start(QStringLiteral(QUILLET_SQL_PEER), {fHome.path(), Location, User});
        Opened = ReadAnswer();
    }
    ~TPeer()
    {
        if (fProcess.state() == QProcess::NotRunning)
            return;
        fProcess.write("quit\n");
        if (!fProcess.waitForFinished(10000)) {
            fProcess.kill();
            fProcess.waitForFinished(2000);
        }
    }
    // Sends one command (fields joined by TAB) and answers its answer line.
    QString Do(const QStringList& Fields)
    {
        Log.clear();
        fProcess.write(Fields.join(u'\t').toUtf8() + '\n');
        return ReadAnswer();
    }
    QString Opened;
    QStringList Log;  // the log lines of the last command

private:
    QString ReadAnswer()
    {
        QElapsedTimer t;
        t.start();
        // A generous bound: it only keeps a hung peer from hanging the test.
        while (t.elapsed() < 60000) {
            while (fProcess.canReadLine()) {
                const QString line = QString::fromUtf8(fProcess.readLine()).chopped(1);
                if (line.startsWith(QLatin1String("log: ")))
                    Log.append(line.mid(5));
                else
                    return line;
            }
            if (fProcess.state() == QProcess::NotRunning)
                return QStringLiteral("error the peer ended");
            fProcess.waitForReadyRead(200);
        }
        return QStringLiteral("error no answer");
    }
    QTemporaryDir fHome;
    QProcess fProcess;
};

class SqlServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sServer = new TFirebirdServer; }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sServer->Error().isEmpty()) << sServer->Error().toStdString(); }
    // A new database on the server for the test.
    QString NewDatabase()
    {
        const QString location =
            sServer->Location(QStringLiteral("%1.veksql").arg(QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        TFirebirdStore::CreateDatabase(location, SQLAccount());
        return location;
    }
    static TFirebirdServer* sServer;
};
TFirebirdServer* SqlServer::sServer = nullptr;

int Count(TFirebirdStore& S, const QString& Sql, const QVariantList& Params = {})
{
    return S.Select(Sql, Params).first().first().toInt();
}

} // namespace sql_server_test
using namespace sql_server_test;

TEST_F(SqlServer, ConnectResultsOfAServerLocation)
{
    const QString db = NewDatabase();
    struct TCase {
        QString Location;
        TSQLAccount Account;
        int Result;
    };
    {
        QFile junk(sServer->DataFolder() + QStringLiteral("/junk.veksql"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(20000, 'x'));
    }
    TSQLAccount wrongPassword;
    wrongPassword.Password = QStringLiteral("not the password");
    const TCase cases[] = {
        {db, SQLAccount(), SQLConnect::Connected},
        // No database of that name on the server: the server's I/O error.
        {sServer->Location(QStringLiteral("missing.veksql")), SQLAccount(), SQLConnect::Failed},
        // A file that is no database.
        {sServer->Location(QStringLiteral("junk.veksql")), SQLAccount(), SQLConnect::Failed},
        {db, wrongPassword, SQLConnect::Failed},
        // Nothing listens on that port.
        {QStringLiteral("127.0.0.1/1:") + sServer->DataFolder() + QStringLiteral("/x.veksql"), SQLAccount(),
         SQLConnect::Unreachable},
    };
    for (const TCase& c : cases) {
        TFirebirdStore s;
        QString error;
        EXPECT_EQ(s.Connect(c.Location, QStringLiteral("anna"), c.Account, TFirebirdStore::SchemaVersion, {}, &error),
                  c.Result)
            << c.Location.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(s.IsOpen(), c.Result == SQLConnect::Connected);
        EXPECT_EQ(error.isEmpty(), c.Result == SQLConnect::Connected) << error.toStdString();
    }
}

TEST_F(SqlServer, TwoProgramsEditOneFolder)
{
    const QString db = NewDatabase();
    TPeer anna(db, QStringLiteral("anna"));
    ASSERT_EQ(anna.Opened, QStringLiteral("ok open"));
    ASSERT_TRUE(anna.Do({QStringLiteral("add"), QStringLiteral("team"), QStringLiteral("shared"), QStringLiteral("sh"),
                         QStringLiteral("first")})
                    .startsWith(QLatin1String("ok")));
    TPeer bob(db, QStringLiteral("bob"));
    ASSERT_EQ(bob.Opened, QStringLiteral("ok open"));

    // Both add a phrase to the same folder: both land.
    EXPECT_TRUE(anna.Do({QStringLiteral("add"), QStringLiteral("team"), QStringLiteral("from anna"),
                         QStringLiteral("aa"), QStringLiteral("Anna's 中文 😀")})
                    .startsWith(QLatin1String("ok")));
    EXPECT_TRUE(bob.Do({QStringLiteral("add"), QStringLiteral("team"), QStringLiteral("from bob"), QStringLiteral("bb"),
                        QStringLiteral("Bob's")})
                    .startsWith(QLatin1String("ok")));

    // Anna edits the shared phrase; Bob's edit of it is refused at once, with the
    // program's own message, and his text does not reach the database.
    EXPECT_EQ(anna.Do({QStringLiteral("begin"), QStringLiteral("shared")}), QStringLiteral("ok locked"));
    EXPECT_EQ(bob.Do({QStringLiteral("begin"), QStringLiteral("shared")}), QStringLiteral("refused"));
    EXPECT_TRUE(bob.Log.contains(QStringLiteral("SQLBlock failed -> Is being edited"))) << bob.Log.join(u'\n').toStdString();
    EXPECT_EQ(bob.Do({QStringLiteral("set"), QStringLiteral("shared"), QStringLiteral("bob's text")}),
              QStringLiteral("refused"));
    EXPECT_EQ(anna.Do({QStringLiteral("set"), QStringLiteral("shared"), QStringLiteral("anna's text")}),
              QStringLiteral("ok saved"));
    EXPECT_EQ(anna.Do({QStringLiteral("end"), QStringLiteral("shared")}), QStringLiteral("ok"));

    // Bob's lock retry takes the lock once Anna let go, and he reads her text first.
    EXPECT_EQ(bob.Do({QStringLiteral("wait"), QStringLiteral("shared")}), QStringLiteral("ok locked"));
    EXPECT_EQ(bob.Do({QStringLiteral("text"), QStringLiteral("shared")}), QStringLiteral("ok anna's text"));
    EXPECT_EQ(bob.Do({QStringLiteral("set"), QStringLiteral("shared"), QStringLiteral("bob's text")}),
              QStringLiteral("ok saved"));
    EXPECT_EQ(bob.Do({QStringLiteral("end"), QStringLiteral("shared")}), QStringLiteral("ok"));

    // Each sees the other's phrase after loading the file again.
    EXPECT_EQ(anna.Do({QStringLiteral("reload")}), QStringLiteral("ok"));
    // (Both new phrases took the place after "shared" in their own program's tree.)
    QStringList names = anna.Do({QStringLiteral("names")}).mid(3).split(u',');
    names.sort();
    EXPECT_EQ(names.join(u','), QStringLiteral("from anna,from bob,shared,team"));
    EXPECT_EQ(anna.Do({QStringLiteral("text"), QStringLiteral("shared")}), QStringLiteral("ok bob's text"));
    EXPECT_EQ(anna.Do({QStringLiteral("text"), QStringLiteral("from anna")}), QStringLiteral("ok Anna's 中文 😀"));

    // The database holds both programs' rows, each marked with its author.
    TFirebirdStore s;
    ASSERT_EQ(s.Connect(db, QStringLiteral("check"), SQLAccount(), TFirebirdStore::SchemaVersion, {}), SQLConnect::Connected);
    const auto rows = s.Select(QStringLiteral("SELECT d.\"desc\", u.\"value\" AS who FROM data d JOIN users u ON "
                                              "u.\"uid\" = d.\"lastmoduser\" WHERE d.\"datatype\" = 4 ORDER BY d.\"desc\""));
    QStringList seen;
    for (const TSQLRow& r : rows)
        seen.append(r.value(QStringLiteral("desc")).toString() + u'/' + r.value(QStringLiteral("who")).toString());
    EXPECT_EQ(seen.join(u' ').toStdString(), "from anna/anna from bob/bob shared/bob");
    EXPECT_EQ(Count(s, QStringLiteral("SELECT COUNT(*) FROM phrases")), 3);
}

namespace sql_server_test {
struct TServerLibrary {
    explicit TServerLibrary(const QString& Location, const QString& User = QStringLiteral("anna")) : Lib(nullptr, User)
    {
        Lib.File->fFileType = VekFileTypes::SQLServer;
        Lib.File->fSQLLocation = Location;
        Lib.File->Load();
        Lib.Main.OnSQLSaveFailed = [this](TCustomVekData* Item) { Told.append(Item->Description()); };
    }
    TCustomVekFile* File() { return Lib.File; }
    TTestLibrary Lib;
    QStringList Told;  // items whose failed save the user was told of
};

QString StoredText(const QString& Location, const QString& Desc)
{
    TServerLibrary check(Location, QStringLiteral("check"));
    for (TCustomVekData* c = check.File()->FirstChild(); c; c = c->NextData())
        if (c->Description() == Desc)
            if (auto p = dynamic_cast<TVekPhrase*>(c))
                return p->GetPlainText(false);
    return QStringLiteral("(missing)");
}
} // namespace sql_server_test

TEST_F(SqlServer, ASaveDuringALostConnectionIsKeptAndWrittenOnceConnectedAgain)
{
    const QString db = NewDatabase();
    TServerLibrary a(db);
    ASSERT_TRUE(a.File()->GetIsSQL());
    TVekPhrase* plain = a.Lib.Phrase(a.File(), QStringLiteral("plain"), QStringLiteral("pl"));
    TVekPhrase* edited = a.Lib.Phrase(a.File(), QStringLiteral("edited"), QStringLiteral("ed"));
    for (TVekPhrase* p : {plain, edited}) {
        p->SetDataStream(QStringLiteral("before"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        ASSERT_TRUE(p->SaveAllSQL());
    }
    // One phrase is open for editing (its row locked) when the server goes away.
    ASSERT_TRUE(edited->SQLBlock());
    ASSERT_TRUE(edited->DataLocked());

    sServer->Stop();
    for (TVekPhrase* p : {plain, edited})
        p->SetDataStream(QStringLiteral("after ") + p->Description(), QString(), QString(), nullptr, nullptr, QString(),
                         QString(), QString());
    for (TVekPhrase* p : {plain, edited})
        EXPECT_FALSE(p->SaveAllSQL()) << p->Description().toStdString();
    // Nothing is lost: the tree and the changes stay, the file is read-only meanwhile
    // and the user was told.
    EXPECT_EQ(a.File()->BlockReason(), 11);
    EXPECT_TRUE(a.File()->IsReadOnly());
    EXPECT_EQ(ChildNames(a.File()), (QStringList{QStringLiteral("plain"), QStringLiteral("edited")}));
    EXPECT_EQ(plain->GetPlainText(false), QStringLiteral("after plain"));
    EXPECT_TRUE(a.File()->HasUnsavedSQL());
    EXPECT_EQ(a.Told.first(), QStringLiteral("plain"));
    // The file check while the server is still away changes nothing.
    a.Lib.Main.CheckFilesReload();
    EXPECT_EQ(a.File()->BlockReason(), 11);

    ASSERT_TRUE(sServer->Start()) << sServer->Error().toStdString();
    a.Lib.Main.CheckFilesReload();
    EXPECT_EQ(a.File()->BlockReason(), 0);
    EXPECT_FALSE(a.File()->IsReadOnly());
    EXPECT_FALSE(a.File()->HasUnsavedSQL());
    edited->SQLUnBlock();
    EXPECT_EQ(StoredText(db, QStringLiteral("plain")), QStringLiteral("after plain"));
    EXPECT_EQ(StoredText(db, QStringLiteral("edited")), QStringLiteral("after edited"));

    // A save whose connection broke while the server came straight back connects
    // again at once and is written.
    sServer->Stop();
    ASSERT_TRUE(sServer->Start());
    plain->SetDataStream(QStringLiteral("third"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    EXPECT_TRUE(plain->SaveAllSQL());
    EXPECT_EQ(StoredText(db, QStringLiteral("plain")), QStringLiteral("third"));
}

TEST_F(SqlServer, APhraseAddedByAnotherProgramAppearsAfterTheFileCheck)
{
    const QString db = NewDatabase();
    TServerLibrary a(db);
    ASSERT_TRUE(a.File()->GetIsSQL());
    a.Lib.Phrase(a.File(), QStringLiteral("mine"), QStringLiteral("mi"))->SaveAllSQL();
    a.Lib.Main.CheckFilesReload();
    // Nothing changed since: the check leaves the tree (and its items) as they are.
    TCustomVekData* before = a.File()->FirstChild();
    a.Lib.Main.CheckFilesReload();
    EXPECT_EQ(a.File()->FirstChild(), before);

    TPeer bob(db, QStringLiteral("bob"));
    ASSERT_TRUE(bob.Do({QStringLiteral("add"), QStringLiteral("bob's"), QStringLiteral("his"), QStringLiteral("hi"),
                        QStringLiteral("Bob's text")})
                    .startsWith(QLatin1String("ok")));
    EXPECT_EQ(ChildNames(a.File()), QStringList{QStringLiteral("mine")});
    a.Lib.Main.CheckFilesReload();
    EXPECT_EQ(ChildNames(a.File()), (QStringList{QStringLiteral("mine"), QStringLiteral("bob's")}));
}

// A phrase file moves to a database only when the database answers: a server that does
// not listen, a database the server does not have and one of a newer program leave the
// file where it was, with its items, its description and its place in the library; the
// reason stays for the message. The check changes nothing in an older database: the
// load that follows asks before it upgrades.
TEST_F(SqlServer, AFileMovesOnlyToADatabaseThatAnswers)
{
    const QString db = NewDatabase();
    const QString newer = sServer->Location(QStringLiteral("newer.veksql"));
    TFirebirdStore::CreateDatabase(newer, SQLAccount(), TFirebirdStore::SchemaVersion + 1);
    const QString older = sServer->Location(QStringLiteral("older.veksql"));
    TFirebirdStore::CreateDatabase(older, SQLAccount(), TFirebirdStore::SchemaVersion - 1);
    const struct {
        QString Location;
        int Result;
    } cases[] = {
        {QStringLiteral("127.0.0.1/1:") + sServer->DataFolder() + QStringLiteral("/x.veksql"), SQLConnect::Unreachable},
        {sServer->Location(QStringLiteral("missing.veksql")), SQLConnect::Failed},
        {newer, SQLConnect::Newer},
    };
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("phrases.phr"));
    TTestLibrary lib;
    lib.File->fFileType = VekFileTypes::Local;
    lib.File->fLocalLocation = path;
    lib.Phrase(lib.File, QStringLiteral("btw"), QStringLiteral("btw"));
    ASSERT_TRUE(lib.File->SaveToFile());
    const QString description = lib.File->Description();
    for (const auto& c : cases) {
        const bool listModified = lib.Main.Modified();
        EXPECT_EQ(lib.File->SetLocation(c.Location, VekFileTypes::SQLServer, true), slCheckFailed)
            << c.Location.toStdString();
        EXPECT_EQ(lib.File->LastSQLConnectResult, c.Result) << c.Location.toStdString();
        EXPECT_FALSE(lib.File->LastSQLError.isEmpty()) << c.Location.toStdString();
        EXPECT_EQ(lib.File->FileType(), VekFileTypes::Local);
        EXPECT_EQ(lib.File->CurrentLocation(), path);
        EXPECT_EQ(lib.File->Description(), description);
        EXPECT_EQ(ChildNames(lib.File), QStringList{QStringLiteral("btw")});
        EXPECT_FALSE(lib.File->IsReadOnly());
        // The list of open files has nothing new to write.
        EXPECT_EQ(lib.Main.Modified(), listModified);
    }
    // An older database is checked without being upgraded: it still has its old
    // structure afterwards.
    QString error;
    EXPECT_EQ(TFirebirdStore::Probe(older, SQLAccount(), TFirebirdStore::SchemaVersion, &error), SQLConnect::Connected)
        << error.toStdString();
    EXPECT_EQ(TFirebirdStore::Probe(older, SQLAccount(), TFirebirdStore::SchemaVersion - 1, &error),
              SQLConnect::Connected)
        << error.toStdString();
    // A database that answers takes the file.
    EXPECT_EQ(lib.File->SetLocation(db, VekFileTypes::SQLServer, true), slSet);
    EXPECT_EQ(lib.File->LastSQLConnectResult, SQLConnect::Connected) << lib.File->LastSQLError.toStdString();
    EXPECT_EQ(lib.File->FileType(), VekFileTypes::SQLServer);
    EXPECT_TRUE(lib.File->GetIsSQL());
}
