// RTF to plain text over documents written the way word processors write them, and
// plain text to RTF and back.

#include "core/RtfText.h"

#include <gtest/gtest.h>

#include <QFile>
#include "QuilletTestPaths.h"

namespace {

QString ReadFixture(const char* Name)
{
    QFile f(QStringLiteral(QUILLET_TEST_DATA "/model/rtf/") + QString::fromLatin1(Name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

TEST(RtfText, WordProcessorDocuments)
{
    struct Doc {
        const char* File;
        QString Expected;
    } docs[] = {
        // Font table and generator skipped, \'hh in code page 1252, \uN with its "?" fallback,
        // escaped braces and backslash, \tab.
        {"wordpad.rtf", QStringLiteral("Hello world!\r\nCaf\u00e9 costs 5 \u20ac and {braces} with a back\\slash\ttabbed")},
        // Style sheet, document information, theme and colour data skipped; field
        // instruction skipped and its result kept; \endash.
        {"word.rtf", QStringLiteral("Sehr geehrte Frau M\u00fcller,\r\nGr\u00f6\u00dfe \u2013 siehe example.org")},
        // \uc2 with two fallback bytes each, a character outside the BMP as a pair of
        // negative \uN, destinations behind \*.
        {"libreoffice.rtf", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 ") + QString::fromUcs4(U"\U0001F600") +
                                QStringLiteral("\r\nZweite Zeile")},
        // \ansicpg1251 escapes, pictures and object data skipped, an object's result kept,
        // \bin data skipped, \line.
        {"codepage.rtf", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 image x mir\r\nneu")},
        // A double-byte code page: escapes decoded together.
        {"shiftjis.rtf", QStringLiteral("\u65e5\u672c\u8a9e text")},
    };
    for (const Doc& d : docs) {
        const QString rtf = ReadFixture(d.File);
        ASSERT_FALSE(rtf.isEmpty()) << d.File;
        EXPECT_TRUE(IsRtfText(rtf)) << d.File;
        EXPECT_EQ(RtfToPlainText(rtf), d.Expected) << d.File;
    }
}

TEST(RtfText, SmallCases)
{
    struct Row {
        const char* Name;
        QString Rtf;
        QString Plain;
    } rows[] = {
        {"not RTF stays", QStringLiteral("just {text}"), QStringLiteral("just {text}")},
        {"empty document", QStringLiteral("{\\rtf1}"), QString()},
        {"unknown destination behind star", QStringLiteral("{\\rtf1 a{\\*\\zzz hidden}b}"), QStringLiteral("ab")},
        {"unknown control word ignored", QStringLiteral("{\\rtf1 a\\zzz12 b}"), QStringLiteral("ab")},
        {"uc0 keeps what follows", QStringLiteral("{\\rtf1\\uc0\\u233 x}"), QStringLiteral("\u00e9x")},
        {"fallback ends with the group", QStringLiteral("{\\rtf1{\\uc3\\u233 a}bc}"), QStringLiteral("\u00e9bc")},
        {"nbsp and optional hyphen", QStringLiteral("{\\rtf1 a\\~b\\-c}"), QStringLiteral("a\u00a0bc")},
        {"two paragraphs at the end keep one", QStringLiteral("{\\rtf1 a\\par\\par}"), QStringLiteral("a\r\n")},
        {"truncated document", QStringLiteral("{\\rtf1 abc\\'4"), QStringLiteral("abc\u0004")},
        {"unbalanced closing braces", QStringLiteral("{\\rtf1 a}}}b"), QStringLiteral("ab")},
        {"huge parameter", QStringLiteral("{\\rtf1\\bin99999999999 xyz}"), QString()},
    };
    for (const Row& r : rows)
        EXPECT_EQ(RtfToPlainText(r.Rtf), r.Plain) << r.Name;
}

TEST(RtfText, PlainTextRoundTrip)
{
    const QString texts[] = {
        QStringLiteral("Hello"),
        QStringLiteral("line one\r\nline two\r\n"),
        QStringLiteral("braces {x} and \\ backslash\ttab"),
        QStringLiteral("\u00e9\u20ac\u041f ") + QString::fromUcs4(U"\U0001F600"),
        QString(),
    };
    for (const QString& t : texts) {
        const QString rtf = PlainTextToRtf(t);
        EXPECT_TRUE(IsRtfText(rtf));
        EXPECT_EQ(RtfToPlainText(rtf), t) << t.toStdString();
    }
    // Lone LF and CR line ends come back as CR LF.
    EXPECT_EQ(RtfToPlainText(PlainTextToRtf(QStringLiteral("a\nb\rc"))), QStringLiteral("a\r\nb\r\nc"));
}

}  // namespace
