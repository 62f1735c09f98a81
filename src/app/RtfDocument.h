#pragma once
// Rich text of a phrase in and out of the editor: RTF read into a QTextDocument through
// the project's own RTF reader (core/RtfText.h), and a document written back as RTF.
// Kept: bold, italic, underline, font family and size, paragraph alignment, bullet
// and numbered paragraphs, hyperlinks, line breaks and PNG/JPEG pictures.

#include <QString>

class QTextDocument;

// Replaces Doc's content by the RTF text Rtf (a text that is not RTF is taken as plain
// text, its CR LF line ends as paragraphs).
void LoadRtfIntoDocument(QTextDocument& Doc, const QString& Rtf);
// The whole document as RTF.
QString DocumentToRtf(const QTextDocument& Doc);
// The whole document as plain text: paragraphs and line breaks as CR LF, pictures left out.
QString DocumentToPlainText(const QTextDocument& Doc);
// True when the document carries no formatting that plain text would lose.
bool DocumentIsPlain(const QTextDocument& Doc);
