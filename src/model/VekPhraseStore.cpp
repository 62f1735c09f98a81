// A phrase's row in a database (its fields and embedded files) and its XML node, with
// the legacy compressed texts of old phrase files.

#include "model/VekPhrase.h"
#include "model/VekPhraseInternal.h"

#include "core/Base64Buffer.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/Scrambler.h"
#include "core/ThreadScratch.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zlib.h>

namespace {
// A legacy compressed text may not inflate beyond this.
constexpr qsizetype kMaxInflated = 64 * 1024 * 1024;

// zlib-inflates a legacy compressed value; empty on damaged data or beyond the cap.
QByteArray Inflate(const QByteArray& In, bool& Ok)
{
    Ok = false;
    QByteArray out;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.constData()));
    zs.avail_in = uInt(In.size());
    char buf[16384];
    int r;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        r = inflate(&zs, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        out.append(buf, qsizetype(sizeof buf - zs.avail_out));
        if (out.size() > kMaxInflated) {
            r = Z_MEM_ERROR;
            break;
        }
    } while (r != Z_STREAM_END && zs.avail_in > 0);
    inflateEnd(&zs);
    Ok = r == Z_STREAM_END;
    return Ok ? out : QByteArray();
}

// The text of inflated legacy bytes: UTF-16 with its byte-order mark or with the zero
// high bytes of Latin text, else UTF-8 when valid, else the 8-bit code page.
QString BytesToText(const QByteArray& B)
{
    if (B.size() >= 2 && uchar(B[0]) == 0xFF && uchar(B[1]) == 0xFE)
        return QString(reinterpret_cast<const QChar*>(B.constData() + 2), (B.size() - 2) / 2);
    if (B.size() >= 2 && B.size() % 2 == 0) {
        int zeros = 0;
        for (qsizetype i = 1; i < B.size(); i += 2)
            zeros += B[i] == 0;
        if (zeros * 2 >= B.size() / 2)
            return QString(reinterpret_cast<const QChar*>(B.constData()), B.size() / 2);
    }
    QString utf8 = QString::fromUtf8(B);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return AnsiToString(B);
}
}

// ------------------------------------------------------------------ SQL

bool TVekPhrase::LoadSQL()
{
    if (!IsSQL())
        return false;
    Logger().Add(QStringLiteral("Loading phrase data: %1").arg(fID), false, lmData);
    TVekSQLStore* store = SQLStore();
    try {
        if (MediaOrNull()) {
            MediaOrNull()->GraphicFile.clear();
            MediaOrNull()->GraphicExt.clear();
            MediaOrNull()->Graphic.clear();
            MediaOrNull()->OLE.clear();
        }
        for (const TSQLEmbFile& f : store->SelectEmbFiles(fID, fDataLocked)) {
            TPhraseMedia& m = Media();
            switch (f.Type) {
            case 0:
                m.GraphicFile = f.FileName;
                m.GraphicExt = u'.' + QFileInfo(f.FileName).suffix();
                m.Graphic = f.Data;
                break;
            case 1:
                m.OLEFile = f.FileName;
                m.OLE = f.Data;
                break;
            case 2: {
                if (!IsPlainFileName(f.FileName)) {
                    Logger().Add(QStringLiteral("Picture name refused: ") + f.FileName, false, lmExceptions);
                    break;
                }
                m.HTMLFiles.append(f.FileName);
                const QString temp = TempDir();
                QDir().mkpath(temp);
                QFile out(temp + f.FileName);
                if (out.open(QIODevice::WriteOnly))
                    out.write(f.Data);
                break;
            }
            default:
                break;
            }
        }
        if (MediaOrNull()) {
            MediaOrNull()->OldGraficFile = MediaOrNull()->GraphicFile;
            MediaOrNull()->OldOleFile = MediaOrNull()->OLEFile;
            MediaOrNull()->OldHTMLFiles = MediaOrNull()->HTMLFiles;
        }
        TSQLRow row;
        if (!store->SelectRow(QStringLiteral("phrases"), fID, row, fDataLocked))
            return false;
        const int mode = row.value(QStringLiteral("viewmode")).toInt();
        if (mode >= -1 && mode <= 5)
            fViewMode = std::int8_t(mode);
        fPlainText = UnscrambleStr(row.value(QStringLiteral("plain")).toString(), ScramblerKey);
        SetRichField(UnscrambleStr(row.value(QStringLiteral("rtf")).toString(), ScramblerKey));
        SetHTMLField(UnscrambleStr(row.value(QStringLiteral("html")).toString(), ScramblerKey));
        UpdatePasteType();
        DropEmptyMedia();
        return true;
    } catch (const EVekError&) {
        LogSQLError(QStringLiteral("Failed to load SQL phrase: %1").arg(fID), lmExceptions);
        return false;
    }
}

