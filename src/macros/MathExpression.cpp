#include "macros/MathExpression.h"

#include "macros/Macros.h"

#include <QCoreApplication>

#include <charconv>
#include <clocale>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

QChar OtherMark(QChar m)
{
    return m == u'.' ? QChar(u',') : QChar(u'.');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal number split into its significant digits and the power of ten of the
// first digit: value = 0.d1d2d3... * 10^(Exp + 1).
struct TDecimalDigits {
    bool Negative = false;
    std::string Digits; // no leading zeros, at least one digit
    int Exp = 0;
};

// Splits the output of to_chars in scientific form ("d.ddde+XX").
TDecimalDigits SplitScientific(const char* first, const char* last, bool negative)
{
    TDecimalDigits d;
    d.Negative = negative;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.Digits.push_back(*p);
    if (p != last) {
        ++p;
        int exp = 0;
        std::from_chars(*p == '+' ? p + 1 : p, last, exp);
        d.Exp = exp;
    }
    while (d.Digits.size() > 1 && d.Digits.back() == '0')
        d.Digits.pop_back();
    return d;
}

TDecimalDigits ToDigits(double value, int precision /* <0: shortest */)
{
    char buf[64];
    const double a = std::fabs(value);
    std::to_chars_result r = precision < 0
        ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific)
        : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision);
    return SplitScientific(buf, r.ptr, std::signbit(value) && value != 0);
}

bool IsNumberToken(const QString& t)
{
    if (t.isEmpty())
        return false;
    const QChar c = t.at(0);
    if (c == u'+' || c == u'-' || c == u'$')
        return t.size() > 1;
    return c == u',' || c == u'.' || IsAsciiDigit(c);
}

bool TokenValue(const QString& t, const TNumberMarks& marks, double& v)
{
    return IsNumberToken(t) && ReadNumberText(t, marks.Decimal, v);
}

quint16 ApplyFunction(const QString& name, double x, double& r)
{
    if (name == u"ln") {
        if (!(x > 0))
            return exprDomain;
        r = std::log(x);
    } else if (name == u"sin") {
        r = std::sin(x);
    } else if (name == u"cos") {
        r = std::cos(x);
    } else if (name == u"tan") {
        const double c = std::cos(x);
        if (c == 0)
            return exprDomain;
        r = std::sin(x) / c;
    } else if (name == u"ctg") {
        const double s = std::sin(x);
        if (s == 0)
            return exprDomain;
        r = std::cos(x) / s;
    } else if (name == u"abs") {
        r = std::fabs(x);
    } else if (name == u"sqrt") {
        if (x < 0)
            return exprDomain;
        r = std::sqrt(x);
    } else {
        return exprUnknownFunction;
    }
    return exprOK;
}

quint16 Factorial(double x, double& r)
{
    if (x < 0)
        return exprNegativeRoot;
    if (x > 1e6)
        return exprNotANumber;
    const long long n = static_cast<long long>(std::trunc(x));
    long long p = 1;
    for (long long i = 2; i <= n; ++i)
        if (__builtin_mul_overflow(p, i, &p))
            return exprNotANumber;
    r = static_cast<double>(p);
    return exprOK;
}

quint16 ApplyOperator(QChar op, double a, double b, double& r)
{
    switch (op.unicode()) {
    case u'^':
        if (b > 0 && b < 1 && a < 0)
            return exprNegativeRoot;
        r = std::pow(a, b);
        break;
    case u'/':
        if (b == 0)
            return exprDivByZero;
        r = a / b;
        break;
    case u'*':
        r = a * b;
        break;
    case u'-':
        r = a - b;
        break;
    default:
        r = a + b;
        break;
    }
    return exprOK;
}

enum TTokenClass {
    tcStart = 0,
    tcFunction = 1,
    tcNumber = 2,
    tcPlus = 3,
    tcMinus = 4,
    tcMul = 5,
    tcDiv = 6,
    tcPow = 7,
    tcFact = 8,
    tcBracket = 9,
};

int CharClass(QChar c, int previous)
{
    switch (c.unicode()) {
    case u'!': return tcFact;
    case u'*': return tcMul;
    case u'+': return tcPlus;
    case u'-': return tcMinus;
    case u'/': return tcDiv;
    case u'[': return tcBracket;
    case u'^': return tcPow;
    // "." is a number character like ",": otherwise "1+.5" would read as "1".
    case u'$': case u',': case u'.':
        return tcNumber;
    default:
        if (IsAsciiDigit(c) || (c >= u'a' && c <= u'f'))
            return tcNumber;
        return previous; // joins the token being built
    }
}

