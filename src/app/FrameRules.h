#pragma once
// Rules the editor frames share, apart from their widgets.

#include "model/VekTypes.h"

#include <QString>

class TVekData;

// The confirmation combo: entry 0 "No confirmation", 1 "After word-ending character",
// 2 "After confirmation", 3 any other combination.
struct TSimpleModes {
    TAutotextCharsMode Left = 1;
    TAutotextCharsMode Right = 0;
    bool AutoPaste = true;
};
// The modes of entries 0 to 2; false for any other entry.
bool SimpleEntryModes(int Entry, TSimpleModes& Modes);
// The entry an item shows.
int SimpleEntryOf(const TVekData& Data);
// Stores the modes of entries 0 to 2 in Data (with ClearExtras also case-sensitive and
// remove-character off); other entries leave Data as it is.
void ApplySimpleEntry(TVekData& Data, int Entry, bool ClearExtras);

// The hint of a delimiter combo showing Mode (Left: the combo before the autotext):
// Custom names the item's own characters Chars, Refine the shortest refine prefix.
QString DelimiterHint(bool Left, int Mode, const QString& Chars, int MinRefineLength);

// The content label's count: "(n words, m characters)" after the label, or nothing
// when there is no character to count. Mode 0 counts nothing, 1 every character,
// 2 the characters that are not blanks.
QString CountLabelText(const QString& Label, const QString& Plain, int Mode, const QString& Format1,
                       const QString& Format2);
