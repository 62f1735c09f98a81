// Qt's headers before Xlib's, whose macros would clash with them.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include "core/Folders.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Util.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <vector>
#include <csignal>
#include <mutex>
#include <unordered_map>

namespace {

// Connections of this program and the first error of each since its trap was set.
// The handler is process-wide; errors of other connections (the toolkit's) go on
// to the handler that was installed before.
std::mutex gErrorsLock;
std::unordered_map<Display*, int>* gErrors = nullptr;
XErrorHandler gPreviousHandler = nullptr;
bool gHandlerInstalled = false;

int OnXError(Display* dpy, XErrorEvent* e)
{
    {
        std::lock_guard<std::mutex> lock(gErrorsLock);
        if (gErrors) {
            auto it = gErrors->find(dpy);
            if (it != gErrors->end()) {
                if (it->second == 0)
                    it->second = e->error_code;
                return 0;
            }
        }
    }
    return gPreviousHandler ? gPreviousHandler(dpy, e) : 0;
}

// A connection of the program's own that broke (the server ended, or the connection
// was killed) leaves the program running: the calls on it fail from then on, and its
// owner notices through X11DisplayBroken. Without this the handlers before (the
// toolkit's, Xlib's own) would end the whole process from whichever thread touched the
// connection first. Other connections go to the handler that was installed before.
XIOErrorHandler gPreviousIOHandler = nullptr;

int OnIOError(Display* dpy)
{
    {
        std::lock_guard<std::mutex> lock(gErrorsLock);
        if (gErrors && gErrors->count(dpy))
            return 0;
    }
    // The program ends without its display and saves meanwhile: a call on the
    // toolkit's broken connection (a window title a save updates) fails quietly.
    if (EventsHeld.load())
        return 0;
    return gPreviousIOHandler ? gPreviousIOHandler(dpy) : 0;
}

void OnConnectionLost(Display*, void*) {}

// A write to a server that is going away (it closes its clients one after the other)
// fails as a broken connection instead of ending the process with SIGPIPE. A handler
// that does nothing rather than an ignored signal: the programs the program starts get
// the usual SIGPIPE back with their own image.
void OnBrokenPipe(int) {}

void KeepBrokenPipesFromEndingTheProcess()
{
    struct sigaction former {};
    if (::sigaction(SIGPIPE, nullptr, &former) != 0 || former.sa_handler != SIG_DFL)
        return;
    struct sigaction sa {};
    sa.sa_handler = OnBrokenPipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &sa, nullptr);
}

std::atomic<bool> gDisplayLost{false};

QNativeInterface::QX11Application* ToolkitX11()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

} // namespace

bool X11DisplayLost()
{
    auto* x11 = ToolkitX11();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const bool toolkitBroken = connection && xcb_connection_has_error(connection) != 0;
    if (!toolkitBroken && !gDisplayLost.load())
        return false;
    // From now on a call on the toolkit's display fails instead of ending the process
    // (its connection breaks too when the server went away, if it has not noticed yet).
    if (Display* dpy = x11 ? x11->display() : nullptr)
        XSetIOErrorExitHandler(dpy, OnConnectionLost, nullptr);
    return true;
}

int ToolkitDisplaySocket()
{
    auto* x11 = ToolkitX11();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection ? xcb_get_file_descriptor(connection) : -1;
}

void NoteX11DisplayLost()
{
    gDisplayLost = true;
}

bool X11DisplayBroken(Display* dpy)
{
    return !dpy || xcb_connection_has_error(XGetXCBConnection(dpy)) != 0;
}

bool X11ConnectionGone(Display* dpy)
{
    if (!dpy)
        return false;
    if (X11DisplayBroken(dpy))
        return true;
    // The server hung up though no call noticed yet: the socket reads its end.
    const int fd = ConnectionNumber(dpy);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void AbandonX11Display(Display* dpy)
{
    if (!dpy)
        return;
    // Closing would send requests (and wait for their answers): the socket is closed
    // under Xlib, whose structure stays, unused, until the process ends.
    ::shutdown(ConnectionNumber(dpy), SHUT_RDWR);
    static std::mutex abandonedLock;
    static std::vector<Display*>* abandoned = new std::vector<Display*>;
    std::lock_guard<std::mutex> lock(abandonedLock);
    abandoned->push_back(dpy);
}

Display* OpenX11Display(const QByteArray& name)
{
    Display* dpy = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!dpy)
        return nullptr;
    XSetIOErrorExitHandler(dpy, OnConnectionLost, nullptr);
    std::lock_guard<std::mutex> lock(gErrorsLock);
    if (!gErrors)
        gErrors = new std::unordered_map<Display*, int>;
    gErrors->emplace(dpy, 0);
    if (!gHandlerInstalled) {
        gPreviousHandler = XSetErrorHandler(OnXError);
        gPreviousIOHandler = XSetIOErrorHandler(OnIOError);
        KeepBrokenPipesFromEndingTheProcess();
        gHandlerInstalled = true;
    }
    return dpy;
}

