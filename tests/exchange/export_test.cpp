// The exports read back by outside readers (Python's csv and XML modules, xmllint,
// 7z) and by this program's own import.

#include "ImportTestSupport.h"
#include "../model/phrfile_util.h"

#include "core/VekXMLParser.h"
#include "exchange/Export.h"
#include "model/FilePassword.h"
#include "model/PhraseArchive.h"
#include "model/SWItems.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace export_test {

class TFakeExportHost : public IExportHost {
public:
    void TmpEnable(bool Enable) override { Disabled += Enable ? -1 : 1; }
    void SavingIndicator(bool On) override { Saving += On ? 1 : -1; }
    void SaveShownFrame() override { ++FrameSaves; }
    QString ChooseExportFile(int TitleNo, const QString& DefaultExt, const QString&, const QString& ProposedName) override
    {
        Title = TitleNo;
        Ext = DefaultExt;
        Proposed = ProposedName;
        return Chosen;
    }
    void ShowWait(int TextNo) override { WaitTexts.append(TextNo); }
    void HideWait() override {}
    void Error(const QString& Message, int) override { Errors.append(Message); }
    void PasswordKeptNotice() override { ++Notices; }
    void Log(const QString&, int) override {}

    int Disabled = 0, Saving = 0, FrameSaves = 0, Notices = 0, Title = 0;
    QList<int> WaitTexts;
    QStringList Errors;
    QString Ext, Proposed, Chosen;
};

// Runs an outside program; its standard output, or a failed expectation.
QByteArray RunTool(const QString& Program, const QStringList& Args, int* ExitCode = nullptr)
{
    QProcess p;
    p.start(Program, Args);
    EXPECT_TRUE(p.waitForFinished(30000)) << Program.toStdString();
    if (ExitCode)
        *ExitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << Program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QByteArray Python(const QString& Script, const QString& File)
{
    return RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), Script, File});
}

class ExportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        Lib.File->SetDescription(QStringLiteral("Team phrases"));
    }
    void TearDown() override
    {
        // Every way out undoes the brackets.
        EXPECT_EQ(Out.Disabled, 0);
        EXPECT_EQ(Out.Saving, 0);
        EXPECT_FALSE(ExportRunning.load());
        EXPECT_FALSE(XMLPlainExport.load());
    }
    TVekPhrase* Phrase(TCustomVekFolder* F, const QString& Desc, const QString& Abbr, const QString& Text)
    {
        TVekPhrase* p = Lib.Phrase(F, Desc, Abbr);
        p->SetData(Text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        return p;
    }
    QString Export(TExportKind Kind, TCustomVekFolder* Folder, const QString& Name)
    {
        const QString path = Dir.filePath(Name);
        EXPECT_TRUE(Exporter.ExportToFile(Kind, Folder, path)) << Out.Errors.join(u'\n').toStdString();
        return path;
    }

    TFakeExportHost Out;
    TExporter Exporter{Lib.Main, Out};
};

} // namespace export_test
using namespace export_test;

