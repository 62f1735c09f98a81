#include "core/FTLanguage.h"
#include "core/VekDialogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include "QuilletTestPaths.h"

namespace {

const QString kData = QStringLiteral(QUILLET_TEST_DATA "/lang/");

// Collects the translator's reports instead of showing them.
struct ReportCatcher {
    QStringList reports;
    ReportCatcher()
    {
        TFTLanguage::SetErrorHandler([this](const QString& s) { reports << s; });
    }
    ~ReportCatcher() { TFTLanguage::SetErrorHandler({}); }
};

struct AppNameGuard {
    explicit AppNameGuard(const QString& name) : saved(TFTLanguage::AppName()) { TFTLanguage::SetAppName(name); }
    ~AppNameGuard() { TFTLanguage::SetAppName(saved); }
    QString saved;
};

QString WriteLanguageFile(QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

struct GenResult {
    int exitCode = -1;
    QString errors;
};

GenResult RunGenerator(const QString& output, const QStringList& sources)
{
    QProcess p;
    p.start(QStringLiteral(QUILLET_BINARY_DIR "/lang/quillet_langgen"), QStringList{output} + sources);
    GenResult r;
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(Language, LookupsByNumberInTwoLanguages)
{
    ReportCatcher catcher;
    TFTLanguage lang(kData + QStringLiteral("two_languages.lng"));
    ASSERT_TRUE(lang.IsLoaded());
    EXPECT_TRUE(catcher.reports.isEmpty());
    EXPECT_EQ(lang.LangStr(), QStringLiteral("English|100:9;Deutsch|3000:7;"));
    ASSERT_EQ(lang.LanguageCount(), 2);
    EXPECT_EQ(lang.LanguageById(0), QStringLiteral("English"));
    EXPECT_EQ(lang.LanguageById(1), QStringLiteral("Deutsch"));
    EXPECT_EQ(lang.LanguageById(2), QString());
    EXPECT_EQ(lang.LanguageById(-1), QString());
    EXPECT_EQ(lang.IndexOfLangID(7), 1);
    EXPECT_EQ(lang.IndexOfLangID(12), -1);

    // The first language is current after loading.
    EXPECT_EQ(lang.CurrentLanguage(), 0);
    EXPECT_EQ(lang.CurLanguageName(), QStringLiteral("English"));
    EXPECT_EQ(lang.GetCurLanguageIDStr(), QStringLiteral("09"));
    EXPECT_EQ(lang.TranslateStr(5), QStringLiteral("Five"));

    // Text 5 of language 1 is string 3005.
    lang.SetCurrentLanguage(1);
    EXPECT_EQ(lang.TranslateStr(5), QString::fromUtf8("F\xC3\xBCnf"));
    EXPECT_EQ(lang.GetCurLanguageID(), 7);
    EXPECT_EQ(lang.GetCurLanguageIDStr(), QStringLiteral("07"));
    EXPECT_EQ(lang.CurLanguageName(), QStringLiteral("Deutsch"));

    // Invalid indexes are ignored.
    lang.SetCurrentLanguage(2);
    lang.SetCurrentLanguage(-1);
    EXPECT_EQ(lang.CurrentLanguage(), 1);

    // Missing texts and negative numbers.
    EXPECT_EQ(lang.TranslateStr(51), QString());
    EXPECT_EQ(lang.TranslateStr(-1), QString());
    EXPECT_EQ(lang.GetCaption(51, QStringLiteral("old")), QStringLiteral("old"));
    EXPECT_EQ(lang.GetCaption(-3, QStringLiteral("old")), QString());
    EXPECT_EQ(lang.GetCaption(50, QStringLiteral("old")), QStringLiteral("Auswahl"));
}

TEST(Language, MarkersCaptionsAndHints)
{
    AppNameGuard name(QStringLiteral("Quillet"));
    TFTLanguage lang(kData + QStringLiteral("two_languages.lng"));
    const struct {
        int id;
        const char* translated; // TranslateStr
        const char* caption;    // GetCaption
        const char* clean;      // CleanText
        const char* hint;       // HintOf
    } cases[] = {
        {72, "A\rB and A#13B", "A\rB and A#13B", "A\rB and A#13B", ""},
        {73, "Quillet and %APPNAME% and Quillet", "Quillet and %APPNAME% and Quillet",
         "Quillet and %APPNAME% and Quillet", ""},
        {70, "&Open{HINT}42", "&Open", "Open", "Open the file"},
        {71, "Fish && Chips", "Fish && Chips", "Fish & Chips", ""},
        {50, "Choices{HINT}60", "Choices", "Choices", "Pick one\rof three"},
        {5, "Five", "Five", "Five", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lang.TranslateStr(c.id), QString::fromUtf8(c.translated)) << c.id;
        EXPECT_EQ(lang.GetCaption(c.id, QStringLiteral("x")), QString::fromUtf8(c.caption)) << c.id;
        EXPECT_EQ(lang.CleanText(c.id), QString::fromUtf8(c.clean)) << c.id;
        EXPECT_EQ(lang.HintOf(c.id), QString::fromUtf8(c.hint)) << c.id;
    }
    const struct {
        const char* in;
        const char* out;
    } accel[] = {{"&&&x", "&x"}, {"a&", "a"}, {"&", ""}, {"&&", "&"}, {"No marks", "No marks"}};
    for (const auto& c : accel)
        EXPECT_EQ(TFTLanguage::RemoveAccelerators(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(TFTLanguage::ReplaceLineBreaks(QStringLiteral("#13#13##13#1")), QStringLiteral("\r\r#13#1"));
}

TEST(Language, GarbledLanguageLists)
{
    const struct {
        const char* list;
        int count;
        bool current;      // a language is current after loading
        int reports;       // "Error reading languages." reports
        int firstNumber;   // first string number of language 0
        int langId;        // language number of language 0
    } cases[] = {
        {"", 0, false, 0, 0, 0},
        {"English", 0, false, 0, 0, 0},            // no "|": no language although the text is not empty
        {"English|100:9", 0, false, 0, 0, 0},      // no ";"
        {"English|x:9;", 1, true, 1, 0, 9},        // the first number is no number: kept as 0
        {"English|100:zz;", 1, true, 0, 100, 9},   // the language number is no number: 9
        {"English:100|9;", 1, true, 1, 0, 9},      // ":" before "|"
        {"A|100:9;B|200:7;junk", 2, true, 0, 100, 9},
        {"English|2147483647:9;", 1, true, 0, 2147483647, 9}, // first number + text number beyond int
    };
    for (const auto& c : cases) {
        ReportCatcher catcher;
        QTemporaryDir dir;
        const QByteArray content = QByteArray("0\t") + c.list + "\n100\tzero\n105\tfive\n";
        TFTLanguage lang(WriteLanguageFile(dir, QStringLiteral("l.lng"), content));
        EXPECT_EQ(lang.LanguageCount(), c.count) << c.list;
        EXPECT_EQ(lang.HasCurrentLanguage(), c.current) << c.list;
        EXPECT_EQ(catcher.reports.count(QString::fromLatin1(TFTLanguage::MsgLanguagesError)), c.reports) << c.list;
        if (!c.current) {
            EXPECT_EQ(lang.TranslateStr(5), QString()) << c.list;
            EXPECT_EQ(lang.GetCaption(5, QStringLiteral("keep")), QString()) << c.list;
            EXPECT_EQ(lang.GetCurLanguageID(), 9);
            EXPECT_EQ(lang.GetCurLanguageIDStr(), QStringLiteral("09"));
            continue;
        }
        EXPECT_EQ(lang.GetCurLanguageID(), c.langId) << c.list;
        EXPECT_EQ(lang.TranslateStr(5), c.firstNumber == 100 ? QStringLiteral("five") : QString()) << c.list;
    }
    // A hint number beyond the number range names no hint.
    QTemporaryDir dir;
    TFTLanguage lang(WriteLanguageFile(dir, QStringLiteral("h.lng"), "0\tE|100:9;\n105\t&Open{HINT}2147483647\n"));
    EXPECT_EQ(lang.GetCaption(5, QString()), QStringLiteral("&Open"));
    EXPECT_EQ(lang.HintOf(5), QString());
}

TEST(Language, MissingFileAndOddLines)
{
    {
        ReportCatcher catcher;
        TFTLanguage lang(QStringLiteral("/nonexistent/phrlang.lng"));
        EXPECT_FALSE(lang.IsLoaded());
        EXPECT_EQ(catcher.reports, QStringList{QStringLiteral("Source Dll not Found!")});
        EXPECT_EQ(lang.LanguageCount(), 0);
        EXPECT_EQ(lang.TranslateStr(1), QString());
        EXPECT_EQ(lang.CleanText(1), QString());
    }
    {
        // No file named: nothing is reported and no language is current.
        ReportCatcher catcher;
        TFTLanguage lang;
        EXPECT_TRUE(catcher.reports.isEmpty());
        EXPECT_FALSE(lang.HasCurrentLanguage());
    }
    {
        // A byte-order mark, CR LF ends, lines without a tab or number, repeated numbers
        // (the first wins), a directory instead of a file.
        ReportCatcher catcher;
        QTemporaryDir dir;
        const QByteArray content = "\xEF\xBB\xBF" "0\tE|10:9;\r\n"
                                   "11\tone\r\n"
                                   "no tab\n"
                                   "x12\tbad\n"
                                   "12\ttwelve\n"
                                   "12\tagain\n"
                                   "\t13\n"
                                   "13\ttab\tinside";
        TFTLanguage lang(WriteLanguageFile(dir, QStringLiteral("l.lng"), content));
        EXPECT_TRUE(catcher.reports.isEmpty());
        EXPECT_EQ(lang.LanguageCount(), 1);
        EXPECT_EQ(lang.TranslateStr(1), QStringLiteral("one"));
        EXPECT_EQ(lang.TranslateStr(2), QStringLiteral("twelve"));
        EXPECT_EQ(lang.TranslateStr(3), QStringLiteral("tab\tinside"));
        lang.SetSource(dir.path());
        EXPECT_FALSE(catcher.reports.isEmpty());
        EXPECT_FALSE(lang.IsLoaded());
    }
}

TEST(Language, OverLongTextsAreCut)
{
    QTemporaryDir dir;
    const QByteArray longText(2000, 'x');
    QByteArray surrogateText(1023, 'y');
    surrogateText += "\xF0\x9F\x98\x80"; // a character of two code units at 1024..1025
    surrogateText += "zz";
    const QByteArray content = "0\tE|0:9;\n1\t" + longText + "\n2\t" + surrogateText + "\n3\t"
        + QByteArray(1024, 'w') + "\n";
    TFTLanguage lang(WriteLanguageFile(dir, QStringLiteral("l.lng"), content));
    EXPECT_EQ(lang.TranslateStr(1), QString(1024, u'x'));
    EXPECT_EQ(lang.TranslateStr(2), QString(1023, u'y')); // never half a character
    EXPECT_EQ(lang.TranslateStr(3).size(), 1024);
}

TEST(Language, UserLocalePicksTheLanguage)
{
    TFTLanguage lang(kData + QStringLiteral("two_languages.lng"));
    EXPECT_EQ(lang.UserLanguageIndex(QLocale(QLocale::German, QLocale::Austria)), 1);
    EXPECT_EQ(lang.UserLanguageIndex(QLocale(QLocale::English, QLocale::UnitedKingdom)), 0);
    EXPECT_EQ(lang.UserLanguageIndex(QLocale(QLocale::French, QLocale::France)), 0); // not in the file: first
    EXPECT_EQ(lang.UserLanguageIndex(QLocale::c()), 0);
    TFTLanguage none;
    EXPECT_EQ(none.UserLanguageIndex(QLocale(QLocale::German)), -1);
    EXPECT_EQ(PrimaryLanguageId(QLocale::German), 7);
    EXPECT_EQ(PrimaryLanguageId(QLocale::English), 9);
    EXPECT_EQ(PrimaryLanguageId(QLocale::Esperanto), 0);
}

TEST(LanguageGenerator, BuildsTheFileFromSources)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("phrlang.lng"));
    const GenResult r = RunGenerator(out, {kData + QStringLiteral("source_en.txt"), kData + QStringLiteral("source_de.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0\tEnglish|10000:9;Deutsch|20000:7;\n"
                                      "10001\tOne\n10002\tTwo\n"
                                      "20001\tEins\n20002\tZwei\n"));
    TFTLanguage lang(out);
    lang.SetCurrentLanguage(lang.IndexOfLangID(7));
    EXPECT_EQ(lang.TranslateStr(2), QStringLiteral("Zwei"));
}

TEST(LanguageGenerator, RefusesDuplicatesAndMalformedLines)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("phrlang.lng"));
    const GenResult dup = RunGenerator(out, {kData + QStringLiteral("source_en.txt"), kData + QStringLiteral("duplicate_source.txt")});
    EXPECT_EQ(dup.exitCode, 1);
    EXPECT_TRUE(dup.errors.contains(QStringLiteral("duplicate_source.txt:7: error: duplicate text number 12 (first given on line 5)")))
        << dup.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out)); // no half-made file

