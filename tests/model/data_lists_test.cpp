// Sorted key lists: exact and refine lookups over runs of equal keys, deletes of
// present and absent pairs, bulk fill and sort, numeric lists, and the regular-
// expression list over CR-separated text.

#include "model/DataListsU.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

void* P(int n) { return reinterpret_cast<void*>(quintptr(n) * 16); }

QStringList Keys(const QList<const TStringData*>& L)
{
    QStringList r;
    for (const TStringData* d : L)
        r.append(d->Value);
    return r;
}

TEST(DataStringList, KeysDifferingInCaseAreOneKey)
{
    TDataStringList l;
    l.Insert(QStringLiteral("Abc"), P(1));
    l.Insert(QStringLiteral("abc"), P(2));
    l.Insert(QStringLiteral("abd"), P(3));
    QList<void*> found;
    l.Find(QStringLiteral("ABC"), found);
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(found.contains(P(1)));
    EXPECT_TRUE(found.contains(P(2)));
    EXPECT_NE(l.Find(QStringLiteral("aBd")), nullptr);
    EXPECT_EQ(l.Find(QStringLiteral("ab")), nullptr);
    EXPECT_EQ(l.Find(QString()), nullptr);
}

TEST(DataStringList, AKeyGivenAsAnItemTextFieldAnswersAsTheSameKeyGivenAsAString)
{
    // Short Latin-1 keys are kept inside the field, others share a QString: either way
    // the key is found in any case, and its entries keep their order.
    const QStringList keys = {QStringLiteral("abc"), QStringLiteral("AbC"), QStringLiteral("\u00c4rger"),
                              QStringLiteral("\u00e4RGER"), QStringLiteral("a much longer abbreviation"),
                              QStringLiteral("A Much Longer Abbreviation"), QStringLiteral("\u0391\u03b2"),
                              QStringLiteral("\u03b1\u0392")};
    TDataStringList fields, strings;
    for (int i = 0; i < keys.size(); ++i) {
        fields.Add(TItemText(keys[i]), P(i + 1));
        strings.Add(keys[i], P(i + 1));
    }
    for (const QString& key : keys + QStringList{QStringLiteral("ABC"), QStringLiteral("\u00c4RGER"), QStringLiteral("ab")}) {
        QList<void*> a, b;
        fields.Find(key, a);
        strings.Find(key, b);
        EXPECT_EQ(a, b) << key.toStdString();
        EXPECT_EQ(a.size(), key == u"ab" ? 0 : 2) << key.toStdString();
        // The entries keep the keys as they were given.
        QList<const TStringData*> keptA, keptB;
        fields.FindWithValue(key, keptA);
        strings.FindWithValue(key, keptB);
        EXPECT_EQ(Keys(keptA), Keys(keptB)) << key.toStdString();
    }
    EXPECT_EQ(fields.Count(), keys.size());
}

TEST(DataStringList, FindSkipsPointersTheCallerAlreadyHasButWalksTheWholeRun)
{
    // One item under two case variants and a second item with the same key: every
    // item of the run is found once, whatever order the sort left them in.
    for (int order = 0; order < 3; ++order) {
        TDataStringList l;
        const QString keys[3] = {QStringLiteral("sig"), QStringLiteral("Sig"), QStringLiteral("SIG")};
        void* data[3] = {P(1), P(1), P(2)};
        for (int i = 0; i < 3; ++i)
            l.Insert(keys[(i + order) % 3], data[(i + order) % 3]);
        QList<void*> found;
        l.Find(QStringLiteral("sIg"), found);
        EXPECT_EQ(found.size(), 2) << order;
        EXPECT_TRUE(found.contains(P(1)));
        EXPECT_TRUE(found.contains(P(2)));
    }
    // A pointer already in the destination is not appended again.
    TDataStringList l;
    l.Insert(QStringLiteral("a"), P(1));
    l.Insert(QStringLiteral("a"), P(2));
    QList<void*> dest{P(1)};
    l.Find(QStringLiteral("a"), dest);
    EXPECT_EQ(dest, (QList<void*>{P(1), P(2)}));
}

