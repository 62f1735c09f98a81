#include "model/RemoteWorkers.h"

#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "model/DropBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSemaphore>
#include <memory>

#include "model/VekFile.h"

TNetWorker::TNetWorker(QObject* Receiver, TDelivered Delivered, const TNetProxy& Proxy)
    : fReceiver(Receiver), fDelivered(std::move(Delivered)), fProxy(Proxy)
{
}

TNetWorker::~TNetWorker()
{
    Abort();
    wait();
}

void TNetWorker::run()
{
    try {
        Work();
    } catch (const std::exception& e) {
        Error = QString::fromUtf8(e.what());
    }
    // The receiver is alive here (the owner joins this thread before it lets the
    // receiver go); the call still queued is dropped when either this worker or the
    // receiver is gone by the time it would run.
    QMetaObject::invokeMethod(
        this,
        [this, receiver = QPointer<QObject>(fReceiver)] {
            if (receiver)
                fDelivered(this);
        },
        Qt::QueuedConnection);
}

void TNetWorkerStop::operator()(TNetWorker* W) const
{
    W->Abort();
    W->wait();
    delete W;
}

bool TNetWorker::AskMainThread(const std::function<bool()>& F)
{
    struct TAnswer {
        QSemaphore Done;
        bool Result = false;
    };
    auto answer = std::make_shared<TAnswer>();
    QMetaObject::invokeMethod(
        fReceiver,
        [answer, F] {
            answer->Result = F();
            answer->Done.release();
        },
        Qt::QueuedConnection);
    // Polled, so that an owner that aborts the worker never waits on this thread.
    while (!answer->Done.tryAcquire(1, 100))
        if (Aborted())
            return false;
    return answer->Result;
}

