#include "input/AutotextMatch.h"

#include "model/VekData.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QString kNoChar(QChar(0));

// The levels of the tree above an item, the item counted.
int TreeDepth(const TCustomVekData* Item)
{
    int n = 0;
    for (; Item; Item = Item->ParentData())
        ++n;
    return n;
}

// Whether A stands after B in the tree (an item after its folders): their places among
// their siblings compared from the top of the tree, climbing only as far as the level
// where their lines part (siblings compare at once).
bool LaterInTree(const TCustomVekData* A, const TCustomVekData* B)
{
    if (A == B)
        return false;
    if (A->ParentData() == B->ParentData())
        return A->Position > B->Position;
    const int depthA = TreeDepth(A), depthB = TreeDepth(B);
    const TCustomVekData* a = A;
    const TCustomVekData* b = B;
    for (int d = depthA; d > depthB; --d)
        a = a->ParentData();
    for (int d = depthB; d > depthA; --d)
        b = b->ParentData();
    if (a == b) // one holds the other
        return depthA > depthB;
    while (a->ParentData() != b->ParentData()) {
        a = a->ParentData();
        b = b->ParentData();
    }
    return a->Position > b->Position;
}

using TOptions = TVekData::TMatchOptions;

// What a check reads of an entry's item: the options that the entry keeps, or, for an
// entry that keeps none, the item's own.
struct TEntryOptions {
    explicit TEntryOptions(const TStringData* Entry)
    {
        const std::uint32_t o = TDataStringList::TagOf(Entry);
        if (o & TOptions::Known) {
            Left = TOptions::Left(o);
            Right = TOptions::Right(o);
            Case = (o & TOptions::Case) != 0;
            Apps = (o & TOptions::Apps) != 0;
        } else {
            const auto* item = static_cast<const TVekData*>(Entry->Data);
            Left = item->LeftAutoCharsMode();
            Right = item->RightAutoCharsMode();
            Case = item->CaseSensitive();
            Apps = true;
        }
    }
    int Left, Right;
    bool Case;
    bool Apps;  // the item's application lists decide
    bool Refine() const { return Right == AutotextCharsModes::Refine; }
};

// Whether the item's place between its neighbours fits: from the modes alone, or by the
// item when it keeps its own characters.
bool PositionFits(const TEntryOptions& O, const TVekData* Item, const TVekData::TNeighbours& Around,
                  bool& BadPostfix)
{
    const int fits = TVekData::CheckAutotextPosition(O.Left, O.Right, Around, BadPostfix, nullptr);
    if (fits >= 0)
        return fits == 1;
    return Item->CheckAutotextPosition(Around, BadPostfix);
}

// The entries of a lookup are read into the cache ahead of their checks: the phrases of
// a typed abbreviation lie far apart in memory and are seldom in the cache, and one read
// after another would wait for each of them in turn. The entries keep what the checks
// need of the items: an item is read (and read ahead) only when it is kept, when its
// entry keeps no options, or when its application lists or its own characters decide.
constexpr qsizetype kReadAhead = 8;
void PrefetchItem(const void* Item)
{
    const char* p = static_cast<const char*>(Item);
    for (size_t at = 0; at < sizeof(TVekData); at += 64)
        __builtin_prefetch(p + at);
}
bool ChecksReadItem(const TStringData* Entry)
{
    const std::uint32_t o = TDataStringList::TagOf(Entry);
    return !(o & TOptions::Known) || (o & TOptions::Apps) || TOptions::Left(o) == 10 || TOptions::Right(o) == 10;
}
// Before the check of entry At (0 before the first).
void ReadAhead(const QList<const TStringData*>& Entries, qsizetype At)
{
    const qsizetype n = Entries.size();
    if (At == 0) {
        for (qsizetype k = 0; k < std::min(n, 2 * kReadAhead); ++k)
            __builtin_prefetch(Entries[k]);
        for (qsizetype k = 0; k < std::min(n, kReadAhead); ++k)
            if (ChecksReadItem(Entries[k]))
                PrefetchItem(Entries[k]->Data);
    }
    if (At + 2 * kReadAhead < n)
        __builtin_prefetch(Entries[At + 2 * kReadAhead]);
    if (At + kReadAhead < n && ChecksReadItem(Entries[At + kReadAhead]))
        PrefetchItem(Entries[At + kReadAhead]->Data);
}

