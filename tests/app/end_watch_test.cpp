#include "app/EndWatch.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The reports of a watch, taken from its thread.
struct TTold {
    std::mutex Lock;
    QStringList Lines;
    void Add(const QString& Text)
    {
        const std::lock_guard lock(Lock);
        Lines << Text;
    }
    QStringList Get()
    {
        const std::lock_guard lock(Lock);
        return Lines;
    }
    // Waits (at most ten seconds) until Count reports came.
    bool WaitFor(int Count)
    {
        for (int i = 0; i < 1000; ++i) {
            if (Get().size() >= Count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

} // namespace

// A main thread that makes no progress is told once per stall, with where it was last
// seen; when it goes on, that is told too, and a later stall is told again.
TEST(EndWatch, EachStallIsToldOnceWithWhereTheThreadWasLastSeen)
{
    TTold told;
    {
        TEndWatch watch(50ms, [&told](const QString& Text) { told.Add(Text); },
                        QStringLiteral("while phrase files load"));
        ASSERT_TRUE(told.WaitFor(1));
        EXPECT_EQ(told.Get().value(0), QStringLiteral("The main thread has made no progress for 50 ms since it was "
                                                      "last seen while phrase files load: the end waits for it"));
        // The same stall is not told again.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(told.Get().size(), 1) << told.Get().join(u'\n').toStdString();

        watch.Beat(QStringLiteral("in a nested event loop"));
        ASSERT_GE(told.Get().size(), 2);
        EXPECT_TRUE(told.Get().value(1).startsWith(QStringLiteral("The main thread goes on after ")));
        EXPECT_TRUE(told.Get().value(1).endsWith(QStringLiteral("ms without progress, now in a nested event loop")));
        ASSERT_TRUE(told.WaitFor(3));
        EXPECT_TRUE(told.Get().value(2).contains(QStringLiteral("last seen in a nested event loop")));
    }
    // The watch's thread is gone with it: nothing more is told.
    const qsizetype after = told.Get().size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(told.Get().size(), after);
}

// A thread that beats within the limit is never told about.
TEST(EndWatch, AThreadThatMakesProgressIsNotToldAbout)
{
    TTold told;
    {
        TEndWatch watch(5s, [&told](const QString& Text) { told.Add(Text); }, QStringLiteral("while idle"));
        for (int i = 0; i < 20; ++i) {
            watch.Beat(QStringLiteral("while idle"));
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_TRUE(told.Get().isEmpty()) << told.Get().join(u'\n').toStdString();
}

namespace {

// A connected pair of sockets: the program's end and the server's, which hangs up.
struct TConnection {
    int Fds[2] = {-1, -1};
    TConnection() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Fds), 0); }
    ~TConnection() { HangUp(); ::close(Fds[0]); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    int Ours() const { return Fds[0]; }
    void HangUp()
    {
        if (Fds[1] >= 0)
            ::close(std::exchange(Fds[1], -1));
    }
};

// Waits (at most ten seconds) until Flag is set.
bool WaitFor(const std::atomic<bool>& Flag)
{
    for (int i = 0; i < 1000 && !Flag.load(); ++i)
        std::this_thread::sleep_for(10ms);
    return Flag.load();
}

} // namespace

// The server hangs up and nobody ends the program within the grace: the watch acts
// once, after the grace; data on the connection before is no hang-up.
TEST(DisplayWatch, AHangUpThatTheProgramDoesNotEndIsActedOnAfterTheGrace)
{
    TConnection connection;
    std::atomic<bool> acted{false};
    std::atomic<int> times{0};
    std::chrono::steady_clock::time_point hungUp;
    std::chrono::steady_clock::time_point actedAt;
    TDisplayWatch watch(connection.Ours(), 200ms, [&] {
        actedAt = std::chrono::steady_clock::now();
        ++times;
        acted = true;
    });
    ASSERT_EQ(::write(connection.Fds[1], "event", 5), 5);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(acted.load());
    hungUp = std::chrono::steady_clock::now();
    connection.HangUp();
    ASSERT_TRUE(WaitFor(acted));
    EXPECT_GE(actedAt - hungUp, 200ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(times.load(), 1);
}

// The program's own end comes within the grace (the watch is stopped), before or after
// the hang-up: the watch never acts.
TEST(DisplayWatch, AWatchStoppedWithinTheGraceNeverActs)
{
    for (const bool hangUpFirst : {false, true}) {
        SCOPED_TRACE(hangUpFirst ? "after the hang-up" : "while the display lives");
        TConnection connection;
        std::atomic<bool> acted{false};
        {
            TDisplayWatch watch(connection.Ours(), 10s, [&] { acted = true; });
            if (hangUpFirst)
                connection.HangUp();
            std::this_thread::sleep_for(100ms);
        }
        // The watch's thread is gone with it.
        EXPECT_FALSE(acted.load());
    }
}
