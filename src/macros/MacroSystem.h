#pragma once
// Command routines that act on the system rather than on text: pausing, repeating
// text, keyboard layouts, the mouse pointer, the program and system versions, the
// caret marker and the pass-through command "outputall".

#include <QString>
#include <cstdint>

class TMacroContext;

// Longest pause of the "sleep" command, in milliseconds.
constexpr int MacroMaxSleepMs = 10000;

// The layout name the desktop layer takes (eight hexadecimal digits) for a name as
// written in a command: layout numbers ("409", "00000409": three to eight
// hexadecimal digits, at least one of them decimal) as they are, padded;
// XKB layout names ("de", "us", "fr(azerty)") by the language they serve. Empty
// when the name is neither.
QString MacroLayoutName(const QString& name);
// The layout handle of a layout name (language in both halves), 0 for none.
std::uint32_t MacroLayoutHandle(const QString& hexName);
// The name of the language a layout serves, with its XKB layout name ("German (ch)");
// a layout of no known language is named by its number.
QString MacroLayoutCaption(std::uint32_t layout);

// The body and count of a "loop" command text (body, blank, "-count " and the count).
struct TLoopParts {
    QString Body;
    qint64 Count = 0;
};
TLoopParts SplitLoopArguments(const QString& arguments);

// ---- routines of the command table ----
bool MacroSleep(TMacroContext& ctx, const QString& arguments);
bool MacroLoop(TMacroContext& ctx, const QString& arguments);
bool MacroSetLayout(TMacroContext& ctx, const QString& arguments);
bool MacroGetLayout(TMacroContext& ctx, const QString& arguments);
bool MacroConvertLayout(TMacroContext& ctx, const QString& arguments);
bool MacroMousePosition(TMacroContext& ctx, const QString& arguments);
bool MacroMouseX(TMacroContext& ctx, const QString& arguments);
bool MacroMouseY(TMacroContext& ctx, const QString& arguments);
bool MacroVekVersion(TMacroContext& ctx, const QString& arguments);
bool MacroOS(TMacroContext& ctx, const QString& arguments);
bool MacroCursor(TMacroContext& ctx, const QString& arguments);
bool MacroOutputAll(TMacroContext& ctx, const QString& arguments);
void RegisterSystemMacroRoutines();
