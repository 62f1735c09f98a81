#pragma once
// The heap while a large phrase document is read. A library of many phrases takes its
// memory in one long run from the top of the heap, and every first touch of a fresh
// 4 KiB page is a fault of its own: on a virtual machine these faults cost more than
// building the items on the pages. While a load of a large document runs, the heap
// therefore grows in steps of the memory the document will need, and its new parts
// are advised for transparent huge pages (one fault per 2 MiB). Small documents and
// systems without the GNU allocator are left as they are. (Setting the allocator's
// padding stops its own adjustment of the size from which blocks are mapped apart;
// it keeps the size it had reached.)

#include <QtGlobal>

class TLoadHeapGrowth {
public:
    // Documents below this many inflated bytes load as they always did.
    static constexpr qint64 MinimumBytes = qint64(8) * 1024 * 1024;

    // ExpectedBytes: about the memory the load will take (the document's inflated size).
    explicit TLoadHeapGrowth(qint64 ExpectedBytes);
    ~TLoadHeapGrowth();
    TLoadHeapGrowth(const TLoadHeapGrowth&) = delete;
    TLoadHeapGrowth& operator=(const TLoadHeapGrowth&) = delete;

    // Advises the part the heap grew by since the last call: cheap (no system call)
    // while the heap did not grow. Called as the document's text arrives.
    void Follow();

    bool Active() const { return fActive; }
    // The bytes advised for huge pages so far (for tests and benchmarks).
    qint64 AdvisedBytes() const { return fAdvised; }

private:
    void Advise(char* From, char* To);

    bool fActive = false;
    char* fAdvisedEnd = nullptr;
    qint64 fAdvised = 0;
};
