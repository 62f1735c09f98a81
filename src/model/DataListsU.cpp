#include "model/DataListsU.h"

#include "core/Logger.h"

#include <QSet>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

#ifdef __linux__
#include <sys/mman.h>
#endif

static_assert(sizeof(TStringData) == 24);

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

namespace {
// Code-unit comparisons of a kept key (Latin-1 inside its entry, or UTF-16) with a probe,
// done in place: the searches run them for every key they look at.
template <class Unit>
int CompareUnits(const Unit* Key, qsizetype KeySize, QStringView Probe)
{
    const qsizetype n = std::min(KeySize, Probe.size());
    const char16_t* p = Probe.utf16();
    for (qsizetype i = 0; i < n; ++i)
        if (char16_t(Key[i]) != p[i])
            return char16_t(Key[i]) < p[i] ? -1 : 1;
    return KeySize < Probe.size() ? -1 : (KeySize > Probe.size() ? 1 : 0);
}
int CompareUnits(QLatin1StringView Key, QStringView Probe)
{
    return CompareUnits(reinterpret_cast<const unsigned char*>(Key.data()), Key.size(), Probe);
}
int CompareUnits(QStringView Key, QStringView Probe) { return CompareUnits(Key.utf16(), Key.size(), Probe); }

int CompareKey(const TItemText& Key, QStringView Probe)
{
    return Key.Visit([&](auto v) { return CompareUnits(v, Probe); });
}

bool KeyEquals(const TItemText& Key, QStringView Probe)
{
    return Key.size() == Probe.size() && CompareKey(Key, Probe) == 0;
}

}

const TItemText& TDataStringList::Lower(const Entry& E) const
{
    if (!E.OwnLower)
        return E.Rec.Value;
    return fLowerKeys.find(&E)->second;
}

// ------------------------------------------------------------------ entry blocks

TDataStringList::EntryIndex TDataStringList::NewEntry(QStringView Chars, const TItemText& Value, void* Data,
                                                      bool Refinable, std::uint32_t Tag, std::uint32_t& Hash)
{
    static_assert(sizeof(Entry) == 32);
    static_assert(std::is_standard_layout_v<Entry> && offsetof(Entry, Rec) == 0);
    ++fChanges;
    EntryIndex i;
    if (!fFree.empty()) {
        i = fFree.back();
        fFree.pop_back();
    } else {
        if (fBlockUsed == EntryIndex(fBlocks.size()) * kBlockSize)
            fBlocks.push_back(std::make_unique<Entry[]>(kBlockSize));
        i = fBlockUsed++;
    }
    Entry& e = At(i);
    QString buffer;
    const QStringView lower = LowerProbe(Chars, buffer);
    e.Rec.Data = Data;
    e.Rec.Value = Value;
    e.NextSame = kNoEntry;
    Hash = KeyHash(lower);
    e.Tag = Tag;
    e.Refinable = Refinable;
    e.OwnLower = lower.data() != Chars.data();
    if (e.OwnLower)
        fLowerKeys[&e] = buffer;
    return i;
}

void TDataStringList::FreeEntry(EntryIndex I)
{
    ++fChanges;
    Entry& e = At(I);
    if (e.OwnLower)
        fLowerKeys.erase(&e);
    e = Entry();
    fFree.push_back(I);
}

std::uint32_t TDataStringList::TagOf(const TStringData* Rec)
{
    return reinterpret_cast<const Entry*>(Rec)->Tag;
}

std::uint32_t TDataStringList::KeyHash(const TItemText& Lower)
{
    return Lower.Visit([](auto Chars) {
        if constexpr (std::is_same_v<decltype(Chars), QStringView>) {
            return KeyHash(Chars);
        } else {
            char16_t wide[TItemText::MaxInline];
            qsizetype n = 0;
            for (const char c : Chars)
                wide[n++] = char16_t(uchar(c));
            return KeyHash(QStringView(wide, n));
        }
    });
}