constexpr QStringView kFunctionNames[] = {u"ln", u"cos", u"sin", u"ctg", u"tan", u"abs", u"sqrt"};

int MatchFunctionName(const QString& t, int i)
{
    const QChar c = t.at(i);
    if (c != u'l' && c != u'c' && c != u's' && c != u't' && c != u'a')
        return 0;
    for (QStringView name : kFunctionNames) {
        if (QStringView(t).mid(i, name.size()) == name)
            return int(name.size());
    }
    return 0;
}

void Normalise(QString& t)
{
    static const char16_t* const pairs[][2] = {
        {u"+-", u"-"}, {u"-+", u"-"}, {u"--", u"+"}, {u"++", u"+"}, {u"[[", u"["},
        {u"]]", u"]"}, {u":", u"/"}, {u"**", u"^"}, {u"[]", u""},
    };
    for (;;) {
        const qsizetype before = t.size();
        for (const auto& p : pairs)
            t.replace(QString::fromUtf16(p[0]), QString::fromUtf16(p[1]));
        // Every replacement shortens the text except ":" by "/", which never
        // feeds another pattern twice; so an unchanged length means a fixed point.
        if (t.size() == before)
            break;
    }
}

std::vector<QString> Tokenize(const QString& t)
{
    std::vector<QString> tokens;
    QString cur;
    int prev = tcStart;
    bool inBracket = false;
    bool classified = false; // a classified character or a function name was seen
    auto push = [&] {
        if (!cur.isEmpty())
            tokens.push_back(cur);
        cur.clear();
    };
    const int n = int(t.size());
    for (int i = 0; i < n;) {
        const QChar c = t.at(i);
        if (inBracket) {
            if (c == u']') {
                push();
                inBracket = false;
            } else {
                cur += c;
            }
            ++i;
            continue;
        }
        if (const int len = MatchFunctionName(t, i)) {
            if (prev != tcFunction)
                push();
            cur += QStringView(t).mid(i, len);
            prev = tcFunction;
            classified = true;
            i += len;
            continue;
        }
        if (c == u'[') {
            push();
            inBracket = true;
            prev = tcBracket;
            classified = true;
            ++i;
            continue;
        }
        const int cls = CharClass(c, prev);
        if ((cls == tcPlus || cls == tcMinus) && !classified) {
            push();
            tokens.push_back(QStringLiteral("0"));
        }
        if (cls != prev)
            push();
        cur += c;
        if (cls != tcStart)
            classified = true;
        prev = cls;
        ++i;
    }
    push();
    return tokens;
}

// Whether the token at I starts a reduction of the level ('f' functions, '!'
// factorials, else the binary operator itself).
bool Reducible(QChar level, const std::vector<QString>& tokens, size_t i)
{
    const size_t n = tokens.size();
    if (i + 1 >= n)
        return false; // an operator or function that is the last token stays
    const QString& t = tokens[i];
    if (level == u'f')
        return t.at(0) >= u'a' && t.at(0) <= u'z';
    if (level == u'!')
        return tokens[i + 1].size() == 1 && tokens[i + 1].at(0) == u'!';
    return t.size() == 1 && t.at(0) == level;
}

