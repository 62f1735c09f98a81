#pragma once
// The program's only producer of simulated keyboard and mouse input, and its
// toolbox for finding and activating the window that receives text. Every key event
// carries an extra-information value; InjectedInputMarker tells the hook that the
// event is the program's own. Main thread only.

#include "platform/Desktop.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// ---- The hook thread ------------------------------------------------------------------
// Id of the running hook (0 while none runs); every thread message goes to it.
std::uint32_t HookThreadId();
void SetHookThreadId(std::uint32_t id);
// Posts a thread message to the hook; false (and the message is lost) while no hook runs.
bool PostHookMessage(unsigned msg, WPARAM wParam, LPARAM lParam = 0);

// ---- Typing routines' pump and abort --------------------------------------------------
// Called before every typed character when set (it processes pending messages).
void SetTypingPumpCallback(std::function<void()> callback);
// Set by the paste cancel; cleared when a typing routine starts.
void SetTypingAborted(bool value);
bool TypingAborted();

// ---- Modifiers ----------------------------------------------------------------------------
// The modifier state set now: 0x02 Shift, 0x04 Alt, 0x08 Ctrl, 0x10 Win, 0x20 Caps Lock on.
std::uint8_t GetModifierState();
// Sets or clears the bit of Key when it is one of the eleven modifier keys.
void UpdateModifierState(std::uint8_t& state, std::uint16_t key, bool down);

// ---- Windows ------------------------------------------------------------------------------
bool ForceForegroundWindow(HWND wnd, bool restore = true);
// The top-level window that should receive text: the first visible, enabled window
// of another program than Wnd's (Wnd 0: of another program than this one) that is not
// the taskbar, from the top of the stacking order, preferring the active one.
HWND FindTargetWindow(HWND wnd);
HWND GetFocusedControl(HWND wnd);
// True when the window's class or instance name is one of the names, or one of them
// followed by "-" and more (case-insensitive).
bool IsWindowOfClass(HWND wnd, const QStringList& names);
// Refocus before a paste: returns the window used (without activation, and unless
// WantTarget asks for it, Wnd as given: the look for the target is spared).
HWND ActivateAndReleaseModifiers(HWND wnd, int milliseconds, bool release, bool activate, bool releaseAlt,
                                 bool wantTarget = true);
// Waits (bounded) until the user has let go of Shift, Ctrl, Alt and Win, then sends
// key-ups for them (Alt only when asked or when it is still down).
void ReleaseModifiers(bool releaseAlt = false);
// Longest wait for the user's modifiers to go up (in place of blocking user input).
constexpr int ModifierReleaseWaitMs = 1000;

// ---- Key and mouse events ---------------------------------------------------------------
bool SendUnicodeChar(char16_t ch, std::uint32_t extraInfo);
int SendVirtualKeys(const std::vector<std::uint16_t>& keys, bool down, std::uint32_t extraInfo, bool extended);
bool MoveMouse(int x, int y, bool relative);
bool SendScanKey(std::uint16_t vKey, std::uint16_t scan, bool down, std::uint32_t extraInfo);
// Modifier down, key down, modifier up, key up by their scan codes, sent as one piece so
// that no other key and no hold of the user's typing comes between them. A virtual key
// given (not 0) is used for its scan code as SendScanKey uses it.
bool SendScanChord(std::uint16_t modifierScan, std::uint16_t keyScan, std::uint32_t extraInfo,
                   std::uint16_t modifierVk = 0, std::uint16_t keyVk = 0);
void SendBackspaces(int count);
// Backspaces that go out with the next keys sent, in one piece before them (or at
// FlushDeferredKeys), so that the target takes them and what replaces the erased
// text in one go. Only for a road that does nothing the target could show between
// the two.
void DeferBackspaces(int count);
void FlushDeferredKeys();
// Sends one key down and up with the marker (extended when asked).
void SendKeyPress(std::uint16_t key, bool extended = false);

// ---- Keyboard layouts ----------------------------------------------------------------------
std::uint32_t GetWindowKeyboardLayout(HWND wnd);
void SwitchKeyboardLayout(const QString& name);
QString KeyboardLayoutToName(std::uint32_t layout);

// ---- Typing text ----------------------------------------------------------------------------
void TypeTextUnicode(const QString& text, std::uint32_t extraInfo);
void TypeTextUnicodeDelayed(const QString& text, int delay, bool randomDelay, std::uint32_t extraInfo);
void TypeTextByKeys(const QString& text, std::uint32_t layout, int delay, std::uint32_t extraInfo, bool randomDelay);
void PostTextToWindow(const QString& text, HWND wnd, int delay, bool randomDelay);
