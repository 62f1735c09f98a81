// A folder tree of 100,000 plain phrases (about 150 characters each, 100 folders)
// written as phrase XML and read back into a phrase file. Reports seconds per pass and
// the peak memory of a pass against the size of the document.

#include "BenchLibrary.h"
#include "core/Folders.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QBuffer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace {

constexpr int kFolders = 100;
constexpr int kPhrasesPerFolder = 1000;

QString PhraseText(int n)
{
    QString s = QStringLiteral("Dear customer %1, thank you for your message of today. We will reply within two "
                               "working days; please find the documents you asked for attached. Regards, Anna")
                    .arg(n);
    s.resize(150, u'.');
    return s;
}

struct TLibrary {
    TLibrary() : Main(nullptr, QStringLiteral("anna"), QString(), QString())
    {
        File = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("bench"), QString(), false));
    }
    TVekMainFile Main;
    TCustomVekFile* File;
};

std::unique_ptr<TLibrary> BuildLibrary()
{
    auto lib = std::make_unique<TLibrary>();
    lib->Main.BeginUpdate();
    lib->File->SetLoading(true);
    int n = 0;
    for (int f = 0; f < kFolders; ++f) {
        auto folder = static_cast<TCustomVekFolder*>(
            lib->File->Add(VekDataTypes::Folder, QStringLiteral("Folder %1").arg(f), QString(), false));
        for (int p = 0; p < kPhrasesPerFolder; ++p, ++n) {
            auto phrase = static_cast<TVekPhrase*>(
                folder->Add(VekDataTypes::Phrase, QStringLiteral("Reply %1").arg(n), QString(), false));
            phrase->SetDataStream(PhraseText(n), QString(), QString(), nullptr, nullptr, QString(), QString(),
                                  QString());
            phrase->SetAutotext(QStringLiteral(";r%1").arg(n));
        }
    }
    lib->File->SetLoading(false);
    lib->Main.EndUpdate();
    return lib;
}

QByteArray WriteDocument(TCustomVekFile* File)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WritePhraseDocument(File, &buffer, false);
    return bytes;
}

// Peak resident memory of the process; ResetPeak starts a new measurement. The counters
// give what a pass adds at its peak, per byte of the document (the document itself,
// held by the caller, not included).
void BM_WritePhraseTree(benchmark::State& State)
{
    auto lib = BuildLibrary();
    qint64 size = 0;
    double peakOverDoc = 0;
    for (auto _ : State) {
        ResetPeak();
        const qint64 before = CurrentRssBytes();
        const QByteArray doc = WriteDocument(lib->File);
        size = doc.size();
        peakOverDoc = double(PeakRssBytes() - before) / double(size);
        benchmark::DoNotOptimize(doc.constData());
    }
    State.counters["document_MB"] = double(size) / 1e6;
    State.counters["peak_memory_per_document_byte"] = peakOverDoc;
    State.SetBytesProcessed(State.iterations() * size);
}
BENCHMARK(BM_WritePhraseTree)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReadPhraseTree(benchmark::State& State)
{
    QByteArray doc;
    {
        auto lib = BuildLibrary();
        doc = WriteDocument(lib->File);
    }
    double peakOverDoc = 0;
    int items = 0;
    for (auto _ : State) {
        ResetPeak();
        const qint64 before = CurrentRssBytes();
        auto lib = std::make_unique<TLibrary>();
        lib->Main.BeginUpdate();
        lib->File->SetLoading(true);
        ReadPhraseDocument(lib->File, QStringView(reinterpret_cast<const char16_t*>(doc.constData()), doc.size() / 2));
        lib->File->SetLoading(false);
        lib->Main.EndUpdate();
        peakOverDoc = double(PeakRssBytes() - before) / double(doc.size());
        items = lib->File->TotalCount();
        State.PauseTiming();
        lib.reset();
        State.ResumeTiming();
    }
    State.counters["document_MB"] = double(doc.size()) / 1e6;
    State.counters["items"] = items;
    State.counters["peak_memory_per_document_byte"] = peakOverDoc;
    State.SetBytesProcessed(State.iterations() * doc.size());
}
BENCHMARK(BM_ReadPhraseTree)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
