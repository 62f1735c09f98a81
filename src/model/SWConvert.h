#pragma once
// Snippets of the Snipwright tool carry the tool's own placeholder codes ("%key:tab%",
// "%clipboard", "%@+1d", date parts such as "%Y"); phrases carry macro commands. These
// functions rewrite a snippet's plain text in both directions by fixed tables, and give
// the two value forms of the tool's library: UUIDs and ISO 8601 dates.
//
// The rewrite knows only the codes of its tables; all other text passes unchanged and
// nothing here ever fails.

#include "model/VekTypes.h"

#include <QString>

// The tool's text to macro text (LF line ends become CR LF).
QString SWToMacros(const QString& Text);
// Macro text to the tool's text (CR LF line ends become LF). Commands the tool has no
// code for become their bare text; Unconvertible (when given) receives how many did,
// so a writer can warn before such commands are lost.
QString MacrosToSW(const QString& Text, int* Unconvertible = nullptr);

// A new UUID: 36 characters, upper-case hexadecimal digits in groups of 8-4-4-4-12.
QString NewSWUUID();

// "YYYY-MM-DDThh:mm:ssZ" read without any time-zone conversion; text that is not such
// a date reads as the current time.
TDateTime ParseISODateTime(const QString& Text);
// The same form written from a date-time value, unchanged.
QString FormatISODateTime(TDateTime Value);
