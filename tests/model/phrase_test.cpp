// Phrases and variables: paste type and view mode from the content, added texts of the
// folders, pictures and OLE documents compared by their bytes, HTML pictures in the
// private temporary folder, hints, addresses found in the text, and counters.

#include "ModelTestSupport.h"
#include "Metafiles.h"

#include "core/Folders.h"
#include "core/VekXMLParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <limits>

namespace {

// Points the program's temporary folder at a fresh directory for one test.
class TempFolderScope {
public:
    TempFolderScope()
    {
        fOld = Folders();
        TFolderSet f = fOld;
        f.TempFolder = fDir.path() + QStringLiteral("/private/");
        SetFolders(f);
    }
    ~TempFolderScope() { SetFolders(fOld); }
    QString Private() const { return fDir.path() + QStringLiteral("/private/"); }
    QString Outside() const { return fDir.path() + u'/'; }

private:
    QTemporaryDir fDir;
    TFolderSet fOld;
};

QByteArray PngBytes(QRgb Color)
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Color);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

TEST(Phrase, PasteTypeAndViewModeFollowTheContent)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    EXPECT_EQ(p->ViewModeField(), 1);
    EXPECT_EQ(p->PasteType(), 0);
    struct Row {
        const char* Name;
        QString Plain, Rich, Html;
        int Mode;
        int Paste;
    } rows[] = {
        {"plain only", QStringLiteral("abc"), QString(), QString(), 0, 1},
        {"750 characters", QString(750, u'x'), QString(), QString(), 0, 1},
        {"751 characters", QString(751, u'x'), QString(), QString(), 0, 0},
        {"rich equal to plain", QStringLiteral("abc"), QStringLiteral("abc"), QString(), 1, 1},
        {"rich text", QStringLiteral("abc"), QStringLiteral("{\\rtf1 abc}"), QString(), 1, 0},
        {"HTML", QStringLiteral("abc"), QStringLiteral("{\\rtf1 abc}"), QStringLiteral("<b>abc</b>"), 3, 0},
    };
    for (const Row& r : rows) {
        p->SetDataStream(r.Plain, r.Rich, r.Html, nullptr, nullptr, QString(), QString(), QString());
        EXPECT_EQ(p->ViewMode(), r.Mode) << r.Name;
        EXPECT_EQ(p->PasteType(), r.Paste) << r.Name;
    }
    // Automatic view mode with HTML and rich text reads as HTML.
    p->SetViewMode(-1);
    EXPECT_EQ(p->ViewMode(), 3);
    EXPECT_TRUE(p->IsRichPhrase());
}

TEST(Phrase, ViewModeTwoDropsTheTextsButKeepsEntryNames)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    const QByteArray png = PngBytes(qRgb(1, 2, 3));
    p->SetDataStream(QStringLiteral("plain"), QStringLiteral("{\\rtf1 x}"), QString(), &png, nullptr,
                     QStringLiteral(".png"), QStringLiteral("/home/a/pic.png"), QString());
    const QString entry = p->GraphicFile();
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_TRUE(entry.endsWith(QLatin1String(".png")));
    p->SetViewMode(2);
    EXPECT_TRUE(p->GetPlainText(false).isEmpty());
    EXPECT_TRUE(p->RichTextField().isEmpty());
    EXPECT_EQ(p->GraphicFile(), entry);
    EXPECT_TRUE(p->Metafile());
    EXPECT_EQ(p->IconIndex(), 73);
    QImage img;
    EXPECT_TRUE(p->GetGraphic(img));
    EXPECT_EQ(img.size(), QSize(4, 3));
    p->SetViewMode(0);
    EXPECT_FALSE(p->Metafile());
    EXPECT_EQ(p->IconIndex(), -1);
}

