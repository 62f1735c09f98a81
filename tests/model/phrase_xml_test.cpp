// The phrase XML document: the exact elements of an item, a whole tree written, read
// and written again byte for byte, documents of the older formats (entities, compressed
// texts, inheritance flags), sorting, and bad input.

#include "ModelTestSupport.h"

#include "core/Folders.h"
#include "core/VekXMLParser.h"
#include "model/ItemText.h"
#include "model/PhraseXmlDoc.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace {

QString Tag(const char* Name, const QString& Value, bool Encode = true)
{
    return GenXMLTag(QString::fromLatin1(Name), Value, true, true, Encode);
}

// Reads a document into a phrase file as its loader does.
void Load(TTestLibrary& Lib, const QString& Doc, int Version = CurrentFileVersion)
{
    Lib.Main.BeginUpdate();
    Lib.File->SetLoading(true);
    Lib.File->ForceFileVersion(Version);
    try {
        ReadPhraseDocument(Lib.File, Doc);
    } catch (...) {
        Lib.File->SetLoading(false);
        Lib.Main.EndUpdate();
        throw;
    }
    Lib.File->SetLoading(false);
    Lib.Main.EndUpdate();
}

QString Document(const QString& Body, const QString& FileNode = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n") + FileNode + Body +
           QStringLiteral("</phrases>\r\n");
}

TEST(PhraseXml, ExactElementsOfASmallPhrase)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("Greeting"));
    p->SetDataStream(QStringLiteral("Hello"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    p->SetAutotext(QStringLiteral("hw"));
    p->ID();  // numbering is a change: number first, then fix the dates
    p->SetCreateDate(45000.5);
    p->SetModDate(45001.25);
    const QString expected = QStringLiteral("<phrase>") + Tag("autotext", "hw") + Tag("timingtype", "0", false) +
                             Tag("id", "2", false) + Tag("createdate", "45000,5", false) +
                             Tag("modified", "45001,25", false) + Tag("description", "Greeting") +
                             Tag("text", "Hello") + Tag("viewmode", "0", false) + QStringLiteral("</phrase>\r\n");
    EXPECT_EQ(p->GenXMLNode(true), expected);
    EXPECT_TRUE(expected.contains(QLatin1String("<autotext>aHc=</autotext>\r\n")));
    EXPECT_TRUE(expected.contains(QLatin1String("<text>SGVsbG8=</text>\r\n")));
    // The same element read back gives the same phrase.
    TTestLibrary other;
    Load(other, Document(expected));
    auto q = dynamic_cast<TVekPhrase*>(other.File->FirstChild());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetPlainText(false), QStringLiteral("Hello"));
    EXPECT_EQ(q->Autotext(), QStringLiteral("hw"));
    EXPECT_EQ(q->ViewModeField(), 0);
    EXPECT_EQ(q->RawID(), 2);
    EXPECT_EQ(q->CreateDate(), 45000.5);
    EXPECT_EQ(q->ModDate(), 45001.25);
    EXPECT_EQ(q->GenXMLNode(true), expected);
    EXPECT_EQ(other.Main.Find(QStringLiteral("HW")), q);  // registered when its element closed
}

// A phrase reads each of its elements alike whether the element's name comes from the
// document reader or is a string of its own, and an element whose name differs by the
// case of a letter is none of its fields.
TEST(PhraseXml, FieldsAreReadByTheirExactNameFromAnySource)
{
    const QString dates = Tag("id", "7", false) + Tag("createdate", "45000,5", false) + Tag("modified", "45001,25", false);
    const QString fields =
        Tag("autotext", "ab") + Tag("shortcut", "120", false) + Tag("case", "True", false) +
        Tag("remchar", "True", false) + Tag("autopaste", "False", false) + Tag("replace", "False", false) +
        Tag("amodeleft", "10", false) + Tag("amoderight", "3", false) + Tag("leftchars", "#9x") +
        Tag("rightchars", "y") + Tag("allowedapps", "a.exe") + Tag("declineapps", "b.exe") +
        Tag("appen", "False", false) + Tag("timingtype", "1", false) + Tag("timingen", "True", false) +
        Tag("timing", "750", false) + Tag("description", "Greeting") + Tag("color", "255", false) +
        Tag("text", "Hello") + Tag("html", "<b>x</b>") + Tag("viewmode", "2", false);
    const auto phraseOf = [](TTestLibrary& Lib) { return dynamic_cast<TVekPhrase*>(Lib.File->FirstChild()); };

    TTestLibrary fromDocument;
    Load(fromDocument, Document(QStringLiteral("<phrase>") + dates + fields + QStringLiteral("</phrase>\r\n")));
    TVekPhrase* p = phraseOf(fromDocument);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Autotext(), QStringLiteral("ab"));
    EXPECT_EQ(p->Description(), QStringLiteral("Greeting"));
    EXPECT_EQ(p->GetPlainText(false), QStringLiteral("Hello"));
    EXPECT_TRUE(p->CaseSensitive());
    EXPECT_EQ(p->Color(), 255u);
    EXPECT_EQ(p->TimingIntervalField(), 750);
    const QString written = p->GenXMLNode(true);

    // The same elements handed over with names that are strings of their own.
    TTestLibrary byHand;
    TVekPhrase* q = byHand.Phrase(byHand.File, QString());
    byHand.File->SetLoading(true);
    ParseXMLText(dates + fields, nullptr, [&](const QString& n, const QString& t) {
        const QString own(n.constData(), n.size());
        ASSERT_NE(own.constData(), n.constData());
        q->OnDataTag(own, t);
    });
    q->OnDataTag(QStringLiteral("phrase"), QString());
    byHand.File->SetLoading(false);
    EXPECT_EQ(q->GenXMLNode(true), written);

    // Every field name with its first letter in capitals: nothing is read but the dates.
    QString capitals = fields;
    for (qsizetype at = capitals.indexOf(u'<'); at >= 0; at = capitals.indexOf(u'<', at + 1)) {
        const qsizetype letter = capitals[at + 1] == u'/' ? at + 2 : at + 1;
        capitals[letter] = capitals[letter].toUpper();
    }
    TTestLibrary misspelt, plain;
    Load(misspelt, Document(QStringLiteral("<phrase>") + dates + capitals + QStringLiteral("</phrase>\r\n")));
    Load(plain, Document(QStringLiteral("<phrase>") + dates + QStringLiteral("</phrase>\r\n")));
    ASSERT_NE(phraseOf(misspelt), nullptr);
    ASSERT_NE(phraseOf(plain), nullptr);
    EXPECT_EQ(phraseOf(misspelt)->GenXMLNode(true), phraseOf(plain)->GenXMLNode(true));
    EXPECT_TRUE(phraseOf(misspelt)->Autotext().isEmpty());
}

