#pragma once
// The program block: the one start-up sequence of the process. It runs the unit
// initialisations in their fixed order, resolves the folder set, makes sure that one
// instance runs per user and then either starts the first instance or forwards the
// second start's command to the running one and ends.

#include "core/SingleInstance.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QCoreApplication;

// The initialisations of the program's units, run in the order they were added and
// finalized in reverse order.
class TUnitSequence {
public:
    void Add(const QString& Name, std::function<void()> Initialize, std::function<void()> Finalize = {});
    void InitializeAll();
    void FinalizeAll();
    QStringList Names() const;

private:
    struct TUnit {
        QString Name;
        std::function<void()> Initialize;
        std::function<void()> Finalize;
    };
    std::vector<TUnit> fUnits;
    size_t fInitialized = 0;
};

class TProgramBlock {
public:
    // The application title, also the name put in place of "%appname%".
    static const char* const ApplicationTitle;   // "Quillet"
    static const char* const LanguageFileName;   // "phrlang.lng"
    // How long a second start waits for the listener of a first one that is starting.
    static constexpr int ForwardWaitMs = 5000;
    static constexpr int ForwardReplyMs = 10000;

    // Params: the command-line parameters without the program name.
    TProgramBlock(QCoreApplication& App, const QStringList& Params);

    // Runs the whole program: FirstInstance is called once the first instance listens
    // (it runs the user interface and answers the exit code). Answers the exit code:
    // 0 after a second start delivered its request, 1 when the instance lock cannot be
    // made or the running instance cannot be reached.
    int Run(TUnitSequence& Units, const std::function<int(TProgramBlock&)>& FirstInstance);

    // The first instance's handler of second-start requests; the default logs each
    // request and ends the program for a close request. The main window installs its own.
    void SetInstanceHandler(std::function<void(const TInstanceMessage&)> Handler);
    TSingleInstance* Instance() const { return fInstance; }
    const QStringList& Params() const { return fParams; }
    bool DebugMode() const { return fDebug; }

    // Loads the language file beside the program and picks the user's language; the
    // dialog buttons and the list-joining word take its texts.
    static void LoadLanguageFile(const QString& ProgramFolder);

private:
    void Report(const QString& Text);
    void Route(const TInstanceMessage& Msg);

    QCoreApplication& fApp;
    QStringList fParams;
    bool fDebug = false;
    TSingleInstance* fInstance = nullptr;
    std::function<void(const TInstanceMessage&)> fHandler;
};
