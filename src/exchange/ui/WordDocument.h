#pragma once
// A folder as a word-processor document: its phrases in order, each a paragraph of its
// own, rich and HTML phrases with their formatting, pictures as pictures; subfolders
// in place without headings. Written as ODF text (.odt), or as a Word document
// (.docx, or Word 97 .doc) through LibreOffice Writer where it is installed.

#include <QString>

class QTextDocument;
class TCustomVekFolder;

void FolderToTextDocument(TCustomVekFolder* Folder, QTextDocument& Doc);
// Raises EExportError when the document cannot be written.
void ExportFolderToWord(const QString& FileName, TCustomVekFolder* Folder);
// Lets the export command write documents.
void InstallWordDocumentWriter();
