// Opening the cursor popup on the simulated desktop: from the ending character typed
// after an abbreviation that several phrases share to the popup shown at the caret,
// in a library of 100,000 phrases, for 2, 100 and 1,000 matches. The simulated
// desktop pauses on a virtual clock: the fixed pauses are reported apart as
// "pauses_ms" (virtual milliseconds per opening).

#include "SimRoadBench.h"

#include "input/ExPopupMenu.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CursorPopupFromEndingCharacter(benchmark::State& state)
{
    const int matches = int(state.range(0));
    constexpr int kLibrary = 100000;
    TSimRoadBench road;
    for (int i = 0; i < matches; ++i)
        road.Phrase(QStringLiteral("many"), QStringLiteral("shared phrase %1").arg(i));
    for (int i = matches; i < kLibrary; ++i)
        road.Phrase(QStringLiteral("a%1").arg(i), QStringLiteral("other phrase %1").arg(i));
    road.Start();
    road.Sim.Window(road.Editor)->CaretRect = QRect(100, 100, 2, 16);
    TvekMWnd4& wnd = *road.Wnd;
    qint64 pauses = 0;
    std::int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        road.TypeAbbreviation(QStringLiteral("many"));
        const qint64 before = road.Sim.Now();
        state.ResumeTiming();
        road.Sim.Type(QStringLiteral(" "));
        TSimRoadBench::Pump();
        state.PauseTiming();
        if (!wnd.Popup.CursorPopupVisible() || wnd.Popup.CursorPopup().Items()->ChildCount() != matches) {
            state.SkipWithError("the popup does not list the matches");
            break;
        }
        pauses += road.Sim.Now() - before;
        ++done;
        road.Sim.Press(QStringLiteral("Esc"));
        TSimRoadBench::Pump();
        state.ResumeTiming();
    }
    state.counters["pauses_ms"] = done ? double(pauses) / double(done) : 0.0;
}

BENCHMARK(BM_CursorPopupFromEndingCharacter)
    ->ArgName("matches")
    ->Arg(2)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace
