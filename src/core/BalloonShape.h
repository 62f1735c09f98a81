#pragma once
// The outline of a speech balloon with a pointer, and the layout rules of the balloon
// windows (help, wizard and permanent balloons), as pure functions: the widgets in
// core/ui take the window's mask and painting from here, and the tests check the
// geometry without a display.

#include "core/VekDialogs.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <stdexcept>

// The shape settings of a balloon window. Sizes of 0 or less are refused (the old
// value stays).
class TFormShapeProps {
public:
    TBalloonPosition BalloonPosition = bpTopLeft;
    int BalloonIndent() const { return fIndent; }
    int BalloonEllips() const { return fEllips; }
    int BorderWidth() const { return fBorderWidth; }
    void SetBalloonIndent(int Value);
    void SetBalloonEllips(int Value);
    void SetBorderWidth(int Value);
    bool DragBalloon = false;
    // "1.3.0.0": the four bytes of the shape's version number joined by ".".
    static QString Version();

private:
    int fIndent = 15;
    int fEllips = 20;
    int fBorderWidth = 1;
};

// The shape needs a window to give its outline to.
class EFormShapeError : public std::runtime_error {
public:
    EFormShapeError() : std::runtime_error("Control parent must be a form!") {}
};

// The body (a rounded rectangle with E x E corners) of a client area W x H.
QRect BalloonBody(const TFormShapeProps& Shape, int W, int H);
// The pointer's three corners; meaningless for bpNone (BalloonHasPointer False).
std::array<QPoint, 3> BalloonPointer(const TFormShapeProps& Shape, int W, int H);
bool BalloonHasPointer(const TFormShapeProps& Shape);
// The pointer sits at the bottom edge.
bool BalloonPointerAtBottom(TBalloonPosition Position);

// Vertical layout of the balloon windows (sizes at the screen's resolution; Scale is
// pixels per inch / 96).
struct TBalloonLayout {
    int MessageTop = 0;   // top of the message label
    int CloseTop = 0;     // top of the close button
    int ExtraHeight = 0;  // the pointer's room below the body
};
TBalloonLayout BalloonLayoutFor(TBalloonPosition Position, int Indent);
// Client height of a help balloon whose message ends at MessageBottom; CheckBottom is
// the bottom of its check box when shown, else -1.
int HelpBalloonHeight(const TBalloonLayout& L, int MessageBottom, int CheckBottom, double Scale);
// Client height of the permanent balloon.
int PermanentBalloonHeight(const TBalloonLayout& L, int MessageBottom, double Scale);
// Client height of the wizard balloon whose Back button ends at ButtonBottom.
int WizardBalloonHeight(const TBalloonLayout& L, int ButtonBottom, double Scale);

// The steps of the wizard balloon.
class TWizardSteps {
public:
    int Step() const { return fStep; }
    // Stores the step; answers whether the balloon hides (the step went past the last).
    bool SetStep(int Value);
    void SetMaxStep(int Value) { fMaxStep = Value; }
    bool BackVisible() const { return fStep > 0; }
    // Next reads text 2802 before the last step, text 2803 on it.
    int NextTextNumber() const { return fStep < fMaxStep ? 2802 : 2803; }

private:
    int fStep = 0;
    int fMaxStep = 0;
};

// Where a balloon that stands for a notification goes: its pointer at the corner of
// the work area nearest to the notification area (Anchor; the bottom-right corner when
// Anchor is null), the balloon inside the work area.
TBalloonPlacement CornerBalloonPlacement(const QRect& WorkArea, const QPoint& Anchor, int W, int H);
