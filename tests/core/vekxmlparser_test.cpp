#include "core/VekXMLParser.h"
#include "core/XMLNames.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include "QuilletTestPaths.h"
#include "XMLDetachCheck.h"

namespace {

// Records every event of a parse as one line: "tag:<name>" or "data:<name>=<text>".
struct TRecorder {
    QStringList Events;
    TXMLTagEvent Tag() { return [this](PXMLTag t) { Events << QStringLiteral("tag:") + t->Name; }; }
    TXMLDataEvent Data()
    {
        return [this](const QString& n, const QString& t) { Events << QStringLiteral("data:%1=%2").arg(n, t); };
    }
    int Parse(const QString& text) { return ParseXMLText(text, Tag(), Data()); }
};

QString ErrorOf(const QString& text)
{
    TRecorder r;
    try {
        r.Parse(text);
    } catch (const EVekXMLError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

struct TPlainExportGuard {
    explicit TPlainExportGuard(bool on) { XMLPlainExport = on; }
    ~TPlainExportGuard() { XMLPlainExport = false; }
};

}  // namespace

// ------------------------------------------------------------------ writer

struct GenCase {
    const char* Tag;
    QString Value;
    bool Open, Close, Encode, Plain;
    QString Expected;
};

TEST(VekXMLWriter, GenXMLTagLines)
{
    const GenCase cases[] = {
        {"description", "Tom & Jerry", true, true, true, false, "<description>VG9tICYgSmVycnk=</description>\r\n"},
        {"description", "Tom & Jerry", true, true, true, true, "<description>Tom &amp; Jerry</description>\r\n"},
        {"description", "Tom & Jerry", true, true, false, false, "<description>Tom & Jerry</description>\r\n"},
        {"description", QString::fromUtf8("Grüße"), true, true, true, false, "<description>R3LDvMOfZQ==</description>\r\n"},
        {"folder", "", true, false, false, false, "<folder>\r\n"},
        {"folder", "", false, true, false, false, "</folder>\r\n"},
        {"folder", "", true, true, true, false, "<folder></folder>\r\n"},
        {"plain", "abc", true, false, false, false, "<plain>abc"},
        {"x", "<'\">", true, true, true, true, "<x>&lt;&apos;&quot;&gt;</x>\r\n"},
        {"x", "", false, false, true, false, ""},
    };
    for (const GenCase& c : cases) {
        TPlainExportGuard plain(c.Plain);
        EXPECT_EQ(GenXMLTag(QString::fromLatin1(c.Tag), c.Value, c.Open, c.Close, c.Encode), c.Expected)
            << c.Tag << " " << c.Value.toStdString() << " plain=" << c.Plain;
    }
}

TEST(VekXMLWriter, Base64LinesOf76)
{
    // 100 bytes: one line of 76, CR LF, one line of 60 without a line end.
    const QString b100 = Base64EncodeBytes(QByteArray(100, 'a'));
    ASSERT_EQ(b100.size(), 76 + 2 + 60);
    EXPECT_EQ(b100.mid(76, 2), QStringLiteral("\r\n"));
    EXPECT_FALSE(b100.endsWith(QLatin1String("\r\n")));
    // 57 bytes: exactly one full line, which keeps its CR LF.
    const QString b57 = Base64EncodeBytes(QByteArray(57, 'a'));
    EXPECT_EQ(b57.size(), 78);
    EXPECT_TRUE(b57.endsWith(QLatin1String("\r\n")));
    EXPECT_EQ(Base64EncodeBytes(QByteArray()), QString());
    // Every length against a plain encoding cut into lines of 76.
    for (int n = 0; n <= 240; ++n) {
        QByteArray bytes(n, '\0');
        for (int i = 0; i < n; ++i)
            bytes[i] = char(i * 37 + n);
        const QString flat = QString::fromLatin1(bytes.toBase64());
        QString expected;
        for (qsizetype i = 0; i < flat.size(); i += 76) {
            expected += flat.mid(i, 76);
            if (i + 76 <= flat.size())
                expected += QStringLiteral("\r\n");
        }
        ASSERT_EQ(Base64EncodeBytes(bytes), expected) << n;
    }
    // Blocks of any length come out as one continuous stream of lines.
    const QByteArray big(2000, '\x9c');
    const QString b = Base64EncodeBytes(big);
    for (const QString& line : b.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_LE(line.size(), 76);
    EXPECT_EQ(Base64DecodeBytes(b), big);
}

TEST(VekXMLWriter, Base64DecodeSkipsForeignCharacters)
{
    EXPECT_EQ(Base64DecodeUTF8(u"VG9t IC\r\nYgSmVy\tcnk="), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(Base64DecodeUTF8(u""), QString());
    EXPECT_EQ(Base64DecodeUTF8(u"R3LDvMOfZQ=="), QString::fromUtf8("Grüße"));
    // Two values written one after the other decode one after the other.
    EXPECT_EQ(Base64DecodeBytes(u"YQ==YQ=="), QByteArray("aa"));
    const QString text = QString::fromUtf8("Zeile 1\r\nZeile 2 — ünïcødé ✓ ").repeated(9);
    EXPECT_EQ(Base64DecodeUTF8(Base64EncodeBytes(text.toUtf8())), text);
    // Values of every length, with a foreign character (a blank, a line break, a
    // character beyond ASCII) at every position of a group: the same bytes come back.
    for (int n = 0; n < 40; ++n) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            bytes[i] = char((i * 97 + n * 31) & 0xFF);
        const QString clean = QString::fromLatin1(bytes.toBase64());
        ASSERT_EQ(Base64DecodeBytes(clean), bytes) << n;
        for (int at = 0; at <= clean.size(); ++at)
            for (const QString& foreign : {QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral("\u00e9")}) {
                QString noisy = clean;
                noisy.insert(at, foreign);
                ASSERT_EQ(Base64DecodeBytes(noisy), bytes) << n << " at " << at;
            }
    }
}

// Values long enough to be decoded many characters at a time, as the writer wraps them
// and unwrapped with one foreign character anywhere: characters whose low byte is an
// alphabet character (U+0141 ends in "A", U+012B in "+", U+FF2F in "/") are foreign like
// any other, and so are control characters.
TEST(VekXMLWriter, Base64DecodeOfLongValues)
{
    QByteArray every(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        every[i] = char(i);
    EXPECT_EQ(Base64DecodeBytes(Base64EncodeBytes(every)), every);
    EXPECT_EQ(Base64DecodeBytes(QString::fromLatin1(every.toBase64())), every);
    const QString foreigners[] = {QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral("\u00e9"),
                                  QStringLiteral("\u0141"), QStringLiteral("\u012b"), QStringLiteral("\uff2f"),
                                  QString(QChar(0)), QStringLiteral("\x7f")};
    for (const int n : {12, 13, 14, 24, 47, 48, 57, 58, 100, 171}) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            bytes[i] = char((i * 151 + n * 17) & 0xFF);
        EXPECT_EQ(Base64DecodeBytes(Base64EncodeBytes(bytes)), bytes) << n;
        const QString clean = QString::fromLatin1(bytes.toBase64());
        for (int at = 0; at <= clean.size(); ++at)
            for (const QString& foreign : foreigners) {
                QString noisy = clean;
                noisy.insert(at, foreign);
                ASSERT_EQ(Base64DecodeBytes(noisy), bytes) << n << " at " << at << " before " << foreign.toStdString();
            }
    }
}

TEST(VekXMLWriter, EscapeAndUnescape)
{
    EXPECT_EQ(XMLEscapeText(u"a&b<c>d\"e'f"), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&apos;f"));
    const struct {
        const char16_t* In;
        const char16_t* Out;
    } cases[] = {
        {u"a&amp;b&lt;c&gt;d&quot;e&apos;f", u"a&b<c>d\"e'f"},
        {u"no entities", u"no entities"},
        {u"&nbsp;kept&amp;", u"&nbsp;kept&"},        // unknown entity kept verbatim
        {u"R&D and more &amp; more", u"R&D and more & more"},
        {u"&#65;&#x42;&#X43;", u"ABC"},
        {u"&#x263A;", u"\u263A"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#0;&#xD800;&#xFFFFFFF;&#-5;&#;", u"&#0;&#xD800;&#xFFFFFFF;&#-5;&#;"},
        {u"tail &", u"tail &"},
        {u"&amp;amp;", u"&amp;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMLUnescapeText(c.In), QString::fromUtf16(c.Out)) << QString::fromUtf16(c.In).toStdString();
    const QString all = QStringLiteral("<&>\"' & &amp;");
    EXPECT_EQ(XMLUnescapeText(XMLEscapeText(all)), all);
}

// ------------------------------------------------------------------ reader

TEST(VekXMLReader, EventOrderOfDeclarationDocument)
{
    TRecorder r;
    EXPECT_EQ(r.Parse(QStringLiteral("<?xml version=\"1.0\"?>\r\n<a>\r\n<b>x</b>\r\n</a>")), 0);
    EXPECT_EQ(r.Events, (QStringList{"tag:xml", "tag:a", "tag:b", "data:b=x", "data:a=\r\n"}));
}

TEST(VekXMLReader, ElementTextIsExactAndLinesJoinWithCRLF)
{
    struct {
        const char* Doc;
        QStringList Events;
    } cases[] = {
        {"<t>  spaced  </t>", {"tag:t", "data:t=  spaced  "}},
        {"<t>line1\nline2\rline3\r\nline4</t>", {"tag:t", "data:t=line1\r\nline2\r\nline3\r\nline4"}},
        {"<t>before<u>in</u>after</t>", {"tag:t", "tag:u", "data:u=in", "data:t=after"}},
        {"<t></t>", {"tag:t", "data:t="}},
        {"<t>a > b</t>", {"tag:t", "data:t=a > b"}},
        {"<e/>", {"tag:e", "data:e="}},
        // An element of the same depth as one with text before it has only its own text.
        {"<t><u>text</u><u/><u></u></t>", {"tag:t", "tag:u", "data:u=text", "tag:u", "data:u=", "tag:u", "data:u=", "data:t="}},
        {"<!DOCTYPE note><e>1</e>", {"tag:!DOCTYP", "data:!DOCTYP=", "tag:e", "data:e=1"}},
        {"<t attr=\"1\">v</t>", {"tag:t", "data:t=v"}},
        // A tag broken over two lines is text, not a tag.
        {"<t>a <b\nc> d</t>", {"tag:t", "data:t=a <b\r\nc> d"}},
    };
    for (const auto& c : cases) {
        TRecorder r;
        r.Parse(QString::fromUtf8(c.Doc));
        EXPECT_EQ(r.Events, c.Events) << c.Doc;
    }
}

TEST(VekXMLReader, PhrasesShortcutAttributeIsIgnored)
{
    TRecorder r;
    r.Parse(QStringLiteral("<?xml version=\"1.0\"?>\r\n<phrases shortcut=\"Ctrl+Alt+P\">\r\n<v>1</v>\r\n</phrases>\r\n"));
    EXPECT_EQ(r.Events, (QStringList{"tag:xml", "tag:phrases", "tag:v", "data:v=1", "data:phrases=\r\n"}));
}

TEST(VekXMLReader, MalformedDocumentsRaiseTheReadersMessages)
{
    const struct {
        const char* Doc;
        const char* Message;
    } cases[] = {
        {"<a>\r\n<b>\r\n</a>",
         "XML Parsing Error: mismatched tag.\rExpected: </b>\rFound: </a>\rLine: 3\rColumn: 3"},
        {"<a><b>text</a>", "XML Parsing Error: mismatched tag.\rExpected: </b>\rFound: </a>\rLine: 1\rColumn: 5"},
        {"<A>x</a>", "XML Parsing Error: mismatched tag.\rExpected: </A>\rFound: </a>\rLine: 1\rColumn: 2"},
        {"<a><b></b>", "XML Parsing Error: no element found.\rExpected: </a>\rLine: 2\rColumn: 3"},
        // A blank before the slash makes an opening tag that needs its closing tag.
        {"<r><e /></r>", "XML Parsing Error: mismatched tag.\rExpected: </e>\rFound: </r>\rLine: 1\rColumn: 1"},
        {"<e />", "XML Parsing Error: no element found.\rExpected: </e>\rLine: 2\rColumn: 3"},
        // Input that ends inside an element is an error even after a complete
        // empty child element.
        {"<?xml?>\r\n<a>\r\n<b/>", "XML Parsing Error: no element found.\rExpected: </a>\rLine: 4\rColumn: 3"},
        {"<a>\r\n<b>x</b>\r\n<c/>\r\n", "XML Parsing Error: no element found.\rExpected: </a>\rLine: 4\rColumn: 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.Doc)), QString::fromUtf8(c.Message)) << c.Doc;
}

TEST(VekXMLReader, DocumentsThatAreNotErrors)
{
    const char* docs[] = {"", "\r\n\r\n", "just text", "<?xml version=\"1.0\"?>", "<?xml?>\r\n<a>1</a>\r\n"};
    for (const char* d : docs)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(d)), QStringLiteral("<no error>")) << d;
}

TEST(VekXMLReader, TagEventRedirectsTheContentOfItsElement)
{
    QStringList root, item;
    TXMLTagEvent itemTag = [&](PXMLTag t) { item << QStringLiteral("tag:") + t->Name; };
    TXMLDataEvent itemData = [&](const QString& n, const QString& v) { item << n + u'=' + v; };
    TXMLTagEvent rootTag = [&](PXMLTag t) {
        root << QStringLiteral("tag:") + t->Name;
        if (t->Name == u"item") {
            t->TagEvent = itemTag;
            t->DataEvent = itemData;
        }
    };
    TXMLDataEvent rootData = [&](const QString& n, const QString& v) { root << n + u'=' + v; };
    ParseXMLText(u"<doc><item><name>x</name><sub><deep>1</deep></sub></item><other>2</other></doc>", rootTag, rootData);
    EXPECT_EQ(root, (QStringList{"tag:doc", "tag:item", "tag:other", "other=2", "doc="}));
    EXPECT_EQ(item, (QStringList{"tag:name", "name=x", "tag:sub", "tag:deep", "deep=1", "sub=", "item="}));
}

// Which handler sees each event when tag events set one, both, or neither of an
// element's events: its content uses what was set, an element's own siblings and the
// elements after it go back to their parent's handlers, and a tag event reads the
// handler its element will use.
TEST(VekXMLReader, ElementsUseTheirOwnEventsOrTheirParentsUntilTheyClose)
{
    struct Case {
        const char16_t* Doc;
        QStringList Expected;
    };
    const Case cases[] = {
        // Nothing set: every event reaches the root's handlers, at any depth.
        {u"<r><a><b>1</b></a><c>2</c></r>",
         {"root tag:r data", "root tag:a data", "root tag:b data", "root b=1", "root a=", "root tag:c data",
          "root c=2", "root r="}},
        // Both set: the content of "own" (and "own" itself) goes to the item handlers; the
        // sibling after it is the root's again.
        {u"<r><own><x>1</x><y><z>2</z></y></own><x>3</x></r>",
         {"root tag:r data", "root tag:own data", "item tag:x data", "item x=1", "item tag:y data",
          "item tag:z data", "item z=2", "item y=", "item own=", "root tag:x data", "root x=3", "root r="}},
        // Both set to nothing: the content is not reported at all, the element's next
        // sibling is.
        {u"<r><quiet><x>1</x><y>2</y></quiet><x>3</x></r>",
         {"root tag:r data", "root tag:quiet data", "root tag:x data", "root x=3", "root r="}},
        // Only the tag event set: the content's texts still reach the root's data handler,
        // and an element below that finds no data handler of its own uses the root's too.
        {u"<r><tagonly><x>1</x><y><z>2</z></y></tagonly><x>3</x></r>",
         {"root tag:r data", "root tag:tagonly data", "item tag:x data", "root x=1", "item tag:y data",
          "item tag:z data", "root z=2", "root y=", "root tagonly=", "root tag:x data", "root x=3", "root r="}},
        // Only the data event set: the root's tag event still sees the content's tags.
        {u"<r><dataonly><x>1</x></dataonly><x>2</x></r>",
         {"root tag:r data", "root tag:dataonly data", "root tag:x data", "item x=1", "item dataonly=",
          "root tag:x data", "root x=2", "root r="}},
        // A tag event below an element with no data handler sees none; an element handled
        // inside another handled one, and the same names again at the same depth.
        {u"<r><quiet/><tagonly><nodata><x>1</x></nodata></tagonly><own><own><x>2</x></own><x>3</x></own></r>",
         {"root tag:r data", "root tag:quiet data", "root tag:tagonly data", "item tag:nodata data",
          "item tag:x nodata", "root tagonly=", "root tag:own data", "item tag:own data", "item tag:x data", "item x=2", "item own=", "item tag:x data",
          "item x=3", "item own=", "root r="}},
        // Empty elements: set events are used for the element's own data event too.
        {u"<r><own/><quiet/><dataonly/><x/></r>",
         {"root tag:r data", "root tag:own data", "item own=", "root tag:quiet data", "root tag:dataonly data",
          "item dataonly=", "root tag:x data", "root x=", "root r="}},
    };
    for (const Case& c : cases) {
        QStringList seen;
        TXMLDataEvent itemData = [&](const QString& n, const QString& v) { seen << "item " + n + u'=' + v; };
        TXMLTagEvent itemTag;
        itemTag = [&](PXMLTag t) {
            seen << "item tag:" + t->Name + (t->DataEvent ? " data" : " nodata");
            if (t->Name == u"nodata")
                t->DataEvent = nullptr;
            if (t->Name == u"own") {
                t->TagEvent = itemTag;
                t->DataEvent = itemData;
            }
        };
        TXMLTagEvent rootTag = [&](PXMLTag t) {
            seen << "root tag:" + t->Name + (t->DataEvent ? " data" : " nodata");
            if (t->Name == u"own") {
                t->TagEvent = itemTag;
                t->DataEvent = itemData;
            } else if (t->Name == u"quiet") {
                t->TagEvent = nullptr;
                t->DataEvent = nullptr;
            } else if (t->Name == u"tagonly") {
                t->TagEvent = itemTag;
            } else if (t->Name == u"dataonly") {
                t->DataEvent = itemData;
            }
        };
        TXMLDataEvent rootData = [&](const QString& n, const QString& v) { seen << "root " + n + u'=' + v; };
        ParseXMLText(QString::fromUtf16(c.Doc), rootTag, rootData);
        EXPECT_EQ(seen, c.Expected) << QString::fromUtf16(c.Doc).toStdString();
    }
}

// A handler a tag event gave an element (and whatever it holds) is let go when the
// element closes, not kept until another element takes its place.
TEST(VekXMLReader, AnElementsOwnHandlersAreReleasedWhenItCloses)
{
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    QList<long> countAtData;
    TXMLTagEvent rootTag = [&](PXMLTag t) {
        if (t->Name == u"own") {
            auto token = held;
            t->TagEvent = [token](PXMLTag) {};
            t->DataEvent = [token](const QString&, const QString&) {};
        }
    };
    TXMLDataEvent rootData = [&](const QString& n, const QString&) {
        if (n == u"a")
            countAtData << watch.use_count();
    };
    // No element opens between "own" closing and "a" closing.
    ParseXMLText(u"<r><a><own><x>1</x></own></a></r>", rootTag, rootData);
    EXPECT_EQ(countAtData, QList<long>{1});
    held.reset();
    EXPECT_TRUE(watch.expired());
}

// Every element name the program knows reaches handlers as the same string, however
// often it occurs; it is recognised by its address and by its characters alike, and a
// handler may keep it beyond the parse. Other names are recognised as none of them.
TEST(VekXMLReader, KnownElementNamesAreSharedAndRecognised)
{
    QString doc = QStringLiteral("<r>");
    for (int id = 1; id < int(EXMLName::Count); ++id) {
        const QString name = XMLNameString(EXMLName(id));
        doc += QStringLiteral("<%1>a</%1><%1 x=\"1\">b</%1><%1/>").arg(name);
    }
    doc += QStringLiteral("</r>");
    QList<QString> kept;
    QList<const QChar*> addresses;
    ParseXMLText(doc, nullptr, [&](const QString& n, const QString&) {
        kept << n;
        addresses << n.constData();
    });
    ASSERT_EQ(kept.size(), 3 * (int(EXMLName::Count) - 1) + 1);
    for (int id = 1; id < int(EXMLName::Count); ++id) {
        const EXMLName want = EXMLName(id);
        for (int k = 0; k < 3; ++k) {
            const int at = 3 * (id - 1) + k;
            const QString& n = kept[at];
            EXPECT_EQ(n, XMLNameString(want));
            EXPECT_EQ(XMLNameOf(n), want) << n.toStdString();
            EXPECT_EQ(addresses[at], XMLNameString(want).constData()) << n.toStdString();
            // The same characters in a string of their own.
            const QString copy(n.constData(), n.size());
            EXPECT_NE(copy.constData(), n.constData());
            EXPECT_EQ(XMLNameOf(copy), want) << n.toStdString();
            EXPECT_EQ(XMLNameOfText(n), want);
        }
    }
    // Kept names read as their text, also through utf16() (which ends with a NUL).
    const QString last = kept[kept.size() - 2];
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(last.utf16())), last);
    EXPECT_EQ(kept.last(), u"r");
    EXPECT_EQ(XMLNameOf(kept.last()), EXMLName::Other);

    // Near misses: other case, a letter more or less, blanks, names longer than any
    // known one, a name inside a longer known one's characters.
    const QString phrases = XMLNameString(EXMLName::Phrases);
    const struct {
        QString Name;
        EXMLName Expected;
    } names[] = {
        {QStringLiteral("Autotext"), EXMLName::Other},
        {QStringLiteral("autotex"), EXMLName::Other},
        {QStringLiteral("autotexts"), EXMLName::Other},
        {QStringLiteral(" autotext"), EXMLName::Other},
        {QString(), EXMLName::Other},
        {QStringLiteral("lastsentencelastsentencex"), EXMLName::Other},
        {QString::fromUtf8("t\u00e9xt"), EXMLName::Other},
        {QString::fromRawData(phrases.constData(), 6), EXMLName::Phrase},
        {QString::fromRawData(phrases.constData(), 3), EXMLName::Other},
        {QString::fromRawData(phrases.constData() + 1, 6), EXMLName::Other},
        {QStringLiteral("autotext"), EXMLName::Autotext},
    };
    for (const auto& c : names) {
        EXPECT_EQ(XMLNameOf(c.Name), c.Expected) << c.Name.toStdString();
        EXPECT_EQ(XMLNameOfText(c.Name), c.Expected) << c.Name.toStdString();
    }
    EXPECT_TRUE(XMLNameString(EXMLName::Other).isNull());
}

// Names the program does not know are still shared between elements, and kept ones stay
// intact when the reader's name places are taken by other names.
TEST(VekXMLReader, UnknownNamesKeepTheirTextWhenTheirPlaceIsReused)
{
    QString doc = QStringLiteral("<r>");
    QStringList expected;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("n%1").arg(i % 700);
        doc += QStringLiteral("<%1>%2</%1>").arg(name).arg(i);
        expected << name + u'=' + QString::number(i);
    }
    doc += QStringLiteral("</r>");
    expected << QStringLiteral("r=");
    QStringList kept;
    QList<QString> names;
    ParseXMLText(doc, nullptr, [&](const QString& n, const QString& t) {
        names << n;
        kept << n + u'=' + t;
    });
    EXPECT_EQ(kept, expected);
    for (int i = 0; i < names.size() - 1; ++i)
        ASSERT_EQ(names[i], QStringLiteral("n%1").arg(i % 700)) << i;
}

TEST(VekXMLReader, DataHandlerFailuresAreCountedAndParsingGoesOn)
{
    QStringList seen;
    auto data = [&](const QString& n, const QString&) {
        seen << n;
        if (n == u"bad")
            throw std::runtime_error("value out of range");
        if (n == u"odd")
            throw 42;
    };
    const int failures = ParseXMLText(u"<r><bad>1</bad><ok>2</ok><odd/><bad>3</bad></r>", nullptr, data);
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(seen, (QStringList{"bad", "ok", "odd", "bad", "r"}));
}

TEST(VekXMLReader, TagHandlerFailureEndsTheParse)
{
    QStringList seen;
    auto tag = [&](PXMLTag t) {
        if (t->Name == u"stop")
            throw EVekXMLError(QStringLiteral("refused"));
    };
    auto data = [&](const QString& n, const QString&) { seen << n; };
    EXPECT_THROW(ParseXMLText(u"<r><a>1</a><stop>2</stop><b>3</b></r>", tag, data), EVekXMLError);
    EXPECT_EQ(seen, QStringList{"a"});
}

TEST(VekXMLReader, StopFlagUnwindsWithoutErrorAndIsClearedByTheNextParse)
{
    QStringList seen;
    auto data = [&](const QString& n, const QString&) {
        seen << n;
        if (n == u"b")
            XMLParseStop = true;
    };
    EXPECT_NO_THROW(ParseXMLText(u"<r><a/><b/><c/><d>unfinished", nullptr, data));
    EXPECT_EQ(seen, (QStringList{"a", "b"}));
    EXPECT_TRUE(XMLParseStop.load());
    seen.clear();
    ParseXMLText(u"<r><x/></r>", nullptr, [&](const QString& n, const QString&) { seen << n; });
    EXPECT_EQ(seen, (QStringList{"x", "r"}));
}

TEST(VekXMLReader, DeepNestingDoesNotExhaustTheStack)
{
    // As deep as a document may nest: read whole.
    const int allowed = MaxXMLDepth;
    const QString doc = QStringLiteral("<a>").repeated(allowed) + QStringLiteral("</a>").repeated(allowed);
    int count = 0;
    ParseXMLText(doc, nullptr, [&](const QString&, const QString&) { ++count; });
    EXPECT_EQ(count, allowed);
    EXPECT_THROW(ParseXMLText(QStringLiteral("<a>").repeated(allowed), nullptr, nullptr), EVekXMLError);
    // One level more, or two hundred thousand, is refused as too deep before any
    // handler sees the deep part.
    for (const int depth : {allowed + 1, 200000}) {
        const QString deep = QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
        int tags = 0;
        EXPECT_THROW(ParseXMLText(deep, [&](PXMLTag) { ++tags; }, nullptr), EVekXMLNestingError) << depth;
        EXPECT_EQ(tags, allowed);
    }
}

TEST(VekXMLReader, ByteOrderMarksAndCodePages)
{
    const QString doc = QString::fromUtf8("<t>Grüße €</t>");
    auto valueOf = [](const QByteArray& bytes) {
        QString v;
        ParseXMLBytes(bytes, nullptr, [&](const QString&, const QString& t) { v = t; });
        return v;
    };
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : doc) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    const QString expected = QString::fromUtf8("Grüße €");
    EXPECT_EQ(valueOf(le), expected);
    const QByteArray shifted = QByteArray(1, 'x') + le;  // an odd address takes the copying path
    EXPECT_EQ(valueOf(QByteArray::fromRawData(shifted.constData() + 1, le.size())), expected);
    EXPECT_EQ(valueOf(be), expected);
    EXPECT_EQ(valueOf(QByteArray("\xEF\xBB\xBF") + doc.toUtf8()), expected);
    EXPECT_EQ(valueOf(doc.toUtf8()), expected);
    // Older files without a byte-order mark in the Windows code page.
    EXPECT_EQ(valueOf(QByteArray("<t>Gr\xFC\xDF\x65 \x80</t>")), expected);
}

TEST(VekXMLReader, PhraseFileFromDisk)
{
    QFile f(QStringLiteral(QUILLET_TEST_DATA "/core/sample_phrases.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList tags;
    QMap<QString, QString> values;
    const int failures = ParseXMLStream(
        &f, [&](PXMLTag t) { tags << t->Name; },
        [&](const QString& n, const QString& v) {
            if (n == u"description" || n == u"autotext" || n == u"plain")
                values[n] = Base64DecodeUTF8(v);
        });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(tags, (QStringList{"xml", "phrases", "folder", "description", "phrase", "description", "autotext",
                                 "plain", "hidden"}));
    EXPECT_EQ(values["description"], QString::fromUtf8("Grüße & Co"));
    EXPECT_EQ(values["autotext"], QStringLiteral("sg"));
    EXPECT_EQ(values["plain"], QStringLiteral("Dear customer,\r\nthank you for your order. ").repeated(4));

    // The same file cut inside a phrase never loads as a success.
    QFile cut(QStringLiteral(QUILLET_TEST_DATA "/core/truncated_phrases.xml"));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    try {
        ParseXMLStream(&cut, nullptr, nullptr);
        FAIL() << "a truncated document was read as complete";
    } catch (const EVekXMLError& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("XML Parsing Error: no element found.\rExpected: </phrase>")))
            << e.Message().toStdString();
    }
}

TEST(VekXMLReader, WriterOutputReadsBack)
{
    TPlainExportGuard plain(false);
    const QString longText = QString::fromUtf8("Mit freundlichen Grüßen\r\n<Name> & \"Firma\"\r\n").repeated(5);
    QString doc;
    AppendXMLTag(doc, u"phrases", u"", true, false, false);
    AppendXMLTag(doc, u"phrase", u"", true, false, false);
    AppendXMLTag(doc, u"description", u"Tom & Jerry", true, true, true);
    AppendXMLTag(doc, u"plain", longText, true, true, true);
    AppendXMLTag(doc, u"empty", u"", true, true, true);
    AppendXMLTag(doc, u"phrase", u"", false, true, false);
    AppendXMLTag(doc, u"phrases", u"", false, true, false);
    QMap<QString, QString> values;
    QBuffer buffer;
    buffer.setData(QByteArray("\xFF\xFE", 2) +
                   QByteArray(reinterpret_cast<const char*>(doc.utf16()), doc.size() * 2));
    buffer.open(QIODevice::ReadOnly);
    ParseXMLStream(&buffer, nullptr, [&](const QString& n, const QString& v) { values[n] = v; });
    EXPECT_EQ(Base64DecodeUTF8(values["description"]), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(Base64DecodeUTF8(values["plain"]), longText);
    EXPECT_EQ(values["empty"], QString());
}

namespace {
// Parses Bytes whole (Chunk 0) or read in pieces of Chunk bytes.
int ParseInPieces(const QByteArray& Bytes, qint64 Chunk, const TXMLTagEvent& Tag, const TXMLDataEvent& Data)
{
    if (Chunk == 0)
        return ParseXMLBytes(Bytes, Tag, Data);
    qint64 at = 0;
    return ParseXMLChunks(
        [&](char* To, qint64 Max) {
            const qint64 n = std::min({Max, Chunk, qint64(Bytes.size()) - at});
            memcpy(To, Bytes.constData() + at, size_t(n));
            at += n;
            return n;
        },
        Tag, Data);
}

// The events (or the error) of a parse of Bytes read in pieces of Chunk bytes.
QStringList ChunkedEvents(const QByteArray& Bytes, qint64 Chunk)
{
    TRecorder r;
    try {
        ParseInPieces(Bytes, Chunk, r.Tag(), r.Data());
    } catch (const EVekXMLError& e) {
        r.Events << QStringLiteral("error:") + e.Message();
    }
    return r.Events;
}

QStringList WholeEvents(const QByteArray& Bytes)
{
    TRecorder r;
    try {
        ParseXMLBytes(Bytes, r.Tag(), r.Data());
    } catch (const EVekXMLError& e) {
        r.Events << QStringLiteral("error:") + e.Message();
    }
    return r.Events;
}

QByteArray Utf16Bytes(const QString& Text, bool LittleEndian)
{
    QByteArray out(LittleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : Text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(LittleEndian ? lo : hi).append(LittleEndian ? hi : lo);
    }
    return out;
}
}  // namespace

// A tag's name ends at its first blank, for names of every length, with or without
// what follows the blank, where the tag stands far from the end of the text in memory
// and where it stands at that end (a document read in small pieces).
TEST(VekXMLReader, TagNamesOfEveryLengthEndAtTheirFirstBlank)
{
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    for (int length = 1; length <= 22; ++length) {
        const QString name = letters.left(length);
        for (const QString& rest : {QString(), QStringLiteral(" "), QStringLiteral(" a=\"1\""), QStringLiteral("  x y")}) {
            const QString doc = QStringLiteral("<r><%1%2>v</%1><%1/><%1%2>w</%1 >").arg(name, rest) +
                                QStringLiteral("</r>");
            const QStringList expected{"tag:r",         "tag:" + name,         "data:" + name + "=v",
                                       "tag:" + name,   "data:" + name + "=", "tag:" + name,
                                       "data:" + name + "=w", "data:r="};
            const QByteArray bytes = Utf16Bytes(doc, true);
            const std::string label = (name + rest).toStdString();
            EXPECT_EQ(WholeEvents(bytes), expected) << label;
            for (qint64 chunk : {1, 2, 7})
                EXPECT_EQ(ChunkedEvents(bytes, chunk), expected) << label << " in pieces of " << chunk;
        }
        // A blank right after "<" leaves an empty name; one inside a closing tag that
        // names another element is still a mismatch.
        EXPECT_EQ(ErrorOf(QStringLiteral("<r><%1>v</%1x y></r>").arg(name)).toStdString(),
                  QStringLiteral("XML Parsing Error: mismatched tag.\rExpected: </%1>\rFound: </%1x>\rLine: 1\rColumn: 2")
                      .arg(name)
                      .toStdString());
    }
    TRecorder r;
    r.Parse(QStringLiteral("<r>< a>1</></r>"));
    EXPECT_EQ(r.Events, (QStringList{"tag:r", "tag:", "data:=1", "data:r="}));
}

// A document read piece by piece gives the events and errors of the same bytes read
// whole, wherever the pieces break (inside a CR LF, a surrogate pair, a code unit).
TEST(VekXMLReader, StreamedDocumentsReadAsWholeOnes)
{
    const QString docs[] = {
        QStringLiteral("<?xml version=\"1.0\"?>\r\n<a>\r\n<b>x</b>\r\n</a>"),
        QStringLiteral("<t>line1\nline2\rline3\r\nline4\r</t>\r"),
        QString::fromUtf8("<t>Grüße 😀 €</t>\r\n<u>a <b\nc> d</u>"),
        QStringLiteral("<a>\r\n<b>\r\n</a>"),
        QStringLiteral("<?xml?>\r\n<a>\r\n<b/>"),
        QStringLiteral("<a><b></b>"),
        QStringLiteral("just text\r\n"),
        QString(),
    };
    for (const QString& doc : docs) {
        // (A last lone byte of a UTF-16 document is no character and is dropped.)
        const QByteArray encodings[] = {Utf16Bytes(doc, true), Utf16Bytes(doc, false),
                                        QByteArray("\xEF\xBB\xBF") + doc.toUtf8(), doc.toUtf8(),
                                        Utf16Bytes(doc, true) + QByteArray("<")};
        for (const QByteArray& bytes : encodings) {
            const QStringList whole = WholeEvents(bytes);
            for (qint64 chunk : {1, 2, 3, 7, 65536})
                EXPECT_EQ(ChunkedEvents(bytes, chunk), whole) << doc.toStdString() << " chunk " << chunk;
        }
    }
}

// Elements far longer than the reader's pieces, before and after other elements: the
// consumed text leaves the buffer without changing any text or line number.
TEST(VekXMLReader, LongStreamedElementsKeepTheirText)
{
    const QString big = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n").repeated(15000);
    QString doc = QStringLiteral("<?xml version=\"1.0\"?>\r\n<phrases>\r\n");
    for (int i = 0; i < 3; ++i)
        doc += QStringLiteral("<p>\r\n<n>%1</n>\r\n<t>").arg(i) + big + QStringLiteral("</t>\r\n</p>\r\n");
    doc += QStringLiteral("<q>\r\n</phrases>\r\n");
    const QByteArray bytes = Utf16Bytes(doc, true);
    const QStringList whole = WholeEvents(bytes);
    ASSERT_TRUE(whole.last().startsWith(QStringLiteral("error:XML Parsing Error: mismatched tag.")));
    for (qint64 chunk : {4093, 262144})
        EXPECT_EQ(ChunkedEvents(bytes, chunk), whole) << chunk;
}

// Many short elements streamed through the reader's buffer, which drops and moves the
// consumed text again and again: every text a handler kept (the reader's own string,
// not a copy of its characters) is still whole after the parse, whether whole or
// streamed, and the line of a late error is still counted from the document's start.
TEST(VekXMLReader, TextsKeptByHandlersSurviveTheReadersBuffer)
{
    QStringList expected;
    QString doc = QStringLiteral("<?xml version=\"1.0\"?>\r\n<phrases>\r\n");
    constexpr int kElements = 20000;
    for (int i = 0; i < kElements; ++i) {
        // Plain, empty, and with a lone line break (which the reader writes as CR LF).
        const QString text = i % 3 == 0 ? QStringLiteral("text %1 \u20ac").arg(i)
                             : i % 3 == 1 ? QString()
                                          : QStringLiteral("a%1\nb").arg(i);
        doc += QStringLiteral("<v>") + text + QStringLiteral("</v>\r\n");
        expected << QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    doc += QStringLiteral("<w>\r\n");
    const int errorLine = int(doc.count(u'\n')) + 1;
    doc += QStringLiteral("</phrases>\r\n");
    const QByteArray bytes = Utf16Bytes(doc, true);
    for (qint64 chunk : {qint64(0), qint64(4093), qint64(262144)}) {
        SCOPED_TRACE(chunk);
        QStringList kept;
        const TXMLDataEvent keep = [&](const QString& Name, const QString& Text) {
            if (Name == u"v")
                kept << Text;
        };
        QString error;
        try {
            ParseInPieces(bytes, chunk, nullptr, keep);
        } catch (const EVekXMLError& e) {
            error = e.Message();
        }
        EXPECT_EQ(kept, expected);
        EXPECT_TRUE(error.contains(QStringLiteral("Line: %1\r").arg(errorLine))) << error.toStdString();
    }
}

// Runs of text of every length up to a few dozen characters before a tag, a line break
// or a "<" that starts no tag, with each kind of line break: texts, line numbers and
// columns come out the same wherever the run ends, whole or streamed.
TEST(VekXMLReader, TextRunsOfEveryLengthEndWhereTheirTagOrBreakStands)
{
    const QString pattern = QStringLiteral("abc defghij 0123456789 KLMNOPQRSTUVWXYZ äöü € xyz ");
    for (const QString& brk : {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n")}) {
        for (int length = 0; length <= 40; ++length) {
            const QString x = pattern.left(length);
            SCOPED_TRACE(QStringLiteral("length %1, break %2").arg(length).arg(brk == u"\r\n" ? "CR LF" : brk == u"\r" ? "CR" : "LF").toStdString());
            // A "<" without its ">" on the same line is text; a lone break is written as CR LF.
            const QString doc = QStringLiteral("<r>") + brk + QStringLiteral("<t>") + x + brk + QStringLiteral("y > z</t>") +
                                brk + x + QStringLiteral("<u>") + x + QStringLiteral("< ") + x + brk + QStringLiteral("</u>") +
                                brk + QStringLiteral("<w>") + x;
            TRecorder r;
            QString error;
            try {
                r.Parse(doc);
            } catch (const EVekXMLError& e) {
                error = e.Message();
            }
            EXPECT_EQ(r.Events, (QStringList{"tag:r", "tag:t", QStringLiteral("data:t=") + x + QStringLiteral("\r\ny > z"), "tag:u",
                                             QStringLiteral("data:u=") + x + QStringLiteral("< ") + x + QStringLiteral("\r\n"), "tag:w"}));
            // Five breaks and a last line without one; the "<w>" stands after a break,
            // which counts as two characters whatever its kind.
            EXPECT_EQ(error.toStdString(), "XML Parsing Error: no element found.\rExpected: </w>\rLine: 7\rColumn: 3");
            // The column of a wrong closing tag counts every break of the text before it as two.
            const QString mismatched = QStringLiteral("<a>") + x + brk + x + QStringLiteral("</b>");
            EXPECT_EQ(ErrorOf(mismatched).toStdString(),
                      QStringLiteral("XML Parsing Error: mismatched tag.\rExpected: </a>\rFound: </b>\rLine: 2\rColumn: %1")
                          .arg(2 * length + 3)
                          .toStdString());
            const QByteArray bytes = Utf16Bytes(doc + brk, true);
            const QStringList whole = WholeEvents(bytes);
            for (qint64 chunk : {1, 3, 34})
                EXPECT_EQ(ChunkedEvents(bytes, chunk), whole) << chunk;
        }
    }
}

// Documents cut or damaged at every point, with each kind of line break: the error (or
// the events) of a streamed read are those of the whole document, and a document whose
// last line has no break counts that line.
TEST(VekXMLReader, DamagedDocumentsGiveTheSameErrorsWhereverTheyEnd)
{
    const struct {
        const char* Doc;
        const char* Message;
    } cases[] = {
        {"<a>\r<b/>\r", "XML Parsing Error: no element found.\rExpected: </a>\rLine: 3\rColumn: 3"},
        {"<a>\n<b/>", "XML Parsing Error: no element found.\rExpected: </a>\rLine: 3\rColumn: 3"},
        {"<a>\r", "XML Parsing Error: no element found.\rExpected: </a>\rLine: 2\rColumn: 3"},
        {"\n\n<a>x", "XML Parsing Error: no element found.\rExpected: </a>\rLine: 4\rColumn: 7"},
        {"<a>x\ny<b>", "XML Parsing Error: no element found.\rExpected: </b>\rLine: 3\rColumn: 5"},
        {"<a>x\r\ny<b>", "XML Parsing Error: no element found.\rExpected: </b>\rLine: 3\rColumn: 5"},
        {"<a>\r\r<b>x</c>", "XML Parsing Error: mismatched tag.\rExpected: </b>\rFound: </c>\rLine: 3\rColumn: 2"},
        {"<a><b\n></b></a>", "XML Parsing Error: mismatched tag.\rExpected: </a>\rFound: </b>\rLine: 2\rColumn: 6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.Doc)).toStdString(), c.Message) << c.Doc;

    const QString doc = QStringLiteral("<?xml version=\"1.0\"?>\r<phrases>\n<phrase>\r\n<id>7</id>\r<plain>one\ntwo\r\nthree\r"
                                       "</plain>\n</phrase>\r\n</phrases>\r\n");
    for (qsizetype cut = 0; cut <= doc.size(); ++cut) {
        const QByteArray bytes = Utf16Bytes(doc.left(cut), true);
        const QStringList whole = WholeEvents(bytes);
        for (qint64 chunk : {1, 5})
            EXPECT_EQ(ChunkedEvents(bytes, chunk), whole) << cut << " chunk " << chunk;
    }
}

// Elements of more than a million characters, with each kind of line break and
// without any, streamed in pieces and read whole: every text comes out whole, its lone
// breaks written as CR LF.
TEST(VekXMLReader, LongElementsWithEveryKindOfBreak)
{
    for (const QString& brk : {QStringLiteral("\n"), QStringLiteral("\r"), QString()}) {
        // (A "<" is text when no ">" follows it on its line.)
        const QString line = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz %1 ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                 .arg(brk.isEmpty() ? QStringLiteral("no tag") : QStringLiteral("<no tag"));
        const QString big = (line + brk).repeated(15000);
        const QString doc = QStringLiteral("<r>\r\n<t>") + big + QStringLiteral("</t>\r\n<u>after</u>\r\n</r>\r\n");
        QString expected = big;
        expected.replace(u'\r', u'\n').replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        const QByteArray bytes = Utf16Bytes(doc, true);
        for (qint64 chunk : {qint64(0), qint64(65533)}) {
            SCOPED_TRACE(chunk);
            QStringList names;
            QString text;
            const TXMLDataEvent keep = [&](const QString& Name, const QString& Text) {
                names << Name;
                if (Name == u"t")
                    text = Text;
            };
            ParseInPieces(bytes, chunk, nullptr, keep);
            EXPECT_EQ(names, (QStringList{"t", "u", "r"}));
            EXPECT_TRUE(text == expected) << text.size() << " against " << expected.size();
        }
    }
}

namespace {
// A document of Prefix and then Filler again and again up to Total bytes, read in
// pieces; Given counts the bytes handed out.
struct TEndlessDocument {
    QByteArray Prefix, Filler;
    qint64 Total = 0;
    qint64 Given = 0;
    qint64 Read(char* To, qint64 Max)
    {
        qint64 n = 0;
        while (n < Max && Given < Total) {
            const qint64 at = Given < Prefix.size() ? Given : (Given - Prefix.size()) % Filler.size();
            const QByteArray& from = Given < Prefix.size() ? Prefix : Filler;
            const qint64 take = std::min({Max - n, qint64(from.size()) - at, Total - Given});
            memcpy(To + n, from.constData() + at, size_t(take));
            n += take;
            Given += take;
        }
        return n;
    }
};

QByteArray Utf16Bytes(const QString& Text)
{
    return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}
}  // namespace

// A document that cannot be one of the kind read is refused while it streams in: after
// little more than the bound it broke, never read whole.
TEST(VekXMLReader, StreamedDocumentsBeyondTheirLimitsAreRefusedEarly)
{
    TXMLStreamLimits limits;
    limits.Root = QStringLiteral("phrases");
    limits.MaxOuterText = 1000;
    limits.MaxTextRun = 100000;
    limits.MaxValues = 1000;
    const QByteArray le("\xFF\xFE", 2);
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    const qint64 total = qint64(64) * 1024 * 1024;
    const struct {
        const char* What;
        QByteArray Prefix, Filler;
        const char* Error;
    } cases[] = {
        {"zeros without a mark", QByteArray(), QByteArray(4096, '\0'), "no <phrases> element in the first 1000"},
        {"old code page without a mark", QByteArray(), QByteArray(100, '\xE9'), "no <phrases> element in the first"},
        {"another root", le + Utf16Bytes(head + QStringLiteral("<html>\r\n")), Utf16Bytes(QStringLiteral("<p>x</p>\r\n")),
         "the document is no <phrases> document.\rFound: <html>"},
        {"comments before the root", le + Utf16Bytes(head), Utf16Bytes(QStringLiteral("<!-- c -->\r\n")),
         "no <phrases> element in the first"},
        {"one endless value", le + Utf16Bytes(head + QStringLiteral("<phrases>\r\n<phrase>\r\n<plain>")),
         Utf16Bytes(QStringLiteral("QUFB\r\n")), "the text of <plain> is longer than 100000 characters"},
        {"text in the root", le + Utf16Bytes(head + QStringLiteral("<phrases>")), Utf16Bytes(QStringLiteral("A")),
         "the text of <phrases> is longer than"},
        {"a tag without its end", le + Utf16Bytes(head + QStringLiteral("<phrases>\r\n<a")),
         Utf16Bytes(QStringLiteral("a")), "the text of <phrases> is longer than"},
        {"utf-8 value", QByteArray("\xEF\xBB\xBF") + (head + QStringLiteral("<phrases><t>")).toUtf8(),
         QString::fromUtf8("é").toUtf8(), "the text of <t> is longer than"},
        {"text after the root", le + Utf16Bytes(head + QStringLiteral("<phrases>\r\n</phrases>\r\n")),
         Utf16Bytes(QStringLiteral(" ")), "characters of text outside the document's element"},
        {"a second root", le + Utf16Bytes(head + QStringLiteral("<phrases/>\r\n")),
         Utf16Bytes(QStringLiteral("<phrases>\r\n")), "a second element <phrases>"},
        {"endless values", le + Utf16Bytes(head + QStringLiteral("<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n")),
         Utf16Bytes(QStringLiteral("<x>y</x>\r\n")), "<phrases> holds more than 1000 values"},
        {"endless empty elements in a phrase", le + Utf16Bytes(head + QStringLiteral("<phrases>\r\n<phrase>\r\n")),
         Utf16Bytes(QStringLiteral("<x/><y></y>")), "<phrase> holds more than 1000 values"},
        {"endless comments", le + Utf16Bytes(head + QStringLiteral("<phrases>\r\n")),
         Utf16Bytes(QStringLiteral("<!-- c -->\r\n")), "<phrases> holds more than 1000 values"},
        {"endless nesting", le + Utf16Bytes(head + QStringLiteral("<phrases>\r\n")),
         Utf16Bytes(QStringLiteral("<phrase>\r\n")), "nest deeper than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TEndlessDocument doc{c.Prefix, c.Filler, total};
        QString error;
        try {
            ParseXMLChunks([&](char* To, qint64 Max) { return doc.Read(To, Max); }, nullptr, nullptr, &limits);
        } catch (const EVekXMLError& e) {
            error = e.Message();
        }
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << error.toStdString();
        // Read: the bound, the room of a tag, a piece of the reader and the bytes that
        // decide the encoding of a document without a mark.
        EXPECT_LT(doc.Given, qint64(limits.MaxTextRun) * 2 + 16 * 1024 + 256 * 1024 + MarklessWholeBytes)
            << doc.Given;
    }

    // A document within its limits reads as without them: a value of exactly the longest
    // length, comments before the root and a line break after it.
    const QString value = QString(limits.MaxTextRun - 2, u'Q') + QStringLiteral("\r\n");
    QString values;
    for (int i = 0; i < 999; ++i)
        values += QStringLiteral("<v>1</v>");
    const QString good = head + QStringLiteral("<!-- c -->\r\n<phrases>\r\n<t>") + value +
                         QStringLiteral("</t>\r\n<empty/>\r\n<folder>") + values + QStringLiteral("</folder>\r\n</phrases>\r\n");
    for (const QByteArray& bytes : {le + Utf16Bytes(good), good.toUtf8()}) {
        TRecorder r;
        qint64 at = 0;
        ParseXMLChunks(
            [&](char* To, qint64 Max) {
                const qint64 n = std::min(Max, qint64(bytes.size()) - at);
                memcpy(To, bytes.constData() + at, size_t(n));
                at += n;
                return n;
            },
            r.Tag(), r.Data(), &limits);
        QStringList expected{"tag:xml", "tag:!-", "data:!-=", "tag:phrases", "tag:t", "data:t=" + value, "tag:empty",
                             "data:empty=", "tag:folder"};
        for (int i = 0; i < 999; ++i)
            expected << "tag:v" << "data:v=1";
        expected << "data:folder=" << "data:phrases=\r\n";
        EXPECT_EQ(r.Events, expected);
    }
}

// What the writer of a phrase document refuses is what its reader would: the longest
// run of characters between two tags, counted across the pieces written.
TEST(VekXMLWriter, TextRunGuardCountsAcrossPieces)
{
    TXMLTextRunGuard guard(10);
    EXPECT_TRUE(guard.Feed(u"<a>0123"));
    EXPECT_TRUE(guard.Feed(u"456789</a>"));
    EXPECT_EQ(guard.LongestRun(), 10);
    EXPECT_TRUE(guard.Feed(u"<b>"));
    EXPECT_TRUE(guard.Feed(u"01234"));
    EXPECT_FALSE(guard.Feed(u"567890"));
    EXPECT_FALSE(guard.Feed(u"</b>"));
    EXPECT_EQ(guard.LongestRun(), 11);
}

// Elements given away by the reader (to be read on another thread) report, read apart, the
// events a plain read reports; an element whose text another reader could read otherwise
// is read in place; a damaged one fails either way.
TEST(VekXMLReader, ElementsGivenAwayReadAsInPlace)
{
    const QString head = QStringLiteral("<?xml version=\"1.0\"?>\r\n<phrases>\r\n<name>lib</name>\r\n");
    const QString folder = QStringLiteral(
        "<folder>\r\n<description>F</description>\r\n<phrase>\r\n<text>a\nb\rc</text>\r\n</phrase>\r\n"
        "<folder><phrase><text>x &lt; y</text></phrase>\r\n</folder>\r\n<separator/>\r\ntail\r\n</folder>\r\n");
    const QString tail = QStringLiteral("<after>1</after>\r\n</phrases>\r\n");
    const struct {
        const char* Name;
        QString Document;
        int Given;  // -1: the reads fail (a folder read in place gives its own folders away)
    } cases[] = {
        {"folders", head + folder + folder + tail, 2},
        {"a comment in one", head + folder + QString(folder).insert(8, QStringLiteral("<!-- c -->")) + tail, 2},
        // (The reader takes an instruction for an element that never closes.)
        {"an instruction in one", head + QString(folder).insert(8, QStringLiteral("<?pi x?>")) + folder + tail, -1},
        {"its name with a blank", head + QString(folder).insert(8, QStringLiteral("<folder >\r\n</folder>")) + tail, 2},
        {"its name in another tag", head + QString(folder).insert(8, QStringLiteral("<a <folder>\r\n</a>")) + folder + tail, 2},
        {"a longer name", head + QString(folder).insert(8, QStringLiteral("<folders>x</folders>\r\n")) + tail, 1},
        {"a text \"<\" without its \">\"", head + QString(folder).insert(8, QStringLiteral("a < b\r\n</folder\r\n")) + tail, 1},
        {"on the first line", QStringLiteral("<phrases><folder><x>1</x></folder>\r\n</phrases>\r\n"), 0},
        {"an empty one", head + QStringLiteral("<folder/>\r\n") + tail, 0},
        {"a mismatched tag in one", head + QString(folder).insert(8, QStringLiteral("<phrase></folder>\r\n")) + tail, -1},
        {"one left open", head + folder + QStringLiteral("<folder>\r\n<x>1</x>\r\n</phrases>\r\n"), -1},
        {"an end out of place", head + folder + QStringLiteral("</folder>\r\n") + tail, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // (Without a mark, a short document is read whole: nothing is given away.)
        for (const QByteArray& bytes : {Utf16Bytes(c.Document, true), QByteArray("\xEF\xBB\xBF") + c.Document.toUtf8()}) {
            for (qint64 piece : {1, 7, 4096}) {
                SCOPED_TRACE(piece);
                const TXMLDetachCheck check(bytes, QStringLiteral("folder"), piece);
                EXPECT_TRUE(check.Consistent());
                if (c.Given < 0) {
                    EXPECT_TRUE(check.PlainFailed);
                } else {
                    EXPECT_FALSE(check.DetachedFailed);
                    EXPECT_EQ(check.Given, c.Given);
                    EXPECT_EQ(check.Plain, check.Detached);
                }
            }
        }
    }
    // A folder longer than the longest text a document may hold is read in place.
    SetPhraseDocumentMaxTextRun(64);
    const QString longFolder = QStringLiteral("<folder>\r\n<a>x</a>\r\n<b>y</b>\r\n<c>z</c>\r\n<d>0123456789012345678901234567890123456789</d>\r\n</folder>\r\n");
    const TXMLDetachCheck limited(Utf16Bytes(head + longFolder + tail, true), QStringLiteral("folder"), 4096);
    SetPhraseDocumentMaxTextRun(0);
    EXPECT_FALSE(limited.DetachedFailed);
    EXPECT_EQ(limited.Given, 0);
    EXPECT_EQ(limited.Plain, limited.Detached);

    // The values a phrase document's element may hold are counted alike, in a folder
    // given away and in the element that holds the folders given away (an empty folder
    // is a value, one holding an element is not).
    const qsizetype most = PhraseDocumentLimits().MaxValues;
    const QString emptyFolder = QStringLiteral("<folder></folder>\r\n");
    const QString fullFolder = QStringLiteral("<folder><x/></folder>\r\n");
    const struct {
        const char* Name;
        QString Document;
        bool Fails;
    } valueCases[] = {
        {"a folder of the most values", head + QStringLiteral("<folder>\r\n") + QStringLiteral("<x/>").repeated(most) +
                                            QStringLiteral("\r\n</folder>\r\n") + tail, false},
        {"a folder of one more", head + QStringLiteral("<folder>\r\n") + QStringLiteral("<x/>").repeated(most + 1) +
                                     QStringLiteral("\r\n</folder>\r\n") + tail, true},
        // (The document's element holds <name> and <after> beside the folders.)
        {"empty folders to the most", head + emptyFolder.repeated(most - 2) + tail, false},
        {"empty folders beyond it", head + emptyFolder.repeated(most - 1) + tail, true},
        {"folders that are no values", head + fullFolder.repeated(most) + tail, false},
    };
    for (const auto& c : valueCases) {
        SCOPED_TRACE(c.Name);
        const TXMLDetachCheck check(Utf16Bytes(c.Document, true), QStringLiteral("folder"), 4096);
        EXPECT_TRUE(check.Consistent());
        EXPECT_EQ(check.PlainFailed, c.Fails);
        EXPECT_EQ(check.DetachedFailed, c.Fails);
        EXPECT_GT(check.Given, 0);
    }
}
