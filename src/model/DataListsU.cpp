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

void PackHead(QStringView Lower, std::uint64_t* Head)
{
    Head[0] = Head[1] = 0;
    const qsizetype n = std::min<qsizetype>(Lower.size(), 8);
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint64_t u = Lower[i].unicode();
        Head[i / 4] |= u << (16 * (3 - (i % 4)));
    }
}

std::unique_ptr<TDataStringList::Entry> TDataStringList::MakeEntry(const QString& Value, void* Data,
                                                                    bool Refinable)
{
    auto e = std::make_unique<Entry>();
    e->Refinable = Refinable;
    e->Rec.Data = Data;
    e->Rec.Value = Value;
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    e->Lower = lower.data() == Value.constData() ? Value : buffer;
    PackHead(e->Lower, e->Head);
    return e;
}

int TDataStringList::CompareEntry(const Entry& E, QStringView LowerValue, const std::uint64_t* Head)
{
    // The packed heads order the first eight code units; a tie needs the whole key.
    if (E.Head[0] != Head[0])
        return E.Head[0] < Head[0] ? -1 : 1;
    if (E.Head[1] != Head[1])
        return E.Head[1] < Head[1] ? -1 : 1;
    const int c = QStringView(E.Lower).compare(LowerValue, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool TDataStringList::KeyEqual(int Index, QStringView LowerValue) const
{
    ++KeysVisited;
    return QStringView(fList[size_t(Index)]->Lower) == LowerValue;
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

int TDataStringList::FindIndex(QStringView LowerValue, const std::uint64_t* Head) const
{
    bool found;
    const int index = FindInsertIndex(LowerValue, Head, found);
    return found ? index : -1;
}

int TDataStringList::FindInsertIndex(QStringView LowerValue, const std::uint64_t* Head, bool& Found) const
{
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

// ------------------------------------------------------------------ TDataStringList

void TDataStringList::InsertAt(int Index, const QString& Value, void* Data, bool Refinable)
{
    CountLength(Value.size(), 1);
    auto entry = MakeEntry(Value, Data, Refinable);
    // The refinable index stays in key order even while a bulk fill appends unsorted.
    if (Refinable)
        fRefinable.insert(fRefinable.begin() + RefinableInsertIndex(entry.get()), entry.get());
    fList.insert(fList.begin() + Index, std::move(entry));
}

int TDataStringList::RefinableInsertIndex(const Entry* E) const
{
    const auto it = std::lower_bound(fRefinable.begin(), fRefinable.end(), E, [](const Entry* a, const Entry* b) {
        return CompareEntry(*a, b->Lower, b->Head) < 0;
    });
    return int(it - fRefinable.begin());
}

void TDataStringList::DropRefinable(const Entry* E)
{
    if (!E->Refinable)
        return;
    auto it = std::lower_bound(fRefinable.begin(), fRefinable.end(), E, [](const Entry* a, const Entry* b) {
        return CompareEntry(*a, b->Lower, b->Head) < 0;
    });
    for (; it != fRefinable.end() && CompareEntry(**it, E->Lower, E->Head) == 0; ++it)
        if (*it == E) {
            fRefinable.erase(it);
            return;
        }
    // Not where the key order puts it (an entry whose list was never sorted): search all.
    it = std::find(fRefinable.begin(), fRefinable.end(), E);
    if (it != fRefinable.end())
        fRefinable.erase(it);
}

void TDataStringList::DeleteAt(int Index)
{
    CountLength(fList[size_t(Index)]->Rec.Value.size(), -1);
    DropRefinable(fList[size_t(Index)].get());
    fList.erase(fList.begin() + Index);
}

void TDataStringList::Clear()
{
    fList.clear();
    fRefinable.clear();
    std::fill(std::begin(fLengthCount), std::end(fLengthCount), 0);
    fLongKeys = 0;
}

void TDataStringList::Sort()
{
    std::sort(fList.begin(), fList.end(), [](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
        return CompareEntry(*a, b->Lower, b->Head) < 0;
    });
    fRefinable.clear();
    for (const auto& e : fList)
        if (e->Refinable)
            fRefinable.push_back(e.get());
}

void TDataStringList::Add(const QString& Value, void* Data, bool Refinable)
{
    InsertAt(Count(), Value, Data, Refinable);
}

void TDataStringList::Insert(const QString& Value, void* Data, bool Refinable)
{
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    std::uint64_t head[2];
    PackHead(lower, head);
    bool found;
    InsertAt(FindInsertIndex(lower, head, found), Value, Data, Refinable);
}

int TDataStringList::FindProbe(QStringView Value, QString& Buffer, QStringView& Lower) const
{
    if (!LengthPresent(Value.size()))
        return -1;
    Lower = LowerProbe(Value, Buffer);
    std::uint64_t head[2];
    PackHead(Lower, head);
    return FindIndex(Lower, head);
}

void TDataStringList::Delete(QStringView Value, void* Data)
{
    QString buffer;
    QStringView lower;
    const int index = FindProbe(Value, buffer, lower);
    if (index < 0)
        return;
    if (fList[size_t(index)]->Rec.Data == Data) {
        DeleteAt(index);
        return;
    }
    for (int i = index - 1; i >= 0 && KeyEqual(i, lower); --i) {
        if (fList[size_t(i)]->Rec.Data == Data) {
            DeleteAt(i);
            return;
        }
    }
    for (int i = index + 1; i < Count() && KeyEqual(i, lower); ++i) {
        if (fList[size_t(i)]->Rec.Data == Data) {
            DeleteAt(i);
            return;
        }
    }
}

void TDataStringList::DeleteSlow(void* Data, bool FindAll)
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (fList[size_t(i)]->Rec.Data == Data) {
            DeleteAt(i);
            if (!FindAll)
                return;
        }
    }
}

void TDataStringList::DeleteWhere(const TDataListFilterProc& Pred)
{
    size_t out = 0;
    for (size_t i = 0; i < fList.size(); ++i) {
        if (Pred(fList[i]->Rec.Data)) {
            CountLength(fList[i]->Rec.Value.size(), -1);
            continue;
        }
        if (out != i)
            fList[out] = std::move(fList[i]);
        ++out;
    }
    fList.resize(out);
    std::erase_if(fRefinable, [&](const Entry* e) { return Pred(e->Rec.Data); });
}

void* TDataStringList::Find(QStringView Value) const
{
    QString buffer;
    QStringView lower;
    const int index = FindProbe(Value, buffer, lower);
    return index < 0 ? nullptr : fList[size_t(index)]->Rec.Data;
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
    QString buffer;
    QStringView lower;
    const int index = FindProbe(Value, buffer, lower);
    if (index < 0)
        return;
    // Data pointers may repeat (one item under "Ab" and "ab"), so each is tested,
    // against a set rather than by scanning the destination. A pointer already there
    // is skipped and the walk goes on, so that no other item of the run is missed.
    PresenceSet<void*> seen(DestList);
    auto take = [&](int i) {
        void* p = fList[size_t(i)]->Rec.Data;
        if (seen.Contains(p))
            return;
        seen.Add(p);
        DestList.append(p);
    };
    take(index);
    for (int i = index - 1; i >= 0 && KeyEqual(i, lower); --i)
        take(i);
    for (int i = index + 1; i < Count() && KeyEqual(i, lower); ++i)
        take(i);
}

void TDataStringList::FindWithValue(QStringView Value, QList<const TStringData*>& DestList) const
{
    QString buffer;
    QStringView lower;
    const int index = FindProbe(Value, buffer, lower);
    if (index < 0)
        return;
    const TStringData* found = &fList[size_t(index)]->Rec;
    if (!DestList.contains(found))
        DestList.append(found);
    for (int i = index - 1; i >= 0 && KeyEqual(i, lower); --i)
        DestList.append(&fList[size_t(i)]->Rec);
    for (int i = index + 1; i < Count() && KeyEqual(i, lower); ++i)
        DestList.append(&fList[size_t(i)]->Rec);
}

void TDataStringList::FindWithValuePart(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const
{
    const qsizetype L = Value.size();
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    std::uint64_t head[2];
    PackHead(lower, head);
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
        for (int k = i - 1; k >= 0 && KeyEqual(k, lower); --k)
            take(k);
        up = i + 1;
    }
    // Keys that begin with the typed value stand together right after its sorted place.
    for (int k = up; k < Count(); ++k) {
        ++KeysVisited;
        const Entry& e = *fList[size_t(k)];
        if (!QStringView(e.Lower).startsWith(lower))
            break;
        const qsizetype K = e.Lower.size();
        if (K - L >= PartDif || K <= L)
            take(k);
    }
}

void TDataStringList::FindRefinements(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const
{
    const qsizetype L = Value.size();
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    std::uint64_t head[2];
    PackHead(lower, head);
    const bool startedEmpty = DestList.isEmpty();
    PresenceSet<const TStringData*> seen(startedEmpty ? QList<const TStringData*>() : DestList);
    auto take = [&](const Entry& e) {
        if (!startedEmpty && seen.Contains(&e.Rec))
            return;
        DestList.append(&e.Rec);
    };
    // The exact key: every entry, as the exact search finds them.
    if (LengthPresent(L)) {
        const int index = FindIndex(lower, head);
        if (index >= 0) {
            take(*fList[size_t(index)]);
            for (int k = index - 1; k >= 0 && KeyEqual(k, lower); --k)
                take(*fList[size_t(k)]);
            for (int k = index + 1; k < Count() && KeyEqual(k, lower); ++k)
                take(*fList[size_t(k)]);
        }
    }
    // Longer keys: only the refinable entries, which stand in key order in their index.
    auto it = std::lower_bound(fRefinable.begin(), fRefinable.end(), lower, [&](const Entry* e, QStringView) {
        ++KeysVisited;
        return CompareEntry(*e, lower, head) < 0;
    });
    for (; it != fRefinable.end(); ++it) {
        ++KeysVisited;
        const Entry& e = **it;
        if (!QStringView(e.Lower).startsWith(lower))
            break;
        const qsizetype K = e.Lower.size();
        if (K > L && K - L >= PartDif)
            take(e);
    }
}

void TDataStringList::GetStrings(QStringList& AList) const
{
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

void TRegExList::InsertAt(int Index, const QString& Value, void* Data, bool Refinable)
{
    TDataStringList::InsertAt(Index, Value, Data, Refinable);
    RE.insert(RE.begin() + Index, MakeExpr(Value));
}

void TRegExList::DeleteAt(int Index)
{
    TDataStringList::DeleteAt(Index);
    RE.erase(RE.begin() + Index);
}

void TRegExList::Clear()
{
    TDataStringList::Clear();
    RE.clear();
}

void TRegExList::DeleteWhere(const TDataListFilterProc& Pred)
{
    // The expressions follow their entries.
    size_t out = 0;
    for (size_t i = 0; i < RE.size(); ++i) {
        if (Pred(fList[i]->Rec.Data))
            continue;
        if (out != i)
            RE[out] = std::move(RE[i]);
        ++out;
    }
    RE.resize(out);
    TDataStringList::DeleteWhere(Pred);
}

void TRegExList::Sort()
{
    TDataStringList::Sort();
    // Each expression again belongs to the entry at its index.
    for (size_t i = 0; i < fList.size(); ++i) {
        const QString pattern = QStringLiteral("(*ANY)") + fList[i]->Rec.Value;
        if (RE[i]->RE.pattern() != pattern) {
            RE[i]->RE.setPattern(pattern);
            RE[i]->Checked = false;
        }
    }
}

void TRegExList::FindRegExValue(const QString& Value, QList<TStringData>& DestList)
{
    QString lastKey;
    QString lastMatch;
    bool haveLast = false;
    for (size_t i = 0; i < fList.size(); ++i) {
        const TStringData& rec = fList[i]->Rec;
        if (haveLast && rec.Value == lastKey) {
            DestList.append(TStringData{rec.Data, lastMatch});
            continue;
        }
        Expr& x = *RE[i];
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
