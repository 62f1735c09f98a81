#pragma once
// Virtual-key codes used across the input side. The numbers are the program's own
// key codes: they are stored in phrase files (hotkey words), travel in the hook's
// messages and index the hotkey registry, so every desktop backend maps its native
// keys onto them.

#include <cstdint>

namespace vk {
constexpr std::uint16_t LButton = 1;
constexpr std::uint16_t RButton = 2;
constexpr std::uint16_t MButton = 4;
constexpr std::uint16_t Back = 8;
constexpr std::uint16_t Tab = 9;
constexpr std::uint16_t Return = 13;
constexpr std::uint16_t Shift = 16;
constexpr std::uint16_t Control = 17;
constexpr std::uint16_t Menu = 18; // Alt
constexpr std::uint16_t Pause = 19;
constexpr std::uint16_t Capital = 20; // Caps Lock
constexpr std::uint16_t Escape = 27;
constexpr std::uint16_t Space = 32;
constexpr std::uint16_t Prior = 33; // Page Up
constexpr std::uint16_t Next = 34;  // Page Down
constexpr std::uint16_t End = 35;
constexpr std::uint16_t Home = 36;
constexpr std::uint16_t Left = 37;
constexpr std::uint16_t Up = 38;
constexpr std::uint16_t Right = 39;
constexpr std::uint16_t Down = 40;
constexpr std::uint16_t Insert = 45;
constexpr std::uint16_t Delete = 46;
constexpr std::uint16_t Key0 = 48; // '0'..'9' are 48..57
constexpr std::uint16_t KeyA = 65; // 'A'..'Z' are 65..90
constexpr std::uint16_t LWin = 91;
constexpr std::uint16_t RWin = 92;
constexpr std::uint16_t Apps = 93;
constexpr std::uint16_t Numpad0 = 96; // 96..105
constexpr std::uint16_t Multiply = 106;
constexpr std::uint16_t Add = 107;
constexpr std::uint16_t Subtract = 109;
constexpr std::uint16_t Decimal = 110;
constexpr std::uint16_t Divide = 111;
constexpr std::uint16_t F1 = 112; // F1..F24 are 112..135
constexpr std::uint16_t NumLock = 144;
constexpr std::uint16_t LShift = 160;
constexpr std::uint16_t RShift = 161;
constexpr std::uint16_t LControl = 162;
constexpr std::uint16_t RControl = 163;
constexpr std::uint16_t LMenu = 164;
constexpr std::uint16_t RMenu = 165;
constexpr std::uint16_t Oem1 = 186;      // ;:
constexpr std::uint16_t OemPlus = 187;   // =+
constexpr std::uint16_t OemComma = 188;  // ,<
constexpr std::uint16_t OemMinus = 189;  // -_
constexpr std::uint16_t OemPeriod = 190; // .>
constexpr std::uint16_t Oem2 = 191;      // /?
constexpr std::uint16_t Oem3 = 192;      // `~
constexpr std::uint16_t Oem4 = 219;      // [{
constexpr std::uint16_t Oem5 = 220;      // \|
constexpr std::uint16_t Oem6 = 221;      // ]}
constexpr std::uint16_t Oem7 = 222;      // '"
constexpr std::uint16_t Oem102 = 226;    // <> (the extra key of ISO keyboards)
// A key code that stands for no key (sent after a character without a key).
constexpr std::uint16_t NoKey = 255;

constexpr bool IsMouseButton(std::uint16_t key) { return key == LButton || key == RButton || key == MButton; }
// Shift, Ctrl, Alt and Win, either side or either.
constexpr bool IsModifier(std::uint16_t key)
{
    switch (key) {
    case Shift: case LShift: case RShift:
    case Control: case LControl: case RControl:
    case Menu: case LMenu: case RMenu:
    case LWin: case RWin:
        return true;
    default:
        return false;
    }
}
} // namespace vk
