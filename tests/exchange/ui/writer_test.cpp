// LibreOffice Writer driven from outside, against the real program: its AutoCorrect
// list imported and its own replacement switched off (read back from its
// configuration), a folder exported as .docx, .odt and .doc and read back, a Writer
// that already runs used and left running, and clear failures without LibreOffice.
// Each test program has a LibreOffice profile of its own (XDG_CONFIG_HOME).

#include "../ImportTestSupport.h"

#include "exchange/Export.h"
#include "exchange/WordLists.h"
#include "exchange/WriterBridge.h"
#include "exchange/ui/WordDocument.h"
#include "macros/OfficeDocuments.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include "QuilletTestPaths.h"

namespace {

class WriterTest : public ImportTest {
protected:
    static void SetUpTestSuite()
    {
        ImportTest::SetUpTestSuite();
        Config = new QTemporaryDir;
        SavedSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        Saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Config->path().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete Config;
        Config = nullptr;
        // The other tests of the program see the user's profile as it was.
        SavedSet ? qputenv("XDG_CONFIG_HOME", Saved) : qunsetenv("XDG_CONFIG_HOME");
    }
    void SetUp() override
    {
        ImportTest::SetUp();
        if (!WriterUnavailableReason().isEmpty())
            GTEST_SKIP() << WriterUnavailableReason().toStdString()
                         << " (scripts/install-deps.sh --tests installs it)";
        MSAutocorrectDisabled = false;
    }
    static QString Profile() { return Config->path() + QStringLiteral("/libreoffice/4/user"); }
    static QString Settings()
    {
        QFile f(Profile() + QStringLiteral("/registrymodifications.xcu"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static void Figure(const char* What, const TWriterJob& Job)
    {
        std::printf("[ figures ] %s: LibreOffice %s in %lld ms, job %lld ms\n", What,
                    Job.Started ? "started" : "reached", static_cast<long long>(Job.StartMs),
                    static_cast<long long>(Job.JobMs));
    }
    inline static QTemporaryDir* Config = nullptr;
    inline static QByteArray Saved;
    inline static bool SavedSet = false;
    TWordListImport Words{Lib.Main, Host, &Passes};
};

TEST_F(WriterTest, AutoCorrectListImportedAndWritersReplacementSwitchedOff)
{
    // Writer's own list for the language, as LibreOffice ships it.
    const QString list = FindAutoCorrectList(QStringLiteral("en-US"));
    ASSERT_FALSE(list.isEmpty());
    const TWriterJob before = WriterAutoCorrectReplaces();
    ASSERT_TRUE(before.Ok) << before.Error.toStdString();
    EXPECT_EQ(before.Value, QStringLiteral("on"));
    EXPECT_TRUE(before.Started);
    Figure("AutoCorrect state read", before);

    Host.Answer = true; // duplicates removed, and yes to switching Writer's replacement off
    TCustomVekFolder* f = Words.ImportWordAutoCorrect(Lib.File, false, true, false, list);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->Count(), 100);
    bool found = false;
    for (TCustomVekData* c = f->FirstChild(); c && !found; c = c->NextData())
        if (auto* p = dynamic_cast<TVekPhrase*>(c); p && p->Autotext() == u"abotu")
            found = p->GetPlainText(false) == u"about";
    EXPECT_TRUE(found) << "the entry abotu = about of Writer's list";
    EXPECT_EQ(Host.Questions, (QList<int>{875, 871}));
    EXPECT_TRUE(Host.Warnings.isEmpty()) << Host.LogLines.join(u'\n').toStdString();
    EXPECT_TRUE(MSAutocorrectDisabled);

    // Read back: from Writer, and from the profile that Writer wrote when it closed.
    const TWriterJob after = WriterAutoCorrectReplaces();
    ASSERT_TRUE(after.Ok) << after.Error.toStdString();
    EXPECT_EQ(after.Value, QStringLiteral("off"));
    EXPECT_TRUE(after.Started); // the LibreOffice started for the switch was closed again
    const QString xcu = Settings();
    const qsizetype at = xcu.indexOf(QStringLiteral("/org.openoffice.Office.Common/AutoCorrect\"><prop oor:name=\"UseReplacementTable\""));
    ASSERT_GE(at, 0) << xcu.toStdString();
    EXPECT_TRUE(xcu.mid(at, 200).contains(QStringLiteral("<value>false</value>")));

    // Already off: nothing is asked, nothing changes.
    Host.Questions.clear();
    MSAutocorrectDisabled = false;
    ASSERT_NE(Words.ImportWordAutoCorrect(Lib.File, false, true, true, list), nullptr);
    EXPECT_FALSE(Host.Questions.contains(871));
    EXPECT_FALSE(MSAutocorrectDisabled);
}

TEST_F(WriterTest, FolderExportedAsDocxOdtAndDocReadsBack)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Letters"));
    Lib.Phrase(f, QStringLiteral("Plain"))
        ->SetData(QStringLiteral("Dear team,\r\nsee you."), QString(), QString(), nullptr, nullptr, QString(), QString(),
                  QString());
    Lib.Phrase(Lib.Folder(f, QStringLiteral("Inner")), QStringLiteral("Rich"))
        ->SetData(QStringLiteral("Bold words"), QStringLiteral("{\\rtf1\\ansi {\\b Bold} words\\par}"), QString(), nullptr,
                  nullptr, QString(), QString(), QString());
    const QString expected = QStringLiteral("Dear team,\r\nsee you.\r\nBold words\r\n");
    for (const char* ext : {"docx", "odt", "doc"}) {
        const QString path = Dir.filePath(QStringLiteral("letters.") + QLatin1String(ext));
        QElapsedTimer clock;
        clock.start();
        ASSERT_NO_THROW(ExportFolderToWord(path, f)) << ext;
        std::printf("[ figures ] folder exported as .%s in %lld ms\n", ext, static_cast<long long>(clock.elapsed()));
        const TDocumentText back = ReadWordDocument(path);
        ASSERT_TRUE(back.Ok()) << ext << ": " << back.Error.toStdString();
        EXPECT_EQ(back.Text, expected) << ext;
        if (QLatin1String(ext) != QLatin1String("doc")) {
            EXPECT_TRUE(back.Html.contains(QStringLiteral("<b>Bold</b>"))) << ext << ": " << back.Html.toStdString();
        }
    }
    // Writer reads its own .docx back to the same text.
    const QString txt = Dir.filePath(QStringLiteral("letters.txt"));
    const TWriterJob job = WriterConvert(Dir.filePath(QStringLiteral("letters.docx")), txt);
    ASSERT_TRUE(job.Ok) << job.Error.toStdString();
    Figure(".docx to .txt", job);
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(t.readAll()).remove(QChar(0xFEFF)), QStringLiteral("Dear team,\nsee you.\nBold words\n"));
}

TEST_F(WriterTest, AWriterThatRunsIsUsedAndLeftRunning)
{
    // A profile that LibreOffice has made already: its first start restarts itself once,
    // which a user's running LibreOffice is long past.
    ASSERT_TRUE(WriterAutoCorrectReplaces().Ok);
    // The user's LibreOffice, already open (headless here), listening as the jobs ask.
    QProcess office;
    office.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
                 {QStringLiteral("--accept=pipe,name=%1;urp;").arg(WriterPipeName()), QStringLiteral("--headless"),
                  QStringLiteral("--norestore"), QStringLiteral("--nologo")});
    ASSERT_TRUE(office.waitForStarted());
    // It runs once it holds its profile's lock.
    const QString lock = Config->path() + QStringLiteral("/libreoffice/4/.lock");
    for (int i = 0; i < 1200 && !QFileInfo::exists(lock); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(lock));
    QThread::msleep(2000); // and has opened the pipe through which a second start hands over
    TWriterJob job;
    for (int i = 0; i < 3 && !(job = SetWriterAutoCorrectReplace(false)).Ok; ++i)
        QThread::msleep(500);
    ASSERT_TRUE(job.Ok) << job.Error.toStdString();
    EXPECT_FALSE(job.Started);
    Figure("switch on a running Writer", job);
    EXPECT_EQ(office.state(), QProcess::Running);
    const TWriterJob state = WriterAutoCorrectReplaces();
    EXPECT_FALSE(state.Started);
    EXPECT_EQ(state.Value, QStringLiteral("off"));
    EXPECT_EQ(office.state(), QProcess::Running);
    ASSERT_TRUE(SetWriterAutoCorrectReplace(true).Ok);
    office.terminate();
    if (!office.waitForFinished(30000))
        office.kill();
}

