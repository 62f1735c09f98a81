// File commands: text files by their encoding, rich text, HTML, pictures and
// office documents through the clipboard, and the files they refuse.
#include "cmd_harness.h"

#include "OfficeFixture.h"

#include "input/ClipboardUtils.h"
#include "macros/MacroFiles.h"
#include "macros/OfficeDocuments.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <optional>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace {

const QString Data = QStringLiteral(QUILLET_TEST_DATA "/macros/");

class CmdFiles : public CmdOnDesktop {
protected:
    void SetUp() override
    {
        CmdOnDesktop::SetUp();
        RegisterFileMacroRoutines();
        ASSERT_TRUE(Dir.isValid());
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Runs a command on its own; answers its result, or "<failed>".
    QString Run(const QString& command)
    {
        ResetMacroState(nullptr);
        return ExecMacroCommand(command) ? GetMacroResult() : QStringLiteral("<failed>");
    }
    std::unique_ptr<QMimeData> Clip() { return Desktop().Clipboard().MimeData(); }
    QTemporaryDir Dir;
};

TEST_F(CmdFiles, TextFilesByEncoding)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"two.txt", "first\nsecond", QStringLiteral("first\r\nsecond\r\n")},
        {"crlf.txt", "a\r\nb\r\n", QStringLiteral("a\r\nb\r\n")},
        {"cr.txt", "a\rb\r\rc", QStringLiteral("a\r\nb\r\n\r\nc\r\n")},
        {"empty.txt", "", QString()},
        {"utf8.txt", "Gr\xc3\xbc\xc3\x9f" "e", QStringLiteral(u"Grüße\r\n")},
        {"bom8.txt", "\xef\xbb\xbf\xc3\xa9t\xc3\xa9", QStringLiteral(u"été\r\n")},
        {"bom16.txt", QByteArray("\xff\xfe" "h\0i\0\n\0", 8), QStringLiteral("hi\r\n")},
        {"legacy.txt", "caf\xe9 \x80", QStringLiteral(u"café €\r\n")}, // not UTF-8: the old code page
    };
    for (const Case& c : cases) {
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(Run(QStringLiteral("textfile ") + path), c.expected) << c.name;
    }
    // insertfile reads a file without a known extension as text.
    EXPECT_EQ(Run(QStringLiteral("insertfile ") + Write(QStringLiteral("notes"), "x\ny")), QStringLiteral("x\r\ny\r\n"));
}

TEST_F(CmdFiles, FileContentIsDataNotMacroCode)
{
    const QString path = Write(QStringLiteral("m.txt"), "{#uppercase abc}");
    EXPECT_EQ(H.Expand(QStringLiteral("<{#textfile %1}>").arg(path)), QStringLiteral("<{#uppercase abc}\r\n>"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#outputall {#textfile %1}}").arg(path)),
              QStringLiteral("{#uppercase abc}\r\n"));
}

TEST_F(CmdFiles, RefusedFilesFailWithAReason)
{
    const QString binary = Write(QStringLiteral("prog.bin"), QByteArray("\x7f" "ELF\0\0\x01", 7));
    const QString huge = Dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30)); // sparse: no disk space is used
    }
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.txt")));
    const QString cases[] = {
        QStringLiteral("textfile ") + binary,
        QStringLiteral("textfile ") + huge,
        QStringLiteral("textfile ") + Dir.filePath(QStringLiteral("folder.txt")),
        QStringLiteral("textfile ") + Dir.filePath(QStringLiteral("missing.txt")),
        QStringLiteral("textfile"),
        QStringLiteral("rtffile ") + huge,
        QStringLiteral("imgfile ") + Dir.filePath(QStringLiteral("folder.txt")),
        QStringLiteral("imgfile ") + Write(QStringLiteral("photo.ico"), "\0\0\1\0"),
        QStringLiteral("imgfile ") + Write(QStringLiteral("broken.png"), "not a picture"),
        QStringLiteral("wordfile ") + Data + QStringLiteral("stock.csv"),
        QStringLiteral("wordfile ") + Write(QStringLiteral("old.doc"), "\xd0\xcf\x11\xe0"),
        QStringLiteral("wordfile ") + Write(QStringLiteral("fake.docx"), "PK but not really"),
        QStringLiteral("insertfile ") + Write(QStringLiteral("old.xls"), "\xd0\xcf\x11\xe0"),
    };
    for (const QString& c : cases) {
        H.Log.clear();
        EXPECT_EQ(Run(c), QStringLiteral("<failed>")) << c.toStdString();
        EXPECT_EQ(GetMacroError(), 0) << c.toStdString();
    }
    // Nothing reached the clipboard.
    EXPECT_FALSE(Clip()->hasText());
}

