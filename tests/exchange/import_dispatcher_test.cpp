// The import dispatcher's rules, the phrase-file route and the import options of
// phrase files.

#include "ImportTestSupport.h"
#include "../model/phrfile_util.h"

#include "core/VekXMLParser.h"
#include "model/FilePassword.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/FirebirdStore.h"
#include "model/VekFile.h"

#include <QCoreApplication>
#include <QDirIterator>

namespace {

// A phrase document with two phrases and a separator, texts encoded as the version
// asks (base64 for 2.6.0, entity-escaped for 0).
QString PhraseDoc(bool Escaped, const QString& Description = QStringLiteral("Shared"))
{
    auto value = [&](const QString& T) {
        return Escaped ? XMLEscapeText(T) : Base64EncodeBytes(T.toUtf8());
    };
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<min_ver>2.6.0</min_ver>\r\n"
                          "<description>%1</description>\r\n"
                          "<phrase>\r\n<id>7</id>\r\n<description>%2</description>\r\n<autotext>%3</autotext>\r\n"
                          "<text>%4</text>\r\n</phrase>\r\n"
                          "<separator>\r\n</separator>\r\n"
                          "<phrase>\r\n<description>%5</description>\r\n<text>%6</text>\r\n</phrase>\r\n"
                          "</phrases>\r\n")
        .arg(value(Description), value(QStringLiteral("Greeting")), value(QStringLiteral("hi")),
             value(QStringLiteral("Hello & <you>")), value(QStringLiteral("Bye")), value(QStringLiteral("See you")))
        // The plain export says so in its head.
        .replace(QStringLiteral("<min_ver>2.6.0</min_ver>"), Escaped ? QStringLiteral("<min_ver>0</min_ver>")
                                                                     : QStringLiteral("<min_ver>2.6.0</min_ver>"));
}

QByteArray Utf16WithMark(const QString& Text)
{
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    return b;
}

QByteArray PhraseArchive(const QString& Doc, const QString& Comment, const QString& Password = QString())
{
    auto zip = TPhraseArchive::Create(PhraseFilePassword());
    EXPECT_TRUE(zip->AddEntry(QStringLiteral("phrases.phr"), Utf16WithMark(Doc)));
    if (!Password.isEmpty()) {
        EXPECT_TRUE(TCustomVekFile::SavePassword(*zip, EncodeFilePassword(Password), true, false));
    }
    EXPECT_TRUE(zip->SetComment(Comment));
    return zip->Finish();
}

struct ScopedPrompt {
    explicit ScopedPrompt(bool Accept, const QString& Password = QString())
    {
        SetPasswordRetryDelay(0);
        SetPasswordPrompt([this, Accept, Password](const TPasswordPromptRequest&) {
            ++Asked;
            TPasswordPromptAnswer a;
            a.Accepted = Accept;
            a.Password = Password;
            return a;
        });
    }
    ~ScopedPrompt()
    {
        SetPasswordPrompt(nullptr);
        SetPasswordRetryDelay(2000);
    }
    int Asked = 0;
};

} // namespace