TEST(WriterMissing, EachJobSaysSoAndNothingIsReportedDone)
{
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    EXPECT_FALSE(WriterUnavailableReason().isEmpty());
    const TWriterJob job = WriterAutoCorrectReplaces();
    EXPECT_FALSE(job.Ok);
    EXPECT_TRUE(job.Error.contains(QStringLiteral("not installed")));

    TTestLibrary lib{nullptr, GetWindowsUserName()};
    TFakeImportHost host;
    TWordListImport words(lib.Main, host);
    QTemporaryDir dir;
    MSAutocorrectDisabled = false;
    // An AutoCorrect list of its own still comes in; switching Writer's off is refused with the reason.
    const QString list = QStringLiteral("/usr/lib/libreoffice/share/autocorr/acor_en-US.dat");
    if (QFileInfo::exists(list)) {
        ASSERT_NE(words.ImportWordAutoCorrect(lib.File, false, true, false, list), nullptr);
        EXPECT_EQ(host.Warnings, (QList<int>{3747}));
        EXPECT_FALSE(MSAutocorrectDisabled);
    }
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("Letters"));
    lib.Phrase(f, QStringLiteral("Plain"));
    for (const char* ext : {"docx", "doc"}) {
        const QString target = dir.filePath(QStringLiteral("x.") + QLatin1String(ext));
        try {
            ExportFolderToWord(target, f);
            ADD_FAILURE() << ext << " was written without LibreOffice";
        } catch (const EExportError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("not installed"))) << e.Message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // .odt needs nothing outside.
    ExportFolderToWord(dir.filePath(QStringLiteral("x.odt")), f);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("x.odt"))));
    qputenv("PATH", path);
}

} // namespace
