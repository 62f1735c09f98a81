// "{#url ... -wait}" and "{#waitfor -webpageloaded ...}" against the real Chromium the
// program starts, and loopback pages: one that answers after a second, one that never
// answers. The browser runs headless with a fresh profile and is closed at the end.
// The same against Firefox (Debian's firefox-esr), chosen by $BROWSER.
#include "cmd_harness.h"

#include "LoopbackWebThread.h"

#include "macros/BrowserWaiter.h"
#include "macros/EventMonitor.h"
#include "macros/MacroShell.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// A loopback web server on its own thread: "/slow" answers after DelayMs, "/never"
// never answers, anything else at once. It notes when it sent the slow answer.
class TSlowServer : public TLoopbackWebThread {
public:
    static constexpr int DelayMs = 1000;
    qint64 AnsweredSlowAt() const { return fSlowAt.load(); }

protected:
    qint64 AnswerAfterMs(const QByteArray& Target) override
    {
        return Target == "/never" ? Never : Target == "/slow" ? DelayMs : 0;
    }
    QByteArray Answer(const QByteArray&) override
    {
        return HtmlPage("<html><head><title>Loaded</title></head><body>ready</body></html>");
    }
    void Answered(const QByteArray& Target) override
    {
        if (Target == "/slow")
            fSlowAt = QDateTime::currentMSecsSinceEpoch();
    }

private:
    std::atomic<qint64> fSlowAt{0};
};

class BrowserWait : public CmdOnDesktop {
protected:
    static void SetUpTestSuite()
    {
        // A profile of its own, headless.
        Cache = new QTemporaryDir;
        for (const char* name : {"XDG_CACHE_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
            Saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("XDG_CACHE_HOME", Cache->path().toUtf8());
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }
    static void TearDownTestSuite()
    {
        // The browser outlives the waits: the processes of this suite's profile end here.
        const QByteArray mark = ("--user-data-dir=" + WaiterBrowserProfile()).toUtf8();
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(mark))
                ::kill(pid.toInt(), SIGTERM);
        }
        delete Cache;
        Cache = nullptr;
        // The other tests of the program see the environment as it was.
        for (const TSavedVariable& v : std::as_const(Saved))
            v.Set ? qputenv(v.Name, v.Value) : qunsetenv(v.Name);
        Saved.clear();
    }
    void SetUp() override
    {
        if (FindWaiterBrowser().isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh --tests installs it)";
        CmdOnDesktop::SetUp();
        RegisterShellMacroRoutines();
        RegisterWaitMacroRoutines();
        H.Interpreter->Host().ErrorNoticeEnabled = [] { return true; };
        H.Interpreter->Host().ShowErrorNotice = [](const QString&) {};
        // Every pause of the expansion really passes; the time of the last is noted.
        H.Interpreter->Host().Wait = [this](int ms) {
            QThread::msleep(ms);
            if (ms == 1000)
                SettledAt = QDateTime::currentMSecsSinceEpoch();
        };
        Server.start();
        while (Server.Port() == 0)
            QThread::msleep(5);
    }
    void TearDown() override
    {
        if (Server.isRunning())
            Server.Stop();
    }
    QString Page(const char* Path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Server.Port()).arg(QLatin1String(Path)); }

    struct TSavedVariable {
        const char* Name;
        QByteArray Value;
        bool Set;
    };
    inline static QList<TSavedVariable> Saved;
    inline static QTemporaryDir* Cache = nullptr;
    TSlowServer Server;
    qint64 SettledAt = 0;
};

TEST_F(BrowserWait, UrlWaitTypesAfterThePageHasLoaded)
{
    // The cost a user pays: the browser's first start, then the wait for a page.
    const TPageWait first = OpenPageAndWait(Page("/fast"), 30000, {}, {});
    ASSERT_TRUE(first.Loaded) << first.Error.toStdString();
    const TPageWait again = OpenPageAndWait(Page("/fast"), 30000, {}, {});
    ASSERT_TRUE(again.Loaded) << again.Error.toStdString();
    EXPECT_EQ(again.StartMs, -1); // the running browser was used
    std::printf("[ figures ] browser start %lld ms; a page that answers at once loaded in %lld ms, then %lld ms\n",
                static_cast<long long>(first.StartMs), static_cast<long long>(first.LoadMs),
                static_cast<long long>(again.LoadMs));

    QElapsedTimer clock;
    clock.start();
    const QString out = H.Expand(QStringLiteral("{#url %1 -wait}then").arg(Page("/slow")));
    const qint64 took = clock.elapsed();
    EXPECT_EQ(out, QStringLiteral("then")) << H.Log.join(u'\n').toStdString();
    // The page answered only after its second; the text came after that answer and
    // after the settling second that follows the load.
    ASSERT_GT(Server.AnsweredSlowAt(), 0);
    EXPECT_GE(SettledAt, Server.AnsweredSlowAt());
    EXPECT_GE(took, TSlowServer::DelayMs + 1000);
    std::printf("[ figures ] url -wait on a page answering after %d ms: %lld ms in all\n", TSlowServer::DelayMs,
                static_cast<long long>(took));
}

