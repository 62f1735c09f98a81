#include "exchange/ImportText.h"

#include "core/GenFuncU.h"
#include "core/StrParseU.h"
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

QString ImportDescription(const QString& Text, int MaxLen)
{
    return CleanControlChars(Text.left(MaxLen));
}

TVekPhrase* AppendImportedPhrase(TCustomVekFolder* Folder, const QString& Description, const QString& Text,
                                 const QString& Autotext)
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
    phrase->SaveAllSQL();
    return phrase;
}

bool ImportTick(const TImportProgress& Progress, qint64 Done, qint64 Total)
{
    if (!Progress)
        return true;
    return Progress(Total > 0 ? int(qBound(qint64(0), Done * 1000 / Total, qint64(1000))) : 0);
}