int TDataStringList::CompareEntry(const Entry& E, QStringView LowerValue) const
{
    return CompareKey(Lower(E), LowerValue);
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

// ------------------------------------------------------------------ key order

namespace {
// A key as the ordering sees it first: its first eight lower-cased code units packed
// into two numbers (missing units as 0) and its length. Two keys whose packed units
// differ are ordered by them; a tie of keys no longer than eight units is decided by
// their lengths, and only a tie of longer keys reads the entries. A sort of these
// reads each entry once instead of at every comparison.
struct TOrderKey {
    std::uint64_t Hi = 0, Lo = 0;
    std::uint32_t I = 0;
    // The key's length (9 for any longer) in the low four bits, above them the entry's
    // place among those sorted together: equal keys keep their arrival order.
    std::uint32_t SeqLen = 0;
    std::uint32_t Len() const { return SeqLen & 15; }
};

template <class Unit>
void PackUnits(const Unit* Key, qsizetype N, TOrderKey& K)
{
    K.SeqLen |= std::uint32_t(std::min<qsizetype>(N, 9));
    const qsizetype n = std::min<qsizetype>(N, 8);
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint64_t u = char16_t(Key[i]);
        if (i < 4)
            K.Hi |= u << (48 - 16 * i);
        else
            K.Lo |= u << (48 - 16 * (i - 4));
    }
}

// Orders keys by their packed characters, then their lengths (equal ones in the order
// they stand): a stable sort by one 16-bit digit at a time, the least significant first,
// skipping a digit that all keys share.
void RadixSortKeys(std::vector<TOrderKey>& Keys)
{
    auto digit = [](const TOrderKey& K, int D) -> std::uint32_t {
        if (D == 0)
            return K.Len();
        const std::uint64_t w = D <= 4 ? K.Lo : K.Hi;
        return std::uint32_t(w >> (16 * ((D - 1) % 4))) & 0xFFFF;
    };
    std::vector<TOrderKey> other(Keys.size());
    std::vector<size_t> starts(65537);
    for (int d = 0; d <= 8; ++d) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const TOrderKey& k : Keys)
            ++starts[digit(k, d) + 1];
        if (std::find(starts.begin(), starts.end(), Keys.size()) != starts.end())
            continue;
        for (size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        for (const TOrderKey& k : Keys)
            other[starts[digit(k, d)]++] = k;
        Keys.swap(other);
    }
}
}

void TDataStringList::EnsureOrdered() const
{
    if (fSorted == fList.size())
        return;
    auto makeKey = [this](EntryIndex I, size_t Seq) {
        TOrderKey k;
        k.I = I;
        k.SeqLen = std::uint32_t(Seq) << 4;
        Lower(At(I)).Visit([&](auto v) {
            if constexpr (std::is_same_v<decltype(v), QStringView>)
                PackUnits(v.utf16(), v.size(), k);
            else
                PackUnits(reinterpret_cast<const unsigned char*>(v.data()), v.size(), k);
        });
        return k;
    };
    auto less = [this](const TOrderKey& a, const TOrderKey& b) {
        if (a.Hi != b.Hi)
            return a.Hi < b.Hi;
        if (a.Lo != b.Lo)
            return a.Lo < b.Lo;
        if (a.Len() <= 8 && b.Len() <= 8)
            return a.Len() < b.Len();
        return EntryLess(At(a.I), At(b.I));
    };
    // Entries of one key keep their arrival order.
    auto lessInArrival = [&](const TOrderKey& a, const TOrderKey& b) {
        if (less(a, b))
            return true;
        return !less(b, a) && a.SeqLen < b.SeqLen;
    };
    std::vector<TOrderKey> added;
    added.reserve(fList.size() - fSorted);
    for (size_t i = fSorted; i < fList.size(); ++i)
        added.push_back(makeKey(fList[i], i - fSorted));
    if (added.size() >= 4096) {
        // Many (a library's load): sorted by their packed characters and lengths in
        // passes over them, linear in their number; a run of equal packed characters
        // holding a longer key is then put in order by reading its entries.
        RadixSortKeys(added);
        for (size_t from = 0; from < added.size();) {
            size_t to = from + 1;
            bool longer = added[from].Len() > 8;
            while (to < added.size() && added[to].Hi == added[from].Hi && added[to].Lo == added[from].Lo)
                longer = added[to++].Len() > 8 || longer;
            if (longer && to - from > 1)
                std::stable_sort(added.begin() + std::ptrdiff_t(from), added.begin() + std::ptrdiff_t(to), less);
            from = to;
        }
    } else {
        std::sort(added.begin(), added.end(), lessInArrival);
    }
    const size_t head = fSorted;
    if (head == 0) {
        for (size_t i = 0; i < added.size(); ++i)
            fList[i] = added[i].I;
    } else if (added.size() * 64 < head) {
        // A few added to many: each finds its place by a binary search, and the entries in
        // order move once, from the back (after the equal keys: arrival order).
        std::vector<size_t> places(added.size());
        for (size_t j = 0; j < added.size(); ++j) {
            const Entry& e = At(added[j].I);
            places[j] = size_t(std::upper_bound(fList.begin(), fList.begin() + std::ptrdiff_t(head), e,
                                                [this](const Entry& v, EntryIndex a) { return EntryLess(v, At(a)); }) -
                               fList.begin());
        }
        size_t write = fList.size();
        size_t end = head;
        for (size_t j = added.size(); j-- > 0;) {
            const size_t from = places[j];
            const size_t moved = end - from;
            std::move_backward(fList.begin() + std::ptrdiff_t(from), fList.begin() + std::ptrdiff_t(end),
                               fList.begin() + std::ptrdiff_t(write));
            write -= moved;
            end = from;
            fList[--write] = added[j].I;
        }
    } else {
        std::vector<TOrderKey> ordered;
        ordered.reserve(head);
        for (size_t i = 0; i < head; ++i)
            ordered.push_back(makeKey(fList[i], 0));
        // (A tie takes the entry in order first.)
        size_t a = 0, b = 0, out = 0;
        while (a < ordered.size() && b < added.size())
            fList[out++] = less(added[b], ordered[a]) ? added[b++].I : ordered[a++].I;
        while (a < ordered.size())
            fList[out++] = ordered[a++].I;
        while (b < added.size())
            fList[out++] = added[b++].I;
    }
    fSorted = fList.size();
}

