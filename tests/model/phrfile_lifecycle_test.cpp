// Phrase files on disk: the default file, round trips, passwords, newer formats,
// the outside archiver both ways, atomic saves under fault injection, and bad input
// that must never be written back over the stored file.

#include "core/Scrambler.h"
#include "model/ExtendedFile.h"
#include "model/FilePassword.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekPhrase.h"
#include "core/VekXMLParser.h"
#include "phrfile_util.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>
#include "QuilletTestPaths.h"

using namespace phrfile_test;

namespace {

QByteArray Utf16Document(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

const QString kSmallDocument = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n"
    "<nextid>5</nextid>\r\n"
    "<folder><description>%1</description>\r\n<id>2</id>\r\n"
    "<phrase><description>%2</description>\r\n<id>3</id>\r\n<autotext>%3</autotext>\r\n<text>%4</text>\r\n"
    "</phrase>\r\n</folder>\r\n</phrases>\r\n");

// A hand-written document: descriptions and texts in the encoded value form.
QString SmallDocument()
{
    auto enc = [](const QString& s) { return QString::fromLatin1(s.toUtf8().toBase64()); };
    return kSmallDocument.arg(enc("Greetings"), enc("Hello"), enc("hlo"), enc("Hello, world"));
}

// An archive as this program writes one, from parts.
QByteArray MakeArchive(const QString& password, const QString& comment, const QByteArray& document, bool withPwd = true)
{
    auto zip = TPhraseArchive::Create(password);
    zip->SetComment(comment);
    if (withPwd)
        SavePasswordEntry(*zip, QString(), false, false);
    zip->AddEntry("phrases.phr", document);
    return zip->Finish();
}

// Loads the library of a temporary home and answers its first phrase file.
struct Library {
    explicit Library(const TempHome& home)
    {
        Main.SetDocumentsPath(home.Docs());
        Main.OnSaveFailed = [this](TCustomVekFile*, const QString& reason) { SaveFailures << reason; };
        Main.OnPasswordFailed = [this](TCustomVekFile*) { ++PasswordFailures; };
        Main.LoadFromXML(QString());
    }
    TCustomVekFile* File() { return Main.MainFile(); }
    QStringList SaveFailures; // outlive Main, whose files still report while it goes
    int PasswordFailures = 0;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

} // namespace

TEST(PhraseFileLifecycle, FirstStartCreatesTheDefaultFileAndARoundTripKeepsTheTree)
{
    TempHome home;
    QString before;
    {
        Library lib(home);
        ASSERT_EQ(lib.Main.FilesCount(), 1);
        TCustomVekFile* f = lib.File();
        ASSERT_TRUE(f);
        EXPECT_EQ(
            QFileInfo(f->GetLocalLocation()).absoluteFilePath(), QFileInfo(home.DefaultFile()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(home.Docs()).isDir());
        EXPECT_FALSE(QFileInfo::exists(home.DefaultFile())); // the first save creates it
        EXPECT_EQ(f->BlockReason(), 0);
        EXPECT_FALSE(f->Modified());

        TCustomVekFolder* mail = AddFolder(f, QStringLiteral("Mail \u00e9\u00e8"));
        AddPhrase(mail, QStringLiteral("Signature"), QStringLiteral("Kind regards,\r\nAnna \u2603"),
            QStringLiteral("sig|sg"));
        AddPhrase(AddFolder(mail, QStringLiteral("Nested")), QStringLiteral("Deep"), QString(300, QLatin1Char('x')),
            QStringLiteral("deep"));
        AddPhrase(f, QStringLiteral("Top"), QStringLiteral("top level"));
        EXPECT_TRUE(f->Modified());
        EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
        EXPECT_FALSE(f->Modified());
        EXPECT_TRUE(lib.SaveFailures.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(home.DefaultFile()));
        before = f->ChildrenToXML();
    }
    Library again(home);
    TCustomVekFile* f = again.File();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->BlockReason(), 0);
    EXPECT_EQ(f->ChildrenToXML(), before);
    EXPECT_EQ(f->TotalCount(), 5);
    TVekData* sig = again.Main.Find(QStringLiteral("SG"));
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->Description(), QStringLiteral("Signature"));
    EXPECT_TRUE(again.Main.Find(QStringLiteral("deep")));
}

TEST(PhraseFileLifecycle, OutsideArchiverChecksASavedLibrary)
{
    TempHome home;
    {
        Library lib(home);
        AddPhrase(lib.File(), QStringLiteral("p"), QStringLiteral("text"), QStringLiteral("t1"));
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    }
    ProcessResult t = Run7z({"t", "-p" + ScramblerKey, home.DefaultFile()});
    EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
    ProcessResult l = Run7z({"l", "-slt", "-p" + ScramblerKey, home.DefaultFile()});
    ASSERT_EQ(l.exitCode, 0) << l.output.toStdString();
    EXPECT_LT(l.output.indexOf("Path = pwd.xml"), l.output.indexOf("Path = phrases.phr"));
    EXPECT_EQ(l.output.count("Method = AES-128 Deflate"), 2) << l.output.toStdString();

    const QStringList comment = ReadPhraseFileComment(home.DefaultFile(), ScramblerKey);
    ASSERT_EQ(comment.size(), 11);
    EXPECT_EQ(comment[0], QStringLiteral("2.6.0"));
    EXPECT_EQ(comment.mid(2, 4), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(comment[9], QStringLiteral("1")); // one item below the file
    EXPECT_EQ(comment[10], QStringLiteral("0")); // no folder
    for (const QString& line : comment.mid(7, 3)) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(l.output.contains(line)) << line.toStdString();
    }

    // The document: UTF-16LE with byte-order mark, CR LF lines, the declaration first.
    auto zip = TPhraseArchive::OpenFile(home.DefaultFile(), ScramblerKey);
    const QByteArray doc = zip->ReadEntry("phrases.phr");
    ASSERT_TRUE(doc.startsWith("\xFF\xFE"));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(doc.constData() + 2), (doc.size() - 2) / 2);
    EXPECT_TRUE(
        text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n"));
    EXPECT_TRUE(text.endsWith("</phrases>\r\n"));
    EXPECT_FALSE(text.contains("docache"));
    EXPECT_FALSE(text.contains("autofind"));
    EXPECT_EQ(zip->ReadEntry("pwd.xml"), GenPasswordXML({}));
}

