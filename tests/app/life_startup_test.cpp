// Start-up and shut-down of the program on the simulated desktop, with real files in
// a scratch home.

#include "LifeFixture.h"

#include "app/CommandLine.h"
#include "app/ItemHints.h"
#include "app/LinkHandler.h"
#include "app/SettingsStore.h"
#include "app/ConfigXml.h"
#include "core/GenFuncU.h"
#include "core/InetU.h"
#include "core/RunSwitches.h"
#include "input/ExPopupMenu.h"
#include "input/ExShortcuts.h"
#include "input/FloatingToolbars.h"
#include "model/VekTypes.h"
#include "model/ExtendedFile.h"
#include "model/VekMainFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Autotexts of the default phrase file as the next start finds them.
QStringList AutotextsOf(TvekMWnd4& W)
{
    QStringList list;
    GetAutotextList(W.PhraseData, &list);
    list.sort();
    return list;
}

} // namespace

TEST_F(LifeTest, AFreshHomeStartsHiddenWithTheDefaultFileAndGreetsOnce)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    EXPECT_FALSE(Manager.Shown);
    EXPECT_EQ(Manager.Opened, 0);
    EXPECT_TRUE(Tray.Visible);
    EXPECT_TRUE(QFileInfo(DefaultFile()).isFile());
    EXPECT_TRUE(Sim.HookRunning());
    EXPECT_EQ(Tray.BalloonCount(Text(2708)), 1);
    EXPECT_EQ(Tray.BalloonCount(Text(2999)), 1);
    EXPECT_EQ(State().BalloonKind, 7);
    EXPECT_EQ(Tray.Hint, QStringLiteral("Quillet v0.1.0 - Debug\n") + Text(2818));
    EXPECT_FALSE(State().isTmpDisabled);
    EXPECT_FALSE(W().Settings.fIsLoading);
    // A fresh window at 96 dpi: the default width 750 raised to the minimum 760, and
    // the user cannot make it smaller than 760 x 550.
    EXPECT_EQ(Manager.Bounds.size(), QSize(760, 570));
    EXPECT_EQ(Manager.MinimumSize, QSize(760, 550));

    const QString log = LogText();
    for (const QString& line : {QStringLiteral("Loading file: ") + DefaultFile(),
                                QStringLiteral("Finished loading file: ") + DefaultFile(),
                                QStringLiteral("Operating system: "), QString(102, u'-'), QStringLiteral("Hook Ready"),
                                QStringLiteral("Quillet enabled [0]"), QStringLiteral("Running proccesses:")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();

    Stop();
    const QString config = QString::fromUtf8(ReadAll(ConfigFile()));
    EXPECT_TRUE(config.contains(QStringLiteral("[Misc]\r\nMacroUsed=0\r\nFirstStart=0"))) << config.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("Close time: ")));
    EXPECT_FALSE(Boxes->Shown(QStringLiteral("Unexpected errors"))) << LogText().toStdString();

    // The next start finds what the first left and does not greet again.
    const QByteArray phrases = ReadAll(DefaultFile());
    ASSERT_TRUE(Start());
    EXPECT_EQ(Tray.BalloonCount(Text(2708)), 0);
    EXPECT_EQ(Tray.BalloonCount(Text(2999)), 0);
    EXPECT_EQ(ReadAll(DefaultFile()), phrases);
}

// A debug run that ends without errors offers to mail its log; one with errors tells
// about them instead; the hidden-options mode asks nothing.
TEST_F(LifeTest, ADebugRunOffersItsReportWhenItEnds)
{
    const struct {
        bool Error, Hidden, Offered;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Start({QStringLiteral("-debug")}));
        Boxes->Boxes.clear();
        Boxes->Answers = {mrNo};
        if (c.Error)
            W().DoLog(QStringLiteral("an error"), lmExceptions);
        W().Settings.doHidden = c.Hidden;
        Stop();
        EXPECT_EQ(Boxes->Shown(Text(2665)), c.Offered) << c.Error << c.Hidden;
        if (c.Offered) {
            EXPECT_EQ(Boxes->Boxes.last().Caption, Text(840));
            EXPECT_EQ(Boxes->Boxes.last().Flags, mbYesNo);
        }
        EXPECT_EQ(Boxes->Shown(QStringLiteral("Unexpected errors")), c.Error);
    }
}

TEST_F(LifeTest, WithoutANotificationAreaTheManagerShowsAndASecondStartOpensIt)
{
    Tray.Available = false;
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    EXPECT_TRUE(Manager.Shown);
    EXPECT_FALSE(Tray.Visible);
    // Balloons still show (as windows of the service); the greeting that points at the
    // notification area does not.
    EXPECT_EQ(Tray.BalloonCount(Text(2999)), 1);
    EXPECT_EQ(Tray.BalloonCount(Text(2708)), 0);
    EXPECT_TRUE(LogText().contains(QStringLiteral("no notification area")));

    // The manager is the program's face here: abbreviations typed elsewhere expand.
    EXPECT_FALSE(W().Input.ManagerVisible);
    AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));
    Sim.Type(QStringLiteral("x btw "));
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("x by the way "));
    W().Shell->DoCommand(QStringLiteral("execphrase:btw"));
    EXPECT_EQ(EditorText(), QStringLiteral("x by the way by the way"));

    Manager.HideMain();
    DeliverInstanceMessage(W(), TInstanceMessage::ShowRequest());
    Pump();
    EXPECT_TRUE(Manager.Shown);
    EXPECT_EQ(Manager.Opened, 2);
    // The balloon of the second start sends nobody looking for an icon.
    EXPECT_EQ(Tray.BalloonCount(Text(831)), 0);
    EXPECT_EQ(Tray.BalloonCount(Text(3996)), 1);
    EXPECT_FALSE(Text(3996).contains(QStringLiteral("notification area")));
}

// A notification area that comes and goes while the program runs: the program moves
// into it, and when it goes the manager opens again as the program's face; a second
// start's balloon follows what the desktop has now.
TEST_F(LifeTest, WhenTheNotificationAreaGoesTheManagerComesBack)
{
    Tray.Available = false;
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    ASSERT_TRUE(Manager.Shown);
    const auto waitFor = [](const std::function<bool()>& Condition) {
        QElapsedTimer waited;
        waited.start();
        while (!Condition() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return Condition();
    };
    Tray.Available = true;
    ASSERT_TRUE(waitFor([this] { return Tray.Visible; }));
    EXPECT_TRUE(State().TrayAvailable);
    // Put away, it now lives in the notification area.
    Manager.HideMain();
    DeliverInstanceMessage(W(), TInstanceMessage::ShowRequest());
    Pump();
    EXPECT_FALSE(Manager.Shown);
    EXPECT_EQ(Tray.BalloonCount(Text(831)), 1);

    const int opened = Manager.Opened;
    Tray.Available = false;
    ASSERT_TRUE(waitFor([this] { return !State().TrayAvailable; }));
    EXPECT_TRUE(Manager.Shown);
    EXPECT_EQ(Manager.Opened, opened + 1);
    EXPECT_FALSE(W().Input.ManagerVisible);
    EXPECT_TRUE(LogText().contains(QStringLiteral("notification area went away")));
    DeliverInstanceMessage(W(), TInstanceMessage::ShowRequest());
    Pump();
    EXPECT_EQ(Tray.BalloonCount(Text(3996)), 1);
    EXPECT_EQ(Tray.BalloonCount(Text(831)), 1);
}

// The icon is tried again every second until the desktop takes it: a notification area
// that comes after the start, or one that refuses the icon a few times. Once shown, the
// program lives in the notification area (a second start no longer opens the manager).
TEST_F(LifeTest, TheTrayIconIsTriedEverySecondUntilTheDesktopTakesIt)
{
    struct TTrayCase {
        const char* Name;
        bool AvailableAtStart;
        int Refusals;
    };
    for (const TTrayCase& c : {TTrayCase{"a notification area that comes later", false, 0},
                               TTrayCase{"a notification area that refuses twice", true, 2}}) {
        SCOPED_TRACE(c.Name);
        Tray.Available = c.AvailableAtStart;
        Tray.ShowFailures = c.Refusals;
        ASSERT_TRUE(Start());
        EXPECT_FALSE(Tray.Visible);
        EXPECT_EQ(Manager.Shown, !c.AvailableAtStart);
        Tray.Available = true;
        QElapsedTimer waited;
        waited.start();
        while (!Tray.Visible && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(Tray.Visible);
        EXPECT_EQ(Tray.ShowFailures, 0);
        EXPECT_TRUE(State().TrayAvailable);
        Manager.HideMain();
        const int opened = Manager.Opened;
        DeliverInstanceMessage(W(), TInstanceMessage::ShowRequest());
        Pump();
        EXPECT_EQ(Manager.Opened, opened);
        Stop();
        Tray.Visible = false;
    }
}

TEST_F(LifeTest, ASecondStartWithoutArgumentsShowsTheNoticeAndFrontsAShownManager)
{
    ASSERT_TRUE(Start());
    DeliverInstanceMessage(W(), TInstanceMessage::ShowRequest());
    Pump();
    EXPECT_EQ(Tray.BalloonCount(Text(831)), 1);
    EXPECT_EQ(State().BalloonKind, 0);
    EXPECT_FALSE(Manager.Shown);

    // With a tray, the open manager pauses expansion while the user works in it.
    AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));
    Manager.OpenMain();
    EXPECT_TRUE(W().Input.ManagerVisible);
    Sim.Type(QStringLiteral("btw "));
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("btw "));
    Manager.HideMain();
    EXPECT_FALSE(W().Input.ManagerVisible);
}

