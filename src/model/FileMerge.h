#pragma once
// Concurrent edits of one stored phrase file. Before a save overwrites the stored file,
// the file reads the stored version into a temporary file object and merges the other
// user's changes into its own tree, item by item (matched by item number), after
// asking the user once what to do. The read-merge-write step runs under a lock beside
// the stored file (TStoredFileLock), so that two programs never interleave it.

#include "model/VekTypes.h"

#include <QString>
#include <cstdint>
#include <functional>

class TCustomVekFile;
class TCustomVekData;

// The kind of one difference.
enum TMergeState : std::uint8_t {
    msIdClash = 0,   // both versions use the number for two different items
    msAdd = 1,       // only in the other version, new there
    msModified = 2,  // same item, the other version is newer
    msRemoved = 3,   // missing in the other version and not changed here
    msKeepOwn = 4,   // the own item is newer, or was changed here after the other deleted it
};

// The user's choice for one merge.
enum TMergeAction : std::int8_t {
    maAsk = -1,
    maMerge = 0,
    maKeepOwn = 1,    // overwrite the other user's changes
    maTakeOther = 2,  // drop the own changes
};

// One difference: the own item's number (−1 for none) and the other version's item.
struct TMergeChange {
    TMergeState State = msKeepOwn;
    TMergeAction Action = maMerge;
    int OwnData = -1;
    TCustomVekData* SecondData = nullptr;
};

// What a merge did (the answer of TCustomVekFile::MergeChanges).
enum TMergeResult : int {
    mgNothing = 0,        // no other version, or unchanged since it was read
    mgMerged = 1,         // the other changes are in the tree now
    mgKeptOwn = 2,        // the user keeps the own version: the save overwrites
    mgTookOther = 3,      // the tree was reloaded from the stored file
    mgStoredDamaged = 4,    // the stored file cannot be read: it must not be overwritten
    mgStoredProtected = 5,  // its new password was not given: it must not be overwritten
};

// The main window's answers to a merge, installed at start-up.
struct TMergeCallbacks {
    // Which action to take; Other is the stored version (its last editor, location).
    std::function<TMergeAction(TCustomVekFile* File, TCustomVekFile* Other)> AskMergeAction;
    // Told about each difference before it is recorded.
    std::function<int(TCustomVekFile* File, TCustomVekData* Own, TMergeState State, TCustomVekData* Other)>
        MergeChange;
    // After records were applied: the window shows its selected item again.
    std::function<void()> RefreshShownItem;
};
TMergeCallbacks& MergeCallbacks();

// The action remembered for the rest of the run (maAsk until the user ticks "remember").
TMergeAction& RememberedMergeAction();

// An exclusive lock on the hidden lock file beside a stored phrase file ("." + name +
// ".lock"). It is an flock, so the kernel releases it when its holder dies: a crashed
// program never blocks the others.
class TStoredFileLock {
public:
    TStoredFileLock() = default;
    ~TStoredFileLock() { Release(); }
    TStoredFileLock(const TStoredFileLock&) = delete;
    TStoredFileLock& operator=(const TStoredFileLock&) = delete;
    // Waits up to TimeoutMs for the lock; False (with the reason) when it is not got.
    bool Acquire(const QString& StoredFile, int TimeoutMs, QString* Why = nullptr);
    void Release();
    bool Held() const { return fFd >= 0; }
    static QString LockPathOf(const QString& StoredFile);
    // In a child forked while this process held locks (the saving step at the end
    // without a display): the locks the parent's interrupted saves hold are let go, so
    // that the child's own saves of those files are not kept waiting by them.
    static void ReleaseInherited();

private:
    int fFd = -1;
};

// How long a save waits for another program's save of the same file (15 s).
int& StoredFileLockTimeoutMs();

// A stamp of the stored file that changes with every replacement (inode, time to the
// nanosecond, size); empty when the file is missing.
QString StoredFileStamp(const QString& Path);
