// Session lock and unlock read from D-Bus (a private bus daemon of the test stands in
// for the session and system buses, a small object of the test for logind), and the
// termination signals of the process.

#include "LifeFixture.h"

#include "app/SessionDBus.h"
#include "app/TerminationSignals.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace life_session_test {

// Records the messages posted to it.
class TMessageSink : public QObject {
public:
    QList<TMessage> Messages;
    QList<WPARAM> SessionChanges() const
    {
        QList<WPARAM> r;
        for (const TMessage& m : Messages)
            if (m.Msg == WM_WTSSESSION_CHANGE)
                r.append(m.WParam);
        return r;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == TMessageEvent::eventType()) {
            Messages.append(static_cast<TMessageEvent*>(e)->Message);
            return true;
        }
        return QObject::event(e);
    }
};

// Pumps events until Done or a generous bound; answers Done().
template <class F>
bool PumpUntil(F Done)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return Done();
}

// A private bus daemon for the life of the object.
class TBusDaemon {
public:
    explicit TBusDaemon(const QString& Folder)
    {
        fProcess.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:path=") + Folder + QStringLiteral("/bus")});
        if (!fProcess.waitForStarted())
            return;
        while (!Address.contains(u'\n') && fProcess.waitForReadyRead(10000))
            Address += QString::fromUtf8(fProcess.readAllStandardOutput());
        Address = Address.trimmed();
    }
    ~TBusDaemon()
    {
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.terminate();
            if (!fProcess.waitForFinished(5000)) {
                fProcess.kill();
                fProcess.waitForFinished();
            }
        }
    }
    QString Address;

private:
    QProcess fProcess;
};

} // namespace life_session_test
using namespace life_session_test;

// logind's manager as the notifier asks it: the session of a process.
class TFakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QList<uint> AskedPids;
public Q_SLOTS:
    QDBusObjectPath GetSessionByPID(uint Pid)
    {
        AskedPids.append(Pid);
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/c7"));
    }
};

namespace life_session_test {

class SessionBusTest : public LifeTest {
protected:
    void SetUp() override
    {
        LifeTest::SetUp();
        fSessionId = qgetenv("XDG_SESSION_ID");
        fHadSessionId = qEnvironmentVariableIsSet("XDG_SESSION_ID");
        qunsetenv("XDG_SESSION_ID");
        Daemon = std::make_unique<TBusDaemon>(Dir.path());
        ASSERT_FALSE(Daemon->Address.isEmpty()) << "dbus-daemon did not start";
        Bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Daemon->Address, QStringLiteral("life-program")));
        Peer = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Daemon->Address, QStringLiteral("life-peer")));
        ASSERT_TRUE(Bus->isConnected());
        ASSERT_TRUE(Peer->isConnected());
    }
    void TearDown() override
    {
        Run.reset();
        Bus.reset();
        Peer.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("life-program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("life-peer"));
        Daemon.reset();
        if (fHadSessionId)
            qputenv("XDG_SESSION_ID", fSessionId);
        LifeTest::TearDown();
    }

    void ScreenSaver(const QString& Interface, bool Active)
    {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/ScreenSaver"), Interface, QStringLiteral("ActiveChanged"));
        m << Active;
        EXPECT_TRUE(Peer->send(m));
    }
    void Logind(const QString& Signal)
    {
        EXPECT_TRUE(Peer->send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1/session/c7"),
                                                          QStringLiteral("org.freedesktop.login1.Session"), Signal)));
    }
    static QDBusConnection NoBus() { return QDBusConnection(QStringLiteral("life-no-bus")); }

    std::unique_ptr<TBusDaemon> Daemon;
    std::unique_ptr<QDBusConnection> Bus;
    std::unique_ptr<QDBusConnection> Peer;

private:
    QByteArray fSessionId;
    bool fHadSessionId = false;
};

} // namespace life_session_test