TEST_F(LifeTest, AProgramThatCannotWorkSaysWhyAndEnds)
{
    struct TCase {
        const char* What;
        bool NoDesktop;
        const char* SelfCheck;
        bool HookFails;
        QString Box;
        bool Loaded;
    };
    const TCase cases[] = {
        {"no desktop", true, "", false, QStringLiteral("there is no X display"), false},
        {"desktop lacks a service", false, "The X server lacks the extensions RECORD.", false,
         QStringLiteral("The X server lacks the extensions RECORD."), false},
        // The hook starts before the phrase files load: nothing is loaded or made.
        {"hook cannot start", false, "", true, QStringLiteral("Unable to set keyboard hook."), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Boxes->Boxes.clear();
        QFile::remove(DefaultFile());
        Sim.SetSelfCheckError(QString::fromLatin1(c.SelfCheck));
        Sim.SetHookStartFails(c.HookFails);
        TShellEnvironment env = Environment({});
        if (c.NoDesktop) {
            env.Desktop = nullptr;
            env.DesktopError = QStringLiteral("there is no X display (DISPLAY is not set)");
        }
        EXPECT_FALSE(StartWith(env));
        EXPECT_EQ(State().ExitCode, 1);
        EXPECT_TRUE(Boxes->Shown(c.Box));
        EXPECT_EQ(QFileInfo::exists(DefaultFile()), c.Loaded);
        // Expansion is switched on again on the way out.
        EXPECT_FALSE(State().isTmpDisabled);
        Stop();
    }
    Sim.SetSelfCheckError(QString());
    Sim.SetHookStartFails(false);
}

TEST_F(LifeTest, ShutdownOnTheFirstStartEndsAtOnceWithoutTouchingAnything)
{
    EXPECT_FALSE(Start({QStringLiteral("-shutdown")}));
    EXPECT_EQ(State().ExitCode, 0);
    Stop();
    EXPECT_FALSE(QFileInfo::exists(DefaultFile()));
    EXPECT_FALSE(QFileInfo::exists(ConfigFile()));
}

TEST_F(LifeTest, ADamagedPhraseFileAsksWhatToDo)
{
    // A phrase file of the program's own, kept as the backup copy of a second file
    // that is opened beside the (empty) main one.
    ASSERT_TRUE(Start());
    AddPhrase(QStringLiteral("hw"), QStringLiteral("Hello"));
    Stop();
    const QByteArray good = ReadAll(DefaultFile());
    ASSERT_TRUE(QFile::remove(DefaultFile()));
    const QString second = Path(QStringLiteral("second.phr"));

    struct TCase {
        const char* What;
        std::deque<TXmlErrAnswer> Answers;
        std::deque<int> BoxAnswers; // the question after Ignore
        bool Backup;
        int Dialogs;
        QString Box;
        int BlockReason;
        QStringList Autotexts;
    };
    const QStringList none;
    const TCase cases[] = {
        {"read only", {xeReadOnly}, {}, false, 1, Text(917), 2, none},
        {"ignore, then cancel the question", {xeIgnore, xeReadOnly}, {mrCancel}, false, 2, Text(917), 2, none},
        {"ignore and go on", {xeIgnore}, {mrOk}, false, 1, Text(912), 2, none},
        {"restore from the backup", {xeRestore}, {}, true, 1, Text(913), 0, {QStringLiteral("hw")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The damaged file is written as a hostile or broken tool would leave it.
        ASSERT_TRUE(WriteAll(second, QByteArray("<phrases>\r\n<folder>\r\n")));
        QFile::remove(second + QStringLiteral(".bak"));
        if (c.Backup) {
            ASSERT_TRUE(WriteAll(second + QStringLiteral(".bak"), good));
        }
        Dialogs.XmlAnswers = c.Answers;
        Dialogs.XmlShown.clear();
        Boxes->Answers = c.BoxAnswers;
        Boxes->Boxes.clear();
        ASSERT_TRUE(Start({QStringLiteral("-debug"), QStringLiteral("-open=") + second}));
        ASSERT_EQ(Dialogs.XmlShown.size(), c.Dialogs);
        // The file by its name and the reason in words, not the reader's quote of it.
        EXPECT_TRUE(Dialogs.XmlShown[0].Message.startsWith(SafeFormat(Text(3707), {second, Text(3705)})))
            << Dialogs.XmlShown[0].Message.toStdString();
        EXPECT_EQ(Dialogs.XmlShown[0].Caption, Text(825));
        EXPECT_TRUE(Dialogs.XmlShown[0].Message.endsWith(QStringLiteral("\r\r") + Text(911)));
        EXPECT_EQ(Dialogs.XmlShown[0].CanRestore, c.Backup);
        EXPECT_TRUE(Boxes->Shown(c.Box));
        ASSERT_EQ(W().PhraseData->FilesCount(), 2);
        TCustomVekFile* file = W().PhraseData->FileList.last();
        EXPECT_EQ(file->GetLocalLocation(), second);
        EXPECT_EQ(file->BlockReason(), c.BlockReason);
        EXPECT_EQ(AutotextsOf(W()), c.Autotexts);
        const QString report = QString::fromUtf8(ReadAll(LogFolder() + QStringLiteral("error.txt")));
        EXPECT_TRUE(report.startsWith(QStringLiteral("Error log: \r\nQuillet v0.1.0"))) << report.toStdString();
        Stop();
        // Nothing was written over the damaged file unless the user restored it.
        EXPECT_EQ(ReadAll(second) == good, c.Backup);
    }
}

TEST_F(LifeTest, AnUnwritableDocumentsFolderLeavesTheProgramRunning)
{
    // The folder for the phrases cannot be made: a file stands in its place (which
    // also holds for a user who may write everywhere).
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("Documents/Quillet")), QByteArray("not a folder")));
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    EXPECT_TRUE(Sim.HookRunning());
    EXPECT_TRUE(Tray.Visible);
    EXPECT_TRUE(LogText().contains(QStringLiteral("The documents folder cannot be created")));
    // Expansion still works.
    W().Shell->DoExecText(QStringLiteral("still {#calc 2+3}"));
    EXPECT_EQ(EditorText(), QStringLiteral("still 5"));
    Stop();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Documents/Quillet"))), QByteArray("not a folder"));
}

TEST_F(LifeTest, AConfigFileThatCannotBeWrittenNeverCostsAPhrase)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));
    // config.xml cannot be replaced: a folder stands in its place.
    QFile::remove(ConfigFile());
    ASSERT_TRUE(QDir().mkpath(ConfigFile()));
    Stop();
    EXPECT_TRUE(QFileInfo(ConfigFile()).isDir());
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    EXPECT_EQ(AutotextsOf(W()), QStringList{QStringLiteral("btw")});
    EXPECT_TRUE(LogText().contains(QStringLiteral("config.xml not written")));
}

