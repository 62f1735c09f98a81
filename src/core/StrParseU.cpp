#include "core/StrParseU.h"

#include <QLocale>
#include <QVarLengthArray>
#include <charconv>
#include <cstdint>
#include <cmath>

EVekError::EVekError(QString Msg) : fMessage(std::move(Msg)), fUtf8(fMessage.toUtf8()) {}

namespace {

bool IsBlankOrCtl(QChar c) { return c.unicode() <= 0x20; }

// Trims every character up to the blank at both ends, as the stored texts expect.
QStringView TrimView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlankOrCtl(s[b]))
        ++b;
    while (e > b && IsBlankOrCtl(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

const QChar kNul(u'\0');

}  // namespace

// ---------------------------------------------------------------- numbers

QChar CurrentDecimalSeparator()
{
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QChar(u'.') : dp.at(0);
}

bool TryStrToFloatSep(QStringView S, QChar DecimalSep, double& Value)
{
    const QStringView s = TrimView(S);
    if (s.isEmpty())
        return false;
    // The common form (dates in documents: "46370,1243773264"): an optional minus,
    // digits, the separator and digits, at most 15 digits in all. Its digits make an
    // integer that a double holds exactly, and dividing it by an exact power of ten
    // rounds once: the same value as the general reading below.
    {
        static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char16_t* p = s.utf16();
        const char16_t* const end = p + s.size();
        const bool negative = *p == u'-';
        p += negative ? 1 : 0;
        // The whole part, then the fraction after the separator: each a plain run of
        // digits (at most 16 are taken, so the sum below never overflows).
        std::int64_t digits = 0;
        auto run = [&](qsizetype most) {
            const char16_t* const stop = end - p > most ? p + most : end;
            const char16_t* const from = p;
            for (; p < stop && unsigned(*p - u'0') <= 9; ++p)
                digits = digits * 10 + (*p - u'0');
            return int(p - from);
        };
        const int whole = run(16);
        int fraction = -1;
        if (p < end && *p == DecimalSep.unicode()) {
            ++p;
            fraction = run(16 - whole);
        }
        const int count = whole + (fraction > 0 ? fraction : 0);
        if (p == end && count > 0 && count <= 15 && fraction != 0) {
            const double v = double(digits) / kPow10[fraction < 0 ? 0 : fraction];
            Value = negative ? -v : v;
            return true;
        }
    }
    // Numbers in documents are short: on the stack, without an allocation per value.
    QVarLengthArray<char, 64> ascii;
    ascii.reserve(s.size());
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < s.size() ? s[k].unicode() : char16_t(0); };
    auto copySign = [&] {
        if (at(i) == u'+' || at(i) == u'-')
            ascii.append(char(s[i++].unicode()));
    };
    // Copies the run of digits at i and answers its length.
    auto copyDigits = [&] {
        int n = 0;
        for (; at(i) >= u'0' && at(i) <= u'9'; ++n)
            ascii.append(char(s[i++].unicode()));
        return n;
    };
    copySign();
    int mantDigits = copyDigits();
    if (i < s.size() && s[i] == DecimalSep) {
        ascii.append('.');
        ++i;
        mantDigits += copyDigits();
    }
    if (mantDigits == 0)
        return false;
    if (at(i) == u'e' || at(i) == u'E') {
        ascii.append('e');
        ++i;
        copySign();
        if (copyDigits() == 0)
            return false;
    }
    if (i != s.size())
        return false;
    const char* first = ascii.constData();
    if (*first == '+')
        ++first;
    double v = 0;
    const auto res = std::from_chars(first, ascii.constData() + ascii.size(), v);
    if (res.ec != std::errc() || res.ptr != ascii.constData() + ascii.size() || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

namespace {
bool TryAnySep(const QString& S, double& V)
{
    const QChar cur = CurrentDecimalSeparator();
    if (TryStrToFloatSep(S, cur, V))
        return true;
    return TryStrToFloatSep(S, cur == u'.' ? QChar(u',') : QChar(u'.'), V);
}
}  // namespace

double StrToFloatAnySep(const QString& S)
{
    double v = 0;
    if (!TryAnySep(S, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(S));
    return v;
}

double StrToFloatAnySepDef(const QString& S, double Default)
{
    double v = 0;
    return TryAnySep(S, v) ? v : Default;
}

double StrToFloatAnySepZero(const QString& S) { return StrToFloatAnySepDef(S, 0.0); }

qint64 StrToInt64Def(QStringView S, qint64 Default)
{
    // Plain decimal digits (what stored files hold): no blank, sign or prefix to look
    // at, and no overflow below 19 digits.
    if (S.size() > 0 && S.size() <= 18) {
        quint64 acc = 0;
        qsizetype i = 0;
        for (; i < S.size(); ++i) {
            const unsigned d = unsigned(S[i].unicode()) - u'0';
            if (d > 9)
                break;
            acc = acc * 10 + d;
        }
        if (i == S.size())
            return qint64(acc);
    }
    QStringView s = TrimView(S);
    bool neg = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        neg = s[0] == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return Default;
    quint64 acc = 0;
    const quint64 limit = neg ? quint64(std::numeric_limits<qint64>::max()) + 1
                              : quint64(std::numeric_limits<qint64>::max());
    for (QChar c : s) {
        const int d = c >= u'0' && c <= u'9'             ? c.unicode() - u'0'
                      : base == 16 && c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10
                      : base == 16 && c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                                                             : -1;
        if (d < 0)
            return Default;
        if (acc > (limit - quint64(d)) / quint64(base))
            return Default;
        acc = acc * quint64(base) + quint64(d);
    }
    if (neg)
        return acc == quint64(std::numeric_limits<qint64>::max()) + 1
                   ? std::numeric_limits<qint64>::min()
                   : -qint64(acc);
    return qint64(acc);
}

int StrToIntDef(QStringView S, int Default)
{
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 v = StrToInt64Def(S, sentinel);
    if (v == sentinel || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return Default;
    return int(v);
}

int CompareTextInvariant(QStringView A, QStringView B)
{
    const int c = A.compare(B, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SafeStrToBool(const QString& Text, bool Default)
{
    const QString t = Text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const qlonglong n = t.toLongLong(&isNumber);
    return isNumber ? n != 0 : Default;
}

bool SameTextInvariant(QStringView A, QStringView B)
{
    return A.size() == B.size() && A.compare(B, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- splitting

int SplitText(const QString& Text, TSplitResult& Parts, const QString& Sep)
{
    if (Sep.isEmpty())
        throw EConvertError(QStringLiteral("SplitText: the separator is empty"));
    Parts.clear();
    if (Text.isEmpty())
        return 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = Text.indexOf(Sep, from, Qt::CaseInsensitive);
        if (p < 0) {
            if (from < Text.size())
                Parts.append(Text.mid(from));
            break;
        }
        Parts.append(Text.mid(from, p - from));
        from = p + Sep.size();
    }
    return int(Parts.size());
}

QString JoinSplitResult(const TSplitResult& Parts, const QString& Sep, int From)
{
    QString r;
    for (qsizetype i = qMax(0, From); i < Parts.size(); ++i) {
        if (!r.isEmpty())
            r += Sep;
        r += Parts[i];
    }
    return r;
}

int FindClosingQuote(const QString& Text, int From, QChar Quote)
{
    int run = 0, lastPos = 0;
    for (int i = qMax(1, From); i <= Text.size(); ++i) {
        if (Text[i - 1] == Quote) {
            ++run;
            lastPos = i;
        } else if (run > 0) {
            if (run % 2 == 1)
                return lastPos;
            run = 0;
            lastPos = 0;
        }
    }
    return run > 0 ? lastPos : 0;
}

int SplitQuoted(const QString& Text, TSplitResult& Parts, QChar Quote)
{
    Parts.clear();
    const QString doubled = QString(2, Quote);
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = Text.indexOf(Quote, from);
        if (open < 0)
            break;
        const int close = FindClosingQuote(Text, int(open) + 2, Quote);
        QString piece;
        if (close == 0) {
            piece = Text.mid(open + 1);
            from = Text.size();
        } else {
            piece = Text.mid(open + 1, close - 1 - (open + 1));
            from = close;
        }
        piece.replace(doubled, QString(Quote));
        Parts.append(piece);
        if (from >= Text.size())
            break;
    }
    return int(Parts.size());
}

int CountNonBlankChars(QStringView S) { return int(S.size() - S.count(u' ')); }

int CountWords(QStringView S, QStringView Seps)
{
    if (TrimView(S).isEmpty())
        return 0;
    int n = 1;
    bool seenWordChar = false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const bool isSep = Seps.contains(S[i]);
        if (!isSep) {
            seenWordChar = true;
            continue;
        }
        if (seenWordChar && i + 1 < S.size() && !Seps.contains(S[i + 1]))
            ++n;
    }
    return n;
}

int CountCharsNotEqual(QStringView S, QChar C) { return int(S.size() - S.count(C)); }

// ---------------------------------------------------------------- characters

QString CharBeforePos(QStringView S, int Pos)
{
    if (Pos < 2 || Pos - 1 > S.size())
        return QString(kNul);
    return QString(S[Pos - 2]);
}

QString CharAfterPos(QStringView S, int Pos)
{
    if (Pos < 0 || Pos >= S.size())
        return QString(kNul);
    return QString(S[Pos]);
}

QString UTF8EncodeToStr(const QString& S) { return QString::fromLatin1(S.toUtf8()); }

bool HasCasedLetters(const QString& S) { return S.toLower() != S || S.toUpper() != S; }

QString RemoveTrailingCRLF(const QString& S)
{
    if (S.size() > 1 && S.endsWith(QLatin1String("\r\n")))
        return S.left(S.size() - 2);
    return S;
}

QString CleanControlChars(const QString& S)
{
    QString r = TrimView(S).toString();
    for (QChar& c : r)
        if (c.unicode() < 32)
            c = u' ';
    return r;
}

QString RemoveChars(const QString& S, QStringView Chars)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (!Chars.contains(c))
            r.append(c);
    return r;
}

QString TrimUnquote(const QString& S)
{
    const QStringView t = TrimView(S);
    if (!t.isEmpty() && t.front() == u'"' && t.back() == u'"')
        return t.size() < 2 ? QString() : t.mid(1, t.size() - 2).toString();
    return t.toString();
}

QString StripAsterisks(const QString& S)
{
    QStringView v(S);
    if (v.startsWith(u'*'))
        v = v.mid(1);
    if (v.endsWith(u'*'))
        v.chop(1);
    return v.toString();
}

bool MatchWildcard(const QString& Pattern, const QString& Text)
{
    const QString p = TrimView(Pattern).toString().toLower();
    const QString t = Text.toLower();
    const bool starts = p.startsWith(u'*');
    const bool ends = p.endsWith(u'*');
    if (starts && ends) {
        if (p.size() <= 2)
            return false;
        return t.contains(QStringView(p).mid(1, p.size() - 2));
    }
    if (starts) {
        const QStringView rest = QStringView(p).mid(1);
        return t.size() > rest.size() && QStringView(t).endsWith(rest);
    }
    if (ends)
        return QStringView(t).startsWith(QStringView(p).left(p.size() - 1));
    return p == t;
}

// ---------------------------------------------------------------- files and URLs

QString ShortenTextMiddle(const QString& Text, int MaxLen, int MinLeft, int MinRight,
                          QStringView BreakChars)
{
    const int len = int(Text.size());
    if (len <= MaxLen)
        return Text;
    const int M = MaxLen - 1;
    if (MinLeft + MinRight > M || MinLeft < 0 || MinRight < 0)
        throw EVekError(QStringLiteral("Wrong minimum values!"));
    // Right cut: the latest break character that leaves room for both minimums.
    int bestE = 0;
    for (QChar bc : BreakChars) {
        const int E = int(Text.lastIndexOf(bc)) + 1;
        if (E <= 0)
            continue;
        const int tail = len - E;
        if (tail >= MinRight && tail + MinLeft <= M && E > bestE)
            bestE = E;
    }
    const int R = bestE > 0 ? len - bestE : MinRight;
    QString right = Text.right(R + 1);
    // Left cut: the last break character that still fits.
    int B = MinLeft, lastBreak = 0;
    while (B + R + 1 < M) {
        ++B;
        if (B <= len && BreakChars.contains(Text[B - 1]))
            lastBreak = B;
    }
    QString left = Text.left(lastBreak > 0 ? lastBreak : B);
    // Never longer than MaxLen: give up the break character of the right part
    // first, then leading characters above the minimum.
    int excess = int(left.size() + 1 + right.size()) - MaxLen;
    while (excess > 0 && right.size() > MinRight) {
        right.remove(0, 1);
        --excess;
    }
    if (excess > 0)
        left.chop(qMin<qsizetype>(excess, qMax<qsizetype>(0, left.size() - MinLeft)));
    return left + QChar(0x2026) + right;
}

QString ForceFileExt(const QString& FileName, const QString& DefaultName, const QString& Ext,
                     bool KeepOnError, bool UseDefaultName)
{
    QString result = KeepOnError ? FileName : QString();
    qsizetype d = -1;
    for (qsizetype i = FileName.size() - 1; i >= 0; --i) {
        const QChar c = FileName[i];
        if (c == u'\\' || c == u'/' || c == u':') {
            d = i;
            break;
        }
    }
    if (d < 0)
        return result;
    if (FileName[d] == u':') {
        if (!KeepOnError)
            throw EVekError(QStringLiteral("Wrong file name!"));
        return result;
    }
    QString N;
    if (UseDefaultName) {
        N = DefaultName + u'.' + Ext;
    } else {
        N = FileName.mid(d + 1);
        const qsizetype dot = N.indexOf(u'.');
        if (dot >= 0) {
            if (QStringView(N).mid(dot + 1).compare(Ext, Qt::CaseInsensitive) != 0)
                N = N.left(dot + 1) + Ext;
        } else {
            N += u'.' + Ext;
        }
        if (N == u'.' + Ext)
            N = DefaultName + N;
    }
    return FileName.left(d + 1) + N;
}

QString EnsureHttpPrefix(const QString& S)
{
    if (S.startsWith(QLatin1String("http://")) || S.startsWith(QLatin1String("ftp://")))
        return S;
    return QStringLiteral("http://") + S;
}

QString StrAfterLastSlash(const QString& S)
{
    const qsizetype p = S.lastIndexOf(u'/');
    return p < 0 ? S : S.mid(p + 1);
}

QString ExtractUrlFileName(const QString& S) { return StrAfterLastSlash(S); }

QString ExtractUrlDir(const QString& S)
{
    const qsizetype p = S.lastIndexOf(u'/');
    return p < 0 ? QString() : S.left(p);
}

QString StripFtpPrefix(const QString& S)
{
    if (S.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return S.mid(6);
    return S;
}

TFTPLocation ParseFTPLocation(const QString& Location)
{
    TFTPLocation r;
    QString rest = Location;
    if (rest.startsWith(QLatin1String("PASV "), Qt::CaseInsensitive)) {
        r.Passive = true;
        rest.remove(0, 5);
    }
    rest = StripFtpPrefix(rest);
    const qsizetype at = rest.indexOf(u'@');
    if (at >= 0) {
        const QString userPart = rest.left(at);
        const qsizetype colon = userPart.indexOf(u':');
        if (colon >= 0) {
            r.User = userPart.left(colon);
            r.Password = userPart.mid(colon + 1);
        } else {
            r.User = userPart;
        }
        rest.remove(0, at + 1);
    }
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        r.Path = rest.mid(slash + 1);
        rest.truncate(slash);
    }
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 0) {
        r.Host = rest.left(colon);
        const int port = StrToIntDef(QStringView(rest).mid(colon + 1), -1);
        r.Port = port >= 0 && port <= 65535 ? quint16(port) : quint16(21);
    } else {
        r.Host = rest;
    }
    return r;
}

void ParseFTPLocation(const QString& Location, QString& Host, QString& User, QString& Password,
                      QString& Path, quint16& Port, bool& Passive)
{
    const TFTPLocation r = ParseFTPLocation(Location);
    Host = r.Host;
    User = r.User;
    Password = r.Password;
    Path = r.Path;
    Port = r.Port;
    Passive = r.Passive;
}

QString FTPLocationToUrl(const QString& Location)
{
    const TFTPLocation r = ParseFTPLocation(Location);
    QString url = QStringLiteral("ftp://") + r.Host;
    if (!r.Path.isEmpty())
        url += u'/' + r.Path;
    return url;
}

QString ExtractMailDomain(const QString& S)
{
    const qsizetype p = S.indexOf(u'@');
    return p < 0 ? S : S.mid(p + 1);
}

QString NormalizeMailAddress(const QString& S)
{
    static const char* const ats[] = {" (at) ", " [at] ", " {at} ", "(at)", "[at]", "{at}"};
    static const char* const dots[] = {" (dot) ", " [dot] ", " {dot} ", "(dot)", "[dot]", "{dot}"};
    QString r = S;
    for (int i = 0; i < 6; ++i) {
        r.replace(QLatin1String(ats[i]), QStringLiteral("@"), Qt::CaseInsensitive);
        r.replace(QLatin1String(dots[i]), QStringLiteral("."), Qt::CaseInsensitive);
    }
    return r;
}

// ---------------------------------------------------------------- application lists

int IndexOfApp(const TAppList& List, const QString& Name)
{
    for (qsizetype i = 0; i < List.size(); ++i)
        if (SameTextInvariant(List[i].Name, Name))
            return int(i);
    return -1;
}

void ParseAppList(const QString& Text, TAppList& List)
{
    if (Text.isEmpty())
        return;
    TSplitResult entries;
    SplitText(Text, entries, QStringLiteral("|"));
    static const char* const patterns[] = {".exe \"", ".com \"", ".bat \"", ".dll \""};
    for (const QString& raw : entries) {
        const QString entry = TrimView(raw).toString();
        if (entry.isEmpty())
            continue;
        QString name, titles;
        qsizetype found = -1;
        for (const char* pat : patterns) {
            found = entry.indexOf(QLatin1String(pat), 0, Qt::CaseInsensitive);
            if (found >= 0)
                break;
        }
        if (found >= 0) {
            name = entry.left(found + 4);
            titles = entry.mid(found + 5);
        } else if (entry.startsWith(u'"')) {
            titles = entry;
        } else {
            // Programs without a file extension (the rule on this desktop): the
            // titles begin at the first blank followed by a double quote.
            const qsizetype q = entry.indexOf(QLatin1String(" \""));
            if (q >= 0) {
                name = entry.left(q);
                titles = entry.mid(q + 1);
            } else {
                name = entry;
            }
        }
        int idx = IndexOfApp(List, name);
        if (idx < 0) {
            List.append(TAppEntry{name, {}});
            idx = int(List.size() - 1);
        }
        if (!titles.isEmpty() && List[idx].Titles.isEmpty())
            SplitQuoted(titles, List[idx].Titles, u'"');
    }
}

QString QuoteTitleList(const TSplitResult& Titles)
{
    QString r;
    for (const QString& t : Titles) {
        QString q = t;
        q.replace(u'"', QLatin1String("\"\""));
        r += QLatin1String(" \"") + q + u'"';
    }
    return r;
}

QString AppListToText(const TAppList& List)
{
    QString r;
    for (qsizetype i = 0; i < List.size(); ++i) {
        if (i > 0)
            r += u'|';
        r += List[i].Name;
        if (!List[i].Titles.isEmpty())
            r += QuoteTitleList(List[i].Titles);
    }
    return r;
}

void ClearAppList(TAppList& List) { List.clear(); }

// ---------------------------------------------------------------- macro-text scanning

namespace {
bool IsEscapedAt(const QString& Text, qsizetype idx0)
{
    return idx0 >= 3 && Text[idx0 - 1] == u'\\' && Text[idx0 - 2] == u'\\' &&
           Text[idx0 - 3] == u'\\';
}
}  // namespace

int PosUnescapedEx(const QString& Text, const QString& Sub, int Start, int Stop)
{
    if (Sub.isEmpty() || Start < 1 || Stop < Start)
        return 0;
    const qsizetype last = qMin<qsizetype>(Stop, Text.size());
    qsizetype from = Start - 1;
    while (from < last) {
        const qsizetype p = Text.indexOf(Sub, from, Qt::CaseInsensitive);
        if (p < 0 || p + 1 > last)
            return 0;
        if (!IsEscapedAt(Text, p))
            return int(p + 1);
        from = p + 1;
    }
    return 0;
}

int PosUnescapedFrom(const QString& Sub, const QString& Text, int Start)
{
    return PosUnescapedEx(Text, Sub, Start, int(Text.size()));
}

int PosUnescaped(const QString& Sub, const QString& Text)
{
    return PosUnescapedEx(Text, Sub, 1, int(Text.size()));
}

int LastPosText(const QString& Text, const QString& Sub)
{
    if (Text.isEmpty() || Sub.isEmpty() || Sub.size() > Text.size())
        return 0;
    return int(Text.lastIndexOf(Sub, -1, Qt::CaseInsensitive) + 1);
}

int FindMatchingClose(const QString& Text, int Start, const QString& Open, const QString& Close)
{
    if (Start < 1)
        return 0;
    int depth = 1, openPos = Start, closePos = Start, found = 0;
    do {
        const int nextOpen = PosUnescapedFrom(Open, Text, openPos + 1);
        found = PosUnescapedFrom(Close, Text, closePos + 1);
        if (found > 0) {
            --depth;
            if (nextOpen > 0 && nextOpen < found)
                ++depth;
            closePos = found;
        }
        if (nextOpen > 0)
            openPos = nextOpen;
    } while (found > 0 && depth > 0);
    return found;
}

int FindInsertMacro(const QString& Text, const QString& Name)
{
    const QString needle = QStringLiteral("{#insert ") + Name;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = Text.indexOf(needle, from, Qt::CaseInsensitive);
        if (p < 0)
            return 0;
        const qsizetype end = p + needle.size();
        if (end < Text.size() && (Text[end] == u'}' || Text[end] == u' '))
            return int(p + 1);
        from = p + 1;
    }
}

QString StripNestedMarkers(const QString& Text, const QString& Open, const QString& Close)
{
    QString r;
    r.reserve(Text.size());
    int depth = 0;
    const QStringView t(Text);
    qsizetype i = 0;
    while (i < t.size()) {
        if (!Open.isEmpty() && t.mid(i).startsWith(Open)) {
            ++depth;
            i += Open.size();
        } else if (depth > 0 && !Close.isEmpty() && t.mid(i).startsWith(Close)) {
            --depth;
            i += Close.size();
        } else {
            r.append(t[i++]);
        }
    }
    return r;
}

int FindWordStart(const QString& Text, int Pos, QStringView Delims)
{
    if (Pos < 1 || Pos > Text.size())
        return Pos;
    int p = Pos;
    if (Delims.contains(Text[p - 1])) {
        while (p > 1 && Delims.contains(Text[p - 1]))
            --p;
    }
    for (int i = p; i >= 1; --i)
        if (Delims.contains(Text[i - 1]))
            return i;
    return 0;
}

// ---------------------------------------------------------------- Windows-1252

namespace {
// Code points of the bytes 0x80..0x9F; the five unassigned bytes keep their value.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

QString AnsiToString(const QByteArray& Bytes)
{
    QString r(Bytes.size(), Qt::Uninitialized);
    QChar* out = r.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const uchar b = uchar(Bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return r;
}

QByteArray StringToAnsi(QStringView S)
{
    QByteArray r(S.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = char(c);
        } else {
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == c) {
                    b = char(0x80 + k);
                    break;
                }
        }
        r[i] = b;
    }
    return r;
}
