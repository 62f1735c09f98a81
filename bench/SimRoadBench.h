#pragma once
// The main window on the simulated desktop for the benchmarks of the road: a phrase
// library of its own, the hook started and an editor in front. The simulated desktop
// pauses on a virtual clock (Sim.Now()), so measured times leave out the road's pauses.

#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "macros/MainWndMacros.h"
#include "macros/MacroText.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <memory>

class TSimRoadBench {
public:
    TSimRoadBench() : Main(nullptr, QStringLiteral("bench"), QString(), QString())
    {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        RegisterTextMacroRoutines();
        Sim.Install();
        HKEngine().Clear();
        SetHookThreadId(0);
        SharedDataModelSettings().CharsBefore = DefaultLeftChars();
        SharedDataModelSettings().CharsAfter = DefaultRightChars();
        File = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, "file", QString(), false));
    }
    ~TSimRoadBench()
    {
        if (Wnd) {
            Wnd->Input.StopHook();
            Pump();
            Wnd->PhraseData = nullptr;
            Wnd.reset();
        }
        HKEngine().Clear();
        SetHookThreadId(0);
    }
    TSimRoadBench(const TSimRoadBench&) = delete;
    TSimRoadBench& operator=(const TSimRoadBench&) = delete;

    TVekPhrase* Phrase(const QString& autotext, const QString& text)
    {
        auto* p = static_cast<TVekPhrase*>(File->Add(VekDataTypes::Phrase, text.left(30), QString(), true));
        p->SetData(text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        p->SetAutotext(autotext);
        return p;
    }

    // Starts the window on the library and opens the editor.
    void Start()
    {
        Wnd = std::make_unique<TvekMWnd4>();
        InstallMacroExpander(*Wnd);
        Wnd->PhraseData = &Main;
        Wnd->Input.StartHook();
        Pump();
        Editor = Sim.CreateWindow(QStringLiteral("Editor"));
        Pump();
    }

    // An empty editor and typing buffer, then the abbreviation typed (not its ending).
    void TypeAbbreviation(const QString& abbreviation)
    {
        Sim.SetWindowText(Editor, QString());
        Sim.Press(QStringLiteral("Ctrl+Backspace"));
        for (QChar c : abbreviation) {
            Sim.Type(c);
            Pump();
        }
    }

    static void Pump()
    {
        for (int i = 0; i < 4; ++i)
            ProcessPendingMessages();
    }

    TSimDesktop Sim;
    TVekMainFile Main;
    TCustomVekFile* File = nullptr;
    std::unique_ptr<TvekMWnd4> Wnd;
    HWND Editor = 0;
};
