// The main window's side of the hook protocol: typed characters, keys, clicks and
// the hook's state messages, the typing buffers and the window that receives text.

#include "input/ExShortcuts.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "platform/VirtualKeys.h"

#include "core/Logger.h"
#include "core/SysInfo.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "model/VekMainFile.h"
#include "model/VekTypes.h"

#include <QCoreApplication>
#include <exception>
#include <utility>

namespace {

// What of the user's typing reaches the debug log: nothing while a window that asks
// for a password is in front.
QString TypedForLog(const TvekMWnd4& W, const QString& Text)
{
    // Nothing is logged: spare the look at the window.
    if (!W.LogTap && (!W.Settings.doDebug || Logger().FileName().isEmpty()))
        return Text;
    IWindowSystem& windows = Desktop().Windows();
    TWindowInfo info;
    const HWND front = windows.ForegroundWindow();
    if (front && windows.WindowInfo(front, info) && IsPasswordEntryWindow(info.Title, info.ProgramName))
        return QStringLiteral("<hidden in a password window>");
    return Text;
}

} // namespace

namespace {

constexpr int kBlockAckWaitMs = 1000;

} // namespace

TInputRoad::TInputRoad(TvekMWnd4& W) : Wnd(W) {}

TInputRoad::~TInputRoad() = default;

// ---- Set-up ---------------------------------------------------------------------------------

void TInputRoad::InitInput()
{
    Wnd.SetMessageHandler(WM_HOOKCHAR, [this](TMessage& m) { OnHookChar(m.WParam, m.LParam); });
    Wnd.SetMessageHandler(WM_HOOKKEYDOWN, [this](TMessage& m) {
        if (m.WParam >= 1 && m.WParam <= 0xFFFF)
            ProcKey(std::uint16_t(m.WParam), false, m.LParam != 0, true);
    });
    Wnd.SetMessageHandler(WM_HOOKKEYUP, [this](TMessage& m) {
        if (m.WParam >= 1 && m.WParam <= 0xFFFF)
            ProcKey(std::uint16_t(m.WParam), false, m.LParam != 0, false);
    });
    Wnd.SetMessageHandler(WM_HOOKCAPSLOCK, [this](TMessage&) {
        if (Wnd.Settings.doIgnoreCaps)
            ShowInputBalloon(952, 5, 2000);
    });
    Wnd.SetMessageHandler(WM_HOOKCLICK, [this](TMessage& m) { OnHookClick(std::uint16_t(m.WParam), unsigned(m.LParam)); });
    // wParam 1: the hook's recording ended while the program ran (the X server's
    // connection was lost or killed); anything else: the hook cannot work at all.
    Wnd.SetMessageHandler(WM_HOOKERROR, [this](TMessage& m) {
        if (m.WParam == 1)
            RecordingEnded();
        else
            FatalHookError();
    });
    Wnd.SetMessageHandler(WM_HOOKLOG, [this](TMessage& m) { OnHookLog(int(m.WParam), m.LParam); });
    Wnd.SetMessageHandler(WM_HOOKMOUSEPOS, [this](TMessage& m) {
        LastMousePos = QPoint(int(m.WParam), int(m.LParam));
    });
    Wnd.SetMessageHandler(WM_HOOKPING, [this](TMessage& m) {
        Wnd.DoLog(QStringLiteral("Hook ping OK: Keyboard [%1] Mouse [%2]").arg(qint64(m.WParam)).arg(qint64(m.LParam)));
    });
    Wnd.SetMessageHandler(WM_HOOKMODIFIER, [this](TMessage& m) { OnHookModifier(std::uint16_t(m.WParam), unsigned(m.LParam)); });
    Wnd.SetMessageHandler(WM_HOOKBLOCKACK, [this](TMessage& m) {
        KeyboardBlockAck = std::uint8_t(m.WParam);
        KeyboardBlockAckSeq = m.LParam;
    });
    Wnd.SetMessageHandler(WM_HOOKREADY, [this](TMessage&) {
        Wnd.DoLog(QStringLiteral("Hook Ready"));
        PostHookMessage(WM_IGNORECAPS, Wnd.Settings.doIgnoreCaps ? 1 : 0);
        PostHookMessage(WM_BLOCKENTER, Wnd.Settings.fBlockEnter ? 1 : 0, fEndingKeyNeeded ? 1 : 0);
        if (!fIsDisabled)
            HKEngine().SetEnabled(true);
        // The first report lets the start go on.
        if (auto ready = std::exchange(OnHookReady, {}))
            ready();
    });
    Wnd.SetMessageHandler(WM_FOREGROUNDCHANGED, [this](TMessage& m) {
        // A window of the program took the keyboard: only the popups care (a question
        // asked over a popup keeps it, HideOnDeactivate).
        if (m.LParam == ForegroundOwnWindow)
            LeavePopups();
        else
            OnForegroundChanged(HWND(m.WParam));
    });
    Wnd.SetMessageHandler(WM_EXECPHRASE, [this](TMessage& m) {
        OnExecPhrase(reinterpret_cast<TCustomVekData*>(m.LParam), m.WParam == 1);
    });
    Wnd.SetMessageHandler(WM_HOTKEY, [this](TMessage& m) { OnHotkey(std::uint16_t(m.WParam)); });
    Wnd.SetMessageHandler(WM_DELIMITERHINT, [this](TMessage& m) { OnDelimiterHint(std::uint32_t(m.WParam)); });

    ClipboardViewer().OnClipboardChanged = [this](TClipboardViewer*) { ClipboardChanged(); };
    SetTypingPumpCallback([] { ProcessPendingMessages(); });
    SetMacroWindowHooks([this] { BeginMacroDialog(); }, [this] { EndMacroDialog(); });
    // What the user copied is put back after every paste.
    SetClipboardSaveSwitch(true);
    SharedDataModelSettings().HotkeyText = [](TExShortcut Word) { return HotkeyToText(Word); };
    Desktop().Windows().SetForegroundObserver(&Wnd);
    IKeyboardHook::TTypingWait wait;
    wait.Now = [this] { return TypingMayWaitNow(); };
    wait.CharMayWait = [this](char32_t Ch) { return TypingMayWait(fTypingWaitRule, Ch); };
    wait.RuleStamp = [this] { return TypingWaitStamp(); };
    wait.CharMayWaitUnlessAwaited = [this](char32_t Ch) { return TypingMayWaitUnlessAwaited(fTypingWaitRule, Ch); };
    wait.Awaited = [this] { return fTypingWaitRule.Awaited; };
    wait.CharMayWaitUnlessEnding = [this](char32_t Ch) { return TypingMayWaitUnlessEnding(fTypingWaitRule, Ch); };
    wait.Ending = [this] { return fTypingWaitRule.Ending; };
    wait.TextBefore = [this](QStringView& Text) { return TypedTextKnown(Text); };
    Desktop().Hook().SetTypingWait(std::move(wait));
}

