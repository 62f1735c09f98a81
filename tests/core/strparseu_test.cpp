#include "core/StrParseU.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Runs a block with a given default locale and restores the previous one.
class TLocaleGuard {
public:
    explicit TLocaleGuard(const QLocale& l) : fOld(QLocale()) { QLocale::setDefault(l); }
    ~TLocaleGuard() { QLocale::setDefault(fOld); }

private:
    QLocale fOld;
};

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// ------------------------------------------------------------------ numbers

TEST(StrParseNumbers, EitherDecimalMarkUnderEitherLocale)
{
    const double def = -777;
    const struct {
        const char* In;
        double Out;
    } cases[] = {
        {"1,5", 1.5},     {"1.5", 1.5},      {" 2.25 ", 2.25}, {"-3,5e2", -350}, {"+1", 1},
        {".5", 0.5},      {"5.", 5},         {"1E-3", 0.001},  {"x", def},       {"", def},
        {"1.000,5", def}, {"1,5,5", def},    {".", def},       {"1e999", def},   {"-1e999", def},
        {"inf", def},     {"nan", def},      {"1e", def},      {"12abc", def},   {"0x10", def},
    };
    for (const QLocale& loc : {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany)}) {
        TLocaleGuard guard(loc);
        const QString markBefore = QLocale().decimalPoint();
        for (const auto& c : cases) {
            EXPECT_DOUBLE_EQ(StrToFloatAnySepDef(U8(c.In), def), c.Out) << c.In << " in " << loc.name().toStdString();
            EXPECT_DOUBLE_EQ(StrToFloatAnySepZero(U8(c.In)), c.Out == def ? 0.0 : c.Out) << c.In;
        }
        EXPECT_EQ(QLocale().decimalPoint(), markBefore);
    }
}

TEST(StrParseNumbers, StrictConversionRaises)
{
    EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral("2,5")), 2.5);
    EXPECT_THROW(StrToFloatAnySep(QStringLiteral("two")), EConvertError);
    EXPECT_THROW(StrToFloatAnySep(QStringLiteral("1e400")), EConvertError);
}

