// The program ends whenever it is asked to: a signal or a second start's -shutdown while
// a large library loads at start, during a save, with a modal dialog open and while a
// macro waits; and the X server going away under it. Each time the program ends by
// itself, well within the bound a test allows (a correctness check, not a timing one),
// its debug log says what asked and when the end came, and its library is whole at the
// next start.

#include "QStringPrinter.h"
#include "X11Road.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <csignal>
#include <memory>
#include <vector>

using namespace program_fixture;

namespace {

const QString kType = QStringLiteral("type");
// Far beyond the few seconds an end takes, and below the minute the macro waits.
constexpr int kEndGuardMs = 40000;

enum class TMoment { LoadingAtStart, Saving, DialogOpen, MacroWaiting };
enum class TRequest { Signal, Shutdown };

struct TEndCase {
    const char* Name;
    TMoment Moment;
    TRequest Request;
};

void PrintTo(const TEndCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The request as the program's log names it.
QString RequestName(TRequest Request)
{
    return Request == TRequest::Signal ? QStringLiteral("SIGTERM (signal 15)") : QStringLiteral("a second start (-shutdown)");
}

// Types the abbreviation and a blank into a fresh editor; true when the expansion came.
bool Expands(const QString& Autotext, const QString& Text)
{
    TTargetEditor editor;
    if (!editor.Started() || !editor.Focus())
        return false;
    Env().Xdotool({kType, QStringLiteral("x ") + Autotext + u' '});
    return editor.WaitForText(QStringLiteral("x ") + Text + u' ');
}

class ProgramEndAsked : public TDesktopTest<::testing::TestWithParam<TEndCase>> {};

// Brings the started program (with -debug) to the moment: its large library still loads
// ("Hook Ready" logged; StillLoading tells whether the main file had not finished), a
// change of its library is being saved, a modal dialog is open, or a macro waits
// (Editor holds the text it typed before the wait).
::testing::AssertionResult BringTo(TMoment Moment, TQuillet& Quillet, std::unique_ptr<TTargetEditor>& Editor,
                                   bool& StillLoading)
{
    auto failed = [&](const char* what) {
        return ::testing::AssertionFailure() << what << ": " << Quillet.Error.toStdString() << "\n"
                                             << Quillet.DebugLog().toStdString();
    };
    switch (Moment) {
    case TMoment::LoadingAtStart:
        if (!WaitUntil([&] { return Quillet.DebugLog().contains(QStringLiteral("Hook Ready")) || !Quillet.Running(); },
                       60000))
            return failed("no \"Hook Ready\"");
        StillLoading = !Quillet.DebugLog().contains(
            QRegularExpression(QStringLiteral("Finished loading file: [^\r\n]*phrases\\.phr")));
        break;
    case TMoment::Saving: {
        if (!Quillet.Ready())
            return failed("not ready");
        const qsizetype saves = Quillet.DebugLog().count(QStringLiteral("Saving file:"));
        if (!Quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -content new words -autotext qnew}")}))
            return failed("the second start with the change failed");
        if (!WaitUntil([&] { return Quillet.DebugLog().count(QStringLiteral("Saving file:")) > saves; }))
            return failed("the change was not saved");
        break;
    }
    case TMoment::DialogOpen:
        if (!Quillet.Ready())
            return failed("not ready");
        if (!Quillet.SecondStart({QStringLiteral("-execphrase={#input -single -head Your name}")}))
            return failed("the second start with the dialog failed");
        if (Quillet.ActivateWindowNamed(QStringLiteral("Your name")).isEmpty())
            return failed(qPrintable(QStringLiteral("no dialog among ") + Quillet.WindowsShown()));
        break;
    case TMoment::MacroWaiting:
        if (!Quillet.Ready())
            return failed("not ready");
        // The text before the wait reaches the editor: the macro waits from then on.
        Editor = std::make_unique<TTargetEditor>();
        if (!Editor->Started() || !Editor->Focus())
            return failed("no editor");
        if (!Quillet.SecondStart({QStringLiteral("-execphrase=waiting{#waitfor -time 60000}done")}))
            return failed("the second start with the macro failed");
        if (!Editor->WaitForText(QStringLiteral("waiting")))
            return failed(qPrintable(QStringLiteral("the editor holds ") + Editor->Text()));
        break;
    }
    if (!Quillet.Running())
        return failed(qPrintable(QStringLiteral("the program ended before the request: ") + Quillet.Output()));
    return ::testing::AssertionSuccess();
}

TEST_P(ProgramEndAsked, TheProgramEndsAtOnceAndItsLibraryExpandsAfterARestart)
{
    const TEndCase& c = GetParam();
    const bool large = c.Moment == TMoment::LoadingAtStart || c.Moment == TMoment::Saving;
    const int count = large ? 100000 : 10;
    TQuillet quillet(NumberedLibrary(count));
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
    bool stillLoading = false;
    std::unique_ptr<TTargetEditor> editor;
    ASSERT_TRUE(BringTo(c.Moment, quillet, editor, stillLoading));
    if (c.Request == TRequest::Signal)
        ASSERT_EQ(::kill(pid_t(quillet.ProcessId()), SIGTERM), 0);
    else
        EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, kEndGuardMs)) << quillet.DebugLog().toStdString();
    EXPECT_EQ(quillet.Process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillet.Process()->exitCode(), 0) << quillet.Output().toStdString() << quillet.DebugLog().right(3000).toStdString();
    const QString log = quillet.DebugLog();
    const QString name = RequestName(c.Request);
    EXPECT_TRUE(log.contains(QStringLiteral("Close requested by ") + name)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The end requested by %1 is carried out").arg(name))) << log.toStdString();
    // A second start may find the library loaded already; a signal comes at once.
    if (stillLoading && c.Request == TRequest::Signal) {
        EXPECT_TRUE(log.contains(QStringLiteral("Close requested by %1 during start-up").arg(name))) << log.toStdString();
    }
    if (editor) {
        EXPECT_EQ(editor->Text(), QStringLiteral("waiting")) << "the macro ran on after the end was asked";
        editor.reset();
    }

    // The next start has the whole library.
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    EXPECT_TRUE(Expands(QStringLiteral("btw"), QStringLiteral("by the way")));
    EXPECT_TRUE(Expands(QStringLiteral("zq%1").arg(count - 1), QStringLiteral("phrase %1 of the library").arg(count - 1)));
    if (c.Moment == TMoment::Saving) {
        EXPECT_TRUE(Expands(QStringLiteral("qnew"), QStringLiteral("new words")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProgramEndAsked,
    ::testing::Values(TEndCase{"SignalWhileALargeLibraryLoads", TMoment::LoadingAtStart, TRequest::Signal},
                      TEndCase{"ShutdownWhileALargeLibraryLoads", TMoment::LoadingAtStart, TRequest::Shutdown},
                      TEndCase{"SignalDuringASave", TMoment::Saving, TRequest::Signal},
                      TEndCase{"ShutdownDuringASave", TMoment::Saving, TRequest::Shutdown},
                      TEndCase{"SignalWithADialogOpen", TMoment::DialogOpen, TRequest::Signal},
                      TEndCase{"ShutdownWithADialogOpen", TMoment::DialogOpen, TRequest::Shutdown},
                      TEndCase{"SignalWhileAMacroWaits", TMoment::MacroWaiting, TRequest::Signal},
                      TEndCase{"ShutdownWhileAMacroWaits", TMoment::MacroWaiting, TRequest::Shutdown}),
    [](const ::testing::TestParamInfo<TEndCase>& info) { return std::string(info.param.Name); });

// A request to end that comes while an earlier one waits for what runs to stop (a
// library that loads, a save, a modal dialog) is heard as well, and the program still
// ends by itself: no request swallows another, and the library is whole at the next
// start. The second request comes once the log has the first.
struct TTwiceCase {
    const char* Name;
    TMoment Moment;
    TRequest First;
    TRequest Second;
};

void PrintTo(const TTwiceCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ProgramEndAskedTwice : public TDesktopTest<::testing::TestWithParam<TTwiceCase>> {};

// Sends the request without waiting for it: a second start runs on its own meanwhile,
// and is given back to be waited for.
std::unique_ptr<QProcess> Ask(TRequest Request, TQuillet& Quillet)
{
    if (Request == TRequest::Signal) {
        // The program may have ended already: a signal then reaches nobody.
        ::kill(pid_t(Quillet.ProcessId()), SIGTERM);
        return nullptr;
    }
    auto second = std::make_unique<QProcess>();
    second->setProcessEnvironment(Quillet.Environment());
    second->start(Quillet.Program, {QStringLiteral("-shutdown")});
    return second;
}

TEST_P(ProgramEndAskedTwice, TheSecondRequestIsHeardAndTheProgramEnds)
{
    const TTwiceCase& c = GetParam();
    const int count = c.Moment == TMoment::DialogOpen ? 10 : 100000;
    TQuillet quillet(NumberedLibrary(count));
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
    bool stillLoading = false;
    std::unique_ptr<TTargetEditor> editor;
    ASSERT_TRUE(BringTo(c.Moment, quillet, editor, stillLoading));

    const QString first = QStringLiteral("Close requested by ") + RequestName(c.First);
    std::unique_ptr<QProcess> firstStart = Ask(c.First, quillet);
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(first) || !quillet.Running(); }, kEndGuardMs))
        << quillet.DebugLog().toStdString();
    const bool heardBefore = quillet.Running();
    std::unique_ptr<QProcess> secondStart = Ask(c.Second, quillet);
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, kEndGuardMs)) << quillet.DebugLog().toStdString();
    // The second starts end too: none waits for an answer that never comes.
    for (QProcess* start : {firstStart.get(), secondStart.get()})
        if (start) {
            EXPECT_TRUE(WaitUntil([&] { return start->state() == QProcess::NotRunning || start->waitForFinished(1); },
                                  kEndGuardMs));
        }

