// A side thread runs its work with every processor the program may use: placed away from
// its caller's processor at its start, it takes the others back before the work begins.

#include "core/SideThread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

TEST(SideThread, ItsWorkRunsWithEveryProcessorTheProgramMayUse)
{
    cpu_set_t program;
    ASSERT_EQ(sched_getaffinity(0, sizeof program, &program), 0);
    // All the processors the program has, and a program kept to one of them (as taskset
    // keeps it), where the thread cannot start elsewhere.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &program)) {
            CPU_SET(c, &one);
            break;
        }
    for (const cpu_set_t* allowed : {&program, &one}) {
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof *allowed, allowed), 0);
        cpu_set_t seen;
        CPU_ZERO(&seen);
        bool ran = false;
        std::thread side = StartSideThread([&] {
            sched_getaffinity(0, sizeof seen, &seen);
            ran = true;
        });
        side.join();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(CPU_EQUAL(&seen, allowed)) << CPU_COUNT(&seen) << " of " << CPU_COUNT(allowed);
    }
    pthread_setaffinity_np(pthread_self(), sizeof program, &program);
}