TEST_F(BrowserWait, PageThatNeverLoadsEndsWithTheTimeLimit)
{
    struct Case {
        QString macro;
        QString logged;
    } cases[] = {
        {QStringLiteral("{#url %1 -wait -timeout 2000}then").arg(Page("/never")),
         QStringLiteral("did not finish loading within 2000 ms")},
        {QStringLiteral("{#waitfor -webpageloaded %1 -timeout 1500}then").arg(Page("/never")),
         QStringLiteral("did not finish loading within 1500 ms")},
    };
    for (const Case& c : cases) {
        H.Log.clear();
        const QString out = H.Expand(c.macro);
        EXPECT_FALSE(out.contains(QStringLiteral("then"))) << c.macro.toStdString();
        EXPECT_TRUE(H.Log.join(u'\n').contains(c.logged)) << H.Log.join(u'\n').toStdString();
    }
    // The same browser then loads a page that answers.
    H.Log.clear();
    EXPECT_EQ(H.Expand(QStringLiteral("{#waitfor -webpageloaded %1 -timeout 20000}then").arg(Page("/fast"))),
              QStringLiteral("then"))
        << H.Log.join(u'\n').toStdString();
}

TEST_F(BrowserWait, AddressThatCannotBeReachedFailsAtOnce)
{
    // A closed port: the browser reports the failure, no time limit is needed.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    QElapsedTimer clock;
    clock.start();
    const QString out = H.Expand(QStringLiteral("{#url http://127.0.0.1:%1/ -wait}then").arg(port));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("ERR_CONNECTION_REFUSED"))) << H.Log.join(u'\n').toStdString();
    EXPECT_LT(clock.elapsed(), 30000);
}

// Firefox, named by $BROWSER as sensible-browser reads it, waits through WebDriver BiDi.
class BrowserWaitFirefox : public BrowserWait {
protected:
    static void SetUpTestSuite()
    {
        BrowserWait::SetUpTestSuite();
        SavedBrowser = qgetenv("BROWSER");
        SavedBrowserSet = qEnvironmentVariableIsSet("BROWSER");
        qputenv("BROWSER", "firefox-esr");
    }
    static void TearDownTestSuite()
    {
        // Firefox names its profile as an argument of its own.
        const QByteArray profile = WaiterBrowserProfile().toUtf8();
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(profile))
                ::kill(pid.toInt(), SIGTERM);
        }
        SavedBrowserSet ? qputenv("BROWSER", SavedBrowser) : qunsetenv("BROWSER");
        BrowserWait::TearDownTestSuite();
    }
    void SetUp() override
    {
        if (!QFileInfo(FindWaiterBrowser()).fileName().startsWith(QLatin1String("firefox")))
            GTEST_SKIP() << "firefox-esr is not installed (scripts/install-deps.sh --tests installs it)";
        BrowserWait::SetUp();
    }
    inline static QByteArray SavedBrowser;
    inline static bool SavedBrowserSet = false;
};

TEST_F(BrowserWaitFirefox, TypesAfterTheLoadAndFailsAtTheTimeLimitOrARefusedAddress)
{
    const TPageWait first = OpenPageAndWait(Page("/fast"), 60000, {}, {});
    ASSERT_TRUE(first.Loaded) << first.Error.toStdString();
    EXPECT_TRUE(WaiterBrowserProfile().endsWith(QStringLiteral("/firefox")));
    std::printf("[ figures ] Firefox start %lld ms; a page that answers at once loaded in %lld ms\n",
                static_cast<long long>(first.StartMs), static_cast<long long>(first.LoadMs));

    QElapsedTimer clock;
    clock.start();
    const QString out = H.Expand(QStringLiteral("{#url %1 -wait}then").arg(Page("/slow")));
    const qint64 took = clock.elapsed();
    EXPECT_EQ(out, QStringLiteral("then")) << H.Log.join(u'\n').toStdString();
    ASSERT_GT(Server.AnsweredSlowAt(), 0);
    EXPECT_GE(SettledAt, Server.AnsweredSlowAt());
    std::printf("[ figures ] url -wait in Firefox on a page answering after %d ms: %lld ms in all\n",
                TSlowServer::DelayMs, static_cast<long long>(took));

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    struct Case {
        QString macro;
        QString logged;
    } cases[] = {
        {QStringLiteral("{#url %1 -wait -timeout 2000}then").arg(Page("/never")),
         QStringLiteral("did not finish loading within 2000 ms")},
        {QStringLiteral("{#waitfor -webpageloaded %1 -timeout 1500}then").arg(Page("/never")),
         QStringLiteral("did not finish loading within 1500 ms")},
        {QStringLiteral("{#url http://127.0.0.1:%1/ -wait}then").arg(port), QStringLiteral("could not open")},
    };
    for (const Case& c : cases) {
        H.Log.clear();
        EXPECT_FALSE(H.Expand(c.macro).contains(QStringLiteral("then"))) << c.macro.toStdString();
        EXPECT_TRUE(H.Log.join(u'\n').contains(c.logged)) << H.Log.join(u'\n').toStdString();
    }
    // The same browser then loads a page that answers.
    H.Log.clear();
    EXPECT_EQ(H.Expand(QStringLiteral("{#waitfor -webpageloaded %1 -timeout 20000}then").arg(Page("/fast"))),
              QStringLiteral("then"))
        << H.Log.join(u'\n').toStdString();
}

