// The phrase road: a chosen phrase is written into the target window. The timing rule
// is applied, the target is brought back, the typed abbreviation is erased, the macro
// interpreter expands the phrase and hands it to the output routines.

#include "core/Logger.h"
#include "core/RtfText.h"
#include "input/ExShortcuts.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "model/SWItems.h"
#include "model/VekData.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/VirtualKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <exception>
#include <utility>

namespace {


QString ErrorText(const char* label, const std::exception& e, int code)
{
    return QString::fromLatin1(label) + QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #")
        + QString::number(code);
}

const QString kNoChar(QChar(0));

bool IsEnterOrTab(const QString& s)
{
    return s == QStringLiteral("\r") || s == QStringLiteral("\t");
}

// Sets a flag for the life of a scope.
struct TFlagGuard {
    bool& Flag;
    explicit TFlagGuard(bool& f) : Flag(f) { Flag = true; }
    ~TFlagGuard() { Flag = false; }
};

// Whether the Backspaces that erase the abbreviation may go out together with the
// phrase's own keys (the Ctrl+V of its paste, or its typed text): a plain phrase without
// macro commands does nothing between the two that the target or the user could see,
// and the target then takes both in one go. A pause asked for around the output, or
// text posted instead of typed, keeps them apart as they were.
bool BackspacesMayWaitForPhrase(TCustomVekData* Item, bool plainNext, const TMainSettings& s)
{
    auto* phrase = dynamic_cast<TVekPhrase*>(Item);
    if (!phrase || (!plainNext && (phrase->IsRichPhrase() || phrase->Metafile())))
        return false;
    if (s.ClbDelay != 0 || s.KeyDelay != 0 || s.KeyMode == KeyModePost)
        return false;
    return !phrase->GetPlainText(true).contains(QLatin1String("{#"));
}

// Sends the Backspaces that wait for the phrase's keys when the road leaves without
// any (an empty phrase, a paste that could not set the clipboard, an error).
struct TDeferredKeysGuard {
    ~TDeferredKeysGuard() { FlushDeferredKeys(); }
};

} // namespace

QString WindowHandleHex(HWND Wnd)
{
    return QStringLiteral("%1").arg(quint64(Wnd), 8, 16, QLatin1Char('0')).toUpper();
}

// ---- WM_EXECPHRASE ------------------------------------------------------------------------

void TInputRoad::PostExecPhrase(TCustomVekData* Item, bool HonourTiming)
{
    if (!Item)
        return;
    PostedExec.insert(Item);
    PostMessageTo(&Wnd, WM_EXECPHRASE, HonourTiming ? 1 : 0, LPARAM(Item));
}

namespace {

bool TakeOne(std::unordered_multiset<TCustomVekData*>& set, TCustomVekData* item)
{
    auto it = set.find(item);
    if (it == set.end())
        return false;
    set.erase(it);
    return true;
}

} // namespace

void TInputRoad::OnExecPhrase(TCustomVekData* Item, bool HonourTiming)
{
    Wnd.DoLog(QStringLiteral("WM_EXECPHRASE"));
    // Only items posted by PostExecPhrase and not deleted since.
    if (!Item || !PostedExec.contains(Item))
        return;
    auto* data = dynamic_cast<TVekData*>(Item);
    if (HonourTiming && data && data->TimingEnabled()) {
        const TTimingType type = data->TimingType();
        const bool acted = WaitForUserAction(fUserActionsCount, data->TimingInterval());
        // Type 0 runs unless the user acts, type 1 only when the user acts.
        const bool run = type == 0 ? !acted : acted;
        if (!run) {
            TakeOne(PostedExec, Item);
            Wnd.DoLog(QStringLiteral("Timing: phrase not run"));
            return;
        }
        // The item may have gone while the main window waited.
        if (!PostedExec.contains(Item))
            return;
    }
    // An insertion never starts inside another one: it waits for it.
    if (InsertRunning) {
        PendingExec.push_back(Item);
        return;
    }
    TakeOne(PostedExec, Item);
    ExecPhraseInsert(Item, false);
    while (!PendingExec.empty() && !InsertRunning) {
        TCustomVekData* next = PendingExec.front();
        PendingExec.pop_front();
        if (TakeOne(PostedExec, next))
            ExecPhraseInsert(next, false);
    }
}

// ---- Executing an item ------------------------------------------------------------------------

