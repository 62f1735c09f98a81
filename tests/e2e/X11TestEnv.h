#pragma once
// The end-to-end tests' world: a private X server (Xvfb on a free display) with a
// session bus of its own (on which the accessibility bus starts when asked), a
// window manager when a test asks for one, the project's target editor, xdotool as
// the user's hands and setxkbmap for the keyboard layout. Every process is started
// here and ended here by its id; services the session bus starts end with it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// A process of the test, ended (terminated, then killed) by its id.
class TTestProcess {
public:
    TTestProcess() = default;
    ~TTestProcess() { End(); }
    TTestProcess(const TTestProcess&) = delete;
    TTestProcess& operator=(const TTestProcess&) = delete;
    bool Start(const QString& program, const QStringList& args, const QProcessEnvironment& env);
    void End();
    bool Running() const { return fProcess && fProcess->state() != QProcess::NotRunning; }
    qint64 Id() const { return fProcess ? fProcess->processId() : 0; }
    QProcess* Process() { return fProcess.get(); }
    QByteArray Output();

private:
    std::unique_ptr<QProcess> fProcess;
};

// An X server on a display of its own.
class TXServer {
public:
    // Starts Xvfb with extra arguments (e.g. "-extension", "RECORD"); Display() is
    // empty when it could not be started (Error tells why).
    explicit TXServer(const QStringList& extraArgs = {});
    QString Display() const { return fDisplay; }
    QString Error() const { return fError; }
    // The server's process, for a test that ends it at a moment of its choosing.
    qint64 ProcessId() const { return fServer.Id(); }
    static bool Installed();

private:
    TTestProcess fServer;
    QString fDisplay;
    QString fError;
};

// Runs the event loop until the condition holds; false when the guard ran out first.
// The guard only keeps a broken run from hanging: tests never assert on time.
bool WaitUntil(const std::function<bool()>& condition, int guardMs = 20000);

// The bytes of a file as they stand; empty when it cannot be read.
QByteArray FileBytes(const QString& Path);

// The test program's own X server (started by its main before the application)
// and the tools that act on it.
class TX11TestEnv {
public:
    static TX11TestEnv& Instance();
    bool HasServer() const { return fServer && !fServer->Display().isEmpty(); }
    QString Display() const { return fServer ? fServer->Display() : QString(); }
    // The X server and the session bus (the bus only where dbus-daemon is installed).
    void StartServer();
    void StopServer();
    // The session bus's address; empty without one.
    QString SessionBus() const { return fBusAddress; }

    QProcessEnvironment Environment() const;
    // Runs xdotool with the arguments; its standard output, trimmed.
    QString Xdotool(const QStringList& args);
    // Sets the keyboard layout of the server (setxkbmap), e.g. "us", "de", "fr".
    bool SetLayout(const QString& layout);
    // Starts or ends a window manager (openbox).
    bool StartWindowManager();
    void StopWindowManager();
    bool WindowManagerRunning() const { return fWm.Running(); }

private:
    void startSessionBus();

    std::unique_ptr<TXServer> fServer;
    TTestProcess fWm;
    std::unique_ptr<QTemporaryDir> fBusDir; // the bus's socket and runtime folder
    TTestProcess fBus;
    QString fBusAddress;
};

// The target editor: a window with one text field that reports its text; an
// accessible one shows its widgets on the accessibility bus, as Qt programs do
// while a screen reader runs.
// Another client of the test's X server, that may take the keyboard (as an open
// menu of any program does) and give it back.
class TOtherClient {
public:
    TOtherClient();
    ~TOtherClient();
    TOtherClient(const TOtherClient&) = delete;
    TOtherClient& operator=(const TOtherClient&) = delete;
    bool Open() const { return fDpy != nullptr; }
    // The answer of the grab (0 when it was had).
    int Grab();
    void Ungrab();
    // Takes the keyboard and gives it back: true when it could be had.
    bool CanGrab();
    // Holds the keyboard until the next key press reaches it and lets go at once, as a
    // menu that the press chose from closes (false when none came within the time).
    bool UngrabAtNextPress(int guardMs = 10000);

private:
    struct _XDisplay* fDpy = nullptr;
};

class TTargetEditor {
public:
    explicit TTargetEditor(const QString& title = QStringLiteral("Quillet test editor"), bool accessible = false);
    bool Started() const { return fWindow != 0; }
    unsigned long Window() const { return fWindow; }
    QString Title() const { return fTitle; }
    qint64 ProcessId() const { return fProcess.Id(); }
    QString ReportPath() const { return fReport; }
    QString Text() const;
    // Waits (running the event loop) until the editor shows exactly the text.
    bool WaitForText(const QString& text, int guardMs = 20000) const;
    // Brings it to the front and gives it the keyboard, as a user's click would.
    bool Focus();

private:
    QTemporaryDir fDir;
    QString fReport;
    QString fTitle;
    TTestProcess fProcess;
    unsigned long fWindow = 0;
};

// The median of measured times (-1 for none).
inline double Median(std::vector<qint64> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2.0;
}
