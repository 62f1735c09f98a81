#pragma once
// Locating commands in macro text. An occurrence directly preceded by three
// backslashes is escaped and does not count (never so in the first three places).

#include <QString>
#include <QStringView>
#include <vector>

namespace MacroScan {

inline bool IsEscaped(QStringView s, qsizetype i)
{
    return i >= 3 && s[i - 1] == u'\\' && s[i - 2] == u'\\' && s[i - 3] == u'\\';
}

// First occurrence of the two characters A B at or after From; -1 when none. (Much
// faster than a substring search: it runs on the single-character search.)
qsizetype FindPair(QStringView s, char16_t a, char16_t b, qsizetype from = 0);
// Last occurrence of A B lying wholly before End; -1 when none.
qsizetype FindLastPair(QStringView s, char16_t a, char16_t b, qsizetype end);

// First unescaped "{#" at or after From; -1 when none.
qsizetype FindOpener(QStringView s, qsizetype from = 0);
// The "}" that balances the "{#" at Open (nested openers counted, escaped braces
// skipped); -1 when there is none.
qsizetype FindMatchingClose(QStringView s, qsizetype open);
// First unescaped blank in [From, To); -1 when none.
qsizetype FindUnescapedBlank(QStringView s, qsizetype from, qsizetype to);

// Every unescaped "{#" in order with the position of its balancing "}" (-1 when
// unclosed), found in one pass.
struct TOpener {
    qsizetype Open;
    qsizetype Close;
};
std::vector<TOpener> FindAllCommands(QStringView s);

// "\\\}" becomes "}" and "\\\{#" becomes "{#".
QString ResolveEscapes(const QString& s);

// One command split at its first unescaped blank: the keyword and the arguments.
struct TCommandParts {
    QString Keyword;
    QString Arguments;
};
TCommandParts SplitCommand(QStringView s, qsizetype open, qsizetype close);

} // namespace MacroScan
