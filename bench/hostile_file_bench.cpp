// Phrase files made to exhaust the memory: an archive of about a megabyte whose document
// inflates to 240 MiB or 1 GiB, opened beside the library as the program opens any phrase
// file; a phrase file whose picture entries inflate so; and copied items on the clipboard
// whose document inflates so, pasted into a folder. Each run reports how long the opening
// took until the file was refused (or read), the resident set's high-water mark during
// it, and the longest time the event loop did not run meanwhile (what a key typed during
// the opening waits at most).

#include "BenchLibrary.h"
#include "MakeLibrary.h"
#include "core/Scrambler.h"
#include "model/FilePassword.h"
#include "model/ItemArchive.h"
#include "model/PhraseArchive.h"
#include "model/VekPhrase.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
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

// Runs Open once per iteration and reports its time, memory and event-loop gaps.
void Measure(benchmark::State& State, const std::function<void()>& Open)
{
    double seconds = 0, peak = 0, added = 0, gap = 0;
    for (auto _ : State) {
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
        Open();
        seconds = clock.elapsed() / 1000.0;
        gap = double(qMax(longest, sinceTick.elapsed()));
        peak = double(PeakRssBytes()) / (1024 * 1024);
        added = double(PeakRssBytes() - before) / (1024 * 1024);
    }
    State.counters["seconds"] = seconds;
    State.counters["peak_MB"] = peak;
    State.counters["added_MB"] = added;
    State.counters["longest_gap_ms"] = gap;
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
    int blocked = 0;
    std::unique_ptr<TVekMainFile> main;
    Measure(State, [&] {
        main = OpenBenchLibrary(docs);
        auto* file = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "shared", QString(), true));
        file->SetLocation(path, VekFileTypes::Local, true);
        blocked = file->BlockReason();
        benchmark::DoNotOptimize(file);
    });
    State.SetLabel(Shape(shape).Name);
    State.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
    State.counters["block_reason"] = blocked;
}

// A phrase file of one phrase whose picture entry is "zeros" (no picture at all) or
// "png_head" (the first bytes of a real 3x2 picture) followed by zeros to its size.
QString HostilePictureFile(int Kind, qint64 Bytes, const QString& Docs)
{
    static QTemporaryDir dir;
    QByteArray document, password, png;
    QString entry, comment;
    {
        auto main = OpenBenchLibrary(Docs);
        auto* p = static_cast<TVekPhrase*>(main->MainFile()->Add(VekDataTypes::Phrase, "pictured", QString(), true));
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        p->SetData(QStringLiteral("with a picture"), QString(), QString(), &image, nullptr, QStringLiteral(".png"),
                   QString(), QString());
        entry = p->GraphicFile();
        const QByteArray saved = main->MainFile()->SaveToArchiveBytes();
        auto zip = TPhraseArchive::OpenBytes(saved, ScramblerKey);
        document = zip->ReadEntry(QStringLiteral("phrases.phr"));
        password = zip->ReadEntry(QStringLiteral("pwd.xml"));
        png = zip->ReadEntry(entry);
        comment = zip->Comment();
    }
    auto zip = TPhraseArchive::Create(ScramblerKey);
    zip->SetComment(comment);
    zip->AddEntry(QStringLiteral("pwd.xml"), password);
    zip->AddEntry(QStringLiteral("phrases.phr"), document);
    const QByteArray head = Kind == 0 ? QByteArray() : png.left(33);
    zip->AddStreamedEntry(entry, [&](QIODevice* d) {
        d->write(head);
        const QByteArray block(1024 * 1024, '\0');
        for (qint64 at = head.size(); at < Bytes; at += block.size())
            d->write(block.constData(), qMin<qint64>(block.size(), Bytes - at));
    });
    const QString path = dir.filePath(QStringLiteral("picture_%1_%2.phr").arg(Kind).arg(Bytes));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(zip->Finish());
    return path;
}

void BM_OpenHostilePicture(benchmark::State& State)
{
    EnsureApp();
    const int kind = int(State.range(0));
    const qint64 bytes = State.range(1) * 1024 * 1024;
    QTemporaryDir home;
    const QString docs = home.filePath(QStringLiteral("Documents"));
    QDir().mkpath(docs);
    const QString path = HostilePictureFile(kind, bytes, home.filePath(QStringLiteral("maker")));
    qint64 kept = 0;
    std::unique_ptr<TVekMainFile> main;
    Measure(State, [&] {
        main = OpenBenchLibrary(docs);
        auto* file = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "shared", QString(), true));
        file->SetLocation(path, VekFileTypes::Local, true);
        if (auto* p = dynamic_cast<TVekPhrase*>(file->FirstChild()))
            kept = p->GraphicBytes().size();
    });
    State.SetLabel(kind == 0 ? "zeros" : "png_head");
    State.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
    State.counters["picture_MB_kept"] = double(kept) / (1024 * 1024);
}

// Copied items whose document has one of the shapes above, pasted into a folder.
void BM_PasteHostileItems(benchmark::State& State)
{
    EnsureApp();
    const int shape = int(State.range(0));
    const qint64 bytes = State.range(1) * 1024 * 1024;
    QByteArray archive;
    {
        QFile f(HostileFile(shape, bytes));
        if (f.open(QIODevice::ReadOnly))
            archive = f.readAll();
    }
    QTemporaryDir home;
    const QString docs = home.filePath(QStringLiteral("Documents"));
    QDir().mkpath(docs);
    auto main = OpenBenchLibrary(docs);
    int added = 0, error = 0;
    Measure(State, [&] {
        const TItemPasteResult r = ReadItemArchive(archive, main->MainFile(), nullptr);
        added = int(r.Added.size());
        error = r.ErrorText;
    });
    State.SetLabel(Shape(shape).Name);
    State.counters["added"] = added;
    State.counters["error_text"] = error;
}

// The yardstick of the refusals above: a real library (make-library's, of a user's shape)
// whose phrase file has about the size of a hostile one, opened the same way.
void BM_OpenRealLibraryOfTheSameSize(benchmark::State& State)
{
    EnsureApp();
    const auto lib = OpenMadeLibrary(State, int(State.range(0)));
    if (!lib)
        return;
    const QString path = lib->Home.filePath(QStringLiteral("real.phr"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(lib->File->SaveToArchiveBytes()) <= 0) {
            State.SkipWithError("the library's archive was not written");
            return;
        }
    }
    const QString docs = lib->Home.filePath(QStringLiteral("Opened"));
    QDir().mkpath(docs);
    int count = 0;
    std::unique_ptr<TVekMainFile> main;
    Measure(State, [&] {
        main = OpenBenchLibrary(docs);
        auto* file = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, "shared", QString(), true));
        file->SetLocation(path, VekFileTypes::Local, true);
        count = file->TotalCount();
    });
    State.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
    State.counters["phrases"] = count;
}

}  // namespace

// Libraries whose files are about as large as the hostile ones of 240 MiB and 1 GiB.
BENCHMARK(BM_OpenRealLibraryOfTheSameSize)->Arg(7000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);
// Shapes 0..3 at 240 MiB and 1 GiB of document.
BENCHMARK(BM_OpenHostilePhraseFile)
    ->ArgsProduct({{0, 1, 2, 3}, {240, 1024}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Picture entries of zeros and of a picture's head and zeros, at 240 MiB and 1 GiB.
BENCHMARK(BM_OpenHostilePicture)
    ->ArgsProduct({{0, 1}, {240, 1024}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteHostileItems)
    ->ArgsProduct({{0, 1, 2, 3}, {240, 1024}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
