#include "exchange/ImportText.h"

#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/StrParseU.h"
#include "exchange/ImportHost.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QIODevice>
#include <QStringDecoder>

QString DecodeImportText(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.constData() + 3, Bytes.size() - 3);
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(Bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return d(Bytes.mid(2));
    }
    // Valid UTF-8 is UTF-8 (plain ASCII reads the same either way); anything else is
    // the Windows code page, in which every byte is a character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(Bytes);
    if (!utf8.hasError())
        return text;
    return AnsiToString(Bytes);
}

QStringList ImportLines(const QString& Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(Text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && Text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(Text.mid(start));
    return lines;
}

QByteArray ReadImportDevice(QIODevice& Device, const QString& Name)
{
    if (!Device.isOpen() && !Device.open(QIODevice::ReadOnly))
        throw EImportError(QStringLiteral("Cannot read %1: %2").arg(Name, Device.errorString()));
    QByteArray bytes = Device.readAll();
    if (bytes.isEmpty() && !Device.atEnd())
        throw EImportError(QStringLiteral("Cannot read %1: %2").arg(Name, Device.errorString()));
    return bytes;
}

QString EscapeMacroText(const QString& Text)
{
    if (!Text.contains(QLatin1String("{#")))
        return Text;
    QString r = Text;
    r.replace(QLatin1String("{#"), QLatin1String("{#asc 123}#"));
    return r;
}

QString ModifierKeyName(QChar C)
{
    switch (C.unicode()) {
    case u'^': return QStringLiteral("CTRL");
    case u'!': return QStringLiteral("ALT");
    case u'+': return QStringLiteral("SHIFT");
    case u'#': return QStringLiteral("LWIN");
    default: return QString();
    }
}

QString ImportDescription(const QString& Text, int MaxLen)
{
    return CleanControlChars(Text.left(MaxLen));
}

TVekPhrase* AppendImportedPhrase(TCustomVekFolder* Folder, const QString& Description, const QString& Text,
                                 const QString& Autotext, const std::function<void(TVekPhrase*)>& Setup)
{
    // The login name is looked up once: each look-up reads the user database.
    static const QString owner = GetWindowsUserName();
    auto* phrase = dynamic_cast<TVekPhrase*>(
        Folder->InsertNew(Folder->LastChild(), VekDataTypes::Phrase, Description, owner, true));
    if (!phrase)
        return nullptr;
    phrase->SetData(Text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    if (!Autotext.isEmpty())
        phrase->SetAutotext(Autotext);
    if (Setup)
        Setup(phrase);
    phrase->SaveAllSQL();
    return phrase;
}

bool ImportTick(const TImportProgress& Progress, qint64 Done, qint64 Total)
{
    if (!Progress)
        return true;
    return Progress(Total > 0 ? int(qBound(qint64(0), Done * 1000 / Total, qint64(1000))) : 0);
}

int TImportReport::LeftOutTotal() const
{
    int n = 0;
    for (int c : Counts)
        n += c;
    return n;
}

int LeftOutReasonText(TLeftOutReason Reason, bool Counted)
{
    return (Counted ? 4081 : 4090) + int(Reason);
}

QStringList TImportReport::LogLines() const
{
    static const char* const reasons[LeftOutReasonCount] = {"runs code",        "not understood", "refused",
                                                             "keys left out",    "setting not taken over",
                                                             "duplicate removed"};
    QStringList lines;
    QString sum = QStringLiteral("Import of %1: %2 phrases brought in").arg(FileName).arg(Imported);
    for (int r = 0; r < LeftOutReasonCount; ++r)
        if (Counts[r] > 0)
            sum += QStringLiteral(", %1 %2").arg(Counts[r]).arg(QLatin1String(reasons[r]));
    lines.append(sum);
    for (const TLeftOut& l : LeftOut)
        lines.append(QStringLiteral("  %1 line %2: %3").arg(QLatin1String(reasons[int(l.Reason)])).arg(l.Line).arg(l.Text));
    return lines;
}

void TellImportReport(IImportHost& Host, const TImportReport& Report, bool Silent)
{
    for (const QString& line : Report.LogLines())
        Host.Log(line, lmData);
    if (!Silent && !Report.Empty())
        Host.ShowReport(Report);
}
