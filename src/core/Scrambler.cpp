#include "core/Scrambler.h"

#include "core/StrParseU.h"
#include "core/VekXMLParser.h"

const QString ScramblerKey = QStringLiteral("Qu1ll3t-Phr4se.K3y");

namespace {

[[noreturn]] void Damaged()
{
    throw EConvertError(QStringLiteral("The scrambled value is damaged or truncated."));
}

// Reads the length trailer of a scrambled value held in Codes (Count units):
// the last unit is the number of digits D, the D units before it the body
// length T. Checks everything against Count before it is used.
template <class Unit>
qsizetype ReadTrailer(const Unit* Codes, qsizetype Count)
{
    if (Count < 2)
        Damaged();
    const unsigned digits = unsigned(Codes[Count - 1]);
    // Beyond 18 digits the length could not be a real one (and would overflow).
    if (digits < 1 || digits > 18 || qsizetype(digits) > Count - 1)
        Damaged();
    qsizetype bodyLen = 0;
    for (qsizetype i = Count - 1 - qsizetype(digits); i < Count - 1; ++i) {
        const unsigned c = unsigned(Codes[i]);
        if (c < '0' || c > '9')
            Damaged();
        bodyLen = bodyLen * 10 + qsizetype(c - '0');
    }
    if (bodyLen > Count - 1 - qsizetype(digits))
        Damaged();
    return bodyLen;
}

}  // namespace

QString ScrambleStr(const QString& Text, const QString& Key)
{
    if (Text.isEmpty() || Key.isEmpty())
        return QString();
    const QString b = Base64EncodeBytes(Text.toUtf8());
    const qsizetype T = b.size(), K = Key.size();
    const qsizetype len = qMax(T, K);
    QString r;
    r.reserve(len + 12);
    for (qsizetype k = 0; k < len; ++k) {
        const char16_t c = k < T ? char16_t(b[k].unicode() ^ Key[k % K].unicode())
                                 : char16_t(b[0].unicode() ^ Key[k].unicode());
        r.append(QChar(c));
    }
    const QString digits = QString::number(T);
    r += digits;
    r.append(QChar(char16_t(digits.size())));
    return r;
}

QString UnscrambleStr(const QString& Text, const QString& Key)
{
    if (Text.isEmpty() || Key.isEmpty())
        return QString();
    const qsizetype T = ReadTrailer(Text.utf16(), Text.size());
    const qsizetype K = Key.size();
    QString b(T, Qt::Uninitialized);
    for (qsizetype j = 0; j < T; ++j)
        b[j] = QChar(char16_t(Text[j].unicode() ^ Key[j % K].unicode()));
    return Base64DecodeUTF8(b);
}
