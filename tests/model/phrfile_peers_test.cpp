// Many programs share one phrase file in one folder, each with a home of its own: they
// add phrases and save at the same time. No phrase may be lost and the stored file
// must read at every moment. The runs are bounded; QUILLET_PEER_SECONDS makes the
// loop of the twenty programs longer (a minute for a soak run).

#include "QStringPrinter.h"
#include "phrfile_util.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include "QuilletTestPaths.h"

using namespace phrfile_test;


namespace {

struct PeerRun {
    QString Name;
    int Added = -1;
    int Unreadable = -1;
    int ExitCode = -1;
    QString Errors;
};

// Runs the peers at once and waits for all of them (at most Seconds + 90 s).
std::vector<PeerRun> RunPeers(const TempHome& home, const QString& shared, int Count, int Phrases, int Seconds)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    std::vector<PeerRun> runs;
    runs.resize(size_t(Count));
    for (int i = 0; i < Count; ++i) {
        runs[size_t(i)].Name = QStringLiteral("peer%1").arg(i);
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(QUILLET_MERGE_PEER));
        p->setArguments({home.Path(runs[size_t(i)].Name), shared, runs[size_t(i)].Name, QString::number(Phrases),
                         QString::number(Seconds)});
        p->start();
        procs.push_back(std::move(p));
    }
    for (int i = 0; i < Count; ++i) {
        QProcess& p = *procs[size_t(i)];
        PeerRun& r = runs[size_t(i)];
        if (!p.waitForFinished((Seconds + 90) * 1000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        r.Errors = QString::fromUtf8(p.readAllStandardError());
        const auto m = QRegularExpression(QStringLiteral("added (\\d+) unreadable (\\d+)")).match(out);
        if (m.hasMatch()) {
            r.Added = m.captured(1).toInt();
            r.Unreadable = m.captured(2).toInt();
        }
    }
    return runs;
}

QSet<QString> StoredPhrases(const QString& path)
{
    TVekFile reader(nullptr, nullptr, nullptr, QString(), QString());
    reader.SkipSave = true;
    reader.ReadStoredFile(path);
    QSet<QString> names;
    for (TCustomVekData* c = reader.FirstChild(); c; c = c->NextData())
        names.insert(c->Description());
    return names;
}

void ExpectNothingLost(const std::vector<PeerRun>& runs, const QString& path)
{
    QSet<QString> stored;
    ASSERT_NO_THROW(stored = StoredPhrases(path));
    int total = 0;
    for (const PeerRun& r : runs) {
        SCOPED_TRACE((r.Name + QStringLiteral(": ") + r.Errors.right(3000)).toStdString());
        EXPECT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
        EXPECT_EQ(r.Unreadable, 0);
        ASSERT_GT(r.Added, 0);
        total += r.Added;
        for (int k = 0; k < r.Added; ++k)
            EXPECT_TRUE(stored.contains(QStringLiteral("%1-%2").arg(r.Name).arg(k))) << k;
    }
    EXPECT_EQ(stored.size(), total);
}

} // namespace

TEST(PhraseFilePeers, TwoProgramsAddingAtTheSameTimeKeepEveryPhrase)
{
    TempHome home;
    const QString shared = home.Path("shared");
    const auto runs = RunPeers(home, shared, 2, 25, 0);
    ExpectNothingLost(runs, shared + "/phrases.phr");
}

TEST(PhraseFilePeers, TwentyProgramsSavingInALoopLoseNothing)
{
    TempHome home;
    const QString shared = home.Path("shared");
    const int seconds = qEnvironmentVariableIsSet("QUILLET_PEER_SECONDS") ? qEnvironmentVariableIntValue("QUILLET_PEER_SECONDS") : 4;
    const auto runs = RunPeers(home, shared, 20, 0, seconds);
    ExpectNothingLost(runs, shared + "/phrases.phr");
}

namespace {

// One user's program driven step by step through its standard input.
class ScriptedPeer {
public:
    ScriptedPeer(const TempHome& home, const QString& shared, const QString& name)
    {
        fProcess.start(QStringLiteral(QUILLET_MERGE_PEER), {home.Path(name), shared, name, QStringLiteral("script")});
    }
    ~ScriptedPeer()
    {
        fProcess.write("quit\n");
        fProcess.closeWriteChannel();
        if (!fProcess.waitForFinished(10000)) {
            fProcess.kill();
            fProcess.waitForFinished(5000);
        }
    }
    // Sends one command (fields apart by ";") and answers the program's reply.
    QString Do(QString command)
    {
        fProcess.write(command.replace(u';', u'\t').toUtf8() + '\n');
        while (!fProcess.canReadLine())
            if (!fProcess.waitForReadyRead(60000))
                return QStringLiteral("<no reply: ") + QString::fromUtf8(fProcess.readAllStandardError()) + u'>';
        return QString::fromUtf8(fProcess.readLine()).trimmed();
    }

private:
    QProcess fProcess;
};

QStringList Sorted(const QString& list)
{
    QStringList items = list.split(u'\t', Qt::SkipEmptyParts);
    items.sort();
    return items;
}

} // namespace

