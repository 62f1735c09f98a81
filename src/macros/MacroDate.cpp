#include "macros/MacroDate.h"

#include "macros/MacroOptions.h"
#include "macros/Macros.h"

#include <QCoreApplication>

#include "core/StrParseU.h"
#include "core/VekDialogs.h"

#include <QTimeZone>
#include <optional>

namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QChar UpperAscii(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

bool InYearRange(const QDateTime& v)
{
    return v.isValid() && v.date().year() >= 1 && v.date().year() <= 9999;
}

QString Number(int value, int minDigits)
{
    return QStringLiteral("%1").arg(value, minDigits, 10, QChar(u'0'));
}

// Whether the pattern holds an am/pm code outside quotes (then "h" is 12-hour).
bool HasAmPmCode(QStringView f)
{
    QChar quote;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if ((c == u'a' || c == u'A') &&
                 (MatchesAtNoCase(f, i, u"am/pm") || MatchesAtNoCase(f, i, u"a/p") ||
                  MatchesAtNoCase(f, i, u"ampm")))
            return true;
    }
    return false;
}

QString NameAt(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

void AppendPattern(QString& out, QStringView f, const QDateTime& v, const TDateFormatSettings& s,
                   int level)
{
    // Nested formats (ddddd, c, t, ...) are expanded two levels deep at most, so a
    // regional format that names itself cannot recurse for ever.
    if (level > 2)
        return;
    const QDate date = v.date();
    const QTime time = v.time();
    const bool use12 = HasAmPmCode(f);
    QChar lastToken;
    const qsizetype n = f.size();
    qsizetype i = 0;
    auto runLength = [&](QChar upper) {
        qsizetype j = i;
        while (j < n && UpperAscii(f[j]) == upper)
            ++j;
        const int count = int(j - i);
        i = j;
        return count;
    };
    while (i < n) {
        const QChar c = f[i];
        if (IsAsciiLetter(c)) {
            QChar token = UpperAscii(c);
            const QChar written = token;
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
            switch (token.unicode()) {
            case u'Y': {
                const int count = runLength(written);
                out += count <= 2 ? Number(date.year() % 100, 2) : Number(date.year(), 4);
                break;
            }
            case u'E': {
                const int count = runLength(written);
                out += Number(date.year(), count >= 2 ? 2 : 1);
                break;
            }
            case u'G':
                // Gregorian calendars carry no era names.
                runLength(written);
                break;
            case u'M': {
                const int count = runLength(written);
                if (count <= 2)
                    out += Number(date.month(), count);
                else
                    out += NameAt(count == 3 ? s.ShortMonthNames : s.LongMonthNames, date.month() - 1);
                break;
            }
            case u'D': {
                const int count = runLength(written);
                switch (count) {
                case 1:
                case 2: out += Number(date.day(), count); break;
                case 3: out += NameAt(s.ShortDayNames, date.dayOfWeek() - 1); break;
                case 4: out += NameAt(s.LongDayNames, date.dayOfWeek() - 1); break;
                case 5: AppendPattern(out, s.ShortDateFormat, v, s, level + 1); break;
                default: AppendPattern(out, s.LongDateFormat, v, s, level + 1); break;
                }
                break;
            }
            case u'H': {
                const int count = runLength(written);
                int h = time.hour();
                if (use12) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                out += Number(h, count >= 2 ? 2 : 1);
                break;
            }
            case u'N': {
                const int count = runLength(written);
                out += Number(time.minute(), count >= 2 ? 2 : 1);
                break;
            }
            case u'S': {
                const int count = runLength(written);
                out += Number(time.second(), count >= 2 ? 2 : 1);
                break;
            }
            case u'Z': {
                const int count = runLength(written);
                out += Number(time.msec(), qMin(count, 3));
                break;
            }
            case u'T': {
                const int count = runLength(written);
                AppendPattern(out, count == 1 ? s.ShortTimeFormat : s.LongTimeFormat, v, s,
                              level + 1);
                break;
            }
            case u'C': {
                runLength(written);
                AppendPattern(out, s.ShortDateFormat, v, s, level + 1);
                if (time != QTime(0, 0)) {
                    out += u' ';
                    AppendPattern(out, s.LongTimeFormat, v, s, level + 1);
                }
                break;
            }
            case u'A': {
                const bool pm = time.hour() >= 12;
                if (MatchesAtNoCase(f, i, u"am/pm")) {
                    out += f.mid(pm ? i + 3 : i, 2);
                    i += 5;
                } else if (MatchesAtNoCase(f, i, u"a/p")) {
                    out += f.mid(pm ? i + 2 : i, 1);
                    i += 3;
                } else if (MatchesAtNoCase(f, i, u"ampm")) {
                    out += pm ? s.TimePMString : s.TimeAMString;
                    i += 4;
                } else {
                    out += c;
                    ++i;
                }
                break;
            }
            default:
                out += c;
                ++i;
                break;
            }
        } else if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && f[j] != c)
                ++j;
            out += f.mid(i + 1, j - i - 1);
            i = j < n ? j + 1 : n;
        } else if (c == u'/') {
            out += s.DateSeparator;
            ++i;
        } else if (c == u':') {
            out += s.TimeSeparator;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
}

int ShiftIndex(QChar unit)
{
    switch (unit.unicode()) {
    case u'w': return 1;
    case u'W': return 2;
    case u'M': return 3;
    case u'Y': return 4;
    case u'H': return 5;
    case u'N': return 6;
    case u'S': return 7;
    default: return 0;
    }
}

bool IsShiftChar(QChar c)
{
    return c == u'+' || c == u'-' || IsAsciiDigit(c);
}

// Splits a date or time text into numbers and words.
struct TDatePiece {
    enum Kind { Num, Word, TimeSep, Other } Type;
    QString Text;
    int Digits = 0;
    int Value = 0;
};

std::vector<TDatePiece> SplitDateText(const QString& text, const TDateFormatSettings& s)
{
    std::vector<TDatePiece> pieces;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (IsAsciiDigit(c)) {
            qsizetype j = i;
            while (j < n && IsAsciiDigit(text[j]))
                ++j;
            TDatePiece p{TDatePiece::Num, text.mid(i, j - i)};
            p.Digits = int(j - i);
            bool ok = false;
            p.Value = p.Digits <= 9 ? p.Text.toInt(&ok) : -1;
            pieces.push_back(p);
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < n && (text[j].isLetter() || text[j] == u'.'))
                ++j;
            pieces.push_back({TDatePiece::Word, text.mid(i, j - i)});
            i = j;
        } else if (c == u':' || (!s.TimeSeparator.isEmpty() &&
                                 QStringView(text).mid(i).startsWith(s.TimeSeparator))) {
            pieces.push_back({TDatePiece::TimeSep, QString(c)});
            i += c == u':' ? 1 : qMax<qsizetype>(1, s.TimeSeparator.size());
        } else {
            if (!c.isSpace())
                pieces.push_back({TDatePiece::Other, QString(c)});
            ++i;
        }
    }
    return pieces;
}

