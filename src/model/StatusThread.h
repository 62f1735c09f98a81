#pragma once
// The status channel of a phrase file. Any thread may post a status message
// (number, wParam, lParam) to it; the owner's handler runs on the main thread
// for each, in order. It needs no thread of its own: the messages ride the
// main thread's event loop, which is where the handler must run anyway, so a
// program with many phrase files does not keep one idle thread per file.

#include <QObject>
#include <QtGlobal>
#include <atomic>
#include <functional>

class TStatusThread : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(int StatusID, qint64 WParam, qint64 LParam)>;
    using TLog = std::function<void(const QString& Msg, int MsgType)>;

    // Lives on the thread that creates it (the main thread). Handler and Log may be empty.
    TStatusThread(THandler Handler, TLog Log, QObject* parent = nullptr);
    ~TStatusThread() override;

    // Thread-safe. Refuses (False) a negative number or wParam and anything
    // posted after Stop.
    bool Post(int StatusID, qint64 WParam, qint64 LParam);
    // Stops delivery: messages not yet handled are dropped. Main thread only.
    void Stop();
    bool Stopped() const { return fStopped.load(); }

    // The last message taken.
    int S() const { return fS; }
    qint64 W() const { return fW; }
    qint64 L() const { return fL; }

private:
    void Deliver(int StatusID, qint64 WParam, qint64 LParam);

    THandler fHandler;
    TLog fLog;
    std::atomic<bool> fStopped{false};
    int fS = 0;
    qint64 fW = 0;
    qint64 fL = 0;
};
