// A phrase: its texts and media record, its view mode, the links and paths it holds,
// and setting its content. Its pictures and archive entries live in VekPhraseMedia.cpp,
// its database row and XML node in VekPhraseStore.cpp, the variable in VekVariable.cpp.

#include "model/VekPhrase.h"
#include "model/VekPhraseInternal.h"
#include "model/DetachedFolders.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {
const QString kImageTag = QStringLiteral("[VEK_IMAGE/");
}

namespace VekPhraseParts {

QString TempDir()
{
    QString t = TempFolder();
    if (t.isEmpty())
        t = QDir::tempPath() + u'/';
    return t;
}

} // namespace VekPhraseParts

bool IsPlainFileName(const QString& Name)
{
    if (Name.isEmpty() || Name == u"." || Name == u"..")
        return false;
    if (Name.contains(u'/') || Name.contains(u'\\') || Name.contains(u':') || Name.contains(QChar(0)))
        return false;
    return !Name.contains(QLatin1String(".."));
}

QString NewArchiveEntryName(const QString& Ext)
{
    static QElapsedTimer ticks = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return QStringLiteral("%1_%2%3")
        .arg(QRandomGenerator::global()->bounded(999999999))
        .arg(ticks.elapsed())
        .arg(Ext);
}

bool TPhraseMedia::Empty() const
{
    return RichText.isEmpty() && HTMLText.isEmpty() && Graphic.isEmpty() && GraphicExt.isEmpty() && GraphicFile.isEmpty() && ImageFileName.isEmpty() &&
           OLE.isEmpty() && OLEFile.isEmpty() && HTMLFiles.isEmpty() && OldGraficFile.isEmpty() &&
           OldOleFile.isEmpty() && OldHTMLFiles.isEmpty();
}

// ====================================================================== TCustomVekPhrase

TCustomVekPhrase::TCustomVekPhrase(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                                   TCustomVekFolder* pData, const QString& nDesc)
    : TVekData(DataType, pMain, pFile, pData, nDesc)
{
    fIsPhraseLike = true;
}

void TCustomVekPhrase::SetPasteType(TPasteType Value)
{
    ChangeField(fPasteType, std::int8_t(Value), true);
}

void TCustomVekPhrase::Assign(TCustomVekData* Data)
{
    if (auto src = dynamic_cast<TCustomVekPhrase*>(Data))
        SetPasteType(src->fPasteType);
    TVekData::Assign(Data);
}

QString TCustomVekPhrase::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    QString out;
    WriteOptionsXML(out);
    WriteBaseXML(out);
    return out;
}

// ====================================================================== TVekPhrase

TVekPhrase::TVekPhrase(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc)
    : TCustomVekPhrase(VekDataTypes::Phrase, pMain, pFile, pData, nDesc)
{
}

TVekPhrase::~TVekPhrase() = default;

TVekDataExtra::TVekDataExtra() = default;
TVekDataExtra::~TVekDataExtra() = default;

TPhraseMedia& TVekPhrase::Media()
{
    TVekDataExtra& x = Extra();
    if (!x.Media)
        x.Media = std::make_unique<TPhraseMedia>();
    return *x.Media;
}

const TPhraseText& TVekPhrase::RichRef() const
{
    static const TPhraseText none;
    return MediaOrNull() ? MediaOrNull()->RichText : none;
}

const TPhraseText& TVekPhrase::HTMLRef() const
{
    static const TPhraseText none;
    return MediaOrNull() ? MediaOrNull()->HTMLText : none;
}

void TVekPhrase::SetRichField(TPhraseText Value)
{
    if (!Value.isEmpty())
        Media().RichText = std::move(Value);
    else if (MediaOrNull())
        MediaOrNull()->RichText.clear();
}

void TVekPhrase::SetHTMLField(TPhraseText Value)
{
    if (!Value.isEmpty())
        Media().HTMLText = std::move(Value);
    else if (MediaOrNull())
        MediaOrNull()->HTMLText.clear();
}

