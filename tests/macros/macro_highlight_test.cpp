// The macro highlighter's lexer: token kinds, groups and shades, comments, and the
// state carried from one line to the next.
#include "macros/MacroHighlight.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Tok {
    QString Text;
    TtkTokenKind Kind;
    int Group;
    int Shade;
};

QList<Tok> Lex(const QString& Line, TTokenState& State)
{
    TMacroLexer lexer;
    lexer.SetLine(Line, State);
    QList<Tok> out;
    while (lexer.Next())
        out.append({Line.mid(lexer.TokenStart(), lexer.TokenLength()), lexer.TokenKind(), lexer.Group(), lexer.Shade()});
    State = lexer.State();
    return out;
}

QList<Tok> Lex(const QString& Line)
{
    TTokenState s;
    return Lex(Line, s);
}

// Tokens written compactly: kind letter, group, text ("M1{#" "K1date" "P1-f " "V1dd").
QString Shape(const QList<Tok>& Tokens)
{
    QStringList parts;
    for (const Tok& t : Tokens) {
        static const char kinds[] = "MKPVCCU";
        parts << QChar::fromLatin1(kinds[int(t.Kind)]) + QString::number(t.Group) + t.Text;
    }
    return parts.join(u'|');
}

TEST(MacroHighlightTest, TokenKindsOfOneCommand)
{
    EXPECT_EQ(Shape(Lex(QStringLiteral("{#date -f dd.mm.yyyy}"))),
              QStringLiteral("M1{#|K1date|M1 |P1-f |V1dd.mm.yyyy|M1}"));
    EXPECT_EQ(Shape(Lex(QStringLiteral("a {#date -f d -s 1D} b"))).section(u'|', 0, 1), QStringLiteral("U0a|U0 "));
    // A value stops at the blank before the next option.
    EXPECT_EQ(Shape(Lex(QStringLiteral("{#datetime -f d -s 1D}"))),
              QStringLiteral("M1{#|K1datetime|M1 |P1-f |V1d|M1 |P1-s |V11D|M1}"));
    // "-copy" needs no blank before it; an option name ending the command drops its brace.
    EXPECT_EQ(Shape(Lex(QStringLiteral("{#clipboard -copy}"))), QStringLiteral("M6{#|K6clipboard|M6 |P6-copy|M6}"));
}

TEST(MacroHighlightTest, KeywordGroupsByPrefixInTableOrder)
{
    struct Case {
        const char* Text;
        int Group;
    } cases[] = {{"lowercaseword abc", 8}, {"postfix", 5}, {"pos x", 8},    {"regexget x", 0}, {"INSERTclipboard", 6},
                 {"insert x", 2},          {"input", 3},   {"formtext", 4}, {"email", 7},      {"langdetect", 9},
                 {"datetime", 1},          {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TMacroLexer::KeywordGroup(QString::fromLatin1(c.Text), 0), c.Group) << c.Text;
}

TEST(MacroHighlightTest, NestingRestoresTheOuterGroupAndShadesCycle)
{
    const auto t = Lex(QStringLiteral("{#insert {#input -head Test}} x"));
    ASSERT_GE(t.size(), 9);
    EXPECT_EQ(t[0].Group, 2);
    EXPECT_EQ(t[3].Text, QStringLiteral("{#"));
    EXPECT_EQ(t[3].Group, 3);
    // The inner closing brace still has the input group; the outer one the insert group.
    const Tok& innerClose = t[t.size() - 4];
    const Tok& outerClose = t[t.size() - 3];
    EXPECT_EQ(innerClose.Text, QStringLiteral("}"));
    EXPECT_EQ(innerClose.Group, 3);
    EXPECT_EQ(outerClose.Group, 2);
    EXPECT_EQ(outerClose.Kind, TtkTokenKind::tkMacro);
    EXPECT_EQ(t.last().Kind, TtkTokenKind::tkUnknown);

    // Commands of group 8 nested five deep: shades 1, 2, 3, 4, 0.
    const auto d = Lex(QStringLiteral("{#trim {#trim {#trim {#trim {#trim x}}}}}"));
    QList<int> shades;
    for (const Tok& k : d)
        if (k.Text == u"{#")
            shades << k.Shade;
    EXPECT_EQ(shades, (QList<int>{1, 2, 3, 4, 0}));
    EXPECT_NE(MacroGroupColor(8, 1), MacroGroupColor(8, 2));
    EXPECT_EQ(MacroGroupColor(8, 0), MacroGroupColor(8, 4));
    EXPECT_EQ(MacroGroupColor(2, 0), QColor(0xD1, 0xDA, 0x49));
    EXPECT_EQ(MacroValueColor(), QColor(0, 0, 0x80));
    EXPECT_EQ(MacroCommentColor(), QColor(0, 0x80, 0));
}

TEST(MacroHighlightTest, Comments)
{
    EXPECT_EQ(Shape(Lex(QStringLiteral("a (* n *) b"))), QStringLiteral("U0a|U0 |C0(*|C0 |C0n|C0 |C0*|C0)|U0 |U0b"));
    // Inside a command the colour comes back after the comment.
    const auto t = Lex(QStringLiteral("{#date(*x*)}"));
    EXPECT_EQ(t.last().Text, QStringLiteral("}"));
    EXPECT_EQ(t.last().Kind, TtkTokenKind::tkMacro);
    EXPECT_EQ(t.last().Group, 1);
    // A backslash before "(*" prevents the comment; "(*)" does not close itself.
    EXPECT_EQ(Lex(QStringLiteral("\\(* x")).at(1).Kind, TtkTokenKind::tkUnknown);
    TTokenState s;
    Lex(QStringLiteral("(*) still"), s);
    EXPECT_EQ(s.Range, TRangeState::rsComment);
}

TEST(MacroHighlightTest, StateCarriesAcrossLines)
{
    TTokenState s;
    Lex(QStringLiteral("x {#insert -html"), s);
    EXPECT_EQ(s.Level, 1);
    const auto second = Lex(QStringLiteral("more}"), s);
    EXPECT_EQ(second.first().Group, 2);
    EXPECT_NE(second.first().Kind, TtkTokenKind::tkUnknown);
    Lex(QStringLiteral(" after"), s);
    EXPECT_EQ(s.Level, 0);

    TTokenState c;
    Lex(QStringLiteral("{#date (* open"), c);
    const auto inComment = Lex(QStringLiteral("still *) -f d}"), c);
    EXPECT_EQ(inComment.first().Kind, TtkTokenKind::tkMultiComment);
    EXPECT_EQ(inComment.last().Group, 1);
    EXPECT_EQ(inComment.last().Kind, TtkTokenKind::tkMacro);
}

TEST(MacroHighlightTest, DeepNestingAndStrayBracesStayInRange)
{
    QString deep;
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("{#trim ");
    deep += QString(40, u'}') + QStringLiteral("}}} x");
    TTokenState s;
    const auto t = Lex(deep, s);
    EXPECT_LE(s.Level, MacroHighlightMaxLevel);
    EXPECT_EQ(s.Level, 0);
    EXPECT_EQ(t.last().Kind, TtkTokenKind::tkUnknown);
}

} // namespace
