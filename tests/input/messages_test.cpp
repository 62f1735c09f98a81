#include "input/MainWnd.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>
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
