#include "model/VekPhrase.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/Base64Buffer.h"
#include "core/Scrambler.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekArchiveAccess.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <QUrl>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QtEndian>
#include <utility>
#include <zlib.h>

namespace {
const QString kImageTag = QStringLiteral("[VEK_IMAGE/");
const QString kHtmlImagesEntry = QStringLiteral("html_images\\");
// A legacy compressed text may not inflate beyond this.
constexpr qsizetype kMaxInflated = 64 * 1024 * 1024;

// What a picture entry may hold at most: for each of its pixels (raw 16-bit RGBA takes 8
// bytes), and beside them what its format carries besides the pixels (profiles, previews).
constexpr qint64 kPictureBytesPerPixel = 16;
constexpr qint64 kPictureExtraBytes = qint64(16) * 1024 * 1024;
// A picture that may hold many frames.
constexpr qint64 kPictureAnimatedBytes = qint64(256) * 1024 * 1024;
// How much of a picture entry is looked at before the rest is read: a picture states its
// kind and size well within it.
constexpr qint64 kPictureHeadBytes = 1024 * 1024;

// Why an entry of Stated bytes beginning with Head cannot be a picture; empty when it
// can. A picture names its kind in its first bytes and its size soon after, so that an
// entry inflating far beyond any picture of that size is refused before it is read.
QString PictureRefusal(const QByteArray& Head, qint64 Stated)
{
    const auto le32 = [&Head](qsizetype At) -> qint64 {
        return At + 4 <= Head.size() ? qint64(qFromLittleEndian<quint32>(Head.constData() + At)) : -1;
    };
    // Windows metafiles state their own length: WMF in 16-bit words after an optional
    // placeable header of 22 bytes, EMF in bytes in its header record.
    qint64 declared = -1;
    const qsizetype wmf = Head.startsWith("\xD7\xCD\xC6\x9A") ? 22 : 0;
    if (Head.size() >= wmf + 10 && (Head[wmf] == 1 || Head[wmf] == 2) && Head[wmf + 1] == 0 && Head[wmf + 2] == 9 &&
        Head[wmf + 3] == 0)
        declared = wmf + le32(wmf + 6) * 2;
    else if (le32(0) == 1 && Head.mid(40, 4) == " EMF")
        declared = le32(48);
    if (declared >= 0)
        return Stated > declared + kPictureExtraBytes ? QStringLiteral("it is far longer than its metafile says")
                                                      : QString();
    QBuffer buffer;
    buffer.setData(Head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.format().isEmpty())
        return QStringLiteral("it holds no picture");
    const bool animated = reader.supportsAnimation();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        // A whole entry within the head is held as it is; a longer one must say its size.
        return Stated > Head.size() ? QStringLiteral("its first bytes give no picture size") : QString();
    }
    const qint64 most = animated ? kPictureAnimatedBytes
                                 : qint64(size.width()) * size.height() * kPictureBytesPerPixel + kPictureExtraBytes;
    if (Stated > most)
        return QStringLiteral("it is far larger than a picture of its size");
    return QString();
}

// Gathers a picture entry as it streams in: its first bytes are checked (PictureRefusal)
// before the rest is read; a picture that passes goes to Keep.
class TPictureSink : public TEntrySink {
public:
    explicit TPictureSink(std::function<bool(const char*, qint64)> Keep) : fKeep(std::move(Keep)) {}
    QString Refusal;

    bool Begin(qint64 StatedSize) override
    {
        fStated = StatedSize;
        return fStated > 0 || Check();
    }
    bool Take(const char* Data, qint64 Size) override
    {
        if (fChecked)
            return fKeep(Data, Size);
        fHead.append(Data, qsizetype(Size));
        if (fHead.size() < kPictureHeadBytes && fHead.size() < fStated)
            return true;
        return Check();
    }

private:
    bool Check()
    {
        fChecked = true;
        Refusal = PictureRefusal(fHead, fStated);
        if (!Refusal.isEmpty())
            return false;
        const QByteArray head = std::exchange(fHead, QByteArray());
        return head.isEmpty() || fKeep(head.constData(), head.size());
    }

    std::function<bool(const char*, qint64)> fKeep;
    QByteArray fHead;
    qint64 fStated = 0;
    bool fChecked = false;
};