TEST(PhraseFileLifecycle, ArchiveFromTheOutsideArchiverAndPlainXmlLoad)
{
    // A document written by hand in the older entity-escaped coding, UTF-16 with CR LF.
    QString handwritten = QString::fromUtf8(ReadAll(QStringLiteral(QUILLET_TEST_DATA "/phrfile/handwritten_phrases.xml")));
    ASSERT_FALSE(handwritten.isEmpty());
    handwritten.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    TempHome home;
    QDir().mkpath(home.Docs());
    const QString work = home.Path("work");
    QDir().mkpath(work);
    ASSERT_TRUE(WriteAll(work + "/phrases.phr", Utf16Document(handwritten)));
    ProcessResult a = Run7z({"a", "-tzip", "-mem=AES128", "-p" + ScramblerKey, home.DefaultFile(), "phrases.phr"}, work);
    ASSERT_EQ(a.exitCode, 0) << a.output.toStdString();
    {
        Library lib(home);
        TCustomVekFile* f = lib.File();
        EXPECT_EQ(f->BlockReason(), 0);
        EXPECT_FALSE(f->IsReadOnly());
        auto text = [&](const char* autotext) {
            auto p = static_cast<TVekPhrase*>(lib.Main.Find(QString::fromUtf8(autotext)));
            return p ? p->GetPlainText(false) : QStringLiteral("(none)");
        };
        EXPECT_EQ(text("hlo"), QStringLiteral("Hello, world <3"));
        EXPECT_EQ(text("BB"), QStringLiteral("See you, Zo\u00eb!"));
        EXPECT_EQ(text("addr"), QStringLiteral("Hauptstra\u00dfe 1\r\n12345 M\u00fcllheim"));
        EXPECT_EQ(static_cast<TCustomVekFolder*>(f->FirstChild())->Description(), QStringLiteral("Greetings & farewells"));
        EXPECT_EQ(f->NextID(), 9);
        EXPECT_TRUE(f->fPwd.isEmpty()); // no password entry: no password
        // Saved again, it is written in the current form and reads back the same.
        AddPhrase(f, "new", "new text", "nw");
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    }
    {
        Library lib(home);
        EXPECT_TRUE(lib.Main.Find("cya"));
        EXPECT_TRUE(lib.Main.Find("nw"));
    }
    // A plain document (no "PK" at its start) loads without any password question.
    ASSERT_TRUE(QFile::remove(home.DefaultFile()));
    ASSERT_TRUE(WriteAll(home.DefaultFile(), SmallDocument().toUtf8()));
    ScriptedPassword prompt;
    SetPasswordPrompt(std::ref(prompt));
    Library plain(home);
    EXPECT_EQ(plain.File()->BlockReason(), 0);
    EXPECT_TRUE(plain.Main.Find(QStringLiteral("hlo")));
    EXPECT_EQ(prompt.asked, 0);
}

// A small file, and one whose document is inflated on a thread of its own while the
// password is asked (the thread must stop, and nothing of it be built, when it is refused).
TEST(PhraseFileLifecycle, PasswordIsAskedAndAWrongOneLeavesTheFileUntouched)
{
    for (const qsizetype textLength : {qsizetype(11), qsizetype(700000)}) {
        SCOPED_TRACE(textLength);
        TempHome home;
        const QString text = QStringLiteral("hidden text").leftJustified(textLength, QLatin1Char('h'));
        {
            Library lib(home);
            AddPhrase(lib.File(), QStringLiteral("secret"), text, QStringLiteral("sec"));
            ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
            EXPECT_FALSE(lib.File()->ProcWPDWrite(QStringLiteral("pw"), false, false)); // no flag: refused
            ASSERT_TRUE(lib.File()->ProcWPDWrite(QStringLiteral("p\u00e4ss"), true, false));
            EXPECT_TRUE(lib.File()->PassEnabled());
        }
        const QByteArray stored = ReadAll(home.DefaultFile());
        {
            ScriptedPassword prompt{{"wrong", "also wrong", ""}};
            SetPasswordPrompt(std::ref(prompt));
            Library lib(home);
            TCustomVekFile* f = lib.File();
            EXPECT_EQ(prompt.asked, 3);
            EXPECT_EQ(lib.PasswordFailures, 1);
            EXPECT_EQ(f->BlockReason(), 3);
            EXPECT_TRUE(f->IsReadOnly());
            EXPECT_EQ(f->Count(), 0);
            EXPECT_FALSE(lib.Main.Find(QStringLiteral("sec")));
            EXPECT_EQ(f->InsertNew(nullptr, VekDataTypes::Phrase, "x", QString(), true), nullptr);
            EXPECT_FALSE(f->Modified());
            EXPECT_TRUE(lib.Main.AcceptChanges(true, true));
        }
        EXPECT_EQ(ReadAll(home.DefaultFile()), stored);

        ScriptedPassword right{{"p\u00e4ss"}};
        SetPasswordPrompt(std::ref(right));
        Library lib(home);
        EXPECT_EQ(right.asked, 1);
        EXPECT_EQ(lib.File()->BlockReason(), 0);
        auto* found = dynamic_cast<TVekPhrase*>(lib.Main.Find(QStringLiteral("sec")));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->GetPlainText(false), text);
        EXPECT_EQ(lib.File()->Password(), QStringLiteral("p\u00e4ss"));
    }
}

