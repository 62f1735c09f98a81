#include "macros/BrowserWaiter.h"

#include "core/Logger.h"
#include "core/Sockets.h"
#include "platform/Desktop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace {

constexpr int BrowserStartLimitMs = 30000;
constexpr int StepMs = 50;

std::mutex BrowserLock;

// Without a display the browser runs headless, and has no window to bring forward.
bool Headless()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Blocking reads and writes on a loopback socket of the worker thread, each step at
// most StepMs so that a cancel is seen soon.
class TLoopback {
public:
    TLoopback(const std::atomic<bool>& Cancel, QElapsedTimer& Clock, qint64 LimitMs)
        : fCancel(Cancel), fClock(Clock), fLimit(LimitMs)
    {
    }
    bool TimeLeft() const { return !fCancel.load() && (fLimit <= 0 || fClock.elapsed() < fLimit); }
    // The time limit ran out (rather than a cancel or a closed connection).
    bool TimedOut() const { return !fCancel.load() && fLimit > 0 && fClock.elapsed() >= fLimit; }
    qint64 Limit() const { return fLimit; }
    bool Connect(quint16 Port)
    {
        fSocket = StartLoopbackConnection(Port);
        fError = errno;
        while (fSocket.IsOpen() && TimeLeft()) {
            switch (WaitConnected(fSocket.Fd(), StepMs)) {
            case TSocketWait::Ready: return true;
            case TSocketWait::TimedOut: break;
            case TSocketWait::Failed: fError = errno; return false;
            }
        }
        if (fSocket.IsOpen())
            fError = ETIMEDOUT;
        return false;
    }
    bool Write(const QByteArray& Bytes)
    {
        qint64 sent = 0;
        while (sent < Bytes.size()) {
            const qint64 n = SendSome(fSocket.Fd(), Bytes, sent);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN) {
                fError = errno;
                return false;
            }
            if (!TimeLeft())
                return false;
            WaitWritable(fSocket.Fd(), StepMs);
        }
        return true;
    }
    // Exactly Count bytes; false when the time ran out or the peer closed first.
    bool Read(qint64 Count, QByteArray& Out)
    {
        while (fBuffer.size() < Count) {
            if (!Fill())
                return false;
        }
        Out = fBuffer.left(Count);
        fBuffer.remove(0, Count);
        return true;
    }
    // Up to and including Marker.
    bool ReadUntil(const QByteArray& Marker, QByteArray& Out)
    {
        qsizetype at;
        while ((at = fBuffer.indexOf(Marker)) < 0)
            if (!Fill())
                return false;
        Out = fBuffer.left(at + Marker.size());
        fBuffer.remove(0, at + Marker.size());
        return true;
    }
    QByteArray ReadAll()
    {
        while (Fill()) {
        }
        return std::exchange(fBuffer, {});
    }
    QString ErrorString() const { return SocketErrorText(fError); }
    // A new time limit from now on (0: none).
    void Restart(qint64 LimitMs)
    {
        fClock.restart();
        fLimit = LimitMs;
    }

private:
    // Adds what came to the buffer; false when the time ran out or the peer closed.
    bool Fill()
    {
        while (fSocket.IsOpen() && TimeLeft()) {
            if (WaitReadable(fSocket.Fd(), StepMs) == TSocketWait::TimedOut)
                continue;
            const qint64 n = ReceiveSome(fSocket.Fd(), fBuffer, 64 * 1024);
            if (n > 0)
                return true;
            if (n == 0 || errno != EAGAIN) {
                fError = n == 0 ? ECONNRESET : errno;
                return false;
            }
        }
        return false;
    }

    TSocketFd fSocket;
    int fError = 0;
    QByteArray fBuffer;
    const std::atomic<bool>& fCancel;
    QElapsedTimer& fClock;
    qint64 fLimit;
};

