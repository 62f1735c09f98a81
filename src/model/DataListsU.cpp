#include "model/DataListsU.h"

#include "core/Logger.h"

#include <QSet>
#include <algorithm>

// ------------------------------------------------------------------ key helpers

QStringView LowerProbe(QStringView Value, QString& Buffer)
{
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        const bool changes = c.unicode() < 128 ? (c.unicode() >= 'A' && c.unicode() <= 'Z')
                                               : (c.isSurrogate() || c.toLower() != c);
        if (changes) {
            Buffer = Value.toString().toLower();
            return Buffer;
        }
    }
    return Value;
}

std::uint64_t PackHead(QStringView Lower)
{
    std::uint64_t head = 0;
    const qsizetype n = std::min<qsizetype>(Lower.size(), 4);
    for (qsizetype i = 0; i < n; ++i)
        head |= std::uint64_t(Lower[i].unicode()) << (16 * (3 - i));
    return head;
}

const QString& TDataStringList::Entry::Lower() const
{
    return OwnLower ? static_cast<const LoweredEntry*>(this)->LowerKey : Rec.Value;
}

void TDataStringList::EntryDeleter::operator()(Entry* E) const
{
    if (E && E->OwnLower)
        delete static_cast<LoweredEntry*>(E);
    else
        delete E;
}

TDataStringList::EntryPtr TDataStringList::MakeEntry(const QString& Value, void* Data, bool Refinable)
{
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    EntryPtr e;
    if (lower.data() == Value.constData()) {
        e.reset(new Entry);
    } else {
        auto l = new LoweredEntry;
        l->LowerKey = buffer;
        l->OwnLower = true;
        e.reset(l);
    }
    e->Refinable = Refinable;
    e->Rec.Data = Data;
    e->Rec.Value = Value;
    e->Head = PackHead(lower);
    e->Hash = std::uint32_t(qHash(lower));
    return e;
}

int TDataStringList::CompareEntry(const Entry& E, QStringView LowerValue, std::uint64_t Head)
{
    // The packed heads order the first four code units; a tie needs the whole key.
    if (E.Head != Head)
        return E.Head < Head ? -1 : 1;
    const int c = QStringView(E.Lower()).compare(LowerValue, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool TDataStringList::RefinableLess::operator()(const Entry* A, QStringView B) const
{
    return CompareEntry(*A, B, PackHead(B)) < 0;
}

bool TDataStringList::RefinableLess::operator()(QStringView A, const Entry* B) const
{
    return CompareEntry(*B, A, PackHead(A)) > 0;
}

bool TDataStringList::LengthPresent(qsizetype Len) const
{
    if (Len < kLengthSlots)
        return fLengthCount[Len] > 0;
    return fLongKeys > 0;
}

void TDataStringList::CountLength(qsizetype Len, int Delta)
{
    if (Len < kLengthSlots)
        fLengthCount[Len] += Delta;
    else
        fLongKeys += Delta;
}

int TDataStringList::FindInsertIndex(QStringView LowerValue, std::uint64_t Head, bool& Found) const
{
    EnsureOrdered();
    int lo = 0;
    int hi = Count() - 1;
    Found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        ++KeysVisited;
        const int c = CompareEntry(*fList[size_t(mid)], LowerValue, Head);
        if (c > 0)
            hi = mid - 1;
        else if (c < 0)
            lo = mid + 1;
        else {
            Found = true;
            return mid;
        }
    }
    return lo;
}

// ------------------------------------------------------------------ key order

void TDataStringList::EnsureOrdered() const
{
    if (fSorted == fList.size())
        return;
    // Stable: entries of one key keep their arrival order.
    auto less = [](const EntryPtr& a, const EntryPtr& b) { return EntryLess(a.get(), b.get()); };
    const auto mid = fList.begin() + std::ptrdiff_t(fSorted);
    std::stable_sort(mid, fList.end(), less);
    std::inplace_merge(fList.begin(), mid, fList.end(), less);
    fSorted = fList.size();
}

size_t TDataStringList::IndexOf(const Entry* E) const
{
    // Newer entries wait at the end; older ones stand in key order. A long wait (a
    // library just loaded) is merged first, so that deletes one by one stay O(log N).
    if (fList.size() - fSorted > 64)
        EnsureOrdered();
    for (size_t i = fList.size(); i-- > fSorted;)
        if (fList[i].get() == E)
            return i;
    const auto it = std::lower_bound(fList.begin(), fList.begin() + std::ptrdiff_t(fSorted), E,
                                     [](const EntryPtr& a, const Entry* b) { return EntryLess(a.get(), b); });
    for (size_t i = size_t(it - fList.begin()); i < fSorted; ++i)
        if (fList[i].get() == E)
            return i;
    return fList.size();
}

void TDataStringList::DropRefinable(const Entry* E)
{
    if (!E->Refinable)
        return;
    auto [it, end] = fRefinable.equal_range(const_cast<Entry*>(E));
    for (; it != end; ++it)
        if (*it == E) {
            fRefinable.erase(it);
            return;
        }
}

// ------------------------------------------------------------------ key hash

const TDataStringList::Entry* TDataStringList::HashFind(QStringView LowerValue, std::uint32_t Hash) const
{
    if (fSlots.empty())
        return nullptr;
    const size_t mask = fSlots.size() - 1;
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
        const Entry* e = fSlots[i];
        if (!e)
            return nullptr;
        ++KeysVisited;
        if (e->Hash == Hash && QStringView(e->Lower()) == LowerValue)
            return e;
    }
}

