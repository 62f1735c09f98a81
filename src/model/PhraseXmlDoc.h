#pragma once
// The phrase XML document: the value codings of item fields, and writing and reading a
// whole phrase file's document (declaration, root "phrases", "min_ver", the file node,
// the item tree).
//
// Values are written as the text of their element: numbers in decimal, Booleans as
// "True"/"False", dates as TDateTime with "," as decimal mark, texts as base64 of UTF-8
// (entity-escaped while the plain export runs); documents of file version 0 carry
// entity-escaped texts instead of base64.

#include "core/VekXMLParser.h"
#include "model/VekTypes.h"

#include <QIODevice>
#include <QString>
#include <QStringView>

class TCustomVekFile;
class TItemText;
class TDetachedFolders;

// ---- reading values ----
// Boolean text: "True"/"False" in any case, or a number (0 false); else Default.
bool XmlReadBool(QStringView Text, bool Default);
// Decimal integer; Ok False when the text is no number (Value untouched then).
bool XmlReadInt(QStringView Text, int& Value);
// TDateTime with "," or "." as decimal mark; False when the text is no number.
bool XmlReadDate(QStringView Text, TDateTime& Value);
// A text value by the version of the document being read: 0 entity-escaped, else base64.
QString XmlDecodeText(QStringView Text, int FileVersion);
// The same for an item's text field: a short Latin-1 text goes straight into the field,
// without a QString being made for it.
TItemText XmlDecodeItemText(QStringView Text, int FileVersion);

// ---- writing elements (each "<name>value</name>" and CR LF) ----
void XmlAppendText(QString& Out, QStringView Name, QStringView Value);
void XmlAppendInt(QString& Out, QStringView Name, qint64 Value);
void XmlAppendBool(QString& Out, QStringView Name, bool Value);
void XmlAppendDate(QString& Out, QStringView Name, TDateTime Value);
QString XmlFormatDate(TDateTime Value);

// Writes Text as UTF-16LE code units, no byte-order mark (nothing for an empty text).
void WriteUtf16(QIODevice* Stream, QStringView Text);

// Lets the event loop run while a long document is read or written: at most every few
// tens of milliseconds, not once per element. Tells the reader to stop when the user
// cancelled (WaitCancelled).
void XmlYieldWhileBusy();

// ---- whole documents ----
// The opening lines of a phrase file's document: the declaration, "<phrases>" and
// "min_ver" (the plain export writes "0" there).
QString GenPhraseDocHeader(bool ForExport);
QString GenPhraseDocFooter();
// The whole document of a phrase file as UTF-16 code units (no byte-order mark) into
// Stream. CheckPermissions leaves out folders this user may not change.
void WritePhraseDocument(TCustomVekFile* File, QIODevice* Stream, bool CheckPermissions);
QString PhraseDocumentText(TCustomVekFile* File);
// Reads a document into File (which should be empty): the file node's elements go to
// the file, the item elements become its children. Raises EVekXMLError for a malformed
// document; answers the number of elements whose handler failed.
int ReadPhraseDocument(TCustomVekFile* File, QStringView Text);
int ReadPhraseDocumentBytes(TCustomVekFile* File, const QByteArray& Bytes);
// The same for a document read piece by piece (see ParseXMLChunks). With Folders, the
// file's top-level folders may be built on threads of their own (see DetachedFolders.h).
int ReadPhraseDocumentChunks(TCustomVekFile* File, const TXMLByteSource& Read,
                             TDetachedFolders* Folders = nullptr);

// Passes a phrase document's UTF-16LE bytes on to Target and notes a value longer than
// the reader of a phrase document takes (TooLong): a writer then refuses the document,
// since it could not be opened again.
class TPhraseValueGuardDevice : public QIODevice {
public:
    explicit TPhraseValueGuardDevice(QIODevice* Target);
    bool TooLong() const { return fTooLong; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    QIODevice* fTarget;
    TXMLTextRunGuard fGuard;
    bool fTooLong = false;
    bool fHasOdd = false;
    char fOdd = 0;
};
// The most megabytes of text one value of a phrase document holds (for the messages of
// the writers that refuse longer ones).
qint64 PhraseValueLimitMB();
