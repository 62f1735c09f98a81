#include "input/AutotextMatch.h"

#include "model/VekData.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QString kNoChar(QChar(0));

// The places of an item and its folders among their siblings, from the top of the tree,
// added to Places.
void AddTreePlace(const TCustomVekData* Item, std::vector<int>& Places)
{
    const size_t from = Places.size();
    for (const TCustomVekData* d = Item; d; d = d->ParentData())
        Places.push_back(d->Position);
    std::reverse(Places.begin() + std::ptrdiff_t(from), Places.end());
}

// The scratch space of one matching: the places of a run of shared keys, kept from one
// lookup to the next.
struct TSharedKeyOrder {
    struct TRanked {
        const TStringData* Entry;
        std::uint32_t From, Size; // its tree place in Places
    };
    std::vector<int> Places;
    std::vector<TRanked> Run;
};

// Items that share one abbreviation stand last in the tree first, whatever order their
// abbreviations were registered in (a load registers them in file order, an edit
// registers the edited one anew), so the popup, which turns the list round, always
// offers them in the tree's order. Runs of other keys keep the index's order.
void OrderSharedKeys(QList<const TStringData*>& Entries, TSharedKeyOrder& Order)
{
    if (Entries.size() < 2)
        return;
    using TRanked = TSharedKeyOrder::TRanked;
    qsizetype from = 0;
    while (from < Entries.size()) {
        qsizetype to = from + 1;
        while (to < Entries.size() && Entries[to]->Value.compare(Entries[from]->Value, Qt::CaseInsensitive) == 0)
            ++to;
        if (to - from > 1) {
            Order.Places.clear();
            Order.Run.clear();
            for (qsizetype k = from; k < to; ++k) {
                const auto from32 = std::uint32_t(Order.Places.size());
                AddTreePlace(static_cast<const TCustomVekData*>(static_cast<TVekData*>(Entries[k]->Data)),
                             Order.Places);
                Order.Run.push_back({Entries[k], from32, std::uint32_t(Order.Places.size()) - from32});
            }
            const int* places = Order.Places.data();
            const auto before = [places](const TRanked& a, const TRanked& b) {
                return std::lexicographical_compare(places + b.From, places + b.From + b.Size, places + a.From,
                                                    places + a.From + a.Size);
            };
            // The index gives them in the order of their registration, mostly the tree's
            // or its reverse: neither needs a sort.
            const auto outOfTreeOrder = [&before](const TRanked& a, const TRanked& b) { return !before(b, a); };
            if (!std::is_sorted(Order.Run.begin(), Order.Run.end(), before)) {
                if (std::adjacent_find(Order.Run.begin(), Order.Run.end(), outOfTreeOrder) == Order.Run.end())
                    std::reverse(Order.Run.begin(), Order.Run.end());
                else
                    std::stable_sort(Order.Run.begin(), Order.Run.end(), before);
                for (qsizetype k = from; k < to; ++k)
                    Entries[k] = Order.Run[size_t(k - from)].Entry;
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
    TSharedKeyOrder order;
    TItemsOnce items(Result.Items);
    const bool refinable = Main.AutoList.RefinableCount() > 0;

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
        entries.clear();
        const std::int64_t visitedBefore = Main.AutoList.KeysVisited;
        if (partial)
            Main.AutoList.FindRefinements(s, entries, Options.MinRefineDif);
        else
            Main.AutoList.FindWithValue(s, entries);
        ++Result.Lookups;
        Result.Candidates += int(entries.size());
        Result.KeysVisited += Main.AutoList.KeysVisited - visitedBefore;
        OrderSharedKeys(entries, order);
        const QString prev = entries.isEmpty() ? QString() : prevChar(start);
        for (const TStringData* e : entries) {
            auto* item = static_cast<TVekData*>(e->Data);
            if (!item->Refine() && e->Value.size() != i)
                continue;
            if (item->CaseSensitive() && !e->Value.contains(s, Qt::CaseSensitive))
                continue;
            if (!item->CanPasteToApp(AppExe, WindowCaption)) {
                Result.IgnoredPhrase = item;
                continue;
            }
            bool badPostfix = false;
            if (item->CheckAutotextPosition(e->Value, prev, kNoChar, badPostfix)) {
                if (items.Add(item))
                    item->SetLastExec(e->Value, kNoChar, prev);
            } else if (badPostfix && item != Result.WaitingItem) {
                Result.EndingAwaited = true;
                if (waiting == 0)
                    Result.WaitingItem = item;
                else
                    Result.WaitingItem = nullptr;
                waiting = waiting == 0 ? 1 : 2;
            }
        }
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
        const std::int64_t visitedBefore = Main.AutoList.KeysVisited;
        entries.clear();
        Main.AutoList.FindWithValue(s, entries);
        ++Result.Lookups;
        Result.Candidates += int(entries.size());
        Result.KeysVisited += Main.AutoList.KeysVisited - visitedBefore;
        OrderSharedKeys(entries, order);
        const QString prev = entries.isEmpty() ? QString() : prevChar(start);
        for (const TStringData* e : entries) {
            auto* item = static_cast<TVekData*>(e->Data);
            if (item->CaseSensitive() && !e->Value.contains(s, Qt::CaseSensitive))
                continue;
            bool badPostfix = false;
            if (!item->CheckAutotextPosition(e->Value, prev, next, badPostfix))
                continue;
            if (!item->CanPasteToApp(AppExe, WindowCaption)) {
                Result.IgnoredPhrase = item;
                continue;
            }
            if (items.Add(item))
                item->SetLastExec(e->Value, next, prev);
        }
    }
}