void TVekPhrase::SaveSQL()
{
    if (!IsSQL() || !DataModified)
        return;
    TVekSQLStore* store = SQLStore();
    const bool locked = fDataLocked;
    try {
        TPhraseMedia& m = Media();
        if (!m.OldGraficFile.isEmpty() && m.OldGraficFile != m.GraphicFile)
            store->DeleteEmbFiles(fID, 0, QString(), locked);
        if (!m.OldOleFile.isEmpty() && m.OldOleFile != m.OLEFile)
            store->DeleteEmbFiles(fID, 1, QString(), locked);
        for (const QString& old : m.OldHTMLFiles)
            if (!m.HTMLFiles.contains(old))
                store->DeleteEmbFiles(fID, 2, old, locked);
        if (!m.Graphic.isEmpty())
            store->StoreEmbFile(fID, {0, m.GraphicFile, m.Graphic}, locked);
        if (!m.OLE.isEmpty())
            store->StoreEmbFile(fID, {1, m.OLEFile, m.OLE}, locked);
        const QString temp = TempDir();
        for (const QString& name : m.HTMLFiles) {
            QFile f(temp + name);
            if (IsPlainFileName(name) && f.open(QIODevice::ReadOnly))
                store->StoreEmbFile(fID, {2, name, f.readAll()}, locked);
        }
        m.OldGraficFile = m.GraphicFile;
        m.OldOleFile = m.OLEFile;
        m.OldHTMLFiles = m.HTMLFiles;
        DropEmptyMedia();
        TSQLSetList set;
        set.append({QStringLiteral("viewmode"), int(fViewMode)});
        set.append({QStringLiteral("plain"), ScrambleStr(fPlainText.ToString(), ScramblerKey).toUtf8()});
        set.append({QStringLiteral("rtf"), ScrambleStr(RichRef().ToString(), ScramblerKey).toUtf8()});
        set.append({QStringLiteral("html"), ScrambleStr(HTMLRef().ToString(), ScramblerKey).toUtf8()});
        store->UpdateRow(QStringLiteral("phrases"), fID, set, locked, SQLOwnTransaction());
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save SQL for phrase: %1").arg(fID), lmExceptions);
    }
}

// ------------------------------------------------------------------ XML

QString TVekPhrase::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    CheckSQLLoaded();
    QString out;
    out.reserve(384 + fPlainText.size() * 2 + RichRef().size() * 2 + HTMLRef().size() * 2);
    out.append(QLatin1String("<phrase>"));
    WriteOptionsXML(out);
    WriteBaseXML(out);
    // A Latin-1 text is widened into room that the thread keeps for the next phrase.
    struct TWidenRoom;
    QString& scratch = ThreadScratch<TWidenRoom, QString>();
    if (!fPlainText.isEmpty())
        XmlAppendText(out, u"text", fPlainText.View(scratch));
    if (!RichRef().isEmpty())
        XmlAppendText(out, u"rtf", RichRef().View(scratch));
    if (!HTMLRef().isEmpty())
        XmlAppendText(out, u"html", HTMLRef().View(scratch));
    if (scratch.capacity() > (1 << 20))
        scratch = QString();
    if (MediaOrNull()) {
        const TPhraseMedia& m = *MediaOrNull();
        if (!m.GraphicFile.isEmpty()) {
            XmlAppendText(out, u"imgpath", m.GraphicFile);
            XmlAppendText(out, u"imgformat", m.GraphicExt);
            if (!m.ImageFileName.isEmpty())
                XmlAppendText(out, u"imgfile", m.ImageFileName);
        }
        if (!m.OLEFile.isEmpty())
            XmlAppendText(out, u"olepath", m.OLEFile);
        if (!m.HTMLFiles.isEmpty())
            XmlAppendText(out, u"htmlimages", m.HTMLFiles.join(u'|'));
    }
    if (fViewMode != 1)
        XmlAppendInt(out, u"viewmode", fViewMode);
    out.append(QLatin1String("</phrase>\r\n"));
    WriteArchiveEntries();
    return out;
}

