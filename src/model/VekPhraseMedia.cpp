// A phrase's pictures and embedded files: drawing its picture (metafiles through the
// desktop's converters), and the entries of the phrase file's archive that hold its
// picture, embedded object and web page pictures.

#include "model/VekPhrase.h"
#include "model/VekPhraseInternal.h"
#include "model/DetachedFolders.h"

#include "core/Logger.h"
#include "model/VekArchiveAccess.h"
#include "model/VekFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <utility>

namespace {
const QString kHtmlImagesEntry = QStringLiteral("html_images\\");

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

} // namespace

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
    LeaveFolderJob();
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