// One HTTP request to the browser's debugging endpoint; the body of a 200 answer.
bool HttpRequest(quint16 Port, const char* Method, const QString& Path, const std::atomic<bool>& Cancel,
                 qint64 LimitMs, QByteArray& Body)
{
    QElapsedTimer clock;
    clock.start();
    TLoopback io(Cancel, clock, LimitMs);
    if (!io.Connect(Port))
        return false;
    const QByteArray request = QByteArray(Method) + ' ' + Path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                               QByteArray::number(Port) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    QByteArray head;
    if (!io.Write(request) || !io.ReadUntil("\r\n\r\n", head) || !head.startsWith("HTTP/1.1 200"))
        return false;
    // The browser may keep the connection open: the body is as long as it says.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && length >= 0 && length <= 1024 * 1024 && io.Read(length, Body);
        }
    }
    Body = io.ReadAll();
    return true;
}

// A WebSocket client (text frames, as the debugging protocol uses them).
class TWebSocket {
public:
    TWebSocket(const std::atomic<bool>& Cancel, QElapsedTimer& Clock, qint64 LimitMs) : fIo(Cancel, Clock, LimitMs) {}
    bool TimeLeft() const { return fIo.TimeLeft(); }
    void Restart(qint64 LimitMs) { fIo.Restart(LimitMs); }
    // Why the last step failed: the browser gave no answer in time, or it closed.
    QString Failure() const
    {
        return fIo.TimedOut() ? QStringLiteral("the browser gave no answer within %1 s").arg(fIo.Limit() / 1000)
                              : QStringLiteral("the browser's debugging connection closed");
    }

    bool Open(quint16 Port, const QString& Path, QString& Error)
    {
        if (!fIo.Connect(Port)) {
            Error = QStringLiteral("the browser's debugging port does not answer: ") + fIo.ErrorString();
            return false;
        }
        QByteArray nonce(16, 0);
        for (char& c : nonce)
            c = char(QRandomGenerator::global()->bounded(256));
        const QByteArray key = nonce.toBase64();
        const QByteArray request = "GET " + Path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(Port) +
                                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                                   "\r\nSec-WebSocket-Version: 13\r\n\r\n";
        QByteArray head;
        if (!fIo.Write(request) || !fIo.ReadUntil("\r\n\r\n", head) || !head.startsWith("HTTP/1.1 101")) {
            Error = QStringLiteral("the browser refused the debugging connection");
            return false;
        }
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
        if (!head.toLower().contains(("sec-websocket-accept: " + accept).toLower())) {
            Error = QStringLiteral("the browser's debugging connection gave a wrong handshake");
            return false;
        }
        return true;
    }

    bool Send(const QJsonObject& Message)
    {
        const QByteArray payload = QJsonDocument(Message).toJson(QJsonDocument::Compact);
        QByteArray frame;
        frame.append(char(0x81)); // final text frame
        if (payload.size() < 126) {
            frame.append(char(0x80 | payload.size()));
        } else if (payload.size() < 65536) {
            frame.append(char(0x80 | 126));
            frame.append(char(payload.size() >> 8));
            frame.append(char(payload.size() & 0xFF));
        } else {
            frame.append(char(0x80 | 127));
            for (int shift = 56; shift >= 0; shift -= 8)
                frame.append(char((quint64(payload.size()) >> shift) & 0xFF));
        }
        const quint32 maskValue = QRandomGenerator::global()->generate();
        char mask[4];
        for (int i = 0; i < 4; ++i)
            mask[i] = char((maskValue >> (8 * i)) & 0xFF);
        frame.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame.append(char(payload[i] ^ mask[i % 4]));
        return fIo.Write(frame);
    }

