#include "app/ui/VisualHotkeyEdit.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr std::array<TExShortcut, 4> kButtonBits = {hkShift, hkCtrl, hkAlt, hkWin};

TKeyPress PressOf(const QKeyEvent* Event)
{
    TKeyPress p;
    p.Key = QtKeyToVirtualKey(Event->key(), Event->modifiers() & Qt::KeypadModifier);
    p.Held = QtModifiersToHotkeyBits(int(Event->modifiers()));
    return p;
}

}  // namespace

TKeyComboBox::TKeyComboBox(TVisualHotkeyEdit* Owner) : QComboBox(Owner), fOwner(Owner) {}

void TKeyComboBox::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Tab && !WantTab) {
        QComboBox::keyPressEvent(Event);
        return;
    }
    // Typed characters never reach the list or its edit field: every key is a hotkey key.
    fOwner->KeyDown(PressOf(Event));
    Event->accept();
}

bool TKeyComboBox::event(QEvent* Event)
{
    // Tab and Backtab come here before the focus chain sees them.
    if (Event->type() == QEvent::KeyPress && WantTab) {
        auto* k = static_cast<QKeyEvent*>(Event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QComboBox::event(Event);
}

bool TKeyComboBox::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lineEdit() && Event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(Event);
        if (k->key() != Qt::Key_Tab || WantTab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QComboBox::eventFilter(Watched, Event);
}

void TKeyComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (fOwner)
        fOwner->ReadControls();
}

// The list hides its popup while the panel is torn down: it must not call back into it then.
TVisualHotkeyEdit::~TVisualHotkeyEdit()
{
    KeyCombo->fOwner = nullptr;
}

TVisualHotkeyEdit::TVisualHotkeyEdit(QWidget* Parent) : QWidget(Parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 4, 2);
    layout->setSpacing(4);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("ModButton%1").arg(i + 1));
        b->setMinimumWidth(48);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this] {
            KeyCombo->setFocus();
            FillList();
            ReadControls();
        });
        layout->addWidget(b);
        ModButtons[i] = b;
    }
    KeyCombo = new TKeyComboBox(this);
    KeyCombo->setObjectName(QStringLiteral("KeyCombo"));
    KeyCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    KeyCombo->installEventFilter(this);
    layout->addWidget(KeyCombo, 1);
    connect(KeyCombo, &QComboBox::activated, this, [this] { ReadControls(); });
    setFocusProxy(KeyCombo);
    resize(264, 24);
    SetShowNoneKey(true);
    Translate();
}

void TVisualHotkeyEdit::SetHotkey(TExShortcut Value)
{
    if (Value == fHotkey) {
        ShowWord(Value);
        fIsBadHotkey = false;
        return;
    }
    fIsBadHotkey = false;
    fHotkey = Value;
    ShowWord(Value);
    Changed();
}

void TVisualHotkeyEdit::SetKeyViewMode(TKeyViewMode Value)
{
    if (Value == fViewMode)
        return;
    fViewMode = Value;
    for (QToolButton* b : ModButtons) {
        b->setVisible(Value == kvmFull);
        if (Value != kvmFull)
            b->setChecked(false);
    }
    FillList();
}

void TVisualHotkeyEdit::SetShowMouse(bool Value)
{
    fShowMouse = Value;
    FillList();
}

void TVisualHotkeyEdit::SetShowNoneKey(bool Value)
{
    fShowNoneKey = Value;
    KeyCombo->setEditable(Value);
    if (QLineEdit* e = KeyCombo->lineEdit()) {
        e->setReadOnly(true);
        e->installEventFilter(KeyCombo);
    }
    FillList();
}

bool TVisualHotkeyEdit::Focused() const
{
    return hasFocus() || KeyCombo->hasFocus() || (KeyCombo->lineEdit() && KeyCombo->lineEdit()->hasFocus());
}

void TVisualHotkeyEdit::Translate()
{
    for (int i = 0; i < 4; ++i)
        ModButtons[i]->setText(HotkeyKeyName(HotkeyNameShift + i));
    FillList();
    ShowWord(fHotkey);
}

void TVisualHotkeyEdit::FillList()
{
    const QString current = KeyCombo->currentText();
    fFilling = true;
    KeyCombo->clear();
    KeyList = BuildHotkeyKeyList(fViewMode, fShowMouse, fShowNoneKey);
    for (const TKeyItem& item : KeyList)
        KeyCombo->addItem(item.Name);
    int index = KeyCombo->findText(current, Qt::MatchExactly);
    KeyCombo->setCurrentIndex(index >= 0 ? index : (KeyList.isEmpty() ? -1 : 0));
    KeyCombo->setMaxVisibleItems(std::min<int>(16, std::max<qsizetype>(1, KeyList.size())));
    fFilling = false;
}