TEST(PhraseXml, DefaultsAreLeftOutAndOtherValuesWritten)
{
    TTestLibrary lib;
    TVekPhrase* rich = lib.Phrase(lib.File, QStringLiteral("r"));
    rich->SetDataStream(QStringLiteral("x"), QStringLiteral("{\\rtf1 x}"), QString(), nullptr, nullptr, QString(),
                        QString(), QString());
    EXPECT_FALSE(rich->GenXMLNode(true).contains(QLatin1String("<viewmode>")));
    rich->SetReplaceAutotext(false);
    rich->SetLeftAutoCharsMode(10);
    rich->SetLeftChars(QStringLiteral("\tx"));
    const QString xml = rich->GenXMLNode(true);
    EXPECT_TRUE(xml.contains(Tag("replace", "False", false)));
    EXPECT_TRUE(xml.contains(Tag("amodeleft", "10", false)));
    EXPECT_TRUE(xml.contains(Tag("leftchars", "#9x")));
    EXPECT_FALSE(xml.contains(QLatin1String("<color>")));
    TTestLibrary other;
    Load(other, Document(xml));
    auto q = static_cast<TVekPhrase*>(other.File->FirstChild());
    EXPECT_FALSE(q->ReplaceAutotext());
    EXPECT_EQ(q->LeftChars(), QStringLiteral("\tx"));
    EXPECT_EQ(q->ViewModeField(), 1);  // no element: stays RTF
}

TEST(PhraseXml, FolderElements)
{
    TTestLibrary lib;
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("F"));
    const QString id = QString::number(f->ID());
    f->SetCreateDate(1.5);
    f->SetModDate(2.5);
    const QString plain = QStringLiteral("<folder>") + Tag("ce", "True", false) + Tag("timingtype", "0", false) +
                          Tag("id", id, false) + Tag("createdate", "1,5", false) + Tag("modified", "2,5", false) +
                          Tag("description", "F") + QStringLiteral("</folder>\r\n");
    EXPECT_EQ(f->GenXMLNode(true), plain);
    ASSERT_EQ(f->SetPermissions(QStringLiteral("anna"), QString(), QString(), "", "", "", "", "", "bob,anna"), ruOK);
    const QString restricted = f->GenXMLNode(true);
    EXPECT_TRUE(restricted.startsWith(QStringLiteral("<folder>") + Tag("ce", "True", false) +
                                      QStringLiteral("<permissions>\r\n") + Tag("owner", "anna") +
                                      Tag("writeusers", "bob,anna") + QStringLiteral("</permissions>\r\n") +
                                      Tag("timingtype", "0", false)));
    EXPECT_FALSE(f->GenXMLNode(false).contains(QLatin1String("<permissions>")));
}

