// Which typed characters may wait before the road sees them: none that an abbreviation
// of the library expands at (the last character of one that needs no ending character,
// an ending character), and none at all with a refine entry or an abbreviation that any
// character ends.
#include "SimRoad.h"

#include "input/TypingWait.h"
#include "model/VekTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct TWaitCase {
    const char* Name;
    std::function<void(TSimRoad&)> Library;
    QString MayWait;    // each of these characters may wait
    QString MayNotWait; // none of these
};

void PrintTo(const TWaitCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TypingWaitRule : public ::testing::TestWithParam<TWaitCase> {};

TEST_P(TypingWaitRule, LetsWaitOnlyWhatNoAbbreviationCanMatchAt)
{
    const TWaitCase& c = GetParam();
    TSimRoad t;
    c.Library(t);
    const TTypingWaitRule rule = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings());
    for (const QChar ch : c.MayWait)
        EXPECT_TRUE(TypingMayWait(rule, ch.unicode())) << c.Name << ": " << QString(ch).toStdString();
    for (const QChar ch : c.MayNotWait)
        EXPECT_FALSE(TypingMayWait(rule, ch.unicode())) << c.Name << ": " << QString(ch).toStdString();
}

TPhraseSpec Spec(const QString& autotext, int right)
{
    TPhraseSpec s;
    s.Autotext = autotext;
    s.Text = QStringLiteral("text");
    s.Right = right;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingWaitRule,
    ::testing::Values(
        TWaitCase{"EmptyLibrary", [](TSimRoad&) {}, QStringLiteral("abzAZ09éß"), QStringLiteral(" .,;!?\t\r-_/'")},
        // An abbreviation that waits for its ending character expands at that character:
        // its own last letter or digit may wait, the ending characters may not.
        TWaitCase{"LastCharacterOfOneThatWaitsForItsEndingCharacter",
                  [](TSimRoad& t) {
                      t.Phrase("btw", "by the way");
                      t.Phrase("zq7", "seven");
                  },
                  QStringLiteral("btwBTWax17"), QStringLiteral(" .,;")},
        TWaitCase{"LastCharacterOfOneWithoutAnEndingCharacterInEitherCase",
                  [](TSimRoad& t) {
                      t.Phrase("btw", "by the way");
                      t.Phrase(Spec("zq7", AutotextCharsModes::None));
                      t.Phrase(Spec("sig", AutotextCharsModes::None));
                  },
                  QStringLiteral("btwBTWzqsi8"), QStringLiteral("7gG ")},
        // A character that stands for none after the abbreviation lets it match at its
        // last character.
        TWaitCase{"EndedByTheCharacterThatStandsForNone",
                  [](TSimRoad& t) {
                      TVekPhrase* p = t.Phrase(Spec("adr", AutotextCharsModes::OwnList));
                      p->SetRightChars(QString(QChar(0)) + QStringLiteral("q"));
                  },
                  QStringLiteral("adbz"), QStringLiteral("rRqQ")},
        TWaitCase{"WithoutAnEndingCharacter",
                  [](TSimRoad& t) { t.Phrase(Spec("sig", AutotextCharsModes::None)); }, QStringLiteral("siab"),
                  QStringLiteral("gG")},
        TWaitCase{"EndedByTheItemsOwnList",
                  [](TSimRoad& t) {
                      TVekPhrase* p = t.Phrase(Spec("adr", AutotextCharsModes::OwnList));
                      p->SetRightChars(QStringLiteral("q5"));
                  },
                  QStringLiteral("adbzrR"), QStringLiteral("qQ5")},
        TWaitCase{"EndedByAnyLetter", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Letters)); },
                  QStringLiteral("0159"), QStringLiteral("abzAZ")},
        TWaitCase{"EndedByAnyDigit", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Digits)); },
                  QStringLiteral("abzr"), QStringLiteral("0159")},
        TWaitCase{"EndedBySpaceOrDot",
                  [](TSimRoad& t) {
                      t.Phrase(Spec("one", AutotextCharsModes::Space));
                      t.Phrase(Spec("two", AutotextCharsModes::Dot));
                  },
                  QStringLiteral("abz019eo"), QStringLiteral(" .")},
        TWaitCase{"EndedByAnyCharacter", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Any)); },
                  QString(), QStringLiteral("abz019")},
        TWaitCase{"ARefineEntry", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Refine)); },
                  QString(), QStringLiteral("abz019")}),
    [](const auto& info) { return std::string(info.param.Name); });

