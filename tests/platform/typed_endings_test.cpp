// The set of abbreviations a thread without the index asks whether a typed text ends with
// one: it may answer yes where the index would not, never no where it would.
#include "platform/TypedEndings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct TEndsCase {
    const char* Name;
    std::u16string Tail; // as the thread has it: folded, its start with nothing known before
    bool Ends;
};

void PrintTo(const TEndsCase& c, std::ostream* os)
{
    *os << c.Name;
}

TTypedEndings Library()
{
    TTypedEndings e;
    e.Add(QStringView(u"btw"));
    e.Add(QLatin1StringView("Sig")); // found in either case
    e.Add(QStringView(u"caf\u00E9"));
    e.SetBefore(QStringView(u"\0 .(", 4), false); // (none: the start of the text)
    e.Finish();
    return e;
}

class TypedEndings : public ::testing::TestWithParam<TEndsCase> {};

TEST_P(TypedEndings, TellsWhetherTheTypedTextEndsWithOne)
{
    const TEndsCase& c = GetParam();
    const TTypedEndings e = Library();
    EXPECT_EQ(e.EndsOne(c.Tail.data(), int(c.Tail.size())), c.Ends);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedEndings,
    ::testing::Values(TEndsCase{"AfterABlank", u"hello btw"s, true}, TEndsCase{"AfterAStop", u"end.sig"s, true},
                      TEndsCase{"AtTheStartNothingBeforeIsKnown", u"btw"s, true},
                      TEndsCase{"InsideAWordItWaitsForNothing", u"xbtw"s, false},
                      TEndsCase{"AnotherEnding", u"hello bt"s, false}, TEndsCase{"Empty", u""s, false},
                      TEndsCase{"NonAsciiLetter", u"a caf\u00E9"s, true},
                      TEndsCase{"AnUnknownCharacterMayBeAnything", u"a b\0w"s, true},
                      TEndsCase{"AnUnknownCharacterBeforeIt", u"\0btw"s, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TypedEndingsFold, LowerCasesAsTheIndexCompares)
{
    EXPECT_EQ(TTypedEndings::Fold(u'A'), u'a');
    EXPECT_EQ(TTypedEndings::Fold(u'z'), u'z');
    EXPECT_EQ(TTypedEndings::Fold(u'\u00C9'), u'\u00E9');
    EXPECT_EQ(TTypedEndings::Fold(u'7'), u'7');
    // A capital whose lower case is two characters, and half a pair, are never known.
    EXPECT_EQ(TTypedEndings::Fold(u'\u0130'), 0);
    EXPECT_EQ(TTypedEndings::Fold(u'\xD83D'), 0);
}

TEST(TypedEndingsBefore, AnyCharacterMayStandBeforeOneTypedAfterThePrefix)
{
    TTypedEndings e;
    e.Add(QStringView(u"btw"));
    e.SetBefore(QStringView(u" "), true);
    e.Finish();
    const std::u16string tail(u"x#btw");
    EXPECT_TRUE(e.EndsOne(tail.data(), int(tail.size())));
}

TEST(TypedEndingsLonger, OneThatCannotBeToldFromATailEndsEveryText)
{
    TTypedEndings e;
    e.Add(QStringView(std::u16string(TTypedEndings::MaxLength + 1, u'a')));
    e.Finish();
    EXPECT_FALSE(e.Empty());
    const std::u16string tail(u"hello");
    EXPECT_TRUE(e.EndsOne(tail.data(), int(tail.size())));
    TTypedEndings none;
    none.Finish();
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(none.EndsOne(tail.data(), int(tail.size())));
}

} // namespace
