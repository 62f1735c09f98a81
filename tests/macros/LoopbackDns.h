#pragma once
// A DNS server on 127.0.0.1 for the tests: answers SRV questions from its table, every
// other name with "no such domain", and counts the questions it was asked.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

struct TDnsSrv {
    int Priority, Weight, Port;
    QString Target;
};

class TLoopbackDns {
public:
    TLoopbackDns()
    {
        fSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fSocket < 0 || ::bind(fSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        fPort = ntohs(a.sin_port);
        fThread = std::thread([this] { Serve(); });
    }
    ~TLoopbackDns()
    {
        fStop = true;
        if (fThread.joinable())
            fThread.join();
        if (fSocket >= 0)
            ::close(fSocket);
    }
    TLoopbackDns(const TLoopbackDns&) = delete;
    TLoopbackDns& operator=(const TLoopbackDns&) = delete;

    // "127.0.0.1:PORT"; empty when the server could not start.
    QString Address() const { return fPort ? QStringLiteral("127.0.0.1:%1").arg(fPort) : QString(); }
    void SetSrv(const QString& Name, const QList<TDnsSrv>& Records)
    {
        QMutexLocker lock(&fMutex);
        fRecords.insert(Name.toLower(), Records);
    }
    QStringList Asked() const
    {
        QMutexLocker lock(&fMutex);
        return fAsked;
    }

private:
    static void Put16(QByteArray& Out, int Value)
    {
        Out += char((Value >> 8) & 0xff);
        Out += char(Value & 0xff);
    }
    static QByteArray Labels(const QString& Name)
    {
        QByteArray out;
        for (const QString& label : Name.split(u'.', Qt::SkipEmptyParts)) {
            out += char(label.size());
            out += label.toLatin1();
        }
        return out + '\0';
    }
    QByteArray Answer(const QByteArray& Query)
    {
        if (Query.size() < 17)
            return {};
        // The question's name, label by label.
        QStringList labels;
        int at = 12;
        while (at < Query.size() && Query[at] != 0) {
            const int length = quint8(Query[at]);
            labels.append(QString::fromLatin1(Query.mid(at + 1, length)));
            at += length + 1;
        }
        const int questionEnd = at + 5;
        if (questionEnd > Query.size())
            return {};
        const int type = (quint8(Query[at + 1]) << 8) | quint8(Query[at + 2]);
        const QString name = labels.join(u'.').toLower();
        QList<TDnsSrv> records;
        bool known = false;
        {
            QMutexLocker lock(&fMutex);
            fAsked.append(name);
            known = fRecords.contains(name);
            if (type == 33)
                records = fRecords.value(name);
        }
        QByteArray out = Query.left(2);
        Put16(out, known ? 0x8180 : 0x8183); // a response; "no such domain" for unknown names
        Put16(out, 1);
        Put16(out, int(records.size()));
        Put16(out, 0);
        Put16(out, 0);
        out += Query.mid(12, questionEnd - 12);
        for (const TDnsSrv& r : records) {
            Put16(out, 0xc00c); // the question's name
            Put16(out, 33);
            Put16(out, 1);
            Put16(out, 0);
            Put16(out, 60);
            const QByteArray target = Labels(r.Target);
            Put16(out, 6 + int(target.size()));
            Put16(out, r.Priority);
            Put16(out, r.Weight);
            Put16(out, r.Port);
            out += target;
        }
        return out;
    }
    void Serve()
    {
        char buffer[1500];
        while (!fStop) {
            pollfd p{fSocket, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                continue;
            const QByteArray reply = Answer(QByteArray(buffer, int(n)));
            if (!reply.isEmpty())
                ::sendto(fSocket, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }

    int fSocket = -1;
    quint16 fPort = 0;
    std::atomic<bool> fStop{false};
    std::thread fThread;
    mutable QMutex fMutex;
    QHash<QString, QList<TDnsSrv>> fRecords;
    QStringList fAsked;
};
