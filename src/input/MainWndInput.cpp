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
#include "model/VekTypes.h"

#include <QCoreApplication>
#include <exception>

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

// ---- Set-up ---------------------------------------------------------------------------------

void TvekMWnd4::InitInput()
{
    SetMessageHandler(WM_HOOKCHAR, [this](TMessage& m) { OnHookChar(m.WParam, m.LParam); });
    SetMessageHandler(WM_HOOKKEYDOWN, [this](TMessage& m) {
        if (m.WParam >= 1 && m.WParam <= 0xFFFF)
            ProcKey(std::uint16_t(m.WParam), false, m.LParam != 0, true);
    });
    SetMessageHandler(WM_HOOKKEYUP, [this](TMessage& m) {
        if (m.WParam >= 1 && m.WParam <= 0xFFFF)
            ProcKey(std::uint16_t(m.WParam), false, m.LParam != 0, false);
    });
    SetMessageHandler(WM_HOOKCAPSLOCK, [this](TMessage&) {
        if (Settings.doIgnoreCaps)
            ShowInputBalloon(952, 5, 2000);
    });
    SetMessageHandler(WM_HOOKCLICK, [this](TMessage& m) { OnHookClick(std::uint16_t(m.WParam), unsigned(m.LParam)); });
    // wParam 1: the hook's recording ended while the program ran (the X server's
    // connection was lost or killed); anything else: the hook cannot work at all.
    SetMessageHandler(WM_HOOKERROR, [this](TMessage& m) {
        if (m.WParam == 1)
            RecordingEnded();
        else
            FatalHookError();
    });
    SetMessageHandler(WM_HOOKLOG, [this](TMessage& m) { OnHookLog(int(m.WParam), m.LParam); });
    SetMessageHandler(WM_HOOKMOUSEPOS, [this](TMessage& m) {
        Input.LastMousePos = QPoint(int(m.WParam), int(m.LParam));
    });
    SetMessageHandler(WM_HOOKPING, [this](TMessage& m) {
        DoLog(QStringLiteral("Hook ping OK: Keyboard [%1] Mouse [%2]").arg(qint64(m.WParam)).arg(qint64(m.LParam)));
    });
    SetMessageHandler(WM_HOOKMODIFIER, [this](TMessage& m) { OnHookModifier(std::uint16_t(m.WParam), unsigned(m.LParam)); });
    SetMessageHandler(WM_HOOKBLOCKACK, [this](TMessage& m) {
        Input.KeyboardBlockAck = std::uint8_t(m.WParam);
        Input.KeyboardBlockAckSeq = m.LParam;
    });
    SetMessageHandler(WM_HOOKREADY, [this](TMessage&) {
        DoLog(QStringLiteral("Hook Ready"));
        PostHookMessage(WM_IGNORECAPS, Settings.doIgnoreCaps ? 1 : 0);
        PostHookMessage(WM_BLOCKENTER, Settings.fBlockEnter ? 1 : 0);
        if (!Input.fIsDisabled)
            HKEngine().SetEnabled(true);
    });
    SetMessageHandler(WM_FOREGROUNDCHANGED, [this](TMessage& m) { OnForegroundChanged(HWND(m.WParam)); });
    SetMessageHandler(WM_EXECPHRASE, [this](TMessage& m) {
        OnExecPhrase(reinterpret_cast<TCustomVekData*>(m.LParam), m.WParam == 1);
    });
    SetMessageHandler(WM_HOTKEY, [this](TMessage& m) { OnHotkey(std::uint16_t(m.WParam)); });
    SetMessageHandler(WM_DELIMITERHINT, [this](TMessage& m) { OnDelimiterHint(std::uint32_t(m.WParam)); });

    ClipboardViewer().OnClipboardChanged = [this](TClipboardViewer*) { ClipboardChanged(); };
    SetTypingPumpCallback([] { ProcessPendingMessages(); });
    SetMacroWindowHooks([this] { BeginMacroDialog(); }, [this] { EndMacroDialog(); });
    // What the user copied is put back after every paste.
    SetClipboardSaveSwitch(true);
    SharedDataModelSettings().HotkeyText = [](TExShortcut Word) { return HotkeyToText(Word); };
    Desktop().Windows().SetForegroundObserver(this);
}

