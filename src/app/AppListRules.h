#pragma once
// The rows of the application list dialog apart from their widgets: one row is one
// condition "allowed in" or "declined in" a program, optionally narrowed to windows
// whose title equals, contains, starts or ends with a text. A row turns into one entry
// of an item's application list ("program" or "program \"*title*\"" or "\"title*\""),
// and a stored list turns back into rows.

#include <QList>
#include <QString>
#include <QStringList>

// Codes of the program combo's entries.
namespace AppCodes {
constexpr int Prompt = 0;     // "Choose a program" (also the separators)
constexpr int AnyProgram = 1; // a title condition alone
constexpr int TypeName = 2;   // the user types a program name (declined rows only)
constexpr int FirstProgram = 100; // 100 + the program's line in the row's program list
}

// Title conditions of the title combo.
enum TTitleCondition { tcNone = 0, tcEquals = 1, tcContains = 2, tcStartsWith = 3, tcEndsWith = 4 };

struct TAppRowState {
    int Condition = 0;        // 0 allowed in, 1 declined in, -1 none chosen
    int AppCode = AppCodes::Prompt; // the chosen entry's code; -1 when a name was typed
    QString Program;          // the chosen program's file (code 100 and more)
    QString TypedName;        // the typed name (code -1)
    int TitleCondition = tcNone;
    QString Title;
};

// A typed program name without the characters no file name may hold ( \ / : * ? " < > | ).
QString CleanProgramName(const QString& Name);
// The row names a program or a title that can restrict an item. Any program name
// counts: programs here need no extension. Placeholder is the title combo's "choose
// a window" entry, which is never a title.
bool AppRowValid(const TAppRowState& Row, const QString& Placeholder);
// The row's list entry; empty for an invalid row.
QString AppRowEntry(const TAppRowState& Row, const QString& Placeholder);

// A stored title pattern as a condition and its text ("*a*" contains "a", "a*" starts
// with, "*a" ends with, "a" equals, empty none).
void TitlePatternToCondition(const QString& Pattern, int& Condition, QString& Text);

// The program part of a line of a row's program list ("program=title").
QString AppLineProgram(const QString& Line);
// The line of Lines whose program is Name: the same file, or a path whose file name is
// Name, compared whole and ignoring case ("pad" never finds "notepad"); -1 for none.
int FindAppLine(const QStringList& Lines, const QString& Name);

// One stored row: program (may be empty) and one title pattern (may be empty).
struct TStoredAppRow {
    QString Program;
    QString Title;
    bool operator==(const TStoredAppRow&) const = default;
};
// The rows of a stored list: one per title of each program, or one without title.
QList<TStoredAppRow> StoredAppRows(const QString& List);
// The list that rows' entries make, programs named in several rows united.
QString JoinAppEntries(const QStringList& Entries);
