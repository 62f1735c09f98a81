#include "core/SingleInstance.h"

#include "core/Folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'Q', 'L', 'T', '1'};
constexpr quint32 kAnswerTaken = 0;
constexpr quint32 kAnswerRefused = 1;

struct TSwitch {
    const char* Prefix;
    quint32 Code;
    bool ForwardEmpty; // an empty value is still forwarded (without data)
};

// The switches a second start forwards, in the order they are tested.
const TSwitch kSwitches[] = {
    {"-import=", icImport, false},
    {"-open=", icOpen, false},
    {"-addrun=", icAddRun, false},
    {"-addfolder=", icAddFolder, false},
    {"-embfile=", icEmbFile, false},
    {"-execphrase=", icExecPhrase, false},
    {"-clean=", icClean, true},
};
const TSwitch kProtocolSwitch = {"phr://", icProtocol, true};

bool EqualsIgnoringAsciiCase(const QString& s, const char* ascii)
{
    const int n = int(std::strlen(ascii));
    if (s.size() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        char16_t c = s[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(ascii[i]))
            return false;
    }
    return true;
}

void PutU32(QByteArray& b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

quint32 GetU32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

QString Errno()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TInstanceMessage TInstanceMessage::CopyData(quint32 code, const QString& value)
{
    TInstanceMessage m;
    m.Kind = TInstanceRequest::CopyData;
    m.Code = code;
    m.HasData = !value.isEmpty();
    m.Value = value;
    return m;
}

TInstanceMessage TInstanceMessage::CloseRequest()
{
    TInstanceMessage m;
    m.Kind = TInstanceRequest::Close;
    return m;
}

TInstanceMessage TInstanceMessage::ShowRequest()
{
    return TInstanceMessage();
}

QList<TInstanceMessage> BuildForwardMessages(const QStringList& params)
{
    for (const QString& p : params) {
        const TSwitch* hit = nullptr;
        for (const TSwitch& s : kSwitches) {
            if (p.startsWith(QLatin1String(s.Prefix), Qt::CaseInsensitive)) {
                hit = &s;
                break;
            }
        }
        if (!hit && EqualsIgnoringAsciiCase(p, "-shutdown"))
            return {TInstanceMessage::CloseRequest()};
        if (!hit && p.startsWith(QLatin1String(kProtocolSwitch.Prefix), Qt::CaseInsensitive))
            hit = &kProtocolSwitch;
        if (!hit)
            continue;
        const QString value = p.mid(int(std::strlen(hit->Prefix)));
        if (value.isEmpty() && !hit->ForwardEmpty)
            break; // an empty value stops the examination
        QList<TInstanceMessage> out{TInstanceMessage::CopyData(hit->Code, value)};
        if (value.isEmpty())
            out.append(TInstanceMessage::ShowRequest());
        return out;
    }
    return {TInstanceMessage::ShowRequest()};
}

QByteArray EncodeInstanceMessage(const TInstanceMessage& msg)
{
    QByteArray b;
    b.append(kMagic, 4);
    PutU32(b, quint32(msg.Kind));
    PutU32(b, msg.Code);
    PutU32(b, msg.ByteLength());
    if (msg.HasData) {
        for (QChar c : msg.Value) {
            char raw[2];
            qToLittleEndian(c.unicode(), raw);
            b.append(raw, 2);
        }
        b.append('\0');
        b.append('\0');
    }
    return b;
}

QString InstanceMessageSwitch(const TInstanceMessage& msg)
{
    if (msg.Kind == TInstanceRequest::CopyData) {
        if (msg.Code == kProtocolSwitch.Code)
            return msg.Value;
        for (const TSwitch& s : kSwitches)
            if (s.Code == msg.Code)
                return QLatin1String(s.Prefix) + msg.Value;
    }
    return DescribeInstanceMessage(msg);
}

QString DescribeInstanceMessage(const TInstanceMessage& msg)
{
    switch (msg.Kind) {
    case TInstanceRequest::Close:
        return QStringLiteral("close");
    case TInstanceRequest::ShowInstance:
        return QStringLiteral("show instance");
    case TInstanceRequest::CopyData:
        break;
    }
    QString text;
    for (QChar c : msg.Value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return msg.HasData ? QStringLiteral("command %1: %2").arg(msg.Code).arg(text)
                       : QStringLiteral("command %1 without data").arg(msg.Code);
}

// ---- The instance ---------------------------------------------------------------------

// One connection of a second start; owns its socket and timer, and is owned by the
// instance until it is dropped.
struct TSingleInstance::TConnection : public QObject {
    TConnection(TSocketFd Fd, QObject* parent) : QObject(parent), Socket(std::move(Fd)) {}
    TSocketFd Socket;
    QSocketNotifier* Readable = nullptr;
    QTimer* Idle = nullptr;
    QByteArray Buffer;
    int Frames = 0;
    bool Ended = false; // the peer sent its last byte
    bool Busy = false;
    bool Dropped = false;
};

TSingleInstance::TSingleInstance(const QString& RuntimeFolder, QObject* parent)
    : QObject(parent), fFolder(QDir::cleanPath(RuntimeFolder))
{
}

TSingleInstance::~TSingleInstance()
{
    for (TConnection* c : fConnections) {
        c->Readable->setEnabled(false);
        c->Socket.Close();
    }
    fConnections.clear();
    if (fListen.IsOpen()) {
        fListener->setEnabled(false);
        fListen.Close();
        // Nobody listens any more: a second start finds no socket rather than a dead one.
        ::unlink(QFile::encodeName(SocketPath()).constData());
    }
    if (fLockFd >= 0)
        ::close(fLockFd);
}

QString TSingleInstance::LockPath() const
{
    return fFolder + QStringLiteral("/quillet.lock");
}

QString TSingleInstance::SocketPath() const
{
    return fFolder + QStringLiteral("/quillet.sock");
}

TSingleInstance::TRole TSingleInstance::Acquire(QString* Error)
{
    auto fail = [Error](const QString& why) {
        if (Error)
            *Error = why;
        return TRole::Failed;
    };
    if (fLockFd >= 0)
        return TRole::First;
    QString why;
    if (!EnsurePrivateFolder(fFolder, &why))
        return fail(why);
    const QByteArray path = QFile::encodeName(LockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(QStringLiteral("Cannot create the instance lock %1: %2").arg(LockPath(), Errno()));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return fail(QStringLiteral("The instance lock %1 is not a file of this user.").arg(LockPath()));
    }
    // The kernel releases the lock when its process ends, so a crashed instance never
    // blocks the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fLockFd = fd;
        return TRole::First;
    }
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
        return TRole::Second;
    errno = err;
    return fail(QStringLiteral("Cannot take the instance lock %1: %2").arg(LockPath(), Errno()));
}

bool TSingleInstance::Listen(QString* Error)
{
    if (fLockFd < 0) {
        if (Error)
            *Error = QStringLiteral("The instance lock is not held.");
        return false;
    }
    if (fListen.IsOpen())
        return true;
    // A socket left by an instance that died; this process holds the lock now.
    ::unlink(QFile::encodeName(SocketPath()).constData());
    fListen = ListenLocalSocket(SocketPath(), Backlog, Error);
    if (!fListen.IsOpen())
        return false;
    fListener = new QSocketNotifier(fListen.Fd(), QSocketNotifier::Read, this);
    connect(fListener, &QSocketNotifier::activated, this, &TSingleInstance::AcceptConnections);
    return true;
}

void TSingleInstance::AcceptConnections()
{
    if (!fListen.IsOpen())
        return;
    // Beyond MaxConnections the connections wait, in order, until a served one ends.
    while (fConnections.size() < MaxConnections) {
        TSocketFd s = AcceptConnection(fListen.Fd());
        if (!s.IsOpen())
            break;
        // Only this user's processes may talk to the instance.
        struct ucred cred {};
        socklen_t len = sizeof(cred);
        if (::getsockopt(s.Fd(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
            if (OnRefused)
                OnRefused(QStringLiteral("connection of another user (uid %1)").arg(qint64(cred.uid)));
            continue;
        }
        auto* c = new TConnection(std::move(s), this);
        c->Readable = new QSocketNotifier(c->Socket.Fd(), QSocketNotifier::Read, c);
        c->Idle = new QTimer(c);
        c->Idle->setSingleShot(true);
        fConnections.append(c);
        connect(c->Idle, &QTimer::timeout, this, [this, c] { IdleTimeout(c); });
        connect(c->Readable, &QSocketNotifier::activated, this, [this, c] { ReadFrames(c); });
        c->Idle->start(IdleTimeoutMs);
        ReadFrames(c);
    }
    // The waiting connections stay in the socket's queue until a place is free.
    fListener->setEnabled(fConnections.size() < MaxConnections);
}

void TSingleInstance::Answer(TConnection* c, quint32 Code)
{
    QByteArray answer;
    PutU32(answer, Code);
    // Four bytes always fit: a peer sends at most MaxFramesPerConnection frames and
    // reads each answer. A peer that is gone gets none.
    SendSome(c->Socket.Fd(), answer, 0);
}

void TSingleInstance::ReadFrames(TConnection* c)
{
    if (c->Dropped)
        return;
    if (c->Busy) {
        // The request being carried out may run an event loop of its own: the bytes
        // wait in the socket until it is done, without waking it meanwhile.
        c->Readable->setEnabled(false);
        return;
    }
    c->Busy = true;
    while (!c->Dropped) {
        // Never hold more than one frame's worth of bytes.
        const qint64 room = HeaderSize + qint64(MaxTextBytes) - c->Buffer.size();
        bool more = false;
        if (room > 0 && !c->Ended) {
            const qint64 n = ReceiveSome(c->Socket.Fd(), c->Buffer, room);
            more = n > 0;
            c->Ended = n == 0 || (n < 0 && errno != EAGAIN);
        }
        if (c->Buffer.size() < HeaderSize) {
            if (more)
                continue;
            break;
        }
        const char* h = c->Buffer.constData();
        const quint32 kind = GetU32(h + 4);
        const quint32 code = GetU32(h + 8);
        const quint32 bytes = GetU32(h + 12);
        if (std::memcmp(h, kMagic, 4) != 0) {
            Refuse(c, QStringLiteral("not a request of this program"));
            break;
        }
        if (kind < quint32(TInstanceRequest::CopyData) || kind > quint32(TInstanceRequest::ShowInstance)) {
            Refuse(c, QStringLiteral("unknown request kind %1").arg(kind));
            break;
        }
        if (bytes > MaxTextBytes || bytes % 2 != 0 || bytes == 2
            || (kind != quint32(TInstanceRequest::CopyData) && (bytes != 0 || code != 0))) {
            Refuse(c, QStringLiteral("malformed request (kind %1, code %2, %3 bytes)").arg(kind).arg(code).arg(bytes));
            break;
        }
        if (c->Buffer.size() < HeaderSize + qint64(bytes)) {
            if (more)
                continue;
            break;
        }
        TInstanceMessage msg;
        msg.Kind = TInstanceRequest(kind);
        msg.Code = code;
        if (bytes > 0) {
            const int units = int(bytes / 2);
            QString value(units - 1, Qt::Uninitialized);
            const char* p = h + HeaderSize;
            bool ok = qFromLittleEndian<quint16>(p + 2 * (units - 1)) == 0;
            for (int i = 0; ok && i < units - 1; ++i) {
                const quint16 u = qFromLittleEndian<quint16>(p + 2 * i);
                ok = u != 0;
                value[i] = QChar(u);
            }
            if (!ok) {
                Refuse(c, QStringLiteral("malformed text (no single terminating NUL)"));
                break;
            }
            msg.HasData = true;
            msg.Value = value;
        }
        c->Buffer.remove(0, HeaderSize + int(bytes));
        ++c->Frames;
        Answer(c, kAnswerTaken);
        c->Idle->start(IdleTimeoutMs);
        const bool last = c->Frames >= MaxFramesPerConnection;
        if (last)
            Drop(c);
        if (OnMessage) {
            // No exception leaves the event loop.
            try {
                OnMessage(msg);
            } catch (const std::exception& ex) {
                if (OnRefused)
                    OnRefused(QStringLiteral("Unexpected Error: ") + QString::fromUtf8(ex.what()));
            } catch (...) {
                if (OnRefused)
                    OnRefused(QStringLiteral("Unexpected Error: unknown exception"));
            }
        }
        if (last)
            break;
    }
    c->Busy = false;
    // A peer that ended is done once its whole frames are carried out.
    if (c->Ended && !c->Dropped)
        Drop(c);
    else if (!c->Dropped)
        c->Readable->setEnabled(true);
}

void TSingleInstance::IdleTimeout(TConnection* c)
{
    // A connection whose request is being carried out is not idle.
    if (c->Busy) {
        c->Idle->start(IdleTimeoutMs);
        return;
    }
    // Bytes that came while the program was busy count as in time.
    const int frames = c->Frames;
    ReadFrames(c);
    if (!c->Dropped && c->Frames == frames)
        Refuse(c, QStringLiteral("no request in time"));
}

void TSingleInstance::Refuse(TConnection* c, const QString& Why)
{
    if (c->Dropped)
        return;
    if (OnRefused)
        OnRefused(Why);
    Answer(c, kAnswerRefused);
    Drop(c);
}

void TSingleInstance::Drop(TConnection* c)
{
    if (c->Dropped)
        return;
    c->Dropped = true;
    fConnections.removeOne(c);
    c->Readable->setEnabled(false);
    c->Idle->stop();
    c->Socket.Close();
    // The frame loop may still hold the connection: free it from the event loop.
    c->deleteLater();
    // A place is free: take the next waiting connection once this one is gone.
    QTimer::singleShot(0, this, &TSingleInstance::AcceptConnections);
}

TSingleInstance::TForwardResult TSingleInstance::Forward(const QList<TInstanceMessage>& Messages, int WaitMs,
                                                         int ReplyMs, QString* Error)
{
    auto fail = [Error](TForwardResult r, const QString& why) {
        if (Error)
            *Error = why;
        return r;
    };
    TSocketFd sock;
    QElapsedTimer waited;
    waited.start();
    // The first instance may hold the lock but not listen yet: try again until WaitMs.
    for (;;) {
        sock = ConnectLocalSocket(SocketPath());
        if (sock.IsOpen())
            break;
        if (waited.elapsed() >= WaitMs)
            return fail(TForwardResult::NoListener,
                        QStringLiteral("The running instance did not answer on %1 within %2 ms.")
                            .arg(SocketPath())
                            .arg(WaitMs));
        QThread::msleep(50);
    }
    for (const TInstanceMessage& m : Messages) {
        if (!SendAll(sock.Fd(), EncodeInstanceMessage(m), ReplyMs))
            return fail(TForwardResult::Failed,
                        QStringLiteral("Cannot send to the running instance: %1").arg(SocketErrorText(errno)));
        QByteArray answer;
        while (answer.size() < 4) {
            const qint64 n = WaitReadable(sock.Fd(), ReplyMs) == TSocketWait::Ready
                                 ? ReceiveSome(sock.Fd(), answer, 4 - answer.size())
                                 : 0;
            if (n == 0 || (n < 0 && errno != EAGAIN))
                return fail(TForwardResult::Failed, QStringLiteral("The running instance did not confirm the request."));
        }
        if (GetU32(answer.constData()) != kAnswerTaken)
            return fail(TForwardResult::Refused, QStringLiteral("The running instance refused the request."));
    }
    return TForwardResult::Delivered;
}