// A tree that uses every item kind and most fields.
void BuildRichTree(TTestLibrary& Lib)
{
    TCustomVekFile* file = Lib.File;
    file->SetInfo(QStringLiteral("team library"));
    TCustomVekFolder* mail = Lib.Folder(file, QStringLiteral("Mail & more"));
    mail->SetLeftTextAdd(QStringLiteral("Dear "));
    mail->SetRightTextAdd(QStringLiteral("\r\nRegards"));
    mail->SetForceNoDelete(true);
    mail->SetHideInsertMenu(true);
    mail->SetShowInPopup(false);
    mail->SetOptimize(true);
    mail->SetColor(0x00336699);
    mail->SetPermissions(QStringLiteral("anna"), QString(), QString(), "staff", "", "corp", "", "anna,bob", "anna");
    TVekPhrase* p = Lib.Phrase(mail, QStringLiteral("Signature"), QStringLiteral("sig|;sig"));
    p->SetDataStream(QStringLiteral("Anna \u00c5berg\r\n\u2014 ") + QString(120, u'x'),
                     QStringLiteral("{\\rtf1\\ansi Anna}"), QStringLiteral("<p>Anna [VEK_IMAGE/0]</p>"), nullptr,
                     nullptr, QString(), QString(), QString());
    p->OnDataTag(QStringLiteral("htmlimages"), Base64EncodeBytes("0123ABCD.png|FEDC.gif"));
    p->SetHotkey(0x0C53);
    p->SetCaseSensitive(true);
    p->SetRemoveExecChar(true);
    p->SetAutoPaste(false);
    p->SetTimingType(1);
    p->SetTimingEnabled(true);
    p->SetAllowedApps(QStringLiteral("thunderbird \"*write*\"|kmail"));
    p->SetDeclinedApps(QStringLiteral("\"*secret*\""));
    p->SetAppsEnabled(false);
    TVekPhrase* re = Lib.Phrase(mail, QStringLiteral("Order number"));
    re->SetRegEx(QStringLiteral("^ord(\\d+)$"));
    re->SetLeftAutoCharsMode(12);
    re->SetRightAutoCharsMode(10);
    re->SetRightChars(QString(QChar(0)) + QStringLiteral("\r\n\t;"));
    const QByteArray junk("picture bytes");
    re->SetDataStream(QString(), QString(), QString(), &junk, nullptr, QStringLiteral(".jpg"),
                      QStringLiteral("/home/anna/photo.jpg"), QString());
    file->Add(VekDataTypes::Separator, QStringLiteral("-"), QString(), true);
    auto v = static_cast<TVekVariable*>(file->Add(VekDataTypes::Variable, QStringLiteral("Counter"), QString(), true));
    v->SetValue(-7);
    v->SetIncrement(3);
    TCustomVekFolder* deep = Lib.Folder(mail, QStringLiteral("<deep> \"quoted\""));
    deep->SetActive(false);
    deep->SetCanExport(false);
    Lib.Phrase(deep, QStringLiteral("deep phrase"))
        ->SetDataStream(QStringLiteral("<&>"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
}

// Removes the first N "modified" elements: the file node's writing time and the file's
// own modification time, which the phrase-file code keeps.
QString DropFileTimes(QString S, int N)
{
    for (int i = 0; i < N; ++i) {
        const qsizetype a = S.indexOf(QLatin1String("<modified>"));
        S.remove(a, S.indexOf(u'\n', a) - a + 1);
    }
    return S;
}

QString WriteExport(TCustomVekFile* File)
{
    ExportRunning = true;  // leaves out the writing computer and time
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    WritePhraseDocument(File, &b, false);
    ExportRunning = false;
    EXPECT_EQ(bytes.size() % 2, 0);
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

TEST(PhraseXml, WriteReadWriteIsByteIdentical)
{
    TTestLibrary lib;
    BuildRichTree(lib);
    const QString first = WriteExport(lib.File);
    EXPECT_TRUE(first.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<min_ver>0</min_ver>\r\n")));
    EXPECT_TRUE(first.endsWith(QLatin1String("</phrases>\r\n")));

    TTestLibrary copy;
    Load(copy, first);
    const QString second = WriteExport(copy.File);
    EXPECT_EQ(DropFileTimes(first, 1), DropFileTimes(second, 1));
    // Every item below the file, with its own times, comes back byte for byte.
    EXPECT_EQ(first.mid(first.indexOf(QLatin1String("<folder>"))), second.mid(second.indexOf(QLatin1String("<folder>"))));
    EXPECT_EQ(copy.File->TotalCount(), lib.File->TotalCount());
    EXPECT_EQ(copy.File->FolderCount(), lib.File->FolderCount());

    // The document a phrase file normally writes differs only in those times.
    const QString normal = PhraseDocumentText(lib.File);
    EXPECT_TRUE(normal.contains(QLatin1String("<min_ver>2.6.0</min_ver>")));
    EXPECT_TRUE(normal.contains(QLatin1String("<comp>")));
    TTestLibrary third;
    Load(third, normal);
    EXPECT_EQ(DropFileTimes(PhraseDocumentText(third.File), 2), DropFileTimes(normal, 2));

    // What was read behaves like what was written.
    TCustomVekFolder* mail = static_cast<TCustomVekFolder*>(copy.File->FirstChild());
    EXPECT_EQ(mail->Description(), QStringLiteral("Mail & more"));
    EXPECT_FALSE(mail->ShowInPopupField());
    EXPECT_EQ(mail->Permissions()->ReadDomains(), QStringLiteral("corp"));
    EXPECT_EQ(mail->Permissions()->ReadGroups(), QStringLiteral("staff"));
    auto sig = static_cast<TVekPhrase*>(mail->FirstChild());
    EXPECT_EQ(sig->GetPlainText(true).left(10), QStringLiteral("Dear Anna "));
    EXPECT_EQ(copy.Main.Find(QStringLiteral(";SIG")), sig);
    EXPECT_EQ(sig->HTMLFiles(), (QStringList{"0123ABCD.png", "FEDC.gif"}));
    auto re = static_cast<TVekPhrase*>(sig->NextData());
    EXPECT_EQ(re->RightChars(), QString(QChar(0)) + QStringLiteral("\r\n\t;"));
    EXPECT_EQ(copy.Main.RegExList.Count(), 1);
    EXPECT_EQ(re->ImageFileName(), QStringLiteral("/home/anna/photo.jpg"));
    auto v = static_cast<TVekVariable*>(copy.File->LastChild());
    EXPECT_EQ(v->Value(), -7);
    EXPECT_EQ(v->Increment(), 3);
}

TEST(PhraseXml, DescriptionsAndAbbreviationsOfEveryLengthAndAlphabetComeBack)
{
    // Around the lengths and characters at which an item keeps a text in place or apart.
    const QStringList texts = {
        QStringLiteral("a"),
        QStringLiteral("abcdefghijklmn"),
        QStringLiteral("abcdefghijklmno"),
        QStringLiteral("abcdefghijklmnop"),
        QString(15, QChar(0xE9)),
        QStringLiteral("x") + QChar(0x100),
        QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"),
        QString::fromUtf8("k\xF0\x9F\x98\x80"),
        QString(400, u'w'),
    };
    TTestLibrary lib;
    for (const QString& t : texts)
        lib.Phrase(lib.File, t, t)->SetDataStream(QStringLiteral("text"), QString(), QString(), nullptr, nullptr,
                                                  QString(), QString(), QString());
    const QString doc = PhraseDocumentText(lib.File);

    TTestLibrary copy;
    Load(copy, doc);
    int i = 0;
    for (TCustomVekData* c = copy.File->FirstChild(); c; c = c->NextData(), ++i) {
        ASSERT_LT(i, texts.size());
        const QString& t = texts[i];
        SCOPED_TRACE(t.left(20).toStdString());
        auto p = static_cast<TVekPhrase*>(c);
        EXPECT_EQ(p->Description(), t);
        EXPECT_EQ(p->Autotext(), t);
        EXPECT_EQ(copy.Main.Find(t.toUpper()), p);
    }
    EXPECT_EQ(i, texts.size());
    const QString again = PhraseDocumentText(copy.File);
    EXPECT_EQ(again.mid(again.indexOf(QLatin1String("<phrase>"))), doc.mid(doc.indexOf(QLatin1String("<phrase>"))));
}

// An item's text field takes a stored value as the text decoder does, whatever its bytes:
// short Latin-1 values go into the field, everything else (longer, beyond Latin-1, bytes
// that are no UTF-8) comes out as the full UTF-8 decoder makes it.
TEST(PhraseXml, ItemTextFieldsDecodeStoredValuesAsTextsDo)
{
    struct Row {
        const char* Name;
        QByteArray Bytes;
        bool Inline;
    } rows[] = {
        {"nothing", QByteArray(), true},
        {"ASCII", "sig", true},
        {"fifteen ASCII", "abcdefghijklmno", true},
        {"sixteen ASCII", "abcdefghijklmnop", false},
        {"fifteen Latin-1 letters", QString(15, QChar(0xE9)).toUtf8(), true},
        {"sixteen Latin-1 letters", QString(16, QChar(0xFF)).toUtf8(), false},
        {"U+0080 and U+00BF", QString(QChar(0x80)).toUtf8() + QString(QChar(0xBF)).toUtf8(), true},
        {"beyond Latin-1", QString(QChar(0x100)).toUtf8(), false},
        {"NUL and line ends", QByteArray("a\0\r\nb", 5), true},
        {"lead byte at the end", "ab\xC3", false},
        {"lead byte before ASCII", "\xC3(", false},
        {"overlong form", "\xC0\x80", false},
        {"lone continuation byte", "\x80", false},
        {"byte-order mark (left out by the decoder)", "\xEF\xBB\xBF" "a", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const QString stored = Base64EncodeBytes(r.Bytes);
        const QString want = XmlDecodeText(stored, CurrentFileVersion);
        const TItemText field = XmlDecodeItemText(stored, CurrentFileVersion);
        EXPECT_EQ(field.ToString(), want);
        EXPECT_EQ(field.IsInline(), r.Inline);
    }
    // Documents of version 0 keep entity-escaped values.
    EXPECT_EQ(XmlDecodeItemText(u"a &amp; b", 0).ToString(), QStringLiteral("a & b"));
}

// A phrase's text elements (plain, rich and HTML) give the texts the text decoder gives,
// whatever their bytes; a text of Latin-1 characters is kept one byte per character.
// Paste type and the document written again follow the texts read.
TEST(PhraseXml, PhraseTextsDecodeStoredValuesAsTextsDo)
{
    struct Row {
        const char* Name;
        QByteArray Bytes;
        bool Latin1;
    } rows[] = {
        {"ASCII", "Kind regards, Support", true},
        {"Latin-1 letters", "Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xC2\xA0 \xC3\xBF", true},
        {"ASCII of the key-paste limit", QByteArray(750, 'a'), true},
        {"ASCII beyond the key-paste limit", QByteArray(751, 'a'), true},
        {"Latin-1 beyond the key-paste limit", QString(751, QChar(0xE9)).toUtf8(), true},
        {"beyond Latin-1", "price \xE2\x82\xAC 5", false},
        {"NUL and line ends", QByteArray("a\0\r\nb", 5), true},
        {"lead byte at the end", "ab\xC3", false},
        {"lead byte before ASCII", "\xC3(", false},
        {"overlong form", "\xC0\x80", false},
        {"Latin-1 byte that is no UTF-8", "caf\xE9", false},
        {"byte-order mark (left out by the decoder)", "\xEF\xBB\xBF" "a", true},
    };
    // Each row gives two phrases: one with the bytes as its plain text, one with them as
    // its rich and its HTML text.
    QString body;
    for (const Row& r : rows) {
        const QString value = Base64EncodeBytes(r.Bytes);
        body += QStringLiteral("<phrase>") + Tag("description", QString::fromLatin1(r.Name)) +
                QStringLiteral("<text>") + value + QStringLiteral("</text>\r\n</phrase>\r\n");
        body += QStringLiteral("<phrase>") + Tag("description", QString::fromLatin1(r.Name)) +
                QStringLiteral("<rtf>") + value + QStringLiteral("</rtf>\r\n<html>") + value +
                QStringLiteral("</html>\r\n</phrase>\r\n");
    }
    TTestLibrary lib;
    Load(lib, Document(body));
    auto* p = static_cast<TVekPhrase*>(lib.File->FirstChild());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const QString want = XmlDecodeText(Base64EncodeBytes(r.Bytes), CurrentFileVersion);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPlainText(false), want);
        EXPECT_EQ(p->PlainTextView().IsLatin1(), r.Latin1);
        EXPECT_EQ(p->PasteType(), want.size() > 750 ? 0 : 1);
        p = static_cast<TVekPhrase*>(p->NextData());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->RichTextField(), want);
        EXPECT_EQ(p->HTMLTextField(), want);
        EXPECT_EQ(p->RichTextView().IsLatin1(), r.Latin1);
        EXPECT_EQ(p->HTMLTextView().IsLatin1(), r.Latin1);
        EXPECT_EQ(p->PasteType(), 0);
        p = static_cast<TVekPhrase*>(p->NextData());
    }
    EXPECT_EQ(p, nullptr);

    TTestLibrary again;
    Load(again, PhraseDocumentText(lib.File));
    for (TCustomVekData *a = lib.File->FirstChild(), *b = again.File->FirstChild(); a || b;
         a = a->NextData(), b = b->NextData()) {
        ASSERT_TRUE(a && b);
        auto* pa = static_cast<TVekPhrase*>(a);
        auto* pb = static_cast<TVekPhrase*>(b);
        EXPECT_EQ(pb->GetPlainText(false), pa->GetPlainText(false));
        EXPECT_EQ(pb->RichTextField(), pa->RichTextField());
        EXPECT_EQ(pb->HTMLTextField(), pa->HTMLTextField());
    }
}

// Each element of a phrase's own reaches its field; the item's elements of the same
// lengths and first letters (modified, createdate, timingtype, autotext) stay the item's.
TEST(PhraseXml, EveryElementOfAPhraseReachesItsField)
{
    const QString doc = Document(
        QStringLiteral("<phrase>") + Tag("autotext", "ml") + Tag("timingtype", "1", false) +
        Tag("createdate", "45000,5", false) + Tag("modified", "45001,25", false) + Tag("description", "All") +
        Tag("text", "plain") + Tag("rtf", "{\\rtf1 rich}") + Tag("html", "<p>html</p>") +
        Tag("imgpath", "12_34.png") + Tag("imgformat", ".png") + Tag("imgfile", "/home/anna/p.png") +
        Tag("olepath", "56_78.stg") + Tag("htmlimages", "0123ABCD.png|FEDC.gif") + Tag("viewmode", "3", false) +
        QStringLiteral("</phrase>\r\n"));
    TTestLibrary lib;
    Load(lib, doc);
    auto* p = dynamic_cast<TVekPhrase*>(lib.File->FirstChild());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Autotext(), QStringLiteral("ml"));
    EXPECT_EQ(p->TimingType(), 1);
    EXPECT_EQ(p->CreateDate(), 45000.5);
    EXPECT_EQ(p->ModDate(), 45001.25);
    EXPECT_EQ(p->Description(), QStringLiteral("All"));
    EXPECT_EQ(p->GetPlainText(false), QStringLiteral("plain"));
    EXPECT_EQ(p->RichTextField(), QStringLiteral("{\\rtf1 rich}"));
    EXPECT_EQ(p->HTMLTextField(), QStringLiteral("<p>html</p>"));
    EXPECT_EQ(p->GraphicFile(), QStringLiteral("12_34.png"));
    EXPECT_EQ(p->GraphicExt(), QStringLiteral(".png"));
    EXPECT_EQ(p->ImageFileName(), QStringLiteral("/home/anna/p.png"));
    EXPECT_EQ(p->OLEFile(), QStringLiteral("56_78.stg"));
    EXPECT_EQ(p->HTMLFiles(), (QStringList{"0123ABCD.png", "FEDC.gif"}));
    EXPECT_EQ(p->ViewModeField(), 3);
    EXPECT_EQ(lib.Main.Find(QStringLiteral("ML")), p);  // registered when its element closed
}

TEST(PhraseXml, LegacyEntityCoding)
{
    const QString doc = Document(QStringLiteral(
        "<folder><description>Tom &amp; Jerry</description>\r\n"
        "<info>a&lt;b</info>\r\n"
        "<phrase><autotext>t&amp;j</autotext>\r\n"
        "<description>  cats &lt;3 </description>\r\n"
        "<text>a &quot;b&quot; &apos;c&apos; &gt; &#233;</text>\r\n"
        "</phrase>\r\n"
        "<phrase><description></description>\r\n</phrase>\r\n"
        "</folder>\r\n"));
    TTestLibrary lib;
    Load(lib, doc, 0);
    auto f = static_cast<TCustomVekFolder*>(lib.File->FirstChild());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Description(), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(f->Info(), QStringLiteral("a<b"));
    auto p = static_cast<TVekPhrase*>(f->FirstChild());
    EXPECT_EQ(p->Autotext(), QStringLiteral("t&j"));
    EXPECT_EQ(p->Description(), QStringLiteral("cats <3"));  // through the setter: trimmed
    EXPECT_EQ(p->GetPlainText(false), QStringLiteral("a \"b\" 'c' > \u00e9"));
    auto empty = static_cast<TVekPhrase*>(p->NextData());
    EXPECT_FALSE(empty->Description().isEmpty());  // a default name
    EXPECT_EQ(empty->GetPlainText(false), empty->Description());  // no text: the description is the text
}

QString ZlibBase64(const QByteArray& Bytes)
{
    const QByteArray packed = qCompress(Bytes).mid(4);  // without Qt's length prefix
    return Base64EncodeBytes(packed);
}

TEST(PhraseXml, LegacyCompressedTexts)
{
    const QString utf16 = QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln");
    QByteArray utf16Bytes("\xFF\xFE", 2);
    utf16Bytes.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    const QString doc = Document(
        QStringLiteral("<phrase><compressed>True</compressed>\r\n<description>c</description>\r\n<text>") +
        ZlibBase64(utf16Bytes) + QStringLiteral("</text>\r\n<rtf>") + ZlibBase64("{\\rtf1 caf\xe9}") +
        QStringLiteral("</rtf>\r\n<metafile>") + ZlibBase64(QByteArray("\x01\x00\x09\x00wmf", 7)) +
        QStringLiteral("</metafile>\r\n</phrase>\r\n"
                       "<phrase><compressed>True</compressed>\r\n<text>bm90IHpsaWI=</text>\r\n</phrase>\r\n"));
    TTestLibrary lib;
    Load(lib, doc, 0);
    auto p = static_cast<TVekPhrase*>(lib.File->FirstChild());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPlainText(false), utf16);
    EXPECT_EQ(p->RichTextField(), QStringLiteral("{\\rtf1 caf\u00e9}"));
    EXPECT_EQ(p->GraphicExt(), QStringLiteral(".wmf"));
    EXPECT_EQ(p->GraphicBytes(), QByteArray("\x01\x00\x09\x00wmf", 7));
    // Damaged compressed data leaves the text empty instead of garbage.
    auto damaged = static_cast<TVekPhrase*>(p->NextData());
    EXPECT_FALSE(damaged->GetPlainText(false).contains(QLatin1String("zlib")));
}

