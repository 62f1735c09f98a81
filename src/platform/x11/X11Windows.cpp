#include <QFileInfo>
#include <QThread>

#include "core/SysInfo.h"
#include "platform/x11/X11Atspi.h"
#include "platform/x11/X11Services.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// How long a window manager may take to bring a window to the front.
constexpr int kActivateWaitMs = 1000;

QString LocalHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

} // namespace

QString TX11DesktopImpl::TWindows::Title(Window w) const
{
    Display* dpy = D.fDpy.get();
    const QByteArray utf8 = WindowBytes(dpy, w, D.fAtoms->NetWmName, D.fAtoms->Utf8String);
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    Atom type = None;
    const QByteArray name = WindowBytes(dpy, w, XA_WM_NAME, AnyPropertyType, &type);
    if (name.isEmpty())
        return {};
    if (type == XA_STRING)
        return QString::fromLatin1(name);
    if (type == D.fAtoms->Utf8String)
        return QString::fromUtf8(name);
    // Compound text and other encodings: Xlib converts them.
    XTextProperty prop;
    if (!XGetWMName(dpy, w, &prop))
        return {};
    QString title;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &count) >= Success && list && count > 0)
        title = QString::fromUtf8(list[0]);
    if (list)
        XFreeStringList(list);
    XFree(prop.value);
    return title;
}

qint64 TX11DesktopImpl::TWindows::ProcessId(Window w) const
{
    Display* dpy = D.fDpy.get();
    const std::vector<unsigned long> pid = WindowLongs(dpy, w, D.fAtoms->NetWmPid, XA_CARDINAL);
    if (pid.size() != 1 || pid[0] == 0)
        return 0;
    // A process number names a process of this computer only.
    const QByteArray machine = WindowBytes(dpy, w, D.fAtoms->WmClientMachine, AnyPropertyType);
    if (!machine.isEmpty() && QString::fromLocal8Bit(machine).compare(LocalHostName(), Qt::CaseInsensitive) != 0)
        return 0;
    return qint64(pid[0]);
}

HWND TX11DesktopImpl::TWindows::ForegroundWindow() const
{
    return D.foregroundWindow();
}

bool TX11DesktopImpl::TWindows::SetForegroundWindow(HWND wnd, bool restore)
{
    Display* dpy = D.fDpy.get();
    if (!IsWindow(wnd))
        return false;
    TWindowInfo info;
    WindowInfo(wnd, info);
    if (D.wmRunning()) {
        if (restore && info.Minimized)
            XMapWindow(dpy, Window(wnd)); // asks the window manager to restore it
        // As a pager asks, so that focus-stealing prevention lets it through.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(wnd);
        e.xclient.message_type = D.fAtoms->NetActiveWindow;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, D.fRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy);
        const auto start = std::chrono::steady_clock::now();
        while (D.foregroundWindowNow() != wnd
               && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kActivateWaitMs))
            QThread::msleep(2);
    } else {
        if (restore)
            XMapRaised(dpy, Window(wnd));
        else
            XRaiseWindow(dpy, Window(wnd));
        TX11ErrorTrap trap(dpy);
        XSetInputFocus(dpy, Window(wnd), RevertToParent, CurrentTime);
        trap.Error();
    }
    D.fForegroundKnown = false;
    const bool front = D.foregroundWindow() == wnd;
    if (front)
        D.checkForeground();
    return front;
}

bool TX11DesktopImpl::TWindows::IsWindow(HWND wnd) const
{
    if (wnd == 0)
        return false;
    // A window known to the cache is there until its destruction is reported.
    if (D.fInfoCache.count(Window(wnd)))
        return true;
    XWindowAttributes a;
    return XGetWindowAttributes(D.fDpy.get(), Window(wnd), &a) != 0;
}

bool TX11DesktopImpl::TWindows::WindowInfo(HWND wnd, TWindowInfo& info) const
{
    if (!D.cachedInfo(Window(wnd), info))
        return false;
    info.Active = wnd == D.foregroundWindow();
    return true;
}

bool TX11DesktopImpl::TWindows::IsOwnProcessWindow(HWND wnd) const { return D.ownProcessWindow(Window(wnd)); }

