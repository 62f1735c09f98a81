#include "input/QtClipboardService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Data handed to the Qt clipboard. Qt asks it for a format whenever a program pastes;
// the program's own reads are not counted.
class TCountingMimeData : public QMimeData {
public:
    mutable int Fetches = 0;
    mutable bool OwnRead = false;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (!OwnRead)
            ++Fetches;
        return QMimeData::retrieveData(mimeType, type);
    }
};

QClipboard* Board()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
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

bool TQtClipboardService::SetMimeData(QMimeData* data)
{
    std::unique_ptr<QMimeData> owned(data);
    QClipboard* board = Board();
    if (!board || !data)
        return false;
    auto* counting = new TCountingMimeData;
    for (const QString& f : data->formats())
        counting->setData(f, data->data(f));
    board->setMimeData(counting); // Qt owns it from here
    fLast = counting;
    return board->mimeData() == fLast;
}

std::unique_ptr<QMimeData> TQtClipboardService::MimeData() const
{
    auto copy = std::make_unique<QMimeData>();
    QClipboard* board = Board();
    if (!board)
        return copy;
    const QMimeData* data = board->mimeData();
    if (!data)
        return copy;
    const TCountingMimeData* own = dynamic_cast<const TCountingMimeData*>(data);
    if (own)
        own->OwnRead = true;
    for (const QString& f : data->formats())
        copy->setData(f, data->data(f));
    if (own)
        own->OwnRead = false;
    return copy;
}

int TQtClipboardService::FetchCount() const
{
    QClipboard* board = Board();
    // Another program owns the clipboard since: nothing to tell.
    if (!board || !fLast || board->mimeData() != fLast)
        return -1;
    return static_cast<const TCountingMimeData*>(fLast)->Fetches;
}

void TQtClipboardService::SetChangedHandler(std::function<void()> handler)
{
    fChanged = std::move(handler);
}
