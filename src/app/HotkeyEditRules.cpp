#include "app/HotkeyEditRules.h"

#include "platform/KeyTables.h"
#include "platform/VirtualKeys.h"

#include <Qt>
#include <array>
#include <bit>

namespace {

constexpr std::array<std::uint16_t, 109> kKeyTable = [] {
    std::array<std::uint16_t, 109> t{};
    std::size_t n = 0;
    for (std::uint16_t k = 186; k <= 192; ++k)
        t[n++] = k;
    for (std::uint16_t k = 219; k <= 222; ++k)
        t[n++] = k;
    for (std::uint16_t k = 'A'; k <= 'Z'; ++k)
        t[n++] = k;
    for (std::uint16_t k = '0'; k <= '9'; ++k)
        t[n++] = k;
    for (std::uint16_t k = 96; k <= 111; ++k)
        t[n++] = k;
    for (std::uint16_t k = 112; k <= 135; ++k)
        t[n++] = k;
    for (std::uint16_t k : {8, 9, 13, 27, 32, 33, 34, 35, 36, 37, 39, 38, 40, 45, 46})
        t[n++] = k;
    for (std::uint16_t k : {17, 18, 91, 16})
        t[n++] = k;
    for (std::uint16_t k : {1, 4, 2})
        t[n++] = k;
    return t;
}();

bool HasKey(TExShortcut Word) { return (Word & 0xFF) != 0; }

}  // namespace

std::span<const std::uint16_t> HotkeyKeyTable() { return kKeyTable; }

bool IsHotkeyModifierKey(std::uint16_t Key)
{
    return Key == 16 || Key == 17 || Key == 18 || Key == 91 || Key == 92 || (Key >= 160 && Key <= 165);
}

bool IsHotkeyMouseButton(std::uint16_t Key) { return Key == 1 || Key == 2 || Key == 4; }

QList<TKeyItem> BuildHotkeyKeyList(TKeyViewMode Mode, bool ShowMouse, bool ShowNoneKey)
{
    QList<TKeyItem> items;
    if (ShowNoneKey)
        items.append({HotkeyKeyName(HotkeyNameNone), 0});
    for (std::uint16_t key : kKeyTable) {
        bool take = false;
        switch (Mode) {
        case kvmFull:
            take = !IsHotkeyModifierKey(key) && (!IsHotkeyMouseButton(key) || ShowMouse);
            break;
        case kvmOneKey:
            take = !IsHotkeyMouseButton(key) || ShowMouse;
            break;
        case kvmModifiers:
            take = IsHotkeyModifierKey(key);
            break;
        }
        if (!take)
            continue;
        QString name = HotkeyToText(TExShortcut(key));
        if (name.isEmpty() && ModifierBitsOfKey(key))
            name = HotkeyKeyName(HotkeyNameShift + std::countr_zero(unsigned(ModifierBitsOfKey(key) >> 9)));
        if (!name.isEmpty())
            items.append({name, key});
    }
    return items;
}

bool IsValidHotkeyWord(TExShortcut Word, TKeyViewMode Mode, bool Restrict)
{
    if (Word == 0)
        return true;
    // No part of the program restricts the modifiers-only list: any modifier is a word.
    if (Mode == kvmModifiers)
        return (Word & (hkShift | hkCtrl | hkAlt | hkWin)) != 0;
    if (Mode == kvmOneKey || !Restrict || !HasKey(Word))
        return HasKey(Word);
    const int key = Word & 0xFF;
    const bool shift = Word & hkShift, ctrl = Word & hkCtrl, alt = Word & hkAlt, win = Word & hkWin;
    if (!shift && !ctrl && !alt) {
        const bool plain = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || (key >= 186 && key <= 192)
                           || (key >= 219 && key <= 222) || key == 226 || (key >= 1 && key <= 6) || key == 32
                           || key == 46 || key == 8 || key == 13;
        if (plain)
            return false;
    }
    if (!win) {
        if (shift && !ctrl && !alt && key >= 48)
            return false;
        if (ctrl && !shift && !alt && (key == 'C' || key == 'V' || key == 'X' || key == 'Z' || key == 'Y'))
            return false;
        if (alt && !shift && !ctrl && key == 9)
            return false;
    }
    return true;
}

TExShortcut ModifierBitsOfKey(std::uint16_t Key)
{
    switch (Key) {
    case 16: case 160: case 161:
        return hkShift;
    case 17: case 162: case 163:
        return hkCtrl;
    case 18: case 164: case 165:
        return hkAlt;
    case 91: case 92:
        return hkWin;
    default:
        return 0;
    }
}

TKeyPressResult HotkeyWordOfKeyPress(const TKeyPress& Press, TKeyViewMode Mode, TExShortcut ButtonBits,
                                     std::uint16_t SelectedKey, TExShortcut& Word)
{
    const TExShortcut mods = hkShift | hkCtrl | hkAlt | hkWin;
    TExShortcut held = Press.Held & mods;
    if ((Press.Key == 8 || Press.Key == 46) && held == 0)
        return TKeyPressResult::Clear;
    const bool pressedModifier =
        Press.Key == 16 || Press.Key == 17 || Press.Key == 18 || Press.Key == 91 || Press.Key == 92;
    const std::uint16_t key = pressedModifier || Press.Key > 0xFF ? 0 : Press.Key;
    // The desktop may report a modifier's own press before its state counts it as held.
    if (pressedModifier)
        held |= ModifierBitsOfKey(Press.Key);
    if (held == 0)
        held = Mode == kvmFull ? (ButtonBits & mods) : ModifierBitsOfKey(SelectedKey);
    if (Mode == kvmFull) {
        Word = TExShortcut(key | held);
        // On the way to a combination: the buttons follow, the word waits for its key.
        return pressedModifier ? TKeyPressResult::Modifiers : TKeyPressResult::Word;
    }
    Word = pressedModifier ? held : TExShortcut(key);
    return TKeyPressResult::Word;
}

std::uint16_t QtKeyToVirtualKey(int QtKey, bool Keypad)
{
    if (Keypad) {
        if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
            return std::uint16_t(vk::Numpad0 + (QtKey - Qt::Key_0));
        switch (QtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Comma: return 108;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return std::uint16_t(QtKey);
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return std::uint16_t(QtKey);
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return std::uint16_t(vk::F1 + (QtKey - Qt::Key_F1));
    switch (QtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: case Qt::Key_AltGr: return 18;
    case Qt::Key_Meta: case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    default: break;
    }
    if (QtKey > 0x20 && QtKey < 0x7F) {
        const int k = UsLayoutKeyForChar(char16_t(QtKey));
        if (k > 0)
            return std::uint16_t(k & 0xFF);
    }
    return 0;
}

TExShortcut QtModifiersToHotkeyBits(int Modifiers)
{
    TExShortcut bits = 0;
    if (Modifiers & Qt::ShiftModifier)
        bits |= hkShift;
    if (Modifiers & Qt::ControlModifier)
        bits |= hkCtrl;
    if (Modifiers & Qt::AltModifier)
        bits |= hkAlt;
    if (Modifiers & Qt::MetaModifier)
        bits |= hkWin;
    return bits;
}
