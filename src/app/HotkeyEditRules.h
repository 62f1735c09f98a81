#pragma once
// What the hotkey field decides, apart from its widgets: the keys it offers, which
// words are acceptable hotkeys, the word a key press makes, and the program's key code
// of a Qt key.

#include "input/ExShortcuts.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <span>

enum TKeyViewMode {
    kvmFull = 0,      // modifier buttons and a list of keys that are not modifiers
    kvmOneKey = 1,    // no buttons; every key, modifiers included; the hotkey is one key
    kvmModifiers = 2, // no buttons; only modifier keys
};

struct TKeyItem {
    QString Name;
    std::uint16_t Key = 0;  // 0: the none entry
};

// The 109 key codes the field offers, in the order of its list.
std::span<const std::uint16_t> HotkeyKeyTable();
bool IsHotkeyModifierKey(std::uint16_t Key);  // 16, 17, 18, 91, 92, 160-165
bool IsHotkeyMouseButton(std::uint16_t Key);  // 1, 2, 4

// The entries of the key list; a key without a name is left out.
QList<TKeyItem> BuildHotkeyKeyList(TKeyViewMode Mode, bool ShowMouse, bool ShowNoneKey);

// True when Word may be a hotkey in that mode.
bool IsValidHotkeyWord(TExShortcut Word, TKeyViewMode Mode, bool Restrict);

// The modifier bits (hkShift, hkCtrl, hkAlt, hkWin) of a list entry that is a modifier key.
TExShortcut ModifierBitsOfKey(std::uint16_t Key);

// A key pressed while the field has the focus.
struct TKeyPress {
    std::uint16_t Key = 0;      // the program's key code
    TExShortcut Held = 0;       // modifier bits held on the keyboard
};
// Modifiers: in the full view a modifier key alone shows the held modifiers on the
// buttons and leaves the word as it is, so that a combination is stored once, whole.
enum class TKeyPressResult { Clear, Word, Modifiers };
// The word a key press makes (step by step as the field reads it): Backspace or Delete
// alone clears; a modifier key counts as no key; without modifiers held, the modifiers
// come from the pressed buttons (ButtonBits, full mode) or the selected list entry.
TKeyPressResult HotkeyWordOfKeyPress(const TKeyPress& Press, TKeyViewMode Mode, TExShortcut ButtonBits,
                                     std::uint16_t SelectedKey, TExShortcut& Word);

// The program's key code of a Qt key (Qt::Key), 0 when it has none. Keypad keys
// (Keypad set) get the keypad codes; other characters the US layout's key.
std::uint16_t QtKeyToVirtualKey(int QtKey, bool Keypad);
// The modifier bits of Qt keyboard modifiers (Qt::KeyboardModifiers as an int).
TExShortcut QtModifiersToHotkeyBits(int Modifiers);
