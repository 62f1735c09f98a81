// Loading and freeing folder trees of two extreme shapes: chains of folders as deep
// as a phrase file may nest them, and one folder holding every item. Both must stay
// linear in the number of items: the counters report items per CPU second for 25,000
// to 100,000 folders, so equal rates across the sizes mean linear time.

#include "core/Folders.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

// CPU seconds of this thread: the rates stay true on a busy machine.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TLibrary {
    TLibrary() : Main(nullptr, QStringLiteral("anna"), QString(), QString())
    {
        File = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("bench"), QString(), false));
    }
    TVekMainFile Main;
    TCustomVekFile* File;
};

// Folders in chains of ChainDepth levels (1: all of them side by side).
QByteArray TreeDocument(int Folders, int ChainDepth)
{
    TLibrary lib;
    lib.Main.BeginUpdate();
    lib.File->SetLoading(true);
    TCustomVekFolder* parent = lib.File;
    for (int i = 0; i < Folders; ++i) {
        if (i % ChainDepth == 0)
            parent = lib.File;
        parent = static_cast<TCustomVekFolder*>(
            parent->Add(VekDataTypes::Folder, QStringLiteral("F%1").arg(i), QString(), false));
    }
    lib.File->SetLoading(false);
    lib.Main.EndUpdate();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WritePhraseDocument(lib.File, &buffer, false);
    return bytes;
}

void LoadAndFree(benchmark::State& State, int ChainDepth)
{
    const int folders = int(State.range(0));
    const QByteArray doc = TreeDocument(folders, ChainDepth);
    const QStringView text(reinterpret_cast<const char16_t*>(doc.constData()), doc.size() / 2);
    double loadSeconds = 0, freeSeconds = 0;
    int items = 0;
    for (auto _ : State) {
        double t = CpuSeconds();
        auto lib = std::make_unique<TLibrary>();
        lib->Main.BeginUpdate();
        lib->File->SetLoading(true);
        ReadPhraseDocument(lib->File, text);
        lib->File->SetLoading(false);
        lib->Main.EndUpdate();
        loadSeconds += CpuSeconds() - t;
        items = lib->File->TotalCount();
        t = CpuSeconds();
        lib.reset();
        freeSeconds += CpuSeconds() - t;
    }
    if (items != folders)
        State.SkipWithError("the document did not load whole");
    const double n = double(State.iterations()) * items;
    State.counters["items"] = items;
    State.counters["load_items_per_s"] = n / loadSeconds;
    State.counters["free_items_per_s"] = n / freeSeconds;
}

void BM_LoadFreeDeepChains(benchmark::State& State)
{
    LoadAndFree(State, MaxFolderDepth);
}
BENCHMARK(BM_LoadFreeDeepChains)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_LoadFreeSiblings(benchmark::State& State)
{
    LoadAndFree(State, 1);
}
BENCHMARK(BM_LoadFreeSiblings)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