void TVekPhrase::DropEmptyMedia()
{
    if (MediaOrNull() && MediaOrNull()->Empty())
        fExtra->Media.reset();
}

QString TVekPhrase::GetPlainText(bool AddText)
{
    CheckSQLLoaded();
    if (!AddText || !fParentData)
        return fPlainText.ToString();
    QString left = fParentData->LeftTextAdd();
    QString right = fParentData->RightTextAdd();
    for (TCustomVekFolder* a = fParentData->ParentData(); a; a = a->ParentData()) {
        left = a->LeftTextAdd() + left;
        right = right + a->RightTextAdd();
    }
    return left + fPlainText.ToString() + right;
}

const TPhraseText& TVekPhrase::PlainTextView()
{
    CheckSQLLoaded();
    return fPlainText;
}

QString TVekPhrase::RichText()
{
    CheckSQLLoaded();
    return RichRef().isEmpty() ? fPlainText.ToString() : RichRef().ToString();
}

QString TVekPhrase::HTMLText()
{
    CheckSQLLoaded();
    QString result = HTMLRef().ToString();
    const QString temp = TempDir();
    const QStringList files = MediaOrNull() ? MediaOrNull()->HTMLFiles : QStringList();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype i = result.indexOf(kImageTag, pos, Qt::CaseInsensitive);
        if (i < 0)
            break;
        const qsizetype j = result.indexOf(u']', i + kImageTag.size());
        if (j < 0)
            break;
        const QString content = result.mid(i + kImageTag.size(), j - i - kImageTag.size());
        bool isNumber = false;
        const int n = content.toInt(&isNumber);
        QString replacement;
        if (isNumber && n >= 0 && n < files.size()) {
            replacement = temp + files[n];
        } else if (!content.isEmpty()) {
            if (IsPlainFileName(content))
                replacement = temp + content;
            else
                Logger().Add(QStringLiteral("Picture name refused: ") + content, false, lmExceptions);
        }
        result.replace(i, j - i + 1, replacement);
        pos = i + replacement.size();
    }
    return result;
}

TPhraseViewMode TVekPhrase::ViewMode()
{
    if (fViewMode != -1)
        return fViewMode;
    if (HasOLE())
        return 4;
    if (!HTMLRef().isEmpty())
        return 3;
    if (!RichRef().isEmpty())
        return 1;
    if (Metafile())
        return 2;
    return 0;
}

bool TVekPhrase::Metafile() const
{
    return MediaOrNull() && !MediaOrNull()->GraphicFile.isEmpty() && !MediaOrNull()->GraphicExt.isEmpty() && !MediaOrNull()->Graphic.isEmpty();
}

bool TVekPhrase::HasOLE() const { return MediaOrNull() && !MediaOrNull()->OLEFile.isEmpty() && !MediaOrNull()->OLE.isEmpty(); }

bool TVekPhrase::IsRichPhrase()
{
    CheckSQLLoaded();
    return !RichRef().isEmpty() || !HTMLRef().isEmpty() || HasOLE();
}

QByteArray TVekPhrase::GraphicBytes() const { return MediaOrNull() ? MediaOrNull()->Graphic : QByteArray(); }
QString TVekPhrase::GraphicExt() const { return MediaOrNull() ? MediaOrNull()->GraphicExt : QString(); }
QString TVekPhrase::GraphicFile() const { return MediaOrNull() ? MediaOrNull()->GraphicFile : QString(); }
QString TVekPhrase::ImageFileName() const { return MediaOrNull() ? MediaOrNull()->ImageFileName : QString(); }
QByteArray TVekPhrase::OLEBytes() const { return MediaOrNull() ? MediaOrNull()->OLE : QByteArray(); }
QString TVekPhrase::OLEFile() const { return MediaOrNull() ? MediaOrNull()->OLEFile : QString(); }
QStringList TVekPhrase::HTMLFiles() const { return MediaOrNull() ? MediaOrNull()->HTMLFiles : QStringList(); }