void TvekMWnd4::DoneInput()
{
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

void TvekMWnd4::StartHook()
{
    if (!Settings.doHook || HookThreadId() != 0)
        return;
    Input.CharMsgCount = 0;
    const std::uint32_t id = Desktop().Hook().Start(this);
    if (id == 0) {
        DoLog(QStringLiteral("Unable to set keyboard hook: ") + Desktop().Hook().LastError(), lmExceptions);
        FatalHookError();
        return;
    }
    SetHookThreadId(id);
}

void TvekMWnd4::StopHook()
{
    HKEngine().SetEnabled(false);
    PostHookMessage(WM_QUIT, 0, 0);
    SetHookThreadId(0);
}

void TvekMWnd4::RecordingEnded()
{
    DoLog(QStringLiteral("The keyboard recording ended; starting it again"), lmExceptions);
    StopHook();
    if (!Settings.doHook || Input.AppClosing)
        return;
    Input.CharMsgCount = 0;
    const std::uint32_t id = Desktop().Hook().Start(this);
    if (id != 0) {
        // The hook's ready report brings it up to date (settings and blocked keys).
        SetHookThreadId(id);
        DoLog(QStringLiteral("Keyboard recording started again"));
        return;
    }
    DoLog(QStringLiteral("Unable to set keyboard hook: ") + Desktop().Hook().LastError(), lmExceptions);
    ShowMessageBox(QStringLiteral("Quillet no longer receives what you type: the X server ended its keyboard "
                                  "recording and it could not be started again (%1).\n\nExpansion has stopped. "
                                  "Restart Quillet to expand abbreviations and hotkeys again.")
                       .arg(Desktop().Hook().LastError()),
                   QCoreApplication::applicationName(), mbOK);
}

void TvekMWnd4::FatalHookError()
{
    Input.AppClosing = true;
    ShowMessageBox(QStringLiteral("Unable to set keyboard hook."), QCoreApplication::applicationName(), mbOK);
    QCoreApplication::exit(1);
}

void TvekMWnd4::SetIsPasting(bool Value)
{
    Input.fisPasting = Value;
    PostKeyboardBlock(Value);
}

void TvekMWnd4::SetPasteCanceled(bool Value)
{
    Input.fPasteCanceled = Value;
    if (Value) {
        SetTypingAborted(true);
        PostKeyboardBlock(false);
    }
}

void TvekMWnd4::PostKeyboardBlock(bool Hold)
{
    // Numbers stay positive and never 0, which stands for requests made elsewhere.
    Input.KeyboardBlockSeq = Input.KeyboardBlockSeq % 0x7FFFFFFF + 1;
    PostHookMessage(WM_BLOCKKEYBORD, Hold ? 1 : 0, Input.KeyboardBlockSeq);
}

bool TvekMWnd4::WaitForKeyboardBlock(std::uint8_t State)
{
    // Without a hook nobody answers: do not wait for nothing.
    if (HookThreadId() == 0)
        return false;
    // Waits for the answer to the last request (an earlier answer may still be on
    // its way); a hook holds typing only once every key typed before reached us.
    auto answered = [this] { return Input.KeyboardBlockAckSeq == Input.KeyboardBlockSeq; };
    IClock& clock = Desktop().Clock();
    const qint64 start = clock.TickCount();
    while (!answered() && clock.TickCount() - start < kBlockAckWaitMs) {
        ProcessPendingMessages();
        if (answered())
            break;
        WaitForMessages(clock, 1);
    }
    return answered() && Input.KeyboardBlockAck == State;
}

bool TvekMWnd4::KeyboardBlockRefused(std::uint8_t State) const
{
    return Input.KeyboardBlockAckSeq == Input.KeyboardBlockSeq && Input.KeyboardBlockAck != State;
}

void TvekMWnd4::BeginMacroDialog()
{
    if (Input.MacroDialogLevel < 0)
        Input.MacroDialogLevel = 0;
    if (Input.MacroDialogLevel++ == 0)
        Input.MacroDialogWnd = Input.WndBeforePopup;
    PostKeyboardBlock(false);
}

void TvekMWnd4::EndMacroDialog()
{
    PostKeyboardBlock(true);
    // Back to the target: the one remembered when the first macro window opened, or
    // the program the user switched to meanwhile.
    const HWND target = Input.MacroDialogWnd != 0 ? Input.MacroDialogWnd : Input.WndBeforePopup;
    ActivateAndReleaseModifiers(target, 150, true, true, false);
    if (Input.MacroDialogLevel <= 0) {
        Input.MacroDialogLevel = 0;
        return;
    }
    if (--Input.MacroDialogLevel == 0 && Input.MacroDialogWnd != 0)
        Input.WndBeforePopup = Input.MacroDialogWnd;
}

void TvekMWnd4::OnHookLog(int Event, LPARAM Value)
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
    DoLog(text, lmKeys);
}

