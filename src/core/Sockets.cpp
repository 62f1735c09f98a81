#include "core/Sockets.h"

#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The address of a local socket; false when the path does not fit.
bool LocalAddress(const QString& Path, sockaddr_un& Address)
{
    const QByteArray name = QFile::encodeName(Path);
    std::memset(&Address, 0, sizeof Address);
    Address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof Address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(Address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

TSocketWait WaitFor(int Fd, short Events, int Ms)
{
    pollfd p{Fd, Events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, Ms < 0 ? 0 : Ms);
        if (n > 0)
            return TSocketWait::Ready;
        if (n == 0)
            return TSocketWait::TimedOut;
        if (errno != EINTR)
            return TSocketWait::Failed;
    }
}

} // namespace

TSocketFd& TSocketFd::operator=(TSocketFd&& o) noexcept
{
    if (this != &o) {
        Close();
        fFd = o.fFd;
        o.fFd = -1;
    }
    return *this;
}

void TSocketFd::Close()
{
    if (fFd >= 0) {
        const int saved = errno;
        ::close(fFd);
        errno = saved;
        fFd = -1;
    }
}

TSocketFd ListenLocalSocket(const QString& Path, int Backlog, QString* Error)
{
    auto fail = [&](const QString& What) {
        if (Error)
            *Error = QStringLiteral("%1 %2: %3").arg(What, Path, SocketErrorText(errno));
        return TSocketFd();
    };
    sockaddr_un address;
    if (!LocalAddress(Path, address))
        return fail(QStringLiteral("Cannot listen on"));
    TSocketFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.IsOpen())
        return fail(QStringLiteral("Cannot make a socket for"));
    if (::bind(s.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(QStringLiteral("Cannot listen on"));
    // For this user alone before anyone can connect.
    if (::chmod(address.sun_path, 0600) != 0 || ::listen(s.Fd(), Backlog) != 0) {
        const int err = errno;
        ::unlink(address.sun_path);
        errno = err;
        return fail(QStringLiteral("Cannot listen on"));
    }
    return s;
}

TSocketFd AcceptConnection(int ListenFd)
{
    for (;;) {
        const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return TSocketFd(fd);
    }
}

TSocketFd ConnectLocalSocket(const QString& Path)
{
    sockaddr_un address;
    if (!LocalAddress(Path, address))
        return {};
    TSocketFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.IsOpen() && ::connect(s.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        s.Close();
    return s;
}

TSocketFd StartLoopbackConnection(quint16 Port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    TSocketFd s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.IsOpen() && ::connect(s.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
        s.Close();
    return s;
}

TSocketWait WaitConnected(int Fd, int Ms)
{
    const TSocketWait w = WaitFor(Fd, POLLOUT, Ms);
    if (w != TSocketWait::Ready)
        return w;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return TSocketWait::Failed;
    if (err != 0) {
        errno = err;
        return TSocketWait::Failed;
    }
    return TSocketWait::Ready;
}

TSocketWait WaitReadable(int Fd, int Ms)
{
    return WaitFor(Fd, POLLIN, Ms);
}

TSocketWait WaitWritable(int Fd, int Ms)
{
    return WaitFor(Fd, POLLOUT, Ms);
}

qint64 ReceiveSome(int Fd, QByteArray& Out, qint64 Max)
{
    if (Max <= 0)
        return -1;
    const qsizetype at = Out.size();
    Out.resize(at + Max);
    ssize_t n;
    do
        n = ::recv(Fd, Out.data() + at, size_t(Max), 0);
    while (n < 0 && errno == EINTR);
    const int err = errno;
    Out.resize(at + std::max<qsizetype>(0, n));
    errno = err;
    return n;
}

qint64 SendSome(int Fd, const QByteArray& Bytes, qint64 From)
{
    ssize_t n;
    do
        n = ::send(Fd, Bytes.constData() + From, size_t(Bytes.size() - From), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
}

bool SendAll(int Fd, const QByteArray& Bytes, int Ms)
{
    qint64 sent = 0;
    while (sent < Bytes.size()) {
        const qint64 n = SendSome(Fd, Bytes, sent);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN)
            return false;
        const TSocketWait w = WaitWritable(Fd, Ms);
        if (w == TSocketWait::TimedOut)
            errno = ETIMEDOUT;
        if (w != TSocketWait::Ready)
            return false;
    }
    return true;
}

QString SocketErrorText(int Err)
{
    return QString::fromLocal8Bit(std::strerror(Err));
}
