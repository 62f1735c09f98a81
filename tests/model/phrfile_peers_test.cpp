// Many programs share one phrase file in one folder, each with a home of its own: they
// add phrases and save at the same time. No phrase may be lost and the stored file
// must read at every moment. The runs are bounded; QUILLET_PEER_SECONDS makes the
// loop of the twenty programs longer (a minute for a soak run).

#include "phrfile_util.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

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
