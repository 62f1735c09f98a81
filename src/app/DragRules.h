#pragma once
// Drag and drop in the phrase tree, without widgets: whether a position takes a drop
// and with which effect, where dropped items go, and the move or copy of the items.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class TCustomVekData;
class TCustomVekFolder;
class TVekMainFile;

enum class TDropPosition { Above, On, Below, Nowhere };

struct TDragOver {
    QList<TCustomVekData*> Dragged; // the items dragged out of this tree (empty: from outside)
    bool FromTree = false;          // the drag started in this tree
    TCustomVekData* Target = nullptr;
    TDropPosition Position = TDropPosition::On;
    bool TargetExpanded = false;
    bool Ctrl = false;
    bool ShowHidden = false;        // the hidden-options mode
};

struct TDragVerdict {
    bool Accept = false;
    bool Copy = true; // False: the items move
    bool operator==(const TDragVerdict&) const = default;
};

TDragVerdict DragOverRule(const TDragOver& Drag);

// The folder a drop goes into and the item after which (nullptr: first place).
struct TDropPlace {
    TCustomVekFolder* Folder = nullptr;
    TCustomVekData* After = nullptr;
};
// For a drop at Position of Target (nullptr or Nowhere: below the last top-level node).
// Ordinary items dropped among the phrase files go to the end of the main phrase file.
TDropPlace DropPlaceFor(TVekMainFile* Main, TCustomVekData* Target, TDropPosition Position, bool TargetExpanded,
                        bool ItemsArePhraseFiles);

// A deep copy of Source in Target after After (the copy, or nullptr when refused).
// Stop, when given, is asked between children and ends the copy early.
TCustomVekData* DuplicateItem(TCustomVekData* Source, TCustomVekFolder* Target, TCustomVekData* After,
                              const QString& Owner, const std::function<bool()>& Stop = {});

// Moves (or with Copy, copies) Items to Place, last to first so that their order stays.
// Items that may not move out of their folder are copied; special lists, the target
// folder itself and folders holding the target are left alone. Answers the items now
// at the place.
QList<TCustomVekData*> DropItems(const QList<TCustomVekData*>& Items, const TDropPlace& Place, bool Copy,
                                 const QString& Owner);

// The HTML of CF_HTML text dropped from another program: the fragment between the
// StartFragment and EndFragment offsets, else the part between StartHTML and EndHTML,
// else the whole text. Offsets are checked: when one lies outside the text, or an end
// comes before its start, the header is damaged and the whole text is the HTML.
QByteArray HTMLFromCFHtml(const QByteArray& Text);
