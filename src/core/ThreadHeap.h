#pragma once
// The heap of a thread that makes many lasting blocks, such as the texts of a large
// document's items made on a reading thread. Such a thread allocates from an arena of its
// own, whose heaps the GNU allocator reserves as regions of 64 MiB and opens for use a
// few pages at a time: every first touch of a page is then a fault of its own (on a
// virtual machine these faults cost more than making the texts), and every opening a
// system call. Once the thread has made a good deal of memory, each heap region its
// blocks come from is opened whole (which takes no memory until it is touched) and
// advised for transparent huge pages: one fault per 2 MiB. Regions of any other shape
// (the program's main heap among them), systems without the GNU allocator and strict
// overcommit accounting are left as they are.

#include <QtGlobal>

#include <cstdint>

class TThreadHeapGrowth {
public:
    // Blocks made before this many bytes are left as the allocator placed them.
    static constexpr qint64 MinimumBytes = qint64(2) * 1024 * 1024;

    // Block: a block just made on this thread, of Bytes bytes. Cheap while the block lies
    // in a region already seen.
    void Follow(const void* Block, qint64 Bytes);

    // The heap regions opened and advised so far (for tests and benchmarks).
    int PreparedRegions() const { return fPreparedRegions; }

private:
    qint64 fMade = 0;
    std::uintptr_t fRegion = 0;  // the region of the last block seen
    int fPreparedRegions = 0;
};
