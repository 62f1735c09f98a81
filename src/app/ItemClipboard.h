#pragma once
// Cut, copy and paste of tree items through the desktop's clipboard: the items travel
// as an item archive under the program's private format, so that another instance of
// the program pastes them too. A cut only marks its items; they are deleted once a
// paste of them has succeeded.

#include "app/ItemDialogs.h"
#include "app/ItemRunHost.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

class TCustomVekData;
class TCustomVekFile;
class TCustomVekFolder;
class TVekMainFile;

class TItemClipboard {
public:
    TItemClipboard();
    ~TItemClipboard();
    TItemClipboard(const TItemClipboard&) = delete;
    TItemClipboard& operator=(const TItemClipboard&) = delete;

    // Puts Items on the clipboard; False (with the reason logged) when the archive could
    // not be built or the desktop refused it. Copy clears the marks of an earlier cut.
    // A cut's items stay until they are pasted: here, or in another instance of the
    // program, which tells this one through the clipboard once its paste succeeded.
    bool Copy(const QList<TCustomVekData*>& Items, const TItemRunHost& Host = {});
    bool Cut(const QList<TCustomVekData*>& Items, const TItemRunHost& Host = {});
    void ClearCut() { fCut.clear(); }
    bool IsCutting() const { return !fCut.isEmpty(); }
    // The item is marked by the last cut.
    bool IsCut(TCustomVekData* Item) const;

    // The clipboard holds copied items.
    static bool HoldsItems();

    // Pastes into Selected (a folder: at its end) or after it. The new items, in order;
    // empty when nothing came (the reason shown through Dialogs).
    QList<TCustomVekData*> Paste(TCustomVekData* Selected, IItemDialogs& Dialogs, const TItemRunHost& Host = {});

    // Runs after another program pasted the items of a cut of this one (they are gone then).
    std::function<void()> OnCutPastedElsewhere;

private:
    bool put(const QList<TCustomVekData*>& Items, const TItemRunHost& Host, bool Cut);
    // Deletes the cut's originals that still exist, except one that holds PasteTarget.
    void deleteCutItems(TCustomVekFolder* PasteTarget);
    void cutPastedElsewhere(const QByteArray& Token);

    // Cut items by their file and item number: an item deleted meanwhile is not found.
    QList<QPair<TCustomVekFile*, int>> fCut;
    TVekMainFile* fCutMain = nullptr;
    // Names the last cut on the clipboard, so that a paste knows it from another program's.
    QByteArray fCutToken;
    // Read by notices that may come after this object is gone.
    std::shared_ptr<TItemClipboard*> fSelf;
};
