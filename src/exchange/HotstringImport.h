#pragma once
// Hotstring scripts (".ahk") of the hotkey scripting tool: ":options:abbr::replacement"
// lines and "(" ... ")" blocks become phrases in a folder of their own, with subfolders
// for immediate ("*") and in-word ("?") hotstrings.

#include "exchange/ImportText.h"

class QIODevice;
class TCustomVekFolder;

struct THotstringFolders {
    QString Main, Immediate, InWord; // descriptions of the three folders
};

struct THotstringResult {
    TCustomVekFolder* Main = nullptr;
    TCustomVekFolder* Immediate = nullptr;
    TCustomVekFolder* InWord = nullptr;
    int Phrases = 0;
    bool Cancelled = false;
};

// Reads the script into a new main folder appended to Folder. Raises EImportError when
// the device cannot be read or a folder cannot be created.
THotstringResult ReadHotstrings(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder,
                                const THotstringFolders& Descriptions, const TImportProgress& Progress = {});