void TInputRoad::DoneInput()
{
    Desktop().Hook().SetTypingWait({});
    StopCaretTimer();
    Desktop().Windows().SetForegroundObserver(nullptr);
    SetMacroWindowHooks({}, {});
    SetTypingPumpCallback({});
    ClipboardViewer().SetConnected(false);
    ClipboardViewer().OnClipboardChanged = nullptr;
    FinishClipboardRestore();
    SetClipboardSaveSwitch(false);
}

// ---- Hook ----------------------------------------------------------------------------------

void TInputRoad::StartHook()
{
    if (!Wnd.Settings.doHook || HookThreadId() != 0)
        return;
    CharMsgCount = 0;
    const std::uint32_t id = Desktop().Hook().Start(&Wnd);
    if (id == 0) {
        Wnd.DoLog(QStringLiteral("Unable to set keyboard hook: ") + Desktop().Hook().LastError(), lmExceptions);
        FatalHookError();
        return;
    }
    SetHookThreadId(id);
}

void TInputRoad::StopHook()
{
    HKEngine().SetEnabled(false);
    PostHookMessage(WM_QUIT, 0, 0);
    SetHookThreadId(0);
}

void TInputRoad::RecordingEnded()
{
    Wnd.DoLog(QStringLiteral("The keyboard recording ended; starting it again"), lmExceptions);
    StopHook();
    if (!Wnd.Settings.doHook || AppClosing)
        return;
    CharMsgCount = 0;
    const std::uint32_t id = Desktop().Hook().Start(&Wnd);
    if (id != 0) {
        // The hook's ready report brings it up to date (settings and blocked keys).
        SetHookThreadId(id);
        Wnd.DoLog(QStringLiteral("Keyboard recording started again"));
        return;
    }
    Wnd.DoLog(QStringLiteral("Unable to set keyboard hook: ") + Desktop().Hook().LastError(), lmExceptions);
    ShowMessageBox(QStringLiteral("Quillet no longer receives what you type: the X server ended its keyboard "
                                  "recording and it could not be started again (%1).\n\nExpansion has stopped. "
                                  "Restart Quillet to expand abbreviations and hotkeys again.")
                       .arg(Desktop().Hook().LastError()),
                   QCoreApplication::applicationName(), mbOK);
}

void TInputRoad::FatalHookError()
{
    AppClosing = true;
    ShowMessageBox(QStringLiteral("Unable to set keyboard hook."), QCoreApplication::applicationName(), mbOK);
    QCoreApplication::exit(1);
}

void TInputRoad::SetIsPasting(bool Value)
{
    fisPasting = Value;
    PostKeyboardBlock(Value);
}

void TInputRoad::SetPasteCanceled(bool Value)
{
    fPasteCanceled = Value;
    if (Value) {
        SetTypingAborted(true);
        PostKeyboardBlock(false);
    }
}

void TInputRoad::PostKeyboardBlock(bool Hold)
{
    // Numbers stay positive and never 0, which stands for requests made elsewhere.
    KeyboardBlockSeq = KeyboardBlockSeq % 0x7FFFFFFF + 1;
    PostHookMessage(WM_BLOCKKEYBORD, Hold ? 1 : 0, KeyboardBlockSeq);
}

