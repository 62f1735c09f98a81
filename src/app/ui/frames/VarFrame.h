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
class TAppGridDlg;
class TCustomVekFolder;
class TVekData;
class TVekVariable;
struct TMainSettings;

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

    // A delimiter combo was chosen, by the user or again by "Edit" of its menu: Custom
    // asks for the item's own characters of that side.
    void LeftEditChange(QComboBox* Combo);
    // Prepares the context menu of a delimiter combo; false when it has no entry to show.
    bool PrepareDelimPopup(QComboBox* Combo);

    // The allowed-applications check box was clicked: checked opens the list dialog,
    // unchecked switches the lists off.
    void AppsCheckClicked();
    // Edits the item's application lists in the dialog (AskApps in its place when set).
    void EditApps();
    // Where the lists are edited; tests answer in the dialog's place (False: cancelled).
    std::function<bool(QString& Allowed, QString& Declined)> AskApps;

    // False while several selected items differ in their confirmation: the autotext
    // label then carries " *".
    void SetSameSimpleOptions(bool Value);
    // The hint that says why the control at Pos is off (autotext or hotkeys switched off
    // for the item's folder); empty for an enabled control or none.
    QString DisabledHintAt(const QPoint& Pos) const;

    // The program's settings (none in some tests).
    TMainSettings* Settings = nullptr;
    // The "Configure" entries of the context menus are shown.
    bool CanConfig = false;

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
    // The delimiter combo whose context menu was opened last.
    QComboBox* ContextDelim = nullptr;
    QMenu* DelimPopup;
    QAction *DelimEditItem, *DelimConfigItem;

protected:
    void LoadFields() override;
    void SaveFields() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool event(QEvent* Event) override;
    // The item as far as its trigger options go (nullptr for another kind).
    TVekData* Item() const;
    // The folder whose autotext and hotkey switches rule the item's controls.
    virtual const TCustomVekFolder* ActiveFolder() const;
    QString AppsLabelText(const TVekData& Item) const;

private:
    // The variable shown; nullptr for other items.
    TVekVariable* Variable() const;
    void SetSimpleFromItem();
    void UpdateAppsLabel();
    bool RemCharAllowed() const;
    // The mode a delimiter combo shows (-1 without a selection).
    int DelimMode(const QComboBox* Combo) const;
    void UpdateDelimHint(QComboBox* Combo);

protected:
    bool fDetailsVisible = false;
    bool fSameSimpleOptions = true;
    void UpdateAutotextMarker();

private:
    TAppGridDlg* fAppDialog = nullptr;
};