size_t TDataStringList::IndexOf(EntryIndex I) const
{
    // Newer entries wait at the end; older ones stand in key order. A long wait (a
    // library just loaded) is merged first, so that deletes one by one stay O(log N).
    if (fList.size() - fSorted > 64)
        EnsureOrdered();
    for (size_t i = fList.size(); i-- > fSorted;)
        if (fList[i] == I)
            return i;
    const Entry& e = At(I);
    const auto it = std::lower_bound(fList.begin(), fList.begin() + std::ptrdiff_t(fSorted), I,
                                     [&](EntryIndex a, EntryIndex) { return EntryLess(At(a), e); });
    for (size_t i = size_t(it - fList.begin()); i < fSorted; ++i)
        if (fList[i] == I)
            return i;
    return fList.size();
}

int TDataStringList::ComparePrefix(const Entry& E, QStringView LowerPrefix) const
{
    // A key shorter than the prefix that begins it comes before the run.
    return Lower(E).Visit(
        [&](auto v) { return CompareUnits(v.first(std::min<qsizetype>(v.size(), LowerPrefix.size())), LowerPrefix); });
}

namespace {
// The first four code units of a key in one number, the first in the top bits and
// missing ones as 0: numbers in the order of the keys' first four units.
template <class Unit>
std::uint64_t PackHead(const Unit* Key, qsizetype N)
{
    std::uint64_t h = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(N, 4); ++i)
        h |= std::uint64_t(char16_t(Key[i])) << (48 - 16 * i);
    return h;
}
std::uint64_t PackHead(QStringView Key) { return PackHead(Key.utf16(), Key.size()); }
std::uint64_t PackHead(const TItemText& Key)
{
    return Key.Visit([](auto v) {
        if constexpr (std::is_same_v<decltype(v), QStringView>)
            return PackHead(v);
        else
            return PackHead(reinterpret_cast<const unsigned char*>(v.data()), v.size());
    });
}
int Sign(std::uint64_t A, std::uint64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
}

int TDataStringList::CompareRef(const TRefItem& R, const TRefProbe& Value) const
{
    if (R.Head != Value.Head)
        return Sign(R.Head, Value.Head);
    if (R.Len <= 4 && Value.Lower.size() <= 4)
        return Sign(R.Len, std::uint64_t(Value.Lower.size()));
    ++KeysVisited;
    return CompareEntry(At(R.I), Value.Lower);
}

bool TDataStringList::RefLess(const TRefItem& A, const TRefItem& B) const
{
    if (A.Head != B.Head)
        return A.Head < B.Head;
    if (A.Len <= 4 && B.Len <= 4)
        return A.Len < B.Len;
    return EntryLess(At(A.I), At(B.I));
}

int TDataStringList::ComparePrefix(const TRefItem& R, const TRefProbe& Prefix) const
{
    const qsizetype P = Prefix.Lower.size();
    if (P > 4) {
        if (R.Head != Prefix.Head)
            return Sign(R.Head, Prefix.Head);
        ++KeysVisited;
        return ComparePrefix(At(R.I), Prefix.Lower);
    }
    // The key's first P units against the prefix (a shorter key's missing units are 0).
    const std::uint64_t mask = P == 0 ? 0 : ~std::uint64_t(0) << (64 - 16 * P);
    const int c = Sign(R.Head & mask, Prefix.Head);
    if (c != 0)
        return c;
    return qsizetype(R.Len) >= P ? 0 : -1;
}

std::pair<size_t, size_t> TDataStringList::RefinableLowerBound(const TRefProbe& Value) const
{
    // The block: the last one whose first key is less than the value (its following
    // keys may not be), else the first.
    const auto blockIt = std::partition_point(fRefinable.begin(), fRefinable.end(),
                                              [&](const TRefBlock& b) { return CompareRef(b.front(), Value) < 0; });
    const size_t block = blockIt == fRefinable.begin() ? 0 : size_t(blockIt - fRefinable.begin()) - 1;
    const TRefBlock& b = fRefinable[block];
    const auto it = std::partition_point(b.begin(), b.end(), [&](const TRefItem& r) { return CompareRef(r, Value) < 0; });
    const size_t item = size_t(it - b.begin());
    if (item == b.size() && block + 1 < fRefinable.size())
        return {block + 1, 0};
    return {block, item};
}

