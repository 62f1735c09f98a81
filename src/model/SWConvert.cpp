#include "model/SWConvert.h"

#include <QDateTime>
#include <QUuid>
#include <array>
#include <cmath>

namespace {

struct TPrefixGroup {
    QLatin1String Tool;
    QLatin1String Macro;
};
// Codes with an argument; the order decides which one wins.
const std::array<TPrefixGroup, 4> PrefixGroups{{{QLatin1String("%key:"), QLatin1String("{#")},
                                                 {QLatin1String("%snippet:"), QLatin1String("{#insert ")},
                                                 {QLatin1String("%@"), QLatin1String("{#datetime ")},
                                                 {QLatin1String("%fill:"), QLatin1String("{#input ")}}};

struct TPair {
    QLatin1String Tool;
    QLatin1String Macro;
};
const std::array<TPair, 4> SimplePairs{{{QLatin1String("%|"), QLatin1String("{#cursor}")},
                                        {QLatin1String("%clipboard"), QLatin1String("{#insertclipboard}")},
                                        {QLatin1String("%H:%M"), QLatin1String("{#time}")},
                                        {QLatin1String("%m/%d/%Y"), QLatin1String("{#date}")}}};

// Tool date code and the format of the datetime command.
const std::array<TPair, 22> DateCodes{{{QLatin1String("%Y"), QLatin1String("yyyy")},
                                       {QLatin1String("%y"), QLatin1String("yy")},
                                       {QLatin1String("%B"), QLatin1String("mmmm")},
                                       {QLatin1String("%b"), QLatin1String("mmm")},
                                       {QLatin1String("%m"), QLatin1String("mm")},
                                       {QLatin1String("%1m"), QLatin1String("m")},
                                       {QLatin1String("%A, %m/%d/%Y"), QLatin1String("ddddd")},
                                       {QLatin1String("%A"), QLatin1String("dddd")},
                                       {QLatin1String("%a"), QLatin1String("ddd")},
                                       {QLatin1String("%d"), QLatin1String("dd")},
                                       {QLatin1String("%e"), QLatin1String("d")},
                                       {QLatin1String("%H"), QLatin1String("hh")},
                                       {QLatin1String("%1H"), QLatin1String("h")},
                                       {QLatin1String("%I"), QLatin1String("hh am/pm")},
                                       {QLatin1String("%1I"), QLatin1String("h am/pm")},
                                       {QLatin1String("%M"), QLatin1String("nn")},
                                       {QLatin1String("%1M"), QLatin1String("n")},
                                       {QLatin1String("%S"), QLatin1String("ss")},
                                       {QLatin1String("%1S"), QLatin1String("s")},
                                       {QLatin1String("%H:%M"), QLatin1String("t")},
                                       {QLatin1String("%H:%M:%S"), QLatin1String("tt")},
                                       {QLatin1String("%m/%d/%Y %H:%M:%S"), QLatin1String("c")}}};

// Tool key name and key command.
const std::array<TPair, 4> KeyNames{{{QLatin1String("enter"), QLatin1String("ENTER")},
                                     {QLatin1String("tab"), QLatin1String("TAB")},
                                     {QLatin1String("esc"), QLatin1String("ESC")},
                                     {QLatin1String("return"), QLatin1String("ENTER")}}};

bool StartsAt(const QString& Text, qsizetype Pos, QLatin1String What)
{
    return QStringView(Text).mid(Pos).startsWith(What, Qt::CaseInsensitive);
}

// The first of the characters at or after From, -1 when none.
qsizetype IndexOfAny(const QString& Text, qsizetype From, QStringView Chars)
{
    for (qsizetype k = From; k < Text.size(); ++k)
        if (Chars.contains(Text[k]))
            return k;
    return -1;
}

// Replaces the code of group G at Pos with its macro command; False when the code
// does not end and stays as it is.
bool ToolCodeToMacro(QString& Text, qsizetype Pos, int G)
{
    const qsizetype start = Pos + PrefixGroups[G].Tool.size();
    if (G == 2) {
        const qsizetype end = IndexOfAny(Text, start, u" \n\r");
        if (end < 0)
            return false;
        QString expr = Text.mid(start, end - start);
        expr.replace(u'm', u'n');
        Text.replace(Pos, end - Pos, QStringLiteral("{#datetime -f c -s ") + expr + u'}');
        return true;
    }
    const qsizetype end = Text.indexOf(u'%', start);
    if (end < 0)
        return false;
    const QString name = Text.mid(start, end - start);
    QString macro;
    if (G == 0) {
        macro = name;
        for (const TPair& k : KeyNames)
            if (name.compare(k.Tool, Qt::CaseInsensitive) == 0) {
                macro = QStringLiteral("{#") + k.Macro + u'}';
                break;
            }
    } else if (G == 1) {
        macro = QStringLiteral("{#insert ") + name + u'}';
    } else {
        macro = QStringLiteral("{#input -def ") + name + u'}';
    }
    Text.replace(Pos, end - Pos + 1, macro);
    return true;
}

// The format of a datetime command rewritten into date codes, left to right.
QString FormatToDateCodes(const QString& Format)
{
    QString out;
    qsizetype k = 0;
    while (k < Format.size()) {
        bool matched = false;
        for (const TPair& d : DateCodes)
            if (StartsAt(Format, k, d.Macro)) {
                out += d.Tool;
                k += d.Macro.size();
                matched = true;
                break;
            }
        if (!matched)
            out += Format[k++];
    }
    return out;
}

// The tool's text of the command at Pos (group G), or a null text when the command
// cannot be written in the tool's codes and stays as it is. Bare marks a command that
// is written as its bare text, losing what it did.
QString MacroToToolCode(const QString& Text, qsizetype Pos, qsizetype End, int G, bool& Bare)
{
    Bare = false;
    const qsizetype start = Pos + PrefixGroups[G].Macro.size();
    const QString body = Text.mid(start, End - start);
    switch (G) {
    case 3: {
        const qsizetype def = body.indexOf(QLatin1String("-def"), 0, Qt::CaseInsensitive);
        if (def < 0)
            return {};
        const qsizetype from = def + 5;
        if (from > body.size())
            return QStringLiteral("%fill:%");
        qsizetype end = IndexOfAny(body, from, u" \n\r}");
        if (end < 0)
            end = body.size();
        return QStringLiteral("%fill:") + body.mid(from, end - from) + u'%';
    }
    case 2: {
        // Searched in the whole command, so that an option at its start counts.
        const QString command = Text.mid(Pos + 2, End - Pos - 2);
        const qsizetype s = command.indexOf(QLatin1String("-s "), 0, Qt::CaseInsensitive);
        if (s >= 0) {
            QString shift = command.mid(s + 3);
            // A format after the shift is dropped with it.
            const qsizetype f = shift.indexOf(QLatin1String(" -f "), 0, Qt::CaseInsensitive);
            if (f >= 0)
                shift.truncate(f);
            shift = shift.trimmed();
            if (!shift.startsWith(u'-') && !shift.startsWith(u'+'))
                shift.prepend(u'+');
            shift.replace(u'n', u'm');
            return QStringLiteral("%@") + shift;
        }
        const qsizetype f = command.indexOf(QLatin1String("-f "), 0, Qt::CaseInsensitive);
        if (f < 0)
            return {};
        return FormatToDateCodes(command.mid(f + 3));
    }
    case 1:
        return QStringLiteral("%snippet:") + body + u'%';
    default:
        for (const TPair& k : KeyNames)
            if (body.compare(k.Macro, Qt::CaseInsensitive) == 0)
                return QStringLiteral("%key:") + k.Tool + u'%';
        Bare = true;
        return body;
    }
}

}  // namespace

