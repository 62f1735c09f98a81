#pragma once
// Sorted key lists: (key, data pointer) pairs kept in key order so that a key is found
// by binary search and all pairs that share a key can be collected. They carry the
// autotext index, the regular-expression index, the item numbers of a phrase file and
// the backup lists. A list never owns or dereferences the data pointers; it owns its
// entry records (and TRegExList its compiled expressions).
//
// Text keys are compared ignoring case: both sides lower-cased character by character,
// then compared by UTF-16 code unit.

#include "model/ItemText.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// Entry of a text-keyed list: the data pointer and the key exactly as given. A short
// Latin-1 key (most abbreviations) is kept inside the entry; a longer one shares the
// characters of the QString it was given.
struct TStringData {
    void* Data = nullptr;
    TItemText Value;
};

using TDataListFilterProc = std::function<bool(void* Data)>;

class TDataList {
public:
    virtual ~TDataList() = default;
    virtual int Count() const = 0;
    virtual void DeleteAt(int Index) = 0;
    virtual void Sort() = 0;
    virtual void Clear() = 0;
};

// Exact lookups go through a hash of the lower-cased keys, so their cost does not grow
// with the list; the key order serves the ordered searches (refine, listings). Entries
// added since the last ordered search wait in arrival order and are merged into the
// key order by the next one, so adding entries one by one costs O(1) each however
// they are interleaved with exact lookups.
class TDataStringList : public TDataList {
public:
    TDataStringList() = default;
    ~TDataStringList() override = default;
    TDataStringList(const TDataStringList&) = delete;
    TDataStringList& operator=(const TDataStringList&) = delete;

    int Count() const override { return int(fList.size()); }
    // The entry at Index in key order.
    const TStringData* GetItem(int Index) const
    {
        EnsureOrdered();
        return &At(fList[size_t(Index)]).Rec;
    }
    void DeleteAt(int Index) override;
    void Sort() override;
    void Clear() override;

    // Adds an entry. Refinable marks a pair that the refine search of FindRefinements
    // may return by a longer key (an item completed from part of it). Add and Insert
    // are one operation: both keep the list searchable.
    // Tag: a few bits that the list keeps for its owner in the entry and never reads
    // (the autotext index keeps there what the matching needs of the item: see
    // TVekData::MatchOptions). A search's caller reads them by TagOf from the records it got.
    void Add(const QString& Value, void* Data, bool Refinable = false, std::uint32_t Tag = 0);
    // The same for a key kept as an item's text field: an entry takes the field as it is
    // (a short key stays inside the entry), and no QString is made for it.
    void Add(const TItemText& Value, void* Data, bool Refinable = false, std::uint32_t Tag = 0);
    void Insert(const QString& Value, void* Data, bool Refinable = false);
    // Removes the one entry with this key and this data pointer, if any.
    void Delete(QStringView Value, void* Data);
    // Sets the tag of the entries with this key and this data pointer; false when there is none.
    bool SetTag(QStringView Value, void* Data, std::uint32_t Tag);
    static constexpr std::uint32_t kTagBits = 30;
    // The tag of an entry record that a search returned.
    static std::uint32_t TagOf(const TStringData* Rec);
    // Removes by data pointer alone, scanning from the end.
    void DeleteSlow(void* Data, bool FindAll);
    // Removes every entry whose data pointer passes Pred, in one pass (the order of the
    // others kept): how a whole subtree leaves the index.
    virtual void DeleteWhere(const TDataListFilterProc& Pred);

