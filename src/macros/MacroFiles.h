#pragma once
// Command routines that insert the content of files: plain text as text; rich
// text, HTML, pictures and office documents through the clipboard, answered with
// the paste macro that the interpreter turns into Ctrl+V.

#include <QString>

class TMacroContext;

// The macro text that pastes the clipboard into the target, and the one that copies.
extern const QString MacroPasteText; // "{#CTRL -chars v}{#sleep 100}"
extern const QString MacroCopyText;  // "{#CTRL -chars c}{#sleep 100}"

// Largest text file the commands read (the expansion holds at most 8 M characters).
constexpr qint64 MacroTextFileCap = qint64(16) * 1024 * 1024;
// Largest picture file.
constexpr qint64 MacroImageFileCap = qint64(64) * 1024 * 1024;

// Reads a text file: a byte-order mark selects UTF-8 or UTF-16; without one the
// bytes are UTF-8 when they are valid UTF-8, else the Windows-1252 text of older
// files. False with the reason in error for a missing file, a folder, a file above
// the cap or a binary file (a NUL byte without a UTF-16 mark).
bool ReadMacroTextFile(const QString& fileName, QString& text, QString& error);
// False with the reason in error unless the name is an existing file of at most
// cap bytes.
bool CheckMacroFile(const QString& fileName, qint64 cap, QString& error);
// The lines of a text (split at CR LF, CR or LF), each followed by CR LF.
QString JoinLinesCrLf(const QString& text);

// ---- routines of the command table ----
bool MacroTextFile(TMacroContext& ctx, const QString& arguments);
bool MacroRtfFile(TMacroContext& ctx, const QString& arguments);
bool MacroHtmlFile(TMacroContext& ctx, const QString& arguments);
bool MacroImageFile(TMacroContext& ctx, const QString& arguments);
bool MacroWordFile(TMacroContext& ctx, const QString& arguments);
bool InsertSpreadsheetFile(TMacroContext& ctx, const QString& arguments);
bool MacroInsertFile(TMacroContext& ctx, const QString& arguments);
void RegisterFileMacroRoutines();