TEST(PhraseFileLifecycle, NewerFormatOpensReadOnly)
{
    struct Case {
        const char* version;
        int block;
    } cases[] = {{"2.7.0", 1}, {"3.0.0", 1}, {"2.6.0", 0}, {"1.0.0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TempHome home;
        QDir().mkpath(home.Docs());
        const QByteArray bytes = MakeArchive(ScramblerKey,
            QString::fromLatin1(c.version) + "\r\n2.7.0\r\n0\r\n0\r\n0\r\n0", Utf16Document(SmallDocument()));
        ASSERT_TRUE(WriteAll(home.DefaultFile(), bytes));
        Library lib(home);
        EXPECT_EQ(lib.File()->BlockReason(), c.block);
        EXPECT_EQ(lib.File()->IsReadOnly(), c.block != 0);
        EXPECT_TRUE(lib.Main.Find(QStringLiteral("hlo"))); // readable all the same
        lib.File()->SetModified(true);
        EXPECT_EQ(lib.File()->Modified(), c.block == 0);
    }
}

TEST(PhraseFileLifecycle, BadInputGetsABlockReasonAndIsNeverWrittenBack)
{
    const QByteArray good = MakeArchive(ScramblerKey, "2.6.0", Utf16Document(SmallDocument()));
    // A bomb as the reader meets one: its headers promise 2 GB of document.
    QByteArray bomb = MakeArchive(ScramblerKey, "2.6.0", Utf16Document(SmallDocument()));
    for (const RawEntry& e : ReadCentralDirectory(bomb)) {
        if (e.name != "phrases.phr")
            continue;
        qToLittleEndian<quint32>(0x7FFFFFFF, bomb.data() + e.localOffset + 22);
        const QByteArray central("PK\x01\x02", 4);
        for (qsizetype at = bomb.indexOf(central); at >= 0; at = bomb.indexOf(central, at + 4))
            if (bomb.mid(at + 46, 11) == "phrases.phr")
                qToLittleEndian<quint32>(0x7FFFFFFF, bomb.data() + at + 24);
    }
    const QString hostile = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<phrase><description>%1</description>\r\n"
        "<html>%2</html>\r\n<htmlimages>%3</htmlimages>\r\n</phrase>\r\n</phrases>\r\n")
                                .arg(QString::fromLatin1(QByteArray("evil").toBase64()),
                                    QString::fromLatin1(QByteArray("<img src=\"[VEK_IMAGE/0]\">").toBase64()),
                                    QString::fromLatin1(QByteArray("../../escaped.png").toBase64()));
    // Written without this program's name checks, as a hostile archiver would.
    const QByteArray hostileArchive =
        RawZip({{"phrases.phr", Utf16Document(hostile)}, {"html_images\\../../escaped.png", "png bytes"}});

    struct Case {
        const char* what;
        QByteArray bytes;
        int block;
    } cases[] = {
        {"truncated archive", good.left(good.size() * 2 / 3), 4},
        {"garbage bytes", QByteArray(3000, '\x9c'), 2},
        {"damaged document", MakeArchive(ScramblerKey, "2.6.0", Utf16Document("<phrases>\r\n<folder>\r\n")), 2},
        {"document of random bytes", MakeArchive(ScramblerKey, "2.6.0", QByteArray(500, '\x01')), 2},
        {"wrong archive password", MakeArchive("not the key", "2.6.0", Utf16Document(SmallDocument())), 4},
        {"zip bomb", bomb, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        QDir().mkpath(home.Docs());
        // A phrase file opened beside the main one.
        const QString other = home.Path("other.phr");
        ASSERT_TRUE(WriteAll(other, c.bytes));
        {
            Library lib(home);
            auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "other", QString(), true));
            ASSERT_EQ(f->SetLocation(other, VekFileTypes::Local, true), slSet);
            EXPECT_EQ(f->BlockReason(), c.block);
            EXPECT_TRUE(f->IsReadOnly());
            EXPECT_FALSE(f->Loading());
            EXPECT_EQ(f->Count(), 0);
            if (c.block == 2) {
                EXPECT_EQ(LastFileLoadError().File, f);
                EXPECT_FALSE(LastFileLoadError().Text.isEmpty());
            }
            EXPECT_EQ(f->InsertNew(nullptr, VekDataTypes::Phrase, "new", QString(), true), nullptr);
            EXPECT_TRUE(lib.Main.AcceptChanges(true, true));
            // Unreadable files get an error box; invalid XML goes to the main window.
            QCoreApplication::processEvents();
            // The user reads the file's name, never the damaged bytes.
            const QString told = c.block == 4 && !home.Dialogs->Boxes.empty() ? home.Dialogs->Boxes[0].Text
                                                                                : LastFileLoadError().Text;
            EXPECT_TRUE(told.contains(other)) << told.toStdString();
            EXPECT_FALSE(told.contains(QChar(0x9c)) || told.contains(QChar(1)) || told.contains(u'<'))
                << told.toStdString();
            if (c.block == 4) {
                ASSERT_EQ(home.Dialogs->Boxes.size(), 1u);
                EXPECT_EQ(home.Dialogs->Boxes[0].Caption, QStringLiteral("Error"));
                EXPECT_TRUE(home.Window.Messages.empty());
            } else {
                EXPECT_TRUE(home.Dialogs->Boxes.empty());
                ASSERT_EQ(home.Window.Messages.size(), 1u);
                EXPECT_EQ(home.Window.Messages[0].Msg, WM_FILELOADERROR);
                EXPECT_EQ(home.Window.Messages[0].WParam, WPARAM(VekFileTypes::Local));
            }
        }
        EXPECT_EQ(ReadAll(other), c.bytes);
    }

    // The main phrase file: without it nothing can be added, so a damaged one is moved
    // aside, kept byte for byte, and the library starts anew at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("main file: ") + c.what);
        TempHome home;
        QDir().mkpath(home.Docs());
        ASSERT_TRUE(WriteAll(home.DefaultFile(), c.bytes));
        // The damaged file only changes its name: nothing is added or lost.
        const QStringList before = QDir(home.Docs()).entryList(QDir::Files);
        {
            Library lib(home);
            TCustomVekFile* f = lib.File();
            EXPECT_EQ(f->BlockReason(), 0);
            EXPECT_FALSE(f->IsReadOnly());
            EXPECT_NE(f->InsertNew(nullptr, VekDataTypes::Phrase, "new", QString(), true), nullptr);
            QCoreApplication::processEvents();
            EXPECT_TRUE(home.Window.Messages.empty());
            ASSERT_EQ(home.Dialogs->Boxes.size(), 1u);
            const QString told = home.Dialogs->Boxes[0].Text;
            const QStringList now = QDir(home.Docs()).entryList(QDir::Files);
            ASSERT_EQ(now.size(), before.size()) << now.join(u' ').toStdString();
            const QString kept = QDir(home.Docs()).absoluteFilePath(now.filter(QStringLiteral("phrases.damaged-")).value(0));
            EXPECT_TRUE(told.contains(QFileInfo(home.DefaultFile()).absoluteFilePath())) << told.toStdString();
            EXPECT_TRUE(told.contains(kept)) << kept.toStdString();
            EXPECT_FALSE(told.contains(QChar(0x9c)) || told.contains(u'<')) << told.toStdString();
            EXPECT_EQ(ReadAll(kept), c.bytes);
            EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
        }
        // The next start finds the new file and says nothing.
        home.Dialogs->Boxes.clear();
        Library again(home);
        EXPECT_EQ(again.File()->BlockReason(), 0);
        EXPECT_EQ(again.File()->Count(), 1);
        EXPECT_TRUE(home.Dialogs->Boxes.empty());
    }

    // An image name that would leave the private temporary folder is refused.
    TempHome home;
    QDir().mkpath(home.Docs());
    ASSERT_TRUE(WriteAll(home.DefaultFile(), hostileArchive));
    Library lib(home);
    EXPECT_FALSE(QFileInfo::exists(home.Path("escaped.png")));
    EXPECT_FALSE(QFileInfo::exists(home.Path("tmp/../escaped.png")));
}

