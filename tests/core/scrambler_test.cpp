#include "core/Scrambler.h"

#include "core/StrParseU.h"
#include "core/VekXMLParser.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TEST(Scrambler, KeyIsEighteenPrintableCharacters)
{
    ASSERT_EQ(ScramblerKey.size(), 18);
    for (QChar c : ScramblerKey)
        EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127);
}

TEST(Scrambler, RoundTrip)
{
    const QString texts[] = {
        QStringLiteral("abc"),
        S("Grüße aus Köln ✓ 😀"),
        QStringLiteral("line one\r\nline two\nline three\r"),
        QStringLiteral("x"),
        QString(200, u'q') + S(" — with CR LF inside the base64 form"),
        QStringLiteral("secret password with blanks  "),
    };
    const QString keys[] = {ScramblerKey, QStringLiteral("k"), QString(100, u'Z')};
    for (const QString& key : keys)
        for (const QString& t : texts) {
            const QString s = ScrambleStr(t, key);
            EXPECT_NE(s, t);
            EXPECT_EQ(UnscrambleStr(s, key), t) << t.toStdString();
        }
}

TEST(Scrambler, LayoutOfTheScrambledText)
{
    const QString s = ScrambleStr(QStringLiteral("abc"), ScramblerKey);
    ASSERT_EQ(s.size(), 18 + 1 + 1);
    const QString b = QStringLiteral("YWJj");
    for (int k = 0; k < 18; ++k) {
        const char16_t expected = (k < 4 ? b[k].unicode() : b[0].unicode()) ^ ScramblerKey[k].unicode();
        EXPECT_EQ(s[k].unicode(), expected) << k;
    }
    EXPECT_EQ(s[18], QChar(u'4'));
    EXPECT_EQ(s[19].unicode(), 1);
    // 18 bytes have a base64 form of 24 characters: the trailer is "2", "4", code 2.
    const QString t = ScrambleStr(QString(18, u'a'), ScramblerKey);
    ASSERT_EQ(t.size(), 24 + 3);
    EXPECT_EQ(t.right(3), QString(QStringLiteral("24")) + QChar(u'\x02'));
}

TEST(Scrambler, EmptyTextOrKeyGivesEmpty)
{
    EXPECT_EQ(ScrambleStr(QString(), ScramblerKey), QString());
    EXPECT_EQ(ScrambleStr(QStringLiteral("a"), QString()), QString());
    EXPECT_EQ(UnscrambleStr(QString(), ScramblerKey), QString());
    EXPECT_EQ(UnscrambleStr(QStringLiteral("abc"), QString()), QString());
}

TEST(Scrambler, DamagedValuesRaiseAConversionError)
{
    const QString good = ScrambleStr(QStringLiteral("a longer password value"), ScramblerKey);
    const QString damaged[] = {
        good.left(good.size() - 1),                                  // trailer cut off
        good.left(good.size() - 1) + QChar(u'\0'),                   // digit count 0
        good.left(good.size() - 1) + QChar(char16_t(300)),           // digit count of 256 or more
        good.left(good.size() - 3) + QStringLiteral("x2") + QChar(u'\x02'),  // digits not a number
        good.mid(10),                                                // body shorter than its length
        QStringLiteral("99") + QChar(u'\x02'),                       // length beyond the value
        QString(QChar(u'\x05')),                                     // digit count larger than the text
        QStringLiteral("1234567890123456789012") + QChar(char16_t(22)),  // absurd length
    };
    for (const QString& d : damaged)
        EXPECT_THROW(UnscrambleStr(d, ScramblerKey), EConvertError) << d.toStdString();
    // Every truncation either fails cleanly or reads within the value.
    for (qsizetype n = 1; n < good.size(); ++n) {
        try {
            UnscrambleStr(good.left(n), ScramblerKey);
        } catch (const EConvertError&) {
        }
    }
}