void CloseX11Display(Display* dpy)
{
    if (!dpy)
        return;
    if (X11ConnectionGone(dpy)) {
        AbandonX11Display(dpy);
        return;
    }
    XCloseDisplay(dpy);
    std::lock_guard<std::mutex> lock(gErrorsLock);
    if (gErrors)
        gErrors->erase(dpy);
}

TX11ErrorTrap::TX11ErrorTrap(Display* dpy) : fDpy(dpy)
{
    XSync(fDpy, False);
    std::lock_guard<std::mutex> lock(gErrorsLock);
    if (gErrors)
        (*gErrors)[fDpy] = 0;
}

TX11ErrorTrap::~TX11ErrorTrap()
{
    std::lock_guard<std::mutex> lock(gErrorsLock);
    if (gErrors)
        if (auto it = gErrors->find(fDpy); it != gErrors->end())
            it->second = 0;
}

int TX11ErrorTrap::Error()
{
    XSync(fDpy, False);
    std::lock_guard<std::mutex> lock(gErrorsLock);
    if (!gErrors)
        return 0;
    auto it = gErrors->find(fDpy);
    return it == gErrors->end() ? 0 : it->second;
}

TX11Atoms::TX11Atoms(Display* dpy)
{
    const char* names[] = {"_NET_ACTIVE_WINDOW",
                           "_NET_SUPPORTING_WM_CHECK",
                           "_NET_CLIENT_LIST_STACKING",
                           "_NET_CLIENT_LIST",
                           "_NET_WM_PID",
                           "_NET_WM_NAME",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DOCK",
                           "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "UTF8_STRING",
                           "WM_STATE",
                           "WM_CLIENT_MACHINE",
                           "_NET_WORKAREA",
                           "_NET_CURRENT_DESKTOP"};
    Atom a[std::size(names)] = {};
    XInternAtoms(dpy, const_cast<char**>(names), int(std::size(names)), False, a);
    NetActiveWindow = a[0];
    NetSupportingWmCheck = a[1];
    NetClientListStacking = a[2];
    NetClientList = a[3];
    NetWmPid = a[4];
    NetWmName = a[5];
    NetWmState = a[6];
    NetWmStateHidden = a[7];
    NetWmWindowType = a[8];
    NetWmWindowTypeDock = a[9];
    NetWmWindowTypeNotification = a[10];
    NetWmWindowTypeTooltip = a[11];
    Utf8String = a[12];
    WmState = a[13];
    WmClientMachine = a[14];
    NetWorkarea = a[15];
    NetCurrentDesktop = a[16];
}

bool TX11Atoms::Describes(Atom property) const
{
    return property == NetWmName || property == XA_WM_NAME || property == NetWmPid || property == WmClientMachine
        || property == XA_WM_CLASS || property == WmState || property == NetWmState || property == NetWmWindowType;
}

std::vector<unsigned long> WindowLongs(Display* dpy, Window wnd, Atom property, Atom type)
{
    std::vector<unsigned long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A window that is gone answers an error, which the handler records: no value.
    if (XGetWindowProperty(dpy, wnd, property, 0, 4096, False, type, &actual, &format, &count, &after, &data)
            == Success
        && data && format == 32 && (type == AnyPropertyType || actual == type)) {
        // Xlib hands 32-bit items as longs.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

QByteArray WindowBytes(Display* dpy, Window wnd, Atom property, Atom type, Atom* actualType)
{
    QByteArray bytes;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, wnd, property, 0, 65536, False, type, &actual, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        bytes = QByteArray(reinterpret_cast<const char*>(data), int(count));
    if (data)
        XFree(data);
    if (actualType)
        *actualType = actual;
    return bytes;
}
