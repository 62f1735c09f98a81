#pragma once
// Where the text caret of a window is, so that popups and dialogs open next to it:
// the caret its program reports while it lies inside the window, else the last such
// caret (once), else a place chosen by the caret fall-back mode. Main thread only.
//
// Rectangles are in desktop coordinates; their right and bottom edges are
// x + width and y + height (the first pixel outside). A point is an empty
// rectangle at it. Popups open at a rectangle's right-bottom corner.

#include "platform/Desktop.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <cstdint>

class QTimer;

// The left edge of the fixed popup rectangle while the user has fixed no place.
constexpr int UnsetPopupLeft = -99999999;

// Fall-backs of GetCaretRect (the caret fall-back mode); any other value means the
// notification-area point.
enum TCaretFallback : std::uint8_t {
    cfRootCentre = 1,     // the centre of the window's top-level window
    cfWorkAreaCentre = 2, // the centre of the primary monitor's work area
    cfMonitorCentre = 3,  // the centre of the work area of the window's monitor
    cfMouse = 4,          // the mouse position
    cfFixed = 5,          // the fixed popup rectangle, while one is set
};

// Colour of the caret marker, a Windows-style colour value (0x00BBGGRR).
constexpr std::uint32_t CaretMarkerColor = 0x41C8FF;
// Interval of the caret timer of "-drawcaret".
constexpr int CaretTimerIntervalMs = 500;

// What the caret module keeps between calls.
struct TCaretMemory {
    QRect Remembered; // the last caret found inside its window; null when none
    HWND RememberedWnd = 0; // that window: another window's caret is no caret of this one
    QRect FixedPopupRect = QRect(UnsetPopupLeft, 0, 0, 0);
    bool HasFixedPopupRect() const { return FixedPopupRect.left() != UnsetPopupLeft; }
};
TCaretMemory& CaretMemory();

// The caret marker of "-drawcaret": the window and the box drawn last, the caret's
// last top-left corner, and the timer while it runs.
struct TCaretMarkerState {
    HWND Wnd = 0;
    QRect Bounds;
    bool Drawn = false;
    QPoint TopLeft;
    bool HasTopLeft = false;
    QTimer* Timer = nullptr;
};

// ---- Rectangles ---------------------------------------------------------------------------
QRect PointRect(QPoint pt);
// The centre of a rectangle as a point.
QRect RectCentre(const QRect& r);
// True when no edge of the caret is 0 and it lies inside both the desktop and the
// window rectangle.
bool IsCaretInside(const QRect& caret, const QRect& windowRect, const QRect& desktopRect);
bool IsCaretInside(const QRect& caret, const QRect& windowRect);
// The monitor that holds most of r, else the one nearest to it; -1 without monitors.
int NearestMonitor(const QList<TMonitorInfo>& monitors, const QRect& r);
// The point where a popup of the notification area opens, by the monitor edges the
// area touches.
QRect NotificationAreaPoint(const QRect& tray, const QRect& monitor);

// ---- Places on the desktop ----------------------------------------------------------------
QRect WorkArea(); // of the primary monitor
QRect WorkAreaCentre();
QRect MonitorWorkAreaCentre(HWND wnd);
QRect RootWindowCentre(HWND wnd);
QRect MousePosRect();
// The notification-area point; the work area's top-left corner where the desktop
// names no notification area.
QRect NotificationAreaRect();

// ---- The caret ----------------------------------------------------------------------------
// The caret that the window's program reports; rect is left as it is when there is none.
bool GetGUIThreadCaret(HWND wnd, QRect& rect);
void GetCaretRect(HWND wnd, std::uint8_t mode, QRect& rect);

// ---- The caret marker ---------------------------------------------------------------------
// The marker's polygons for a caret: style 0 two small triangles above and below it,
// 1 a triangle right of it, 2 a flag right of it; none for other styles.
QList<TPolygon> CaretMarkerShape(const QRect& caret, int style);
// A Windows-style colour value (0x00BBGGRR) as 0xRRGGBB.
std::uint32_t ColorRefToRgb(std::uint32_t color);