TEST_F(LifeTest, PausesNestAndTheSwitchAnnouncesItsChanges)
{
    ASSERT_TRUE(Start());
    Sim.ClearHookMessages();
    auto disables = [this] {
        int n = 0;
        for (const TSimHookMessage& m : Sim.HookMessages())
            n += m.Msg == WM_HOOKDISABLE ? 1 : 0;
        return n;
    };
    W().Shell->TmpEnable(false);
    W().Shell->TmpEnable(false);
    W().Shell->TmpEnable(true);
    Pump();
    EXPECT_TRUE(State().isTmpDisabled);
    EXPECT_FALSE(Manager.Enabled);
    EXPECT_FALSE(Tray.MenuEnabled);
    EXPECT_EQ(disables(), 1);
    W().Shell->TmpEnable(true);
    W().Shell->TmpEnable(true); // one resume too many changes nothing
    Pump();
    EXPECT_FALSE(State().isTmpDisabled);
    EXPECT_EQ(State().DisabledCount, 0);
    EXPECT_TRUE(Manager.Enabled);
    EXPECT_TRUE(Tray.MenuEnabled);
    EXPECT_EQ(disables(), 2);
    ASSERT_FALSE(Sim.HookMessages().empty());
    EXPECT_EQ(Sim.HookMessages().back().WParam, 0u);

    Tray.Balloons.clear();
    W().Shell->SetDisabled(true);
    W().Shell->SetDisabled(true);
    EXPECT_TRUE(W().Input.fIsDisabled);
    EXPECT_TRUE(Tray.DisabledChecked);
    EXPECT_EQ(Tray.Hint.section(u'\n', 1), Text(870));
    W().Shell->SetDisabled(false);
    ASSERT_EQ(Tray.Balloons.size(), 2);
    EXPECT_EQ(Tray.Balloons[0].Text, Text(870));
    EXPECT_EQ(Tray.Balloons[1].Text, Text(2829));
}

TEST_F(LifeTest, LockingTheSessionStopsTheHookAndUnlockingStartsItAgain)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    ASSERT_TRUE(Sim.HookRunning());
    ASSERT_EQ(Session.Receivers, QList<QObject*>{&W()});
    const struct {
        unsigned Code;
        bool Running;
        const char* Log;
    } steps[] = {
        {scSessionLock, false, "Session locked"},         {scSessionUnlock, true, "Session UNlocked"},
        {scConsoleDisconnect, false, "Disconnected from console"}, {scConsoleConnect, true, "Connected to the console"},
        {5, true, "Session change: 5"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Log);
        Session.Post(s.Code);
        Pump();
        EXPECT_EQ(Sim.HookRunning(), s.Running);
        EXPECT_TRUE(LogText().contains(QLatin1String(s.Log)));
    }
    // Expansion works again after the unlock.
    W().Shell->DoExecText(QStringLiteral("back"));
    EXPECT_EQ(EditorText(), QStringLiteral("back"));
    Stop();
    EXPECT_TRUE(Session.Receivers.isEmpty());
}

TEST_F(LifeTest, TheEndOfTheSessionSavesWhatIsModified)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    const QByteArray before = ReadAll(DefaultFile());
    AddPhrase(QStringLiteral("sig"), QStringLiteral("Kind regards"));
    QFile::remove(ConfigFile());
    EXPECT_EQ(SendMessageTo(&W(), WM_QUERYENDSESSION), 1);
    EXPECT_TRUE(State().osShutDown);
    EXPECT_NE(ReadAll(DefaultFile()), before);
    EXPECT_TRUE(QFileInfo(ConfigFile()).isFile());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Main file modified")));
}

// The session manager's request to save (a save of the session's state, at its end or
// while it goes on) saves what is modified, and the program runs on as before: the end of
// the session is not assumed, so its messages to the user still show.
TEST_F(LifeTest, TheSessionManagersSaveKeepsTheProgramGoing)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    const QByteArray before = ReadAll(DefaultFile());
    AddPhrase(QStringLiteral("sig"), QStringLiteral("Kind regards"));
    QFile::remove(ConfigFile());
    EXPECT_TRUE(SaveForSessionManager());
    EXPECT_FALSE(State().osShutDown);
    EXPECT_FALSE(State().CloseRequested);
    EXPECT_NE(ReadAll(DefaultFile()), before);
    EXPECT_TRUE(QFileInfo(ConfigFile()).isFile());
    EXPECT_TRUE(LogText().contains(QStringLiteral("The session manager asks the program to save its state")));
    EXPECT_FALSE(LogText().contains(QStringLiteral("Windows is shutting down")));
    Stop();
}

TEST_F(LifeTest, ATerminationSignalSavesAndEndsTheProgram)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    AddPhrase(QStringLiteral("ty"), QStringLiteral("Thank you"));
    // Makes a debug run end with an error counted: nobody is asked at a signal.
    W().DoLog(QStringLiteral("an error"), lmExceptions);
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    EXPECT_EQ(Run->Exec(), 0);
    EXPECT_TRUE(State().UnattendedClose);
    Stop();
    EXPECT_FALSE(Boxes->Shown(QStringLiteral("Unexpected errors")));
    ASSERT_TRUE(Start());
    EXPECT_EQ(AutotextsOf(W()), QStringList{QStringLiteral("ty")});
}

TEST_F(LifeTest, ADebugRunThatLoggedErrorsNamesItsLogWhenTheUserEndsIt)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    const QString log = Logger().FileName();
    W().DoLog(QStringLiteral("an error"), lmExceptions);
    Stop();
    EXPECT_TRUE(Boxes->Shown(QStringLiteral("Check %1 for details.").arg(log)));
}

TEST_F(LifeTest, TheTemporaryFolderGoesOnlyWhenItIsTheProgramsOwn)
{
    ASSERT_TRUE(Start());
    const QString temp = QDir::cleanPath(TempFolder());
    ASSERT_TRUE(QFileInfo(temp).isDir());
    EXPECT_EQ((QFileInfo(temp).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup)).toInt(), 0);
    ASSERT_TRUE(WriteAll(temp + QStringLiteral("/picture.png"), "png"));
    Stop();
    EXPECT_FALSE(QFileInfo::exists(temp));

    QDir().mkpath(temp);
    QDir().mkpath(Path(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere")), Path(QStringLiteral("link"))));
    const struct {
        QString Path;
        bool Removable;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("/"), false},
        {Path(QStringLiteral("elsewhere")), false},
        {temp, true},
        {temp + u'/', true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRemovableTempFolder(c.Path), c.Removable) << c.Path.toStdString();

    // The folder set names a link: it is left, and what it points to too.
    TFolderSet links = Folders();
    links.TempFolder = Path(QStringLiteral("link/"));
    SetFolders(links);
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("elsewhere/keep.txt")), "keep"));
    QString why;
    EXPECT_FALSE(IsRemovableTempFolder(links.TempFolder, &why));
    EXPECT_EQ(why, QStringLiteral("it is a symbolic link"));
    ASSERT_TRUE(Start());
    Stop();
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("elsewhere/keep.txt"))));
}

TEST_F(LifeTest, TheErrorReportCompletesLineBreaksAndNamesThePhraseFile)
{
    ASSERT_TRUE(Start());
    const QString report = W().Shell->GenerateErrorLog(QStringLiteral("first\rsecond\r\nthird\r"));
    EXPECT_TRUE(report.startsWith(QStringLiteral("Error log: \r\nQuillet v0.1.0\r\nfirst\r\nsecond\r\nthird\r\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nWindows Version: ")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("\r\nPhrase file: ") + DefaultFile()));
}

// The program gives its main window the macro language when it makes it: the road
// expands a phrase's commands from the start.
TEST_F(LifeTest, TheStartedProgramExpandsPhrasesWithTheMacroLanguage)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(W().Input.PhraseExpander(), nullptr);
    QString result;
    W().Input.ParseMacros(0, QStringLiteral("a {#uppercase b}"), 255, nullptr, QString(), false, 0, QString(), QString(),
                    false, result);
    EXPECT_EQ(result, QStringLiteral("a B"));
}