TEST_F(ExportTest, CsvIsReadByPythonsCsvModule)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Mail"));
    Phrase(f, QStringLiteral("He said \"hi\""), QStringLiteral("hs|hsd"), QStringLiteral("line one\r\nline \"two\""));
    Phrase(f, QStringLiteral("Wide"), QStringLiteral("w"), QStringLiteral("中文 😀"));
    auto* v = static_cast<TVekVariable*>(f->Add(VekDataTypes::Variable, QStringLiteral("Counter"), QString(), true));
    v->SetValue(12);
    Lib.Folder(f, QStringLiteral("Sub")); // folders and what they hold are not exported
    f->Add(VekDataTypes::Separator, QString(), QString(), true);
    // A snippet of the outside tool's library exports its plain text.
    RegisterSWItemClasses();
    auto* snippet = static_cast<TSWData*>(f->Add(VekDataTypes::SWData, QStringLiteral("Snippet"), QString(), true));
    snippet->SetData(QStringLiteral("plain 中文\r\nsecond"), QStringLiteral("{\\rtf1 plain}"));

    EXPECT_EQ(PhraseToCSVLine(static_cast<TCustomVekPhrase*>(f->FirstChild())),
              QStringLiteral("\"He said \"\"hi\"\"\";\"hs|hsd\";\"None\";\"line one\r\nline \"\"two\"\"\";"));

    const QString path = Export(TExportKind::Csv, f, QStringLiteral("mail.csv"));
    const QByteArray rows = Python(QStringLiteral("import csv,json,sys\n"
                                                  "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                                  "  print(json.dumps([r[:4] for r in csv.reader(f, delimiter=';')]))"),
                                   path);
    const QJsonArray table = QJsonDocument::fromJson(rows).array();
    ASSERT_EQ(table.size(), 5) << rows.toStdString();
    EXPECT_EQ(table[0].toArray().first().toString(), QStringLiteral("Description"));
    EXPECT_EQ(table[1].toArray()[0].toString(), QStringLiteral("He said \"hi\""));
    EXPECT_EQ(table[1].toArray()[3].toString(), QStringLiteral("line one\r\nline \"two\""));
    EXPECT_EQ(table[2].toArray()[3].toString(), QStringLiteral("中文 😀"));
    EXPECT_EQ(table[3].toArray()[2].toString(), QStringLiteral("None"));
    EXPECT_EQ(table[3].toArray()[3].toString(), QStringLiteral("12"));
    EXPECT_EQ(table[4].toArray()[0].toString(), QStringLiteral("Snippet"));
    EXPECT_EQ(table[4].toArray()[3].toString(), QStringLiteral("plain 中文\r\nsecond"));
}

TEST_F(ExportTest, CsvOfAFolderWithOnlySubfoldersIsTheHeader)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Only folders"));
    Phrase(Lib.Folder(f, QStringLiteral("Inner")), QStringLiteral("x"), QString(), QStringLiteral("y"));
    EXPECT_EQ(CSVExportBytes(f), QByteArray("\xEF\xBB\xBF" "Description;Autotext;Hotkey;Text\r\n"));
}

