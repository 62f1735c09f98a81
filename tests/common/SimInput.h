#pragma once
// A main window on the simulated desktop, with its hook started: the user's hands
// are Sim, the program is Wnd. Pump() delivers everything posted so far (the hook's
// reports and the window's own messages). For test programs that link the input
// library.

#include "QStringPrinter.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "macros/MainWndMacros.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <ostream>


class TSimInput {
public:
    TSimInput()
    {
        HKEngine().Clear();
        SetHookThreadId(0);
        Sim.Install();
        Wnd = std::make_unique<TvekMWnd4>();
        InstallMacroExpander(*Wnd);
        Wnd->LogTap = [this](const QString& s, int) { Log << s; };
    }
    ~TSimInput()
    {
        Wnd->Input.StopHook();
        Pump();
        Wnd.reset();
        HKEngine().Clear();
        SetHookThreadId(0);
    }
    TSimInput(const TSimInput&) = delete;
    TSimInput& operator=(const TSimInput&) = delete;

    // Starts the hook and lets it report ready.
    void Start()
    {
        Wnd->Input.StartHook();
        Pump();
    }

    static void Pump()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // A window of another program, in front.
    HWND Editor(const QString& title = QStringLiteral("Notes"), const QString& program = QStringLiteral("editor"))
    {
        const HWND h = Sim.CreateWindow(title, program);
        Pump();
        return h;
    }

    void Type(const QString& text)
    {
        Sim.Type(text);
        Pump();
    }
    void Press(const QString& combination)
    {
        Sim.Press(combination);
        Pump();
    }

    AutoWordRec* Buffer(HWND wnd) const { return Wnd->Input.FindAutoWordRec(wnd); }
    QString BufferText(HWND wnd) const
    {
        AutoWordRec* r = Buffer(wnd);
        return r ? r->Text : QStringLiteral("<none>");
    }
    bool Logged(const QString& line) const { return Log.contains(line); }

    TSimDesktop Sim;
    std::unique_ptr<TvekMWnd4> Wnd;
    QStringList Log;
};
