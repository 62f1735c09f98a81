#include "exchange/ListImports.h"

#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QIODevice>

namespace {

struct TPair {
    QLatin1String From, To;
};

constexpr TPair TriggerScriptPairs[] = {
    {QLatin1String("%c"), QLatin1String("{#insertclipboard}")}, {QLatin1String("%|"), QLatin1String("{#cursor}")},
    {QLatin1String("%ds"), QLatin1String("{#date}")},           {QLatin1String("%dl"), QLatin1String("{#datetime -f dddddd}")},
    {QLatin1String("%t"), QLatin1String("{#time}")},
};

constexpr TPair TriggerBraceKeys[] = {
    {QLatin1String("{Tab}"), QLatin1String("{#TAB}")},     {QLatin1String("{Home}"), QLatin1String("{#HOME}")},
    {QLatin1String("{BS}"), QLatin1String("{#BKSP}")},     {QLatin1String("{Left}"), QLatin1String("{#LEFT}")},
    {QLatin1String("{Right}"), QLatin1String("{#RIGHT}")}, {QLatin1String("{Up}"), QLatin1String("{#UP}")},
    {QLatin1String("{Down}"), QLatin1String("{#DOWN}")},
};

// "{#" and the key command of a modifier symbol ("{#CTRL"), empty for other characters.
QString TriggerModifier(QChar C)
{
    const QString name = ModifierKeyName(C);
    return name.isEmpty() ? QString() : QStringLiteral("{#") + name;
}

const TPair* BraceKeyAt(const QString& Text, qsizetype P)
{
    for (const TPair& k : TriggerBraceKeys)
        if (QStringView(Text).mid(P).startsWith(k.From, Qt::CaseInsensitive))
            return &k;
    return nullptr;
}

// The key command for the text at P: True with its end position E (inclusive).
bool ConvertTriggerKey(const QString& Text, qsizetype P, qsizetype& E, QString& Result)
{
    const QString mod = TriggerModifier(Text[P]);
    if (mod.isEmpty()) {
        const TPair* k = BraceKeyAt(Text, P);
        if (!k)
            return false;
        Result = k->To;
        E = P + k->From.size() - 1;
        return true;
    }
    Result = mod;
    E = P;
    if (P + 1 >= Text.size()) {
        Result += u'}';
        return true;
    }
    if (Text[P + 1] == u'{') {
        if (const TPair* k = BraceKeyAt(Text, P + 1)) {
            Result += u' ' + QString(k->To) + u'}';
            E = P + k->From.size();
            return true;
        }
    }
    QString nested;
    qsizetype nestedEnd = 0;
    if (!TriggerModifier(Text[P + 1]).isEmpty() && ConvertTriggerKey(Text, P + 1, nestedEnd, nested)) {
        Result += u' ' + nested + u'}';
        E = nestedEnd;
        return true;
    }
    Result += QStringLiteral(" -chars ") + Text[P + 1] + u'}';
    E = P + 1;
    return true;
}

} // namespace

QString ConvertTriggerScript(const QString& Text)
{
    QString t = Text;
    for (const TPair& p : TriggerScriptPairs)
        t.replace(p.From, p.To, Qt::CaseInsensitive);
    // The commands inserted above are passed over unchanged.
    QString out;
    out.reserve(t.size());
    qsizetype p = 0;
    while (p < t.size()) {
        if (t[p] == u'{' && p + 1 < t.size() && t[p + 1] == u'#') {
            const qsizetype close = t.indexOf(u'}', p);
            const qsizetype end = close < 0 ? t.size() : close + 1;
            out += QStringView(t).mid(p, end - p);
            p = end;
            continue;
        }
        qsizetype e = 0;
        QString r;
        if (ConvertTriggerKey(t, p, e, r)) {
            out += r;
            p = e + 1;
        } else {
            out += t[p++];
        }
    }
    return out;
}

int ReadTriggerList(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder, const TImportProgress& Progress,
                    TImportReport* Report)
{
    const QStringList lines = ImportLines(DecodeImportText(ReadImportDevice(Device, Name)));
    int created = 0;
    QString abbr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if ((i & 255) == 0 && !ImportTick(Progress, i, lines.size()))
            break;
        const QString& line = lines[i];
        if (line.contains(QStringLiteral("\u00A2Triggers\u00A2")))
            break;
        if (i % 2 == 1) {
            abbr = line;
            continue;
        }
        QString text;
        if (line.startsWith(QLatin1String("::scr::"), Qt::CaseInsensitive)) {
            text = ConvertTriggerScript(EscapeMacroText(line.mid(7)));
        } else {
            text = EscapeMacroText(line);
            text.replace(QLatin1String("%bundlebreak"), QLatin1String("\r\n"));
        }
        if (AppendImportedPhrase(Folder, ImportDescription(text), text, i == 0 ? QString() : abbr))
            ++created;
        else if (Report)
            Report->Leave(TLeftOutReason::Refused, int(i + 1), line);
    }
    return created;
}
