// The command table, the keyword lookups and the execution entry.
#include "interp_fixture.h"

#include "macros/MacroInterpreter.h"

namespace {

TEST(MacroTable, RowsIndicesAndTitles)
{
    const TMacroCommandRec* rows = MacroCommands();
    int kinds[8] = {};
    for (int i = 0; i < MacroCommandCount; ++i) {
        EXPECT_EQ(rows[i].Index, i < 62 ? i : i + 1);
        EXPECT_EQ(rows[i].HasRoutine, rows[i].Kind == TVekMacroType::mtFunction ||
                                          rows[i].Kind == TVekMacroType::mtAction ||
                                          rows[i].Kind == TVekMacroType::mtLoop);
        EXPECT_TRUE(rows[i].Syntax.startsWith(QLatin1String("{#")));
        ++kinds[int(rows[i].Kind)];
    }
    EXPECT_EQ(kinds[int(TVekMacroType::mtSimKey)], 2);
    EXPECT_EQ(kinds[int(TVekMacroType::mtFormElement)], 7);
    EXPECT_EQ(MacroCommandRow(62), nullptr);
    EXPECT_EQ(MacroCommandRow(87), nullptr);
    EXPECT_EQ(MacroCommandRow(-1), nullptr);
    ASSERT_NE(MacroCommandRow(86), nullptr);
    EXPECT_EQ(MacroCommandRow(86)->Keyword, QLatin1String("uppercaseword"));
    EXPECT_EQ(MacroCommandRow(63)->Keyword, QLatin1String("balloon"));

    const struct { int index; int title; int label; } ids[] = {
        {0, 1120, 1120}, {41, 1601, 1601}, {61, 1104, 1104}, {63, 1625, 1625}, {73, 1688, 1689},
        {77, 1786, 1787}, {78, 1850, 1850}, {86, 1887, 1887}, {87, -1, -1}, {-1, -1, -1}, {62, -1, -1}};
    for (const auto& c : ids) {
        EXPECT_EQ(GetMacroTitleID(c.index), c.title) << c.index;
        if (const TMacroCommandRec* r = MacroCommandRow(c.index)) {
            EXPECT_EQ(r->LabelID, c.label) << c.index;
        }
    }
}

TEST(MacroTable, KeyAndMouseNames)
{
    EXPECT_EQ(MacroKeyNames()[2].Name, QLatin1String("SHIFT"));
    EXPECT_EQ(MacroKeyNames()[2].ScanCode, 0x36);
    EXPECT_EQ(MacroKeyNames()[58].Name, QLatin1String("NONE"));
    const struct { const char* name; int index; int scan; int vk; } keys[] = {
        {"ctrl", 0, 0x1D, 0}, {"Left", 7, 0x4B, 0}, {"NUMPAD4", 18, 0x4B, 0x64},
        {"numpad0", 14, 0x52, 0x60}, {"F16", 45, 0x67, 0}, {"break", 5, 0, 0}, {"F17", -1, 0, 0}};
    for (const auto& k : keys) {
        const int i = FindMacroKeyName(QString::fromLatin1(k.name));
        EXPECT_EQ(i, k.index) << k.name;
        if (i >= 0) {
            EXPECT_EQ(MacroKeyNames()[i].ScanCode, k.scan) << k.name;
            EXPECT_EQ(MacroKeyNames()[i].VirtualKey, k.vk) << k.name;
        }
    }
    EXPECT_EQ(FindMacroMouseButton(u"LeftMouseButton"), 0);
    EXPECT_EQ(MacroMouseButtonNames()[1].Button, 4);
    EXPECT_EQ(MacroMouseButtonNames()[2].Button, 2);
    EXPECT_EQ(FindMacroMouseButton(u"mouse"), -1);
}

TEST(MacroTable, KeywordLookups)
{
    using T = TVekMacroType;
    const struct { const char* text; T kind; int index; } cases[] = {
        {"date", T::mtFunction, 12},
        {"DATE", T::mtFunction, 12},
        {"Date -f x", T::mtFunction, 12},
        {"email -to x", T::mtAction, 6},
        {"mail", T::mtAction, 6},
        {"phrase abc", T::mtInsert, -1},
        {"var abc", T::mtInsert, -1},
        {"insert abc", T::mtInsert, 10},
        {"ctrl -chars a", T::mtSimKey, 40},
        {"Ctrl -chars a", T::mtSimKey, 40},
        {"CTRL -chars a", T::mtSimKey, 40},
        {"LeftMouseButton", T::mtSimKey, -1},
        {" -chars abc", T::mtSimKey, 40},
        {"", T::mtSimKey, 40},
        {"loop x -count 2", T::mtLoop, 25},
        {"pasteoptions", T::mtInline, 26},
        {"formcombobox", T::mtFormElement, 47},
        {"uppercaseword", T::mtFunction, 86},
        {"nosuchcommand x", T::mtUnknown, -1},
        {"formvalue 0", T::mtUnknown, -1},
        {"DÄTE", T::mtUnknown, -1},
        {"formcheckboxformcheckboxformcheckbox", T::mtUnknown, -1},
    };
    for (const auto& c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(GetMacroType(t), c.kind) << c.text;
        EXPECT_EQ(GetMacroIndex(GetMacroKeyword(t)), c.index) << c.text;
    }
    EXPECT_EQ(GetMacroKeyword(u"DateTime -f yyyy"), QStringLiteral("datetime"));
    EXPECT_EQ(GetMacroArguments(u"DateTime -f yyyy"), QStringLiteral("-f yyyy"));
    EXPECT_EQ(GetMacroArguments(u"date"), QString());
}

TEST(MacroTable, MacroTypeSet)
{
    TVekMacroTypes s{TVekMacroType::mtFunction, TVekMacroType::mtAction};
    EXPECT_TRUE(s.Contains(TVekMacroType::mtAction));
    EXPECT_FALSE(s.Contains(TVekMacroType::mtLoop));
    s.Exclude(TVekMacroType::mtAction);
    s.Include(TVekMacroType::mtFormElement);
    EXPECT_EQ(s, (TVekMacroTypes{TVekMacroType::mtFunction, TVekMacroType::mtFormElement}));
}

using ExecTest = InterpTest;

TEST_F(ExecTest, ExecMacroCommand)
{
    struct Case {
        const char* text;
        bool answer;
        const char* result;
        int error;
    };
    const Case cases[] = {
        {"uppercase abc", true, "ABC", 0},
        {"UpperCase abc def", true, "ABC DEF", 0},
        {"uppercase", true, "", 0},
        {"nosuchword abc", true, "", MacroErrNotAvailable},
        {"insert abc", true, "", MacroErrNotAvailable},   // no routine by design
        {"pasteoptions -method kbk", true, "", MacroErrNotAvailable},
        {"env PATH", false, "", 1300},                    // the routine's own failure
        {"textfile x", false, "", MacroErrNotAvailable},  // a routine that throws
        {"calc 1+1", false, "", MacroErrNotAvailable},    // routine not plugged in
    };
    UnregisterMacroRoutine(u"calc");
    for (const Case& c : cases) {
        MacroState().MacroError = 0;
        MacroState().MacroResult = QStringLiteral("stale");
        EXPECT_EQ(ExecMacroCommand(QString::fromLatin1(c.text)), c.answer) << c.text;
        EXPECT_EQ(GetMacroResult(), QString::fromLatin1(c.result)) << c.text;
        EXPECT_EQ(GetMacroError(), c.error) << c.text;
    }
    // "email" reaches the mail routine.
    EXPECT_TRUE(ExecMacroCommand(QStringLiteral("email -to x")));
    EXPECT_EQ(Actions, QStringList{QStringLiteral("mail:-to x")});
}

TEST(MacroRegistry, OnlyRowsWithRoutines)
{
    auto r = [](TMacroContext& c, const QString&) { return c.Succeed(QStringLiteral("x")); };
    EXPECT_FALSE(RegisterMacroRoutine(u"insert", r));
    EXPECT_FALSE(RegisterMacroRoutine(u"formtext", r));
    EXPECT_FALSE(RegisterMacroRoutine(u"nosuch", r));
    EXPECT_FALSE(RegisterMacroRoutine(u"", r));
    EXPECT_FALSE(RegisterMacroRoutine(u"rnd", TMacroRoutine()));
    EXPECT_TRUE(RegisterMacroRoutine(u"RND", r));
    EXPECT_TRUE(HasMacroRoutine(u"rnd"));
    UnregisterMacroRoutine(u"rnd");
    EXPECT_FALSE(HasMacroRoutine(u"rnd"));
}

} // namespace

