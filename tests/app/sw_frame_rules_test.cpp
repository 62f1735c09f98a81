// Rules of the Snipwright frames without their widgets: brace balance, the argument
// under the mouse and the path a path argument names.
#include "app/SWFrameRules.h"

#include <gtest/gtest.h>

TEST(SWFrameRules, BraceBalanceAndClosingBrace)
{
    EXPECT_EQ(BraceBalance(QStringLiteral("{#a {#b}"), false), 1);
    EXPECT_EQ(BraceBalance(QStringLiteral("}}{#a}"), false), 0);
    EXPECT_EQ(BraceBalance(QStringLiteral("}}{#a}"), true), -2);
    EXPECT_EQ(BraceBalance(QStringLiteral("{"), false), 0);
    struct TCase {
        const char* Text;
        int Caret;
        bool Needs;
    };
    const TCase cases[] = {{"{", 1, true},         {"{}", 1, false},       {"x{ y", 2, true},
                           {"{#a {}", 4, false},   {"{#a {", 5, true},     {"a", 1, false},
                           {"{x}", 0, false},      {"{#a} {} }", 6, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(NeedsClosingBrace(QString::fromUtf8(c.Text), c.Caret), c.Needs) << c.Text << " " << c.Caret;
}

TEST(SWFrameRules, ArgumentsUnderTheMouse)
{
    const QString t = QStringLiteral("{#insert sig} {#run /usr/bin/x}\n{#open -file /a b} {#date}");
    EXPECT_TRUE(IsInAutotextArgument(t, int(t.indexOf(QLatin1String("sig")))));
    EXPECT_FALSE(IsInPathArgument(t, int(t.indexOf(QLatin1String("sig")))));
    EXPECT_TRUE(IsInPathArgument(t, int(t.indexOf(QLatin1String("/usr")))));
    EXPECT_TRUE(IsInPathArgument(t, int(t.indexOf(QLatin1String("/a")))));
    EXPECT_FALSE(IsInPathArgument(t, int(t.indexOf(QLatin1String("date")))));
    // A line end before the marker ends the search.
    EXPECT_FALSE(IsInPathArgument(QStringLiteral("{#run \nx"), 7));
    EXPECT_TRUE(IsInAutotextArgument(QStringLiteral("{#INSERT x}"), 9));

    EXPECT_EQ(CleanArgumentPath(QStringLiteral(" \"/tmp/my file.txt\" -x")), QStringLiteral("/tmp/my file.txt"));
    EXPECT_EQ(CleanArgumentPath(QStringLiteral("/select, /tmp/a ")), QStringLiteral("/tmp/a"));
    EXPECT_EQ(SWExpandEntryOf(0), 1);
    EXPECT_EQ(SWExpandEntryMode(1), 2);
    EXPECT_EQ(SWCaseEntryOf(true, true), 2);
}