TEST_F(LifeTest, TheProgramsHotkeysAndTheInputSidesNoticesReachTheShell)
{
    ASSERT_TRUE(Start());
    Tray.Balloons.clear();
    // Ctrl+Alt+E switches expansion off and on again.
    W().Settings.SetEnDisHotkey(std::uint16_t(0x45 | 0x400 | 0x800));
    ASSERT_TRUE(Sim.Press(QStringLiteral("Ctrl+Alt+E")));
    Pump();
    EXPECT_TRUE(W().Input.fIsDisabled);
    ASSERT_TRUE(Sim.Press(QStringLiteral("Ctrl+Alt+E")));
    Pump();
    EXPECT_FALSE(W().Input.fIsDisabled);
    // A notice of the input side shows as a balloon of the tray icon.
    W().Settings.doIgnoreCaps = true;
    PostMessageTo(&W(), WM_HOOKCAPSLOCK);
    Pump();
    ASSERT_EQ(Tray.Balloons.size(), 3);
    EXPECT_EQ(Tray.Balloons[0].Text, Text(870));
    EXPECT_EQ(Tray.Balloons[1].Text, Text(2829));
    EXPECT_EQ(Tray.Balloons[2].Text, Text(952));
    EXPECT_EQ(State().BalloonKind, 5);
}

TEST_F(LifeTest, UnexpectedErrorsAreLoggedButNotWhileClosing)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    LogUnexpectedError(QStringLiteral("first"));
    EXPECT_EQ(W().ExceptCount, 1);
    State().AppClosing = true;
    LogUnexpectedError(QStringLiteral("second"));
    W().Settings.doAllErrors = true;
    LogUnexpectedError(QStringLiteral("third"));
    State().AppClosing = false;
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Unexpected Error: first")));
    EXPECT_FALSE(log.contains(QStringLiteral("Unexpected Error: second")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unexpected Error: third")));
}

TEST_F(LifeTest, ADamagedMainFileIsKeptAsideAndANewOneStartsAtOnce)
{
    ASSERT_TRUE(Start());
    AddPhrase(QStringLiteral("hw"), QStringLiteral("Hello"));
    Stop();
    const QByteArray good = ReadAll(DefaultFile());
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* What;
        QByteArray Bytes;
        int Reason;
    } cases[] = {
        {"truncated", good.left(good.size() / 2), 3701},
        {"random bytes", noise, 3705},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QDir docs(QFileInfo(DefaultFile()).absolutePath());
        for (const QString& kept : docs.entryList({QStringLiteral("*.damaged-*")}))
            docs.remove(kept);
        ASSERT_TRUE(WriteAll(DefaultFile(), c.Bytes));
        Boxes->Boxes.clear();
        Dialogs.XmlShown.clear();
        ASSERT_TRUE(Start({QStringLiteral("-debug")}));
        // One readable message with both names and the reason in words.
        ASSERT_EQ(Boxes->Boxes.size() + Dialogs.XmlShown.size(), 1);
        ASSERT_EQ(Boxes->Boxes.size(), 1);
        const QStringList kept = docs.entryList({QStringLiteral("phrases.damaged-*.phr")});
        ASSERT_EQ(kept.size(), 1);
        const QString aside = docs.absoluteFilePath(kept[0]);
        EXPECT_EQ(Boxes->Boxes[0].Text, SafeFormat(Text(3700), {DefaultFile(), Text(c.Reason), aside}));
        EXPECT_EQ(ReadAll(aside), c.Bytes);
        // A usable, empty library whose new file is written at once.
        TCustomVekFile* file = W().PhraseData->MainFile();
        EXPECT_FALSE(file->IsReadOnly());
        EXPECT_EQ(file->Count(), 0);
        EXPECT_TRUE(QFileInfo(DefaultFile()).isFile());
        AddPhrase(QStringLiteral("nw"), QStringLiteral("New"));
        Stop();
        // The next start is clean.
        Boxes->Boxes.clear();
        ASSERT_TRUE(Start());
        EXPECT_TRUE(Boxes->Boxes.isEmpty());
        EXPECT_TRUE(Dialogs.XmlShown.isEmpty());
        EXPECT_EQ(AutotextsOf(W()), QStringList{QStringLiteral("nw")});
        Stop();
    }
}

// Something other than a phrase file in the main file's place (an empty file, a folder,
// a named pipe, a link to a folder or to a device) is a damaged file: one message names
// it, it is kept aside as it stands (a link as a link), and a new library starts; a
// device at the end of a link is never written to nor replaced.
TEST_F(LifeTest, AnOddMainFileIsKeptAsideWithAMessageAndNothingIsWrittenThroughIt)
{
    const QString docsPath = QFileInfo(DefaultFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(docsPath));
    const QByteArray docsName = QFile::encodeName(docsPath);
    const QByteArray main = QFile::encodeName(DefaultFile());
    const QByteArray node = docsName + "/node";
    const QByteArray folder = docsName + "/folder";
    const bool root = ::geteuid() == 0;
    const struct {
        const char* What;
        std::function<bool()> Make;
        int Reason;
        bool Link;
    } cases[] = {
        {"empty file", [&] { return WriteAll(DefaultFile(), QByteArray()); }, 3729, false},
        {"folder", [&] { return QDir().mkdir(DefaultFile()); }, 3725, false},
        {"named pipe", [&] { return ::mkfifo(main.constData(), 0600) == 0; }, 3727, false},
        {"link to a folder",
         [&] { return QDir().mkpath(QFile::decodeName(folder)) && ::symlink(folder.constData(), main.constData()) == 0; },
         3725, true},
        // A device node of the test's own (the null device's numbers), never the system's.
        {"link to a device",
         [&] {
             return root && ::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 &&
                    ::symlink(node.constData(), main.constData()) == 0;
         },
         3726, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QDir docs(docsPath);
        for (const QString& kept : docs.entryList({QStringLiteral("*.damaged-*")}, QDir::AllEntries | QDir::System))
            if (::unlink(QFile::encodeName(docs.absoluteFilePath(kept)).constData()) != 0)
                QDir(docs.absoluteFilePath(kept)).removeRecursively();
        if (!c.Make()) {
            ASSERT_STREQ(c.What, "link to a device") << "the case could not be made";
            continue; // a device node needs root
        }
        Boxes->Boxes.clear();
        Dialogs.XmlShown.clear();
        ASSERT_TRUE(Start({QStringLiteral("-debug")}));
        ASSERT_EQ(Boxes->Boxes.size(), 1);
        const QStringList kept =
            docs.entryList({QStringLiteral("phrases.damaged-*.phr")}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(kept.size(), 1);
        const QString aside = docs.absoluteFilePath(kept[0]);
        EXPECT_EQ(Boxes->Boxes[0].Text, SafeFormat(Text(3700), {DefaultFile(), Text(c.Reason), aside}));
        EXPECT_EQ(QFileInfo(aside).isSymLink(), c.Link);
        AddPhrase(QStringLiteral("nw"), QStringLiteral("New"));
        Stop();
        EXPECT_TRUE(QFileInfo(DefaultFile()).isFile());
        EXPECT_FALSE(QFileInfo(DefaultFile()).isSymLink());
        struct stat st {};
        if (root && ::stat(node.constData(), &st) == 0) {
            EXPECT_TRUE(S_ISCHR(st.st_mode));
        }
        // The next start is clean.
        Boxes->Boxes.clear();
        ASSERT_TRUE(Start());
        EXPECT_TRUE(Boxes->Boxes.isEmpty()) << Boxes->Boxes.value(0).Text.toStdString();
        EXPECT_EQ(AutotextsOf(W()), QStringList{QStringLiteral("nw")});
        Stop();
        QFile::remove(DefaultFile());
    }
}

// A folder put in the main file's place while the program runs: the save fails with
// that reason, not as a damaged stored file.
TEST_F(LifeTest, ASaveOverAFolderGivesThatReason)
{
    ASSERT_TRUE(Start());
    AddPhrase(QStringLiteral("one"), QStringLiteral("first"));
    ASSERT_TRUE(W().PhraseData->AcceptChanges(false, false));
    ASSERT_TRUE(QFile::remove(DefaultFile()));
    ASSERT_TRUE(QDir().mkdir(DefaultFile()));
    AddPhrase(QStringLiteral("two"), QStringLiteral("second"));
    EXPECT_FALSE(W().PhraseData->AcceptChanges(false, false));
    EXPECT_TRUE(Boxes->Shown(Text(3725)));
    EXPECT_FALSE(Boxes->Shown(QStringLiteral("damaged")));
    EXPECT_TRUE(QFileInfo(DefaultFile()).isDir());
    ASSERT_TRUE(QDir().rmdir(DefaultFile()));
}

// With "minimise on close" the window's close box only puts the window away; File > Exit
// still ends the program.
TEST_F(LifeTest, ExitEndsTheProgramWhereClosingTheWindowOnlyPutsItAway)
{
    ASSERT_TRUE(Start());
    W().Settings.doMinOnClose = true;
    Manager.OpenMain();
    Manager.OnCloseRequest();
    EXPECT_FALSE(State().CloseRequested);
    ASSERT_TRUE(Manager.OnExit);
    Manager.OnExit();
    EXPECT_TRUE(State().CloseRequested);
    // From the request on, a stalled main thread is told in the log.
    EXPECT_NE(State().EndWatch, nullptr);
    Stop();
}

TEST_F(LifeTest, ClosingTheWindowWithoutANotificationAreaEndsTheProgramAfterSaving)
{
    Tray.Available = false;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Manager.Shown);
    AddPhrase(QStringLiteral("bye"), QStringLiteral("Goodbye"));
    // The window's close box: the event loop ends, the window goes and the library is saved.
    QTimer::singleShot(0, [this] { Manager.OnCloseRequest(); });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [this] {
        ADD_FAILURE() << "closing the window did not end the program";
        W().Shell->Close();
    });
    safety.start(30000);
    EXPECT_EQ(Run->Exec(), 0);
    safety.stop();
    Stop();
    Tray.Available = false;
    ASSERT_TRUE(Start());
    EXPECT_EQ(AutotextsOf(W()), QStringList{QStringLiteral("bye")});
}

