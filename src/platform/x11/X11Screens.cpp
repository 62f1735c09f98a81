// Monitors, work areas and the caret marker of the X11 desktop.

#include <QGuiApplication>
#include <QInputMethod>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "platform/x11/X11Services.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <vector>

namespace {

// A rectangle of Qt's device-independent pixels in the server's pixels. Qt keeps a
// screen's origin where the server has it and scales what lies on it.
QRect NativeRect(const QRect& r, const QRect& screen, qreal ratio)
{
    if (ratio == 1.0)
        return r;
    const QPoint offset = r.topLeft() - screen.topLeft();
    return QRect(screen.topLeft() + QPoint(qRound(offset.x() * ratio), qRound(offset.y() * ratio)),
                 QSize(qRound(r.width() * ratio), qRound(r.height() * ratio)));
}

} // namespace

TX11DesktopImpl::TScreens::~TScreens()
{
    // A server gone took the window with it.
    if (fMarker != 0 && !X11ConnectionGone(D.fDpy.get())) {
        XDestroyWindow(D.fDpy.get(), fMarker);
        XFlush(D.fDpy.get());
    }
}

bool TX11DesktopImpl::TScreens::qtShowsThisDisplay() const
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    Display* qtDisplay = x11 ? x11->display() : nullptr;
    // The program may watch another server than the one it shows its windows on.
    return qtDisplay && std::strcmp(DisplayString(qtDisplay), DisplayString(D.fDpy.get())) == 0;
}

bool TX11DesktopImpl::TScreens::OwnCaret(QRect& caret) const
{
    QWindow* window = qtShowsThisDisplay() ? QGuiApplication::focusWindow() : nullptr;
    const QRect inWindow = window ? QGuiApplication::inputMethod()->cursorRectangle().toAlignedRect() : QRect();
    if (inWindow.isEmpty() || !window->screen())
        return false;
    // Some controls give a box around the caret for input methods: the caret is
    // its middle.
    const QPoint top = window->mapToGlobal(QPoint(inWindow.x() + inWindow.width() / 2, inWindow.y()));
    const QScreen* screen = window->screen();
    caret = NativeRect(QRect(top, QSize(1, inWindow.height())), screen->geometry(), screen->devicePixelRatio());
    caret.setWidth(1);
    return true;
}

QList<TMonitorInfo> TX11DesktopImpl::TScreens::Monitors() const
{
    QList<TMonitorInfo> monitors;
    if (qtShowsThisDisplay()) {
        QList<QScreen*> screens = QGuiApplication::screens();
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            screens.removeAll(primary);
            screens.prepend(primary);
        }
        for (QScreen* s : screens) {
            const QRect g = s->geometry();
            const qreal ratio = s->devicePixelRatio();
            monitors.append({NativeRect(g, g, ratio), NativeRect(s->availableGeometry(), g, ratio)});
        }
        if (!monitors.isEmpty())
            return monitors;
    }
    const QRect root = DesktopRect();
    if (root.isEmpty())
        return monitors;
    // _NET_WORKAREA: x, y, width, height for every virtual desktop.
    Display* dpy = D.fDpy.get();
    QRect work = root;
    const std::vector<unsigned long> areas = WindowLongs(dpy, D.fRoot, D.fAtoms->NetWorkarea, XA_CARDINAL);
    const std::vector<unsigned long> current = WindowLongs(dpy, D.fRoot, D.fAtoms->NetCurrentDesktop, XA_CARDINAL);
    std::size_t i = current.size() == 1 ? std::size_t(current[0]) * 4 : 0;
    if (i + 4 > areas.size())
        i = 0;
    if (areas.size() >= i + 4) {
        const QRect announced(static_cast<int>(areas[i]), static_cast<int>(areas[i + 1]), static_cast<int>(areas[i + 2]),
                              static_cast<int>(areas[i + 3]));
        if (!(announced & root).isEmpty())
            work = announced & root;
    }
    monitors.append({root, work});
    return monitors;
}

QRect TX11DesktopImpl::TScreens::DesktopRect() const
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(D.fDpy.get(), D.fRoot, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    return QRect(0, 0, int(width), int(height));
}

bool TX11DesktopImpl::TScreens::ShowMarker(const QList<TPolygon>& shapes, std::uint32_t rgb)
{
    Display* dpy = D.fDpy.get();
    // The pen draws on the outline's pixels: the window holds them all.
    const QRect box = PolygonsBounds(shapes);
    if (box.isNull()) {
        if (fMarker != 0) {
            XUnmapWindow(dpy, fMarker);
            XFlush(dpy);
        }
        return true;
    }
    int event = 0, error = 0;
    if (!XShapeQueryExtension(dpy, &event, &error))
        return false;
    XColor colour{};
    colour.red = std::uint16_t(((rgb >> 16) & 0xFF) * 257);
    colour.green = std::uint16_t(((rgb >> 8) & 0xFF) * 257);
    colour.blue = std::uint16_t((rgb & 0xFF) * 257);
    const Colormap map = DefaultColormap(dpy, DefaultScreen(dpy));
    const unsigned long pixel = XAllocColor(dpy, map, &colour) ? colour.pixel : rgb;
    if (fMarker == 0) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = pixel;
        a.border_pixel = 0;
        fMarker = XCreateWindow(dpy, D.fRoot, box.x(), box.y(), unsigned(box.width()), unsigned(box.height()), 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWBorderPixel, &a);
        // No input region: clicks and the pointer reach what lies below.
        XShapeCombineRectangles(dpy, fMarker, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else {
        XMoveResizeWindow(dpy, fMarker, box.x(), box.y(), unsigned(box.width()), unsigned(box.height()));
        XSetWindowBackground(dpy, fMarker, pixel);
        XClearWindow(dpy, fMarker);
    }
    // The window's shape is the polygons, filled and outlined.
    const Pixmap mask = XCreatePixmap(dpy, fMarker, unsigned(box.width()), unsigned(box.height()), 1);
    const GC gc = XCreateGC(dpy, mask, 0, nullptr);
    XSetForeground(dpy, gc, 0);
    XFillRectangle(dpy, mask, gc, 0, 0, unsigned(box.width()), unsigned(box.height()));
    XSetForeground(dpy, gc, 1);
    for (const TPolygon& shape : shapes) {
        if (shape.isEmpty())
            continue;
        std::vector<XPoint> points;
        for (const QPoint& p : shape)
            points.push_back({short(p.x() - box.x()), short(p.y() - box.y())});
        XFillPolygon(dpy, mask, gc, points.data(), int(points.size()), Complex, CoordModeOrigin);
        points.push_back(points.front());
        XDrawLines(dpy, mask, gc, points.data(), int(points.size()), CoordModeOrigin);
    }
    XFreeGC(dpy, gc);
    XShapeCombineMask(dpy, fMarker, ShapeBounding, 0, 0, mask, ShapeSet);
    XFreePixmap(dpy, mask);
    XMapRaised(dpy, fMarker);
    XFlush(dpy);
    return true;
}
