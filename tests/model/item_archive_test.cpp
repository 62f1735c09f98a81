// Item archives of copied items: written and read back into folders, their layout as
// an outside archiver sees it, and archives that are not ours.

#include "ModelTestSupport.h"
#include "phrfile_util.h"

#include "core/VekXMLParser.h"
#include "model/ItemArchive.h"
#include "model/PhraseArchive.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace item_archive_test {

struct TArchiveFixture : ::testing::Test {
    phrfile_test::TempHome Home;
    TTestLibrary Lib;
    TCustomVekFile* Other = static_cast<TCustomVekFile*>(
        Lib.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("other"), QString(), false));
    TCustomVekFolder* F = Lib.Folder(Lib.File, QStringLiteral("F"));
    TVekPhrase* Plain = Lib.Phrase(F, QStringLiteral("plain"), QStringLiteral("pl|pln"));
    TVekPhrase* Picture = Lib.Phrase(F, QStringLiteral("picture"));
    TCustomVekFolder* Sub = Lib.Folder(F, QStringLiteral("sub"));
    TVekPhrase* Deep = Lib.Phrase(Sub, QStringLiteral("deep"));

    TArchiveFixture()
    {
        Plain->SetData(QStringLiteral("Hello, \"world\" & <you>\r\n中文"), {}, {}, nullptr, nullptr, {}, {}, {});
        QImage img(3, 2, QImage::Format_RGB32);
        img.fill(Qt::green);
        Picture->SetData(QStringLiteral("pic"), {}, {}, &img, nullptr, QStringLiteral(".png"), {}, {});
        Deep->SetData(QStringLiteral("deep text"), {}, {}, nullptr, nullptr, {}, {}, {});
    }
};

QStringList Texts(const QList<TCustomVekData*>& Items)
{
    QStringList r;
    for (TCustomVekData* i : Items)
        if (auto* p = dynamic_cast<TVekPhrase*>(i))
            r << p->Description() + u'=' + p->GetPlainText(false);
        else
            r << i->Description() + u'/';
    return r;
}

} // namespace item_archive_test
using namespace item_archive_test;

TEST_F(TArchiveFixture, CopiedItemsComeBackEqualInAnotherFile)
{
    QString error;
    const QByteArray bytes = WriteItemArchive({Plain, Picture, Sub}, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const TItemPasteResult r = ReadItemArchive(bytes, Other, nullptr);
    EXPECT_EQ(r.ErrorText, 0) << r.Error.toStdString();
    ASSERT_EQ(r.Added.size(), 3);
    EXPECT_EQ(Texts(r.Added), Texts({Plain, Picture, Sub}));
    EXPECT_EQ(static_cast<TVekData*>(r.Added[0])->Autotext(), QStringLiteral("pl|pln"));
    auto* pic = static_cast<TVekPhrase*>(r.Added[1]);
    EXPECT_TRUE(pic->Metafile());
    EXPECT_EQ(pic->GraphicBytes(), Picture->GraphicBytes());
    EXPECT_EQ(ChildNames(static_cast<TCustomVekFolder*>(r.Added[2])), QStringList{QStringLiteral("deep")});
    EXPECT_TRUE(ChainIsSound(Other));
}

TEST_F(TArchiveFixture, APasteAfterAnItemFollowsItInOrderWithFreshNumbers)
{
    TVekPhrase* last = Lib.Phrase(F, QStringLiteral("last"));
    const QByteArray bytes = WriteItemArchive({Plain, Sub});
    const TItemPasteResult r = ReadItemArchive(bytes, F, Plain);
    ASSERT_EQ(r.Added.size(), 2);
    EXPECT_EQ(ChildNames(F), (QStringList{QStringLiteral("plain"), QStringLiteral("plain"), QStringLiteral("sub"),
                                          QStringLiteral("picture"), QStringLiteral("sub"), QStringLiteral("last")}));
    EXPECT_EQ(r.Added[0]->PrevData(), Plain);
    // Copies in the same file never share an item number with their originals.
    EXPECT_NE(r.Added[0]->ID(), Plain->ID());
    EXPECT_NE(r.Added[1]->ID(), Sub->ID());
    auto* deepCopy = static_cast<TCustomVekFolder*>(r.Added[1])->FirstChild();
    ASSERT_TRUE(deepCopy);
    EXPECT_NE(deepCopy->ID(), Deep->ID());
    EXPECT_EQ(Lib.File->FindByID(Plain->ID()), Plain);
    EXPECT_EQ(last->PrevData(), Sub);
}

TEST_F(TArchiveFixture, TheArchiveIsAes128WithSixCommentLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.zip"));
    ASSERT_TRUE(TPhraseArchive::WriteFileAtomic(path, WriteItemArchive({Plain, Picture})));
    auto zip = TPhraseArchive::OpenFile(path, PhraseFilePassword());
    ASSERT_TRUE(zip);
    const QStringList comment = zip->CommentLines();
    ASSERT_EQ(comment.size(), 6);
    EXPECT_EQ(comment[0], QStringLiteral("2.6.0"));
    EXPECT_EQ(comment.mid(2), (QStringList{"0", "0", "0", "0"}));
    QProcess p;
    p.start(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString listing = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QStringLiteral("Path = phrases.phr")));
    EXPECT_EQ(listing.count(QStringLiteral("Method = AES-128")), zip->EntryNames().size()) << listing.toStdString();
    EXPECT_GE(zip->EntryNames().size(), 2); // the picture travels as an entry of its own
}

