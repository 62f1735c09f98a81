// The phrase manager's tree: a library of 100,000 phrases in 100 folders shown in the
// tree (model build through the loading bracket and the first paint of the window),
// expanding a folder of 10,000 phrases, and building the library without and with the
// tree attached (a load should cost no more with the manager open).

#include "BenchApp.h"

#include "app/PhraseTreeModel.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QTreeView>
#include <benchmark/benchmark.h>

namespace {

// Folders x Phrases items in one phrase file, added inside the loading bracket.
void Fill(TVekMainFile& Main, int Folders, int Phrases)
{
    Main.BeginUpdate();
    auto* file = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
    for (int f = 0; f < Folders; ++f) {
        auto* folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("folder %1").arg(f), QString(), true));
        for (int p = 0; p < Phrases; ++p)
            folder->Add(VekDataTypes::Phrase, QStringLiteral("phrase %1").arg(p), QString(), true);
    }
    Main.EndUpdate();
}

void BM_LoadWithoutTree(benchmark::State& State)
{
    for (auto _ : State) {
        TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
        Fill(main, 100, 1000);
    }
}
BENCHMARK(BM_LoadWithoutTree)->Unit(benchmark::kMillisecond);

void BM_LoadWithTreeAndFirstPaint(benchmark::State& State)
{
    BenchApp();
    for (auto _ : State) {
        TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
        TPhraseTreeModel model;
        model.SetMainFile(&main);
        QTreeView view;
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.resize(400, 600);
        Fill(main, 100, 1000);
        view.expand(model.index(0, 0));
        view.grab();
        State.PauseTiming();
        model.SetMainFile(nullptr);
        State.ResumeTiming();
    }
}
BENCHMARK(BM_LoadWithTreeAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ExpandFolderOf10000(benchmark::State& State)
{
    BenchApp();
    TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
    TPhraseTreeModel model;
    model.SetMainFile(&main);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(400, 600);
    Fill(main, 10, 10000);
    const QModelIndex file = model.index(0, 0);
    view.expand(file);
    const QModelIndex folder = model.index(0, 0, file);
    for (auto _ : State) {
        view.expand(folder);
        view.grab();
        State.PauseTiming();
        view.collapse(folder);
        State.ResumeTiming();
    }
    model.SetMainFile(nullptr);
}
BENCHMARK(BM_ExpandFolderOf10000)->Unit(benchmark::kMillisecond);

} // namespace