// A byte of the encrypted document changed (a bad disk, a broken copy): whatever the
// garbage it decrypts to looks like to the XML reader, the user is told that the file is
// damaged and which file it is, never an XML error made of the garbage.
TEST(PhraseFileLifecycle, AChangedByteOfTheDocumentIsReportedAsADamagedFile)
{
    QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n"
                                      "<min_ver>2.6.0</min_ver>\r\n<folder><description>%1</description>\r\n<id>2</id>\r\n")
                           .arg(QString::fromLatin1(QByteArray("Letters").toBase64()));
    quint32 seed = 7;
    for (int i = 0; i < 400; ++i) {
        QByteArray text;
        for (int c = 0; c < 60; ++c) {
            seed = seed * 1103515245u + 12345u;
            text.append(char('a' + (seed >> 16) % 26));
        }
        document += QStringLiteral("<phrase><description>%1</description>\r\n<id>%2</id>\r\n<text>%3</text>\r\n</phrase>\r\n")
                        .arg(QString::fromLatin1(QByteArray("p" + QByteArray::number(i)).toBase64()))
                        .arg(i + 3)
                        .arg(QString::fromLatin1(text.toBase64()));
    }
    document += QStringLiteral("</folder>\r\n</phrases>\r\n");
    const QByteArray good = MakeArchive(ScramblerKey, "2.6.0", Utf16Document(document));
    // The document's encrypted data: between its local header and the central directory.
    qsizetype from = 0, to = 0;
    for (const RawEntry& e : ReadCentralDirectory(good))
        if (e.name == "phrases.phr")
            from = e.localOffset + 30 + 11 + 40;
    to = good.indexOf(QByteArray("PK\x01\x02", 4)) - 20;
    ASSERT_GT(to - from, 10000);
    int xmlLike = 0;
    for (int n = 0; n < 24; ++n) {
        const qsizetype at = from + (to - from) * n / 24;
        SCOPED_TRACE(at);
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0x5a);
        TempHome home;
        QDir().mkpath(home.Docs());
        const QString other = home.Path("other.phr");
        ASSERT_TRUE(WriteAll(other, bytes));
        Library lib(home);
        auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "other", QString(), true));
        ASSERT_EQ(f->SetLocation(other, VekFileTypes::Local, true), slSet);
        QCoreApplication::processEvents();
        xmlLike += home.Window.Messages.empty() ? 0 : 1;
        EXPECT_EQ(f->BlockReason(), 4);
        EXPECT_TRUE(home.Window.Messages.empty()) << "reported as an XML error";
        ASSERT_EQ(home.Dialogs->Boxes.size(), 1u);
        const QString told = home.Dialogs->Boxes[0].Text;
        EXPECT_TRUE(told.contains(other)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("damaged"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("XML"))) << told.toStdString();
        EXPECT_EQ(ReadAll(other), bytes);
    }
    EXPECT_EQ(xmlLike, 0);
}

TEST(PhraseFileLifecycle, FailedWriteHalfwayKeepsTheOldFileAndTheChanges)
{
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    AddPhrase(f, QStringLiteral("first"), QStringLiteral("first text"), QStringLiteral("one"));
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    const QByteArray stored = ReadAll(home.DefaultFile());

    // Incompressible text makes the new archive far larger than the write limit.
    QString noise;
    for (int i = 0; i < 40000; ++i)
        noise += QChar(0x4E00 + (i * 7919) % 20000);
    AddPhrase(f, QStringLiteral("second"), noise, QStringLiteral("two"));
    ASSERT_TRUE(f->Modified());

    const bool accepted = UnderFileSizeLimit(32 * 1024, [&] { return lib.Main.AcceptChanges(false, false); });

    EXPECT_FALSE(accepted);
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(lib.SaveFailures.size(), 1);
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);
    EXPECT_EQ(QDir(home.Docs()).entryList(QDir::Files), QStringList({"phrases.phr"}));
    {
        TempHome other; // the old file is whole and loadable
        QDir().mkpath(other.Docs());
        WriteAll(other.DefaultFile(), stored);
        Library old(other);
        EXPECT_TRUE(old.Main.Find(QStringLiteral("one")));
        EXPECT_FALSE(old.Main.Find(QStringLiteral("two")));
    }
    // Once the disk takes it, the same changes are saved.
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_FALSE(f->Modified());
    EXPECT_NE(ReadAll(home.DefaultFile()), stored);
}

