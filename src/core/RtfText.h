#pragma once
// A small converter between RTF and plain text, written from the published RTF format.
// It reads what word processors write: groups, control words with parameters, \uN
// with its fallback characters (\ucN), \'hh escapes in the document's code page
// (\ansicpgN), binary data (\binN), and skips the destinations that hold no text
// (font, colour and style tables, document information, pictures, objects' data,
// field instructions and every destination marked \*).

#include <QString>

// True when Text starts (after blanks) with "{\rtf".
bool IsRtfText(const QString& Text);

// The plain text of an RTF document. Paragraph and line breaks become CR LF; the
// paragraph mark that ends the document adds no line of its own. A text that is
// not RTF comes back unchanged.
QString RtfToPlainText(const QString& Rtf);

// An RTF document holding Text (line breaks become paragraphs, every character
// beyond ASCII a \uN escape with "?" as fallback).
QString PlainTextToRtf(const QString& Text);