int MonthFromName(const QString& word, const TDateFormatSettings& s)
{
    QString w = word;
    while (w.endsWith(u'.'))
        w.chop(1);
    for (int m = 0; m < 12; ++m) {
        for (const QStringList* names : {&s.LongMonthNames, &s.ShortMonthNames}) {
            QString name = NameAt(*names, m);
            while (name.endsWith(u'.'))
                name.chop(1);
            if (!name.isEmpty() && name.compare(w, Qt::CaseInsensitive) == 0)
                return m + 1;
        }
    }
    return 0;
}

bool IsDayName(const QString& word, const TDateFormatSettings& s)
{
    QString w = word;
    while (w.endsWith(u'.'))
        w.chop(1);
    for (const QStringList* names : {&s.LongDayNames, &s.ShortDayNames})
        for (QString name : *names) {
            while (name.endsWith(u'.'))
                name.chop(1);
            if (!name.isEmpty() && name.compare(w, Qt::CaseInsensitive) == 0)
                return true;
        }
    return false;
}

// Order of day, month and year in the short date format ("dmy", "mdy", "ymd").
QString DateOrder(const QString& format)
{
    QString order;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        const QChar l = c.toLower();
        if ((l == u'd' || l == u'm' || l == u'y') && !order.contains(l))
            order += l;
    }
    for (QChar l : {u'm', u'd', u'y'})
        if (!order.contains(l))
            order += l;
    return order;
}

