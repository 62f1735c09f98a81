// The autotext index at 1,000 to 100,000 keys: building and sorting it, and the
// lookups that one typed character costs on the matching road (up to 32 refine
// lookups of the suffixes ending at the caret and 31 exact lookups of the suffixes
// before the last character), with keys spread over the alphabet and with every key
// beginning with the same character (";sig", ";addr", ...). Reports the time per
// typed character and the keys the searches looked at.
//
// Also the memory one phrase of the item tree takes beyond its text, at 100,000
// phrases.

#include "model/DataListsU.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

// Keys of 3 to 8 characters; with Prefix every key begins with it.
QStringList MakeKeys(int N, const QString& Prefix, quint32 Seed)
{
    QRandomGenerator rng(Seed);
    QStringList keys;
    keys.reserve(N);
    for (int i = 0; i < N; ++i) {
        const int len = 3 + int(rng.bounded(6));
        QString k = Prefix;
        for (int c = 0; c < len; ++c)
            k.append(QChar(u'a' + char16_t(rng.bounded(26))));
        keys.append(k);
    }
    return keys;
}

// One key in a hundred belongs to a refine item (completed from part of its abbreviation).
void Fill(TDataStringList& List, const QStringList& Keys)
{
    for (int i = 0; i < Keys.size(); ++i)
        List.Add(Keys[i], reinterpret_cast<void*>(quintptr(i + 1)), i % 100 == 0);
    List.Sort();
}

// What a user types: ordinary words with abbreviations among them.
const QString& TypedText()
{
    static const QString text = QStringLiteral(
        "Hello John, thanks for your mail of today. As agreed ;addr the parcel goes out on Monday; "
        "best regards ;sig btw the invoice follows next week. ");
    return text;
}

enum class TRefine { AllLongerKeys, RefinableOnly };

// The lookups of one typed character: the text typed so far, up to the caret. The refine
// search either returns every longer key (FindWithValuePart) or only those of refine
// items (FindRefinements), which is all that the matching road keeps of them.
int LookupsForCharacter(const TDataStringList& List, QStringView Typed, QList<const TStringData*>& Dest,
                        TRefine Refine)
{
    const int maxLen = 32;
    const int L = int(Typed.size());
    const int N = std::min(maxLen, L);
    int found = 0;
    for (int i = N; i >= 1; --i) {
        Dest.clear();
        if (Refine == TRefine::AllLongerKeys)
            List.FindWithValuePart(Typed.right(i), Dest, 0);
        else
            List.FindRefinements(Typed.right(i), Dest, 0);
        found += int(Dest.size());
    }
    for (int n = N; n >= 2; --n) {
        Dest.clear();
        List.FindWithValue(Typed.mid(L - n, n - 1), Dest);
        found += int(Dest.size());
    }
    return found;
}

void TypedCharacters(benchmark::State& State, const QString& Prefix, TRefine Refine)
{
    TDataStringList list;
    Fill(list, MakeKeys(int(State.range(0)), Prefix, 42));
    const QString& text = TypedText();
    QList<const TStringData*> dest;
    dest.reserve(1024);
    qsizetype pos = 1;
    std::int64_t chars = 0;
    list.KeysVisited = 0;
    for (auto _ : State) {
        const QStringView typed = QStringView(text).left(pos);
        benchmark::DoNotOptimize(
            LookupsForCharacter(list, typed.right(std::min<qsizetype>(typed.size(), 40)), dest, Refine));
        pos = pos % text.size() + 1;
        ++chars;
    }
    State.counters["keys_visited_per_char"] = double(list.KeysVisited) / double(chars);
    State.counters["ns_per_char"] = benchmark::Counter(double(chars), benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kInvert);
}

void BM_TypedCharacterSpreadKeys(benchmark::State& State)
{
    TypedCharacters(State, QString(), TRefine::RefinableOnly);
}
void BM_TypedCharacterSharedFirstChar(benchmark::State& State)
{
    TypedCharacters(State, QStringLiteral(";"), TRefine::RefinableOnly);
}
void BM_TypedCharacterSpreadKeysAllLongerKeys(benchmark::State& State)
{
    TypedCharacters(State, QString(), TRefine::AllLongerKeys);
}
void BM_TypedCharacterSharedFirstCharAllLongerKeys(benchmark::State& State)
{
    TypedCharacters(State, QStringLiteral(";"), TRefine::AllLongerKeys);
}

