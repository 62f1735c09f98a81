#pragma once
// The editor frame of a variable: description, value and increment, and the trigger
// options (hotkey, autotext or regular expression, delimiters, confirmation, checks,
// timing and the application switch).

#include "app/ui/frames/VekFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class TStdSpinEdit;
class TVisualHotkeyEdit;
class TVekVariable;

class TVarFrame : public TVekFrame {
    Q_OBJECT
public:
    explicit TVarFrame(QWidget* Parent = nullptr);

    bool Accepts(const TCustomVekData* Data) const override;
    void UpdateControls() override;
    void Translate() override;
    void DoHotkey(TExShortcut H) override;

    // Appends an alternative to the autotext (after "|") and selects it.
    void AddAutotext();
    // The confirmation combo changed (by the user or by the frame).
    void SimpleComboChange();

    // The trigger is a regular expression (left mode 12).
    bool RegExMode = false;
    QString LChars, RChars;

    QLabel *DescLbl, *Label32, *Label33, *ShortLbl, *AbbrevLabel, *RegExLbl, *LeadLbl, *TrailLbl, *TimingLbl1,
        *TimingLbl2, *AllowAppsLbl;
    TStdSpinEdit *ValueEdit, *IncEdit;
    TVisualHotkeyEdit* ShortEdit;
    class QLineEdit* AbbrevEdit;
    QPlainTextEdit* RegExMemo;
    QComboBox *LeftEdit, *RightEdit, *SimpleCombo, *TimingCombo;
    QCheckBox *CaseCheck, *RemCharCheck, *AutoPasteCheck, *TimingCheck, *AllowAppsCheck;
    QMenu* ATextPopup;
    QAction *AddAutotextItem, *RevertItem, *RegExItem;

protected:
    void LoadFields() override;
    void SaveFields() override;

private:
    TVekVariable* Variable() const;
    void SetSimpleFromItem();
    void UpdateAppsLabel();
    bool RemCharAllowed() const;

    bool fDetailsVisible = false;
};