// The last letter of an abbreviation that waits for its ending character may wait, but
// the road still looks it up when it comes (its item then waits, with a hint later); a
// letter that ends no abbreviation is not looked up at all.
TEST(TypingWaitRule, ALetterThatMayWaitIsStillLookedUpWhereAnAbbreviationEndsWithIt)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Phrase(Spec("sig", AutotextCharsModes::None));
    const TTypingWaitRule rule = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings());
    struct TCase {
        char32_t Ch;
        bool MayWait, MatchesNothing;
    };
    for (const TCase& c : {TCase{U'w', true, false}, TCase{U'W', true, false}, TCase{U'x', true, true},
                           TCase{U'g', false, false}, TCase{U' ', false, false}}) {
        EXPECT_EQ(TypingMayWait(rule, c.Ch), c.MayWait) << char(c.Ch);
        EXPECT_EQ(TypingMatchesNothing(rule, c.Ch), c.MatchesNothing) << char(c.Ch);
    }
}

// Where Enter and Tab are grabbed only once an abbreviation waits for them, the last
// letter of one that Enter or Tab ends reaches the road at once: the grab must be there
// before the user's Enter. One that a blank alone ends may still wait.
TEST(TypingWaitRule, TheLastLetterOfOneThatEnterEndsGoesAtOnceWhereEnterIsGrabbedOnDemand)
{
    TSimRoad t;
    SharedDataModelSettings().CharsAfter = QStringLiteral(" .\r\t");
    t.Phrase("btw", "by the way");
    t.Phrase(Spec("one", AutotextCharsModes::Space));
    t.Phrase(Spec("adr", AutotextCharsModes::LineEnd));
    const TTypingWaitRule onDemand = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), true);
    const TTypingWaitRule always = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), false);
    for (const char32_t ch : {U'w', U'r'}) {
        EXPECT_FALSE(TypingMayWait(onDemand, ch)) << char(ch);
        EXPECT_TRUE(TypingMayWait(always, ch)) << char(ch);
    }
    EXPECT_TRUE(TypingMayWait(onDemand, U'e'));
    EXPECT_FALSE(TypingMatchesNothing(onDemand, U'e'));
}

// Where Enter is grabbed on demand, the last letter of an abbreviation that may wait for
// Enter waits unless the text typed with it ends such an abbreviation: the rule hands the
// hook those abbreviations. One bound to nothing before it never waits for its ending key
// (it only expands at it), so its last letter may wait anywhere.
TEST(TypingWaitRule, TheHookIsToldWhichTextsEndAnAbbreviationThatWaitsForEnter)
{
    TSimRoad t;
    SharedDataModelSettings().CharsAfter = QStringLiteral(" .\r\t");
    t.Phrase("btw", "by the way");
    TPhraseSpec anywhere = Spec("adr", AutotextCharsModes::LineEnd);
    anywhere.Left = AutotextCharsModes::Any;
    t.Phrase(anywhere);
    const TTypingWaitRule onDemand = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), true);
    EXPECT_FALSE(TypingMayWait(onDemand, U'w'));
    EXPECT_TRUE(TypingMayWaitUnlessAwaited(onDemand, U'w'));
    EXPECT_TRUE(TypingEndsNothing(onDemand, U'w'));
    EXPECT_FALSE(TypingMatchesNothing(onDemand, U'w'));
    EXPECT_TRUE(TypingMayWait(onDemand, U'r'));
    EXPECT_FALSE(TypingEndsNothing(onDemand, U' '));
    ASSERT_TRUE(onDemand.Awaited);
    const std::u16string ends(u"say btw"), inWord(u"saybtw"), other(u"an adr");
    EXPECT_TRUE(onDemand.Awaited->EndsOne(ends.data(), int(ends.size())));
    EXPECT_FALSE(onDemand.Awaited->EndsOne(inWord.data(), int(inWord.size())));
    EXPECT_FALSE(onDemand.Awaited->EndsOne(other.data(), int(other.size())));
    // Without the grab on demand nothing is handed over.
    EXPECT_FALSE(TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), false).Awaited);
}