namespace {
const QRegularExpression& UrlPattern(int Type)
{
    static const QRegularExpression patterns[4] = {
        QRegularExpression(QStringLiteral("(?i)[\\w.-]+@([\\w-]+\\.)+[\\w-]{2,4}"),
                           QRegularExpression::MultilineOption),
        QRegularExpression(
            QStringLiteral("(?i)(http\\://|ftp\\://|www\\.|\\w)[a-zA-Z0-9\\-\\.]+\\.[a-zA-Z]{2,4}(/\\S*)?"),
            QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("([a-zA-Z]:)(\\\\(\\w[\\w ]*.*))+\\.[a-zA-Z]{2,4}"),
                           QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("^([a-zA-Z]:)(\\\\(\\w[\\w ]*.*))+"), QRegularExpression::MultilineOption),
    };
    return patterns[Type];
}
}

const QRegularExpression& FindURLPattern(int URLType) { return UrlPattern(URLType); }

namespace {

// One written path as the desktop names it: a "file://" address decoded, "~/" as the
// home folder, a sentence's full stop or comma after it left out. Sure: the writing
// itself says it is a path (a lone "/word" is a path only when it is there).
QString ResolveWrittenPath(QString Written, bool& Sure)
{
    while (Written.size() > 1 && QStringLiteral(".,;:!?").contains(Written.back()))
        Written.chop(1);
    Sure = false;
    if (Written.startsWith(QLatin1String("file://"))) {
        Sure = true;
        return QUrl(Written).toLocalFile();
    }
    if (Written.startsWith(QLatin1String("~/"))) {
        Sure = true;
        return QDir::homePath() + Written.mid(1);
    }
    return Written;
}

// A path of this desktop in Text: "file://" addresses, "~/" paths and absolute paths
// standing at a word start (not the path part of a web address). A path may hold
// blanks: written in quotes it ends at the closing quote; written plainly it reaches
// as far as the longest stretch of its line, ending before a blank, that names a file
// or folder that is there (else it ends at the first blank); a "file://" address
// writes them as %20. Answers the local path and whether it names a folder; empty
// when there is none.
QString FindLocalPath(const QString& Text, bool& IsFolder)
{
    static const QRegularExpression start(
        QStringLiteral("(?:^|(?<=[\\s\"'(<\\[]))(file://[^\\s\"'<>)\\]]|~/|/[^\\s\"'<>)\\]/])"),
        QRegularExpression::MultilineOption);
    static const QString stops = QStringLiteral("\"'<>)]");
    for (auto it = start.globalMatch(Text); it.hasNext();) {
        const qsizetype at = it.next().capturedStart(1);
        const QChar quote = at > 0 ? Text.at(at - 1) : QChar();
        qsizetype lineEnd = Text.indexOf(u'\n', at);
        if (lineEnd < 0)
            lineEnd = Text.size();
        // The ends the path may have, longest first: in quotes the closing quote;
        // else the ends of the words that follow it on its line. Where none of them
        // names something that is there, the path ends at its first blank.
        QList<qsizetype> ends;
        bool quoted = false;
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = Text.indexOf(quote, at);
            quoted = close > at && close <= lineEnd;
            if (quoted)
                ends.append(close);
        }
        qsizetype tokenEnd = at;
        while (tokenEnd < lineEnd && !Text.at(tokenEnd).isSpace() && !stops.contains(Text.at(tokenEnd)))
            ++tokenEnd;
        if (ends.isEmpty()) {
            // Each following word of the line may end the path. A path is at most
            // PATH_MAX long and holds a few blanks: a long line costs no more than
            // MaxWords looks at the file system per path start.
            constexpr qsizetype MaxPath = 4096, MaxWords = 32;
            const qsizetype limit = std::min(lineEnd, at + MaxPath);
            qsizetype e = tokenEnd;
            while (ends.size() < MaxWords) {
                qsizetype next = e;
                while (next < limit && Text.at(next).isSpace())
                    ++next;
                if (next == e || next >= limit || stops.contains(Text.at(next)))
                    break;
                while (next < limit && !Text.at(next).isSpace() && !stops.contains(Text.at(next)))
                    ++next;
                ends.prepend(next);
                e = next;
            }
        }
        QString path;
        bool sure = false;
        for (const qsizetype e : std::as_const(ends)) {
            bool written = false;
            const QString candidate = ResolveWrittenPath(Text.mid(at, e - at), written);
            if (!candidate.isEmpty() && (quoted || QFileInfo::exists(candidate))) {
                path = candidate;
                sure = true;
                break;
            }
        }
        if (path.isEmpty())
            path = ResolveWrittenPath(Text.mid(at, tokenEnd - at), sure);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // A lone "/word" is taken only when it is there ("and /s" is no path).
        if (!sure && !info.exists() && path.count(u'/') < 2)
            continue;
        IsFolder = info.isDir() || (path.endsWith(u'/') && path.size() > 1);
        if (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        return path;
    }
    return {};
}

} // namespace