    // Data pointer of an entry with this key; nullptr when none.
    void* Find(QStringView Value) const;
    // Appends the data pointers of all entries with this key (each pointer once).
    void Find(QStringView Value, QList<void*>& DestList) const;
    // Appends the entry records of all entries with this key. (The records that a search
    // returns stay valid until the list changes.)
    void FindWithValue(QStringView Value, QList<const TStringData*>& DestList) const;
    // Refine search: the entries of the exact key and of the longer keys that begin
    // with Value, skipping keys longer by less than PartDif characters.
    void FindWithValuePart(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const;
    // The same search as the matching road needs it: the entries of the exact key, and of
    // the longer keys only those marked refinable. It looks only at refinable entries
    // beyond the exact ones, so its cost does not grow with the number of keys that
    // merely begin with Value. Answers how many of the appended entries are of the exact
    // key (they come first).
    int FindRefinements(QStringView Value, QList<const TStringData*>& DestList, int PartDif) const;
    int RefinableCount() const { return fRefinableCount; }
    // Counts every entry added or removed: what is derived from the keys is derived
    // again when it moves.
    std::uint64_t Changes() const { return fChanges; }
    // Distinct keys in key order (adjacent keys compared with case).
    void GetStrings(QStringList& AList) const;
    void GetStringsEx(QStringList& AList, const TDataListFilterProc& FilterProc) const;

    // How many entries the last search looked at (for the benchmarks).
    mutable std::int64_t KeysVisited = 0;
    // Gives back the room the list grew by beyond its entries (up to half of it after
    // many entries were added): once a load has added all of its items.
    void ReleaseSpare();

protected:
    using EntryIndex = std::uint32_t;
    static constexpr EntryIndex kNoEntry = 0xFFFFFFFFu;
    // An entry: 32 bytes in the list's own blocks (no allocation per entry, none for a
    // short key), named by its number there. An entry whose key is already lower-case
    // (most autotexts) keeps no second copy of it; the lower-cased keys of the others are
    // kept beside.
    struct Entry {
        TStringData Rec;
        EntryIndex NextSame = kNoEntry;  // the next entry of the same key; the hash holds the first
        std::uint32_t Tag : kTagBits = 0;  // the owner's (the hash of the key is kept in its slot)
        std::uint32_t Refinable : 1 = 0;
        std::uint32_t OwnLower : 1 = 0;
    };
    // Refinable entries in key order, equal keys in arrival order, in blocks of a few
    // hundred (a block splits in two when full): an added entry moves at most a block,
    // and a refine search reads its run of keys from consecutive items without looking
    // at their entries (each item knows its key's length).
    struct TRefItem {
        std::uint64_t Head;  // the lower-cased key's first four code units (see PackHead)
        EntryIndex I;
        std::uint32_t Len;   // of the lower-cased key
    };
    // A lower-cased probe with its first four code units packed as the items' are.
    struct TRefProbe {
        QStringView Lower;
        std::uint64_t Head;
    };
    using TRefBlock = std::vector<TRefItem>;
    static constexpr size_t kRefBlockMax = 512;
    static std::uint32_t KeyHash(QStringView Lower) { return std::uint32_t(qHash(Lower)) & 0x3FFFFFFFu; }
    static std::uint32_t KeyHash(const TItemText& Lower);
    const TItemText& Lower(const Entry& E) const;
    // -1, 0, 1: entry key against the lower-cased probe.
    int CompareEntry(const Entry& E, QStringView LowerValue) const;
    bool EntryLess(const Entry& A, const Entry& B) const { return Lower(A).compare(Lower(B)) < 0; }
    // The entry's key against a probe's first characters only: whether the key comes
    // before, within or after the run of keys that begin with Prefix (-1, 0, 1).
    int ComparePrefix(const Entry& E, QStringView LowerPrefix) const;
    // The same for a refinable item and the key order of two items, which read the
    // entries only when the packed first characters do not tell.
    int ComparePrefix(const TRefItem& R, const TRefProbe& Prefix) const;
    int CompareRef(const TRefItem& R, const TRefProbe& Value) const;
    bool RefLess(const TRefItem& A, const TRefItem& B) const;
    Entry& At(EntryIndex I) const { return fBlocks[I >> kBlockBits][I & (kBlockSize - 1)]; }
    // Chars are the characters of Value, which the entry keeps.
    // Hash: set to the lower-cased key's.
    EntryIndex NewEntry(QStringView Chars, const TItemText& Value, void* Data, bool Refinable, std::uint32_t Tag,
                        std::uint32_t& Hash);
    void AddEntry(QStringView Chars, const TItemText& Value, void* Data, bool Refinable, std::uint32_t Tag);
    void FreeEntry(EntryIndex I);
    // Subclasses keep their own data beside the entries.
    virtual void EntryAdded(Entry*) {}
    virtual void EntryRemoved(const Entry*) {}
    // Merges the entries added since the last ordered search into the key order.
    void EnsureOrdered() const;
    // The first entry of the key Value (others follow by NextSame); kNoEntry when none.
    EntryIndex FindFirst(QStringView Value) const;
    // Shorter lookups are refused at once when no key has their length.
    bool LengthPresent(qsizetype Len) const;
    void CountLength(qsizetype Len, int Delta);
    void RemoveAt(size_t Index);
    size_t IndexOf(EntryIndex I) const;
    void AddRefinable(EntryIndex I);
    void DropRefinable(EntryIndex I);
    // The first refinable item whose key is not less than LowerValue: (block, item).
    std::pair<size_t, size_t> RefinableLowerBound(const TRefProbe& Value) const;

    // --- the hash of the keys: open addressing, one slot per distinct key ---
    EntryIndex HashFind(QStringView LowerValue, std::uint32_t Hash) const;
    void HashInsert(EntryIndex I, std::uint32_t Hash);
    void HashRemove(EntryIndex I);
    void HashGrow(size_t Size);
    void HashPlace(EntryIndex I, std::uint32_t Hash);
    // Added entries reach the hash together, at its next use, in the order of their
    // slots: one growth of the table, and its slots written from front to back instead of
    // one cache miss for each added key (a library's load adds all of its keys at once).
    void HashCatchUp() const;

    static constexpr int kBlockBits = 8;
    static constexpr EntryIndex kBlockSize = EntryIndex(1) << kBlockBits;
    std::vector<std::unique_ptr<Entry[]>> fBlocks;
    std::uint64_t fChanges = 0;
    EntryIndex fBlockUsed = 0;        // entries handed out from the blocks
    std::vector<EntryIndex> fFree;    // freed entries, used again first
    std::unordered_map<const Entry*, TItemText> fLowerKeys;
    // [0, fSorted) in key order, then the entries added since in arrival order.
    mutable std::vector<EntryIndex> fList;
    mutable size_t fSorted = 0;
    std::vector<TRefBlock> fRefinable;
    int fRefinableCount = 0;
    // A key's slot holds its first entry and its hash: a probe compares the hash before
    // it reads an entry, and growing moves slots without reading one.
    struct TSlot {
        EntryIndex Index = kNoEntry;  // kNoEntry: empty
        std::uint32_t Hash = 0;
    };
    // A table of 2 MiB or more takes huge pages: a large library's table is written
    // with one page fault per 2 MiB instead of one per 4 KiB.
    struct TTableMemory {
        static void* Take(size_t Bytes);
        static void Give(void* Block, size_t Bytes);
    };
    template <class T>
    struct TTableAllocator {
        using value_type = T;
        TTableAllocator() = default;
        template <class U>
        TTableAllocator(const TTableAllocator<U>&) {}
        T* allocate(size_t N) { return static_cast<T*>(TTableMemory::Take(N * sizeof(T))); }
        void deallocate(T* P, size_t N) { TTableMemory::Give(P, N * sizeof(T)); }
        template <class U>
        bool operator==(const TTableAllocator<U>&) const { return true; }
    };
    using TSlotTable = std::vector<TSlot, TTableAllocator<TSlot>>;
    mutable TSlotTable fSlots;
    mutable size_t fSlotKeys = 0;
    mutable std::vector<TSlot> fHashPending;  // added, not yet in the hash
    // The entries that follow the first one of a key shared by many: copied side by
    // side once looked up, so that later lookups read them in one sweep, neither waiting
    // for each entry's link in turn nor for each entry (they lie far apart). The
    // records of such a key that a search returns are these copies. Dropped at the first
    // lookup after an entry was added, removed or given another tag.
    static constexpr int kLinkedEntries = 4;
    // Calls Take with every entry of the key that follows First, in their order.
    template <class F>
    void ForEachFollowing(EntryIndex First, F&& Take) const;
    mutable std::unordered_map<EntryIndex, std::vector<Entry>> fSharedKeyRests;
    mutable std::uint64_t fSharedKeyRestsAt = 0;
    static constexpr int kLengthSlots = 64;
    int fLengthCount[kLengthSlots] = {};
    int fLongKeys = 0;
};

// Lower-cases a probe into Buffer when needed and answers the view to search with.
QStringView LowerProbe(QStringView Value, QString& Buffer);

// Entry of TRegExList's search result: the item and the text that matched.
class TRegExList : public TDataStringList {
public:
    TRegExList() = default;
    ~TRegExList() override = default;

