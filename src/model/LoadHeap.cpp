#include "model/LoadHeap.h"

#include "core/SideThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define QUILLET_LOAD_HEAP 1
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
#endif

namespace {
#ifdef QUILLET_LOAD_HEAP
// The allocator's own padding of a heap growth (its documented default).
constexpr size_t kDefaultTopPad = 128 * 1024;
constexpr uintptr_t kHugePage = uintptr_t(2) * 1024 * 1024;
// Free room inside the heap from which a load's blocks would come before its top grows.
constexpr qint64 kFreeRoomForPresent = qint64(4) * 1024 * 1024;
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

// The free room inside the main heap, below its top: where a load's blocks come from before
// the top. (mallinfo2 adds every thread's heap to its free bytes, their tops too, and a
// thread that first took memory while a load's padding was in force has a top of that
// padding, up to 64 MiB, though the main heap has no room. The allocator's report tells
// the heaps apart: its first heap is the main one, and its free bytes include the top.)
// -1 when the report cannot be read.
qint64 MainHeapFreeRoom()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* report = open_memstream(&text, &size);
    if (!report)
        return -1;
    const bool written = malloc_info(0, report) == 0;
    fclose(report);
    qint64 room = -1;
    const char* const heap = written && text ? strstr(text, "<heap nr=\"0\">") : nullptr;
    const char* const end = heap ? strstr(heap, "</heap>") : nullptr;
    if (end) {
        const char* const fast = strstr(heap, "<total type=\"fast\"");
        const char* const rest = strstr(heap, "<total type=\"rest\"");
        unsigned long long fastBytes = 0, restBytes = 0;
        if (fast && rest && fast < end && rest < end &&
            sscanf(fast, "<total type=\"fast\" count=\"%*u\" size=\"%llu\"", &fastBytes) == 1 &&
            sscanf(rest, "<total type=\"rest\" count=\"%*u\" size=\"%llu\"", &restBytes) == 1)
            room = std::max<qint64>(qint64(fastBytes + restBytes) - qint64(mallinfo2().keepcost), 0);
    }
    free(text);
    return room;
}

// The threads' heaps advised for huge pages since the loads' advice was last taken back.
std::mutex AdvisedHeapsLock;
std::vector<std::pair<void*, size_t>>& AdvisedHeaps()
{
    static std::vector<std::pair<void*, size_t>> heaps;
    return heaps;
}

// Takes back the huge-page advice of the main heap's part from the first huge page on.
void MainHeapToSmallPages()
{
    const uintptr_t from = (reinterpret_cast<uintptr_t>(HeapStart()) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(sbrk(0)) + kHugePage - 1) & ~(kHugePage - 1);
    if (HeapStart() && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_NOHUGEPAGE);
}
#endif
} // namespace

void TLoadHeapGrowth::NoteAdvisedHeap(void* Base, size_t Bytes)
{
#ifdef QUILLET_LOAD_HEAP
    std::lock_guard lock(AdvisedHeapsLock);
    AdvisedHeaps().emplace_back(Base, Bytes);
#else
    Q_UNUSED(Base);
    Q_UNUSED(Bytes);
#endif
}

void TLoadHeapGrowth::GiveBackAdvisedHeaps()
{
#ifdef QUILLET_LOAD_HEAP
    // (A load still running keeps its advice: the last one to end takes it back.)
    if (ActiveLoads.load() > 0)
        return;
    std::vector<std::pair<void*, size_t>> heaps;
    {
        std::lock_guard lock(AdvisedHeapsLock);
        heaps.swap(AdvisedHeaps());
    }
    for (const auto& [base, bytes] : heaps)
        madvise(base, bytes, MADV_NOHUGEPAGE);
#endif
}

