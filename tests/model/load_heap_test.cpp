// The heap while a large document loads: it grows in one step of the expected size,
// that step is advised for huge pages, and once the load ended and its memory was
// freed, the program gives the address space back as it did before.

#include "model/LoadHeap.h"

#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <malloc.h>
#include <sys/mman.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

constexpr size_t kBlock = 200;

// The byte a block is filled with: its own, from its address.
int BlockByte(const char* Block) { return int((reinterpret_cast<uintptr_t>(Block) >> 4) & 0xff); }

// Many small blocks, as the items of a library take them, each filled with its own byte.
std::vector<std::unique_ptr<char[]>> TakeSmallBlocks(qint64 Bytes)
{
    std::vector<std::unique_ptr<char[]>> blocks;
    for (qint64 taken = 0; taken < Bytes; taken += qint64(kBlock)) {
        blocks.emplace_back(new char[kBlock]);
        std::memset(blocks.back().get(), BlockByte(blocks.back().get()), kBlock);
    }
    return blocks;
}

// Whether every block still holds the bytes TakeSmallBlocks wrote.
bool BlocksKeptTheirBytes(const std::vector<std::unique_ptr<char[]>>& Blocks)
{
    for (const auto& b : Blocks)
        for (size_t k = 0; k < kBlock; ++k)
            if (b[k] != char(BlockByte(b.get())))
                return false;
    return true;
}

char* Break() { return static_cast<char*>(sbrk(0)); }

// Whether this kernel serves huge pages to regions that ask for them.
bool HugePagesOnRequest()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) && !f.readAll().contains("[never]");
}

// Whether this kernel makes pages present on request without writing them.
bool PresentOnRequest()
{
    void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    const bool ok = madvise(p, 4096, 23 /* MADV_POPULATE_WRITE */) == 0;
    munmap(p, 4096);
    return ok;
}

// Why a load here would not take its pages at the heap's top, made present ahead of it:
// empty when it would. (The cases that ask run as suites of their own, so that each runs
// in a process of its own: a load into a heap with free room inside goes through that
// room instead, see ALoadInFreeRoom.)
const char* WhyNoLoadAtTheTop()
{
    if (!HugePagesOnRequest() || !PresentOnRequest())
        return "this kernel makes no pages present on request";
    const struct mallinfo2 info = mallinfo2();
    if (info.fordblks - info.keepcost >= size_t(4 * kMiB))
        return "the heap has free room inside, which a load goes through instead";
    return "";
}

} // namespace