// A small file system of its own under a folder, for as long as the object lives;
// Mounted() is False where this process may not mount one (not root, or a container
// without the right).
class SmallDisk {
public:
    SmallDisk(const QString& Folder, int KiB) : fFolder(QFile::encodeName(Folder))
    {
        QDir().mkpath(Folder);
        const QByteArray options = "size=" + QByteArray::number(KiB) + "k,mode=0700";
        fMounted = ::geteuid() == 0 && ::mount("quillet-test", fFolder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (fMounted)
            ::umount2(fFolder.constData(), MNT_DETACH);
    }
    bool Mounted() const { return fMounted; }

private:
    QByteArray fFolder;
    bool fMounted = false;
};

TEST(PhraseFileLifecycle, AFullDiskFailsTheSaveWithItsReasonAndKeepsTheOldFile)
{
    TempHome home;
    SmallDisk disk(home.Path(QStringLiteral("Documents")), 128);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root with the mount right)";
    {
        Library lib(home);
        TCustomVekFile* f = lib.File();
        AddPhrase(f, QStringLiteral("first"), QStringLiteral("first text"), QStringLiteral("one"));
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
        const QByteArray stored = ReadAll(home.DefaultFile());
        ASSERT_FALSE(stored.isEmpty());

        QString noise;
        for (int i = 0; i < 200000; ++i)
            noise += QChar(0x4E00 + (i * 7919) % 20000);
        AddPhrase(f, QStringLiteral("second"), noise, QStringLiteral("two"));
        EXPECT_FALSE(lib.Main.AcceptChanges(false, false));
        EXPECT_TRUE(f->Modified());
        ASSERT_FALSE(lib.SaveFailures.isEmpty());
        EXPECT_EQ(lib.SaveFailures.first(), FileMessageText(3710));
        EXPECT_EQ(ReadAll(home.DefaultFile()), stored);
        EXPECT_EQ(QDir(home.Docs()).entryList(QDir::Files), QStringList({"phrases.phr"})); // no leftovers
    }
    Library again(home);
    EXPECT_TRUE(again.Main.Find(QStringLiteral("one")));
    EXPECT_FALSE(again.Main.Find(QStringLiteral("two")));
}

TEST(PhraseFileLifecycle, FileFailuresNameTheSystemsReasonInTheUsersLanguage)
{
    const struct {
        int Errno;
        int Text;
    } known[] = {{ENOSPC, 3710}, {EDQUOT, 3710}, {EACCES, 3711}, {EPERM, 3711}, {EROFS, 3712}, {ENOENT, 3713}};
    for (const auto& k : known)
        EXPECT_EQ(FileErrorReason(k.Errno), FileMessageText(k.Text)) << k.Errno;
    EXPECT_EQ(FileErrorReason(EIO), QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(FileErrorReason(0, QStringLiteral("as Qt says")), QStringLiteral("as Qt says"));
}

TEST(PhraseFileLifecycle, ReadOnlyStoredFileMakesTheSaveFailAndKeepsTheChanges)
{
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    AddPhrase(f, QStringLiteral("first"), QStringLiteral("text"));
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    const QByteArray stored = ReadAll(home.DefaultFile());
    AddPhrase(f, QStringLiteral("second"), QStringLiteral("text"));
    QFile::setPermissions(home.DefaultFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_FALSE(lib.Main.AcceptChanges(false, false));
    EXPECT_TRUE(f->Modified());
    ASSERT_EQ(lib.SaveFailures.size(), 1);
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);

    // The save block of the program (its drive is going away) fails the same way.
    QFile::setPermissions(home.DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SaveBlocked = true;
    EXPECT_FALSE(lib.Main.AcceptChanges(false, false));
    SaveBlocked = false;
    EXPECT_TRUE(f->Modified());
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_FALSE(f->Modified());

    // A file whose stored file is read-only when it loads is read-only itself.
    QFile::setPermissions(home.DefaultFile(), QFileDevice::ReadOwner);
    Library again(home);
    EXPECT_TRUE(again.File()->IsReadOnly());
    EXPECT_EQ(again.File()->InsertNew(nullptr, VekDataTypes::Phrase, "x", QString(), true), nullptr);
    QFile::setPermissions(home.DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(PhraseFileLifecycle, UnchangedFilesAreNotRewritten)
{
    TempHome home;
    Library lib(home);
    AddPhrase(lib.File(), "p", "text");
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    const QByteArray stored = ReadAll(home.DefaultFile());
    int saves = 0;
    lib.Main.OnStartSave = [&](TCustomVekFile*) { ++saves; };
    EXPECT_TRUE(lib.Main.AcceptChanges(true, true)); // a sync save of an unchanged file
    EXPECT_TRUE(lib.File()->SaveToFile());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);
}

TEST(PhraseFileLifecycle, SnippetLibrariesGoThroughTheirInstalledHandlers)
{
    TempHome home;
    const QString path = home.Path("lib.snipwright");
    ASSERT_TRUE(WriteAll(path, "hello=Hello there\n"));
    Library lib(home);
    auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "sw", QString(), true));
    ASSERT_EQ(f->SetLocation(path, VekFileTypes::Local, true), slSet);
    EXPECT_TRUE(f->IsSW());
    EXPECT_EQ(f->BlockReason(), 4); // no reader installed: refused, untouched
    EXPECT_EQ(ReadAll(path), QByteArray("hello=Hello there\n"));

    SetSWLibraryHandlers(
        [](TCustomVekFile* file, const QByteArray& data) {
            for (const QByteArray& line : data.split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    file->RegisterUID(QString::fromUtf8(line.left(eq)),
                        AddPhrase(file, QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)),
                            QString::fromUtf8(line.left(eq))));
            }
        },
        [](TCustomVekFile* file, bool& ok) {
            QByteArray out;
            for (TCustomVekData* c = file->FirstChild(); c; c = c->NextData())
                out +=
                    c->Description().toUtf8() + '=' + static_cast<TVekPhrase*>(c)->GetPlainText(false).toUtf8() + '\n';
            ok = true;
            return out;
        });
    f->Refresh();
    EXPECT_EQ(f->BlockReason(), 0);
    EXPECT_TRUE(lib.Main.Find("hello"));
    f->Refresh(); // a load starts from an empty UUID list
    EXPECT_EQ(f->UIDs.Count(), 1);
    EXPECT_EQ(f->FindByUUID("hello"), f->FirstChild());
    AddPhrase(f, "bye", "Goodbye");
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_EQ(ReadAll(path), QByteArray("hello=Hello there\nbye=Goodbye\n"));
    SetSWLibraryHandlers(nullptr, nullptr);
}