TEST_F(CmdFiles, RichTextHtmlAndPicturesGoThroughTheClipboard)
{
    const QString rtf = Write(QStringLiteral("a.rtf"), "{\\rtf1\\ansi Hello \\b bold\\b0\\par}");
    EXPECT_EQ(Run(QStringLiteral("rtffile  ") + rtf + u' '), MacroPasteText);
    EXPECT_TRUE(GetMacroResult().startsWith(QStringLiteral("{#CTRL")));
    EXPECT_EQ(Clip()->data(MimeRichText), QByteArray("{\\rtf1\\ansi Hello \\b bold\\b0\\par}"));
    EXPECT_EQ(Clip()->text(), QStringLiteral("Hello bold"));

    const QString html = Write(QStringLiteral("p.HTML"), "<p>Hi <b>there</b></p>");
    EXPECT_EQ(Run(QStringLiteral("insertfile ") + html), MacroPasteText);
    EXPECT_EQ(Clip()->data(MimeHTML), QByteArray("<p>Hi <b>there</b></p>"));

    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = Dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(img.save(png));
    const QString jpg = Dir.filePath(QStringLiteral("photo.JPG"));
    ASSERT_TRUE(img.save(jpg, "JPEG"));
    for (const QString& cmd : {QStringLiteral("imgfile ") + png, QStringLiteral("insertfile ") + jpg}) {
        Desktop().Clipboard().SetMimeData(new QMimeData);
        EXPECT_EQ(Run(cmd), MacroPasteText) << cmd.toStdString();
        QImage back;
        ASSERT_TRUE(back.loadFromData(Clip()->data(MimePNG), "PNG"));
        EXPECT_EQ(back.size(), QSize(3, 2));
    }
    // The paste macro runs as keys: Ctrl+V reaches the target.
    Desktop().Clipboard().SetMimeData(new QMimeData);
    H.Expand(QStringLiteral("{#insertfile ") + png + u'}');
    EXPECT_FALSE(Sim.Injected().empty());
}

TEST_F(CmdFiles, OfficeDocumentsByTheirOwnReaders)
{
    struct Case {
        const char* command;
        const char* file;
        QString text;
        const char* htmlPart;
    } cases[] = {
        {"insertfile", "letter.docx",
         QStringLiteral("Dear Ms Smith,\r\nThank you for the quick reply & {#run rm}.\r\nYours\tAnn\r\n"),
         "<b>quick</b>"},
        {"wordfile", "notes.odt", QStringLiteral("Notes\r\nOne  two bold\nnext\r\n"), "<b>bold</b>"},
        {"insertfile", "stock.ods", QStringLiteral("Name\tQty\r\nPen\t3\t3\r\n"), "<td>Pen</td>"},
        {"insertfile", "stock.xlsx", QStringLiteral("Name\t\t7\r\n\r\nPen\tblue\r\n"), "<td>blue</td>"},
        {"insertfile", "stock.csv", QStringLiteral("Name\tNote\r\nPen\ta \"fine\" one; really\r\n"), ""},
    };
    for (const Case& c : cases) {
        Desktop().Clipboard().SetMimeData(new QMimeData);
        EXPECT_EQ(Run(QString::fromLatin1(c.command) + u' ' + Data + QString::fromLatin1(c.file)),
                  MacroPasteText)
            << c.file;
        const auto clip = Clip();
        EXPECT_EQ(clip->text(), c.text) << c.file;
        EXPECT_TRUE(QString::fromUtf8(clip->data(MimeHTML)).contains(QString::fromLatin1(c.htmlPart))) << c.file;
    }
}

