// The road with a debug run's log viewer open: the cost of one expansion (the ending
// character typed after an abbreviation, to the editor holding the phrase) while the
// viewer already lists 0, 2,000, 6,000 or its most (10,000) lines. Every line the road
// logs goes to the viewer too; the cost per expansion stays the same however full the
// viewer is ("lines" counts the lines an expansion logs).

#include "BenchApp.h"
#include "SimRoadBench.h"

#include "core/Logger.h"
#include "core/ui/LogViewForm.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_RoadWithTheLogViewerOpen(benchmark::State& state)
{
    BenchApp();
    QTemporaryDir logs;
    Logger().SetFileName(logs.filePath(QStringLiteral("debug.txt")));
    Logger().SetActive(true);
    TLogForm viewer;
    viewer.ShowViewer();
    for (qint64 i = 0; i < state.range(0); ++i)
        viewer.AddMsg(QStringLiteral("(15.12.2026 05:00:00) [3] an earlier line of the log, number %1").arg(i), 3);
    TSimRoadBench road;
    road.Phrase(QStringLiteral("btw"), QStringLiteral("by the way"))->SetLeftAutoCharsMode(1);
    road.Start();
    road.Wnd->Settings.doDebug = true;
    qint64 logged = 0;
    road.Wnd->LogTap = [&logged](const QString&, int) { ++logged; };
    TSimRoadBench::Pump();
    TSimDesktop& sim = road.Sim;
    std::int64_t done = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        road.TypeAbbreviation(QStringLiteral("btw"));
        const qint64 linesBefore = logged;
        state.ResumeTiming();
        sim.Type(QStringLiteral(" "));
        TSimRoadBench::Pump();
        state.PauseTiming();
        if (sim.WindowText(road.Editor) != QStringLiteral("by the way ")) {
            state.SkipWithError("the editor does not hold the phrase");
            break;
        }
        lines += logged - linesBefore;
        ++done;
        state.ResumeTiming();
    }
    if (done > 0 && lines == 0)
        state.SkipWithError("the road logged nothing to the viewer");
    state.counters["lines"] = done ? double(lines) / double(done) : 0.0;
    road.Wnd->LogTap = nullptr;
    road.Wnd->Settings.doDebug = false;
    Logger().SetFileName(QString());
}

BENCHMARK(BM_RoadWithTheLogViewerOpen)
    ->ArgName("viewer_lines")
    ->Arg(0)
    ->Arg(2000)
    ->Arg(6000)
    ->Arg(TLogForm::MaxLines)
    ->Unit(benchmark::kMillisecond);

} // namespace