    // The next whole text message; false when the time ran out or the browser closed.
    bool Receive(QJsonObject& Message)
    {
        QByteArray message;
        for (;;) {
            QByteArray head;
            if (!fIo.Read(2, head))
                return false;
            const bool final = head[0] & 0x80;
            const int opcode = head[0] & 0x0F;
            quint64 length = quint8(head[1]) & 0x7F;
            const bool masked = head[1] & 0x80;
            QByteArray extra;
            if (length == 126) {
                if (!fIo.Read(2, extra))
                    return false;
                length = (quint64(quint8(extra[0])) << 8) | quint8(extra[1]);
            } else if (length == 127) {
                if (!fIo.Read(8, extra))
                    return false;
                length = 0;
                for (char c : extra)
                    length = (length << 8) | quint8(c);
            }
            if (length > quint64(64) * 1024 * 1024)
                return false;
            QByteArray mask, payload;
            if ((masked && !fIo.Read(4, mask)) || !fIo.Read(qint64(length), payload))
                return false;
            if (masked)
                for (qsizetype i = 0; i < payload.size(); ++i)
                    payload[i] = char(payload[i] ^ mask[i % 4]);
            if (opcode == 0x8)
                return false; // closed
            if (opcode == 0x9 || opcode == 0xA)
                continue; // ping and pong carry nothing for us
            message += payload;
            if (final) {
                Message = QJsonDocument::fromJson(message).object();
                return true;
            }
        }
    }

private:
    TLoopback fIo;
};

