// Hotstring scripts: lines and blocks become phrases in the script's folders.

#include "ImportTestSupport.h"
#include "QuilletTestPaths.h"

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
        {":R:m::{#clear}", {"Hotstrings/", "  {#clear} [m] = {#asc 123}#clear}"}},
        // "#" alone is the Windows key held: the character is "{#}".
        {"::m::{{}{#}clear{}}", {"Hotstrings/", "  {#clear} [m] = {#asc 123}#clear}"}},
        {"::w::{{}#c", {"Hotstrings/", "  { [w] = {{#LWIN -chars c}"}},
        // A block in braces is code, not text; so is a hotstring without text.
        {"::f::\n{\n  MsgBox \"x\"\n}\n::g::\nSend x\nreturn\n::h::here", {"Hotstrings/", "  here [h] = here"}},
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
    // Immediate: nothing needs to follow; inside words: anything may stand before, and
    // the ending is the main folder's.
    EXPECT_EQ(r.Immediate->LeftAutoCharsMode(), r.Main->LeftAutoCharsMode());
    EXPECT_EQ(r.Immediate->RightAutoCharsMode(), AutotextCharsModes::None);
    EXPECT_EQ(r.InWord->LeftAutoCharsMode(), AutotextCharsModes::Any);
    EXPECT_EQ(r.InWord->RightAutoCharsMode(), r.Main->RightAutoCharsMode());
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

TEST_F(ImportTest, HotstringTextWithoutByteOrderMarkIsUtf8OrElseWindows1252)
{
    // Invalid UTF-8 never fails: such bytes without a mark are the Windows code page.
    ReadScript(Lib.File, "::e::caf\xE9 \x80\xFF\r\n");
    EXPECT_EQ(Tree(Lib.File), (QStringList{"Hotstrings/", QStringLiteral("  caf\u00e9 \u20ac\u00ff [e] = caf\u00e9 \u20ac\u00ff")}));
    TTestLibrary utf8(nullptr, GetWindowsUserName());
    ReadScript(utf8.File, "\xEF\xBB\xBF::e::caf\xC3\xA9");
    EXPECT_EQ(Tree(utf8.File), (QStringList{"Hotstrings/", QStringLiteral("  caf\u00e9 [e] = caf\u00e9")}));
    // Valid UTF-8 without a mark, as the editors of today write it.
    TTestLibrary bare(nullptr, GetWindowsUserName());
    ReadScript(bare.File, "::p::pr\xC3\xA9paratoires");
    EXPECT_EQ(Tree(bare.File), (QStringList{"Hotstrings/", QStringLiteral("  pr\u00e9paratoires [p] = pr\u00e9paratoires")}));
}