TEST_F(ImportTest, PhraseFilesOfBothVersions)
{
    Lib.File->ForceFileVersion(3001000);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"lib.phr", PhraseArchive(PhraseDoc(false), QStringLiteral("2.6.0\r\n2.6.0"))},
        {"plain.phr", PhraseDoc(false).toUtf8()},
        {"old.xml", PhraseDoc(true).toUtf8()},
        {"old.px3", PhraseArchive(PhraseDoc(true), QStringLiteral("1.0.0"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.LogLines.clear();
        TCustomVekFolder* f = Import(QString::fromLatin1(c.Name), c.Bytes);
        ASSERT_TRUE(f);
        // The file's top level becomes the folder: its description too.
        EXPECT_EQ(Tree(f), (QStringList{"Greeting [hi] = Hello & <you>", "Bye = See you"}));
        EXPECT_EQ(f->Description(), QStringLiteral("Shared"));
        EXPECT_EQ(Lib.File->FileVersion(), 3001000);
        EXPECT_EQ(Host.LogLines.filter(QStringLiteral("Import time:")).size(), 1);
        EXPECT_NE(f->FirstChild()->ID(), 7); // imported items get identities of their own
    }
    EXPECT_EQ(Host.Disabled, 0);
    EXPECT_EQ(Host.Bubbles, (QList<int>{2211, 2211, 2211, 2211}));
    EXPECT_TRUE(Host.Errors.isEmpty());
}

// A phrase document as this program writes it, under a name other than ".phr" (a shared
// or downloaded file opened with "-open="): imported, it gives the phrases opening it gives.
TEST_F(ImportTest, AnImportedPhraseDocumentGivesWhatOpeningItGives)
{
    TTestLibrary source;
    TCustomVekFolder* mail = source.Folder(source.File, QStringLiteral("Mail & more"));
    source.Phrase(mail, QStringLiteral("Hx"), QStringLiteral("hx"))
        ->SetData(QString::fromUtf8("Hello & <you> — ünï"), QString(), QString(), nullptr, nullptr, QString(), QString(),
                  QString());
    source.Phrase(source.File, QStringLiteral("Sig"), QStringLiteral("sig;regards"))
        ->SetData(QStringLiteral("Kind regards,\r\nAnna"), QString(), QString(), nullptr, nullptr, QString(), QString(),
                  QString());
    const QByteArray document = Utf16WithMark(PhraseDocumentText(source.File));
    const QStringList expected{"Mail & more/", "  Hx [hx] = " + QString::fromUtf8("Hello & <you> — ünï"),
                               "Sig [sig;regards] = Kind regards,\r\nAnna"};

    TTestLibrary opened;
    auto* file = static_cast<TCustomVekFile*>(opened.Main.Add(VekDataTypes::PhraseFile, "shared", QString(), true));
    ASSERT_EQ(file->SetLocation(WriteFile(QStringLiteral("shared.phr"), document), VekFileTypes::Local, true), slSet);
    EXPECT_EQ(Tree(file), expected);
    // Plain, and in an archive as this program writes one.
    auto zip = TPhraseArchive::Create(PhraseFilePassword());
    ASSERT_TRUE(zip->AddEntry(QStringLiteral("phrases.phr"), document));
    ASSERT_TRUE(zip->SetComment(QStringLiteral("2.6.0")));
    const QByteArray archive = zip->Finish();
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"shared.xml", document}, {"shared.atx", document}, {"shared.px3", archive}, {"again.atx", archive}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomVekFolder* f = Import(QString::fromLatin1(c.Name), c.Bytes);
        ASSERT_TRUE(f);
        EXPECT_EQ(Tree(f), expected);
    }
    EXPECT_TRUE(Host.Errors.isEmpty()) << Host.Errors.join(u'\n').toStdString();
}

TEST_F(ImportTest, NewerPhraseFileIsNotRead)
{
    for (bool yes : {false, true}) {
        Host.Answer = yes;
        const int before = Lib.File->Count();
        EXPECT_EQ(Import(QStringLiteral("new.phr"), PhraseArchive(PhraseDoc(false), QStringLiteral("99.0.0\r\n99.1.2"))),
                  nullptr);
        EXPECT_EQ(Lib.File->Count(), before);
    }
    EXPECT_EQ(Host.Questions, (QList<int>{975, 975}));
    EXPECT_EQ(Host.QuestionArgs[0], QStringList{QStringLiteral("99.1.2")});
    EXPECT_EQ(Host.DownloadPages, 1);
    EXPECT_EQ(Host.Disabled, 0);
    EXPECT_TRUE(Host.Balloons.isEmpty());
}

TEST_F(ImportTest, ProtectedPhraseFileAlwaysAsks)
{
    // No option lines in the comment and a legacy extension: the password is asked all the same.
    const QByteArray bytes = PhraseArchive(PhraseDoc(false), QStringLiteral("2.6.0"), QStringLiteral("pw"));
    {
        ScopedPrompt prompt(false);
        EXPECT_EQ(Import(QStringLiteral("locked.atx"), bytes), nullptr);
        EXPECT_EQ(prompt.Asked, 1);
        EXPECT_EQ(Lib.File->Count(), 0);
        TImportOptions o;
        EXPECT_FALSE(ReadImportOptions(WriteFile(QStringLiteral("locked.phr"), bytes), o));
    }
    ScopedPrompt prompt(true, QStringLiteral("pw"));
    EXPECT_TRUE(Import(QStringLiteral("locked.phr"), bytes));
    EXPECT_EQ(prompt.Asked, 1);
}