void TvekMWnd4::OnHookModifier(std::uint16_t Key, unsigned HookFlags)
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
    Input.HookModifiers = state;
    QString name;
    std::uint8_t bit = 0;
    switch (Key) {
    case 16: case 160: case 161: name = QStringLiteral("Shift"); bit = msShift; break;
    case 17: case 162: case 163: name = QStringLiteral("CTRL"); bit = msCtrl; break;
    case 18: case 164: case 165: name = QStringLiteral("ALT"); bit = msAlt; break;
    case 91: case 92: name = QStringLiteral("WIN"); bit = msWin; break;
    default: return;
    }
    if (LogOn())
        DoLog(name + ((state & bit) ? QStringLiteral(" Down") : QStringLiteral(" Up")));
}

// The hook swallowed Enter or Tab (block-Enter switch) and the program did not use
// it: send it on to the target.
void TvekMWnd4::SendOnSwallowedKey(char16_t Ch, bool Extended)
{
    if ((Ch == 13 || Ch == 9) && BlockEnterActive())
        SendKeyPress(Ch, Extended);
}

bool TvekMWnd4::BlockEnterActive() const
{
    return Settings.fBlockEnter && Desktop().Hook().SwallowsEnter();
}

// ---- Typed characters ------------------------------------------------------------------------

void TvekMWnd4::OnHookChar(WPARAM W, LPARAM L)
{
    // Characters are handled one at a time and in order: one that arrives while
    // another is still being processed waits for it.
    if (Input.CharMsgCount > 0) {
        Input.PendingChars.emplace_back(W, L);
        return;
    }
    HandleHookChar(W, L);
    while (!Input.PendingChars.empty() && Input.CharMsgCount == 0) {
        const auto [w, l] = Input.PendingChars.front();
        Input.PendingChars.pop_front();
        HandleHookChar(w, l);
    }
}

void TvekMWnd4::HandleHookChar(WPARAM W, LPARAM L)
{
    const char16_t ch = char16_t(W & 0xFFFF);
    const std::uint8_t key = std::uint8_t(L & 0xFF);
    const std::uint8_t extended = std::uint8_t((L >> 8) & 0xFF);
    const bool skip = IsOwnWindowForeground() || IsLoadingOrSaving() || Input.fIsDisabled || Input.ManagerVisible
        || !ProcKey(key, true, false, true);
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
        DoLog(QStringLiteral("Char typed before the phrase: ") + QString::number(int(ch)));
        return;
    }
    if (skip || (ch < 32 && ch != 8 && ch != 9 && ch != 10 && ch != 13)) {
        if (skip)
            SendOnSwallowedKey(ch, extended == 1);
        if (LogOn())
            DoLog(QStringLiteral("Chars processing skipped: ") + TypedForLog(*this, QString::number(int(ch))));
        return;
    }
    ProcChar(ch, key, extended);
}

void TvekMWnd4::ProcChar(char16_t Ch, std::uint8_t Key, std::uint8_t Extended)
{
    ++Input.CharMsgCount;
    DoLog(QStringLiteral("Start char processing"));
    struct TDone {
        TvekMWnd4* W;
        ~TDone()
        {
            --W->Input.CharMsgCount;
            W->DoLog(QStringLiteral("End char processing"));
        }
    } done{this};
    try {
        ProcCharInner(Ch, Key, Extended);
    } catch (const std::exception& e) {
        DoLog(QStringLiteral("ProcChar -> ") + QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #30"),
              lmExceptions);
        SendOnSwallowedKey(Ch, Extended == 1);
        throw;
    }
}

