#include "core/StrParseU.h"
#include "core/XMLConfigFile.h"
#include "FileSizeLimit.h"
#include "QuilletTestPaths.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>

namespace xmlconfigfile_test {

const QString kDesktopHeader = QStringLiteral("<xml>\r<desktop>\r</desktop>\r</xml>");

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class XMLConfigFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("phrdesktop.xml")); }
};

} // namespace xmlconfigfile_test
using namespace xmlconfigfile_test;

TEST_F(XMLConfigFileTest, ToolbarPositionIsWrittenOneElementPerLine)
{
    ASSERT_TRUE(dir.isValid());
    {
        TXMLConfigFile cfg(path(), kDesktopHeader);
        cfg.ForceNodes(QStringLiteral("desktop/file_1/folder_7"));
        cfg.WriteValue(QStringLiteral("desktop/file_1/folder_7"), QStringLiteral("x"), QStringLiteral("120"));
        cfg.UpdateFile();
    }
    const QByteArray text = ReadFileBytes(path());
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n")) << text.constData();
    const QByteArray body = "<xml>\n"
                            "  <desktop>\n"
                            "    <file_1>\n"
                            "      <folder_7>\n"
                            "        <x>120</x>\n"
                            "      </folder_7>\n"
                            "    </file_1>\n"
                            "  </desktop>\n"
                            "</xml>\n";
    EXPECT_TRUE(text.endsWith(body)) << text.constData();

    // Read back by a new object.
    TXMLConfigFile again(path(), kDesktopHeader);
    EXPECT_EQ(again.SelectXPath(QStringLiteral("desktop/file_1/folder_7/x")), QStringLiteral("120"));
    EXPECT_EQ(again.SelectXPath(QStringLiteral("/xml/desktop/file_1/folder_7/x")), QStringLiteral("120"));
    EXPECT_TRUE(again.PathExists(QStringLiteral("desktop/file_1")));
    EXPECT_TRUE(again.PathExists(QString()));
    EXPECT_FALSE(again.PathExists(QStringLiteral("desktop/file_2")));
    EXPECT_FALSE(again.PathExists(QStringLiteral("/other/desktop")));
}

TEST_F(XMLConfigFileTest, WriteValueRules)
{
    TXMLConfigFile cfg(path(), kDesktopHeader);
    cfg.ForceNodes(QStringLiteral("/desktop/file_A/folder_1"));
    const QString folder = QStringLiteral("desktop/file_A/folder_1");
    // Blanks are removed from the name.
    cfg.WriteValue(folder, QStringLiteral("my name"), QStringLiteral("v"));
    EXPECT_EQ(cfg.SelectXPath(folder + QStringLiteral("/myname")), QStringLiteral("v"));
    // An empty value keeps the old text.
    cfg.WriteValue(folder, QStringLiteral("myname"), QString());
    EXPECT_EQ(cfg.SelectXPath(folder + QStringLiteral("/myname")), QStringLiteral("v"));
    // An empty value on a new name only makes the element.
    cfg.WriteValue(folder, QStringLiteral("visible"), QString());
    EXPECT_TRUE(cfg.PathExists(folder + QStringLiteral("/visible")));
    // No element at the path: nothing happens.
    cfg.WriteValue(QStringLiteral("desktop/none"), QStringLiteral("x"), QStringLiteral("1"));
    EXPECT_FALSE(cfg.PathExists(QStringLiteral("desktop/none")));
    // Names that are not plain element names are never created.
    cfg.ForceNodes(QStringLiteral("desktop/bad name/x"));
    cfg.WriteValue(folder, QStringLiteral("a<b"), QStringLiteral("1"));
    cfg.ForceNodes(QStringLiteral("desktop/1abc"));
    EXPECT_EQ(cfg.XML().toString().count(QStringLiteral("bad")), 0);
    EXPECT_EQ(cfg.XML().toString().count(QStringLiteral("1abc")), 0);
    EXPECT_EQ(cfg.SelectXPath(QStringLiteral("desktop/*")), QString());

    // DeleteNode: parent missing does nothing; an existing child goes.
    cfg.DeleteNode(QStringLiteral("desktop/nothere"), QStringLiteral("folder_1"));
    EXPECT_TRUE(cfg.PathExists(folder));
    cfg.DeleteNode(QStringLiteral("desktop/file_A"), QStringLiteral("folder_1"));
    EXPECT_FALSE(cfg.PathExists(folder));
    EXPECT_TRUE(cfg.PathExists(QStringLiteral("desktop/file_A")));
}