TLoadHeapGrowth::TLoadHeapGrowth(qint64 ExpectedBytes, bool Started)
{
#ifdef QUILLET_LOAD_HEAP
    if (ExpectedBytes < MinimumBytes)
        return;
    fActive = true;
    fShared = std::make_shared<TShared>();
    TShared& s = *fShared;
    s.Started = Started;
    s.Expected = ExpectedBytes;
    // Grown heap parts beyond what is needed now are only address space: pages become
    // memory when they are touched.
    if (ActiveLoads.fetch_add(1) == 0)
        mallopt(M_TOP_PAD, int(qMin<qint64>(ExpectedBytes, qint64(1) << 30)));
    // The heap's part from here on is advised as it grows.
    s.Huge = ExpectedBytes >= HugePagesFromBytes;
    s.Page = s.Huge ? kHugePage : uintptr_t(4096);
    fAdvisedEnd = HeapStart() ? HeapStart() : static_cast<char*>(sbrk(0));
    Follow();
    s.AdvisedStart = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(sbrk(0)) + s.Page - 1) & ~(s.Page - 1));
    GrowNow();
    // Huge pages are made present from the one the lead reaches on, so that each one is
    // present before the load arrives at its start: making one present takes a few
    // milliseconds where the machine backs fresh memory slowly, in which the load uses
    // about a megabyte.
    s.Ahead = s.Huge ? std::clamp<qint64>(ExpectedBytes / 32, qint64(kHugePage), PresentAhead)
                     : std::min(PresentAhead, ExpectedBytes / 16);
    // Blocks come from the heap's free room first when it has much (a library opened
    // again, after the last one was freed): then the load's use does not advance at the
    // top but through that room, and the pages are made present where it goes there.
    qint64 room = MainHeapFreeRoom();
    if (room < 0) {
        const struct mallinfo2 info = mallinfo2();
        room = qint64(info.fordblks - info.keepcost);
    }
    if (room < kFreeRoomForPresent) {
        StartSideThread([S = fShared] { MakePresent(*S); }).detach();
        fPresenting = true;
    } else if (HeapStart()) {
        StartSideThread([S = fShared] { MakePresentInRoom(*S); }).detach();
        fPresenting = true;
    }
#else
    Q_UNUSED(ExpectedBytes);
    Q_UNUSED(Started);
#endif
}

void TLoadHeapGrowth::Start()
{
    if (!fShared)
        return;
    {
        std::lock_guard lock(fShared->Mutex);
        fShared->Started = true;
    }
    fShared->Wake.notify_all();
}

void TLoadHeapGrowth::WaitForNextLook(TShared& S, std::unique_lock<std::mutex>& Lock)
{
    // Until the load starts nothing moves: the first part stays present, and nothing is
    // looked at (a password may be asked for meanwhile).
    if (!S.Started)
        S.Wake.wait(Lock, [&S] { return S.Stop || S.Started; });
    else
        S.Wake.wait_for(Lock, std::chrono::milliseconds(1), [&S] { return S.Stop; });
}

TLoadHeapGrowth::~TLoadHeapGrowth()
{
#ifdef QUILLET_LOAD_HEAP
    if (fPresenting) {
        // The thread is told to stop and left to end by itself: waiting for it would wait
        // for the step it is in, a fresh huge page of up to a few milliseconds that the
        // load no longer needs. (Making present changes no byte, and a part the heap gave
        // back meanwhile is refused by the system.)
        fShared->Quit.store(true, std::memory_order_relaxed);
        {
            std::lock_guard lock(fShared->Mutex);
            fShared->Stop = true;
        }
        fShared->Wake.notify_all();
        // A touch of small pages in progress ends first (at most a step's few dozen
        // pages): once the padding is back, a block freed at the top may give them back.
        std::lock_guard touching(fShared->Touching);
    }
    if (fActive && ActiveLoads.fetch_sub(1) == 1) {
        // The room the load did not use goes back with the next block freed at the heap's
        // top (a failed load's items too). The free runs that the load's short-lived
        // blocks left inside the heap (its reading buffers, the indexes' tables before
        // they grew) keep their pages: the blocks that come next, as the first search
        // places the abbreviations, take them without a fault of their own. (A read whose
        // folders were built apart gives back all free room after this: see
        // TDetachedFolders::GiveBackFreeMemory.)
        mallopt(M_TOP_PAD, int(kDefaultTopPad));
        // Its blocks are in place: the heap's huge-page advice goes (see GiveBackAdvisedHeaps).
        if (fShared->Huge)
            MainHeapToSmallPages();
    }
#endif
}

