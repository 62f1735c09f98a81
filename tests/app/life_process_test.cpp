// The program with its own processes: second starts of the real program hand their
// requests to a first instance that runs here on the simulated desktop (so that the
// test reads what arrives in its editor), and the real program runs on its own and
// ends cleanly.

#include "LifeFixture.h"

#include "core/SingleInstance.h"
#include "macros/MacroMail.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>
#include "QuilletTestPaths.h"

namespace {

const QString kProgram = QStringLiteral(QUILLET_BINARY_DIR "/quillet");

QProcessEnvironment ProcessEnvironment(bool Simulated)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    if (Simulated)
        env.insert(QStringLiteral("QUILLET_DESKTOP"), QStringLiteral("simulated"));
    else
        env.remove(QStringLiteral("QUILLET_DESKTOP"));
    return env;
}

// Runs a second start of the program while this thread keeps serving the first
// instance; answers its exit code (-1 when it did not end).
int RunSecond(const QStringList& Args)
{
    QProcess p;
    p.setProcessEnvironment(ProcessEnvironment(false));
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    p.start(kProgram, Args);
    loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Sends one raw frame to the first instance and waits until it answers or hangs up;
// answers the first four bytes of the answer (empty when it hung up).
QByteArray SendRawFrame(const QString& SocketPath, const QByteArray& Frame)
{
    QLocalSocket s;
    QEventLoop loop;
    QByteArray answer;
    QObject::connect(&s, &QLocalSocket::readyRead, &loop, [&] {
        answer += s.readAll();
        if (answer.size() >= 4)
            loop.quit();
    });
    QObject::connect(&s, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&s, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    s.connectToServer(SocketPath);
    s.write(Frame);
    s.flush();
    loop.exec();
    return answer.left(4);
}

QByteArray Header(quint32 Kind, quint32 Code, quint32 Bytes)
{
    QByteArray b("QLT1");
    for (quint32 v : {Kind, Code, Bytes}) {
        char raw[4];
        qToLittleEndian(v, raw);
        b.append(raw, 4);
    }
    return b;
}

// The environment of a first instance run inside its program block. The block reads the
// language file beside its program: the build's one is taken.
TShellEnvironment FirstInstance(TShellEnvironment Env, TProgramBlock& Block)
{
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    Env.Block = &Block;
    return Env;
}

// Starts the real program on the simulated desktop and waits until it listens for second
// starts and has switched expansion on (Enabled counts the lines that say so).
bool StartAlone(QProcess& First, const QStringList& Args, const QString& SocketPath, const std::function<int()>& Enabled)
{
    const int before = Enabled();
    First.setProcessEnvironment(ProcessEnvironment(true));
    First.start(kProgram, Args);
    if (!First.waitForStarted())
        return false;
    bool listening = false;
    for (int i = 0; i < 400 && !listening && First.state() == QProcess::Running; ++i) {
        QLocalSocket probe;
        probe.connectToServer(SocketPath);
        listening = probe.waitForConnected(100);
        probe.abort();
        if (!listening)
            QThread::msleep(50);
    }
    for (int i = 0; i < 400 && listening && Enabled() <= before; ++i)
        QThread::msleep(50);
    return listening && Enabled() > before;
}

// The resident memory of a process in KiB (0 when it cannot be read).
qint64 ResidentKiB(qint64 Pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

TEST_F(LifeTest, SecondStartsOfTheProgramHandTheirRequestsToTheFirst)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "the quillet target is built with the tests";
    TUnitSequence units;
    TProgramBlock block(*QCoreApplication::instance(), {QStringLiteral("-debug")});
    int shutdownCode = -1;
    const int code = block.Run(units, [&](TProgramBlock& b) {
        TMainWindowRun run(FirstInstance(Environment({QStringLiteral("-debug")}), b));
        if (!run.Create())
            return 1;

        EXPECT_EQ(RunSecond({QStringLiteral("-execphrase=Hello {#calc 6*7}")}), 0);
        Pump();
        EXPECT_EQ(EditorText(), QStringLiteral("Hello 42"));

        // A request longer than any the program takes is refused; the program goes on.
        const QString socket = b.Instance()->SocketPath();
        const QByteArray refused("\x01\0\0\0", 4);
        EXPECT_EQ(SendRawFrame(socket, Header(1, icExecPhrase, TSingleInstance::MaxTextBytes + 2)), refused);
        // So is a frame that is no request of the program.
        EXPECT_EQ(SendRawFrame(socket, QByteArray(16, 'x')), refused);

        EXPECT_EQ(RunSecond({QStringLiteral("phr://exectext:Hello%20World<br>Bye")}), 0);
        Pump();
        EXPECT_EQ(EditorText(), QStringLiteral("Hello 42Hello World\nBye"));
        // A mistyped switch is skipped; the request after it is handed on.
        EXPECT_EQ(RunSecond({QStringLiteral("-foo"), QStringLiteral("-execphrase=!")}), 0);
        Pump();
        EXPECT_EQ(EditorText(), QStringLiteral("Hello 42Hello World\nBye!"));

        // "-shutdown" ends the first: its event loop returns.
        QProcess shutdown;
        shutdown.setProcessEnvironment(ProcessEnvironment(false));
        shutdown.start(kProgram, {QStringLiteral("-shutdown")});
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [&run] {
            ADD_FAILURE() << "the first instance did not end";
            run.Shell().Close();
        });
        safety.start(60000);
        const int exitCode = run.Exec();
        safety.stop();
        run.Destroy();
        shutdown.waitForFinished(30000);
        shutdownCode = shutdown.exitCode();
        return exitCode;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shutdownCode, 0);
    EXPECT_TRUE(QFileInfo(ConfigFile()).isFile());
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Second instance refused: malformed request"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Second instance refused: not a request of this program")));
    EXPECT_TRUE(log.contains(QStringLiteral("Second instance: close")));
}