TEST_F(ImportTest, DispatcherRefusals)
{
    // An open phrase file of the library is not imported into itself.
    const QString open = WriteFile(QStringLiteral("open.phr"), PhraseDoc(false).toUtf8());
    Lib.File->SetLocation(open, VekFileTypes::Local, true);
    const int before = Lib.File->Count();
    EXPECT_EQ(Dispatcher.DoImport(open, Lib.File, nullptr, {}, false, false, false), nullptr);
    EXPECT_EQ(Host.Warnings, QList<int>{2994});
    EXPECT_EQ(Lib.File->Count(), before);
    EXPECT_EQ(Host.Disabled, 0);

    // A missing file does nothing at all; an unknown extension leaves no folder.
    EXPECT_EQ(Dispatcher.DoImport(Dir.filePath(QStringLiteral("missing.ahk")), Lib.File, nullptr, {}, false, false, false),
              nullptr);
    EXPECT_TRUE(Host.Balloons.isEmpty());
    EXPECT_EQ(Import(QStringLiteral("notes.txt"), "::a::b"), nullptr);
    EXPECT_EQ(Lib.File->Count(), before);
    EXPECT_EQ(Host.Balloons, QList<int>{887});
    EXPECT_EQ(Import(QStringLiteral("quiet.txt"), "x", true), nullptr);
    EXPECT_EQ(Host.Balloons, QList<int>{887});

    // Damaged archives: a message names the file, nothing stays.
    const QByteArray archive = PhraseArchive(PhraseDoc(false), QStringLiteral("2.6.0"));
    for (const QByteArray& bad : {archive.left(archive.size() / 2), QByteArray("PK\x03\x04garbage"), QByteArray("PK")}) {
        Host.Errors.clear();
        EXPECT_EQ(Import(QStringLiteral("bad.phr"), bad), nullptr);
        ASSERT_EQ(Host.Errors.size(), 1);
        EXPECT_TRUE(Host.Errors[0].contains(QStringLiteral("bad.phr"))) << Host.Errors[0].toStdString();
        EXPECT_EQ(Lib.File->Count(), before);
    }
    // Mismatched tags in plain phrase XML: the message names file, line and column; what
    // was read before stays.
    Host.Errors.clear();
    EXPECT_TRUE(Import(QStringLiteral("tags.xml"), "<phrases>\n<phrase>\n<description>x</text>\n</phrases>"));
    ASSERT_EQ(Host.Errors.size(), 1);
    EXPECT_TRUE(Host.Errors[0].startsWith(QStringLiteral("tags.xml: "))) << Host.Errors[0].toStdString();
    EXPECT_TRUE(Host.Errors[0].contains(QStringLiteral("Line: 3"))) << Host.Errors[0].toStdString();
    EXPECT_EQ(Host.Disabled, 0);
}

TEST_F(ImportTest, MergeIntoMatchingFolder)
{
    TCustomVekFolder* shared = Lib.Folder(Lib.File, QStringLiteral("Shared"));
    Lib.Phrase(shared, QStringLiteral("old"));
    EXPECT_EQ(Import(QStringLiteral("more.phr"), PhraseArchive(PhraseDoc(false), QStringLiteral("2.6.0")), false, true,
                     true, QStringLiteral("Shared")),
              nullptr);
    EXPECT_TRUE(Dispatcher.LastImported());
    EXPECT_EQ(Lib.File->Count(), 1); // no folder of its own
    EXPECT_EQ(Tree(shared), (QStringList{"old = ", "Greeting [hi] = Hello & <you>", "Bye = See you"})); // no separator
    EXPECT_EQ(Passes.Calls, (QStringList{"merge Shared", "dups Shared excl - scope Shared"}));
    EXPECT_EQ(Host.Selected, shared);
    EXPECT_TRUE(Host.Questions.isEmpty());

    // Without a description the merge makes a folder of its own, as a plain import.
    Passes.Calls.clear();
    TCustomVekFolder* own = Import(QStringLiteral("again.phr"), PhraseDoc(false).toUtf8(), false, false, true);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Count(), 3); // the separator is kept
    EXPECT_TRUE(Passes.Calls.isEmpty());
}

TEST_F(ImportTest, DuplicateQuestionAndPasses)
{
    // Alone in the library: no question.
    ASSERT_TRUE(Import(QStringLiteral("first.texter"), "one\nabc\ntwo\n"));
    EXPECT_TRUE(Host.Questions.isEmpty());
    // With other items the user is asked; Yes removes duplicates against the rest.
    Host.Answer = true;
    TCustomVekFolder* f = Import(QStringLiteral("second.texter"), "one\nabc\ntwo\n");
    ASSERT_TRUE(f);
    EXPECT_EQ(Host.Questions, QList<int>{875});
    EXPECT_EQ(Passes.Calls, QStringList{"dups second excl second scope all"});
    // Silent or Optimize given: no question; Optimize runs the pass.
    Passes.Calls.clear();
    ASSERT_TRUE(Import(QStringLiteral("third.texter"), "x\n", true, true));
    EXPECT_EQ(Host.Questions.size(), 1);
    EXPECT_EQ(Passes.Calls, QStringList{"dups third excl third scope all"});
    // Nothing in the import that the library holds already: nothing to ask.
    Passes.Calls.clear();
    ASSERT_TRUE(Import(QStringLiteral("unique.texter"), "new\nnothing like it\nthree\n"));
    EXPECT_EQ(Host.Questions.size(), 1);
    EXPECT_TRUE(Passes.Calls.isEmpty());
    // Without the passes of the phrase manager the log says that nothing was removed.
    TImportDispatcher bare(Lib.Main, Host);
    bare.DoImport(WriteFile(QStringLiteral("fourth.texter"), "y\n"), Lib.File, nullptr, {}, true, true, false);
    EXPECT_EQ(Host.LogLines.filter(QStringLiteral("not removed")).size(), 1);
}