TEST(DataStringList, InsertOfPresentKeyLengthensTheRunAndDeleteRemovesExactlyThePair)
{
    TDataStringList l;
    for (int i = 1; i <= 4; ++i)
        l.Insert(QStringLiteral("btw"), P(i));
    l.Insert(QStringLiteral("a"), P(9));
    l.Insert(QStringLiteral("c"), P(9));
    EXPECT_EQ(l.Count(), 6);
    l.Delete(QStringLiteral("BTW"), P(3));
    EXPECT_EQ(l.Count(), 5);
    QList<void*> found;
    l.Find(QStringLiteral("btw"), found);
    EXPECT_EQ(found.size(), 3);
    EXPECT_FALSE(found.contains(P(3)));
    // Absent pairs change nothing.
    l.Delete(QStringLiteral("btw"), P(3));
    l.Delete(QStringLiteral("zzz"), P(1));
    l.Delete(QStringLiteral("a"), P(1));
    EXPECT_EQ(l.Count(), 5);
}

TEST(DataStringList, DeleteSlowByPointer)
{
    TDataStringList l;
    l.Add(QStringLiteral("x"), P(1));
    l.Add(QStringLiteral("y"), P(2));
    l.Add(QStringLiteral("z"), P(1));
    l.DeleteSlow(P(1), false);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetItem(0)->Value, QStringLiteral("x"));  // only the last one went
    l.Add(QStringLiteral("w"), P(1));
    l.DeleteSlow(P(1), true);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.GetItem(0)->Data, P(2));
}

TEST(DataStringList, BulkAddThenSortFindsEverything)
{
    TDataStringList l;
    const QStringList keys = {QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("mid"),
                              QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("ZETA")};
    for (int i = 0; i < keys.size(); ++i)
        l.Add(keys[i], P(i + 1));
    l.Sort();
    for (int i = 1; i < l.Count(); ++i)
        EXPECT_LE(l.GetItem(i - 1)->Value.toLower(), l.GetItem(i)->Value.toLower());
    for (int i = 0; i < keys.size(); ++i) {
        QList<void*> found;
        l.Find(keys[i], found);
        EXPECT_TRUE(found.contains(P(i + 1))) << keys[i].toStdString();
    }
}