// What one lookup keeps of its entries, in the index's order: the items that match, and
// those that the application may not use. Only these are ordered and listed: the others
// (most often all the items of an abbreviation that wait for their ending character)
// cost one look each.
struct TKept {
    const TStringData* Entry;
    TVekData* Item;
    bool Exact;    // of the key looked up (not a longer key of a refine item)
    bool Ignored;  // the application may not use it
};

// Items that share one abbreviation stand last in the tree first, whatever order their
// abbreviations were registered in (a load registers them in file order, an edit
// registers the edited one anew), so the popup, which turns the list round, always
// offers them in the tree's order. Runs of other keys keep the index's order. (Ordering
// the kept entries of a run gives the order that ordering the whole run and dropping
// the others would give: the tree's order is one total order.)
void OrderSharedKeys(std::vector<TKept>& Kept)
{
    if (Kept.size() < 2)
        return;
    const auto sameKey = [](const TKept& a, const TKept& b) {
        if (a.Exact || b.Exact)
            return a.Exact == b.Exact;
        return a.Entry->Value.size() == b.Entry->Value.size()
            && a.Entry->Value.compare(b.Entry->Value, Qt::CaseInsensitive) == 0;
    };
    const auto before = [](const TKept& a, const TKept& b) { return LaterInTree(a.Item, b.Item); };
    // The index gives them in the order of their registration, mostly the tree's or its
    // reverse: neither needs a sort.
    const auto outOfTreeOrder = [](const TKept& a, const TKept& b) { return !LaterInTree(b.Item, a.Item); };
    size_t from = 0;
    while (from < Kept.size()) {
        size_t to = from + 1;
        while (to < Kept.size() && sameKey(Kept[to], Kept[from]))
            ++to;
        if (to - from > 1) {
            const auto first = Kept.begin() + std::ptrdiff_t(from);
            const auto last = Kept.begin() + std::ptrdiff_t(to);
            if (!std::is_sorted(first, last, before)) {
                if (std::adjacent_find(first, last, outOfTreeOrder) == last)
                    std::reverse(first, last);
                else
                    std::stable_sort(first, last, before);
            }
        }
        from = to;
    }
}

// The items of a match, each once: a long list keeps a sorted copy to look them up in.
class TItemsOnce {
public:
    explicit TItemsOnce(QList<TCustomVekData*>& Items) : fItems(Items) {}
    // False when the item is there already.
    bool Add(TCustomVekData* Item)
    {
        if (fItems.size() < kLong) {
            if (fItems.contains(Item))
                return false;
        } else {
            if (fSorted.empty()) {
                fSorted.assign(fItems.cbegin(), fItems.cend());
                std::sort(fSorted.begin(), fSorted.end());
            }
            const auto at = std::lower_bound(fSorted.begin(), fSorted.end(), Item);
            if (at != fSorted.end() && *at == Item)
                return false;
            fSorted.insert(at, Item);
        }
        fItems.append(Item);
        return true;
    }

private:
    static constexpr qsizetype kLong = 16;
    QList<TCustomVekData*>& fItems;
    std::vector<const TCustomVekData*> fSorted;
};

} // namespace

