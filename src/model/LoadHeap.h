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
// The fresh pages are also made present a few huge pages ahead of the heap's use, by a
// thread of its own: zeroing a page on its first touch then happens beside the load
// instead of inside it. Small pages are touched there too once present: on a virtual
// machine whose host keeps page tables of its own beside the system's, the first access
// to each small page costs a fault in the host even when the page is present (several
// microseconds here, about as much as building the items on it), which the system's
// fault counters never see; a huge page costs one. Nothing beyond a short distance
// ahead of the blocks in use is made present, so the memory the load did not use still
// takes none. A load into the free room of a freed library follows its way through that
// room; where it takes huge pages, the room's parts it reaches are made huge pages again
// (a trimmed room comes back as small pages, each a fault of its own).

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>

class TLoadHeapGrowth {
public:
    // Documents below this many inflated bytes load as they always did.
    static constexpr qint64 MinimumBytes = qint64(1) * 1024 * 1024;
    // Documents from this size on take huge pages. Their items take several MiB (a
    // library of about 5,000 phrases of a paragraph each), beside which the one partly
    // used huge page at the top adds at most 2 MiB at the load's peak, while the faults
    // it saves are a tenth of the opening (about 3 ms of 27 at 10,000 such phrases).
    // Smaller ones keep their items in a few MiB, beside which that page would raise the
    // memory the load takes at its peak by half.
    static constexpr qint64 HugePagesFromBytes = qint64(4) * 1024 * 1024;

    // ExpectedBytes: about the memory the load will take (the document's inflated size).
    // Made before the load starts (Started false: while the entries' keys are derived and
    // the password is checked), the heap grows and its first part is made present at once,
    // and the pages ahead of the load are followed from Start on.
    explicit TLoadHeapGrowth(qint64 ExpectedBytes, bool Started = true);
    ~TLoadHeapGrowth();
    TLoadHeapGrowth(const TLoadHeapGrowth&) = delete;
    TLoadHeapGrowth& operator=(const TLoadHeapGrowth&) = delete;

    // Advises the part the heap grew by since the last call: cheap (no system call)
    // while the heap did not grow. Called as the document's text arrives, with the bytes
    // of it read so far when they are known: near the load's end, no page is made present
    // beyond where the load's use will end at that pace.
    void Follow(qint64 DocumentRead = -1);
    // The load starts: from now on the pages ahead of it are made present as it goes.
    void Start();

    bool Active() const { return fActive; }
    // The bytes advised for huge pages so far (for tests and benchmarks).
    qint64 AdvisedBytes() const { return fAdvised; }
    // The bytes made present ahead of use so far (for tests and benchmarks).
    qint64 PresentBytes() const { return fShared ? fShared->Present.load() : 0; }

    // A heap of a thread that builds a load's items was advised for huge pages (Base,
    // Bytes): its advice is taken back by GiveBackAdvisedHeaps.
    static void NoteAdvisedHeap(void* Base, size_t Bytes);
    // Once the loads have ended, the heaps advised for huge pages (the main heap's part
    // and the threads' heaps) are advised back to small pages. A huge page keeps its whole
    // 2 MiB resident however little of it holds blocks, and the system gathers the small
    // pages of an advised range into huge pages again some seconds later (a range with a
    // single page present is enough), so that the free room a trim gave back would come
    // back as resident memory: left advised, the running program's heaps grow by some 10
    // MiB a 100,000 phrases after the opening. Fully used huge pages stay as they are.
    // The caller then trims the allocator's free room.
    static void GiveBackAdvisedHeaps();

    // How far ahead of the heap's blocks in use pages are made present: at most this,
    // and a sixteenth of the document's size (a 32nd, at least one huge page, where huge
    // pages are taken whole), so that the room made present and not yet used stays small
    // beside what the load keeps.
    static constexpr qint64 PresentAhead = qint64(8) * 1024 * 1024;
    // How much of a free run inside the heap is made present where the load reached it.
    static constexpr qint64 PresentStep = qint64(2) * 1024 * 1024;

private:
    // What the thread that makes pages present shares with the load. The thread may
    // outlive the load by the step it is in (see the destructor): it holds its own share.
    struct TShared {
        std::mutex Mutex;
        std::condition_variable Wake;
        bool Stop = false;
        bool Started = true;
        std::atomic<bool> Quit{false}; // Stop, for the steps of making pages present
        // Held while small pages made present are touched: the load's end waits for it
        // before the heap may shrink (a touch, unlike making present, cannot be refused).
        std::mutex Touching;
        std::atomic<char*> AdvisedEnd{nullptr};
        std::atomic<qint64> Present{0};
        std::atomic<qint64> DocumentRead{-1};
        // Set before the thread starts.
        qint64 Expected = 0;
        bool Huge = false;
        qint64 Ahead = 0;
        uintptr_t Page = 4096; // the unit of advice and of making present
        char* AdvisedStart = nullptr;
    };

    void Advise(char* From, char* To);
    void GrowNow();
    static void MakePresent(TShared& S);
    static void MakePresentInRoom(TShared& S);
    // Makes a part present; a part of small pages is also touched (see above).
    static void MakePartPresent(TShared& S, char* From, char* To, bool SmallPages);
    static void WaitForNextLook(TShared& S, std::unique_lock<std::mutex>& Lock);

    bool fActive = false;
    char* fAdvisedEnd = nullptr;
    qint64 fAdvised = 0;
    std::shared_ptr<TShared> fShared; // while active: the load's settings too
    bool fPresenting = false;
};