TEST(PhraseXml, OldInheritanceIsAppliedBelowVersion8000002)
{
    const QString body = QStringLiteral(
        "<folder><version>%1</version>\r\n<inheritao>True</inheritao>\r\n<inheritapps>1</inheritapps>\r\n"
        "<inheritsubapps>True</inheritsubapps>\r\n"
        "<amodeleft>1</amodeleft>\r\n<amoderight>0</amoderight>\r\n<allowedapps>%2</allowedapps>\r\n"
        "<description>b2xk</description>\r\n"
        "<phrase><description>cA==</description>\r\n</phrase>\r\n"
        "<folder><description>c3Vi</description>\r\n</folder>\r\n"
        "</folder>\r\n");
    const QString apps = Base64EncodeBytes("kate");
    struct Row {
        const char* Version;
        bool Applied;
    } rows[] = {{"8.0.1", true}, {"2.6.0", true}, {"8.0.2", false}, {"9.1.0", false}};
    // The folder with the flags stands in the file, and below a folder without flags
    // (which has nothing to give, but its sub-folders are still looked at).
    for (const bool nested : {false, true}) {
        for (const Row& r : rows) {
            TTestLibrary lib;
            const QString folder = body.arg(QString::fromLatin1(r.Version), apps);
            Load(lib, Document(nested ? QStringLiteral("<folder><phrase></phrase>\r\n") + folder +
                                            QStringLiteral("</folder>\r\n")
                                      : folder));
            auto f = static_cast<TCustomVekFolder*>(lib.File->FirstChild());
            if (nested)
                f = static_cast<TCustomVekFolder*>(f->LastChild());
            auto p = static_cast<TVekPhrase*>(f->FirstChild());
            auto sub = static_cast<TCustomVekFolder*>(f->LastChild());
            EXPECT_EQ(p->LeftAutoCharsMode(), r.Applied ? 1 : 2) << r.Version;
            EXPECT_EQ(p->RightAutoCharsMode(), r.Applied ? 0 : 2) << r.Version;
            EXPECT_EQ(p->AllowedApps(), r.Applied ? QStringLiteral("kate") : QString()) << r.Version;
            // Sub-folders take the trigger options only with "inheritsubs", the applications with "inheritsubapps".
            EXPECT_EQ(sub->LeftAutoCharsMode(), 2) << r.Version;
            EXPECT_EQ(sub->AllowedApps(), r.Applied ? QStringLiteral("kate") : QString()) << r.Version;
        }
    }
}

