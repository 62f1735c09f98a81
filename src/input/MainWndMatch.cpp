// Autotext matching of the typed text and what the main window does with a match.

#include "input/MainWnd.h"

void TvekMWnd4::ShowInputBalloon(int TextNo, int Kind, int Milliseconds)
{
    // The notification-area balloon belongs to the tray of the shell.
    DoLog(QStringLiteral("Balloon %1 (kind %2, %3 ms) not shown: no tray available").arg(TextNo).arg(Kind).arg(Milliseconds));
}

void TvekMWnd4::CloseCursorPopup()
{
    Input.PopupKind = 0;
    Input.PopupFolder = nullptr;
    Input.PopupRefineText.clear();
    Input.PopupTyped = Input.PopupTypedExtra = Input.PopupAllowance = 0;
}

bool TvekMWnd4::MatchAndAct(AutoWordRec* Rec, char16_t Ch, bool Extended)
{
    Q_UNUSED(Rec);
    if (PhraseData)
        DoLog(QStringLiteral("Autotext matching is not available in this build"), 8);
    // Nothing found: a swallowed Enter or Tab goes on to the target.
    SendOnSwallowedKey(Ch, Extended);
    return false;
}