void TInputRoad::ExecPhraseInsert(TCustomVekData* Item, bool AtMouse)
{
    if (!Item)
        return;
    if (Item->IsFolder()) {
        // A folder opens its content in the popup at the caret (or the mouse).
        PopupKind = 2;
        PopupFolder = Item;
        Wnd.Popup.ShowPhrasePopup({Item}, HotkeyPopup ? 2 : 1, AtMouse);
        return;
    }
    if (!Item->IsPhraseLike())
        return;
    if (InsertRunning) {
        Wnd.DoLog(QStringLiteral("ExecPhraseInsert: an insertion is running; ignored"));
        return;
    }
    if (!fExpander) {
        // Nothing could be expanded: the abbreviation stays as typed.
        Wnd.DoLog(QStringLiteral("Phrase \"%1\" not inserted: no macro language is installed").arg(Item->Description()),
              lmExceptions, true);
        return;
    }
    if (auto* phrase = dynamic_cast<TVekPhrase*>(Item); phrase && phrase->Metafile() && !NoFormatNext) {
        // A picture that cannot be drawn here is refused before anything happens: the
        // abbreviation stays, nothing is pasted, and the insertion does not count.
        QImage picture;
        QString why;
        if (!phrase->GetGraphic(picture, why)) {
            Wnd.DoLog(QStringLiteral("Phrase \"%1\" not inserted: %2").arg(phrase->Description(), why), lmExceptions, true);
            ShowInputBalloon(QStringLiteral("\"%1\" not inserted: %2").arg(phrase->Description(), why), 0, 5000);
            return;
        }
    }
    TFlagGuard running(InsertRunning);
    LastData = Item;
    QElapsedTimer elapsed;
    elapsed.start();
    Wnd.DoLog(QStringLiteral("ExecPhraseInsert"));
    Wnd.DoLog(QStringLiteral("Checking phrases to paste"));
    Wnd.DoLog(QStringLiteral("Processing before paste: %1").arg(elapsed.elapsed()));
    Wnd.Popup.PlayEventSound(0);
    // Changes waiting for the deferred save are those of variables alone.
    const bool otherChangesBefore = Wnd.PhraseData && (Wnd.PhraseData->Modified() || Wnd.PhraseData->AnyFileModified())
        && !(CommitTimer && CommitTimer->isActive());

    SetIsPasting(true);
    if (!WaitForKeyboardBlock(1) && KeyboardBlockRefused(1)) {
        // Keys typed meanwhile would land in the middle of the phrase, and with the
        // keyboard held by another program ours would not reach the target either.
        Wnd.DoLog(QStringLiteral("Phrase not inserted: typing cannot be held (%1)\r\nErrorCode: #9")
                  .arg(Desktop().Hook().LastError()),
              lmExceptions);
        SetIsPasting(false);
        return;
    }
    try {
        // Hidden only: the popup's kind and folder still count for the Backspaces.
        Wnd.Popup.ClosePopup();
    } catch (const std::exception& e) {
        Wnd.DoLog(ErrorText("Error occured while pasting from popup: ", e, 44), lmExceptions);
    }
    const bool fromPopup = lastPopup != 0 || PopupKind != 0;
    const HWND target = ActivateAndReleaseModifiers(GetWndBeforePopup(),
                                                    fromPopup ? Wnd.Settings.PopupPasteDelay : Wnd.Settings.PasteDelay,
                                                    true, Wnd.Settings.ForceFocus, false, Wnd.LogOn());
    if (Wnd.LogOn())
        Wnd.DoLog(QStringLiteral("Pasting to window: ") + WindowHandleHex(target));
    Wnd.DoLog(QStringLiteral("Pasting. LastText = ") + LastMatchedText);

    QString leading, trailing;
    const bool backspacesMayWait = BackspacesMayWaitForPhrase(Item, NoFormatNext, Wnd.Settings);
    // Characters typed after the ending character before the hold began.
    const QString typedAfter = TrailingText;
    bool retype = false;
    bool insert = true;
    try {
        int count = 0;
        AutoWordRec* rec = GetAutoWordRec();
        const bool typed = !LastMatchedText.isEmpty();
        if (typed)
            count = GetBackspaceCount(Item, GetAutoWordText(rec), leading, trailing);
        auto* data = dynamic_cast<TVekData*>(Item);
        Wnd.DoLog(QStringLiteral("Autotext: %1, %2").arg(data ? data->LastExecAutotext() : QString()).arg(count));
        if (count < 0) {
            // The abbreviation is no longer where it was typed (a click, Esc, another
            // window): nothing is erased and nothing is inserted.
            Wnd.DoLog(QStringLiteral("Matched text is no longer before the caret: nothing inserted"));
            insert = false;
        } else {
            if (backspacesMayWait)
                DeferBackspaces(count);
            else
                SendBackspaces(count);
            if (BlockEnterActive() && IsEnterOrTab(trailing))
                ++count;
            if (rec && !typed) {
                // A phrase put in by hotkey, popup or command stands between what was
                // typed before it and what is typed after: the two never make one
                // abbreviation.
                rec->Clear();
            } else if (rec) {
                const int n = std::min(count, rec->Pos);
                rec->Text.remove(rec->Pos - n, n);
                rec->Pos -= n;
            }
        }
        Wnd.DoLog(QStringLiteral("ResetCursorPopupInfo"), lmPopups);
        Wnd.DoLog(QStringLiteral("Postfix before paste: %1").arg(trailing));
        LastMatchedText.clear();
        PopupFolder = nullptr;
        PopupKind = 0;
        FoundItems.clear();
    } catch (const std::exception& e) {
        Wnd.DoLog(ErrorText("Error occured while preparing to paste: ", e, 9), lmExceptions);
    }

    if (insert) {
        const TDeferredKeysGuard deferredKeys; // out before the expansion ends
        try {
            Wnd.DoLog(QStringLiteral("Preparing to paste: %1").arg(elapsed.elapsed()));
            BeginExpansion();
            fPasteCanceled = false;
            ExecItem = Item;
            HeldEndingKey = BlockEnterActive() && IsEnterOrTab(trailing) ? trailing.at(0).unicode() : 0;
            try {
                InsertPhrase(Item, false, leading, trailing);
            } catch (...) {
                ExecItem = nullptr;
                HeldEndingKey = 0;
                throw;
            }
            ExecItem = nullptr;
            HeldEndingKey = 0;
            retype = !typedAfter.isEmpty() && trailing.endsWith(typedAfter) && !fPasteCanceled;
            if (!fPasteCanceled)
                NoteInsertedPhrase(Item);
            const int marker = DeliveryCounters().CursorMarker;
            if (marker >= 0 && !fPasteCanceled) {
                QString ignored;
                ParseMacros(0, QStringLiteral("{#LEFT -count %1}").arg(marker), 1, nullptr, QString(), false, 0,
                            QString(), QString(), false, ignored);
            }
        } catch (const std::exception& e) {
            Wnd.DoLog(ErrorText("Error occured while pasting a phrase: ", e, 10), lmExceptions);
        }
        FlushDeferredKeys();
        EndExpansion();
    }
    try {
        CommitPhraseData(!otherChangesBefore && dynamic_cast<TVekVariable*>(Item));
        Wnd.DoLog(QStringLiteral("Paste finished in: %1").arg(elapsed.elapsed()));
    } catch (const std::exception& e) {
        Wnd.DoLog(ErrorText("Error occured while pasting a phrase: ", e, 10), lmExceptions);
    }
    SetIsPasting(false);
    MacroDialogLevel = 0;
    // The ending key that the phrase took was used: none is needed until the next key.
    SetEndingKeyNeeded(false);
    if (retype)
        MatchTypedAgain(trailing.left(trailing.size() - typedAfter.size()), typedAfter);
}

