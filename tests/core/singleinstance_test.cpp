#include "core/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include "QuilletTestPaths.h"

namespace singleinstance_test {

using TRole = TSingleInstance::TRole;
using TResult = TSingleInstance::TForwardResult;

// Runs F on a worker thread while this thread serves the event loop (the listener
// lives here), and answers F's result.
template <class F>
auto ServeWhile(F&& f)
{
    auto fut = std::async(std::launch::async, std::forward<F>(f));
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (fut.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            loop.quit();
    });
    poll.start();
    loop.exec();
    // Let the listener finish what the last bytes started.
    QCoreApplication::processEvents();
    return fut.get();
}

QByteArray U32(quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    return QByteArray(raw, 4);
}

QByteArray Frame(quint32 kind, quint32 code, quint32 bytes, const QByteArray& payload)
{
    return QByteArray("QLT1") + U32(kind) + U32(code) + U32(bytes) + payload;
}

QByteArray Utf16(const QString& s, bool withNul = true)
{
    QByteArray b;
    for (QChar c : s) {
        char raw[2];
        qToLittleEndian(c.unicode(), raw);
        b.append(raw, 2);
    }
    if (withNul)
        b.append(2, '\0');
    return b;
}

struct RawAnswer {
    QList<quint32> answers;
    bool closed = false;
};

// Sends raw bytes to the listener and collects its answers until it closes the
// connection (or until no more answers come).
RawAnswer SendRaw(const QString& socketPath, const QByteArray& bytes)
{
    RawAnswer r;
    QLocalSocket s;
    s.connectToServer(socketPath);
    if (!s.waitForConnected(5000))
        return r;
    s.write(bytes);
    s.waitForBytesWritten(5000);
    QByteArray got;
    while (s.state() == QLocalSocket::ConnectedState && s.waitForReadyRead(1000))
        got += s.readAll();
    got += s.readAll();
    r.closed = s.state() != QLocalSocket::ConnectedState;
    for (int i = 0; i + 4 <= got.size(); i += 4)
        r.answers << qFromLittleEndian<quint32>(got.constData() + i);
    return r;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("rt/quillet"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("rt"))));
        first = std::make_unique<TSingleInstance>(folder);
        QString error;
        ASSERT_EQ(first->Acquire(&error), TRole::First) << error.toStdString();
        ASSERT_TRUE(first->Listen(&error)) << error.toStdString();
        first->OnMessage = [this](const TInstanceMessage& m) { received << m; };
        first->OnRefused = [this](const QString& why) { refused << why; };
    }

    TResult Forward(const QList<TInstanceMessage>& msgs, int waitMs = 5000)
    {
        return ServeWhile([&] {
            TSingleInstance second(folder);
            QString error;
            if (second.Acquire(&error) != TRole::Second)
                return TResult::Failed;
            return second.Forward(msgs, waitMs, 5000, &error);
        });
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TSingleInstance> first;
    QList<TInstanceMessage> received;
    QStringList refused;
};

} // namespace singleinstance_test
using namespace singleinstance_test;