TEST(PhraseFileLifecycle, ChangesMadeWhileSavingKeepTheFileModified)
{
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    TVekPhrase* p = AddPhrase(f, "p", "text", "old");
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    AddPhrase(f, "q", "text");
    // The event loop may run while a file is written; a change and a save asked from
    // there must neither nest nor be forgotten.
    int saves = 0;
    bool nested = true;
    lib.Main.OnStartSave = [&](TCustomVekFile*) {
        if (++saves > 1)
            return;
        p->SetAutotext("new");
        nested = lib.Main.AcceptChanges(false, false);
    };
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(nested);
    EXPECT_TRUE(f->Modified());
    lib.Main.OnStartSave = nullptr;
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_FALSE(f->Modified());
    Library again(home);
    EXPECT_TRUE(again.Main.Find("new"));
}

TEST(PhraseFileLifecycle, FoldersNestedBeyondTheLimitAreRefusedAtOnce)
{
    auto chain = [](int depth) {
        QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n";
        doc += QByteArray("<folder>\r\n").repeated(depth) + QByteArray("</folder>\r\n").repeated(depth);
        return doc + "</phrases>\r\n";
    };
    const struct {
        const char* What;
        int Depth;
        bool Loads;
    } cases[] = {
        {"as deep as allowed", MaxFolderDepth, true},
        {"one level more", MaxFolderDepth + 1, false},
        {"a hundred thousand levels", 100000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempHome home;
        const QString other = home.Path("deep.phr");
        const QByteArray bytes = chain(c.Depth);
        ASSERT_TRUE(WriteAll(other, bytes));
        {
            Library lib(home);
            auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "deep", QString(), true));
            ASSERT_EQ(f->SetLocation(other, VekFileTypes::Local, true), slSet);
            EXPECT_EQ(f->BlockReason(), c.Loads ? 0 : 2);
            int depth = 0;
            for (TCustomVekData* d = f->FirstChild(); d; d = static_cast<TCustomVekFolder*>(d)->FirstChild())
                ++depth;
            EXPECT_EQ(depth, c.Loads ? c.Depth : 0);
            if (!c.Loads) {
                EXPECT_TRUE(LastFileLoadError().Text.contains(QStringLiteral("nest too deeply")))
                    << LastFileLoadError().Text.toStdString();
            }
        }
        EXPECT_EQ(ReadAll(other), bytes);
    }
}

// Elements of a phrase document may nest as deep as the reader's limit, the document's
// root element counted: 1,000 levels load, one more is refused as nesting too deeply.
TEST(PhraseFileLifecycle, ElementsNestedAsDeepAsTheReadersLimitLoad)
{
    auto chain = [](int depth) {
        QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n";
        doc += QByteArray("<x>").repeated(depth - 1) + QByteArray("</x>").repeated(depth - 1);
        return doc + "</phrases>\r\n";
    };
    for (const int depth : {1000, 1001}) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(MaxXMLDepth, 1000);
        TempHome home;
        const QString other = home.Path("deep.phr");
        ASSERT_TRUE(WriteAll(other, chain(depth)));
        Library lib(home);
        auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "deep", QString(), true));
        ASSERT_EQ(f->SetLocation(other, VekFileTypes::Local, true), slSet);
        EXPECT_EQ(f->BlockReason(), depth <= MaxXMLDepth ? 0 : 2);
    }
}

// A library whose document inflates beyond 256 MiB (what a fixed entry cap once
// refused after the save had written it) saves and opens again whole: the document
// is streamed into the reader, and its only limits come from the archive's own sizes
// and this machine's memory.
TEST(PhraseFileLifecycle, LibraryWithADocumentBeyond256MiBOpensAgain)
{
    TempHome home;
    constexpr int kPhrases = 100;
    const QString text = QStringLiteral("Regards from the far end of a long phrase. ").repeated(24000);
    {
        Library lib(home);
        for (int i = 0; i < kPhrases; ++i)
            AddPhrase(lib.File(), QStringLiteral("big %1").arg(i), text, QStringLiteral("big%1").arg(i));
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
        EXPECT_TRUE(lib.SaveFailures.isEmpty()) << lib.SaveFailures.join('\n').toStdString();
    }
    auto zip = TPhraseArchive::OpenFile(home.DefaultFile(), ScramblerKey);
    ASSERT_TRUE(zip);
    auto document = zip->OpenEntry(QStringLiteral("phrases.phr"));
    ASSERT_TRUE(document);
    EXPECT_GT(document->StatedSize(), qint64(256) * 1024 * 1024);
    document.reset();

    Library again(home);
    EXPECT_EQ(again.File()->BlockReason(), 0);
    for (int i : {0, kPhrases / 2, kPhrases - 1}) {
        auto* p = static_cast<TVekPhrase*>(again.Main.Find(QStringLiteral("big%1").arg(i)));
        ASSERT_TRUE(p) << i;
        EXPECT_EQ(p->GetPlainText(false), text);
    }
}