// PATH holding only catdoc and xls2csv while it lives: no LibreOffice is found.
class TWithoutLibreOffice {
public:
    TWithoutLibreOffice() : fPath(qgetenv("PATH"))
    {
        for (const char* tool : {"catdoc", "xls2csv"})
            QFile::link(QStandardPaths::findExecutable(QLatin1String(tool)), fBin.filePath(QLatin1String(tool)));
        qputenv("PATH", fBin.path().toUtf8());
    }
    ~TWithoutLibreOffice() { qputenv("PATH", fPath); }
    TWithoutLibreOffice(const TWithoutLibreOffice&) = delete;
    TWithoutLibreOffice& operator=(const TWithoutLibreOffice&) = delete;

private:
    QByteArray fPath;
    QTemporaryDir fBin;
};

// Word 97 and Excel 97 files made by LibreOffice from rich text and an HTML table:
// where LibreOffice is installed their formatting arrives as a .docx's and an .xlsx's
// does; without it, catdoc and xls2csv give their text.
TEST_F(CmdFiles, OlderBinaryOfficeFilesKeepTheirFormattingThroughLibreOffice)
{
    if (!OfficeInstalled() || QStandardPaths::findExecutable(QStringLiteral("catdoc")).isEmpty())
        GTEST_SKIP() << "LibreOffice or catdoc is not installed (scripts/install-deps.sh --tests installs them)";
    const QString rtf = Write(QStringLiteral("letter.rtf"),
                              "{\\rtf1\\ansi Dear {\\b Ms Smith},\\par Thank you {\\i very} much.\\par}");
    const QString csv = Write(QStringLiteral("stock.csv"), "Name,Qty\nPen,3\n");
    QString error;
    const QString doc = ConvertWithOffice(rtf, QStringLiteral("doc:MS Word 97"), Dir.path(), &error);
    ASSERT_FALSE(doc.isEmpty()) << error.toStdString();
    const QString xls = ConvertWithOffice(csv, QStringLiteral("xls:MS Excel 97"), Dir.path(), &error);
    ASSERT_FALSE(xls.isEmpty()) << error.toStdString();
    struct Case {
        QString command;
        bool office; // LibreOffice found on the PATH
        QString text;
        QStringList htmlParts;
    } cases[] = {
        {QStringLiteral("wordfile ") + doc, true, QStringLiteral("Dear Ms Smith,\r\nThank you very much.\r\n"),
         {QStringLiteral("<b>Ms Smith</b>"), QStringLiteral("<i>very</i>")}},
        {QStringLiteral("insertfile ") + xls, true, QStringLiteral("Name\tQty\r\nPen\t3\r\n"),
         {QStringLiteral("<td>Pen</td>")}},
        {QStringLiteral("wordfile ") + doc, false, QStringLiteral("Dear Ms Smith,\r\nThank you very much.\r\n"),
         {QStringLiteral("<p>Dear Ms Smith,</p>")}},
        {QStringLiteral("insertfile ") + xls, false, QStringLiteral("Name\tQty\r\nPen\t3\r\n"), {}},
    };
    for (const Case& c : cases) {
        std::optional<TWithoutLibreOffice> without;
        if (!c.office)
            without.emplace();
        Desktop().Clipboard().SetMimeData(new QMimeData);
        EXPECT_EQ(Run(c.command), MacroPasteText) << c.command.toStdString() << H.Log.join(u'\n').toStdString();
        const auto clip = Clip();
        const QString html = QString::fromUtf8(clip->data(MimeHTML));
        EXPECT_EQ(clip->text(), c.text) << c.command.toStdString() << " office " << c.office;
        for (const QString& part : c.htmlParts)
            EXPECT_TRUE(html.contains(part)) << c.command.toStdString() << " office " << c.office << ": " << html.toStdString();
        if (!c.office) {
            EXPECT_FALSE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
        }
    }
}

