#include "exchange/ui/WordDocument.h"
#include "core/SaveFile.h"

#include "app/RtfDocument.h"
#include "core/Logger.h"
#include "exchange/Export.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>

namespace {

// Each phrase starts a paragraph of its own after the first.
void NewParagraph(QTextCursor& Cursor)
{
    if (!Cursor.atStart())
        Cursor.insertBlock();
}

void AppendPhrase(QTextCursor& Cursor, TVekPhrase* Phrase)
{
    NewParagraph(Cursor);
    QImage picture;
    if (Phrase->Metafile() && Phrase->GetGraphic(picture) && Phrase->GetPlainText(false).isEmpty()) {
        Cursor.insertImage(picture);
        return;
    }
    if (!Phrase->RichTextField().isEmpty()) {
        QTextDocument rich;
        LoadRtfIntoDocument(rich, Phrase->RichTextField());
        Cursor.insertFragment(QTextDocumentFragment(&rich));
    } else if (!Phrase->HTMLTextField().isEmpty()) {
        Cursor.insertFragment(QTextDocumentFragment::fromHtml(Phrase->HTMLText()));
    } else {
        QString text = Phrase->GetPlainText(true);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        Cursor.insertText(text);
    }
}

void AppendFolder(QTextCursor& Cursor, TCustomVekFolder* Folder)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (auto* f = dynamic_cast<TCustomVekFolder*>(c))
            AppendFolder(Cursor, f);
        else if (auto* p = dynamic_cast<TVekPhrase*>(c))
            AppendPhrase(Cursor, p);
        // Separators and variables have nothing to show in a document.
    }
}

void WriteOdt(const QTextDocument& Doc, const QString& FileName)
{
    // The ODF writer closes its device when done: it writes into memory first.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "ODF");
    if (!writer.write(&Doc))
        throw EExportError(QStringLiteral("the document could not be written"));
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) < 0 || !CommitSaveFile(file))
        throw EExportError(file.errorString());
}

// A Word 97 document through LibreOffice, when it is installed: the ODF text converted
// in a private folder, then moved over the target.
void WriteDoc(const QTextDocument& Doc, const QString& FileName)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        throw EExportError(QStringLiteral("Word 97 documents are written by LibreOffice, which is not installed: "
                                          "export as .odt instead"));
    QTemporaryDir dir;
    if (!dir.isValid())
        throw EExportError(dir.errorString());
    const QString odt = dir.filePath(QStringLiteral("export.odt"));
    WriteOdt(Doc, odt);
    QProcess convert;
    convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc"),
                           QStringLiteral("--outdir"), dir.path(), odt});
    if (!convert.waitForFinished(120000) || convert.exitCode() != 0)
        throw EExportError(QStringLiteral("LibreOffice could not convert the document: ") +
                           QString::fromLocal8Bit(convert.readAllStandardError()).trimmed());
    QFile converted(dir.filePath(QStringLiteral("export.doc")));
    if (!converted.open(QIODevice::ReadOnly))
        throw EExportError(QStringLiteral("LibreOffice wrote no document"));
    QSaveFile out(FileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(converted.readAll()) < 0 || !CommitSaveFile(out))
        throw EExportError(out.errorString());
}

} // namespace

void FolderToTextDocument(TCustomVekFolder* Folder, QTextDocument& Doc)
{
    Doc.clear();
    QTextCursor cursor(&Doc);
    AppendFolder(cursor, Folder);
}

void ExportFolderToWord(const QString& FileName, TCustomVekFolder* Folder)
{
    QTextDocument doc;
    FolderToTextDocument(Folder, doc);
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == u"doc")
        WriteDoc(doc, FileName);
    else if (ext == u"odt")
        WriteOdt(doc, FileName);
    else
        throw EExportError(QStringLiteral("Documents are written as .odt (or as .doc where LibreOffice is installed)"));
}

void InstallWordDocumentWriter()
{
    SetWordDocumentWriter([](TCustomVekFolder* Folder, const QString& FileName) { ExportFolderToWord(FileName, Folder); });
}
