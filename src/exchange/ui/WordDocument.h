#pragma once
// A folder as a word-processor document: its phrases in order, each a paragraph of its
// own, rich and HTML phrases with their formatting, pictures as pictures; subfolders
// in place without headings. Written as ODF text (.odt), or as a Word document
// (.docx, or Word 97 .doc) through LibreOffice Writer where it is installed.

#include <QByteArray>
#include <QString>

class QTextDocument;
class TCustomVekFolder;
class TVekPhrase;

void FolderToTextDocument(TCustomVekFolder* Folder, QTextDocument& Doc);
// Raises EExportError when the document cannot be written.
void ExportFolderToWord(const QString& FileName, TCustomVekFolder* Folder);
// A phrase as a Writer document (a word processor phrase): its content (its own
// document, rich text, HTML or plain text; nothing for an empty phrase) becomes a new
// Writer document, kept in the phrase as ODF text (the phrase's OLE data; its texts
// go, as for every document phrase). False with the reason in Error, or with Error
// empty when the user cancelled; the phrase is then unchanged.
bool PhraseToWordDocument(TVekPhrase* Phrase, QString& Error);
// Whether Bytes are an ODF text document (what a word processor phrase holds).
bool IsWriterDocument(const QByteArray& Bytes);
// Lets the export command write documents, the new-item command make word processor
// phrases, and shows Writer's jobs in a window with a Cancel button.
void InstallWordDocumentWriter();
