#pragma once
// The calculator of the macro language: a text-only expression evaluator and the
// front end of the "calc" command (mark guessing, grouping check, formatting).
// Decimal and thousands marks are always passed explicitly; nothing here reads or
// changes a process-wide number format.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

class TMacroContext;

// Text number of the calculator's error result.
constexpr int MacroTextCalcError = 1166;

// The decimal and thousands marks that number texts are read and written with.
struct TNumberMarks {
    QChar Decimal = u'.';
    QChar Thousands = u',';
    // Makes Mark the decimal mark; when the thousands mark is the same "." or ","
    // it becomes the other one of the two.
    void SetDecimalMark(QChar mark);
    // The same with the roles exchanged.
    void SetThousandsMark(QChar mark);
};

// Error codes of EvaluateExpression.
enum TExprError : quint16 {
    exprOK = 0,
    exprParentheses = 1,     // the parentheses do not pair up
    exprEmpty = 2,           // empty expression (or only blanks)
    exprUnknownFunction = 3, // a function name that is not one of the seven
    exprDomain = 4,          // a function argument outside its domain
    exprDivByZero = 5,       // division by zero
    exprNegativeRoot = 6,    // negative base to an exponent in (0,1), factorial of a negative
    exprNotANumber = 7,      // an operand that is no number, an overflow, an unreadable number
};

// Evaluates Expression; on success (0) Result holds the value written in the general
// form with up to 15 significant digits and Marks.Decimal. Never throws.
quint16 EvaluateExpression(const QString& expression, const TNumberMarks& marks, QString& result);

// Reads a number: optional blanks, sign, digits with at most one decimal mark and an
// optional exponent. No thousands marks. False when the text is no number.
bool ReadNumberText(const QString& text, QChar decimalMark, double& value);
// The shortest general form with up to 15 significant digits (fixed-point unless the
// value needs more than 15 integer digits or is below 0.00001, else "1.5E-7").
QString FormatGeneral15(double value, QChar decimalMark);
// Fixed-point with exactly Decimals decimals (0..998), halves rounded away from zero
// on the value's shortest decimal form, so 2.675 gives 2.68.
QString FormatFixed(double value, int decimals, QChar decimalMark);

// ---- front-end helpers (exposed for tests) ----

// Successive number tokens of the calculator front end: from Position on, characters
// are skipped up to the first digit; the token runs over digits, "." and ",".
// Without a further digit, the token is the rest of the text; past the end it is empty.
QString NextNumberToken(const QString& text, int& position);

struct TMarkGuess {
    bool Decided = false;
    QChar Decimal;
    QChar Thousands;
};
TMarkGuess GuessMarksFromNumber(const QString& token);
// 999 when Mark is missing or first, 0 when it is last, else the digits right after it.
int DigitsAfterMark(const QString& token, QChar mark);
// The input marks and, when Decimals is -1, the decimals read from the expression.
void GuessNumberMarks(const QString& expression, TNumberMarks& inputMarks, int& decimals);
bool CheckNumberGrouping(const QString& expression, const TNumberMarks& inputMarks);
// Digits: minimum characters before the decimal mark (padding zeros go after a minus
// sign); Decimals above 998: general form; Grouping: thousands marks inserted.
QString FormatCalcResult(int digits, int decimals, bool roundingAutomatic, double value,
                         bool grouping, const TNumberMarks& marks);

// Regional number settings the front end starts from.
struct TCalcSettings {
    TNumberMarks Marks;
    // The user's number of fractional digits; 999 when the locale gives none.
    int LocaleDecimals = 2;
    static TCalcSettings FromLocale(const QLocale& locale);
    // The settings of the user's locale (the monetary fractional digits where the C
    // library gives them, since Linux locales carry none for plain numbers).
    static TCalcSettings FromSystem();
};

enum class TCalcStatus {
    Ok,         // Result holds the formatted number
    CalcError,  // the expression or its grouping is wrong: the result is the calculator's error text
    Failed,     // the result could not be read or written: empty result, command fails
};

// The "calc" command without its table routine: options, marks, evaluation, format.
TCalcStatus CalculateMacroExpression(const QString& arguments, const TCalcSettings& settings,
                                     QString& result);

// The regional number settings the "calc" command uses: the user's until a test
// sets others.
const TCalcSettings& MacroCalcSettings();
void SetMacroCalcSettings(const TCalcSettings& settings);

// ---- routine of the command table ----
bool MacroCalc(TMacroContext& ctx, const QString& arguments);
void RegisterCalcMacroRoutines();
