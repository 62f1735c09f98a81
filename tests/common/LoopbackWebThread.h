#pragma once
// A loopback web server on a thread of its own, for tests that drive a real browser
// while the test's own thread waits: it listens on a free port of 127.0.0.1, reads each
// request whole, and answers it when and how the subclass says, until Stop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <limits>

class TLoopbackWebThread : public QThread {
public:
    // A request held open and never answered.
    static constexpr qint64 Never = std::numeric_limits<qint64>::max();

    // 0 until the server listens.
    quint16 Port() const { return fPort.load(); }
    void Stop()
    {
        fStop = true;
        wait();
    }

protected:
    // How long after it came in the request for Target (its path and query, as sent)
    // is answered; Never: not at all.
    virtual qint64 AnswerAfterMs(const QByteArray& Target)
    {
        Q_UNUSED(Target);
        return 0;
    }
    // The whole answer (status line, headers, body) to the request for Target.
    virtual QByteArray Answer(const QByteArray& Target) = 0;
    // The answer to the request for Target has been sent.
    virtual void Answered(const QByteArray& Target) { Q_UNUSED(Target); }

    // An HTML page as the whole answer; Headers are more header lines, each ending in CRLF.
    static QByteArray HtmlPage(const QByteArray& Body, const QByteArray& Headers = {})
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + Headers + "Connection: close\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\n\r\n" + Body;
    }

    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        fPort = server.serverPort();
        struct TPending {
            QTcpSocket* Socket;
            QByteArray Request;
            qint64 Due = -1;
        };
        QList<TPending> pending;
        QElapsedTimer clock;
        clock.start();
        while (!fStop) {
            if (server.waitForNewConnection(10))
                while (QTcpSocket* s = server.nextPendingConnection())
                    pending.append(TPending{s, {}, -1});
            for (qsizetype i = 0; i < pending.size(); ++i) {
                TPending& p = pending[i];
                p.Socket->waitForReadyRead(0);
                p.Request += p.Socket->readAll();
                if (p.Due < 0 && p.Request.contains("\r\n\r\n")) {
                    const qint64 after = AnswerAfterMs(p.Request.split(' ').value(1));
                    p.Due = after == Never ? Never : clock.elapsed() + after;
                }
                if (p.Due >= 0 && clock.elapsed() >= p.Due) {
                    const QByteArray target = p.Request.split(' ').value(1);
                    p.Socket->write(Answer(target));
                    p.Socket->waitForBytesWritten(1000);
                    Answered(target);
                    p.Socket->disconnectFromHost();
                    delete p.Socket;
                    pending.removeAt(i--);
                }
            }
        }
        for (TPending& p : pending)
            delete p.Socket;
    }

private:
    std::atomic<quint16> fPort{0};
    std::atomic<bool> fStop{false};
};