void TDataStringList::AddRefinable(EntryIndex I)
{
    ++fRefinableCount;
    const TItemText& key = Lower(At(I));
    const TRefItem item{PackHead(key), I, std::uint32_t(key.size())};
    if (fRefinable.empty()) {
        fRefinable.emplace_back().push_back(item);
        return;
    }
    // After the equal keys: the last block whose first key is not greater, and in it
    // the place after its last key not greater.
    const auto blockIt = std::partition_point(fRefinable.begin(), fRefinable.end(),
                                              [&](const TRefBlock& b) { return !RefLess(item, b.front()); });
    const size_t block = blockIt == fRefinable.begin() ? 0 : size_t(blockIt - fRefinable.begin()) - 1;
    TRefBlock& b = fRefinable[block];
    const auto at = std::partition_point(b.begin(), b.end(), [&](const TRefItem& r) { return !RefLess(item, r); });
    b.insert(at, item);
    if (b.size() >= kRefBlockMax) {
        TRefBlock upper(b.begin() + std::ptrdiff_t(b.size() / 2), b.end());
        b.resize(b.size() / 2);
        fRefinable.insert(fRefinable.begin() + std::ptrdiff_t(block) + 1, std::move(upper));
    }
}

void TDataStringList::DropRefinable(EntryIndex I)
{
    const Entry& e = At(I);
    if (!e.Refinable)
        return;
    const TItemText& key = Lower(e);
    const QString keyText = key.ToString();
    const TRefProbe probe{keyText, PackHead(QStringView(keyText))};
    for (auto [block, item] = RefinableLowerBound(probe); block < fRefinable.size(); ++block, item = 0) {
        TRefBlock& b = fRefinable[block];
        for (; item < b.size(); ++item) {
            if (b[item].I == I) {
                b.erase(b.begin() + std::ptrdiff_t(item));
                if (b.empty())
                    fRefinable.erase(fRefinable.begin() + std::ptrdiff_t(block));
                --fRefinableCount;
                return;
            }
            if (CompareRef(b[item], probe) != 0)
                return;
        }
    }
}

// ------------------------------------------------------------------ key hash

namespace {
constexpr size_t kHugeTable = size_t(2) * 1024 * 1024;
// The part of a table that one placing pass writes.
constexpr size_t kCachedTablePart = size_t(256) * 1024;
}

void* TDataStringList::TTableMemory::Take(size_t Bytes)
{
#ifdef __linux__
    if (Bytes >= kHugeTable) {
        void* block = nullptr;
        if (posix_memalign(&block, kHugeTable, Bytes) != 0)
            throw std::bad_alloc();
        madvise(block, Bytes, MADV_HUGEPAGE);
        return block;
    }
#endif
    return ::operator new(Bytes);
}

void TDataStringList::TTableMemory::Give(void* Block, size_t Bytes)
{
#ifdef __linux__
    if (Bytes >= kHugeTable) {
        std::free(Block);
        return;
    }
#endif
    ::operator delete(Block);
}

TDataStringList::EntryIndex TDataStringList::HashFind(QStringView LowerValue, std::uint32_t Hash) const
{
    HashCatchUp();
    if (fSlots.empty())
        return kNoEntry;
    const size_t mask = fSlots.size() - 1;
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
        const TSlot s = fSlots[i];
        if (s.Index == kNoEntry)
            return kNoEntry;
        ++KeysVisited;
        if (s.Hash == Hash && KeyEquals(Lower(At(s.Index)), LowerValue))
            return s.Index;
    }
}

void TDataStringList::HashGrow(size_t Size)
{
    TSlotTable old(Size);
    old.swap(fSlots);
    const size_t mask = fSlots.size() - 1;
    for (const TSlot s : old) {
        if (s.Index == kNoEntry)
            continue;
        size_t i = s.Hash & mask;
        while (fSlots[i].Index != kNoEntry)
            i = (i + 1) & mask;
        fSlots[i] = s;
    }
}

void TDataStringList::HashPlace(EntryIndex I, std::uint32_t Hash)
{
    const size_t mask = fSlots.size() - 1;
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
        TSlot& s = fSlots[i];
        if (s.Index == kNoEntry) {
            s = TSlot{I, Hash};
            ++fSlotKeys;
            return;
        }
        if (s.Hash == Hash && Lower(At(s.Index)) == Lower(At(I))) {
            // The newest entry of a key comes first, as a sorted insert before the equal
            // keys placed it: the order in which several matches are offered.
            At(I).NextSame = s.Index;
            s.Index = I;
            return;
        }
    }
}

