#include "core/SideThread.h"

#include <atomic>
#include <memory>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

std::thread StartSideThread(std::function<void()> Work)
{
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const bool known = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
    const int here = sched_getcpu();
    // 0 until the caller has placed the thread; 2 when it was placed away and takes the
    // processors it may use back itself, 1 when it was left where the kernel put it.
    auto placed = std::make_shared<std::atomic<int>>(0);
    std::thread thread([Work = std::move(Work), placed, allowed] {
        placed->wait(0, std::memory_order_acquire);
        if (placed->load(std::memory_order_acquire) == 2)
            pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
        Work();
    });
    int state = 1;
    if (known && here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &allowed) && CPU_COUNT(&allowed) > 1) {
        cpu_set_t away = allowed;
        CPU_CLR(here, &away);
        if (pthread_setaffinity_np(thread.native_handle(), sizeof away, &away) == 0)
            state = 2;
    }
    placed->store(state, std::memory_order_release);
    placed->notify_one();
    return thread;
#else
    return std::thread(std::move(Work));
#endif
}
