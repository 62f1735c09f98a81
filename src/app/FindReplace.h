#pragma once
// Find and replace over the selected items of the phrase manager (Edit menu, Ctrl+H):
// one field of every selected item and of everything inside selected folders, in the
// tree's order: 0 the description, 1 the text of a phrase shown as plain text, 2 the
// abbreviation. Matching is literal, with or without case and as a whole word or
// anywhere; the replacement is taken literally.
//
// A replacement goes the way an edit in the editor frame goes: the shown frame is
// saved first and loaded again afterwards, the item's setter marks it (and its file)
// changed and refreshes the abbreviation index, and its row is stored, so the new
// text expands at once and is saved with the file. Items the user may not change are
// found but left alone.

#include <QList>
#include <QString>
#include <functional>

class TCustomVekData;
class TVekData;

struct TFindOptions {
    QString Find;
    QString Replace;
    int Field = 1;
    bool MatchCase = false;
    bool WholeWord = false;
};

struct TFindHit {
    TVekData* Item = nullptr;
    qsizetype Pos = -1; // in the field's text
    qsizetype Length = 0;
    explicit operator bool() const { return Item != nullptr; }
};

// The text of Field of Item as searched (empty where the item has no such field).
QString FindFieldText(TVekData* Item, int Field);

class TFindReplace {
public:
    // The selected items, in selection order (read again for every step, so that
    // items freed meanwhile are never touched).
    std::function<QList<TCustomVekData*>()> Selection;
    // The frame of the shown item into its item, and back after a change.
    std::function<void()> SaveFrame;
    std::function<void()> LoadFrame;

    // The items searched: each selected item once, folders with everything they hold.
    QList<TVekData*> Targets() const;

    // The next match after After (from the start when After is empty); an empty hit
    // when there is none up to the end.
    TFindHit FindNext(const TFindOptions& Options, const TFindHit& After) const;
    // Replaces the match Hit when its item still holds it there; False when the item
    // is gone, changed, or may not be changed.
    bool Replace(const TFindOptions& Options, const TFindHit& Hit);
    // Every match in every target that may change; the number of replacements.
    int ReplaceAll(const TFindOptions& Options);

    // Counts of the last ReplaceAll.
    int ItemsChanged = 0;
    int ItemsSkipped = 0; // items with matches that may not be changed

private:
    // False when the item refused the change.
    bool SetField(TVekData* Item, int Field, const QString& Value);
};