// Pictures stored as Windows metafiles are drawn by the desktop's converters (libwmf
// for WMF, emf2svg for EMF); bytes that are no metafile give an error that says so.
TEST(Phrase, MetafilePicturesAreDrawn)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    const struct {
        const char* Ext;
        QByteArray Bytes;
        QRgb Middle; // 0: not drawn
    } cases[] = {
        {".wmf", testmeta::Wmf(0x000000FF), qRgb(255, 0, 0)},
        {".WMF", testmeta::Wmf(0x00FF0000), qRgb(0, 0, 255)},
        {".emf", testmeta::Emf(0x0000FF00), qRgb(0, 255, 0)},
        {".emf", QByteArray("no metafile at all"), 0},
        {".wmf", QByteArray("no windows metafile"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ext);
        p->SetDataStream(QString(), QString(), QString(), &c.Bytes, nullptr, QString::fromLatin1(c.Ext), QString(), QString());
        ASSERT_TRUE(p->Metafile());
        QImage image;
        QString error;
        const bool drawn = p->GetGraphic(image, error);
        EXPECT_EQ(drawn, c.Middle != 0) << error.toStdString();
        if (!drawn) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.Ext).mid(1).toUpper() + QStringLiteral(" picture cannot be drawn")))
                << error.toStdString();
            continue;
        }
        EXPECT_GT(image.width(), 50);
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, c.Middle & 0xFFFFFF);
    }
}

TEST(Phrase, APictureOfTheSameSizeIsStillAChange)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    const QByteArray red = PngBytes(qRgb(255, 0, 0));
    QByteArray other = red;
    other[other.size() - 5] = char(other[other.size() - 5] ^ 0x55);  // same size, other bytes
    ASSERT_EQ(red.size(), other.size());
    p->SetDataStream(QString(), QString(), QString(), &red, nullptr, QStringLiteral(".png"), QString(), QString());
    lib.File->SetModified(false);
    p->SetDataStream(QString(), QString(), QString(), &red, nullptr, QStringLiteral(".png"), QString(), QString());
    EXPECT_FALSE(lib.File->Modified());  // really the same
    p->SetDataStream(QString(), QString(), QString(), &other, nullptr, QStringLiteral(".png"), QString(), QString());
    EXPECT_TRUE(lib.File->Modified());
    EXPECT_EQ(p->GraphicBytes(), other);
    // The same for OLE documents, kept byte for byte.
    const QByteArray ole1("\xD0\xCF\x11\xE0 first", 11), ole2("\xD0\xCF\x11\xE0 other", 11);
    p->SetDataStream(QString(), QString(), QString(), nullptr, &ole1, QString(), QString(), QString());
    EXPECT_EQ(p->ViewMode(), 4);
    EXPECT_TRUE(p->OLEFile().endsWith(QLatin1String(".stg")));
    lib.File->SetModified(false);
    p->SetDataStream(QString(), QString(), QString(), nullptr, &ole2, QString(), QString(), QString());
    EXPECT_TRUE(lib.File->Modified());
    EXPECT_EQ(p->OLEBytes(), ole2);
}

TEST(Phrase, UnknownPictureBytesAreKept)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    const QByteArray junk("not a picture at all");
    p->SetDataStream(QString(), QString(), QString(), &junk, nullptr, QStringLiteral(".wmf"), QString(), QString());
    QImage img;
    EXPECT_FALSE(p->GetGraphic(img));
    EXPECT_EQ(p->GraphicBytes(), junk);
    EXPECT_EQ(p->ViewMode(), 2);
    // A picture given as image is written in the format asked for.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    p->SetData(QString(), QString(), QString(), &image, nullptr, QStringLiteral(".bmp"), QString(), QString());
    ASSERT_TRUE(p->GetGraphic(img));
    EXPECT_EQ(img.size(), QSize(2, 2));
    EXPECT_TRUE(p->GraphicBytes().startsWith("BM"));
}