bool TX11DesktopImpl::TWindows::ReadInfo(Window w, TWindowInfo& info) const
{
    Display* dpy = D.fDpy.get();
    XWindowAttributes a;
    if (w == 0 || !XGetWindowAttributes(dpy, w, &a))
        return false;
    info = TWindowInfo();
    info.Handle = HWND(w);
    info.Title = Title(w);
    info.ProcessId = ProcessId(w);
    if (info.ProcessId > 0)
        info.ProgramName = QFileInfo(GetProcessExePath(info.ProcessId)).fileName();
    XClassHint hint{};
    if (XGetClassHint(dpy, w, &hint)) {
        for (const char* name : {hint.res_name, hint.res_class})
            if (name)
                info.WindowClass << QString::fromLocal8Bit(name);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    // Without a process: the program's name as the window gives it.
    if (info.ProgramName.isEmpty() && !info.WindowClass.isEmpty())
        info.ProgramName = info.WindowClass.first();
    info.OwnProcess = info.ProcessId == qint64(::getpid());
    const std::vector<unsigned long> wmState = WindowLongs(dpy, w, D.fAtoms->WmState, D.fAtoms->WmState);
    const std::vector<unsigned long> netState = WindowLongs(dpy, w, D.fAtoms->NetWmState, XA_ATOM);
    const bool hidden = std::find(netState.begin(), netState.end(), D.fAtoms->NetWmStateHidden) != netState.end();
    info.Minimized = hidden || (!wmState.empty() && wmState[0] == IconicState);
    info.Visible = a.map_state == IsViewable && !info.Minimized;
    info.Enabled = true;
    for (unsigned long type : WindowLongs(dpy, w, D.fAtoms->NetWmWindowType, XA_ATOM)) {
        if (type == D.fAtoms->NetWmWindowTypeDock) {
            info.Kind = TWindowKind::Taskbar;
            break;
        }
        if (type == D.fAtoms->NetWmWindowTypeNotification || type == D.fAtoms->NetWmWindowTypeTooltip) {
            info.Kind = TWindowKind::BalloonTip;
            break;
        }
    }
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, w, D.fRoot, 0, 0, &x, &y, &child);
    info.Geometry = QRect(x, y, a.width, a.height);
    return true;
}

HWND TX11DesktopImpl::TWindows::RootWindow(HWND wnd) const
{
    if (!IsWindow(wnd))
        return 0;
    return HWND(D.clientOf(Window(wnd)));
}

HWND TX11DesktopImpl::TWindows::WindowFromPoint(QPoint pt) const
{
    Display* dpy = D.fDpy.get();
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, D.fRoot, D.fRoot, pt.x(), pt.y(), &x, &y, &child) || child == 0)
        return 0;
    return HWND(D.clientOf(child));
}

QList<HWND> TX11DesktopImpl::TWindows::TopLevelWindows() const
{
    Display* dpy = D.fDpy.get();
    QList<HWND> list;
    if (D.wmRunning()) {
        std::vector<unsigned long> stack = WindowLongs(dpy, D.fRoot, D.fAtoms->NetClientListStacking, XA_WINDOW);
        if (stack.empty())
            stack = WindowLongs(dpy, D.fRoot, D.fAtoms->NetClientList, XA_WINDOW);
        // The stacking list runs from the bottom up.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            list.append(HWND(*it));
        return list;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, D.fRoot, &root, &parent, &children, &count))
        return list;
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes a;
        // Menus and tool tips (override-redirect) are no windows of their own.
        if (XGetWindowAttributes(dpy, children[i], &a) && a.c_class == InputOutput && !a.override_redirect)
            list.append(HWND(children[i]));
    }
    if (children)
        XFree(children);
    return list;
}

HWND TX11DesktopImpl::TWindows::FocusedControl(HWND wnd) const
{
    Display* dpy = D.fDpy.get();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return 0;
    return D.clientOf(focus) == Window(wnd) ? HWND(focus) : 0;
}

QPoint TX11DesktopImpl::TWindows::CursorPos() const
{
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(D.fDpy.get(), D.fRoot, &root, &child, &rx, &ry, &wx, &wy, &mask))
        return {};
    return QPoint(rx, ry);
}

bool TX11DesktopImpl::TWindows::WindowRect(HWND wnd, QRect& rect) const
{
    // Asked now: a window manager moves a frame without telling the window inside.
    Display* dpy = D.fDpy.get();
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (wnd == 0 || !XGetGeometry(dpy, Window(wnd), &root, &x, &y, &width, &height, &border, &depth)
        || !XTranslateCoordinates(dpy, Window(wnd), D.fRoot, 0, 0, &x, &y, &child))
        return false;
    rect = QRect(x, y, int(width), int(height));
    return true;
}

bool TX11DesktopImpl::TWindows::CaretRect(HWND wnd, QRect& caret) const
{
    TWindowInfo info;
    if (!D.cachedInfo(Window(wnd), info))
        return false;
    if (info.OwnProcess)
        return D.fScreens->OwnCaret(caret);
    return D.fAtspi->CaretOf(info.ProcessId, caret);
}

void TX11DesktopImpl::TWindows::SetForegroundObserver(QObject* receiver)
{
    D.fForegroundObserver = receiver;
    D.fLastForeground = receiver ? D.foregroundWindow() : 0;
}