// Two users in two programs over one shared file, their steps in a set order: both
// load the seeded file ("alpha" = A, "beta" = B), then change, delete, add, set
// passwords and save; a third program reads what is stored in the end.
TEST(PhraseFilePeers, TwoProgramsChangingDeletingAndSettingPasswordsMergeAsTheUsersAnswer)
{
    struct Step {
        char Who; // 'a' or 'b'
        const char* Command;
        const char* Reply = nullptr; // "ok" unless given
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        const char* Stored;
    };
    const Case cases[] = {
        {"both change one phrase: the later change wins; asked once, a remembered merge asks no more",
         {{'b', "set;alpha;B's"}, {'b', "set;beta;B's"}, {'b', "save", "saved 1 asked 0 boxes 0"},
          {'a', "set;alpha;A's"}, {'a', "answer;merge;remember"}, {'a', "save", "saved 1 asked 1 boxes 0"},
          {'a', "list", "alpha=A's\tbeta=B's"},
          {'b', "set;beta;B2"}, {'b', "save", "saved 1 asked 1 boxes 0"},
          {'a', "add;anna's;a"}, {'a', "save", "saved 1 asked 1 boxes 0"}},
         "alpha=A's;beta=B2;anna's=a"},
        {"keep own: the other's change is overwritten",
         {{'b', "set;alpha;B's"}, {'b', "save", "saved 1 asked 0 boxes 0"},
          {'a', "add;anna's;a"}, {'a', "answer;own"}, {'a', "save", "saved 1 asked 1 boxes 0"}},
         "alpha=A;beta=B;anna's=a"},
        {"deleted there and changed here: kept; deleted there and untouched here: gone",
         {{'b', "delete;alpha"}, {'b', "delete;beta"}, {'b', "add;ben's;b"}, {'b', "save", "saved 1 asked 0 boxes 0"},
          {'a', "set;alpha;A's"}, {'a', "save", "saved 1 asked 1 boxes 0"}},
         "alpha=A's;ben's=b"},
        {"the other's phrase added after this tree was read is kept, an own deletion stays",
         {{'a', "add;anna's;a"}, {'b', "add;ben's;b"}, {'b', "save", "saved 1 asked 0 boxes 0"},
          {'a', "delete;beta"}, {'a', "save", "saved 1 asked 1 boxes 0"}},
         "alpha=A;ben's=b;anna's=a"},
        {"a password set there is taken over when the user agrees",
         {{'b', "password;s3cret"}, {'a', "knows;s3cret"}, {'a', "confirm;yes"}, {'a', "add;anna's;a"},
          {'a', "save", "saved 1 asked 0 boxes 2"}, {'a', "state", "modified 0 password 1"}},
         "alpha=A;beta=B;anna's=a"},
        {"a password set there is not taken over when the user declines",
         {{'b', "password;s3cret"}, {'a', "knows;s3cret"}, {'a', "confirm;no"}, {'a', "add;anna's;a"},
          {'a', "save", "saved 1 asked 0 boxes 2"}, {'a', "state", "modified 0 password 0"}},
         "alpha=A;beta=B;anna's=a"},
        {"a password set there that is not known: the stored file stays, the changes stay unsaved",
         {{'b', "password;s3cret"}, {'a', "add;anna's;a"}, {'a', "save"}, {'a', "state", "modified 1 password 0"}},
         "alpha=A;beta=B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempHome home;
        const QString shared = home.Path("shared");
        {
            ScriptedPeer seed(home, shared, QStringLiteral("seed"));
            for (const char* command : {"open", "add;alpha;A", "add;beta;B"})
                ASSERT_EQ(seed.Do(QLatin1String(command)), QStringLiteral("ok"));
            ASSERT_EQ(seed.Do(QStringLiteral("save")), QStringLiteral("saved 1 asked 0 boxes 0"));
        }
        ScriptedPeer anna(home, shared, QStringLiteral("anna")), ben(home, shared, QStringLiteral("ben"));
        ASSERT_EQ(anna.Do(QStringLiteral("open")), QStringLiteral("ok"));
        ASSERT_EQ(ben.Do(QStringLiteral("open")), QStringLiteral("ok"));
        for (const Step& s : c.Steps) {
            SCOPED_TRACE(std::string(1, s.Who) + ": " + s.Command);
            const QString reply = (s.Who == 'a' ? anna : ben).Do(QLatin1String(s.Command));
            if (QLatin1String(s.Command) == QLatin1String("save") && !s.Reply)
                EXPECT_TRUE(reply.startsWith(QStringLiteral("saved 0"))) << reply.toStdString();
            else
                EXPECT_EQ(reply, QLatin1String(s.Reply ? s.Reply : "ok"));
        }
        ScriptedPeer reader(home, shared, QStringLiteral("reader"));
        reader.Do(QStringLiteral("knows;s3cret"));
        ASSERT_EQ(reader.Do(QStringLiteral("open")), QStringLiteral("ok"));
        EXPECT_EQ(Sorted(reader.Do(QStringLiteral("list"))), Sorted(QString::fromUtf8(c.Stored).replace(u';', u'\t')));
    }
}