BENCHMARK(BM_TypedCharacterSpreadKeys)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedCharacterSharedFirstChar)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedCharacterSpreadKeysAllLongerKeys)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedCharacterSharedFirstCharAllLongerKeys)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

// The worst keystroke: typing the character every key begins with makes the refine
// search of the one-character suffix return every key.
void BM_RefineWalkOfTheSharedFirstChar(benchmark::State& State)
{
    TDataStringList list;
    Fill(list, MakeKeys(int(State.range(0)), QStringLiteral(";"), 7));
    QList<const TStringData*> dest;
    list.KeysVisited = 0;
    std::int64_t n = 0;
    for (auto _ : State) {
        dest.clear();
        list.FindWithValuePart(u";", dest, 0);
        benchmark::DoNotOptimize(dest.size());
        ++n;
    }
    State.counters["keys_visited"] = double(list.KeysVisited) / double(n);
}
BENCHMARK(BM_RefineWalkOfTheSharedFirstChar)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

void BM_BuildAndSortIndex(benchmark::State& State)
{
    const QStringList keys = MakeKeys(int(State.range(0)), QStringLiteral(";"), 3);
    for (auto _ : State) {
        TDataStringList list;
        Fill(list, keys);
        // The first lookup finds every key in the hash.
        benchmark::DoNotOptimize(list.Find(keys.front()));
        benchmark::DoNotOptimize(list.Count());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_BuildAndSortIndex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Inserts one by one, each followed by an exact lookup (the index stays usable all
// along), beside a std::multimap doing the same in the same run.
void BM_InsertOneByOne(benchmark::State& State)
{
    const QStringList keys = MakeKeys(int(State.range(0)), QString(), 5);
    double own = 0, baseline = 0;
    for (auto _ : State) {
        auto t0 = std::chrono::steady_clock::now();
        {
            TDataStringList list;
            for (int i = 0; i < keys.size(); ++i) {
                list.Insert(keys[i], reinterpret_cast<void*>(quintptr(i + 1)));
                benchmark::DoNotOptimize(list.Find(keys[i]));
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        {
            std::multimap<QString, void*> map;
            for (int i = 0; i < keys.size(); ++i) {
                map.emplace(keys[i].toLower(), reinterpret_cast<void*>(quintptr(i + 1)));
                benchmark::DoNotOptimize(map.find(keys[i].toLower()));
            }
        }
        auto t2 = std::chrono::steady_clock::now();
        own += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
        State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    State.counters["x_multimap"] = own / baseline;
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
// (The time reported is the index's own; the multimap's is only the ratio's.)
BENCHMARK(BM_InsertOneByOne)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Abbreviations of refine items added one by one, each followed by a refine search for
// the first two characters of its key (as typing meets it), beside a std::multimap
// doing the same (an insert and a walk over the keys that begin with the probe).
void BM_InsertRefinableOneByOne(benchmark::State& State)
{
    const QStringList keys = MakeKeys(int(State.range(0)), QString(), 5);
    double own = 0, baseline = 0;
    std::int64_t found = 0;
    std::int64_t records = 0;  // what the searches returned: it grows with the square of the keys
    for (auto _ : State) {
        auto t0 = std::chrono::steady_clock::now();
        {
            TDataStringList list;
            QList<const TStringData*> dest;
            for (int i = 0; i < keys.size(); ++i) {
                list.Insert(keys[i], reinterpret_cast<void*>(quintptr(i + 1)), true);
                dest.clear();
                list.FindRefinements(QStringView(keys[i]).left(2), dest, 3);
                found += dest.size();
                records += dest.size();
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        {
            std::multimap<QString, void*> map;
            for (int i = 0; i < keys.size(); ++i) {
                map.emplace(keys[i].toLower(), reinterpret_cast<void*>(quintptr(i + 1)));
                const QString probe = keys[i].left(2).toLower();
                for (auto it = map.lower_bound(probe); it != map.end() && it->first.startsWith(probe); ++it)
                    if (it->first.size() - probe.size() >= 3)
                        --found;
            }
        }
        auto t2 = std::chrono::steady_clock::now();
        own += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
        State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(found);
    State.counters["x_multimap"] = own / baseline;
    State.counters["found_per_insert"] = double(records) / double(State.iterations() * State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_InsertRefinableOneByOne)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same inserts without the searches: what adding a refinable key costs by itself,
// apart from the records the searches above return (their number grows with the keys).
void BM_InsertRefinableAlone(benchmark::State& State)
{
    const QStringList keys = MakeKeys(int(State.range(0)), QString(), 5);
    for (auto _ : State) {
        TDataStringList list;
        for (int i = 0; i < keys.size(); ++i)
            list.Insert(keys[i], reinterpret_cast<void*>(quintptr(i + 1)), true);
        benchmark::DoNotOptimize(list.RefinableCount());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_InsertRefinableAlone)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The item numbers of a phrase file whose items come in any order of their numbers (a
// library after years of moves): all registered as a load does, then each looked up,
// beside a std::multimap doing the same in the same run.
void BM_ItemNumbersInAnyOrder(benchmark::State& State)
{
    const int n = int(State.range(0));
    std::vector<std::int32_t> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[size_t(i)] = i + 2;
    QRandomGenerator rng(9);
    for (int i = n - 1; i > 0; --i)
        std::swap(ids[size_t(i)], ids[size_t(rng.bounded(i + 1))]);
    double own = 0, baseline = 0;
    for (auto _ : State) {
        auto t0 = std::chrono::steady_clock::now();
        {
            TDataIntegerList list;
            for (std::int32_t id : ids)
                list.Insert(id, reinterpret_cast<void*>(quintptr(id)));
            for (std::int32_t id : ids)
                benchmark::DoNotOptimize(list.Find(id));
        }
        auto t1 = std::chrono::steady_clock::now();
        {
            std::multimap<std::int32_t, void*> map;
            for (std::int32_t id : ids)
                map.emplace(id, reinterpret_cast<void*>(quintptr(id)));
            for (std::int32_t id : ids)
                benchmark::DoNotOptimize(map.find(id));
        }
        auto t2 = std::chrono::steady_clock::now();
        own += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
    }
    State.counters["x_multimap"] = own / baseline;
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_ItemNumbersInAnyOrder)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- memory per phrase

std::size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

QString PhraseText(int n)
{
    QString s = QStringLiteral("Dear customer %1, thank you for your message. We will reply within two working "
                               "days; until then please find the documents you asked for attached. Regards")
                    .arg(n);
    s.resize(150, u'.');
    return s;
}

void BM_MemoryPerPhrase(benchmark::State& State)
{
    const int n = int(State.range(0));
    // As the manager and the imports make them (taking their folder's options), or as read.
    const bool asNew = State.range(1) != 0;
    double perPhrase = 0;
    double textPerPhrase = 0;
    for (auto _ : State) {
        // What the texts alone take.
        const std::size_t t0 = HeapInUse();
        auto texts = std::make_unique<QStringList>();
        texts->reserve(n);
        for (int i = 0; i < n; ++i)
            texts->append(PhraseText(i));
        const std::size_t t1 = HeapInUse();
        textPerPhrase = double(t1 - t0) / n;

        const std::size_t m0 = HeapInUse();
        auto main = std::make_unique<TVekMainFile>(nullptr, QStringLiteral("anna"), QString(), QString());
        auto file = static_cast<TCustomVekFile*>(main->Add(VekDataTypes::PhraseFile, QStringLiteral("f"), QString(), false));
        main->BeginUpdate();
        file->SetLoading(true);
        TCustomVekFolder* folder = nullptr;
        for (int i = 0; i < n; ++i) {
            if (i % 1000 == 0)
                folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("Folder"), QString(), false));
            auto p = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, QStringLiteral("Reply %1").arg(i), QString(), asNew));
            p->SetDataStream((*texts)[i], QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            p->SetAutotext(QStringLiteral(";r%1").arg(i));
        }
        file->SetLoading(false);
        main->EndUpdate();
        const std::size_t m1 = HeapInUse();
        perPhrase = double(m1 - m0) / n;
        State.PauseTiming();
        main.reset();
        texts.reset();
        State.ResumeTiming();
    }
    // The phrases share the text strings made above, so the tree's growth is what a
    // phrase takes beyond its text (item, description, autotext, index entry, links).
    State.counters["text_bytes_per_phrase"] = textPerPhrase;
    State.counters["bytes_per_phrase_beyond_text"] = perPhrase;
    State.counters["phrase_item_bytes"] = double(sizeof(TVekPhrase));
}
BENCHMARK(BM_MemoryPerPhrase)->Args({100000, 0})->Args({1000000, 0})->Args({100000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