TEST_F(LifeTest, AFailedSaveIsShownWithTheFileAndItsReasonOncePerReason)
{
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    TVekMainFile& main = *W().PhraseData;
    AddPhrase(QStringLiteral("one"), QStringLiteral("first"));
    ASSERT_TRUE(main.AcceptChanges(false, false));
    const auto failures = [this] {
        int n = 0;
        for (const auto& b : Boxes->Boxes)
            n += b.Text.contains(DefaultFile()) && b.Text.contains(QStringLiteral("could not be saved"));
        return n;
    };
    // A stored file that became read-only: told once, however often the save is tried.
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner);
    AddPhrase(QStringLiteral("two"), QStringLiteral("second"));
    EXPECT_FALSE(main.AcceptChanges(false, false));
    EXPECT_FALSE(main.AcceptChanges(false, false));
    EXPECT_EQ(failures(), 1);
    EXPECT_TRUE(Boxes->Shown(QStringLiteral("The stored file is read-only")));
    // Saved again, a new failure is news.
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(main.AcceptChanges(false, false));
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner);
    AddPhrase(QStringLiteral("three"), QStringLiteral("third"));
    EXPECT_FALSE(main.AcceptChanges(false, false));
    EXPECT_EQ(failures(), 2);
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Changes the stored file could not take when the program ends are not dropped: they
// are saved beside the file, a user who ended the program is told where, and the copy
// opens with the change in it. (A full disk, where the copy goes to the data folder, is
// the end-to-end tests' case.)
TEST_F(LifeTest, ChangesThatCouldNotBeSavedAreKeptBesideTheFileAtTheEnd)
{
    const QString docsPath = QFileInfo(DefaultFile()).absolutePath();
    ASSERT_TRUE(Start());
    TVekMainFile& main = *W().PhraseData;
    AddPhrase(QStringLiteral("one"), QStringLiteral("first"));
    ASSERT_TRUE(main.AcceptChanges(false, false));
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner);
    AddPhrase(QStringLiteral("two"), QStringLiteral("second"));
    EXPECT_FALSE(main.AcceptChanges(false, false));
    Boxes->Boxes.clear();
    Stop();
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QStringList copies = QDir(docsPath).entryList({QStringLiteral("phrases.unsaved-*.phr")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = QDir(docsPath).absoluteFilePath(copies[0]);
    EXPECT_TRUE(Boxes->Shown(SafeFormat(Text(3730), {DefaultFile(), copy})));
    // The stored file kept what it had; the copy holds the change.
    ASSERT_TRUE(Start());
    EXPECT_EQ(AutotextsOf(W()), QStringList{QStringLiteral("one")});
    Stop();
    ASSERT_TRUE(QFile::remove(DefaultFile()));
    ASSERT_TRUE(QFile::rename(copy, DefaultFile()));
    ASSERT_TRUE(Start());
    EXPECT_EQ(AutotextsOf(W()), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

// Changes rescued at an end nobody watched (a signal, -shutdown, the session's end) ask
// nothing then: the next start tells where they went and how to take them back, once.
// A second unwatched end adds its copy to the notice; a copy the user removed is not
// named, and a start that finds nothing left to tell shows nothing.
TEST_F(LifeTest, ChangesRescuedAtAnUnwatchedEndAreToldOnceAtTheNextStart)
{
    const QString docsPath = QFileInfo(DefaultFile()).absolutePath();
    const QString notice = Path(QStringLiteral(".config/quillet/rescued.json"));
    const auto failedSaveAtAnUnwatchedEnd = [&](const QString& Autotext) {
        ASSERT_TRUE(Start());
        TVekMainFile& main = *W().PhraseData;
        QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner);
        AddPhrase(Autotext, Autotext + QStringLiteral(" text"));
        EXPECT_FALSE(main.AcceptChanges(false, false));
        Boxes->Boxes.clear();
        State().UnattendedClose = true;
        Stop();
        QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Nobody is asked anything at such an end.
        EXPECT_TRUE(Boxes->Boxes.isEmpty());
    };
    const auto notices = [this] {
        int n = 0;
        for (const auto& b : Boxes->Boxes)
            n += b.Text.startsWith(Text(3732));
        return n;
    };
    // Beside the file, or in the data folder when a copy of the same second is there.
    const auto copies = [&] {
        QStringList c;
        for (const QDir& folder : {QDir(docsPath), QDir(Path(QStringLiteral(".config/quillet")))})
            for (const QString& name : folder.entryList({QStringLiteral("phrases.unsaved-*.phr")}, QDir::Files))
                c << folder.absoluteFilePath(name);
        return c;
    };

    failedSaveAtAnUnwatchedEnd(QStringLiteral("one"));
    ASSERT_EQ(copies().size(), 1);
    const QString first = copies()[0];
    EXPECT_TRUE(QFileInfo::exists(notice));
    ASSERT_TRUE(Start());
    EXPECT_EQ(notices(), 1);
    EXPECT_TRUE(Boxes->Shown(SafeFormat(Text(3733), {DefaultFile(), first})));
    EXPECT_TRUE(Boxes->Shown(Text(3734)));
    EXPECT_FALSE(QFileInfo::exists(notice));
    Stop();
    Boxes->Boxes.clear();
    // Told once: the next start says nothing.
    ASSERT_TRUE(Start());
    EXPECT_EQ(notices(), 0);
    Stop();
    ASSERT_TRUE(QFile::remove(first));

    // Two unwatched ends before the next start; one copy is gone by then.
    failedSaveAtAnUnwatchedEnd(QStringLiteral("two"));
    failedSaveAtAnUnwatchedEnd(QStringLiteral("three"));
    const QStringList now = copies();
    ASSERT_EQ(now.size(), 2);
    ASSERT_TRUE(QFile::remove(now[0]));
    Boxes->Boxes.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(notices(), 1);
    EXPECT_FALSE(Boxes->Shown(now[0]));
    EXPECT_TRUE(Boxes->Shown(SafeFormat(Text(3733), {DefaultFile(), now[1]})));
    Stop();
    ASSERT_TRUE(QFile::remove(now[1]));

    // Every copy gone: the list goes without a word.
    failedSaveAtAnUnwatchedEnd(QStringLiteral("four"));
    for (const QString& c : copies())
        QFile::remove(c);
    Boxes->Boxes.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(notices(), 0);
    EXPECT_FALSE(QFileInfo::exists(notice));
    Stop();
}

// After a failed save the user may have it tried again at once: once the file can be
// written, "save again" stores the change.
TEST_F(LifeTest, AFailedSaveIsTriedAgainWhenTheUserSaysSo)
{
    ASSERT_TRUE(Start());
    TVekMainFile& main = *W().PhraseData;
    AddPhrase(QStringLiteral("one"), QStringLiteral("first"));
    ASSERT_TRUE(main.AcceptChanges(false, false));
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner);
    AddPhrase(QStringLiteral("two"), QStringLiteral("second"));
    Boxes->FailedSaveAnswer = 0;
    EXPECT_FALSE(main.AcceptChanges(false, false));
    ASSERT_TRUE(Boxes->Shown(QStringLiteral("could not be saved")));
    // The file is writable again before the answer runs.
    QFile::setPermissions(DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Boxes->FailedSaveAnswer = -1;
    Pump();
    EXPECT_FALSE(main.MainFile()->Modified());
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(AutotextsOf(W()), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

// The phrase files open at the end open again at the next start, from the list in the
// configuration folder; a file closed meanwhile stays closed, and a start request for a
// file that is open already opens it once, without a word.
TEST_F(LifeTest, TheOpenPhraseFilesOpenAgainAtTheNextStart)
{
    ASSERT_TRUE(Start());
    AddPhrase(QStringLiteral("hw"), QStringLiteral("Hello"));
    Stop();
    const QString second = Path(QStringLiteral("team/second.phr"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("team"))));
    ASSERT_TRUE(QFile::copy(DefaultFile(), second));
    ASSERT_TRUE(Start({QStringLiteral("-open=") + second}));
    ASSERT_EQ(W().PhraseData->FilesCount(), 2);
    Stop();
    const QString list = Path(QStringLiteral(".config/quillet/phrasefiles.xml"));
    EXPECT_TRUE(QString::fromUtf8(ReadAll(list)).contains(QString::fromLatin1(second.toUtf8().toBase64())));

    for (const QStringList& params : {QStringList{}, QStringList{QStringLiteral("-open=") + second}}) {
        SCOPED_TRACE(params.join(u' ').toStdString());
        Boxes->Boxes.clear();
        ASSERT_TRUE(Start(params));
        ASSERT_EQ(W().PhraseData->FilesCount(), 2);
        EXPECT_EQ(W().PhraseData->MainFile()->GetLocalLocation(), DefaultFile());
        EXPECT_EQ(W().PhraseData->FileList.last()->GetLocalLocation(), second);
        EXPECT_TRUE(Boxes->Boxes.isEmpty());
        Stop();
    }

    // Closed while the program runs: the list follows at once, before any end.
    ASSERT_TRUE(Start());
    W().PhraseData->FileList.last()->Delete(false);
    Pump();
    EXPECT_FALSE(QString::fromUtf8(ReadAll(list)).contains(QString::fromLatin1(second.toUtf8().toBase64())));
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(W().PhraseData->FilesCount(), 1);
    EXPECT_EQ(W().PhraseData->MainFile()->GetLocalLocation(), DefaultFile());
    EXPECT_EQ(AutotextsOf(W()), QStringList{QStringLiteral("hw")});
}

namespace {

// A log viewer that only counts how often it was asked to show.
class TCountingViewer : public TLogViewer {
public:
    int Shown = 0;
    void AddMsg(const QString&, int) override {}
    void ShowViewer() override { ++Shown; }
    void HideViewer() override {}
    quintptr ViewerHandle() const override { return 0; }
};

} // namespace

// Every switch that --help lists does what its line says, seen where it shows (the
// editor, the popup, the log, the files, the window title, the process's settings),
// or its line says that it has no effect.
TEST_F(LifeTest, EverySwitchOfTheHelpHasItsEffectOrSaysItHasNone)
{
    ASSERT_TRUE(Start());
    const int baseFiles = W().PhraseData->FilesCount();
    Stop();
    ASSERT_TRUE(QFile::copy(DefaultFile(), Path(QStringLiteral("other.phr"))));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("list.txt")), "btw by the way"));
    TCountingViewer viewer;

    struct TRow {
        const char* Switch;
        QStringList Args;
        std::function<void()> Effect; // empty: the effect shows in a second start (where named)
        const char* Where = nullptr;
    };
    const TRow rows[] = {
        {"-debug", {"-debug"},
         [&] {
             EXPECT_FALSE(LogText().isEmpty());
             // Without "-nohints" tooltips reach the windows.
             QObject window;
             QEvent tip(QEvent::ToolTip);
             EXPECT_FALSE(QCoreApplication::sendEvent(&window, &tip));
             EXPECT_TRUE(HintsShown());
         }},
        {"-shutdown", {"-shutdown"}, nullptr, "ShutdownOnTheFirstStartEndsAtOnceWithoutTouchingAnything"},
        {"-import", {"-debug", "-import=" + Path(QStringLiteral("list.txt"))},
         [&] { EXPECT_TRUE(LogText().contains(Path(QStringLiteral("list.txt")))); }},
        {"-open", {"-open=" + Path(QStringLiteral("other.phr"))},
         [&] { EXPECT_EQ(W().PhraseData->FilesCount(), baseFiles + 1); }},
        {"-execphrase", {"-execphrase=Hi {#calc 2*3}"}, [&] { EXPECT_EQ(EditorText(), QStringLiteral("Hi 6")); }},
        {"-nobeta", {"-nobeta"},
         [&] { EXPECT_FALSE(Manager.Caption.contains(QString::fromLatin1(QuilletVersion))) << Manager.Caption.toStdString(); }},
        {"-allerrors", {"-debug", "-allerrors"},
         [&] {
             State().AppClosing = true;
             LogUnexpectedError(QStringLiteral("while closing"));
             State().AppClosing = false;
             EXPECT_TRUE(LogText().contains(QStringLiteral("Unexpected Error: while closing")));
         }},
        {"-drawcaret", {"-drawcaret=1"},
         [&] {
             ASSERT_NE(W().Input.CaretMarker.Timer, nullptr);
             EXPECT_TRUE(W().Input.CaretMarker.Timer->isActive());
             EXPECT_EQ(W().Settings.CaretMarkerMode, 1);
         }},
        {"-form", {"-form"},
         [&] {
             EXPECT_FALSE(FeatureMarkerShown());
             ASSERT_TRUE(State().Toolbars);
             EXPECT_FALSE(State().Toolbars->CaptionSuffix);
         }},
        {"-nohook", {"-nohook"},
         [&] {
             AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));
             Sim.Type(QStringLiteral("x btw "));
             Pump();
             EXPECT_EQ(EditorText(), QStringLiteral("x btw "));
         }},
        {"-filterpopup", {"-filterpopup"},
         [&] {
             AddPhrase(QStringLiteral("zz"), QStringLiteral("same text"));
             AddPhrase(QStringLiteral("zz"), QStringLiteral("same text"));
             AddPhrase(QStringLiteral("zz"), QStringLiteral("other text"));
             Sim.Type(QStringLiteral("zz "));
             Pump();
             ASSERT_TRUE(W().Popup.CursorPopupVisible());
             EXPECT_EQ(W().Popup.CursorPopup().Items()->ChildCount(), 2);
         }},
        {"-cleanexp", {"-cleanexp"}, [&] { EXPECT_TRUE(SharedDataModelSettings().CleanExport); }},
        {"-root", {"-root"}, [&] { EXPECT_EQ(SharedDataModelSettings().RootUserName, GetWindowsUserName()); }},
        {"-nohints", {"-nohints"},
         [&] {
             EXPECT_FALSE(HintsShown());
             EXPECT_FALSE(W().Popup.CursorPopup().ShowItemHints());
             // A tooltip event is taken before any window sees it.
             QObject window;
             QEvent tip(QEvent::ToolTip);
             EXPECT_TRUE(QCoreApplication::sendEvent(&window, &tip));
         }},
        {"-logwnd", {"-logwnd"}, [&] { EXPECT_EQ(viewer.Shown, 1); }},
        {"-snipwrightexport", {"-snipwrightexport"}, nullptr, "ManagerWindow: SnipwrightExport follows doSnipwright"},
        {"-proxyname", {"-proxyname=anna"}, [&] { EXPECT_EQ(ProxyUsr, QStringLiteral("anna")); }},
        {"-proxypass", {"-proxypass=secret"}, [&] { EXPECT_EQ(ProxyPass, QStringLiteral("secret")); }},
        {"-proxyaddr", {"-proxyaddr=proxy.example.org"},
         [&] { EXPECT_EQ(ProxyAddr, QStringLiteral("proxy.example.org")); EXPECT_EQ(int(ProxyMode), int(pmManual)); }},
        {"-proxyport", {"-proxyport=8080"}, [&] { EXPECT_EQ(ProxyPort, 8080); }},
        {"phr://", {}, nullptr, "SecondStartsOfTheProgramHandTheirRequestsToTheFirst"},
        {"-portableapps", {}, nullptr, "programblock_test: the folder layout"},
        {"-portable", {}, nullptr, "programblock_test: the folder layout"},
    };
    QStringList covered;
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Switch);
        covered << QString::fromLatin1(r.Switch);
        if (!r.Effect)
            continue;
        Logger().SetViewer(&viewer);
        ASSERT_TRUE(Start(r.Args));
        r.Effect();
        Stop();
        Logger().SetViewer(nullptr);
        Sim.SetWindowText(Editor, QString());
    }
    // Each line of the help: a switch of the table, or one that says it has no effect.
    const QStringList lines = CommandLineHelp().split(u'\n');
    int switches = 0;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("  -")) && !line.startsWith(QLatin1String("  phr")))
            continue;
        QString name = line.trimmed().section(u' ', 0, 0).section(u'=', 0, 0).section(u'[', 0, 0);
        if (name.startsWith(QLatin1String("phr://")))
            name = QStringLiteral("phr://");
        if (name == QLatin1String("--help") || name == QLatin1String("--version"))
            continue;
        ++switches;
        const bool none = line.contains(QLatin1String("accepted;"));
        EXPECT_TRUE(covered.contains(name) || none) << line.toStdString();
    }
    EXPECT_GE(switches, 38);
}

