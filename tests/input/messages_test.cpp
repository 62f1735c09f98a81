#include "input/MainWnd.h"
#include "platform/Desktop.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(Messages, PostedMessagesArriveInOrderAndSentOnesAnswer)
{
    TvekMWnd4 wnd;
    std::vector<unsigned> seen;
    wnd.SetMessageHandler(0x401, [&](TMessage& m) { seen.push_back(unsigned(m.WParam)); });
    wnd.SetMessageHandler(0x412, [&](TMessage& m) { m.Result = 7; });
    wnd.SetMessageHandler(0x405, [&](TMessage&) { throw std::runtime_error("boom"); });
    PostMessageTo(&wnd, 0x401, 'b');
    PostMessageTo(&wnd, 0x405);
    PostMessageTo(&wnd, 0x401, 't');
    EXPECT_TRUE(seen.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<unsigned>{'b', 't'}));
    EXPECT_EQ(SendMessageTo(&wnd, 0x412), 7);
    EXPECT_EQ(SendMessageTo(&wnd, 0x999), 0);
}

namespace {

class TCountingClock : public IClock {
public:
    qint64 Now = 0;
    qint64 TickCount() const override { return Now; }
    void Sleep(int ms) override { Now += ms; }
};

} // namespace

// A wait step on the real clock ends with the message that another thread posts (the
// hook's answer, another program's clipboard request) and has handled it: a step that
// slept instead would end with the message still queued. A simulated clock advances by
// the step and handles nothing.
TEST(Messages, AWaitStepHandlesWhatArrivesAndASimulatedClockOnlyAdvances)
{
    TvekMWnd4 wnd;
    std::atomic<int> seen{0};
    wnd.SetMessageHandler(0x401, [&](TMessage&) { ++seen; });

    TCountingClock simulated;
    PostMessageTo(&wnd, 0x401);
    WaitForMessages(simulated, 5);
    EXPECT_EQ(simulated.Now, 5);
    EXPECT_EQ(seen, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(seen, 1);

    TSystemClock real; // counts from 0
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageTo(&wnd, 0x401);
    });
    // Other events may end a step first.
    while (seen == 1 && real.TickCount() < 20000)
        WaitForMessages(real, 5000);
    poster.join();
    EXPECT_EQ(seen, 2);
}
