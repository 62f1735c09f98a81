// Autotext matching per typed character against libraries of 1,000 to 100,000
// abbreviations: spread over the alphabet, or all sharing their first character.
// Counters: index lookups and index entries looked at per character.

#include "input/AutotextMatch.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <map>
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
};

// Abbreviations of 3 to 8 letters; Shared: every one starts with "q".
TLibrary& Library(int count, bool shared)
{
    static std::map<std::pair<int, bool>, TLibrary> cache;
    auto key = std::make_pair(count, shared);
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
    for (int i = 0; i < count; ++i) {
        QString a = shared ? QStringLiteral("q") : QString();
        const int len = 3 + int(rnd.bounded(6));
        while (a.size() < len)
            a += QChar(u'a' + rnd.bounded(26));
        a += QString::number(i % 10); // keeps most of them distinct
        if (i % 1000 == 0) // a few that the typing below meets
            a = QStringList{"the", "fox", "quick", "quiet", "dog", "lazy", "over", "quilt"}.at((i / 1000) % 8);
        auto* p = static_cast<TVekPhrase*>(file->Add(VekDataTypes::Phrase, a, QString(), true));
        p->SetData(QStringLiteral("phrase ") + a, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        p->SetAutotext(a);
    }
    lib.Main->EndUpdate();
    return cache.emplace(key, std::move(lib)).first->second;
}

// Ordinary typing: words and blanks, with the buffer kept to its last 40 characters.
void BM_MatchPerTypedCharacter(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool shared = state.range(1) != 0;
    TLibrary& lib = Library(count, shared);
    const QString prose = QStringLiteral(
        "quite a quick brown fox jumps over the lazy dog, quietly asking questions about quilts and quotes. ");
    TAutotextMatchOptions options;
    TAutotextMatch match;
    QString buffer;
    qsizetype at = 0;
    std::int64_t lookups = 0, candidates = 0, visited = 0, chars = 0;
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
    state.counters["lookups/char"] = double(lookups) / double(std::max<std::int64_t>(chars, 1));
    state.counters["entries/char"] = double(candidates) / double(std::max<std::int64_t>(chars, 1));
    state.counters["keys_visited/char"] = double(visited) / double(std::max<std::int64_t>(chars, 1));
    state.SetItemsProcessed(chars);
}

BENCHMARK(BM_MatchPerTypedCharacter)
    ->ArgNames({"autotexts", "shared"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kNanosecond);

} // namespace