// The running program names keys as this desktop does: the popup's row shortcuts read
// "Super-Num1"; hotkey texts written with the other name are still read.
TEST_F(LifeTest, KeyNamesInThePopupAreTheDesktops)
{
    ASSERT_TRUE(Start());
    AddPhrase(QStringLiteral("zz"), QStringLiteral("first"));
    AddPhrase(QStringLiteral("zz"), QStringLiteral("second"));
    Sim.Type(QStringLiteral("zz "));
    Pump();
    ASSERT_TRUE(W().Popup.CursorPopupVisible());
    TExMenuItem* first = W().Popup.CursorPopup().Items()->FirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFullCaption(W().Popup.CursorPopup().StaticHotkeyPosition), QStringLiteral("Super-Num1"));
    EXPECT_EQ(TextToHotkey(QStringLiteral("Win-Num1")), TextToHotkey(QStringLiteral("Super-Num1")));
    ResetHotkeyKeyNames();
}

namespace {

// The [Settings] value of Key in config.xml; empty when missing.
QString StoredSetting(const QByteArray& Config, const QString& Key)
{
    TIniText ini;
    ini.Parse(QString::fromUtf8(Config));
    return ini.Value(QStringLiteral("Settings"), Key);
}

} // namespace

// A setting changed while the program runs is in config.xml after every normal end (the
// tray menu's Exit, a second start's -shutdown, the manager's close box where there is
// no notification area) and after the manager's OK, hide and minimise; the next start
// reads it back.
TEST_F(LifeTest, SettingsChangedWhileRunningAreWrittenAtEveryEndAndEveryCommit)
{
    enum TEnd { TrayExit, SecondStart, CloseBox };
    const struct {
        const char* What;
        bool Tray;
        TEnd End;
    } ends[] = {
        {"the tray menu's Exit", true, TrayExit},
        {"a second start's -shutdown", true, SecondStart},
        {"the close box without a tray", false, CloseBox},
    };
    int items = 5;
    for (const auto& e : ends) {
        SCOPED_TRACE(e.What);
        Tray.Available = e.Tray;
        ASSERT_TRUE(Start());
        EXPECT_EQ(W().Settings.MaxPopupItems, items == 5 ? TMainSettings().MaxPopupItems : items);
        // The manager commits (OK, hide, minimise): config.xml is written at once.
        W().Settings.SetMaxPopupItems(++items);
        ASSERT_TRUE(Manager.OnCommitted);
        Manager.OnCommitted();
        EXPECT_EQ(StoredSetting(ReadAll(ConfigFile()), QStringLiteral("MaxPopupItems")), QString::number(items));
        // Changed again, then the program ends.
        W().Settings.SetMaxPopupItems(++items);
        const bool hints = !W().Settings.DoPopupHints;
        W().Settings.DoPopupHints = hints;
        switch (e.End) {
        case TrayExit: Tray.OnExit(); break;
        case SecondStart: SendMessageTo(&W(), WM_CLOSE); break;
        case CloseBox: Manager.OnCloseRequest(); break;
        }
        EXPECT_TRUE(State().CloseRequested);
        Stop();
        const QByteArray config = ReadAll(ConfigFile());
        EXPECT_EQ(StoredSetting(config, QStringLiteral("MaxPopupItems")), QString::number(items));
        EXPECT_EQ(StoredSetting(config, QStringLiteral("DoPopupHints")), hints ? QStringLiteral("1") : QStringLiteral("0"));
        ASSERT_TRUE(Start());
        EXPECT_EQ(W().Settings.MaxPopupItems, items);
        EXPECT_EQ(W().Settings.DoPopupHints, hints);
        Stop();
    }
}