void TDataStringList::HashGrow()
{
    std::vector<Entry*> old(std::max<size_t>(16, fSlots.size() * 2), nullptr);
    old.swap(fSlots);
    const size_t mask = fSlots.size() - 1;
    for (Entry* e : old) {
        if (!e)
            continue;
        size_t i = e->Hash & mask;
        while (fSlots[i])
            i = (i + 1) & mask;
        fSlots[i] = e;
    }
}

void TDataStringList::HashInsert(Entry* E)
{
    // At most half full: probes stay short.
    if ((fSlotKeys + 1) * 2 > fSlots.size())
        HashGrow();
    const size_t mask = fSlots.size() - 1;
    for (size_t i = E->Hash & mask;; i = (i + 1) & mask) {
        Entry* e = fSlots[i];
        if (!e) {
            fSlots[i] = E;
            ++fSlotKeys;
            return;
        }
        if (e->Hash == E->Hash && e->Lower() == E->Lower()) {
            // The newest entry of a key comes first, as a sorted insert before the equal
            // keys placed it: the order in which several matches are offered.
            E->NextSame = e;
            fSlots[i] = E;
            return;
        }
    }
}

void TDataStringList::HashRemove(const Entry* E)
{
    const size_t mask = fSlots.size() - 1;
    size_t i = E->Hash & mask;
    while (fSlots[i] && !(fSlots[i]->Hash == E->Hash && fSlots[i]->Lower() == E->Lower()))
        i = (i + 1) & mask;
    Entry* first = fSlots[i];
    if (!first)
        return;
    if (first != E) {
        for (Entry* e = first; e->NextSame; e = e->NextSame)
            if (e->NextSame == E) {
                e->NextSame = E->NextSame;
                return;
            }
        return;
    }
    if (E->NextSame) {
        fSlots[i] = E->NextSame;
        return;
    }
    // The key's last entry: the slots after it that would no longer be reached move up.
    --fSlotKeys;
    for (size_t j = i;;) {
        j = (j + 1) & mask;
        if (!fSlots[j])
            break;
        const size_t home = fSlots[j]->Hash & mask;
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays)
            continue;
        fSlots[i] = fSlots[j];
        i = j;
    }
    fSlots[i] = nullptr;
}

const TDataStringList::Entry* TDataStringList::FindFirst(QStringView Value) const
{
    if (!LengthPresent(Value.size()))
        return nullptr;
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    return HashFind(lower, std::uint32_t(qHash(lower)));
}

// ------------------------------------------------------------------ TDataStringList

void TDataStringList::RemoveAt(size_t Index)
{
    Entry* e = fList[Index].get();
    CountLength(e->Rec.Value.size(), -1);
    HashRemove(e);
    DropRefinable(e);
    EntryRemoved(e);
    fList.erase(fList.begin() + std::ptrdiff_t(Index));
    if (Index < fSorted)
        --fSorted;
}

void TDataStringList::DeleteAt(int Index)
{
    EnsureOrdered();
    RemoveAt(size_t(Index));
}

void TDataStringList::Clear()
{
    fList.clear();
    fSorted = 0;
    fRefinable.clear();
    fSlots.clear();
    fSlotKeys = 0;
    std::fill(std::begin(fLengthCount), std::end(fLengthCount), 0);
    fLongKeys = 0;
}

