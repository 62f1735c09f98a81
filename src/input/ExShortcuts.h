#pragma once
// The hotkey word TExShortcut and its conversions: display text, the other modifier
// encodings, and system hotkeys on the desktop.
//
// Bits 0-7 the key code (1, 2, 4: mouse buttons), 0x200 Shift, 0x400 Ctrl, 0x800 Alt,
// 0x1000 Win; 0 means no hotkey. The same word is the id of a system hotkey, the
// parameter of the hook's key messages and the index into the hotkey registry.

#include <QObject>
#include <QString>
#include <cstdint>

using TExShortcut = std::uint16_t;

constexpr TExShortcut hkShift = 0x0200;
constexpr TExShortcut hkCtrl = 0x0400;
constexpr TExShortcut hkAlt = 0x0800;
constexpr TExShortcut hkWin = 0x1000;

// Modifier state set (and the bit numbers that are the values of TVekShiftKeys).
constexpr std::uint8_t msShift = 0x02; // bit 1
constexpr std::uint8_t msAlt = 0x04;   // bit 2
constexpr std::uint8_t msCtrl = 0x08;  // bit 3
constexpr std::uint8_t msWin = 0x10;   // bit 4
constexpr std::uint8_t msCaps = 0x20;  // bit 5: Caps Lock on

// Split flags of SplitHotkey and MakeHotkey (Win apart).
constexpr std::uint8_t sfShift = 1;
constexpr std::uint8_t sfAlt = 2;
constexpr std::uint8_t sfCtrl = 4;

// Key-name table: 0-14 the named keys (BkSp, Tab, Enter, Esc, Space, PgUp, PgDn, End,
// Home, Left, Up, Right, Down, Ins, Del), 15-18 Shift, Ctrl, Alt, Win, 19 the none
// name, 20-22 the mouse buttons. English at start; the interface translation
// replaces them.
constexpr int HotkeyNameCount = 23;
constexpr int HotkeyNameShift = 15;
constexpr int HotkeyNameNone = 19;
constexpr int HotkeyNameMouse = 20;
QString HotkeyKeyName(int index);
void SetHotkeyKeyName(int index, const QString& name);
// Back to the English names.
void ResetHotkeyKeyNames();
// The interface language's names: texts 1550 to 1569 for entries 0 to 19, 2620 to 2622
// for the mouse buttons; a text the language lacks keeps its name.
void TranslateHotkeyKeyNames();

// The name of one key code: the table, digits and letters, "Num0".."Num9",
// "F1".."F24", the desktop's name for other keys (the mouse-button names when it has
// none for 1, 2, 4); empty when there is no name.
QString KeyCodeName(std::uint8_t key);

QString HotkeyToText(TExShortcut word);
TExShortcut TextToHotkey(const QString& text);

void SplitHotkey(TExShortcut word, std::uint8_t& key, std::uint8_t& flags, bool& win);
TExShortcut MakeHotkey(std::uint8_t key, std::uint8_t flags, bool win);
void HotkeyToModifierState(TExShortcut word, std::uint8_t& key, std::uint8_t& state);
TExShortcut HotkeyFromModifierState(std::uint8_t key, std::uint8_t state);
// Bit Index (1 Shift, 2 Alt, 3 Ctrl, 4 Win) of the word's modifier state.
bool HotkeyHasModifier(int index, TExShortcut word);

// System hotkeys: the id is the word; WM_HOTKEY reaches the receiver.
bool RegisterExHotkey(QObject* receiver, TExShortcut word);
bool UnregisterExHotkey(QObject* receiver, TExShortcut word);