// phr:// links are set up for the user at the first start only: a later start leaves
// the user's choice (File > "Open phr:// Links" unticked) alone, and a scheme that the
// user gave to another program stays with it.
TEST_F(LifeTest, TheFirstStartSetsUpPhrLinksUnlessTheSchemeHasAnotherProgram)
{
    const TLinkHandlerPaths paths{Path(QStringLiteral(".local/share/applications/quillet-phr.desktop")),
                                  Path(QStringLiteral(".config/mimeapps.list"))};
    ASSERT_TRUE(Start());
    EXPECT_TRUE(IsLinkHandlerRegistered(paths, QCoreApplication::applicationFilePath()));
    Stop();
    QString error;
    ASSERT_TRUE(UnregisterLinkHandler(paths, &error)) << error.toStdString();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(QFileInfo::exists(paths.DesktopFile)) << "only the first start sets them up";
    Stop();

    // Another home whose user gave the scheme to another program.
    QDir(Path(QStringLiteral(".config/quillet"))).removeRecursively();
    ASSERT_TRUE(WriteAll(paths.MimeAppsList, "[Default Applications]\nx-scheme-handler/phr=other.desktop;\n"));
    ASSERT_TRUE(Start());
    EXPECT_FALSE(QFileInfo::exists(paths.DesktopFile));
    EXPECT_TRUE(ReadAll(paths.MimeAppsList).contains("x-scheme-handler/phr=other.desktop;"));
    Stop();
}

