// The macro menu's layout and filter, the command-at-caret helpers, and the option
// scan and escapes of the insert-macro dialogs.
#include "macros/MacroDialogText.h"
#include "macros/MacroMenu.h"
#include "macros/MacroOptions.h"
#include "macros/MacroScan.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using K = TVekMacroType;

// The entries of a level written compactly: "#n" command, ">n[...]" submenu, "-".
QString Shape(const QList<TMacroMenuEntry>& Entries)
{
    QString s;
    for (const TMacroMenuEntry& e : Entries) {
        switch (e.Kind) {
        case TMacroMenuEntry::Command:
            s += u'#' + QString::number(e.Tag);
            break;
        case TMacroMenuEntry::Submenu:
            s += u'>' + QString::number(e.Tag) + u'[' + Shape(e.Children) + u']';
            break;
        case TMacroMenuEntry::Separator:
            s += u'-';
            break;
        case TMacroMenuEntry::DirectoryAttribute:
            s += u'@' + QString::number(e.Tag);
            break;
        }
    }
    return s;
}

const QString kShortLayout = QStringLiteral(">1623[#12#13#11-#14]>1198[#7-#8#9]#3");

TEST(MacroMenuTest, FilterByKindsKeepsSeparatorsOnlyAfterEntries)
{
    struct Case {
        TVekMacroTypes Kinds;
        const char* Expected;
    } cases[] = {
        // Functions: every date entry and the clipboard pair; setclipboard is an action.
        {{K::mtFunction}, ">1623[#12#13#11-#14]>1198[#7-#8]#3"},
        // Actions only: the date submenu stays, empty; no separator before setclipboard.
        {{K::mtAction}, ">1623[]>1198[#9]"},
        {{}, ">1623[]>1198[]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shape(BuildMacroMenuEntries(kShortLayout, c.Kinds)), QString::fromLatin1(c.Expected)) << c.Expected;
}

TEST(MacroMenuTest, SubmenuFilterAndImages)
{
    const QString layout = QStringLiteral(">1199[#18]>1624[#24]>1600[#41]>1622[#10]>1198[]#0");
    EXPECT_EQ(Shape(BuildMacroMenuEntries(layout, {K::mtFunction})), QStringLiteral(">1198[]#0"));
    EXPECT_EQ(Shape(BuildMacroMenuEntries(layout, {K::mtAction})), QStringLiteral(">1199[#18]>1624[#24]>1198[]"));
    EXPECT_EQ(Shape(BuildMacroMenuEntries(layout, {K::mtFormElement, K::mtInsert})),
              QStringLiteral(">1600[#41]>1622[#10]>1198[]"));
    const auto all = BuildMacroMenuEntries(layout, {K::mtAction, K::mtFormElement, K::mtInsert, K::mtFunction});
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[2].Image, 5);  // form
    EXPECT_EQ(all[4].Image, 6);  // clipboard
    EXPECT_EQ(all[5].Image, 4);  // input
    EXPECT_EQ(all[0].Image, -1);
    EXPECT_EQ(all[5].TextId, MacroCommandRow(0)->TitleID);
}

TEST(MacroMenuTest, BadNumbersAndUnknownRowsAddNothing)
{
    EXPECT_EQ(Shape(BuildMacroMenuEntries(QStringLiteral("#x#62#999#3-"), {K::mtFunction})), QStringLiteral("#3"));
    EXPECT_EQ(Shape(BuildMacroMenuEntries(QStringLiteral(">1623[#12"), {K::mtFunction})), QStringLiteral(">1623[#12]"));
    EXPECT_EQ(Shape(BuildMacroMenuEntries(QString(), {K::mtFunction})), QString());
}

TEST(MacroMenuTest, DirectoryEntryCarriesItsAttributes)
{
    const auto e = BuildMacroMenuEntries(QStringLiteral("#5"), {K::mtFunction});
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(Shape(e[0].Children), QStringLiteral("@0@1@2@3@4@5@6-@7"));
    EXPECT_EQ(e[0].Children[7].Tag, MacroMenuSeparatorTag);
    EXPECT_EQ(GetLDAPAttributeTitleID(0), 2000);
    EXPECT_EQ(GetLDAPAttributeName(3), QStringLiteral("telephoneNumber"));
    EXPECT_EQ(GetLDAPAttributeName(7), QString());
    EXPECT_EQ(GetLDAPAttributeTitleID(8), -1);
    EXPECT_EQ(GetLDAPAttributeName(-1), QString());
}

// Every command of the table is reachable from the program's menu when every kind
// is allowed, each once.
TEST(MacroMenuTest, ProgramMenuReachesEveryRow)
{
    TVekMacroTypes all;
    for (int k = 0; k <= 7; ++k)
        all.Include(TVekMacroType(k));
    QList<int> rows;
    std::function<void(const QList<TMacroMenuEntry>&)> walk = [&](const QList<TMacroMenuEntry>& level) {
        for (const auto& e : level) {
            if (e.Kind == TMacroMenuEntry::Command)
                rows << e.Tag;
            if (e.Kind != TMacroMenuEntry::DirectoryAttribute)
                walk(e.Children);
        }
    };
    walk(BuildMacroMenuEntries(MacroMenuLayout(), all));
    EXPECT_EQ(rows.size(), MacroCommandCount);
    for (int i = 0; i < MacroCommandCount; ++i)
        EXPECT_EQ(rows.count(MacroCommands()[i].Index), 1) << "row " << MacroCommands()[i].Index;
}

TEST(MacroMenuTest, FindMacroAtPos)
{
    const QString text = QStringLiteral("x {#date -f d} y {#a {#b} c}");
    struct Case {
        qsizetype Pos;
        const char* Macro; // nullptr: not found
        qsizetype Start;
    } cases[] = {
        {7, "date -f d", 4},   // inside the keyword
        {2, "date -f d", 4},   // on the opener itself
        {13, "date -f d", 4},  // before the closing brace
        {1, nullptr, 1},       // before any opener
        {15, "date -f d", 4},  // after the command: the nearest opener before still counts
        {19, "a {#b} c", 19},  // the outer command across a nested one
        {23, "b", 23},         // the inner command
        {99, nullptr, 99},     // beyond the text
    };
    for (const Case& c : cases) {
        qsizetype pos = c.Pos;
        QString macro = QStringLiteral("old");
        const bool found = FindMacroAtPos(text, pos, u"{#", macro, u"}");
        EXPECT_EQ(found, c.Macro != nullptr) << c.Pos;
        EXPECT_EQ(macro, c.Macro ? QString::fromLatin1(c.Macro) : QString()) << c.Pos;
        EXPECT_EQ(pos, c.Start) << c.Pos;
    }
    qsizetype pos = 3;
    QString macro;
    EXPECT_FALSE(FindMacroAtPos(QStringLiteral("a {#unclosed"), pos, u"{#", macro, u"}"));
}

TEST(MacroMenuTest, IsInsideMacro)
{
    const QString text = QStringLiteral("a {#date} b {#x {#y} z}");
    struct Case {
        qsizetype Pos;
        bool Inside;
    } cases[] = {{0, false}, {3, false}, {4, true}, {8, true}, {9, false}, {11, false},
                 {15, true}, {19, true}, {20, true}, {23, false}, {-5, false}, {100, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsInsideMacro(text, c.Pos, u"{#", u"}"), c.Inside) << c.Pos;
}

// ---- option scan ----------------------------------------------------------------

struct Found {
    int Index;
    QString Value;
};

QList<Found> Scan(const QString& Text, const QStringList& Names, TDialogScanOptions Options, QString* Rest = nullptr)
{
    QList<Found> found;
    const QString rest = ScanDialogOptions(Text, Names, Options, [&](int I, const QString& V) {
        found.append({I, V});
        return true;
    });
    if (Rest)
        *Rest = rest;
    return found;
}

TEST(MacroDialogScanTest, ValuesRunToTheOptionOnTheirRight)
{
    QString rest;
    const auto f = Scan(QStringLiteral("-to T -subject S {#input -def X -to Y} -body B1\r\nB2 -send"),
                        {QStringLiteral("-to"), QStringLiteral("-subject"), QStringLiteral("-body"), QStringLiteral("-send")},
                        {}, &rest);
    ASSERT_EQ(f.size(), 4);
    EXPECT_EQ(f[0].Index, 3);
    EXPECT_EQ(f[1].Value, QStringLiteral("B1\r\nB2"));
    // The option names inside the nested command are not seen.
    EXPECT_EQ(f[2].Value, QStringLiteral("S {#input -def X -to Y}"));
    EXPECT_EQ(f[3].Value, QStringLiteral("T"));
    EXPECT_EQ(rest, QString());
}

TEST(MacroDialogScanTest, VariantsOfTheScan)
{
    QString rest;
    // Written twice: the right one first, the left one last.
    auto f = Scan(QStringLiteral("x -a 1 -a 2"), {QStringLiteral("-a")}, {}, &rest);
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].Value, QStringLiteral("2"));
    EXPECT_EQ(f[1].Value, QStringLiteral("1"));
    EXPECT_EQ(rest, QStringLiteral("x "));
    // Cutting from the blank before the option; untrimmed values.
    f = Scan(QStringLiteral("a -then  b "), {QStringLiteral("-then")}, {.CutBlankBefore = true, .Trim = false}, &rest);
    EXPECT_EQ(f[0].Value, QStringLiteral(" b "));
    EXPECT_EQ(rest, QStringLiteral("a"));
    // A name ending with a blank: the value starts right after it.
    f = Scan(QStringLiteral("abc -substr xyz"), {QStringLiteral(" -substr ")}, {.Trim = false}, &rest);
    EXPECT_EQ(f[0].Value, QStringLiteral("xyz"));
    EXPECT_EQ(rest, QStringLiteral("abc"));
    // Case is ignored; the guard skips options inside an unclosed command.
    f = Scan(QStringLiteral("-TO a {#input -to b"), {QStringLiteral("-to")}, {.Guard = true}, &rest);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].Value, QStringLiteral("a {#input -to b"));
    f = Scan(QStringLiteral("-TO a {#input -to b"), {QStringLiteral("-to")}, {}, &rest);
    EXPECT_EQ(f.size(), 2);
    // Escaped braces do not count as nesting.
    f = Scan(QStringLiteral("-a x\\\\\\} -b y"), {QStringLiteral("-a"), QStringLiteral("-b")}, {}, &rest);
    EXPECT_EQ(f.size(), 2);
}