TEST(Phrase, AddedTextsOfTheFolders)
{
    TTestLibrary lib;
    TCustomVekFolder* outer = lib.Folder(lib.File, QStringLiteral("outer"));
    TCustomVekFolder* inner = lib.Folder(outer, QStringLiteral("inner"));
    outer->SetLeftTextAdd(QStringLiteral("A "));
    outer->SetRightTextAdd(QStringLiteral(" C"));
    inner->SetLeftTextAdd(QStringLiteral("B "));
    inner->SetRightTextAdd(QStringLiteral(" D"));
    TVekPhrase* p = lib.Phrase(inner, QStringLiteral("p"));
    p->SetDataStream(QStringLiteral("text"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    EXPECT_EQ(p->GetPlainText(true), QStringLiteral("A B text D C"));
    EXPECT_EQ(p->AsText(), QStringLiteral("A B text D C"));
    EXPECT_EQ(p->GetPlainText(false), QStringLiteral("text"));
    EXPECT_EQ(p->RichText(), QStringLiteral("text"));
}

TEST(Phrase, HtmlPlaceholders)
{
    TempFolderScope temp;
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    lib.File->SetLoading(true);
    p->OnDataTag(QStringLiteral("htmlimages"), Base64EncodeBytes(QByteArray("A1.png|B2.gif|../evil.png|/etc/passwd")));
    lib.File->SetLoading(false);
    EXPECT_EQ(p->HTMLFiles(), (QStringList{"A1.png", "B2.gif"}));  // hostile names refused
    struct Row {
        const char* Name;
        QString Html;
        QString Expected;
    } rows[] = {
        {"numbered", QStringLiteral("<img src=\"[VEK_IMAGE/1]\">"), QStringLiteral("<img src=\"") + temp.Private() + QStringLiteral("B2.gif\">")},
        {"number beyond the list is a name", QStringLiteral("[vek_image/7]"), temp.Private() + QStringLiteral("7")},
        {"named", QStringLiteral("x[VEK_IMAGE/C3.png]y"), QStringLiteral("x") + temp.Private() + QStringLiteral("C3.pngy")},
        {"empty placeholder removed", QStringLiteral("a[VEK_IMAGE/]b"), QStringLiteral("ab")},
        {"unterminated stays", QStringLiteral("a[VEK_IMAGE/0]b[VEK_IMAGE/"),
         QStringLiteral("a") + temp.Private() + QStringLiteral("A1.pngb[VEK_IMAGE/")},
        {"hostile name removed", QStringLiteral("a[VEK_IMAGE/../../x]b"), QStringLiteral("ab")},
    };
    for (const Row& r : rows) {
        lib.File->SetLoading(true);
        p->OnDataTag(QStringLiteral("html"), Base64EncodeBytes(r.Html.toUtf8()));
        lib.File->SetLoading(false);
        EXPECT_EQ(p->HTMLText(), r.Expected) << r.Name;
    }
}

TEST(Phrase, HtmlPicturesAreCopiedIntoThePrivateFolder)
{
    TempFolderScope temp;
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    const QString pic = temp.Outside() + QStringLiteral("photo.png");
    {
        QFile f(pic);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PngBytes(qRgb(9, 9, 9)));
    }
    const QString notPicture = temp.Outside() + QStringLiteral("secret.txt");
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("password");
    }
    const QString html = QStringLiteral("<img src=\"file:///") + pic + QStringLiteral("\"><img SRC = \"") + pic + QStringLiteral("\"><img src=\"") + notPicture +
                         QStringLiteral("\">");
    p->SetDataStream(QStringLiteral("x"), QString(), html, nullptr, nullptr, QString(), QString(), QString());
    ASSERT_EQ(p->HTMLFiles().size(), 1);  // the same picture once
    const QString name = p->HTMLFiles().first();
    EXPECT_EQ(name.size(), 32 + 4);
    EXPECT_TRUE(QFile::exists(temp.Private() + name));
    EXPECT_EQ(p->HTMLTextField().count(QStringLiteral("[VEK_IMAGE/") + name + u']'), 2);
    EXPECT_TRUE(p->HTMLTextField().contains(notPicture));  // other files are not taken in
    EXPECT_EQ(QDir(temp.Private()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(p->HTMLText().count(temp.Private() + name), 2);
    EXPECT_EQ(p->ViewMode(), 3);
}

TEST(Phrase, HintOfThePopupEntry)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("Same"));
    p->SetDataStream(QStringLiteral("same"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    EXPECT_TRUE(p->GetItemHint().isEmpty());  // nobody listens
    int asked = 0;
    lib.Main.OnPopupItemHint = [&](TCustomVekData*, QString&) { ++asked; };
    EXPECT_TRUE(p->GetItemHint().isEmpty());  // equals the caption
    EXPECT_EQ(asked, 0);
    SharedDataModelSettings().PopupHintLength = 10;
    p->SetDataStream(QStringLiteral("a much longer text"), QString(), QString(), nullptr, nullptr, QString(),
                     QString(), QString());
    EXPECT_EQ(p->GetItemHint(), QStringLiteral("a much lo\u2026"));
    EXPECT_EQ(asked, 1);
    SharedDataModelSettings().PopupHintLength = 100;
}

TEST(Phrase, FindURL)
{
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(FindURLPattern(t).isValid()) << t << FindURLPattern(t).errorString().toStdString();
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    struct Row {
        const char* Name;
        QString Plain;
        QString Found;
        int Type;
    } rows[] = {
        {"mail", QStringLiteral("write to john.doe-x@mail.example.com today"), QStringLiteral("john.doe-x@mail.example.com"), 0},
        {"written-out mail", QStringLiteral("anna (at) example.org"), QStringLiteral("anna@example.org"), 0},
        {"web", QStringLiteral("see http://example.org/a?b=1 now"), QStringLiteral("http://example.org/a?b=1"), 1},
        {"macro markers removed", QStringLiteral("{#date} www.example.net"), QStringLiteral("www.example.net"), 1},
        {"nothing", QStringLiteral("plain words only"), QString(), -1},
        {"empty", QString(), QString(), -1},
    };
    for (const Row& r : rows) {
        p->SetDataStream(r.Plain, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        TURLType type = -1;
        EXPECT_EQ(p->FindURL(type), r.Found) << r.Name;
        EXPECT_EQ(type, r.Type) << r.Name;
    }
}

TEST(Phrase, AssignCopiesContentAndOptions)
{
    TTestLibrary lib;
    TVekPhrase* a = lib.Phrase(lib.File, QStringLiteral("a"), QStringLiteral("aa"));
    const QByteArray png = PngBytes(qRgb(7, 7, 7));
    a->SetDataStream(QStringLiteral("t"), QStringLiteral("{\\rtf1 t}"), QString(), &png, nullptr,
                     QStringLiteral(".png"), QString(), QString());
    TVekPhrase* b = lib.Phrase(lib.File, QStringLiteral("b"));
    b->Assign(a);
    EXPECT_EQ(b->GetPlainText(false), QStringLiteral("t"));
    EXPECT_EQ(b->RichTextField(), QStringLiteral("{\\rtf1 t}"));
    EXPECT_EQ(b->GraphicBytes(), png);
    EXPECT_NE(b->GraphicFile(), a->GraphicFile());  // entries get names of their own
    EXPECT_EQ(b->Autotext(), QStringLiteral("aa"));
}

TEST(Variable, CountsAndWrapsAtTheBounds)
{
    TTestLibrary lib;
    auto v = static_cast<TVekVariable*>(lib.File->Add(VekDataTypes::Variable, QStringLiteral("v"), QString(), true));
    EXPECT_EQ(v->PasteType(), 1);
    int updates = 0;
    lib.Main.OnDataUpdated = [&](TCustomVekData*) { ++updates; };
    v->SetValue(5);
    v->SetIncrement(-2);
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        seen.append(v->AsText());
    EXPECT_EQ(seen, (QStringList{"5", "3", "1", "-1"}));
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(v->GetItemHint(), QStringLiteral("-3"));
    v->SetIncrement(0);
    EXPECT_EQ(v->AsText(), QStringLiteral("-3"));
    EXPECT_EQ(v->AsText(), QStringLiteral("-3"));
    struct Row {
        std::int32_t Value, Increment, Next;
    } rows[] = {
        {std::numeric_limits<std::int32_t>::max(), 1, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), -2},
    };
    for (const Row& r : rows) {
        v->SetValue(r.Value);
        v->SetIncrement(r.Increment);
        v->UpdateValue();
        EXPECT_EQ(v->Value(), r.Next);
    }
}

}  // namespace
