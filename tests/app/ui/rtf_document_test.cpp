// Rich text through the phrase editor's document: RTF in, RTF out, plain text, and
// damaged RTF that must neither crash nor hang.

#include "QStringPrinter.h"
#include "app/RtfDocument.h"
#include "core/RtfText.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include "QuilletTestPaths.h"

namespace {

QString Fixture(const char* Name)
{
    QFile f(QStringLiteral(QUILLET_TEST_DATA "/app/") + QLatin1String(Name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll());
}

// The format of the first fragment holding Text.
QTextCharFormat FormatOf(const QTextDocument& Doc, const QString& Text)
{
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(Text))
                return it.fragment().charFormat();
    ADD_FAILURE() << "no fragment " << Text.toStdString();
    return {};
}

QTextBlock BlockOf(const QTextDocument& Doc, const QString& Text)
{
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(Text))
            return b;
    ADD_FAILURE() << "no block " << Text.toStdString();
    return {};
}

void ExpectFormatted(const QTextDocument& Doc)
{
    EXPECT_EQ(FormatOf(Doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatOf(Doc, QStringLiteral("Plain")).fontWeight() >= QFont::Bold);
    EXPECT_TRUE(FormatOf(Doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(FormatOf(Doc, QStringLiteral("under")).fontUnderline());
    const QTextCharFormat times = FormatOf(Doc, QStringLiteral("Times"));
    EXPECT_EQ(times.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
    EXPECT_EQ(times.fontPointSize(), 14.0);
    EXPECT_EQ(BlockOf(Doc, QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(BlockOf(Doc, QStringLiteral("Right")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(BlockOf(Doc, QStringLiteral("Centred")).text(), QStringLiteral("Centred 東京 Grüße"));

    const QTextBlock first = BlockOf(Doc, QStringLiteral("First bullet"));
    const QTextBlock second = BlockOf(Doc, QStringLiteral("Second bullet"));
    ASSERT_TRUE(first.textList());
    EXPECT_EQ(first.textList(), second.textList());
    EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(first.text(), QStringLiteral("First bullet"));  // the drawn bullet is not text
    const QTextBlock two = BlockOf(Doc, QStringLiteral("Two"));
    ASSERT_TRUE(two.textList());
    EXPECT_EQ(two.textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(two.textList()->itemNumber(two), 1);
    EXPECT_FALSE(BlockOf(Doc, QStringLiteral("See")).textList());

    const QTextCharFormat link = FormatOf(Doc, QStringLiteral("the site"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.org/a?b=1"));
    EXPECT_FALSE(FormatOf(Doc, QStringLiteral("now")).isAnchor());
}

TEST(RtfDocument, FixtureSurvivesEditorAndBack)
{
    QTextDocument doc;
    LoadRtfIntoDocument(doc, Fixture("formatted.rtf"));
    ExpectFormatted(doc);
    EXPECT_EQ(doc.blockCount(), 8);  // the last paragraph mark adds no paragraph

    const QString rtf = DocumentToRtf(doc);
    QTextDocument again;
    LoadRtfIntoDocument(again, rtf);
    ExpectFormatted(again);
    EXPECT_EQ(again.blockCount(), 8);
    EXPECT_EQ(DocumentToRtf(again), rtf);
    EXPECT_EQ(DocumentToPlainText(again), DocumentToPlainText(doc));
    // What the project's plain reader makes of our RTF matches the editor's plain text,
    // except for the list markers it spells out.
    QString plain = RtfToPlainText(rtf);
    plain.remove(QStringLiteral("\u00B7\t")).remove(QStringLiteral("1.\t")).remove(QStringLiteral("2.\t"));
    EXPECT_EQ(plain, DocumentToPlainText(doc));
    EXPECT_TRUE(DocumentToPlainText(doc).endsWith(QStringLiteral("See the site now\r\nnext line")));
}

TEST(RtfDocument, PlainTextStaysPlainAndUnicode)
{
    const QString text = QStringLiteral("Grüße 東京 😀\r\n{braces} \\ back\tslash\r\n\r\nlast");
    QTextDocument doc;
    LoadRtfIntoDocument(doc, text);
    EXPECT_TRUE(DocumentIsPlain(doc));
    EXPECT_EQ(DocumentToPlainText(doc), text);
    QTextDocument again;
    LoadRtfIntoDocument(again, DocumentToRtf(doc));
    EXPECT_EQ(DocumentToPlainText(again), text);

    QTextCursor c(&doc);
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    EXPECT_FALSE(DocumentIsPlain(doc));
}

TEST(RtfDocument, PicturesGoOutAndComeBack)
{
    QTextDocument doc;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), image);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a"));
    QTextImageFormat f;
    f.setName(QStringLiteral("p"));
    c.insertImage(f);
    c.insertText(QStringLiteral("b"));
    EXPECT_FALSE(DocumentIsPlain(doc));
    EXPECT_EQ(DocumentToPlainText(doc), QStringLiteral("ab"));

    QTextDocument again;
    LoadRtfIntoDocument(again, DocumentToRtf(doc));
    EXPECT_EQ(DocumentToPlainText(again), QStringLiteral("ab"));
    const QTextCharFormat pic = FormatOf(again, QString(QChar::ObjectReplacementCharacter));
    ASSERT_TRUE(pic.isImageFormat());
    const QImage back =
        again.resource(QTextDocument::ImageResource, QUrl(pic.toImageFormat().name())).value<QImage>();
    EXPECT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixel(1, 1), image.pixel(1, 1));
}

TEST(RtfDocument, DamagedRtfGivesWhatCanBeRead)
{
    const QString deep = QStringLiteral("{\\rtf1 ") + QString(10000, u'{') + QStringLiteral("deep")
                         + QString(10000, u'}') + QStringLiteral(" end}");
    struct Case {
        const char* Name;
        QString Rtf;
        QString Plain;
    } cases[] = {
        {"unclosed groups", QStringLiteral("{\\rtf1 {\\b open {\\i more"), QStringLiteral("open more")},
        {"extra closing braces", QStringLiteral("{\\rtf1 a}}} b}"), QStringLiteral("a b")},
        {"huge binary length", QStringLiteral("{\\rtf1 x{\\bin2147483647 abc} y}"), QStringLiteral("x")},
        {"10,000 nested groups", deep, QStringLiteral("deep end")},
        {"broken picture", QStringLiteral("{\\rtf1 a{\\pict\\pngblip zz99}b}"), QStringLiteral("ab")},
        {"field without result", QStringLiteral("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK}} t}"), QStringLiteral(" t")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument doc;
        LoadRtfIntoDocument(doc, c.Rtf);
        EXPECT_EQ(DocumentToPlainText(doc), c.Plain);
    }
}

TEST(RtfDocument, MegabytePhraseLoads)
{
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("line %1 with some words\r\n").arg(i);
    QTextDocument doc;
    LoadRtfIntoDocument(doc, PlainTextToRtf(text));
    EXPECT_EQ(DocumentToPlainText(doc), text);
}

}  // namespace