TEST(PhraseXml, NestedFoldersAndLevels)
{
    TTestLibrary lib;
    Load(lib, Document(QStringLiteral("<folder><folder></folder>\r\n</folder>\r\n")));
    auto f = static_cast<TCustomVekFolder*>(lib.File->FirstChild());
    ASSERT_NE(f, nullptr);
    auto sub = static_cast<TCustomVekFolder*>(f->FirstChild());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(f->Level(), 1);
    EXPECT_EQ(sub->Level(), 2);
}

TEST(PhraseXml, ElementsTransparentIgnoredAndConverted)
{
    const QString doc = Document(QStringLiteral(
        "<folder><description>Zg==</description>\r\n"
        "<clipboard><phrase><description>aW5zaWRl</description>\r\n</phrase>\r\n</clipboard>\r\n"
        "<unknown><deeper>x</deeper></unknown>\r\n"
        "<pastepos>1</pastepos>\r\n"
        "<readfroups>") + Base64EncodeBytes("corp") + QStringLiteral("</readfroups>\r\n"
        "<phrase><amodeleft>13</amodeleft>\r\n<amoderight>x</amoderight>\r\n<shortcut>70000</shortcut>\r\n"
        "<timingtype>5</timingtype>\r\n<color>red</color>\r\n<createdate>soon</createdate>\r\n"
        "<modified>later</modified>\r\n<autopaste>maybe</autopaste>\r\n<case>yes</case>\r\n"
        "<viewmode>9</viewmode>\r\n<id>abc</id>\r\n<description>YmFk</description>\r\n</phrase>\r\n"
        "<variable><value>big</value>\r\n<increment>99999999999</increment>\r\n</variable>\r\n"
        "</folder>\r\n"
        "<folder><pastepos>7</pastepos>\r\n<timingtype>x</timingtype>\r\n</folder>\r\n"));
    TTestLibrary lib;
    Load(lib, doc);
    auto f = static_cast<TCustomVekFolder*>(lib.File->FirstChild());
    EXPECT_EQ(ChildNames(f).first(), QStringLiteral("inside"));  // the list element is transparent here
    EXPECT_EQ(f->LeftAutoCharsMode(), 1);
    EXPECT_EQ(f->RightAutoCharsMode(), 0);
    EXPECT_EQ(f->Permissions()->ReadDomains(), QStringLiteral("corp"));
    EXPECT_TRUE(f->Permissions()->ReadGroups().isEmpty());
    auto bad = static_cast<TVekPhrase*>(f->FirstChild()->NextData());
    EXPECT_EQ(bad->Description(), QStringLiteral("bad"));
    EXPECT_EQ(bad->LeftAutoCharsMode(), 2);
    EXPECT_EQ(bad->RightAutoCharsMode(), 2);
    EXPECT_EQ(bad->Hotkey(), 0);
    EXPECT_EQ(bad->TimingType(), 0);
    EXPECT_EQ(bad->Color(), VekNoColor);
    EXPECT_EQ(bad->ModDate(), bad->CreateDate());
    EXPECT_TRUE(bad->AutoPaste());
    EXPECT_FALSE(bad->CaseSensitive());
    EXPECT_EQ(bad->ViewModeField(), 1);
    auto v = static_cast<TVekVariable*>(f->LastChild());
    EXPECT_EQ(v->Value(), 0);
    EXPECT_EQ(v->Increment(), 1);
    auto second = static_cast<TCustomVekFolder*>(lib.File->LastChild());
    EXPECT_EQ(second->LeftAutoCharsMode(), 2);  // pastepos 7 changes nothing
    EXPECT_EQ(second->RightAutoCharsMode(), 2);
}

