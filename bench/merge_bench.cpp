// Saving a 100,000-phrase file that another user changed meanwhile: the save reads the
// stored version, merges its 100 differences (50 changed phrases, 50 new ones) into the
// tree and writes the result. "max_stall_ms" is the longest time the event loop of the
// saving thread went without running a 5 ms timer during the save.

#include "BenchLibrary.h"
#include "core/Folders.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPhrases = 100000;
constexpr int kFolders = 100;

TVekPhrase* PhraseAt(TCustomVekFile* File, int Folder, int Index)
{
    auto* f = static_cast<TCustomVekFolder*>(File->FirstChild());
    for (int i = 0; i < Folder && f; ++i)
        f = static_cast<TCustomVekFolder*>(f->NextData());
    TCustomVekData* p = f ? f->FirstChild() : nullptr;
    for (int i = 0; i < Index && p; ++i)
        p = p->NextData();
    return static_cast<TVekPhrase*>(p);
}

void SetText(TVekPhrase* P, const QString& Text)
{
    P->SetDataStream(Text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
}

// The stored file as it was first written (V0) and after the other user's save (V1).
struct Versions {
    QTemporaryDir Dir;
    QString Docs, Path;
    QByteArray V0, V1;
    Versions()
    {
        EnsureApp();
        TFolderSet f = Folders();
        f.DataFolder = Dir.path() + QStringLiteral("/data/");
        f.DocumentsFolder = Dir.path() + QStringLiteral("/docs/");
        f.TempFolder = Dir.path() + QStringLiteral("/tmp/");
        SetFolders(f);
        Docs = f.DocumentsFolder;
        Path = Docs + QStringLiteral("phrases.phr");
        {
            auto main = OpenBenchLibrary(Docs);
            TCustomVekFile* file = main->MainFile();
            main->BeginUpdate();
            QList<TCustomVekFolder*> folders;
            for (int i = 0; i < kFolders; ++i)
                folders.append(static_cast<TCustomVekFolder*>(
                    file->Add(VekDataTypes::Folder, QStringLiteral("Folder %1").arg(i), QString(), true)));
            for (int i = 0; i < kPhrases; ++i) {
                auto p = static_cast<TVekPhrase*>(folders[i % kFolders]->Add(
                    VekDataTypes::Phrase, QStringLiteral("Phrase %1").arg(i), QString(), true));
                SetText(p, QStringLiteral("Text of phrase %1, as the team wrote it").arg(i));
                p->SetAutotext(QStringLiteral("ab%1").arg(i, 5, 36, QLatin1Char('0')));
            }
            main->EndUpdate();
            main->AcceptChanges(false, false);
        }
        V0 = Read();
        {
            auto other = OpenBenchLibrary(Docs);
            TCustomVekFile* file = other->MainFile();
            for (int i = 0; i < 50; ++i) {
                SetText(PhraseAt(file, i, 3), QStringLiteral("changed by the other user %1").arg(i));
                auto p = static_cast<TVekPhrase*>(static_cast<TCustomVekFolder*>(PhraseAt(file, i, 0)->ParentData())
                                                      ->Add(VekDataTypes::Phrase, QStringLiteral("new %1").arg(i),
                                                            QString(), true));
                SetText(p, QStringLiteral("new phrase %1").arg(i));
            }
            other->AcceptChanges(false, false);
        }
        V1 = Read();
    }
    QByteArray Read() const
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Store(const QByteArray& Bytes) const
    {
        QFile f(Path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(Bytes);
    }
};

void BM_SaveMergingTheOtherUsersChanges(benchmark::State& state)
{
    static Versions versions;
    RememberedMergeAction() = maMerge;
    double maxStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        versions.Store(versions.V0);
        auto main = OpenBenchLibrary(versions.Docs);
        TCustomVekFile* file = main->MainFile();
        SetText(PhraseAt(file, 99, 5), QStringLiteral("own change"));
        versions.Store(versions.V1);
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.restart());
        });
        tick.start();
        sinceTick.start();
        state.ResumeTiming();

        const bool saved = file->AcceptChanges(false, false);

        state.PauseTiming();
        stall = std::max(stall, sinceTick.elapsed());
        maxStall = std::max(maxStall, double(stall));
        if (!saved || !PhraseAt(file, 0, 3) || PhraseAt(file, 0, 3)->GetPlainText(false) != "changed by the other user 0")
            state.SkipWithError("the other user's changes did not arrive");
        main.reset();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = maxStall;
    RememberedMergeAction() = maAsk;
}
BENCHMARK(BM_SaveMergingTheOtherUsersChanges)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