TEST(SingleInstanceSwitches, SecondStartForwardsTheFirstRecognisedSwitch)
{
    using M = TInstanceMessage;
    const auto copy = [](quint32 code, const char* value) { return M::CopyData(code, QString::fromUtf8(value)); };
    const struct {
        QStringList params;
        QList<M> expected;
    } cases[] = {
        {{}, {M::ShowRequest()}},
        {{QStringLiteral("-IMPORT=C:\\Data\\A.phr")}, {copy(icImport, "C:\\Data\\A.phr")}},
        {{QStringLiteral("foo"), QStringLiteral("-open=x"), QStringLiteral("-import=y")}, {copy(icOpen, "x")}},
        {{QStringLiteral("-import="), QStringLiteral("-open=x")}, {M::ShowRequest()}},
        {{QStringLiteral("phr://")}, {copy(icProtocol, ""), M::ShowRequest()}},
        {{QStringLiteral("PHR://enable/")}, {copy(icProtocol, "enable/")}},
        {{QStringLiteral("-clean=")}, {copy(icClean, ""), M::ShowRequest()}},
        {{QStringLiteral("-Clean=all")}, {copy(icClean, "all")}},
        {{QStringLiteral("-SHUTDOWN")}, {M::CloseRequest()}},
        {{QStringLiteral("-shutdownx")}, {M::ShowRequest()}},
        {{QStringLiteral("x"), QStringLiteral("-ShutDown"), QStringLiteral("-import=y")}, {M::CloseRequest()}},
        {{QStringLiteral("-import=y"), QStringLiteral("-shutdown")}, {copy(icImport, "y")}},
        {{QStringLiteral("-debug"), QStringLiteral("-addrun=notepad")}, {copy(icAddRun, "notepad")}},
        {{QStringLiteral("-addfolder=F")}, {copy(icAddFolder, "F")}},
        {{QStringLiteral("-embfile=E")}, {copy(icEmbFile, "E")}},
        {{QStringLiteral("-execphrase=Hello {#date}")}, {copy(icExecPhrase, "Hello {#date}")}},
        {{QString::fromUtf8("-import=\xC3\xA4\xE2\x82\xAC")}, {copy(icImport, "\xC3\xA4\xE2\x82\xAC")}},
        {{QStringLiteral("-unknown"), QStringLiteral("plain")}, {M::ShowRequest()}},
    };
    for (const auto& c : cases) {
        const QList<M> got = BuildForwardMessages(c.params);
        ASSERT_EQ(got.size(), c.expected.size()) << c.params.join(u' ').toStdString();
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i] == c.expected[i]) << c.params.join(u' ').toStdString() << " #" << i << ": "
                                                 << DescribeInstanceMessage(got[i]).toStdString();
        }
    }
}

TEST(SingleInstanceSwitches, FrameCarriesTheValueAsUtf16WithItsTerminator)
{
    const TInstanceMessage m = TInstanceMessage::CopyData(icImport, QStringLiteral("C:\\Data\\A.phr"));
    EXPECT_EQ(m.ByteLength(), 28u); // (13 + 1) * 2
    EXPECT_EQ(EncodeInstanceMessage(m), Frame(1, 1, 28, Utf16(QStringLiteral("C:\\Data\\A.phr"))));
    const TInstanceMessage empty = TInstanceMessage::CopyData(icProtocol, QString());
    EXPECT_EQ(empty.ByteLength(), 0u);
    EXPECT_EQ(EncodeInstanceMessage(empty), Frame(1, 9, 0, {}));
    EXPECT_EQ(EncodeInstanceMessage(TInstanceMessage::CloseRequest()), Frame(2, 0, 0, {}));
    EXPECT_EQ(EncodeInstanceMessage(TInstanceMessage::ShowRequest()), Frame(3, 0, 0, {}));
}

TEST_F(SingleInstanceTest, RequestsArriveInOrder)
{
    EXPECT_EQ(Forward({TInstanceMessage::CopyData(icImport, QStringLiteral("/data/a.phr"))}), TResult::Delivered);
    EXPECT_EQ(Forward({TInstanceMessage::CopyData(icProtocol, QString()), TInstanceMessage::ShowRequest()}),
              TResult::Delivered);
    EXPECT_EQ(Forward({TInstanceMessage::CloseRequest()}), TResult::Delivered);
    const QString big(100000, u'x');
    EXPECT_EQ(Forward({TInstanceMessage::CopyData(icExecPhrase, big)}), TResult::Delivered);
    ASSERT_EQ(received.size(), 5);
    EXPECT_TRUE(received[0] == TInstanceMessage::CopyData(icImport, QStringLiteral("/data/a.phr")));
    EXPECT_TRUE(received[1] == TInstanceMessage::CopyData(icProtocol, QString()));
    EXPECT_TRUE(received[2] == TInstanceMessage::ShowRequest());
    EXPECT_TRUE(received[3] == TInstanceMessage::CloseRequest());
    EXPECT_EQ(received[4].Value, big);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
}

