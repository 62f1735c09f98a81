#pragma once
// Building the top-level folders of a large phrase document on threads of their own.
//
// The document's reader gives each top-level folder's element away whole (see
// TXMLTag::Detach) and goes on after it; a worker reads the element into the folder's
// item with the same handlers. What a handler would do beyond the folder's own items
// (the file's number index, the abbreviation and hotkey registers, the tree, the
// archive's pictures) is not done on the worker: the numbers an item takes are noted,
// and each item's closing element (whose handler registers it) is noted whole. The
// document's thread then takes the notes of each folder in the document's order, as
// an ordered read would have done them, before anything else of the file is read.
// Whatever else a worker's handler would reach abandons the folder's build; the whole
// document is then read again in order (see TCustomVekFile::ReadArchive), so that a
// document a worker cannot read comes out exactly as an ordered read makes it.

#include "core/VekXMLParser.h"
#include "model/VekTypes.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TCustomVekData;
class TCustomVekFile;
class TCustomVekFolder;
class TVekData;

// The build of one folder on a worker.
class TFolderJob {
public:
    // The item takes a number in the file's index (or gives one back).
    void NoteID(TCustomVekFile* File, TCustomVekData* Item, int ID, bool Register);
    // The item takes its key in the file's index of unique keys (or gives it back).
    void NoteUID(TCustomVekFile* File, TCustomVekData* Item, const QString& UID, bool Register);
    // The item's closing element, handled on the document's thread.
    void NoteClose(TCustomVekData* Item, const QString& Name, const QString& Text);
    // The item's element closed: it registers its triggers on the document's thread.
    void NoteClosed(TVekData* Item, const QString& Name);
    // The item changed as shown (its node, a floating toolbar): refreshed there.
    void NoteVisuals(TCustomVekData* Item);
    bool Stopped() const { return fStop.load(std::memory_order_relaxed); }

private:
    friend class TDetachedFolders;
    enum class TKind : std::uint8_t { RegisterID, UnRegisterID, RegisterUID, UnRegisterUID, Close, Closed, Visuals };
    struct TStep {
        TKind Kind;
        int ID;
        TCustomVekData* Item;
        void* Owner;   // the file whose index takes it
        QString Name;
        QString Text;  // or the unique key
    };

    TCustomVekFolder* fFolder = nullptr;
    TXMLDetachedElement fElement;
    qsizetype fChars = 0;
    TDateTime fDate = 0;
    std::vector<TStep> fSteps;
    std::atomic<bool> fStop{false};
    bool fDone = false;    // under the builds' lock
    bool fFailed = false;  // (written by the worker before fDone)
    bool fLeft = false;    // a handler reached beyond the folder
    friend void LeaveFolderJob();
};

// The folder build that runs on this thread; null on any other thread.
TFolderJob* CurrentFolderJob();

// Called where a handler would reach beyond its folder in a way no note stands for: on a
// worker the folder's build is abandoned (the document is then read again in order);
// elsewhere nothing happens.
void LeaveFolderJob();

// A folder build failed: the read ends (no handler takes it for its own failure) and the
// document is read again in order.
class EDetachedFolderFailed : public EXMLParseAbandoned {};

// The folder builds of one document's read.
class TDetachedFolders {
public:
    // Documents of fewer inflated bytes are read in order: the threads and their heaps
    // cost about what they save (a library of some 15,000 phrases).
    static constexpr qint64 MinimumBytes = qint64(16) * 1024 * 1024;
    // The workers a read of a document uses on this machine (0: the document is read
    // in order).
    static int Workers();
    // Sets the workers a read uses (tests and the benchmark; 0: in order); -1 returns to
    // the machine's share.
    static void SetWorkers(int Count);
    // Gives back to the system the free memory of the allocator's heaps, once a read whose
    // folders were built apart has ended: each worker's heap keeps the room its short-lived
    // blocks took (tens of MiB a worker, for as long as the program runs), beside the
    // items it built. (Nothing under an allocator that has no such heaps.)
    static void GiveBackFreeMemory();

    TDetachedFolders();
    ~TDetachedFolders();
    TDetachedFolders(const TDetachedFolders&) = delete;
    TDetachedFolders& operator=(const TDetachedFolders&) = delete;

    // The reader's tag event for a folder of the file: the element is given away (and a
    // spare string handed back).
    void Take(TCustomVekFolder* Folder, TXMLDetachedElement& Element);
    // Waits for every folder given away and takes their notes, in order. Raises
    // EDetachedFolderFailed when a build failed.
    void Settle();
    // Ends every build, takes no note, and gives the folders' counts to their parents
    // (the folders stay, to be cleared).
    void Abandon();
    // Whether any folder was given away.
    bool Used() const { return fUsed; }

private:
    void Work();
    void Build(TFolderJob& Job);
    // Takes the notes of the finished builds at the front; with Wait, of every build.
    void TakeFinished(bool Wait);
    void Replay(TFolderJob& Job);

    const int fWorkers;
    std::mutex fLock;
    std::condition_variable fWork;   // a build is waiting, or the builds end
    std::condition_variable fDoneCv; // a build finished
    std::deque<std::unique_ptr<TFolderJob>> fJobs;  // given away, notes not yet taken
    size_t fNext = 0;       // the first job in fJobs no worker took yet
    size_t fIdle = 0;       // workers waiting for a build
    qsizetype fHeld = 0;    // characters of the elements not yet settled
    bool fEnd = false;
    bool fUsed = false;
    bool fFailed = false;
    std::vector<std::thread> fThreads;
    std::vector<QString> fSpare;  // the texts of finished builds, for the reader to reuse
};