    void Clear() override;

    // Appends one new record (data pointer, matched text) per entry whose pattern
    // matches Value. Patterns see CR as a line end. A pattern that does not compile is
    // logged once and skipped; the search goes on.
    void FindRegExValue(const QString& Value, QList<TStringData>& DestList);

protected:
    void EntryAdded(Entry* E) override;
    void EntryRemoved(const Entry* E) override;

private:
    struct Expr {
        QRegularExpression RE;
        bool Checked = false;
        bool Valid = false;
    };
    std::unordered_map<const Entry*, std::unique_ptr<Expr>> RE;
    static std::unique_ptr<Expr> MakeExpr(const QString& Pattern);
};

// Numbers (item numbers of a phrase file) with their data pointers. Numbers added out of
// order wait at the end and are merged into the order by the next search, so that a
// file whose items come in any order of their numbers loads in O(N log N).
class TDataIntegerList : public TDataList {
public:
    // 12 bytes: one per item of a library.
    struct __attribute__((packed, aligned(4))) TIntegerData {
        void* Data;
        std::int32_t Value;
    };
    int Count() const override { return int(fList.size()); }
    const TIntegerData* GetItem(int Index) const
    {
        EnsureOrdered();
        return &fList[size_t(Index)];
    }
    void DeleteAt(int Index) override
    {
        EnsureOrdered();
        fList.erase(fList.begin() + Index);
    }
    void Sort() override { EnsureOrdered(); }
    void Clear() override
    {
        fList.clear();
        fSorted = 0;
    }