quint16 ActivePort(const QString& Profile)
{
    QFile f(Profile + QStringLiteral("/DevToolsActivePort"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const uint port = QString::fromLatin1(f.readLine()).trimmed().toUInt(&ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : 0;
}

bool BrowserAnswers(quint16 Port, const std::atomic<bool>& Cancel)
{
    QByteArray body;
    return Port != 0 && HttpRequest(Port, "GET", QStringLiteral("/json/version"), Cancel, 2000, body);
}

QStringList BrowserArguments(const QString& Profile)
{
    QStringList args{QStringLiteral("--remote-debugging-port=0"),
                     QStringLiteral("--remote-allow-origins=http://127.0.0.1"),
                     QStringLiteral("--user-data-dir=") + Profile,
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync")};
    if (Headless())
        args << QStringLiteral("--headless") << QStringLiteral("--disable-gpu");
    // The browser's sandbox refuses to run for root.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QStringLiteral("about:blank");
    return args;
}

// How one kind of waiting browser is started and reached.
struct TWaiterBrowserKind {
    const char* PortFile;                                        // the profile's file that names the port
    QStringList (*Arguments)(const QString& Profile);
    quint16 (*Port)(const QString& Profile);                     // the port that file names; 0 when none
    bool (*Answers)(quint16 Port, const std::atomic<bool>& Cancel);
    const char* Started;                                         // the log line: %1 ms, %2 port
    const char* NoPort;                                          // the error of a start that never answers: %1 s
};

// Waits until the browser on Profile answers on the port it names, within the start
// limit that Clock counts; 0 when it does not or the wait is cancelled.
quint16 AnsweringPort(const QString& Profile, const TWaiterBrowserKind& Kind, const std::atomic<bool>& Cancel,
                      const QElapsedTimer& Clock)
{
    while (Clock.elapsed() < BrowserStartLimitMs && !Cancel.load()) {
        const quint16 port = Kind.Port(Profile);
        if (port != 0 && Kind.Answers(port, Cancel))
            return port;
        QThread::msleep(StepMs);
    }
    return 0;
}

// Whether the browser named by the profile's lock runs on that profile (a lock left by
// a browser that ended may name a process that another program now has).
bool ProfileBrowserRuns(const QString& Profile)
{
    const qint64 pid = ProfileBrowserPid(Profile);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid <= 0 || !cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    const QByteArray profile = QFile::encodeName(Profile);
    return args.contains(profile) || args.contains("--user-data-dir=" + profile);
}

// Starts Program on Profile and waits until it answers on the port it names; 0 with
// Error when it does not within the start limit or the wait is cancelled. A browser
// that runs on the profile already but did not answer at once (a busy machine) is kept:
// a second start on its profile would hand its page over to it and end, and the running
// one never names its port again. Its port is used, and the commands that follow give
// it the start's time limit.
quint16 StartWaiterBrowser(const QString& Program, const QString& Profile, const TWaiterBrowserKind& Kind,
                           const std::atomic<bool>& Cancel, qint64& StartMs, QString& Error)
{
    QElapsedTimer clock;
    clock.start();
    if (ProfileBrowserRuns(Profile)) {
        Logger().Add(QStringLiteral("The waiting browser runs but did not answer at once: it is kept"), true, lmData);
        if (const quint16 port = Kind.Port(Profile))
            return port;
        if (const quint16 port = AnsweringPort(Profile, Kind, Cancel, clock))
            return port;
        Error = Cancel.load() ? QStringLiteral("canceled")
                              : QStringLiteral("the browser that runs on %1 did not answer within %2 s")
                                    .arg(Profile)
                                    .arg(BrowserStartLimitMs / 1000);
        return 0;
    }
    if (!QDir().mkpath(Profile)) {
        Error = QStringLiteral("the browser's profile folder %1 cannot be made").arg(Profile);
        return 0;
    }
    QFile::remove(Profile + u'/' + QLatin1String(Kind.PortFile));
    // The browser's own chatter stays out of the program's output.
    QProcess browser;
    browser.setProgram(Program);
    browser.setArguments(Kind.Arguments(Profile));
    browser.setStandardInputFile(QProcess::nullDevice());
    browser.setStandardOutputFile(QProcess::nullDevice());
    browser.setStandardErrorFile(QProcess::nullDevice());
    if (!browser.startDetached()) {
        Error = QStringLiteral("%1 could not be started").arg(Program);
        return 0;
    }
    if (const quint16 port = AnsweringPort(Profile, Kind, Cancel, clock)) {
        StartMs = clock.elapsed();
        Logger().Add(QString::fromLatin1(Kind.Started).arg(StartMs).arg(port), true, lmData);
        return port;
    }
    Error = Cancel.load() ? QStringLiteral("canceled")
                          : QString::fromLatin1(Kind.NoPort).arg(BrowserStartLimitMs / 1000);
    return 0;
}

const TWaiterBrowserKind kChromium{"DevToolsActivePort", BrowserArguments, ActivePort, BrowserAnswers,
                                   "The waiting browser started in %1 ms (debugging port %2)",
                                   "the browser did not open its debugging port within %1 s"};

// The port of a running waiting browser, started when none runs; 0 with Error.
quint16 BrowserPort(const std::atomic<bool>& Cancel, qint64& StartMs, QString& Error)
{
    const QString profile = WaiterBrowserProfile();
    std::lock_guard<std::mutex> lock(BrowserLock);
    quint16 port = ActivePort(profile);
    if (BrowserAnswers(port, Cancel))
        return port;
    const QString program = FindWaiterBrowser();
    if (program.isEmpty()) {
        Error = QStringLiteral("waiting for a page needs the Chromium browser or Firefox (Debian package chromium "
                               "or firefox-esr), and neither is installed");
        return 0;
    }
    return StartWaiterBrowser(program, profile, kChromium, Cancel, StartMs, Error);
}

// The wait itself, on a worker thread.
void WaitForPageInFirefox(const QString& Program, const QString& Url, qint64 TimeoutMs,
                          const std::atomic<bool>& Cancel, TPageWait& Result);
bool IsFirefox(const QString& Program);

void WaitForPage(const QString& Url, qint64 TimeoutMs, const std::atomic<bool>& Cancel, TPageWait& Result)
{
    if (const QString program = FindWaiterBrowser(); IsFirefox(program)) {
        WaitForPageInFirefox(program, Url, TimeoutMs, Cancel, Result);
        return;
    }
    const quint16 port = BrowserPort(Cancel, Result.StartMs, Result.Error);
    if (port == 0)
        return;
    QByteArray body;
    if (!HttpRequest(port, "PUT", QStringLiteral("/json/new?about:blank"), Cancel, BrowserStartLimitMs, body)) {
        Result.Error = QStringLiteral("the browser did not open a new tab");
        return;
    }
    const QString socketUrl = QJsonDocument::fromJson(body).object().value(QStringLiteral("webSocketDebuggerUrl")).toString();
    const QUrl target(socketUrl);
    if (!target.isValid() || target.path().isEmpty()) {
        Result.Error = QStringLiteral("the browser's new tab has no debugging address");
        return;
    }
    // A browser that has just started may be slow to take its first commands: they get
    // the start's time limit.
    QElapsedTimer clock;
    clock.start();
    TWebSocket ws(Cancel, clock, BrowserStartLimitMs);
    if (!ws.Open(port, target.path(), Result.Error))
        return;
    QJsonObject message;
    if (!ws.Send({{QStringLiteral("id"), 1}, {QStringLiteral("method"), QStringLiteral("Page.enable")}})) {
        Result.Error = ws.Failure();
        return;
    }
    do {
        if (!ws.Receive(message)) {
            Result.Error = ws.Failure();
            return;
        }
    } while (message.value(QStringLiteral("id")).toInt() != 1);

    // From here on the time limit counts.
    QElapsedTimer load;
    load.start();
    ws.Restart(TimeoutMs);
    if (!ws.Send({{QStringLiteral("id"), 2},
                       {QStringLiteral("method"), QStringLiteral("Page.navigate")},
                       {QStringLiteral("params"), QJsonObject{{QStringLiteral("url"), Url}}}})) {
        Result.Error = ws.Failure();
        return;
    }
    // A load event counts once the navigation has answered: one that the blank tab
    // may still report comes before that answer.
    bool navigated = false;
    while (ws.TimeLeft()) {
        if (!ws.Receive(message)) {
            if (ws.TimeLeft())
                Result.Error = QStringLiteral("the browser's debugging connection closed");
            break;
        }
        if (message.value(QStringLiteral("id")).toInt() == 2) {
            const QJsonObject r = message.value(QStringLiteral("result")).toObject();
            const QString failure = r.value(QStringLiteral("errorText")).toString();
            if (!failure.isEmpty() || message.contains(QStringLiteral("error"))) {
                Result.Error = QStringLiteral("the browser could not open %1: %2")
                                   .arg(Url, failure.isEmpty() ? message.value(QStringLiteral("error"))
                                                                     .toObject()
                                                                     .value(QStringLiteral("message"))
                                                                     .toString()
                                                               : failure);
                return;
            }
            navigated = true;
        } else if (navigated && message.value(QStringLiteral("method")).toString() == u"Page.loadEventFired") {
            Result.Loaded = true;
            Result.LoadMs = load.elapsed();
            // The page's tab is the one shown, so that its window shows the page when
            // it takes the keyboard.
            ws.Restart(5000);
            if (ws.Send({{QStringLiteral("id"), 3}, {QStringLiteral("method"), QStringLiteral("Page.bringToFront")}}))
                while (ws.Receive(message) && message.value(QStringLiteral("id")).toInt() != 3) {
                }
            return;
        }
    }
    if (Result.Error.isEmpty())
        Result.Error = Cancel.load() ? QStringLiteral("canceled")
                                     : QStringLiteral("the page %1 did not finish loading within %2 ms")
                                           .arg(Url)
                                           .arg(TimeoutMs);
}

// ---- Firefox: WebDriver BiDi on the port that it writes into its profile.

quint16 FirefoxPort(const QString& Profile)
{
    QFile f(Profile + QStringLiteral("/WebDriverBiDiServer.json"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const int port = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("ws_port")).toInt();
    return port > 0 && port < 65536 ? quint16(port) : 0;
}

bool FirefoxAnswers(quint16 Port, const std::atomic<bool>& Cancel)
{
    if (Port == 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    TLoopback io(Cancel, clock, 2000);
    return io.Connect(Port);
}

QStringList FirefoxArguments(const QString& Profile)
{
    QStringList args{QStringLiteral("--remote-debugging-port=0"), QStringLiteral("--profile"), Profile,
                     QStringLiteral("--no-remote")};
    if (Headless())
        args << QStringLiteral("--headless");
    args << QStringLiteral("about:blank");
    return args;
}

const TWaiterBrowserKind kFirefox{"WebDriverBiDiServer.json", FirefoxArguments, FirefoxPort, FirefoxAnswers,
                                  "The waiting browser (Firefox) started in %1 ms (WebDriver BiDi port %2)",
                                  "the browser did not open its remote protocol within %1 s"};

quint16 FirefoxBrowserPort(const QString& Program, const std::atomic<bool>& Cancel, qint64& StartMs, QString& Error)
{
    const QString profile = WaiterBrowserProfile();
    std::lock_guard<std::mutex> lock(BrowserLock);
    quint16 port = FirefoxPort(profile);
    if (FirefoxAnswers(port, Cancel))
        return port;
    return StartWaiterBrowser(Program, profile, kFirefox, Cancel, StartMs, Error);
}

// A command of the BiDi session and its answer (events that come meanwhile are
// passed over); false with Error when the browser answered with an error or not at all.
bool BiDiCommand(TWebSocket& Ws, int Id, const QString& Method, const QJsonObject& Params, QJsonObject& Result,
                 QString& Error)
{
    if (!Ws.Send({{QStringLiteral("id"), Id}, {QStringLiteral("method"), Method}, {QStringLiteral("params"), Params}})) {
        Error = QStringLiteral("the browser's remote connection closed");
        return false;
    }
    QJsonObject message;
    while (Ws.Receive(message)) {
        if (message.value(QStringLiteral("id")).toInt() != Id)
            continue;
        if (message.value(QStringLiteral("type")).toString() == u"error") {
            Error = message.value(QStringLiteral("message")).toString();
            if (Error.isEmpty())
                Error = message.value(QStringLiteral("error")).toString();
            return false;
        }
        Result = message.value(QStringLiteral("result")).toObject();
        return true;
    }
    Error = Ws.TimeLeft() ? QStringLiteral("the browser's remote connection closed") : QString();
    return false;
}

QString NoAnswer(const QString& Error)
{
    return Error.isEmpty() ? QStringLiteral("no answer within %1 s").arg(BrowserStartLimitMs / 1000) : Error;
}

void WaitForPageInFirefox(const QString& Program, const QString& Url, qint64 TimeoutMs,
                          const std::atomic<bool>& Cancel, TPageWait& Result)
{
    const quint16 port = FirefoxBrowserPort(Program, Cancel, Result.StartMs, Result.Error);
    if (port == 0)
        return;
    // A Firefox that has just made its profile may take a while to take a session.
    QElapsedTimer clock;
    clock.start();
    TWebSocket ws(Cancel, clock, BrowserStartLimitMs);
    if (!ws.Open(port, QStringLiteral("/session"), Result.Error))
        return;
    QJsonObject result;
    QString error;
    if (!BiDiCommand(ws, 1, QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject()}}, result,
                     error)) {
        Result.Error = QStringLiteral("the browser refused a remote session: ") + NoAnswer(error);
        return;
    }
    // A tab of its own for each page; the session ends with the connection.
    if (!BiDiCommand(ws, 2, QStringLiteral("browsingContext.create"), {{QStringLiteral("type"), QStringLiteral("tab")}},
                     result, error)) {
        Result.Error = QStringLiteral("the browser did not open a new tab: ") + NoAnswer(error);
        return;
    }
    const QString context = result.value(QStringLiteral("context")).toString();
    // From here on the time limit counts: the answer comes once the page has loaded.
    QElapsedTimer load;
    load.start();
    ws.Restart(TimeoutMs);
    if (BiDiCommand(ws, 3, QStringLiteral("browsingContext.navigate"),
                    {{QStringLiteral("context"), context},
                     {QStringLiteral("url"), Url},
                     {QStringLiteral("wait"), QStringLiteral("complete")}},
                    result, error)) {
        Result.Loaded = true;
        Result.LoadMs = load.elapsed();
        // The page's tab is the one shown.
        ws.Restart(5000);
        if (!BiDiCommand(ws, 5, QStringLiteral("browsingContext.activate"), {{QStringLiteral("context"), context}},
                         result, error))
            Logger().Add(QStringLiteral("The browser did not show the page's tab: ") + NoAnswer(error), true, lmData);
    } else if (!error.isEmpty()) {
        Result.Error = QStringLiteral("the browser could not open %1: %2").arg(Url, error);
    } else {
        Result.Error = Cancel.load() ? QStringLiteral("canceled")
                                     : QStringLiteral("the page %1 did not finish loading within %2 ms")
                                           .arg(Url)
                                           .arg(TimeoutMs);
    }
    ws.Restart(2000);
    BiDiCommand(ws, 4, QStringLiteral("session.end"), {}, result, error);
}

bool IsFirefox(const QString& Program)
{
    return QFileInfo(Program).fileName().startsWith(QLatin1String("firefox"));
}

} // namespace

QString FindWaiterBrowser()
{
    // The user's choice ($BROWSER, as sensible-browser reads it) when it is one of the
    // browsers that can tell when a page has loaded; else Chromium, else Firefox.
    QStringList names{QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("firefox-esr"),
                      QStringLiteral("firefox")};
    for (const QString& choice : qEnvironmentVariable("BROWSER").split(u':', Qt::SkipEmptyParts)) {
        const QString name = QFileInfo(choice.section(u' ', 0, 0)).fileName();
        if (names.contains(name)) {
            names.removeAll(name);
            names.prepend(name);
            break;
        }
    }
    for (const QString& name : std::as_const(names)) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString WaiterBrowserProfile()
{
    // Each browser keeps a profile of its own.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quillet/");
    return IsFirefox(FindWaiterBrowser()) ? base + QStringLiteral("firefox") : base + QStringLiteral("browser");
}

qint64 ProfileBrowserPid(const QString& Profile)
{
    for (const char* lock : {"SingletonLock", "lock"}) {
        const QString target = QFileInfo(Profile + u'/' + QLatin1String(lock)).symLinkTarget();
        if (target.isEmpty())
            continue;
        // The link's target is "host-PID" or "address:+PID"; symLinkTarget makes it a path.
        const QString name = QFileInfo(target).fileName();
        const qsizetype at = std::max(name.lastIndexOf(u'-'), name.lastIndexOf(u'+'));
        bool ok = false;
        const qint64 pid = name.mid(at + 1).toLongLong(&ok);
        if (ok && pid > 0)
            return pid;
    }
    return 0;
}

namespace {

// Brings the browser's window (a visible top-level window of its main process) to the
// front with the keyboard; the window manager may take a moment to follow.
bool FocusBrowserWindow(qint64 Pid, const std::function<void(int)>& Wait)
{
    IWindowSystem& windows = Desktop().Windows();
    QElapsedTimer clock;
    clock.start();
    HWND shown = 0;
    while (clock.elapsed() < 5000) {
        for (HWND wnd : windows.TopLevelWindows()) {
            TWindowInfo info;
            if (windows.WindowInfo(wnd, info) && info.ProcessId == Pid && info.Visible && info.Kind == TWindowKind::Normal) {
                shown = wnd;
                break;
            }
        }
        if (shown && windows.SetForegroundWindow(shown, true))
            return true;
        if (Wait)
            Wait(50);
        else
            QThread::msleep(50);
    }
    Logger().Add(shown ? QStringLiteral("The browser's window did not take the keyboard")
                       : QStringLiteral("The browser (process %1) shows no window").arg(Pid),
                 true, lmData);
    return false;
}

} // namespace

TPageWait OpenPageAndWait(const QString& Url, qint64 TimeoutMs, const std::function<void(int)>& Wait,
                          const std::function<bool()>& Canceled)
{
    auto result = std::make_shared<TPageWait>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The worker does the blocking talk with the browser; this thread keeps handling
    // its messages meanwhile.
    std::unique_ptr<QThread> worker(QThread::create([Url, TimeoutMs, cancel, done, result] {
        WaitForPage(Url, TimeoutMs, *cancel, *result);
        done->store(true);
    }));
    worker->start();
    while (!done->load()) {
        if (Canceled && Canceled())
            cancel->store(true);
        if (Wait)
            Wait(10);
        worker->wait(QDeadlineTimer(5));
    }
    worker->wait();
    if (!result->Loaded) {
        Logger().Add(QStringLiteral("Waiting for %1: %2").arg(Url, result->Error), true, lmData);
        return *result;
    }
    // What the phrase types next goes to the page.
    result->BrowserPid = ProfileBrowserPid(WaiterBrowserProfile());
    if (result->BrowserPid != 0 && !Headless())
        result->Focused = FocusBrowserWindow(result->BrowserPid, Wait);
    return *result;
}
