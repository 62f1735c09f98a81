// The main road on the simulated desktop: from the ending character typed after an
// abbreviation to the editor holding the phrase, by clipboard and key by key, for
// phrases of 10, 1,000 and 10,000 characters. The simulated desktop pauses on a
// virtual clock, so the time measured leaves out the fixed pauses of the road; they
// are reported apart as "pauses_ms" (virtual milliseconds per insertion).

#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "macros/MacroText.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "road_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

void Pump()
{
    for (int i = 0; i < 4; ++i)
        ProcessPendingMessages();
}

void BM_RoadFromEndingCharacterToPhrase(benchmark::State& state)
{
    EnsureApp();
    RegisterTextMacroRoutines();
    const int length = int(state.range(0));
    const bool byKeys = state.range(1) != 0;
    TSimDesktop sim;
    sim.Install();
    HKEngine().Clear();
    SetHookThreadId(0);
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    TVekMainFile main(nullptr, QStringLiteral("bench"), QString(), QString());
    auto* file = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, "file", QString(), false));
    auto* phrase = static_cast<TVekPhrase*>(file->Add(VekDataTypes::Phrase, "btw", QString(), true));
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QChar(u'a' + i % 26);
    const QString content = byKeys ? QStringLiteral("{#pasteoptions -method kbk}") + text : text;
    phrase->SetData(content, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    phrase->SetLeftAutoCharsMode(1);
    phrase->SetAutotext(QStringLiteral("btw"));

    auto wnd = std::make_unique<TvekMWnd4>();
    wnd->PhraseData = &main;
    wnd->StartHook();
    Pump();
    const HWND editor = sim.CreateWindow(QStringLiteral("Editor"));
    Pump();
    const QString expected = text + QLatin1Char(' ');
    qint64 pauses = 0;
    std::int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim.SetWindowText(editor, QString());
        sim.Press(QStringLiteral("Ctrl+Backspace")); // an empty typing buffer
        for (QChar c : QStringLiteral("btw")) {
            sim.Type(c);
            Pump();
        }
        const qint64 before = sim.Now();
        state.ResumeTiming();
        sim.Type(QStringLiteral(" "));
        Pump();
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
    wnd->StopHook();
    Pump();
    wnd->PhraseData = nullptr;
    wnd.reset();
    HKEngine().Clear();
    SetHookThreadId(0);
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