int ExpandYear(const TDatePiece& p, int referenceYear)
{
    if (p.Digits > 2)
        return p.Value;
    const int base = referenceYear - 50;
    int year = p.Value + base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

QDateTime EngineBase(const QDateTime& v)
{
    return ToWallClock(v);
}

} // namespace

TDateFormatSettings TDateFormatSettings::FromLocale(const QLocale& locale)
{
    TDateFormatSettings s;
    const QString qtShort = locale.dateFormat(QLocale::ShortFormat);
    s.ShortDateFormat = ConvertQtDateFormat(qtShort);
    s.LongDateFormat = ConvertQtDateFormat(locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = ConvertQtDateFormat(locale.timeFormat(QLocale::ShortFormat));
    const QString qtLongTime = locale.timeFormat(QLocale::LongFormat);
    s.LongTimeFormat = ConvertQtDateFormat(qtLongTime);
    auto firstSeparator = [](const QString& f, const QString& fallback) {
        for (QChar c : f)
            if (!c.isLetterOrNumber() && c != u'\'' && c != u'"')
                return QString(c);
        return fallback;
    };
    s.DateSeparator = firstSeparator(qtShort, QStringLiteral("/"));
    s.TimeSeparator = firstSeparator(qtLongTime, QStringLiteral(":"));
    if (s.TimeSeparator == u" ")
        s.TimeSeparator = QStringLiteral(":");
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        s.ShortDayNames << locale.dayName(d, QLocale::ShortFormat);
        s.LongDayNames << locale.dayName(d, QLocale::LongFormat);
    }
    return s;
}

QString ConvertQtDateFormat(const QString& qt)
{
    QString out;
    const qsizetype n = qt.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = qt[i];
        qsizetype j = i;
        while (j < n && qt[j] == c)
            ++j;
        const int count = int(j - i);
        switch (c.unicode()) {
        case u'd': out += QString(qMin(count, 4), u'd'); break;
        case u'M': out += QString(qMin(count, 4), u'm'); break;
        case u'y': out += count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'h': case u'H': out += QString(qMin(count, 2), u'h'); break;
        case u'm': out += QString(qMin(count, 2), u'n'); break;
        case u's': out += QString(qMin(count, 2), u's'); break;
        case u'z': out += count >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case u'A': case u'a':
            out += QStringLiteral("ampm");
            if (j < n && (qt[j] == u'P' || qt[j] == u'p'))
                ++j;
            break;
        case u't':
            // The time zone has no code of its own: drop it with the blank before it.
            while (out.endsWith(u' '))
                out.chop(1);
            break;
        case u'\'': {
            if (count >= 2 && count % 2 == 0) { // '' is a quote character
                out += QString(count / 2, u'\'').prepend(u'"').append(u'"');
                break;
            }
            qsizetype k = i + 1;
            QString literal;
            while (k < n) {
                if (qt[k] == u'\'') {
                    if (k + 1 < n && qt[k + 1] == u'\'') {
                        literal += u'\'';
                        k += 2;
                        continue;
                    }
                    break;
                }
                literal += qt[k++];
            }
            out += u'"' + literal + u'"';
            j = k < n ? k + 1 : n;
            break;
        }
        default:
            if (IsAsciiLetter(c) || c == u'"')
                out += (c == u'"' ? QStringLiteral("'\"'") : u'"' + QString(count, c) + u'"');
            else
                out += QString(count, c);
            break;
        }
        i = j;
    }
    return out;
}

