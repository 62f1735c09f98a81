#pragma once
// The main window on the simulated desktop with a phrase library of its own: tests
// add phrases, type into a simulated editor and read what the editor holds.

#include "SimInput.h"

#include "macros/MacroKeys.h"
#include "macros/MacroText.h"

#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

struct TPhraseSpec {
    QString Autotext;
    QString Text;
    int Left = 2;  // TAutotextCharsMode before the abbreviation
    int Right = 2; // and after it
    bool CaseSensitive = false;
    bool AutoPaste = true;
};

class TSimRoad : public TSimInput {
public:
    TSimRoad() : Main(nullptr, QStringLiteral("anna"), QString(), QString())
    {
        RegisterTextMacroRoutines();
        RegisterKeyMacroSteps();
        SharedDataModelSettings().CharsBefore = DefaultLeftChars();
        SharedDataModelSettings().CharsAfter = DefaultRightChars();
        Main.HotkeyRegistrar = &HKEngine();
        File = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
        Wnd->PhraseData = &Main;
    }
    ~TSimRoad()
    {
        Wnd->Input.StopHook();
        Pump();
        // Nothing may reach the library once it is gone.
        Wnd->Input.PostedExec.clear();
        Wnd->Input.PendingExec.clear();
        Wnd->PhraseData = nullptr;
        HKEngine().Clear();
    }

    TVekPhrase* Phrase(const TPhraseSpec& spec)
    {
        auto* p = static_cast<TVekPhrase*>(File->Add(VekDataTypes::Phrase, spec.Autotext, QString(), true));
        p->SetData(spec.Text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        p->SetLeftAutoCharsMode(spec.Left);
        p->SetRightAutoCharsMode(spec.Right);
        p->SetCaseSensitive(spec.CaseSensitive);
        p->SetAutoPaste(spec.AutoPaste);
        p->SetAutotext(spec.Autotext);
        return p;
    }
    TVekPhrase* Phrase(const QString& autotext, const QString& text)
    {
        TPhraseSpec spec;
        spec.Autotext = autotext;
        spec.Text = text;
        return Phrase(spec);
    }

    // Types each character and lets the program finish with it before the next.
    void TypeSlowly(const QString& text)
    {
        for (QChar c : text)
            Type(c);
    }

    TVekMainFile Main;
    TCustomVekFile* File = nullptr;
};