void FindAutotexts(TVekMainFile& Main, const TAutotextMatchOptions& Options, const QString& Text,
                   bool RefineAllowed, const QString& WindowCaption, const QString& AppExe, TAutotextMatch& Result)
{
    Result.Items.clear();
    Result.WaitingItem = nullptr;
    Result.EndingAwaited = false;
    if (Text.isEmpty())
        return;
    const bool hasPrefix = !Options.GlobalPrefix.isEmpty();
    const QChar prefix = hasPrefix ? Options.GlobalPrefix.at(0) : QChar();
    const int size = int(Text.size());
    const int n = std::min(MaxAutotextLength, hasPrefix ? size - 1 : size);
    // The character before an abbreviation that starts at Start (before the prefix).
    auto prevChar = [&](int start) {
        const int at = start - 1 - (hasPrefix ? 1 : 0);
        return at >= 0 ? QString(Text.at(at)) : kNoChar;
    };
    auto prefixFits = [&](int start) { return !hasPrefix || (start >= 1 && Text.at(start - 1) == prefix); };
    // 0 no waiting item yet, 1 one, 2 a second one: none for the rest of the search.
    int waiting = 0;
    QList<const TStringData*> entries;
    entries.reserve(16);
    std::vector<TKept> kept;
    TItemsOnce items(Result.Items);
    const bool refinable = Main.AutoList.RefinableCount() > 0;
    // The kept entries of one lookup, in their order: the last one that the application
    // may not use is remembered, the others are listed.
    // (The kept items were read ahead as they were kept; the records they write are read
    // ahead while they are put in order.)
    const auto keep = [&](const TStringData* Entry, TVekData* Item, bool Exact, bool Ignored) {
        PrefetchItem(Item);
        kept.push_back({Entry, Item, Exact, Ignored});
    };
    const auto listKept = [&](const QString& Next, const QString& Prev) {
        for (const TKept& k : kept)
            k.Item->PrefetchLastExec();
        OrderSharedKeys(kept);
        for (size_t at = 0; at < kept.size(); ++at) {
            const TKept& k = kept[at];
            if (k.Ignored)
                Result.IgnoredPhrase = k.Item;
            else if (items.Add(k.Item))
                k.Item->SetLastExec(k.Entry->Value, Next, Prev);
        }
    };

    // One lookup of S into entries, counted in Result; Partial: the refine search, which
    // also returns longer keys of refine items after the exact ones. Gives how many of
    // the entries are of S itself.
    const auto lookUp = [&](QStringView S, bool Partial) {
        entries.clear();
        const std::int64_t visitedBefore = Main.AutoList.KeysVisited;
        qsizetype exact;
        if (Partial) {
            exact = Main.AutoList.FindRefinements(S, entries, Options.MinRefineDif);
        } else {
            Main.AutoList.FindWithValue(S, entries);
            exact = entries.size();
        }
        ++Result.Lookups;
        Result.Candidates += int(entries.size());
        Result.KeysVisited += Main.AutoList.KeysVisited - visitedBefore;
        kept.clear();
        return exact;
    };

    // First pass: the abbreviation ends at the caret.
    for (int i = n; i >= 1; --i) {
        const int start = size - i;
        if (!prefixFits(start))
            continue;
        const QStringView s = QStringView(Text).mid(start);
        // (Without refine entries the refine search finds what the exact one finds.)
        const bool partial = RefineAllowed && i >= Options.MinRefineLength && refinable;
        // The refine search: longer keys count only for refine items, and the index
        // keeps those apart, so this costs no more with many keys sharing a beginning.
        const qsizetype exact = lookUp(s, partial);
        if (entries.isEmpty())
            continue;
        const QString prev = prevChar(start);
        const TVekData::TNeighbours around(prev, kNoChar);
        for (qsizetype k = 0; k < entries.size(); ++k) {
            ReadAhead(entries, k);
            const TStringData* e = entries[k];
            auto* item = static_cast<TVekData*>(e->Data);
            const TEntryOptions o(e);
            if (!o.Refine() && e->Value.size() != i)
                continue;
            if (o.Case && !e->Value.contains(s, Qt::CaseSensitive))
                continue;
            if (o.Apps && !item->CanPasteToApp(AppExe, WindowCaption)) {
                keep(e, item, k < exact, true);
                continue;
            }
            bool badPostfix = false;
            if (PositionFits(o, item, around, badPostfix)) {
                keep(e, item, k < exact, false);
            } else if (badPostfix && item != Result.WaitingItem) {
                // (Which item waits does not hang on the order: one item alone, or none.)
                Result.EndingAwaited = true;
                if (waiting == 0)
                    Result.WaitingItem = item;
                else
                    Result.WaitingItem = nullptr;
                waiting = waiting == 0 ? 1 : 2;
            }
        }
        listKept(kNoChar, prev);
    }

    // Second pass: the last typed character ends the abbreviation, which may itself be
    // as long as in the first pass (32 characters and its ending character).
    const QString next(Text.at(size - 1));
    const int n2 = Options.EndingAtTheCaretOnly ? 0 : std::min(MaxAutotextLength + 1, hasPrefix ? size - 1 : size);
    for (int k = n2; k >= 2; --k) {
        const int start = size - k;
        if (!prefixFits(start))
            continue;
        const QStringView s = QStringView(Text).mid(start, k - 1);
        lookUp(s, false);
        if (entries.isEmpty())
            continue;
        const QString prev = prevChar(start);
        const TVekData::TNeighbours around(prev, next);
        for (qsizetype at = 0; at < entries.size(); ++at) {
            ReadAhead(entries, at);
            const TStringData* e = entries[at];
            auto* item = static_cast<TVekData*>(e->Data);
            const TEntryOptions o(e);
            if (o.Case && !e->Value.contains(s, Qt::CaseSensitive))
                continue;
            bool badPostfix = false;
            if (!PositionFits(o, item, around, badPostfix))
                continue;
            keep(e, item, true, o.Apps && !item->CanPasteToApp(AppExe, WindowCaption));
        }
        listKept(next, prev);
    }
}