namespace {

TEST(MacroStateTest, ResetAndEnd)
{
    TMacroState& s = MacroState();
    s.InputPrompts << QStringLiteral("p");
    s.InputAnswers << QStringLiteral("a");
    s.InheritAutotexts << QStringLiteral("sig");
    s.InheritItems << nullptr;
    s.CursorMarker = 7;
    s.PasteCounter = 3;
    s.TypedCharCount = 9;
    s.TypingPending = 2;
    s.ClipboardSaved = true;
    int restored = 0;
    bool forced = false;
    SetMacroClipboardRestore([&](bool force) {
        ++restored;
        forced = force;
    });
    ResetMacroState(nullptr);
    EXPECT_TRUE(s.InputPrompts.isEmpty() && s.InputAnswers.isEmpty() && s.InheritAutotexts.isEmpty() &&
                s.InheritItems.isEmpty());
    EXPECT_EQ(s.CursorMarker, -1); // no caret correction without a cursor command
    EXPECT_EQ(s.PasteCounter, 0);
    EXPECT_EQ(s.TypedCharCount, 0);
    EXPECT_EQ(s.TypingPending, 2); // zeroed at the end, not at the start
    s.ClipboardSaved = true;
    s.InputPrompts << QStringLiteral("kept");
    EndMacroExpansion();
    EXPECT_EQ(s.TypingPending, 0);
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(forced);
    EXPECT_EQ(s.InputPrompts.size(), 1); // the lists live until the next reset
    EndMacroExpansion();
    EXPECT_EQ(restored, 2);
    EXPECT_FALSE(forced);
    SetMacroClipboardRestore({});
}

} // namespace
