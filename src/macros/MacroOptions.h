#pragma once
// The option scan of macro arguments. An argument text mixes positional text with
// options ("-name value"); every command splits its arguments with this one scan:
// the text is walked from its end, each option name found takes as its value the
// text after it up to the option already cut off on its right, and is then cut off
// itself. Names are compared ignoring case and are found anywhere, also inside a
// word, unless they begin with a blank (" -item"); a trailing blank ("-delim ") is
// part of what must match too. A name escaped by three backslashes before its dash
// is no option (see OptionNameAt).

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <span>

struct TMacroOptions {
    QString Positional;   // what is left before the leftmost option (not trimmed)
    QStringList Values;   // one value per option name, in the order of the names
    QList<bool> Present;  // whether the option was written at all

    const QString& Value(qsizetype i) const { return Values.at(i); }
    bool Has(qsizetype i) const { return Present.at(i); }
};

// The common form: values are trimmed of blanks and control characters; when an
// option is written twice the leftmost occurrence wins, its value running to the
// next option on its right. The character right after a name (normally the blank)
// is skipped. Option names are given in lower case. With trimValues false the values
// are kept as written. With optionEscapes false escaped names are options too and
// values keep their backslashes (for regular expressions, where they mean something).
TMacroOptions ScanMacroOptions(const QString& arguments, const QStringList& names,
                               bool trimValues = true, bool optionEscapes = true);

// "-var", "-value", "-inc" in this order; the positional text is dropped.
QStringList ParseSetVarOptions(const QString& arguments);
// "-folder", "-description", "-content", "-autotext" in this order.
QStringList ParseSetPhraseOptions(const QString& arguments);
// Index 0 the positional text (the autotext, not trimmed), then " -random",
// " -inherit", " -html" ("1" when written, else empty) and the value of " -item".
QStringList ParseInsertOptions(const QString& arguments);

struct TExplodeOptions {
    QStringList Items;  // split at any delimiter character, last piece first
    QString Folder;     // the folder autotext (trailing blanks removed)
};
// "-delim " and "-folder ", only the rightmost occurrence of each counting; values
// are not trimmed. Without a delimiter there are no items.
TExplodeOptions ParseExplodeOptions(const QString& arguments);

// Whether name stands in s at pos, ignoring case.
bool MatchesAtNoCase(QStringView s, qsizetype pos, QStringView name);

// An option name whose dash is preceded by three backslashes ("\\\-def") is text,
// not an option: the scans pass over it, and the escape is dropped from the value
// that holds it. This lets a value hold an option name of its own command.

// Whether the option name stands in s at pos and its dash is not escaped.
bool OptionNameAt(QStringView s, qsizetype pos, QStringView name);
// The value with every "\\\-" turned into "-".
QString ResolveOptionEscapes(const QString& s);
// The scan for commands that take every occurrence of an option: Text is walked from
// its end and each option name found (unescaped) hands Take its index in Names and its
// value (white space trimmed, escapes resolved), rightmost first; Text keeps what stands
// left of the leftmost option. False when Take answered false (the walk stops there).
bool WalkMacroOptions(QString& Text, std::span<const QString> Names,
                      const std::function<bool(qsizetype Index, const QString& Value)>& Take);

// True for the commands that wait for the user: "input" and "calendar".
bool IsUserInputMacro(const QString& keyword);