void TDataStringList::HashCatchUp() const
{
    if (fHashPending.empty())
        return;
    // The list is changed only through its owner's non-const calls; a search catches
    // the hash up as an ordered search catches the key order up.
    auto* self = const_cast<TDataStringList*>(this);
    std::vector<TSlot> pending;
    pending.swap(self->fHashPending);
    // At most half full: probes stay short.
    size_t size = std::max<size_t>(16, fSlots.size());
    while ((fSlotKeys + pending.size()) * 2 > size)
        size *= 2;
    if (size != fSlots.size())
        self->HashGrow(size);
    // Placed part by part of the table, each part small enough to stay in the cache: the
    // table is written front to back with no memory beyond it. The added keys are first
    // put in the order of their parts (a stable counting sort), so that each part reads
    // only its own; within a part they keep the order they came in, and so do the
    // entries of one key.
    int sizeBits = 0;
    while ((size_t(1) << sizeBits) < size)
        ++sizeBits;
    int partBits = 0;
    while (partBits < sizeBits && (size * sizeof(TSlot) >> partBits) > kCachedTablePart)
        ++partBits;
    const size_t mask = size - 1;
    if (partBits == 0) {
        for (const TSlot s : pending)
            self->HashPlace(s.Index, s.Hash);
        return;
    }
    const int shift = sizeBits - partBits;
    std::vector<size_t> starts((size_t(1) << partBits) + 1, 0);
    for (const TSlot s : pending)
        ++starts[((s.Hash & mask) >> shift) + 1];
    for (size_t p = 1; p < starts.size(); ++p)
        starts[p] += starts[p - 1];
    std::vector<TSlot> byPart(pending.size());
    for (const TSlot s : pending)
        byPart[starts[(s.Hash & mask) >> shift]++] = s;
    for (const TSlot s : byPart)
        self->HashPlace(s.Index, s.Hash);
}

void TDataStringList::HashInsert(EntryIndex I, std::uint32_t Hash)
{
    // The hash takes it at its next use, with the others added meanwhile.
    fHashPending.push_back(TSlot{I, Hash});
}

void TDataStringList::HashRemove(EntryIndex I)
{
    HashCatchUp();
    const Entry& E = At(I);
    const std::uint32_t hash = KeyHash(Lower(E));
    const size_t mask = fSlots.size() - 1;
    size_t i = hash & mask;
    while (fSlots[i].Index != kNoEntry && !(fSlots[i].Hash == hash && Lower(At(fSlots[i].Index)) == Lower(E)))
        i = (i + 1) & mask;
    const EntryIndex first = fSlots[i].Index;
    if (first == kNoEntry)
        return;
    if (first != I) {
        for (EntryIndex k = first; At(k).NextSame != kNoEntry; k = At(k).NextSame)
            if (At(k).NextSame == I) {
                At(k).NextSame = E.NextSame;
                return;
            }
        return;
    }
    if (E.NextSame != kNoEntry) {
        fSlots[i].Index = E.NextSame;
        return;
    }
    // The key's last entry: the slots after it that would no longer be reached move up.
    --fSlotKeys;
    for (size_t j = i;;) {
        j = (j + 1) & mask;
        if (fSlots[j].Index == kNoEntry)
            break;
        const size_t home = fSlots[j].Hash & mask;
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays)
            continue;
        fSlots[i] = fSlots[j];
        i = j;
    }
    fSlots[i] = TSlot{};
}

TDataStringList::EntryIndex TDataStringList::FindFirst(QStringView Value) const
{
    if (!LengthPresent(Value.size()))
        return kNoEntry;
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    return HashFind(lower, KeyHash(lower));
}

// ------------------------------------------------------------------ TDataStringList

void TDataStringList::RemoveAt(size_t Index)
{
    const EntryIndex k = fList[Index];
    Entry* e = &At(k);
    CountLength(e->Rec.Value.size(), -1);
    HashRemove(k);
    DropRefinable(k);
    EntryRemoved(e);
    fList.erase(fList.begin() + std::ptrdiff_t(Index));
    if (Index < fSorted)
        --fSorted;
    FreeEntry(k);
}

void TDataStringList::DeleteAt(int Index)
{
    EnsureOrdered();
    RemoveAt(size_t(Index));
}

void TDataStringList::Clear()
{
    ++fChanges;
    fList.clear();
    fSorted = 0;
    fRefinable.clear();
    fRefinableCount = 0;
    fSlots.clear();
    fSlotKeys = 0;
    fHashPending.clear();
    fLowerKeys.clear();
    fBlocks.clear();
    fBlockUsed = 0;
    fFree.clear();
    std::fill(std::begin(fLengthCount), std::end(fLengthCount), 0);
    fLongKeys = 0;
    fSharedKeyRests.clear();
}

void TDataStringList::ReleaseSpare()
{
    fList.shrink_to_fit();
    fFree.shrink_to_fit();
}

void TDataStringList::Sort()
{
    EnsureOrdered();
}

void TDataStringList::Add(const QString& Value, void* Data, bool Refinable, std::uint32_t Tag)
{
    AddEntry(Value, TItemText(Value), Data, Refinable, Tag);
}