TEST_F(ExportTest, HtmlIsEscapedAndParsedByXmllint)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Tags <b>"));
    Phrase(f, QStringLiteral("a < b & c"), QStringLiteral("ab"), QStringLiteral("first\r\nsecond <i>not bold</i>"));
    Lib.Folder(f, QStringLiteral("Empty")); // no heading of its own
    TCustomVekFolder* hidden = Lib.Folder(f, QStringLiteral("Hidden"));
    hidden->SetCanExport(false);
    Phrase(hidden, QStringLiteral("inside hidden"), QString(), QStringLiteral("z"));

    QString page;
    WriteHTMLFolder(f, page);
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Path: Team phrases \\ Tags &lt;b&gt;</h2>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<h3>a &lt; b &amp; c</h3>\r\n<h4>ab</h4>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p>first<br/>\nsecond &lt;i&gt;not bold&lt;/i&gt;</p>")));
    EXPECT_FALSE(page.contains(QStringLiteral("Path: Team phrases \\ Tags &lt;b&gt; \\ Empty")));
    // A folder whose export is off is listed as an item, its phrases are not.
    EXPECT_TRUE(page.contains(QStringLiteral("<h3>Hidden</h3>")));
    EXPECT_FALSE(page.contains(QStringLiteral("inside hidden")));

    const QString path = Export(TExportKind::Html, f, QStringLiteral("tags.html"));
    const QString text = QString::fromUtf8(
        RunTool(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"), QStringLiteral("string(//p)"), path})).trimmed();
    EXPECT_EQ(text, QStringLiteral("first\nsecond <i>not bold</i>"));

    hidden->SetCanExport(false);
    f->SetCanExport(false);
    page.clear();
    WriteHTMLFolder(f, page);
    EXPECT_TRUE(page.isEmpty());
}

// A page larger than what the export holds before writing it out comes out whole, in
// order, as the page written in one piece (phrases before, inside and after a subfolder).
TEST_F(ExportTest, ALargeHtmlPageIsWrittenWholeAsItGrows)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Large"));
    const QString text = QString(300, u'x') + QStringLiteral(" ü 中文 😀\r\nend");
    for (int i = 0; i < 2000; ++i)
        Phrase(f, QStringLiteral("Before %1").arg(i), QStringLiteral("b%1").arg(i), text);
    TCustomVekFolder* inner = Lib.Folder(f, QStringLiteral("Inner"));
    for (int i = 0; i < 2000; ++i)
        Phrase(inner, QStringLiteral("Inside %1").arg(i), QStringLiteral("i%1").arg(i), text);
    for (int i = 0; i < 2000; ++i)
        Phrase(f, QStringLiteral("After %1").arg(i), QStringLiteral("a%1").arg(i), text);
    QString page;
    WriteHTMLHead(f->Description(), page);
    WriteHTMLFolder(f, page);
    WriteHTMLFoot(page);
    ASSERT_GT(page.size(), 3 * 512 * 1024);

    QFile file(Export(TExportKind::Html, f, QStringLiteral("large.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == page.toUtf8());
}

TEST_F(ExportTest, XmlIsUtf16ThatOutsideParsersReadAndTheImportTakesBack)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Snippets"));
    Phrase(f, QStringLiteral("Amp"), QStringLiteral("amp"), QStringLiteral("Tom & Jerry <3 \x01\x02 bell"));
    Phrase(Lib.Folder(f, QStringLiteral("Inner")), QStringLiteral("Deep"), QStringLiteral("dp"), QStringLiteral("中文 😀"));

    const QString path = Export(TExportKind::Xml, f, QStringLiteral("snippets.xml"));
    EXPECT_EQ(Out.FrameSaves, 1);
    const QByteArray bytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<phrases>")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tom &amp; Jerry &lt;3  bell"))) << text.toStdString();

    // Python's parser takes the file: the characters XML forbids were left out.
    const QByteArray texts = Python(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                   "print('|'.join(e.text or '' for e in E.parse(sys.argv[1]).iter('text')))"),
                                    path);
    EXPECT_EQ(QString::fromUtf8(texts).trimmed(), QStringLiteral("Tom & Jerry <3  bell|中文 😀"));

    TCustomVekFolder* back = Dispatcher.DoImport(path, Lib.File, nullptr, QString(), true, false, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Tree(back), (QStringList{QStringLiteral("Amp [amp] = Tom & Jerry <3  bell"), QStringLiteral("Inner/"),
                                       QStringLiteral("  Deep [dp] = 中文 😀")}));
}

TEST_F(ExportTest, ArchiveIsAes128AndImportsAsTheSameTree)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Give away"));
    f->SetSilent(true);
    Phrase(f, QStringLiteral("Hello"), QStringLiteral("hlo"), QStringLiteral("Hello, world"));
    Phrase(Lib.Folder(f, QStringLiteral("More")), QStringLiteral("Bye"), QStringLiteral("bye"), QStringLiteral("Good bye"));

    const QString path = Export(TExportKind::Archive, f, QStringLiteral("give.phr"));
    EXPECT_EQ(Out.WaitTexts, QList<int>{2949});
    EXPECT_EQ(Out.Notices, 0);
    const QString listing = QString::fromLocal8Bit(RunTool(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), path}));
    EXPECT_TRUE(listing.contains(QStringLiteral("Path = phrases.phr")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Path = pwd.xml")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Method = AES-128"))) << listing.toStdString();
    EXPECT_EQ(ReadPhraseFileComment(path).mid(2), (QStringList{"0", "-1", "0", "0"}));

    // 7z opens the entries with the program's key; they are what the program reads.
    const QString out = Dir.filePath(QStringLiteral("give-7z"));
    RunTool(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-p") + PhraseFilePassword(),
                                   QStringLiteral("-o") + out, path});
    auto zip = TPhraseArchive::OpenFile(path, PhraseFilePassword());
    ASSERT_TRUE(zip);
    for (const QString& entry : {QStringLiteral("phrases.phr"), QStringLiteral("pwd.xml")}) {
        SCOPED_TRACE(entry.toStdString());
        QFile extracted(out + u'/' + entry);
        ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
        const QByteArray bytes = extracted.readAll();
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, zip->ReadEntry(entry));
    }
    QFile phrases(out + QStringLiteral("/phrases.phr"));
    ASSERT_TRUE(phrases.open(QIODevice::ReadOnly));
    const QByteArray utf16 = phrases.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
    // Phrase texts are stored in base64.
    EXPECT_TRUE(text.contains(QStringLiteral("<text>") + QString::fromLatin1(QByteArray("Good bye").toBase64()) +
                              QStringLiteral("</text>")))
        << text.left(300).toStdString();

    TCustomVekFolder* back = Dispatcher.DoImport(path, Lib.File, nullptr, QString(), true, false, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Tree(back), Tree(f));
}

