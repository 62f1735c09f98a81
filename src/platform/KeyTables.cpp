#include "platform/KeyTables.h"

#include "platform/VirtualKeys.h"

#include <array>
#include <utility>

namespace {

struct TScan {
    std::uint16_t Vk;
    std::uint16_t Scan;
};

// First entry of a scan code wins for StandardScanToKey.
constexpr TScan kScans[] = {
    {vk::Escape, 1}, {'1', 2}, {'2', 3}, {'3', 4}, {'4', 5}, {'5', 6}, {'6', 7}, {'7', 8}, {'8', 9}, {'9', 10},
    {'0', 11}, {vk::OemMinus, 12}, {vk::OemPlus, 13}, {vk::Back, 14}, {vk::Tab, 15},
    {'Q', 16}, {'W', 17}, {'E', 18}, {'R', 19}, {'T', 20}, {'Y', 21}, {'U', 22}, {'I', 23}, {'O', 24}, {'P', 25},
    {vk::Oem4, 26}, {vk::Oem6, 27}, {vk::Return, 28}, {vk::Control, 29}, {vk::LControl, 29}, {vk::RControl, 29},
    {'A', 30}, {'S', 31}, {'D', 32}, {'F', 33}, {'G', 34}, {'H', 35}, {'J', 36}, {'K', 37}, {'L', 38},
    {vk::Oem1, 39}, {vk::Oem7, 40}, {vk::Oem3, 41}, {vk::Shift, 42}, {vk::LShift, 42}, {vk::Oem5, 43},
    {'Z', 44}, {'X', 45}, {'C', 46}, {'V', 47}, {'B', 48}, {'N', 49}, {'M', 50},
    {vk::OemComma, 51}, {vk::OemPeriod, 52}, {vk::Oem2, 53}, {vk::RShift, 54}, {vk::Multiply, 55},
    {vk::Menu, 56}, {vk::LMenu, 56}, {vk::RMenu, 56}, {vk::Space, 57}, {vk::Capital, 58},
    {vk::F1, 59}, {vk::F1 + 1, 60}, {vk::F1 + 2, 61}, {vk::F1 + 3, 62}, {vk::F1 + 4, 63}, {vk::F1 + 5, 64},
    {vk::F1 + 6, 65}, {vk::F1 + 7, 66}, {vk::F1 + 8, 67}, {vk::F1 + 9, 68}, {vk::NumLock, 69},
    {vk::Home, 71}, {vk::Up, 72}, {vk::Prior, 73}, {vk::Subtract, 74}, {vk::Left, 75}, {vk::Numpad0 + 5, 76},
    {vk::Right, 77}, {vk::Add, 78}, {vk::End, 79}, {vk::Down, 80}, {vk::Next, 81}, {vk::Insert, 82},
    {vk::Delete, 83},
    {vk::Numpad0 + 7, 71}, {vk::Numpad0 + 8, 72}, {vk::Numpad0 + 9, 73}, {vk::Numpad0 + 4, 75},
    {vk::Numpad0 + 6, 77}, {vk::Numpad0 + 1, 79}, {vk::Numpad0 + 2, 80}, {vk::Numpad0 + 3, 81},
    {vk::Numpad0, 82}, {vk::Decimal, 83},
    {vk::F1 + 10, 87}, {vk::F1 + 11, 88}, {vk::LWin, 91}, {vk::RWin, 92}, {vk::Apps, 93},
};

// Unshifted and shifted characters of the US layout's symbol keys.
struct TSym {
    std::uint16_t Vk;
    char16_t Plain;
    char16_t Shifted;
};
constexpr TSym kSymbols[] = {
    {'1', u'1', u'!'}, {'2', u'2', u'@'}, {'3', u'3', u'#'}, {'4', u'4', u'$'}, {'5', u'5', u'%'},
    {'6', u'6', u'^'}, {'7', u'7', u'&'}, {'8', u'8', u'*'}, {'9', u'9', u'('}, {'0', u'0', u')'},
    {vk::OemMinus, u'-', u'_'}, {vk::OemPlus, u'=', u'+'}, {vk::Oem4, u'[', u'{'}, {vk::Oem6, u']', u'}'},
    {vk::Oem1, u';', u':'}, {vk::Oem7, u'\'', u'"'}, {vk::Oem3, u'`', u'~'}, {vk::Oem5, u'\\', u'|'},
    {vk::OemComma, u',', u'<'}, {vk::OemPeriod, u'.', u'>'}, {vk::Oem2, u'/', u'?'}, {vk::Space, u' ', u' '},
};

} // namespace

std::uint16_t StandardKeyToScan(std::uint16_t key)
{
    for (const TScan& s : kScans)
        if (s.Vk == key)
            return s.Scan;
    return 0;
}

std::uint16_t StandardScanToKey(std::uint16_t scan)
{
    for (const TScan& s : kScans)
        if (s.Scan == scan)
            return s.Vk;
    return 0;
}

int UsLayoutKeyForChar(char16_t ch)
{
    if (ch >= u'a' && ch <= u'z')
        return ch - u'a' + 'A';
    if (ch >= u'A' && ch <= u'Z')
        return 0x100 | ch;
    switch (ch) {
    case u'\r': return vk::Return;
    case u'\t': return vk::Tab;
    case u'\b': return vk::Back;
    case 27: return vk::Escape;
    default: break;
    }
    for (const TSym& s : kSymbols) {
        if (s.Plain == ch)
            return s.Vk;
        if (s.Shifted == ch)
            return 0x100 | s.Vk;
    }
    return -1;
}

char16_t UsLayoutCharForKey(std::uint16_t key, bool shift, bool capsLock)
{
    if (key >= 'A' && key <= 'Z')
        return (shift != capsLock) ? char16_t(key) : char16_t(key - 'A' + u'a');
    if (key >= vk::Numpad0 && key <= vk::Numpad0 + 9)
        return char16_t(u'0' + (key - vk::Numpad0));
    switch (key) {
    case vk::Return: return u'\r';
    case vk::Tab: return u'\t';
    case vk::Back: return u'\b';
    case vk::Escape: return 27;
    default: break;
    }
    for (const TSym& s : kSymbols)
        if (s.Vk == key)
            return shift ? s.Shifted : s.Plain;
    return 0;
}

QString StandardKeyName(std::uint16_t key)
{
    switch (key) {
    case vk::Shift: case vk::LShift: return QStringLiteral("Shift");
    case vk::RShift: return QStringLiteral("Right Shift");
    case vk::Control: case vk::LControl: return QStringLiteral("Ctrl");
    case vk::RControl: return QStringLiteral("Right Ctrl");
    case vk::Menu: case vk::LMenu: return QStringLiteral("Alt");
    case vk::RMenu: return QStringLiteral("Right Alt");
    case vk::Capital: return QStringLiteral("Caps Lock");
    case vk::Pause: return QStringLiteral("Pause");
    case vk::NumLock: return QStringLiteral("Num Lock");
    case vk::Apps: return QStringLiteral("Application");
    case vk::Multiply: return QStringLiteral("Num *");
    case vk::Add: return QStringLiteral("Num +");
    case vk::Subtract: return QStringLiteral("Num -");
    case vk::Decimal: return QStringLiteral("Num Del");
    case vk::Divide: return QStringLiteral("Num /");
    default: break;
    }
    const char16_t ch = UsLayoutCharForKey(key, false, false);
    if (ch > 32 && key >= vk::Oem1)
        return QString(QChar(ch));
    return {};
}