// The key order of many keys added at once (as a load adds them), and of many added to
// many: every key in order ignoring case, equal keys in the order they came, whatever
// their length (long keys sharing their first eight characters, keys with a zero
// character, upper case, non-ASCII).
TEST(DataStringList, ManyKeysSortedAtOnceStandInKeyOrderAndEqualOnesInArrivalOrder)
{
    std::mt19937 rng(11);
    const QStringList stems = {QStringLiteral("abcdefgh"), QStringLiteral("ABCDEFGH"), QStringLiteral("abcd"),
                               QStringLiteral("ab"), QString(QChar(u'\0')), QStringLiteral("é中"), QString()};
    auto key = [&] {
        QString k = stems[int(rng() % stems.size())];
        const int extra = int(rng() % 4);
        for (int c = 0; c < extra; ++c)
            k.append(QChar(u'a' + char16_t(rng() % 3)));
        if (rng() % 5 == 0)
            k = k.toUpper();
        return k.isEmpty() ? QStringLiteral("z") : k;
    };
    for (const int before : {0, 6000}) {
        SCOPED_TRACE(before);
        TDataStringList l;
        std::vector<std::pair<QString, int>> ref;  // (lower-cased key, arrival)
        int n = 0;
        auto add = [&](int Count) {
            for (int i = 0; i < Count; ++i, ++n) {
                const QString k = key();
                l.Add(k, P(n + 1));
                ref.emplace_back(k.toLower(), n);
            }
            l.Sort();
        };
        add(before);
        add(9000);
        std::stable_sort(ref.begin(), ref.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(l.Count(), int(ref.size()));
        for (int i = 0; i < l.Count(); ++i) {
            ASSERT_EQ(l.GetItem(i)->Value.ToString().toLower(), ref[size_t(i)].first) << i;
            ASSERT_EQ(l.GetItem(i)->Data, P(ref[size_t(i)].second + 1)) << i;
        }
    }
}

// The room given back after a bulk add (keys still waiting to be ordered among them)
// loses nothing: every key and number is found, the order holds, and the lists take
// more afterwards.
TEST(DataStringList, ReleasingSpareRoomKeepsEveryEntry)
{
    TDataStringList keys;
    TDataIntegerList numbers;
    constexpr int n = 3000;
    for (int i = 0; i < n; ++i) {
        keys.Add(QStringLiteral("k%1").arg(n - i), P(i + 1));
        numbers.Add(n - i, P(i + 1));
    }
    keys.ReleaseSpare();
    numbers.ReleaseSpare();
    keys.Add(QStringLiteral("k0"), P(n + 1));
    numbers.Add(0, P(n + 1));
    for (int i = 0; i <= n; ++i) {
        EXPECT_EQ(keys.Find(QStringLiteral("k%1").arg(n - i)), P(i + 1)) << i;
        EXPECT_EQ(numbers.Find(n - i), P(i + 1)) << i;
    }
    ASSERT_EQ(keys.Count(), n + 1);
    for (int i = 1; i < keys.Count(); ++i)
        EXPECT_LE(keys.GetItem(i - 1)->Value, keys.GetItem(i)->Value);
    for (int i = 1; i < numbers.Count(); ++i)
        EXPECT_LT(numbers.GetItem(i - 1)->Value, numbers.GetItem(i)->Value);
}

// Keys added in bulk (thousands at once, as a library loads) reach the hash together:
// every key answers as it does when each key was looked up right after it came, with the
// entries of one key newest first, and deleting afterwards takes exactly the pair.
TEST(DataStringList, KeysAddedInBulkAnswerAsKeysAddedOneByOne)
{
    // Enough distinct keys for a table placed in more than one pass.
    std::mt19937 rng(5);
    QStringList keys;
    for (int i = 0; i < 150000; ++i) {
        // Repeated keys in any case among many distinct ones.
        QString k = QStringLiteral("k%1").arg(rng() % 100000);
        if (rng() % 4 == 0)
            k = k.toUpper();
        keys.append(k);
    }
    TDataStringList bulk, single;
    for (int i = 0; i < keys.size(); ++i) {
        bulk.Add(keys[i], P(i + 1));
        single.Add(keys[i], P(i + 1));
        QList<void*> seen;
        single.Find(keys[i], seen);
    }
    // Every key (asked in the given case) gives both lists' entries in the same order.
    auto answerAlike = [&](const char* Form) {
        for (int k = 0; k < 100000; ++k) {
            const QString key = QString::fromLatin1(Form).arg(k);
            QList<void*> a, b;
            bulk.Find(key, a);
            single.Find(key, b);
            ASSERT_EQ(a, b) << k;
        }
    };
    answerAlike("K%1");
    for (int i = 0; i < keys.size(); i += 7) {
        bulk.Delete(keys[i], P(i + 1));
        single.Delete(keys[i], P(i + 1));
    }
    answerAlike("k%1");
    EXPECT_EQ(bulk.Count(), single.Count());
}

struct RefineCase {
    const char* Name;
    QStringList Keys;
    QString Value;
    int PartDif;
    QStringList Expected;  // in result order
};

TEST(DataStringList, FindWithValuePartTable)
{
    const RefineCase cases[] = {
        {"PartDif 3 skips keys longer by less", {"ab", "abc", "abcde"}, "ab", 3, {"ab", "abcde"}},
        {"PartDif 1 takes all", {"ab", "abc", "abcde"}, "ab", 1, {"ab", "abc", "abcde"}},
        // A key that only contains the typed value further inside is not a refinement.
        {"prefix only", {"ab", "abc", "acab", "b", "xab"}, "ab", 0, {"ab", "abc"}},
        {"value after every key", {"ab", "abc"}, "zz", 0, {}},
        {"absent value, longer keys follow", {"sig1", "sig2", "tag"}, "sig", 0, {"sig1", "sig2"}},
        {"case ignored", {"Sig", "SIGNATURE"}, "sig", 0, {"Sig", "SIGNATURE"}},
        {"duplicates of the exact key", {"ab", "AB", "ab", "abx"}, "Ab", 0, {"ab", "AB", "ab", "abx"}},
        {"empty list", {}, "a", 0, {}},
    };
    for (const RefineCase& c : cases) {
        TDataStringList l;
        for (int i = 0; i < c.Keys.size(); ++i)
            l.Insert(c.Keys[i], P(i + 1));
        QList<const TStringData*> dest;
        l.FindWithValuePart(c.Value, dest, c.PartDif);
        // The run of equal keys comes in no defined order: compare ignoring case and order.
        QStringList got = Keys(dest).join(u',').toLower().split(u',', Qt::SkipEmptyParts);
        QStringList want = c.Expected.join(u',').toLower().split(u',', Qt::SkipEmptyParts);
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.Name;
    }
}

TEST(DataStringList, RefineKeepsWhatTheCallerPassedAndAddsNoDuplicate)
{
    TDataStringList l;
    l.Insert(QStringLiteral("ab"), P(1));
    l.Insert(QStringLiteral("abc"), P(2));
    QList<const TStringData*> dest;
    l.FindWithValue(QStringLiteral("ab"), dest);
    ASSERT_EQ(dest.size(), 1);
    l.FindWithValuePart(QStringLiteral("ab"), dest, 0);
    EXPECT_EQ(Keys(dest), (QStringList{QStringLiteral("ab"), QStringLiteral("abc")}));
}

TEST(DataStringList, FindRefinementsTakesLongerKeysOfRefinableEntriesOnly)
{
    // Filled both ways: sorted inserts and a bulk fill with one sort.
    for (int bulk = 0; bulk < 2; ++bulk) {
        TDataStringList l;
        const struct {
            const char* Key;
            int Data;
            bool Refinable;
        } pairs[] = {{"sig", 1, false}, {"SIG", 2, true}, {"signature", 3, false}, {"sigma", 4, true},
                     {"sign", 5, true}, {"si", 6, true},  {"zz", 7, true},        {"sigmas", 8, true}};
        for (const auto& p : pairs) {
            if (bulk)
                l.Add(QString::fromLatin1(p.Key), P(p.Data), p.Refinable);
            else
                l.Insert(QString::fromLatin1(p.Key), P(p.Data), p.Refinable);
        }
        if (bulk)
            l.Sort();
        EXPECT_EQ(l.RefinableCount(), 6);
        auto run = [&](const char* Value, int PartDif) {
            QList<const TStringData*> dest;
            l.FindRefinements(QString::fromLatin1(Value), dest, PartDif);
            QList<void*> data;
            for (const TStringData* d : dest)
                data.append(d->Data);
            std::sort(data.begin(), data.end());
            return data;
        };
        // Exact keys of every entry, longer keys of refinable ones.
        EXPECT_EQ(run("Sig", 0), (QList<void*>{P(1), P(2), P(4), P(5), P(8)})) << bulk;
        EXPECT_EQ(run("sig", 2), (QList<void*>{P(1), P(2), P(4), P(8)})) << bulk;
        EXPECT_EQ(run("x", 0), QList<void*>{}) << bulk;
        // Deleting keeps the index of refinable entries in step.
        l.Delete(u"sigma", P(4));
        l.DeleteSlow(P(5), true);
        EXPECT_EQ(l.RefinableCount(), 4);
        EXPECT_EQ(run("sig", 0), (QList<void*>{P(1), P(2), P(8)})) << bulk;
        l.Clear();
        EXPECT_EQ(l.RefinableCount(), 0);
    }
}

TEST(DataStringList, RefinementsStayRightWhenManyKeysComeAndGo)
{
    // Enough refinable keys for many blocks of them, added in a shuffled order (keys
    // landing before a block's first), then whole stretches deleted one by one (blocks
    // emptied) and others by a predicate, the search checked against the keys left.
    const int n = 3000;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    auto keyOf = [](int i) { return QStringLiteral("k%1").arg(i, 4, 10, QChar(u'0')); };
    TDataStringList l;
    for (int i : order)
        l.Insert(keyOf(i), P(i + 1), true);
    std::vector<bool> alive(n, true);
    for (int i = 500; i < 1500; ++i) {
        l.Delete(keyOf(i), P(i + 1));
        alive[size_t(i)] = false;
    }
    l.DeleteWhere([](void* d) { return (quintptr(d) / 16) % 7 == 0; });
    for (int i = 0; i < n; ++i)
        if ((i + 1) % 7 == 0)
            alive[size_t(i)] = false;
    for (int i = 0; i < 200; ++i)
        l.Insert(keyOf(i) + QStringLiteral("x"), P(n + i + 1), true);
    const struct {
        const char* Probe;
        int PartDif;
    } cases[] = {{"k", 0}, {"K0", 1}, {"k05", 0}, {"k14", 2}, {"k2999", 0}, {"k01", 4}, {"k3", 0}};
    for (const auto& c : cases) {
        const QString probe = QString::fromLatin1(c.Probe).toLower();
        // The exact key, and the longer keys by at least PartDif (one at least).
        auto wanted = [&](const QString& k) {
            return k.startsWith(probe) && (k.size() == probe.size() || k.size() - probe.size() >= std::max(c.PartDif, 1));
        };
        QStringList want;
        for (int i = 0; i < n; ++i)
            if (alive[size_t(i)] && wanted(keyOf(i)))
                want.append(keyOf(i));
        for (int i = 0; i < 200; ++i)
            if (wanted(keyOf(i) + QStringLiteral("x")))
                want.append(keyOf(i) + QStringLiteral("x"));
        std::sort(want.begin(), want.end());
        QList<const TStringData*> dest;
        l.FindRefinements(QString::fromLatin1(c.Probe), dest, c.PartDif);
        // In key order, as the search returns them.
        EXPECT_EQ(Keys(dest), want) << c.Probe;
    }
    EXPECT_EQ(l.RefinableCount(), int(std::count(alive.begin(), alive.end(), true)) + 200);
}

TEST(DataStringList, FindWithValueReturnsRecordsOfTheRun)
{
    TDataStringList l;
    l.Insert(QStringLiteral("ab"), P(1));
    l.Insert(QStringLiteral("Ab"), P(2));
    l.Insert(QStringLiteral("abc"), P(3));
    QList<const TStringData*> dest;
    l.FindWithValue(QStringLiteral("AB"), dest);
    ASSERT_EQ(dest.size(), 2);
    for (const TStringData* d : dest)
        EXPECT_EQ(d->Value.toLower(), QStringLiteral("ab"));
}

// A key of many entries is read from a list kept at its first lookup: every change of the
// list answers at the next lookup, in the order the links give (the newest entry first).
TEST(DataStringList, AKeyOfManyEntriesAnswersEveryChangeAtItsNextLookup)
{
    TDataStringList l;
    std::vector<void*> want; // newest first
    for (int i = 1; i <= 12; ++i) {
        l.Insert(i % 2 ? QStringLiteral("sig") : QStringLiteral("SIG"), P(i));
        want.insert(want.begin(), P(i));
    }
    l.Insert(QStringLiteral("other"), P(99));
    auto check = [&](const char* When) {
        for (int twice = 0; twice < 2; ++twice) {
            QList<const TStringData*> dest;
            l.FindWithValue(QStringLiteral("Sig"), dest);
            std::vector<void*> got;
            for (const TStringData* d : dest)
                got.push_back(d->Data);
            ASSERT_EQ(got, want) << When;
        }
    };
    check("filled");
    l.Delete(QStringLiteral("sig"), P(3)); // from the kept part
    want.erase(std::find(want.begin(), want.end(), P(3)));
    check("one of the kept part removed");
    l.Insert(QStringLiteral("sig"), P(13));
    want.insert(want.begin(), P(13));
    check("one added");
    l.Delete(QStringLiteral("other"), P(99)); // another key's change
    check("another key removed");
    l.Clear();
    want.clear();
    for (int i = 20; i < 30; ++i) {
        l.Insert(QStringLiteral("sig"), P(i));
        want.insert(want.begin(), P(i));
    }
    check("cleared and filled again");
}

TEST(DataStringList, GetStringsListsDistinctAdjacentKeys)
{
    TDataStringList l;
    for (const char* k : {"a", "a", "A", "b"})
        l.Add(QString::fromLatin1(k), P(1));
    l.Add(QString(), P(2));
    QStringList out;
    l.GetStrings(out);
    EXPECT_EQ(out, (QStringList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b")}));
    QStringList filtered;
    l.GetStringsEx(filtered, [](void* d) { return d == P(1); });
    EXPECT_EQ(filtered, out);
    QStringList none;
    l.GetStringsEx(none, [](void*) { return false; });
    EXPECT_TRUE(none.isEmpty());
}

TEST(DataStringList, NonAsciiKeysCompareIgnoringCase)
{
    TDataStringList l;
    l.Insert(QStringLiteral("ÄRGER"), P(1));
    l.Insert(QStringLiteral("δέλτα"), P(2));
    EXPECT_EQ(l.Find(QStringLiteral("ärger")), P(1));
    EXPECT_EQ(l.Find(QStringLiteral("ΔΈΛΤΑ")), P(2));
}

// Adds, deletes and lookups interleaved at random against a plain multimap: the hash of
// the keys (its probes, runs of one key, removals that move later keys up), the key
// order of the merged entries and the refine search over refinable entries added one at
// a time must answer as the reference does at every step.
TEST(DataStringList, InterleavedChangesAnswerAsAReferenceMultimap)
{
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        std::mt19937 rng(11);
        // Keys of two forms. Few short ASCII keys: long runs of one key and many keys meeting
        // in the same probes. Keys in and beyond Latin-1 around the length that an entry keeps
        // inside itself (15): one lowered key held inside an entry and shared by another
        // ("ŸA" and "ÿa"), mixed in one key order.
        auto key = [&] {
            QString k;
            if (form == 0) {
                const int len = 1 + int(rng() % 3);
                for (int i = 0; i < len; ++i)
                    k += QChar(u"abcABC"[rng() % 6]);
                return k;
            }
            if (rng() % 2)
                k = QStringLiteral("Abcdefghijklm");
            const int len = 1 + int(rng() % 3);
            for (int i = 0; i < len; ++i)
                k += QChar(u"aA\u00FF\u0178\u0101\u0100"[rng() % 6]);
            return k;
        };
        TDataStringList l;
        std::multimap<QString, void*> ref; // by lower-cased key
        // Whether a pair is refinable goes with its data pointer, so that equal pairs agree.
        auto isRefinable = [](void* d) { return (quintptr(d) / 16) % 3 == 0; };
        for (int step = 0; step < 6000; ++step) {
            const QString k = key();
            const unsigned op = rng() % 11;
            if (op < 5) {
                void* d = P(int(rng() % 50) + 1);
                l.Insert(k, d, isRefinable(d));
                ref.emplace(k.toLower(), d);
            } else if (op < 8) {
                auto [a, b] = ref.equal_range(k.toLower());
                if (a != b) {
                    auto victim = std::next(a, std::ptrdiff_t(rng() % std::distance(a, b)));
                    // Delete takes the key in any case.
                    l.Delete(rng() % 2 ? k.toUpper() : k, victim->second);
                    ref.erase(victim);
                }
            } else if (op == 10) {
                // The refine search, one add at a time: the exact key's entries and the
                // longer refinable keys (in key order) of a probe.
                const QString probe = key();
                const QString lower = probe.toLower();
                const int partDif = int(rng() % 3);
                QList<const TStringData*> dest;
                l.FindRefinements(probe, dest, partDif);
                std::vector<std::pair<QString, void*>> want, got;
                auto [a, b] = ref.equal_range(lower);
                for (auto it = a; it != b; ++it)
                    want.emplace_back(it->first, it->second);
                for (const auto& [key, data] : ref)
                    if (isRefinable(data) && key.size() > lower.size() && key.size() - lower.size() >= partDif &&
                        key.startsWith(lower))
                        want.emplace_back(key, data);
                QString last;
                for (const TStringData* d : dest) {
                    const QString dl = d->Value.toLower();
                    if (dl != lower) {
                        ASSERT_LE(last, dl) << step << " longer keys come in key order";
                        last = dl;
                    }
                    got.emplace_back(dl, d->Data);
                }
                std::sort(want.begin(), want.end());
                std::sort(got.begin(), got.end());
                ASSERT_EQ(got, want) << step << " " << probe.toStdString();
                ASSERT_EQ(l.RefinableCount(), int(std::count_if(ref.begin(), ref.end(), [&](const auto& e) { return isRefinable(e.second); })));
            } else if (op == 9) {
                // The ordered search sees the entries added since the last one too.
                const QString prefix = key().left(1);
                QList<const TStringData*> dest;
                l.FindWithValuePart(prefix, dest, 0);
                const auto want = std::count_if(ref.begin(), ref.end(),
                                                [&](const auto& e) { return e.first.startsWith(prefix.toLower()); });
                ASSERT_EQ(dest.size(), want) << step;
            } else if (op == 8) {
                QStringList strings;
                l.GetStrings(strings);
                for (int i = 1; i < strings.size(); ++i)
                    ASSERT_LE(strings[i - 1].toLower(), strings[i].toLower()) << step;
            }
            ASSERT_EQ(l.Count(), int(ref.size())) << step;
            const QString probe = key();
            QList<void*> found;
            l.Find(probe, found);
            QList<void*> want;
            auto [a, b] = ref.equal_range(probe.toLower());
            for (auto it = a; it != b; ++it)
                if (!want.contains(it->second))
                    want.append(it->second);
            std::sort(found.begin(), found.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(found, want) << step << " " << probe.toStdString();
        }
    }
}

TEST(DataIntegerList, ExactLookupsWithDuplicates)
{
    TDataIntegerList l;
    for (int id : {5, 2, 9, 2, 7})
        l.Insert(id, P(id * 10 + l.Count()));
    EXPECT_EQ(l.Count(), 5);
    for (int i = 1; i < l.Count(); ++i)
        EXPECT_LE(l.GetItem(i - 1)->Value, l.GetItem(i)->Value);
    QList<void*> twos;
    l.Find(2, twos);
    EXPECT_EQ(twos.size(), 2);
    EXPECT_EQ(l.Find(4), nullptr);
    l.Delete(2, twos[0]);
    EXPECT_EQ(l.Count(), 4);
    l.Delete(2, P(12345));
    EXPECT_EQ(l.Count(), 4);
    EXPECT_NE(l.Find(2), nullptr);
}

TEST(DataIntegerList, NumbersInAnyOrderAnswerAsAReferenceMultimap)
{
    // Item numbers arrive in file order, which after moves is any order; searches,
    // deletes and listings come between the adds.
    std::mt19937 rng(5);
    TDataIntegerList l;
    std::multimap<int, void*> ref;
    int next = 1;
    for (int step = 0; step < 4000; ++step) {
        const unsigned op = rng() % 10;
        const int value = int(rng() % 300);
        if (op < 5) {
            void* d = P(next++);
            // Runs in order (a file written in order) as well as scattered numbers.
            const int v = rng() % 2 ? value : int(ref.empty() ? 0 : std::prev(ref.end())->first + 1);
            l.Insert(v, d);
            ref.emplace(v, d);
        } else if (op < 8) {
            auto [a, b] = ref.equal_range(value);
            if (a != b) {
                auto victim = std::next(a, std::ptrdiff_t(rng() % std::distance(a, b)));
                l.Delete(value, victim->second);
                ref.erase(victim);
            } else {
                l.Delete(value, P(1));
            }
        } else if (op == 8) {
            std::vector<std::pair<int, void*>> listed;
            for (int i = 0; i < l.Count(); ++i)
                // The entries are packed: their fields are read by value, never bound to a reference.
                listed.push_back({int(l.GetItem(i)->Value), static_cast<void*>(l.GetItem(i)->Data)});
            ASSERT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                                       [](const auto& a, const auto& b) { return a.first < b.first; }))
                << step;
            std::sort(listed.begin(), listed.end());
            std::vector<std::pair<int, void*>> want(ref.begin(), ref.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(listed, want) << step;
        } else {
            l.DeleteWhere([&](void* d) { return quintptr(d) % 7 == 0; });
            std::erase_if(ref, [](const auto& e) { return quintptr(e.second) % 7 == 0; });
        }
        ASSERT_EQ(l.Count(), int(ref.size())) << step;
        const int probe = int(rng() % 300);
        QList<void*> found;
        l.Find(probe, found);
        std::vector<void*> want;
        for (auto [a, b] = ref.equal_range(probe); a != b; ++a)
            want.push_back(a->second);
        std::vector<void*> got(found.begin(), found.end());
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want) << step << " " << probe;
        void* one = l.Find(probe);
        ASSERT_EQ(one != nullptr, !want.empty()) << step;
        if (one) {
            ASSERT_TRUE(std::find(want.begin(), want.end(), one) != want.end()) << step;
        }
    }
}

TEST(DataFloatList, OrdersDatesAndFindsExactly)
{
    TDataFloatList l;
    l.Add(45000.75, P(1));
    l.Add(44000.5, P(2));
    l.Add(45000.25, P(3));
    l.Sort();
    EXPECT_DOUBLE_EQ(l.GetItem(0)->Value, 44000.5);
    EXPECT_EQ(l.Find(45000.25), P(3));
    EXPECT_EQ(l.Find(45000.2500001), nullptr);
    l.Delete(44000.5, P(2));
    EXPECT_EQ(l.Count(), 2);
}

TEST(RegExList, PatternsSeeCrAsLineEnd)
{
    TRegExList l;
    l.Insert(QStringLiteral("^b$"), P(1));
    l.Insert(QStringLiteral("c$"), P(2));
    l.Insert(QStringLiteral("^a.b"), P(3));  // "." does not cross a line end
    QList<TStringData> dest;
    l.FindRegExValue(QStringLiteral("a\rb\rc"), dest);
    QList<void*> hits;
    for (const TStringData& d : dest)
        hits.append(d.Data);
    EXPECT_TRUE(hits.contains(P(1)));
    EXPECT_TRUE(hits.contains(P(2)));
    EXPECT_FALSE(hits.contains(P(3)));
    for (const TStringData& d : dest)
        if (d.Data == P(1)) {
            EXPECT_EQ(d.Value, QStringLiteral("b"));
        }
}

TEST(RegExList, InvalidPatternIsSkippedAndTheSearchGoesOn)
{
    TRegExList l;
    l.Insert(QStringLiteral("a(b"), P(1));
    l.Insert(QStringLiteral("b+"), P(2));
    l.Insert(QStringLiteral("[z"), P(3));
    QList<TStringData> dest;
    l.FindRegExValue(QStringLiteral("abbb"), dest);
    ASSERT_EQ(dest.size(), 1);
    EXPECT_EQ(dest[0].Data, P(2));
    EXPECT_EQ(dest[0].Value, QStringLiteral("bbb"));
    // Asked again, the broken patterns are still skipped.
    dest.clear();
    l.FindRegExValue(QStringLiteral("b"), dest);
    EXPECT_EQ(dest.size(), 1);
}

TEST(RegExList, EqualPatternsMatchOnceAndShareTheMatch)
{
    TRegExList l;
    l.Insert(QStringLiteral("\\d+"), P(1));
    l.Insert(QStringLiteral("\\d+"), P(2));
    QList<TStringData> dest;
    l.FindRegExValue(QStringLiteral("order 4711"), dest);
    ASSERT_EQ(dest.size(), 2);
    EXPECT_EQ(dest[0].Value, QStringLiteral("4711"));
    EXPECT_EQ(dest[1].Value, QStringLiteral("4711"));
}

TEST(RegExList, AfterSortEachExpressionBelongsToItsKey)
{
    TRegExList l;
    l.Add(QStringLiteral("z+"), P(1));
    l.Add(QStringLiteral("a+"), P(2));
    l.Add(QStringLiteral("m+"), P(3));
    l.Sort();
    for (int i = 0; i < l.Count(); ++i) {
        const QString key = l.GetItem(i)->Value;
        QList<TStringData> dest;
        l.FindRegExValue(key.left(1).repeated(3), dest);
        ASSERT_EQ(dest.size(), 1) << key.toStdString();
        EXPECT_EQ(dest[0].Data, l.GetItem(i)->Data);
    }
    l.DeleteAt(0);
    QList<TStringData> dest;
    l.FindRegExValue(QStringLiteral("aaa mmm zzz"), dest);
    EXPECT_EQ(dest.size(), 2);
}

}  // namespace
