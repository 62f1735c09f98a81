#pragma once
// Types, constants and process-wide switches shared by every item of the phrase tree.

#include "core/StrParseU.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

// Kind of an item; the same number selects the editor frame of the main window.
using TVekDataType = int;
namespace VekDataTypes {
constexpr TVekDataType MainFile = 1;
constexpr TVekDataType PhraseFile = 2;
constexpr TVekDataType Folder = 3;
constexpr TVekDataType Phrase = 4;
constexpr TVekDataType Variable = 5;
constexpr TVekDataType Separator = 6;
constexpr TVekDataType ExtendedFile = 7;
constexpr TVekDataType SWGroup = 8;
constexpr TVekDataType SWData = 9;
}

// Location kind of a phrase file.
using TVekFileType = int;
namespace VekFileTypes {
constexpr TVekFileType Local = 0;
constexpr TVekFileType NetworkServer = 1;
constexpr TVekFileType URL = 2;
constexpr TVekFileType FTP = 3;
constexpr TVekFileType SQLServer = 4;
constexpr TVekFileType DropBox = 5;
}

// Which character may stand before / after a typed abbreviation (0..12).
using TAutotextCharsMode = int;
namespace AutotextCharsModes {
constexpr TAutotextCharsMode None = 0;
constexpr TAutotextCharsMode Any = 1;
constexpr TAutotextCharsMode GlobalSet = 2;
constexpr TAutotextCharsMode Letters = 3;
constexpr TAutotextCharsMode Digits = 4;
constexpr TAutotextCharsMode LineEnd = 5;
constexpr TAutotextCharsMode Tab = 6;
constexpr TAutotextCharsMode Space = 7;
constexpr TAutotextCharsMode Dot = 8;
constexpr TAutotextCharsMode Comma = 9;
constexpr TAutotextCharsMode OwnList = 10;
constexpr TAutotextCharsMode Refine = 11;
constexpr TAutotextCharsMode RegEx = 12;
}

// Format of a phrase: -1 automatic, 0 plain, 1 RTF, 2 picture, 3 HTML, 4 OLE (readers accept 5).
using TPhraseViewMode = int;

// 0: the item must go through the clipboard, 1: it may be typed key by key.
using TPasteType = int;

// 0: expand after the delay unless the user acts, 1: expand only if the user acts.
using TTimingType = int;

// 16-bit hotkey word: bits 0-7 virtual key, 0x200 Shift, 0x400 Ctrl, 0x800 Alt, 0x1000 Win.
using TExShortcut = std::uint16_t;

// TDateTime: days since 1899-12-30 as a floating-point number (stored in phrase XML).
using TDateTime = double;

// Colour as a 32-bit number; this value means "no colour".
constexpr std::uint32_t VekNoColor = 0xFF000004u;

// Texts longer than this always go through the clipboard.
constexpr int KeyPasteLengthLimit = 750;

// Version of the phrase-file format this program writes ("2.6.0").
constexpr int CurrentFileVersion = 2006000;

enum TAddMode { amAdd, amInsert };

// Raised for a data-model error the caller must hear about (for example an item kind
// that may not be created in a folder).
class EVekDataError : public EVekError {
public:
    using EVekError::EVekError;
};

// Process-wide values that the main window writes and the data model reads. The
// switches BulkInsert, ExportRunning and WaitCancelled and the temporary folder are
// those of core/Folders.h.
struct TSharedDataModelSettings {
    // Characters allowed before / after an abbreviation in delimiter mode 2.
    QString CharsBefore;
    QString CharsAfter;
    int GlobalTimingInterval = 750;  // ms
    int PopupHintLength = 100;
    bool DoPortable = false;
    // Set while an import drops separators (the phrase-file import in merge mode).
    bool ImportMergeMode = false;
    // With the export switch (core/Folders.h ExportRunning): folder permissions are left out.
    bool CleanExport = false;
    // Set while a merge of a phrase file runs: items are not marked modified.
    bool MergeRunning = false;
    // Counts the changes of any item's ending characters (its mode or its own list):
    // what is derived from them is derived again when it moves.
    std::uint64_t EndingRuleChanges = 0;
    // The text of a hotkey word for popup captions (installed by the input subsystem).
    std::function<QString(TExShortcut)> HotkeyText;
    // The built-in root user that passes every permission check.
    QString RootUserName = QStringLiteral("vorblinquastemdufy Sage");
};

TSharedDataModelSettings& SharedDataModelSettings();

// The default delimiter sets that mode 2 stands for.
const QString& DefaultLeftChars();
const QString& DefaultRightChars();

// Current time in UTC as TDateTime.
TDateTime VekNowUTC();

// While one lives, the items made on its thread take the time it began as their dates
// instead of reading the clock for each: a document's reader builds many items, whose
// stored dates then replace it.
class TItemDateScope {
public:
    TItemDateScope();
    // Items take the given date (another thread's scope's: see CurrentItemDate).
    explicit TItemDateScope(TDateTime At);
    ~TItemDateScope();
    TItemDateScope(const TItemDateScope&) = delete;
    TItemDateScope& operator=(const TItemDateScope&) = delete;

private:
    TDateTime fOuter;
};

// The date of this thread's innermost TItemDateScope; 0 while none lives.
TDateTime CurrentItemDate();

// A user text by its number: from the installed source (tests) when it has one, else
// from the program's language library, else the English text of the model's own table.
QString VekText(int Number);
void SetVekTextSource(std::function<QString(int)> Source);