    const GenResult bad = RunGenerator(out, {kData + QStringLiteral("malformed_source.txt")});
    EXPECT_EQ(bad.exitCode, 1);
    for (const char* expected : {":3: error: expected <number><TAB><text>", ":4: error: text number 0 is outside",
                                 ":5: error: text number 10000 is outside", ":6: error: 'x1' is not a text number"})
        EXPECT_TRUE(bad.errors.contains(QString::fromLatin1(expected))) << expected << "\n" << bad.errors.toStdString();

    const GenResult missing = RunGenerator(out, {dir.filePath(QStringLiteral("none.txt"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(LanguageFile, TheBuiltEnglishFileHasTheTextsOfTheDialogsAndDefaultNames)
{
    ReportCatcher catcher;
    TFTLanguage lang(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    ASSERT_TRUE(lang.IsLoaded()) << "phrlang.lng is made by the quillet_lang target";
    EXPECT_TRUE(catcher.reports.isEmpty());
    ASSERT_GE(lang.IndexOfLangID(9), 0);
    lang.SetCurrentLanguage(lang.IndexOfLangID(9));
    EXPECT_EQ(lang.CurLanguageName(), QStringLiteral("English"));
    QList<int> numbers = {82, 831};
    for (int row = 1; row <= VekMsgRowCount; ++row) {
        const TVekMsgRow* r = VekMsgRow(row);
        ASSERT_NE(r, nullptr);
        numbers << r->Caption << r->CheckBox;
        if (r->Message != 1)
            numbers << r->Message;
    }
    for (int i = 810; i <= 816; ++i)
        numbers << i;
    // Default names of new items by kind, view mode and file type, and of the automatic lists.
    numbers << 999 << 1001 << 1002 << 1005 << 1006 << 1017 << 330 << 332 << 333 << 334;
    for (int i = 2976; i <= 2981; ++i)
        numbers << i;
    for (int n : numbers)
        EXPECT_FALSE(lang.TranslateStr(n).isEmpty()) << "no English text " << n;
}
