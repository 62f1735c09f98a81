#pragma once
// State of the main window on the input side: the hook, the typing buffers, the
// matching and the phrase road. One instance, held by TvekMWnd4 as `Input`; main
// thread only.

#include "input/CaretPos.h"
#include "input/TypingBuffer.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_set>

class TCustomVekData;

// Delay of the save after insertions that only advanced a variable.
constexpr int VariableSaveDelayMs = 3000;

class TCustomVekFolder;

struct TInputState {
    // ---- Hook ----------------------------------------------------------------------
    // Modifier state set rebuilt from WM_HOOKMODIFIER (0x02 Shift, 0x04 Alt, 0x08 Ctrl, 0x10 Win).
    std::uint8_t HookModifiers = 0;
    // Keyboard-block state the hook last acknowledged (WM_HOOKBLOCKACK).
    std::uint8_t KeyboardBlockAck = 0;
    // Number of the last WM_BLOCKKEYBORD sent (its lParam), and of the last one the
    // hook answered: an answer is known to belong to the request it echoes.
    LPARAM KeyboardBlockSeq = 0;
    LPARAM KeyboardBlockAckSeq = 0;
    QPoint LastMousePos;
    // Typed characters being processed (0 or 1: characters are processed one at a time).
    int CharMsgCount = 0;
    // Characters (WM_HOOKCHAR wParam, lParam) that arrived while one was processed.
    std::deque<std::pair<WPARAM, LPARAM>> PendingChars;

    // ---- Switches ------------------------------------------------------------------
    bool fIsDisabled = false;   // expansion switched off by the user
    bool fisPasting = false;    // a phrase is being inserted; the hook holds typing
    bool fPasteCanceled = false;
    // Tick count at which the running insertion is stopped (0: no limit); a link's
    // insertion has a time budget.
    qint64 InsertDeadline = 0;
    // Every delivery since the last pause for the target is in the target's hands:
    // typed keys reach it in order with whatever follows, a paste once it was fetched.
    bool DeliveryArrived = true;
    bool AppClosing = false;
    bool ManagerVisible = false; // the manager window is shown (set by the shell)
    int LoadSaveCount = 0;       // phrase files loading or saving (set by the shell)
    // Loading or saving ended, but what was typed meanwhile still waits in the queue
    // (the main thread was busy): it is passed over as typed while loading.
    int LoadSaveTypingBehind = 0;
    std::uint32_t fUserActionsCount = 0; // wraps to 0

    // ---- Target window ---------------------------------------------------------------
    HWND WndBeforePopup = 0; // the window that receives text
    bool ReCheckWnd = false; // WndBeforePopup must be looked up again before its next use
    int MacroDialogLevel = 0;  // modal macro windows open
    HWND MacroDialogWnd = 0;   // target to restore when the last macro window closes
    TCaretMarkerState CaretMarker; // the marker of "-drawcaret"

    // ---- Typing buffers and matching ------------------------------------------------
    TAutoWordRecs Buffers;
    QString LastMatchedText; // the abbreviation text of the last match
    QString TrailingText;    // characters typed after the last match
    // The Enter (13) or Tab (9) that ended the abbreviation being replaced, kept from
    // the target by the hook; 0 none. A paste by clipboard sends it as a key after
    // the phrase.
    char16_t HeldEndingKey = 0;
    QString LeadingText;     // text to type before the phrase (set by the Backspace count)
    std::uint16_t LastVirtualKey = 0;
    // The last match found an abbreviation before the caret that waits for its ending
    // character; while that or a match stands, an Enter or Tab may be needed as one and
    // the hook keeps them from the target (WM_BLOCKENTER's lParam).
    bool fEndingAwaited = false;
    bool fEndingKeyNeeded = false;
    // The character in handling is an Enter or Tab that reached the target
    // (HookCharPassed): it is not sent on and ends no abbreviation.
    bool fCharPassed = false;
    // With HookCharKept as well: the hook kept it from the target all the same (typed
    // just before the program let the ending keys go), so it is sent on as it is.
    bool fCharKept = false;
    TCustomVekData* IgnoredPhrase = nullptr; // last match declined by the application
    TCustomVekData* WaitingItem = nullptr;   // matched but for its ending character
    TCustomVekData* HintedItem = nullptr;    // the item of the last ending-character balloon
    // The remembered item: the one last inserted, copied or announced (the editor opens
    // at it from the tray).
    TCustomVekData* LastData = nullptr;
    // Per-expansion inserted-length counter (-1 after a buffer reset) and its companion.
    int InsertedLength = -1;
    int InsertedCompanion = 0;
    // The user selected text the program cannot see (select-all, Shift with a caret
    // key): what is typed next replaces it, so the buffer starts afresh.
    bool SelectionUnseen = false;

    // ---- Cursor popup (the popup itself comes with its own class) -------------------
    std::uint8_t PopupKind = 0; // 0 none, 1 autotext matches, 2 a folder
    std::uint8_t lastPopup = 0; // popup kind used for the last choice
    int PopupTyped = 0;         // characters typed since the popup opened
    int PopupTypedExtra = 0;    // characters typed in addition
    int PopupAllowance = 0;     // the popup's own allowance
    QString PopupRefineText;
    bool HotkeyPopup = false;
    TCustomVekData* PopupFolder = nullptr;
    QList<TCustomVekData*> FoundItems;
    // The next insertion goes as plain text (a Shift click on a popup entry).
    bool NoFormatNext = false;
    // The phrase last dragged out of a popup: its texts are made when a target asks.
    TCustomVekData* DragLaterData = nullptr;

    // ---- What the shell does for the input side (installed by the shell) --------------
    // A notification-area balloon.
    std::function<void(const QString& Text, int Kind, int Milliseconds)> ShowBalloon;
    // A hotkey that is no phrase hotkey: the program hotkeys, and any hotkey while a
    // window of the program is in front (for its editor frame). True when handled.
    std::function<bool(std::uint16_t Word)> ProgramHotkey;
    // A mouse button went down in another program's window, or with OwnWindow in one
    // of this program's (the shell's menus close unless the press was on them).
    std::function<void(bool OwnWindow)> OutsideClick;
    // Esc went down while no phrase popup took it (the shell's menus close).
    std::function<void()> EscapeKey;
    // The shell's popup menus (the tray menu) close: the user went to another window,
    // or another popup opens.
    std::function<void()> HideShellPopups;
    // Another program's window came to the front (its program file name and title).
    std::function<void(const QString& AppExe, const QString& Title)> ForegroundAppChanged;
    // The new-phrase entry of a folder in a popup: the manager opens on a new phrase
    // in that folder.
    std::function<void(TCustomVekFolder* Folder)> NewPhraseInFolder;

    // ---- Phrase road ------------------------------------------------------------------
    bool InsertRunning = false; // a phrase is being inserted
    // The phrase being inserted (read by the commands "autotext", "prefix" and
    // "postfix"); nullptr outside an insertion.
    TCustomVekData* ExecItem = nullptr;
    // Items posted with WM_EXECPHRASE and not handled yet (a deleted item is taken out,
    // so that its message finds nothing).
    std::unordered_multiset<TCustomVekData*> PostedExec;
    // Items whose insertion waits for the running one.
    std::deque<TCustomVekData*> PendingExec;
    // Saves the phrase data once after a burst of insertions that only advanced variables.
    QTimer* CommitTimer = nullptr;
};