// The items of a stored file that hold no dates take the time of their load (the clock is
// read once for the load); the dates an item holds stay; an item made after the load reads
// the clock again.
TEST(PhraseXml, ItemsReadWithoutDatesTakeTheTimeOfTheirLoad)
{
    const QString doc = Document(QStringLiteral("<phrase>") + Tag("description", "undated") +
                                 QStringLiteral("</phrase>\r\n<phrase>") + Tag("createdate", "45000,5", false) +
                                 Tag("modified", "45001,25", false) + Tag("description", "dated") +
                                 QStringLiteral("</phrase>\r\n"));
    TTestLibrary lib;
    const TDateTime before = VekNowUTC();
    lib.File->SetLoading(true);
    lib.File->ReadStoredBytes(doc.toUtf8());
    lib.File->SetLoading(false);
    const TDateTime after = VekNowUTC();
    TCustomVekData* undated = lib.File->FirstChild();
    ASSERT_TRUE(undated && undated->NextData());
    TCustomVekData* dated = undated->NextData();
    EXPECT_EQ(undated->Description(), QStringLiteral("undated"));
    EXPECT_GE(undated->CreateDate(), before);
    EXPECT_LE(undated->CreateDate(), after);
    EXPECT_EQ(undated->ModDate(), undated->CreateDate());
    EXPECT_EQ(dated->CreateDate(), 45000.5);
    EXPECT_EQ(dated->ModDate(), 45001.25);
    // Once the clock has moved on from the load, a new item has a later date.
    while (VekNowUTC() <= after) {
    }
    EXPECT_GT(lib.Phrase(lib.File, QStringLiteral("made later"))->CreateDate(), after);
}

