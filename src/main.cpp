// Quillet: the program block starts one instance per user. The first instance opens
// the desktop, makes its user interface and runs the main window; a second start
// hands its command to the first and ends.

#include "app/CommandLine.h"
#include "app/MainWindowRun.h"
#include "app/SessionDBus.h"
#include "app/ui/QtShellUi.h"
#include "app/ui/QuilletApplication.h"
#include "input/ui/ExMenuWindow.h"

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "exchange/ui/MainWindowImportHost.h"
#include "input/ExShortcuts.h"
#include "input/KeyBd.h"
#include "input/QtClipboardService.h"
#include "platform/Desktop.h"
#include "platform/Sounds.h"
#include "platform/sim/SimDesktop.h"
#ifdef QUILLET_HAVE_X11
#include "platform/x11/X11Desktop.h"
#endif

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {

// The program works on X11. Without a display, Qt runs without a screen, so that a
// second start can still hand over its command and a first one can say why it
// cannot work.
void ChooseQtPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
}

struct TOpenedDesktop {
    std::unique_ptr<IDesktop> Desktop;
    QString Error;
};

// The desktop of this session: X11 on an X display. QUILLET_DESKTOP=simulated asks
// for the simulated desktop instead (for tests of the program's processes): it has
// one window of its own to type into and touches no real application.
TOpenedDesktop OpenDesktop()
{
    TOpenedDesktop d;
    if (qgetenv("QUILLET_DESKTOP") == "simulated") {
        auto sim = std::make_unique<TSimDesktop>();
        sim->Install();
        sim->Activate(sim->CreateWindow(QStringLiteral("Simulated editor")));
        std::fprintf(stderr, "%s runs on the simulated desktop: nothing reaches real applications.\n",
                     TProgramBlock::ApplicationTitle);
        d.Desktop = std::move(sim);
        return d;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        d.Error = QStringLiteral("there is no X display (DISPLAY is not set); this version works on X11 desktops.");
        return d;
    }
#ifdef QUILLET_HAVE_X11
    auto x11 = TX11Desktop::Open(QByteArray(), std::make_unique<TQtClipboardService>(), &d.Error);
    if (x11) {
        SetDesktop(x11.get());
        d.Desktop = std::move(x11);
    }
#else
    d.Error = QStringLiteral("this build has no X11 desktop backend.");
#endif
    return d;
}

// Shift alone held while the program starts switches debug mode on.
bool ShiftAloneHeld()
{
    return (GetModifierState() & ~msCaps) == msShift;
}

} // namespace

int main(int argc, char** argv)
{
    ChooseQtPlatform();
    TQuilletApplication app(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(QuilletVersion));
    InstallExMenuWidgets();

    // Help and version are answered before anything starts.
    const TCommandLineCheck check = CheckCommandLine(app.arguments().mid(1));
    switch (check.Action) {
    case TCommandLineCheck::Help:
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLineCheck::Version:
        std::printf("%s %s\n", TProgramBlock::ApplicationTitle, QuilletVersion);
        return 0;
    case TCommandLineCheck::Run:
        break;
    }
    // A mistyped switch is told about and skipped; the other switches take effect.
    for (const QString& unknown : check.Unknown)
        std::fprintf(stderr, "%s: unknown switch \"%s\" skipped (quillet --help lists the switches)\n",
                     TProgramBlock::ApplicationTitle, unknown.toLocal8Bit().constData());

    // The unit initialisations, in their fixed order.
    TUnitSequence units;
    units.Add(QStringLiteral("FTLanguage"), [] { FTLanguage(); });
    units.Add(QStringLiteral("Logger"), [] { Logger(); });

    TProgramBlock program(app, app.arguments().mid(1));
    return program.Run(units, [&app](TProgramBlock& block) {
        TOpenedDesktop opened = OpenDesktop();
        // Without a screen nobody could read (or close) the window that says why the
        // program cannot work: the reason goes to the error channel only.
        if (!opened.Desktop && QGuiApplication::platformName() == QLatin1String("offscreen")) {
            std::fprintf(stderr, "%s cannot work here: %s\n", TProgramBlock::ApplicationTitle,
                         opened.Error.toLocal8Bit().constData());
            Logger().Add(QStringLiteral("No desktop: ") + opened.Error, true, lmExceptions);
            return 1;
        }
        InstallImportSubsystem();
        // Sounds of events play through ALSA; where they cannot, each says why in the log.
        TAlsaSoundService sounds;
        SetSoundService(&sounds);
        int code = 1;
        {
            TQtShellUi ui;
            TDBusSessionNotifier* session = TDBusSessionNotifier::ForThisProcess(&app);
            TShellEnvironment env;
            env.Block = &block;
            env.Desktop = opened.Desktop.get();
            env.DesktopError = opened.Error;
            env.Ui = ui.Ui();
            env.SessionNotifier = session;
            env.ShiftAloneHeld = opened.Desktop && ShiftAloneHeld();
            env.Params = block.Params();
#ifdef QUILLET_HAVE_X11
            env.DisplayGone = X11DisplayLost;
            env.DisplaySocket = ToolkitDisplaySocket();
#endif
            if (!opened.Error.isEmpty())
                std::fprintf(stderr, "%s: %s\n", TProgramBlock::ApplicationTitle, opened.Error.toLocal8Bit().constData());
            code = RunMainWindow(env);
            delete session;
        }
        SetSoundService(nullptr);
        SetDesktop(nullptr);
        return code;
    });
}
