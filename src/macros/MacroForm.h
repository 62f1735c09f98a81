#pragma once
// The fill-in form of one expansion, without widgets: the form pre-pass adds one
// element per form command, the dialog (src/macros/ui/FillInForm) shows the
// controls and writes the user's answers back, and the pre-pass reads each
// element's value by its position.

#include "core/VekDialogs.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

enum TControlType : std::uint8_t {
    ctLabel = 0,
    ctBevel = 1,
    ctEdit = 2,   // single-line edit
    ctMemo = 3,   // multi-line edit
    ctCheckBox = 4,
    ctRadioGroup = 5,
    ctComboBox = 6,
    ctForm = 255  // the form itself (caption and width)
};

struct TFormControl {
    TControlType Type = ctLabel;
    QString Name;       // letters and digits of the text; shared controls match on it
    QString Text;       // caption (at most 256 characters, plus the required mark)
    QString Default;
    QStringList Items;  // radio group and combo box entries, empty pieces dropped
    int Width = -1;     // fixed width, -1 the inner width of the form
    int Height = -1;    // fixed height when positive
    int MaxChars = INT_MAX;
    bool MaxCharsGiven = false;
    bool Required = false;
    bool Hidden = false;   // edit shows "*" for every character
    bool ReadOnly = false; // combo box is a drop-down list
    QString Hint;
    QString Link;          // label that opens an address

    // The answer: text of edits, memos and combo boxes; state of check boxes;
    // selected index of radio groups and combo boxes (-1 none).
    QString Answer;
    bool Checked = false;
    int Selected = -1;
};

class TFormModel {
public:
    void Clear();
    // Adds one element (ControlType from TControlType) with its option text.
    void AddControl(int controlType, const QString& params);

    int FormControls() const { return int(fPositionControl.size()); }
    // Value of a position; empty when it is none.
    QString GetValueByPos(int pos) const;
    // OK is enabled exactly when every required position is satisfied.
    bool CanConfirm() const;

    const std::vector<TFormControl>& Controls() const { return fControls; }
    std::vector<TFormControl>& Controls() { return fControls; }
    // Index into Controls() of a position (two positions may share one control).
    int ControlOfPos(int pos) const;

    // Appended to the text of a required element (language text 1691).
    QString RequiredMark = QStringLiteral("(required)");

    QString Caption;         // form caption, empty for the default one
    QString Origin;          // shown above the elements when set: who opened the form
    int ClientWidth = 0;     // requested client width, 0 for the default

    // Placement, filled by the pre-pass before showing and read back after.
    QPoint SavedPos{DialogUnsetPos, DialogUnsetPos};
    QRect Caret;
    bool SavePosition = false; // "Save window position" ticked when closed
    QPoint FinalPos{DialogUnsetPos, DialogUnsetPos};

private:
    std::vector<TFormControl> fControls;
    QList<int> fPositionControl; // position -> control index
    QList<bool> fRequired;        // per position
    QStringList fParams;          // per position: the "-vals" text or the link
};

// Shows the form modally (the widget side installs it; tests install fakes):
// answers 2 when confirmed, anything else when cancelled. Without one installed the
// form cannot be shown and RunFillInForm answers -1.
using TFillInFormRunner = std::function<int(TFormModel& form)>;
void SetFillInFormRunner(TFillInFormRunner runner);
int RunFillInForm(TFormModel& form);

// Values of "-vals": split at "|", empty pieces kept by position; no values at all
// for an empty text.
QStringList SplitFormValues(const QString& vals);