TEST_F(TArchiveFixture, ArchivesThatAreNotOursAddNothing)
{
    auto foreign = TPhraseArchive::Create(QStringLiteral("another password"));
    ASSERT_TRUE(foreign);
    ASSERT_TRUE(foreign->AddEntry(QStringLiteral("phrases.phr"), QByteArray("\xFF\xFE<", 3)));
    const QByteArray foreignBytes = foreign->Finish();
    const QByteArray cases[] = {foreignBytes, QByteArray(), QByteArray("PK\x03\x04 truncated"),
                                QByteArray(1000, 'x')};
    const int before = Other->Count();
    for (const QByteArray& c : cases) {
        const TItemPasteResult r = ReadItemArchive(c, Other, nullptr);
        EXPECT_EQ(r.ErrorText, 2854);
        EXPECT_TRUE(r.Added.isEmpty());
    }
    EXPECT_EQ(Other->Count(), before);
}

// A pasted archive whose document inflates far beyond its bytes is read as it inflates
// and refused as soon as it cannot be a document of items; items read before a failure
// go again, so that a refused paste adds nothing.
TEST_F(TArchiveFixture, PastedDocumentsThatCannotBeItemsAreRefusedWhileTheyInflate)
{
    struct RunGuard {
        RunGuard() { SetPhraseDocumentMaxTextRun(1024 * 1024); }
        ~RunGuard() { SetPhraseDocumentMaxTextRun(0); }
    } run;
    auto utf16 = [](const QString& Text) {
        return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    };
    // An item archive whose document is Prefix and then Filler up to 64 MiB.
    auto inflating = [](const QByteArray& Prefix, const QByteArray& Filler) {
        auto zip = TPhraseArchive::Create(PhraseFilePassword());
        zip->SetComment(QStringLiteral("2.6.0\r\n1.0.0\r\n0\r\n0\r\n0\r\n0"));
        zip->AddStreamedEntry(QStringLiteral("phrases.phr"), [&](QIODevice* d) {
            d->write(Prefix);
            const QByteArray block = Filler.repeated(qMax<qsizetype>(1, 65536 / Filler.size()));
            for (qint64 at = Prefix.size(); at < qint64(64) * 1024 * 1024; at += block.size())
                d->write(block);
        });
        return zip->Finish();
    };
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    // Two whole phrases as a copy writes them, and then a value that never ends.
    const QByteArray copied = WriteItemArchive({Plain, Deep});
    QString items;
    {
        auto zip = TPhraseArchive::OpenBytes(copied, PhraseFilePassword());
        ASSERT_TRUE(zip);
        const QByteArray doc = zip->ReadEntry(QStringLiteral("phrases.phr"));
        items = QString::fromUtf16(reinterpret_cast<const char16_t*>(doc.constData() + 2), (doc.size() - 2) / 2);
        items.truncate(items.lastIndexOf(QStringLiteral("</phrases>")));
    }
    const struct {
        const char* What;
        QByteArray Prefix, Filler;
    } cases[] = {
        {"zeros", QByteArray(), QByteArray(1, '\0')},
        {"another document", "\xFF\xFE" + utf16(head + QStringLiteral("<html>\r\n")), utf16(QStringLiteral("<p>x</p>\r\n"))},
        {"one endless value",
         "\xFF\xFE" + utf16(head + QStringLiteral("<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n<phrase>\r\n<text>")),
         utf16(QStringLiteral("QUFBQUFB\r\n"))},
        {"whole items, then an endless value", "\xFF\xFE" + utf16(items + QStringLiteral("<phrase>\r\n<text>")),
         utf16(QStringLiteral("QUFBQUFB\r\n"))},
    };
    const int before = Other->Count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray bytes = inflating(c.Prefix, c.Filler);
        ASSERT_LT(bytes.size(), 1024 * 1024);
        const TItemPasteResult r = ReadItemArchive(bytes, Other, nullptr);
        EXPECT_EQ(r.ErrorText, 2854);
        EXPECT_FALSE(r.Error.isEmpty());
        EXPECT_TRUE(r.Added.isEmpty());
        EXPECT_EQ(Other->Count(), before);
        EXPECT_TRUE(ChainIsSound(Other));
    }
    // The copy itself still pastes whole.
    EXPECT_EQ(ReadItemArchive(copied, Other, nullptr).Added.size(), 2);
}
