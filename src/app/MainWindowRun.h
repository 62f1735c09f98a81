#pragma once
// One run of the program's first instance: the main window (the hub) and its shell are
// made, the event loop runs until the window closes, and both are taken down again.

#include "app/Shell.h"

#include <memory>

class TTerminationSignals;
class TvekMWnd4;

// The program's version ("major.minor.release"), the project's version.
inline constexpr const char* QuilletVersion = QUILLET_VERSION;

class TMainWindowRun {
public:
    // Makes the window with its state and installs its handlers: second starts,
    // session notifications, termination signals. Env.Ui must hold all four parts of
    // the interface; the desktop (when there is one) is installed before.
    explicit TMainWindowRun(const TShellEnvironment& Env);
    // Takes the window down (when Destroy did not) and removes the handlers.
    ~TMainWindowRun();
    TMainWindowRun(const TMainWindowRun&) = delete;
    TMainWindowRun& operator=(const TMainWindowRun&) = delete;

    // The creation handler; False when the program cannot run (ExitCode tells how).
    bool Create();
    // The event loop until the window closes; answers the exit code.
    int Exec();
    // The destruction handler.
    void Destroy();

    TvekMWnd4& Window() { return *fWindow; }
    TShell& Shell() { return *fShell; }

private:
    // The shell serves the window and outlives it: the window goes first.
    std::unique_ptr<TvekMWnd4> fWindow;
    std::unique_ptr<TShell> fShell;
    std::unique_ptr<TTerminationSignals> fTermination;
};

// Ends the running program by its close path (TShell::Close) for a request from
// outside the window, with nobody to ask; False when no window runs.
bool CloseRunningProgram(const QString& Request);

// The session manager asks the running program to save its state (at the end of the
// session or while it goes on): the modified phrase files and config.xml are saved, and
// the program runs on. False when no window runs or the program is ending.
bool SaveForSessionManager();

// Create, Exec and Destroy in one; answers the program's exit code.
int RunMainWindow(const TShellEnvironment& Env);

// An exception that reached the event loop: logged as "Unexpected Error: " and the
// message (type 8), except while the program closes unless "-allerrors" was given.
// Never shown to the user.
void LogUnexpectedError(const QString& Message);
