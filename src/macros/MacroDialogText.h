#pragma once
// Text helpers of the insert-macro dialogs: the option scan that reads an existing
// command back into a dialog's controls, and the escapes that let a dialog value hold
// braces that are no command.
//
// The scan walks the argument text from its end, counting nested commands, so that
// an option's value runs up to the option on its right and option names inside a
// nested command are never seen. Each option found is reported and cut off; what is
// left before the leftmost option is the positional argument. An option written twice
// is reported twice, the left one last (it overrides). A name whose dash is escaped
// by three backslashes is no option.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

struct TDialogScanOptions {
    // Skip an option that lies inside a command opened and not closed before it.
    bool Guard = false;
    // Cut the text from the character before the option (its blank) instead of at it.
    bool CutBlankBefore = false;
    // Trim blanks and control characters from the values.
    bool Trim = true;
};

// Called per option found with the index of its name and its value; answering false
// ends the scan (the rest is the positional argument).
using TDialogOptionFound = std::function<bool(int Index, const QString& Value)>;

// Scans Text with the lower-case option Names; answers the positional argument (not
// trimmed). The value of a name starts after the name and one separator character,
// or right after a name that itself ends with a blank.
QString ScanDialogOptions(const QString& Text, const QStringList& Names, const TDialogScanOptions& Options,
                          const TDialogOptionFound& Found);

// First occurrence of Needle (ignoring case) at or after From that is neither escaped
// nor inside a nested command; -1 when none.
qsizetype FindTopLevel(QStringView Text, QStringView Needle, qsizetype From = 0);

// A field's value as it is written into a command: a "}" that closes no command of
// the value and a "{#" that is never closed get the language's escape (three
// backslashes), so that the command still ends where it should and reads back the
// same value. So does the dash of every option name of OptionNames (compared
// ignoring case, blanks around a name not counted) and a dash that already follows
// three backslashes: the command then takes the name as text. Balanced nested
// commands stay as they are.
QString EscapeMacroValue(const QString& Value, const QStringList& OptionNames = {});
// The inverse: escapes outside nested commands are resolved.
QString UnescapeMacroValue(const QString& Value);

// Trims blanks and control characters.
QString TrimDialogValue(QStringView Value);
// Reads a whole number (surrounding blanks allowed); Default when unreadable.
int DialogNumber(QStringView Value, int Default);
