#pragma once
// The network workers of remote phrase files. Each takes copies of everything it needs
// when it is made, does its network work on a thread of its own, writes only its own
// result fields, and then hands itself to the main thread by one queued call (the
// receiver's thread runs Delivered). The main thread never waits on the network: a
// caller that must wait for a result runs the event loop meanwhile.
//
//   THTTPThread      downloads a phrase file behind a URL
//   TFTPThread       reads an FTP phrase file's date, then downloads it when needed
//   TDropBoxThread   the same for a phrase file in the cloud folder
//   TFileCheckThread tells whether a local, FTP or cloud-folder file exists and its date

#include "model/NetTransfer.h"
#include "model/VekTypes.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class TNetWorker : public QThread {
public:
    using TDelivered = std::function<void(TNetWorker*)>;
    // Receiver lives on the main thread; Delivered runs there once the work is done
    // (not when the receiver is gone first).
    TNetWorker(QObject* Receiver, TDelivered Delivered, const TNetProxy& Proxy);
    // Aborts the transfer and waits for the thread.
    ~TNetWorker() override;
    void Abort() { fAbort = true; }
    bool Aborted() const { return fAbort.load(); }
    const std::atomic<bool>* AbortFlag() const { return &fAbort; }
    // Runs F on the main thread and waits for its answer; False when aborted meanwhile.
    bool AskMainThread(const std::function<bool()>& F);
    // Writes a text to the log from the main thread.
    void LogFromMainThread(const QString& Text, int MsgType);

    QString Error;  // text of the failure; empty on success
    TNetLimit Limit = TNetLimit::None;  // the limit that ended a download

protected:
    void run() final;
    virtual void Work() = 0;

    QObject* fReceiver;
    TDelivered fDelivered;
    TNetProxy fProxy;
    std::atomic<bool> fAbort{false};
};

class THTTPThread : public TNetWorker {
public:
    THTTPThread(const QString& URL, QObject* Receiver, TDelivered Delivered, const TNetProxy& Proxy);
    QString fURL;
    QByteArray AData;
    // The reply is no web page (its content type does not name text/html).
    bool ContentOK = false;

protected:
    void Work() override;
};

class TFTPThread : public TNetWorker {
public:
    // Force: download even when the date equals LastDate.
    TFTPThread(const QString& URL, bool Force, TDateTime LastDate, QObject* Receiver, TDelivered Delivered,
               const TNetProxy& Proxy);
    QString fURL;
    bool Connected = false;
    quint32 CRC = 0;
    bool FileReadOnly = false;
    TDateTime FileDate = 0;
    bool needFile = false;
    bool Missing = false;  // reply 550: the file is not on the server
    QByteArray AData;

protected:
    void Work() override;

private:
    bool fForce;
    TDateTime fLastDate;
};

class TDropBoxThread : public TNetWorker {
public:
    TDropBoxThread(const QString& APath, bool Force, TDateTime LastDate, QObject* Receiver, TDelivered Delivered,
                   const TNetProxy& Proxy);
    QString fPath;
    TDateTime FileDate = 0;
    bool needFile = false;
    bool Missing = false;  // 404: the file is not in the folder
    QByteArray AData;

protected:
    void Work() override;

private:
    bool fForce;
    TDateTime fLastDate;
};

class TFileCheckThread : public TNetWorker {
public:
    TFileCheckThread(const QString& Location, TVekFileType FileType, QObject* Receiver, TDelivered Delivered,
                     const TNetProxy& Proxy);
    QString ALocation;
    TVekFileType AFileType;
    bool ResFileExists = false;
    TDateTime ResFileDate = 0;

protected:
    void Work() override;
};

// Owns a started worker. The thread is aborted and joined before any part of the worker
// is destroyed: a thread that has not reached its work yet would otherwise run it on a
// half-destroyed object.
struct TNetWorkerStop {
    void operator()(TNetWorker* W) const;
};
using TNetWorkerPtr = std::unique_ptr<TNetWorker, TNetWorkerStop>;
template <class T, class... TArgs>
TNetWorkerPtr MakeNetWorker(TArgs&&... Args)
{
    return TNetWorkerPtr(new T(std::forward<TArgs>(Args)...));
}

// Runs Task on a worker thread and the event loop until it is done (main thread).
void RunOnWorker(const std::function<void(TNetWorker& Worker)>& Task);

// A client of the cloud folder for a worker, with this run's token: a new token pair is
// kept for the run; the consent and the status texts (to the log) run on the main thread.
class TDropBox;
std::unique_ptr<TDropBox> NewDropBoxClient(TNetWorker* Worker, const TNetProxy& Proxy);