QDateTime MakeWallClock(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime ToWallClock(const QDateTime& local)
{
    return MakeWallClock(local.date(), local.time());
}

QString FormatDatePattern(const QString& pattern, const QDateTime& value,
                          const TDateFormatSettings& settings)
{
    QString out;
    AppendPattern(out, pattern, value, settings, 0);
    return out;
}

QDateTime ShiftWorkingDays(qint64 count, bool saturdayIsWorkday, const QDateTime& value)
{
    if (count == 0)
        return value;
    QDate d = value.date();
    const int dir = count > 0 ? 1 : -1;
    auto off = [&](const QDate& x) {
        const int w = x.dayOfWeek();
        return w == 7 || (w == 6 && !saturdayIsWorkday);
    };
    auto step = [&] {
        d = d.addDays(dir);
        while (d.isValid() && off(d))
            d = d.addDays(dir);
    };
    qint64 left = count > 0 ? count : -count;
    step();
    --left;
    // From a working day, one working week of steps is always seven calendar days.
    const int perWeek = saturdayIsWorkday ? 6 : 5;
    d = d.addDays(dir * 7 * (left / perWeek));
    for (left %= perWeek; left > 0 && d.isValid(); --left)
        step();
    const QDateTime r(d, value.time(), Qt::UTC);
    return InYearRange(r) ? r : QDateTime();
}

bool ReadShiftTerms(const QString& value, TDateShifts& shifts)
{
    const qsizetype n = value.size();
    qsizetype i = 0; // 0-based; the last character never starts a term
    while (i < n - 1) {
        if (!IsShiftChar(value[i])) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && IsShiftChar(value[j]))
            ++j;
        if (j >= n)
            break;
        bool ok = false;
        const int amount = value.mid(i, j - i).toInt(&ok);
        if (!ok)
            return false;
        shifts[size_t(ShiftIndex(value[j]))] = amount;
        i = j + 1;
    }
    return true;
}

bool ApplyDateShifts(const TDateShifts& s, QDateTime& v)
{
    for (size_t k = 0; k < s.size(); ++k) {
        const qint64 a = s[k];
        if (a == 0)
            continue;
        switch (k) {
        case 0: v = v.addDays(a); break;
        case 1: v = ShiftWorkingDays(a, false, v); break;
        case 2: v = ShiftWorkingDays(a, true, v); break;
        case 3: v = v.addMonths(int(a)); break;
        case 4:
            if (a > 10000 || a < -10000)
                return false;
            v = v.addMonths(int(a * 12));
            break;
        case 5: v = v.addSecs(a * 3600); break;
        case 6: v = v.addSecs(a * 60); break;
        default: v = v.addSecs(a); break;
        }
        if (!InYearRange(v))
            return false;
    }
    return true;
}

QDateTime RoundDateTimeMinutes(const QDateTime& value, int step, bool up)
{
    if (step <= 0)
        return value;
    const int m = value.time().minute();
    const int c = (m + step - 1) / step;
    int chosen = c * step;
    if (!up) {
        const int lower = (c - 1) * step;
        if (m - lower < chosen - m)
            chosen = lower;
    }
    QDateTime r = value;
    const QTime t = value.time();
    if (chosen >= 60) {
        r = MakeWallClock(value.date(), QTime(t.hour(), 0, 0, t.msec())).addSecs(3600);
    } else {
        r = MakeWallClock(value.date(), QTime(t.hour(), chosen, 0, t.msec()));
    }
    return r;
}

