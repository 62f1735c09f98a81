// The main road on the simulated desktop: from the ending character typed after an
// abbreviation to the editor holding the phrase, by clipboard and key by key, for
// phrases of 10, 1,000 and 10,000 characters. The simulated desktop pauses on a
// virtual clock, so the time measured leaves out the fixed pauses of the road; they
// are reported apart as "pauses_ms" (virtual milliseconds per insertion).

#include "SimRoadBench.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RoadFromEndingCharacterToPhrase(benchmark::State& state)
{
    const int length = int(state.range(0));
    const bool byKeys = state.range(1) != 0;
    TSimRoadBench road;
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QChar(u'a' + i % 26);
    const QString content = byKeys ? QStringLiteral("{#pasteoptions -method kbk}") + text : text;
    road.Phrase(QStringLiteral("btw"), content)->SetLeftAutoCharsMode(1);
    road.Start();
    TSimDesktop& sim = road.Sim;
    const HWND editor = road.Editor;
    const QString expected = text + QLatin1Char(' ');
    qint64 pauses = 0;
    std::int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        road.TypeAbbreviation(QStringLiteral("btw"));
        const qint64 before = sim.Now();
        state.ResumeTiming();
        sim.Type(QStringLiteral(" "));
        TSimRoadBench::Pump();
        state.PauseTiming();
        if (sim.WindowText(editor) != expected) {
            state.SkipWithError("the editor does not hold the phrase");
            break;
        }
        pauses += sim.Now() - before;
        ++done;
        state.ResumeTiming();
    }
    state.counters["pauses_ms"] = done ? double(pauses) / double(done) : 0.0;
    state.SetItemsProcessed(done * length);
}

BENCHMARK(BM_RoadFromEndingCharacterToPhrase)
    ->ArgNames({"chars", "keys"})
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