// A browser on the waiter's profile that is busy: the profile's lock names a running
// process of that profile, the port it named does not answer the waiter's first look
// in time, and answers its request for a new tab at once (with a tab the waiter cannot
// reach). The waiter keeps to that browser: a second start on its profile would hand the
// page over to it and end, and the running browser would never name its port again.
class TBusyBrowser : public TLoopbackWebThread {
protected:
    qint64 AnswerAfterMs(const QByteArray& Target) override { return Target == "/json/version" ? Never : 0; }
    QByteArray Answer(const QByteArray&) override
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}";
    }
};

TEST(BrowserWaitBusy, ABrowserThatAnswersLateIsKeptNotStartedAgain)
{
    if (FindWaiterBrowser().isEmpty() || QFileInfo(FindWaiterBrowser()).fileName().startsWith(QLatin1String("firefox")))
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh --tests installs it)";
    QTemporaryDir cache;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const bool cacheSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const QString profile = WaiterBrowserProfile();
    ASSERT_TRUE(QDir().mkpath(profile));
    TBusyBrowser browser;
    browser.start();
    while (browser.Port() == 0)
        QThread::msleep(5);
    QProcess running;
    running.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60"), QStringLiteral("sh"),
                                         QStringLiteral("--user-data-dir=") + profile});
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(QFile::link(QStringLiteral("host-%1").arg(running.processId()), profile + QStringLiteral("/SingletonLock")));
    QFile port(profile + QStringLiteral("/DevToolsActivePort"));
    ASSERT_TRUE(port.open(QIODevice::WriteOnly));
    port.write(QByteArray::number(browser.Port()) + "\n/devtools/browser/busy\n");
    port.close();

    const TPageWait r = OpenPageAndWait(QStringLiteral("http://127.0.0.1:9/"), 5000, {}, {});
    EXPECT_FALSE(r.Loaded);
    EXPECT_EQ(r.StartMs, -1) << "a browser was started";
    EXPECT_EQ(r.Error, QStringLiteral("the browser's new tab has no debugging address"));
    EXPECT_TRUE(port.exists());

    running.kill();
    running.waitForFinished();
    browser.Stop();
    cacheSet ? qputenv("XDG_CACHE_HOME", savedCache) : qunsetenv("XDG_CACHE_HOME");
}

TEST(BrowserWaitMissing, FailsWithAMessageWhenNoBrowserIsInstalled)
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    CmdHarness h;
    RegisterShellMacroRoutines();
    RegisterWaitMacroRoutines();
    h.Interpreter->Host().ErrorNoticeEnabled = [] { return true; };
    h.Interpreter->Host().ShowErrorNotice = [](const QString&) {};
    for (const char* macro : {"{#url http://127.0.0.1:9/ -wait}then", "{#waitfor -webpageloaded http://127.0.0.1:9/}then"}) {
        h.Log.clear();
        EXPECT_TRUE(h.Expand(QString::fromLatin1(macro)).isEmpty()) << macro;
        EXPECT_TRUE(h.Log.join(u'\n').contains(QStringLiteral("needs the Chromium browser"))) << h.Log.join(u'\n').toStdString();
    }
    qputenv("PATH", path);
}

// The browser's main process is read from the lock in its profile: Chromium's
// "SingletonLock" ("host-PID", the host may hold hyphens) or Firefox's "lock"
// ("address:+PID"); a profile without one names none.
TEST(BrowserProfileLock, NamesTheBrowsersMainProcess)
{
    const struct {
        const char* Lock;
        const char* Target;
        qint64 Pid;
    } cases[] = {
        {"SingletonLock", "build-host-4711", 4711},
        {"lock", "127.0.1.1:+31337", 31337},
        {"SingletonLock", "host-none", 0},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target ? c.Target : "no lock");
        QTemporaryDir profile;
        if (c.Lock) {
            ASSERT_TRUE(QFile::link(QLatin1String(c.Target), profile.filePath(QLatin1String(c.Lock))));
        }
        EXPECT_EQ(ProfileBrowserPid(profile.path()), c.Pid);
    }
}

} // namespace
