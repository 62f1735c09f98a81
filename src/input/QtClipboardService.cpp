#include "input/QtClipboardService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {

// Data handed to the Qt clipboard. Qt asks it for a format whenever a program pastes;
// the program's own reads are not counted.
class TCountingMimeData : public QMimeData {
public:
    mutable int Fetches = 0;
    mutable bool OwnRead = false;
    // A request for this format is another program's notice, not a fetch.
    QString NoticeFormat;
    std::function<void()> OnNotice;

    void Notice() const
    {
        // Run after Qt has answered the request, outside its handling of the request.
        if (OnNotice)
            QTimer::singleShot(0, QCoreApplication::instance(), OnNotice);
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (!NoticeFormat.isEmpty() && mimeType == NoticeFormat) {
            if (!OwnRead)
                Notice();
            return QByteArray("1");
        }
        if (!OwnRead)
            ++Fetches;
        return QMimeData::retrieveData(mimeType, type);
    }
};

QClipboard* Board()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

QClipboard::Mode ModeOf(int mode)
{
    return mode == 0 ? QClipboard::Clipboard : QClipboard::Selection;
}

// The formats worth keeping: Qt's own conversions are left out, and a picture is kept
// once (PNG where offered), as every further picture format is the same picture
// converted by its owner, at a cost each.
QStringList KeptFormats(const QStringList& formats)
{
    QString picture;
    for (const QString& f : formats)
        if (f.startsWith(QLatin1String("image/")) && (picture.isEmpty() || f == QLatin1String("image/png")))
            picture = f;
    QStringList kept;
    for (const QString& f : formats) {
        if (f.startsWith(QLatin1String("application/x-qt-")) || f.startsWith(QLatin1String(ClipboardNoticePrefix)) ||
            (f.startsWith(QLatin1String("image/")) && f != picture))
            continue;
        kept << f;
    }
    return kept;
}

} // namespace

TQtClipboardService::TQtClipboardService()
{
    if (QClipboard* board = Board())
        fConnection = QObject::connect(board, &QClipboard::dataChanged, [this] {
            if (fChanged)
                fChanged();
        });
}

TQtClipboardService::~TQtClipboardService()
{
    QObject::disconnect(fConnection);
}

bool TQtClipboardService::put(QMimeData* data, int mode, QString noticeFormat, std::function<void()> onNotice)
{
    std::unique_ptr<QMimeData> owned(data);
    QClipboard* board = Board();
    if (!board || !data || (mode == 1 && !board->supportsSelection()))
        return false;
    // Contents read from the clipboard with their notice offer it again.
    if (const auto* kept = dynamic_cast<const TCountingMimeData*>(data); kept && noticeFormat.isEmpty()) {
        noticeFormat = kept->NoticeFormat;
        onNotice = kept->OnNotice;
    }
    auto* counting = new TCountingMimeData;
    for (const QString& f : data->formats())
        if (f != noticeFormat)
            counting->setData(f, data->data(f));
    if (!noticeFormat.isEmpty()) {
        counting->NoticeFormat = noticeFormat;
        counting->OnNotice = std::move(onNotice);
        counting->setData(noticeFormat, QByteArray("1")); // offered among the formats
    }
    // The count starts again with every put, also for the other one: fetches of an
    // earlier paste never end the wait for this one, even where Qt keeps contents that
    // another program took over.
    const int other = 1 - mode;
    if (fLast[other])
        static_cast<const TCountingMimeData*>(fLast[other].data())->Fetches = 0;
    board->setMimeData(counting, ModeOf(mode)); // Qt owns it from here
    fLast[mode] = counting;
    return board->mimeData(ModeOf(mode)) == fLast[mode];
}

std::unique_ptr<QMimeData> TQtClipboardService::read(int mode) const
{
    QClipboard* board = Board();
    if (!board || (mode == 1 && !board->supportsSelection()))
        return std::make_unique<QMimeData>();
    const QMimeData* data = board->mimeData(ModeOf(mode));
    if (!data)
        return std::make_unique<QMimeData>();
    const TCountingMimeData* own = dynamic_cast<const TCountingMimeData*>(data);
    // A copy of the program's own contents keeps their notice: put back (as a paste
    // through the clipboard puts the user's contents back), they offer it again.
    std::unique_ptr<QMimeData> copy;
    if (own && !own->NoticeFormat.isEmpty()) {
        auto keeping = std::make_unique<TCountingMimeData>();
        keeping->NoticeFormat = own->NoticeFormat;
        keeping->OnNotice = own->OnNotice;
        keeping->OwnRead = true; // never counted nor told: it is only a copy
        copy = std::move(keeping);
    } else {
        copy = std::make_unique<QMimeData>();
    }
    if (own)
        own->OwnRead = true;
    for (const QString& f : KeptFormats(data->formats()))
        copy->setData(f, data->data(f));
    if (own)
        own->OwnRead = false;
    return copy;
}

bool TQtClipboardService::SetMimeData(QMimeData* data)
{
    return put(data, 0);
}

std::unique_ptr<QMimeData> TQtClipboardService::MimeData() const
{
    return read(0);
}

bool TQtClipboardService::SetSelectionData(QMimeData* data)
{
    return put(data, 1);
}

std::unique_ptr<QMimeData> TQtClipboardService::SelectionData() const
{
    return read(1);
}

int TQtClipboardService::FetchCount() const
{
    QClipboard* board = Board();
    if (!board)
        return -1;
    int count = -1;
    for (int mode = 0; mode < 2; ++mode) {
        // Another program owns it since: nothing to tell.
        if (!fLast[mode] || board->mimeData(ModeOf(mode)) != fLast[mode])
            continue;
        count = std::max(count, 0) + static_cast<const TCountingMimeData*>(fLast[mode].data())->Fetches;
    }
    return count;
}

int TQtClipboardService::KnownFetchCount() const
{
    int count = -1;
    for (const QPointer<const QMimeData>& last : fLast)
        if (last)
            count = std::max(count, 0) + static_cast<const TCountingMimeData*>(last.data())->Fetches;
    return count;
}

bool TQtClipboardService::SetMimeDataWithNotice(QMimeData* data, const QString& noticeFormat,
                                                std::function<void()> onNotice)
{
    return put(data, 0, noticeFormat, std::move(onNotice));
}

bool TQtClipboardService::SendNotice(const QString& noticeFormat)
{
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || noticeFormat.isEmpty())
        return false;
    if (const auto* own = dynamic_cast<const TCountingMimeData*>(data)) {
        if (own->NoticeFormat != noticeFormat)
            return false;
        own->Notice();
        return true;
    }
    // The owner learns of the notice by the request itself.
    if (!data->formats().contains(noticeFormat))
        return false;
    data->data(noticeFormat);
    return true;
}

void TQtClipboardService::SetChangedHandler(std::function<void()> handler)
{
    fChanged = std::move(handler);
}