bool TInputRoad::WaitForKeyboardBlock(std::uint8_t State)
{
    // Without a hook nobody answers: do not wait for nothing.
    if (HookThreadId() == 0)
        return false;
    // Waits for the answer to the last request (an earlier answer may still be on
    // its way); a hook holds typing only once every key typed before reached us.
    auto answered = [this] { return KeyboardBlockAckSeq == KeyboardBlockSeq; };
    IClock& clock = Desktop().Clock();
    const qint64 start = clock.TickCount();
    while (!answered() && clock.TickCount() - start < kBlockAckWaitMs) {
        ProcessPendingMessages();
        if (answered())
            break;
        WaitForMessages(clock, 1);
    }
    return answered() && KeyboardBlockAck == State;
}

bool TInputRoad::KeyboardBlockRefused(std::uint8_t State) const
{
    return KeyboardBlockAckSeq == KeyboardBlockSeq && KeyboardBlockAck != State;
}

void TInputRoad::BeginMacroDialog()
{
    if (MacroDialogLevel < 0)
        MacroDialogLevel = 0;
    if (MacroDialogLevel++ == 0)
        MacroDialogWnd = WndBeforePopup;
    PostKeyboardBlock(false);
}

void TInputRoad::EndMacroDialog()
{
    PostKeyboardBlock(true);
    // Back to the target: the one remembered when the first macro window opened, or
    // the program the user switched to meanwhile.
    const HWND target = MacroDialogWnd != 0 ? MacroDialogWnd : WndBeforePopup;
    ActivateAndReleaseModifiers(target, 150, true, true, false);
    if (MacroDialogLevel <= 0) {
        MacroDialogLevel = 0;
        return;
    }
    if (--MacroDialogLevel == 0 && MacroDialogWnd != 0)
        WndBeforePopup = MacroDialogWnd;
}

void TInputRoad::OnHookLog(int Event, LPARAM Value)
{
    QString text;
    switch (Event) {
    case 0: text = QStringLiteral("Block shortcut: %1").arg(qint64(Value)); break;
    case 1:
    case 3: text = Value != 0 ? QStringLiteral("Block enabled") : QStringLiteral("Block disabled"); break;
    case 2: text = QStringLiteral("Current shortcut, %1").arg(qint64(Value)); break;
    case 4:
        switch (Value) {
        case 1030: text = QStringLiteral("WM_BLOCK"); break;
        case 1031: text = QStringLiteral("WM_BLOCKKEYBORD"); break;
        case 1034: text = QStringLiteral("WM_BLOCKKEY"); break;
        case 1041: text = QStringLiteral("WM_BLOCKENTER"); break;
        case 1043: text = QStringLiteral("WM_BLOCKMOD"); break;
        default: return;
        }
        break;
    case 5: text = QStringLiteral("Mouse blocked: %1").arg(qint64(Value)); break;
    case 6: text = QStringLiteral("Key Skipped -> Busy -> %1").arg(qint64(Value)); break;
    case 7: text = QStringLiteral("Sent WM_MOUSEHOOK -> WParam = %1").arg(qint64(Value)); break;
    case 8: text = QStringLiteral("Key with Info = %1").arg(qint64(Value)); break;
    case 9: text = QStringLiteral("Key Blocked %1 -> %2").arg(Event).arg(qint64(Value) & 0xFFFF); break;
    case 10: text = QStringLiteral("FlushBuffer -> %1").arg(qint64(Value)); break;
    case 11: text = QStringLiteral("Hook Error: Virtual Key or Scan Code value is wrong!"); break;
    case 12: text = QStringLiteral("Win Down Blocked"); break;
    case 13: text = QStringLiteral("Win Up Blocked"); break;
    case 14: text = QStringLiteral("Win Resent"); break;
    case 15: text = QStringLiteral("Blocked Modifier: %1,%2").arg(qint64(Value) & 0xFFFF).arg((qint64(Value) >> 16) & 0xFFFF); break;
    case 16: text = QStringLiteral("Modifier restored: %1").arg(qint64(Value)); break;
    // The hold of typing on this desktop.
    case 17: text = QStringLiteral("Typing not held: the keyboard is held by another program"); break;
    case 18:
        text = Value == 1   ? QStringLiteral("Typing held for too many keys: the held keys are sent on")
            : Value == 2 ? QStringLiteral("The end of the typing hold was not seen in time: the held keys are sent on")
                         : QStringLiteral("Typing held too long: the held keys are sent on");
        break;
    case 19: text = QStringLiteral("Typing hold lost: another program took the keyboard"); break;
    case 20: text = QStringLiteral("Recording on connection 0x%1").arg(qulonglong(Value), 0, 16); break;
    default: return;
    }
    Wnd.DoLog(text, lmKeys);
}