    const QString log = quillet.DebugLog();
    EXPECT_TRUE(log.contains(first)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The end requested by %1 is carried out").arg(RequestName(c.First))))
        << log.toStdString();
    // A signal once the program has taken itself down (its handlers are the default
    // ones again) ends the process; its files were complete by then.
    const bool endedBySecondSignal = quillet.Process()->exitStatus() == QProcess::CrashExit &&
                                     c.Second == TRequest::Signal && log.contains(QStringLiteral("Close time:"));
    if (!endedBySecondSignal) {
        EXPECT_EQ(quillet.Process()->exitStatus(), QProcess::NormalExit) << quillet.Output().toStdString();
        EXPECT_EQ(quillet.Process()->exitCode(), 0) << quillet.Output().toStdString() << quillet.DebugLog().right(3000).toStdString();
    }
    // A request the running program received is logged as a second one, never dropped
    // in silence.
    const qsizetype firstAt = log.indexOf(first);
    const QString second = RequestName(c.Second);
    const bool logged = log.indexOf(QStringLiteral("Close requested again by ") + second, firstAt) > firstAt ||
                        log.indexOf(QStringLiteral("End requested by %1: the program is ending already").arg(second),
                                    firstAt) > firstAt;
    if (c.Second == TRequest::Signal && log.indexOf(QStringLiteral("Signal 15: the program is ended"), firstAt + 1) > firstAt) {
        EXPECT_TRUE(logged) << log.toStdString();
    }
    // A second start is answered once the library has loaded; a signal comes at once.
    if (heardBefore && stillLoading && c.First == TRequest::Signal) {
        EXPECT_TRUE(log.contains(QStringLiteral("Close requested by %1 during start-up").arg(RequestName(c.First))))
            << log.toStdString();
    }
    editor.reset();

    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    EXPECT_TRUE(Expands(QStringLiteral("btw"), QStringLiteral("by the way")));
    EXPECT_TRUE(Expands(QStringLiteral("zq%1").arg(count - 1), QStringLiteral("phrase %1 of the library").arg(count - 1)));
    if (c.Moment == TMoment::Saving) {
        EXPECT_TRUE(Expands(QStringLiteral("qnew"), QStringLiteral("new words")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProgramEndAskedTwice,
    ::testing::Values(
        TTwiceCase{"SignalThenShutdownWhileALargeLibraryLoads", TMoment::LoadingAtStart, TRequest::Signal, TRequest::Shutdown},
        TTwiceCase{"ShutdownThenSignalWhileALargeLibraryLoads", TMoment::LoadingAtStart, TRequest::Shutdown, TRequest::Signal},
        TTwiceCase{"SignalTwiceDuringASave", TMoment::Saving, TRequest::Signal, TRequest::Signal},
        TTwiceCase{"SignalThenShutdownDuringASave", TMoment::Saving, TRequest::Signal, TRequest::Shutdown},
        TTwiceCase{"ShutdownThenSignalWithADialogOpen", TMoment::DialogOpen, TRequest::Shutdown, TRequest::Signal},
        TTwiceCase{"ShutdownTwiceWithADialogOpen", TMoment::DialogOpen, TRequest::Shutdown, TRequest::Shutdown}),
    [](const ::testing::TestParamInfo<TTwiceCase>& info) { return std::string(info.param.Name); });

// The X server goes away under the running program (a session that ends without a
// session manager, a crash of the server): the program ends without a crash, with the
// exit code that says so, and its library (with what an import brought) is whole at the
// next start. The program runs on an X server of its own, which the test ends.
TEST(ProgramEndOfDisplay, TheXServerGoingAwayEndsTheProgramCleanlyAndKeepsItsLibrary)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "after an import" : "before an import");
        TQuillet quillet(NumberedLibrary(10));
        ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
        auto server = std::make_unique<TXServer>();
        ASSERT_FALSE(server->Display().isEmpty()) << server->Error().toStdString();
        quillet.SetEnvironment(QStringLiteral("DISPLAY"), server->Display());
        ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
        ASSERT_TRUE(WaitUntil([&] {
            return quillet.DebugLog().contains(QStringLiteral("Quillet enabled [0]")) || !quillet.Running();
        }, 60000)) << quillet.DebugLog().toStdString();
        if (import) {
            const QString script = quillet.Path("fixture.ahk");
            ASSERT_TRUE(WriteImportScript(script));
            ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-import=") + script}));
            // The import has brought its phrase once it asks whether to remove the
            // duplicates, or once expansion is back on after it; nothing is saved yet.
            QProcessEnvironment display = quillet.Environment();
            auto asking = [&] {
                QProcess p;
                p.setProcessEnvironment(display);
                p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^Question$")});
                return p.waitForFinished(10000) && !p.readAllStandardOutput().trimmed().isEmpty();
            };
            ASSERT_TRUE(WaitUntil([&] {
                const QString log = quillet.DebugLog();
                const qsizetype request = log.indexOf(QStringLiteral("Second instance: command 1"));
                return request >= 0 && (log.indexOf(QStringLiteral("Quillet enabled [0]"), request) > request || asking());
            })) << quillet.DebugLog().toStdString();
        }
        ASSERT_TRUE(quillet.Running()) << quillet.Output().toStdString();
        server.reset();
        ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, kEndGuardMs)) << quillet.DebugLog().toStdString();
        EXPECT_EQ(quillet.Process()->exitStatus(), QProcess::NormalExit) << quillet.Output().toStdString();
        EXPECT_EQ(quillet.Process()->exitCode(), 2) << quillet.Output().toStdString();
        EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("The X server went away")))
            << quillet.DebugLog().toStdString();

        ASSERT_TRUE(Env().StartWindowManager());
        quillet.SetEnvironment(QStringLiteral("DISPLAY"), Env().Display());
        ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
        EXPECT_TRUE(Expands(QStringLiteral("btw"), QStringLiteral("by the way")));
        if (import) {
            EXPECT_TRUE(Expands(QStringLiteral("qimp"), QStringLiteral("imported phrase")));
        }
        EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
        EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }, kEndGuardMs));
        Env().StopWindowManager();
    }
}

} // namespace