void TvekMWnd4::ProcCharInner(char16_t Ch, std::uint8_t Key, std::uint8_t Extended)
{
    AutoWordRec* rec = GetAutoWordRec();
    if (IsLoadingOrSaving() || Input.fIsDisabled || !rec || Ch == 0) {
        if (rec)
            rec->Clear();
        SendOnSwallowedKey(Ch, Extended == 1);
        if (LogOn())
            DoLog(QStringLiteral("ProcChar skiped: ") + TypedForLog(*this, QString(QChar(Ch))));
        return;
    }
    if (LogOn()) {
        DoLog(QStringLiteral("Got char: ") + TypedForLog(*this, QString(QChar(Ch)) + QStringLiteral(" , ") + QString::number(Key)));
        DoLog(QStringLiteral("lastCursorPopupType: %1, extraCharsAL: %2").arg(Input.PopupKind).arg(Input.PopupTypedExtra));
    }
    Input.LastVirtualKey = Key;

    if (Input.PopupKind != 0) {
        if (Key == vk::Back || Key == 127) {
            Input.PopupRefineText.chop(1);
            if (Key == vk::Back) {
                --Input.PopupTyped;
                --Input.PopupTypedExtra;
            } else {
                Input.PopupTyped = Input.PopupTypedExtra = 0;
            }
            if (Input.PopupTyped < 1 && Input.PopupTypedExtra < 1)
                CloseCursorPopup();
        } else {
            ++Input.PopupTyped;
            ++Input.PopupTypedExtra;
            Input.PopupRefineText += QChar(Ch);
            const int allowance = Settings.maxCharsAfterPopup + Settings.instantChars + Input.PopupAllowance;
            if (Input.PopupTyped > allowance) {
                Input.PopupTyped = 0;
                Input.FoundItems.clear();
            }
            if (Input.PopupTyped <= 0 && Input.PopupTypedExtra <= 0) {
                CloseCursorPopup();
                DoLog(QStringLiteral("Popup hidden"));
            }
        }
    }

    if (Input.SelectionUnseen) {
        // The key replaces or deletes a selection: nothing typed before it stands
        // in front of the caret any more.
        Input.SelectionUnseen = false;
        rec->Clear();
        Input.InsertedLength = -1;
        Input.InsertedCompanion = 0;
        if (Key == vk::Back)
            return;
    }

    if (Key == 127 || Ch == 127) {
        rec->Clear();
        Input.InsertedLength = -1;
        Input.InsertedCompanion = 0;
        CloseCursorPopup();
        return;
    }

    AddTypedChar(rec, Ch, Key);

    CountUserAction();
    const QString typed = rec->TextToCaret();
    if (LogOn())
        DoLog(QStringLiteral("Current text: ") + TypedForLog(*this, typed));
    if (fExpander)
        fExpander->CharsChanged(typed);

    const bool found = MatchAndAct(rec, Ch, Extended == 1);

    if (!found && (Ch == u'.' || Ch == u';' || Ch == u'!' || Ch == u'?' || Ch == 9 || Ch == 13 || Ch == 10)
        && rec->Text.size() > 127) {
        rec->Text.remove(0, rec->Pos);
        rec->Pos = rec->Text.isEmpty() ? 0 : 1;
        rec->SelStart = rec->SelCount = 0;
        Input.InsertedLength = -1;
        Input.InsertedCompanion = 0;
    }
}

bool TvekMWnd4::InsertionPending() const
{
    return Input.fisPasting || !Input.PostedExec.empty();
}

