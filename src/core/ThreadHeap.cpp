#include "core/ThreadHeap.h"

#include <cstdio>
#include <cstring>

#if defined(__GLIBC__) && defined(__linux__)
#include <sys/mman.h>
#define QUILLET_THREAD_HEAP 1
#endif

namespace {
#ifdef QUILLET_THREAD_HEAP
// The size and alignment of the allocator's heaps outside its main heap (64-bit).
constexpr std::uintptr_t kRegion = std::uintptr_t(64) * 1024 * 1024;

bool StrictOvercommit()
{
    static const bool strict = [] {
        int mode = 0;
        if (FILE* f = fopen("/proc/sys/vm/overcommit_memory", "re")) {
            if (fscanf(f, "%d", &mode) != 1)
                mode = 0;
            fclose(f);
        }
        return mode == 2;
    }();
    return strict;
}

// True when [Base, Base + kRegion) is exactly one of the allocator's heaps: an anonymous
// private mapping without a name that is open for use from Base on, followed by at
// most the closed rest of the region.
bool IsArenaHeap(std::uintptr_t Base)
{
    FILE* f = fopen("/proc/self/maps", "re");
    if (!f)
        return false;
    std::uintptr_t covered = Base;
    int parts = 0;
    bool shaped = true;
    char line[512];
    while (shaped && fgets(line, sizeof line, f)) {
        unsigned long from = 0, to = 0, offset = 0, inode = 0;
        char perms[8] = {};
        int nameAt = 0;
        if (sscanf(line, "%lx-%lx %7s %lx %*s %lu %n", &from, &to, perms, &offset, &inode, &nameAt) < 5)
            continue;
        if (to <= Base)
            continue;
        if (from >= Base + kRegion)
            break;
        const bool named = nameAt > 0 && line[nameAt] != '\0' && line[nameAt] != '\n';
        const char* wanted = parts == 0 ? "rw-p" : "---p";
        shaped = ++parts <= 2 && from == covered && to <= Base + kRegion && inode == 0 && !named &&
                 std::strcmp(perms, wanted) == 0;
        covered = to;
    }
    fclose(f);
    return shaped && covered == Base + kRegion;
}
#endif
} // namespace

void TThreadHeapGrowth::Follow(const void* Block, qint64 Bytes)
{
#ifdef QUILLET_THREAD_HEAP
    fMade += Bytes;
    if (fMade < MinimumBytes || !Block)
        return;
    const std::uintptr_t region = reinterpret_cast<std::uintptr_t>(Block) & ~(kRegion - 1);
    if (region == fRegion)
        return;
    fRegion = region;
    if (StrictOvercommit() || !IsArenaHeap(region))
        return;
    // The allocator opens the rest of the region itself as it grows; opened now, its
    // untouched pages still take no memory.
    void* base = reinterpret_cast<void*>(region);
    if (mprotect(base, kRegion, PROT_READ | PROT_WRITE) == 0 && madvise(base, kRegion, MADV_HUGEPAGE) == 0)
        ++fPreparedRegions;
#else
    Q_UNUSED(Block);
    Q_UNUSED(Bytes);
#endif
}
