// Outside text stays data, and every expansion ends: bounds on insertions, loops,
// output and commands; malformed macro text gives a result, never a hang or crash.
#include "interp_fixture.h"

namespace {

using Safety = InterpTest;

TEST_F(Safety, OutsideTextIsDeliveredAsItStands)
{
    const char* outside[] = {"{#insertclipboard}", "{#run rm -rf ~}", "{#loop x -count 99}",
                             "(* not a comment *)", "\\\\\\{#date\\\\\\}"};
    for (const char* o : outside) {
        Clipboard = QString::fromUtf8(o);
        EXPECT_EQ(H.Expand(QStringLiteral("[{#insertclipboard}]")), QLatin1Char('[') + Clipboard + QLatin1Char(']')) << o;
        // Through a function too (escapes in arguments are resolved, never run).
        const QString lowered = QString(Clipboard).replace(QLatin1String("\\\\\\"), QString()).toLower();
        EXPECT_EQ(H.Expand(QStringLiteral("{#lowercase {#insertclipboard}}")), lowered) << o;
        H.ClearRecords();
        H.Deliver(QStringLiteral("{#insertclipboard}"), MacroOutClipboard);
        ASSERT_EQ(H.Deliveries.size(), 1) << o;
        EXPECT_EQ(H.Deliveries.first().Text, Clipboard) << o;
    }
    EXPECT_TRUE(Actions.isEmpty());
    // What the user typed around the abbreviation is data too.
    H.Prefix = QStringLiteral("{#date}");
    EXPECT_EQ(H.Expand(QStringLiteral("{#prefix}")), QStringLiteral("{#date}"));
    EXPECT_EQ(DateCalls, 0);
}

TEST_F(Safety, PhraseInsertingItselfStopsAtTheBound)
{
    Phrases.insert(QStringLiteral("self"), QStringLiteral("a{#insert self}"));
    const QString r = H.Expand(QStringLiteral("{#insert self}"));
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(GetMacroError(), MacroErrBudget);
    EXPECT_EQ(H.Messages.size(), 1);
    EXPECT_EQ(H.Logs.filter(QStringLiteral("nested phrase insertions")).size(), 1);
    EXPECT_LE(r.size(), 21);

    // The same in the paste modes, where every insertion starts at depth 0.
    H.ClearRecords();
    H.Deliver(QStringLiteral("{#insert self}"), MacroOutClipboard);
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(H.Messages.size(), 1);
    EXPECT_LE(H.Deliveries.size(), 21);

    // Twenty levels are allowed.
    for (int i = 0; i < 19; ++i)
        Phrases.insert(QStringLiteral("p%1").arg(i), QStringLiteral("%1{#insert p%2}").arg(i).arg(i + 1));
    Phrases.insert(QStringLiteral("p19"), QStringLiteral("19"));
    H.ClearRecords();
    EXPECT_EQ(H.Expand(QStringLiteral("{#insert p0}")), QStringLiteral("012345678910111213141516171819"));
    EXPECT_FALSE(H.Canceled);
}

TEST_F(Safety, HugeLoopsAreRefused)
{
    H.Expand(QStringLiteral("{#loop x -count 2000000000}"));
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(GetMacroError(), MacroErrBudget);
    EXPECT_EQ(H.Messages.size(), 1);

    // Loops nested in loops are counted together.
    H.ClearRecords();
    H.Expand(QStringLiteral("{#loop {#loop {#loop x -count 100} -count 100} -count 100}"));
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(H.Messages.size(), 1);
}

TEST_F(Safety, CommandCountIsBounded)
{
    // Within the loop and output budgets, yet two million commands and one more.
    const QString body = QStringLiteral("{#a}").repeated(20);
    const QString r = H.Expand(QStringLiteral("{#loop %1 -count 100000}").arg(body));
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(GetMacroError(), MacroErrBudget);
    EXPECT_EQ(H.Messages.size(), 1);
    EXPECT_EQ(H.Logs.filter(QStringLiteral("number of commands")).size(), 1);
    EXPECT_LE(r.size(), TMacroBudget::MaxCommands * 4);
}

TEST_F(Safety, OutputGrowthIsBounded)
{
    reg(u"trim", [](TMacroContext& c, const QString&) { return c.Succeed(QString(1 << 20, QLatin1Char('x'))); });
    const QString r = H.Expand(QStringLiteral("{#trim}").repeated(20));
    EXPECT_TRUE(H.Canceled);
    EXPECT_LE(r.size(), TMacroBudget::MaxResultChars);
    EXPECT_EQ(H.Logs.filter(QStringLiteral("size of the result")).size(), 1);
}

TEST_F(Safety, MalformedText)
{
    const QString deep = QStringLiteral("{#uppercase ").repeated(10000) + QStringLiteral("}").repeated(10000);
    EXPECT_EQ(H.Expand(deep), QString());
    const QString openers = QStringLiteral("{#").repeated(10000);
    EXPECT_EQ(H.Expand(openers), openers);
    const QString braces = QStringLiteral("{").repeated(10000) + QStringLiteral("}").repeated(10000);
    EXPECT_EQ(H.Expand(braces), braces);
    const QString mixed = QStringLiteral("{#a {#").repeated(3000) + QStringLiteral("}}").repeated(2000);
    H.Expand(mixed); // any result, but an end
    const Case cases[] = {
        {"}", "}"}, {"{#", "{#"}, {"{#}", ""}, {"{", "{"}, {"#}", "#}"}, {"{{#}}", "{}"},
        {"\\\\\\{#", "\\\\\\{#"}, {"{#uppercase \\\\\\}", "{#uppercase \\\\\\}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_FALSE(H.Canceled);

    // The same texts at the outer level of a paste mode (comments, line ends).
    for (const QString& t : {deep, openers, braces, QStringLiteral("(*").repeated(5000) + QStringLiteral("*)").repeated(5000)}) {
        H.ClearRecords();
        H.Deliver(t, MacroOutClipboard);
    }
}

TEST_F(Safety, NoExceptionLeaves)
{
    RegisterMacroStep(TVekMacroType::mtInsert, u"", [](TMacroContext&, const QString&, const QString&) {
        throw std::runtime_error("insert broke");
    });
    EXPECT_EQ(H.Expand(QStringLiteral("a{#insert x}b")), QStringLiteral("ab"));
    EXPECT_EQ(H.Logs.filter(QStringLiteral("insert broke")).size(), 1);
    reg(u"run", [](TMacroContext&, const QString&) -> bool { throw 42; });
    H.ClearRecords();
    H.Deliver(QStringLiteral("a{#run x}b"), MacroOutClipboard);
    EXPECT_EQ(H.KeyboardHolds, (QList<bool>{false, true}));
}

} // namespace
