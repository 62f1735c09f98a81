#include "app/MainWindowRun.h"

#include "app/ShellInternal.h"
#include "app/TerminationSignals.h"

#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/SysInfo.h"
#include "macros/MainWndMacros.h"

#include <QCoreApplication>
#include <exception>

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
    fTermination = std::make_unique<TTerminationSignals>([w](int signal) {
        try {
            w->DoLog(QStringLiteral("Signal %1: the program is ended").arg(signal), lmGeneral, true);
            w->Shell->UnattendedClose = true;
            if (w->Shell->Created)
                QueryEndSession(*w);
            w->Shell->Close();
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
    return QCoreApplication::exec();
}

void TMainWindowRun::Destroy()
{
    fShell->FormDestroy();
}

int RunMainWindow(const TShellEnvironment& Env)
{
    TMainWindowRun run(Env);
    const int code = run.Create() ? run.Exec() : run.Shell().ExitCode;
    run.Destroy();
    return code;
}
