// What the editors' commands work out from text: the macro command the caret stands
// in (and what its insert dialog is given), its replacement, and the font size steps.

#include "app/EditorCommands.h"

#include <gtest/gtest.h>

TEST(EditorCommands, TheCommandAtTheCaret)
{
    struct TCase {
        const char* Text;
        int Caret;
        int Start; // -1: none
        const char* Inner;
        const char* Arguments;
    };
    const TCase cases[] = {
        {"x {#date -f d} y", 0, -1, "", ""},
        {"x {#date -f d} y", 2, 2, "date -f d", "-f d"},      // on the "{"
        {"x {#date -f d} y", 5, 2, "date -f d", "-f d"},      // in the keyword
        {"x {#date -f d} y", 13, 2, "date -f d", "-f d"},     // before the "}"
        {"x {#date -f d} y", 14, -1, "", ""},                 // after it
        {"x {#date -f d} y", 16, -1, "", ""},                 // at the end
        {"a {#insert {#date -f d} x} b", 15, 11, "date -f d", "-f d"},
        {"a {#insert {#date -f d} x} b", 24, 2, "insert {#date -f d} x", "{#date -f d} x"}, // after the inner one
        {"a {#insert {#date -f d} x} b", 5, 2, "insert {#date -f d} x", "{#date -f d} x"},
        {"{#date", 3, -1, "", ""},                            // never closed
        {"{#nosuchcommand 1}", 4, -1, "", ""},                // no such command
        {"line\n{#time}\nnext", 7, 5, "time", ""},
        {"", 0, -1, "", ""},
    };
    for (const TCase& c : cases) {
        const TCaretMacro m = MacroAtCaret(QString::fromUtf8(c.Text), c.Caret);
        EXPECT_EQ(m.Valid() ? int(m.Start) : -1, c.Start) << c.Text << " @" << c.Caret;
        if (c.Start < 0)
            continue;
        EXPECT_EQ(m.Text, QString::fromUtf8(c.Inner)) << c.Text << " @" << c.Caret;
        EXPECT_EQ(m.Arguments, QString::fromUtf8(c.Arguments)) << c.Text << " @" << c.Caret;
        EXPECT_EQ(m.Length, qsizetype(m.Text.size() + 3));
    }
    // Out of range carets find nothing.
    EXPECT_FALSE(MacroAtCaret(QStringLiteral("{#date}"), -1).Valid());
    EXPECT_FALSE(MacroAtCaret(QStringLiteral("{#date}"), 99).Valid());
}

TEST(EditorCommands, TheKeyCommandsDialogGetsTheWholeCommand)
{
    const TCaretMacro key = MacroAtCaret(QStringLiteral("go {#enter}"), 6);
    ASSERT_TRUE(key.Valid());
    EXPECT_EQ(key.Row, 40);
    EXPECT_EQ(key.Arguments, "enter");
}

TEST(EditorCommands, TheAnswerTakesThePlaceOfTheCommandOnlyWhileItStandsThere)
{
    const QString text = QStringLiteral("x {#date -f d} y");
    const TCaretMacro m = MacroAtCaret(text, 4);
    ASSERT_TRUE(m.Valid());
    EXPECT_EQ(ReplaceCaretMacro(text, m, QStringLiteral("{#time}")), "x {#time} y");
    // Changed meanwhile: left alone.
    EXPECT_EQ(ReplaceCaretMacro(QStringLiteral("x {#date} y"), m, QStringLiteral("{#time}")), "x {#date} y");
    EXPECT_EQ(ReplaceCaretMacro(QStringLiteral("x"), m, QStringLiteral("{#time}")), "x");
}

TEST(EditorCommands, FontSizeStepsStayWithinTheirRange)
{
    struct TCase {
        int Current, Step, Expected;
    };
    for (const TCase& c : {TCase{10, 1, 11}, TCase{10, -1, 9}, TCase{6, -1, 6}, TCase{72, 1, 72}, TCase{30, 0, 10},
                           TCase{-1, 1, 11}, TCase{0, -1, 9}, TCase{200, -1, 72}})
        EXPECT_EQ(StepMemoFontSize(c.Current, c.Step), c.Expected) << c.Current << " " << c.Step;
}
