// Libraries of 10,000, 100,000 and 1,000,000 plain phrases (about 150 characters each,
// 100 folders) opened and saved, each beside libzip's own work on the same archive in
// the same run: reading and inflating its document (open), deflating and writing it
// (save). Counters: the ratio to that baseline (summed over the runs, and of the fastest
// run of each), the memory the open library keeps (steady), the high-water mark while
// opening above the memory before it (peak) and their ratio, and what one phrase keeps
// in all, its text as the phrase keeps it, and what it keeps beyond that text: in resident
// memory (right after the opening, as the running program holds it, and after a trim of
// the allocator's free room), and in heap blocks in use (the difference is room the allocator
// holds between them); and the page faults of an open per 1,000 phrases
// (each first touch of a fresh page is one, and on a virtual machine they cost much).
// BM_OpenInFreshProcess opens the same libraries in a process of its own each time, as the
// program opens its library when it starts: on a fresh heap, not on the room an earlier
// library left. BM_OpenMadeLibraryInFreshProcess does so with make-library's libraries of
// a user's shape, and also gives what a phrase keeps beyond its text in that process right
// after the opening, as the running program holds it (whatever the opening gives back by
// itself, nothing more): resident memory, and heap blocks in use.

#include "BenchLibrary.h"
#include "MakeLibrary.h"
#include "core/Folders.h"
#include "model/DetachedFolders.h"
#include "core/Scrambler.h"
#include "input/AutotextMatch.h"
#include "model/PhraseArchive.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <sys/resource.h>
#include <memory>
#include <unistd.h>
#include <cstdio>
#include <vector>
#include <zip.h>

namespace {

constexpr int kFolders = 100;

// Memory in use now, from which the high-water mark starts again.
double SettledResident()
{
    ResetPeak();
    return double(CurrentRssBytes());
}

QString PhraseText(int i)
{
    QString t = QStringLiteral("Dear customer %1, thank you for your message. We have received your request and "
                               "will answer within two working days. Kind regards, Support")
                    .arg(i);
    return t.left(150);
}

// What the texts of N phrases take on the heap by themselves, kept as a phrase keeps its
// text (the field itself, inside the phrase, is not counted).
double TextBytesPerPhrase()
{
    constexpr int n = 20000;
    std::vector<TPhraseText> texts;
    texts.reserve(n);
    const size_t reserved = mallinfo2().uordblks;
    for (int i = 0; i < n; ++i)
        texts.push_back(TPhraseText(PhraseText(i)));
    return double(mallinfo2().uordblks - reserved) / n;
}

// Minor page faults of the whole process (every thread) so far.
double PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

double Seconds(const std::function<void()>& Work)
{
    const auto t0 = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time of the calling thread so far: beside the seconds of an opening it
// tells whether the thread that builds the items is the one the opening waits for, and
// it counts less of what other programs on a busy machine do.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A saved library of N phrases in a temporary home of its own: plain phrases of the text
// above, or (Made) make-library's library of a user's shape.
struct SavedLibrary {
    QTemporaryDir Dir;
    QString Docs;
    QString Path;
    // What a phrase's text takes as the phrase keeps it (Made only), and a word that
    // matches an abbreviation of the library.
    double TextBytesPerPhrase = 0;
    QString Typed = QStringLiteral("see ab00001 ");
    QString Error;
    explicit SavedLibrary(int N, bool Made = false)
    {
        EnsureApp();
        // QUILLET_BENCH_KEEP keeps the libraries for a profiler's runs after the benchmark.
        Dir.setAutoRemove(!qEnvironmentVariableIsSet("QUILLET_BENCH_KEEP"));
        Docs = Dir.path() + QStringLiteral("/docs/");
        Path = Docs + QStringLiteral("phrases.phr");
        TFolderSet f = Folders();
        f.DataFolder = Dir.path() + QStringLiteral("/data/");
        f.DocumentsFolder = Docs;
        f.TempFolder = Dir.path() + QStringLiteral("/tmp/");
        SetFolders(f);
        if (Made) {
            WriteMade(N);
            return;
        }
        TVekMainFile main(nullptr, QStringLiteral("bench"), QString(), QString());
        main.SetDocumentsPath(Docs);
        main.LoadFromXML(QString());
        TCustomVekFile* file = main.MainFile();
        main.BeginUpdate();
        std::vector<TCustomVekFolder*> folders;
        for (int i = 0; i < kFolders; ++i)
            folders.push_back(static_cast<TCustomVekFolder*>(
                file->Add(VekDataTypes::Folder, QStringLiteral("Folder %1").arg(i), QString(), true)));
        for (int i = 0; i < N; ++i) {
            auto p = static_cast<TVekPhrase*>(
                folders[size_t(i % kFolders)]->Add(VekDataTypes::Phrase, QStringLiteral("Phrase %1").arg(i), QString(), true));
            p->SetDataStream(PhraseText(i), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            p->SetAutotext(QStringLiteral("ab%1").arg(i, 5, 36, QLatin1Char('0')));
        }
        main.EndUpdate();
        main.AcceptChanges(false, false);
    }

    // make-library's document, opened as a phrase file and stored as the library's own.
    void WriteMade(int N)
    {
        const QString document = MakeLibraryDocument(N);
        if (document.isEmpty()) {
            Error = QStringLiteral("no make-library library");
            return;
        }
        const TDocumentTexts texts = DocumentTexts(document);
        TextBytesPerPhrase = texts.Bytes / N;
        Typed = QStringLiteral("see ") + texts.FirstAutotext + QLatin1Char(' ');
        QDir().mkpath(Docs);
        const QString other = Dir.path() + QStringLiteral("/other/");
        QDir().mkpath(other);
        auto main = OpenBenchLibrary(other);
        auto* file = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, QStringLiteral("made"), QString(), true));
        file->SetLocation(document, VekFileTypes::Local, true);
        bool ok = false;
        const QByteArray archive = file->SaveToArchiveBytes(&ok);
        QFile out(Path);
        if (!ok || !out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size())
            Error = QStringLiteral("the library's archive was not written");
    }
};

SavedLibrary& Library(int N, bool Made = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<SavedLibrary>> cache;
    auto& lib = cache[{N, Made}];
    if (!lib)
        lib = std::make_unique<SavedLibrary>(N, Made);
    return *lib;
}

// libzip alone: the document entry decrypted and inflated into a reused buffer.
bool LibzipRead(const QString& Path, qint64* Size = nullptr)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(Path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return false;
    zip_file_t* f = zip_fopen_encrypted(z, "phrases.phr", 0, ScramblerKey.toUtf8().constData());
    bool ok = f != nullptr;
    qint64 total = 0;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        total += n;
    }
    if (f)
        zip_fclose(f);
    zip_discard(z);
    if (Size)
        *Size = total;
    return ok;
}

