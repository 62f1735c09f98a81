// Where popups open: the caret a window's program reports while it lies inside the
// window, the last good caret once, then the fall-back mode; the notification-area
// point; and the caret marker of "-drawcaret", all on the simulated desktop.

#include "SimInput.h"

#include "input/CaretPos.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

// Two monitors: the primary with a panel at its bottom, a second one right of it.
const TMonitorInfo kPrimary{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
const TMonitorInfo kSecond{QRect(1920, 0, 1280, 1024), QRect(1920, 24, 1280, 1000)};
// The notification area at the right end of the primary monitor's panel.
const QRect kTray(1700, 1040, 220, 40);

class CaretDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        CaretMemory() = TCaretMemory();
        T.Sim.SetMonitors({kPrimary, kSecond});
        T.Sim.SetNotificationArea(kTray);
        T.Sim.MoveMouse(QPoint(123, 456));
        TSimWindowSpec spec;
        spec.Title = QStringLiteral("Notes");
        spec.Geometry = QRect(2000, 100, 400, 300); // on the second monitor
        Wnd = T.Sim.CreateWindow(spec);
    }
    void TearDown() override { CaretMemory() = TCaretMemory(); }

    void SetCaret(const QRect& caret) { T.Sim.Window(Wnd)->CaretRect = caret; }
    QRect Caret(std::uint8_t mode)
    {
        QRect r(-1, -1, 7, 7);
        GetCaretRect(Wnd, mode, r);
        return r;
    }

    TSimInput T;
    HWND Wnd = 0;
};

// ---- Fall-back modes ------------------------------------------------------------------------------

struct TModeCase {
    const char* Name;
    std::uint8_t Mode;
    std::function<void(TSimDesktop&)> Arrange;
    QRect Expected;
};

