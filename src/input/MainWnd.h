#pragma once
// TvekMWnd4: the hub of the running program. It receives the messages of the hook
// thread, of the desktop layer and of its own program, and offers the services that
// the subsystems call on "the main window". It is a QObject, not a widget, so that
// tests create it on the simulated desktop; the manager window (src/app) shows it.
//
// The class is shared by several subsystems: each keeps its state in a class of its
// own (held below) and defines its TvekMWnd4 methods in a source file beside its code
// (MainWndInput.cpp in src/input, ...). The macro language, a floor above, is reached
// through the expander the program installs (input/PhraseExpander.h); the shell (src/app)
// defines its methods in its own folder and nothing on this floor calls them.
// Message handlers are registered by number, so no subsystem edits a central switch.

#include "input/CursorPopup.h"
#include "input/InputState.h"
#include "input/MainSettings.h"
#include "input/PhraseExpander.h"
#include "input/PhraseOutput.h"
#include "platform/Messages.h"

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class TCustomVekData;
class TExPopupMenu;
class TExMenuItem;
enum TExPopupDragType : std::uint8_t;
class TVekMainFile;
struct TShellState;
struct TSimRec;
class TVekData;

// The balloon text that names the ending character Item waits for (text 2825 with the
// item's description and the text of its right delimiter mode).
QString DelimiterHintText(const TVekData& Item);

// A window handle as the log writes it: eight upper-case hex digits.
QString WindowHandleHex(HWND Wnd);

class TvekMWnd4 : public QObject {
    Q_OBJECT
public:
    explicit TvekMWnd4(QObject* parent = nullptr);
    ~TvekMWnd4() override;

    using TMessageHandler = std::function<void(TMessage&)>;
    // Installs the handler of one message number (one handler per number).
    void SetMessageHandler(unsigned msg, TMessageHandler handler);
    bool HasMessageHandler(unsigned msg) const;

    // Delivers a message to its handler at once (the window procedure).
    void Dispatch(TMessage& m);

    // Settings of the main window (shell).
    TMainSettings Settings;

    // ---- Shell: settings whose setters do more than store (MainWndSettings.cpp) ----
    void SetPopupHintLength(int Value);
    void SetMaxPopupDescLength(int Value);
    void SetMaxPopupItems(int Value);
    void SetNewPhraseHotkey(std::uint16_t Word);
    void SetOpenSetHotkey(std::uint16_t Word);
    void SetEnDisHotkey(std::uint16_t Word);
    void SetTrayPopupHotkey(std::uint16_t Word);
    void SetLastPhraseHotkey(std::uint16_t Word);
    void SetAllowedGlobalApps(const QString& Text);
    void SetDeclinedGlobalApps(const QString& Text);
    // The delimiter sets in their text form ("#0", "#9", "#10", "#13" for NUL, TAB, LF, CR).
    QString GetCharsBefore() const;
    void SetCharsBefore(const QString& Text);
    QString GetCharsAfter() const;
    void SetCharsAfter(const QString& Text);
    void SetGlobalTimingInterval(int Value);
    void SetDoIgnoreCaps(bool Value);
    void SetDoPortable(bool Value);
    // Gives the process-wide copies of the settings their values (after the command line).
    void ApplyProcessWideSettings();
    // Registers the program hotkeys of start-up (new phrase, open settings, enable/disable).
    void RegisterProgramHotkeys();
    // Loading and saving counters: the loading and saving states follow them.
    void SetLoadCount(unsigned Value);
    void SetSaveCount(unsigned Value);
    void SetBusyCount(unsigned Value);
    void SetIsLoading(bool Value);
    void SetIsSaving(bool Value);
    // Switches of the main file (False without phrase data); set only when it exists.
    bool DoClipCache() const;
    void SetDoClipCache(bool Value);
    bool DoCorrectFolder() const;
    void SetDoCorrectFolder(bool Value);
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
    // The autocorrect list is on and holds at least one item.
    bool AutoCorrectHasEntries() const;
    // The main file's may-configure answer; True without phrase data.
    bool CanConfigGlobal() const;
    // Called after the counters changed: the shell refreshes its actions, tray hint,
    // status bar and save timer (which runs while loading or saving).
    std::function<void()> OnWindowStateChanged;

    // The data model's root (made and owned by the shell; nullptr until then).
    TVekMainFile* PhraseData = nullptr;

    // Debug log: writes S when debug mode is on; every line also goes to LogTap
    // when one is installed (the log viewer, tests).
    void DoLog(const QString& S, int MsgType = 0, bool AddTimeStamp = false);
    // Whether DoLog writes anywhere: lines built per typed key are built only then.
    bool LogOn() const;
    std::function<void(const QString& S, int MsgType)> LogTap;
    int ExceptCount = 0; // exceptions logged (message type 8)

    // ==== Input capture and phrase insertion (src/input: MainWndInput.cpp, ...) ======
    TInputState Input;
    // The cursor popup with its drag and its menus.
    TCursorPopup Popup{*this};

    // The hook: started only while doHook is on; its messages arrive as WM_HOOK...
    void StartHook();
    void StopHook();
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
    bool ProcKey(std::uint16_t Key, bool IsChar, bool Injected, bool IsDown);
    // One typed character (Key: the virtual key reported with it).
    void ProcChar(char16_t Ch, std::uint8_t Key, std::uint8_t Extended);

