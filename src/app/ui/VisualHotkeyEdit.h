#pragma once
// The hotkey field: four toggle buttons for Shift, Ctrl, Alt and Win and a list of keys.
// The user clicks the buttons and picks a key, or presses the combination while the list
// has the focus; the field keeps the hotkey word and says whether it is acceptable.

#include "app/HotkeyEditRules.h"

#include <QComboBox>
#include <QWidget>
#include <array>
#include <functional>

class QToolButton;
class TVisualHotkeyEdit;

// The key list: every key pressed in it goes to the hotkey field; with WantTab, Tab too.
class TKeyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TKeyComboBox(TVisualHotkeyEdit* Owner);
    bool WantTab = false;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void hidePopup() override;

private:
    friend class TVisualHotkeyEdit;
    TVisualHotkeyEdit* fOwner;
};

class TVisualHotkeyEdit : public QWidget {
    Q_OBJECT
public:
    explicit TVisualHotkeyEdit(QWidget* Parent = nullptr);
    ~TVisualHotkeyEdit() override;

    TExShortcut Hotkey() const { return fHotkey; }
    // Shows Value; another word than the current one is stored and OnChange called.
    void SetHotkey(TExShortcut Value);
    bool IsBadHotkey() const { return fIsBadHotkey; }
    void SetKeyViewMode(TKeyViewMode Value);
    bool ShowMouse() const { return fShowMouse; }
    void SetShowMouse(bool Value);
    bool ShowNoneKey() const { return fShowNoneKey; }
    void SetShowNoneKey(bool Value);
    // The panel or its list has the focus.
    bool Focused() const;
    // Captions the buttons with the current key names and refills the list.
    void Translate();
    // Empties the field (word 0).
    void Clear();

    // A key pressed in the list (the program's key code and the modifiers held).
    void KeyDown(const TKeyPress& Press);
    // The buttons or the list's choice changed: the word is read from them again.
    void ReadControls();

    std::function<void()> OnChange;
    std::array<QToolButton*, 4> ModButtons{};  // Shift, Ctrl, Alt, Win
    TKeyComboBox* KeyCombo = nullptr;
    QList<TKeyItem> KeyList;

protected:
    void focusInEvent(QFocusEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FillList();
    void ShowWord(TExShortcut Word);
    TExShortcut ButtonBits() const;
    std::uint16_t SelectedKey() const;
    void Changed();

    TExShortcut fHotkey = 0;
    TKeyViewMode fViewMode = kvmFull;
    bool fRestrict = true;
    bool fIsBadHotkey = false;
    bool fShowMouse = true;
    bool fShowNoneKey = true;
    bool fFilling = false;
};