void TLoadHeapGrowth::GrowNow()
{
#ifdef QUILLET_LOAD_HEAP
    // The heap grows by the load's padding now, before the load's first block, and the
    // part it grew by is advised at once. Grown in the middle of the load instead, the
    // new part would be touched by the load's next blocks before the next look at the
    // heap could advise it (its first huge page would stay small pages), and a large
    // block that the top could not hold meanwhile would be mapped apart from the heap,
    // one fault per page. Blocks well below the size the allocator maps apart take the
    // top's room until it grows; freed again (the last first), they go back into it.
    constexpr size_t kBlock = 32 * 1024;
    constexpr int kMostBlocks = 64;
    void* blocks[kMostBlocks];
    int taken = 0;
    char* const before = static_cast<char*>(sbrk(0));
    while (taken < kMostBlocks && static_cast<char*>(sbrk(0)) == before) {
        void* const block = std::malloc(kBlock);
        if (!block)
            break;
        blocks[taken++] = block;
    }
    Follow();
    while (taken > 0)
        std::free(blocks[--taken]);
    // Freeing may have given the top's end back: a part that grows again is advised again.
    char* const end = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(sbrk(0)) & ~(fShared->Page - 1));
    if (end < fAdvisedEnd) {
        fAdvisedEnd = end;
        fShared->AdvisedEnd.store(end);
    }
#endif
}

void TLoadHeapGrowth::Follow(qint64 DocumentRead)
{
#ifdef QUILLET_LOAD_HEAP
    if (!fActive)
        return;
    if (DocumentRead >= 0)
        fShared->DocumentRead.store(DocumentRead, std::memory_order_relaxed);
    char* brk = static_cast<char*>(sbrk(0));
    if (brk > fAdvisedEnd)
        Advise(fAdvisedEnd, brk);
#endif
}

void TLoadHeapGrowth::Advise(char* From, char* To)
{
#ifdef QUILLET_LOAD_HEAP
    // Only whole huge pages can be served as such.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(From) + fShared->Page - 1) & ~(fShared->Page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(To) & ~(fShared->Page - 1);
    if (to <= from)
        return;
    // The huge page that reaches beyond the heap's end is advised once the heap has
    // grown past it.
    fAdvisedEnd = reinterpret_cast<char*>(to);
    if (fShared->Huge && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0)
        fAdvised += qint64(to - from);
    fShared->AdvisedEnd.store(fAdvisedEnd);
#else
    Q_UNUSED(From);
    Q_UNUSED(To);
#endif
}

void TLoadHeapGrowth::MakePartPresent(TShared& S, char* From, char* To, bool SmallPages)
{
#ifdef QUILLET_LOAD_HEAP
    // Present without changing a byte: blocks the load takes meanwhile keep their data.
    if (madvise(From, size_t(To - From), MADV_POPULATE_WRITE) != 0)
        return;
    S.Present.fetch_add(qint64(To - From));
    if (!SmallPages)
        return;
    // Small pages are also read once each, which changes no byte either. The part is
    // present and lies below the heap's end; the heap gives back none of it while the load
    // runs (its padding keeps far more than the lead at the top), and the load's end
    // waits for this lock before the padding goes back to its default.
    std::lock_guard lock(S.Touching);
    if (S.Quit.load(std::memory_order_relaxed))
        return;
    for (char* p = From; p < To; p += 4096)
        (void)__atomic_load_n(p, __ATOMIC_RELAXED);
#else
    Q_UNUSED(S);
    Q_UNUSED(From);
    Q_UNUSED(To);
    Q_UNUSED(SmallPages);
#endif
}