// Reduces the token list by levels, each walked from the left, every match reduced
// at once and the walk going on behind the new value; a level that made a reduction
// is walked again. The list is compacted in place, so a walk costs no copies.
quint16 ReduceExprList(std::vector<QString>& tokens, const TNumberMarks& marks)
{
    const QChar levels[] = {u'f', u'!', u'^', u'/', u'*', u'-', u'+'};
    for (QChar level : levels) {
        for (;;) {
            if (tokens.size() <= 1)
                return exprOK;
            bool any = false;
            for (size_t i = 0; i < tokens.size() && !any; ++i)
                any = Reducible(level, tokens, i);
            if (!any)
                break;
            const size_t n = tokens.size();
            size_t w = 0;
            for (size_t i = 0; i < n; ++i) {
                if (!Reducible(level, tokens, i)) {
                    if (w != i)
                        tokens[w] = std::move(tokens[i]);
                    ++w;
                    continue;
                }
                double r = 0;
                quint16 code = exprOK;
                if (level == u'f') {
                    double x = 0;
                    if (!TokenValue(tokens[i + 1], marks, x))
                        return exprNotANumber;
                    code = ApplyFunction(tokens[i], x, r);
                    ++w;
                } else if (level == u'!') {
                    double x = 0;
                    if (!TokenValue(tokens[i], marks, x))
                        return exprNotANumber;
                    code = Factorial(x, r);
                    ++w;
                } else {
                    double a = 0, b = 0;
                    if (w == 0 || !TokenValue(tokens[w - 1], marks, a)
                        || !TokenValue(tokens[i + 1], marks, b))
                        return exprNotANumber;
                    code = ApplyOperator(level, a, b, r);
                }
                if (code != exprOK)
                    return code;
                if (!std::isfinite(r))
                    return exprNotANumber;
                tokens[w - 1] = FormatGeneral15(r, marks.Decimal);
                ++i; // the right operand (or "!") is consumed
            }
            tokens.resize(w);
        }
    }
    return exprOK;
}

quint16 EvaluateFlat(QString text, const TNumberMarks& marks, QString& value)
{
    value.clear();
    if (text.isEmpty())
        return exprOK;
    Normalise(text);
    std::vector<QString> tokens = Tokenize(text);
    if (tokens.empty())
        return exprOK;
    const quint16 code = ReduceExprList(tokens, marks);
    if (code == exprOK)
        value = tokens.front();
    return code;
}

bool ParenthesesPair(const QString& e)
{
    qsizetype depth = 0;
    for (QChar c : e) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Replaces every parenthesised part, innermost first, by "[" value "]" and evaluates
// what is left. Iterative, so deep nesting costs no stack.
quint16 ResolveAndEvaluate(const QString& e, const TNumberMarks& marks, QString& result)
{
    std::vector<QString> stack(1);
    for (QChar c : e) {
        if (c == u'(') {
            stack.emplace_back();
        } else if (c == u')') {
            QString inner = std::move(stack.back());
            stack.pop_back();
            QString v;
            if (const quint16 code = EvaluateFlat(std::move(inner), marks, v))
                return code;
            stack.back() += u'[' + v + u']';
        } else {
            stack.back() += c;
        }
    }
    return EvaluateFlat(stack.front(), marks, result);
}

bool ReadIntText(const QString& text, int& value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

// The first Keep digits of Digits (zeros past its end), rounded half away from zero by
// the digit after them: "0" when nothing is left. The text is built at its final length
// and the carry moves in place, so no copy ever takes a length the optimiser cannot
// bound (gcc -O3 took "digits = \"0\"" after a substr and an insert for an overflow).
std::string RoundedDigits(const std::string& Digits, int Keep)
{
    if (Keep <= 0) {
        // Nothing kept: the first digit alone rounds up to one unit.
        const bool up = Keep == 0 && !Digits.empty() && Digits.front() >= '5';
        return std::string(1, up ? '1' : '0');
    }
    const size_t keep = size_t(Keep);
    std::string kept(keep, '0');
    Digits.copy(kept.data(), std::min(keep, Digits.size()));
    if (keep < Digits.size() && Digits[keep] >= '5') {
        size_t i = keep;
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i > 0)
            ++kept[i - 1];
        else
            kept.insert(kept.begin(), '1');
    }
    return kept;
}

} // namespace

void TNumberMarks::SetDecimalMark(QChar mark)
{
    Decimal = mark;
    if (Thousands == mark && (mark == u'.' || mark == u','))
        Thousands = OtherMark(mark);
}

void TNumberMarks::SetThousandsMark(QChar mark)
{
    Thousands = mark;
    if (Decimal == mark && (mark == u'.' || mark == u','))
        Decimal = OtherMark(mark);
}