TEST_F(XMLConfigFileTest, SectionValuesOfEveryKind)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // "." as decimal mark
    {
        TXMLConfigFile cfg(path(), kDesktopHeader);
        cfg.WriteString(QStringLiteral("Main Window"), QStringLiteral("Caption Text"), QStringLiteral("Hello <&>"));
        cfg.WriteInteger(QStringLiteral("Main Window"), QStringLiteral("Left"), -42);
        cfg.WriteBool(QStringLiteral("Misc"), QStringLiteral("On"), true);
        cfg.WriteBool(QStringLiteral("Misc"), QStringLiteral("Off"), false);
        cfg.WriteString(QStringLiteral("Misc"), QStringLiteral("Yes"), QStringLiteral("yes"));
        cfg.WriteFloat(QStringLiteral("Misc"), QStringLiteral("Ratio"), 1.5);
        cfg.WriteFloat(QStringLiteral("Misc"), QStringLiteral("Small"), 1.25e-20);
        cfg.WriteDateTime(QStringLiteral("Misc"), QStringLiteral("When"),
                          QDateTime(QDate(2024, 3, 1), QTime(18, 0)));
        QBuffer bin;
        bin.setData(QByteArray("\x00\x01\xAB\xFF", 4));
        bin.open(QIODevice::ReadOnly);
        bin.seek(1);
        cfg.WriteBinaryStream(QStringLiteral("Misc"), QStringLiteral("Bytes"), bin);
        EXPECT_TRUE(cfg.WriteXML(QStringLiteral("Misc"), QStringLiteral("Frag"), QStringLiteral("<a k=\"1\"><b>t</b></a>")));
        EXPECT_FALSE(cfg.WriteXML(QStringLiteral("Misc"), QStringLiteral("Broken"), QStringLiteral("<a><b></a>")));
        cfg.UpdateFile();
    }
    TXMLConfigFile cfg(path(), kDesktopHeader);
    EXPECT_EQ(cfg.SelectXPath(QStringLiteral("desktop/MainWindow/CaptionText")), QStringLiteral("Hello <&>"));
    EXPECT_EQ(cfg.ReadString(QStringLiteral("MainWindow"), QStringLiteral("Caption Text"), QString()),
              QStringLiteral("Hello <&>"));
    EXPECT_EQ(cfg.ReadInteger(QStringLiteral("Main Window"), QStringLiteral("Left"), 0), -42);
    EXPECT_TRUE(cfg.ReadBool(QStringLiteral("Misc"), QStringLiteral("On"), false));
    EXPECT_FALSE(cfg.ReadBool(QStringLiteral("Misc"), QStringLiteral("Off"), true));
    EXPECT_TRUE(cfg.ReadBool(QStringLiteral("Misc"), QStringLiteral("Yes"), false));
    EXPECT_TRUE(cfg.ReadBool(QStringLiteral("Misc"), QStringLiteral("Missing"), true));
    // The decimal mark is "," whatever the locale says.
    EXPECT_EQ(cfg.SelectXPath(QStringLiteral("desktop/Misc/Ratio")), QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(cfg.ReadFloat(QStringLiteral("Misc"), QStringLiteral("Ratio"), 0), 1.5);
    EXPECT_DOUBLE_EQ(cfg.ReadFloat(QStringLiteral("Misc"), QStringLiteral("Small"), 0), 1.25e-20);
    EXPECT_EQ(cfg.ReadDateTime(QStringLiteral("Misc"), QStringLiteral("When"), QDateTime()),
              QDateTime(QDate(2024, 3, 1), QTime(18, 0)));
    EXPECT_EQ(cfg.SelectXPath(QStringLiteral("desktop/Misc/When")), QStringLiteral("45352,75"));
    EXPECT_EQ(cfg.SelectXPath(QStringLiteral("desktop/Misc/Bytes")), QStringLiteral("01ABFF"));

    QBuffer out;
    out.setData(QByteArray("zz"));
    out.open(QIODevice::ReadWrite);
    out.seek(1);
    EXPECT_EQ(cfg.ReadBinaryStream(QStringLiteral("Misc"), QStringLiteral("Bytes"), out), 3);
    EXPECT_EQ(out.pos(), 1);
    EXPECT_EQ(out.data(), QByteArray("z\x01\xAB\xFF", 4));

    EXPECT_EQ(cfg.ReadXML(QStringLiteral("Misc"), QStringLiteral("Frag"), QString()),
              QStringLiteral("<Frag><a k=\"1\"><b>t</b></a></Frag>"));
    EXPECT_FALSE(cfg.ValueExists(QStringLiteral("Misc"), QStringLiteral("Broken")));
    EXPECT_TRUE(cfg.ValueExists(QStringLiteral("Misc"), QStringLiteral("Frag")));
    QLocale::setDefault(saved);
}