void TVisualHotkeyEdit::ShowWord(TExShortcut Word)
{
    std::uint8_t key = 0, flags = 0;
    bool win = false;
    SplitHotkey(Word, key, flags, win);
    if (fViewMode == kvmFull) {
        for (int i = 0; i < 4; ++i)
            ModButtons[i]->setChecked(Word & kButtonBits[i]);
        const QString text = key ? HotkeyToText(TExShortcut(key)) : HotkeyKeyName(HotkeyNameNone);
        if (KeyCombo->currentText() != text) {
            const int index = KeyCombo->findText(text, Qt::MatchExactly);
            if (index >= 0)
                KeyCombo->setCurrentIndex(index);
            else if (KeyCombo->isEditable())
                KeyCombo->setEditText(text);
        }
        return;
    }
    const QString text = HotkeyToText(Word);
    if (KeyCombo->currentText() != text) {
        const int index = KeyCombo->findText(text, Qt::MatchExactly);
        if (index >= 0)
            KeyCombo->setCurrentIndex(index);
    }
}

TExShortcut TVisualHotkeyEdit::ButtonBits() const
{
    TExShortcut bits = 0;
    for (int i = 0; i < 4; ++i)
        if (ModButtons[i]->isChecked())
            bits |= kButtonBits[i];
    return bits;
}

std::uint16_t TVisualHotkeyEdit::SelectedKey() const
{
    int index = KeyCombo->currentIndex();
    if (index < 0)
        index = KeyCombo->findText(KeyCombo->currentText(), Qt::MatchExactly);
    return index >= 0 && index < KeyList.size() ? KeyList[index].Key : 0;
}

void TVisualHotkeyEdit::KeyDown(const TKeyPress& Press)
{
    TExShortcut word = 0;
    switch (HotkeyWordOfKeyPress(Press, fViewMode, ButtonBits(), SelectedKey(), word)) {
    case TKeyPressResult::Clear:
        Clear();
        return;
    case TKeyPressResult::Modifiers:
        for (int i = 0; i < 4; ++i)
            ModButtons[i]->setChecked(word & kButtonBits[i]);
        return;
    case TKeyPressResult::Word:
        break;
    }
    ShowWord(word);
    fIsBadHotkey = !IsValidHotkeyWord(word, fViewMode, fRestrict) || word == fHotkey;
    fHotkey = word;
    Changed();
}

void TVisualHotkeyEdit::ReadControls()
{
    if (fFilling)
        return;
    const std::uint16_t selected = SelectedKey();
    const bool modifierEntry =
        selected == 16 || selected == 17 || selected == 18 || selected == 91 || selected == 92;
    const std::uint16_t key = modifierEntry ? 0 : selected;
    const TExShortcut mods = fViewMode == kvmFull ? ButtonBits() : ModifierBitsOfKey(selected);
    const TExShortcut word = TExShortcut(key | mods);
    fIsBadHotkey = !IsValidHotkeyWord(word, fViewMode, fRestrict);
    if (word != fHotkey) {
        fHotkey = word;
        Changed();
    }
}

void TVisualHotkeyEdit::Clear()
{
    fIsBadHotkey = false;
    fHotkey = 0;
    fFilling = true;
    if (!KeyList.isEmpty())
        KeyCombo->setCurrentIndex(0);
    if (fShowNoneKey && KeyCombo->isEditable())
        KeyCombo->setEditText(HotkeyKeyName(HotkeyNameNone));
    fFilling = false;
    for (QToolButton* b : ModButtons)
        b->setChecked(false);
    Changed();
}

void TVisualHotkeyEdit::Changed()
{
    if (OnChange)
        OnChange();
}

void TVisualHotkeyEdit::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    KeyCombo->setFocus();
}

bool TVisualHotkeyEdit::eventFilter(QObject* Watched, QEvent* Event)
{
    // Leaving the field with the word 0 shows it cleared.
    if (Watched == KeyCombo && Event->type() == QEvent::FocusOut && fHotkey == 0 && !KeyCombo->view()->isVisible())
        Clear();
    return QWidget::eventFilter(Watched, Event);
}