    // Typing buffers.
    AutoWordRec* AddAutoWordRec(HWND Wnd, HWND EditControl = 0);
    AutoWordRec* FindAutoWordRec(HWND Wnd) const;
    AutoWordRec* GetAutoWordRec(); // of WndBeforePopup, made when missing
    QString GetAutoWordText(const AutoWordRec* Rec) const;
    void ResetCurrentAutoWord();
    void PurgeAutoWordRecs();
    void CountUserAction();

    // The window that receives text, looked up again when ReCheckWnd is set.
    HWND GetWndBeforePopup();
    QString GetWindowCaption(HWND Wnd) const;
    bool IsOwnWindowForeground() const;
    bool IsLoadingOrSaving() const;

    // Autotext matching of Text (the buffer up to the caret); fills List and WaitingItem.
    void FindAutotexts(QList<TCustomVekData*>& List, const QString& Text, TCustomVekData*& WaitingItem,
                       bool RefineAllowed, const QString& WindowCaption, const QString& AppExe);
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
    // (MainWndCaret.cpp). Wnd: the focused control the caret belongs to, 0 for the
    // foreground window.
    void DoPaintCaretPos(HWND Wnd, std::uint32_t Color, const QRect& Rect, int Style);
    // The caret timer draws the marker at the caret of the window before the popup.
    void StartCaretTimer();
    void StopCaretTimer();

    // Output routines (the macro interpreter's delivery routes; see input/PhraseOutput.h).
    bool PasteByClipboard(const QString& Text, std::uint8_t PasteFlag);
    bool PasteByClipboard(const TPasteData& Data);
    bool PasteKeyByKey(const QString& Text, std::uint8_t PasteFlag, bool ExtraInfo);

    // ==== Macro language (one floor up: input/PhraseExpander.h) =========================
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

private:
    std::unique_ptr<TPhraseExpander> fExpander;
    TDeliveryCounters fNoExpansion; // the counters while no expander is installed

public:
    // ==== Shell: the program's life cycle (src/app: MainWndStartup.cpp, MainWndEvents.cpp,
    //      RemoteControl.cpp, MainWndHelpers.cpp, ShutDown.cpp) ===========================
    // The shell's state while the program runs; nullptr in tests of other subsystems.
    TShellState* Shell = nullptr;
    // The creation handler: brings the system up; False when the program cannot run
    // (the reason was shown and logged). The destruction handler takes it down.
    bool FormCreate();
    void FormDestroy();
    // Ends the program as the window's close command does.
    void Close();
    // Pauses expansion for the program's own work (calls nest) and resumes it.
    void TmpEnable(bool Enable, bool ShowBalloon = false, bool ProcessMessages = false,
                   const QString& BalloonText = QString());
    // Expansion switched off or on by the user.
    void SetDisabled(bool Value);
    // A balloon at the tray icon (nothing without a tray icon or a text).
    void ShowBalloon(const QString& Text, int Kind, int Timeout);
    // Requests of a second start and of links.
    void DoOpenFile(const QString& FileName);
    void DoExecPhrase(const QString& Autotext);
    void DoExecText(const QString& Text);
    void DoExecCtrl(const QString& Path);
    void DoSetSetting(const QString& Name, const QString& Value);
    void DoCommand(const QString& Text);
    // The wait window and the status text of long operations.
    void ShowWaitForm(const QString& Text, int Max);
    void HideWaitForm();
    void ShowStatusWait(const QString& Text);
    void HideStatusWait();
    // The error report of a failure ("error.txt").
    QString GenerateErrorLog(const QString& ErrorText) const;
    // Helpers of the insertion side, the remote control and the imports.
    HWND FindWndBeforePopup(HWND Wnd);
    bool IsRandomInsertAutotext(const QString& AText, bool& IsFolder);
    void GetAutotextList(QStringList* List) const;
    void GetAutotextListFiltered(QStringList* List) const;
    QString GetItemStateText(TCustomVekData* Item) const;
    QString GetFolderCountText(TCustomVekData* Folder) const;
    QString GetVersionID() const;

protected:
    bool event(QEvent* e) override;

private:
    friend class TCursorPopup;
    std::unordered_map<unsigned, TMessageHandler> fHandlers;

    // ---- Input side (MainWndInput.cpp, MainWndMatch.cpp) ----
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
    void OnForegroundChanged(HWND Wnd);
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
    void CloseCursorPopup();
    // Closes the cursor popup and forgets what was typed and matched for it: the
    // phrases of a hotkey (or of a link) are offered next.
    void BeginHotkeyPopup();
    // Autotext matching on the buffer text up to the caret and acting on what it
    // finds; answers whether anything was found.
    bool MatchAndAct(AutoWordRec* Rec, char16_t Ch, bool Extended);
    void OnExecPhrase(TCustomVekData* Item, bool HonourTiming);
    void OnHotkey(std::uint16_t Word);
    void OnDelimiterHint(std::uint32_t ActionCount);
    void CommitPhraseData(bool OnlyVariableChanged);
};
