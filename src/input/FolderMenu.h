#pragma once
// Folders as popup menus: the entries of a folder's subtree for the tray menu, the
// popups of folders and the floating toolbars. Each entry's Data is its item.

#include "input/ExPopupMenu.h"

#include <QString>
#include <functional>

class TCustomVekData;
class TCustomVekFolder;

// What a click on an entry does; set by the owner of the popup.
struct TFolderMenuEvents {
    // An item's entry was executed.
    std::function<void(TExPopupMenu* Popup, TCustomVekData* Item)> OnItemClick;
    // The new-phrase entry of a folder's level was executed.
    std::function<void(TExPopupMenu* Popup, TCustomVekFolder* Folder)> OnInsertMenuClick;
};

// Grey text of an inactive folder (the desktop's grey-text colour).
constexpr TColor clGrayText = clSystemColor | 17;

// The entry of Item: nullptr for a folder that is not shown in popups.
TExMenuItem* GenMenuItem(TCustomVekData* Item, const TFolderMenuEvents& Events);
// Fills Entry's captions and colours from Item; for a folder also its new-phrase entry.
void UpdatePopupItem(TExMenuItem* Entry, TCustomVekData* Item, const TFolderMenuEvents& Events);
// Fills ParentMenu with Folder's subtree as used in the application AppExe with the
// window title WndTitle (empty: any application); doCreateNew offers the new-phrase
// entries.
void NewFolderMenu(TCustomVekFolder* Folder, TExMenuItem* ParentMenu, const QString& AppExe,
                   const QString& WndTitle, bool doCreateNew, const TFolderMenuEvents& Events);
// Adds (Show) or removes the new-phrase static entry of a folder's entry.
void SetNewPhraseEntry(TExMenuItem* Entry, TCustomVekFolder* Folder, bool Show, const TFolderMenuEvents& Events);
// The text the extended quick search looks in for an entry: a phrase's plain text, a
// variable's value, nothing for other entries.
void EntrySearchText(TExPopupMenu* Popup, TExMenuItem* Entry, QString& Text);