TEST_F(LifeTest, SecondStartsThatComeTogetherAreAllCarriedOut)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "the quillet target is built with the tests";
    TUnitSequence units;
    TProgramBlock block(*QCoreApplication::instance(), {QStringLiteral("-debug")});
    constexpr int kStarts = 8;
    QStringList missing;
    const int code = block.Run(units, [&](TProgramBlock& b) {
        TMainWindowRun run(FirstInstance(Environment({QStringLiteral("-debug")}), b));
        if (!run.Create())
            return 1;
        // Eight second starts at once, each creating a phrase while the others' insertions run.
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(ProcessEnvironment(false));
            // The pause keeps each insertion running while the next requests arrive.
            starts.back()->start(kProgram, {QStringLiteral("-execphrase={#sleep 500}{#setphrase -folder Together "
                                                           "-description d%1 -content c%1 -autotext together%1}")
                                                .arg(i)});
        }
        // Bounded by time, not by turns: a turn returns at once when nothing is pending.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 90000 && std::any_of(starts.begin(), starts.end(), [](const auto& p) {
                   return p->state() != QProcess::NotRunning;
               })) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        for (const auto& p : starts)
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        for (int i = 0; i < kStarts; ++i) {
            const QString autotext = QStringLiteral("together%1").arg(i);
            QElapsedTimer found;
            found.start();
            while (found.elapsed() < 20000 && !run.Window().PhraseData->Find(autotext)) {
                Pump();
                QThread::msleep(5);
            }
            if (!run.Window().PhraseData->Find(autotext))
                missing << autotext;
        }
        run.Shell().UnattendedClose = true;
        QTimer::singleShot(0, [&run] { run.Shell().Close(); });
        const int exitCode = run.Exec();
        run.Destroy();
        return exitCode;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
    EXPECT_EQ(LogText().count(QStringLiteral("Second instance: command 6")), kStarts);
}

TEST_F(LifeTest, TheProgramRunsOnItsOwnAndEndsCleanly)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "the quillet target is built with the tests";
    const QString socket = Path(QStringLiteral("rt/quillet/quillet.sock"));
    const struct {
        const char* What;
        bool Signal;
        QString Logged;
    } endings[] = {
        {"a second start asks it to end", false, QStringLiteral("Second instance: close")},
        {"the system ends it", true, QStringLiteral("Signal 15: the program is ended")},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.What);
        const int upBefore = LogText().count(QStringLiteral("Quillet enabled [0]"));
        QProcess first;
        first.setProcessEnvironment(ProcessEnvironment(true));
        first.start(kProgram, {QStringLiteral("-debug")});
        ASSERT_TRUE(first.waitForStarted());
        bool listening = false;
        for (int i = 0; i < 400 && !listening && first.state() == QProcess::Running; ++i) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            listening = probe.waitForConnected(100);
            probe.abort();
            if (!listening)
                QThread::msleep(50);
        }
        ASSERT_TRUE(listening) << first.readAllStandardError().constData();
        // The window is up once expansion is switched on at the end of its creation.
        for (int i = 0; i < 400 && LogText().count(QStringLiteral("Quillet enabled [0]")) <= upBefore; ++i)
            QThread::msleep(50);
        if (e.Signal) {
            ::kill(pid_t(first.processId()), SIGTERM);
        } else {
            QProcess second;
            second.setProcessEnvironment(ProcessEnvironment(false));
            second.start(kProgram, {QStringLiteral("-shutdown")});
            ASSERT_TRUE(second.waitForFinished(30000));
            EXPECT_EQ(second.exitCode(), 0);
        }
        ASSERT_TRUE(first.waitForFinished(30000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
        EXPECT_TRUE(QFileInfo(DefaultFile()).isFile());
        EXPECT_TRUE(QString::fromUtf8(ReadAll(ConfigFile())).contains(QStringLiteral("FirstStart=0")));
        const QString log = LogText();
        EXPECT_TRUE(log.contains(e.Logged)) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Close time: ")));
    }

    // Without a display and without the simulated desktop the program says why it
    // cannot work and ends.
    QProcess alone;
    alone.setProcessEnvironment(ProcessEnvironment(false));
    alone.start(kProgram, {});
    ASSERT_TRUE(alone.waitForFinished(30000));
    EXPECT_EQ(alone.exitCode(), 1);
    EXPECT_TRUE(alone.readAllStandardError().contains("cannot work here: there is no X display"));
}