bool ReadDateTimeText(const QString& text, const TDateFormatSettings& s, TDateReadMode mode,
                      int referenceYear, QDateTime& value)
{
    const std::vector<TDatePiece> pieces = SplitDateText(text.trimmed(), s);
    // The time begins at the first number followed by a time separator.
    size_t timeStart = pieces.size();
    for (size_t k = 0; k + 1 < pieces.size(); ++k) {
        if (pieces[k].Type == TDatePiece::Num && pieces[k + 1].Type == TDatePiece::TimeSep) {
            timeStart = k;
            break;
        }
    }
    if (timeStart < pieces.size() && mode == TDateReadMode::DateOnly)
        return false;

    // Date part.
    std::vector<TDatePiece> nums;
    int month = 0;
    for (size_t k = 0; k < timeStart; ++k) {
        const TDatePiece& p = pieces[k];
        if (p.Type == TDatePiece::Num) {
            nums.push_back(p);
        } else if (p.Type == TDatePiece::Word) {
            if (const int m = MonthFromName(p.Text, s); m && !month)
                month = m;
            else if (!IsDayName(p.Text, s))
                return false;
        }
    }
    for (const TDatePiece& p : nums)
        if (p.Value < 0)
            return false;
    QDate date(1899, 12, 30);
    if (!nums.empty() || month) {
        int d = 0, mo = month, y = referenceYear;
        QString order = DateOrder(s.ShortDateFormat);
        if (month)
            order.remove(u'm');
        if (!month && nums.size() == 3 && nums[0].Digits >= 3)
            order = QStringLiteral("ymd");
        const size_t needed = month ? 2 : 3;
        if (nums.size() == needed) {
            for (size_t k = 0; k < needed; ++k) {
                switch (order[qsizetype(k)].unicode()) {
                case u'd': d = nums[k].Value; break;
                case u'm': mo = nums[k].Value; break;
                default: y = ExpandYear(nums[k], referenceYear); break;
                }
            }
        } else if (nums.size() == needed - 1) { // the year left out
            order.remove(u'y');
            for (size_t k = 0; k < nums.size(); ++k) {
                if (order[qsizetype(k)] == u'd')
                    d = nums[k].Value;
                else
                    mo = nums[k].Value;
            }
        } else {
            return false;
        }
        date = QDate(y, mo, d);
        if (!date.isValid() || y < 1 || y > 9999)
            return false;
    } else if (timeStart >= pieces.size()) {
        return false;
    }

    // Time part: h:n[:s[.z]] with an optional am/pm word.
    QTime time(0, 0);
    if (timeStart < pieces.size()) {
        int parts[4] = {0, 0, 0, 0};
        int count = 0;
        std::optional<bool> pm;
        size_t k = timeStart;
        while (k < pieces.size()) {
            const TDatePiece& p = pieces[k];
            if (p.Type == TDatePiece::Num && count < 4) {
                if (p.Value < 0)
                    return false;
                parts[count++] = p.Value;
                ++k;
                if (k < pieces.size() && (pieces[k].Type == TDatePiece::TimeSep ||
                                          (count == 3 && pieces[k].Text == u".")))
                    ++k;
            } else if (p.Type == TDatePiece::Word) {
                const QString w = p.Text;
                if (w.compare(s.TimeAMString, Qt::CaseInsensitive) == 0 ||
                    w.compare(u"am", Qt::CaseInsensitive) == 0 ||
                    w.compare(u"a", Qt::CaseInsensitive) == 0)
                    pm = false;
                else if (w.compare(s.TimePMString, Qt::CaseInsensitive) == 0 ||
                         w.compare(u"pm", Qt::CaseInsensitive) == 0 ||
                         w.compare(u"p", Qt::CaseInsensitive) == 0)
                    pm = true;
                else
                    return false;
                ++k;
            } else {
                return false;
            }
        }
        if (count < 2)
            return false;
        int h = parts[0];
        if (pm.has_value()) {
            if (h < 1 || h > 12)
                return false;
            h = h % 12 + (*pm ? 12 : 0);
        }
        time = QTime(h, parts[1], parts[2], parts[3]);
        if (!time.isValid())
            return false;
    }
    value = MakeWallClock(date, time);
    return true;
}