// A list switched on in config.xml that the user removes from the tree (the manager's
// delete ends in the main file's DeleteChild) is switched off in config.xml at once, and
// the next start comes without it; switched on again, it comes back.
TEST_F(LifeTest, AListRemovedFromTheTreeStaysOffFromStartToStart)
{
    const struct {
        const char* Key;
        TExtendedType Kind;
    } lists[] = {{"doClipCache", ExtendedTypes::ClipCache}, {"DoCorrectFolder", ExtendedTypes::AutoCorrect}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.Key);
        const QString key = QLatin1String(l.Key);
        ASSERT_TRUE(WriteAll(ConfigFile(), "[Settings]\r\n" + QByteArray(l.Key) + "=1\r\n"));
        ASSERT_TRUE(Start());
        TExtendedFile* list = W().PhraseData->ExtendedFile(l.Kind);
        ASSERT_NE(list, nullptr);
        W().PhraseData->DeleteChild(list);
        Pump();
        EXPECT_EQ(W().PhraseData->ExtendedFile(l.Kind), nullptr);
        EXPECT_EQ(StoredSetting(ReadAll(ConfigFile()), key), QStringLiteral("0")) << "written at once";
        Stop();
        EXPECT_EQ(StoredSetting(ReadAll(ConfigFile()), key), QStringLiteral("0"));
        ASSERT_TRUE(Start());
        EXPECT_EQ(W().PhraseData->ExtendedFile(l.Kind), nullptr) << "the list stays off";
        W().Settings.SetDoClipCache(l.Kind == ExtendedTypes::ClipCache);
        W().Settings.SetDoCorrectFolder(l.Kind == ExtendedTypes::AutoCorrect);
        Stop();
        EXPECT_EQ(StoredSetting(ReadAll(ConfigFile()), key), QStringLiteral("1"));
        ASSERT_TRUE(Start());
        EXPECT_NE(W().PhraseData->ExtendedFile(l.Kind), nullptr) << "switched on again, it comes back";
        Stop();
    }
}

// The list switches are written only once they were read with the phrase files (a
// start that failed before would otherwise switch the lists off); the other settings
// are written from any snapshot.
TEST_F(LifeTest, ListSwitchesAreWrittenOnlyOnceTheyWereRead)
{
    ASSERT_TRUE(WriteAll(ConfigFile(), "[Settings]\r\ndoClipCache=1\r\nDoCorrectFolder=1\r\n"));
    ASSERT_TRUE(Start());
    TSettingsSnapshot none;
    TIniText ini;
    WriteChangedMainSettings(ini, W(), none);
    EXPECT_FALSE(ini.HasKey(QStringLiteral("Settings"), QStringLiteral("doClipCache")))
        << "switches not read are not written";
    EXPECT_TRUE(ini.HasKey(QStringLiteral("Settings"), QStringLiteral("MaxPopupItems")));
    TSettingsSnapshot read;
    ReadListSwitches(LoadConfigFile(Path(QStringLiteral(".config/quillet"))), W(), read);
    WriteChangedMainSettings(ini, W(), read);
    EXPECT_EQ(ini.Value(QStringLiteral("Settings"), QStringLiteral("doClipCache")), QStringLiteral("1"));
    EXPECT_EQ(ini.Value(QStringLiteral("Settings"), QStringLiteral("DoCorrectFolder")), QStringLiteral("1"));
    Stop();
}

// The popup settings of config.xml reach the popups: inline search, the hints of the
// entries (under either of their two names, in the toolbars too) and the floating
// toolbars' info line.
TEST_F(LifeTest, ThePopupSettingsOfConfigXmlReachThePopupsAndToolbars)
{
    const struct {
        const char* Settings;
        bool MustStart, ExtMustStart, PopupHints, ToolbarInfo;
    } rows[] = {
        {"", true, false, false, false},
        {"PopupSearchInline=1\r\nPopupSearchInlineExt=0\r\n", false, true, false, false},
        {"DoPopupHints=1\r\nShowPopupHints=1\r\n", true, false, true, false},
        {"ShowPopupHints=1\r\n", true, false, true, false},
        {"DoFloatingHints=1\r\n", true, false, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Settings);
        ASSERT_TRUE(WriteAll(ConfigFile(), "[Settings]\r\n" + QByteArray(r.Settings)));
        ASSERT_TRUE(Start());
        TExPopupMenu popup;
        W().Popup.ApplyPopupSettings(popup);
        EXPECT_EQ(popup.QuickSearchMustStart, r.MustStart);
        EXPECT_EQ(popup.QuickSearchExtMustStart, r.ExtMustStart);
        EXPECT_EQ(popup.ShowItemHints(), r.PopupHints);
        EXPECT_EQ(W().Settings.ShowPopupHints, r.PopupHints);
        ASSERT_TRUE(State().Toolbars && State().Toolbars->ApplySettings);
        TExPopupMenu toolbar;
        State().Toolbars->ApplySettings(toolbar);
        EXPECT_EQ(toolbar.ShowItemHints(), r.PopupHints);
        EXPECT_EQ(toolbar.ShowInfo, r.ToolbarInfo);
        Stop();
        QFile::remove(ConfigFile());
    }
}

// Notices the phrase files post to the window reach the user as balloons: a downloaded
// file that is read-only for this user, and a database whose server cannot be reached.
TEST_F(LifeTest, AReadOnlyDownloadAndAnUnreachableDatabaseServerAreTold)
{
    ASSERT_TRUE(Start());
    TCustomVekFile* main = W().PhraseData->MainFile();
    PostMessageTo(&W(), WM_FILEREADONLY, 0, LPARAM(main));
    Pump();
    EXPECT_EQ(Tray.BalloonCount(SafeFormat(Text(2730), {main->Description()})), 1);
    // A file that is gone by the time the notice arrives is not named.
    const int balloons = Tray.Balloons.size();
    PostMessageTo(&W(), WM_FILEREADONLY, 0, LPARAM(quintptr(0x10)));
    Pump();
    EXPECT_EQ(Tray.Balloons.size(), balloons);

    // A database on a server that refuses the connection.
    auto* team = dynamic_cast<TCustomVekFile*>(W().PhraseData->Add(VekDataTypes::PhraseFile, QString(), QString(), true));
    ASSERT_NE(team, nullptr);
    team->SetLocation(QStringLiteral("127.0.0.1/1:") + Path(QStringLiteral("team.veksql")), VekFileTypes::SQLServer, true);
    Pump();
    EXPECT_EQ(team->LastSQLConnectResult, SQLConnect::Unreachable) << team->LastSQLError.toStdString();
    ASSERT_FALSE(Tray.Balloons.isEmpty());
    EXPECT_TRUE(Tray.Balloons.last().Text.startsWith(Text(2812))) << Tray.Balloons.last().Text.toStdString();
    EXPECT_FALSE(Tray.Balloons.last().Text.contains(QStringLiteral("refused")));
    EXPECT_TRUE(Tray.Balloons.last().Text.contains(QStringLiteral("team.veksql")));
    EXPECT_TRUE(team->IsReadOnly());
}

// The drive of a portable program is removed: the user is told, nothing more is written
// (the modified phrase file, config.xml, the list of open files, error reports) and the
// program ends.
TEST_F(LifeTest, TheRemovalOfTheProgramsDriveEndsItWithoutWritingAnything)
{
    ASSERT_TRUE(Start());
    Stop();
    const QByteArray library = ReadAll(DefaultFile());
    const QByteArray config = ReadAll(ConfigFile());
    ASSERT_FALSE(config.isEmpty());
    ASSERT_TRUE(Start());
    AddPhrase(QStringLiteral("lost"), QStringLiteral("never written"));
    W().Settings.SetMaxPopupItems(3);
    ProgramDriveRemoved(W());
    EXPECT_TRUE(SaveBlocked.load());
    EXPECT_TRUE(State().CloseRequested);
    EXPECT_TRUE(Boxes->Shown(SafeFormat(Text(3994), {State().AppDrive}).left(20)));
    Manager.OnCommitted();
    Stop();
    const bool blocked = SaveBlocked.exchange(false);
    EXPECT_TRUE(blocked);
    EXPECT_EQ(ReadAll(DefaultFile()), library);
    EXPECT_EQ(ReadAll(ConfigFile()), config);
    EXPECT_FALSE(QFileInfo::exists(LogFolder() + QStringLiteral("error.txt")));
    EXPECT_EQ(Boxes->Boxes.size(), 1) << "one message, no failed-save questions";
}
