// Glossaries, shorthand files and trigger lists: the phrases they make, and the
// conversion of their commands.

#include "ImportTestSupport.h"

#include "exchange/ListImports.h"

#include <QtEndian>

namespace {

template <class F>
int Read(F Reader, TCustomVekFolder* Into, const QByteArray& Data)
{
    QByteArray bytes = Data;
    QBuffer b(&bytes);
    return Reader(b, QStringLiteral("test"), Into, {}, nullptr);
}

// One shorthand record, byte by byte.
QByteArray SpfRecord(quint32 Shortcut, const QByteArray& Abbr, const QByteArray& Desc, const QByteArray& Text,
                     qint64 StatedTextLength = -1)
{
    QByteArray r;
    char u32[4];
    qToLittleEndian<quint32>(Shortcut, u32);
    r.append(u32, 4);
    r.append(char(Abbr.size())).append(Abbr);
    r.append(char(Desc.size())).append(Desc);
    const quint32 t = StatedTextLength >= 0 ? quint32(StatedTextLength) : quint32(Text.isEmpty() ? 0 : Text.size() + 1);
    qToLittleEndian<quint32>(t, u32);
    r.append(u32, 4);
    if (!Text.isEmpty())
        r.append(Text).append('\0');
    return r;
}

QByteArray SpfFile(const QByteArray& Records) { return QByteArray(212, 'H') + Records; }

} // namespace

// The readers of lists tell what they left out; the dispatcher counts what came in.
TEST_F(ImportTest, ListImportsReportWhatTheyLeftOut)
{
    ASSERT_TRUE(Import(QStringLiteral("words.glo"), "{1} btw\tby the way\r\nno brace here\r\n{2} x\tshort one\r\n"));
    ASSERT_EQ(Host.Reports.size(), 1);
    const TImportReport& r = Host.Reports.first();
    EXPECT_EQ(r.FileName, QStringLiteral("words.glo"));
    EXPECT_EQ(r.Imported, 2);
    EXPECT_EQ(r.Count(TLeftOutReason::NotUnderstood), 1);
    ASSERT_EQ(r.LeftOut.size(), 1);
    EXPECT_EQ(r.LeftOut.first().Line, 2);
    EXPECT_EQ(r.LeftOut.first().Text, QStringLiteral("no brace here"));
}

TEST_F(ImportTest, GlossaryLines)
{
    const int n = Read(ReadGlossary, Lib.File,
                       "[Section]\r\n"
                       "{1} btw\tby the way\r\n"
                       "{2} alone without tab\r\n"
                       "{3} x\tshort one\r\n"
                       "no brace here\r\n"
                       "\r\n"
                       "{4} q a\tblank first\r\n");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(Tree(Lib.File), (QStringList{
                                  "by the way [btw|by the] = by the way",
                                  "alone without tab [alone ] = alone without tab",
                                  "short one [short ] = short one",
                                  "a blank first [a\tblan] = a\tblank first",
                              }));
    EXPECT_EQ(Lib.File->RightAutoCharsMode(), AutotextCharsModes::Refine);
    auto* p = static_cast<TVekData*>(Lib.File->FirstChild());
    EXPECT_EQ(p->RightAutoCharsMode(), AutotextCharsModes::Refine);
    EXPECT_FALSE(p->AutoPaste());
}

TEST_F(ImportTest, ShorthandRecordsByteByByte)
{
    const QByteArray data = SpfFile(SpfRecord(0x4000 | 'C', "sig", "Signature", "Best {@SHORTDATE}")
                                    + SpfRecord(0x0074, "f5", "", "{@KEY F5}")
                                    + SpfRecord(0, "empty", "", ""));
    EXPECT_EQ(Read(ReadShorthand, Lib.File, data), 3);
    EXPECT_EQ(Tree(Lib.File), (QStringList{"Signature [sig] = Best {#datetime -f ddddd}", "f5 [f5] = {#F5}",
                                           "empty [empty] = "}));
    auto* first = static_cast<TVekData*>(Lib.File->FirstChild());
    EXPECT_EQ(first->Hotkey(), TExShortcut(0x400 | 'C'));
    EXPECT_EQ(Lib.File->RightAutoCharsMode(), 0);
}