bool FormatMacroDateTime(const QString& arguments, const QString& defaultFormat,
                         const QDateTime& base, const TDateFormatSettings& settings,
                         QString& result)
{
    result.clear();
    QString s = arguments;
    if (!s.isEmpty() && s.at(0) != u' ')
        s.prepend(u' ');
    static const QString names[] = {QStringLiteral(" -f"), QStringLiteral(" -s"),
                                    QStringLiteral(" -d"), QStringLiteral(" -w"),
                                    QStringLiteral(" -r"), QStringLiteral("-rp"),
                                    QStringLiteral("-value")};
    QDateTime value = EngineBase(base);
    QString pattern;
    TDateShifts shifts{};
    int step = 0;
    bool up = false;
    int outputMode = 0;
    const bool optionsRead = WalkMacroOptions(s, names, [&](qsizetype k, const QString& v) {
        switch (k) {
        case 0: pattern = v; break;
        case 1: return ReadShiftTerms(v, shifts);
        case 2: outputMode = 1; break;
        case 3: outputMode = 2; break;
        case 4:
        case 5: {
            bool ok = false;
            step = v.toInt(&ok);
            if (!ok)
                step = 0;
            up = k == 5;
            break;
        }
        default: {
            QDateTime read;
            if (ReadDateTimeText(v, settings, TDateReadMode::Any, value.date().year(), read))
                value = read;
            break;
        }
        }
        return true;
    });
    if (!optionsRead)
        return false;
    if (!InYearRange(value) || !ApplyDateShifts(shifts, value))
        return false;
    value = RoundDateTimeMinutes(value, step, up);
    if (!InYearRange(value))
        return false;
    switch (outputMode) {
    case 1: result = QString::number(value.date().dayOfYear()); break;
    case 2: result = QString::number(value.date().weekNumber()); break;
    default:
        result = FormatDatePattern(pattern.isEmpty() ? defaultFormat : pattern, value, settings);
        break;
    }
    return true;
}

namespace {

std::optional<TDateFormatSettings>& SettingsSlot()
{
    static std::optional<TDateFormatSettings> settings;
    return settings;
}

bool RunEngine(TMacroContext& ctx, const QString& arguments, const QString& defaultFormat,
               const QDateTime& base)
{
    QString result;
    if (!FormatMacroDateTime(arguments, defaultFormat, base, MacroDateSettings(), result)) {
        ctx.Log(0, QStringLiteral("Date shift or value out of range: %1\r\nErrorCode: #%2")
                       .arg(arguments)
                       .arg(MacroErrNotANumber));
        return ctx.Fail(MacroErrNotANumber);
    }
    return ctx.Succeed(result);
}

} // namespace

const TDateFormatSettings& MacroDateSettings()
{
    auto& slot = SettingsSlot();
    if (!slot)
        slot = TDateFormatSettings::FromLocale(QLocale::system());
    return *slot;
}

void SetMacroDateSettings(const TDateFormatSettings& settings)
{
    SettingsSlot() = settings;
}

bool MacroDateTime(TMacroContext& ctx, const QString& arguments)
{
    return RunEngine(ctx, arguments, QStringLiteral("c"), ctx.Now());
}

bool MacroDate(TMacroContext& ctx, const QString& arguments)
{
    return RunEngine(ctx, arguments, QStringLiteral("ddddd"), ctx.Now());
}

bool MacroTime(TMacroContext& ctx, const QString& arguments)
{
    return RunEngine(ctx, arguments, QStringLiteral("tt"), ctx.Now());
}