TEST_F(ExportTest, AnArchiveKeepsItsFilesPasswordInTheStoredForm)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Locked"));
    Phrase(f, QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("text"));
    Lib.File->fPwd = EncodeFilePassword(QStringLiteral("s3cret"));
    Lib.File->fPwdOnOpen = true;
    const QString path = Export(TExportKind::Archive, f, QStringLiteral("locked.phr"));
    auto zip = TPhraseArchive::OpenFile(path, PhraseFilePassword());
    ASSERT_TRUE(zip);
    QString stored;
    bool onStart = false, onOpen = false;
    ASSERT_TRUE(TCustomVekFile::LoadPassword(*zip, stored, onStart, onOpen));
    // Read back as the import reads it, the password is the file's own.
    EXPECT_EQ(DecodeFilePassword(stored), QStringLiteral("s3cret"));
    EXPECT_TRUE(onOpen);
    Lib.File->fPwd.clear();
}

TEST_F(ExportTest, RefusedAndFailedExportsLeaveEarlierFilesAlone)
{
    // Onto an open phrase file (a new location clears the tree, so the folder comes after it).
    const QString open = WriteFile(QStringLiteral("open.phr"), "earlier");
    Lib.File->SetLocation(open, VekFileTypes::Local, true);
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Some"));
    Phrase(f, QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("text"));
    EXPECT_FALSE(Exporter.ExportToFile(TExportKind::Archive, f, open));
    ASSERT_EQ(Out.Errors.size(), 1);
    EXPECT_TRUE(Out.Errors[0].contains(QStringLiteral("open phrase file")));

    // Into a folder that cannot be written: the earlier file stays as it was.
    QDir(Dir.path()).mkdir(QStringLiteral("ro"));
    const QString earlier = WriteFile(QStringLiteral("ro/some.csv"), "earlier");
    QFile::setPermissions(Dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool root = QFileInfo(Dir.filePath(QStringLiteral("ro"))).isWritable();
    for (TExportKind kind : {TExportKind::Csv, TExportKind::Html, TExportKind::Xml, TExportKind::Archive}) {
        if (root)
            break; // root writes anywhere: nothing to refuse
        EXPECT_FALSE(Exporter.ExportToFile(kind, f, earlier));
        QFile check(earlier);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("earlier"));
    }
    QFile::setPermissions(Dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A disk that fills up during the write (a file size limit stands in, so that this
    // part runs under root too): each export fails, says so, and leaves the earlier
    // file and no temporary file behind.
    const QString full = WriteFile(QStringLiteral("full.out"), "earlier");
    const QStringList filesBefore = QDir(Dir.path()).entryList(QDir::Files);
    for (TExportKind kind : {TExportKind::Csv, TExportKind::Html, TExportKind::Xml, TExportKind::Archive}) {
        SCOPED_TRACE(int(kind));
        Out.Errors.clear();
        EXPECT_FALSE(phrfile_test::UnderFileSizeLimit(16, [&] { return Exporter.ExportToFile(kind, f, full); }));
        EXPECT_EQ(Out.Errors.size(), 1);
        QFile check(full);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("earlier"));
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), filesBefore);
    }

    // Onto a folder of that name, and into a folder that does not exist.
    EXPECT_FALSE(Exporter.ExportToFile(TExportKind::Xml, f, Dir.filePath(QStringLiteral("ro"))));
    EXPECT_TRUE(QFileInfo(Dir.filePath(QStringLiteral("ro/some.csv"))).isFile());
    EXPECT_FALSE(Exporter.ExportToFile(TExportKind::Csv, f, Dir.filePath(QStringLiteral("none/x.csv"))));
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("none"))));
}