void TLoadHeapGrowth::MakePresent(TShared& S)
{
#ifdef QUILLET_LOAD_HEAP
    constexpr uintptr_t kPage = 4096;
    auto down = [](char* P, uintptr_t Unit) {
        return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(P) & ~(Unit - 1));
    };
    // The pages up to here are present (made so here, or by the load). The load starts in
    // the room at the heap's top, whose pages up to the first whole huge page are small
    // ones (the heap had touched some of them before): they are made present too, at
    // once, not one fault each.
    char* present = nullptr;
    char* loadFrom = nullptr; // where the blocks in use ended when the load started
    std::unique_lock lock(S.Mutex);
    while (!S.Stop) {
        const bool started = S.Started;
        lock.unlock();
        // The heap's blocks in use end where its free top begins (the top ends at the break).
        const struct mallinfo2 info = mallinfo2();
        char* const brk = static_cast<char*>(sbrk(0));
        char* const inUse = brk - info.keepcost;
        if (!present)
            present = down(inUse, kPage);
        if (started && !loadFrom)
            loadFrom = inUse;
        char* const advised = S.AdvisedEnd.load();
        char* want = std::min(inUse + S.Ahead, brk);
        // Once an eighth of the document is read, nothing beyond where the load's use will
        // end at its pace so far (and a 16th more): a page made present there would be
        // made for nothing, and the last one, a huge page made present while the load
        // ends, holds up whatever maps or unmaps memory next.
        const qint64 read = S.DocumentRead.load(std::memory_order_relaxed);
        if (loadFrom && inUse > loadFrom && read > 0 && read >= S.Expected / 8) {
            const double end = double(inUse - loadFrom) * double(S.Expected) / double(read) * (17.0 / 16.0);
            if (end < double(want - loadFrom))
                want = std::max(inUse, loadFrom + qint64(end));
        }
        // Within the advised part only whole huge pages, and nothing beyond it yet: a page
        // touched there before the advice would keep its huge page to small ones.
        if (want > S.AdvisedStart)
            want = std::max(S.AdvisedStart, std::min(down(want + (S.Page - 1), S.Page), advised));
        else
            want = down(want, kPage);
        char* const from = std::max(present, down(inUse, kPage));
        if (want > from) {
            // A huge page or 256 KiB of small pages at a time: each call holds the address
            // space's lock while it makes its pages present (a fresh huge page can take
            // milliseconds), and a thread that maps or unmaps memory meanwhile waits for it.
            // A load that ended (or failed) stops the steps that remain.
            char* p = from;
            while (p < want && !S.Quit.load(std::memory_order_relaxed)) {
                const uintptr_t step = S.Huge && p >= S.AdvisedStart ? kHugePage : uintptr_t(256 * 1024);
                char* const next = std::min(want, down(p + step, step));
                MakePartPresent(S, p, next, step != kHugePage);
                p = next;
            }
            present = p;
        }
        lock.lock();
        WaitForNextLook(S, lock);
    }
#endif
}

void TLoadHeapGrowth::MakePresentInRoom(TShared& S)
{
#ifdef QUILLET_LOAD_HEAP
    // The room's pages that the load touches become present one after the other, as the
    // allocator cuts blocks from a free run: where a page became present since the last
    // look and the page after it is not, the load has reached that page, and the next
    // part of the run is made present ahead of it. So the load meets one fault per
    // PresentStep instead of one per page, and nothing far from where it goes is touched.
    constexpr size_t kPage = 4096;
    const size_t kStep = size_t(std::min(PresentStep, std::max<qint64>(S.Ahead, kPage))) / kPage;
    char* const start = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(HeapStart()) & ~(kPage - 1));
    std::vector<unsigned char> before, now;
    bool first = true;
    std::unique_lock lock(S.Mutex);
    while (!S.Stop) {
        lock.unlock();
        char* const end = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kPage - 1));
        const size_t pages = end > start ? size_t(end - start) / kPage : 0;
        now.resize(pages);
        if (pages > 0 && mincore(start, pages * kPage, now.data()) == 0) {
            before.resize(pages, 0);
            for (size_t i = 1; i < pages && !first; ++i) {
                if (!(now[i - 1] & 1) || (before[i - 1] & 1) || (now[i] & 1))
                    continue;
                size_t j = i;
                while (j < pages && j - i < kStep && !(now[j] & 1))
                    ++j;
                // Where the load takes huge pages, the huge page it reached and the next
                // one are made huge pages again (their pages in use are copied into them):
                // the room a freed library left behind came back as small pages. A huge
                // page with nothing present becomes one when it is made present.
                const uintptr_t hugeFrom = reinterpret_cast<uintptr_t>(start + i * kPage) & ~(kHugePage - 1);
                const uintptr_t hugeTo =
                    std::min(hugeFrom + 2 * kHugePage, reinterpret_cast<uintptr_t>(end) & ~(kHugePage - 1));
                if (S.Huge && hugeTo > hugeFrom) {
                    for (uintptr_t h = hugeFrom; h < hugeTo; h += kHugePage) {
                        void* const huge = reinterpret_cast<void*>(h);
                        if (madvise(huge, kHugePage, MADV_HUGEPAGE) == 0 &&
                            (madvise(huge, kHugePage, MADV_COLLAPSE) == 0 ||
                             madvise(huge, kHugePage, MADV_POPULATE_WRITE) == 0))
                            S.Present.fetch_add(qint64(kHugePage));
                    }
                    j = std::min(pages, std::max(j, size_t(reinterpret_cast<char*>(hugeTo) - start) / kPage));
                } else {
                    MakePartPresent(S, start + i * kPage, start + j * kPage, true);
                }
                for (size_t k = i; k < j; ++k)
                    now[k] = 1;
                i = j;
            }
            first = false;
            before.swap(now);
        }
        lock.lock();
        WaitForNextLook(S, lock);
    }
#endif
}
