// Text, regular-expression and condition commands, expanded through the interpreter
// in collect mode with a fixed clock and seed.
#include "cmd_harness.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* macro;
    const char* expected;
};

void ExpectAll(CmdHarness& h, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(h.Expand(QString::fromUtf8(c.macro)), QString::fromUtf8(c.expected)) << c.macro;
}

TEST(CmdText, SubstringsTrimsAndCase)
{
    CmdHarness h;
    ExpectAll(h, {
        {"{#substr Hello -from 2 -count 3}", "ell"},
        {"{#substr Hello -count 3}", "Hel"},
        {"{#substr Hello -from 2 -to 4}", "ell"},
        {"{#substr Hello -to 4 -from 2}", "el"},
        {"{#substr Hello -from 2 -tod 5}", "ell"},  // From is still 1 when -tod is read
        {"{#substr Hello -from 9}", ""},
        {"{#substr Hello -from 0 -count 2}", "He"},
        {"{#substr Hello -from x -count y}", "Hello"},
        {"{#substr Hello -count -3}", ""},
        {"{#substr Grüße aus Köln -from 7 -count 3}", "aus"},
        {"{#substr a😀b -from 2 -count 1}", "😀"},          // one character, not half of it
        {"{#length Grüße}", "5"},
        {"{#length a😀b}", "3"},
        {"{#length}", "0"},
        {"{#lastchars abcdef -count 2}", "ef"},
        {"{#lastchars abc}", "c"},
        {"{#lastchars abc -count 10}", "abc"},
        {"{#lastchars abc -count 0}", ""},
        {"{#lastchars xy😀 -count 1}", "😀"},
        {"{#decstr abc}", "ab"},
        {"{#decstr x😀}", "x"},
        {"{#decstr}", ""},
        {"[{#trim   a b  }]", "[a b]"},
        {"[{#trimleft   a b  }]", "[a b  ]"},
        {"[{#trimright   a b  }]", "[  a b]"},
        {"{#uppercase straße}", "STRASSE"},
        {"{#lowercase ÄBC}", "äbc"},
        {"{#uppercasefirst élan}", "Élan"},
        {"{#lowercasefirst ABC}", "aBC"},
        {"{#uppercasefirst}", ""},
        {"{#uppercaseword hello big world}", "Hello Big World"},
        {"{#lowercaseword ABC DEF}", "aBC dEF"},
        {"{#uppercaseword 3rd élan-vital}", "3Rd Élan-Vital"}, // a digit separates words
        {"{#uppercase {#lowercase ABC}}", "ABC"},
    });
}

TEST(CmdText, ReplacePosAscAndRnd)
{
    CmdHarness h;
    ExpectAll(h, {
        {"{#replace a-b-c -oldtext - -newtext +}", "a+b+c"},
        {"{#replace Abc abc -oldtext a -newtext x}", "Abc xbc"},  // case-sensitive
        {"{#replace abc -oldtext  -newtext x}", "abc"},          // empty old text
        {"{#replace a b c -oldtext   -newtext _}", "a_b_c"},     // a blank as written
        {"{#replace Köln -oldtext ö -newtext oe}", "Koeln"},
        {"{#pos Hello world -substr o}", "5"},
        {"{#pos Hello -substr z}", "0"},
        {"{#pos Hello -substr }", "0"},
        {"{#pos Grüße -substr ß}", "4"},
        {"{#pos 😀😀x -substr x}", "3"},
        {"{#pos ba -substr b -substr a}", "2"},                   // the last marker counts
        {"{#asc 65}", "A"},
        {"{#asc 321}", "A"},                                      // the low byte
        {"{#asc 128}", "€"},
        {"{#asc 233}", "é"},
        {"[{#asc}]", "[]"},
        {"[{#asc x}]", "[]"},
    });


    ResetMacroState(nullptr);
    EXPECT_FALSE(ExecMacroCommand(QStringLiteral("asc")));
    EXPECT_EQ(GetMacroError(), MacroErrNoArgument);
    EXPECT_FALSE(ExecMacroCommand(QStringLiteral("asc 9999999999")));
    EXPECT_EQ(GetMacroError(), MacroErrNotANumber);

    for (int i = 0; i < 50; ++i) {
        const int six = h.Expand(QStringLiteral("{#rnd 6}")).toInt();
        EXPECT_TRUE(six >= 0 && six < 6);
        const int hundred = h.Expand(QStringLiteral("{#rnd x}")).toInt();
        EXPECT_TRUE(hundred >= 0 && hundred < 100);
    }
    EXPECT_EQ(h.Expand(QStringLiteral("{#rnd 0}")), QStringLiteral("0"));
    const int neg = h.Expand(QStringLiteral("{#rnd -3}")).toInt();
    EXPECT_TRUE(neg <= 0 && neg > -3);
}

TEST(CmdText, RandomNumbersFollowTheInjectedSeed)
{
    CmdHarness a(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 42);
    CmdHarness b(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 42);
    const QString macro = QStringLiteral("{#rnd 1000}-{#rnd 1000}-{#rnd 1000}");
    const QString first = a.Expand(macro);
    EXPECT_EQ(first, b.Expand(macro));
    EXPECT_NE(first, a.Expand(macro)); // the generator is not reseeded per command
}