TEST(PhraseXml, MalformedDocumentsRaise)
{
    const QString docs[] = {
        Document(QStringLiteral("<folder><phrase></folder>\r\n")),
        Document(QStringLiteral("<folder><description>eA==</description>\r\n")),
        QStringLiteral("<phrases>\r\n<phrase><text>abc"),
    };
    for (const QString& d : docs) {
        TTestLibrary lib;
        EXPECT_THROW(Load(lib, d), EVekXMLError);
        EXPECT_FALSE(lib.File->Loading());
        EXPECT_FALSE(lib.Main.Updating());
    }
}

TEST(PhraseXml, SeparatorsDroppedWhileMergingImports)
{
    const QString doc = Document(QStringLiteral("<separator><description>LQ==</description>\r\n</separator>\r\n"
                                                "<phrase><description>cA==</description>\r\n</phrase>\r\n"));
    TTestLibrary lib;
    SharedDataModelSettings().ImportMergeMode = true;
    Load(lib, doc);
    SharedDataModelSettings().ImportMergeMode = false;
    EXPECT_EQ(ChildNames(lib.File), QStringList{"p"});
    TTestLibrary other;
    Load(other, doc);
    EXPECT_EQ(other.File->Count(), 2);
    EXPECT_EQ(other.File->FirstChild()->DataType(), VekDataTypes::Separator);
}

TEST(PhraseXml, PastingInsertsAfterTheInsertionPointAndRenumbers)
{
    TTestLibrary lib;
    TVekPhrase* a = lib.Phrase(lib.File, QStringLiteral("a"));
    lib.Phrase(lib.File, QStringLiteral("z"));
    a->ID();
    const QString copied = QStringLiteral("<phrase><id>2</id>\r\n<description>Yg==</description>\r\n</phrase>\r\n"
                                          "<phrase><id>2</id>\r\n<description>Yw==</description>\r\n</phrase>\r\n");
    lib.File->SetAddMode(amInsert);
    lib.File->SetAddAfter(a);
    BulkInsert = true;
    ParseXMLText(copied, [&](PXMLTag t) { lib.File->OnTag(t); },
                 [&](const QString& n, const QString& t) { lib.File->OnDataTag(n, t); });
    BulkInsert = false;
    lib.File->SetAddMode(amAdd);
    EXPECT_EQ(ChildNames(lib.File), (QStringList{"a", "b", "c", "z"}));
    EXPECT_EQ(ChildPositions(lib.File), (QList<int>{0, 1, 2, 3}));
    // Pasted items ignore their stored numbers.
    EXPECT_EQ(lib.File->FindByID(2), a);
}

