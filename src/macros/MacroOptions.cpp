#include "macros/MacroOptions.h"

#include "macros/MacroScan.h"

namespace {

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlankOrControl(s[b]))
        ++b;
    while (e > b && isBlankOrControl(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

QString trimBlanksRight(QStringView s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlankOrControl(s[e - 1]))
        --e;
    return s.left(e).toString();
}

} // namespace

bool MatchesAtNoCase(QStringView s, qsizetype pos, QStringView name)
{
    return pos >= 0 && pos + name.size() <= s.size() &&
           s.mid(pos, name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

bool OptionNameAt(QStringView s, qsizetype pos, QStringView name)
{
    if (!MatchesAtNoCase(s, pos, name))
        return false;
    const qsizetype dash = name.indexOf(u'-');
    return dash < 0 || !MacroScan::IsEscaped(s, pos + dash);
}

QString ResolveOptionEscapes(const QString& s)
{
    static const QString escaped = QStringLiteral("\\\\\\-");
    if (!s.contains(escaped))
        return s;
    QString r = s;
    return r.replace(escaped, QStringLiteral("-"));
}

bool WalkMacroOptions(QString& Text, std::span<const QString> Names,
                      const std::function<bool(qsizetype Index, const QString& Value)>& Take)
{
    for (qsizetype p = Text.size() - 1; p >= 0; --p) {
        for (qsizetype k = 0; k < qsizetype(Names.size()); ++k) {
            const QString& name = Names[std::size_t(k)];
            if (!OptionNameAt(Text, p, name))
                continue;
            const QString v = ResolveOptionEscapes(Text.mid(p + name.size() + 1).trimmed());
            Text.truncate(p);
            if (!Take(k, v))
                return false;
            break;
        }
    }
    return true;
}

TMacroOptions ScanMacroOptions(const QString& arguments, const QStringList& names, bool trimValues,
                               bool optionEscapes)
{
    const auto resolve = [optionEscapes](const QString& v) { return optionEscapes ? ResolveOptionEscapes(v) : v; };
    TMacroOptions r;
    r.Values.resize(names.size());
    r.Present.fill(false, names.size());
    QString s = arguments;
    for (qsizetype p = s.size() - 1; p >= 0; --p) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& n = names.at(i);
            if (n.isEmpty() || !(optionEscapes ? OptionNameAt(s, p, n) : MatchesAtNoCase(s, p, n)))
                continue;
            const qsizetype from = p + n.size() + 1;
            if (!trimValues)
                r.Values[i] = resolve(s.mid(from));
            else
                r.Values[i] = from < s.size() ? resolve(trimBlanks(QStringView(s).mid(from))) : QString();
            r.Present[i] = true;
            s.truncate(p);
            break;
        }
    }
    r.Positional = resolve(s);
    return r;
}

QStringList ParseSetVarOptions(const QString& arguments)
{
    return ScanMacroOptions(arguments, {QStringLiteral("-var"), QStringLiteral("-value"),
                                        QStringLiteral("-inc")})
        .Values;
}

QStringList ParseSetPhraseOptions(const QString& arguments)
{
    return ScanMacroOptions(arguments,
                            {QStringLiteral("-folder"), QStringLiteral("-description"),
                             QStringLiteral("-content"), QStringLiteral("-autotext")})
        .Values;
}

QStringList ParseInsertOptions(const QString& arguments)
{
    const TMacroOptions o =
        ScanMacroOptions(arguments, {QStringLiteral(" -random"), QStringLiteral(" -inherit"),
                                     QStringLiteral(" -html"), QStringLiteral(" -item")});
    const QString one = QStringLiteral("1");
    return {o.Positional, o.Has(0) ? one : QString(), o.Has(1) ? one : QString(),
            o.Has(2) ? one : QString(), o.Value(3)};
}

TExplodeOptions ParseExplodeOptions(const QString& arguments)
{
    static const QString kDelim = QStringLiteral("-delim ");
    static const QString kFolder = QStringLiteral("-folder ");
    TExplodeOptions r;
    QString s = arguments;
    bool haveDelim = false;
    bool haveFolder = false;
    bool first = true;
    QString delim;
    for (qsizetype p = s.size() - 1; p >= 0 && !(haveDelim && haveFolder); --p) {
        const bool isDelim = !haveDelim && OptionNameAt(s, p, kDelim);
        const bool isFolder = !isDelim && !haveFolder && OptionNameAt(s, p, kFolder);
        if (!isDelim && !isFolder)
            continue;
        QString value = s.mid(p + (isDelim ? kDelim.size() : kFolder.size()));
        // A later option's value ends with the blank that stood before the one cut earlier.
        if (!first && !value.isEmpty())
            value.chop(1);
        first = false;
        if (isDelim) {
            delim = value;
            haveDelim = true;
        } else {
            r.Folder = ResolveOptionEscapes(trimBlanksRight(value));
            haveFolder = true;
        }
        s.truncate(p);
    }
    s = ResolveOptionEscapes(s);
    delim = ResolveOptionEscapes(delim);
    if (!delim.isEmpty()) {
        QStringList pieces;
        QString piece;
        for (QChar c : std::as_const(s)) {
            if (delim.contains(c)) {
                if (!piece.isEmpty())
                    pieces.append(piece);
                piece.clear();
            } else {
                piece.append(c);
            }
        }
        if (!piece.isEmpty())
            pieces.append(piece);
        for (qsizetype i = pieces.size() - 1; i >= 0; --i)
            r.Items.append(pieces.at(i));
    }
    return r;
}

bool IsUserInputMacro(const QString& keyword)
{
    return keyword.compare(QLatin1String("input"), Qt::CaseInsensitive) == 0 ||
           keyword.compare(QLatin1String("calendar"), Qt::CaseInsensitive) == 0;
}