QString SWToMacros(const QString& Text)
{
    QString t = Text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\n', QLatin1String("\r\n"));
    for (qsizetype i = t.size() - 1; i >= 0; --i)
        for (int g = 0; g < int(PrefixGroups.size()); ++g)
            if (i < t.size() && StartsAt(t, i, PrefixGroups[g].Tool))
                ToolCodeToMacro(t, i, g);
    for (const TPair& p : SimplePairs)
        t.replace(p.Tool, p.Macro, Qt::CaseSensitive);
    for (const TPair& d : DateCodes)
        t.replace(d.Tool, QStringLiteral("{#datetime -f ") + d.Macro + u'}', Qt::CaseSensitive);
    return t;
}

QString MacrosToSW(const QString& Text, int* Unconvertible)
{
    QString t = Text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const TPair& p : SimplePairs)
        t.replace(p.Macro, p.Tool, Qt::CaseInsensitive);
    for (const TPair& d : DateCodes)
        t.replace(QStringLiteral("{#datetime -f ") + d.Macro + u'}', d.Tool, Qt::CaseInsensitive);
    int lost = 0;
    static constexpr int Order[] = {3, 2, 1, 0};
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        for (int g : Order) {
            if (!StartsAt(t, i, PrefixGroups[g].Macro))
                continue;
            const qsizetype end = t.indexOf(u'}', i);
            if (end < 0) {
                // An unterminated command stays as it stands.
                ++lost;
                break;
            }
            bool bare = false;
            const QString code = MacroToToolCode(t, i, end, g, bare);
            if (code.isNull()) {
                ++lost;
                break;
            }
            if (bare)
                ++lost;
            t.replace(i, end - i + 1, code);
        }
    }
    if (Unconvertible)
        *Unconvertible = lost;
    return t;
}

QString NewSWUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

TDateTime ParseISODateTime(const QString& Text)
{
    QDateTime d = QDateTime::fromString(Text.trimmed(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    if (!d.isValid())
        d = QDateTime::fromString(Text.trimmed(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!d.isValid())
        return VekNowUTC();
    d.setTimeSpec(Qt::UTC);
    return double(d.toMSecsSinceEpoch()) / 86400000.0 + 25569.0;
}

QString FormatISODateTime(TDateTime Value)
{
    // Rounded to the second, so a value read from the library writes back unchanged.
    const qint64 secs = qint64(std::llround((Value - 25569.0) * 86400.0));
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}