TEST(MacroDialogScanTest, EscapesRoundTrip)
{
    struct Case {
        const char* Value;
        const char* Written;
    } cases[] = {
        {"plain", "plain"},
        {"a}b", "a\\\\\\}b"},
        {"{#date", "\\\\\\{#date"},
        {"x {#date -f d} y", "x {#date -f d} y"},
        {"{#a {#b}", "\\\\\\{#a {#b}"},
        {"}{#date}{#", "\\\\\\}{#date}\\\\\\{#"},
        {"", ""},
        // Option names of the command: escaped at their dash, also inside a word and
        // in any case; other dashes, and names inside a nested command, stay.
        {"well-defined -DEF x", "well\\\\\\-defined \\\\\\-DEF x"},
        {"up-to-date -5 -x", "up-to-date -5 -x"},
        {"a {#input -head b -def c} -head", "a {#input -head b -def c} \\\\\\-head"},
        // Escapes the value holds itself are escaped once more.
        {"\\\\\\-x", "\\\\\\\\\\\\-x"},
        {"C:\\\\\\}", "C:\\\\\\\\\\\\}"},
        {"\\\\\\{#x}", "\\\\\\\\\\\\{#x\\\\\\}"},
        {"a\\\\-def", "a\\\\\\\\\\-def"},
    };
    const QStringList names{QStringLiteral("-head"), QStringLiteral(" -def"), QStringLiteral("-single")};
    for (const Case& c : cases) {
        const QString v = QString::fromLatin1(c.Value);
        EXPECT_EQ(EscapeMacroValue(v, names), QString::fromLatin1(c.Written)) << c.Value;
        EXPECT_EQ(UnescapeMacroValue(EscapeMacroValue(v, names)), v) << c.Value;
        // The dialog's scan reads the written value back whole.
        QStringList found;
        const QString text = QStringLiteral("-head ") + EscapeMacroValue(v, names) + QStringLiteral(" -single");
        ScanDialogOptions(text, names, {}, [&](int Index, const QString& V) {
            found.append(QString::number(Index) + u':' + V);
            return true;
        });
        EXPECT_EQ(found, (QStringList{QStringLiteral("2:"), QStringLiteral("0:") + EscapeMacroValue(v, names).trimmed()}))
            << c.Value;
        // So does the command's own scan, on the arguments as the interpreter hands
        // them over (nested commands run, brace escapes resolved).
        if (v.contains(QStringLiteral("{#")) && !v.startsWith(u'\\'))
            continue;
        const TMacroOptions o = ScanMacroOptions(MacroScan::ResolveEscapes(text), names);
        EXPECT_EQ(o.Value(0), v.trimmed()) << c.Value;
        EXPECT_TRUE(o.Has(2)) << c.Value;
        EXPECT_FALSE(o.Has(1)) << c.Value;
    }
}

TEST(MacroDialogScanTest, FindTopLevelSkipsNestedAndEscaped)
{
    EXPECT_EQ(FindTopLevel(u"{#x -then} -then", u"-then"), 11);
    EXPECT_EQ(FindTopLevel(u"a \\\\\\-then b", u"-then"), -1);
    EXPECT_EQ(FindTopLevel(u"A -THEN", u"-then"), 2);
    EXPECT_EQ(FindTopLevel(u"a -then b -then", u"-then", 3), 10);
    EXPECT_EQ(DialogNumber(u" 42 ", 1), 42);
    EXPECT_EQ(DialogNumber(u"x", 7), 7);
}

} // namespace
