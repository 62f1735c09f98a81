#pragma once
// TInputRoad: the typing road of the main window. It holds the road's state (its
// base TInputState: the hook, the typing buffers, the matching, the phrase being
// inserted) and its methods: capture of what the hook reports (MainWndInput.cpp),
// matching (MainWndMatch.cpp), insertion (MainWndRoad.cpp), the output routes
// (MainWndOutput.cpp), the caret marker (MainWndCaret.cpp), the automatic lists
// (MainWndLists.cpp) and the gateway to the macro language (PhraseExpander.cpp). One
// instance, held by the main window TvekMWnd4 as `Input`; it reaches the window's
// services (settings, log, message handlers, the shell's callbacks) through Wnd.

#include "input/InputState.h"
#include "input/PhraseExpander.h"
#include "input/PhraseOutput.h"
#include "input/TypingWait.h"
#include "platform/Messages.h"

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TCustomVekData;
class TVekMainFile;
struct TSimRec;
class TvekMWnd4;

class TInputRoad : public TInputState {
public:
    explicit TInputRoad(TvekMWnd4& W);
    ~TInputRoad();
    TInputRoad(const TInputRoad&) = delete;
    TInputRoad& operator=(const TInputRoad&) = delete;

    // The window whose services the road uses.
    TvekMWnd4& Wnd;

    // The hook: started only while doHook is on; its messages arrive as WM_HOOK...
    void StartHook();
    void StopHook();
    // Called once, when the hook first reports that it is ready.
    std::function<void()> OnHookReady;
    // Sets fisPasting and tells the hook to hold typing (1) or resume (0).
    void SetIsPasting(bool Value);
    // Sets fPasteCanceled; True also stops the typing routines and resumes typing.
    void SetPasteCanceled(bool Value);
    // Processes messages until the hook acknowledged State or 1000 ms passed.
    bool WaitForKeyboardBlock(std::uint8_t State);
    // Asks the hook to hold typing (or to resume it), numbering the request.
    void PostKeyboardBlock(bool Hold);
    // The hook answered the last request with another state than asked (it could
    // not hold typing).
    bool KeyboardBlockRefused(std::uint8_t State) const;
    // Macro input windows: the hook lets keys pass while one is shown.
    void BeginMacroDialog();
    void EndMacroDialog();

    // Key reports of the hook; True means the key goes on to further processing.
    // OwnWindowAway: the caller has just found no window of the program in front.
    bool ProcKey(std::uint16_t Key, bool IsChar, bool Injected, bool IsDown, bool OwnWindowAway = false);
    // One typed character (Key: the virtual key reported with it).
    void ProcChar(char16_t Ch, std::uint8_t Key, std::uint8_t Extended);

    // Typing buffers.
    AutoWordRec* FindAutoWordRec(HWND Window) const;
    AutoWordRec* GetAutoWordRec(); // of WndBeforePopup, made when missing
    QString GetAutoWordText(const AutoWordRec* Rec) const;
    void ResetCurrentAutoWord();
    void PurgeAutoWordRecs();
    void CountUserAction();

    // The window that receives text, looked up again when ReCheckWnd is set.
    HWND GetWndBeforePopup();
    QString GetWindowCaption(HWND Window) const;
    bool IsOwnWindowForeground() const;
    bool IsLoadingOrSaving() const;