void PrintTo(const TModeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CaretFallback : public CaretDesk, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(CaretFallback, WindowWithoutCaretGivesThePlaceOfTheMode)
{
    const TModeCase& c = GetParam();
    if (c.Arrange)
        c.Arrange(T.Sim);
    EXPECT_EQ(Caret(c.Mode), c.Expected);
}

// The window of the tests is the foreground window.
const auto kNoTray = [](TSimDesktop& d) { d.SetNotificationArea(std::nullopt); };
const auto kWindowGone = [](TSimDesktop& d) { d.CloseWindow(d.Foreground()); };

INSTANTIATE_TEST_SUITE_P(
    Modes, CaretFallback,
    ::testing::Values(
        TModeCase{"WindowCentre", cfRootCentre, {}, QRect(2200, 250, 0, 0)},
        TModeCase{"WorkAreaCentreOfThePrimary", cfWorkAreaCentre, {}, QRect(960, 520, 0, 0)},
        TModeCase{"WorkAreaCentreOfTheWindowsMonitor", cfMonitorCentre, {}, QRect(2560, 524, 0, 0)},
        // Mostly on the primary monitor: its work area.
        TModeCase{"MonitorHoldingMostOfTheWindow", cfMonitorCentre,
                  [](TSimDesktop& d) { d.Window(d.Foreground())->Spec.Geometry = QRect(1800, 10, 200, 100); },
                  QRect(960, 520, 0, 0)},
        TModeCase{"Mouse", cfMouse, {}, QRect(123, 456, 0, 0)},
        TModeCase{"FixedRectangle", cfFixed, [](TSimDesktop&) { CaretMemory().FixedPopupRect = QRect(500, 600, 10, 20); },
                  QRect(500, 600, 10, 20)},
        // Without a fixed place, as the notification-area mode.
        TModeCase{"FixedUnsetIsTheNotificationArea", cfFixed, {}, QRect(1700, 1040, 0, 0)},
        TModeCase{"NotificationArea", 0, {}, QRect(1700, 1040, 0, 0)},
        TModeCase{"AnyOtherValue", 9, {}, QRect(1700, 1040, 0, 0)},
        // A desktop without a tray: the work area's top-left corner.
        TModeCase{"NoNotificationArea", 0, kNoTray, QRect(0, 0, 0, 0)},
        TModeCase{"FixedUnsetWithoutNotificationArea", cfFixed, kNoTray, QRect(0, 0, 0, 0)},
        // A window that is gone: the desktop is its root.
        TModeCase{"GoneWindowCentre", cfRootCentre, kWindowGone, QRect(960, 520, 0, 0)},
        TModeCase{"GoneWindowMonitor", cfMonitorCentre, kWindowGone, QRect(960, 520, 0, 0)}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- The caret and the remembered caret ----------------------------------------------------------

TEST_F(CaretDesk, CaretInsideItsWindowIsTakenAndRemembered)
{
    SetCaret(QRect(2100, 150, 1, 16));
    EXPECT_EQ(Caret(cfMouse), QRect(2100, 150, 1, 16));
    EXPECT_EQ(CaretMemory().Remembered, QRect(2100, 150, 1, 16));
    // It follows the caret as it moves.
    SetCaret(QRect(2108, 150, 1, 16));
    EXPECT_EQ(Caret(cfMouse), QRect(2108, 150, 1, 16));
}

TEST_F(CaretDesk, StaleCaretFallsBackToTheRememberedCaretOnceThenToTheMode)
{
    SetCaret(QRect(2100, 150, 1, 16));
    ASSERT_EQ(Caret(cfMouse), QRect(2100, 150, 1, 16));
    // The program still reports a caret, but outside its window (left behind).
    SetCaret(QRect(50, 50, 1, 16));
    EXPECT_EQ(Caret(cfMouse), QRect(2100, 150, 1, 16));
    EXPECT_EQ(Caret(cfMouse), QRect(123, 456, 0, 0));
    EXPECT_TRUE(CaretMemory().Remembered.isNull());
    // Reporting none at all does the same.
    SetCaret(QRect(2110, 160, 1, 16));
    Caret(cfMouse);
    SetCaret(QRect());
    EXPECT_EQ(Caret(cfWorkAreaCentre), QRect(2110, 160, 1, 16));
    EXPECT_EQ(Caret(cfWorkAreaCentre), QRect(960, 520, 0, 0));
}

TEST_F(CaretDesk, RememberedCaretOutsideTheWindowIsNotUsed)
{
    SetCaret(QRect(2100, 150, 1, 16));
    Caret(cfMouse);
    // The window moved away from the remembered caret (or another window is asked).
    T.Sim.Window(Wnd)->Spec.Geometry = QRect(100, 100, 400, 300);
    SetCaret(QRect());
    EXPECT_EQ(Caret(cfMouse), QRect(123, 456, 0, 0));
    // And it was forgotten: back where it was, the window gets the mode again.
    T.Sim.Window(Wnd)->Spec.Geometry = QRect(2000, 100, 400, 300);
    EXPECT_EQ(Caret(cfMouse), QRect(123, 456, 0, 0));
}

TEST_F(CaretDesk, CaretOfAnotherWindowIsNotTaken)
{
    SetCaret(QRect(2100, 150, 1, 16));
    Caret(cfMouse);
    // A window over the first one, whose program tells no caret.
    TSimWindowSpec spec;
    spec.Geometry = QRect(2000, 100, 400, 300);
    const HWND over = T.Sim.CreateWindow(spec);
    QRect r;
    GetCaretRect(over, cfMouse, r);
    EXPECT_EQ(r, QRect(123, 456, 0, 0));
}

TEST_F(CaretDesk, GuiThreadCaretLeavesTheRectangleAloneWithoutACaret)
{
    QRect r(1, 2, 3, 4);
    EXPECT_FALSE(GetGUIThreadCaret(Wnd, r));
    EXPECT_EQ(r, QRect(1, 2, 3, 4));
    // Left and right both 0: what a program without a caret reports.
    SetCaret(QRect(0, 20, 0, 16));
    EXPECT_FALSE(GetGUIThreadCaret(Wnd, r));
    EXPECT_EQ(r, QRect(1, 2, 3, 4));
    SetCaret(QRect(2100, 150, 1, 16));
    EXPECT_TRUE(GetGUIThreadCaret(Wnd, r));
    EXPECT_EQ(r, QRect(2100, 150, 1, 16));
    EXPECT_FALSE(GetGUIThreadCaret(0, r));
}

// ---- Pure rectangles ------------------------------------------------------------------------------

struct TInsideCase {
    const char* Name;
    QRect Caret;
    bool Inside;
};

void PrintTo(const TInsideCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CaretInside : public ::testing::TestWithParam<TInsideCase> {};

TEST_P(CaretInside, NoEdgeAtZeroAndWithinDesktopAndWindow)
{
    const QRect desktop(0, 0, 1920, 1080), window(0, 0, 400, 300);
    EXPECT_EQ(IsCaretInside(GetParam().Caret, window, desktop), GetParam().Inside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaretInside,
    ::testing::Values(TInsideCase{"Inside", QRect(10, 10, 1, 16), true},
                      TInsideCase{"TouchingTheWindowsRightAndBottom", QRect(399, 284, 1, 16), true},
                      TInsideCase{"NoCaret", QRect(), false},
                      TInsideCase{"LeftEdgeAtZero", QRect(0, 10, 1, 16), false},
                      TInsideCase{"TopEdgeAtZero", QRect(10, 0, 1, 16), false},
                      TInsideCase{"RightEdgeAtZero", QRect(-1, 10, 1, 16), false},
                      TInsideCase{"PartlyBelowTheWindow", QRect(10, 290, 1, 16), false},
                      TInsideCase{"RightOfTheWindow", QRect(400, 10, 1, 16), false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CaretInsideDesktop, CaretOffTheDesktopIsNotInside)
{
    // A window that reaches beyond the desktop's edge.
    EXPECT_FALSE(IsCaretInside(QRect(1930, 10, 1, 16), QRect(1800, 0, 400, 300), QRect(0, 0, 1920, 1080)));
    EXPECT_TRUE(IsCaretInside(QRect(1900, 10, 1, 16), QRect(1800, 0, 400, 300), QRect(0, 0, 1920, 1080)));
}

struct TTrayCase {
    const char* Name;
    QRect Tray;
    QRect Monitor;
    QPoint Point;
};

void PrintTo(const TTrayCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TrayPoint : public ::testing::TestWithParam<TTrayCase> {};

TEST_P(TrayPoint, ShiftedAwayFromTheEdgesItTouches)
{
    const TTrayCase& c = GetParam();
    EXPECT_EQ(NotificationAreaPoint(c.Tray, c.Monitor), QRect(c.Point, QSize(0, 0)));
}

const QRect kScreen(0, 0, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Panels, TrayPoint,
    ::testing::Values(
        TTrayCase{"BottomPanelRightEnd", QRect(1700, 1040, 220, 40), kScreen, QPoint(1700, 1040)},
        TTrayCase{"LeftPanelBottomEnd", QRect(0, 900, 60, 180), kScreen, QPoint(48, 900)},
        TTrayCase{"TopPanelRightEnd", QRect(1700, 0, 220, 40), kScreen, QPoint(1908, 40)},
        TTrayCase{"LeftPanelTopEnd", QRect(0, 0, 60, 180), kScreen, QPoint(60, 12)},
        TTrayCase{"TopPanelInTheMiddle", QRect(1500, 0, 200, 40), kScreen, QPoint(1500, 12)},
        TTrayCase{"RightPanelBottomEnd", QRect(1860, 900, 60, 180), kScreen, QPoint(1860, 900)},
        TTrayCase{"TouchingNoEdge", QRect(800, 500, 100, 40), kScreen, QPoint(800, 500)},
        TTrayCase{"SecondMonitorLeftBottom", QRect(1920, 984, 100, 40), QRect(1920, 0, 1280, 1024),
                  QPoint(2008, 984)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Monitors, NearestMonitorHoldsMostOfTheRectangleElseIsClosest)
{
    const QList<TMonitorInfo> monitors = {kPrimary, kSecond};
    EXPECT_EQ(NearestMonitor(monitors, QRect(1800, 10, 300, 100)), 1);
    EXPECT_EQ(NearestMonitor(monitors, QRect(1850, 10, 100, 100)), 0);
    EXPECT_EQ(NearestMonitor(monitors, QRect(100, 100, 0, 0)), 0);   // a point
    EXPECT_EQ(NearestMonitor(monitors, QRect(3500, 2000, 10, 10)), 1); // off every monitor
    EXPECT_EQ(NearestMonitor({}, QRect(0, 0, 10, 10)), -1);
}

// ---- The caret marker -----------------------------------------------------------------------------

TEST(CaretMarker, ShapesOfTheStyles)
{
    const QRect caret(100, 200, 1, 16); // right edge 101, bottom 216
    EXPECT_EQ(CaretMarkerShape(caret, 0),
              (QList<TPolygon>{{QPoint(98, 195), QPoint(102, 195), QPoint(100, 199)},
                               {QPoint(100, 216), QPoint(102, 220), QPoint(98, 220)}}));
    EXPECT_EQ(CaretMarkerShape(caret, 1), (QList<TPolygon>{{QPoint(103, 208), QPoint(107, 206), QPoint(107, 210)}}));
    EXPECT_EQ(CaretMarkerShape(caret, 2),
              (QList<TPolygon>{{QPoint(103, 199), QPoint(123, 199), QPoint(123, 216), QPoint(103, 216)}}));
    EXPECT_TRUE(CaretMarkerShape(caret, 3).isEmpty());
    // Windows colour values are 0x00BBGGRR.
    EXPECT_EQ(ColorRefToRgb(CaretMarkerColor), 0xFFC841u);
}

TEST_F(CaretDesk, MarkerFollowsTheCaretAndLogsWhereItGoes)
{
    T.Wnd->Input.DoPaintCaretPos(Wnd, CaretMarkerColor, QRect(2100, 150, 1, 16), 2);
    EXPECT_EQ(T.Sim.Marker(), CaretMarkerShape(QRect(2100, 150, 1, 16), 2));
    EXPECT_EQ(T.Sim.MarkerColor(), 0xFFC841u);
    EXPECT_TRUE(T.Log.contains(QStringLiteral("Caret position: 2100 x 150")));
    // Unchanged: neither logged nor drawn again.
    const int shows = T.Sim.MarkerShowCount();
    const auto logged = T.Log.size();
    T.Wnd->Input.DoPaintCaretPos(Wnd, CaretMarkerColor, QRect(2100, 150, 1, 16), 2);
    EXPECT_EQ(T.Sim.MarkerShowCount(), shows);
    EXPECT_EQ(T.Log.size(), logged);
    // Moved.
    T.Wnd->Input.DoPaintCaretPos(Wnd, CaretMarkerColor, QRect(2108, 150, 1, 16), 2);
    EXPECT_EQ(T.Sim.Marker(), CaretMarkerShape(QRect(2108, 150, 1, 16), 2));
    EXPECT_TRUE(T.Log.contains(QStringLiteral("Caret position: 2108 x 150")));
    // Without a control the foreground window stands in, once noted as not found.
    T.Log.clear();
    T.Wnd->Input.DoPaintCaretPos(0, CaretMarkerColor, QRect(2108, 150, 1, 16), 2);
    EXPECT_EQ(T.Log, QStringList());
    const HWND other = T.Sim.CreateWindow(QStringLiteral("Other"));
    T.Wnd->Input.DoPaintCaretPos(0, CaretMarkerColor, QRect(2108, 150, 1, 16), 2);
    EXPECT_EQ(T.Log, QStringList{QStringLiteral("DoPaintCaretPos: Window not found")});
    EXPECT_EQ(T.Sim.Foreground(), other);
    // A style without a shape shows nothing.
    T.Wnd->Input.DoPaintCaretPos(Wnd, CaretMarkerColor, QRect(2108, 150, 1, 16), 9);
    EXPECT_TRUE(T.Sim.Marker().isEmpty());
}

TEST_F(CaretDesk, CaretTimerDrawsAtTheCaretOfTheTargetUntilStopped)
{
    T.Start();
    T.Wnd->Settings.CaretMarkerMode = 1;
    SetCaret(QRect(2100, 150, 1, 16));
    T.Wnd->Input.StartCaretTimer();
    QTimer* timer = T.Wnd->Input.CaretMarker.Timer;
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), CaretTimerIntervalMs);
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_EQ(T.Sim.Marker(), CaretMarkerShape(QRect(2100, 150, 1, 16), 1));
    // The target shows no caret: the marker goes to the place of the mode.
    SetCaret(QRect());
    T.Wnd->Settings.CaretSearchMode = cfMouse;
    QMetaObject::invokeMethod(timer, "timeout");
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(T.Sim.Marker(), CaretMarkerShape(QRect(123, 456, 0, 0), 1));
    T.Wnd->Input.StopCaretTimer();
    EXPECT_EQ(T.Wnd->Input.CaretMarker.Timer, nullptr);
    EXPECT_TRUE(T.Sim.Marker().isEmpty());
}

} // namespace