// A value longer than the reader of a phrase document takes is refused before anything
// is written: the export could never be read again. The earlier file stays, and the
// message names the limit; a value just within it exports and reads back.
TEST_F(ExportTest, AValueLongerThanTheReaderTakesIsRefusedAndTheEarlierFileStays)
{
    struct RunGuard {
        RunGuard() { SetPhraseDocumentMaxTextRun(64 * 1024); }
        ~RunGuard() { SetPhraseDocumentMaxTextRun(0); }
    } run;
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Long"));
    // 46 Ki characters are 64 KiB of encoded value with its line breaks; 70 Ki are more
    // than 64 Ki characters in either form of a value.
    Phrase(f, QStringLiteral("within"), QStringLiteral("wi"), QString(46 * 1024, u'w'));
    for (TExportKind kind : {TExportKind::Archive, TExportKind::Xml}) {
        SCOPED_TRACE(int(kind));
        const QString ok = Export(kind, f, kind == TExportKind::Xml ? QStringLiteral("ok.xml") : QStringLiteral("ok.phr"));
        EXPECT_GT(QFileInfo(ok).size(), 0);
    }
    Phrase(f, QStringLiteral("beyond"), QStringLiteral("be"), QString(70 * 1024, u'b'));
    for (TExportKind kind : {TExportKind::Archive, TExportKind::Xml}) {
        SCOPED_TRACE(int(kind));
        Out.Errors.clear();
        const QString earlier = WriteFile(QStringLiteral("earlier.out"), "earlier");
        const QStringList filesBefore = QDir(Dir.path()).entryList(QDir::Files);
        EXPECT_FALSE(Exporter.ExportToFile(kind, f, earlier));
        ASSERT_EQ(Out.Errors.size(), 1);
        EXPECT_TRUE(Out.Errors[0].contains(QStringLiteral("MB of text one value of a phrase file can hold")))
            << Out.Errors[0].toStdString();
        EXPECT_TRUE(Out.Errors[0].contains(QStringLiteral("nothing was written"))) << Out.Errors[0].toStdString();
        QFile check(earlier);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("earlier"));
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), filesBefore);
    }
    // The folder dragged out of the tree travels in the same form, and is refused alike.
    EXPECT_THROW(DoExportToStream(f), EExportError);
}

TEST_F(ExportTest, TheCommandAsksForTheFileAndCancelWritesNothing)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("a/b: c"));
    Phrase(f, QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("text"));
    EXPECT_FALSE(Exporter.RunExportCommand(QStringLiteral("CSVAct"), f));
    EXPECT_EQ(Out.Title, 804);
    EXPECT_EQ(Out.Ext, QStringLiteral("csv"));
    EXPECT_FALSE(Out.Proposed.contains(u'/'));
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());

    // Only folders export.
    EXPECT_FALSE(Exporter.RunExportCommand(QStringLiteral("CSVAct"), f->FirstChild()));

    Out.Chosen = Dir.filePath(QStringLiteral("chosen.html"));
    EXPECT_TRUE(Exporter.RunExportCommand(QStringLiteral("HTMLExpAct"), f));
    EXPECT_TRUE(QFileInfo::exists(Out.Chosen));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chosen.html")});
}
