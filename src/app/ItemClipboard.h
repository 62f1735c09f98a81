#pragma once
// Cut, copy and paste of tree items through the desktop's clipboard: the items travel
// as an item archive under the program's private format, so that another instance of
// the program pastes them too. A cut only marks its items; they are deleted once a
// paste of them has succeeded.

#include "app/ItemDialogs.h"
#include "app/ItemRunHost.h"

#include <QList>
#include <QPair>

class TCustomVekData;
class TCustomVekFile;

class TItemClipboard {
public:
    // Puts Items on the clipboard; False (with the reason logged) when the archive could
    // not be built or the desktop refused it. Copy clears the marks of an earlier cut.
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

private:
    // Cut items by their file and item number: an item deleted meanwhile is not found.
    QList<QPair<TCustomVekFile*, int>> fCut;
};
