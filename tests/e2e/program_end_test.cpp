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

// A library whose abbreviations no prose matches, with one everyday phrase at its end.
std::vector<TX11PhraseSpec> Library(int Count)
{
    std::vector<TX11PhraseSpec> phrases;
    phrases.reserve(size_t(Count) + 1);
    for (int i = 0; i < Count; ++i)
        phrases.push_back({QStringLiteral("zq%1").arg(i), QStringLiteral("phrase %1 of the library").arg(i)});
    phrases.push_back({QStringLiteral("btw"), QStringLiteral("by the way")});
    return phrases;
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

TEST_P(ProgramEndAsked, TheProgramEndsAtOnceAndItsLibraryExpandsAfterARestart)
{
    const TEndCase& c = GetParam();
    const bool large = c.Moment == TMoment::LoadingAtStart || c.Moment == TMoment::Saving;
    const int count = large ? 100000 : 10;
    TQuillet quillet(Library(count));
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
    bool stillLoading = false;
    std::unique_ptr<TTargetEditor> editor;
    switch (c.Moment) {
    case TMoment::LoadingAtStart:
        ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral("Hook Ready")) || !quillet.Running(); },
                              60000));
        stillLoading = !quillet.DebugLog().contains(QRegularExpression(QStringLiteral("Finished loading file: [^\r\n]*phrases\\.phr")));
        break;
    case TMoment::Saving: {
        ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
        const qsizetype saves = quillet.DebugLog().count(QStringLiteral("Saving file:"));
        ASSERT_TRUE(quillet.SecondStart(
            {QStringLiteral("-execphrase={#setphrase -content new words -autotext qnew}")}));
        ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().count(QStringLiteral("Saving file:")) > saves; }))
            << quillet.DebugLog().toStdString();
        break;
    }
    case TMoment::DialogOpen:
        ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
        ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#input -single -head Your name}")}));
        ASSERT_FALSE(quillet.ActivateWindowNamed(QStringLiteral("Your name")).isEmpty()) << quillet.WindowsShown().toStdString();
        break;
    case TMoment::MacroWaiting: {
        ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
        // The text before the wait reaches the editor: the macro waits from then on.
        editor = std::make_unique<TTargetEditor>();
        ASSERT_TRUE(editor->Started() && editor->Focus());
        ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase=waiting{#waitfor -time 60000}done")}));
        ASSERT_TRUE(editor->WaitForText(QStringLiteral("waiting"))) << editor->Text().toStdString();
        break;
    }
    }
    ASSERT_TRUE(quillet.Running()) << quillet.Output().toStdString();
    if (c.Request == TRequest::Signal)
        ASSERT_EQ(::kill(pid_t(quillet.ProcessId()), SIGTERM), 0);
    else
        EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, kEndGuardMs)) << quillet.DebugLog().toStdString();
    EXPECT_EQ(quillet.Process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillet.Process()->exitCode(), 0) << quillet.Output().toStdString();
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
        TQuillet quillet(Library(10));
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
