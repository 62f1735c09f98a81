#pragma once
// Hotstring scripts (".ahk") of the hotkey scripting tool, in its older and its present
// syntax: ":options:abbr::replacement" lines and continuation sections "(" ... ")"
// become phrases in a folder of their own, with subfolders for immediate ("*") and
// in-word ("?") hotstrings. The replacement is read as the tool reads it: escapes,
// key names that stand for characters, keys as key commands; what runs code is left
// out and told.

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

// One hotstring as the tool reads it.
struct THotstring {
    QString Abbreviation;
    QString Text;        // the phrase text: typed characters, CR LF for Enter, key commands
    QString Description; // the typed characters alone
    bool Immediate = false, InWord = false, CaseSensitive = false, OmitEnding = false, NoBackspace = false;
};

// Reads the script into a new main folder appended to Folder. Raises EImportError when
// the device cannot be read or a folder cannot be created. What is left out goes into
// Report when given.
THotstringResult ReadHotstrings(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder,
                                const THotstringFolders& Descriptions, const TImportProgress& Progress = {},
                                TImportReport* Report = nullptr);

// The hotstrings of a script's text, in their order, without creating anything.
QList<THotstring> ParseHotstrings(const QString& Script, TImportReport* Report = nullptr);