void TInputRoad::OnHookModifier(std::uint16_t Key, unsigned HookFlags)
{
    std::uint8_t state = 0;
    if (HookFlags & 2)
        state |= msShift;
    if (HookFlags & 4)
        state |= msCtrl;
    if (HookFlags & 8)
        state |= msAlt;
    if (HookFlags & 16)
        state |= msWin;
    HookModifiers = state;
    QString name;
    std::uint8_t bit = 0;
    switch (Key) {
    case 16: case 160: case 161: name = QStringLiteral("Shift"); bit = msShift; break;
    case 17: case 162: case 163: name = QStringLiteral("CTRL"); bit = msCtrl; break;
    case 18: case 164: case 165: name = QStringLiteral("ALT"); bit = msAlt; break;
    case 91: case 92: name = QStringLiteral("WIN"); bit = msWin; break;
    default: return;
    }
    if (Wnd.LogOn())
        Wnd.DoLog(name + ((state & bit) ? QStringLiteral(" Down") : QStringLiteral(" Up")));
}

// The hook swallowed Enter or Tab (block-Enter switch) and the program did not use
// it: send it on to the target.
void TInputRoad::SendOnSwallowedKey(char16_t Ch, bool Extended)
{
    if ((Ch == 13 || Ch == 9) && (fCharKept || BlockEnterActive()))
        SendKeyPress(Ch, Extended);
}

bool TInputRoad::BlockEnterActive() const
{
    return !fCharPassed && Wnd.Settings.fBlockEnter && Desktop().Hook().SwallowsEnter();
}

void TInputRoad::SetEndingKeyNeeded(bool Needed)
{
    if (Needed == fEndingKeyNeeded)
        return;
    fEndingKeyNeeded = Needed;
    if (HookThreadId() != 0)
        PostHookMessage(WM_BLOCKENTER, Wnd.Settings.fBlockEnter ? 1 : 0, Needed ? 1 : 0);
}

// ---- Typed characters ------------------------------------------------------------------------

bool TInputRoad::TypingMayWaitNow() const
{
    // A popup steered by the keys, an insertion, a macro window, a load or save, and a
    // character still in its handling take every key as it comes.
    return Wnd.PhraseData && !AppClosing && !fIsDisabled && !ManagerVisible && !IsLoadingOrSaving()
        && !InsertionPending() && PopupKind == 0 && MacroDialogLevel <= 0 && CharMsgCount == 0
        && PendingChars.empty() && !Wnd.Popup.PopupKeysSteer() && !Wnd.Popup.CursorPopupVisible();
}

bool TInputRoad::TypedTextKnown(QStringView& Text) const
{
    // The buffer the next typed character goes to (one not made yet is empty), unless its
    // window is to be looked up again or a window of the program is in front (whose keys
    // go to no buffer).
    if (ReCheckWnd || WndBeforePopup == 0 || SelectionUnseen || IsOwnWindowForeground())
        return false;
    const AutoWordRec* rec = Buffers.Find(WndBeforePopup);
    Text = rec ? QStringView(rec->Text).left(rec->Pos) : QStringView();
    return true;
}

std::uint64_t TInputRoad::TypingWaitStamp()
{
    const TVekMainFile* data = Wnd.PhraseData;
    const std::uint64_t changes = data ? data->AutoList.Changes() : 0;
    const TSharedDataModelSettings& settings = SharedDataModelSettings();
    // Enter and Tab are grabbed only once the road saw an abbreviation wait for them.
    // (The setting, not whether the hook holds the grabs now: that changes with every
    // waiting abbreviation, and the rule is made from the whole index.)
    const bool endingKeysOnDemand = Wnd.Settings.fBlockEnter;
    const bool prefixed = !Wnd.Settings.glbAutotextPrefix.isEmpty();
    if (fTypingWaitStamp == 0 || data != fTypingWaitData || changes != fTypingWaitChanges
        || settings.EndingRuleChanges != fTypingWaitEndings || settings.CharsAfter != fTypingWaitAfter
        || settings.CharsBefore != fTypingWaitBefore || endingKeysOnDemand != fTypingWaitEndingKeysOnDemand
        || prefixed != fTypingWaitPrefixed) {
        fTypingWaitRule =
            data ? TypingWaitRuleOf(data->AutoList, settings, endingKeysOnDemand, prefixed) : TTypingWaitRule{};
        fTypingWaitEndingKeysOnDemand = endingKeysOnDemand;
        fTypingWaitPrefixed = prefixed;
        fTypingWaitBefore = settings.CharsBefore;
        fTypingWaitData = data;
        fTypingWaitChanges = changes;
        fTypingWaitEndings = settings.EndingRuleChanges;
        fTypingWaitAfter = settings.CharsAfter;
        ++fTypingWaitStamp;
    }
    return fTypingWaitStamp;
}

