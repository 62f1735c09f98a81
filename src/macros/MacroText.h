#pragma once
// Function commands that compute text from text: random numbers and characters,
// length and substrings, trimming, replacing, searching, case changes, regular
// expressions (PCRE2 through QRegularExpression) and the two-way condition.
//
// Positions and lengths count characters (Unicode code points), so a character
// outside the Basic Multilingual Plane is one character and is never cut in half.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

class TMacroContext;

// Error text numbers shared by the command routines.
constexpr int MacroErrNoArgument = 1157; // the command was given no argument text
constexpr int MacroErrNotANumber = 1159; // not an integer, or a number or date out of range

// The option scan of the macro language keeping values as written (not trimmed):
// values run from the character after the name's following one up to the option
// cut off on its right.
struct TRawOptions {
    QString Positional;
    QStringList Values;
    QList<bool> Present;
};
TRawOptions ScanOptionsAsWritten(const QString& arguments, const QStringList& names, bool optionEscapes = true);

// Number of characters (code points) of a text, and conversions between UTF-16
// indexes and character positions.
qsizetype CharCount(QStringView text);
qsizetype CharIndexOf(QStringView text, qsizetype utf16Index);
qsizetype Utf16IndexOf(QStringView text, qsizetype charIndex);
// Count characters of Text from the 1-based character position From, with the
// rules of the language (From below 1 counts as 1; a negative Count gives nothing).
QString CopyChars(const QString& text, qint64 from, qint64 count);

// Compiles an expression of the regular-expression commands (multi-line: the
// anchors match at line breaks). Invalid patterns give an invalid expression.
QRegularExpression MakeMacroRegEx(const QString& expression);
// 1-based character position of the first match, 0 when none (or invalid).
qsizetype RegExFirstPos(const QString& expression, const QString& subject);
// Text of the first match, empty when none (or invalid).
QString RegExFirstMatch(const QString& expression, const QString& subject);
// Every match replaced by Replacement, where \0 and \& stand for the whole match,
// \1 to \99 for groups, \g<name> for a named group and \\ for a backslash. Stops
// and answers false when the result would grow beyond MaxChars.
bool RegExReplaceAll(const QRegularExpression& re, const QString& subject,
                     const QString& replacement, qsizetype maxChars, QString& result);

// The condition command without its routine: true with the chosen text, false when
// "-if", the operator or "-then" is missing.
bool EvaluateMacroCondition(const QString& arguments, QString& result);

// The "asc" character: the character of the low byte in the Windows-1252 code page.
QChar AnsiCharOf(int code);

// ---- routines of the command table ----
bool MacroRnd(TMacroContext& ctx, const QString& arguments);
bool MacroAsc(TMacroContext& ctx, const QString& arguments);
bool MacroLength(TMacroContext& ctx, const QString& arguments);
bool MacroSubstr(TMacroContext& ctx, const QString& arguments);
bool MacroDecStr(TMacroContext& ctx, const QString& arguments);
bool MacroLastChars(TMacroContext& ctx, const QString& arguments);
bool MacroTrim(TMacroContext& ctx, const QString& arguments);
bool MacroTrimLeft(TMacroContext& ctx, const QString& arguments);
bool MacroTrimRight(TMacroContext& ctx, const QString& arguments);
bool MacroReplace(TMacroContext& ctx, const QString& arguments);
bool MacroPos(TMacroContext& ctx, const QString& arguments);
bool MacroLowercase(TMacroContext& ctx, const QString& arguments);
bool MacroUppercase(TMacroContext& ctx, const QString& arguments);
bool MacroLowercaseFirst(TMacroContext& ctx, const QString& arguments);
bool MacroUppercaseFirst(TMacroContext& ctx, const QString& arguments);
bool MacroLowercaseWord(TMacroContext& ctx, const QString& arguments);
bool MacroUppercaseWord(TMacroContext& ctx, const QString& arguments);
bool MacroRegExGet(TMacroContext& ctx, const QString& arguments);
bool MacroRegExPos(TMacroContext& ctx, const QString& arguments);
bool MacroRegExRep(TMacroContext& ctx, const QString& arguments);
bool MacroCond(TMacroContext& ctx, const QString& arguments);
void RegisterTextMacroRoutines();