// What the reader would refuse is never written: a save of a library beyond the
// memory cap fails with a clear reason and leaves the stored file and the changes.
TEST(PhraseFileLifecycle, SaveRefusesWhatTheReaderWouldRefuse)
{
    struct CapGuard {
        CapGuard() { TPhraseArchive::SetMemoryEntryCap(1024 * 1024); }
        ~CapGuard() { TPhraseArchive::SetMemoryEntryCap(0); }
    };
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    AddPhrase(f, QStringLiteral("small"), QStringLiteral("small text"), QStringLiteral("sm"));
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    const QByteArray stored = ReadAll(home.DefaultFile());
    AddPhrase(f, QStringLiteral("large"), QStringLiteral("0123456789").repeated(60000), QStringLiteral("lg"));
    {
        CapGuard cap;
        EXPECT_FALSE(lib.Main.AcceptChanges(false, false));
    }
    ASSERT_EQ(lib.SaveFailures.size(), 1);
    EXPECT_TRUE(lib.SaveFailures.first().contains(QStringLiteral("beyond the 1 MB this computer can open again")))
        << lib.SaveFailures.first().toStdString();
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);

    // Under the machine's own cap the same library saves and reads back.
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    Library again(home);
    EXPECT_TRUE(again.Main.Find(QStringLiteral("lg")));
}

// A phrase file whose document inflates far beyond its file (a shared or downloaded
// file made to exhaust the memory) is refused while it inflates, as soon as it breaks
// the shape of a phrase document; the stored file stays as it was.
TEST(PhraseFileLifecycle, DocumentsThatCannotBePhraseDocumentsAreRefusedWhileTheyInflate)
{
    struct RunGuard {
        RunGuard() { SetPhraseDocumentMaxTextRun(1024 * 1024); }
        ~RunGuard() { SetPhraseDocumentMaxTextRun(0); }
    } run;
    // An archive whose document is Prefix and then Filler up to Total bytes, deflated
    // as it is written (never held whole here either).
    auto inflating = [](const QByteArray& Prefix, const QByteArray& Filler, qint64 Total) {
        auto zip = TPhraseArchive::Create(ScramblerKey);
        zip->SetComment(QStringLiteral("2.6.0"));
        SavePasswordEntry(*zip, QString(), false, false);
        zip->AddStreamedEntry(QStringLiteral("phrases.phr"), [&](QIODevice* d) {
            d->write(Prefix);
            const QByteArray block = Filler.repeated(qMax<qsizetype>(1, 65536 / Filler.size()));
            for (qint64 at = Prefix.size(); at < Total; at += block.size())
                d->write(block);
        });
        return zip->Finish();
    };
    auto utf16 = [](const QString& Text) { return Utf16Document(Text).mid(2); };
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    const qint64 total = qint64(256) * 1024 * 1024;
    const struct {
        const char* What;
        QByteArray Prefix, Filler;
        const char* Reason;
    } cases[] = {
        {"zeros", QByteArray(), QByteArray(1, '\0'), "no <phrases> element"},
        {"another document", Utf16Document(head + QStringLiteral("<html>\r\n")), utf16(QStringLiteral("<p>x</p>\r\n")),
         "no <phrases> document"},
        {"one endless value",
         Utf16Document(head + QStringLiteral("<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n<phrase>\r\n<text>")),
         utf16(QStringLiteral("QUFBQUFB\r\n")), "the text of <text> is longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempHome home;
        QDir().mkpath(home.Docs());
        const QString other = home.Path("other.phr");
        const QByteArray bytes = inflating(c.Prefix, c.Filler, total);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_LT(bytes.size(), 2 * 1024 * 1024);
        ASSERT_TRUE(WriteAll(other, bytes));
        {
            Library lib(home);
            QStringList logged;
            lib.Main.OnLog = [&logged](const QString& Text, int) { logged << Text; };
            auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "other", QString(), true));
            ASSERT_EQ(f->SetLocation(other, VekFileTypes::Local, true), slSet);
            EXPECT_EQ(f->BlockReason(), 2);
            EXPECT_EQ(f->Count(), 0);
            EXPECT_TRUE(LastFileLoadError().Text.contains(QStringLiteral("it is not a valid phrase document")))
                << LastFileLoadError().Text.toStdString();
            // The reader's own reason is in the log.
            EXPECT_TRUE(logged.join(u'\n').contains(QString::fromUtf8(c.Reason))) << logged.join(u'\n').toStdString();
            EXPECT_TRUE(lib.Main.AcceptChanges(true, true));
        }
        EXPECT_EQ(ReadAll(other), bytes);
    }
}

// A value longer than the reader of a phrase document takes is never written: the save
// fails with its reason, and the stored file and the changes stay.
TEST(PhraseFileLifecycle, SaveRefusesAValueLongerThanTheReaderTakes)
{
    struct RunGuard {
        RunGuard() { SetPhraseDocumentMaxTextRun(64 * 1024); }
        ~RunGuard() { SetPhraseDocumentMaxTextRun(0); }
    } run;
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    // Just within: 48 KiB of text are 64 KiB of encoded value with its line breaks.
    AddPhrase(f, QStringLiteral("within"), QString(46 * 1024, u'w'), QStringLiteral("wi"));
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_TRUE(lib.SaveFailures.isEmpty()) << lib.SaveFailures.join('\n').toStdString();
    const QByteArray stored = ReadAll(home.DefaultFile());
    AddPhrase(f, QStringLiteral("beyond"), QString(50 * 1024, u'b'), QStringLiteral("be"));
    EXPECT_FALSE(lib.Main.AcceptChanges(false, false));
    ASSERT_EQ(lib.SaveFailures.size(), 1);
    EXPECT_TRUE(lib.SaveFailures.first().contains(QStringLiteral("MB of text one value of a phrase file can hold")))
        << lib.SaveFailures.first().toStdString();
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);
    Library again(home);
    EXPECT_TRUE(again.Main.Find(QStringLiteral("wi")));
}