bool MacroCalendar(TMacroContext& ctx, const QString& arguments)
{
    QString s = arguments;
    if (!s.isEmpty() && s.at(0) != u' ')
        s.prepend(u' ');
    static const QString names[] = {QStringLiteral(" -head"), QStringLiteral(" -manual"),
                                    QStringLiteral(" -def"),  QStringLiteral(" -s"),
                                    QStringLiteral(" -w"),    QStringLiteral(" -d"),
                                    QStringLiteral(" -f")};
    QString head, def, shift, engineOptions;
    bool manual = false, haveShift = false;
    WalkMacroOptions(s, names, [&](qsizetype k, const QString& v) {
        switch (k) {
        case 0: head = v; break;
        case 1: manual = true; break;
        case 2: def = v; break;
        case 3:
            shift = v;
            haveShift = true;
            break;
        default:
            engineOptions += u' ' + names[k] + u' ' + v;
            break;
        }
        return true;
    });

    const TDateFormatSettings& settings = MacroDateSettings();
    const QDateTime now = ToWallClock(ctx.Now());
    QDate answer;
    TMacroState& state = ctx.State();
    if (!head.isEmpty()) {
        for (qsizetype i = 0; i < state.CalendarHeads.size(); ++i) {
            if (SameTextInvariant(state.CalendarHeads.at(i), head) &&
                i < state.CalendarValues.size()) {
                answer = state.CalendarValues.at(i).date();
                break;
            }
        }
    }
    if (!answer.isValid()) {
        const QString defaultCaption = ctx.Text(MacroTextCalendarCaption);
        TCalendarRequest request;
        request.Caption = head.isEmpty() ? defaultCaption : head;
        // Opened by a link's text: the window says so, in its caption and above the calendar.
        if (const QString& origin = ctx.Host().DialogOrigin; !origin.isEmpty()) {
            request.Caption = SafeFormat(ctx.Text(3141), {request.Caption});
            request.Origin = origin;
        }
        request.ShowManual = manual;
        request.SelectedDate = now.date();
        if (haveShift) {
            TDateShifts shifts{};
            QDateTime preset = now;
            if (!ReadShiftTerms(shift, shifts) || !ApplyDateShifts(shifts, preset)) {
                ctx.Log(0, QStringLiteral("Calendar shift out of range: %1\r\nErrorCode: #%2")
                               .arg(shift)
                               .arg(MacroErrNotANumber));
                return ctx.Fail(MacroErrNotANumber);
            }
            request.SelectedDate = preset.date();
        } else if (!def.isEmpty()) {
            QDateTime read;
            if (ReadDateTimeText(def, settings, TDateReadMode::DateOnly, now.date().year(), read))
                request.SelectedDate = read.date();
        }
        TMacroHost& host = ctx.Host();
        request.SavedPos = MacroDialogPosition();
        if (host.CaretRect)
            request.Caret = host.CaretRect();
        // The hook lets keys pass while the user answers.
        if (host.BeginDialog)
            host.BeginDialog();
        const TCalendarResult chosen = ShowCalendarDialog(request);
        if (host.EndDialog)
            host.EndDialog();
        // Kept however the window was closed; an unticked box leaves the old point.
        if (chosen.SavePosChecked)
            MacroDialogPosition() = chosen.Position;
        if (chosen.ModalResult != mrOk || !chosen.SelectedDate.isValid())
            return ctx.Fail(MacroErrCancelled);
        answer = chosen.SelectedDate;
        if (!head.isEmpty() && head != defaultCaption) {
            state.CalendarHeads << head;
            state.CalendarValues << MakeWallClock(answer);
        }
    }
    return RunEngine(ctx, engineOptions, QStringLiteral("ddddd"), MakeWallClock(answer));
}

QPoint& MacroDialogPosition()
{
    static QPoint position{DialogUnsetPos, DialogUnsetPos};
    return position;
}

void RegisterDateMacroRoutines()
{
    RegisterMacroRoutine(u"datetime", &MacroDateTime);
    RegisterMacroRoutine(u"date", &MacroDate);
    RegisterMacroRoutine(u"time", &MacroTime);
    RegisterMacroRoutine(u"calendar", &MacroCalendar);
}

// Registered once the application object exists, when every table of the program
// has been initialised (registering during static initialisation would depend on
// the order in which the linker placed the object files).
Q_COREAPP_STARTUP_FUNCTION(RegisterDateMacroRoutines)
