#pragma once
// Stream sockets on the system's own calls: a local (AF_UNIX) socket for the talk
// between two starts of the program and a loopback TCP connection for the browser's
// debugging port. Qt's network module would load a dozen libraries (Kerberos, proxy
// discovery...) at every start for these few bytes.
//
// Every descriptor is non-blocking and closed on exec; the waits take a time limit.

#include <QByteArray>
#include <QString>

// A socket descriptor that is closed with its owner.
class TSocketFd {
public:
    TSocketFd() = default;
    explicit TSocketFd(int Fd) : fFd(Fd) {}
    TSocketFd(TSocketFd&& o) noexcept : fFd(o.fFd) { o.fFd = -1; }
    TSocketFd& operator=(TSocketFd&& o) noexcept;
    TSocketFd(const TSocketFd&) = delete;
    TSocketFd& operator=(const TSocketFd&) = delete;
    ~TSocketFd() { Close(); }

    int Fd() const { return fFd; }
    bool IsOpen() const { return fFd >= 0; }
    void Close();

private:
    int fFd = -1;
};

enum class TSocketWait { Ready, TimedOut, Failed };

// Listens on a local socket at Path, readable and writable by this user only.
// Closed with the reason in Error when it cannot.
TSocketFd ListenLocalSocket(const QString& Path, int Backlog, QString* Error);

// The next waiting connection of a listening socket; closed when none waits (errno
// EAGAIN) or the accept failed.
TSocketFd AcceptConnection(int ListenFd);

// Connects to the local socket at Path. Closed with errno set when nobody listens
// there (ENOENT, ECONNREFUSED) or the listener's queue is full (EAGAIN).
TSocketFd ConnectLocalSocket(const QString& Path);

// Starts a connection to 127.0.0.1:Port; WaitConnected tells when it is made.
TSocketFd StartLoopbackConnection(quint16 Port);
// Failed: the connection was refused (errno says why).
TSocketWait WaitConnected(int Fd, int Ms);

// Waits up to Ms for the socket to have bytes (or its end) to read.
TSocketWait WaitReadable(int Fd, int Ms);

// Reads what is there, at most Max bytes, appended to Out: the count read, 0 at
// the peer's end, -1 with errno (EAGAIN: nothing yet).
qint64 ReceiveSome(int Fd, QByteArray& Out, qint64 Max);

// Waits up to Ms for room to send.
TSocketWait WaitWritable(int Fd, int Ms);

// Sends what fits now of Bytes from From on: the count sent, -1 with errno (EAGAIN:
// no room yet). A peer that is gone never raises SIGPIPE.
qint64 SendSome(int Fd, const QByteArray& Bytes, qint64 From);

// Sends all of Bytes, waiting up to Ms for room each time; false with errno set
// (ETIMEDOUT when no room came) when the peer is gone or too slow.
bool SendAll(int Fd, const QByteArray& Bytes, int Ms);

// The reason for an errno value in words.
QString SocketErrorText(int Err);