void TInputRoad::OnHookChar(WPARAM W, LPARAM L)
{
    // Characters are handled one at a time and in order: one that arrives while
    // another is still being processed waits for it.
    if (CharMsgCount > 0) {
        PendingChars.emplace_back(W, L);
        return;
    }
    HandleHookChar(W, L);
    while (!PendingChars.empty() && CharMsgCount == 0) {
        const auto [w, l] = PendingChars.front();
        PendingChars.pop_front();
        HandleHookChar(w, l);
    }
}

void TInputRoad::HandleHookChar(WPARAM W, LPARAM L)
{
    const char16_t ch = char16_t(W & 0xFFFF);
    const std::uint8_t key = std::uint8_t(L & 0xFF);
    if ((L & HookCharTaken) && Wnd.Popup.KeyOutlivedPopup(key)) {
        // A typing key the popup took as it went (the key that closed it, or one typed
        // before its grabs were lifted): the target never got it. It goes on now, after
        // what the popup sent on as it closed, and is typing like any other.
        TypeTextUnicode(QString(QChar(ch)), InjectedInputMarker);
        L &= ~LPARAM(HookCharTaken);
    }
    if (L & HookCharTaken) {
        // The target never got it: it is no typing (the buffer and the matching do
        // not see it); a popup that takes the keyboard searches with it.
        Wnd.Popup.CursorPopupChar(ch, key);
        return;
    }
    const std::uint8_t extended = std::uint8_t((L >> 8) & 0xFF);
    // An Enter or Tab that reached the target as the user typed it stays as it is.
    struct TPassed {
        bool& Flag;
        bool& Kept;
        ~TPassed() { Flag = Kept = false; }
    } passed{fCharPassed, fCharKept};
    fCharPassed = (L & HookCharPassed) != 0;
    fCharKept = fCharPassed && (L & HookCharKept) != 0;
    const bool skip = IsOwnWindowForeground() || IsLoadingOrSaving() || fIsDisabled || ManagerVisible
        || !ProcKey(key, true, false, true, true);
    if (!skip && InsertionPending() && (ch >= 32 || ch == 8 || ch == 9 || ch == 10 || ch == 13)) {
        // A phrase is about to be inserted or is being inserted (the hook then holds
        // typing): what arrives stands in the target after the ending character. It
        // goes into the buffer unmatched, so that the Backspace count takes it along;
        // after the phrase it is typed again and matched then. A swallowed Enter or Tab
        // is sent on now, so that it stands there too.
        SendOnSwallowedKey(ch, extended == 1);
        if (AutoWordRec* rec = GetAutoWordRec()) {
            AddTypedChar(rec, ch, key);
            // A macro of the phrase may wait for this text (waitfor lets keys pass).
            if (fExpander)
                fExpander->CharsChanged(rec->TextToCaret());
        }
        CountUserAction();
        Wnd.DoLog(QStringLiteral("Char typed before the phrase: ") + QString::number(int(ch)));
        return;
    }
    if (skip || (ch < 32 && ch != 8 && ch != 9 && ch != 10 && ch != 13)) {
        if (skip)
            SendOnSwallowedKey(ch, extended == 1);
        // A key that passed while a phrase file loaded or saved stands in the target
        // but not in the buffer: what the buffer holds no longer ends at the caret, and
        // an ending key later must not expand it.
        if (skip && IsLoadingOrSaving())
            if (AutoWordRec* rec = GetAutoWordRec())
                rec->Clear();
        if (Wnd.LogOn())
            Wnd.DoLog(QStringLiteral("Chars processing skipped: ") + TypedForLog(Wnd, QString::number(int(ch))));
        return;
    }
    ProcChar(ch, key, extended);
}

void TInputRoad::ProcChar(char16_t Ch, std::uint8_t Key, std::uint8_t Extended)
{
    ++CharMsgCount;
    Wnd.DoLog(QStringLiteral("Start char processing"));
    struct TDone {
        TvekMWnd4* W;
        ~TDone()
        {
            --W->Input.CharMsgCount;
            W->DoLog(QStringLiteral("End char processing"));
        }
    } done{&Wnd};
    try {
        ProcCharInner(Ch, Key, Extended);
    } catch (const std::exception& e) {
        Wnd.DoLog(QStringLiteral("ProcChar -> ") + QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #30"),
              lmExceptions);
        SendOnSwallowedKey(Ch, Extended == 1);
        throw;
    }
}

