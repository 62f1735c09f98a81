// Removing duplicate phrases from a library of 100,000 phrases in 100 folders, one in
// ten a copy of an earlier phrase: the search of an import over the whole library, and
// the merge of equal phrases inside each folder.

#include "app/Duplicates.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPhrases = 100000;
constexpr int kFolders = 100;

struct TLibrary {
    std::unique_ptr<TVekMainFile> Main;
    TCustomVekFile* File = nullptr;
    TCustomVekFolder* Import = nullptr;
};

TLibrary Build()
{
    TLibrary l;
    l.Main = std::make_unique<TVekMainFile>(nullptr, QStringLiteral("bench"), QString(), QString());
    l.File = static_cast<TCustomVekFile*>(l.Main->Add(VekDataTypes::PhraseFile, QStringLiteral("file"), {}, false));
    l.Main->BeginUpdate();
    const int perFolder = kPhrases / kFolders;
    for (int f = 0; f < kFolders; ++f) {
        auto* folder = static_cast<TCustomVekFolder*>(
            l.File->Add(VekDataTypes::Folder, QStringLiteral("folder %1").arg(f), {}, true));
        if (f == kFolders - 1)
            l.Import = folder;
        for (int i = 0; i < perFolder; ++i) {
            const int n = f * perFolder + i;
            // Every tenth phrase repeats the text of a phrase of the first folders.
            const int text = n % 10 == 9 ? n % 1000 : n;
            auto* p = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, QStringLiteral("p%1").arg(n), {}, true));
            p->SetData(QStringLiteral("Phrase text number %1 with some words").arg(text), {}, {}, nullptr, nullptr, {},
                       {}, {});
            p->SetAutotext(QStringLiteral("a%1").arg(n));
        }
    }
    l.Main->EndUpdate();
    return l;
}

// Times Run on a fresh library per iteration; the library is built and freed untimed.
template <typename F>
void OnFreshLibrary(benchmark::State& State, F Run)
{
    for (auto _ : State) {
        State.PauseTiming();
        TLibrary l = Build();
        State.ResumeTiming();
        TDuplicateRemover r;
        Run(l, r);
        benchmark::DoNotOptimize(r.DuplicatesDeleted);
        State.PauseTiming();
        State.counters["deleted"] = r.DuplicatesDeleted;
        l.Main.reset();
        State.ResumeTiming();
    }
}

void BM_DeleteDuplicatesOfAnImport(benchmark::State& State)
{
    OnFreshLibrary(State, [](TLibrary& L, TDuplicateRemover& R) {
        R.DeleteDuplicates(L.Import, L.Import, nullptr, true, false, false);
    });
}
BENCHMARK(BM_DeleteDuplicatesOfAnImport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DeleteDuplicatesWholeLibrary(benchmark::State& State)
{
    OnFreshLibrary(State, [](TLibrary& L, TDuplicateRemover& R) {
        R.DeleteDuplicates(L.File, nullptr, L.File, true, false, false);
    });
}
BENCHMARK(BM_DeleteDuplicatesWholeLibrary)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MergeDuplicatesPerFolder(benchmark::State& State)
{
    OnFreshLibrary(State, [](TLibrary& L, TDuplicateRemover& R) { R.MergeDuplicates(L.File, true); });
}
BENCHMARK(BM_MergeDuplicatesPerFolder)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
