#pragma once
// Duplicate phrases and same-named folders.
//
// Two phrases are equal when both are ordinary phrases outside the automatic list
// files, their plain, rich and HTML texts are equal exactly, neither holds a picture or
// an OLE document, and their trigger options are the same (descriptions, hotkeys and
// autotexts do not matter). The searches hash those texts, so a folder of 100,000
// phrases is cleaned in one pass instead of comparing every pair.
//
// The two run counters are the window's: DuplicatesDeleted counts deleted phrases,
// AutotextsMerged counts autotext alternatives merged or found present.

#include "app/ItemRunHost.h"

#include <QString>

class TCustomVekData;
class TCustomVekFolder;
class TVekData;
class TVekPhrase;

// The phrases are duplicates of each other in the sense above.
bool EqualPhrases(TVekPhrase* A, TVekPhrase* B);

class TDuplicateRemover {
public:
    explicit TDuplicateRemover(TItemRunHost Host = {}) : fHost(std::move(Host)) {}

    int DuplicatesDeleted = 0;
    int AutotextsMerged = 0;

    // A + the alternatives of B not yet in it; each alternative already present counts
    // one merge, and appending anything counts one more.
    QString MergeAutotextLists(const QString& A, const QString& B);
    // Drops repeated alternatives of Data's autotext (each drop counts one merge).
    void CleanAutotextList(TVekData* Data);

    // Every phrase of Folder absorbs its later equal siblings: their autotexts join its
    // own, they are deleted. Subfolders only with Recurse. Items that may not be moved
    // are neither deleted nor changed.
    void MergeDuplicates(TCustomVekFolder* Folder, bool Recurse);

    // Deletes the phrases of Folder that have an earlier equal phrase in the search
    // folder: Folder itself with InOwnFolderOnly, else Scope (nullptr: the whole
    // library) without descending into Excluded. In a phrase's own folder only the
    // items before it count. With Recursive subfolders are processed too and deleted
    // when nothing is left in them. With CleanLists (or InOwnFolderOnly) the twin that
    // stays takes the deleted phrase's autotext; with CleanLists kept phrases lose
    // repeated alternatives.
    void DeleteDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope,
                          bool Recursive, bool InOwnFolderOnly, bool CleanLists);

    // Folder or a folder below it holds a phrase that DeleteDuplicates (not in its own
    // folder only) would delete; nothing is changed.
    bool HasDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope);

    // Same-named sibling folders inside Folder become one: the first of a name takes
    // the content (and the properties) of the others, then its own subfolders are
    // merged the same way.
    void MergeEqualFolders(TCustomVekFolder* Folder);
    // Target takes Source's properties and, in order, its children.
    static void MoveFolderContent(TCustomVekFolder* Source, TCustomVekFolder* Target);

private:
    class TIndex;
    void DeleteIn(TCustomVekFolder* Folder, TIndex& Index, bool Recursive, bool CleanLists);
    static bool AnyTwinIn(TCustomVekFolder* Folder, TIndex& Index);
    TItemRunHost fHost;
};
