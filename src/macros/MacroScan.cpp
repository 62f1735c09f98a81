#include "macros/MacroScan.h"

#include <algorithm>

namespace MacroScan {

qsizetype FindPair(QStringView s, char16_t a, char16_t b, qsizetype from)
{
    const qsizetype n = s.size();
    for (qsizetype i = from < 0 ? 0 : from; i + 1 < n; ++i) {
        i = s.indexOf(QChar(a), i);
        if (i < 0 || i + 1 >= n)
            return -1;
        if (s[i + 1] == b)
            return i;
    }
    return -1;
}

qsizetype FindLastPair(QStringView s, char16_t a, char16_t b, qsizetype end)
{
    for (qsizetype i = std::min(end, s.size()) - 2; i >= 0; --i)
        if (s[i] == a && s[i + 1] == b)
            return i;
    return -1;
}

qsizetype FindOpener(QStringView s, qsizetype from)
{
    const qsizetype n = s.size();
    for (qsizetype i = from < 0 ? 0 : from; i + 1 < n; ++i) {
        i = s.indexOf(u'{', i);
        if (i < 0 || i + 1 >= n)
            return -1;
        if (s[i + 1] == u'#' && !IsEscaped(s, i))
            return i;
    }
    return -1;
}

qsizetype FindMatchingClose(QStringView s, qsizetype open)
{
    if (open < 0)
        return -1;
    const qsizetype n = s.size();
    qsizetype depth = 1;
    for (qsizetype i = open + 2; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'{') {
            if (i + 1 < n && s[i + 1] == u'#' && !IsEscaped(s, i)) {
                ++depth;
                ++i;
            }
        } else if (c == u'}' && !IsEscaped(s, i)) {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

qsizetype FindUnescapedBlank(QStringView s, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (s[i] == u' ' && !IsEscaped(s, i))
            return i;
    return -1;
}

std::vector<TOpener> FindAllCommands(QStringView s)
{
    std::vector<TOpener> all;
    std::vector<std::size_t> open; // indexes into all of the openers not yet closed
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'{') {
            if (i + 1 < n && s[i + 1] == u'#' && !IsEscaped(s, i)) {
                open.push_back(all.size());
                all.push_back({i, -1});
                ++i;
            }
        } else if (c == u'}' && !open.empty() && !IsEscaped(s, i)) {
            all[open.back()].Close = i;
            open.pop_back();
        }
    }
    return all;
}

QString ResolveEscapes(const QString& s)
{
    if (FindPair(s, u'\\', u'\\') < 0)
        return s;
    QString r = s;
    r.replace(QLatin1String("\\\\\\}"), QLatin1String("}"));
    r.replace(QLatin1String("\\\\\\{#"), QLatin1String("{#"));
    return r;
}

TCommandParts SplitCommand(QStringView s, qsizetype open, qsizetype close)
{
    const qsizetype start = open + 2;
    const qsizetype blank = FindUnescapedBlank(s, start, close);
    if (blank < 0)
        return {s.mid(start, close - start).toString(), QString()};
    return {s.mid(start, blank - start).toString(), s.mid(blank + 1, close - blank - 1).toString()};
}

} // namespace MacroScan