void TInputRoad::MatchTypedAgain(const QString& EndingChars, const QString& Typed)
{
    // What the user typed after the ending character was typed again after the
    // phrase: it stands before the caret again and is matched now, as if typed
    // after the phrase, so that an abbreviation typed meanwhile expands too.
    AutoWordRec* rec = GetAutoWordRec();
    if (!rec)
        return;
    rec->Text.insert(rec->Pos, EndingChars);
    rec->Pos += int(EndingChars.size());
    for (QChar c : Typed) {
        if (InsertionPending())
            AddTypedChar(rec, c.unicode(), 0);
        else
            ProcChar(c.unicode(), 0, 0);
        rec = GetAutoWordRec();
        if (!rec)
            return;
    }
}

void TInputRoad::InsertPhrase(TCustomVekData* Item, bool Upper, const QString& Leading, const QString& Trailing)
{
    // A Shift click in a popup asked for this one without its formatting.
    const bool plain = std::exchange(NoFormatNext, false);
    QString ignored;
    if (auto* variable = dynamic_cast<TVekVariable*>(Item)) {
        // The value as text; the variable then advances to its next value.
        ParseMacros(0, variable->AsText(), 0, nullptr, QString(), Upper, 0, Trailing, Leading, false, ignored);
        return;
    }
    // A formatted phrase goes whole through the clipboard, with the characters typed
    // around its abbreviation typed before and after it.
    TPasteData data;
    if (auto* snippet = dynamic_cast<TSWData*>(Item)) {
        // A Snipwright snippet is rich only in the rich view and with real RTF.
        if (plain || snippet->ViewMode() != 1 || !IsRtfText(snippet->RichText())) {
            ParseMacros(0, snippet->PlainText(), 0, nullptr, QString(), Upper, 0, Trailing, Leading, false, ignored);
            return;
        }
        data.Format = snippet->ViewMode();
        data.Plain = ExpandPlainTextMacros(snippet->PlainText());
        data.RTF = ExpandRichTextMacros(snippet->RichText());
    } else {
        auto* phrase = dynamic_cast<TVekPhrase*>(Item);
        if (!phrase)
            return;
        if (plain || (!phrase->IsRichPhrase() && !phrase->Metafile())) {
            ParseMacros(0, phrase->GetPlainText(true), 0, nullptr, QString(), Upper, 0, Trailing, Leading, false,
                        ignored);
            return;
        }
        data.Format = phrase->ViewMode();
        data.Plain = ExpandPlainTextMacros(phrase->GetPlainText(true));
        data.RTF = ExpandRichTextMacros(phrase->RichTextField());
        data.HTML = ExpandHTMLTextMacros(phrase->HTMLText().toUtf8());
        // A word processor phrase holds its document alone: its text and its
        // formatting (as HTML) come from the document.
        if (TPhraseDocumentText doc; fExpander && fExpander->ReadPhraseDocument(phrase->OLEBytes(), doc)) {
            if (doc.Error.isEmpty()) {
                QString text = doc.Text;
                text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                if (text.endsWith(u'\n'))
                    text.chop(1);
                data.Plain = ExpandPlainTextMacros(text);
                data.HTML = ExpandHTMLTextMacros(doc.Html.toUtf8());
            } else {
                Wnd.DoLog(QStringLiteral("The document of %1 cannot be read: %2").arg(phrase->Description(), doc.Error),
                      lmExceptions);
            }
        }
        if (phrase->Metafile())
            phrase->GetGraphic(data.Picture);
    }
    if (!Leading.isEmpty())
        TypeTextUnicode(Leading, InjectedInputMarker);
    const bool pasted = PasteByClipboard(data);
    if (pasted && !Trailing.isEmpty())
        TypeTextUnicode(Trailing, InjectedInputMarker);
}

