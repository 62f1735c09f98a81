#include "exchange/ui/WordDocument.h"
#include "core/SaveFile.h"

#include "app/RtfDocument.h"
#include "core/Logger.h"
#include "exchange/Export.h"
#include "exchange/WriterBridge.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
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

// A Word document (.docx, or Word 97 .doc) through LibreOffice Writer: the ODF text
// converted in a private folder, then moved over the target.
void WriteThroughWriter(const QTextDocument& Doc, const QString& FileName)
{
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (const QString why = WriterUnavailableReason(); !why.isEmpty())
        throw EExportError(QStringLiteral(".%1 documents are written by LibreOffice Writer: %2. Export as .odt instead")
                               .arg(ext, why));
    QTemporaryDir dir;
    if (!dir.isValid())
        throw EExportError(dir.errorString());
    const QString odt = dir.filePath(QStringLiteral("export.odt"));
    WriteOdt(Doc, odt);
    const QString converted = dir.filePath(QStringLiteral("export.") + ext);
    const TWriterJob job = WriterConvert(odt, converted);
    if (!job.Ok)
        throw EExportError(QStringLiteral("LibreOffice Writer could not write the document: ") + job.Error);
    QFile in(converted);
    if (!in.open(QIODevice::ReadOnly))
        throw EExportError(QStringLiteral("LibreOffice Writer wrote no document"));
    QSaveFile out(FileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !CommitSaveFile(out))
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
    if (ext == u"doc" || ext == u"docx")
        WriteThroughWriter(doc, FileName);
    else if (ext == u"odt")
        WriteOdt(doc, FileName);
    else
        throw EExportError(QStringLiteral("Documents are written as .odt, or as .docx and .doc where LibreOffice "
                                          "Writer is installed"));
}

void InstallWordDocumentWriter()
{
    SetWordDocumentWriter([](TCustomVekFolder* Folder, const QString& FileName) { ExportFolderToWord(FileName, Folder); });
}
