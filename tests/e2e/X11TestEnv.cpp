#include "X11TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "QuilletE2ePaths.h"

#ifndef QUILLET_TARGET_EDITOR
#error "QUILLET_TARGET_EDITOR names the target editor program"
#endif

namespace {

constexpr int kToolGuardMs = 20000;

// True when a window manager has announced itself on the display's root window.
bool WindowManagerAnnounced(const QString& display)
{
    Display* dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy)
        return false;
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data)
            == Success
        && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(dpy);
    return found;
}

} // namespace

// ---- Processes --------------------------------------------------------------------------------------

bool TTestProcess::Start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    End();
    fProcess = std::make_unique<QProcess>();
    fProcess->setProcessEnvironment(env);
    fProcess->start(program, args);
    return fProcess->waitForStarted(kToolGuardMs);
}

void TTestProcess::End()
{
    if (!fProcess)
        return;
    if (fProcess->state() != QProcess::NotRunning) {
        fProcess->terminate(); // by its id (SIGTERM)
        if (!fProcess->waitForFinished(5000)) {
            fProcess->kill();
            fProcess->waitForFinished(5000);
        }
    }
    fProcess.reset();
}

QByteArray TTestProcess::Output()
{
    return fProcess ? fProcess->readAll() : QByteArray();
}

// ---- X server ---------------------------------------------------------------------------------------

bool TXServer::Installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

TXServer::TXServer(const QStringList& extraArgs)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        fError = QStringLiteral("Xvfb is not installed");
        return;
    }
    // No key repeats: on a busy machine a key that a test presses may stay down past
    // the repeat delay, and its repeats would be typed as keys of their own.
    QStringList args = {QStringLiteral("-displayfd"), QStringLiteral("1"),          QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"),        QStringLiteral("-screen"),    QStringLiteral("0"),
                        QStringLiteral("1280x800x24"), QStringLiteral("-r")};
    args << extraArgs;
    if (!fServer.Start(xvfb, args, QProcessEnvironment::systemEnvironment())) {
        fError = QStringLiteral("Xvfb did not start");
        return;
    }
    QByteArray number;
    QProcess* p = fServer.Process();
    while (!number.contains('\n') && p->waitForReadyRead(kToolGuardMs))
        number += p->readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty()) {
        fError = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(p->readAllStandardError());
        fServer.End();
        return;
    }
    fDisplay = QLatin1Char(':') + QString::fromLatin1(number);
}

bool WaitUntil(const std::function<bool()>& condition, int guardMs)
{
    QElapsedTimer guard;
    guard.start();
    while (!condition()) {
        if (guard.elapsed() > guardMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QByteArray FileBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- Environment ------------------------------------------------------------------------------------

TX11TestEnv& TX11TestEnv::Instance()
{
    static TX11TestEnv env;
    return env;
}

void TX11TestEnv::StartServer()
{
    fServer = std::make_unique<TXServer>();
    if (HasServer())
        startSessionBus();
}

void TX11TestEnv::StopServer()
{
    fWm.End();
    fBus.End();
    fBusAddress.clear();
    fBusDir.reset();
    fServer.reset();
}

void TX11TestEnv::startSessionBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // Services the bus starts (the accessibility bus) keep their sockets in its
    // runtime folder and announce themselves on this test's X server only.
    fBusDir = std::make_unique<QTemporaryDir>();
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), fBusDir->path());
    if (!fBus.Start(daemon,
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                     QStringLiteral("--address=unix:path=") + fBusDir->filePath(QStringLiteral("bus"))},
                    env))
        return;
    QByteArray address;
    QProcess* p = fBus.Process();
    while (!address.contains('\n') && p->waitForReadyRead(kToolGuardMs))
        address += p->readAllStandardOutput();
    fBusAddress = QString::fromUtf8(address).trimmed();
}