TEST(LoadHeap, LargeLoadGrowsTheHeapInOneAdvisedStepAndGivesItBackAfterwards)
{
    // (Asked first: what the question leaves on the heap stays below the load.)
    const bool huge = HugePagesOnRequest();
    char* const before = Break();
    qint64 grownWhileLoading = 0;
    // The load's items outlive it; here they are freed once it ended, as the items of
    // a load that failed are.
    std::vector<std::unique_ptr<char[]>> blocks;
    {
        TLoadHeapGrowth heap(64 * kMiB);
        ASSERT_TRUE(heap.Active());
        const qint64 grownAtStart = Break() - before;
        blocks = TakeSmallBlocks(8 * kMiB);
        grownWhileLoading = Break() - before;
        if (grownWhileLoading <= 0)
            GTEST_SKIP() << "this allocator does not take its memory from the program break";
        heap.Follow();
        // One growth (by the expected size, less the free room the heap had) covers far
        // more than was taken, and its whole huge pages are advised. It came when the load
        // began, before its first block: no block lands on a part not advised yet.
        EXPECT_GE(grownAtStart, 63 * kMiB);
        EXPECT_EQ(grownWhileLoading, grownAtStart);
        if (huge) {
            EXPECT_GE(heap.AdvisedBytes(), 56 * kMiB);
        }
        // Pages ahead of the blocks in use become present, but only a short way ahead:
        // the room the load does not use takes no memory.
        if (huge && PresentOnRequest()) {
            for (int i = 0; i < 2000 && heap.PresentBytes() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_GT(heap.PresentBytes(), 0);
        }
        EXPECT_LE(heap.PresentBytes(), 9 * kMiB + TLoadHeapGrowth::PresentAhead + 2 * kMiB);
    }
    // Once they are freed, the room beyond them is not kept.
    std::vector<std::unique_ptr<char[]>>().swap(blocks);
    EXPECT_LT(Break() - before, 4 * kMiB);

    // After the load, small allocations grow the heap in small steps again.
    char* const after = Break();
    blocks = TakeSmallBlocks(kMiB);
    EXPECT_LT(Break() - after, 8 * kMiB);
}

TEST(LoadHeap, SmallDocumentsLeaveTheHeapAlone)
{
    for (const qint64 size : {qint64(0), qint64(-1), TLoadHeapGrowth::MinimumBytes - 1}) {
        TLoadHeapGrowth heap(size);
        EXPECT_FALSE(heap.Active()) << size;
        heap.Follow();
        EXPECT_EQ(heap.AdvisedBytes(), 0) << size;
    }
}

// A load whose blocks come from free room inside the heap (a library opened again after
// the last one was freed and its memory given back): the room's pages become present
// ahead of where the load goes in it, and not much more than the load takes.
TEST(LoadHeap, ALoadInFreeRoomFindsItsPagesPresentWhereItGoes)
{
    if (!HugePagesOnRequest() || !PresentOnRequest())
        GTEST_SKIP() << "this kernel makes no pages present on request";
    char* const before = Break();
    auto room = TakeSmallBlocks(48 * kMiB);
    if (Break() - before < 32 * kMiB)
        GTEST_SKIP() << "this allocator does not take its memory from the program break";
    // A block above the room keeps it inside the heap once it is freed, and a few blocks
    // inside it stay, as a library's long-lived blocks stay among its freed items.
    auto pin = TakeSmallBlocks(4096);
    for (size_t i = 0; i < room.size(); i += 64)
        pin.push_back(std::move(room[i]));
    std::vector<std::unique_ptr<char[]>>().swap(room);
    malloc_trim(0);
    {
        TLoadHeapGrowth heap(64 * kMiB);
        ASSERT_TRUE(heap.Active());
        // Taken in steps, as a load takes its blocks while it reads.
        std::vector<std::vector<std::unique_ptr<char[]>>> taken;
        for (int step = 0; step < 32 && heap.PresentBytes() == 0; ++step) {
            taken.push_back(TakeSmallBlocks(kMiB / 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_GT(heap.PresentBytes(), 0);
        EXPECT_LE(heap.PresentBytes(), qint64(taken.size()) * kMiB / 2 + 4 * TLoadHeapGrowth::PresentStep);
        // Making the room present (or huge pages again) changed no byte of a block in it.
        for (const auto& step : taken)
            EXPECT_TRUE(BlocksKeptTheirBytes(step));
        EXPECT_TRUE(BlocksKeptTheirBytes(pin));
    }
}

// Made while the entries' keys are derived and the password is checked, before the load
// starts: the heap's first part is made present at once, and nothing more until the load
// starts (a password dialog's blocks meanwhile move nothing); from then on the pages ahead
// of the blocks are made present as before.
TEST(LoadHeapBeforeTheLoad, OnlyItsFirstPartIsMadePresentUntilTheLoadStarts)
{
    if (const char* why = WhyNoLoadAtTheTop(); *why)
        GTEST_SKIP() << why;
    char* const before = Break();
    std::vector<std::unique_ptr<char[]>> meanwhile, loaded;
    {
        TLoadHeapGrowth heap(64 * kMiB, false);
        ASSERT_TRUE(heap.Active());
        if (Break() <= before)
            GTEST_SKIP() << "this allocator does not take its memory from the program break";
        auto waitFor = [&](auto Done) {
            for (int i = 0; i < 2000 && !Done(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        // The first part is made present a step at a time: it is whole once it stops growing.
        waitFor([&] { return heap.PresentBytes() > 0; });
        qint64 first = 0;
        waitFor([&] {
            const qint64 seen = std::exchange(first, heap.PresentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return seen == first && heap.PresentBytes() == first;
        });
        EXPECT_GT(first, 0);
        EXPECT_LE(first, TLoadHeapGrowth::PresentAhead + 4 * kMiB);
        meanwhile = TakeSmallBlocks(8 * kMiB);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(heap.PresentBytes(), first);
        heap.Start();
        loaded = TakeSmallBlocks(2 * kMiB);
        waitFor([&] { return heap.PresentBytes() > first; });
        EXPECT_GT(heap.PresentBytes(), first);
        EXPECT_TRUE(BlocksKeptTheirBytes(meanwhile));
        EXPECT_TRUE(BlocksKeptTheirBytes(loaded));
    }
}

// A thread that first took memory while a load ran (as the reading of the password entry
// does) keeps a heap of its own whose top is the load's padding. The next load still finds
// no free room inside the program's own heap, and makes the pages ahead of it present from
// its start, before it has taken a block.
TEST(LoadHeapAfterAHelperThread, AThreadsOwnRoomIsNotTakenForTheProgramsHeap)
{
    if (!PresentOnRequest())
        GTEST_SKIP() << "this kernel makes no pages present on request";
    {
        TLoadHeapGrowth first(64 * kMiB);
        ASSERT_TRUE(first.Active());
        std::thread helper([] {
            std::vector<std::unique_ptr<char[]>> blocks = TakeSmallBlocks(64 * 1024);
            blocks.emplace_back(new char[100 * 1024]);
        });
        helper.join();
    }
    const struct mallinfo2 info = mallinfo2();
    if (info.fordblks - info.keepcost < size_t(4 * kMiB))
        GTEST_SKIP() << "this allocator keeps no room for the thread's heap";
    TLoadHeapGrowth second(64 * kMiB);
    ASSERT_TRUE(second.Active());
    for (int i = 0; i < 2000 && second.PresentBytes() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(second.PresentBytes(), 0);
}

// Near a load's end no page is made present beyond where its use will end: here the whole
// document has been read, so the blocks taken from now on are the load's last, and the
// lead ahead of them (8 MiB for a document of 256 MiB) is not made present.
TEST(LoadHeapNearItsEnd, NothingIsMadePresentBeyondWhereTheLoadWillEnd)
{
    if (const char* why = WhyNoLoadAtTheTop(); *why)
        GTEST_SKIP() << why;
    char* const before = Break();
    std::vector<std::unique_ptr<char[]>> loaded;
    {
        constexpr qint64 kDocument = 256 * kMiB;
        TLoadHeapGrowth heap(kDocument);
        ASSERT_TRUE(heap.Active());
        if (Break() <= before)
            GTEST_SKIP() << "this allocator does not take its memory from the program break";
        heap.Follow(kDocument);
        loaded = TakeSmallBlocks(16 * kMiB);
        heap.Follow(kDocument);
        // The thread looks every millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char* const inUse = Break() - mallinfo2().keepcost;
        // Beyond the huge page that the blocks in use end in and the next one.
        char* const from = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(inUse) + 4 * kMiB) & ~uintptr_t(4095));
        std::vector<unsigned char> pages(size_t(4 * kMiB / 4096));
        ASSERT_LE(from + 4 * kMiB, Break());
        ASSERT_EQ(mincore(from, size_t(4 * kMiB), pages.data()), 0);
        EXPECT_EQ(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }), 0);
        EXPECT_TRUE(BlocksKeptTheirBytes(loaded));
    }
}
