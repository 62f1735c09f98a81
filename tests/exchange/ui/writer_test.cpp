// LibreOffice Writer driven from outside, against the real program: its AutoCorrect
// list imported and its own replacement switched off (read back from its
// configuration), a folder exported as .docx, .odt and .doc and read back, a Writer
// that already runs used and left running, and clear failures without LibreOffice.
// A word processor phrase made from the manager's action while the progress window
// shows; Writer's own AutoText groups read
// through Writer; a job cancelled from the progress window.
// Each test program has a LibreOffice profile of its own (XDG_CONFIG_HOME).

#include "../ImportTestSupport.h"
#include "../../app/ItemDialogsFake.h"

#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/PhraseFrame.h"
#include "exchange/ui/MainWindowImportHost.h"
#include "exchange/ui/WriterProgress.h"
#include "input/MainWnd.h"

#include "exchange/Export.h"
#include "exchange/WordLists.h"
#include "exchange/WriterBridge.h"
#include "exchange/ui/WordDocument.h"
#include "macros/OfficeDocuments.h"

#include <QAction>
#include <QBuffer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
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
    // LibreOffice started through a wrapper that counts its starts: the import reads
    // the setting, asks and switches it off with one start.
    QTemporaryDir bin;
    const QString starts = bin.filePath(QStringLiteral("starts"));
    {
        QFile wrapper(bin.filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
        wrapper.write(QStringLiteral("#!/bin/sh\necho start >> '%1'\nexec '%2' \"$@\"\n")
                          .arg(starts, QStandardPaths::findExecutable(QStringLiteral("soffice")))
                          .toUtf8());
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    TCustomVekFolder* f = Words.ImportWordAutoCorrect(Lib.File, false, true, false, list);
    qputenv("PATH", path);
    QFile counted(starts);
    ASSERT_TRUE(counted.open(QIODevice::ReadOnly));
    EXPECT_EQ(counted.readAll().count("start"), 1);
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

// The progress window of the running job, when one shows.
TWriterProgressForm* ShownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TWriterProgressForm*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// LibreOffice processes that run with this test's profile (their UNO pipe).
int OfficeProcessesOfThePipe()
{
    int n = 0;
    const QByteArray mark = WriterPipeName().toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray c = cmdline.readAll();
            n += c.contains(mark) && c.contains("soffice") ? 1 : 0;
        }
    }
    return n;
}

TEST_F(WriterTest, WordProcessorPhraseMadeByTheManagersActionWhileTheProgressWindowShows)
{
    InstallImportSubsystem();
    TvekMWnd4 w;
    w.PhraseData = &Lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.resize(900, 600);
    m.show();
    TFakeItemDialogs dialogs;
    m.ItemCommands()->SetDialogs(&dialogs);
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("Letters"));
    Lib.Phrase(f, QStringLiteral("first"));
    m.SelectItem(f);

    // What the user sees while Writer works.
    QString shownText, shot;
    bool modal = false, cancelOffered = false;
    QTimer watch;
    watch.setInterval(200);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TWriterProgressForm* form = ShownProgress();
        if (!form)
            return;
        shownText = form->WaitLbl->text();
        modal = form->windowModality() == Qt::ApplicationModal;
        cancelOffered = form->CancelBtn->isVisible() && form->CancelBtn->isEnabled();
        const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
        if (!dir.isEmpty() && shot.isEmpty() && form->isActiveWindow()) {
            shot = dir + QStringLiteral("/writer-progress.png");
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        }
    });
    watch.start();
    QAction* act = m.findChild<QAction*>(QStringLiteral("NewDocPhraseAct"));
    ASSERT_NE(act, nullptr);
    ASSERT_TRUE(act->isEnabled());
    EXPECT_EQ(act->toolTip(), act->text().remove(u'&'));
    QElapsedTimer clock;
    clock.start();
    act->trigger();
    std::printf("[ figures ] word processor phrase made in %lld ms (Writer started for it)\n",
                static_cast<long long>(clock.elapsed()));
    watch.stop();

    EXPECT_TRUE(dialogs.Asked.isEmpty()) << dialogs.Asked.join(u' ').toStdString();
    auto* p = dynamic_cast<TVekPhrase*>(f->LastChild());
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Description(), QStringLiteral("first"));
    EXPECT_EQ(p->Description(), FTLanguage().TranslateStr(1017));
    EXPECT_EQ(m.LastSelected, p);
    EXPECT_EQ(p->ViewMode(), 4);
    // It holds a new empty Writer document, and nothing else.
    ASSERT_TRUE(IsWriterDocument(p->OLEBytes()));
    const TDocumentText doc = ReadOdtBytes(p->OLEBytes());
    EXPECT_TRUE(doc.Ok()) << doc.Error.toStdString();
    EXPECT_TRUE(doc.Text.trimmed().isEmpty());
    EXPECT_TRUE(p->RichTextField().isEmpty());
    EXPECT_TRUE(p->GetPlainText(false).isEmpty());
    EXPECT_EQ(shownText, TWriterProgressForm::JobText(QStringLiteral("document")));
    EXPECT_TRUE(modal);
    EXPECT_TRUE(cancelOffered);
    EXPECT_EQ(ShownProgress(), nullptr);
    if (!shot.isEmpty())
        std::printf("[ screenshot ] %s\n", qPrintable(shot));
    // Writer closed again what it started for the phrase.
    EXPECT_EQ(OfficeProcessesOfThePipe(), 0);

    // The phrase frame shows a word processor phrase's document with its formatting,
    // read-only (here a document with text, as the user's Writer would save it).
    QTextDocument rich;
    rich.setHtml(QStringLiteral("<p><b>Dear</b> team,</p><p>see you.</p>"));
    QBuffer odf;
    odf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTextDocumentWriter(&odf, "ODF").write(&rich));
    const QByteArray written = odf.data();
    p->SetDataStream(QString(), QString(), QString(), nullptr, &written, QString(), QString(), QString());
    m.SelectItem(f);
    m.SelectItem(p);
    auto* frame = dynamic_cast<TPhraseFrame*>(m.Frames()->Frame(p->DataType()));
    ASSERT_NE(frame, nullptr);
    QTextEdit* memo = frame->RichMemo;
    ASSERT_TRUE(memo->isVisible());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->toPlainText().trimmed(), QStringLiteral("Dear team,\nsee you."));
    QTextCursor first(memo->document());
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
    if (const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        m.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/manager-word-phrase.png"));
    }
}

