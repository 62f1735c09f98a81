// Autotext matching against the options that the autotext index keeps of each item: every
// way an option of a registered item changes is seen by the next match, and the index's
// entries keep exactly the item's options; the position check from the modes alone
// answers as the item does.

#include "../model/ModelTestSupport.h"
#include "input/AutotextMatch.h"
#include "model/DataListsU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const QString NUL = QString(QChar(0));

// Every entry of the autotext index keeps the options its item has now.
void ExpectEntriesKeepTheirItemsOptions(const TVekMainFile& Main)
{
    for (int i = 0; i < Main.AutoList.Count(); ++i) {
        const TStringData* e = Main.AutoList.GetItem(i);
        const auto* item = static_cast<const TVekData*>(e->Data);
        EXPECT_EQ(TDataStringList::TagOf(e), item->MatchOptions()) << e->Value.ToString().toStdString();
    }
}

struct TOptionChange {
    const char* Name;
    std::function<void(TTestLibrary&, TVekPhrase*)> Change;
    const char* Typed;
    bool FoundBefore;
    bool FoundAfter;
    std::function<void(TTestLibrary&, TVekPhrase*)> Before = nullptr;  // made before the first match
};

TEST(AutotextMatchOptions, EveryChangeOfAnOptionIsSeenByTheNextMatch)
{
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    // An option element read into the item as it stands (a merge, a document read anew).
    auto reading = [](TTestLibrary&, TVekPhrase* p, const char* tag, const char* text) {
        p->OnDataTag(QString::fromLatin1(tag), QString::fromLatin1(text));
    };
    auto declineEditor = [](TTestLibrary&, TVekPhrase* p) {
        p->SetAppsEnabled(true);
        p->SetDeclinedApps(QStringLiteral("editor"));
    };
    const TOptionChange cases[] = {
        {"case sensitive", [](TTestLibrary&, TVekPhrase* p) { p->SetCaseSensitive(true); }, "btw ", true, false},
        {"case sensitive, read", [&](TTestLibrary& l, TVekPhrase* p) { reading(l, p, "case", "true"); }, "btw ", true,
         false},
        {"no ending character", [](TTestLibrary&, TVekPhrase* p) { p->SetRightAutoCharsMode(0); }, "btw", false, true},
        {"no ending character, read", [&](TTestLibrary& l, TVekPhrase* p) { reading(l, p, "amoderight", "0"); }, "btw",
         false, true},
        {"anything before", [](TTestLibrary&, TVekPhrase* p) { p->SetLeftAutoCharsMode(1); }, "xbtw ", false, true},
        {"anything before, read", [&](TTestLibrary& l, TVekPhrase* p) { reading(l, p, "amodeleft", "1"); }, "xbtw ",
         false, true},
        {"own ending characters",
         [](TTestLibrary&, TVekPhrase* p) {
             p->SetRightAutoCharsMode(10);
             p->SetRightChars(QStringLiteral("q"));
         },
         "btwq", false, true},
        {"a letter after", [](TTestLibrary&, TVekPhrase* p) { p->SetRightAutoCharsMode(3); }, "btwz", false, true},
        {"refined from a part", [](TTestLibrary&, TVekPhrase* p) { p->SetRightAutoCharsMode(11); }, "bt", false, true},
        {"declined application", declineEditor, "btw ", true, false},
        {"allowed elsewhere only",
         [](TTestLibrary&, TVekPhrase* p) {
             p->SetAppsEnabled(true);
             p->SetAllowedApps(QStringLiteral("mail"));
         },
         "btw ", true, false},
        {"application lists switched off", [](TTestLibrary&, TVekPhrase* p) { p->SetAppsEnabled(false); }, "btw ",
         false, true, declineEditor},
        {"application lists switched off, read",
         [&](TTestLibrary& l, TVekPhrase* p) { reading(l, p, "appen", "false"); }, "btw ", false, true, declineEditor},
        {"declined list emptied", [](TTestLibrary&, TVekPhrase* p) { p->SetDeclinedApps(QString()); }, "btw ", false,
         true, declineEditor},
        {"taken from its folder",
         [](TTestLibrary& l, TVekPhrase* p) {
             TCustomVekFolder* f = l.Folder(l.File, QStringLiteral("strict"));
             f->SetCaseSensitive(true);
             f->SetLeftAutoCharsMode(1);
             p->TakeTriggerOptions(f);
         },
         "xBtw ", false, true},
        {"applications taken from its folder",
         [](TTestLibrary& l, TVekPhrase* p) {
             TCustomVekFolder* f = l.Folder(l.File, QStringLiteral("mail only"));
             f->SetAllowedApps(QStringLiteral("mail"));
             p->TakeAppOptions(f);
         },
         "btw ", true, false},
        {"assigned from another phrase",
         [](TTestLibrary& l, TVekPhrase* p) {
             TVekPhrase* other = l.Phrase(l.File, QStringLiteral("other"));
             other->SetAutotext(QStringLiteral("Btw|xyz"));
             other->SetRightAutoCharsMode(0);
             p->Assign(other);
             other->SetAutotext(QString());
         },
         "btw", false, true},
    };
    for (const TOptionChange& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestLibrary lib;
        TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"), QStringLiteral("Btw|xyz"));
        if (c.Before)
            c.Before(lib, p);
        auto found = [&] {
            TAutotextMatch m;
            FindAutotexts(lib.Main, TAutotextMatchOptions(), QString::fromLatin1(c.Typed), true, QStringLiteral("Notes"),
                          QStringLiteral("editor"), m);
            return m.Items.contains(p);
        };
        EXPECT_EQ(found(), c.FoundBefore);
        c.Change(lib, p);
        EXPECT_EQ(found(), c.FoundAfter);
        ExpectEntriesKeepTheirItemsOptions(lib.Main);
    }
}

