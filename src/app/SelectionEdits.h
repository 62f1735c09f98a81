#pragma once
// Applying one option edited in an editor frame to every selected item: when several
// items are selected, or a folder is, the frame's change (a check box, a combo, the
// delimiter characters, the application lists, the timing, the rights) goes to each selected item
// and, by rule, to the direct children of selected folders. Items that may not be
// changed are skipped. Each function answers CanReset: False when the user refused,
// so that the frame puts its control back.

#include "model/VekTypes.h"

#include <QList>
#include <QString>
#include <functional>

class TCustomVekData;
class TVekData;

struct TSelectionScope {
    QList<TCustomVekData*> Selected; // the selected items in selection order
    TCustomVekData* Focused = nullptr; // the item the frame shows
};

enum class TSelectionEdit { CheckBox, Combo, CustomChars, Apps, Timing };

// The change goes through these rules (else the frame's own save carries it).
bool SelectionEditApplies(TSelectionEdit Kind, const TSelectionScope& Scope);
// The items that receive a change: selected items that are not folders, and with
// WithFolderContents also selected folders and their direct children that are not
// folders; only items that may be changed.
QList<TVekData*> SelectionTargets(const TSelectionScope& Scope, bool WithFolderContents);

// Sender "CaseCheck", "RemCharCheck" or "AutoPasteCheck" (which stores the opposite).
bool ApplySelectionCheckBox(const TSelectionScope& Scope, const QString& Sender, bool Checked);
// Sender "LeftEdit" (index = mode - 1), "RightEdit" (index = mode) or "SimpleCombo"
// (the confirmation entries 0 to 2). With "RightEdit" set to "Refine", offers to
// generate autotexts when none of the changed items had one: GenerateAutotexts runs
// on Yes with the targets.
bool ApplySelectionCombo(const TSelectionScope& Scope, const QString& Sender, int Index,
                         const std::function<void(const QList<TVekData*>&)>& GenerateAutotexts = {});
// Own delimiter characters of the side of Sender ("LeftEdit" or "RightEdit").
bool ApplySelectionCustomChars(const TSelectionScope& Scope, const QString& Sender, const QString& NewChars);
// The application lists (asks how: clone, merge, or only the changes).
bool ApplySelectionApps(const TSelectionScope& Scope, bool Enabled, const QString& NewAllowed,
                        const QString& NewDeclined);
bool ApplySelectionTiming(const TSelectionScope& Scope, bool Enabled, int Interval, TTimingType Type);

// Who the user is, for the rights of shared folders.
struct TUserIdentity {
    QString Name, Domain, Groups; // Groups comma-separated
};
// The read and write lists of groups, domains and users ("*" everybody).
struct TPermLists {
    QString RG, WG, RD, WD, RU, WU;
};
// The rights of the selected folders (other items have none of their own): selected
// folders receive Lists. With one item selected and NeedForce (narrower rights will
// reach the subfolders) the user is told first and may cancel; several items ask the
// confirmation of several items. Folders that refuse the lists keep theirs.
bool ApplySelectionPerms(const TSelectionScope& Scope, const TPermLists& Lists, bool NeedForce, bool WritesEnabled,
                         const TUserIdentity& User);

// Who may change the selected folders: everybody, the user's workgroup, or the user
// alone. Nothing without a selection; a single item that is not a folder keeps its
// rights (it has none of its own).
enum class TPrivacy { All, Workgroup, Me };
TPermLists PrivacyLists(TPrivacy Kind, const TUserIdentity& User);
bool ApplyPrivacy(const TSelectionScope& Scope, TPrivacy Kind, const TUserIdentity& User);
