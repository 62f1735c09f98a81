#pragma once
// What the manager's tree and the insert-macro dialogs show about the phrase data: the
// hint that tells why an item cannot be changed, the counts of a folder, and the
// autotexts of the library. Functions of the data model alone; a missing main file
// answers nothing.

#include <QString>
#include <QStringList>

class TCustomVekData;
class TVekMainFile;

// Why Item cannot be changed (read-only, busy, locked by another user, inactive);
// empty when it can, and for no item.
QString GetItemStateText(TCustomVekData* Item);
// The number of phrases and of folders in Folder, one line each; empty for a non-folder.
QString GetFolderCountText(TCustomVekData* Folder);
// AText names several items or a folder, so that inserting it offers a choice
// (IsFolder: a single folder).
bool IsRandomInsertAutotext(TVekMainFile* Main, const QString& AText, bool& IsFolder);
// The autotexts of the library (all of them, or those the macro dialogs offer).
void GetAutotextList(const TVekMainFile* Main, QStringList* List);
void GetAutotextListFiltered(const TVekMainFile* Main, QStringList* List);
