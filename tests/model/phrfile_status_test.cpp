// The status channel of a phrase file: messages from any thread reach the
// owner on the main thread, in order; errors are logged; stopping drops the rest.

#include "model/StatusThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
void DrainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
} // namespace

TEST(StatusThread, MessagesFromWorkersRunOnTheMainThreadInOrder)
{
    std::vector<std::pair<int, qint64>> seen;
    bool allOnMain = true;
    QThread* mainThread = QThread::currentThread();
    TStatusThread st(
        [&](int s, qint64 w, qint64) {
            allOnMain = allOnMain && QThread::currentThread() == mainThread;
            seen.emplace_back(s, w);
        },
        nullptr);

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&st, t] {
            for (int i = 0; i < 50; ++i)
                st.Post(t, i, 0);
        });
    for (auto& w : workers)
        w.join();
    EXPECT_TRUE(seen.empty()); // nothing runs on the posting threads
    DrainEvents();
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_TRUE(allOnMain);
    // Each worker's messages keep their order.
    std::vector<qint64> last(4, -1);
    for (const auto& [s, w] : seen) {
        EXPECT_EQ(w, last[s] + 1);
        last[s] = w;
    }
    EXPECT_EQ(st.S(), seen.back().first);
    EXPECT_EQ(st.W(), seen.back().second);
}

TEST(StatusThread, RefusesOutOfRangeValuesAndLogsHandlerErrors)
{
    std::vector<QString> log;
    int handled = 0;
    TStatusThread st(
        [&](int s, qint64, qint64) {
            ++handled;
            if (s == 13)
                throw std::runtime_error("bad status");
        },
        [&](const QString& m, int type) {
            log.push_back(m);
            EXPECT_EQ(type, 8);
        });
    EXPECT_FALSE(st.Post(-1, 0, 0));
    EXPECT_FALSE(st.Post(1, -5, 0));
    EXPECT_TRUE(st.Post(1, 0, -5)); // a negative lParam is allowed
    EXPECT_TRUE(st.Post(13, 0, 0));
    EXPECT_TRUE(st.Post(2, 0, 0));
    DrainEvents();
    EXPECT_EQ(handled, 3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], QStringLiteral("TStatusThread.Execute: bad status"));
}

TEST(StatusThread, StoppingOrDestroyingDropsPendingMessages)
{
    int handled = 0;
    {
        TStatusThread st([&](int, qint64, qint64) { ++handled; }, nullptr);
        st.Post(1, 0, 0);
        st.Stop();
        EXPECT_FALSE(st.Post(2, 0, 0));
        DrainEvents();
        EXPECT_EQ(handled, 0);
    }
    {
        auto* st = new TStatusThread([&](int, qint64, qint64) { ++handled; }, nullptr);
        st->Post(1, 0, 0);
        delete st; // the queued call dies with its object
    }
    DrainEvents();
    EXPECT_EQ(handled, 0);
}