void TNetWorker::LogFromMainThread(const QString& Text, int MsgType)
{
    QMetaObject::invokeMethod(
        fReceiver, [Text, MsgType] { Logger().Add(Text, false, MsgType); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------------ HTTP

THTTPThread::THTTPThread(const QString& URL, QObject* Receiver, TDelivered Delivered, const TNetProxy& Proxy)
    : TNetWorker(Receiver, std::move(Delivered), Proxy), fURL(URL)
{
}

void THTTPThread::Work()
{
    THttpRequest r;
    r.Url = fURL;
    if (!r.Url.contains(QLatin1String("://")))
        r.Url.prepend(QStringLiteral("http://"));
    r.Proxy = fProxy;
    r.MaxRedirects = 2;
    r.Abort = &fAbort;
    // Bounded like a local file: never more than the reader opens, nor longer than the limit.
    TNetReply reply = HttpRequest(r.DownloadLimited());
    if (!reply.Ok) {
        Error = reply.Error;
        Limit = reply.Limit;
        return;
    }
    ContentOK = !reply.ContentType.toLower().contains("text/html");
    AData = std::move(reply.Body);
}

// ------------------------------------------------------------------ FTP

TFTPThread::TFTPThread(const QString& URL, bool Force, TDateTime LastDate, QObject* Receiver, TDelivered Delivered,
                       const TNetProxy& Proxy)
    : TNetWorker(Receiver, std::move(Delivered), Proxy), fURL(URL), fForce(Force), fLastDate(LastDate)
{
}

namespace {
bool SameFileDate(TDateTime A, TDateTime B) { return std::abs(A - B) < 0.5 / 86400.0; }
}

void TFTPThread::Work()
{
    // Every step is bounded as the download is: a server that trickles its replies or
    // its listing holds the worker no longer than one that trickles the file.
    const TFTPSession s = TFTPSession{ParseFTPLocation(fURL), fProxy, 0, &fAbort}.DownloadLimited();
    if (!FTPConnect(s, &Error))
        return;
    Connected = true;
    FileDate = FTPGetFileDate(s, QString());
    needFile = fForce || !SameFileDate(fLastDate, FileDate);
    if (!needFile)
        return;
    long code = 0;
    if (!FTPDownload(s, QString(), AData, &code, &Error, &Limit)) {
        if (code == 550)
            Missing = true;
        return;
    }
    Error.clear();
    FileReadOnly = FTPFileIsReadOnly(s, QString());
    CRC = StrCRC32(QString::number(FTPGetFileDate(s, QString()), 'f', 10).replace(u'.', u','));
}

// ------------------------------------------------------------------ cloud folder

std::unique_ptr<TDropBox> NewDropBoxClient(TNetWorker* Worker, const TNetProxy& Proxy)
{
    const TDropBoxTokenPair token = DropBoxAccessToken();
    auto box = std::make_unique<TDropBox>(QString::fromLatin1(DropBoxAppKey), QString::fromLatin1(DropBoxAppSecret),
                                          token.Token, token.Secret);
    TDropBox* client = box.get();
    client->OnAccess = [](const QString& Token, const QString& Secret) { SetDropBoxAccessToken({Token, Secret}); };
    client->OnStatus = [Worker](const QString& S) { Worker->LogFromMainThread(S, lmData); };
    client->OnAuthorise = [Worker, client] {
        return Worker->AskMainThread([client] { return client->DoUserAuthorise(); });
    };
    client->SetAbort(Worker->AbortFlag());
    client->SetProxySettings(Proxy);
    return box;
}

TDropBoxThread::TDropBoxThread(const QString& APath, bool Force, TDateTime LastDate, QObject* Receiver,
                               TDelivered Delivered, const TNetProxy& Proxy)
    : TNetWorker(Receiver, std::move(Delivered), Proxy), fPath(APath), fForce(Force), fLastDate(LastDate)
{
}

void TDropBoxThread::Work()
{
    const auto client = NewDropBoxClient(this, fProxy);
    TDropBox& box = *client;
    try {
        try {
            FileDate = box.FileDate(fPath, QStringLiteral("sandbox"));
        } catch (const EDropBoxError& e) {
            if (e.Code() != 404)
                throw;
            FileDate = 0;
            Missing = true;
        }
        needFile = fForce || !SameFileDate(fLastDate, FileDate);
        if (!needFile || Missing)
            return;
        box.DownloadFile(fPath, AData, QStringLiteral("sandbox"));
    } catch (const EVekError& e) {
        Error = e.Message();
    }
}

// ------------------------------------------------------------------ file check

TFileCheckThread::TFileCheckThread(const QString& Location, TVekFileType FileType, QObject* Receiver,
                                   TDelivered Delivered, const TNetProxy& Proxy)
    : TNetWorker(Receiver, std::move(Delivered), Proxy), ALocation(Location), AFileType(FileType)
{
}

void TFileCheckThread::Work()
{
    switch (AFileType) {
    case VekFileTypes::Local: {
        const QFileInfo fi(ALocation);
        ResFileExists = fi.isFile();
        if (ResFileExists)
            ResFileDate = FileDateUTC(ALocation);
        break;
    }
    case VekFileTypes::FTP: {
        // Errors count as a missing file.
        TFTPSession s{ParseFTPLocation(ALocation), fProxy, 0, &fAbort};
        if (FTPConnect(s)) {
            ResFileExists = FTPFileExists(s, QString());
            ResFileDate = ResFileExists ? FTPGetFileDate(s, QString()) : 0;
        }
        break;
    }
    case VekFileTypes::DropBox: {
        const auto client = NewDropBoxClient(this, fProxy);
        TDropBox& box = *client;
        try {
            ResFileExists = box.FileExists(ALocation, QStringLiteral("sandbox"));
            if (ResFileExists)
                ResFileDate = box.FileDate(ALocation, QStringLiteral("sandbox"));
        } catch (const EVekError& e) {
            LogFromMainThread(QStringLiteral("Cloud folder check: ") + e.Message(), lmData);
        }
        break;
    }
    default: break;
    }
}

namespace {
class TTaskThread : public TNetWorker {
public:
    TTaskThread(QObject* Receiver, TDelivered Delivered, std::function<void(TNetWorker&)> Task)
        : TNetWorker(Receiver, std::move(Delivered), TNetProxy()), fTask(std::move(Task))
    {
    }

protected:
    void Work() override { fTask(*this); }

private:
    std::function<void(TNetWorker&)> fTask;
};
} // namespace

void RunOnWorker(const std::function<void(TNetWorker& Worker)>& Task)
{
    QObject receiver;
    bool done = false;
    TTaskThread worker(&receiver, [&done](TNetWorker*) { done = true; }, Task);
    worker.start();
    QEventLoop loop;
    while (!done)
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
