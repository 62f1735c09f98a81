#include "app/MainWindowRun.h"

#include "app/EndWatch.h"
#include "app/ShellInternal.h"
#include "app/TerminationSignals.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/SysInfo.h"
#include "macros/MainWndMacros.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// How long the main thread may take to end the program once its X server went away:
// the toolkit notices at once and the end saves in a few seconds, so this is a main
// thread blocked outside any event loop.
constexpr std::chrono::seconds kDisplayGoneGrace{20};

// The display watch's end of a program whose main thread never came to its end
// without a display: nothing can be saved, and the process ends with the exit code
// that tells why.
[[noreturn]] void EndBlockedWithoutDisplay()
{
    const QString text = QStringLiteral("The X server went away %1 s ago and the main thread, blocked, has not ended "
                                        "the program: it ends without saving")
                             .arg(kDisplayGoneGrace.count());
    const QByteArray line = QByteArray(TProgramBlock::ApplicationTitle) + ": " + text.toLocal8Bit() + '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    // The blocked thread may hold the log's lock: the line goes to the log from a
    // thread of its own, waited for a moment only.
    auto logged = std::make_shared<std::atomic<bool>>(false);
    std::thread([text, logged] {
        Logger().Add(text, true, lmExceptions);
        *logged = true;
    }).detach();
    for (int i = 0; i < 100 && !logged->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::_exit(ExitCodeDisplayGone);
}

} // namespace

TMainWindowRun::TMainWindowRun(const TShellEnvironment& Env)
    : fWindow(std::make_unique<TvekMWnd4>()), fShell(std::make_unique<TShell>(*fWindow))
{
    RegisterMacroCommands();
    fShell->Env = Env;
    TvekMWnd4* w = fWindow.get();
    w->Shell = fShell.get();
    InstallShellMessages(*w);
    // The phrase road expands phrases with the macro language.
    InstallMacroExpander(*w);
    SetSessionNotifier(Env.SessionNotifier);
    if (Env.DisplaySocket >= 0)
        fShell->DisplayWatch = std::make_unique<TDisplayWatch>(Env.DisplaySocket, kDisplayGoneGrace,
                                                                EndBlockedWithoutDisplay);
    if (Env.Block)
        Env.Block->SetInstanceHandler([w](const TInstanceMessage& m) { DeliverInstanceMessage(*w, m); });
    // The session manager or the system ends the program: what is modified is saved
    // first, as at the end of a desktop session.
    // The data are saved by the destruction handler once what runs has stopped, never
    // from within the load, the save or the macro that the signal interrupted.
    fTermination = std::make_unique<TTerminationSignals>([w](int signal) {
        try {
            w->DoLog(QStringLiteral("Signal %1: the program is ended").arg(signal), lmGeneral, true);
            w->Shell->UnattendedClose = true;
            w->Shell->Close(SignalRequestName(signal));
        } catch (const std::exception& e) {
            Logger().Add(QStringLiteral("Unexpected Error: ") + QString::fromUtf8(e.what()), true, lmExceptions);
        }
    });
}

TMainWindowRun::~TMainWindowRun()
{
    Destroy();
    fTermination.reset();
    if (fShell->Env.Block)
        fShell->Env.Block->SetInstanceHandler({});
    SetSessionNotifier(nullptr);
    fWindow->Shell = nullptr;
    fWindow.reset();
}

bool TMainWindowRun::Create()
{
    return fShell->FormCreate();
}

int TMainWindowRun::Exec()
{
    // A request to end that came during start-up (a load handles events) ends the
    // program now: the main loop would forget it.
    if (fShell->CloseRequested)
        return fShell->ExitCode;
    return QCoreApplication::exec();
}

void TMainWindowRun::Destroy()
{
    fShell->FormDestroy();
}

bool CloseRunningProgram(const QString& Request)
{
    auto* w = qobject_cast<TvekMWnd4*>(MainWindowHandle);
    if (!w || !w->Shell)
        return false;
    w->Shell->UnattendedClose = true;
    w->Shell->Close(Request);
    return true;
}

namespace {

// A run that the process ends by exit() from within (the toolkit does when its X
// server went away) saves what it can before static destruction begins: exit()
// destroys the main thread's thread-local objects first, so this one sees the end
// while everything of the run is still alive, and ends the process there.
struct TExitDuringRun {
    TShell* Running = nullptr;
    ~TExitDuringRun()
    {
        if (!Running)
            return;
        // Should the saving end the process again (the toolkit's next look at the
        // display), this newest exit handler runs first and ends it before static
        // destruction.
        gCode = 1;
        std::atexit([] {
            std::fflush(nullptr);
            ::_exit(gCode);
        });
        gCode = Running->EndWithoutDisplay();
        std::fflush(nullptr);
        ::_exit(gCode);
    }
    static inline int gCode = 1;
};
thread_local TExitDuringRun gExitDuringRun;

} // namespace

int RunMainWindow(const TShellEnvironment& Env)
{
    TMainWindowRun run(Env);
    gExitDuringRun.Running = &run.Shell();
    const int code = run.Create() ? run.Exec() : run.Shell().ExitCode;
    run.Destroy();
    gExitDuringRun.Running = nullptr;
    return code;
}