// A key shared by many phrases is read from copies of its entries once looked up: a change
// of one phrase's options, and a phrase added or removed under the key, are seen by the
// next match all the same, and the phrases keep the tree's order.
TEST(AutotextMatchOptions, ManyPhrasesUnderOneAbbreviationSeeEachChange)
{
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    TTestLibrary lib;
    QList<TVekPhrase*> phrases;
    for (int i = 0; i < 8; ++i)
        phrases.append(lib.Phrase(lib.File, QStringLiteral("p%1").arg(i), QStringLiteral("sig")));
    auto found = [&](const char* Typed) {
        TAutotextMatch m;
        FindAutotexts(lib.Main, TAutotextMatchOptions(), QString::fromLatin1(Typed), true, QStringLiteral("Notes"),
                      QStringLiteral("editor"), m);
        return m.Items;
    };
    auto inTreeOrderFromTheLast = [&](QList<TVekPhrase*> Expected) {
        std::reverse(Expected.begin(), Expected.end());
        return QList<TCustomVekData*>(Expected.cbegin(), Expected.cend());
    };
    EXPECT_EQ(found("sig "), inTreeOrderFromTheLast(phrases));
    EXPECT_TRUE(found("sig").isEmpty());
    phrases[5]->SetRightAutoCharsMode(0);
    EXPECT_EQ(found("sig"), QList<TCustomVekData*>{phrases[5]});
    phrases[2]->SetCaseSensitive(true);
    phrases[2]->SetAutotext(QStringLiteral("SIG"));
    QList<TVekPhrase*> rest = phrases;
    rest.removeAt(5);
    rest.removeAt(2);
    EXPECT_EQ(found("sig "), inTreeOrderFromTheLast(rest));
    TVekPhrase* added = lib.Phrase(lib.File, QStringLiteral("added"), QStringLiteral("sig"));
    rest.append(added);
    EXPECT_EQ(found("sig "), inTreeOrderFromTheLast(rest));
    phrases[0]->SetAutotext(QString());
    rest.removeFirst();
    EXPECT_EQ(found("sig "), inTreeOrderFromTheLast(rest));
    ExpectEntriesKeepTheirItemsOptions(lib.Main);
}

// The check from the modes alone (what the index keeps) answers as the item's own check,
// for every pair of modes and neighbours; only the item's own characters need the item.
TEST(AutotextMatchOptions, ThePositionCheckFromTheModesAnswersAsTheItem)
{
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"), QStringLiteral("btw"));
    const QString chars[] = {NUL, " ", "x", "Z", "7", "\r", "\t", ".", ",", "#", "!", "?", ""};
    for (int left = 0; left <= 12; ++left)
        for (int right = 0; right <= 12; ++right) {
            p->SetLeftAutoCharsMode(left);
            p->SetRightAutoCharsMode(right);
            p->SetLeftChars(QStringLiteral("#"));
            p->SetRightChars(QStringLiteral("!"));
            const std::uint32_t o = p->MatchOptions();
            ASSERT_TRUE(o & TVekData::TMatchOptions::Known);
            for (const QString& prev : chars)
                for (const QString& next : chars) {
                    const TVekData::TNeighbours around(prev, next);
                    bool badItem = false, badModes = true;
                    const bool byItem = p->CheckAutotextPosition(around, badItem);
                    const int byModes = TVekData::CheckAutotextPosition(
                        TVekData::TMatchOptions::Left(o), TVekData::TMatchOptions::Right(o), around, badModes, nullptr);
                    if (left == 10 || right == 10) {
                        EXPECT_EQ(byModes, -1);
                        continue;
                    }
                    EXPECT_EQ(byModes, byItem ? 1 : 0) << left << "/" << right;
                    EXPECT_EQ(badModes, badItem) << left << "/" << right;
                }
        }
}

} // namespace
