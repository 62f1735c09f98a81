#pragma once
// The main window's settings with their defaults. Setters with side effects
// (hotkey registration, messages to the hook) are methods of TvekMWnd4.

#include <QString>

struct TMainSettings {
};
