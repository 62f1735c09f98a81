#pragma once
// Three small readers that create phrases directly in the import folder: a glossary
// tool's text file (".glo"), a shorthand tool's binary file (".spf") and a text-trigger
// tool's list (".texter"). Each answers how many phrases it created, adds what it left
// out to Report when given, and raises EImportError when the file cannot be read.

#include "exchange/ImportText.h"

class QIODevice;
class TCustomVekFolder;

int ReadGlossary(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder, const TImportProgress& Progress = {},
                 TImportReport* Report = nullptr);
int ReadShorthand(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder, const TImportProgress& Progress = {},
                  TImportReport* Report = nullptr);
int ReadTriggerList(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder,
                    const TImportProgress& Progress = {}, TImportReport* Report = nullptr);

// The shorthand tool's "{@command arguments}" blocks as macro commands (unknown ones
// removed; a block without its "}" is left as it stands).
QString ConvertShorthandBlocks(const QString& Text);
QString ConvertShorthandCommand(const QString& Inner);
// The trigger tool's script syntax ("%c", "^v", "{Tab}", ...) as macro commands.
QString ConvertTriggerScript(const QString& Text);