QProcessEnvironment TX11TestEnv::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QString TX11TestEnv::Xdotool(const QStringList& args)
{
    // "mousemove --sync X Y" waits until the pointer has moved: where it is at X, Y
    // already, xdotool waits 15 s for a move that never comes. The move needs no wait then.
    QStringList line = args;
    if (line.size() >= 4 && line[0] == u"mousemove" && line[1] == u"--sync") {
        if (::Display* dpy = XOpenDisplay(Display().toLocal8Bit().constData())) {
            Window root = 0, child = 0;
            int x = -1, y = -1, wx = 0, wy = 0;
            unsigned mask = 0;
            if (XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask) &&
                QString::number(x) == line[2] && QString::number(y) == line[3])
                line.removeAt(1);
            XCloseDisplay(dpy);
        }
    }
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(QStringLiteral("xdotool"), line);
    // The program under test may serve the clipboard meanwhile: keep its loop running.
    const bool done = WaitUntil([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(1); },
                                kToolGuardMs);
    if (!done) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool TX11TestEnv::SetLayout(const QString& layout)
{
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(QStringLiteral("setxkbmap"), {QStringLiteral("-display"), Display(), layout});
    return p.waitForFinished(kToolGuardMs) && p.exitCode() == 0;
}

bool TX11TestEnv::StartWindowManager()
{
    if (fWm.Running())
        return true;
    // Openbox runs its start-up command once it manages the screen; windows mapped
    // before that may be left unmanaged.
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    if (!fWm.Start(QStringLiteral("openbox"),
                   {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready},
                   Environment()))
        return false;
    return WaitUntil([&] { return QFile::exists(ready) && WindowManagerAnnounced(Display()); });
}

void TX11TestEnv::StopWindowManager()
{
    fWm.End();
}

// ---- Target editor ----------------------------------------------------------------------------------

TTargetEditor::TTargetEditor(const QString& title, bool accessible) : fTitle(title)
{
    fReport = fDir.filePath(QStringLiteral("text.txt"));
    TX11TestEnv& env = TX11TestEnv::Instance();
    QProcessEnvironment processEnv = env.Environment();
    if (accessible)
        processEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    if (!fProcess.Start(QStringLiteral(QUILLET_TARGET_EDITOR), {fReport, fTitle}, processEnv))
        return;
    // xdotool's search stops at the first X error, such as a window that went away
    // while it looked (the program under test makes and drops windows while it
    // starts): it is asked again until it names the editor. The window is this
    // editor's own, by its process: another editor may have the same title.
    const QStringList search = {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(fProcess.Id()),
                                QStringLiteral("--name"), QLatin1Char('^') + fTitle + QLatin1Char('$')};
    WaitUntil([&] {
        fWindow = env.Xdotool(search).split(QLatin1Char('\n')).value(0).toULong();
        return fWindow != 0 || !fProcess.Running();
    });
    // The editor writes its (empty) text once it runs.
    if (!WaitUntil([this] { return QFile::exists(fReport); }))
        fWindow = 0;
}

QString TTargetEditor::Text() const
{
    QFile f(fReport);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<no report>");
    return QString::fromUtf8(f.readAll());
}

bool TTargetEditor::WaitForText(const QString& text, int guardMs) const
{
    return WaitUntil([&] { return Text() == text; }, guardMs);
}

bool TTargetEditor::Focus()
{
    TX11TestEnv& env = TX11TestEnv::Instance();
    const QString id = QString::number(fWindow);
    if (env.WindowManagerRunning())
        env.Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    else
        env.Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    // The editor says when its text field has the keyboard.
    const QString state = fReport + QStringLiteral(".focus");
    return WaitUntil([&] {
        QFile f(state);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "focused";
    });
}

TOtherClient::TOtherClient() : fDpy(XOpenDisplay(TX11TestEnv::Instance().Display().toLocal8Bit().constData())) {}

TOtherClient::~TOtherClient()
{
    if (fDpy)
        XCloseDisplay(fDpy);
}

int TOtherClient::Grab()
{
    const int status = XGrabKeyboard(fDpy, DefaultRootWindow(fDpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(fDpy, False);
    return status;
}

void TOtherClient::Ungrab()
{
    XUngrabKeyboard(fDpy, CurrentTime);
    XSync(fDpy, False);
}

bool TOtherClient::CanGrab()
{
    const bool ok = Grab() == GrabSuccess;
    if (ok)
        Ungrab();
    return ok;
}

bool TOtherClient::UngrabAtNextPress(int guardMs)
{
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < guardMs) {
        while (XPending(fDpy) > 0) {
            XEvent ev;
            XNextEvent(fDpy, &ev);
            if (ev.type == KeyPress) {
                Ungrab();
                return true;
            }
        }
        pollfd p{ConnectionNumber(fDpy), POLLIN, 0};
        poll(&p, 1, 10);
    }
    return false;
}