// libzip alone: the document deflated (level 1), encrypted and written to a file, flushed.
bool LibzipWrite(const QString& Path, const QByteArray& Document)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    zip_source_t* src = zip_source_buffer(z, Document.constData(), zip_uint64_t(Document.size()), 0);
    const zip_int64_t i = src ? zip_file_add(z, "phrases.phr", src, 0) : -1;
    bool ok = i >= 0 && zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1) == 0 &&
              zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_128, ScramblerKey.toUtf8().constData()) == 0;
    ok = zip_close(z) == 0 && ok;
    if (!ok)
        zip_discard(z);
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return ok;
}

// Reads the same archive raw with libzip as many times as it was opened and sets the
// ratios of the opening to it; answers the document's size.
qint64 CompareWithLibzip(benchmark::State& state, const QString& path, double own, double ownBest, bool matched)
{
    qint64 document = 0;
    double baseline = 0, baselineBest = 1e300;
    for (int i = 0; i < int(state.iterations()); ++i) {
        const double once = Seconds([&] { matched = LibzipRead(path, &document) && matched; });
        baseline += once;
        baselineBest = std::min(baselineBest, once);
    }
    if (!matched)
        state.SkipWithError("the opened library does not match its abbreviations");
    state.counters["x_libzip_read"] = own / baseline;
    // The fastest run of each beside the other: on a busy machine the sums carry the
    // other programs' bursts.
    state.counters["x_libzip_read_best"] = ownBest / baselineBest;
    return document;
}