int TInputRoad::GetBackspaceCount(TCustomVekData* Item, const QString& TypedText, QString& Leading, QString& Trailing)
{
    Leading.clear();
    Trailing.clear();
    if (LastMatchedText.isEmpty())
        return 0;
    // With an open popup the item stands for its listed ancestor or the popup folder.
    if (PopupKind == 1) {
        TCustomVekData* d = Item;
        while (d && !FoundItems.contains(d))
            d = d->ParentData();
        if (!d)
            return 0;
        Item = d;
    } else if (PopupKind == 2 && PopupFolder) {
        Item = PopupFolder;
    }
    auto* data = dynamic_cast<TVekData*>(Item);
    if (!data)
        return 0;
    const bool blockEnter = BlockEnterActive();
    const QString autotext = data->LastExecAutotext();
    QString postfix = data->LastExecPostfix();
    if (postfix == kNoChar)
        postfix.clear();
    Trailing = PopupKind != 0 ? postfix : postfix + TrailingText;
    if (!data->ReplaceAutotext()) {
        if (blockEnter && IsEnterOrTab(postfix))
            Leading = postfix;
        Trailing.clear();
        return 0;
    }
    QString matched;
    if (data->Refine()) {
        const QString& last = LastMatchedText;
        for (int k = std::min(last.size(), autotext.size()); k >= std::max(1, Wnd.Settings.MinRefineLength - 1); --k)
            if (autotext.left(k).compare(last.right(k), Qt::CaseInsensitive) == 0) {
                matched = autotext.left(k);
                break;
            }
    } else {
        // With the block-Enter switch a swallowed Enter or Tab is not in the target but
        // stands in the buffer: it is counted here and taken off below.
        matched = autotext + Trailing;
    }
    const qsizetype at = matched.isEmpty() ? -1 : TypedText.lastIndexOf(matched, -1, Qt::CaseInsensitive);
    // What was typed is no longer before the caret: nothing may be erased.
    if (at < 0 || (!data->Refine() && at + matched.size() != TypedText.size())) {
        Trailing.clear();
        return -1;
    }
    int count = int(TypedText.size() - at);
    if (!Wnd.Settings.glbAutotextPrefix.isEmpty())
        ++count;
    if (blockEnter && IsEnterOrTab(Trailing))
        --count;
    if (data->RemoveExecChar())
        Trailing.clear();
    return std::max(0, count);
}

