// The heap of a thread that makes many lasting blocks: the arena's heap region is opened
// whole and advised once the thread has made enough, and never any other memory.

#include "core/ThreadHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {
struct TBlocks {
    std::vector<char*> Blocks;
    int Prepared = 0;
    bool Intact = true;
};

// Makes Count blocks of Size bytes on the calling thread, following each, and checks that
// every block keeps what was written into it.
void MakeBlocks(TBlocks& Out, int Count, size_t Size)
{
    TThreadHeapGrowth heap;
    for (int i = 0; i < Count; ++i) {
        char* b = static_cast<char*>(std::malloc(Size));
        std::memset(b, char(i), Size);
        heap.Follow(b, qint64(Size));
        Out.Blocks.push_back(b);
    }
    for (int i = 0; i < Count; ++i)
        for (size_t k = 0; k < Size; k += 61)
            Out.Intact = Out.Intact && Out.Blocks[size_t(i)][k] == char(i);
    Out.Prepared = heap.PreparedRegions();
}

void FreeBlocks(TBlocks& Blocks)
{
    for (char* b : Blocks.Blocks)
        std::free(b);
}
}  // namespace

TEST(ThreadHeap, AThreadsArenaIsPreparedOnlyAfterEnoughBlocks)
{
    // A few blocks (below the minimum), then many, on threads of their own; then many on
    // the main thread, whose blocks come from the program's main heap.
    TBlocks few, many, mainHeap;
    std::thread([&] { MakeBlocks(few, 100, 300); }).join();
    std::thread([&] { MakeBlocks(many, 20000, 300); }).join();
    MakeBlocks(mainHeap, 20000, 300);
    EXPECT_EQ(few.Prepared, 0);
#if defined(__GLIBC__) && defined(__linux__)
    EXPECT_EQ(many.Prepared, 1);
#endif
    EXPECT_EQ(mainHeap.Prepared, 0);
    EXPECT_TRUE(few.Intact && many.Intact && mainHeap.Intact);
    // The blocks stay usable and go back from any thread.
    FreeBlocks(few);
    FreeBlocks(many);
    FreeBlocks(mainHeap);
}