QString TempDir()
{
    QString t = TempFolder();
    if (t.isEmpty())
        t = QDir::tempPath() + u'/';
    return t;
}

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

// Runs a converter of the desktop on Input (written to a private folder) and answers
// the bytes it wrote to the output file; Error says why there are none.
QByteArray RunPictureConverter(const QString& Program, const QString& Package, const QByteArray& Input,
                               const QString& InExt, const QString& OutExt,
                               const std::function<QStringList(const QString&, const QString&)>& Args, QString& Error)
{
    const QString exe = QStandardPaths::findExecutable(Program);
    if (exe.isEmpty()) {
        Error = QStringLiteral("%1 is not installed (package %2)").arg(Program, Package);
        return {};
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        Error = dir.errorString();
        return {};
    }
    const QString in = dir.filePath(QStringLiteral("picture.") + InExt);
    const QString out = dir.filePath(QStringLiteral("picture.") + OutExt);
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(Input) != Input.size()) {
        Error = f.errorString();
        return {};
    }
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, Args(in, out));
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(1000);
        Error = QStringLiteral("%1 did not finish").arg(Program);
        return {};
    }
    QFile result(out);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !result.open(QIODevice::ReadOnly) ||
        result.size() == 0) {
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed().left(200);
        Error = QStringLiteral("%1 could not read the picture%2").arg(Program, said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        return {};
    }
    return result.readAll();
}

// A Windows metafile drawn by the desktop's converters: WMF by libwmf's wmf2gd (as
// PNG), EMF by emf2svg (as SVG, drawn by Qt's SVG image plugin). The last pictures
// are kept, so that the editor and the insertion do not convert the same bytes twice.
bool DecodeMetafile(const QByteArray& Bytes, const QString& Format, QImage& Image, QString& Error)
{
    static QMutex lock;
    static QList<QPair<QByteArray, QImage>> cache;
    const QByteArray key = QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1) + Format.toLatin1();
    {
        QMutexLocker l(&lock);
        for (const auto& c : cache)
            if (c.first == key) {
                Image = c.second;
                return true;
            }
    }
    QImage img;
    if (Format == u"wmf") {
        const QByteArray png = RunPictureConverter(
            QStringLiteral("wmf2gd"), QStringLiteral("libwmf-bin"), Bytes, QStringLiteral("wmf"), QStringLiteral("png"),
            [](const QString& in, const QString& out) {
                return QStringList{QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), out, in};
            },
            Error);
        if (png.isEmpty())
            return false;
        if (!img.loadFromData(png, "png")) {
            Error = QStringLiteral("wmf2gd wrote no picture");
            return false;
        }
    } else {
        const QByteArray svg = RunPictureConverter(
            QStringLiteral("emf2svg-conv"), QStringLiteral("emf2svg"), Bytes, QStringLiteral("emf"), QStringLiteral("svg"),
            [](const QString& in, const QString& out) {
                return QStringList{QStringLiteral("-i"), in, QStringLiteral("-o"), out};
            },
            Error);
        if (svg.isEmpty())
            return false;
        if (!QImageReader::supportedImageFormats().contains("svg")) {
            Error = QStringLiteral("Qt's SVG image plugin is not installed (package libqt6svg6)");
            return false;
        }
        if (!img.loadFromData(svg, "svg")) {
            Error = QStringLiteral("emf2svg wrote no picture Qt can draw");
            return false;
        }
    }
    Image = img;
    QMutexLocker l(&lock);
    cache.prepend({key, img});
    if (cache.size() > 8)
        cache.removeLast();
    return true;
}

} // namespace

bool TVekPhrase::GetGraphic(QImage& Image) const
{
    QString error;
    return GetGraphic(Image, error);
}

bool TVekPhrase::GetGraphic(QImage& Image, QString& Error) const
{
    if (!MediaOrNull() || MediaOrNull()->Graphic.isEmpty() || MediaOrNull()->GraphicExt.isEmpty()) {
        Error = QStringLiteral("the phrase holds no picture");
        return false;
    }
    const QString format = MediaOrNull()->GraphicExt.mid(1).toLower();
    if (format == u"wmf" || format == u"emf") {
        if (!DecodeMetafile(MediaOrNull()->Graphic, format, Image, Error)) {
            Error = QStringLiteral("the %1 picture cannot be drawn: %2").arg(format.toUpper(), Error);
            return false;
        }
        return true;
    }
    QImage img;
    if (!img.loadFromData(MediaOrNull()->Graphic, format.toLatin1().constData())) {
        Error = QStringLiteral("the %1 picture cannot be read").arg(format.toUpper());
        return false;
    }
    Image = img;
    return true;
}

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

