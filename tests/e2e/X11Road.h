#pragma once
// The main window of the program on the real X server, inside the test process, with
// a phrase library of its own: the user's hands (xdotool) type into the target
// editor, and the editor then holds what the program wrote.

#include "X11TestEnv.h"

#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "input/QtClipboardService.h"
#include "macros/MacroKeys.h"
#include "macros/MainWndMacros.h"
#include "macros/MacroText.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/x11/X11Desktop.h"

#include <QStringList>
#include <memory>

struct TX11PhraseSpec {
    QString Autotext;
    QString Text;
    std::uint16_t Hotkey = 0;
    QString Description = {}; // empty: the abbreviation, or the text's start
};

class TX11Road {
public:
    TX11Road()
    {
        QString error;
        Desk = TX11Desktop::Open({}, std::make_unique<TQtClipboardService>(), &error);
        if (!Desk) {
            Error = error;
            return;
        }
        SetDesktop(Desk.get());
        HKEngine().Clear();
        SetHookThreadId(0);
        Wnd = std::make_unique<TvekMWnd4>();
        InstallMacroExpander(*Wnd);
        Wnd->LogTap = [this](const QString& s, int) { Log << s; };
        Main = std::make_unique<TVekMainFile>(nullptr, QStringLiteral("anna"), QString(), QString());
        RegisterTextMacroRoutines();
        RegisterKeyMacroSteps();
        SharedDataModelSettings().CharsBefore = DefaultLeftChars();
        SharedDataModelSettings().CharsAfter = DefaultRightChars();
        Main->HotkeyRegistrar = &HKEngine();
        File = static_cast<TCustomVekFile*>(
            Main->Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
        Wnd->PhraseData = Main.get();
    }
    ~TX11Road()
    {
        if (!Wnd)
            return;
        Wnd->Input.StopHook();
        WaitUntil([] { return false; }, 50); // what is on its way arrives
        // Nothing may reach the library once it is gone.
        Wnd->Input.PostedExec.clear();
        Wnd->Input.PendingExec.clear();
        Wnd->PhraseData = nullptr;
        HKEngine().Clear();
        Wnd.reset();
        Main.reset();
        SetHookThreadId(0);
        Desk.reset();
    }
    TX11Road(const TX11Road&) = delete;
    TX11Road& operator=(const TX11Road&) = delete;

    TVekPhrase* Phrase(const TX11PhraseSpec& spec)
    {
        auto* p = static_cast<TVekPhrase*>(File->Add(VekDataTypes::Phrase, spec.Autotext, QString(), true));
        p->SetData(spec.Text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        p->SetAutotext(spec.Autotext);
        if (spec.Hotkey != 0)
            p->SetHotkey(spec.Hotkey);
        return p;
    }

    // Starts the hook and waits until the program has taken it up.
    bool Start()
    {
        Wnd->Input.StartHook();
        return WaitUntil([this] { return Log.contains(QStringLiteral("Hook Ready")) && HKEngine().Enabled(); });
    }

    std::unique_ptr<TX11Desktop> Desk;
    std::unique_ptr<TvekMWnd4> Wnd;
    std::unique_ptr<TVekMainFile> Main;
    TCustomVekFile* File = nullptr;
    QStringList Log;
    QString Error;
};
