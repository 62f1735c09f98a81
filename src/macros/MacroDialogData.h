#pragma once
// What the insert-macro dialogs need of the phrase library: the registered autotexts
// for their lists and whether an autotext names several items. The program installs
// the main window's helpers; without them the lists stay empty.

#include <QString>
#include <QStringList>
#include <functional>

struct TMacroDialogData {
    // Every distinct registered autotext.
    std::function<QStringList()> AutotextList;
    // The same without the autotexts of items that need a following character.
    std::function<QStringList()> AutotextListFiltered;
    // Several items carry the autotext, or its only item is a folder.
    std::function<bool(const QString&)> IsRandomInsertAutotext;
};

void SetMacroDialogData(TMacroDialogData Data);
QStringList MacroDialogAutotexts(bool Filtered);
bool MacroDialogIsRandomInsert(const QString& Autotext);
