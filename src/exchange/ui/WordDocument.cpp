#include "exchange/ui/WordDocument.h"
#include "core/SaveFile.h"

#include "app/RtfDocument.h"
#include "core/Logger.h"
#include "exchange/Export.h"
#include "app/ItemCommands.h"
#include "exchange/WriterBridge.h"
#include "exchange/ui/WriterProgress.h"
#include "macros/OfficeDocuments.h"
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
    // A word processor phrase: its document's content.
    if (const QByteArray ole = Phrase->OLEBytes(); IsWriterDocument(ole)) {
        const TDocumentText doc = ReadOdtBytes(ole);
        if (doc.Ok()) {
            Cursor.insertFragment(QTextDocumentFragment::fromHtml(doc.Html));
            return;
        }
    }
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

namespace {

QByteArray ReadAll(const QString& FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& FileName, const QByteArray& Bytes)
{
    QFile f(FileName);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

} // namespace

bool IsWriterDocument(const QByteArray& Bytes)
{
    return IsOdtBytes(Bytes);
}

bool PhraseToWordDocument(TVekPhrase* Phrase, QString& Error)
{
    Error.clear();
    if (const QString why = WriterUnavailableReason(); !why.isEmpty()) {
        Error = why;
        return false;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        Error = dir.errorString();
        return false;
    }
    // The phrase's content goes into the document: its own document, else its rich
    // text, its HTML or its plain text; nothing for an empty phrase.
    QString source;
    const QByteArray ole = Phrase->OLEBytes();
    const QString plain = Phrase->GetPlainText(false);
    bool written = true;
    if (IsWriterDocument(ole)) {
        source = dir.filePath(QStringLiteral("source.odt"));
        written = WriteAll(source, ole);
    } else if (!Phrase->RichTextField().isEmpty()) {
        source = dir.filePath(QStringLiteral("source.rtf"));
        written = WriteAll(source, Phrase->RichTextField().toUtf8());
    } else if (!Phrase->HTMLTextField().isEmpty()) {
        source = dir.filePath(QStringLiteral("source.html"));
        written = WriteAll(source, Phrase->HTMLText().toUtf8());
    } else if (!plain.isEmpty()) {
        source = dir.filePath(QStringLiteral("source.txt"));
        written = WriteAll(source, plain.toUtf8());
    }
    if (!written) {
        Error = QStringLiteral("the phrase could not be handed to Writer (%1)").arg(dir.path());
        return false;
    }
    const QString out = dir.filePath(QStringLiteral("document"));
    if (!QDir().mkpath(out)) {
        Error = QStringLiteral("the folder %1 could not be made").arg(out);
        return false;
    }
    const TWriterJob job = WriterMakeDocument(source, out);
    if (!job.Ok) {
        Error = job.Canceled ? QString() : job.Error;
        return false;
    }
    const QByteArray odt = ReadAll(out + QStringLiteral("/document.odt"));
    if (!IsWriterDocument(odt)) {
        Error = QStringLiteral("Writer wrote no document");
        return false;
    }
    // The phrase holds the document alone: its text is read from it where it is shown,
    // inserted or exported.
    Phrase->SetDataStream(QString(), QString(), QString(), nullptr, &odt, QString(), QString(), QString());
    if (Phrase->OLEBytes() != odt) {
        Error = QStringLiteral("the phrase may not be changed");
        return false;
    }
    return true;
}

void InstallWordDocumentWriter()
{
    InstallWriterProgress();
    WordDocumentMaker().Missing = [] { return WriterUnavailableReason(); };
    WordDocumentMaker().Make = PhraseToWordDocument;
    SetWordDocumentWriter([](TCustomVekFolder* Folder, const QString& FileName) { ExportFolderToWord(FileName, Folder); });
}
