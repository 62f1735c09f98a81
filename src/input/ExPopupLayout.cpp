// Layout rules of the popup menu's windows as pure functions of the monitor, the
// no-overlap rectangle (the caret line) and the window's wanted place.
#include "input/ExPopupMenu.h"

#include <algorithm>

namespace {
// Edges as the desktop counts them: right and bottom are the first pixel outside.
int RightOf(const QRect& r) { return r.x() + r.width(); }
int BottomOf(const QRect& r) { return r.y() + r.height(); }
} // namespace

int ExAvailableHeight(const TExHeightInput& In, TRectSide& Side)
{
    if (In.UseRect) {
        // Room above and below the rectangle, both measured inside the monitor, so
        // that monitors stacked above the primary one (negative tops) count right.
        const int below = BottomOf(In.Monitor) - BottomOf(In.Rect);
        const int above = In.Rect.y() - In.Monitor.y();
        if (In.IsSubmenu)
            Side = In.ParentSide;
        else if (In.PositionMode == 1 && below > 50)
            Side = rsBottom;
        else if (In.PositionMode == 2 && above > 50)
            Side = rsTop;
        else
            Side = below < above ? rsTop : rsBottom;
        return Side == rsBottom ? below : above;
    }
    if (In.MaxHeight > 0)
        return In.MaxHeight;
    // The monitor's height: its bottom coordinate would be 0 or less on a monitor
    // above or left of the primary one.
    return In.Monitor.height();
}

int ExRowsThatFit(const std::vector<int>& Heights, int Avail, int MinHeight, int Running, int Info, int MaxRows)
{
    const int room = std::max(Avail, MinHeight + 2);
    int n = 0;
    for (int d : Heights) {
        if (MaxRows > 0 && n >= MaxRows)
            break;
        // One row always: a level too small for its first row still shows it.
        if (n > 0 && room < Running + d + Info + ExScrollBtnRoom)
            break;
        Running += d;
        ++n;
    }
    return n;
}

QPoint ExPlaceWindow(const TExPlaceInput& In, bool& Direction)
{
    const QRect& R = In.Monitor;
    const int w = In.Wanted.width(), h = In.Wanted.height();
    int x = In.Wanted.x(), y = In.Wanted.y();

    if (In.UseRect) {
        const QRect win(x, y, w, h);
        const bool stays = In.IsSubmenu && !win.intersects(In.Rect) && y + h <= BottomOf(R);
        if (!stays) {
            if (In.Side == rsTop)
                y = In.Rect.y() - h;
            else if (y + h > BottomOf(R))
                y = BottomOf(R) - h;
            else
                y = BottomOf(In.Rect);
        }
        if (y + h > BottomOf(R))
            y = BottomOf(R) - h;
        else if (y < R.y())
            y = R.y();
    } else if (y + h > BottomOf(R)) {
        if (In.IsSubmenu)
            y = std::max(In.ParentRowBottom - h, R.y());
        else
            y = std::max(y - h, R.y());
    }

    if (!Direction) {
        if (In.IsSubmenu) {
            const int nx = In.Parent.x() - w + 6;
            if (nx < R.x())
                Direction = true; // no room on the left: open right from here on
            else
                x = nx;
        } else if (x + w > RightOf(R)) {
            x -= w - 6;
        }
    } else if (x + w > RightOf(R)) {
        // Room on either side of the point, inside the monitor.
        const int roomRight = RightOf(R) - x;
        const int roomLeft = x - R.x();
        if (roomRight < roomLeft) {
            x = std::max(x - w, R.x());
            if (In.IsSubmenu && In.ParentShown)
                x = In.Parent.x() - w + 6;
            Direction = false;
        }
    }
    return {x, y};
}