TEST_F(ImportTest, ShorthandDamagedRecords)
{
    // A text length far beyond the file reads what remains and allocates nothing more.
    TTestLibrary a;
    EXPECT_EQ(Read(ReadShorthand, a.File, SpfFile(SpfRecord(0, "big", "", "", 0xFFFFFFF0u) + "tail")), 1);
    EXPECT_EQ(Tree(a.File), QStringList{"big [big] = tai"});
    // A header only, or one byte after it: nothing.
    TTestLibrary b;
    EXPECT_EQ(Read(ReadShorthand, b.File, SpfFile("x")), 0);
    EXPECT_EQ(Read(ReadShorthand, b.File, QByteArray(100, 'H')), 0);
    // A shortcut above 16 bits stops the reader with an error naming the file.
    TTestLibrary c;
    try {
        Read(ReadShorthand, c.File, SpfFile(SpfRecord(0, "ok", "", "fine") + SpfRecord(0x10000, "bad", "", "x")));
        FAIL() << "no error";
    } catch (const EImportError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("test"))) << e.Message().toStdString();
    }
    EXPECT_EQ(c.File->Count(), 1);
}

TEST_F(ImportTest, ShorthandCommands)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"Date: {@SHORTDATE}", "Date: {#datetime -f ddddd}"},
        {"{@PAUSE 2}", "{#sleep 2000}"},
        {"a{@UNKNOWN x}b", "ab"},
        {"{@INPUT Name\rJohn}", "{#input -head Name -def John -single}"},
        {"{@INPUT @SINGLE Pick @SEP=,\ra\rb}", "{#formcombobox -text Pick -items a|b}"},
        {"{@INPUT alone}", ""},
        {"{@KEY Ctrl+C}", "{#CTRL -chars c}"},
        {"{@key f5}", "{#F5}"},
        {"{@LONGDATE}{@longtime}{@SHORTTIME}", "{#datetime -f dddddd}{#datetime -f tt}{#datetime -f t}"},
        {"{@INPUTDATE When @LONG}", "{#calendar -head When -f dddddd}"},
        {"{@INPUTMSG Today {@SHORTDATE}}", "{#msgbox -text Today {#datetime -f ddddd}}"},
        {"{@LONGDATE() x}", "{#datetime -f dddddd}"},
        // Unterminated blocks end the scan and stay as they are.
        {"{@PAUSE 2", "{@PAUSE 2"},
        {"x {@SHORTDATE} {@INPUT {@", "x {#datetime -f ddddd} {@INPUT {@"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertShorthandBlocks(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

TEST_F(ImportTest, TriggerListPairsAndScripts)
{
    const int n = Read(ReadTriggerList, Lib.File,
                       "first text\n"
                       "sig\n"
                       "Best%bundlebreakregards\n"
                       "paste\n"
                       "::SCR::%c^v\n"
                       "ign\n"
                       "x \xA2Triggers\xA2\n"
                       "after\n");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Tree(Lib.File), (QStringList{"first text = first text", "Best  regards [sig] = Best\r\nregards",
                                           "{#insertclipboard}{#CTRL -chars v} [paste] = {#insertclipboard}{#CTRL -chars v}"}));
}

TEST_F(ImportTest, TriggerScriptKeys)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"^c", "{#CTRL -chars c}"},
        {"^+c", "{#CTRL {#SHIFT -chars c}}"},
        {"!{Tab}", "{#ALT {#TAB}}"},
        {"{Home}x{bs}", "{#HOME}x{#BKSP}"},
        {"a^", "a{#CTRL}"},
        {"%ds %t %|", "{#date} {#time} {#cursor}"},
        {"#r", "{#LWIN -chars r}"},
        {"{Unknown}", "{Unknown}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertTriggerScript(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}