// A path of this desktop in Text: "file://" addresses, "~/" paths and absolute paths
// standing at a word start (not the path part of a web address). Answers the local
// path and whether it names a folder; empty when there is none.
QString FindLocalPath(const QString& Text, bool& IsFolder)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|(?<=[\\s\"'(<\\[]))(file://[^\\s\"'<>)\\]]+|~/[^\\s\"'<>)\\]]*|/[^\\s\"'<>)\\]/]+(?:/[^\\s\"'<>)\\]/]*)*)"),
        QRegularExpression::MultilineOption);
    for (auto it = pattern.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString found = m.captured(1);
        // A sentence's full stop or comma after the path is not part of it.
        while (found.size() > 1 && QStringLiteral(".,;:!?").contains(found.back()))
            found.chop(1);
        QString path = found;
        bool sure = false;
        if (found.startsWith(QLatin1String("file://"))) {
            path = QUrl(found).toLocalFile();
            sure = !path.isEmpty();
        } else if (found.startsWith(QLatin1String("~/"))) {
            path = QDir::homePath() + found.mid(1);
            sure = true;
        }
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

namespace {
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
}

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

// ------------------------------------------------------------------ archive entries

void TVekPhrase::WriteArchiveEntries()
{
    TVekArchiveAccess* zip = fParentFile ? fParentFile->ZipArch : nullptr;
    if (!zip || !MediaOrNull())
        return;
    TPhraseMedia& m = *MediaOrNull();
    if (!m.GraphicExt.isEmpty() && !m.Graphic.isEmpty() && !m.GraphicFile.isEmpty())
        zip->AddEntry(m.GraphicFile, m.Graphic);
    if (!m.OLE.isEmpty() && !m.OLEFile.isEmpty())
        zip->AddEntry(m.OLEFile, m.OLE);
    const QString temp = TempDir();
    for (const QString& name : m.HTMLFiles) {
        if (!IsPlainFileName(name))
            continue;
        QFile f(temp + name);
        if (!f.open(QIODevice::ReadOnly))
            break;
        const QByteArray bytes = f.readAll();
        if (bytes.isEmpty())
            continue;
        if (!zip->AddEntry(kHtmlImagesEntry + name, bytes))
            break;
    }
    m.OldGraficFile = m.GraphicFile;
    m.OldOleFile = m.OLEFile;
    m.OldHTMLFiles = m.HTMLFiles;
}

bool TVekPhrase::ReadArchiveEntries()
{
    TVekArchiveAccess* zip = fParentFile ? fParentFile->ZipArch : nullptr;
    if (!zip || !MediaOrNull())
        return true;
    TPhraseMedia& m = *MediaOrNull();
    bool whole = true;
    if (!m.GraphicFile.isEmpty() && !m.GraphicExt.isEmpty()) {
        // The picture streams in and is checked by its first bytes: an entry that is no
        // picture, or far larger than its picture, is never held.
        QByteArray bytes;
        TPictureSink sink([&bytes](const char* Data, qint64 Size) {
            bytes.append(Data, qsizetype(Size));
            return true;
        });
        if (zip->ReadEntry(m.GraphicFile, sink)) {
            m.Graphic = std::move(bytes);
        } else {
            fParentFile->LogMessage(sink.Refusal.isEmpty()
                                        ? QStringLiteral("Picture missing from the phrase file: ") + m.GraphicFile
                                        : QStringLiteral("Picture refused (%1): %2").arg(sink.Refusal, m.GraphicFile),
                                    lmExceptions);
            whole = false;
        }
    }
    if (!m.OLEFile.isEmpty()) {
        if (!zip->ExtractEntry(m.OLEFile, m.OLE)) {
            Logger().Add(QStringLiteral("OLE document missing from the phrase file: ") + m.OLEFile, false,
                         lmExceptions);
            whole = false;
        }
    }
    if (CheckCanRead() && !m.HTMLFiles.isEmpty()) {
        const QString temp = TempDir();
        QDir().mkpath(temp);
        for (const QString& name : m.HTMLFiles) {
            if (!IsPlainFileName(name))
                break;
            // Each picture streams into its file, checked by its first bytes as it comes.
            QFile f(temp + name);
            if (!f.open(QIODevice::WriteOnly))
                break;
            TPictureSink sink([&f](const char* Data, qint64 Size) { return f.write(Data, Size) == Size; });
            if (!zip->ReadEntry(kHtmlImagesEntry + name, sink)) {
                f.remove();
                if (!sink.Refusal.isEmpty())
                    fParentFile->LogMessage(QStringLiteral("Picture refused (%1): %2").arg(sink.Refusal, name),
                                            lmExceptions);
                break;
            }
        }
    }
    m.OldGraficFile = m.GraphicFile;
    m.OldOleFile = m.OLEFile;
    m.OldHTMLFiles = m.HTMLFiles;
    UpdatePasteType();
    return whole;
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
    thread_local QString scratch;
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

// ====================================================================== TVekVariable

TVekVariable::TVekVariable(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc)
    : TCustomVekPhrase(VekDataTypes::Variable, pMain, pFile, pData, nDesc)
{
    fPasteType = 1;
}

std::int32_t TVekVariable::Value()
{
    CheckSQLLoaded();
    return fValue;
}

void TVekVariable::SetValue(std::int32_t Value)
{
    ChangeField(fValue, Value, true);
}

std::int32_t TVekVariable::Increment()
{
    CheckSQLLoaded();
    return fIncrement;
}

void TVekVariable::SetIncrement(std::int32_t Value)
{
    ChangeField(fIncrement, Value, true);
}

QString TVekVariable::AsText()
{
    const QString text = QString::number(Value());
    UpdateValue();
    return text;
}

void TVekVariable::UpdateValue()
{
    if (fIncrement == 0)
        return;
    // At the 32-bit bounds the counter wraps as two's complement arithmetic does.
    fValue = std::int32_t(std::uint32_t(fValue) + std::uint32_t(fIncrement));
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
    DoModified();
}

void TVekVariable::Assign(TCustomVekData* Data)
{
    if (auto src = dynamic_cast<TVekVariable*>(Data)) {
        SetValue(src->Value());
        SetIncrement(src->Increment());
    }
    TCustomVekPhrase::Assign(Data);
}

QString TVekVariable::GetItemHint() { return QString::number(Value()); }

bool TVekVariable::LoadSQL()
{
    if (!IsSQL())
        return false;
    Logger().Add(QStringLiteral("Loading variable data: %1").arg(fID), false, lmData);
    try {
        TSQLRow row;
        if (!SQLStore()->SelectRow(QStringLiteral("vars"), fID, row, fDataLocked))
            return false;
        fValue = row.value(QStringLiteral("value")).toInt();
        fIncrement = row.value(QStringLiteral("inc")).toInt();
        return true;
    } catch (const EVekError&) {
        LogSQLError(QStringLiteral("Failed to load SQL variable: %1").arg(fID), lmExceptions);
        return false;
    }
}

void TVekVariable::SaveSQL()
{
    if (!IsSQL() || !DataModified)
        return;
    try {
        TSQLSetList set;
        set.append({QStringLiteral("value"), fValue});
        set.append({QStringLiteral("inc"), fIncrement});
        SQLStore()->UpdateRow(QStringLiteral("vars"), fID, set, fDataLocked, SQLOwnTransaction());
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save SQL for variable: %1").arg(fID), lmExceptions);
    }
}

QString TVekVariable::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    CheckSQLLoaded();
    QString out;
    out.reserve(384);
    out.append(QLatin1String("<variable>"));
    WriteOptionsXML(out);
    WriteBaseXML(out);
    if (fValue != 0)
        XmlAppendInt(out, u"value", fValue);
    if (fIncrement != 1)
        XmlAppendInt(out, u"increment", fIncrement);
    out.append(QLatin1String("</variable>\r\n"));
    return out;
}

void TVekVariable::OnDataTag(const QString& TagName, const QString& TagText)
{
    int v;
    if (TagName == u"value"_tag) {
        if (XmlReadInt(TagText, v))
            SetValue(v);
    } else if (TagName == u"increment"_tag) {
        if (XmlReadInt(TagText, v))
            SetIncrement(v);
    } else {
        TCustomVekPhrase::OnDataTag(TagName, TagText);
    }
}
