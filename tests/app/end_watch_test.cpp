#include "app/EndWatch.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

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
