#include "macros/MacroText.h"

#include "macros/MathExpression.h"
#include "macros/MacroScan.h"
#include "macros/Macros.h"

#include <QCoreApplication>

#include "core/StrParseU.h"

#include <QLocale>
#include <climits>

namespace {

constexpr qint64 kMaxInt = INT_MAX; // "to the end" for counts

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

QString TrimBlanks(QStringView s, bool left = true, bool right = true)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && IsBlankOrControl(s[b]))
            ++b;
    if (right)
        while (e > b && IsBlankOrControl(s[e - 1]))
            --e;
    return s.mid(b, e - b).toString();
}

bool ToInt(const QString& text, qint64& value)
{
    bool ok = false;
    const int v = TrimBlanks(text).toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

// First occurrence of Sub, ignoring case, that three backslashes do not escape; -1
// when none.
qsizetype FindUnescaped(const QString& sub, const QString& text)
{
    return qsizetype(PosUnescaped(sub, text)) - 1;
}

// Drops Text up to Pos plus Length and one blank after it.
QString After(const QString& text, qsizetype pos, qsizetype length)
{
    qsizetype from = pos + length;
    if (from < text.size() && text.at(from) == u' ')
        ++from;
    return text.mid(from);
}

// Reads a number with "." or "," as decimal mark.
bool ReadAnySep(const QString& text, double& value)
{
    return ReadNumberText(text, u'.', value) || ReadNumberText(text, u',', value);
}

QString ChangeFirst(const QString& text, bool upper)
{
    if (text.isEmpty())
        return text;
    const qsizetype firstLen = text.at(0).isHighSurrogate() && text.size() > 1 &&
                                       text.at(1).isLowSurrogate()
                                   ? 2
                                   : 1;
    const QString first = text.left(firstLen);
    return (upper ? first.toUpper() : first.toLower()) + text.mid(firstLen);
}

QString ChangeWords(const QString& text, bool upper)
{
    QString out;
    out.reserve(text.size());
    bool afterNonLetter = true;
    const QList<uint> ucs = text.toUcs4();
    for (uint c : ucs) {
        const bool letter = QChar::isLetter(c);
        if (letter && afterNonLetter)
            c = upper ? QChar::toUpper(c) : QChar::toLower(c);
        afterNonLetter = !letter;
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

// Fails without touching the error number (the text commands that set none).
bool FailQuietly(TMacroContext& ctx)
{
    return ctx.Fail(ctx.State().MacroError);
}

// An expression of a regular-expression command, or a logged failure.
bool CompileRegEx(TMacroContext& ctx, const QString& keyword, const QString& expression,
                  QRegularExpression& re)
{
    re = MakeMacroRegEx(expression);
    if (re.isValid())
        return true;
    ctx.Log(0, QStringLiteral("%1: invalid regular expression \"%2\" at %3: %4")
                   .arg(keyword, expression)
                   .arg(re.patternErrorOffset())
                   .arg(re.errorString()));
    return false;
}

// Refuses a result that would exceed the budget of the expansion before it is built;
// the charge that cannot be met stops the expansion with a logged error and a message.
bool WithinBudget(TMacroContext& ctx, qint64 projected)
{
    if (projected <= TMacroBudget::MaxResultChars)
        return true;
    ctx.ChargeOutput(projected);
    return false;
}

} // namespace

TRawOptions ScanOptionsAsWritten(const QString& arguments, const QStringList& names, bool optionEscapes)
{
    TMacroOptions o = ScanMacroOptions(arguments, names, false, optionEscapes);
    return {std::move(o.Positional), std::move(o.Values), std::move(o.Present)};
}

qsizetype CharCount(QStringView text)
{
    return CharIndexOf(text, text.size());
}

qsizetype CharIndexOf(QStringView text, qsizetype utf16Index)
{
    utf16Index = qBound<qsizetype>(0, utf16Index, text.size());
    qsizetype n = utf16Index;
    for (qsizetype i = 1; i < utf16Index; ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --n;
    return n;
}

qsizetype Utf16IndexOf(QStringView text, qsizetype charIndex)
{
    qsizetype i = 0;
    for (qsizetype k = 0; k < charIndex && i < text.size(); ++k) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            i += 2;
        else
            ++i;
    }
    return i;
}

QString CopyChars(const QString& text, qint64 from, qint64 count)
{
    if (from < 1)
        from = 1;
    if (count <= 0)
        return QString();
    const qsizetype start = Utf16IndexOf(text, qsizetype(from - 1));
    if (start >= text.size())
        return QString();
    const QStringView rest = QStringView(text).mid(start);
    return rest.left(Utf16IndexOf(rest, qsizetype(qMin<qint64>(count, rest.size())))).toString();
}

QRegularExpression MakeMacroRegEx(const QString& expression)
{
    QRegularExpression re(expression, QRegularExpression::MultilineOption);
    re.optimize();
    return re;
}

qsizetype RegExFirstPos(const QString& expression, const QString& subject)
{
    const QRegularExpression re = MakeMacroRegEx(expression);
    if (!re.isValid())
        return 0;
    const QRegularExpressionMatch m = re.match(subject);
    return m.hasMatch() ? CharIndexOf(subject, m.capturedStart(0)) + 1 : 0;
}

QString RegExFirstMatch(const QString& expression, const QString& subject)
{
    const QRegularExpression re = MakeMacroRegEx(expression);
    if (!re.isValid())
        return QString();
    const QRegularExpressionMatch m = re.match(subject);
    return m.hasMatch() ? m.captured(0) : QString();
}

bool RegExReplaceAll(const QRegularExpression& re, const QString& subject,
                     const QString& replacement, qsizetype maxChars, QString& result)
{
    result.clear();
    qsizetype last = 0;
    const qsizetype rn = replacement.size();
    QRegularExpressionMatchIterator it = re.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(subject).mid(last, m.capturedStart(0) - last);
        for (qsizetype i = 0; i < rn; ++i) {
            const QChar c = replacement.at(i);
            if (c != u'\\' || i + 1 >= rn) {
                result += c;
                continue;
            }
            const QChar d = replacement.at(i + 1);
            if (d == u'&') {
                result += m.capturedView(0);
                ++i;
            } else if (d.isDigit() && d.unicode() < 128) {
                int group = d.digitValue();
                ++i;
                if (i + 1 < rn && replacement.at(i + 1).unicode() < 128 &&
                    replacement.at(i + 1).isDigit()) {
                    const int two = group * 10 + replacement.at(i + 1).digitValue();
                    if (two <= re.captureCount()) {
                        group = two;
                        ++i;
                    }
                }
                result += m.capturedView(group);
            } else if (d == u'g' && i + 2 < rn && replacement.at(i + 2) == u'<') {
                const qsizetype close = replacement.indexOf(u'>', i + 3);
                if (close < 0) {
                    result += c;
                    continue;
                }
                result += m.capturedView(replacement.mid(i + 3, close - i - 3));
                i = close;
            } else if (d == u'\\') {
                result += d;
                ++i;
            } else {
                result += c;
            }
        }
        last = m.capturedEnd(0);
        if (result.size() > maxChars)
            return false;
    }
    result += QStringView(subject).mid(last);
    return result.size() <= maxChars;
}

bool EvaluateMacroCondition(const QString& arguments, QString& result)
{
    result.clear();
    const qsizetype ifPos = FindUnescaped(QStringLiteral("-if"), arguments);
    if (ifPos < 0)
        return false;
    QString s = After(arguments, ifPos, 3);
    // The operator is looked for in the condition only, so that text such as an
    // HTML "<b>" in the branches cannot be taken for it.
    const qsizetype thenPos = FindUnescaped(QStringLiteral("-then"), s);
    if (thenPos < 0)
        return false;
    const QString condition = s.left(thenPos);
    static const char16_t* const ops[] = {u"<=", u">=", u"!=", u"<", u">", u"="};
    int op = -1;
    qsizetype opPos = -1;
    for (int k = 0; k < 6; ++k) {
        opPos = FindUnescaped(QString::fromUtf16(ops[k]), condition);
        if (opPos >= 0) {
            op = k;
            break;
        }
    }
    if (op < 0)
        return false;
    const QString opText = QString::fromUtf16(ops[op]);
    const QString left = ResolveOptionEscapes(TrimBlanks(QStringView(condition).left(opPos)));
    const QString right = ResolveOptionEscapes(TrimBlanks(QStringView(condition).mid(opPos + opText.size())));
    s = After(s, thenPos, 5);
    QString thenText, elseText;
    const qsizetype elsePos = FindUnescaped(QStringLiteral("-else"), s);
    if (elsePos < 0) {
        thenText = ResolveOptionEscapes(TrimBlanks(s));
    } else {
        thenText = ResolveOptionEscapes(TrimBlanks(QStringView(s).left(elsePos)));
        elseText = ResolveOptionEscapes(TrimBlanks(After(s, elsePos, 5)));
    }
    bool holds = false;
    double a = 0, b = 0;
    switch (op) {
    case 0:
    case 1:
    case 3:
    case 4: {
        if (!ReadAnySep(left, a))
            a = 0;
        if (!ReadAnySep(right, b))
            b = 0;
        holds = op == 0 ? a <= b : op == 1 ? a >= b : op == 3 ? a < b : a > b;
        break;
    }
    case 2:
        holds = left != right;
        break;
    default:
        holds = left == right || (ReadAnySep(left, a) && ReadAnySep(right, b) && a == b);
        break;
    }
    result = holds ? thenText : elseText;
    return true;
}

QChar AnsiCharOf(int code)
{
    return AnsiToString(QByteArray(1, char(code & 0xFF))).at(0);
}

bool MacroRnd(TMacroContext& ctx, const QString& arguments)
{
    qint64 range = 100;
    if (!ToInt(arguments, range))
        range = 100;
    qint64 r = 0;
    if (range > 0)
        r = ctx.Random(std::uint32_t(range));
    else if (range < 0)
        r = -qint64(ctx.Random(std::uint32_t(-range)));
    return ctx.Succeed(QString::number(r));
}

bool MacroAsc(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    qint64 code = 0;
    if (!ToInt(arguments, code))
        return ctx.Fail(MacroErrNotANumber);
    return ctx.Succeed(QString(AnsiCharOf(int(code))));
}

bool MacroLength(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(QString::number(CharCount(arguments)));
}

bool MacroSubstr(TMacroContext& ctx, const QString& arguments)
{
    static const QString names[] = {QStringLiteral("-from"), QStringLiteral("-count"),
                                    QStringLiteral("-tod"), QStringLiteral("-to")};
    QString s = arguments;
    qint64 from = 1, count = kMaxInt;
    for (qsizetype p = s.size() - 1; p >= 0; --p) {
        for (int k = 0; k < 4; ++k) {
            if (!OptionNameAt(s, p, names[k]))
                continue;
            const QString v = s.mid(p + names[k].size() + 1);
            qint64 n = 0;
            const bool isNumber = ToInt(v, n);
            switch (k) {
            case 0: from = isNumber ? n : 1; break;
            case 1: count = isNumber ? n : kMaxInt; break;
            case 2: if (isNumber) count = n - from - 1; break;
            default: if (isNumber) count = n - from; break;
            }
            s.truncate(p > 0 && s.at(p - 1) == u' ' ? p - 1 : p);
            break;
        }
    }
    return ctx.Succeed(CopyChars(ResolveOptionEscapes(s), from, count));
}

bool MacroDecStr(TMacroContext& ctx, const QString& arguments)
{
    const qsizetype n = CharCount(arguments);
    return ctx.Succeed(arguments.left(Utf16IndexOf(arguments, n > 0 ? n - 1 : 0)));
}

bool MacroLastChars(TMacroContext& ctx, const QString& arguments)
{
    const TMacroOptions o = ScanMacroOptions(arguments, {QStringLiteral("-count")});
    qint64 count = 1;
    QString text = o.Positional;
    if (o.Has(0)) {
        if (!ToInt(o.Value(0), count))
            count = kMaxInt;
        if (text.endsWith(u' '))
            text.chop(1);
    }
    const qsizetype n = CharCount(text);
    if (count <= 0)
        return ctx.Succeed(QString());
    const qint64 from = count >= n ? 1 : n - count + 1;
    return ctx.Succeed(CopyChars(text, from, count));
}

bool MacroTrim(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(TrimBlanks(arguments));
}

bool MacroTrimLeft(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(TrimBlanks(arguments, true, false));
}

bool MacroTrimRight(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(TrimBlanks(arguments, false, true));
}

bool MacroReplace(TMacroContext& ctx, const QString& arguments)
{
    const TRawOptions o =
        ScanOptionsAsWritten(arguments, {QStringLiteral(" -oldtext"), QStringLiteral(" -newtext")});
    const QString& oldText = o.Values.at(0);
    const QString& newText = o.Values.at(1);
    if (oldText.isEmpty())
        return ctx.Succeed(o.Positional);
    if (newText.size() > oldText.size()) {
        const qint64 hits = o.Positional.count(oldText);
        if (!WithinBudget(ctx, o.Positional.size() + hits * (newText.size() - oldText.size())))
            return ctx.Fail(MacroErrBudget);
    }
    QString r = o.Positional;
    r.replace(oldText, newText, Qt::CaseSensitive);
    return ctx.Succeed(r);
}

bool MacroPos(TMacroContext& ctx, const QString& arguments)
{
    static const QString marker = QStringLiteral("-substr ");
    qsizetype at = -1;
    for (qsizetype p = arguments.size() - marker.size(); p >= 2; --p) {
        if (QStringView(arguments).mid(p, marker.size()) == marker && !MacroScan::IsEscaped(arguments, p)) {
            at = p;
            break;
        }
    }
    if (at < 0)
        return ctx.Succeed(QStringLiteral("0"));
    const QString search = ResolveOptionEscapes(arguments.mid(at + marker.size()));
    QString text = ResolveOptionEscapes(arguments.left(at));
    if (text.endsWith(u' '))
        text.chop(1);
    if (search.isEmpty())
        return ctx.Succeed(QStringLiteral("0"));
    const qsizetype i = text.indexOf(search, 0, Qt::CaseSensitive);
    return ctx.Succeed(QString::number(i < 0 ? 0 : CharIndexOf(text, i) + 1));
}

bool MacroLowercase(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(QLocale::system().toLower(arguments));
}

bool MacroUppercase(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(QLocale::system().toUpper(arguments));
}

bool MacroLowercaseFirst(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(ChangeFirst(arguments, false));
}

bool MacroUppercaseFirst(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(ChangeFirst(arguments, true));
}

bool MacroLowercaseWord(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(ChangeWords(arguments, false));
}

bool MacroUppercaseWord(TMacroContext& ctx, const QString& arguments)
{
    return ctx.Succeed(ChangeWords(arguments, true));
}

bool MacroRegExGet(TMacroContext& ctx, const QString& arguments)
{
    const TRawOptions o =
        ScanOptionsAsWritten(arguments, {QStringLiteral("-expr"), QStringLiteral(" -text")}, false);
    QRegularExpression re;
    if (o.Values.at(0).isEmpty() || !CompileRegEx(ctx, QStringLiteral("regexget"), o.Values.at(0), re))
        return FailQuietly(ctx);
    const QRegularExpressionMatch m = re.match(o.Values.at(1));
    return ctx.Succeed(m.hasMatch() ? m.captured(0) : QString());
}

bool MacroRegExPos(TMacroContext& ctx, const QString& arguments)
{
    const TRawOptions o =
        ScanOptionsAsWritten(arguments, {QStringLiteral("-expr"), QStringLiteral(" -text")}, false);
    QRegularExpression re;
    if (o.Values.at(0).isEmpty() || !CompileRegEx(ctx, QStringLiteral("regexpos"), o.Values.at(0), re))
        return FailQuietly(ctx);
    const QString& text = o.Values.at(1);
    const QRegularExpressionMatch m = re.match(text);
    return ctx.Succeed(QString::number(m.hasMatch() ? CharIndexOf(text, m.capturedStart(0)) + 1 : 0));
}

bool MacroRegExRep(TMacroContext& ctx, const QString& arguments)
{
    const TRawOptions o = ScanOptionsAsWritten(
        arguments, {QStringLiteral("-expr"), QStringLiteral(" -repexpr"), QStringLiteral(" -text")}, false);
    QRegularExpression re;
    if (o.Values.at(0).isEmpty() || !CompileRegEx(ctx, QStringLiteral("regexrep"), o.Values.at(0), re))
        return FailQuietly(ctx);
    QString result;
    if (!RegExReplaceAll(re, o.Values.at(2), o.Values.at(1), TMacroBudget::MaxResultChars, result)) {
        WithinBudget(ctx, TMacroBudget::MaxResultChars + 1);
        return ctx.Fail(MacroErrBudget);
    }
    return ctx.Succeed(result);
}

bool MacroCond(TMacroContext& ctx, const QString& arguments)
{
    QString result;
    if (!EvaluateMacroCondition(arguments, result))
        return FailQuietly(ctx);
    return ctx.Succeed(result);
}

void RegisterTextMacroRoutines()
{
    RegisterMacroRoutine(u"rnd", &MacroRnd);
    RegisterMacroRoutine(u"asc", &MacroAsc);
    RegisterMacroRoutine(u"length", &MacroLength);
    RegisterMacroRoutine(u"substr", &MacroSubstr);
    RegisterMacroRoutine(u"decstr", &MacroDecStr);
    RegisterMacroRoutine(u"lastchars", &MacroLastChars);
    RegisterMacroRoutine(u"trim", &MacroTrim);
    RegisterMacroRoutine(u"trimleft", &MacroTrimLeft);
    RegisterMacroRoutine(u"trimright", &MacroTrimRight);
    RegisterMacroRoutine(u"replace", &MacroReplace);
    RegisterMacroRoutine(u"pos", &MacroPos);
    RegisterMacroRoutine(u"lowercase", &MacroLowercase);
    RegisterMacroRoutine(u"uppercase", &MacroUppercase);
    RegisterMacroRoutine(u"lowercasefirst", &MacroLowercaseFirst);
    RegisterMacroRoutine(u"uppercasefirst", &MacroUppercaseFirst);
    RegisterMacroRoutine(u"lowercaseword", &MacroLowercaseWord);
    RegisterMacroRoutine(u"uppercaseword", &MacroUppercaseWord);
    RegisterMacroRoutine(u"regexget", &MacroRegExGet);
    RegisterMacroRoutine(u"regexpos", &MacroRegExPos);
    RegisterMacroRoutine(u"regexrep", &MacroRegExRep);
    RegisterMacroRoutine(u"cond", &MacroCond);
}

// Registered once the application object exists, when every table of the program
// has been initialised (registering during static initialisation would depend on
// the order in which the linker placed the object files).
Q_COREAPP_STARTUP_FUNCTION(RegisterTextMacroRoutines)
