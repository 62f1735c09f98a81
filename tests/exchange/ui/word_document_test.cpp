// A folder exported as a word-processor document, read back by outside ODF readers.

#include "../ImportTestSupport.h"

#include "core/RtfText.h"
#include "exchange/Export.h"
#include "exchange/ui/WordDocument.h"

#include <QProcess>
#include <QTextDocument>

namespace {

QByteArray RunTool(const QString& Program, const QStringList& Args)
{
    QProcess p;
    p.start(Program, Args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << Program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

TEST_F(ImportTest, AFolderBecomesAnOdfDocumentThatOutsideReadersRead)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Letters"));
    TVekPhrase* plain = Lib.Phrase(f, QStringLiteral("Plain"));
    plain->SetData(QStringLiteral("Dear team,\r\nsee you."), QString(), QString(), nullptr, nullptr, QString(), QString(),
                   QString());
    TVekPhrase* rich = Lib.Phrase(Lib.Folder(f, QStringLiteral("Inner")), QStringLiteral("Rich"));
    rich->SetData(QStringLiteral("Bold words"), QStringLiteral("{\\rtf1\\ansi {\\b Bold} words\\par}"), QString(), nullptr,
                  nullptr, QString(), QString(), QString());
    f->Add(VekDataTypes::Variable, QStringLiteral("Counter"), QString(), true);

    QTextDocument doc;
    FolderToTextDocument(f, doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Dear team,\nsee you.\nBold words"));

    const QString path = Dir.filePath(QStringLiteral("letters.odt"));
    ExportFolderToWord(path, f);
    const QByteArray content = RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")});
    RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), WriteFile(QStringLiteral("content.xml"), content)});
    EXPECT_TRUE(content.contains("fo:font-weight=\"bold\""));
    // Debian's ODF library reads the text (the system Python has it).
    const QString text = QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/python3"),
                                               {QStringLiteral("-c"),
                                                QStringLiteral("import sys\nfrom odf.opendocument import load\nfrom odf import text, teletype\n"
                                                               "d=load(sys.argv[1])\n"
                                                               "print('|'.join(teletype.extractText(p) for p in d.getElementsByType(text.P)))"),
                                                path}));
    EXPECT_EQ(text.trimmed(), QStringLiteral("Dear team,|see you.|Bold words"));

    EXPECT_THROW(ExportFolderToWord(Dir.filePath(QStringLiteral("letters.rtf")), f), EExportError);
}