QString TVekPhrase::FindURL(TURLType& URLType)
{
    const QString plain = GetPlainText(false);
    if (plain.isEmpty())
        return {};
    const QString subject = StripNestedMarkers(plain, QStringLiteral("{#"), QStringLiteral("}"));
    // Files and folders (of this desktop, then drive paths) before web addresses: the
    // name part of "/home/anna/report.pdf" or "C:\\Docs\\report.txt" is no web address.
    for (const int type : {0, 2, 3, 1}) {
        if (type == 2) {
            bool folder = false;
            const QString path = FindLocalPath(subject, folder);
            if (!path.isEmpty()) {
                URLType = folder ? 3 : 2;
                return path;
            }
        }
        const QRegularExpression& re = UrlPattern(type);
        if (!re.isValid())
            continue;
        const QRegularExpressionMatch m = re.match(type == 0 ? NormalizeMailAddress(subject) : subject);
        if (m.hasMatch()) {
            URLType = type;
            return m.captured(0);
        }
    }
    return {};
}

QString TVekPhrase::GetItemHint()
{
    if (!fParentMainFile || !fParentMainFile->OnPopupItemHint)
        return {};
    QString hint = GetPlainText(true);
    if (hint.compare(Description(), Qt::CaseInsensitive) == 0)
        return {};
    fParentMainFile->OnPopupItemHint(this, hint);
    const int limit = SharedDataModelSettings().PopupHintLength;
    if (limit > 0 && hint.size() > limit)
        hint = hint.left(limit - 1) + QChar(0x2026);
    return hint;
}

// ------------------------------------------------------------------ content

void TVekPhrase::UpdatePasteType()
{
    const bool clipboard = (!RichRef().isEmpty() && RichRef() != fPlainText) || !HTMLRef().isEmpty() ||
                           (MediaOrNull() && (!MediaOrNull()->Graphic.isEmpty() || !MediaOrNull()->OLE.isEmpty())) ||
                           fPlainText.size() > KeyPasteLengthLimit;
    fPasteType = clipboard ? 0 : 1;
}

void TVekPhrase::UpdateViewMode()
{
    TPhraseViewMode mode = 0;
    if (HasOLE())
        mode = 4;
    else if (!HTMLRef().isEmpty())
        mode = 3;
    else if (!RichRef().isEmpty())
        mode = 1;
    else if (Metafile())
        mode = 2;
    SetViewMode(mode);
}

namespace VekPhraseParts {
int IconForMode(TPhraseViewMode Mode, int Current)
{
    switch (Mode) {
    case 0:
        return -1;
    case 1:
        return 67;
    case 2:
        return 73;
    case 3:
        return 70;
    case 4:
        return 76;
    default:
        return Current;
    }
}
} // namespace VekPhraseParts

