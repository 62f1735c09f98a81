// Autotext matching of the typed text and what the main window does with a match.

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/AutotextMatch.h"
#include "input/ExPopupMenu.h"
#include "input/MainWnd.h"
#include "model/VekData.h"
#include "model/VekMainFile.h"

#include <QCoreApplication>
#include <exception>

namespace {

constexpr int kDelimiterHintWaitMs = 1000;

QString ErrorText(const char* label, const std::exception& e, const char* code)
{
    return QString::fromLatin1(label) + QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #")
        + QString::fromLatin1(code);
}

} // namespace

void TInputRoad::ShowInputBalloon(int TextNo, int Kind, int Milliseconds)
{
    Wnd.DoLog(QStringLiteral("Balloon %1").arg(TextNo), lmUI);
    ShowInputBalloon(FTLanguage().TranslateStr(TextNo), Kind, Milliseconds);
}

void TInputRoad::ShowInputBalloon(const QString& Text, int Kind, int Milliseconds)
{
    if (ShowBalloon)
        ShowBalloon(Text, Kind, Milliseconds);
}

void TInputRoad::CloseCursorPopup()
{
    if (Wnd.Popup.CursorPopupVisible())
        Wnd.Popup.CursorPopup().Hide(hrClosed); // its hide handler comes back here
    else
        Wnd.Popup.CloseChoiceMenu();
    PopupKind = 0;
    PopupFolder = nullptr;
    PopupRefineText.clear();
    PopupTyped = PopupTypedExtra = PopupAllowance = 0;
    // Its ending key, if it held one, went on as it closed.
    SetEndingKeyNeeded(false);
}

void TInputRoad::BeginHotkeyPopup()
{
    CloseCursorPopup();
    TrailingText.clear();
    LastMatchedText.clear();
    FoundItems.clear();
    HotkeyPopup = true;
}

void TInputRoad::FindAutotexts(QList<TCustomVekData*>& List, const QString& Text, TCustomVekData*& WaitingItem,
                              bool RefineAllowed, const QString& WindowCaption, const QString& AppExe,
                              bool EndingAtTheCaretOnly)
{
    List.clear();
    WaitingItem = nullptr;
    if (!Wnd.PhraseData)
        return;
    TAutotextMatchOptions options;
    options.GlobalPrefix = Wnd.Settings.glbAutotextPrefix;
    options.MinRefineLength = Wnd.Settings.MinRefineLength;
    options.MinRefineDif = Wnd.Settings.fMinRefineDif;
    options.EndingAtTheCaretOnly = EndingAtTheCaretOnly;
    TAutotextMatch match;
    ::FindAutotexts(*Wnd.PhraseData, options, Text, RefineAllowed, WindowCaption, AppExe, match);
    List = match.Items;
    WaitingItem = match.WaitingItem;
    fEndingAwaited = match.EndingAwaited;
    if (match.IgnoredPhrase)
        IgnoredPhrase = match.IgnoredPhrase;
}

bool TInputRoad::MatchAndAct(AutoWordRec* Rec, char16_t Ch, bool Extended, bool EndingAtTheCaretOnly)
{
    const QString typed = Rec->TextToCaret();
    QList<TCustomVekData*> found;
    TCustomVekData* waiting = nullptr;
    fEndingAwaited = false;
    try {
        FindAutotexts(found, typed, waiting, true, GetWindowCaption(Rec->MainWindow), Rec->AppExe,
                      EndingAtTheCaretOnly);
    } catch (const std::exception& e) {
        Wnd.DoLog(ErrorText("Exception while parsing autotext: ", e, "28.0"), lmExceptions);
        found.clear();
        waiting = nullptr;
    }
    try {
        if (!found.isEmpty()) {
            FoundItems.clear();
            Wnd.DoLog(QStringLiteral("Found phrases"), lmPopups);
            PopupTyped = PopupTypedExtra = PopupAllowance = 0;
            LastMatchedText = typed;
            TrailingText.clear();
            auto* first = dynamic_cast<TVekData*>(found.first());
            auto* second = found.size() == 2 ? dynamic_cast<TVekData*>(found.at(1)) : nullptr;
            const bool timingPair = second && first->IsPhraseLike() && second->IsPhraseLike() && first->TimingEnabled()
                && second->TimingEnabled() && first->TimingType() != second->TimingType();
            if (timingPair || (found.size() == 1 && first && first->AutoPaste() && !first->IsFolder())) {
                // Executed: with two, the timing decides which one runs.
                lastPopup = 0;
                PopupKind = 0;
                for (TCustomVekData* item : found)
                    PostExecPhrase(item, true);
            } else {
                HotkeyPopup = false;
                PopupKind = 0;
                Wnd.Popup.ShowPhrasePopup(found, 1, false);
                if (Wnd.Popup.CursorPopupVisible()) {
                    // The swallowed Enter or Tab waits for the user's choice.
                    if ((Ch == 13 || Ch == 9) && BlockEnterActive())
                        Wnd.Popup.SetCursorPopupSwallowedKey(Ch, Extended);
                } else {
                    SendOnSwallowedKey(Ch, Extended);
                }
            }
        } else {
            if (waiting) {
                Wnd.DoLog(QStringLiteral("Processing phrase that needs a delimiter"));
                WaitingItem = waiting;
                PostMessageTo(&Wnd, WM_DELIMITERHINT, fUserActionsCount, 0);
            }
            SendOnSwallowedKey(Ch, Extended);
        }
    } catch (const std::exception& e) {
        Wnd.DoLog(ErrorText("Exception while analizing ExecList: ", e, "28.1"), lmExceptions);
    }
    return !found.isEmpty();
}

bool TInputRoad::WaitForUserAction(std::uint32_t Actions, int Ms)
{
    // A wait that is over before it begins looks at nothing.
    if (Ms <= 0)
        return false;
    IClock& clock = Desktop().Clock();
    const qint64 start = clock.TickCount();
    for (;;) {
        ProcessPendingMessages();
        if (fUserActionsCount != Actions)
            return true;
        const qint64 left = Ms - (clock.TickCount() - start);
        if (left <= 0)
            return false;
        WaitForMessages(clock, int(left));
    }
}

void TInputRoad::OnDelimiterHint(std::uint32_t ActionCount)
{
    if (WaitForUserAction(ActionCount, kDelimiterHintWaitMs) || !WaitingItem || !IsNoticeEnabled(nsDelimBalloon))
        return;
    auto* item = dynamic_cast<TVekData*>(WaitingItem);
    if (!item || !item->AutoPaste())
        return;
    HintedItem = item;
    Wnd.DoLog(QStringLiteral("Balloon 2825"), lmUI);
    ShowInputBalloon(DelimiterHintText(*item), 15, 4000);
}

QString DelimiterHintText(const TVekData& Item)
{
    // Texts 2830 to 2840 name the ending characters of the modes 1 to 11.
    const int mode = int(Item.RightAutoCharsMode());
    QString modeText = FTLanguage().TranslateStr(2829 + mode);
    if (mode == AutotextCharsModes::OwnList)
        modeText = SafeFormat(modeText, {DelimiterCharsToCommaText(Item.RightChars())});
    return SafeFormat(FTLanguage().TranslateStr(2825), {Item.Description(), modeText});
}
