// Find and replace over selected items: the order of matches, the matching rules, what a
// replacement changes (and that the new abbreviation expands at once), and the items
// that may not change.

#include "../model/ModelTestSupport.h"

#include "app/FindReplace.h"

#include <gtest/gtest.h>

namespace find_replace_test {

struct TFindFixture : ::testing::Test {
    TTestLibrary Lib;
    TCustomVekFolder* F = Lib.Folder(Lib.File, QStringLiteral("Letters"));
    TVekPhrase* A = Lib.Phrase(F, QStringLiteral("Greeting"), QStringLiteral("gr"));
    TVekPhrase* B = Lib.Phrase(F, QStringLiteral("Rich"));
    TCustomVekFolder* Sub = Lib.Folder(F, QStringLiteral("Team"));
    TVekPhrase* C = Lib.Phrase(Sub, QStringLiteral("Team greeting"), QStringLiteral("tg"));
    TVekPhrase* Outside = Lib.Phrase(Lib.File, QStringLiteral("Outside"));
    QList<TCustomVekData*> Selected{F};
    TFindReplace Engine;
    int FrameSaves = 0, FrameLoads = 0;

    TFindFixture()
    {
        Plain(A, QStringLiteral("Dear Anna, dear team"));
        B->SetData(QStringLiteral("Dear rich"), QStringLiteral("{\\rtf1 Dear rich}"), {}, nullptr, nullptr, {}, {}, {});
        B->SetViewMode(1);
        Plain(C, QStringLiteral("Hello team, endeared"));
        Plain(Outside, QStringLiteral("dear outside"));
        Engine.Selection = [this] { return Selected; };
        Engine.SaveFrame = [this] { ++FrameSaves; };
        Engine.LoadFrame = [this] { ++FrameLoads; };
    }
    static void Plain(TVekPhrase* P, const QString& Text)
    {
        P->SetData(Text, {}, {}, nullptr, nullptr, {}, {}, {});
        P->SetViewMode(0);
    }
    TFindOptions Opt(const QString& Find, const QString& Replace = {}, int Field = 1)
    {
        TFindOptions o;
        o.Find = Find;
        o.Replace = Replace;
        o.Field = Field;
        return o;
    }
    QString TextOf(TVekPhrase* P) { return P->GetPlainText(false); }
};

} // namespace find_replace_test
using namespace find_replace_test;

TEST_F(TFindFixture, FindNextWalksTheSelectionInTreeOrderAndEndsAfterTheLastMatch)
{
    TFindOptions o = Opt(QStringLiteral("dear"));
    QList<QPair<TVekData*, qsizetype>> hits;
    for (TFindHit h = Engine.FindNext(o, {}); h; h = Engine.FindNext(o, h))
        hits.append({h.Item, h.Pos});
    // A twice, C inside "endeared"; the rich-text phrase and the item outside the
    // selection are not searched.
    const QList<QPair<TVekData*, qsizetype>> expected{{A, 0}, {A, 11}, {C, 14}};
    EXPECT_EQ(hits, expected);
    EXPECT_EQ(Engine.Targets(), (QList<TVekData*>{F, A, B, Sub, C}));
}

TEST_F(TFindFixture, ReplaceAllFollowsCaseAndWholeWordRules)
{
    struct Case {
        const char* Name;
        QString Find, Replace;
        bool MatchCase, WholeWord;
        int Count;
        QString A, C;
    } cases[] = {
        {"any case, anywhere", "dear", "Hi", false, false, 3, "Hi Anna, Hi team", "Hello team, enHied"},
        {"case kept", "dear", "Hi", true, false, 2, "Dear Anna, Hi team", "Hello team, enHied"},
        {"whole words", "dear", "Hi", false, true, 2, "Hi Anna, Hi team", "Hello team, endeared"},
        {"case and words", "Dear", "Hi", true, true, 1, "Hi Anna, dear team", "Hello team, endeared"},
        {"pattern characters are literal", "a, d", "+", false, false, 1, "Dear Ann+ear team", "Hello team, endeared"},
        {"empty replacement removes", "team", "", false, false, 2, "Dear Anna, dear ", "Hello , endeared"},
        {"letters beyond ASCII match without case", "TEAM", "Équipe", false, true, 2, "Dear Anna, dear Équipe",
         "Hello Équipe, endeared"},
    };
    for (const Case& c : cases) {
        Plain(A, QStringLiteral("Dear Anna, dear team"));
        Plain(C, QStringLiteral("Hello team, endeared"));
        TFindOptions o = Opt(c.Find, c.Replace);
        o.MatchCase = c.MatchCase;
        o.WholeWord = c.WholeWord;
        EXPECT_EQ(Engine.ReplaceAll(o), c.Count) << c.Name;
        EXPECT_EQ(TextOf(A), c.A) << c.Name;
        EXPECT_EQ(TextOf(C), c.C) << c.Name;
        EXPECT_EQ(TextOf(Outside), QStringLiteral("dear outside")) << c.Name;
        EXPECT_EQ(B->RichTextField(), QStringLiteral("{\\rtf1 Dear rich}")) << c.Name;
    }
}

