// Hotstring scripts: lines and blocks become phrases in the script's folders.

#include "ImportTestSupport.h"

#include "exchange/HotstringImport.h"
#include "macros/MacroHarness.h"
#include "macros/MacroText.h"

namespace {

THotstringResult ReadScript(TCustomVekFolder* Into, const QByteArray& Script)
{
    QByteArray bytes = Script;
    QBuffer b(&bytes);
    return ReadHotstrings(b, QStringLiteral("test.ahk"), Into, {QStringLiteral("Hotstrings"), QStringLiteral("Immediate"),
                                                               QStringLiteral("In words")});
}

} // namespace

TEST_F(ImportTest, HotstringLinesAndBlocks)
{
    struct Case {
        const char* Script;
        QStringList Tree;
    };
    const Case cases[] = {
        {"::btw::by the way", {"Hotstrings/", "  by the way [btw] = by the way"}},
        {":*:sig::Best regards", {"Hotstrings/", "  Immediate/", "    Best regards [sig] = Best regards"}},
        // A replacement equal to its abbreviation makes nothing; the empty folder goes.
        {":?:ing::ing", {"Hotstrings/"}},
        {":?:ing::ings\r\n", {"Hotstrings/", "  In words/", "    ings [ing] = ings"}},
        // ";" starts a comment only after a blank or a tab; commas are text.
        {"::a::x ; note", {"Hotstrings/", "  x [a] = x"}},
        {"::a::x;y", {"Hotstrings/", "  x;y [a] = x;y"}},
        {"::a::first,second", {"Hotstrings/", "  first,second [a] = first,second"}},
        {"::addr::\r\n(\r\nLine 1\r\nLine 2\r\n)\r\n::z::zz",
         {"Hotstrings/", "  Line 1  Line 2 [addr] = Line 1\r\nLine 2", "  zz [z] = zz"}},
        {"::e::\n(\n)\n::n::next", {"Hotstrings/", "   [e] = ", "  next [n] = next"}},
        {"::open::\n(\nno end", {"Hotstrings/", "  no end [open] = no end"}},
        {"; comment\n#Hotstring EndChars -\n^j::Send x\n::nothing::\n:x\n  \t::in::indented",
         {"Hotstrings/", "  indented [in] = indented"}},
        // Outside text is data: a literal command opener is escaped.
        {"::m::{#clear}", {"Hotstrings/", "  {#clear} [m] = {#asc 123}#clear}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        TTestLibrary lib(nullptr, GetWindowsUserName());
        const THotstringResult r = ReadScript(lib.File, c.Script);
        for (TCustomVekFolder* sub : {r.Immediate, r.InWord})
            if (sub && sub->Count() == 0)
                sub->Delete(false);
        EXPECT_EQ(Tree(lib.File), c.Tree);
    }
}

TEST_F(ImportTest, HotstringFoldersCarryTheirModes)
{
    const THotstringResult r = ReadScript(Lib.File, ":*:sig::Best regards\r\n:?*:x::y\r\n:?:ion::ions\r\n");
    ASSERT_TRUE(r.Immediate && r.InWord);
    EXPECT_EQ(r.Immediate->LeftAutoCharsMode(), 2);
    EXPECT_EQ(r.Immediate->RightAutoCharsMode(), 3);
    EXPECT_EQ(r.InWord->LeftAutoCharsMode(), 3);
    EXPECT_EQ(r.InWord->RightAutoCharsMode(), 3);
    EXPECT_EQ(r.Immediate->Count(), 2); // "*" wins over "?"
    for (TCustomVekFolder* f : {r.Main, r.Immediate, r.InWord}) {
        EXPECT_FALSE(f->ShowInPopup());
        EXPECT_TRUE(f->AutotextActive());
        EXPECT_TRUE(f->AutoPaste());
        EXPECT_TRUE(f->ReplaceAutotext());
    }
    EXPECT_EQ(r.Phrases, 3);
}

TEST_F(ImportTest, HotstringScriptThroughTheDispatcher)
{
    TCustomVekFolder* f = Import(QStringLiteral("mine.ahk"), "::btw::by the way\r\n:?:ing::ing\r\n");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Description(), QStringLiteral("mine"));
    EXPECT_EQ(Tree(f), (QStringList{"AutoHotkey Import/", "  by the way [btw] = by the way"}));
    EXPECT_EQ(Host.Selected, f);
    EXPECT_EQ(Host.Disabled, 0);

    // Not a script (binary bytes, no hotstring): no folder is left, the balloon says so.
    const int before = Lib.File->Count();
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 37) & 0xFF);
    EXPECT_EQ(Import(QStringLiteral("tool.ahk"), binary), nullptr);
    EXPECT_EQ(Lib.File->Count(), before);
    EXPECT_EQ(Host.Balloons, QList<int>{887});
}

TEST_F(ImportTest, HotstringTextWithoutByteOrderMarkIsWindows1252)
{
    // Invalid UTF-8 never fails: bytes without a mark are the Windows code page.
    ReadScript(Lib.File, "::e::caf\xE9 \x80\xFF\r\n");
    EXPECT_EQ(Tree(Lib.File), (QStringList{"Hotstrings/", QStringLiteral("  caf\u00e9 \u20ac\u00ff [e] = caf\u00e9 \u20ac\u00ff")}));
    TTestLibrary utf8(nullptr, GetWindowsUserName());
    ReadScript(utf8.File, "\xEF\xBB\xBF::e::caf\xC3\xA9");
    EXPECT_EQ(Tree(utf8.File), (QStringList{"Hotstrings/", QStringLiteral("  caf\u00e9 [e] = caf\u00e9")}));
}

TEST_F(ImportTest, EscapedCommandOpenersComeOutAsTheToolHadThem)
{
    RegisterTextMacroRoutines();
    TMacroHarness h;
    for (const char* text : {"a {#clear} b", "{#x {#y}} {#", "{{#}}#{#asc 65}"}) {
        const QString escaped = EscapeMacroText(QString::fromLatin1(text));
        EXPECT_EQ(h.Expand(escaped), QString::fromLatin1(text)) << escaped.toStdString();
    }
}
