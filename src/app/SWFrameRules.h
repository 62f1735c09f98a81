#pragma once
// Rules of the Snipwright group and snippet frames, apart from their widgets.

#include "model/VekTypes.h"

#include <QString>

// The "Expand after:" entry of a group's right autotext mode: 0 "Space" (mode 7),
// 2 "Any character" (mode 1), 1 "Everything except letters and numbers" (any other).
int SWExpandEntryOf(TAutotextCharsMode RightMode);
// The right autotext mode an entry saves (-1 for no entry).
TAutotextCharsMode SWExpandEntryMode(int Entry);
// The case entry of a snippet: 2 "Automatic" (tested first), 0 "Case sensitive",
// 1 "Case insensitive".
int SWCaseEntryOf(bool AutoCase, bool CaseSensitive);

// Open "{#" commands of S minus closing braces: a "}" counts while a command is open,
// or always with CountAll.
int BraceBalance(const QString& S, bool CountAll);
// Typing "#" right after a "{" at caret index Caret of Text: True when the new
// command needs its closing brace put after the caret (the braces around are not
// balanced without it).
bool NeedsClosingBrace(const QString& Text, int Caret);

// Whether index Pos of Text lies in an argument that names a phrase (of {#insert},
// -autotext, -folder, -yes, -no) or a path (of -file, -workdir, {#insertfile},
// {#url}, {#open}, {#openfolder}, {#run}, {#dictionary}); a "}" or a line end
// before it ends the search.
bool IsInAutotextArgument(const QString& Text, int Pos);
bool IsInPathArgument(const QString& Text, int Pos);
// The path of a path argument: quotes and a "/select," prefix taken away, trimmed.
QString CleanArgumentPath(const QString& S);
// Shows the path in the file manager (a file selected in its folder, a folder
// opened), as {#openfolder} does; anything else goes to the desktop as an address.
// False with the reason logged when the desktop could not.
bool ShowPathInExplorer(const QString& S);
