// The main window on the simulated desktop reports keys, typed text and new
// foreground windows to the event monitor, and a phrase waits for them.
#include "SimRoad.h"

#include "macros/EventMonitor.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t F5 = vk::F1 + 4;

// The main window reports keys, typed text and new foreground windows to the monitor.
TEST(EventMonitorRoad, InputSideReportsToTheMonitor)
{
    TSimRoad road;
    road.Start();
    road.Editor();
    TEventMonitor& m = EventMonitor();
    m.Clear();
    const auto ok = m.WaitForChars(QStringLiteral("ok"), false);
    const auto f5 = m.WaitForInput(F5, false);
    const auto ctrlF5 = m.WaitForInput(F5 | 0x400, false);
    const auto pad = m.WaitForWnd(QStringLiteral("*notepad"), false);
    road.Type(QStringLiteral("it is OK"));
    EXPECT_TRUE(m.IsSignalled(ok));
    road.Press(QStringLiteral("Ctrl+F5"));
    EXPECT_TRUE(m.IsSignalled(ctrlF5));
    EXPECT_FALSE(m.IsSignalled(f5));
    road.Press(QStringLiteral("F5"));
    EXPECT_TRUE(m.IsSignalled(f5));
    EXPECT_FALSE(m.IsSignalled(pad));
    road.Editor(QStringLiteral("Untitled - Notepad"));
    EXPECT_TRUE(m.IsSignalled(pad));
    m.Clear();
}

// A phrase holds its expansion until the user types the text it waits for; the
// virtual clock runs while it waits.
TEST(EventMonitorRoad, PhraseContinuesWhenTheTextIsTyped)
{
    RegisterWaitMacroRoutines();
    TSimRoad road;
    road.Start();
    const HWND ed = road.Editor();
    road.Phrase(QStringLiteral("wfx"), QStringLiteral("A{#waitfor -chars go -timeout 5000}B"));
    const qint64 start = road.Sim.Now();
    road.Sim.After(300, [&] { road.Sim.Type(QStringLiteral("go")); });
    road.Type(QStringLiteral("wfx "));
    // The wait ended with the typed text, long before its limit, and the phrase went on.
    EXPECT_LT(road.Sim.Now() - start, 5000);
    const QString text = road.Sim.WindowText(ed);
    EXPECT_TRUE(text.contains(u'A') && text.contains(u'B') && text.contains(QStringLiteral("go")))
        << text.toStdString();
    EXPECT_EQ(EventMonitor().Count(), 0);
}

} // namespace
