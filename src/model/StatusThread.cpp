#include "model/StatusThread.h"

#include <QMetaObject>
#include <exception>

TStatusThread::TStatusThread(THandler Handler, TLog Log, QObject* parent) :
    QObject(parent), fHandler(std::move(Handler)), fLog(std::move(Log))
{
}

TStatusThread::~TStatusThread()
{
    Stop();
}

bool TStatusThread::Post(int StatusID, qint64 WParam, qint64 LParam)
{
    if (fStopped.load() || StatusID < 0 || WParam < 0)
        return false;
    // Queued on this object: dropped by Qt if the object is gone before delivery.
    return QMetaObject::invokeMethod(
        this, [this, StatusID, WParam, LParam] { Deliver(StatusID, WParam, LParam); }, Qt::QueuedConnection);
}

void TStatusThread::Stop()
{
    fStopped.store(true);
}

void TStatusThread::Deliver(int StatusID, qint64 WParam, qint64 LParam)
{
    if (fStopped.load())
        return;
    fS = StatusID;
    fW = WParam;
    fL = LParam;
    if (!fHandler)
        return;
    // An error in one message is logged; the channel goes on.
    try {
        fHandler(StatusID, WParam, LParam);
    } catch (const std::exception& e) {
        if (fLog)
            fLog(QStringLiteral("TStatusThread.Execute: %1").arg(QString::fromUtf8(e.what())), 8);
    } catch (...) {
        if (fLog)
            fLog(QStringLiteral("TStatusThread.Execute: unknown error"), 8);
    }
}