void TVekPhrase::SetViewMode(TPhraseViewMode Value)
{
    if (Value == fViewMode || Value < -1 || Value > 5)
        return;
    fViewMode = std::int8_t(Value);
    const auto clearMedia = [this](bool Ole, bool Graphic) {
        if (!MediaOrNull())
            return;
        if (Ole)
            MediaOrNull()->OLE.clear();
        if (Graphic)
            MediaOrNull()->Graphic.clear();
    };
    switch (Value) {
    case 0:
        SetRichField(QString());
        SetHTMLField(QString());
        clearMedia(true, true);
        break;
    case 1:
        SetHTMLField(QString());
        clearMedia(true, true);
        break;
    case 2:
        fPlainText.clear();
        SetRichField(QString());
        SetHTMLField(QString());
        clearMedia(true, false);
        break;
    case 3:
        clearMedia(true, true);
        break;
    case 4:
        fPlainText.clear();
        SetRichField(QString());
        SetHTMLField(QString());
        clearMedia(false, true);
        break;
    default:
        break;
    }
    fIconIndex = std::int16_t(IconForMode(Value, fIconIndex));
    UpdateTreeNode();
    DoModified();
}

bool TVekPhrase::SameGraphic(const QByteArray* MetaData) const
{
    const bool stored = MediaOrNull() && !MediaOrNull()->Graphic.isEmpty();
    if (!MetaData)
        return !stored;
    // Pictures of the same size may still differ: compare the bytes.
    return stored && MediaOrNull()->Graphic == *MetaData;
}

bool TVekPhrase::SameOLE(const QByteArray* OLEData) const
{
    const bool stored = MediaOrNull() && !MediaOrNull()->OLE.isEmpty();
    if (!OLEData)
        return !stored;
    return stored && MediaOrNull()->OLE == *OLEData;
}

void TVekPhrase::StoreGraphic(const QByteArray* Bytes, const QString& Ext, const QString& ImageFile)
{
    LeaveFolderJob();
    if (Bytes && !Bytes->isEmpty() && !Ext.isEmpty()) {
        TPhraseMedia& m = Media();
        m.Graphic = *Bytes;
        m.GraphicExt = Ext;
        m.GraphicFile = NewArchiveEntryName(Ext);
        m.ImageFileName = ImageFile;
    } else if (MediaOrNull()) {
        MediaOrNull()->Graphic.clear();
        MediaOrNull()->GraphicExt.clear();
        MediaOrNull()->GraphicFile.clear();
        MediaOrNull()->ImageFileName.clear();
    }
}

void TVekPhrase::StoreOLE(const QByteArray* Bytes, bool EvenEmpty)
{
    if (Bytes && (EvenEmpty || !Bytes->isEmpty())) {
        TPhraseMedia& m = Media();
        m.OLE = *Bytes;
        m.OLEFile = NewArchiveEntryName(QStringLiteral(".stg"));
    } else if (MediaOrNull()) {
        MediaOrNull()->OLE.clear();
        MediaOrNull()->OLEFile.clear();
    }
}

void TVekPhrase::SetDataStream(const QString& PlainData, const QString& RichData, const QString& HTMLData,
                               const QByteArray* MetaData, const QByteArray* OLEData, const QString& Ext,
                               const QString& ImageFile, const QString& OLEFile)
{
    Q_UNUSED(OLEFile);
    CheckSQLLoaded();
    const bool same = fPlainText == PlainData && RichRef() == RichData && HTMLText() == HTMLData &&
                      SameGraphic(MetaData) && ImageFile == ImageFileName() && SameOLE(OLEData);
    if (same || !CheckCanChange(false, false))
        return;
    fPlainText = PlainData;
    SetRichField(RichData);
    if (HTMLData != HTMLRef()) {
        SetHTMLField(HTMLData);
        TakeHTMLImages();
    }
    StoreGraphic(MetaData, Ext, ImageFile);
    StoreOLE(OLEData, false);
    DropEmptyMedia();
    UpdatePasteType();
    UpdateViewMode();
    DoModified();
}

