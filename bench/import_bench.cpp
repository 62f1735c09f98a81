// Import of other tools' files through the dispatcher, into a fresh library each pass:
// a hotstring script of N lines and an XML item file of N items (N up to 100,000).
// Reports items per second; the complexity fit shows whether the time grows linearly.

#include "BenchLibrary.h"
#include "MakeLibrary.h"
#include "core/VekXMLParser.h"
#include "exchange/ImportDispatcher.h"
#include "exchange/ImportHost.h"
#include "model/VekFolder.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// A host that shows nothing and answers No.
class TQuietHost : public IImportHost {
public:
    void TmpEnable(bool) override {}
    void ShowWait(int, int, bool) override {}
    void SetProgress(int) override {}
    void HideWait() override {}
    bool Question(int, const QStringList&, int) override { return false; }
    void Warning(int, const QStringList&, int) override {}
    void Error(const QString& Message, int) override { fprintf(stderr, "%s\n", qPrintable(Message)); }
    void Balloon(int, int, int) override {}
    void SelectNode(TCustomVekData*) override {}
    void NodeBubble(TCustomVekData*, int) override {}
    void ShowReport(const TImportReport&) override {}
    void OpenDownloadPage() override {}
    QString ChooseFile(int, const QString&, int, const QString&) override { return {}; }
    void Log(const QString&, int) override {}
};

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "import_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QString WriteFixture(QTemporaryDir& Dir, const QString& Name, const QByteArray& Bytes)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Bytes);
    return path;
}

void RunImport(benchmark::State& State, const QString& Name, const QByteArray& Bytes)
{
    App();
    QTemporaryDir dir;
    const QString path = WriteFixture(dir, Name, Bytes);
    TQuietHost host;
    int imported = 0;
    std::optional<TVekMainFile> main;
    for (auto _ : State) {
        // A fresh library each pass; the old one's teardown is not the import.
        State.PauseTiming();
        main.reset();
        main.emplace(nullptr, QStringLiteral("bench"), QString(), QString());
        auto* file = static_cast<TCustomVekFolder*>(main->Add(VekDataTypes::PhraseFile, QStringLiteral("f"), {}, false));
        State.ResumeTiming();
        TImportDispatcher dispatcher(*main, host);
        TCustomVekFolder* f = dispatcher.DoImport(path, file, nullptr, {}, true, false, false);
        imported = f ? f->TotalCount() : 0;
    }
    State.counters["items"] = imported;
    State.SetItemsProcessed(State.iterations() * State.range(0));
    State.SetComplexityN(State.range(0));
}

void BM_HotstringScript(benchmark::State& State)
{
    QByteArray script;
    for (int i = 0; i < State.range(0); ++i)
        script += "::ab" + QByteArray::number(i) + "::Kind regards, Anna Berger " + QByteArray::number(i) + " ; note\r\n";
    RunImport(State, QStringLiteral("big.ahk"), script);
}
BENCHMARK(BM_HotstringScript)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ItemXmlFile(benchmark::State& State)
{
    QByteArray gtx = "<?xml version=\"1.0\"?>\r\n<GhostTyper>\r\n<Folder><Caption>All</Caption>\r\n";
    for (int i = 0; i < State.range(0); ++i)
        gtx += "<ItemText><Caption>Reply " + QByteArray::number(i) + "</Caption><Abbreviation>r" + QByteArray::number(i)
             + "</Abbreviation><Content>Dear customer, {$date dd.mm.yyyy} &amp; {$key ctrl+c}</Content></ItemText>\r\n";
    gtx += "</Folder>\r\n</GhostTyper>\r\n";
    RunImport(State, QStringLiteral("big.gtx"), gtx);
}
BENCHMARK(BM_ItemXmlFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The same item file written from a library of a user's shape (make-library's: letter
// abbreviations, folders in folders, texts of several lines).
void AppendItemXml(QByteArray& Out, const TCustomVekFolder* Folder)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (c->IsFolder()) {
            Out += "<Folder><Caption>" + XMLEscapeText(c->Description()).toUtf8() + "</Caption>\r\n";
            AppendItemXml(Out, static_cast<const TCustomVekFolder*>(c));
            Out += "</Folder>\r\n";
        } else if (auto* p = dynamic_cast<TCustomVekPhrase*>(c)) {
            Out += "<ItemText><Caption>" + XMLEscapeText(p->Description()).toUtf8() + "</Caption><Abbreviation>" +
                   XMLEscapeText(p->Autotext()).toUtf8() + "</Abbreviation><Content>" +
                   XMLEscapeText(p->AsText()).toUtf8() + "</Content></ItemText>\r\n";
        }
    }
}

void BM_ItemXmlFileOfALibrary(benchmark::State& State)
{
    App();
    QByteArray gtx = "<?xml version=\"1.0\"?>\r\n<GhostTyper>\r\n";
    if (const auto lib = OpenMadeLibrary(State, int(State.range(0))))
        AppendItemXml(gtx, lib->File);
    else
        return;
    gtx += "</GhostTyper>\r\n";
    RunImport(State, QStringLiteral("library.gtx"), gtx);
}
BENCHMARK(BM_ItemXmlFileOfALibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