void TDataStringList::Sort()
{
    EnsureOrdered();
}

void TDataStringList::Add(const QString& Value, void* Data, bool Refinable)
{
    CountLength(Value.size(), 1);
    auto entry = MakeEntry(Value, Data, Refinable);
    Entry* e = entry.get();
    fList.push_back(std::move(entry));
    HashInsert(e);
    if (Refinable)
        fRefinable.insert(e);
    EntryAdded(e);
}

void TDataStringList::Insert(const QString& Value, void* Data, bool Refinable)
{
    Add(Value, Data, Refinable);
}

void TDataStringList::Delete(QStringView Value, void* Data)
{
    for (const Entry* e = FindFirst(Value); e; e = e->NextSame)
        if (e->Rec.Data == Data) {
            const size_t index = IndexOf(e);
            if (index < fList.size())
                RemoveAt(index);
            return;
        }
}

void TDataStringList::DeleteSlow(void* Data, bool FindAll)
{
    for (size_t i = fList.size(); i-- > 0;) {
        if (fList[i]->Rec.Data == Data) {
            RemoveAt(i);
            if (!FindAll)
                return;
        }
    }
}

void TDataStringList::DeleteWhere(const TDataListFilterProc& Pred)
{
    // The refinable index first: it points at entries that the pass below frees.
    for (auto it = fRefinable.begin(); it != fRefinable.end();)
        it = Pred((*it)->Rec.Data) ? fRefinable.erase(it) : std::next(it);
    size_t out = 0, sortedOut = 0;
    for (size_t i = 0; i < fList.size(); ++i) {
        Entry* e = fList[i].get();
        if (Pred(e->Rec.Data)) {
            CountLength(e->Rec.Value.size(), -1);
            HashRemove(e);
            EntryRemoved(e);
            continue;
        }
        if (i < fSorted)
            ++sortedOut;
        if (out != i)
            fList[out] = std::move(fList[i]);
        ++out;
    }
    fList.resize(out);
    fSorted = sortedOut;
}

void* TDataStringList::Find(QStringView Value) const
{
    const Entry* e = FindFirst(Value);
    return e ? e->Rec.Data : nullptr;
}

namespace {
// Presence test of the collecting searches: nothing to test while the destination
// started empty and holds only distinct records of this search; otherwise a set built
// once from what the caller passed in.
template <class T>
class PresenceSet {
public:
    explicit PresenceSet(const QList<T>& Dest)
    {
        for (const T& p : Dest)
            fSet.insert(p);
    }
    bool Contains(const T& p) const { return fSet.contains(p); }
    void Add(const T& p) { fSet.insert(p); }

private:
    QSet<T> fSet;
};
}

void TDataStringList::Find(QStringView Value, QList<void*>& DestList) const
{
    const Entry* first = FindFirst(Value);
    if (!first)
        return;
    // Data pointers may repeat (one item under "Ab" and "ab"), so each is tested,
    // against a set rather than by scanning the destination. A pointer already there
    // is skipped and the walk goes on, so that no other item of the run is missed.
    PresenceSet<void*> seen(DestList);
    for (const Entry* e = first; e; e = e->NextSame) {
        ++KeysVisited;
        void* p = e->Rec.Data;
        if (seen.Contains(p))
            continue;
        seen.Add(p);
        DestList.append(p);
    }
}

void TDataStringList::FindWithValue(QStringView Value, QList<const TStringData*>& DestList) const
{
    const Entry* first = FindFirst(Value);
    if (!first)
        return;
    if (!DestList.contains(&first->Rec))
        DestList.append(&first->Rec);
    for (const Entry* e = first->NextSame; e; e = e->NextSame) {
        ++KeysVisited;
        DestList.append(&e->Rec);
    }
}

