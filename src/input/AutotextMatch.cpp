#include "input/AutotextMatch.h"

#include "model/VekData.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <algorithm>
#include <vector>

namespace {

const QString kNoChar(QChar(0));

// The places of an item and its folders among their siblings, from the top of the tree.
void TreePlace(const TCustomVekData* Item, std::vector<int>& Place)
{
    Place.clear();
    for (const TCustomVekData* d = Item; d; d = d->ParentData())
        Place.push_back(d->Position);
    std::reverse(Place.begin(), Place.end());
}

// Items that share one abbreviation stand last in the tree first, whatever order their
// abbreviations were registered in (a load registers them in file order, an edit
// registers the edited one anew), so the popup, which turns the list round, always
// offers them in the tree's order. Runs of other keys keep the index's order.
void OrderSharedKeys(QList<const TStringData*>& Entries)
{
    if (Entries.size() < 2)
        return;
    struct TRanked {
        const TStringData* Entry;
        std::vector<int> Place;
    };
    qsizetype from = 0;
    while (from < Entries.size()) {
        qsizetype to = from + 1;
        while (to < Entries.size() && Entries[to]->Value.compare(Entries[from]->Value, Qt::CaseInsensitive) == 0)
            ++to;
        if (to - from > 1) {
            std::vector<TRanked> run;
            run.reserve(size_t(to - from));
            for (qsizetype k = from; k < to; ++k) {
                run.push_back({Entries[k], {}});
                TreePlace(static_cast<const TCustomVekData*>(static_cast<TVekData*>(Entries[k]->Data)),
                          run.back().Place);
            }
            std::stable_sort(run.begin(), run.end(),
                             [](const TRanked& a, const TRanked& b) { return b.Place < a.Place; });
            for (qsizetype k = from; k < to; ++k)
                Entries[k] = run[size_t(k - from)].Entry;
        }
        from = to;
    }
}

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

    // First pass: the abbreviation ends at the caret.
    for (int i = n; i >= 1; --i) {
        const int start = size - i;
        if (!prefixFits(start))
            continue;
        const QStringView s = QStringView(Text).mid(start);
        const bool partial = RefineAllowed && i >= Options.MinRefineLength;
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
        OrderSharedKeys(entries);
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
            const QString prev = prevChar(start);
            bool badPostfix = false;
            if (item->CheckAutotextPosition(e->Value, prev, kNoChar, badPostfix)) {
                if (!Result.Items.contains(item)) {
                    Result.Items.append(item);
                    item->SetLastExec(e->Value, kNoChar, prev);
                }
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
    const int n2 = std::min(MaxAutotextLength + 1, hasPrefix ? size - 1 : size);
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
        OrderSharedKeys(entries);
        for (const TStringData* e : entries) {
            auto* item = static_cast<TVekData*>(e->Data);
            if (item->CaseSensitive() && !e->Value.contains(s, Qt::CaseSensitive))
                continue;
            const QString prev = prevChar(start);
            bool badPostfix = false;
            if (!item->CheckAutotextPosition(e->Value, prev, next, badPostfix))
                continue;
            if (!item->CanPasteToApp(AppExe, WindowCaption)) {
                Result.IgnoredPhrase = item;
                continue;
            }
            if (!Result.Items.contains(item)) {
                Result.Items.append(item);
                item->SetLastExec(e->Value, next, prev);
            }
        }
    }
}
