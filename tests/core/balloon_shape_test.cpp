// The outline of the balloon windows and their layout rules as pure functions.

#include "core/BalloonShape.h"

#include <gtest/gtest.h>

namespace {

TFormShapeProps Shape(TBalloonPosition Position, int Indent = 15, int Ellips = 20)
{
    TFormShapeProps s;
    s.BalloonPosition = Position;
    s.SetBalloonIndent(Indent);
    s.SetBalloonEllips(Ellips);
    return s;
}

} // namespace

TEST(BalloonShape, BodyAndPointerByPosition)
{
    const int W = 200, H = 100, E = 20, I = 15;
    struct TCase {
        TBalloonPosition Position;
        QRect Body;
        std::array<QPoint, 3> Pointer;
    } cases[] = {
        {bpTopLeft, QRect(0, I, W, H - I), {QPoint(E, 0), QPoint(E, I), QPoint(E + I, I)}},
        {bpLeftTop, QRect(I, 0, W - I, H), {QPoint(0, E), QPoint(I, E), QPoint(I, E + I)}},
        {bpTopRight, QRect(0, I, W, H - I), {QPoint(W - E, 0), QPoint(W - E, I), QPoint(W - E - I, I)}},
        {bpRightTop, QRect(0, 0, W - I, H), {QPoint(W, E), QPoint(W - I - 1, E), QPoint(W - I - 1, E + I)}},
        // At the bottom the body reaches one border width into the pointer's room.
        {bpBottomLeft, QRect(0, 0, W, H - I + 1), {QPoint(E, H), QPoint(E, H - I - 1), QPoint(E + I, H - I - 1)}},
        {bpLeftBottom, QRect(I, 0, W - I, H), {QPoint(0, H - E), QPoint(I, H - E), QPoint(I, H - E - I)}},
        {bpBottomRight, QRect(0, 0, W, H - I + 1),
         {QPoint(W - E, H), QPoint(W - E, H - I - 1), QPoint(W - E - I, H - I - 1)}},
        {bpRightBottom, QRect(0, 0, W - I, H), {QPoint(W, H - E), QPoint(W - I - 1, H - E), QPoint(W - I - 1, H - E - I)}},
    };
    for (const TCase& c : cases) {
        const TFormShapeProps s = Shape(c.Position);
        EXPECT_EQ(BalloonBody(s, W, H), c.Body) << c.Position;
        EXPECT_EQ(BalloonPointer(s, W, H), c.Pointer) << c.Position;
        EXPECT_TRUE(BalloonHasPointer(s));
    }
    // Without a pointer the balloon is the whole client area, rounded.
    const TFormShapeProps none = Shape(bpNone);
    EXPECT_EQ(BalloonBody(none, W, H), QRect(0, 0, W, H));
    EXPECT_FALSE(BalloonHasPointer(none));
}

TEST(BalloonShape, SizesOfZeroOrLessKeepTheOldValue)
{
    TFormShapeProps s;
    EXPECT_EQ(s.BalloonIndent(), 15);
    EXPECT_EQ(s.BalloonEllips(), 20);
    EXPECT_EQ(s.BorderWidth(), 1);
    for (int bad : {0, -3}) {
        s.SetBalloonIndent(bad);
        s.SetBalloonEllips(bad);
        s.SetBorderWidth(bad);
    }
    EXPECT_EQ(s.BalloonIndent(), 15);
    EXPECT_EQ(s.BalloonEllips(), 20);
    EXPECT_EQ(s.BorderWidth(), 1);
    s.SetBalloonIndent(8);
    EXPECT_EQ(s.BalloonIndent(), 8);
    EXPECT_EQ(TFormShapeProps::Version(), QStringLiteral("1.3.0.0"));
}

TEST(BalloonShape, LayoutHeights)
{
    // The pointer at the bottom: the message near the top, the pointer's room below.
    const TBalloonLayout bottom = BalloonLayoutFor(bpBottomLeft, 15);
    EXPECT_EQ(bottom.MessageTop, 12);
    EXPECT_EQ(bottom.CloseTop, 4);
    EXPECT_EQ(bottom.ExtraHeight, 15);
    const TBalloonLayout top = BalloonLayoutFor(bpTopRight, 15);
    EXPECT_EQ(top.MessageTop, 27);
    EXPECT_EQ(top.CloseTop, 19);
    EXPECT_EQ(top.ExtraHeight, 0);
    // A help balloon without its check box ends 12 scaled pixels below the message.
    EXPECT_EQ(HelpBalloonHeight(top, 60, -1, 1.0), 72);
    EXPECT_EQ(HelpBalloonHeight(top, 60, -1, 1.5), 78);
    EXPECT_EQ(HelpBalloonHeight(bottom, 60, 90, 1.0), 12 + 15 + 90);
    EXPECT_EQ(PermanentBalloonHeight(top, 60, 1.0), 74);
    EXPECT_EQ(WizardBalloonHeight(bottom, 100, 2.0), 15 + 100 + 16);
}

TEST(BalloonShape, WizardStepsAndCornerPlacement)
{
    TWizardSteps s;
    s.SetMaxStep(2);
    EXPECT_FALSE(s.BackVisible());
    EXPECT_EQ(s.NextTextNumber(), 2802);
    EXPECT_FALSE(s.SetStep(2));
    EXPECT_TRUE(s.BackVisible());
    EXPECT_EQ(s.NextTextNumber(), 2803);
    EXPECT_TRUE(s.SetStep(3)); // past the last step: the balloon hides

    const QRect area(0, 0, 1280, 984);
    const TBalloonPlacement br = CornerBalloonPlacement(area, QPoint(), 300, 80);
    EXPECT_EQ(br.Position, bpBottomRight);
    EXPECT_EQ(QPoint(br.Left, br.Top), QPoint(980, 904));
    const TBalloonPlacement tl = CornerBalloonPlacement(area, QPoint(5, 5), 300, 80);
    EXPECT_EQ(tl.Position, bpTopLeft);
    EXPECT_EQ(QPoint(tl.Left, tl.Top), QPoint(0, 0));
}
