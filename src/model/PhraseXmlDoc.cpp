#include "model/PhraseXmlDoc.h"

#include "core/Base64Buffer.h"
#include "core/Folders.h"
#include "core/StrParseU.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/DetachedFolders.h"
#include "model/ItemText.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QVarLengthArray>
#include <QtEndian>
#include <limits>

// ====================================================================== values

bool XmlReadBool(QStringView Text, bool Default)
{
    const QStringView t = Text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 v = StrToInt64Def(t, sentinel);
    if (v == sentinel)
        return Default;
    return v != 0;
}

bool XmlReadInt(QStringView Text, int& Value)
{
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 v = StrToInt64Def(Text, sentinel);
    if (v == sentinel || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    Value = int(v);
    return true;
}

bool XmlReadDate(QStringView Text, TDateTime& Value)
{
    double v;
    if (TryStrToFloatSep(Text, u',', v) || TryStrToFloatSep(Text, u'.', v)) {
        Value = v;
        return true;
    }
    return false;
}

QString XmlDecodeText(QStringView Text, int FileVersion)
{
    if (FileVersion == 0)
        return XMLUnescapeText(Text);
    return Base64DecodeUTF8(Text);
}

TItemText XmlDecodeItemText(QStringView Text, int FileVersion)
{
    if (FileVersion == 0)
        return TItemText(XMLUnescapeText(Text));
    if (Text.isEmpty())
        return TItemText();
    const QByteArrayView bytes = Base64DecodeToBuffer(Text);
    // UTF-8 of at most MaxInline Latin-1 characters: ASCII bytes and the two-byte forms
    // C2 and C3 (U+0080 to U+00FF). Anything else is decoded as UTF-8 in full.
    if (bytes.size() <= 2 * TItemText::MaxInline) {
        char latin1[TItemText::MaxInline];
        qsizetype n = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* const end = p + bytes.size();
        while (p < end && n < TItemText::MaxInline) {
            if (*p < 0x80) {
                latin1[n++] = char(*p++);
            } else if ((*p == 0xC2 || *p == 0xC3) && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                latin1[n++] = char(((p[0] & 0x03) << 6) | (p[1] & 0x3F));
                p += 2;
            } else {
                break;
            }
        }
        if (p == end)
            return TItemText::FromLatin1(latin1, n);
    }
    return TItemText(QString::fromUtf8(bytes));
}

QString XmlFormatDate(TDateTime Value)
{
    QString s = QString::number(Value, 'g', 15);
    s.replace(u'.', u',');
    return s;
}

void XmlAppendText(QString& Out, QStringView Name, QStringView Value)
{
    AppendXMLTag(Out, Name, Value, true, true, true);
}

void XmlAppendInt(QString& Out, QStringView Name, qint64 Value)
{
    AppendXMLTag(Out, Name, QString::number(Value), true, true, false);
}

void XmlAppendBool(QString& Out, QStringView Name, bool Value)
{
    AppendXMLTag(Out, Name, Value ? u"True" : u"False", true, true, false);
}

void XmlAppendDate(QString& Out, QStringView Name, TDateTime Value)
{
    AppendXMLTag(Out, Name, XmlFormatDate(Value), true, true, false);
}

void WriteUtf16(QIODevice* Stream, QStringView Text)
{
    if (!Stream || Text.isEmpty())
        return;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    Stream->write(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
#else
    QByteArray bytes(Text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(Text.utf16(), Text.size(), bytes.data());
    Stream->write(bytes);
#endif
}

void XmlYieldWhileBusy()
{
    // A folder built on a worker: the document's thread answers the desktop.
    if (CurrentFolderJob())
        return;
    static QElapsedTimer timer;
    // Reading the clock costs more than a short element's own handling: it is read
    // once every few elements.
    thread_local unsigned calls = 0;
    if (++calls % 32 != 0)
        return;
    if (!timer.isValid()) {
        timer.start();
        return;
    }
    if (timer.elapsed() < 40)
        return;
    timer.restart();
    if (QCoreApplication::instance() && !EventsHeld.load())
        QCoreApplication::processEvents();
    if (WaitCancelled.load())
        XMLParseStop = true;
}

// ====================================================================== documents

QString GenPhraseDocHeader(bool ForExport)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    AppendXMLTag(out, u"phrases", {}, true, false, false);
    AppendXMLTag(out, u"min_ver", ForExport ? u"0" : u"2.6.0", true, true, false);
    return out;
}

QString GenPhraseDocFooter()
{
    QString out;
    AppendXMLTag(out, u"phrases", {}, false, true, false);
    return out;
}

namespace {
// Numbers every unnumbered item first, so that the file node's next number covers them.
void NumberItems(TCustomVekFolder* Folder)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (c->IsPhraseFile())
            continue;
        c->ID();
        if (auto f = AsFolder(c))
            NumberItems(f);
    }
}
}