void TDataStringList::Add(const TItemText& Value, void* Data, bool Refinable, std::uint32_t Tag)
{
    Value.Visit([&](auto Chars) {
        if constexpr (std::is_same_v<decltype(Chars), QStringView>) {
            AddEntry(Chars, Value, Data, Refinable, Tag);
        } else {
            // A short Latin-1 key, widened on the stack for its hash and lower case.
            char16_t wide[TItemText::MaxInline];
            qsizetype n = 0;
            for (const char c : Chars)
                wide[n++] = char16_t(uchar(c));
            AddEntry(QStringView(wide, n), Value, Data, Refinable, Tag);
        }
    });
}

void TDataStringList::AddEntry(QStringView Chars, const TItemText& Value, void* Data, bool Refinable,
                               std::uint32_t Tag)
{
    CountLength(Chars.size(), 1);
    std::uint32_t hash;
    const EntryIndex k = NewEntry(Chars, Value, Data, Refinable, Tag, hash);
    fList.push_back(k);
    HashInsert(k, hash);
    Entry* e = &At(k);
    if (Refinable)
        AddRefinable(k);
    EntryAdded(e);
}

void TDataStringList::Insert(const QString& Value, void* Data, bool Refinable)
{
    Add(Value, Data, Refinable);
}

void TDataStringList::Delete(QStringView Value, void* Data)
{
    for (EntryIndex k = FindFirst(Value); k != kNoEntry; k = At(k).NextSame)
        if (At(k).Rec.Data == Data) {
            const size_t index = IndexOf(k);
            if (index < fList.size())
                RemoveAt(index);
            return;
        }
}

bool TDataStringList::SetTag(QStringView Value, void* Data, std::uint32_t Tag)
{
    bool found = false;
    for (EntryIndex k = FindFirst(Value); k != kNoEntry; k = At(k).NextSame)
        if (At(k).Rec.Data == Data) {
            At(k).Tag = Tag;
            found = true;
        }
    if (found)
        fSharedKeyRests.clear();  // (their copies)
    return found;
}

void TDataStringList::DeleteSlow(void* Data, bool FindAll)
{
    for (size_t i = fList.size(); i-- > 0;) {
        if (At(fList[i]).Rec.Data == Data) {
            RemoveAt(i);
            if (!FindAll)
                return;
        }
    }
}

void TDataStringList::DeleteWhere(const TDataListFilterProc& Pred)
{
    // The refinable index first: it points at entries that the pass below frees.
    for (TRefBlock& b : fRefinable) {
        const auto gone = std::remove_if(b.begin(), b.end(), [&](const TRefItem& r) { return Pred(At(r.I).Rec.Data); });
        fRefinableCount -= int(b.end() - gone);
        b.erase(gone, b.end());
    }
    std::erase_if(fRefinable, [](const TRefBlock& b) { return b.empty(); });
    size_t out = 0, sortedOut = 0;
    for (size_t i = 0; i < fList.size(); ++i) {
        const EntryIndex k = fList[i];
        Entry* e = &At(k);
        if (Pred(e->Rec.Data)) {
            CountLength(e->Rec.Value.size(), -1);
            HashRemove(k);
            EntryRemoved(e);
            FreeEntry(k);
            continue;
        }
        if (i < fSorted)
            ++sortedOut;
        fList[out++] = k;
    }
    fList.resize(out);
    fSorted = sortedOut;
}

void* TDataStringList::Find(QStringView Value) const
{
    const EntryIndex k = FindFirst(Value);
    return k != kNoEntry ? At(k).Rec.Data : nullptr;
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
    const EntryIndex first = FindFirst(Value);
    if (first == kNoEntry)
        return;
    // Data pointers may repeat (one item under "Ab" and "ab"), so each is tested,
    // against a set rather than by scanning the destination. A pointer already there
    // is skipped and the walk goes on, so that no other item of the run is missed.
    PresenceSet<void*> seen(DestList);
    for (EntryIndex k = first; k != kNoEntry; k = At(k).NextSame) {
        ++KeysVisited;
        void* p = At(k).Rec.Data;
        if (seen.Contains(p))
            continue;
        seen.Add(p);
        DestList.append(p);
    }
}

template <class F>
void TDataStringList::ForEachFollowing(EntryIndex First, F&& Take) const
{
    EntryIndex k = At(First).NextSame;
    if (k == kNoEntry)
        return;
    if (fSharedKeyRestsAt != fChanges) {
        fSharedKeyRests.clear();
        fSharedKeyRestsAt = fChanges;
    }
    if (!fSharedKeyRests.empty())
        if (const auto it = fSharedKeyRests.find(First); it != fSharedKeyRests.end()) {
            for (const Entry& e : it->second)
                Take(&e.Rec);
            return;
        }
    EntryIndex last = k;
    int n = 0;
    for (; last != kNoEntry && n < kLinkedEntries; last = At(last).NextSame)
        ++n;
    if (last == kNoEntry) {
        for (; k != kNoEntry; k = At(k).NextSame)
            Take(&At(k).Rec);
        return;
    }
    std::vector<Entry>& rest = fSharedKeyRests[First];
    for (; k != kNoEntry; k = At(k).NextSame)
        rest.push_back(At(k));
    for (const Entry& e : rest)
        Take(&e.Rec);
}