TEST_F(ImportTest, ImportTextDecodings)
{
    const QString text = QStringLiteral("caf\u00e9 \u20ac");
    const QByteArray utf16le = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray utf16be("\xFE\xFF");
    for (QChar c : text) {
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xFF));
    }
    const struct {
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        {text.toUtf8(), text},
        {utf16le, text},
        {utf16be, text},
        {"caf\xE9 \x80", text},               // not UTF-8: Windows-1252
        {"plain ascii", QStringLiteral("plain ascii")},
        {"\xC3", QStringLiteral("\u00c3")},      // a cut sequence is no UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeImportText(c.Bytes), c.Text) << c.Bytes.toHex().toStdString();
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

namespace {

struct TExpected {
    const char* Abbr;
    const char* Text;
    const char* Folder; // "" main, "I" immediate, "W" inside words
    bool CaseSensitive = false;
    int Left = 2, Right = 2;
    bool RemoveChar = false, Replace = true;
};

QList<TVekPhrase*> PhrasesOf(TCustomVekFolder* Folder)
{
    QList<TVekPhrase*> out;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (auto* f = dynamic_cast<TCustomVekFolder*>(c))
            out += PhrasesOf(f);
        else if (auto* p = dynamic_cast<TVekPhrase*>(c))
            out.append(p);
    }
    return out;
}

QByteArray Fixture(const char* Name)
{
    QFile f(QStringLiteral(QUILLET_TEST_DATA "/exchange/") + QLatin1String(Name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name;
    return f.readAll();
}

void CheckScript(const char* Name, const std::vector<TExpected>& Expected)
{
    SCOPED_TRACE(Name);
    TTestLibrary lib(nullptr, GetWindowsUserName());
    const THotstringResult r = ReadScript(lib.File, Fixture(Name));
    const QList<TVekPhrase*> phrases = PhrasesOf(r.Main);
    ASSERT_EQ(phrases.size(), qsizetype(Expected.size()));
    for (const TExpected& e : Expected) {
        const QString abbr = QString::fromUtf8(e.Abbr);
        SCOPED_TRACE(e.Abbr);
        TVekPhrase* p = nullptr;
        for (TVekPhrase* q : phrases)
            if (q->Autotext() == abbr)
                p = q;
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetPlainText(false), QString::fromUtf8(e.Text));
        const QString folder = QString::fromLatin1(e.Folder);
        EXPECT_EQ(p->ParentData(), folder == u"I" ? r.Immediate : folder == u"W" ? r.InWord : r.Main);
        EXPECT_EQ(p->CaseSensitive(), e.CaseSensitive);
        EXPECT_EQ(p->LeftAutoCharsMode(), e.Left);
        EXPECT_EQ(p->RightAutoCharsMode(), e.Right);
        EXPECT_EQ(p->RemoveExecChar(), e.RemoveChar);
        EXPECT_EQ(p->ReplaceAutotext(), e.Replace);
    }
}

} // namespace

// Each construct of the scripts arrives with the abbreviation, text, case and modes the
// scripting tool gives it.
TEST_F(ImportTest, HotstringScriptsOfBothFormsImportAsTheToolReadsThem)
{
    CheckScript("hotstrings-v1.ahk",
                {
                    {"btw", "by the way", ""},
                    {"prep", "pr\u00e9paratoires", ""},
                    {"zzq", "immediate-done", "I", false, 2, 0},
                    {"ign", "ignment", "W", false, 1, 2},
                    {"qq", "quick quick", "I", false, 1, 0},
                    {"ixl", "IXL", ""},
                    {"id", "ID", ""},
                    {"Ccase", "Upper case", "", true},
                    {"ccase", "lower case", "", true},
                    {"cone", "case one", ""},
                    {"Wed`", "Wednesday", ""},
                    {"sc", "semi;colon and :colon", ""},
                    {"tb", "tab\tthere\r\nnext", ""},
                    {"omit", "omitted", "", false, 2, 2, true},
                    {"keep", "-kept", "", false, 2, 2, false, false},
                    {"raw", "{Enter}^c stays", ""},
                    {"keys", "a b\tc\r\nd!{}", ""},
                    {"uni", "\u00e9t\u00e9", ""},
                    {"home", "x{#HOME}y{#LEFT -count 2}", ""},
                    {"ctl", "{#CTRL -chars a}", ""},
                    {"bang", "Hello!", ""},
                    {"cm", "text", ""},
                    {"sig", "Best regards,\r\n\tAnna", ""},
                    {"after", "after block", ""},
                    {"cnt", "click", "I", false, 2, 0},
                    {"addr", "Main Street 1 Springfield", ""},
                    {"rtrim", "spaces   ", ""},
                    {"bt", "a`nb", ""},
                    {"cmts", "one\r\ntwo", ""},
                    {"Dflt", "default options", "I", true, 2, 0},
                    {"pct", "100% sure ok", ""},
                });
    CheckScript("hotstrings-v2.ahk",
                {
                    {"btw", "by the way", ""},
                    {"prep", "pr\u00e9paratoires", ""},
                    {"caf\u00e9", "Caf\u00e9 cr\u00e8me", ""},
                    {"@@", "me@example.org", "I", false, 2, 0},
                    {"Wed`", "Wednesday", ""},
                    {"AHK", "AutoHotkey", "", true},
                    {"para", "First line\r\n  indented more\r\nLast line", ""},
                    {"after2", "after the block", ""},
                    {"jn", "a\r\nb", ""},
                    {"math", "Math", ""},
                });
}

// What is left out is counted by reason, with its line, and shown after the import.
TEST_F(ImportTest, HotstringImportReportsWhatItLeftOut)
{
    const QString path = WriteFile(QStringLiteral("mine.ahk"), Fixture("hotstrings-v1.ahk"));
    TCustomVekFolder* f = Dispatcher.DoImport(path, Lib.File, nullptr, QString(), false, false, false);
    ASSERT_TRUE(f);
    ASSERT_EQ(Host.Reports.size(), 1);
    const TImportReport& r = Host.Reports.first();
    EXPECT_EQ(r.FileName, QStringLiteral("mine.ahk"));
    EXPECT_EQ(r.Imported, 31);
    EXPECT_EQ(r.Count(TLeftOutReason::Code), 2);
    EXPECT_EQ(r.Count(TLeftOutReason::NotUnderstood), 1);
    EXPECT_EQ(r.Count(TLeftOutReason::Refused), 1);
    EXPECT_EQ(r.Count(TLeftOutReason::Keys), 1);
    EXPECT_EQ(r.Count(TLeftOutReason::Setting), 1);
    EXPECT_EQ(r.Count(TLeftOutReason::Duplicate), 0);
    QStringList left;
    for (const TImportReport::TLeftOut& l : r.LeftOut)
        left.append(QStringLiteral("%1 %2 %3").arg(int(l.Reason)).arg(l.Line).arg(l.Text));
    EXPECT_EQ(left, (QStringList{"4 3 #Hotstring EndChars -()[]{}:;'\"/\\,.?!`n `t", "0 34 :X:code::MsgBox hi",
                                 "0 35 ::run::", "1 38 ::unk:", "3 39 {LButton}", "2 65 ::same::same"}));
    // The log names every line too.
    EXPECT_TRUE(Host.LogLines.contains(QStringLiteral("  runs code line 35: ::run::"))) << Host.LogLines.join(u'\n').toStdString();
    EXPECT_TRUE(Host.LogLines.contains(
        QStringLiteral("Import of mine.ahk: 31 phrases brought in, 2 runs code, 1 not understood, 1 refused, 1 keys left out, "
                       "1 setting not taken over")))
        << Host.LogLines.join(u'\n').toStdString();

    // Silent: the log only.
    Host.Reports.clear();
    Host.LogLines.clear();
    Dispatcher.DoImport(path, Lib.File, nullptr, QString(), true, false, false);
    EXPECT_TRUE(Host.Reports.isEmpty());
    EXPECT_TRUE(Host.LogLines.contains(QStringLiteral("  not understood line 38: ::unk:"))) << Host.LogLines.join(u'\n').toStdString();
}