TEST_F(XMLConfigFileTest, ReadsGiveDefaultsAndNeverCreate)
{
    WriteFile(path(), "<xml><desktop><S><n>abc</n><f>1.5</f><h>0G</h><e></e></S></desktop></xml>");
    TXMLConfigFile cfg(path(), kDesktopHeader);
    const QString before = cfg.XML().toString();
    EXPECT_EQ(cfg.ReadInteger(QStringLiteral("S"), QStringLiteral("n"), 7), 7);
    EXPECT_EQ(cfg.ReadInteger(QStringLiteral("S"), QStringLiteral("none"), 8), 8);
    EXPECT_EQ(cfg.ReadString(QStringLiteral("T"), QStringLiteral("n"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_DOUBLE_EQ(cfg.ReadFloat(QStringLiteral("S"), QStringLiteral("f"), 2.0), 2.0); // "." is not the stored form
    EXPECT_DOUBLE_EQ(cfg.ReadFloat(QStringLiteral("S"), QStringLiteral("n"), 3.0), 3.0);
    EXPECT_EQ(cfg.ReadDateTime(QStringLiteral("S"), QStringLiteral("n"), QDateTime()), QDateTime());
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    EXPECT_EQ(cfg.ReadBinaryStream(QStringLiteral("S"), QStringLiteral("h"), b), 0);
    EXPECT_EQ(cfg.ReadBinaryStream(QStringLiteral("S"), QStringLiteral("e"), b), 0);
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(cfg.ReadXML(QStringLiteral("S"), QStringLiteral("zz"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(cfg.XML().toString(), before);
}

TEST_F(XMLConfigFileTest, DamagedOrMissingFilesStartFromTheHeader)
{
    const struct {
        const char* name;
        QByteArray content;
        bool create;
    } cases[] = {
        {"missing", {}, false},
        {"empty", QByteArray(), true},
        {"damaged", QByteArray("<xml><desktop><file_1>"), true},
        {"binary", QByteArray("\x00\xFF\xFE garbage", 11), true},
        // Five thousand nested elements would be written and freed recursively.
        {"deeply nested", "<xml>" + QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000) + "</xml>",
         true},
    };
    for (const auto& c : cases) {
        const QString p = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xml"));
        if (c.create)
            WriteFile(p, c.content);
        TXMLConfigFile cfg(p, kDesktopHeader);
        EXPECT_EQ(cfg.XML().documentElement().tagName(), QStringLiteral("xml")) << c.name;
        EXPECT_TRUE(cfg.PathExists(QStringLiteral("desktop"))) << c.name;
        cfg.WriteInteger(QStringLiteral("S"), QStringLiteral("v"), 5);
        cfg.UpdateFile();
        TXMLConfigFile again(p, kDesktopHeader);
        EXPECT_EQ(again.ReadInteger(QStringLiteral("S"), QStringLiteral("v"), 0), 5) << c.name;
    }
}

TEST_F(XMLConfigFileTest, ForeignDeclarationIsRewrittenAsUtf8)
{
    WriteFile(path(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xml><desktop/></xml>"));
    TXMLConfigFile cfg(path(), kDesktopHeader);
    cfg.WriteString(QStringLiteral("S"), QStringLiteral("v"), QString::fromUtf8("\xE2\x82\xAC\xC3\xA4"));
    cfg.UpdateFile();
    const QByteArray text = ReadFileBytes(path());
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << text.constData();
    EXPECT_TRUE(text.contains("\xE2\x82\xAC\xC3\xA4"));
    TXMLConfigFile again(path(), kDesktopHeader);
    EXPECT_EQ(again.ReadString(QStringLiteral("S"), QStringLiteral("v"), QString()),
              QString::fromUtf8("\xE2\x82\xAC\xC3\xA4"));
}

TEST_F(XMLConfigFileTest, SavedTextIsTheTextReadBackAndWrittenAgain)
{
    // Each file is read, given one value and saved; the saved text is what reading that
    // text back and writing it again gives: blank values and the blanks between elements
    // are gone, and a second save changes nothing.
    struct Case { const char* What; QByteArray File; QString Value; QByteArray Body; };
    const Case cases[] = {
        {"elements, attributes and awkward text",
         "<xml><desktop><file_1 a=\"1&#10;2\"><toolbar>left</toolbar><pos x=\"1\"/>"
         "<t> x&#xd;y\tz]]&gt;&lt;&amp; </t></file_1></desktop></xml>",
         QStringLiteral("v"),
         "<xml>\n  <desktop>\n    <file_1 a=\"1&#xa;2\">\n      <toolbar>left</toolbar>\n      <pos x=\"1\"/>\n"
         "      <t> x&#xd;y\tz]]&gt;&lt;&amp; </t>\n    </file_1>\n    <S>\n      <v>v</v>\n    </S>\n"
         "  </desktop>\n</xml>\n"},
        {"a blank value",
         "<xml><desktop/></xml>", QStringLiteral(" \t "),
         "<xml>\n  <desktop>\n    <S>\n      <v/>\n    </S>\n  </desktop>\n</xml>\n"},
        {"an empty value",
         "<xml><desktop/></xml>", QString(),
         "<xml>\n  <desktop>\n    <S>\n      <v/>\n    </S>\n  </desktop>\n</xml>\n"},
        {"a comment and CDATA",
         "<xml><desktop><!-- note --><c><![CDATA[a<b]]></c></desktop></xml>", QStringLiteral("v"),
         "<xml>\n  <desktop>\n    <!-- note -->\n    <c><![CDATA[a<b]]></c>\n    <S>\n      <v>v</v>\n    </S>\n"
         "  </desktop>\n</xml>\n"},
    };
    for (const Case& c : cases) {
        WriteFile(path(), c.File);
        {
            TXMLConfigFile cfg(path(), kDesktopHeader);
            cfg.WriteString(QStringLiteral("S"), QStringLiteral("v"), c.Value);
            cfg.UpdateFile();
            // The document in memory is the one saved.
            EXPECT_EQ(cfg.ReadString(QStringLiteral("S"), QStringLiteral("v"), QStringLiteral("none")),
                      c.Value.trimmed()) << c.What;
        }
        const QByteArray text = ReadFileBytes(path());
        EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + c.Body) << c.What;
        TXMLConfigFile again(path(), kDesktopHeader);
        again.UpdateFile();
        EXPECT_EQ(ReadFileBytes(path()), text) << c.What;
    }

    // Text beside elements keeps what the earlier save gave it.
    WriteFile(path(), "<xml><desktop>text<b>x</b>tail</desktop></xml>");
    TXMLConfigFile mixed(path(), kDesktopHeader);
    mixed.UpdateFile();
    TXMLConfigFile mixedAgain(path(), kDesktopHeader);
    EXPECT_EQ(mixedAgain.XML().toString(-1), mixed.XML().toString(-1));
}

TEST_F(XMLConfigFileTest, EachFileIsReadAsIfItWereTheFirst)
{
    // Two damaged files (control characters, a declared encoding the reader does not
    // know): the second reads the same after the first as on its own.
    const QString data = QStringLiteral(QUILLET_TEST_DATA "/core/desktop/");
    const QString first = data + QStringLiteral("damaged_first.xml");
    const QString second = data + QStringLiteral("damaged_second.xml");
    ASSERT_TRUE(QFile::exists(first) && QFile::exists(second));
    const QString alone = TXMLConfigFile(second, kDesktopHeader).XML().toString(-1);
    for (int round = 0; round < 3; ++round) {
        TXMLConfigFile a(first, kDesktopHeader);
        EXPECT_FALSE(a.XML().documentElement().isNull());
        TXMLConfigFile b(second, kDesktopHeader);
        EXPECT_EQ(b.XML().toString(-1), alone) << round;
    }
}

TEST_F(XMLConfigFileTest, FailedWriteRaisesAndKeepsTheOldFile)
{
    {
        TXMLConfigFile cfg(path(), kDesktopHeader);
        cfg.WriteInteger(QStringLiteral("S"), QStringLiteral("v"), 1);
        cfg.UpdateFile();
    }
    const QByteArray before = ReadFileBytes(path());
    TXMLConfigFile cfg(dir.filePath(QStringLiteral("no/such/folder/x.xml")), kDesktopHeader);
    EXPECT_THROW(cfg.UpdateFile(), EVekError);
    EXPECT_EQ(ReadFileBytes(path()), before);

    // A disk that fills up during the write: an error, the old file stays.
    TXMLConfigFile full(path(), kDesktopHeader);
    full.WriteString(QStringLiteral("S"), QStringLiteral("long"), QString(200, u'x'));
    EXPECT_TRUE(test_support::UnderFileSizeLimit(16, [&] {
        EXPECT_THROW(full.UpdateFile(), EVekError);
        return true;
    }));
    EXPECT_EQ(ReadFileBytes(path()), before);
}

TEST(XMLConfigFileDays, DateTimeConversion)
{
    const struct {
        QDateTime when;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2024, 3, 1), QTime(6, 0)), 45352.25},
        {QDateTime(QDate(1899, 12, 29), QTime(0, 0)), -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TXMLConfigFile::DateTimeToDays(c.when), c.days);
        EXPECT_EQ(TXMLConfigFile::DaysToDateTime(c.days), c.when);
    }
    double v = 0;
    EXPECT_TRUE(TXMLConfigFile::ConfigTextToFloat(QStringLiteral("1,5"), v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(TXMLConfigFile::ConfigTextToFloat(QStringLiteral("inf"), v));
    EXPECT_FALSE(TXMLConfigFile::ConfigTextToFloat(QStringLiteral("1.5"), v));
    EXPECT_EQ(TXMLConfigFile::FloatToConfigText(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(TXMLConfigFile::FloatToConfigText(0.1 + 0.2), QStringLiteral("0,3"));
}
