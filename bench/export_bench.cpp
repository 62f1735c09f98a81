// Export of a folder of N phrases (N up to 100,000) to CSV, HTML, XML and a phrase
// archive, written to a file each pass. Reports phrases per second; the complexity fit
// shows whether the time grows linearly.

#include "BenchLibrary.h"
#include "MakeLibrary.h"
#include "core/GenFuncU.h"
#include "exchange/Export.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A host that shows nothing.
class TQuietHost : public IExportHost {
public:
    void TmpEnable(bool) override {}
    void SavingIndicator(bool) override {}
    void SaveShownFrame() override {}
    QString ChooseExportFile(int, const QString&, const QString&, const QString&) override { return {}; }
    void ShowWait(int) override {}
    void HideWait() override {}
    void Error(const QString& Message, int) override { fprintf(stderr, "%s\n", qPrintable(Message)); }
    void PasswordKeptNotice() override {}
    void Log(const QString&, int) override {}
};

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "export_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void RunExport(benchmark::State& State, TExportKind Kind, const char* Ext)
{
    App();
    TVekMainFile main(nullptr, GetWindowsUserName(), QString(), QString());
    auto* file = static_cast<TCustomVekFolder*>(main.Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
    auto* folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("Export"), QString(), true));
    const int n = int(State.range(0));
    main.BeginUpdate();
    for (int i = 0; i < n; ++i) {
        auto* p = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, QStringLiteral("Phrase %1").arg(i), QString(), true));
        p->SetAutotext(QStringLiteral("ab%1").arg(i));
        p->SetData(QStringLiteral("Text of phrase %1 with \"quotes\", <tags> & two\r\nlines").arg(i), QString(), QString(),
                   nullptr, nullptr, QString(), QString(), QString());
    }
    main.EndUpdate();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("export.") + QLatin1String(Ext));
    TQuietHost host;
    TExporter exporter(main, host);
    for (auto _ : State)
        if (!exporter.ExportToFile(Kind, folder, target))
            State.SkipWithError("export failed");
    State.SetItemsProcessed(State.iterations() * n);
    State.SetComplexityN(n);
}

void BM_ExportCsv(benchmark::State& State) { RunExport(State, TExportKind::Csv, "csv"); }
void BM_ExportHtml(benchmark::State& State) { RunExport(State, TExportKind::Html, "html"); }
void BM_ExportXml(benchmark::State& State) { RunExport(State, TExportKind::Xml, "xml"); }
void BM_ExportArchive(benchmark::State& State) { RunExport(State, TExportKind::Archive, "phr"); }

// The same exports of a whole library of a user's shape (letter abbreviations, folders
// in folders), opened from the document make-library wrote.
void RunLibraryExport(benchmark::State& State, TExportKind Kind, const char* Ext)
{
    App();
    const int n = int(State.range(0));
    const auto lib = OpenMadeLibrary(State, n);
    if (!lib)
        return;
    TCustomVekFile* file = lib->File;
    const QString target = lib->Home.filePath(QStringLiteral("export.") + QLatin1String(Ext));
    TQuietHost host;
    TExporter exporter(*lib->Main, host);
    for (auto _ : State)
        if (!exporter.ExportToFile(Kind, file, target))
            State.SkipWithError("export failed");
    State.counters["phrases"] = file->TotalCount();
    State.SetItemsProcessed(State.iterations() * n);
    State.SetComplexityN(n);
}

void BM_ExportHtmlOfALibrary(benchmark::State& State) { RunLibraryExport(State, TExportKind::Html, "html"); }
void BM_ExportCsvOfALibrary(benchmark::State& State) { RunLibraryExport(State, TExportKind::Csv, "csv"); }

} // namespace

BENCHMARK(BM_ExportHtmlOfALibrary)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportCsvOfALibrary)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportCsv)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportHtml)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportXml)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ExportArchive)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