QString TVekPhrase::DecodeMaybeCompressed(const QString& TagText, bool& Ok) const
{
    Ok = true;
    if (ReadingFileVersion() == 0 && Compressed) {
        const QByteArray packed = Base64DecodeBytes(TagText);
        const QByteArray bytes = Inflate(packed, Ok);
        return Ok ? BytesToText(bytes) : QString();
    }
    return DecodeText(TagText);
}

TPhraseText TVekPhrase::DecodeTextField(const QString& TagText, bool& Ok) const
{
    if (ReadingFileVersion() == 0)
        return TPhraseText(DecodeMaybeCompressed(TagText, Ok));
    // Base64 of UTF-8: the bytes go straight into the field (ASCII bytes are the Latin-1
    // text as they stand).
    Ok = true;
    return TagText.isEmpty() ? TPhraseText() : TPhraseText::FromUtf8(Base64DecodeToBuffer(TagText));
}

void TVekPhrase::OnDataTag(const QString& TagName, const QString& TagText)
{
    const EXMLName tag = XMLNameOf(TagName);
    bool ok = true;
    if (tag == EXMLName::Text) {
        TPhraseText v = DecodeTextField(TagText, ok);
        if (ok)
            fPlainText = std::move(v);
        PlainTagFound = true;
        UpdatePasteType();
    } else if (tag == EXMLName::Rtf) {
        TPhraseText v = DecodeTextField(TagText, ok);
        if (ok)
            SetRichField(std::move(v));
        UpdatePasteType();
    } else if (tag == EXMLName::Html) {
        TPhraseText v = DecodeTextField(TagText, ok);
        if (ok)
            SetHTMLField(std::move(v));
        UpdatePasteType();
    } else if (tag == EXMLName::Imgpath) {
        Media().GraphicFile = DecodeText(TagText);
    } else if (tag == EXMLName::Imgformat) {
        Media().GraphicExt = DecodeText(TagText);
    } else if (tag == EXMLName::Imgfile) {
        Media().ImageFileName = DecodeText(TagText);
    } else if (tag == EXMLName::Olepath) {
        Media().OLEFile = DecodeText(TagText);
    } else if (tag == EXMLName::Htmlimages) {
        QStringList names;
        for (const QString& name : DecodeText(TagText).split(u'|', Qt::SkipEmptyParts)) {
            if (IsPlainFileName(name))
                names.append(name);
            else
                Logger().Add(QStringLiteral("Picture name refused: ") + name, false, lmExceptions);
        }
        if (!names.isEmpty() || MediaOrNull())
            Media().HTMLFiles = names;
    } else if (tag == EXMLName::Viewmode) {
        int v;
        if (XmlReadInt(TagText, v) && v >= -1 && v <= 5) {
            fViewMode = std::int8_t(v);
            fIconIndex = std::int16_t(IconForMode(v, fIconIndex));
        }
    } else if (tag == EXMLName::Compressed) {
        Compressed = XmlReadBool(TagText, false);
    } else if (tag == EXMLName::Metafile) {
        QByteArray bytes = Base64DecodeBytes(TagText);
        if (ReadingFileVersion() == 0 && Compressed && !bytes.isEmpty())
            bytes = Inflate(bytes, ok);
        if (ok && !bytes.isEmpty())
            StoreGraphic(&bytes, QStringLiteral(".wmf"), QString());
    } else if (tag == EXMLName::Phrase) {
        // Pictures come from the file's archive, read on the document's thread: built on a
        // worker, a phrase with media is ended there, in order.
        if (MediaOrNull())
            if (TFolderJob* job = CurrentFolderJob())
                return job->NoteClose(this, TagName, TagText);
        const bool hasPicture = MediaOrNull() && (!MediaOrNull()->Graphic.isEmpty() || !MediaOrNull()->GraphicFile.isEmpty());
        const bool hasOLE = MediaOrNull() && (!MediaOrNull()->OLE.isEmpty() || !MediaOrNull()->OLEFile.isEmpty());
        if (!PlainTagFound && fPlainText.isEmpty() && RichRef().isEmpty() && HTMLRef().isEmpty() && !hasPicture &&
            !hasOLE)
            fPlainText = Description();
        ReadArchiveEntries();
        DropEmptyMedia();
        UpdatePasteType();
        TCustomVekPhrase::OnDataTag(TagName, TagText);
    } else {
        TCustomVekPhrase::OnDataTag(TagName, TagText);
    }
}