void BM_OpenLibrary(benchmark::State& state)
{
    const int n = int(state.range(0));
    SavedLibrary& lib = Library(n);
    const double textBytes = TextBytesPerPhrase();
    double own = 0, peak = 0, steady = 0, heap = 0, faults = 0, untrimmed = 0;
    double ownBest = 1e300;
    std::unique_ptr<TVekMainFile> main;
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    TAutotextMatchOptions options;
    TAutotextMatch match;
    bool matched = true;
    for (auto _ : state) {
        state.PauseTiming();
        main.reset();
        const double before = SettledResident();
        const double heapBefore = double(mallinfo2().uordblks);
        const double faultsBefore = PageFaults();
        state.ResumeTiming();
        const double once = Seconds([&] {
            main = OpenBenchLibrary(lib.Docs);
            FindAutotexts(*main, options, QStringLiteral("see ab00001 "), true, QString(), QString(), match);
        });
        faults += PageFaults() - faultsBefore;
        // As the running program keeps it: what the allocator holds free stays.
        untrimmed = double(CurrentRssBytes()) - before;
        own += once;
        ownBest = std::min(ownBest, once);
        matched = matched && !match.Items.isEmpty();
        state.PauseTiming();
        peak = double(PeakRssBytes()) - before;
        steady = SettledResident() - before;
        heap = double(mallinfo2().uordblks) - heapBefore;
        state.ResumeTiming();
    }
    main.reset();
    const qint64 document = CompareWithLibzip(state, lib.Path, own, ownBest, matched);
    state.counters["document_MB"] = double(document) / (1 << 20);
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["steady_MB"] = steady / (1 << 20);
    state.counters["peak_per_steady"] = peak / steady;
    state.counters["text_bytes_per_phrase"] = textBytes;
    state.counters["bytes_per_phrase"] = steady / n;
    state.counters["bytes_per_phrase_beyond_text"] = steady / n - textBytes;
    state.counters["untrimmed_bytes_per_phrase_beyond_text"] = untrimmed / n - textBytes;
    state.counters["heap_bytes_per_phrase_beyond_text"] = heap / n - textBytes;
    state.counters["page_faults_per_1000"] = faults / double(state.iterations()) / n * 1000;
}
BENCHMARK(BM_OpenLibrary)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLibrary)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The child's side of BM_OpenInFreshProcess: registered only in a process started for it,
// with the library's documents folder in QUILLET_BENCH_OPEN_DOCS. It opens the library
// once, types QUILLET_BENCH_OPEN_TYPED, and writes to the file named in
// QUILLET_BENCH_OPEN_OUT: the seconds, the page faults, whether an abbreviation matched,
// the processor seconds of its own thread, and the resident memory and heap blocks in use
// the opening added, as the running program keeps them (with what the opening itself
// gives back, nothing more). With QUILLET_BENCH_OPEN_RAW set it reads the archive with
// libzip alone instead: the baseline with a fresh process's first-use costs (the cipher
// library's set-up, the first touches of its code) as the opening has them.
void OpenOnceForParent(benchmark::State& state)
{
    EnsureApp();
    const QString docs = qEnvironmentVariable("QUILLET_BENCH_OPEN_DOCS");
    auto write = [](double Seconds, double Faults, bool Matched, double Cpu, double Resident, double Heap) {
        QFile out(qEnvironmentVariable("QUILLET_BENCH_OPEN_OUT"));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray::number(Seconds, 'g', 9) + ' ' + QByteArray::number(Faults, 'g', 12) + ' ' +
                      QByteArray::number(Matched ? 1 : 0) + ' ' + QByteArray::number(Cpu, 'g', 9) + ' ' +
                      QByteArray::number(Resident, 'g', 12) + ' ' + QByteArray::number(Heap, 'g', 12));
        out.close();
        // What the library takes down is no part of the figures.
        std::fflush(nullptr);
        _exit(0);
    };
    if (qEnvironmentVariableIsSet("QUILLET_BENCH_OPEN_RAW")) {
        double seconds = 0, cpu = 0;
        bool read = false;
        for (auto _ : state) {
            const double cpuBefore = ThreadCpuSeconds();
            seconds = Seconds([&] { read = LibzipRead(docs + QStringLiteral("phrases.phr")); });
            cpu = ThreadCpuSeconds() - cpuBefore;
        }
        write(seconds, 0, read, cpu, 0, 0);
    }
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    // (QUILLET_BENCH_OPEN_ORDERED: the folders are read in order, on the reading thread;
    // QUILLET_BENCH_OPEN_WORKERS: built on that many workers, whatever the machine.)
    if (qEnvironmentVariableIsSet("QUILLET_BENCH_OPEN_ORDERED"))
        TDetachedFolders::SetWorkers(0);
    else if (qEnvironmentVariableIsSet("QUILLET_BENCH_OPEN_WORKERS"))
        TDetachedFolders::SetWorkers(qEnvironmentVariableIntValue("QUILLET_BENCH_OPEN_WORKERS"));
    const QString typed = qEnvironmentVariable("QUILLET_BENCH_OPEN_TYPED", QStringLiteral("see ab00001 "));
    TAutotextMatchOptions options;
    TAutotextMatch match;
    double seconds = 0, faults = 0, cpu = 0, resident = 0, heap = 0;
    std::unique_ptr<TVekMainFile> main;
    for (auto _ : state) {
        const double residentBefore = double(CurrentRssBytes());
        const double heapBefore = double(mallinfo2().uordblks);
        const double faultsBefore = PageFaults();
        const double cpuBefore = ThreadCpuSeconds();
        seconds = Seconds([&] {
            main = OpenBenchLibrary(docs);
            FindAutotexts(*main, options, typed, true, QString(), QString(), match);
        });
        cpu = ThreadCpuSeconds() - cpuBefore;
        faults = PageFaults() - faultsBefore;
        resident = double(CurrentRssBytes()) - residentBefore;
        heap = double(mallinfo2().uordblks) - heapBefore;
    }
    if (qEnvironmentVariableIsSet("QUILLET_BENCH_OPEN_MALLOC_INFO")) {
        // (For a look at where the memory stays: the allocator's report and the mappings.)
        if (FILE* f = fopen(qPrintable(qEnvironmentVariable("QUILLET_BENCH_OPEN_MALLOC_INFO")), "w")) {
            malloc_info(0, f);
            fclose(f);
        }
        QFile maps(QStringLiteral("/proc/self/smaps"));
        QFile copy(qEnvironmentVariable("QUILLET_BENCH_OPEN_MALLOC_INFO") + QStringLiteral(".smaps"));
        if (maps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
            copy.write(maps.readAll());
    }
    write(seconds, faults, !match.Items.isEmpty(), cpu, resident, heap);
}
const bool OpenOnceRegistered = [] {
    if (qEnvironmentVariableIsSet("QUILLET_BENCH_OPEN_DOCS"))
        benchmark::RegisterBenchmark("OpenOnceForParent", OpenOnceForParent)->Iterations(1);
    return true;
}();

