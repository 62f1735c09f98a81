// The option scan of command arguments and the parsers built on it.
#include "macros/MacroOptions.h"

#include <gtest/gtest.h>

namespace {

QStringList L(std::initializer_list<const char*> items)
{
    QStringList r;
    for (const char* s : items)
        r << QString::fromUtf8(s);
    return r;
}

TEST(MacroOptions, CommonForm)
{
    struct Case {
        const char* args;
        QStringList names;
        QStringList values;
        const char* positional;
    };
    const Case cases[] = {
        {"some text -oldtext a -newtext b", L({"-oldtext", "-newtext"}), L({"a", "b"}), "some text "},
        {"-newtext b -oldtext a", L({"-oldtext", "-newtext"}), L({"a", "b"}), ""},
        {"-OLDTEXT a", L({"-oldtext"}), L({"a"}), ""},                  // names ignore case
        {"text", L({"-oldtext"}), L({""}), "text"},                      // absent: empty
        {"a -x \t v \t", L({"-x"}), L({"v"}), "a "},                     // trimmed of blanks and tabs
        {"x-var y", L({"-var"}), L({"y"}), "x"},                         // found inside a word
        {"x-item y", L({" -item"}), L({""}), "x-item y"},                // a leading blank must match
        {"-value1", L({"-value"}), L({""}), ""},                         // the character after the name is skipped
        {"-valueXY", L({"-value"}), L({"Y"}), ""},
        {"a -b", L({"-b"}), L({""}), "a "},
        {"", L({"-a"}), L({""}), ""},
        {"-count 3 -count 4", L({"-count"}), L({"3"}), ""},              // leftmost wins, runs to the next
        // A name escaped at its dash is text; the escape leaves the value.
        {"a \\\\\\-oldtext b -newtext c", L({"-oldtext", "-newtext"}), L({"", "c"}), "a -oldtext b "},
        {"-x up\\\\\\-x y", L({"-x"}), L({"up-x y"}), ""},
        {"a \\\\\\-item 3", L({" -item"}), L({""}), "a -item 3"},
        {"-x a\\\\\\\\\\\\-x", L({"-x"}), L({"a\\\\\\-x"}), ""},  // an escaped escape
        {"-x a\\\\-x", L({"-x"}), L({"a\\\\"}), ""},                   // two backslashes escape nothing
    };
    for (const Case& c : cases) {
        const TMacroOptions o = ScanMacroOptions(QString::fromUtf8(c.args), c.names);
        EXPECT_EQ(o.Values, c.values) << c.args;
        EXPECT_EQ(o.Positional, QString::fromUtf8(c.positional)) << c.args;
    }
}

TEST(MacroOptions, Parsers)
{
    EXPECT_EQ(ParseSetVarOptions(QStringLiteral("-var count -value 5 -inc 2")), L({"count", "5", "2"}));
    EXPECT_EQ(ParseSetVarOptions(QStringLiteral("-inc 2 -value 5 -var count")), L({"count", "5", "2"}));
    EXPECT_EQ(ParseSetVarOptions(QStringLiteral("-value 1 -value 2 -var x")), L({"x", "1", ""}));
    EXPECT_EQ(ParseSetPhraseOptions(QStringLiteral("-autotext sig -content Best -description d -folder f")),
              L({"f", "d", "Best", "sig"}));
    EXPECT_EQ(ParseInsertOptions(QStringLiteral("abc -random -item 3")), L({"abc", "1", "", "", "3"}));
    EXPECT_EQ(ParseInsertOptions(QStringLiteral("abc")), L({"abc", "", "", "", ""}));
    EXPECT_EQ(ParseInsertOptions(QStringLiteral("abc -item 2 -html")), L({"abc", "", "", "1", "2"}));
    EXPECT_EQ(ParseInsertOptions(QStringLiteral("abc -inherit")), L({"abc", "", "1", "", ""}));
    // Flags take no value, but the text after them is cut off with them.
    EXPECT_EQ(ParseInsertOptions(QStringLiteral("abc -random junk")), L({"abc", "1", "", "", ""}));
    EXPECT_TRUE(IsUserInputMacro(QStringLiteral("Input")));
    EXPECT_TRUE(IsUserInputMacro(QStringLiteral("CALENDAR")));
    EXPECT_FALSE(IsUserInputMacro(QStringLiteral("inputs")));
}

TEST(MacroOptions, Explode)
{
    struct Case {
        const char* args;
        QStringList items;
        const char* folder;
    };
    const Case cases[] = {
        {"a,b,c -delim ,", L({"c ", "b", "a"}), ""},
        {"a,b;c -delim ,; -folder Notes", L({"c ", "b", "a"}), "Notes"},
        {"a,,b -folder F  -delim ,", L({"b ", "a"}), "F"},
        {"a,b", L({}), ""},                                  // no delimiter, no items
        {"x -delim , y -delim ;", L({"x -delim , y "}), ""}, // only the rightmost occurrence counts
    };
    for (const Case& c : cases) {
        const TExplodeOptions o = ParseExplodeOptions(QString::fromUtf8(c.args));
        EXPECT_EQ(o.Items, c.items) << c.args;
        EXPECT_EQ(o.Folder, QString::fromUtf8(c.folder)) << c.args;
    }
}

} // namespace
