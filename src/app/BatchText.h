#pragma once
// Batch text operations of the phrase manager: one text field of many items at once
// (case, blanks, deleting and inserting characters, generating a field from another),
// deleting phrases by the length of a field, removing the formatting of phrases and the
// texts a folder adds around its phrases. Fields: 0 description, 1 the plain text of a
// phrase (only phrases shown plain), 2 the autotext, changed alternative by alternative.
//
// Every command asks its own input first, then whether subfolders are included, and
// walks the selection in order behind the wait window; the wait window's Cancel stops
// it after the current item. Items the user may not change are left alone.

#include "app/ItemDialogs.h"
#include "app/ItemRunHost.h"

#include <QList>
#include <QString>
#include <functional>

class TCustomVekData;
class TVekData;

// The field text of Item (empty for a field the item does not have).
QString BatchFieldText(TCustomVekData* Item, int Field);
// Deletes the first (Position 1) or last (Position -1) N characters; a text shorter
// than N loses all of it from the front and nothing from the back.
QString DeleteTextChars(const QString& Text, int Position, int N);

class TBatchText {
public:
    TBatchText(IItemDialogs& Dialogs, TItemRunHost Host = {}) : fDialogs(Dialogs), fHost(std::move(Host)) {}

    // Saving the shown frame before, and loading it again after a command that edits
    // the item on show.
    std::function<void()> SaveFrame;
    std::function<void()> LoadFrame;

    void ChangeCase(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field, bool Upper,
                    bool FirstOnly);
    // TrimMode 1 leading blanks, 2 trailing blanks.
    void Trim(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field, int TrimMode);
    // Position 0 empties the field, 1 deletes the first N characters, -1 the last N.
    void DeleteText(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field, int Position);
    // Position 1 inserts before the text, -1 appends.
    void InsertText(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field, int Position);
    void Generate(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field);
    // Phrases whose field is shorter than an asked minimum, below Selected.
    void DeletePhraseLengthMin(TCustomVekData* Selected, int Field);
    // Phrases whose field length lies in an asked range, in the selection.
    void DeletePhraseLengthMinMax(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field);
    void RemoveFormatting(TCustomVekData* Selected);
    // The texts the selected folders add before and after their phrases.
    bool TextAdd(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected);

    // Items changed or deleted by the last command.
    int Changed = 0;
    int Deleted = 0;

private:
    using TChange = std::function<void(TVekData*)>;
    // The common run: scope question, wait window, the walk. False when declined.
    bool Run(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, const TChange& Change,
             bool ChangeFolders);
    bool Walk(TCustomVekData* Item, bool NodeSelected, bool Recurse, const TChange& Change, bool ChangeFolders);
    // Sets a field (per alternative for the autotext when PerAlternative).
    void Apply(TVekData* Item, int Field, const std::function<QString(const QString&)>& F, bool PerAlternative);
    bool AskCount(int& N);

    IItemDialogs& fDialogs;
    TItemRunHost fHost;
};