TEST_F(SingleInstanceTest, MalformedAndOversizedRequestsAreRefused)
{
    const QByteArray text = Utf16(QStringLiteral("abc"));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"wrong magic", QByteArray("XLT1") + U32(1) + U32(1) + U32(0)},
        {"kind 0", Frame(0, 0, 0, {})},
        {"kind 4", Frame(4, 0, 0, {})},
        {"odd length", Frame(1, 1, 7, text.left(7))},
        {"only a terminator", Frame(1, 1, 2, QByteArray(2, '\0'))},
        {"oversized (header only)", Frame(1, 1, TSingleInstance::MaxTextBytes + 2, {})},
        {"huge length", Frame(1, 1, 0xFFFFFFFEu, {})},
        {"no terminator", Frame(1, 1, 6, Utf16(QStringLiteral("abc"), false))},
        {"embedded NUL", Frame(1, 1, 8, Utf16(QStringLiteral("a")) + Utf16(QStringLiteral("b")))},
        {"close with data", Frame(2, 0, 8, text)},
        {"show with a code", Frame(3, 5, 0, {})},
    };
    for (const auto& c : cases) {
        const int before = refused.size();
        const RawAnswer r = ServeWhile([&] { return SendRaw(first->SocketPath(), c.bytes); });
        EXPECT_TRUE(r.closed) << c.what;
        EXPECT_EQ(r.answers, QList<quint32>{1u}) << c.what;
        EXPECT_EQ(refused.size(), before + 1) << c.what;
    }
    EXPECT_TRUE(received.isEmpty());

    // A valid frame followed by garbage: the first is taken, the rest refused.
    const RawAnswer mixed = ServeWhile([&] {
        return SendRaw(first->SocketPath(), Frame(1, 2, 8, text) + QByteArray("garbage that is long enough"));
    });
    EXPECT_EQ(mixed.answers, (QList<quint32>{0u, 1u}));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].Value, QStringLiteral("abc"));

    // A frame cut off by the sender delivers nothing; the listener goes on working.
    ServeWhile([&] { return SendRaw(first->SocketPath(), Frame(1, 1, 8, text.left(3))); });
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(Forward({TInstanceMessage::ShowRequest()}), TResult::Delivered);
    EXPECT_EQ(received.size(), 2);
}

TEST_F(SingleInstanceTest, OneConnectionCarriesAtMostFourRequests)
{
    QByteArray five;
    for (int i = 0; i < 5; ++i)
        five += Frame(1, 1, 4, Utf16(QString::number(i)));
    const RawAnswer r = ServeWhile([&] { return SendRaw(first->SocketPath(), five); });
    EXPECT_EQ(r.answers, (QList<quint32>{0u, 0u, 0u, 0u}));
    EXPECT_TRUE(r.closed);
    ASSERT_EQ(received.size(), TSingleInstance::MaxFramesPerConnection);
    EXPECT_EQ(received.back().Value, QStringLiteral("3"));
}

TEST_F(SingleInstanceTest, IdleConnectionsHoldTheirPlaceOnlyBriefly)
{
    // Idle peers take every place the listener serves at once, and more wait behind them.
    const int idle = TSingleInstance::MaxConnections + 4;
    QElapsedTimer took;
    const TResult r = ServeWhile([&] {
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        for (int i = 0; i < idle; ++i) {
            peers.push_back(std::make_unique<QLocalSocket>());
            peers.back()->connectToServer(first->SocketPath());
            if (!peers.back()->waitForConnected(5000))
                return TResult::Failed;
        }
        TSingleInstance second(folder);
        QString error;
        if (second.Acquire(&error) != TRole::Second)
            return TResult::Failed;
        took.start();
        // An answer later than a few idle timeouts counts as a failure.
        return second.Forward({TInstanceMessage::CopyData(icExecPhrase, QStringLiteral("waited"))}, 5000,
                              4 * TSingleInstance::IdleTimeoutMs, &error);
    });
    std::printf("a second start behind %d idle peers was served after %lld ms\n", idle, took.elapsed());
    EXPECT_EQ(r, TResult::Delivered);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].Value, QStringLiteral("waited"));
    // The idle peers ahead of it in the queue each lost their place.
    EXPECT_GE(refused.count(QStringLiteral("no request in time")), idle - TSingleInstance::MaxConnections + 1);
}