TEST(CmdText, RegularExpressions)
{
    CmdHarness h;
    ExpectAll(h, {
        {"{#regexget -expr [0-9]+ -text order 4711 sent}", "4711"},
        {"{#regexpos -expr [0-9]+ -text ab12}", "3"},
        {"{#regexpos -expr [0-9]+ -text äöü12}", "4"},            // characters, not bytes
        {"{#regexpos -expr x -text 😀x}", "2"},
        {"{#regexpos -expr [0-9]+ -text none}", "0"},
        {"{#regexget -expr K.ln -text über Köln}", "Köln"},
        {"{#regexget -expr ^b.* -text a\nbc\nd}", "bc"},           // anchors at line breaks
        {"{#regexget -expr z -text abc}", ""},
        {"{#regexrep -expr (\\w+)@(\\w+) -repexpr \\2 at \\1 -text me@home}", "home at me"},
        {"{#regexrep -expr o -repexpr 0 -text foo boo}", "f00 b00"},
        {"{#regexrep -expr (?<d>\\d) -repexpr <\\g<d>> -text a1b2}", "a<1>b<2>"},
        {"{#regexrep -expr \\d -repexpr [\\0] -text a1}", "a[1]"},
        {"{#regexrep -expr é -repexpr e -text café crème}", "cafe crème"},
        {"{#regexrep -expr x* -repexpr - -text ab}", "-a-b-"},
        {"[{#regexget -expr ( -text abc}]", "[]"},                 // invalid expression
        {"[{#regexget -text abc}]", "[]"},                         // no expression
        {"[{#regexrep -expr [ -repexpr x -text abc}]", "[]"},
    });
    EXPECT_TRUE(h.Log.join(u'\n').contains(QStringLiteral("invalid regular expression")));
    EXPECT_EQ(RegExFirstPos(QStringLiteral("b+"), QStringLiteral("aabbb")), 3);
    EXPECT_EQ(RegExFirstMatch(QStringLiteral("b+"), QStringLiteral("aabbb")), QStringLiteral("bbb"));
    EXPECT_EQ(RegExFirstPos(QStringLiteral("("), QStringLiteral("a")), 0);
}

TEST(CmdText, Conditions)
{
    CmdHarness h;
    ExpectAll(h, {
        {"{#cond -if 5 > 3 -then yes -else no}", "yes"},
        {"{#cond -if 10 < 9 -then a -else b}", "b"},
        {"{#cond -if abc = ABC -then same -else diff}", "diff"},
        {"[{#cond -if x -then y}]", "[]"},                        // no operator
        {"[{#cond -then y}]", "[]"},                              // no -if
        {"[{#cond -if 1 = 1}]", "[]"},                            // no -then
        {"{#cond -if 1,5 = 1.5 -then eq -else ne}", "eq"},        // the same number
        {"{#cond -if 2,5 >= 2.5 -then ge -else lt}", "ge"},
        {"{#cond -if 3 <= 2 -then le -else gt}", "gt"},
        {"{#cond -if a != b -then ne -else eq}", "ne"},
        {"{#cond -if a != a -then ne -else eq}", "eq"},
        {"{#cond -if x < 1 -then lt -else ge}", "lt"},            // text counts as 0
        {"{#cond -if x = 0 -then eq -else ne}", "ne"},            // "=" needs numbers
        {"{#cond -if 5>7 -then yes -else no}", "no"},             // no blanks needed
        {"{#cond -if 1 = 1 -then <b>bold</b> -else x}", "<b>bold</b>"},
        {"{#cond -if 1 = 2 -then a -else <i>b</i>}", "<i>b</i>"},
        {"{#cond -if Köln = Köln -then ja -else nein}", "ja"},
        {"{#cond -if 1 = 1 -then only}", "only"},
        {"[{#cond -if 1 = 2 -then only}]", "[]"},
        {"{#cond -IF 1 = 1 -THEN up -ELSE down}", "up"},
    });
}

TEST(CmdText, OptionsInsideLongTextsAreFoundFromTheEnd)
{
    CmdHarness h;
    QString big(200000, u'x');
    EXPECT_EQ(h.Expand(QStringLiteral("{#length ") + big + u'}'), QStringLiteral("200000"));
    EXPECT_EQ(h.Expand(QStringLiteral("{#substr ") + big + QStringLiteral(" -from 199999}")),
              QStringLiteral("xx"));
}

TEST(CmdText, ReplaceThatWouldExplodeStopsTheExpansion)
{
    CmdHarness h;
    const QString text(100000, u'a');
    const QString big(200, u'b');
    const QString r = h.Expand(QStringLiteral("{#replace ") + text + QStringLiteral(" -oldtext a -newtext ") + big + u'}');
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(h.Log.join(u'\n').contains(QStringLiteral("size of the result")));
}

} // namespace

namespace {

// An option name whose dash follows three backslashes is text: the command reads it
// into its value without the escape. Regular expressions keep their backslashes.
TEST(CmdText, EscapedOptionNamesAreText)
{
    CmdHarness h;
    ExpectAll(h, {
        {"{#substr up-to-date -from 4}", ""},                 // "-to" is taken for an option
        {"{#substr up\\\\\\-to-date -from 4}", "to-date"},
        {"{#replace up-to-date -oldtext \\\\\\-to -newtext \\\\\\-from}", "up-from-date"},
        {"{#pos a -substr b -substr \\\\\\-substr b}", "3"},
        {"{#cond -if a = a -then x \\\\\\-else y -else z}", "x -else y"},
        {"{#cond -if a\\\\\\-then = b -then x -else y\\\\\\-z}", "y-z"},
        {"{#lastchars a\\\\\\-count -count 6}", "-count"},
        {"{#regexget -expr a\\\\\\-b -text xa\\-b}", "a\\-b"},
    });
}

} // namespace
