// The caret of the window that receives text, with its fall-backs, and the caret
// marker of the "-drawcaret" switch.

#include "input/CaretPos.h"
#include "input/MainWnd.h"

#include "core/Logger.h"

#include <QTimer>

#include <limits>

namespace {

int RightOf(const QRect& r)
{
    return r.x() + r.width();
}

int BottomOf(const QRect& r)
{
    return r.y() + r.height();
}

bool Within(const QRect& inner, const QRect& outer)
{
    return inner.x() >= outer.x() && inner.y() >= outer.y() && RightOf(inner) <= RightOf(outer)
        && BottomOf(inner) <= BottomOf(outer);
}

} // namespace

TCaretMemory& CaretMemory()
{
    static TCaretMemory memory;
    return memory;
}

// ---- Rectangles -------------------------------------------------------------------------------

QRect PointRect(QPoint pt)
{
    return QRect(pt, QSize(0, 0));
}

QRect RectCentre(const QRect& r)
{
    return PointRect(QPoint((r.x() + RightOf(r)) / 2, (r.y() + BottomOf(r)) / 2));
}

bool IsCaretInside(const QRect& caret, const QRect& windowRect, const QRect& desktopRect)
{
    // An edge at 0 is what a program that knows no caret reports.
    if (caret.x() == 0 || caret.y() == 0 || RightOf(caret) == 0 || BottomOf(caret) == 0)
        return false;
    return Within(caret, desktopRect) && Within(caret, windowRect);
}

bool IsCaretInside(const QRect& caret, const QRect& windowRect)
{
    return IsCaretInside(caret, windowRect, Desktop().Screens().DesktopRect());
}

int NearestMonitor(const QList<TMonitorInfo>& monitors, const QRect& r)
{
    int best = -1;
    qint64 bestArea = 0;
    // Most of the rectangle first.
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect common = monitors[i].Bounds & r;
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0)
        return best;
    // Then the monitor nearest to its corner (a point, or a rectangle off every monitor).
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect& m = monitors[i].Bounds;
        const qint64 dx = r.x() < m.x() ? m.x() - r.x() : r.x() >= RightOf(m) ? r.x() - RightOf(m) + 1 : 0;
        const qint64 dy = r.y() < m.y() ? m.y() - r.y() : r.y() >= BottomOf(m) ? r.y() - BottomOf(m) + 1 : 0;
        if (dx * dx + dy * dy < bestDistance) {
            best = i;
            bestDistance = dx * dx + dy * dy;
        }
    }
    return best;
}

QRect NotificationAreaPoint(const QRect& tray, const QRect& monitor)
{
    int left = tray.x(), top = tray.y();
    const int right = RightOf(tray), bottom = BottomOf(tray);
    const bool atLeft = left <= monitor.x(), atTop = top <= monitor.y();
    const bool atRight = right >= RightOf(monitor), atBottom = bottom >= BottomOf(monitor);
    // The popup opens at the point's right-bottom: away from the edges the panel
    // stands at, with a small gap.
    if (atLeft && atBottom) {
        left = right - 12;
    } else if (atRight && atTop) {
        left = right - 12;
        top = bottom;
    } else if (atLeft && atTop) {
        left = right;
        top += 12;
    } else if (atTop) {
        top += 12;
    }
    return PointRect(QPoint(left, top));
}

// ---- Places on the desktop ----------------------------------------------------------------

QRect WorkArea()
{
    const QList<TMonitorInfo> monitors = Desktop().Screens().Monitors();
    return monitors.isEmpty() ? Desktop().Screens().DesktopRect() : monitors.constFirst().WorkArea;
}

QRect WorkAreaCentre()
{
    return RectCentre(WorkArea());
}

QRect MonitorWorkAreaCentre(HWND wnd)
{
    QRect r;
    const QList<TMonitorInfo> monitors = Desktop().Screens().Monitors();
    if (!Desktop().Windows().WindowRect(wnd, r))
        return WorkAreaCentre();
    const int i = NearestMonitor(monitors, r);
    return i < 0 ? WorkAreaCentre() : RectCentre(monitors[i].WorkArea);
}

QRect RootWindowCentre(HWND wnd)
{
    IWindowSystem& windows = Desktop().Windows();
    const HWND root = windows.RootWindow(wnd);
    QRect r;
    // Without a top-level window the desktop itself is the root.
    if (root == 0 || !windows.WindowRect(root, r))
        return WorkAreaCentre();
    return RectCentre(r);
}

QRect MousePosRect()
{
    return PointRect(Desktop().Windows().CursorPos());
}

QRect NotificationAreaRect()
{
    QRect tray;
    const QList<TMonitorInfo> monitors = Desktop().Screens().Monitors();
    if (Desktop().Screens().NotificationArea(tray)) {
        const int i = NearestMonitor(monitors, tray);
        if (i >= 0)
            return NotificationAreaPoint(tray, monitors[i].Bounds);
    }
    return PointRect(WorkArea().topLeft());
}

// ---- The caret ----------------------------------------------------------------------------