namespace {

// The tests' session manager (quillet_session_manager) as a running process: it tells
// its events line by line and ends the session when asked.
class TSessionManager {
public:
    TSessionManager()
    {
        fProcess.start(QStringLiteral(QUILLET_SESSION_MANAGER), {});
        if (!WaitFor(QStringLiteral("SESSION_MANAGER="), 10000))
            return;
        const qsizetype at = fOutput.indexOf(QStringLiteral("SESSION_MANAGER="));
        Address = fOutput.mid(at + 16).section(u'\n', 0, 0).trimmed();
    }
    ~TSessionManager()
    {
        fProcess.closeWriteChannel();
        if (!fProcess.waitForFinished(10000))
            fProcess.kill();
        fProcess.waitForFinished();
    }
    TSessionManager(const TSessionManager&) = delete;
    TSessionManager& operator=(const TSessionManager&) = delete;

    // Waits until the manager has told a line that holds Text.
    bool WaitFor(const QString& Text, int Ms = 30000)
    {
        return WaitUntil([&] { return Output().contains(Text) || fProcess.state() == QProcess::NotRunning; }, Ms) &&
               Output().contains(Text);
    }
    // The session ends: every client is asked to save itself, then told to die.
    void EndSession() { fProcess.write("shutdown\n"); }
    // The session's state is saved while it goes on.
    void Checkpoint() { fProcess.write("checkpoint\n"); }
    QString Output()
    {
        fProcess.waitForReadyRead(1);
        fOutput += QString::fromLocal8Bit(fProcess.readAllStandardOutput());
        return fOutput;
    }
    QString Errors() { return QString::fromLocal8Bit(fProcess.readAllStandardError()); }

