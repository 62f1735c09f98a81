// Which typed characters may wait before the road sees them: none that an abbreviation
// of the library ends with or is ended by, and none at all with a refine entry or an
// abbreviation that any character ends.
#include "SimRoad.h"

#include "input/TypingWait.h"
#include "model/VekTypes.h"

#include <gtest/gtest.h>

#include <functional>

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
        TWaitCase{"LastCharacterInEitherCase", [](TSimRoad& t) { t.Phrase("btw", "by the way"); },
                  QStringLiteral("btBTax1"), QStringLiteral("wW ")},
        TWaitCase{"ADigitAtTheEnd", [](TSimRoad& t) { t.Phrase("zq7", "seven"); }, QStringLiteral("zq8a"),
                  QStringLiteral("7")},
        TWaitCase{"WithoutAnEndingCharacter",
                  [](TSimRoad& t) { t.Phrase(Spec("sig", AutotextCharsModes::None)); }, QStringLiteral("siab"),
                  QStringLiteral("gG")},
        TWaitCase{"EndedByTheItemsOwnList",
                  [](TSimRoad& t) {
                      TVekPhrase* p = t.Phrase(Spec("adr", AutotextCharsModes::OwnList));
                      p->SetRightChars(QStringLiteral("q5"));
                  },
                  QStringLiteral("adbz"), QStringLiteral("rRqQ5")},
        TWaitCase{"EndedByAnyLetter", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Letters)); },
                  QStringLiteral("0159"), QStringLiteral("abzAZ")},
        TWaitCase{"EndedByAnyDigit", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Digits)); },
                  QStringLiteral("abz"), QStringLiteral("0159r")},
        TWaitCase{"EndedBySpaceOrDot",
                  [](TSimRoad& t) {
                      t.Phrase(Spec("one", AutotextCharsModes::Space));
                      t.Phrase(Spec("two", AutotextCharsModes::Dot));
                  },
                  QStringLiteral("abz019"), QStringLiteral("eo")},
        TWaitCase{"EndedByAnyCharacter", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Any)); },
                  QString(), QStringLiteral("abz019")},
        TWaitCase{"ARefineEntry", [](TSimRoad& t) { t.Phrase(Spec("adr", AutotextCharsModes::Refine)); },
                  QString(), QStringLiteral("abz019")}),
    [](const auto& info) { return std::string(info.param.Name); });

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
    TVekPhrase* p = t.Phrase("btw", "by the way");
    const std::uint64_t added = t.Main.AutoList.Changes();
    EXPECT_GT(added, before);
    p->SetAutotext(QStringLiteral("bty"));
    EXPECT_GT(t.Main.AutoList.Changes(), added);
    const TTypingWaitRule rule = TypingWaitRuleOf(t.Main.AutoList, SharedDataModelSettings());
    EXPECT_TRUE(TypingMayWait(rule, U'w'));
    EXPECT_FALSE(TypingMayWait(rule, U'y'));
}

} // namespace