void TInputRoad::ProcCharInner(char16_t Ch, std::uint8_t Key, std::uint8_t Extended)
{
    AutoWordRec* rec = GetAutoWordRec();
    if (IsLoadingOrSaving() || fIsDisabled || !rec || Ch == 0) {
        if (rec)
            rec->Clear();
        SetEndingKeyNeeded(false);
        SendOnSwallowedKey(Ch, Extended == 1);
        if (Wnd.LogOn())
            Wnd.DoLog(QStringLiteral("ProcChar skiped: ") + TypedForLog(Wnd, QString(QChar(Ch))));
        return;
    }
    if (Wnd.LogOn()) {
        Wnd.DoLog(QStringLiteral("Got char: ") + TypedForLog(Wnd, QString(QChar(Ch)) + QStringLiteral(" , ") + QString::number(Key)));
        Wnd.DoLog(QStringLiteral("lastCursorPopupType: %1, extraCharsAL: %2").arg(PopupKind).arg(PopupTypedExtra));
    }
    LastVirtualKey = Key;

    if (PopupKind != 0) {
        if (Key == vk::Back || Key == 127) {
            PopupRefineText.chop(1);
            if (Key == vk::Back) {
                --PopupTyped;
                --PopupTypedExtra;
            } else {
                PopupTyped = PopupTypedExtra = 0;
            }
            if (PopupTyped < 1 && PopupTypedExtra < 1)
                CloseCursorPopup();
        } else {
            ++PopupTyped;
            ++PopupTypedExtra;
            PopupRefineText += QChar(Ch);
            // The user types on past the popup: beyond the characters it allows (none
            // by default) it closes, with the keys it holds, and the text goes on as typed.
            const int allowance = Wnd.Settings.maxCharsAfterPopup + Wnd.Settings.instantChars + PopupAllowance;
            if (PopupTyped > allowance) {
                FoundItems.clear();
                CloseCursorPopup();
                Wnd.DoLog(QStringLiteral("Popup hidden"));
            }
        }
    }

    if (SelectionUnseen) {
        // The key replaces or deletes a selection: nothing typed before it stands
        // in front of the caret any more.
        SelectionUnseen = false;
        rec->Clear();
        InsertedLength = -1;
        InsertedCompanion = 0;
        if (Key == vk::Back) {
            SetEndingKeyNeeded(false);
            return;
        }
    }

    if (Key == 127 || Ch == 127) {
        rec->Clear();
        InsertedLength = -1;
        InsertedCompanion = 0;
        CloseCursorPopup();
        SetEndingKeyNeeded(false);
        return;
    }

    AddTypedChar(rec, Ch, Key);

    CountUserAction();
    const QString typed = rec->TextToCaret();
    if (Wnd.LogOn())
        Wnd.DoLog(QStringLiteral("Current text: ") + TypedForLog(Wnd, typed));
    if (fExpander)
        fExpander->CharsChanged(typed);

    // A character that, by the rule as it stands now, no abbreviation ends with and none
    // is ended by matches nothing, nor one where the hashes of the abbreviations tell
    // that the text ends none that it ends or completes: the index is not asked. One
    // that only ends abbreviations that wait for their ending character (which it is
    // not) is looked up only as their end.
    TypingWaitStamp();
    bool found = false;
    if (fCharPassed || TypingMatchesNothing(fTypingWaitRule, Ch)
        || (typed.endsWith(QChar(Ch)) && TypingMatchesNothingIn(fTypingWaitRule, typed))) {
        SendOnSwallowedKey(Ch, Extended == 1);
        SetEndingKeyNeeded(false);
    } else {
        found = MatchAndAct(rec, Ch, Extended == 1, TypingEndsNothing(fTypingWaitRule, Ch));
        // Enter and Tab are kept from the target only while they may end an abbreviation.
        SetEndingKeyNeeded(found || fEndingAwaited);
    }

    if (!found && (Ch == u'.' || Ch == u';' || Ch == u'!' || Ch == u'?' || Ch == 9 || Ch == 13 || Ch == 10)
        && rec->Text.size() > 127) {
        rec->Text.remove(0, rec->Pos);
        rec->Pos = rec->Text.isEmpty() ? 0 : 1;
        rec->SelStart = rec->SelCount = 0;
        InsertedLength = -1;
        InsertedCompanion = 0;
    }
}

bool TInputRoad::InsertionPending() const
{
    return fisPasting || !PostedExec.empty();
}

void TInputRoad::AddTypedChar(AutoWordRec* Rec, char16_t Ch, std::uint8_t Key)
{
    if (Rec->Pos < Rec->Text.size())
        Rec->Corrected = true;
    if (Key != vk::Back) {
        Rec->HasManualInput = true;
        Rec->Text.insert(Rec->Pos, QChar(Ch));
        ++Rec->Pos;
        TrailingText += QChar(Ch);
        if (Ch == u'.' || Ch == u'!' || Ch == u'?')
            NoteTypedSentence(*Rec);
        return;
    }
    TrailingText.chop(1);
    // Backspace takes the character before the caret out of the buffer too (both
    // halves of a pair), so that a corrected abbreviation is still found.
    if (Rec->Pos > 0) {
        int n = 1;
        if (Rec->Pos > 1 && Rec->Text[Rec->Pos - 1].isLowSurrogate() && Rec->Text[Rec->Pos - 2].isHighSurrogate())
            n = 2;
        Rec->Text.remove(Rec->Pos - n, n);
        Rec->Pos -= n;
    }
}

// ---- Keys ------------------------------------------------------------------------------------

