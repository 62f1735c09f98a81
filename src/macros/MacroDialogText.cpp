#include "macros/MacroDialogText.h"

#include "macros/MacroOptions.h"
#include "macros/MacroScan.h"

using MacroScan::IsEscaped;

namespace {

bool IsOpenerAt(QStringView s, qsizetype i)
{
    return i + 1 < s.size() && s[i] == u'{' && s[i + 1] == u'#' && !IsEscaped(s, i);
}

bool IsCloserAt(QStringView s, qsizetype i)
{
    return s[i] == u'}' && !IsEscaped(s, i);
}

// Whether position Pos lies inside a command opened before it and not yet closed.
bool InsideOpenCommand(QStringView s, qsizetype Pos)
{
    int open = 0;
    for (qsizetype i = 0; i < Pos; ++i) {
        if (IsOpenerAt(s, i)) {
            ++open;
            ++i;
        } else if (IsCloserAt(s, i)) {
            --open;
        }
    }
    return open > 0;
}

const QString kEscape = QStringLiteral("\\\\\\");

} // namespace

QString TrimDialogValue(QStringView Value)
{
    qsizetype b = 0;
    qsizetype e = Value.size();
    while (b < e && Value[b].unicode() <= 32)
        ++b;
    while (e > b && Value[e - 1].unicode() <= 32)
        --e;
    return Value.mid(b, e - b).toString();
}

int DialogNumber(QStringView Value, int Default)
{
    bool ok = false;
    const int n = TrimDialogValue(Value).toInt(&ok);
    return ok ? n : Default;
}

QString ScanDialogOptions(const QString& Text, const QStringList& Names, const TDialogScanOptions& Options,
                          const TDialogOptionFound& Found)
{
    QString t = Text;
    int depth = 0;
    for (qsizetype pos = Text.size() - 1; pos >= 0; --pos) {
        if (pos >= t.size())
            continue;
        if (IsCloserAt(t, pos)) {
            ++depth;
            continue;
        }
        if (depth > 0) {
            if (IsOpenerAt(t, pos))
                --depth;
            continue;
        }
        for (int i = 0; i < Names.size(); ++i) {
            const QString& name = Names.at(i);
            if (name.isEmpty() || !OptionNameAt(t, pos, name))
                continue;
            if (Options.Guard && InsideOpenCommand(t, pos))
                continue;
            const qsizetype from = pos + name.size() + (name.endsWith(u' ') ? 0 : 1);
            const QString raw = from < t.size() ? t.mid(from) : QString();
            const QString value = Options.Trim ? TrimDialogValue(raw) : raw;
            t.truncate(Options.CutBlankBefore && pos > 0 ? pos - 1 : pos);
            if (!Found(i, value))
                return t;
            break;
        }
    }
    return t;
}

qsizetype FindTopLevel(QStringView Text, QStringView Needle, qsizetype From)
{
    int depth = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (IsOpenerAt(Text, i)) {
            ++depth;
            ++i;
            continue;
        }
        if (IsCloserAt(Text, i)) {
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth == 0 && i >= From && !IsEscaped(Text, i) && MatchesAtNoCase(Text, i, Needle))
            return i;
    }
    return -1;
}

QString EscapeMacroValue(const QString& Value, const QStringList& OptionNames)
{
    QStringList names;
    for (const QString& n : OptionNames)
        if (const QString core = n.trimmed(); core.startsWith(u'-') && core.size() > 1)
            names.append(core);
    const auto escapedDash = [&](qsizetype i) {
        if (Value.at(i) != u'-')
            return false;
        if (IsEscaped(Value, i))
            return true;
        for (const QString& n : std::as_const(names))
            if (MatchesAtNoCase(Value, i, n))
                return true;
        return false;
    };
    QString r;
    r.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        // An escape the value holds itself is escaped once more, so that it reads back.
        if (IsEscaped(Value, i) && (Value.at(i) == u'}' || (Value.at(i) == u'{' && i + 1 < Value.size() && Value.at(i + 1) == u'#'))) {
            r += kEscape + Value.at(i);
            continue;
        }
        if (IsOpenerAt(Value, i)) {
            const qsizetype close = MacroScan::FindMatchingClose(Value, i);
            if (close >= 0) {
                r += QStringView(Value).mid(i, close - i + 1);
                i = close;
            } else {
                r += kEscape + QStringLiteral("{#");
                ++i;
            }
        } else if (IsCloserAt(Value, i)) {
            r += kEscape + u'}';
        } else if (escapedDash(i)) {
            r += kEscape + u'-';
        } else {
            r += Value.at(i);
        }
    }
    return r;
}

QString UnescapeMacroValue(const QString& Value)
{
    QString r;
    r.reserve(Value.size());
    int depth = 0;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        if (depth == 0 && QStringView(Value).mid(i).startsWith(kEscape + u'}')) {
            r += u'}';
            i += 3;
            continue;
        }
        if (depth == 0 && QStringView(Value).mid(i).startsWith(kEscape + QStringLiteral("{#"))) {
            r += QStringLiteral("{#");
            i += 4;
            continue;
        }
        if (depth == 0 && QStringView(Value).mid(i).startsWith(kEscape + u'-')) {
            r += u'-';
            i += 3;
            continue;
        }
        if (IsOpenerAt(Value, i)) {
            ++depth;
            r += QStringLiteral("{#");
            ++i;
            continue;
        }
        if (IsCloserAt(Value, i) && depth > 0)
            --depth;
        r += c;
    }
    return r;
}
