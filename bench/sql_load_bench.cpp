// Loading a phrase file of 100,000 phrases (100 folders, about 150 characters each)
// from a Firebird database, through the embedded engine and from a server on loopback
// (scripts/firebird-server.sh), to the point where every text is in memory and the
// autotext index stands.

#include "core/Scrambler.h"
#include "model/FirebirdStore.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include "../tests/model/FirebirdServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPhrases = 100000;
constexpr int kFolders = 100;

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "sql_load_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

// The database is written row by row in one transaction, as an import would, each
// phrase row with the delimiter characters the program writes for a new phrase.
QString MakeDatabase(const QString& Folder)
{
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    const QString leftChars = EncodeDelimiterChars(DefaultLeftChars());
    const QString rightChars = EncodeDelimiterChars(DefaultRightChars());
    const QString db = Folder + QStringLiteral("/bench.veksql");
    TFirebirdStore::CreateDatabase(db, SQLAccount());
    TFirebirdStore s;
    s.Connect(db, QStringLiteral("bench"), SQLAccount(), TFirebirdStore::SchemaVersion, {});
    s.StartImport();
    const QString text = QString(150, u'x');
    int id = 1;
    for (int f = 0; f < kFolders; ++f) {
        const int folder = ++id;
        s.Execute(QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"datatype\", \"pos\", \"desc\") VALUES (?, 1, 3, ?, ?)"),
                  {folder, f, QStringLiteral("folder %1").arg(f)});
        s.Execute(QStringLiteral("INSERT INTO folders (\"id\") VALUES (?)"), {folder});
        s.SetRights(0, QStringLiteral("*"), folder, SQLRights::Write);
        for (int p = 0; p < kPhrases / kFolders; ++p) {
            ++id;
            s.Execute(QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"datatype\", \"pos\", \"desc\", \"atext\", "
                                     "\"leftchars\", \"rightchars\") VALUES (?, ?, 4, ?, ?, ?, ?, ?)"),
                      {id, folder, p, QStringLiteral("phrase %1").arg(id), QStringLiteral("ab%1").arg(id), leftChars,
                       rightChars});
            s.Execute(QStringLiteral("INSERT INTO phrases (\"id\", \"viewmode\", \"plain\") VALUES (?, 0, ?)"),
                      {id, ScrambleStr(text, ScramblerKey).toUtf8()});
        }
    }
    s.Execute(QStringLiteral("ALTER SEQUENCE gen_iid RESTART WITH %1").arg(id));
    s.StopImport();
    return db;
}

void Load(benchmark::State& State, const QString& Location)
{
    for (auto _ : State) {
        TVekMainFile main(nullptr, QStringLiteral("bench"), QString(), QString());
        auto file = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, QString(), QString(), false));
        file->fFileType = VekFileTypes::SQLServer;
        file->fSQLLocation = Location;
        file->Load();
        if (file->TotalCount() < kPhrases)
            State.SkipWithError("not every phrase was loaded");
        benchmark::DoNotOptimize(main.AutoList.Count());
    }
}

// The database is written once per run of the program (or kept in the folder that
// QUILLET_BENCH_SQL_DIR names and used again by later runs); each repetition loads it
// anew. The first repetition is the load that a program's start sees: the process's
// memory is new to it.
void BM_LoadEmbedded(benchmark::State& State)
{
    EnsureApp();
    static QTemporaryDir temp;
    static const QString db = [] {
        const QString kept = qEnvironmentVariable("QUILLET_BENCH_SQL_DIR");
        if (kept.isEmpty())
            return MakeDatabase(temp.path());
        QDir().mkpath(kept);
        const QString file = kept + QStringLiteral("/bench.veksql");
        return QFileInfo::exists(file) ? file : MakeDatabase(kept);
    }();
    Load(State, db);
}
BENCHMARK(BM_LoadEmbedded)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The same database from a server on loopback, which opens it after it was written.
void BM_LoadServer(benchmark::State& State)
{
    EnsureApp();
    TFirebirdServer server;
    if (!server.Error().isEmpty()) {
        State.SkipWithError(qPrintable(server.Error()));
        return;
    }
    MakeDatabase(server.DataFolder());
    Load(State, server.Location(QStringLiteral("bench.veksql")));
}
BENCHMARK(BM_LoadServer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