TEST_F(SingleInstanceTest, ConnectionsBeyondThePlacesWaitAndAreAllServed)
{
    const int peers = TSingleInstance::MaxConnections + 8;
    const int answered = ServeWhile([&] {
        std::vector<std::unique_ptr<QLocalSocket>> s;
        for (int i = 0; i < peers; ++i) {
            s.push_back(std::make_unique<QLocalSocket>());
            s.back()->connectToServer(first->SocketPath());
            if (!s.back()->waitForConnected(5000))
                return -1;
            s.back()->write(Frame(1, icExecPhrase, 6, Utf16(QString::number(i % 10) + u'x')));
            s.back()->flush();
        }
        int taken = 0;
        for (auto& p : s) {
            while (p->bytesAvailable() < 4 && p->waitForReadyRead(5000)) {
            }
            if (p->bytesAvailable() >= 4 && qFromLittleEndian<quint32>(p->read(4).constData()) == 0)
                ++taken;
            // Done, as a second start is after its answer: its place goes to the next.
            p->disconnectFromServer();
        }
        return taken;
    });
    EXPECT_EQ(answered, peers);
    EXPECT_EQ(received.size(), peers);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
}

TEST_F(SingleInstanceTest, AnotherUserCannotReachTheInstance)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const uid_t nobody = 65534;
    const QByteArray path = QFile::encodeName(first->SocketPath());
    const QByteArray frame = EncodeInstanceMessage(TInstanceMessage::CopyData(icImport, QStringLiteral("/tmp/evil.phr")));

    // The child connects as another user and reports: 0 answered "taken", 1 refused
    // or closed, 2 could not connect.
    const auto tryAsNobody = [&]() -> int {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(9);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()) + 1);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
                ::_exit(2);
            // The listener may close first: a refused peer must not die of SIGPIPE.
            if (::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
                ::_exit(1);
            unsigned char answer[4] = {1, 1, 1, 1};
            const ssize_t n = ::read(fd, answer, 4);
            ::_exit(n == 4 && answer[0] == 0 && answer[1] == 0 && answer[2] == 0 && answer[3] == 0 ? 0 : 1);
        }
        int status = -1;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                loop.quit();
        });
        poll.start();
        loop.exec();
        QCoreApplication::processEvents();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // The private folder keeps the other user out.
    EXPECT_EQ(tryAsNobody(), 2);
    // Even when the folder and the socket are opened up, the listener refuses the peer.
    for (const QString& f : {dir.path(), dir.filePath(QStringLiteral("rt")), folder})
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0711), 0);
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    EXPECT_EQ(tryAsNobody(), 1);
    EXPECT_TRUE(received.isEmpty());
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_TRUE(refused.last().contains(QStringLiteral("another user"))) << refused.last().toStdString();
}

TEST(SingleInstanceLock, ASecondStartWithoutListenerReportsFailure)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("quillet"));
    TSingleInstance starting(folder);
    QString error;
    ASSERT_EQ(starting.Acquire(&error), TRole::First);
    // The first instance holds the lock but does not listen (yet).
    TSingleInstance second(folder);
    ASSERT_EQ(second.Acquire(&error), TRole::Second);
    EXPECT_EQ(second.Forward({TInstanceMessage::ShowRequest()}, 200, 1000, &error), TResult::NoListener);
    EXPECT_TRUE(error.contains(QStringLiteral("did not answer"))) << error.toStdString();
}

