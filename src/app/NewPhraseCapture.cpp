#include "app/NewPhraseCapture.h"

#include "app/Shell.h"
#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "platform/Desktop.h"
#include "platform/Messages.h"

namespace {

// Balloon kind of "select a text and press the hotkey".
constexpr int BalloonNewPhrase = 12;

// Waits Ms while the program's messages are handled: the hook's answers about the
// program's own keys arrive as messages.
void PumpFor(int Ms)
{
    IClock& clock = Desktop().Clock();
    const qint64 end = clock.TickCount() + Ms;
    while (clock.TickCount() < end) {
        ProcessPendingMessages();
        clock.Sleep(5);
    }
}

} // namespace

bool NewPhraseFromSelection(TvekMWnd4& W)
{
    if (!W.PhraseData || !W.Shell || W.Input.IsLoadingOrSaving() || W.Input.fIsDisabled || W.Input.fisPasting)
        return false;
    IManagerWindow* manager = W.Shell->Env.Ui.Manager;
    TCustomVekFile* file = W.PhraseData->GetMainFile();
    if (!manager || !file || file->IsReadOnly()) {
        W.DoLog(QStringLiteral("New phrase from the selection: no writable phrase file"), lmGeneral, true);
        return false;
    }
    // The selection meant is the one of the window in front; while one of the program's
    // own windows is (the manager, a popup), the one of the window in front before it.
    IWindowSystem& windows = Desktop().Windows();
    const HWND front = windows.ForegroundWindow();
    TWindowInfo info;
    const HWND target = windows.WindowInfo(front, info) && !info.OwnProcess ? front : W.Input.GetWndBeforePopup();
    TClipboardContent copied;
    {
        // The user's keys wait while the copy keystroke goes out, which goes as one
        // piece: the hold of the user's typing lets nothing in between.
        W.Input.PostKeyboardBlock(true);
        W.Input.WaitForKeyboardBlock(1);
        ActivateAndReleaseModifiers(target, 150, true, true, false);
        PumpFor(200);
        SaveClipboard(false);
        if (!SendScanChord(29, 46, InjectedInputMarker))
            W.DoLog(QStringLiteral("New phrase from the selection: the copy keys could not be sent"), lmExceptions);
        PumpFor(300);
        W.Input.PostKeyboardBlock(false);
        copied = GetDataFromClipboard(true, true);
        RestoreClipboard(false);
    }
    const QString text = !copied.RTF.isEmpty() ? QString::fromUtf8(copied.RTF) : copied.Text;
    if (text.isEmpty()) {
        W.Input.LastData = file;
        W.Shell->ShowBalloon(FTLanguage().TranslateStr(2219), BalloonNewPhrase, 2000);
        return false;
    }
    return manager->NewPhraseWizard(file, text);
}