// The pictures of a phrase file stream in and are checked by their first bytes: an entry
// that is no picture, or far larger than the picture its head describes, is refused
// before it is read on (a shared file made to exhaust the memory); the phrase and the
// rest of the file open as they are, and real pictures come back whole.
TEST(PhraseFileLifecycle, PictureEntriesThatCannotBePicturesAreRefusedAsTheyInflate)
{
    TempHome home;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString source = home.Path("shown.png");
    ASSERT_TRUE(image.save(source, "PNG"));
    QByteArray document, password, png, htmlPng;
    QString pictureEntry, htmlName, comment;
    {
        Library lib(home);
        // A phrase shows one form: a picture, or HTML with its pictures.
        TVekPhrase* p = AddPhrase(lib.File(), QStringLiteral("pictured"), QStringLiteral("with a picture"), "pic");
        p->SetData(QStringLiteral("with a picture"), QString(), QString(), &image, nullptr, QStringLiteral(".png"),
                   QString(), QString());
        TVekPhrase* h = AddPhrase(lib.File(), QStringLiteral("html"), QStringLiteral("with HTML"), "htm");
        h->SetData(QStringLiteral("with HTML"), QString(),
                   QStringLiteral("<html><body><img src=\"file:///%1\"></body></html>").arg(source), nullptr,
                   nullptr, QString(), QString(), QString());
        ASSERT_EQ(h->HTMLFiles().size(), 1);
        pictureEntry = p->GraphicFile();
        htmlName = h->HTMLFiles().first();
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
        auto zip = TPhraseArchive::OpenFile(home.DefaultFile(), ScramblerKey);
        ASSERT_TRUE(zip);
        document = zip->ReadEntry(QStringLiteral("phrases.phr"));
        password = zip->ReadEntry(QStringLiteral("pwd.xml"));
        png = zip->ReadEntry(pictureEntry);
        htmlPng = zip->ReadEntry(QStringLiteral("html_images\\") + htmlName);
        comment = zip->Comment();
    }
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    ASSERT_FALSE(htmlPng.isEmpty());
    // A placeable metafile whose header says it is 100 bytes long.
    QByteArray wmf("\xD7\xCD\xC6\x9A", 4);
    wmf += QByteArray(18, '\0');
    wmf += QByteArray("\x01\x00\x09\x00\x00\x03\x32\x00\x00\x00", 10);
    constexpr qint64 total = qint64(64) * 1024 * 1024;
    const struct {
        const char* What;
        QByteArray Picture, HtmlPicture; // each filled up with zeros to 64 MiB when shorter
        const char* Reason;              // empty: both pictures come back
    } cases[] = {
        {"real pictures", png, htmlPng, ""},
        {"zeros", QByteArray(), QByteArray(), "it holds no picture"},
        {"a picture's head, then zeros", png.left(33), htmlPng.left(33), "its first bytes give no picture size"},
        {"a whole picture, then zeros", png, htmlPng, "far larger than a picture of its size"},
        {"a metafile longer than it says", wmf, wmf, "far longer than its metafile says"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const bool real = !*c.Reason;
        auto zip = TPhraseArchive::Create(ScramblerKey);
        zip->SetComment(comment);
        zip->AddEntry(QStringLiteral("pwd.xml"), password);
        zip->AddEntry(QStringLiteral("phrases.phr"), document);
        auto filled = [&](const QByteArray& Head) {
            return [&Head, real](QIODevice* d) {
                d->write(Head);
                if (real)
                    return;
                const QByteArray block(1024 * 1024, '\0');
                for (qint64 at = Head.size(); at < total; at += block.size())
                    d->write(block.constData(), qMin<qint64>(block.size(), total - at));
            };
        };
        ASSERT_TRUE(zip->AddStreamedEntry(pictureEntry, filled(c.Picture)));
        ASSERT_TRUE(zip->AddStreamedEntry(QStringLiteral("html_images\\") + htmlName, filled(c.HtmlPicture)));
        const QByteArray bytes = zip->Finish();
        ASSERT_LT(bytes.size(), 2 * 1024 * 1024);
        const QString other = home.Path("other.phr");
        ASSERT_TRUE(WriteAll(other, bytes));
        const QString extracted = Folders().TempFolder + htmlName;
        QFile::remove(extracted);

        Library lib(home);
        QStringList logged;
        lib.Main.OnLog = [&logged](const QString& Text, int) { logged << Text; };
        auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "other", QString(), true));
        ASSERT_EQ(f->SetLocation(other, VekFileTypes::Local, true), slSet);
        EXPECT_EQ(f->BlockReason(), 0);
        auto* p = dynamic_cast<TVekPhrase*>(f->FirstChild());
        ASSERT_TRUE(p);
        auto* h = dynamic_cast<TVekPhrase*>(p->NextData());
        ASSERT_TRUE(h);
        EXPECT_EQ(p->Description(), QStringLiteral("pictured"));
        EXPECT_EQ(h->GetPlainText(false), QStringLiteral("with HTML"));
        EXPECT_EQ(p->GraphicBytes(), real ? png : QByteArray());
        EXPECT_EQ(QFileInfo::exists(extracted), real);
        if (real)
            EXPECT_EQ(ReadAll(extracted), htmlPng);
        else
            EXPECT_EQ(logged.join(u'\n').count(QString::fromUtf8(c.Reason)), 2) << logged.join(u'\n').toStdString();
    }
}

// A file that takes over another's content (the duplicate command) keeps no stored
// location of its own, and gets none of the other's: it lives nowhere until saved.
TEST(PhraseFileLifecycle, ACopyOfAFileTakesNoneOfItsLocations)
{
    TempHome home;
    QDir().mkpath(home.Docs());
    Library lib(home);
    const QString stored = home.Path("team.phr");
    auto* a = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
    ASSERT_EQ(a->SetLocation(stored, VekFileTypes::Local, true), slSet);
    ASSERT_EQ(a->GetLocalLocation(), stored);
    auto* b = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "copy", QString(), true));
    ASSERT_EQ(b->SetLocation(home.Path("old.phr"), VekFileTypes::Local, true), slSet);
    b->Assign(a);
    EXPECT_EQ(b->FileType(), VekFileTypes::Local);
    EXPECT_TRUE(b->GetLocalLocation().isEmpty());
    EXPECT_TRUE(b->GetCurrentFile(false).isEmpty());
    EXPECT_EQ(a->GetLocalLocation(), stored);
}