TEST(PhraseXml, StreamingLeavesOutFoldersTheUserMayNotChange)
{
    TTestLibrary lib(nullptr, QStringLiteral("carl"));
    TCustomVekFolder* open = lib.Folder(lib.File, QStringLiteral("open"));
    TCustomVekFolder* closed = lib.Folder(lib.File, QStringLiteral("closed"));
    lib.Phrase(closed, QStringLiteral("hidden"));
    lib.Phrase(open, QStringLiteral("shown"));
    closed->Permissions()->SetOwner(QStringLiteral("anna"));
    closed->Permissions()->SetWriteUsers(QStringLiteral("anna"));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    lib.File->ChildrenToStream(&b, true);
    const QString text = QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains(Tag("description", "shown")));
    EXPECT_FALSE(text.contains(Tag("description", "hidden")));
    EXPECT_FALSE(text.contains(Tag("description", "closed")));
    bytes.clear();
    b.seek(0);
    lib.File->ChildrenToStream(&b, false);
    EXPECT_TRUE(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)
                    .contains(Tag("description", "hidden")));
}

TEST(PhraseXml, FileReferencesInsideAnSqlServerFileAreSkipped)
{
    TTestLibrary lib;
    TFakeSQLStore store;
    lib.File->fFileType = VekFileTypes::SQLServer;
    lib.File->SQL = &store;
    TCustomVekFolder* f = static_cast<TCustomVekFolder*>(lib.File->Add(VekDataTypes::Folder, QStringLiteral("f"), QString(), false));
    lib.File->SetLoading(true);
    ParseXMLText(QStringLiteral("<file><description>cmVm</description>\r\n<location>x</location>\r\n</file>\r\n"
                                "<phrase><description>cA==</description>\r\n</phrase>\r\n"),
                 [&](PXMLTag t) { f->OnTag(t); }, [&](const QString& n, const QString& t) { f->OnDataTag(n, t); });
    lib.File->SetLoading(false);
    EXPECT_EQ(ChildNames(f), QStringList{"p"});
    // On an SQL server a change leaves the modification time to the server; failing
    // statements are logged and nothing pretends they were written.
    auto p = static_cast<TVekPhrase*>(f->FirstChild());
    const TDateTime before = p->ModDate();
    p->DoModified();
    EXPECT_EQ(p->ModDate(), before);
    EXPECT_TRUE(p->DataModified);
    EXPECT_FALSE(p->Delete(false));  // the row could not be deleted: False
    lib.File->SQL = nullptr;
    lib.File->fFileType = VekFileTypes::Local;
}

struct SortCase {
    const char* Name;
    TVekSortDirection Direction;
    TVekSortField Field;
    TVekSortMode Mode;
    QStringList Expected;
};

TEST(PhraseXml, SortTables)
{
    const SortCase cases[] = {
        {"by description, ascending", 0, 0, 0, {"A", "C", "a", "b"}},
        {"by description, descending", 1, 0, 0, {"b", "a", "C", "A"}},
        {"by autotext", 0, 1, 0, {"A", "C", "b", "a"}},
        {"by text", 0, 2, 0, {"A", "C", "b", "a"}},
        {"by length", 0, 0, 1, {"A", "C", "a", "b"}},
    };
    for (const SortCase& c : cases) {
        TTestLibrary lib;
        TVekPhrase* b = lib.Phrase(lib.File, QStringLiteral("b"), QStringLiteral("2"));
        lib.Folder(lib.File, QStringLiteral("A"));
        TVekPhrase* a = lib.Phrase(lib.File, QStringLiteral("a"), QStringLiteral("3"));
        lib.Folder(lib.File, QStringLiteral("C"));
        b->SetDataStream(QStringLiteral("apple"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        a->SetDataStream(QStringLiteral("pear"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        lib.File->Sort(c.Direction, false, c.Field, c.Mode);
        QStringList got = ChildNames(lib.File);
        // Children with equal keys may come in either order: compare them as sets.
        auto folders = got.mid(c.Direction == 0 ? 0 : 2, 2), items = got.mid(c.Direction == 0 ? 2 : 0, 2);
        folders.sort();
        EXPECT_EQ(folders, (QStringList{"A", "C"})) << c.Name;  // folders first (last when descending)
        if (c.Field != 0 || c.Mode == 0) {
            EXPECT_EQ(items, c.Expected.mid(c.Direction == 0 ? 2 : 0, 2)) << c.Name;
        }
        EXPECT_EQ(ChildPositions(lib.File), (QList<int>{0, 1, 2, 3})) << c.Name;
        EXPECT_TRUE(ChainIsSound(lib.File));
    }
    // By length: the shorter description first.
    TTestLibrary lib;
    lib.Phrase(lib.File, QStringLiteral("xy"));
    lib.Phrase(lib.File, QStringLiteral("z"));
    lib.File->Sort(0, false, 0, 1);
    EXPECT_EQ(ChildNames(lib.File), (QStringList{"z", "xy"}));
    // Recursion sorts the sub-folders too; an empty folder stays as it is.
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    lib.Phrase(f, QStringLiteral("2"));
    lib.Phrase(f, QStringLiteral("1"));
    TCustomVekFolder* empty = lib.Folder(lib.File, QStringLiteral("e"));
    lib.File->Sort(0, true, 0, 0);
    EXPECT_EQ(ChildNames(f), (QStringList{"1", "2"}));
    empty->Sort(0, true, 0, 0);
    EXPECT_EQ(empty->Count(), 0);
}

}  // namespace