    // Autotext matching of Text (the buffer up to the caret); fills List and WaitingItem.
    // EndingAtTheCaretOnly: the last character ends no abbreviation (see TAutotextMatchOptions).
    void FindAutotexts(QList<TCustomVekData*>& List, const QString& Text, TCustomVekData*& WaitingItem,
                       bool RefineAllowed, const QString& WindowCaption, const QString& AppExe,
                       bool EndingAtTheCaretOnly = false);
    // Executes an item through WM_EXECPHRASE (HonourTiming: the item's timing applies).
    void PostExecPhrase(TCustomVekData* Item, bool HonourTiming);
    // Drops every reference the input side holds to an item that is being deleted.
    void ForgetItem(TCustomVekData* Item);
    // The phrase road: executes an item at once (a folder opens its popup).
    void ExecPhraseInsert(TCustomVekData* Item, bool AtMouse);
    // Inserts one phrase-like item by its class.
    void InsertPhrase(TCustomVekData* Item, bool Upper, const QString& Leading, const QString& Trailing);
    // Saves at once what insertions left for a later save (shut-down, end of session).
    void FlushPhraseDataCommit();
    // Typed characters to erase before Item is inserted, and the texts typed around the
    // abbreviation; -1 when the matched text is no longer where it was typed.
    int GetBackspaceCount(TCustomVekData* Item, const QString& TypedText, QString& Leading, QString& Trailing);

    // The caret marker of "-drawcaret" (a debugging aid): drawn for Rect (a caret in
    // desktop coordinates) in Color (0x00BBGGRR) and Style, logging where it goes
    // (MainWndCaret.cpp). Window: the focused control the caret belongs to, 0 for the
    // foreground window.
    void DoPaintCaretPos(HWND Window, std::uint32_t Color, const QRect& Rect, int Style);
    // The caret timer draws the marker at the caret of the window before the popup.
    void StartCaretTimer();
    void StopCaretTimer();

    // Output routines (the macro interpreter's delivery routes; see input/PhraseOutput.h).
    bool PasteByClipboard(const QString& Text, std::uint8_t PasteFlag);
    bool PasteByClipboard(const TPasteData& Data);
    bool PasteKeyByKey(const QString& Text, std::uint8_t PasteFlag, bool ExtraInfo);

    // ---- Macro language (one floor up: input/PhraseExpander.h) ----
    // Installs the macro language of this window (the program does at start-up, with
    // InstallMacroExpander of src/macros); nullptr takes it away.
    void SetPhraseExpander(std::unique_ptr<TPhraseExpander> Expander);
    TPhraseExpander* PhraseExpander() const { return fExpander.get(); }
    // The counters of the running expansion.
    TDeliveryCounters& DeliveryCounters();
    // Expands the {#...} commands of Text and delivers the result: OutputMode 0 by
    // clipboard paste, 1 key by key, 255 collected into Result. Never throws. Without
    // an expander nothing is delivered and the log says why.
    void ParseMacros(int Depth, const QString& Text, std::uint8_t OutputMode, TSimRec* Sim,
                     const QString& ParentKeyword, bool UpperFirst, std::uint8_t PasteFlag,
                     const QString& Suffix, const QString& Prefix, bool IsHTML, QString& Result);
    // Pre-passes of formatted phrases: functions and simple phrase references only.
    QString ExpandPlainTextMacros(const QString& Text);
    QString ExpandRichTextMacros(const QString& RTF);
    QByteArray ExpandHTMLTextMacros(const QByteArray& HTML);
    // Start and end of one expansion (see TPhraseExpander). The interpreter behind the
    // expander is reached from above as WindowMacros(W) (macros/MainWndMacros.h).
    void BeginExpansion();
    void EndExpansion();

    // ---- Automatic lists (MainWndLists.cpp) ----
    // Adds an entry at the front of the automatic list of a kind (TExtendedType) that
    // is on and active (an equal older entry leaves); an empty Description is made
    // from the text. True when the list holds it first.
    bool AddToAutomaticList(int Kind, const QString& Description, const QString& Plain,
                            const QString& Rich);
    // The clipboard viewer's report: what another program copied joins the clipboard
    // history.
    void ClipboardChanged();
    // A phrase was inserted: it joins the last used phrases.
    void NoteInsertedPhrase(TCustomVekData* Item);
    // A sentence ending before the caret of the buffer joins the last sentences.
    void NoteTypedSentence(const AutoWordRec& Rec);

