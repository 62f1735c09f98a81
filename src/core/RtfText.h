#pragma once
// A small converter between RTF and plain text, written from the published RTF format.
// It reads what word processors write: groups, control words with parameters, \uN
// with its fallback characters (\ucN), \'hh escapes in the document's code page
// (\ansicpgN), binary data (\binN), and skips the destinations that hold no text
// (font, colour and style tables, document information, pictures, objects' data,
// field instructions and every destination marked \*).

#include <QString>

// What a reader of RTF receives, in document order. Text outside the skipped
// destinations comes decoded (\uN, \'hh in the code page, escaped symbols); the
// control words that carry formatting come as they stand.
class TRtfSink {
public:
    virtual ~TRtfSink() = default;
    virtual void GroupOpened() {}
    virtual void GroupClosed() {}
    virtual void Text(QStringView S) = 0;
    // \par, \line, \sect, \page or \row (and an escaped line end, as "par").
    virtual void Break(QStringView Word) = 0;
    // Any other control word; GroupStart when it opens its group (a destination).
    virtual void Control(QStringView /*Word*/, bool /*HasParam*/, int /*Param*/, bool /*GroupStart*/) {}
    // A destination that holds no document text (font table, field instruction, a
    // destination marked \*) is skipped unless the sink reads it; it then receives the
    // destination's word and content like any other.
    virtual bool ReadsDestination(QStringView /*Word*/) { return false; }
};

// Reads Rtf into Sink; never fails (unbalanced groups end with the text, binary data
// is skipped within the text's length).
void ParseRtf(QStringView Rtf, TRtfSink& Sink);

// True when Text starts (after blanks) with "{\rtf".
bool IsRtfText(const QString& Text);

// The plain text of an RTF document. Paragraph and line breaks become CR LF; the
// paragraph mark that ends the document adds no line of its own. A text that is
// not RTF comes back unchanged.
QString RtfToPlainText(const QString& Rtf);

// Appends Text as RTF text: braces and backslashes escaped, tabs as \tab, every
// character beyond ASCII a \uN escape with "?" as fallback, and each line end (CR LF,
// CR, LF or U+2028) as LineBreak.
void AppendRtfText(QString& Out, QStringView Text, QLatin1String LineBreak);

// An RTF document holding Text (line breaks become paragraphs, every character
// beyond ASCII a \uN escape with "?" as fallback).
QString PlainTextToRtf(const QString& Text);