    // The value of SESSION_MANAGER for its clients; empty when it did not start.
    QString Address;

private:
    QProcess fProcess;
    QString fOutput;
};

} // namespace

// The desktop session ends through its session manager (the X session management
// protocol, as at a log-out): the program is asked to save itself, saves what is
// modified and answers, is then told to die and ends by itself, with the change made
// just before (also one still being saved when the session ends) in its library at the
// next start.
enum class TSessionMoment { AfterAChange, DuringASave };

class ProgramSessionEnd : public TDesktopTest<::testing::TestWithParam<TSessionMoment>> {};

TEST_P(ProgramSessionEnd, TheSessionManagersEndSavesAndEndsTheProgram)
{
    const TSessionMoment moment = GetParam();
    const int count = moment == TSessionMoment::DuringASave ? 100000 : 10;
    TQuillet quillet(NumberedLibrary(count));
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    auto manager = std::make_unique<TSessionManager>();
    ASSERT_FALSE(manager->Address.isEmpty()) << manager->Output().toStdString() << manager->Errors().toStdString();
    quillet.SetEnvironment(QStringLiteral("SESSION_MANAGER"), manager->Address);
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
    bool stillLoading = false;
    std::unique_ptr<TTargetEditor> editor;
    if (moment == TSessionMoment::DuringASave) {
        ASSERT_TRUE(BringTo(TMoment::Saving, quillet, editor, stillLoading));
    } else {
        ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
        ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -content new words -autotext qnew}")}));
    }
    ASSERT_TRUE(manager->WaitFor(QStringLiteral("registered "))) << manager->Output().toStdString();
    // A save of the session's state while it goes on keeps the program going.
    manager->Checkpoint();
    ASSERT_TRUE(manager->WaitFor(QStringLiteral("save-yourself-done 1"))) << manager->Output().toStdString();
    EXPECT_TRUE(quillet.Running());
    EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("The session manager asks the program to save its state")))
        << quillet.DebugLog().toStdString();
    EXPECT_FALSE(quillet.DebugLog().contains(QStringLiteral("Close requested"))) << quillet.DebugLog().toStdString();

    manager->EndSession();
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, kEndGuardMs))
        << manager->Output().toStdString() << quillet.DebugLog().toStdString();
    EXPECT_EQ(quillet.Process()->exitStatus(), QProcess::NormalExit) << quillet.Output().toStdString();
    EXPECT_EQ(quillet.Process()->exitCode(), 0) << quillet.Output().toStdString() << quillet.DebugLog().right(3000).toStdString();
    ASSERT_TRUE(manager->WaitFor(QStringLiteral("closed "))) << manager->Output().toStdString();
    const QString told = manager->Output();
    const qsizetype saved = told.indexOf(QStringLiteral("save-yourself-done 1"), told.indexOf(QStringLiteral("save-yourself ")));
    EXPECT_GE(saved, 0) << told.toStdString();
    EXPECT_GT(told.indexOf(QStringLiteral("die "), saved), saved) << told.toStdString();
    const QString log = quillet.DebugLog();
    // The program saves when asked to save itself, before it is told to die.
    const qsizetype savedAt = log.lastIndexOf(QStringLiteral("The session manager asks the program to save its state"));
    EXPECT_GE(savedAt, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("Close requested by the session manager")), savedAt) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The end requested by the session manager is carried out")))
        << log.toStdString();

    manager.reset();
    quillet.SetEnvironment(QStringLiteral("SESSION_MANAGER"), QString());
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    EXPECT_TRUE(Expands(QStringLiteral("qnew"), QStringLiteral("new words")));
    EXPECT_TRUE(Expands(QStringLiteral("zq%1").arg(count - 1), QStringLiteral("phrase %1 of the library").arg(count - 1)));
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgramSessionEnd,
                         ::testing::Values(TSessionMoment::AfterAChange, TSessionMoment::DuringASave),
                         [](const ::testing::TestParamInfo<TSessionMoment>& info) {
                             return std::string(info.param == TSessionMoment::DuringASave ? "DuringASave" : "AfterAChange");
                         });
