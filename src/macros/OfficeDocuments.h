#pragma once
// Readers of the office documents that the file commands insert, written for this
// program: word-processor documents (.docx, .odt) give their text by paragraphs and an
// HTML form that keeps bold, italic and underline; spreadsheets (.xlsx, .ods, .csv)
// give the rows of their first sheet with cells separated by tabs. The older binary
// files (.doc, .xls) are converted by LibreOffice, headless, where it is installed,
// and then read as a .docx or .xlsx (formatting included); without it, catdoc and
// xls2csv (Debian package catdoc) give their text by paragraphs, their first sheet's
// rows. Every reader caps what it inflates and what it produces.

#include <QByteArray>
#include <QString>

struct TDocumentText {
    QString Text;     // paragraphs (rows) each followed by CR LF
    QString Html;     // the same as an HTML fragment; empty when not built
    QString Error;    // why nothing could be read; empty on success
    bool Ok() const { return Error.isEmpty(); }
};

// Largest file the readers open, and the most text they produce.
constexpr qint64 DocumentFileCap = qint64(64) * 1024 * 1024;
constexpr qint64 DocumentTextCap = qint64(8) * 1024 * 1024;

// .docx (Office Open XML), .odt (OpenDocument text) and .doc, chosen by the extension.
TDocumentText ReadWordDocument(const QString& fileName);
// Whether bytes are an OpenDocument text (a package whose first entry names its kind).
bool IsOdtBytes(const QByteArray& bytes);
// An OpenDocument text held in memory (a word processor phrase's document).
TDocumentText ReadOdtBytes(const QByteArray& bytes);
// .xlsx, .ods, .xls and .csv, chosen by the extension: the first sheet as tab-separated rows.
TDocumentText ReadSpreadsheet(const QString& fileName);
// The rows of CSV text (quoted fields, "" inside quotes; comma or semicolon as
// separator, whichever the first line uses more) as tab-separated rows.
QString CsvToTabRows(const QString& csv);