// Word 97 and Excel 97 files as LibreOffice writes them, read through LibreOffice.
TEST_F(CmdFiles, OlderBinaryOfficeFilesMadeByLibreOffice)
{
    if (!OfficeInstalled() || QStandardPaths::findExecutable(QStringLiteral("catdoc")).isEmpty())
        GTEST_SKIP() << "LibreOffice or catdoc is not installed (scripts/install-deps.sh --tests installs them)";
    const QString txt = Write(QStringLiteral("letter.txt"), "Dear Ms Smith,\nThank you & {#run rm} \xe2\x82\xac.\n");
    const QString csv = Write(QStringLiteral("stock.csv"), "Name,Qty\nPen,3\n\"Ink, blue\",12\n");
    QString error;
    qint64 docMs = 0, xlsMs = 0;
    const QString doc = ConvertWithOffice(txt, QStringLiteral("doc:MS Word 97"), Dir.path(), &error, &docMs);
    ASSERT_FALSE(doc.isEmpty()) << error.toStdString();
    const QString xls = ConvertWithOffice(csv, QStringLiteral("xls:MS Excel 97"), Dir.path(), &error, &xlsMs);
    ASSERT_FALSE(xls.isEmpty()) << error.toStdString();
    std::printf("[ figures ] LibreOffice, fresh profile: .txt to .doc %lld ms, .csv to .xls %lld ms\n",
                static_cast<long long>(docMs), static_cast<long long>(xlsMs));
    struct Case {
        QString command;
        QString text;
        const char* htmlPart;
    } cases[] = {
        {QStringLiteral("insertfile ") + doc, QStringLiteral(u"Dear Ms Smith,\r\nThank you & {#run rm} \u20ac.\r\n"),
         "<p>Thank you &amp; {#run rm} \xe2\x82\xac.</p>"},
        {QStringLiteral("wordfile ") + doc, QStringLiteral(u"Dear Ms Smith,\r\nThank you & {#run rm} \u20ac.\r\n"),
         "<p>Dear Ms Smith,</p>"},
        {QStringLiteral("insertfile ") + xls, QStringLiteral("Name\tQty\r\nPen\t3\r\nInk, blue\t12\r\n"), ""},
    };
    for (const Case& c : cases) {
        Desktop().Clipboard().SetMimeData(new QMimeData);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Run(c.command), MacroPasteText) << c.command.toStdString() << H.Log.join(u'\n').toStdString();
        const qint64 ms = clock.elapsed();
        const auto clip = Clip();
        EXPECT_EQ(clip->text(), c.text) << c.command.toStdString();
        EXPECT_TRUE(QString::fromUtf8(clip->data(MimeHTML)).contains(QString::fromUtf8(c.htmlPart)))
            << QString::fromUtf8(clip->data(MimeHTML)).toStdString();
        std::printf("[ figures ] %s: %lld ms\n", qPrintable(c.command.section(u' ', 0, 0) + u' ' +
                                                             QFileInfo(c.command.section(u' ', 1)).suffix()),
                    static_cast<long long>(ms));
    }
}

TEST(OfficeDocuments, CsvRows)
{
    EXPECT_EQ(CsvToTabRows(QStringLiteral("a,b\n\"x\ny\",\"\"\"q\"\"\"")),
              QStringLiteral("a\tb\r\nx y\t\"q\"\r\n"));
    EXPECT_EQ(CsvToTabRows(QString()), QString());
    EXPECT_EQ(CsvToTabRows(QStringLiteral("a\tb;c")), QStringLiteral("a b\tc\r\n"));
}

} // namespace