// A blank or another printable ending character may wait where the text before it ends
// no abbreviation that an ending character ends; the road asks the index for no
// character where the hashes of the abbreviations tell that nothing matches there (an
// abbreviation that the character completes or ends, or one that ends with it).
TEST(TypingWaitRule, TellsFromTheTypedTextWhereNothingMatches)
{
    TSimRoad t;
    SharedDataModelSettings().CharsBefore = QStringLiteral(" ");
    SharedDataModelSettings().CharsAfter = QStringLiteral(" .\r\t");
    t.Phrase("btw", "by the way");
    t.Phrase(Spec("sig", AutotextCharsModes::None));
    t.Phrase(Spec("adr", AutotextCharsModes::Space));
    const TTypingWaitRule rule = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), true);
    ASSERT_TRUE(rule.Ending);
    struct TCase {
        const char16_t* Typed;
        bool MatchesNothing;
    };
    for (const TCase& c : {TCase{u"x bt", true}, TCase{u"x btw", false}, TCase{u"xbtw", true},
                           TCase{u"x BTW", false}, TCase{u"x btw ", false}, TCase{u"x btw.", false},
                           TCase{u"x btwx ", true}, TCase{u"x Btwx.", true}, TCase{u"btw ", false},
                           TCase{u"x adr", false}, TCase{u"x adr ", false}, TCase{u"x adr.", false},
                           TCase{u"x adrx.", true}, TCase{u"x si", true}, TCase{u"x sig", false},
                           TCase{u"x zz ", true}, TCase{u"x zz-", true}, TCase{u"x btw\t", false},
                           TCase{u"", false}}) {
        const QString typed = QString::fromUtf16(c.Typed);
        EXPECT_EQ(TypingMatchesNothingIn(rule, typed), c.MatchesNothing) << typed.toStdString();
    }
    struct TCharCase {
        char32_t Ch;
        bool MayWaitUnlessEnding;
    };
    for (const TCharCase& c : {TCharCase{U' ', true}, TCharCase{U'.', true}, TCharCase{U'-', true},
                               TCharCase{U'w', true}, TCharCase{U'g', false}, TCharCase{U'G', false},
                               TCharCase{U'\t', false}, TCharCase{U'\r', false}, TCharCase{U'\U0001D400', false}})
        EXPECT_EQ(TypingMayWaitUnlessEnding(rule, c.Ch), c.MayWaitUnlessEnding) << std::uint32_t(c.Ch);
    // The text before a blank that ends an abbreviation: the blank may not wait there.
    const std::u16string ends(u"so adr"), none(u"so adrx");
    EXPECT_TRUE(rule.Ending->EndsOne(ends.data(), int(ends.size())));
    EXPECT_FALSE(rule.Ending->EndsOne(none.data(), int(none.size())));
}

// Where every abbreviation that an ending character ends may wait for Enter too, one set
// of hashes serves both checks; a refine entry lets nothing wait, so it hands none over.
TEST(TypingWaitRule, OneSetServesWhereEveryEndedAbbreviationWaitsForEnter)
{
    TSimRoad t;
    SharedDataModelSettings().CharsAfter = QStringLiteral(" .\r\t");
    t.Phrase("btw", "by the way");
    t.Phrase("omw", "on my way");
    const TTypingWaitRule rule = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), true);
    ASSERT_TRUE(rule.Ending);
    EXPECT_EQ(rule.Ending, rule.Awaited);
    // Without the grab on demand the set of those ended is handed over alone.
    const TTypingWaitRule always = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), false);
    EXPECT_TRUE(always.Ending);
    EXPECT_FALSE(always.Awaited);
    EXPECT_TRUE(TypingMatchesNothingIn(always, QStringLiteral("x omwx ")));
    EXPECT_FALSE(TypingMatchesNothingIn(always, QStringLiteral("x omw ")));
    // With the grab always on, the last letters are looked up (they wait for their ending).
    EXPECT_TRUE(TypingMatchesNothingIn(always, QStringLiteral("x om")));
    EXPECT_FALSE(TypingMatchesNothingIn(always, QStringLiteral("x omw")));
    t.Phrase(Spec("adr", AutotextCharsModes::Refine));
    const TTypingWaitRule refine = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings(), true);
    EXPECT_FALSE(refine.Ending);
    EXPECT_FALSE(TypingMatchesNothingIn(refine, QStringLiteral("x zz ")));
}

TEST(TypingWaitRule, CharactersBeyondTheBasicPlaneNeverWait)
{
    TSimRoad t;
    const TTypingWaitRule rule = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings());
    EXPECT_FALSE(TypingMayWait(rule, U'\U0001D400')); // a mathematical capital A: a letter
    EXPECT_TRUE(TypingMayWait(rule, U'a'));
}

TEST(TypingWaitRule, TheIndexCountsEveryAddedAndRemovedAbbreviation)
{
    TSimRoad t;
    const std::uint64_t before = t.Main.AutoList.Changes();
    TVekPhrase* p = t.Phrase(Spec("btw", AutotextCharsModes::None));
    const std::uint64_t added = t.Main.AutoList.Changes();
    EXPECT_GT(added, before);
    p->SetAutotext(QStringLiteral("bty"));
    EXPECT_GT(t.Main.AutoList.Changes(), added);
    const TTypingWaitRule rule = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings());
    EXPECT_TRUE(TypingMayWait(rule, U'w'));
    EXPECT_FALSE(TypingMayWait(rule, U'y'));
}

} // namespace