void TDataStringList::FindWithValuePart(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const
{
    const qsizetype L = Value.size();
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    const std::uint64_t head = PackHead(lower);
    bool found;
    const int i = FindInsertIndex(lower, head, found);
    if (i >= Count())
        return;
    // Records are unique within one search: a presence test is needed only against
    // what the caller passed in.
    const bool startedEmpty = DestList.isEmpty();
    PresenceSet<const TStringData*> seen(startedEmpty ? QList<const TStringData*>() : DestList);
    auto take = [&](int k) {
        const TStringData* rec = &fList[size_t(k)]->Rec;
        if (!startedEmpty && seen.Contains(rec))
            return;
        DestList.append(rec);
    };
    int up = i;
    if (found) {
        take(i);
        for (int k = i - 1; k >= 0 && QStringView(fList[size_t(k)]->Lower()) == lower; --k)
            take(k);
        up = i + 1;
    }
    // Keys that begin with the typed value stand together right after its sorted place.
    for (int k = up; k < Count(); ++k) {
        ++KeysVisited;
        const Entry& e = *fList[size_t(k)];
        const QString& key = e.Lower();
        if (!QStringView(key).startsWith(lower))
            break;
        const qsizetype K = key.size();
        if (K - L >= PartDif || K <= L)
            take(k);
    }
}

void TDataStringList::FindRefinements(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const
{
    const qsizetype L = Value.size();
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    const bool startedEmpty = DestList.isEmpty();
    PresenceSet<const TStringData*> seen(startedEmpty ? QList<const TStringData*>() : DestList);
    auto take = [&](const Entry& e) {
        if (!startedEmpty && seen.Contains(&e.Rec))
            return;
        DestList.append(&e.Rec);
    };
    // The exact key: every entry, as the exact search finds them.
    if (LengthPresent(L))
        for (const Entry* e = HashFind(lower, std::uint32_t(qHash(lower))); e; e = e->NextSame)
            take(*e);
    if (fRefinable.empty())
        return;
    // Longer keys: only the refinable entries, which stand in key order in their index.
    auto it = fRefinable.lower_bound(lower);
    for (; it != fRefinable.end(); ++it) {
        ++KeysVisited;
        const Entry& e = **it;
        const QString& key = e.Lower();
        if (!QStringView(key).startsWith(lower))
            break;
        const qsizetype K = key.size();
        if (K > L && K - L >= PartDif)
            take(e);
    }
}

void TDataStringList::GetStrings(QStringList& AList) const
{
    EnsureOrdered();
    QString last;
    for (const auto& e : fList) {
        if (!e->Rec.Value.isEmpty() && e->Rec.Value != last) {
            AList.append(e->Rec.Value);
            last = e->Rec.Value;
        }
    }
}

void TDataStringList::GetStringsEx(QStringList& AList, const TDataListFilterProc& FilterProc) const
{
    EnsureOrdered();
    QString last;
    for (const auto& e : fList) {
        if (!e->Rec.Value.isEmpty() && e->Rec.Value != last && FilterProc(e->Rec.Data)) {
            AList.append(e->Rec.Value);
            last = e->Rec.Value;
        }
    }
}

// ------------------------------------------------------------------ TRegExList

std::unique_ptr<TRegExList::Expr> TRegExList::MakeExpr(const QString& Pattern)
{
    auto x = std::make_unique<Expr>();
    // Texts reach the index with CR as their line end: (*ANY) lets ^ and $ see CR, LF
    // and CR LF as line ends, as the patterns were written for.
    x->RE.setPattern(QStringLiteral("(*ANY)") + Pattern);
    x->RE.setPatternOptions(QRegularExpression::MultilineOption);
    return x;
}

void TRegExList::EntryAdded(Entry* E)
{
    RE[E] = MakeExpr(E->Rec.Value);
}

void TRegExList::EntryRemoved(const Entry* E)
{
    RE.erase(E);
}

void TRegExList::Clear()
{
    TDataStringList::Clear();
    RE.clear();
}

void TRegExList::FindRegExValue(const QString& Value, QList<TStringData>& DestList)
{
    EnsureOrdered(); // equal patterns stand together and share one match
    QString lastKey;
    QString lastMatch;
    bool haveLast = false;
    for (size_t i = 0; i < fList.size(); ++i) {
        const TStringData& rec = fList[i]->Rec;
        if (haveLast && rec.Value == lastKey) {
            DestList.append(TStringData{rec.Data, lastMatch});
            continue;
        }
        Expr& x = *RE.at(fList[i].get());
        if (!x.Checked) {
            x.Checked = true;
            x.Valid = x.RE.isValid();
            if (!x.Valid)
                Logger().Add(QStringLiteral("Invalid regular expression skipped: %1 (%2)")
                                 .arg(rec.Value, x.RE.errorString()),
                             false, lmExceptions);
        }
        if (!x.Valid) {
            haveLast = false;
            continue;
        }
        const QRegularExpressionMatch m = x.RE.match(Value);
        if (m.hasMatch()) {
            haveLast = true;
            lastKey = rec.Value;
            lastMatch = m.captured(0);
            DestList.append(TStringData{rec.Data, lastMatch});
        } else {
            haveLast = false;
        }
    }
}

// ------------------------------------------------------------------ numeric lists

namespace {
// The index of an entry holding Value (Found), else the index where it would go.
template <class List, class V>
int BinarySearch(const List& L, V Value, bool& Found)
{
    int lo = 0;
    int hi = int(L.size()) - 1;
    Found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const V k = L[size_t(mid)].Value;
        if (k > Value) {
            hi = mid - 1;
        } else if (k < Value) {
            lo = mid + 1;
        } else {
            Found = true;
            return mid;
        }
    }
    return lo;
}

template <class List, class V>
int BinaryFind(const List& L, V Value)
{
    bool found;
    const int index = BinarySearch(L, Value, found);
    return found ? index : -1;
}

template <class List, class V>
int BinaryInsertIndex(const List& L, V Value)
{
    bool found;
    return BinarySearch(L, Value, found);
}

template <class List, class V>
void NumericDelete(List& L, V Value, void* Data)
{
    const int index = BinaryFind(L, Value);
    if (index < 0)
        return;
    if (L[size_t(index)].Data == Data) {
        L.erase(L.begin() + index);
        return;
    }
    for (int i = index - 1; i >= 0 && L[size_t(i)].Value == Value; --i)
        if (L[size_t(i)].Data == Data) {
            L.erase(L.begin() + i);
            return;
        }
    for (int i = index + 1; i < int(L.size()) && L[size_t(i)].Value == Value; ++i)
        if (L[size_t(i)].Data == Data) {
            L.erase(L.begin() + i);
            return;
        }
}

template <class List, class V>
void NumericFindAll(const List& L, V Value, QList<void*>& DestList)
{
    const int index = BinaryFind(L, Value);
    if (index < 0)
        return;
    DestList.append(L[size_t(index)].Data);
    for (int i = index - 1; i >= 0 && L[size_t(i)].Value == Value; --i)
        DestList.append(L[size_t(i)].Data);
    for (int i = index + 1; i < int(L.size()) && L[size_t(i)].Value == Value; ++i)
        DestList.append(L[size_t(i)].Data);
}
}

int TDataIntegerList::FindIndex(std::int32_t Value) const { return BinaryFind(fList, Value); }

void TDataIntegerList::Sort()
{
    std::sort(fList.begin(), fList.end(),
              [](const TIntegerData& a, const TIntegerData& b) { return a.Value < b.Value; });
}

void TDataIntegerList::Insert(std::int32_t Value, void* Data)
{
    fList.insert(fList.begin() + BinaryInsertIndex(fList, Value), TIntegerData{Data, Value});
}

void TDataIntegerList::Delete(std::int32_t Value, void* Data) { NumericDelete(fList, Value, Data); }

void TDataIntegerList::DeleteWhere(const TDataListFilterProc& Pred)
{
    std::erase_if(fList, [&](const TIntegerData& e) { return Pred(e.Data); });
}

void* TDataIntegerList::Find(std::int32_t Value) const
{
    const int index = FindIndex(Value);
    return index < 0 ? nullptr : fList[size_t(index)].Data;
}

void TDataIntegerList::Find(std::int32_t Value, QList<void*>& DestList) const
{
    NumericFindAll(fList, Value, DestList);
}

int TDataFloatList::FindIndex(double Value) const { return BinaryFind(fList, Value); }

void TDataFloatList::Sort()
{
    std::sort(fList.begin(), fList.end(), [](const TFloatData& a, const TFloatData& b) { return a.Value < b.Value; });
}

void TDataFloatList::Insert(double Value, void* Data)
{
    fList.insert(fList.begin() + BinaryInsertIndex(fList, Value), TFloatData{Data, Value});
}

void TDataFloatList::Delete(double Value, void* Data) { NumericDelete(fList, Value, Data); }

void* TDataFloatList::Find(double Value) const
{
    const int index = FindIndex(Value);
    return index < 0 ? nullptr : fList[size_t(index)].Data;
}

void TDataFloatList::Find(double Value, QList<void*>& DestList) const { NumericFindAll(fList, Value, DestList); }