    // Steps the shell takes too (its pause of expansion and the requests of links).
    void CloseCursorPopup();
    // Closes the cursor popup and forgets what was typed and matched for it: the
    // phrases of a hotkey (or of a link) are offered next.
    void BeginHotkeyPopup();
    // Saves what an insertion changed in the phrase data (at once, or by the save
    // timer when only a variable's value changed).
    void CommitPhraseData(bool OnlyVariableChanged);

private:
    // The cursor popup steers and closes itself through the road's own steps.
    friend class TCursorPopup;
    friend class TvekMWnd4;

    std::unique_ptr<TPhraseExpander> fExpander;
    TDeliveryCounters fNoExpansion; // the counters while no expander is installed

    void InitInput(); // installs the message handlers and callbacks
    void DoneInput(); // removes the callbacks again
    void OnHookChar(WPARAM W, LPARAM L);
    void HandleHookChar(WPARAM W, LPARAM L);
    void ProcCharInner(char16_t Ch, std::uint8_t Key, std::uint8_t Extended);
    // Puts the ending characters back into the buffer and matches what the user
    // typed after them, once a phrase has been inserted before it.
    void MatchTypedAgain(const QString& EndingChars, const QString& Typed);
    // A matched phrase waits for its insertion, or is being inserted.
    bool InsertionPending() const;
    // Puts a typed character (or Backspace) into the buffer at its caret.
    void AddTypedChar(AutoWordRec* Rec, char16_t Ch, std::uint8_t Key);
    void OnHookClick(std::uint16_t Button, unsigned MouseMsg);
    void OnHookLog(int Event, LPARAM Value);
    void OnHookModifier(std::uint16_t Key, unsigned HookFlags);
    void OnForegroundChanged(HWND Window);
    // The user left the popups for another window: each hides with the keys it holds.
    void LeavePopups();
    // Tells the hook whether an Enter or Tab may end an abbreviation now (it keeps them
    // from the target only then).
    void SetEndingKeyNeeded(bool Needed);
    void FatalHookError();
    // The hook's recording ended while the program ran: it is started again, or the
    // user is told that expansion stopped.
    void RecordingEnded();
    void SendOnSwallowedKey(char16_t Ch, bool Extended);
    bool BlockEnterActive() const;
    // Keys that change the text without typing: Delete, and selecting.
    void NoteEditingKey(std::uint16_t Key);
    // Posts WM_HOTKEY when Key with the hook's modifiers is a registered hotkey.
    bool TestHotkey(std::uint16_t Key);
    void ShowInputBalloon(int TextNo, int Kind, int Milliseconds);
    void ShowInputBalloon(const QString& Text, int Kind, int Milliseconds);
    // Autotext matching on the buffer text up to the caret and acting on what it
    // finds; answers whether anything was found.
    bool MatchAndAct(AutoWordRec* Rec, char16_t Ch, bool Extended, bool EndingAtTheCaretOnly = false);
    void OnExecPhrase(TCustomVekData* Item, bool HonourTiming);
    void OnHotkey(std::uint16_t Word);
    void OnDelimiterHint(std::uint32_t ActionCount);
    // Handles messages until the user acts (the user-action count leaves Actions) or Ms
    // have passed; answers whether the user acted. The user's key or click ends the
    // wait as it arrives.
    bool WaitForUserAction(std::uint32_t Actions, int Ms);
    // Whether typed letters and digits may reach the road late (kept by the hook and
    // handed over with later input): nothing the road does now needs every key at once.
    bool TypingMayWaitNow() const;
    // The text before the caret that the next typed character is added to; false when
    // that is not known before the character comes.
    bool TypedTextKnown(QStringView& Text) const;
    // The stamp of fTypingWaitRule, made again from the autotext index when it changed.
    std::uint64_t TypingWaitStamp();
    TTypingWaitRule fTypingWaitRule;
    const TVekMainFile* fTypingWaitData = nullptr;
    std::uint64_t fTypingWaitChanges = 0;
    std::uint64_t fTypingWaitEndings = 0;
    QString fTypingWaitAfter;
    QString fTypingWaitBefore;
    bool fTypingWaitEndingKeysOnDemand = false;
    bool fTypingWaitPrefixed = false;
    std::uint64_t fTypingWaitStamp = 0;
};