TEST(SingleInstanceLock, FolderProblemsAreReported)
{
    QTemporaryDir dir;
    QString error;
    // The parent of the runtime folder does not exist.
    TSingleInstance missing(dir.filePath(QStringLiteral("no/such/quillet")));
    EXPECT_EQ(missing.Acquire(&error), TRole::Failed);
    EXPECT_FALSE(error.isEmpty());
    // The runtime folder is a file.
    QFile file(dir.filePath(QStringLiteral("afile")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TSingleInstance notDir(file.fileName());
    EXPECT_EQ(notDir.Acquire(&error), TRole::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("not a folder"))) << error.toStdString();
    // A link in place of the folder is refused.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("target"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral("link"))));
    TSingleInstance link(dir.filePath(QStringLiteral("link")));
    EXPECT_EQ(link.Acquire(&error), TRole::Failed);
    // A folder open to others is closed; one of another user is refused.
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    {
        TSingleInstance opened(open);
        EXPECT_EQ(opened.Acquire(&error), TRole::First) << error.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    if (::geteuid() == 0) {
        const QString foreign = dir.filePath(QStringLiteral("foreign"));
        ASSERT_TRUE(QDir().mkpath(foreign));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        TSingleInstance other(foreign);
        EXPECT_EQ(other.Acquire(&error), TRole::Failed);
        EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();
    }
}

// ---- The program itself, two processes ------------------------------------------------

namespace singleinstance_test {

class ProgramInstances : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QProcessEnvironment Env(const QString& runtime) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "http_proxy", "https_proxy",
                              "HTTP_PROXY", "HTTPS_PROXY", "U3_DEVICE_SERIAL"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The program runs on the simulated desktop here: there is no X display.
        env.insert(QStringLiteral("QUILLET_DESKTOP"), QStringLiteral("simulated"));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }

    QString Runtime(const QString& name)
    {
        const QString p = home.filePath(name);
        QDir().mkpath(p);
        ::chmod(QFile::encodeName(p).constData(), 0700);
        return p;
    }

    // Starts a first instance (in debug mode, so that it logs what arrives) and waits
    // until it listens.
    std::unique_ptr<QProcess> StartFirst(const QString& runtime, const QStringList& args = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(Env(runtime));
        p->start(kProgram, QStringList{QStringLiteral("-debug")} + args);
        EXPECT_TRUE(p->waitForStarted());
        // A socket left by an instance that died answers nobody: wait for one that does.
        const QString socket = runtime + QStringLiteral("/quillet/quillet.sock");
        bool listening = false;
        for (int i = 0; i < 400 && !listening && p->state() == QProcess::Running; ++i) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            listening = probe.waitForConnected(100);
            probe.abort();
            if (!listening)
                QThread::msleep(50);
        }
        EXPECT_TRUE(listening) << p->readAllStandardError().constData();
        return p;
    }

    struct Run {
        int exitCode = -1;
        QByteArray out, err;
    };
    Run RunSecond(const QString& runtime, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(Env(runtime));
        p.start(kProgram, args);
        Run r;
        if (p.waitForStarted() && p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit)
            r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // The debug logs of the instances, read again until Text stands in them Count times.
    QByteArray WaitForLog(const QByteArray& text, int count = 1) const
    {
        QByteArray logs;
        for (int i = 0; i < 400; ++i) {
            logs.clear();
            QDirIterator it(home.path(), {QStringLiteral("Debug_Quillet_*.txt")}, QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly))
                    logs += f.readAll();
            }
            if (logs.count(text) >= count)
                break;
            QThread::msleep(50);
        }
        return logs;
    }

    static void Stop(QProcess& p)
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }

    const QString kProgram = QStringLiteral(QUILLET_BINARY_DIR "/quillet");
    QTemporaryDir home;
};

} // namespace singleinstance_test