    void Add(std::int32_t Value, void* Data) { Insert(Value, Data); }
    void Insert(std::int32_t Value, void* Data);
    void Delete(std::int32_t Value, void* Data);
    void DeleteWhere(const TDataListFilterProc& Pred);
    void* Find(std::int32_t Value) const;
    void Find(std::int32_t Value, QList<void*>& DestList) const;
    // As TDataStringList::ReleaseSpare.
    void ReleaseSpare() { fList.shrink_to_fit(); }

private:
    int FindIndex(std::int32_t Value) const;
    // [0, fSorted) in number order (equal numbers in arrival order), then the rest in
    // arrival order.
    void EnsureOrdered() const;
    mutable std::vector<TIntegerData> fList;
    mutable size_t fSorted = 0;
};
static_assert(sizeof(TDataIntegerList::TIntegerData) == 12);

class TDataFloatList : public TDataList {
public:
    struct TFloatData {
        void* Data;
        double Value;
    };
    int Count() const override { return int(fList.size()); }
    const TFloatData* GetItem(int Index) const { return &fList[size_t(Index)]; }
    void DeleteAt(int Index) override { fList.erase(fList.begin() + Index); }
    void Sort() override;
    void Clear() override { fList.clear(); }

    void Add(double Value, void* Data) { fList.push_back({Data, Value}); }
    void Insert(double Value, void* Data);
    void Delete(double Value, void* Data);
    void* Find(double Value) const;
    void Find(double Value, QList<void*>& DestList) const;

private:
    int FindIndex(double Value) const;
    std::vector<TFloatData> fList;
};
