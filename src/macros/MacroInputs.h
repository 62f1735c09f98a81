#pragma once
// Command routines that take text from the user and the clipboard: the input
// window (answers remembered by head for the expansion), the clipboard commands
// and the file-open dialog.

#include <QString>

class TMacroContext;

// Line breaks of a text made CR LF pairs: a lone LF gets a CR before it, a lone
// CR an LF after it; pairs stay as they are.
QString UniformLineBreaks(const QString& text);

// ---- routines of the command table ----
bool MacroInput(TMacroContext& ctx, const QString& arguments);
bool MacroClipboard(TMacroContext& ctx, const QString& arguments);
bool MacroInsertClipboard(TMacroContext& ctx, const QString& arguments);
bool MacroSetClipboard(TMacroContext& ctx, const QString& arguments);
bool MacroOpenDialog(TMacroContext& ctx, const QString& arguments);
void RegisterInputMacroRoutines();
