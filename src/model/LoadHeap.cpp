#include "model/LoadHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define QUILLET_LOAD_HEAP 1
#endif

namespace {
#ifdef QUILLET_LOAD_HEAP
// The allocator's own padding of a heap growth (its documented default).
constexpr size_t kDefaultTopPad = 128 * 1024;
constexpr uintptr_t kHugePage = uintptr_t(2) * 1024 * 1024;
// Loads in progress (a load may start another one, as a merge reads a second file).
std::atomic<int> ActiveLoads{0};

char* HeapStart()
{
    static char* start = [] {
        char* s = nullptr;
        if (FILE* f = fopen("/proc/self/maps", "re")) {
            char line[512];
            while (fgets(line, sizeof line, f))
                if (strstr(line, "[heap]")) {
                    s = reinterpret_cast<char*>(strtoull(line, nullptr, 16));
                    break;
                }
            fclose(f);
        }
        return s;
    }();
    return start;
}
#endif
} // namespace

TLoadHeapGrowth::TLoadHeapGrowth(qint64 ExpectedBytes)
{
#ifdef QUILLET_LOAD_HEAP
    if (ExpectedBytes < MinimumBytes)
        return;
    fActive = true;
    // Grown heap parts beyond what is needed now are only address space: pages become
    // memory when they are touched.
    if (ActiveLoads.fetch_add(1) == 0)
        mallopt(M_TOP_PAD, int(qMin<qint64>(ExpectedBytes, qint64(1) << 30)));
    // The heap's part from here on is advised as it grows.
    fAdvisedEnd = HeapStart() ? HeapStart() : static_cast<char*>(sbrk(0));
    Follow();
#else
    Q_UNUSED(ExpectedBytes);
#endif
}

TLoadHeapGrowth::~TLoadHeapGrowth()
{
#ifdef QUILLET_LOAD_HEAP
    if (fActive && ActiveLoads.fetch_sub(1) == 1) {
        // The room the load did not use was never touched and takes no memory; it goes
        // back with the next block freed at the heap's top (a failed load's items too).
        mallopt(M_TOP_PAD, int(kDefaultTopPad));
    }
#endif
}

void TLoadHeapGrowth::Follow()
{
#ifdef QUILLET_LOAD_HEAP
    if (!fActive)
        return;
    char* brk = static_cast<char*>(sbrk(0));
    if (brk > fAdvisedEnd)
        Advise(fAdvisedEnd, brk);
#endif
}

void TLoadHeapGrowth::Advise(char* From, char* To)
{
#ifdef QUILLET_LOAD_HEAP
    // Only whole huge pages can be served as such.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(From) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(To) & ~(kHugePage - 1);
    if (to <= from)
        return;
    // The huge page that reaches beyond the heap's end is advised once the heap has
    // grown past it.
    fAdvisedEnd = reinterpret_cast<char*>(to);
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0)
        fAdvised += qint64(to - from);
#else
    Q_UNUSED(From);
    Q_UNUSED(To);
#endif
}
