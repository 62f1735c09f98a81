#include "app/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace {

int Scale(int value, int dpi)
{
    return int(std::lround(double(value) * dpi / 96.0));
}

} // namespace

TShellSizes TShellSizes::Scaled(int dpi)
{
    if (dpi <= 0)
        dpi = 96;
    TShellSizes s;
    s.MinWidth = Scale(s.MinWidth, dpi);
    s.MinHeight = Scale(s.MinHeight, dpi);
    s.MinTreeWidth = Scale(s.MinTreeWidth, dpi);
    s.MinEditorWidth = Scale(s.MinEditorWidth, dpi);
    s.DefaultWidth = Scale(s.DefaultWidth, dpi);
    s.DefaultHeight = Scale(s.DefaultHeight, dpi);
    return s;
}

QRect VirtualDesktop(const QList<QRect>& screens)
{
    QRect all;
    for (const QRect& r : screens)
        all = all.united(r);
    return all;
}

int TreeWidthFor(int windowWidth, double splX)
{
    return int(std::ceil(double(windowWidth) * splX / 100.0));
}

double SplitterPercent(int treeWidth, int windowWidth)
{
    if (windowWidth <= 0)
        return 30;
    return double(treeWidth) * 100.0 / double(windowWidth);
}

TMainPlacement PlaceMainWindow(const TConfigValues& config, const QRect& primary,
                               const QRect& desktop, const TShellSizes& sizes)
{
    TMainPlacement p;
    p.SplX = (config.SplX >= 0 && config.SplX <= 100) ? config.SplX : 30;

    // A window never larger than all screens together, never below its minimum.
    const int maxWidth = std::max(sizes.MinWidth, desktop.width());
    const int maxHeight = std::max(sizes.MinHeight, desktop.height());
    auto fitWidth = [&](int w) { return std::clamp(w, sizes.MinWidth, maxWidth); };
    auto fitHeight = [&](int h) { return std::clamp(h, sizes.MinHeight, maxHeight); };

    const int defWidth = fitWidth(sizes.DefaultWidth);
    const int defHeight = fitHeight(sizes.DefaultHeight);

    if (config.Maximized) {
        p.Maximize = true;
        p.Bounds = QRect(primary.x() + (primary.width() - defWidth) / 2,
                         primary.y() + (primary.height() - defHeight) / 2, defWidth, defHeight);
    } else {
        const int width = fitWidth(config.Width.value_or(sizes.DefaultWidth));
        const int height = fitHeight(config.Height.value_or(sizes.DefaultHeight));
        // Without a usable stored edge the window is centred on the primary screen.
        const int centredLeft = primary.x() + (primary.width() - width) / 2;
        const int centredTop = primary.y() + (primary.height() - height) / 2;
        const int left = config.Left.value_or(centredLeft);
        const int top = config.Top.value_or(centredTop);
        // 64-bit sums: stored values may be anything.
        const bool leftFits = left >= desktop.x()
            && qint64(left) + width <= qint64(desktop.x()) + desktop.width();
        const bool topFits = top >= desktop.y()
            && qint64(top) + height <= qint64(desktop.y()) + desktop.height();
        p.Bounds = QRect(leftFits ? left : centredLeft, topFits ? top : centredTop, width, height);
    }
    p.TreeWidth = TreeWidthFor(p.Bounds.width(), p.SplX);
    return p;
}

QSize WindowResizeLimit(QSize requested, int treeWidth, const TShellSizes& sizes)
{
    int w = requested.width();
    if (w < sizes.MinWidth)
        w = sizes.MinWidth;
    else if (w - treeWidth < sizes.MinEditorWidth)
        w = treeWidth + sizes.MinEditorWidth;
    const int h = std::max(requested.height(), sizes.MinHeight);
    return QSize(w, h);
}

std::optional<int> TreePanelResizeLimit(int requestedWidth, int windowWidth, const TShellSizes& sizes)
{
    if (requestedWidth < sizes.MinTreeWidth)
        return sizes.MinTreeWidth;
    if (windowWidth - requestedWidth < sizes.MinEditorWidth)
        return std::nullopt;
    return requestedWidth;
}

bool SplitterMayResize(int newWidth, int windowWidth, const TShellSizes& sizes)
{
    return newWidth >= sizes.MinTreeWidth && windowWidth - newWidth >= sizes.MinEditorWidth;
}
