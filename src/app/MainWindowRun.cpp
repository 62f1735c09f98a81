#include "app/MainWindowRun.h"

#include "app/ShellInternal.h"
#include "app/TerminationSignals.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/SysInfo.h"
#include "macros/MainWndMacros.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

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
