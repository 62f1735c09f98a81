#include "input/ExShortcuts.h"

#include "core/FTLanguage.h"
#include "platform/Desktop.h"
#include "platform/VirtualKeys.h"

#include <array>

namespace {

constexpr std::array<std::uint8_t, 15> kNamedKeys = {8, 9, 13, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46};

const std::array<const char*, HotkeyNameCount> kEnglishNames = {
    "BkSp", "Tab", "Enter", "Esc", "Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right",
    "Down", "Ins", "Del", "Shift", "Ctrl", "Alt", "Win", "None",
    "Left Mouse Button", "Right Mouse Button", "Middle Mouse Button"};

std::array<QString, HotkeyNameCount>& Names()
{
    static std::array<QString, HotkeyNameCount> names = [] {
        std::array<QString, HotkeyNameCount> n;
        for (int i = 0; i < HotkeyNameCount; ++i)
            n[i] = QString::fromLatin1(kEnglishNames[i]);
        return n;
    }();
    return names;
}

// Modifier prefixes in display order with their bits.
struct TModName {
    int NameIndex;
    TExShortcut Bit;
};
constexpr std::array<TModName, 4> kModifiers = {{{15, hkShift}, {16, hkCtrl}, {17, hkAlt}, {18, hkWin}}};

} // namespace

QString HotkeyKeyName(int index)
{
    if (index < 0 || index >= HotkeyNameCount)
        return {};
    return Names()[index];
}

void SetHotkeyKeyName(int index, const QString& name)
{
    if (index >= 0 && index < HotkeyNameCount && !name.isEmpty())
        Names()[index] = name;
}

void ResetHotkeyKeyNames()
{
    for (int i = 0; i < HotkeyNameCount; ++i)
        Names()[i] = QString::fromLatin1(kEnglishNames[i]);
}

void TranslateHotkeyKeyNames()
{
    for (int i = 0; i < HotkeyNameMouse; ++i)
        SetHotkeyKeyName(i, FTLanguage().TranslateStr(1550 + i));
    for (int i = 0; i < 3; ++i)
        SetHotkeyKeyName(HotkeyNameMouse + i, FTLanguage().TranslateStr(2620 + i));
}

QString KeyCodeName(std::uint8_t key)
{
    for (int i = 0; i < int(kNamedKeys.size()); ++i)
        if (kNamedKeys[i] == key)
            return Names()[i];
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return QString(QChar(key));
    if (key >= vk::Numpad0 && key <= vk::Numpad0 + 9)
        return QStringLiteral("Num") + QChar('0' + (key - vk::Numpad0));
    if (key >= vk::F1 && key <= vk::F1 + 23)
        return QStringLiteral("F") + QString::number(key - vk::F1 + 1);
    QString name = key ? Desktop().Keyboard().KeyName(key) : QString();
    if (name.isEmpty()) {
        switch (key) {
        case vk::LButton: return Names()[HotkeyNameMouse];
        case vk::RButton: return Names()[HotkeyNameMouse + 1];
        case vk::MButton: return Names()[HotkeyNameMouse + 2];
        default: break;
        }
    }
    return name;
}

QString HotkeyToText(TExShortcut word)
{
    if (word == 0)
        return Names()[HotkeyNameNone];
    QString text;
    for (const TModName& m : kModifiers)
        if (word & m.Bit)
            text += Names()[m.NameIndex] + QLatin1Char('-');
    return text + KeyCodeName(std::uint8_t(word & 0xFF));
}

TExShortcut TextToHotkey(const QString& text)
{
    if (text.compare(Names()[HotkeyNameNone], Qt::CaseInsensitive) == 0)
        return 0;
    QString rest = text;
    TExShortcut mods = 0;
    for (bool found = true; found;) {
        found = false;
        for (const TModName& m : kModifiers) {
            // The shown name, or the English one that texts written elsewhere use.
            for (const QString& name : {Names()[m.NameIndex], QString::fromLatin1(kEnglishNames[m.NameIndex])}) {
                if (rest.startsWith(name, Qt::CaseInsensitive)) {
                    rest.remove(0, name.size() + 1); // the name and its separator
                    mods |= m.Bit;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    // Modifiers alone ("Shift-") stay modifiers alone: an empty rest never matches
    // one of the keys that have no name.
    int key = 0;
    if (!rest.isEmpty()) {
        for (int code = 8; code <= 255; ++code) {
            const QString name = KeyCodeName(std::uint8_t(code));
            if (!name.isEmpty() && name.compare(rest, Qt::CaseInsensitive) == 0) {
                key = code;
                break;
            }
        }
    }
    return TExShortcut(key | mods);
}

void SplitHotkey(TExShortcut word, std::uint8_t& key, std::uint8_t& flags, bool& win)
{
    key = std::uint8_t(word & 0xFF);
    flags = 0;
    if (word & hkShift)
        flags |= sfShift;
    if (word & hkCtrl)
        flags |= sfCtrl;
    if (word & hkAlt)
        flags |= sfAlt;
    win = (word & hkWin) != 0;
}

TExShortcut MakeHotkey(std::uint8_t key, std::uint8_t flags, bool win)
{
    TExShortcut w = key;
    if (flags & sfShift)
        w |= hkShift;
    if (flags & sfCtrl)
        w |= hkCtrl;
    if (flags & sfAlt)
        w |= hkAlt;
    if (win)
        w |= hkWin;
    return w;
}

void HotkeyToModifierState(TExShortcut word, std::uint8_t& key, std::uint8_t& state)
{
    key = std::uint8_t(word & 0xFF);
    state = 0;
    if (word & hkShift)
        state |= msShift;
    if (word & hkCtrl)
        state |= msCtrl;
    if (word & hkAlt)
        state |= msAlt;
    if (word & hkWin)
        state |= msWin;
}

TExShortcut HotkeyFromModifierState(std::uint8_t key, std::uint8_t state)
{
    TExShortcut w = key;
    if (state & msShift)
        w |= hkShift;
    if (state & msCtrl)
        w |= hkCtrl;
    if (state & msAlt)
        w |= hkAlt;
    if (state & msWin)
        w |= hkWin;
    return w;
}

bool HotkeyHasModifier(int index, TExShortcut word)
{
    if (index < 0 || index > 7)
        return false;
    std::uint8_t key = 0, state = 0;
    HotkeyToModifierState(word, key, state);
    return (state >> index) & 1;
}

bool RegisterExHotkey(QObject* receiver, TExShortcut word)
{
    if (word == 0)
        return false;
    std::uint32_t mods = 0;
    if (word & hkAlt)
        mods |= hmAlt;
    if (word & hkCtrl)
        mods |= hmControl;
    if (word & hkShift)
        mods |= hmShift;
    if (word & hkWin)
        mods |= hmWin;
    return Desktop().Hotkeys().Register(receiver, word, mods, std::uint16_t(word & 0xFF));
}

bool UnregisterExHotkey(QObject* receiver, TExShortcut word)
{
    if (word == 0)
        return false;
    return Desktop().Hotkeys().Unregister(receiver, word);
}