void TvekMWnd4::AddTypedChar(AutoWordRec* Rec, char16_t Ch, std::uint8_t Key)
{
    if (Rec->Pos < Rec->Text.size())
        Rec->Corrected = true;
    if (Key != vk::Back) {
        Rec->HasManualInput = true;
        Rec->Text.insert(Rec->Pos, QChar(Ch));
        ++Rec->Pos;
        Input.TrailingText += QChar(Ch);
        if (Ch == u'.' || Ch == u'!' || Ch == u'?')
            NoteTypedSentence(*Rec);
        return;
    }
    Input.TrailingText.chop(1);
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

bool TvekMWnd4::ProcKey(std::uint16_t Key, bool IsChar, bool Injected, bool IsDown)
{
    const bool navigation = Key == vk::Left || Key == vk::Right || Key == vk::Up || Key == vk::Down
        || Key == vk::Home || Key == vk::End;
    if (Injected && !navigation)
        return false;
    if (LogOn()) {
        if (IsChar)
            DoLog(QStringLiteral("ProcKey -> Char: ") + TypedForLog(*this, QString::number(Key)), lmKeys);
        else
            DoLog(QStringLiteral("ProcKey -> %1Key%2: %3")
                      .arg(Injected ? QStringLiteral("Injected ") : QString(),
                           IsDown ? QStringLiteral("Down") : QStringLiteral("Up"))
                      .arg(TypedForLog(*this, QString::number(Key))),
                  lmKeys);
    }
    if (!Injected && IsChar && (Key == vk::Return || Key == vk::Tab) && Popup.PopupKeysSteer()) {
        // An Enter or Tab the popup did not take closes it and goes on as typed.
        bool passOn = true;
        Popup.CursorPopupKey(Key, true, passOn);
    }
    if (!Injected && !IsChar && Popup.PopupKeysSteer()) {
        bool passOn = true;
        if (Popup.CursorPopupKey(Key, IsDown, passOn) || !passOn)
            return passOn;
    }
    if (!IsDown && !IsChar)
        return true;
    if (Injected)
        return false;
    CountUserAction();
    if (!IsChar && fExpander)
        fExpander->InputChanged(HotkeyFromModifierState(std::uint8_t(Key & 0xFF), Input.HookModifiers));
    // Asked once a key: it costs the desktop a few round trips.
    const bool ownWindowInFront = IsOwnWindowForeground();
    if (!IsChar && !ownWindowInFront)
        NoteEditingKey(Key);
    if (Key == vk::Escape && !IsChar) {
        if (Input.fisPasting)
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

void TvekMWnd4::NoteEditingKey(std::uint16_t Key)
{
    const std::uint8_t mods = Input.HookModifiers;
    const bool caretKey = Key == vk::Left || Key == vk::Right || Key == vk::Up || Key == vk::Down || Key == vk::Home
        || Key == vk::End || Key == vk::Prior || Key == vk::Next;
    if (Key == vk::Delete) {
        // Delete types no character here: it takes text away after the caret or a
        // selection, and the buffer no longer knows what stands before the caret.
        Input.SelectionUnseen = false;
        ResetCurrentAutoWord();
    } else if (Key == vk::KeyA && (mods & (msCtrl | msAlt | msWin)) == msCtrl) {
        Input.SelectionUnseen = true;
    } else if (caretKey && (mods & msShift)) {
        Input.SelectionUnseen = true;
    } else if (caretKey) {
        Input.SelectionUnseen = false;
    }
}

bool TvekMWnd4::TestHotkey(std::uint16_t Key)
{
    const TExShortcut word = HotkeyFromModifierState(std::uint8_t(Key & 0xFF), Input.HookModifiers);
    if (!HKEngine().IsActiveHotkey(word, hdsAny))
        return false;
    PostMessageTo(this, WM_HOTKEY, word, 0);
    return true;
}

// ---- Mouse -----------------------------------------------------------------------------------

void TvekMWnd4::OnHookClick(std::uint16_t Button, unsigned MouseMsg)
{
    if (Input.AppClosing)
        return;
    IWindowSystem& windows = Desktop().Windows();
    const HWND under = windows.WindowFromPoint(Input.LastMousePos);
    TWindowInfo info;
    if (under != 0 && windows.WindowInfo(under, info) && info.OwnProcess)
        return;
    if (MouseMsg == WM_LBUTTONDOWN || MouseMsg == WM_RBUTTONDOWN || MouseMsg == WM_MBUTTONDOWN) {
        CountUserAction();
        if (fExpander)
            fExpander->InputChanged(Button);
        try {
            CloseCursorPopup();
            if (Input.OutsideClick)
                Input.OutsideClick();
        } catch (const std::exception& e) {
            DoLog(QStringLiteral("OnMouseHook: ") + QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #47"),
                  lmExceptions);
        }
        if (under != 0) {
            const HWND root = windows.RootWindow(under);
            AutoWordRec* rec = Input.Buffers.FindOrAdd(root ? root : under);
            rec->Clear();
        }
        Input.InsertedLength = -1;
        Input.InsertedCompanion = 0;
        return;
    }
    TestHotkey(Button);
}

// ---- Typing buffers ---------------------------------------------------------------------------

AutoWordRec* TvekMWnd4::AddAutoWordRec(HWND Wnd, HWND EditControl)
{
    return Input.Buffers.Add(Wnd, EditControl);
}

AutoWordRec* TvekMWnd4::FindAutoWordRec(HWND Wnd) const
{
    return Input.Buffers.Find(Wnd);
}

AutoWordRec* TvekMWnd4::GetAutoWordRec()
{
    const HWND wnd = GetWndBeforePopup();
    if (wnd == 0)
        return nullptr;
    return Input.Buffers.FindOrAdd(wnd);
}

QString TvekMWnd4::GetAutoWordText(const AutoWordRec* Rec) const
{
    return Rec ? Rec->TextToCaret() : QString();
}

void TvekMWnd4::ResetCurrentAutoWord()
{
    CountUserAction();
    if (AutoWordRec* rec = Input.Buffers.Find(GetWndBeforePopup()))
        rec->Clear();
    Input.InsertedLength = -1;
    Input.InsertedCompanion = 0;
}

void TvekMWnd4::PurgeAutoWordRecs()
{
    Input.Buffers.Purge(Desktop().Windows());
}

void TvekMWnd4::CountUserAction()
{
    ++Input.fUserActionsCount; // unsigned: wraps to 0
}

// ---- The window that receives text ------------------------------------------------------------

HWND TvekMWnd4::GetWndBeforePopup()
{
    // A target that has gone since is looked up again, like one that may be wrong.
    if (Input.ReCheckWnd || Input.WndBeforePopup == 0 || !Desktop().Windows().IsWindow(Input.WndBeforePopup)) {
        const HWND found = FindTargetWindow(0);
        if (found != 0) {
            DoLog(QStringLiteral("ReChecking window:"), lmWindows);
            DoLog(QStringLiteral("Window found: (") + WindowHandleHex(found) + QLatin1Char(')'), lmWindows);
            Input.WndBeforePopup = found;
            Input.ReCheckWnd = false;
        }
    }
    return Input.WndBeforePopup;
}

QString TvekMWnd4::GetWindowCaption(HWND Wnd) const
{
    TWindowInfo info;
    if (!Desktop().Windows().WindowInfo(Wnd, info))
        return {};
    return info.Title.left(513);
}

bool TvekMWnd4::IsOwnWindowForeground() const
{
    IWindowSystem& windows = Desktop().Windows();
    TWindowInfo info;
    return windows.WindowInfo(windows.ForegroundWindow(), info) && info.OwnProcess;
}

bool TvekMWnd4::IsLoadingOrSaving() const
{
    return Input.LoadSaveCount > 0 || Input.LoadSaveTypingBehind > 0;
}

void TvekMWnd4::OnForegroundChanged(HWND Wnd)
{
    if (Wnd == 0)
        return;
    // Buffers of windows that have gone are dropped when the foreground changes.
    PurgeAutoWordRecs();
    IWindowSystem& windows = Desktop().Windows();
    HWND v = windows.RootWindow(Wnd);
    if (v == 0)
        v = Wnd;
    TWindowInfo info;
    windows.WindowInfo(v, info);
    if (info.Kind == TWindowKind::Taskbar) {
        TWindowInfo target;
        if (!windows.WindowInfo(Input.WndBeforePopup, target) || !target.Visible) {
            const HWND found = FindTargetWindow(0);
            if (found != 0)
                Input.WndBeforePopup = found;
        }
        DoLog(QStringLiteral("Activated window ignored -> tray window"), lmWindows);
        return;
    }
    if (info.Kind == TWindowKind::BalloonTip) {
        DoLog(QStringLiteral("Activated window is a balloon hint -> Ignore"), lmWindows);
        return;
    }
    if (fExpander)
        fExpander->WindowChanged(info.ProgramName, info.Title);
    if (Input.MacroDialogLevel > 0) {
        Input.MacroDialogWnd = v;
        DoLog(QStringLiteral("Window activated: ") + WindowHandleHex(v), lmWindows);
        return;
    }
    if (v == Input.WndBeforePopup) {
        DoLog(QStringLiteral("Same window activated: ") + WindowHandleHex(v), lmWindows);
        return;
    }
    Input.ReCheckWnd = v != windows.ForegroundWindow();
    Input.WndBeforePopup = v;
    DoLog(QStringLiteral("Window activated: ") + WindowHandleHex(v), lmWindows);
    if (Input.ReCheckWnd)
        DoLog(QStringLiteral("Window could be wrong. ReCheck needed."), lmWindows);
    if (Input.ForegroundAppChanged && !info.OwnProcess)
        Input.ForegroundAppChanged(info.ProgramName, info.Title);
}