bool ReadNumberText(const QString& text, QChar decimalMark, double& value)
{
    const QString t = text.trimmed();
    std::string s;
    s.reserve(size_t(t.size()));
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            s.push_back('-');
        ++i;
    }
    bool digits = false, mark = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (IsAsciiDigit(c)) {
            s.push_back(char(c.unicode()));
            digits = true;
        } else if (c == decimalMark && !mark) {
            s.push_back('.');
            mark = true;
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        s.push_back('e');
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            s.push_back(char(t[i++].unicode()));
        bool expDigits = false;
        for (; i < n && IsAsciiDigit(t[i]); ++i) {
            s.push_back(char(t[i].unicode()));
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (i != n)
        return false;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString FormatGeneral15(double value, QChar decimalMark)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString();
    const TDecimalDigits d = ToDigits(value, 14);
    QString s;
    if (d.Negative)
        s += u'-';
    const int nd = int(d.Digits.size());
    if (d.Exp < 15 && d.Exp >= -5) {
        if (d.Exp >= 0) {
            for (int i = 0; i <= d.Exp; ++i)
                s += QChar(i < nd ? d.Digits[size_t(i)] : '0');
            if (nd > d.Exp + 1) {
                s += decimalMark;
                for (int i = d.Exp + 1; i < nd; ++i)
                    s += QChar(d.Digits[size_t(i)]);
            }
        } else {
            s += u'0';
            s += decimalMark;
            s += QString(-d.Exp - 1, u'0');
            for (char c : d.Digits)
                s += QChar(c);
        }
    } else {
        s += QChar(d.Digits[0]);
        if (nd > 1) {
            s += decimalMark;
            for (int i = 1; i < nd; ++i)
                s += QChar(d.Digits[size_t(i)]);
        }
        s += u'E';
        s += QString::number(d.Exp);
    }
    return s;
}

QString FormatFixed(double value, int decimals, QChar decimalMark)
{
    decimals = qBound(0, decimals, 998);
    if (!std::isfinite(value))
        return QString();
    TDecimalDigits d = ToDigits(value, -1);
    // Digits as an integer string scaled by 10^decimals, rounded half away from zero.
    // Position of the decimal point within the digit string: Exp + 1.
    const int point = d.Exp + 1;
    const int keep = point + decimals; // digits kept from the digit string
    std::string digits = value == 0 ? std::string(1, '0') : RoundedDigits(d.Digits, keep);
    // digits now holds round(|value| * 10^decimals) as decimal text.
    if (int(digits.size()) <= decimals)
        digits.insert(digits.begin(), size_t(decimals + 1 - int(digits.size())), '0');
    const size_t intLen = digits.size() - size_t(decimals);
    bool allZero = digits.find_first_not_of('0') == std::string::npos;
    QString s;
    if (d.Negative && !allZero)
        s += u'-';
    s += QString::fromLatin1(digits.data(), qsizetype(intLen));
    if (decimals > 0) {
        s += decimalMark;
        s += QString::fromLatin1(digits.data() + intLen, decimals);
    }
    return s;
}

quint16 EvaluateExpression(const QString& expression, const TNumberMarks& marks, QString& result)
{
    result.clear();
    try {
        QString e = expression;
        if (e.isEmpty())
            return exprEmpty;
        if (e.endsWith(u'='))
            e.chop(1);
        if (!ParenthesesPair(e))
            return exprParentheses;
        e.remove(u' ');
        if (e.isEmpty())
            return exprEmpty;
        e = e.toLower();
        return ResolveAndEvaluate(e, marks, result);
    } catch (...) {
        result.clear();
        return exprNotANumber;
    }
}

QString NextNumberToken(const QString& text, int& position)
{
    const int n = int(text.size());
    if (position >= n)
        return QString();
    int i = position;
    while (i < n && !IsAsciiDigit(text.at(i)))
        ++i;
    if (i >= n) {
        const QString rest = text.mid(position);
        position = n;
        return rest;
    }
    int j = i;
    while (j < n && (IsAsciiDigit(text.at(j)) || text.at(j) == u'.' || text.at(j) == u','))
        ++j;
    position = j;
    return text.mid(i, j - i);
}

TMarkGuess GuessMarksFromNumber(const QString& token)
{
    TMarkGuess g;
    if (token.isEmpty())
        return g;
    if (token.size() >= 2 && token.at(0) == u'0' && (token.at(1) == u'.' || token.at(1) == u',')) {
        g.Decided = true;
        g.Decimal = token.at(1);
        g.Thousands = OtherMark(token.at(1));
        return g;
    }
    int dots = 0, commas = 0, afterDot = 0, afterComma = 0;
    QChar last;
    for (QChar c : token) {
        if (c == u'.') {
            ++dots;
            last = c;
            afterDot = 0;
        } else if (c == u',') {
            ++commas;
            last = c;
            afterComma = 0;
        } else if (last == u'.') {
            ++afterDot;
        } else if (last == u',') {
            ++afterComma;
        }
    }
    auto decide = [&g](QChar decimal) {
        g.Decided = true;
        g.Decimal = decimal;
        g.Thousands = OtherMark(decimal);
    };
    if (dots >= 2)
        decide(u',');
    else if (commas >= 2)
        decide(u'.');
    else if (dots == 1 && commas == 1)
        decide(last);
    if (dots == 1 && afterDot != 3)
        decide(u'.');
    else if (commas == 1 && afterComma != 3)
        decide(u',');
    return g;
}

int DigitsAfterMark(const QString& token, QChar mark)
{
    const qsizetype i = token.indexOf(mark);
    if (i <= 0)
        return 999;
    if (i == token.size() - 1)
        return 0;
    int n = 0;
    for (qsizetype j = i + 1; j < token.size() && IsAsciiDigit(token.at(j)); ++j)
        ++n;
    return n;
}

void GuessNumberMarks(const QString& expression, TNumberMarks& inputMarks, int& decimals)
{
    QStringList tokens;
    for (int pos = 0;;) {
        QString t = NextNumberToken(expression, pos);
        if (t.isEmpty())
            break;
        tokens << t;
    }
    for (const QString& t : tokens) {
        const TMarkGuess g = GuessMarksFromNumber(t);
        if (g.Decided) {
            inputMarks.Decimal = g.Decimal;
            inputMarks.Thousands = g.Thousands;
            break;
        }
    }
    if (decimals == -1) {
        for (const QString& t : tokens)
            decimals = std::max(decimals, DigitsAfterMark(t, inputMarks.Decimal));
    }
}

bool CheckNumberGrouping(const QString& expression, const TNumberMarks& inputMarks)
{
    for (int pos = 0;;) {
        const QString t = NextNumberToken(expression, pos);
        if (t.isEmpty())
            return true;
        const qsizetype th = t.indexOf(inputMarks.Thousands);
        if (th < 0)
            continue;
        const qsizetype dec = t.indexOf(inputMarks.Decimal);
        if (dec >= 0 && dec < th)
            return false;
        if (t.size() - th - 1 < 3)
            return false;
    }
}

QString FormatCalcResult(int digits, int decimals, bool roundingAutomatic, double value,
                         bool grouping, const TNumberMarks& marks)
{
    if (decimals < 0)
        decimals = 0;
    if (roundingAutomatic && std::trunc(value) == value)
        decimals = 0;
    QString s = decimals > 998 ? FormatGeneral15(value, marks.Decimal)
                               : FormatFixed(value, decimals, marks.Decimal);
    const qsizetype signLen = s.startsWith(u'-') ? 1 : 0;
    qsizetype intEnd = signLen;
    while (intEnd < s.size() && IsAsciiDigit(s.at(intEnd)))
        ++intEnd;
    if (grouping) {
        QString grouped;
        const qsizetype len = intEnd - signLen;
        grouped.reserve(s.size() + len / 3);
        grouped += s.left(signLen);
        for (qsizetype i = 0; i < len; ++i) {
            if (i > 0 && (len - i) % 3 == 0)
                grouped += marks.Thousands;
            grouped += s.at(signLen + i);
        }
        const qsizetype added = grouped.size() - intEnd;
        grouped += QStringView(s).mid(intEnd);
        s = grouped;
        intEnd += added;
    }
    if (digits > 0 && intEnd < digits)
        s.insert(signLen, QString(digits - intEnd, u'0'));
    return s;
}

TCalcSettings TCalcSettings::FromLocale(const QLocale& locale)
{
    TCalcSettings s;
    const QString dp = locale.decimalPoint();
    const QString gs = locale.groupSeparator();
    s.Marks.Decimal = dp.size() == 1 ? dp.at(0) : QChar(u'.');
    s.Marks.Thousands = gs.size() == 1 ? gs.at(0) : OtherMark(s.Marks.Decimal);
    s.LocaleDecimals = 2;
    return s;
}

TCalcSettings TCalcSettings::FromSystem()
{
    TCalcSettings s = FromLocale(QLocale::system());
    const lconv* lc = std::localeconv();
    s.LocaleDecimals = (lc && lc->frac_digits != CHAR_MAX) ? int(lc->frac_digits) : 999;
    return s;
}

TCalcStatus CalculateMacroExpression(const QString& arguments, const TCalcSettings& settings,
                                     QString& result)
{
    result.clear();
    if (arguments.isEmpty())
        return TCalcStatus::Ok;
    TNumberMarks marks = settings.Marks; // the working marks of this evaluation
    TNumberMarks outMarks = marks;
    int digits = -1;
    int decimals = settings.LocaleDecimals;
    bool roundAuto = false, decimalAuto = false, thousandsAuto = false, grouping = false;

    QString s = arguments;
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);

    static const QString names[] = {QStringLiteral(" -digits"), QStringLiteral(" -round"),
                                    QStringLiteral(" -decimalmark"), QStringLiteral(" -thousands"),
                                    QStringLiteral(" -auto")};
    for (qsizetype p = s.size(); p >= 1; --p) {
        for (int k = 0; k < 5; ++k) {
            const QString& name = names[k];
            if (QStringView(s).mid(p - 1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const QString value = s.mid(p - 1 + name.size() + 1);
            s.truncate(p - 1);
            const QString word = value.trimmed().toLower();
            switch (k) {
            case 0:
                if (!ReadIntText(value, digits))
                    digits = -1;
                break;
            case 1:
                if (word == u"auto") {
                    decimals = -1;
                    roundAuto = true;
                } else {
                    ReadIntText(value, decimals);
                }
                break;
            case 2:
                if (word == u"auto")
                    decimalAuto = true;
                else if (value.size() == 1)
                    outMarks.Decimal = value.at(0);
                break;
            case 3:
                grouping = word != u"none";
                if (word == u"auto")
                    thousandsAuto = true;
                else if (grouping && value.size() == 1)
                    outMarks.Thousands = value.at(0);
                break;
            default:
                roundAuto = decimalAuto = thousandsAuto = grouping = true;
                break;
            }
            break;
        }
    }
    // Padding beyond this would only build absurdly long texts.
    if (digits > 1000)
        return TCalcStatus::CalcError;

    TNumberMarks inMarks = marks;
    GuessNumberMarks(s, inMarks, decimals);
    marks.SetThousandsMark(inMarks.Thousands);
    marks.SetDecimalMark(inMarks.Decimal);
    if (decimalAuto)
        outMarks.Decimal = inMarks.Decimal;
    if (thousandsAuto)
        outMarks.Thousands = inMarks.Thousands;

    if (!CheckNumberGrouping(s, inMarks))
        return TCalcStatus::CalcError;
    s.remove(marks.Thousands);
    QString value;
    if (EvaluateExpression(s, marks, value) != exprOK)
        return TCalcStatus::CalcError;
    double v = 0;
    if (!ReadNumberText(value, marks.Decimal, v))
        return TCalcStatus::Failed;
    marks.SetThousandsMark(outMarks.Thousands);
    marks.SetDecimalMark(outMarks.Decimal);
    result = FormatCalcResult(digits, decimals, roundAuto, v, grouping, marks);
    return TCalcStatus::Ok;
}

namespace {

std::optional<TCalcSettings>& CalcSettingsSlot()
{
    static std::optional<TCalcSettings> settings;
    return settings;
}

} // namespace

const TCalcSettings& MacroCalcSettings()
{
    auto& slot = CalcSettingsSlot();
    if (!slot)
        slot = TCalcSettings::FromSystem();
    return *slot;
}

void SetMacroCalcSettings(const TCalcSettings& settings)
{
    CalcSettingsSlot() = settings;
}

bool MacroCalc(TMacroContext& ctx, const QString& arguments)
{
    QString result;
    switch (CalculateMacroExpression(arguments, MacroCalcSettings(), result)) {
    case TCalcStatus::Ok:
        return ctx.Succeed(result);
    case TCalcStatus::CalcError:
        ctx.Log(0, QStringLiteral("calc: cannot evaluate \"%1\"").arg(arguments));
        return ctx.Succeed(ctx.Text(MacroTextCalcError));
    default:
        ctx.Log(0, QStringLiteral("calc: the result of \"%1\" is no number").arg(arguments));
        return ctx.Fail(ctx.State().MacroError);
    }
}

void RegisterCalcMacroRoutines()
{
    RegisterMacroRoutine(u"calc", &MacroCalc);
}

// Registered once the application object exists, when every table of the program
// has been initialised (registering during static initialisation would depend on
// the order in which the linker placed the object files).
Q_COREAPP_STARTUP_FUNCTION(RegisterCalcMacroRoutines)
