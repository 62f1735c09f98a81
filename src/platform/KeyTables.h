#pragma once
// Tables of the standard PC keyboard that every backend may use: the scan code
// (set 1) of each key code and back, and the keys of the US layout.

#include <QString>
#include <cstdint>

// Scan code of a key code; 0 when the key has none.
std::uint16_t StandardKeyToScan(std::uint16_t vk);
// Key code of a scan code; 0 when none. Cursor-block and keypad keys share scan
// codes: the cursor block is answered.
std::uint16_t StandardScanToKey(std::uint16_t scan);
// The US layout's key for a character: low byte the key code, high byte 1 when
// Shift is needed; -1 when no key types it.
int UsLayoutKeyForChar(char16_t ch);
// The character the US layout types for a key with Shift and Caps Lock as given;
// 0 when the key types none.
char16_t UsLayoutCharForKey(std::uint16_t vk, bool shift, bool capsLock);
// A desktop-style name for keys that the program does not name itself; empty when none.
QString StandardKeyName(std::uint16_t vk);