TEST_F(SessionBusTest, TheScreenSaverLocksAndUnlocksTheSessionOnce)
{
    TDBusSessionNotifier notifier(*Bus, NoBus());
    TMessageSink a, b;
    ASSERT_TRUE(notifier.Register(&a, 0));
    ASSERT_TRUE(notifier.Register(&b, 0));
    // A blocking round trip on the notifier's bus: the daemon has taken its match
    // rules before the first signal is sent.
    ASSERT_TRUE(Bus->interface()->registeredServiceNames().isValid());
    ScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), true);
    ScreenSaver(QStringLiteral("org.gnome.ScreenSaver"), true); // the same lock, told twice
    ASSERT_TRUE(PumpUntil([&] { return !a.SessionChanges().isEmpty(); }));
    ScreenSaver(QStringLiteral("org.gnome.ScreenSaver"), false);
    ASSERT_TRUE(PumpUntil([&] { return a.SessionChanges().size() >= 2; }));
    // An unrelated interface changes nothing.
    ScreenSaver(QStringLiteral("org.example.NotAScreenSaver"), true);
    EXPECT_TRUE(notifier.Unregister(&b));
    ScreenSaver(QStringLiteral("org.mate.ScreenSaver"), true);
    ASSERT_TRUE(PumpUntil([&] { return a.SessionChanges().size() >= 3; }));
    EXPECT_EQ(a.SessionChanges(), (QList<WPARAM>{scSessionLock, scSessionUnlock, scSessionLock}));
    EXPECT_EQ(b.SessionChanges(), (QList<WPARAM>{scSessionLock, scSessionUnlock}));
    EXPECT_FALSE(notifier.Unregister(&b));
}

TEST_F(SessionBusTest, LogindsSessionOfTheProcessIsFollowed)
{
    TFakeLogind logind;
    ASSERT_TRUE(Peer->registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(Peer->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
    TDBusSessionNotifier notifier(NoBus(), *Bus);
    TMessageSink sink;
    ASSERT_TRUE(notifier.Register(&sink, 0));
    ASSERT_TRUE(PumpUntil([&] { return !notifier.SessionPath().isEmpty(); }));
    EXPECT_EQ(notifier.SessionPath(), QStringLiteral("/org/freedesktop/login1/session/c7"));
    EXPECT_EQ(logind.AskedPids, QList<uint>{uint(::getpid())});
    Logind(QStringLiteral("Lock"));
    ASSERT_TRUE(PumpUntil([&] { return !sink.SessionChanges().isEmpty(); }));
    Logind(QStringLiteral("Unlock"));
    ASSERT_TRUE(PumpUntil([&] { return sink.SessionChanges().size() >= 2; }));
    EXPECT_EQ(sink.SessionChanges(), (QList<WPARAM>{scSessionLock, scSessionUnlock}));
}

TEST_F(SessionBusTest, WithoutAnyBusThereAreNoNotifications)
{
    TDBusSessionNotifier notifier(NoBus(), NoBus());
    TMessageSink sink;
    EXPECT_FALSE(notifier.Register(&sink, 0));
}

TEST_F(SessionBusTest, LockingTheDesktopStopsTheProgramsHook)
{
    TDBusSessionNotifier notifier(*Bus, NoBus());
    TShellEnvironment env = Environment({});
    env.SessionNotifier = &notifier;
    ASSERT_TRUE(StartWith(env));
    ASSERT_TRUE(Sim.HookRunning());
    ScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), true);
    ASSERT_TRUE(PumpUntil([&] { return !Sim.HookRunning(); }));
    ScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), false);
    ASSERT_TRUE(PumpUntil([&] { return Sim.HookRunning(); }));
    Stop();
    // The window unregistered itself: a lock now reaches nobody.
    ScreenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), true);
    Pump();
}

TEST(TerminationSignals, EachSignalReachesTheHandlerOnTheEventLoop)
{
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    QList<int> got;
    {
        TTerminationSignals watcher([&got](int s) { got.append(s); });
        ASSERT_TRUE(watcher.Active());
        // Only one watcher catches the signals.
        TTerminationSignals second([](int) {});
        EXPECT_FALSE(second.Active());
        for (int s : {SIGTERM, SIGHUP, SIGINT}) {
            ::kill(::getpid(), s);
            ASSERT_TRUE(PumpUntil([&] { return !got.isEmpty() && got.last() == s; })) << s;
        }
    }
    EXPECT_EQ(got, (QList<int>{SIGTERM, SIGHUP, SIGINT}));
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

#include "life_session_test.moc"