TEST_F(ProgramInstances, SecondStartHandsItsCommandToTheFirst)
{
    const QString rt = Runtime(QStringLiteral("rt"));
    auto first = StartFirst(rt);

    Run r = RunSecond(rt, {QStringLiteral("-IMPORT=/data/a.phr")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Exactly that value: the line ends right after it.
    QByteArray logs = WaitForLog("Second instance: command 1: /data/a.phr\r\n");
    EXPECT_TRUE(logs.contains("Second instance: command 1: /data/a.phr\r\n")) << logs.constData();

    r = RunSecond(rt, {});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    logs = WaitForLog("Second instance: show instance");
    EXPECT_EQ(logs.count("Second instance: show instance"), 1) << logs.constData();

    // An empty value hands over nothing: the first only comes to the front.
    r = RunSecond(rt, {QStringLiteral("-import=")});
    EXPECT_EQ(r.exitCode, 0);
    logs = WaitForLog("Second instance: show instance", 2);
    EXPECT_EQ(logs.count("Second instance: show instance"), 2) << logs.constData();
    EXPECT_FALSE(logs.contains("command 1: \r\n"));
    EXPECT_FALSE(logs.contains("command 1 without data"));

    r = RunSecond(rt, {QStringLiteral("-SHUTDOWN")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    logs = WaitForLog("Second instance: close");
    EXPECT_TRUE(logs.contains("Second instance: close")) << logs.constData();

    // With nobody listening any more, the next start is a first instance again.
    auto again = StartFirst(rt);
    RunSecond(rt, {QStringLiteral("-shutdown")});
    EXPECT_TRUE(again->waitForFinished(20000));
}

TEST_F(ProgramInstances, EveryUserHasAnInstanceOfItsOwn)
{
    auto a = StartFirst(Runtime(QStringLiteral("userA")));
    auto b = StartFirst(Runtime(QStringLiteral("userB")));
    EXPECT_EQ(a->state(), QProcess::Running);
    EXPECT_EQ(b->state(), QProcess::Running);
    EXPECT_EQ(RunSecond(Runtime(QStringLiteral("userA")), {QStringLiteral("-shutdown")}).exitCode, 0);
    EXPECT_TRUE(a->waitForFinished(20000));
    EXPECT_EQ(b->state(), QProcess::Running);
    EXPECT_EQ(RunSecond(Runtime(QStringLiteral("userB")), {QStringLiteral("-shutdown")}).exitCode, 0);
    EXPECT_TRUE(b->waitForFinished(20000));
}

TEST_F(ProgramInstances, ACrashedInstanceDoesNotBlockTheNextStart)
{
    const QString rt = Runtime(QStringLiteral("rt"));
    auto crashed = StartFirst(rt);
    ::kill(pid_t(crashed->processId()), SIGKILL);
    ASSERT_TRUE(crashed->waitForFinished(20000));
    ASSERT_TRUE(QFile::exists(rt + QStringLiteral("/quillet/quillet.sock")));

    auto next = StartFirst(rt);
    EXPECT_EQ(RunSecond(rt, {QStringLiteral("-open=x")}).exitCode, 0);
    EXPECT_TRUE(WaitForLog("Second instance: command 2: x").contains("Second instance: command 2: x"));
    RunSecond(rt, {QStringLiteral("-shutdown")});
    EXPECT_TRUE(next->waitForFinished(20000));
    Stop(*next);
}

TEST_F(ProgramInstances, ALockThatCannotBeMadeEndsTheProgramWithAnError)
{
    const Run r = RunSecond(home.filePath(QStringLiteral("does/not/exist")), {});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cannot create the instance lock")) << r.err.constData();
    // In debug mode the reason is in the debug log too.
    EXPECT_EQ(RunSecond(home.filePath(QStringLiteral("does/not/exist")), {QStringLiteral("-debug")}).exitCode, 1);
    EXPECT_TRUE(WaitForLog("cannot create the instance lock").contains("cannot create the instance lock"));
}
