#include "core/BalloonShape.h"

#include <cmath>

void TFormShapeProps::SetBalloonIndent(int Value)
{
    if (Value > 0)
        fIndent = Value;
}

void TFormShapeProps::SetBalloonEllips(int Value)
{
    if (Value > 0)
        fEllips = Value;
}

void TFormShapeProps::SetBorderWidth(int Value)
{
    if (Value > 0)
        fBorderWidth = Value;
}

QString TFormShapeProps::Version()
{
    constexpr unsigned v = 0x01030000u;
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

bool BalloonPointerAtBottom(TBalloonPosition Position)
{
    return Position == bpBottomLeft || Position == bpBottomRight;
}

bool BalloonHasPointer(const TFormShapeProps& Shape)
{
    return Shape.BalloonPosition != bpNone;
}

QRect BalloonBody(const TFormShapeProps& Shape, int W, int H)
{
    const int i = Shape.BalloonIndent();
    int l = 0, t = 0, r = W, b = H;
    switch (Shape.BalloonPosition) {
    case bpLeftTop:
    case bpLeftBottom:
        l = i;
        break;
    case bpRightTop:
    case bpRightBottom:
        r = W - i;
        break;
    case bpBottomLeft:
    case bpBottomRight:
        b = H - i + Shape.BorderWidth();
        break;
    case bpTopLeft:
    case bpTopRight:
        t = i;
        break;
    case bpNone:
        break;
    }
    return QRect(l, t, r - l, b - t);
}

std::array<QPoint, 3> BalloonPointer(const TFormShapeProps& Shape, int W, int H)
{
    const int e = Shape.BalloonEllips(), i = Shape.BalloonIndent();
    switch (Shape.BalloonPosition) {
    case bpTopLeft: return {QPoint(e, 0), QPoint(e, i), QPoint(e + i, i)};
    case bpLeftTop: return {QPoint(0, e), QPoint(i, e), QPoint(i, e + i)};
    case bpTopRight: return {QPoint(W - e, 0), QPoint(W - e, i), QPoint(W - e - i, i)};
    case bpRightTop: return {QPoint(W, e), QPoint(W - i - 1, e), QPoint(W - i - 1, e + i)};
    case bpBottomLeft: return {QPoint(e, H), QPoint(e, H - i - 1), QPoint(e + i, H - i - 1)};
    case bpLeftBottom: return {QPoint(0, H - e), QPoint(i, H - e), QPoint(i, H - e - i)};
    case bpBottomRight: return {QPoint(W - e, H), QPoint(W - e, H - i - 1), QPoint(W - e - i, H - i - 1)};
    case bpRightBottom: return {QPoint(W, H - e), QPoint(W - i - 1, H - e), QPoint(W - i - 1, H - e - i)};
    case bpNone: break;
    }
    return {};
}

TBalloonLayout BalloonLayoutFor(TBalloonPosition Position, int Indent)
{
    if (BalloonPointerAtBottom(Position))
        return {12, 4, Indent};
    return {Indent + 12, Indent + 4, 0};
}

namespace {

int Scaled(int Value, double Scale)
{
    return int(std::lround(Value * Scale));
}

} // namespace

int HelpBalloonHeight(const TBalloonLayout& L, int MessageBottom, int CheckBottom, double Scale)
{
    return Scaled(12, Scale) + L.ExtraHeight + (CheckBottom >= 0 ? CheckBottom : MessageBottom);
}

int PermanentBalloonHeight(const TBalloonLayout& L, int MessageBottom, double Scale)
{
    return Scaled(14, Scale) + L.ExtraHeight + MessageBottom;
}

int WizardBalloonHeight(const TBalloonLayout& L, int ButtonBottom, double Scale)
{
    return L.ExtraHeight + ButtonBottom + Scaled(8, Scale);
}

bool TWizardSteps::SetStep(int Value)
{
    fStep = Value;
    return fStep > fMaxStep;
}

TBalloonPlacement CornerBalloonPlacement(const QRect& WorkArea, const QPoint& Anchor, int W, int H)
{
    const QPoint c = WorkArea.center();
    const bool right = Anchor.isNull() || Anchor.x() >= c.x();
    const bool bottom = Anchor.isNull() || Anchor.y() >= c.y();
    TBalloonPlacement p;
    p.Position = bottom ? (right ? bpBottomRight : bpBottomLeft) : (right ? bpTopRight : bpTopLeft);
    p.Left = right ? WorkArea.x() + WorkArea.width() - W : WorkArea.x();
    p.Top = bottom ? WorkArea.y() + WorkArea.height() - H : WorkArea.y();
    return p;
}
