// Phrase files at 100,000 plain phrases (about 150 characters each, 100 folders):
// saving the library, opening it to a usable index, and the autotext lookups of one
// typed character through the main file's index. Peak memory is the resident set's
// high-water mark of the benchmark's own run (reset before each run).

#include "BenchLibrary.h"
#include "core/Folders.h"
#include "core/Scrambler.h"
#include "model/PhraseArchive.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace {

constexpr int kPhrases = 100000;
constexpr int kFolders = 100;

QString PhraseText(int i)
{
    QString t = QStringLiteral("Dear customer %1, thank you for your message. We have received your request and "
                               "will answer within two working days. Kind regards, Support")
                    .arg(i);
    return t.left(150);
}

// A temporary home holding a saved library of kPhrases phrases.
struct SavedLibrary {
    QTemporaryDir Dir;
    QString Docs;
    SavedLibrary()
    {
        EnsureApp();
        TFolderSet f = Folders();
        f.DataFolder = Dir.path() + QStringLiteral("/data/");
        f.DocumentsFolder = Dir.path() + QStringLiteral("/docs/");
        f.TempFolder = Dir.path() + QStringLiteral("/tmp/");
        SetFolders(f);
        Docs = f.DocumentsFolder;
        TVekMainFile main(nullptr, QStringLiteral("bench"), QString(), QString());
        main.SetDocumentsPath(Docs);
        main.LoadFromXML(QString());
        Fill(main);
        main.AcceptChanges(false, false);
    }
    static void Fill(TVekMainFile& main)
    {
        TCustomVekFile* file = main.MainFile();
        main.BeginUpdate();
        QList<TCustomVekFolder*> folders;
        for (int i = 0; i < kFolders; ++i)
            folders.append(static_cast<TCustomVekFolder*>(
                file->Add(VekDataTypes::Folder, QStringLiteral("Folder %1").arg(i), QString(), true)));
        for (int i = 0; i < kPhrases; ++i) {
            auto p = static_cast<TVekPhrase*>(
                folders[i % kFolders]->Add(VekDataTypes::Phrase, QStringLiteral("Phrase %1").arg(i), QString(), true));
            p->SetDataStream(PhraseText(i), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            p->SetAutotext(QStringLiteral("ab%1").arg(i, 5, 36, QLatin1Char('0')));
        }
        main.EndUpdate();
    }
};

SavedLibrary& Library()
{
    static SavedLibrary lib;
    return lib;
}

void BM_OpenPhraseFileToUsableIndex(benchmark::State& state)
{
    SavedLibrary& lib = Library();
    double peak = 0;
    std::unique_ptr<TVekMainFile> main;
    for (auto _ : state) {
        state.PauseTiming(); // freeing the last library is not part of opening it
        main.reset();
        ResetPeak();
        state.ResumeTiming();
        main = std::make_unique<TVekMainFile>(nullptr, QStringLiteral("bench"), QString(), QString());
        main->SetDocumentsPath(lib.Docs);
        main->LoadFromXML(QString());
        if (!main->Find(QStringLiteral("ab00001")))
            state.SkipWithError("the index does not answer");
        peak = double(PeakRssBytes());
    }
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    const QString path = lib.Docs + QStringLiteral("phrases.phr");
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    if (auto zip = TPhraseArchive::OpenFile(path, ScramblerKey))
        state.counters["document_MB"] =
            double(zip->ReadEntry(QStringLiteral("phrases.phr")).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenPhraseFileToUsableIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavePhraseFile(benchmark::State& state)
{
    SavedLibrary& lib = Library();
    TVekMainFile main(nullptr, QStringLiteral("bench"), QString(), QString());
    main.SetDocumentsPath(lib.Docs);
    main.LoadFromXML(QString());
    TCustomVekFile* file = main.MainFile();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        file->SetModified(true);
        ResetPeak();
        state.ResumeTiming();
        if (!main.AcceptChanges(false, false))
            state.SkipWithError("the save failed");
        peak = double(PeakRssBytes());
    }
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}
BENCHMARK(BM_SavePhraseFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// One typed character: every ending of a 32-character buffer, then every ending that
// stops before the last character (63 exact lookups), and the refine walk.
void BM_AutotextLookupOfOneTypedCharacter(benchmark::State& state)
{
    EnsureApp();
    TVekMainFile main(nullptr, QStringLiteral("bench"), QString(), QString());
    auto file = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, QStringLiteral("f"), QString(), true));
    SavedLibrary::Fill(main);
    Q_UNUSED(file);
    const QString buffer = QStringLiteral("please reply to the note ab0001x").right(32);
    QList<const TStringData*> found;
    for (auto _ : state) {
        found.clear();
        for (int len = buffer.size(); len >= 1; --len)
            main.FindAutotextValue(buffer.right(len), &found, false, false, 0);
        for (int len = buffer.size() - 1; len >= 1; --len)
            main.FindAutotextValue(buffer.left(buffer.size() - 1).right(len), &found, false, false, 0);
        main.FindAutotextValue(buffer.right(1), &found, false, true, 1);
        benchmark::DoNotOptimize(found.size());
    }
    state.counters["found"] = double(found.size());
}
BENCHMARK(BM_AutotextLookupOfOneTypedCharacter)->Unit(benchmark::kMicrosecond);

} // namespace