TEST_F(TFindFixture, AReplacedAbbreviationExpandsAtOnceAndTheFileIsMarkedChanged)
{
    Lib.File->SetModified(false);
    TFindOptions o = Opt(QStringLiteral("g"), QStringLiteral("x"), 2);
    o.MatchCase = true;
    EXPECT_EQ(Engine.ReplaceAll(o), 2);
    EXPECT_EQ(A->Autotext(), QStringLiteral("xr"));
    EXPECT_EQ(C->Autotext(), QStringLiteral("tx"));
    QList<TVekData*> found;
    Lib.Main.FindAutotext(QStringLiteral("xr"), &found, true);
    EXPECT_EQ(found, QList<TVekData*>{A});
    Lib.Main.FindAutotext(QStringLiteral("gr"), &found, true);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_TRUE(Lib.File->Modified());
    // The frame on show is saved before and loaded after, once for the whole run.
    EXPECT_EQ(FrameSaves, 1);
    EXPECT_EQ(FrameLoads, 1);
    EXPECT_EQ(Engine.ItemsChanged, 2);
}

TEST_F(TFindFixture, DescriptionsOfFoldersAndPhrasesAreReplaced)
{
    EXPECT_EQ(Engine.ReplaceAll(Opt(QStringLiteral("team"), QStringLiteral("Crew"), 0)), 2);
    EXPECT_EQ(Sub->Description(), QStringLiteral("Crew"));
    EXPECT_EQ(C->Description(), QStringLiteral("Crew greeting"));
}

TEST_F(TFindFixture, ReplaceChangesOnlyTheMatchShownAndRefusesAStaleOne)
{
    const TFindOptions o = Opt(QStringLiteral("dear"), QStringLiteral("Hi"));
    const TFindHit first = Engine.FindNext(o, {});
    const TFindHit second = Engine.FindNext(o, first);
    ASSERT_TRUE(second);
    EXPECT_TRUE(Engine.Replace(o, second));
    EXPECT_EQ(TextOf(A), QStringLiteral("Dear Anna, Hi team"));
    // The text moved on: the same hit no longer holds the word there.
    EXPECT_FALSE(Engine.Replace(o, second));
    EXPECT_EQ(TextOf(A), QStringLiteral("Dear Anna, Hi team"));
    // An item that left the selection (or was freed) is never touched.
    Selected = {Sub};
    EXPECT_FALSE(Engine.Replace(o, first));
    EXPECT_EQ(TextOf(A), QStringLiteral("Dear Anna, Hi team"));
}

TEST_F(TFindFixture, ItemsThatMayNotChangeAreFoundButLeftAlone)
{
    Lib.File->SetReadOnly(true);
    const TFindOptions o = Opt(QStringLiteral("dear"), QStringLiteral("Hi"));
    const TFindHit hit = Engine.FindNext(o, {});
    ASSERT_TRUE(hit);
    EXPECT_FALSE(Engine.Replace(o, hit));
    EXPECT_EQ(Engine.ReplaceAll(o), 0);
    EXPECT_EQ(Engine.ItemsSkipped, 2);
    EXPECT_EQ(TextOf(A), QStringLiteral("Dear Anna, dear team"));
    Lib.File->SetReadOnly(false);
}

TEST_F(TFindFixture, NothingIsSearchedForAnEmptyText)
{
    EXPECT_FALSE(Engine.FindNext(Opt(QString()), {}));
    EXPECT_EQ(Engine.ReplaceAll(Opt(QString(), QStringLiteral("x"))), 0);
    EXPECT_EQ(FrameSaves, 0);
}
