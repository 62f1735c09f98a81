// The interpreter: macro text in, result out (collecting), and the deliveries,
// pauses and hook messages of the outer output modes.
#include "interp_fixture.h"

namespace {

using Expand = InterpTest;

TEST_F(Expand, CollectMode)
{
    const Case cases[] = {
        {"Hello", "Hello"},
        {"", ""},
        {"Hello {#date}", "Hello 2024-03-15"},
        {"{#DATE}|{#Date}", "2024-03-15|2024-03-15"},
        {"{#uppercase {#lowercase ABC}}", "ABC"},
        {"{#uppercase a{#lowercase B}c}d", "ABCd"},
        {"{#nosuchcommand x}", "{#nosuchcommand x}"},
        {"{#nosuchcommand {#uppercase a}}!", "{#nosuchcommand {#uppercase a}}!"},
        {"a {#uppercase b", "a {#uppercase b"},             // unclosed: output as written
        {"a {#uppercase b} {#uppercase c", "a B {#uppercase c"},
        {"a } b {#uppercase c}}", "a } b C}"},                // stray closing braces are text
        {"{#parse x}{#dictionary y}z", "z"},
        {"{#formtext -text x}", ""},                          // no form shown: removed
        {"{#trim  a b }", "[ a b ]"},                         // arguments after the first blank
        {"{#trim}", "[]"},
        // Three backslashes escape an opener or a closer.
        {"x \\\\\\{#uppercase a\\\\\\} y", "x \\\\\\{#uppercase a\\\\\\} y"},
        {"{#trim a\\\\\\}b}", "[a}b]"},
        {"{#uppercase \\\\\\{#date\\\\\\}}", "{#DATE}"},
        {"{#trim\\\\\\ a}", "{#trim\\\\\\ a}"},              // an escaped blank does not end the keyword
        // Comments are removed only at the outer level of the paste modes.
        {"a (* b *) c", "a (* b *) c"},
        // Results of functions are delivered as they stand; macro text of the
        // program's own is expanded again.
        {"{#clipboard}", "<PASTED>"},
        {"{#loop ab -count 3}", "ababab"},
        {"{#loop {#uppercase x}-{#date} -count 2}.", "X-2024-03-15X-2024-03-15."},
        {"{#loop x -count {#lowercase 2}}", "xx"},            // the count part is expanded
        {"{#autotext}/{#prefix}/{#postfix}", "btw/(/)"},
    };
    H.Autotext = QStringLiteral("btw");
    H.Prefix = QStringLiteral("(");
    H.Postfix = QStringLiteral(")");
    for (const Case& c : cases)
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_FALSE(H.Canceled);
}

TEST_F(Expand, PrefixAndPostfixOfNothing)
{
    H.Prefix = QString(QChar(0));
    H.Postfix = QStringLiteral("0");
    EXPECT_EQ(H.Expand(QStringLiteral("{#prefix}|{#postfix}")), QStringLiteral("|0"));
}

TEST_F(Expand, DepthLimit)
{
    auto nest = [](int n) {
        return QStringLiteral("{#uppercase ").repeated(n) + QStringLiteral("x") +
               QStringLiteral("}").repeated(n);
    };
    EXPECT_EQ(H.Expand(nest(20)), QStringLiteral("X"));
    EXPECT_EQ(H.Expand(nest(21)), QString());
    EXPECT_TRUE(H.Messages.isEmpty());
}

TEST_F(Expand, KeysKeepTheirArguments)
{
    EXPECT_EQ(H.Expand(QStringLiteral("a{#SHIFT -chars {#date}}b{# -chars xyz}{#LeftMouseButton}{#ctrl -chars \\\\\\}}")),
              QStringLiteral("ab"));
    EXPECT_EQ(Keys, (QStringList{QStringLiteral("SHIFT|-chars {#date}"), QStringLiteral("|-chars xyz"),
                                QStringLiteral("LeftMouseButton|"), QStringLiteral("ctrl|-chars }")}));
    EXPECT_EQ(DateCalls, 0);
}

TEST_F(Expand, InsertStepAndSynonyms)
{
    Phrases.insert(QStringLiteral("sig"), QStringLiteral("Best, {#uppercase ann}"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#insert sig}|{#phrase {#lowercase SIG}}|{#var none}")),
              QStringLiteral("Best, ANN|Best, ANN|"));
    EXPECT_EQ(Inserts, (QStringList{QStringLiteral("insert|sig"), QStringLiteral("phrase|sig"),
                                   QStringLiteral("var|none")}));
}

TEST_F(Expand, UnpluggedStepsAnswer1164AndLog)
{
    UnregisterMacroStep(TVekMacroType::mtInsert, u"");
    // The routine of setvar is registered where the program links it: unplug it too.
    UnregisterMacroStep(TVekMacroType::mtInline, u"setvar");
    EXPECT_EQ(H.Expand(QStringLiteral("a{#insert sig}{#setvar -var x -value 1}b")), QStringLiteral("ab"));
    EXPECT_EQ(GetMacroError(), MacroErrNotAvailable);
    EXPECT_EQ(H.Logs.filter(QStringLiteral("not available")).size(), 2);
}

TEST_F(Expand, FunctionFailures)
{
    // A failing function yields nothing and the expansion goes on; a routine that
    // throws is logged and treated as a failure.
    EXPECT_EQ(H.Expand(QStringLiteral("a{#env X}b{#textfile y}c")), QStringLiteral("abc"));
    EXPECT_FALSE(H.Canceled);
    EXPECT_EQ(H.Logs.filter(QStringLiteral("disk on fire")).size(), 1);
}

TEST_F(Expand, CancelledInputStopsEverything)
{
    InputCancels = true;
    Phrases.insert(QStringLiteral("inner"), QStringLiteral("x{#input -head Name}y"));
    H.Expand(QStringLiteral("a{#insert inner}b{#date}"));
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(GetMacroError(), MacroErrCancelled);
    EXPECT_EQ(DateCalls, 0);
}

using Deliver = InterpTest;

TEST_F(Deliver, PlainTextGoesAtOnce)
{
    H.Deliver(QStringLiteral("hello\r\nworld"), MacroOutClipboard, QStringLiteral("P:"), QStringLiteral("\r"), true);
    EXPECT_EQ(H.Deliveries, (QList<TMacroHarness::TDelivery>{{MacroOutClipboard, QStringLiteral("P:Hello\nworld\n")}}));
    EXPECT_TRUE(H.Waits.isEmpty());

    H.ClearRecords();
    H.Deliver(QStringLiteral("a\nb\r\nc\rd"), MacroOutKeys);
    EXPECT_EQ(H.Deliveries, (QList<TMacroHarness::TDelivery>{{MacroOutKeys, QStringLiteral("a\rb\rc\rd")}}));
}

TEST_F(Deliver, Comments)
{
    const Case cases[] = {
        {"Text (* note *) more", "Text  more"},
        {"a \\(* b *) c", "a (* b *) c"},
        {"a (* b", "a "},
        {"a (* b (* c *) d", "a  d"},
        {"a (* b (* c *) d *) e", "a  e"},
        {"((* x *)*y", "*y"},
        {"(*(*(**)", ""},
        {"x*)(*", "x*)"},
    };
    for (const Case& c : cases) {
        H.ClearRecords();
        H.Deliver(QString::fromUtf8(c.in), MacroOutClipboard);
        const QString got = H.Deliveries.isEmpty() ? QString() : H.Deliveries.first().Text;
        EXPECT_EQ(got, QString::fromUtf8(c.out)) << c.in;
    }
}

TEST_F(Deliver, FunctionsAreCollectedOthersPauseFirst)
{
    using D = TMacroHarness::TDelivery;
    H.Deliver(QStringLiteral("Hello {#date}"), MacroOutClipboard);
    EXPECT_EQ(H.Deliveries, (QList<D>{{0, QStringLiteral("Hello 2024-03-15")}}));
    EXPECT_EQ(H.Waits, QList<int>{1000});

    H.ClearRecords();
    H.Deliver(QStringLiteral("Hello {#ENTER} world"), MacroOutClipboard);
    EXPECT_EQ(H.Deliveries, (QList<D>{{0, QStringLiteral("Hello ")}, {0, QStringLiteral(" world")}}));
    EXPECT_EQ(H.Waits, (QList<int>{1000, 1000}));
    EXPECT_EQ(Keys, QStringList{QStringLiteral("ENTER|")});

    // A command that waits for the user delivers what came before it, then waits
    // the extra 70 ms.
    H.ClearRecords();
    H.Deliver(QStringLiteral("Name: {#input -head Who}!"), MacroOutKeys);
    EXPECT_EQ(H.Deliveries, (QList<D>{{1, QStringLiteral("Name: ")}, {1, QStringLiteral("answer!")}}));
    EXPECT_EQ(H.Waits, (QList<int>{1000, 70, 1000}));

    // An unknown command is output as written.
    H.ClearRecords();
    H.Deliver(QStringLiteral("x{#foo}y"), MacroOutClipboard);
    EXPECT_EQ(H.Deliveries, (QList<D>{{0, QStringLiteral("x")}, {0, QStringLiteral("{#foo}")}, {0, QStringLiteral("y")}}));
}

TEST_F(Deliver, ActionsLetKeysPassAndFailures)
{
    using D = TMacroHarness::TDelivery;
    H.Deliver(QStringLiteral("x{#run {#lowercase NOTEPAD}}y"), MacroOutClipboard);
    EXPECT_EQ(Actions, QStringList{QStringLiteral("notepad")});
    EXPECT_EQ(H.KeyboardHolds, (QList<bool>{false, true}));
    EXPECT_EQ(H.Deliveries, (QList<D>{{0, QStringLiteral("x")}, {0, QStringLiteral("y")}}));

    // A failing action with the notice on: the notice, then nothing more.
    RunFails = true;
    H.ClearRecords();
    H.Deliver(QStringLiteral("x{#run a}y{#date}"), MacroOutClipboard);
    EXPECT_EQ(H.Notices.size(), 1);
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(H.KeyboardHolds, (QList<bool>{false, true}));
    EXPECT_EQ(H.Deliveries, (QList<D>{{0, QStringLiteral("x")}}));

    // With the notice off the failure is silent.
    H.NoticeEnabled = false;
    H.ClearRecords();
    H.Deliver(QStringLiteral("x{#run a}y"), MacroOutClipboard);
    EXPECT_TRUE(H.Notices.isEmpty());
    EXPECT_FALSE(H.Canceled);
    EXPECT_EQ(H.Deliveries.size(), 2);
}

TEST_F(Deliver, PasteOptions)
{
    using D = TMacroHarness::TDelivery;
    H.KeyDelay = 5;
    QList<quint32> delays;
    reg(u"uppercase", [&](TMacroContext& c, const QString& a) {
        delays << H.KeyDelay;
        return c.Succeed(a.toUpper());
    });
    H.Deliver(QStringLiteral("a{#pasteoptions -method kbk -pastespeed 40}b\r\n{#uppercase c}"), MacroOutClipboard);
    EXPECT_EQ(H.Deliveries, (QList<D>{{1, QStringLiteral("ab\rC")}}));
    EXPECT_EQ(delays, QList<quint32>{40});
    EXPECT_EQ(H.KeyDelay, 5u); // put back when the call ends

    // Other values change nothing; a speed that is no number is ignored.
    H.ClearRecords();
    H.Deliver(QStringLiteral("a{#pasteoptions -method fax -pastespeed -3}b"), MacroOutClipboard);
    EXPECT_EQ(H.Deliveries, (QList<D>{{0, QStringLiteral("ab")}}));

    // Inside arguments (collecting) the way out does not change.
    H.ClearRecords();
    H.Deliver(QStringLiteral("{#uppercase a{#pasteoptions -method kbk}b}"), MacroOutClipboard);
    EXPECT_EQ(H.Deliveries, (QList<D>{{0, QStringLiteral("AB")}}));
}

TEST_F(Deliver, InsertedPhraseStartsWithTheCallsKeyDelay)
{
    H.KeyDelay = 5;
    QList<quint32> delays;
    reg(u"lowercase", [&](TMacroContext& c, const QString& a) {
        delays << H.KeyDelay;
        return c.Succeed(a.toLower());
    });
    Phrases.insert(QStringLiteral("p"), QStringLiteral("{#lowercase X}"));
    H.Deliver(QStringLiteral("{#pasteoptions -pastespeed 99}{#lowercase A}{#insert p}{#lowercase B}"), MacroOutClipboard);
    EXPECT_EQ(delays, (QList<quint32>{99, 5, 5}));
}

} // namespace