// ---- Saving what an insertion changed ---------------------------------------------------------

void TInputRoad::CommitPhraseData(bool OnlyVariableChanged)
{
    if (!Wnd.PhraseData || !(Wnd.PhraseData->Modified() || Wnd.PhraseData->AnyFileModified()))
        return;
    if (OnlyVariableChanged) {
        // A counter that advances with every insertion is saved once after a burst.
        if (!CommitTimer) {
            CommitTimer = new QTimer(&Wnd);
            CommitTimer->setSingleShot(true);
            QObject::connect(CommitTimer, &QTimer::timeout, &Wnd, [this] {
                try {
                    if (Wnd.PhraseData && (Wnd.PhraseData->Modified() || Wnd.PhraseData->AnyFileModified()))
                        Wnd.PhraseData->AcceptChanges(false, true);
                } catch (const std::exception& e) {
                    Wnd.DoLog(ErrorText("Error occured while saving a variable: ", e, 10), lmExceptions);
                }
            });
        }
        CommitTimer->start(VariableSaveDelayMs);
        return;
    }
    if (CommitTimer)
        CommitTimer->stop();
    Wnd.PhraseData->AcceptChanges(false, true);
}

void TInputRoad::FlushPhraseDataCommit()
{
    if (!CommitTimer || !CommitTimer->isActive())
        return;
    CommitTimer->stop();
    CommitPhraseData(false);
}

// ---- Hotkeys -------------------------------------------------------------------------------------

void TInputRoad::OnHotkey(std::uint16_t Word)
{
    CountUserAction();
    Wnd.DoLog(QStringLiteral("Hotkey catched: ") + HotkeyToText(Word), lmKeys);
    if (!Wnd.PhraseData || fisPasting)
        return;
    // The program hotkeys, and hotkeys meant for a window of the program, are the shell's.
    const bool programHotkey = Word != 0
        && (Word == Wnd.Settings.NewPhraseHotkey || Word == Wnd.Settings.LastPhraseHotkey || Word == Wnd.Settings.EnDisHotkey
            || Word == Wnd.Settings.TrayPopupHotkey);
    if (programHotkey || IsOwnWindowForeground()) {
        if (!(ProgramHotkey && ProgramHotkey(Word)))
            Wnd.DoLog(QStringLiteral("Hotkey %1 not handled: no window of the program takes it").arg(HotkeyToText(Word)),
                  lmKeys);
        return;
    }
    if (IsLoadingOrSaving() || fIsDisabled || ManagerVisible)
        return;
    QList<TCustomVekData*> items;
    HKEngine().FindActiveHotkeys(Word, items);
    if (items.isEmpty())
        return;
    BeginHotkeyPopup();
    const AutoWordRec* rec = GetAutoWordRec();
    const QString appExe = rec ? rec->AppExe : QString();
    const QString caption = GetWindowCaption(GetWndBeforePopup());
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        auto* data = dynamic_cast<TVekData*>(items.at(i));
        if (data && !data->CanPasteToApp(appExe, caption))
            items.removeAt(i);
    }
    if (items.size() == 1) {
        ExecPhraseInsert(items.first(), vk::IsMouseButton(Word & 0xFF));
    } else if (items.size() > 1) {
        ProcessPendingMessages();
        Wnd.Popup.ShowPhrasePopup(items, 2, vk::IsMouseButton(Word & 0xFF));
    }
}

void TInputRoad::ForgetItem(TCustomVekData* Item)
{
    PostedExec.erase(Item);
    std::erase(PendingExec, Item);
    FoundItems.removeAll(Item);
    if (IgnoredPhrase == Item)
        IgnoredPhrase = nullptr;
    if (WaitingItem == Item)
        WaitingItem = nullptr;
    if (HintedItem == Item)
        HintedItem = nullptr;
    if (LastData == Item)
        LastData = nullptr;
    if (DragLaterData == Item)
        DragLaterData = nullptr;
    if (PopupFolder == Item)
        PopupFolder = nullptr;
    if (ExecItem == Item)
        ExecItem = nullptr;
    Wnd.Popup.ForgetPopupItem(Item);
}
