#pragma once
// The editor frames of the phrase manager: one page per item kind beside the phrase
// tree, created once and reused for every item of that kind. A frame is loaded from an
// item, lets the user edit it, and writes it back when the focus leaves the item.
//
// TVekFrame is what every frame offers the main window; TEditorFrames (EditorFrames.h)
// is the table of frames the main window keeps and drives.

#include "model/VekTypes.h"

#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class TCustomVekData;

// What LoadData loads: everything, or only the description (after a rename).
using TVekUpdateType = int;
namespace VekUpdateTypes {
constexpr TVekUpdateType All = 0;
constexpr TVekUpdateType Description = 1;
}

// The handlers the main window gives every frame. CanReset starts True; a handler sets
// it False when the user refused the change, and the frame then puts the control back
// to the item's stored value. A frame fires only the events that concern it; an empty
// handler leaves CanReset True.
struct TVekFrameEvents {
    // An editing control got or lost the focus; Sender is the control.
    std::function<void(QObject* Sender)> OnCtrlEnter;
    std::function<void(QObject* Sender)> OnCtrlExit;
    // CaseCheck, RemCharCheck or AutoPasteCheck was clicked.
    std::function<void(QObject* Sender, bool& CanReset)> OnCheckBoxChange;
    // LeftEdit, RightEdit or SimpleCombo changed.
    std::function<void(QObject* Sender, bool& CanReset)> OnComboBoxChange;
    // The item's own delimiter characters were edited.
    std::function<void(QObject* Sender, const QString& NewChars, bool& CanReset)> OnCustomCharsChange;
    // The application lists or their switch changed (Sender nullptr after the dialog).
    std::function<void(QObject* Sender, const QString& NewAllowedApps, const QString& NewDeclinedApps,
                       bool& CanReset)>
        OnAppsChange;
    // The timing switch or kind changed.
    std::function<void(QObject* Sender, int NewInterval, TTimingType NewType, bool& CanReset)> OnTimingChanged;
    // The fourth confirmation entry was chosen.
    std::function<void(QObject* Sender)> OnExtendedChange;
    // Special-list frame: "Clear on exit" changed.
    std::function<void(TCustomVekData* Data)> OnClearChanged;
    // A batch text command of the folder and file frames' menus, by its entry's name
    // ("ExtUp0", "ExtGen2", ...).
    std::function<void(const QString& Name)> OnBatchCommand;
};

// A text of the interface language; the English text while no language is loaded.
QString FrameCaption(int Id, const char* English);

// A new control of Owner with the name that reaches it from outside.
template <typename W>
W* NamedControl(QWidget* Owner, const char* Name)
{
    auto* w = new W(Owner);
    w->setObjectName(QLatin1String(Name));
    return w;
}

class TVekFrame : public QWidget {
    Q_OBJECT
public:
    explicit TVekFrame(QWidget* Parent = nullptr);

    // True when Data is of this frame's class; other items leave the frame as it was.
    virtual bool Accepts(const TCustomVekData* Data) const = 0;

    // Shows Data: the description always, the other controls unless LoadType is 1.
    // The frame is visible afterwards, also after an error.
    virtual void LoadData(TCustomVekData* Data, TVekUpdateType LoadType);
    // Writes the controls into curData (when set and of the frame's class), then the
    // item's database rows. Nothing for a detached frame.
    virtual void SaveData();
    // Recomputes enabled states, visibility and layout from curData.
    virtual void UpdateControls() {}
    // After the language texts were applied again: restores what that reset.
    virtual void Translate() {}
    // A registered hotkey arrived while a window of the program was in front: a frame
    // whose hotkey field has the focus takes it.
    virtual void DoHotkey(TExShortcut) {}
    // The separator frame keeps its item when the main window detaches frames.
    virtual bool KeepsItemOnDetach() const { return false; }

    // The description field (nullptr in frames without one).
    QLineEdit* DescEdit() const { return fDescEdit; }

    TVekFrameEvents Events;
    // The item shown; nullptr when the frame is detached.
    TCustomVekData* curData = nullptr;
    // True while the frame sets its own controls: change handlers then do nothing.
    bool SkipCheck = false;
    // The item may be changed (taken by UpdateControls).
    bool DoEnabled = true;

protected:
    // The frame Parts' own loading and saving between the description and the rows.
    virtual void LoadFields() {}
    virtual void SaveFields() {}
    // The description field: named DescEdit, written into the item on every change.
    void SetDescEdit(QLineEdit* Edit);
    // A row of the label DescLbl and a new description field, added to Layout; answers
    // the label.
    QLabel* AddDescriptionRow(QBoxLayout* Layout);
    // OnCtrlEnter and OnCtrlExit fire for Control's focus changes.
    void WatchFocus(QWidget* Control);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // Fires a handler with CanReset; answers CanReset.
    template <typename F, typename... A>
    static bool Fire(const F& Handler, A&&... Args)
    {
        bool CanReset = true;
        if (Handler)
            Handler(std::forward<A>(Args)..., CanReset);
        return CanReset;
    }

private:
    QLineEdit* fDescEdit = nullptr;
};
