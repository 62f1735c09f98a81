// Autotext matching per typed character against libraries of 1,000 to 1,000,000
// abbreviations: spread over the alphabet, or all sharing their first character. Eight
// of them are words of the typed text at every size; the others are never typed. With
// phrases per word above one, each of those eight words is the abbreviation of that many
// phrases, spread over the library's folders (a folder per 1,000 phrases, as a user keeps
// them), so that every typed word matches them all.
// Counters: index lookups and index entries looked at per character, and the time per
// character against a baseline measured in the same run: the same suffixes of the
// typed text probed in a plain hash set of the keys.

#include "input/AutotextMatch.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include <map>
#include <tuple>
#include <memory>

namespace {

QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "matching_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app;
}

struct TLibrary {
    std::unique_ptr<TVekMainFile> Main;
    std::vector<std::u16string> Keys; // lower-cased, for the baseline
};

const QStringList& TypedWords()
{
    static const QStringList words{"the", "fox", "quick", "quiet", "dog", "lazy", "over", "quilt"};
    return words;
}

// Abbreviations of 3 to 8 letters; Shared: every one starts with "q"; PerWord: how many
// phrases each word of the typing has for its abbreviation.
TLibrary& Library(int count, bool shared, int perWord)
{
    static std::map<std::tuple<int, bool, int>, TLibrary> cache;
    auto key = std::make_tuple(count, shared, perWord);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    App();
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    TLibrary lib;
    lib.Main = std::make_unique<TVekMainFile>(nullptr, QStringLiteral("bench"), QString(), QString());
    auto* file = static_cast<TCustomVekFile*>(lib.Main->Add(VekDataTypes::PhraseFile, "file", QString(), false));
    QRandomGenerator rnd(42);
    lib.Main->BeginUpdate();
    const int typed = 8 * perWord;
    TCustomVekFolder* parent = file;
    for (int i = 0; i < count; ++i) {
        if (perWord > 1 && i % 1000 == 0)
            parent = static_cast<TCustomVekFolder*>(
                file->Add(VekDataTypes::Folder, QStringLiteral("Folder %1").arg(i / 1000), QString(), true));
        QString a = shared ? QStringLiteral("q") : QString();
        const int len = 3 + int(rnd.bounded(6));
        while (a.size() < len)
            a += QChar(u'a' + rnd.bounded(26));
        a += QString::number(i % 10); // keeps most of them distinct
        // Eight that the typing below meets, one each at every size: the matches stay the
        // same, and only the abbreviations that are never typed grow in number.
        if (i % (count / typed) == 0 && i / (count / typed) < typed)
            a = TypedWords().at(i / (count / typed) % 8);
        auto* p = static_cast<TVekPhrase*>(parent->Add(VekDataTypes::Phrase, a, QString(), true));
        p->SetData(QStringLiteral("phrase ") + a, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        p->SetAutotext(a);
        lib.Keys.push_back(a.toLower().toStdU16String());
    }
    lib.Main->EndUpdate();
    return cache.emplace(key, std::move(lib)).first->second;
}

const QString& Prose()
{
    static const QString prose = QStringLiteral(
        "quite a quick brown fox jumps over the lazy dog, quietly asking questions about quilts and quotes. ");
    return prose;
}

// Seconds per character of the minimal work: the suffixes the matching looks up (up to
// 32 ending at the caret, up to 32 ending before the last character) probed in a hash set.
double HashProbeSecondsPerChar(const TLibrary& lib, std::int64_t chars)
{
    std::unordered_set<std::u16string_view> keys;
    keys.reserve(lib.Keys.size());
    for (const std::u16string& k : lib.Keys)
        keys.insert(k);
    const QString& prose = Prose();
    std::u16string buffer;
    qsizetype at = 0;
    std::int64_t hits = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::int64_t c = 0; c < chars; ++c) {
        buffer += char16_t(prose.at(at).toLower().unicode());
        at = (at + 1) % prose.size();
        if (buffer.size() > 40)
            buffer.erase(0, buffer.size() - 40);
        const std::u16string_view b(buffer);
        for (size_t len = 1; len <= std::min<size_t>(32, b.size()); ++len)
            hits += keys.count(b.substr(b.size() - len));
        for (size_t len = 1; len + 1 <= std::min<size_t>(33, b.size()); ++len)
            hits += keys.count(b.substr(b.size() - 1 - len, len));
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(hits);
    return s / double(std::max<std::int64_t>(chars, 1));
}

// Ordinary typing: words and blanks, with the buffer kept to its last 40 characters.
void BM_MatchPerTypedCharacter(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool shared = state.range(1) != 0;
    const int perWord = state.range(2) > 0 ? int(state.range(2)) : 1;
    TLibrary& lib = Library(count, shared, perWord);
    const QString& prose = Prose();
    TAutotextMatchOptions options;
    TAutotextMatch match;
    QString buffer;
    qsizetype at = 0;
    std::int64_t lookups = 0, candidates = 0, visited = 0, chars = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        buffer += prose.at(at);
        at = (at + 1) % prose.size();
        if (buffer.size() > 40)
            buffer.remove(0, buffer.size() - 40);
        match.Lookups = match.Candidates = 0;
        match.KeysVisited = 0;
        FindAutotexts(*lib.Main, options, buffer, true, QStringLiteral("Notes"), QStringLiteral("editor"), match);
        benchmark::DoNotOptimize(match.Items.size());
        lookups += match.Lookups;
        candidates += match.Candidates;
        visited += match.KeysVisited;
        ++chars;
    }
    const double own = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                       double(std::max<std::int64_t>(chars, 1));
    state.counters["x_hash_probe"] = own / HashProbeSecondsPerChar(lib, std::min<std::int64_t>(chars, 200000));
    state.counters["lookups/char"] = double(lookups) / double(std::max<std::int64_t>(chars, 1));
    state.counters["entries/char"] = double(candidates) / double(std::max<std::int64_t>(chars, 1));
    state.counters["keys_visited/char"] = double(visited) / double(std::max<std::int64_t>(chars, 1));
    state.SetItemsProcessed(chars);
}

BENCHMARK(BM_MatchPerTypedCharacter)
    ->ArgNames({"autotexts", "shared", "per_word"})
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({100000, 0, 1})
    ->Args({1000000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({100000, 1, 1})
    ->Args({1000000, 1, 1})
    ->Args({100000, 0, 125})
    ->Args({1000000, 0, 125})
    ->Unit(benchmark::kNanosecond);

} // namespace
