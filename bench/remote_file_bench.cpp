// Loading a 100,000-phrase file from a loopback web server beside loading it from the
// local disk, and a download whose server stalls for 30 s. "max_stall_ms" is the longest
// time the main thread's event loop went without running a 5 ms timer meanwhile (typed
// abbreviations are served by that loop). "x_local" is the download's load time over the
// local load of the same file, measured in turn with it in the same run.

#include "BenchLibrary.h"
#include "core/Folders.h"
#include "model/NetTransfer.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include "QuilletTestPaths.h"
#include <memory>

namespace {

constexpr int kPhrases = 100000;
constexpr int kFolders = 100;

// A web server over a folder holding "big.phr" with 100,000 phrases.
struct Fixture {
    QTemporaryDir Dir;
    QProcess Server;
    int Port = 0;
    Fixture()
    {
        EnsureApp();
        TFolderSet f = Folders();
        f.DataFolder = Dir.filePath("data/");
        SetFolders(f);
        QDir().mkpath(Dir.filePath("web"));
        QDir().mkpath(Dir.filePath("maker"));
        {
            auto main = OpenBenchLibrary(Dir.filePath("maker/"));
            TCustomVekFile* file = main->MainFile();
            main->BeginUpdate();
            for (int f = 0; f < kFolders; ++f) {
                auto* folder = static_cast<TCustomVekFolder*>(
                    file->Add(VekDataTypes::Folder, QStringLiteral("Folder %1").arg(f), QString(), true));
                for (int i = 0; i < kPhrases / kFolders; ++i) {
                    auto* p = static_cast<TVekPhrase*>(
                        folder->Add(VekDataTypes::Phrase, QStringLiteral("Phrase %1-%2").arg(f).arg(i), QString(), true));
                    p->SetDataStream(QStringLiteral("Text of phrase %1 in folder %2").arg(i).arg(f), QString(),
                                     QString(), nullptr, nullptr, QString(), QString(), QString());
                }
            }
            main->EndUpdate();
            file->AcceptChanges(false, true);
        }
        QFile::copy(Dir.filePath("maker/phrases.phr"), Dir.filePath("web/big.phr"));
        Server.setProgram(QStringLiteral("/usr/bin/python3"));
        Server.setArguments({QStringLiteral(QUILLET_SOURCE_DIR "/tests/model/tools/remote_servers.py"),
                             QStringLiteral("http"), Dir.filePath("web")});
        Server.start();
        Server.waitForStarted(10000);
        for (int i = 0; i < 100 && !Server.canReadLine(); ++i)
            Server.waitForReadyRead(100);
        const QByteArray line = Server.readLine().trimmed();
        if (line.startsWith("PORT "))
            Port = line.mid(5).toInt();
    }
    ~Fixture()
    {
        Server.kill();
        Server.waitForFinished(5000);
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

// Measures the longest gap between runs of a 5 ms timer while Work runs.
template <class F>
double MaxStallMs(F&& Work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start(5);
    Work();
    worst = std::max(worst, clock.elapsed() - last);
    return double(worst);
}

void BM_LoadLocal(benchmark::State& state)
{
    Fixture& fx = Shared();
    for (auto _ : state) {
        auto main = OpenBenchLibrary(fx.Dir.filePath("docs/"));
        auto* f = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "big", QString(), true));
        f->SetLocation(fx.Dir.filePath("web/big.phr"), VekFileTypes::Local, true);
        benchmark::DoNotOptimize(f->FirstChild());
    }
}
BENCHMARK(BM_LoadLocal)->Unit(benchmark::kMillisecond);

void BM_LoadOverHttp(benchmark::State& state)
{
    Fixture& fx = Shared();
    if (fx.Port == 0) {
        state.SkipWithError("the web server did not start");
        return;
    }
    double stall = 0, http = 0, local = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        // The same file from the local disk, in turn with each download, is the baseline.
        state.PauseTiming();
        {
            clock.start();
            auto main = OpenBenchLibrary(fx.Dir.filePath("docs/"));
            auto* f = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "big", QString(), true));
            f->SetLocation(fx.Dir.filePath("web/big.phr"), VekFileTypes::Local, true);
            benchmark::DoNotOptimize(f->FirstChild());
            local += double(clock.nsecsElapsed());
        }
        state.ResumeTiming();
        clock.start();
        auto main = OpenBenchLibrary(fx.Dir.filePath("docs/"));
        auto* f = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "big", QString(), true));
        stall = std::max(stall, MaxStallMs([&] {
                             f->SetLocation(QStringLiteral("http://127.0.0.1:%1/files/big.phr").arg(fx.Port),
                                            VekFileTypes::URL, true);
                         }));
        http += double(clock.nsecsElapsed());
        if (!f->FirstChild())
            state.SkipWithError("the download was not loaded");
        state.PauseTiming();
        f->DeleteCacheCopy();
        main.reset();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stall;
    state.counters["x_local"] = local > 0 ? http / local : 0;
    state.counters["local_ms"] = local / 1e6 / double(state.iterations());
}
BENCHMARK(BM_LoadOverHttp)->Unit(benchmark::kMillisecond);

void BM_StalledDownload30s(benchmark::State& state)
{
    Fixture& fx = Shared();
    const TNetSettings old = NetSettings();
    NetSettings().HttpStallMs = 30000;
    double stall = 0;
    for (auto _ : state) {
        auto main = OpenBenchLibrary(fx.Dir.filePath("docs/"));
        auto* f = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "big", QString(), true));
        stall = MaxStallMs([&] {
            f->SetLocation(QStringLiteral("http://127.0.0.1:%1/stall/big.phr").arg(fx.Port), VekFileTypes::URL, true);
        });
    }
    NetSettings() = old;
    state.counters["max_stall_ms"] = stall;
}
BENCHMARK(BM_StalledDownload30s)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