bool GetGUIThreadCaret(HWND wnd, QRect& rect)
{
    QRect caret;
    if (!Desktop().Windows().CaretRect(wnd, caret) || (caret.x() == 0 && RightOf(caret) == 0))
        return false;
    rect = caret;
    return true;
}

void GetCaretRect(HWND wnd, std::uint8_t mode, QRect& rect)
{
    TCaretMemory& memory = CaretMemory();
    QRect windowRect;
    Desktop().Windows().WindowRect(wnd, windowRect);
    const QRect desktop = Desktop().Screens().DesktopRect();
    QRect caret;
    GetGUIThreadCaret(wnd, caret);
    if (IsCaretInside(caret, windowRect, desktop)) {
        memory.Remembered = caret;
        memory.RememberedWnd = wnd;
        rect = caret;
        return;
    }
    // A caret outside its window is stale (the program moved on without telling):
    // the last good one of the same window serves once.
    const bool remembered = memory.RememberedWnd == wnd && IsCaretInside(memory.Remembered, windowRect, desktop);
    if (remembered)
        rect = memory.Remembered;
    memory.Remembered = QRect();
    memory.RememberedWnd = 0;
    if (remembered)
        return;
    switch (mode) {
    case cfRootCentre: rect = RootWindowCentre(wnd); return;
    case cfWorkAreaCentre: rect = WorkAreaCentre(); return;
    case cfMonitorCentre: rect = MonitorWorkAreaCentre(wnd); return;
    case cfMouse: rect = MousePosRect(); return;
    case cfFixed:
        if (memory.HasFixedPopupRect()) {
            rect = memory.FixedPopupRect;
            return;
        }
        break;
    default: break;
    }
    rect = NotificationAreaRect();
}

// ---- The caret marker ---------------------------------------------------------------------

QList<TPolygon> CaretMarkerShape(const QRect& caret, int style)
{
    const int left = caret.x(), top = caret.y(), right = RightOf(caret), bottom = BottomOf(caret);
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    switch (style) {
    case 0:
        // Five pixels high, two pixels to either side of the centre: one above
        // pointing down, one below pointing up.
        return {{QPoint(cx - 2, top - 5), QPoint(cx + 2, top - 5), QPoint(cx, top - 1)},
                {QPoint(cx, bottom), QPoint(cx + 2, bottom + 4), QPoint(cx - 2, bottom + 4)}};
    case 1:
        // Pointing at the caret from its right.
        return {{QPoint(right + 2, cy), QPoint(right + 6, cy - 2), QPoint(right + 6, cy + 2)}};
    case 2:
        return {{QPoint(right + 2, top - 1), QPoint(right + 22, top - 1), QPoint(right + 22, bottom),
                 QPoint(right + 2, bottom)}};
    default:
        return {};
    }
}

std::uint32_t ColorRefToRgb(std::uint32_t color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

void TInputRoad::DoPaintCaretPos(HWND Window, std::uint32_t Color, const QRect& Rect, int Style)
{
    TCaretMarkerState& marker = CaretMarker;
    if (Window == 0) {
        Window = Desktop().Windows().ForegroundWindow();
        if (Window != marker.Wnd)
            Wnd.DoLog(QStringLiteral("DoPaintCaretPos: Window not found"), lmCaret);
    }
    if (!marker.HasTopLeft || Rect.topLeft() != marker.TopLeft) {
        Wnd.DoLog(QStringLiteral("Caret position: %1 x %2").arg(Rect.x()).arg(Rect.y()), lmCaret);
        marker.TopLeft = Rect.topLeft();
        marker.HasTopLeft = true;
    }
    const QList<TPolygon> shape = CaretMarkerShape(Rect, Style);
    QRect bounds = PolygonsBounds(shape);
    if (!bounds.isNull())
        bounds.adjust(-2, -2, 2, 2);
    // The marker is a window of its own over the desktop: it moves only when it changed.
    if (marker.Drawn && Window == marker.Wnd && bounds == marker.Bounds)
        return;
    marker.Drawn = Desktop().Screens().ShowMarker(shape, ColorRefToRgb(Color));
    marker.Wnd = Window;
    marker.Bounds = bounds;
}

void TInputRoad::StartCaretTimer()
{
    TCaretMarkerState& marker = CaretMarker;
    if (marker.Timer)
        return;
    marker.Timer = new QTimer(&Wnd);
    marker.Timer->setInterval(CaretTimerIntervalMs);
    QObject::connect(marker.Timer, &QTimer::timeout, &Wnd, [this] {
        const HWND wnd = GetWndBeforePopup();
        QRect caret;
        GetCaretRect(wnd, Wnd.Settings.CaretSearchMode, caret);
        DoPaintCaretPos(Desktop().Windows().FocusedControl(wnd), CaretMarkerColor, caret, Wnd.Settings.CaretMarkerMode);
    });
    marker.Timer->start();
}

void TInputRoad::StopCaretTimer()
{
    TCaretMarkerState& marker = CaretMarker;
    if (!marker.Timer)
        return;
    delete marker.Timer;
    marker = TCaretMarkerState();
    Desktop().Screens().ShowMarker({}, 0);
}