TEST_F(LifeTest, HelpVersionAndMistypedSwitchesAnswerBeforeAnythingStarts)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "the quillet target is built with the tests";
    const struct {
        QStringList Args;
        int Code;
        const char* Out;
        const char* Err;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "-execphrase=TEXT", ""},
        {{QStringLiteral("-H")}, 0, "-shutdown", ""},
        {{QStringLiteral("--version")}, 0, "Quillet " QUILLET_VERSION, ""},
        // A mistyped switch is told about and skipped: the program goes on (and here,
        // without an X display, says it cannot work).
        {{QStringLiteral("-debug"), QStringLiteral("--bogus")}, 1, "", "unknown switch \"--bogus\" skipped"},
        {{QStringLiteral("-debugx")}, 1, "", "unknown switch \"-debugx\" skipped"},
        {{QStringLiteral("--bogus"), QStringLiteral("--help")}, 0, "-execphrase=TEXT", ""},
        // Parsing ends at "-shutdown": what follows is never read.
        {{QStringLiteral("-shutdown"), QStringLiteral("-nonsense")}, -1, "", "unknown switch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(ProcessEnvironment(false));
        p.start(kProgram, c.Args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        if (c.Code < 0) {
            EXPECT_FALSE(err.contains(c.Err)) << err.constData();
            continue;
        }
        EXPECT_EQ(p.exitCode(), c.Code) << err.constData();
        EXPECT_TRUE(out.contains(c.Out)) << out.constData();
        EXPECT_TRUE(err.contains(c.Err)) << err.constData();
        if (c.Code == 0) {
            EXPECT_TRUE(err.isEmpty()) << err.constData();
        }
    }
    // Every switch has its own line in the help.
    QProcess help;
    help.setProcessEnvironment(ProcessEnvironment(false));
    help.start(kProgram, {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char* sw : {"-import=FILE", "-nohook", "-logwnd", "-proxyport=PORT", "phr://COMMAND", "-portable "})
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\n  ") + QRegularExpression::escape(QString::fromLatin1(sw)))))
            << sw;
}

// A phrase that a second start makes ({#setphrase}, the way to a first phrase) is saved
// at once, as after a typed expansion: the program killed a second later loses nothing.
TEST_F(LifeTest, APhraseMadeByASecondStartOutlivesAKill)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "the quillet target is built with the tests";
    QProcess first;
    ASSERT_TRUE(StartAlone(first, {QStringLiteral("-debug")}, Path(QStringLiteral("rt/quillet/quillet.sock")),
                           [this] { return int(LogText().count(QStringLiteral("Quillet enabled [0]"))); }))
        << first.readAllStandardError().constData();
    const QByteArray stored = ReadAll(DefaultFile());
    EXPECT_EQ(RunSecond({QStringLiteral("-execphrase={#setphrase -autotext hx -description Made -content made by a "
                                        "second start}")}),
              0);
    // A second, and on a busy machine until the file was written (never, unsaved).
    QThread::msleep(1000);
    for (int i = 0; i < 100 && ReadAll(DefaultFile()) == stored; ++i)
        QThread::msleep(100);
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(LogText().contains(QStringLiteral("command 6: {#setphrase -autotext hx")));

    // A new start finds the phrase in its phrase file.
    ASSERT_TRUE(Start());
    auto* phrase = dynamic_cast<TVekPhrase*>(W().PhraseData->Find(QStringLiteral("hx")));
    ASSERT_NE(phrase, nullptr);
    EXPECT_EQ(phrase->GetPlainText(false), QStringLiteral("made by a second start"));
}

