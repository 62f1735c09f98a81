#pragma once
// Placement and sizing rules of the main window, as pure functions over the
// screens they are given: where config.xml puts the window at start-up, and how
// far the window, the tree panel and the splitter between tree and editor may be
// resized.

#include "app/ConfigXml.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

// The window's sizes, given at 96 dots per inch and scaled once at start-up.
struct TShellSizes {
    int MinWidth = 760;
    int MinHeight = 550;
    int MinTreeWidth = 330;
    int MinEditorWidth = 400;
    int DefaultWidth = 750;
    int DefaultHeight = 570;

    static TShellSizes Scaled(int dotsPerInch);
};

struct TMainPlacement {
    bool Maximize = false;   // maximise when first shown; Bounds are the normal bounds
    QRect Bounds;
    int TreeWidth = 0;       // width of the tree panel
    double SplX = 30;        // the splitter position in percent, as it will be used
};

// The bounding rectangle of all screens.
QRect VirtualDesktop(const QList<QRect>& screens);

// Where the window goes for the values read from config.xml. Position and size
// are centred on the primary screen when nothing is stored; a stored edge is used
// only when the window then lies within the virtual desktop in that direction.
// Width and height never fall below the minimum nor exceed the virtual desktop.
TMainPlacement PlaceMainWindow(const TConfigValues& config, const QRect& primaryScreen,
                               const QRect& virtualDesktop, const TShellSizes& sizes);

// Tree panel width for a window width: the splitter percentage of it, rounded up.
int TreeWidthFor(int windowWidth, double splX);
// The splitter percentage after the splitter was moved.
double SplitterPercent(int treeWidth, int windowWidth);
// The size the window may take when the user resizes it.
QSize WindowResizeLimit(QSize requested, int treeWidth, const TShellSizes& sizes);
// The width the tree panel may take; empty when the resize is refused.
std::optional<int> TreePanelResizeLimit(int requestedWidth, int windowWidth, const TShellSizes& sizes);
// Whether the splitter may put the tree panel at that width.
bool SplitterMayResize(int newWidth, int windowWidth, const TShellSizes& sizes);