void TDataStringList::FindWithValue(QStringView Value, QList<const TStringData*>& DestList) const
{
    const EntryIndex first = FindFirst(Value);
    if (first == kNoEntry)
        return;
    if (!DestList.contains(&At(first).Rec))
        DestList.append(&At(first).Rec);
    ForEachFollowing(first, [&](const TStringData* e) {
        ++KeysVisited;
        DestList.append(e);
    });
}

void TDataStringList::FindWithValuePart(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const
{
    const qsizetype L = Value.size();
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    EnsureOrdered();
    // The keys that begin with the typed value stand together in key order: the run is
    // found by two binary searches, its exact keys first (the shortest).
    auto prefixOf = [&](EntryIndex k) {
        ++KeysVisited;
        return ComparePrefix(At(k), lower);
    };
    const auto first = std::partition_point(fList.begin(), fList.end(), [&](EntryIndex k) { return prefixOf(k) < 0; });
    const auto last = std::partition_point(first, fList.end(), [&](EntryIndex k) { return prefixOf(k) == 0; });
    if (first == last)
        return;
    // Records are unique within one search: a presence test is needed only against
    // what the caller passed in.
    const bool startedEmpty = DestList.isEmpty();
    PresenceSet<const TStringData*> seen(startedEmpty ? QList<const TStringData*>() : DestList);
    if (startedEmpty)
        DestList.reserve(DestList.size() + (last - first));
    for (auto it = first; it != last; ++it) {
        const Entry& e = At(*it);
        // Every key of the run is at least as long as the value: a difference of one
        // or none lets each through without a look at its key.
        if (PartDif > 1) {
            ++KeysVisited;
            const qsizetype K = Lower(e).size();
            if (K > L && K - L < PartDif)
                continue;
        }
        if (!startedEmpty && seen.Contains(&e.Rec))
            continue;
        DestList.append(&e.Rec);
    }
}

int TDataStringList::FindRefinements(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const
{
    const qsizetype L = Value.size();
    QString buffer;
    const QStringView lower = LowerProbe(Value, buffer);
    const bool startedEmpty = DestList.isEmpty();
    PresenceSet<const TStringData*> seen(startedEmpty ? QList<const TStringData*>() : DestList);
    auto take = [&](const TStringData* e) {
        if (!startedEmpty && seen.Contains(e))
            return;
        DestList.append(e);
    };
    // The exact key: every entry, as the exact search finds them.
    const qsizetype before = DestList.size();
    if (LengthPresent(L))
        if (const EntryIndex first = HashFind(lower, KeyHash(lower)); first != kNoEntry) {
            take(&At(first).Rec);
            ForEachFollowing(first, take);
        }
    const int exact = int(DestList.size() - before);
    if (fRefinable.empty())
        return exact;
    // Longer keys: only the refinable entries, which stand in key order in their blocks.
    // A block whose last key still begins with the value is taken whole by the lengths
    // its items keep; in the block where the run ends, its end is found by a binary search.
    const std::uint64_t minLen = std::uint64_t(L) + std::uint64_t(std::max(PartDif, 1));
    const TRefProbe probe{lower, PackHead(lower)};
    auto [block, item] = RefinableLowerBound(probe);
    for (; block < fRefinable.size(); ++block, item = 0) {
        const TRefBlock& b = fRefinable[block];
        auto from = b.begin() + std::ptrdiff_t(item);
        auto to = b.end();
        ++KeysVisited;
        const bool wholeRest = ComparePrefix(b.back(), probe) == 0;
        if (!wholeRest)
            to = std::partition_point(from, b.end(), [&](const TRefItem& r) {
                ++KeysVisited;
                return ComparePrefix(r, probe) == 0;
            });
        if (startedEmpty) {
            // Written without a branch per item: each record is written, and kept when
            // its key is long enough.
            const qsizetype base = DestList.size();
            DestList.resize(base + (to - from));
            const TStringData** out = DestList.data() + base;
            qsizetype n = 0;
            for (auto it = from; it != to; ++it) {
                out[n] = &At(it->I).Rec;
                n += it->Len >= minLen ? 1 : 0;
            }
            DestList.resize(base + n);
        } else {
            for (auto it = from; it != to; ++it)
                if (it->Len >= minLen)
                    take(&At(it->I).Rec);
        }
        if (!wholeRest)
            break;
    }
    return exact;
}

void TDataStringList::GetStrings(QStringList& AList) const
{
    EnsureOrdered();
    const TItemText* last = nullptr;
    for (EntryIndex k : fList) {
        const TItemText& v = At(k).Rec.Value;
        if (!v.isEmpty() && !(last && v == *last)) {
            AList.append(v.ToString());
            last = &v;
        }
    }
}

void TDataStringList::GetStringsEx(QStringList& AList, const TDataListFilterProc& FilterProc) const
{
    EnsureOrdered();
    const TItemText* last = nullptr;
    for (EntryIndex k : fList) {
        const TStringData& rec = At(k).Rec;
        if (!rec.Value.isEmpty() && !(last && rec.Value == *last) && FilterProc(rec.Data)) {
            AList.append(rec.Value.ToString());
            last = &rec.Value;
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
    RE[E] = MakeExpr(E->Rec.Value.ToString());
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
    const TItemText* lastKey = nullptr;
    QString lastMatch;
    bool haveLast = false;
    for (size_t i = 0; i < fList.size(); ++i) {
        const Entry& entry = At(fList[i]);
        const TStringData& rec = entry.Rec;
        if (haveLast && rec.Value == *lastKey) {
            DestList.append(TStringData{rec.Data, lastMatch});
            continue;
        }
        Expr& x = *RE.at(&entry);
        if (!x.Checked) {
            x.Checked = true;
            x.Valid = x.RE.isValid();
            if (!x.Valid)
                Logger().Add(QStringLiteral("Invalid regular expression skipped: %1 (%2)")
                                 .arg(rec.Value.ToString(), x.RE.errorString()),
                             false, lmExceptions);
        }
        if (!x.Valid) {
            haveLast = false;
            continue;
        }
        const QRegularExpressionMatch m = x.RE.match(Value);
        if (m.hasMatch()) {
            haveLast = true;
            lastKey = &rec.Value;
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

void TDataIntegerList::EnsureOrdered() const
{
    if (fSorted == fList.size())
        return;
    auto less = [](const TIntegerData& a, const TIntegerData& b) { return a.Value < b.Value; };
    const auto mid = fList.begin() + std::ptrdiff_t(fSorted);
    std::stable_sort(mid, fList.end(), less);
    std::inplace_merge(fList.begin(), mid, fList.end(), less);
    fSorted = fList.size();
}

int TDataIntegerList::FindIndex(std::int32_t Value) const
{
    // A long wait (a file just loaded) is merged first; a short one is searched as it
    // stands, newest first.
    if (fList.size() - fSorted > 64)
        EnsureOrdered();
    for (size_t i = fList.size(); i-- > fSorted;)
        if (fList[i].Value == Value)
            return int(i);
    // Of equal numbers the one that came last.
    const auto end = fList.begin() + std::ptrdiff_t(fSorted);
    const auto it = std::upper_bound(fList.begin(), end, Value,
                                     [](std::int32_t v, const TIntegerData& e) { return v < e.Value; });
    if (it == fList.begin() || (it - 1)->Value != Value)
        return -1;
    return int(it - 1 - fList.begin());
}

void TDataIntegerList::Insert(std::int32_t Value, void* Data)
{
    const bool inOrder = fSorted == fList.size() && (fList.empty() || fList.back().Value <= Value);
    fList.push_back(TIntegerData{Data, Value});
    if (inOrder)
        fSorted = fList.size();
}

void TDataIntegerList::Delete(std::int32_t Value, void* Data)
{
    const int index = FindIndex(Value);
    if (index < 0)
        return;
    auto erase = [&](size_t i) {
        fList.erase(fList.begin() + std::ptrdiff_t(i));
        if (i < fSorted)
            --fSorted;
    };
    for (size_t i = fList.size(); i-- > fSorted;)
        if (fList[i].Value == Value && fList[i].Data == Data)
            return erase(i);
    const auto end = fList.begin() + std::ptrdiff_t(fSorted);
    auto it = std::lower_bound(fList.begin(), end, Value,
                               [](const TIntegerData& e, std::int32_t v) { return e.Value < v; });
    for (; it != end && it->Value == Value; ++it)
        if (it->Data == Data)
            return erase(size_t(it - fList.begin()));
}

void TDataIntegerList::DeleteWhere(const TDataListFilterProc& Pred)
{
    size_t out = 0, sortedOut = 0;
    for (size_t i = 0; i < fList.size(); ++i) {
        if (Pred(fList[i].Data))
            continue;
        if (i < fSorted)
            ++sortedOut;
        fList[out++] = fList[i];
    }
    fList.resize(out);
    fSorted = sortedOut;
}

void* TDataIntegerList::Find(std::int32_t Value) const
{
    const int index = FindIndex(Value);
    return index < 0 ? nullptr : fList[size_t(index)].Data;
}

void TDataIntegerList::Find(std::int32_t Value, QList<void*>& DestList) const
{
    EnsureOrdered();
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