TEST_F(ImportTest, LongImportShowsProgressAndCancels)
{
    QByteArray big;
    for (int i = 0; i < 60000; ++i)
        big += "::a" + QByteArray::number(i) + "::text number " + QByteArray::number(i) + "\r\n";
    Host.CancelAtProgress = 3;
    TCustomVekFolder* f = Import(QStringLiteral("big.ahk"), big);
    ASSERT_TRUE(f); // what was read stays
    EXPECT_GE(Host.Progress.size(), 3);
    EXPECT_EQ(Host.WaitMax, 1000);
    const int read = static_cast<TCustomVekFolder*>(f->FirstChild())->Count();
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 60000);
    EXPECT_TRUE(Host.Balloons.isEmpty());
    EXPECT_EQ(Host.Disabled, 0);
    EXPECT_FALSE(Lib.Main.Updating());
}

TEST_F(ImportTest, ImportOptionsOfPhraseFiles)
{
    const QString doc = QStringLiteral("<?xml?>\r\n<phrases>\r\n<description>A &amp; B</description>\r\n</phrases>");
    TImportOptions o;
    ASSERT_TRUE(ReadImportOptions(
        WriteFile(QStringLiteral("opt.phr"), PhraseArchive(doc, QStringLiteral("2.6.0\r\n2.6.0\r\nTrue\r\n0\r\n-1\r\nFalse"))),
        o));
    EXPECT_TRUE(o.ImportOnly);
    EXPECT_FALSE(o.Silent);
    EXPECT_TRUE(o.Optimize);
    EXPECT_FALSE(o.DoMerge);
    EXPECT_EQ(o.Desc, QStringLiteral("A & B"));

    ASSERT_TRUE(ReadImportOptions(WriteFile(QStringLiteral("short.phr"), PhraseArchive(doc, QStringLiteral("2.6.0\r\n2.6.0\r\nTrue"))), o));
    EXPECT_FALSE(o.ImportOnly);
    EXPECT_TRUE(o.Desc.isEmpty());

    ASSERT_TRUE(ReadImportOptions(WriteFile(QStringLiteral("plain.phr"),
                                            "<phrases>\n<silent>True</silent><onlyimport>maybe</onlyimport>\n"
                                            "<folder>\n<ignoreduplicates>True</ignoreduplicates>\n"),
                                  o));
    EXPECT_TRUE(o.Silent);
    EXPECT_FALSE(o.ImportOnly);
    EXPECT_FALSE(o.Optimize);
    EXPECT_FALSE(o.DoMerge);

    ASSERT_TRUE(ReadImportOptions(WriteFile(QStringLiteral("empty.phr"), ""), o));
    EXPECT_FALSE(o.Silent || o.ImportOnly || o.Optimize || o.DoMerge);
}

TEST_F(ImportTest, ArchiveEntriesThatClimbOutOfTheTemporaryFolderAreRefused)
{
    // The pictures of an imported archive stay inside a private temporary folder,
    // whatever names a hostile archiver gave its entries.
    TFolderSet saved = Folders();
    TFolderSet own = saved;
    own.TempFolder = Dir.filePath(QStringLiteral("home/tmp/"));
    ASSERT_TRUE(QDir().mkpath(own.TempFolder));
    SetFolders(own);
    const QString escaped = QStringLiteral("escaped-%1.png").arg(QCoreApplication::applicationPid());
    const QString absolute = QDir::tempPath() + u'/' + escaped;
    const QStringList names = {QStringLiteral("html_images\\../../") + escaped, QStringLiteral("../../") + escaped,
                               QStringLiteral("html_images/") + absolute, absolute};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString doc = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<phrase><description>%1</description>\r\n"
            "<html>%2</html>\r\n<htmlimages>%3</htmlimages>\r\n</phrase>\r\n</phrases>\r\n")
                                .arg(Base64EncodeBytes("picture"), Base64EncodeBytes("<img src=\"[VEK_IMAGE/0]\">"),
                                     Base64EncodeBytes(name.toUtf8()));
        const QByteArray archive = phrfile_test::RawZip({{"phrases.phr", Utf16WithMark(doc)}, {name, "png bytes"}});
        Import(QStringLiteral("hostile.phr"), archive);
        QDirIterator it(Dir.path(), {escaped}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString found = it.next();
            EXPECT_TRUE(found.startsWith(own.TempFolder)) << found.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(absolute));
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(escaped)));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(Dir.path()).absolutePath() + u'/' + escaped));
    }
    SetFolders(saved);
}