// A flood of the largest requests a second start may send, each logged in a debug run:
// the log keeps a bounded part of each, and the program's memory stays bounded.
TEST_F(LifeTest, AFloodOfLargeRequestsInADebugRunKeepsMemoryBounded)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "the quillet target is built with the tests";
    const QString socket = Path(QStringLiteral("rt/quillet/quillet.sock"));
    QProcess first;
    ASSERT_TRUE(StartAlone(first, {QStringLiteral("-debug")}, socket,
                           [this] { return int(LogText().count(QStringLiteral("Quillet enabled [0]"))); }))
        << first.readAllStandardError().constData();
    const qint64 before = ResidentKiB(first.processId());
    ASSERT_GT(before, 0);
    // Requests the program logs and then ignores: of the largest size it takes.
    constexpr quint32 kUnknownCommand = 99;
    const qsizetype chars = qsizetype(TSingleInstance::MaxTextBytes / 2) - 1;
    QByteArray text;
    for (qsizetype i = 0; i < chars; ++i)
        text.append(char('a' + i % 26)).append('\0');
    text.append("\0\0", 2);
    constexpr int kFrames = 300;
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(SendRawFrame(socket, Header(1, kUnknownCommand, quint32(text.size())) + text).size(), 4) << i;
    // The program answers a frame before it carries it out: the last ones may still be
    // logged (slowly under the sanitizers) after the last answer came.
    const auto logged = [this] { return LogText().count(QStringLiteral("command 99: abcdefghij")); };
    for (int i = 0; i < 600 && logged() < kFrames; ++i)
        QThread::msleep(100);
    const qint64 after = ResidentKiB(first.processId());
    const qint64 logBytes = LogText().toUtf8().size();
    ::kill(pid_t(first.processId()), SIGTERM);
    first.waitForFinished(30000);
    std::printf("[ measure ] %d requests of %lld characters in a debug run: memory %lld -> %lld KiB, log %lld bytes\n",
                kFrames, qlonglong(chars), qlonglong(before), qlonglong(after), qlonglong(logBytes));
    // Unbounded, the log alone held 300 MB of these texts, and the viewer as much again.
    // Under AddressSanitizer freed blocks wait in its quarantine (256 MB) before they go
    // back: the optimised build holds the bound exactly.
    qint64 slackKiB = 0;
#if defined(__SANITIZE_ADDRESS__)
    slackKiB = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    slackKiB = 256 * 1024;
#endif
#endif
    EXPECT_LT(after - before, 64 * 1024 + slackKiB);
    EXPECT_LT(logBytes, 16 * 1024 * 1024);
    EXPECT_EQ(logged(), kFrames);
}

// A mail that a phrase sends in the background is still on its way when the program
// ends (the server holds its greeting back): it goes out before the process ends.
TEST_F(LifeTest, AMailStillBeingSentWhenTheProgramEndsGoesOutFirst)
{
    QTemporaryDir mails;
    ASSERT_TRUE(mails.isValid());
    QProcess server;
    server.start(QStringLiteral("python3"), {QStringLiteral(QUILLET_TEST_DATA "/macros/smtp_server.py"),
                                             QStringLiteral("--dir"), mails.path(), QStringLiteral("--hold")});
    ASSERT_TRUE(server.waitForReadyRead(15000));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(Start());
    // The account, as the settings give it.
    const TMailSettings saved = MailSettings();
    MailSettings().Account.Url = QStringLiteral("smtp://127.0.0.1:%1").arg(port);
    MailSettings().Account.User = QStringLiteral("anna");
    MailSettings().Account.Password = QStringLiteral("s3cret");
    MailSettings().Account.From = QStringLiteral("Quillet User <me@example.org>");
    MailSettings().TimeoutMs = 10000;

    QStringList logged;
    W().LogTap = [&logged](const QString& S, int) { logged.append(S); };
    QString result;
    W().Input.ParseMacros(0, QStringLiteral("{#mail -to a@x.org -subject Bye -body sent at the end -send}"), 255,
                          nullptr, QString(), false, 0, QString(), QString(), false, result);
    W().LogTap = nullptr;
    ASSERT_EQ(PendingMailCount(), 1) << logged.join(u'\n').toStdString();
    // The server answers once the program has begun to end.
    QTimer::singleShot(300, [&mails] { QFile(mails.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly); });
    Stop();
    EXPECT_EQ(PendingMailCount(), 0);
    EXPECT_TRUE(ReadAll(mails.filePath(QStringLiteral("1.eml"))).contains("Subject: Bye"));
    MailSettings() = saved;
    server.kill();
    server.waitForFinished(5000);
}