void TVekPhrase::SetData(const QString& PlainData, const QString& RichData, const QString& HTMLData,
                         const QImage* MetaData, const QByteArray* OLEData, const QString& Ext,
                         const QString& ImageFile, const QString& OLEFile)
{
    Q_UNUSED(OLEFile);
    CheckSQLLoaded();
    const bool same = fPlainText == PlainData && RichRef() == RichData && HTMLText() == HTMLData && !MetaData &&
                      !OLEData && !(MediaOrNull() && (!MediaOrNull()->Graphic.isEmpty() || !MediaOrNull()->OLE.isEmpty())) &&
                      ImageFile == ImageFileName();
    if (same || !CheckCanChange(false, false))
        return;
    fPlainText = PlainData;
    SetRichField(RichData);
    if (HTMLData != HTMLRef()) {
        SetHTMLField(HTMLData);
        TakeHTMLImages();
    }
    QByteArray bytes;
    if (MetaData && !Ext.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!MetaData->save(&buffer, Ext.mid(1).toLatin1().constData()))
            bytes.clear();
    }
    StoreGraphic(MetaData ? &bytes : nullptr, Ext, ImageFile);
    StoreOLE(OLEData, true);
    DropEmptyMedia();
    UpdatePasteType();
    UpdateViewMode();
    DoModified();
}

void TVekPhrase::TakeHTMLImages()
{
    if (MediaOrNull())
        MediaOrNull()->HTMLFiles.clear();
    static const QRegularExpression srcAttr(QStringLiteral("src\\s*=\\s*\""),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString temp = TempDir();
    QString html = HTMLRef().ToString();
    bool replaced = false;
    qsizetype pos = 0;
    for (;;) {
        const QRegularExpressionMatch m = srcAttr.match(html, pos);
        if (!m.hasMatch())
            break;
        const qsizetype valueStart = m.capturedEnd(0);
        const qsizetype valueEnd = html.indexOf(u'"', valueStart);
        if (valueEnd < 0)
            break;
        QString value = html.mid(valueStart, valueEnd - valueStart);
        pos = valueEnd + 1;
        if (value.contains(kImageTag, Qt::CaseInsensitive))
            continue;
        value.remove(QLatin1String("file:///"), Qt::CaseInsensitive);
        value = value.trimmed();
        QString source;
        if (value.contains(u'\\') || value.contains(u'/'))
            source = GetLongPath(value);
        else if (IsPlainFileName(value))
            source = temp + value;
        if (source.isEmpty() || !QFileInfo(source).isFile())
            continue;
        // Only pictures are taken in: an HTML text cannot pull other files into a phrase file.
        if (QImageReader::imageFormat(source).isEmpty())
            continue;
        const QString name =
            QStringLiteral("%1").arg(FileCRC32(source), 32, 16, QLatin1Char('0')).toUpper() + u'.' +
            QFileInfo(source).suffix();
        TPhraseMedia& media = Media();
        if (!media.HTMLFiles.contains(name)) {
            QDir().mkpath(temp);
            const QString target = temp + name;
            if (QFileInfo(source).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
                QFile::remove(target);
                QFile::copy(source, target);
            }
            media.HTMLFiles.append(name);
        }
        const QString placeholder = kImageTag + name + u']';
        html.replace(valueStart, valueEnd - valueStart, placeholder);
        replaced = true;
        pos = valueStart + placeholder.size() + 1;
    }
    if (replaced)
        SetHTMLField(html);
}

void TVekPhrase::Assign(TCustomVekData* Data)
{
    if (auto src = dynamic_cast<TVekPhrase*>(Data)) {
        const QByteArray graphic = src->GraphicBytes();
        const QByteArray ole = src->OLEBytes();
        SetDataStream(src->GetPlainText(false), src->RichText(), src->HTMLText(),
                      graphic.isEmpty() ? nullptr : &graphic, ole.isEmpty() ? nullptr : &ole, src->GraphicExt(),
                      src->ImageFileName(), QString());
    }
    TCustomVekPhrase::Assign(Data);
}