// One run of OpenOnceForParent in a process of its own: its figures (seconds, page
// faults, whether it matched or read, its thread's processor seconds, resident memory
// and heap blocks added), or none when the process gave none.
QList<QByteArray> RunFreshProcess(const SavedLibrary& Lib, bool Raw)
{
    const QString out = Lib.Dir.path() + QStringLiteral("/open-figures.txt");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLET_BENCH_OPEN_DOCS"), Lib.Docs);
    env.insert(QStringLiteral("QUILLET_BENCH_OPEN_OUT"), out);
    env.insert(QStringLiteral("QUILLET_BENCH_OPEN_TYPED"), Lib.Typed);
    if (Raw)
        env.insert(QStringLiteral("QUILLET_BENCH_OPEN_RAW"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QFile::remove(out);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=^OpenOnceForParent/")});
    child.waitForFinished(-1);
    QFile f(out);
    const QList<QByteArray> figures = f.open(QIODevice::ReadOnly) ? f.readAll().split(' ') : QList<QByteArray>();
    return figures.size() == 6 ? figures : QList<QByteArray>();
}

double Median(std::vector<double> Values)
{
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    const size_t m = Values.size() / 2;
    return Values.size() % 2 ? Values[m] : (Values[m - 1] + Values[m]) / 2;
}

void OpenInFreshProcesses(benchmark::State& state, bool Made)
{
    const int n = int(state.range(0));
    SavedLibrary& lib = Library(n, Made);
    if (!lib.Error.isEmpty()) {
        state.SkipWithError(qPrintable(lib.Error));
        return;
    }
    double own = 0, ownBest = 1e300, faults = 0, fresh = 0, freshBest = 1e300, ownCpu = 0;
    std::vector<double> owns, freshes, pairs, residents, heaps;
    bool matched = true;
    for (auto _ : state) {
        const QList<QByteArray> figures = RunFreshProcess(lib, false);
        // libzip alone in a fresh process too, turn about with the opening.
        const QList<QByteArray> raw = RunFreshProcess(lib, true);
        if (figures.isEmpty() || raw.isEmpty()) {
            state.SkipWithError("the opening process gave no figures");
            return;
        }
        const double once = figures[0].toDouble();
        state.SetIterationTime(once);
        own += once;
        ownBest = std::min(ownBest, once);
        faults += figures[1].toDouble();
        ownCpu += figures[3].toDouble();
        residents.push_back(figures[4].toDouble());
        heaps.push_back(figures[5].toDouble());
        matched = matched && figures[2] == "1" && raw[2] == "1";
        fresh += raw[0].toDouble();
        freshBest = std::min(freshBest, raw[0].toDouble());
        owns.push_back(once);
        freshes.push_back(raw[0].toDouble());
        pairs.push_back(once / raw[0].toDouble());
    }
    // The ratios to libzip in a fresh process: the first-use costs of a process on both sides.
    state.counters["x_libzip_read_fresh"] = own / fresh;
    state.counters["x_libzip_read_fresh_best"] = ownBest / freshBest;
    // The middle run of each, and the ratios of the pairs run one after the other (a
    // burst of the machine falls on both of a pair more often than on two far apart).
    state.counters["x_libzip_read_fresh_median"] = Median(owns) / Median(freshes);
    state.counters["x_libzip_read_fresh_pair_median"] = Median(pairs);
    state.counters["x_libzip_read_fresh_pair_max"] = *std::max_element(pairs.begin(), pairs.end());
    // The opening thread's processor time beside libzip's seconds: near the ratio above
    // while that thread is what the opening waits for.
    state.counters["x_libzip_read_fresh_thread_cpu"] = ownCpu / fresh;
    if (Made) {
        // What one phrase keeps beyond its text right after the opening, as the running
        // program holds it: resident memory (the room the allocator keeps included), and
        // heap blocks in use.
        state.counters["resident_bytes_per_phrase_beyond_text"] = Median(residents) / n - lib.TextBytesPerPhrase;
        state.counters["resident_bytes_per_phrase_beyond_text_max"] =
            *std::max_element(residents.begin(), residents.end()) / n - lib.TextBytesPerPhrase;
        state.counters["heap_bytes_per_phrase_beyond_text"] = Median(heaps) / n - lib.TextBytesPerPhrase;
        state.counters["text_bytes_per_phrase"] = lib.TextBytesPerPhrase;
        if (!matched)
            state.SkipWithError("the opened library does not match its abbreviations");
    } else {
        CompareWithLibzip(state, lib.Path, own, ownBest, matched);
    }
    state.counters["page_faults_per_1000"] = faults / double(state.iterations()) / n * 1000;
}

void BM_OpenInFreshProcess(benchmark::State& state) { OpenInFreshProcesses(state, false); }
// make-library's libraries (a user's shape: folders three deep, texts of 20 to 600
// characters), with the memory the running program keeps after the opening.
void BM_OpenMadeLibraryInFreshProcess(benchmark::State& state) { OpenInFreshProcesses(state, true); }
// A middle value of a few is no middle value. On a virtual machine a fresh process may
// run some 1.4 to 1.6 times slower than the one before it (libzip's too), depending on
// where the machine places it: a pair with one slow side says more of that than of the
// opening, and a median of three pairs falls on such a pair too often. Seven pairs at the
// largest size keep the run under a minute.
BENCHMARK(BM_OpenInFreshProcess)->Arg(10000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInFreshProcess)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInFreshProcess)->Arg(1000000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMadeLibraryInFreshProcess)->Arg(10000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMadeLibraryInFreshProcess)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMadeLibraryInFreshProcess)->Arg(1000000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveLibrary(benchmark::State& state)
{
    const int n = int(state.range(0));
    SavedLibrary& lib = Library(n);
    auto main = OpenBenchLibrary(lib.Docs);
    TCustomVekFile* file = main->MainFile();
    double own = 0;
    bool saved = true;
    for (auto _ : state) {
        state.PauseTiming();
        file->SetModified(true);
        state.ResumeTiming();
        own += Seconds([&] { saved = main->AcceptChanges(false, false) && saved; });
    }
    main.reset();
    QByteArray document;
    if (auto zip = TPhraseArchive::OpenFile(lib.Path, ScramblerKey))
        document = zip->ReadEntry(QStringLiteral("phrases.phr"));
    const QString copy = lib.Dir.path() + QStringLiteral("/libzip.zip");
    double baseline = 0;
    for (int i = 0; i < int(state.iterations()); ++i)
        baseline += Seconds([&] { saved = LibzipWrite(copy, document) && saved; });
    QFile::remove(copy);
    if (!saved)
        state.SkipWithError("a save failed");
    state.counters["x_libzip_write"] = own / baseline;
    state.counters["document_MB"] = double(document.size()) / (1 << 20);
}
BENCHMARK(BM_SaveLibrary)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLibrary)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