TEST_F(WriterTest, AutoTextReadFromWritersOwnGroupsAndTheChosenOne)
{
    // The user's own AutoText group (here a copy of business cards Writer ships), in the
    // folder Writer keeps the user's groups in; the chosen group is Writer's "Standard".
    const QString shipped = QStringLiteral("/usr/lib/libreoffice/share/autotext/en-US");
    const QString chosen = shipped + QStringLiteral("/standard.bau");
    if (!QFileInfo::exists(chosen) || !QFileInfo::exists(shipped + QStringLiteral("/crdbus50.bau")))
        GTEST_SKIP() << "LibreOffice's English AutoText is not installed";
    const QString own = Profile() + QStringLiteral("/autotext");
    ASSERT_TRUE(QDir().mkpath(own));
    QFile::remove(own + QStringLiteral("/cards.bau"));
    ASSERT_TRUE(QFile::copy(shipped + QStringLiteral("/crdbus50.bau"), own + QStringLiteral("/cards.bau")));

    const TWriterJob groups = WriterAutoTextGroups(chosen);
    ASSERT_TRUE(groups.Ok) << groups.Error.toStdString();
    Figure("AutoText groups read", groups);

    TCustomVekFolder* f = Words.ImportWordAutoText(Lib.File, true, false, chosen);
    ASSERT_NE(f, nullptr) << Host.LogLines.join(u'\n').toStdString();
    QMap<QString, QString> phrases;
    for (TCustomVekData* c = f->FirstChild(); c; c = c->NextData())
        if (auto* p = dynamic_cast<TVekPhrase*>(c))
            phrases.insert(p->Description(), p->GetPlainText(false));
    struct TCase {
        const char* Name;
        const char* Starts; // nullptr: not imported
    } cases[] = {
        {"Attention:", "Attention:"},                          // the chosen group
        {"Best wishes,", "Best wishes"},                       // its entry of 11 characters
        {"Modern, only Company", "\n\n\nFexample Acme Co"},    // the user's own group, read by Writer
        {"Header Page One Brochure", nullptr},                 // another of Writer's shipped groups
    };
    for (const TCase& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(phrases.contains(name), c.Starts != nullptr) << c.Name;
        if (c.Starts) {
            EXPECT_TRUE(phrases.value(name).startsWith(QString::fromUtf8(c.Starts)))
                << c.Name << ": " << phrases.value(name).left(40).toStdString();
        }
    }
    for (auto it = phrases.cbegin(); it != phrases.cend(); ++it)
        EXPECT_GE(it.value().size(), 5) << it.key().toStdString();
}

TEST_F(WriterTest, CancelInTheProgressWindowStopsTheJobAndClosesTheWriterItStarted)
{
    InstallWriterProgress();
    // Cancel while Writer is still starting.
    QTimer::singleShot(1500, [] {
        if (TWriterProgressForm* form = ShownProgress())
            QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    const TWriterJob job = WriterMakeDocument(QString(), Dir.path());
    const qint64 took = clock.elapsed();
    WriterProgressFactory() = nullptr;
    EXPECT_FALSE(job.Ok);
    EXPECT_TRUE(job.Canceled) << job.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("document.odt"))));
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_EQ(OfficeProcessesOfThePipe(), 0);
    std::printf("[ figures ] a job cancelled 1.5 s into Writer's start ended after %lld ms\n",
                static_cast<long long>(took));
    // The profile is left fit for the next job.
    const TWriterJob next = WriterAutoCorrectReplaces();
    EXPECT_TRUE(next.Ok) << next.Error.toStdString();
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
    // No word processor phrase is made: the phrase and its place stay as they were.
    TVekPhrase* plain = lib.Phrase(f, QStringLiteral("Again"));
    QString error;
    EXPECT_FALSE(PhraseToWordDocument(plain, error));
    EXPECT_TRUE(error.contains(QStringLiteral("not installed"))) << error.toStdString();
    EXPECT_FALSE(plain->HasOLE());
    InstallWordDocumentWriter();
    TFakeItemDialogs dialogs;
    TItemCommands commands(dialogs);
    const int before = f->Count();
    EXPECT_EQ(commands.NewItem(plain, TNewItemKind::DocPhrase, false), nullptr);
    EXPECT_EQ(f->Count(), before);
    EXPECT_EQ(dialogs.Asked, QStringList{QStringLiteral("error:") + FTLanguage().TranslateStr(3507)});
    WriterProgressFactory() = nullptr;
    // .odt needs nothing outside.
    ExportFolderToWord(dir.filePath(QStringLiteral("x.odt")), f);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("x.odt"))));
    qputenv("PATH", path);
}

} // namespace
