// Phrase files made to exhaust the memory: an archive of about a megabyte whose document
// inflates to 240 MiB or 1 GiB, opened beside the library as the program opens any phrase
// file. Each run reports how long the opening took until the file was refused (or read),
// the resident set's high-water mark during it, and the longest time the event loop did
// not run meanwhile (what a key typed during the opening waits at most).

#include "BenchLibrary.h"
#include "core/Scrambler.h"
#include "model/FilePassword.h"
#include "model/PhraseArchive.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <map>

namespace {

QByteArray Utf16(const QString& Text) { return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2); }

const QString kHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");

// The documents: what they begin with and what then repeats to their size.
struct TShape {
    const char* Name;
    QByteArray Prefix, Filler;
};

const TShape& Shape(int Index)
{
    static const TShape shapes[] = {
        {"zeros", QByteArray(), QByteArray(1, '\0')},
        {"another_document", QByteArray("\xFF\xFE", 2) + Utf16(kHead + QStringLiteral("<html>\r\n")),
         Utf16(QStringLiteral("<p>x</p>\r\n"))},
        {"one_endless_value",
         QByteArray("\xFF\xFE", 2) +
             Utf16(kHead + QStringLiteral("<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n<phrase>\r\n<text>")),
         Utf16(QStringLiteral("QUFBQUFBQUFBQUFB\r\n"))},
        {"endless_empty_elements",
         QByteArray("\xFF\xFE", 2) + Utf16(kHead + QStringLiteral("<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n")),
         Utf16(QStringLiteral("<x>y</x>\r\n"))},
    };
    return shapes[Index];
}

// The archive of a shape at a size, made once per process in its own folder.
QString HostileFile(int ShapeIndex, qint64 Bytes)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, qint64>, QString> made;
    const auto key = std::make_pair(ShapeIndex, Bytes);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    const TShape& shape = Shape(ShapeIndex);
    auto zip = TPhraseArchive::Create(ScramblerKey);
    zip->SetComment(QStringLiteral("2.6.0"));
    SavePasswordEntry(*zip, QString(), false, false);
    zip->AddStreamedEntry(QStringLiteral("phrases.phr"), [&](QIODevice* d) {
        d->write(shape.Prefix);
        const QByteArray block = shape.Filler.repeated(1024 * 1024 / shape.Filler.size());
        qint64 at = shape.Prefix.size();
        while (at < Bytes) {
            const qint64 n = qMin<qint64>(block.size(), Bytes - at);
            d->write(block.constData(), n);
            at += n;
        }
    });
    const QString path = dir.filePath(QStringLiteral("%1_%2.phr").arg(QLatin1String(shape.Name)).arg(Bytes));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(zip->Finish());
    made[key] = path;
    return path;
}

void BM_OpenHostilePhraseFile(benchmark::State& State)
{
    EnsureApp();
    const int shape = int(State.range(0));
    const qint64 bytes = State.range(1) * 1024 * 1024;
    const QString path = HostileFile(shape, bytes);
    QTemporaryDir home;
    const QString docs = home.filePath(QStringLiteral("Documents"));
    QDir().mkpath(docs);
    double seconds = 0, peak = 0, added = 0, gap = 0;
    int blocked = 0;
    for (auto _ : State) {
        auto main = OpenBenchLibrary(docs);
        ResetPeak();
        const qint64 before = CurrentRssBytes();
        QElapsedTimer clock, sinceTick;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = qMax(longest, sinceTick.restart());
        });
        tick.start();
        clock.start();
        sinceTick.start();
        auto* file = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "shared", QString(), true));
        file->SetLocation(path, VekFileTypes::Local, true);
        seconds = clock.elapsed() / 1000.0;
        gap = double(qMax(longest, sinceTick.elapsed()));
        peak = double(PeakRssBytes()) / (1024 * 1024);
        added = double(PeakRssBytes() - before) / (1024 * 1024);
        blocked = file->BlockReason();
        benchmark::DoNotOptimize(file);
    }
    State.SetLabel(Shape(shape).Name);
    State.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
    State.counters["seconds"] = seconds;
    State.counters["peak_MB"] = peak;
    State.counters["added_MB"] = added;
    State.counters["longest_gap_ms"] = gap;
    State.counters["block_reason"] = blocked;
}

}  // namespace

// Shapes 0..3 at 240 MiB and 1 GiB of document.
BENCHMARK(BM_OpenHostilePhraseFile)
    ->ArgsProduct({{0, 1, 2, 3}, {240, 1024}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
