// The event monitor and the waitfor command: waits fired by keys, typed text,
// windows and the clock, and the waits that fail (text 1873).
#include "cmd_harness.h"

#include "macros/EventMonitor.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(EventMonitorTest, SignalsMatchingWaits)
{
    TEventMonitor m;
    EXPECT_EQ(m.WaitForInput(0, false), 0u);
    EXPECT_EQ(m.WaitForChars(QString(), false), 0u);
    EXPECT_EQ(m.WaitForWnd(QString(), false), 0u);
    const auto f5 = m.WaitForInput(0x74, false);
    const auto ok = m.WaitForChars(QStringLiteral("ok"), false);
    const auto pad = m.WaitForWnd(QStringLiteral(" *Notepad "), false);
    const auto once = m.WaitForChars(QStringLiteral("k"), true);
    EXPECT_EQ(m.Count(), 4);

    m.DoCharsChanged(QStringLiteral("o"));
    EXPECT_FALSE(m.IsSignalled(ok));
    m.DoCharsChanged(QStringLiteral("that is OK"));
    EXPECT_TRUE(m.IsSignalled(ok));
    EXPECT_EQ(m.Count(), 3); // the auto-deleting wait went with its signal
    m.DoInputChanged(0x75);
    EXPECT_FALSE(m.IsSignalled(f5));
    m.DoInputChanged(0x74);
    EXPECT_TRUE(m.IsSignalled(f5));
    m.DoWndChanged(QStringLiteral("notepad"), QStringLiteral("Notepad - x"));
    EXPECT_FALSE(m.IsSignalled(pad));
    m.DoWndChanged(QStringLiteral("x"), QStringLiteral("Untitled - NOTEPAD"));
    EXPECT_TRUE(m.IsSignalled(pad));
    // A signalled wait stays signalled until it is removed.
    m.DoCharsChanged(QStringLiteral("nothing"));
    EXPECT_TRUE(m.IsSignalled(ok));
    EXPECT_TRUE(m.DeleteEvent(ok));
    EXPECT_FALSE(m.DeleteEvent(ok));
    EXPECT_FALSE(m.IsSignalled(once));
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
}

class CmdWaitFor : public CmdOnDesktop {
protected:
    void SetUp() override
    {
        CmdOnDesktop::SetUp();
        RegisterWaitMacroRoutines();
        EventMonitor().Clear();
        // A failed action stops the expansion with its notice.
        H.Interpreter->Host().ErrorNoticeEnabled = [] { return true; };
        H.Interpreter->Host().ShowErrorNotice = [](const QString&) {};
        // Each pause of the command lets virtual time pass and may bring an event.
        H.Interpreter->Host().Wait = [this](int ms) {
            H.Waited << ms;
            H.Now = H.Now.addMSecs(ms);
            Elapsed += ms;
            if (OnWait)
                OnWait(Elapsed);
        };
    }
    // Runs a waitfor; "ok", or the error number.
    QString WaitFor(const QString& arguments)
    {
        Elapsed = 0;
        H.Waited.clear();
        const QString out = H.Expand(QStringLiteral("{#waitfor %1}x").arg(arguments));
        EXPECT_EQ(EventMonitor().Count(), 0) << arguments.toStdString();
        return out == QStringLiteral("x") ? QStringLiteral("ok") : QString::number(GetMacroError());
    }
    qint64 Elapsed = 0;
    std::function<void(qint64)> OnWait;
};

TEST_F(CmdWaitFor, WaitsForKeysTextAndWindows)
{
    struct Case {
        const char* arguments;
        std::function<void()> event; // after 200 ms
        const char* result;
        qint64 elapsed;
    } cases[] = {
        {"-chars ok -timeout 3000", [] { EventMonitor().DoCharsChanged(QStringLiteral("say Ok")); }, "ok", 200},
        {"-chars ok -timeout 3000", [] { EventMonitor().DoCharsChanged(QStringLiteral("o k")); }, "1873", 3000},
        {"-input 116", [] { EventMonitor().DoInputChanged(116); }, "ok", 200},
        {"-window *notepad", [] { EventMonitor().DoWndChanged(QString(), QStringLiteral("a - Notepad")); }, "ok", 200},
        {"-WINDOW mail -timeout 1000", [] { EventMonitor().DoWndChanged(QString(), QStringLiteral("Mail2")); }, "1873", 1000},
        {"-time 500", {}, "ok", 500},
        {"-time 100 -chars x", {}, "ok", 100}, // the leftmost mode counts
        {"-time x", {}, "ok", 0},
        {"-time -5", {}, "1873", 0},
        {"-input 0", {}, "1873", 0},
        {"-input F5", {}, "1873", 0},
        {"-input 65536", {}, "1873", 0},
        {"-input -1", {}, "1873", 0},
        {"-chars", {}, "1873", 0},
        {"-window  ", {}, "1873", 0},
        {"", {}, "1873", 0},
        {"-webpageloaded  -timeout 100", {}, "1873", 0},
    };
    for (const Case& c : cases) {
        OnWait = [&c](qint64 elapsed) {
            if (elapsed == 200 && c.event)
                c.event();
        };
        EXPECT_EQ(WaitFor(QString::fromLatin1(c.arguments)), QString::fromLatin1(c.result)) << c.arguments;
        EXPECT_EQ(Elapsed, c.elapsed) << c.arguments;
    }
}

TEST_F(CmdWaitFor, WaitsUntilAMoment)
{
    // The clock stands at 14:05:09.
    EXPECT_EQ(WaitFor(QStringLiteral("-datetime 14:00")), QStringLiteral("ok"));
    EXPECT_EQ(Elapsed, 0);
    EXPECT_EQ(WaitFor(QStringLiteral("-datetime 14:05:10")), QStringLiteral("ok"));
    EXPECT_EQ(H.Now.time(), QTime(14, 5, 10));
    EXPECT_EQ(WaitFor(QStringLiteral("-datetime nonsense")), QStringLiteral("ok")); // midnight today: passed
    EXPECT_EQ(Elapsed, 0);
}

} // namespace
