// Qt's headers come before Xlib's, whose macros clash with them.
#include "platform/x11/X11Shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

#include "platform/x11/X11Util.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

TX11Shell::TX11Shell(const QByteArray& displayName) : fDisplayName(displayName) {}

TX11Shell::~TX11Shell()
{
    if (fDpy)
        CloseX11Display(fDpy);
}

bool TX11Shell::fail(const QString& error)
{
    fError = error;
    return false;
}

bool TX11Shell::StartProgram(const QString& program, const QStringList& arguments, const QString& workDir,
                             qint64* pid)
{
    QString error;
    if (StartDetachedProcess(program, arguments, workDir, pid, &error))
        return true;
    return fail(error);
}

bool TX11Shell::OpenUrl(const QUrl& url)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fail(QStringLiteral("Opening documents needs the program's windows."));
    if (QDesktopServices::openUrl(url))
        return true;
    return fail(QStringLiteral("No program is associated with %1.").arg(url.toDisplayString()));
}

bool TX11Shell::ShowInFolder(const QString& path)
{
    const QFileInfo fi(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(fi.absoluteFilePath()).toString()} << QString();
    // A file manager that answers within the bound selects the item; else the folder opens.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return OpenUrl(QUrl::fromLocalFile(fi.absolutePath()));
}

bool TX11Shell::SetWindowState(HWND wnd, TWindowState state)
{
    if (!fDpy)
        fDpy = OpenX11Display(fDisplayName);
    if (!fDpy)
        return fail(QStringLiteral("The X display cannot be opened."));
    Display* dpy = fDpy;
    const Window w = Window(wnd);
    const int screen = DefaultScreen(dpy);
    TX11ErrorTrap trap(dpy);
    // _NET_WM_STATE change request: 0 remove, 1 add; source 2 (a pager, as the user asks).
    auto wmState = [&](long action) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = action;
        e.xclient.data.l[1] = long(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = long(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 2;
        XSendEvent(dpy, RootWindow(dpy, screen), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    };
    switch (state) {
    case TWindowState::Maximize:
        XMapWindow(dpy, w);
        wmState(1);
        break;
    case TWindowState::Minimize:
        XIconifyWindow(dpy, w, screen);
        break;
    case TWindowState::Restore:
        XMapWindow(dpy, w);
        wmState(0);
        break;
    case TWindowState::Hide:
        XWithdrawWindow(dpy, w, screen);
        break;
    case TWindowState::Show:
        XMapWindow(dpy, w);
        break;
    }
    XFlush(dpy);
    if (const int code = trap.Error())
        return fail(QStringLiteral("The window state could not be set (X error %1).").arg(code));
    return true;
}