bool TInputRoad::ProcKey(std::uint16_t Key, bool IsChar, bool Injected, bool IsDown, bool OwnWindowAway)
{
    const bool navigation = Key == vk::Left || Key == vk::Right || Key == vk::Up || Key == vk::Down
        || Key == vk::Home || Key == vk::End;
    if (Injected && !navigation)
        return false;
    if (Wnd.LogOn()) {
        if (IsChar)
            Wnd.DoLog(QStringLiteral("ProcKey -> Char: ") + TypedForLog(Wnd, QString::number(Key)), lmKeys);
        else
            Wnd.DoLog(QStringLiteral("ProcKey -> %1Key%2: %3")
                      .arg(Injected ? QStringLiteral("Injected ") : QString(),
                           IsDown ? QStringLiteral("Down") : QStringLiteral("Up"))
                      .arg(TypedForLog(Wnd, QString::number(Key))),
                  lmKeys);
    }
    if (!Injected && IsChar && (Key == vk::Return || Key == vk::Tab) && Wnd.Popup.PopupKeysSteer()) {
        // An Enter or Tab the popup did not take closes it and goes on as typed.
        bool passOn = true;
        Wnd.Popup.CursorPopupKey(Key, true, passOn);
        OwnWindowAway = false; // the popup's closing may have changed the window in front
    }
    if (!Injected && !IsChar && Wnd.Popup.PopupKeysSteer()) {
        bool passOn = true;
        if (Wnd.Popup.CursorPopupKey(Key, IsDown, passOn) || !passOn)
            return passOn;
    }
    if (!IsDown && !IsChar)
        return true;
    if (Injected)
        return false;
    CountUserAction();
    if (!IsChar && fExpander)
        fExpander->InputChanged(HotkeyFromModifierState(std::uint8_t(Key & 0xFF), HookModifiers));
    // Asked once a key: it costs the desktop a few round trips.
    const bool ownWindowInFront = !OwnWindowAway && IsOwnWindowForeground();
    if (!IsChar && !ownWindowInFront)
        NoteEditingKey(Key);
    if (Key == vk::Escape && !IsChar) {
        if (EscapeKey)
            EscapeKey();
        if (fisPasting)
            SetPasteCanceled(true);
        ResetCurrentAutoWord();
        return true;
    }
    if (!ownWindowInFront)
        return !TestHotkey(Key);
    // A registered hotkey is taken from the desktop also while a window of the program
    // is in front: it goes to that window (the manager's hotkey field takes it).
    if (!IsChar)
        TestHotkey(Key);
    return true;
}

void TInputRoad::NoteEditingKey(std::uint16_t Key)
{
    const std::uint8_t mods = HookModifiers;
    const bool caretKey = Key == vk::Left || Key == vk::Right || Key == vk::Up || Key == vk::Down || Key == vk::Home
        || Key == vk::End || Key == vk::Prior || Key == vk::Next;
    if (Key == vk::Delete) {
        // Delete types no character here: it takes text away after the caret or a
        // selection, and the buffer no longer knows what stands before the caret.
        SelectionUnseen = false;
        ResetCurrentAutoWord();
    } else if (Key == vk::KeyA && (mods & (msCtrl | msAlt | msWin)) == msCtrl) {
        SelectionUnseen = true;
    } else if (caretKey && (mods & msShift)) {
        SelectionUnseen = true;
    } else if (caretKey) {
        SelectionUnseen = false;
    }
}

bool TInputRoad::TestHotkey(std::uint16_t Key)
{
    const TExShortcut word = HotkeyFromModifierState(std::uint8_t(Key & 0xFF), HookModifiers);
    if (!HKEngine().IsActiveHotkey(word, hdsAny))
        return false;
    PostMessageTo(&Wnd, WM_HOTKEY, word, 0);
    return true;
}

// ---- Mouse -----------------------------------------------------------------------------------

void TInputRoad::OnHookClick(std::uint16_t Button, unsigned MouseMsg)
{
    if (AppClosing)
        return;
    IWindowSystem& windows = Desktop().Windows();
    const HWND under = windows.WindowFromPoint(LastMousePos);
    TWindowInfo info;
    const bool press = MouseMsg == WM_LBUTTONDOWN || MouseMsg == WM_RBUTTONDOWN || MouseMsg == WM_MBUTTONDOWN;
    if (under != 0 && windows.WindowInfo(under, info) && info.OwnProcess) {
        // A press in the manager (or on the tray icon) closes the menus that it does
        // not fall on.
        if (press && !Wnd.Popup.PopupContainsPoint(LastMousePos))
            CloseCursorPopup();
        if (press && OutsideClick)
            OutsideClick(true);
        return;
    }
    if (press) {
        CountUserAction();
        if (fExpander)
            fExpander->InputChanged(Button);
        try {
            CloseCursorPopup();
            if (OutsideClick)
                OutsideClick(false);
        } catch (const std::exception& e) {
            Wnd.DoLog(QStringLiteral("OnMouseHook: ") + QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #47"),
                  lmExceptions);
        }
        if (under != 0) {
            const HWND root = windows.RootWindow(under);
            AutoWordRec* rec = Buffers.FindOrAdd(root ? root : under);
            rec->Clear();
        }
        SetEndingKeyNeeded(false);
        InsertedLength = -1;
        InsertedCompanion = 0;
        return;
    }
    TestHotkey(Button);
}