namespace {

const bool gPrivateFirebirdLocks = [] {
    static QTemporaryDir locks;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(locks.path()));
    return true;
}();

// A phrase document of Count phrases "p1".."pN"; Broken cuts it off inside the last one.
QByteArray PhraseXml(int Count, bool Broken)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<min_ver>0</min_ver>\r\n";
    for (int i = 1; i <= Count; ++i)
        xml += "<phrase>\r\n<description>p" + QByteArray::number(i) + "</description>\r\n<autotext>a" +
               QByteArray::number(i) + "</autotext>\r\n<text>text " + QByteArray::number(i) + "</text>\r\n</phrase>\r\n";
    if (Broken)
        xml += "<phrase>\r\n<description>broken</descr";
    else
        xml += "</phrases>\r\n";
    return xml;
}

// The phrase file kept in the database at Location, loaded by a library of its own.
struct TDatabaseLibrary {
    explicit TDatabaseLibrary(const QString& Location) : Lib(nullptr, GetWindowsUserName())
    {
        Lib.File->fFileType = VekFileTypes::SQLServer;
        Lib.File->fSQLLocation = Location;
        Lib.File->Load();
    }
    int Rows() { return Lib.File->fSQLServer->Select(QStringLiteral("SELECT COUNT(*) FROM data")).first().first().toInt(); }
    TTestLibrary Lib;
};

} // namespace

// An import into a phrase file kept in a database is one transaction: one that fails
// halfway (a document cut off after its fifth phrase) leaves no row of it in the
// database and no item of it in the tree, and says so; a whole one is there for every
// user of the database.
TEST_F(ImportTest, AnImportIntoADatabaseThatFailsHalfwayLeavesNothingOfIt)
{
    const QString db = Dir.filePath(QStringLiteral("team.veksql"));
    TFirebirdStore::CreateDatabase(db, SQLAccount());
    TDatabaseLibrary team(db);
    ASSERT_TRUE(team.Lib.File->GetIsSQL()) << team.Lib.File->LastSQLError.toStdString();
    team.Lib.Phrase(team.Lib.File, QStringLiteral("own"), QStringLiteral("ow"))->SaveAllSQL();
    const int rowsBefore = team.Rows();
    const QStringList treeBefore = Tree(team.Lib.File);
    TImportDispatcher dispatcher(team.Lib.Main, Host, &Passes);

    EXPECT_EQ(dispatcher.DoImport(WriteFile(QStringLiteral("half.xml"), PhraseXml(5, true)), team.Lib.File, nullptr,
                                  QString(), true, false, false),
              nullptr);
    ASSERT_EQ(Host.Errors.size(), 1);
    EXPECT_TRUE(Host.Errors.first().startsWith(FTLanguage().TranslateStr(3970).section(QStringLiteral("%s"), 0, 0)))
        << Host.Errors.first().toStdString();
    EXPECT_EQ(team.Rows(), rowsBefore);
    EXPECT_EQ(Tree(team.Lib.File), treeBefore);
    EXPECT_EQ(Tree(TDatabaseLibrary(db).Lib.File), treeBefore) << "another user sees no row of it";

    // A whole import is there, also for another user.
    TCustomVekFolder* whole = dispatcher.DoImport(WriteFile(QStringLiteral("whole.xml"), PhraseXml(5, false)),
                                                  team.Lib.File, nullptr, QString(), true, false, false);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Host.Errors.size(), 1);

    EXPECT_GT(team.Rows(), rowsBefore + 5);
    const QStringList other = Tree(TDatabaseLibrary(db).Lib.File);
    EXPECT_TRUE(other.contains(QStringLiteral("whole/"))) << other.join(u'\n').toStdString();
    EXPECT_TRUE(other.contains(QStringLiteral("  p5 [a5] = text 5"))) << other.join(u'\n').toStdString();
}