void WritePhraseDocument(TCustomVekFile* File, QIODevice* Stream, bool CheckPermissions)
{
    NumberItems(File);
    WriteUtf16(Stream, GenPhraseDocHeader(ExportRunning.load()));
    WriteUtf16(Stream, File->GenFileNode());
    File->ChildrenToStream(Stream, CheckPermissions);
    WriteUtf16(Stream, GenPhraseDocFooter());
}

QString PhraseDocumentText(TCustomVekFile* File)
{
    QString out = GenPhraseDocHeader(ExportRunning.load());
    out += File->GenFileNode();
    out += File->ChildrenToXML();
    out += GenPhraseDocFooter();
    return out;
}

namespace {
TXMLTagEvent FileTagEvent(TCustomVekFile* File, TDetachedFolders* Folders = nullptr)
{
    if (!Folders)
        return [File](PXMLTag Tag) { File->OnTag(Tag); };
    return [File, Folders](PXMLTag Tag) {
        if (XMLNameOf(Tag->Name) != EXMLName::Folder) {
            // Anything else of the file comes after the folders before it.
            Folders->Settle();
            File->OnTag(Tag);
            return;
        }
        TCustomVekData* before = File->LastChild();
        File->OnTag(Tag);
        TCustomVekData* made = File->LastChild();
        if (made == before || !made || made->DataType() != VekDataTypes::Folder || made->ParentData() != File)
            return;
        auto folder = static_cast<TCustomVekFolder*>(made);
        // (A folder read in place comes after the folders before it.)
        Tag->Detach = [Folders, folder](TXMLDetachedElement* Element) {
            if (Element)
                Folders->Take(folder, *Element);
            else
                Folders->Settle();
        };
    };
}

TXMLDataEvent FileDataEvent(TCustomVekFile* File, TDetachedFolders* Folders = nullptr)
{
    return [File, Folders](const QString& Name, const QString& Text) {
        if (Folders)
            Folders->Settle();
        XmlYieldWhileBusy();
        File->OnDataTag(Name, Text);
    };
}
}

int ReadPhraseDocument(TCustomVekFile* File, QStringView Text)
{
    return ParseXMLText(Text, FileTagEvent(File), FileDataEvent(File));
}

int ReadPhraseDocumentBytes(TCustomVekFile* File, const QByteArray& Bytes)
{
    return ParseXMLBytes(Bytes, FileTagEvent(File), FileDataEvent(File));
}

int ReadPhraseDocumentChunks(TCustomVekFile* File, const TXMLByteSource& Read, TDetachedFolders* Folders)
{
    const int failed =
        ParseXMLChunks(Read, FileTagEvent(File, Folders), FileDataEvent(File, Folders), &PhraseDocumentLimits());
    if (Folders)
        Folders->Settle();
    return failed;
}

TPhraseValueGuardDevice::TPhraseValueGuardDevice(QIODevice* Target)
    : fTarget(Target), fGuard(PhraseDocumentLimits().MaxTextRun)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TPhraseValueGuardDevice::writeData(const char* Data, qint64 Size)
{
    if (!fTooLong) {
        const char* d = Data;
        qint64 n = Size;
        if (fHasOdd && n > 0) {
            const char16_t unit = char16_t(uchar(fOdd) | uchar(d[0]) << 8);
            fTooLong = !fGuard.Feed(QStringView(&unit, 1));
            ++d;
            --n;
            fHasOdd = false;
        }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (reinterpret_cast<quintptr>(d) % alignof(char16_t) == 0) {
            fTooLong = fTooLong || !fGuard.Feed(QStringView(reinterpret_cast<const char16_t*>(d), n / 2));
        } else
#endif
        {
            QVarLengthArray<char16_t, 4096> units(n / 2);
            qFromLittleEndian<char16_t>(d, n / 2, units.data());
            fTooLong = fTooLong || !fGuard.Feed(QStringView(units.constData(), units.size()));
        }
        if (n % 2) {
            fOdd = d[n - 1];
            fHasOdd = true;
        }
    }
    return fTarget->write(Data, Size);
}

// A value is base64 of UTF-8: three bytes of text in four characters.
qint64 PhraseValueLimitMB() { return qint64(PhraseDocumentLimits().MaxTextRun) * 3 / 4 / (1024 * 1024); }