TEST(StrParseNumbers, IntegersWithDefault)
{
    const struct {
        const char* In;
        qint64 Out;
    } cases[] = {
        {"42", 42},   {" -7 ", -7},          {"+3", 3},     {"$FF", 255},     {"0x10", 16},
        {"", -1},     {"12a", -1},           {"1.5", -1},   {"-", -1},        {"2147483648", -1},
        {"-2147483648", std::numeric_limits<int>::min()},   {"99999999999999999999", -1},
        {"007", 7},   {"0", 0},              {"7 ", 7},     {"\u0661", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToIntDef(U8(c.In), -1), c.Out) << c.In;
    EXPECT_EQ(StrToInt64Def(u"9223372036854775807", 0), std::numeric_limits<qint64>::max());
    EXPECT_EQ(StrToInt64Def(u"-9223372036854775808", 0), std::numeric_limits<qint64>::min());
    EXPECT_EQ(StrToInt64Def(u"9223372036854775808", 0), 0);
    // Around the length up to which plain digits are read without an overflow check.
    EXPECT_EQ(StrToInt64Def(u"999999999999999999", 0), 999999999999999999);
    EXPECT_EQ(StrToInt64Def(u"1000000000000000000", 0), 1000000000000000000);
    EXPECT_EQ(StrToInt64Def(u"99999999999999999999", 5), 5);
}

TEST(StrParseNumbers, BooleanTextsWithDefault)
{
    const struct {
        const char* In;
        bool Default;
        bool Out;
    } cases[] = {
        {"True", false, true}, {" FALSE ", true, false}, {"-1", false, true}, {"0", true, false},
        {"7", false, true},    {"", true, true},         {"", false, false},  {"yes", false, false},
        {"1.0", true, true},   {"0x1", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeStrToBool(U8(c.In), c.Default), c.Out) << c.In << " default " << c.Default;
}

TEST(StrParseNumbers, CompareTextInvariantIgnoresCase)
{
    EXPECT_EQ(CompareTextInvariant(u"abc", u"ABC"), 0);
    EXPECT_EQ(CompareTextInvariant(u"a", u"B"), -1);
    EXPECT_EQ(CompareTextInvariant(u"b", u"A"), 1);
    EXPECT_EQ(CompareTextInvariant(u"Ärger", u"ärger"), 0);
    EXPECT_EQ(CompareTextInvariant(u"", u""), 0);
    EXPECT_EQ(CompareTextInvariant(u"ab", u"abc"), -1);
}

// ------------------------------------------------------------------ splitting

TEST(StrParseSplit, SplitTextKeepsInnerAndLeadingEmptyParts)
{
    const struct {
        const char* Text;
        const char* Sep;
        QStringList Parts;
    } cases[] = {
        {"a||b", "|", {"a", "", "b"}},
        {"a|", "|", {"a"}},
        {"|a", "|", {"", "a"}},
        {"|", "|", {""}},
        {"", "|", {}},
        {"abc", "|", {"abc"}},
        {"aXbxc", "x", {"a", "b", "c"}},
        {"one<>two<>", "<>", {"one", "two"}},
    };
    for (const auto& c : cases) {
        TSplitResult parts{"stale"};
        EXPECT_EQ(SplitText(U8(c.Text), parts, U8(c.Sep)), c.Parts.size()) << c.Text;
        EXPECT_EQ(parts, c.Parts) << c.Text;
    }
    TSplitResult parts;
    EXPECT_THROW(SplitText(QStringLiteral("a|b"), parts, QString()), EConvertError);
}

TEST(StrParseSplit, JoinAndQuotedPieces)
{
    const TSplitResult parts{"", "a", "", "b"};
    EXPECT_EQ(JoinSplitResult(parts, QStringLiteral("|"), 0), QStringLiteral("a||b"));
    EXPECT_EQ(JoinSplitResult(parts, QStringLiteral("|"), 3), QStringLiteral("b"));
    EXPECT_EQ(JoinSplitResult(parts, QStringLiteral("|"), 9), QString());

    TSplitResult q;
    EXPECT_EQ(SplitQuoted(U8(R"("a" "b""c" x "")"), q, u'"'), 3);
    EXPECT_EQ(q, (QStringList{"a", "b\"c", ""}));
    EXPECT_EQ(SplitQuoted(U8(R"(x "open end)"), q, u'"'), 1);
    EXPECT_EQ(q, QStringList{"open end"});
    EXPECT_EQ(SplitQuoted(QStringLiteral("none"), q, u'"'), 0);
}

TEST(StrParseSplit, Counting)
{
    const struct {
        const char* Text;
        const char* Seps;
        int Words;
    } cases[] = {{"a b c", " ", 3}, {"", " ", 0},  {"   ", " ", 0},       {" a ", " ", 1},
                 {"a  b", " ", 2},  {"a,b;c", ",;", 3}, {",a", ",", 1}, {"a,", ",", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CountWords(U8(c.Text), U8(c.Seps)), c.Words) << c.Text;
    EXPECT_EQ(CountNonBlankChars(u"a b c "), 3);
    EXPECT_EQ(CountCharsNotEqual(u"aXaY", u'a'), 2);
}

// ------------------------------------------------------------------ characters

TEST(StrParseChars, CharactersAroundAPosition)
{
    EXPECT_EQ(CharBeforePos(u"abc", 1), QString(QChar(u'\0')));
    EXPECT_EQ(CharBeforePos(u"abc", 1).size(), 1);
    EXPECT_EQ(CharBeforePos(u"abc", 2), QStringLiteral("a"));
    EXPECT_EQ(CharBeforePos(u"abc", 4), QStringLiteral("c"));
    EXPECT_EQ(CharBeforePos(u"abc", 9), QString(QChar(u'\0')));
    EXPECT_EQ(CharAfterPos(u"abc", 1), QStringLiteral("b"));
    EXPECT_EQ(CharAfterPos(u"abc", 3), QString(QChar(u'\0')));
    EXPECT_EQ(CharAfterPos(u"abc", 0), QStringLiteral("a"));
}

TEST(StrParseChars, SmallTextTransforms)
{
    EXPECT_EQ(UTF8EncodeToStr(U8("é€")), QString::fromLatin1("\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(UTF8EncodeToStr(QString()), QString());
    EXPECT_FALSE(HasCasedLetters(QStringLiteral("123 -")));
    EXPECT_TRUE(HasCasedLetters(QStringLiteral("1a")));
    EXPECT_TRUE(HasCasedLetters(U8("ß")));
    const struct {
        const char* In;
        const char* Out;
    } crlf[] = {{"ab\r\n", "ab"}, {"\r\n", ""}, {"\n", "\n"}, {"ab\r\n\r\n", "ab\r\n"}, {"ab\n", "ab\n"}};
    for (const auto& c : crlf)
        EXPECT_EQ(RemoveTrailingCRLF(U8(c.In)), U8(c.Out));
    EXPECT_EQ(CleanControlChars(U8(" \x01" "a\tb\x1f" "c \r\n")), QStringLiteral("a b c"));
    EXPECT_EQ(RemoveChars(QStringLiteral("a-b_c-"), u"-_"), QStringLiteral("abc"));
    const struct {
        const char* In;
        const char* Out;
    } unquote[] = {{"  \"x y\"  ", "x y"}, {"\"", ""}, {"\"\"", ""}, {"\"x", "\"x"}, {"x\"", "x\""}, {" a ", "a"}};
    for (const auto& c : unquote)
        EXPECT_EQ(TrimUnquote(U8(c.In)), U8(c.Out)) << c.In;
    const struct {
        const char* In;
        const char* Out;
    } stars[] = {{"*ab*", "ab"}, {"**", ""}, {"*", ""}, {"a*b", "a*b"}, {"**a**", "*a*"}};
    for (const auto& c : stars)
        EXPECT_EQ(StripAsterisks(U8(c.In)), U8(c.Out)) << c.In;
}

TEST(StrParseChars, MatchWildcard)
{
    const struct {
        const char* Pattern;
        const char* Text;
        bool Match;
    } cases[] = {
        {"*note*", "Notepad", true}, {"*pad", "Notepad", true},  {"*pad", "pad", false},
        {"Note*", "notepad", true},  {"*ab", "abab", true},      {"*ab", "xab", true},
        {"*", "anything", false},    {"**", "anything", false},  {" notepad ", "NOTEPAD", true},
        {"note", "notepad", false},  {"*pad*", "pad", true},     {"*x*", "abc", false},
        {"", "", true},              {"Ed*", "editor - file", true}, {"*FILE", "Editor - file", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(U8(c.Pattern), U8(c.Text)), c.Match) << c.Pattern << " / " << c.Text;
}

// ------------------------------------------------------------------ files, URLs, addresses

TEST(StrParseFiles, ShortenTextMiddle)
{
    EXPECT_EQ(ShortenTextMiddle(QStringLiteral("C:\\Users\\Anna\\Documents\\Phrases\\work.phr"), 32, 8, 6, u"/\\"),
              U8("C:\\Users\\Anna\\…\\work.phr"));
    EXPECT_EQ(ShortenTextMiddle(QStringLiteral("/home/anna/Documents/Quillet/phrases/work.phr"), 32, 8, 6, u"/\\"),
              U8("/home/anna/Documents/…/work.phr"));
    EXPECT_EQ(ShortenTextMiddle(QStringLiteral("short"), 32, 8, 6, u"/"), QStringLiteral("short"));
    EXPECT_THROW(ShortenTextMiddle(QString(40, u'a'), 10, 6, 4, u"/"), EVekError);
    // Never longer than MaxLen, whatever the breaks and minimums.
    const QString texts[] = {QString(40, u'x'), QStringLiteral("a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t"),
                             QStringLiteral("0123456789/0123456789012345678901234567890")};
    for (const QString& t : texts)
        for (int maxLen = 6; maxLen < 40; ++maxLen)
            for (int minLeft = 0; minLeft < maxLen; ++minLeft)
                for (int minRight = 0; minLeft + minRight <= maxLen - 1; ++minRight) {
                    const QString r = ShortenTextMiddle(t, maxLen, minLeft, minRight, u"/\\");
                    ASSERT_LE(r.size(), maxLen) << t.toStdString() << " " << maxLen << " " << minLeft << " " << minRight;
                    ASSERT_TRUE(r.startsWith(t.left(minLeft)));
                    ASSERT_TRUE(r.endsWith(t.right(minRight)));
                    ASSERT_EQ(r.contains(QChar(0x2026)), t.size() > maxLen);
                }
}

TEST(StrParseFiles, ForceFileExt)
{
    const struct {
        const char* Name;
        bool Keep, UseDefault;
        const char* Out;
    } cases[] = {
        {"C:\\a\\notes.txt", false, false, "C:\\a\\notes.phr"},
        {"C:\\a\\", false, false, "C:\\a\\noname.phr"},
        {"/home/u/notes", false, false, "/home/u/notes.phr"},
        {"/x/a.PHR", false, false, "/x/a.PHR"},
        {"/x/a.b.c", false, false, "/x/a.phr"},
        {"/x/.phr", false, false, "/x/noname.phr"},
        {"notes.txt", false, false, ""},
        {"notes.txt", true, false, "notes.txt"},
        {"C:notes", true, false, "C:notes"},
        {"/x/y.txt", false, true, "/x/noname.phr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForceFileExt(U8(c.Name), QStringLiteral("noname"), QStringLiteral("phr"), c.Keep, c.UseDefault), U8(c.Out))
            << c.Name;
    try {
        ForceFileExt(QStringLiteral("C:notes"), QStringLiteral("noname"), QStringLiteral("phr"), false, false);
        FAIL();
    } catch (const EVekError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Wrong file name!"));
    }
}

TEST(StrParseFiles, UrlParts)
{
    EXPECT_EQ(EnsureHttpPrefix(QStringLiteral("http://a")), QStringLiteral("http://a"));
    EXPECT_EQ(EnsureHttpPrefix(QStringLiteral("ftp://a")), QStringLiteral("ftp://a"));
    EXPECT_EQ(EnsureHttpPrefix(QStringLiteral("HTTP://a")), QStringLiteral("http://HTTP://a"));
    EXPECT_EQ(EnsureHttpPrefix(QStringLiteral("www.a.org")), QStringLiteral("http://www.a.org"));
    EXPECT_EQ(StrAfterLastSlash(QStringLiteral("a/b/c.phr")), QStringLiteral("c.phr"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(ExtractUrlDir(QStringLiteral("a/b/c.phr")), QStringLiteral("a/b"));
    EXPECT_EQ(ExtractUrlDir(QStringLiteral("abc")), QString());
    EXPECT_EQ(StripFtpPrefix(QStringLiteral("FTP://host/x")), QStringLiteral("host/x"));
    EXPECT_EQ(StripFtpPrefix(QStringLiteral("host")), QStringLiteral("host"));
}

TEST(StrParseFiles, FTPLocations)
{
    const struct {
        const char* Loc;
        const char *Host, *User, *Password, *Path;
        int Port;
        bool Passive;
        const char* Url;
    } cases[] = {
        {"PASV ftp://U:P@H:2121/dir/f.phr", "H", "U", "P", "dir/f.phr", 2121, true, "ftp://H/dir/f.phr"},
        {"pasv FTP://U:P@H:2121/dir/f.phr", "H", "U", "P", "dir/f.phr", 2121, true, "ftp://H/dir/f.phr"},
        {"H", "H", "anonymous", "", "", 21, false, "ftp://H"},
        {"anna@files.example.org/p.phr", "files.example.org", "anna", "", "p.phr", 21, false,
         "ftp://files.example.org/p.phr"},
        {"h:abc/x", "h", "anonymous", "", "x", 21, false, "ftp://h/x"},
        {"h:70000", "h", "anonymous", "", "", 21, false, "ftp://h"},
        {"u:p:q@h", "h", "u", "p:q", "", 21, false, "ftp://h"},
    };
    for (const auto& c : cases) {
        QString host, user, password, path;
        quint16 port = 0;
        bool passive = !c.Passive;
        ParseFTPLocation(U8(c.Loc), host, user, password, path, port, passive);
        EXPECT_EQ(host, U8(c.Host)) << c.Loc;
        EXPECT_EQ(user, U8(c.User)) << c.Loc;
        EXPECT_EQ(password, U8(c.Password)) << c.Loc;
        EXPECT_EQ(path, U8(c.Path)) << c.Loc;
        EXPECT_EQ(port, c.Port) << c.Loc;
        EXPECT_EQ(passive, c.Passive) << c.Loc;
        EXPECT_EQ(FTPLocationToUrl(U8(c.Loc)), U8(c.Url)) << c.Loc;
    }
}

TEST(StrParseFiles, MailAddresses)
{
    EXPECT_EQ(ExtractMailDomain(QStringLiteral("anna@example.org")), QStringLiteral("example.org"));
    EXPECT_EQ(ExtractMailDomain(QStringLiteral("example.org")), QStringLiteral("example.org"));
    EXPECT_EQ(NormalizeMailAddress(QStringLiteral("anna (at) example (dot) com")), QStringLiteral("anna@example.com"));
    EXPECT_EQ(NormalizeMailAddress(QStringLiteral("anna[AT]example{Dot}org")), QStringLiteral("anna@example.org"));
    EXPECT_EQ(NormalizeMailAddress(QStringLiteral("plain@x.y")), QStringLiteral("plain@x.y"));
}

// ------------------------------------------------------------------ application lists

TEST(StrParseAppLists, ParseAndWriteBack)
{
    TAppList list;
    ParseAppList(U8(R"(winword.exe "Doc*" "A ""q"""|notepad.exe|firefox-esr "*Mozilla"|WINWORD.EXE "other"|"Title only"| )"),
                 list);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].Name, QStringLiteral("winword.exe"));
    EXPECT_EQ(list[0].Titles, (QStringList{"Doc*", "A \"q\""}));
    EXPECT_EQ(list[1].Name, QStringLiteral("notepad.exe"));
    EXPECT_TRUE(list[1].Titles.isEmpty());
    EXPECT_EQ(list[2].Name, QStringLiteral("firefox-esr"));
    EXPECT_EQ(list[2].Titles, QStringList{"*Mozilla"});
    EXPECT_EQ(list[3].Name, QString());
    EXPECT_EQ(list[3].Titles, QStringList{"Title only"});
    EXPECT_EQ(IndexOfApp(list, QStringLiteral("NOTEPAD.EXE")), 1);

    const QString text = AppListToText(list);
    EXPECT_EQ(text, U8(R"(winword.exe "Doc*" "A ""q"""|notepad.exe|firefox-esr "*Mozilla"| "Title only")"));
    TAppList again;
    ParseAppList(text, again);
    ASSERT_EQ(again.size(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        EXPECT_EQ(again[i].Name, list[i].Name);
        EXPECT_EQ(again[i].Titles, list[i].Titles);
    }
    EXPECT_EQ(QuoteTitleList({}), QString());
    EXPECT_EQ(QuoteTitleList({"a", "b"}), QStringLiteral(" \"a\" \"b\""));
    ClearAppList(list);
    EXPECT_TRUE(list.isEmpty());
}

// ------------------------------------------------------------------ macro-text scanning

TEST(StrParseMacroText, UnescapedPositions)
{
    const QString esc = QStringLiteral("\\\\\\");  // the three-backslash escape
    EXPECT_EQ(PosUnescaped(QStringLiteral("{#"), QStringLiteral("a{#b")), 2);
    EXPECT_EQ(PosUnescaped(QStringLiteral("}"), esc + QStringLiteral("}x}")), 6);
    EXPECT_EQ(PosUnescaped(QStringLiteral("}"), QStringLiteral("\\\\}")), 3);  // two backslashes do not escape
    EXPECT_EQ(PosUnescaped(QStringLiteral("ab"), QStringLiteral("xAB")), 2);
    EXPECT_EQ(PosUnescaped(QString(), QStringLiteral("abc")), 0);
    EXPECT_EQ(PosUnescapedEx(QStringLiteral("abcabc"), QStringLiteral("c"), 1, 2), 0);
    EXPECT_EQ(PosUnescapedEx(QStringLiteral("abcabc"), QStringLiteral("c"), 1, 3), 3);
    EXPECT_EQ(PosUnescapedEx(QStringLiteral("abcabc"), QStringLiteral("c"), 4, 99), 6);
    EXPECT_EQ(PosUnescapedEx(QStringLiteral("abc"), QStringLiteral("c"), 0, 3), 0);
    EXPECT_EQ(PosUnescapedEx(QStringLiteral("abc"), QStringLiteral("c"), 3, 2), 0);
    EXPECT_EQ(PosUnescapedFrom(QStringLiteral("a"), QStringLiteral("abca"), 2), 4);
    EXPECT_EQ(LastPosText(QStringLiteral("abcABC"), QStringLiteral("bc")), 5);
    EXPECT_EQ(LastPosText(QStringLiteral("a"), QString()), 0);
    EXPECT_EQ(LastPosText(QStringLiteral("a"), QStringLiteral("ab")), 0);
}

TEST(StrParseMacroText, MatchingCloseAndQuotes)
{
    const QString esc = QStringLiteral("\\\\\\");
    const struct {
        QString Text;
        int Start;
        int Close;
    } cases[] = {
        {QStringLiteral("{#a {#b} c}"), 1, 11},
        {QStringLiteral("{#a {#b} c}"), 5, 8},
        {QStringLiteral("{#a ") + esc + QStringLiteral("} b}"), 1, 11},
        {QStringLiteral("{#a {#b} c"), 1, 0},
        {QStringLiteral("{a{b}{c}}x}"), 1, 9},
        {QStringLiteral("{x}"), 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindMatchingClose(c.Text, c.Start, QStringLiteral("{"), QStringLiteral("}")), c.Close)
            << c.Text.toStdString();
    EXPECT_EQ(FindClosingQuote(U8(R"("a""b" x)"), 2, u'"'), 6);
    EXPECT_EQ(FindClosingQuote(U8(R"("ab)"), 2, u'"'), 0);
    EXPECT_EQ(FindClosingQuote(U8(R"("ab")"), 2, u'"'), 4);
    EXPECT_EQ(FindClosingQuote(U8(R"("a""")"), 2, u'"'), 5);
}

TEST(StrParseMacroText, InsertMacrosMarkersAndWordStarts)
{
    EXPECT_EQ(FindInsertMacro(QStringLiteral("x {#insert Foo} {#insert foobar}"), QStringLiteral("foo")), 3);
    EXPECT_EQ(FindInsertMacro(QStringLiteral("{#insert foobar}{#INSERT foo -x}"), QStringLiteral("foo")), 17);
    EXPECT_EQ(FindInsertMacro(QStringLiteral("{#insert foo"), QStringLiteral("foo")), 0);
    EXPECT_EQ(StripNestedMarkers(QStringLiteral("a{b}c}d"), QStringLiteral("{"), QStringLiteral("}")),
              QStringLiteral("abc}d"));
    EXPECT_EQ(StripNestedMarkers(QStringLiteral("{{x}}y}"), QStringLiteral("{"), QStringLiteral("}")),
              QStringLiteral("xy}"));
    EXPECT_EQ(StripNestedMarkers(QStringLiteral("<b>bold</b>"), QStringLiteral("<b>"), QStringLiteral("</b>")),
              QStringLiteral("bold"));
    const struct {
        const char* Text;
        int Pos, Start;
    } words[] = {{"hello world", 9, 6}, {"hello", 3, 0}, {"hello world", 6, 0},
                 {"  ", 2, 1},          {"abc", 0, 0},   {"abc", 99, 99}, {"a, b", 4, 3}};
    for (const auto& w : words)
        EXPECT_EQ(FindWordStart(U8(w.Text), w.Pos, u" ,"), w.Start) << w.Text << " @" << w.Pos;
}

TEST(StrParseAnsi, WindowsCodePage)
{
    EXPECT_EQ(AnsiToString(QByteArray("\x80\xFC\x41\x9F\x81")), U8("€üAŸ\u0081"));
    EXPECT_EQ(StringToAnsi(U8("€üAŸ✓")), QByteArray("\x80\xFC\x41\x9F?"));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(StringToAnsi(AnsiToString(all)), all);
}

// Numbers of the form dates take in documents ("46370,1243773264") read to the very same
// double as the general reading gives, for every length of the integer and fraction part.
TEST(StrParseNumbers, DecimalNumbersReadToTheCorrectlyRoundedDouble)
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        const int whole = int(random() % 10), fraction = int(random() % 12);
        std::string ascii = random() % 5 == 0 ? "-" : "";
        for (int k = 0; k < whole; ++k)
            ascii += char('0' + random() % 10);
        if (fraction > 0 || whole == 0)
            ascii += '.';
        for (int k = 0; k < fraction || (whole == 0 && k == 0); ++k)
            ascii += char('0' + random() % 10);
        const double expected = std::strtod(ascii.c_str(), nullptr);
        QString text = QString::fromStdString(ascii);
        text.replace(u'.', u',');
        double value = 0;
        ASSERT_TRUE(TryStrToFloatSep(text, u',', value)) << ascii;
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << ascii << " " << value << " " << expected;
    }
}