// ---- Typing buffers ---------------------------------------------------------------------------

AutoWordRec* TInputRoad::FindAutoWordRec(HWND Window) const
{
    return Buffers.Find(Window);
}

AutoWordRec* TInputRoad::GetAutoWordRec()
{
    const HWND wnd = GetWndBeforePopup();
    if (wnd == 0)
        return nullptr;
    return Buffers.FindOrAdd(wnd);
}

QString TInputRoad::GetAutoWordText(const AutoWordRec* Rec) const
{
    return Rec ? Rec->TextToCaret() : QString();
}

void TInputRoad::ResetCurrentAutoWord()
{
    CountUserAction();
    if (AutoWordRec* rec = Buffers.Find(GetWndBeforePopup()))
        rec->Clear();
    SetEndingKeyNeeded(false);
    InsertedLength = -1;
    InsertedCompanion = 0;
}

void TInputRoad::PurgeAutoWordRecs()
{
    Buffers.Purge(Desktop().Windows());
}

void TInputRoad::CountUserAction()
{
    ++fUserActionsCount; // unsigned: wraps to 0
}

// ---- The window that receives text ------------------------------------------------------------

HWND TInputRoad::GetWndBeforePopup()
{
    // A target that has gone since is looked up again, like one that may be wrong.
    if (ReCheckWnd || WndBeforePopup == 0 || !Desktop().Windows().IsWindow(WndBeforePopup)) {
        const HWND found = FindTargetWindow(0);
        if (found != 0) {
            Wnd.DoLog(QStringLiteral("ReChecking window:"), lmWindows);
            Wnd.DoLog(QStringLiteral("Window found: (") + WindowHandleHex(found) + QLatin1Char(')'), lmWindows);
            WndBeforePopup = found;
            ReCheckWnd = false;
        }
    }
    return WndBeforePopup;
}

QString TInputRoad::GetWindowCaption(HWND Window) const
{
    TWindowInfo info;
    if (!Desktop().Windows().WindowInfo(Window, info))
        return {};
    return info.Title.left(513);
}

bool TInputRoad::IsOwnWindowForeground() const
{
    IWindowSystem& windows = Desktop().Windows();
    return windows.IsOwnProcessWindow(windows.ForegroundWindow());
}

bool TInputRoad::IsLoadingOrSaving() const
{
    return LoadSaveCount > 0 || LoadSaveTypingBehind > 0;
}

void TInputRoad::LeavePopups()
{
    Wnd.Popup.TargetLostKeyboard();
    if (HideShellPopups)
        HideShellPopups();
}

void TInputRoad::OnForegroundChanged(HWND Window)
{
    // No window has the keyboard (the one in front closed): the popups are left.
    if (Window == 0) {
        LeavePopups();
        return;
    }
    // Buffers of windows that have gone are dropped when the foreground changes.
    PurgeAutoWordRecs();
    IWindowSystem& windows = Desktop().Windows();
    HWND v = windows.RootWindow(Window);
    if (v == 0)
        v = Window;
    TWindowInfo info;
    windows.WindowInfo(v, info);
    if (info.Kind == TWindowKind::Taskbar) {
        TWindowInfo target;
        if (!windows.WindowInfo(WndBeforePopup, target) || !target.Visible) {
            const HWND found = FindTargetWindow(0);
            if (found != 0)
                WndBeforePopup = found;
        }
        Wnd.DoLog(QStringLiteral("Activated window ignored -> tray window"), lmWindows);
        return;
    }
    if (info.Kind == TWindowKind::BalloonTip) {
        Wnd.DoLog(QStringLiteral("Activated window is a balloon hint -> Ignore"), lmWindows);
        return;
    }
    // The popups belong to the window before them: another window took the keyboard,
    // so the user has left them (their windows never take it).
    if (v != WndBeforePopup) {
        LeavePopups();
        // What stands before the caret there was typed some time ago.
        SetEndingKeyNeeded(false);
    }
    if (fExpander)
        fExpander->WindowChanged(info.ProgramName, info.Title);
    if (MacroDialogLevel > 0) {
        MacroDialogWnd = v;
        Wnd.DoLog(QStringLiteral("Window activated: ") + WindowHandleHex(v), lmWindows);
        return;
    }
    if (v == WndBeforePopup) {
        Wnd.DoLog(QStringLiteral("Same window activated: ") + WindowHandleHex(v), lmWindows);
        return;
    }
    ReCheckWnd = v != windows.ForegroundWindow();
    WndBeforePopup = v;
    Wnd.DoLog(QStringLiteral("Window activated: ") + WindowHandleHex(v), lmWindows);
    if (ReCheckWnd)
        Wnd.DoLog(QStringLiteral("Window could be wrong. ReCheck needed."), lmWindows);
    if (ForegroundAppChanged && !info.OwnProcess)
        ForegroundAppChanged(info.ProgramName, info.Title);
}
