#pragma once
// TCursorPopup: the popup menu at the caret, with the drag of its entries, the phrase
// choice menu of {#insert} and the position and entry menus (CursorPopup.cpp,
// PopupDrag.cpp). One instance, held by the main window TvekMWnd4 as `Popup`; it
// reaches the window's services (settings, log, the typing road) through Wnd. The
// popup's state lives inside it (TCursorPopupState, made on first use); what the
// typing road counts while a popup shows (TInputState's popup section) stays with
// the road, which reads it on every typed key.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class TCustomVekData;
class TExPopupMenu;
class TExMenuItem;
enum TExPopupDragType : std::uint8_t;
struct TCursorPopupState;
class TvekMWnd4;

class TCursorPopup {
public:
    explicit TCursorPopup(TvekMWnd4& W);
    ~TCursorPopup();
    TCursorPopup(const TCursorPopup&) = delete;
    TCursorPopup& operator=(const TCursorPopup&) = delete;

    // The window whose services the popup uses.
    TvekMWnd4& Wnd;

    // The popup menu at the caret (made on first use, with its handlers bound).
    TExPopupMenu& CursorPopup();
    bool CursorPopupVisible() const;
    // Fills the cursor popup with List (entries whose ancestor is listed are dropped; a
    // single folder gives its content) and shows it at the caret, or at the mouse.
    // Mode: 1 typed abbreviation, 2 a hotkey or a folder's hotkey.
    void ShowPhrasePopup(const QList<TCustomVekData*>& List, std::uint8_t Mode, bool AtMouse);
    // With "-filterpopup": drops the entries of MenuItem (and their items from Found)
    // whose plain text another entry shows already.
    void FilterPopupPhrases(TExMenuItem* MenuItem, QList<TCustomVekData*>& Found);
    // The caret of the window before the popup (the mouse point when AtMouse).
    QRect GetPopupRect(bool AtMouse);
    // Registers the keys that steer Menu without data in the hotkey registry: 5 when
    // it has no entries, else 6.
    int RegisterPopupKeys(const TExPopupMenu& Menu);
    // The item shortcut keys of the settings, with their modifier, in the registry.
    void RegisterPopupShortcuts();
    // Every key that steers the cursor popup now: its keys, the item shortcuts, Del
    // where it deletes and the typing keys while the popup takes the keyboard.
    void RegisterSteeringKeys(const TExPopupMenu& Menu);
    // The keys that type characters, registered while a popup takes the keyboard.
    void RegisterTypingKeys();
    // The settings every phrase popup takes: keys, quick search, sizes, hints,
    // position, colour and the item shortcuts shown beside the entries.
    void ApplyPopupSettings(TExPopupMenu& Menu);
    // An entry of the cursor popup was chosen: the target gets the focus back and
    // the item is inserted; with Ctrl (and Shift) held it is copied instead, with
    // Shift alone inserted without formatting.
    void PopupItemClick(TCustomVekData* Item);
    // Inserts a chosen item: at once, or after the popup closed for a hotkey popup.
    void ExecPopupItem(TCustomVekData* Item);
    // Puts an item on the clipboard (a phrase with its formats or as plain text, a
    // variable's value) and says so in a balloon.
    void CopyDataToClipboard(TCustomVekData* Item, bool WithFormats);
    // Entries of Menu can be dragged out of it into other programs (the cursor popup,
    // the tray menu and the floating toolbars).
    void BindPopupDrag(TExPopupMenu& Menu);
    // An entry is being dragged: nothing for no item, with dragging switched off or for
    // a snippet of a Snipwright library; a folder drags inside the menu; a phrase or a
    // variable starts a drag of its data from the entry's window.
    void CursorPopupDragStart(TExMenuItem* Item, TExPopupDragType& DragType);
    // The texts of the phrase being dragged (Input.DragLaterData), asked for when the
    // target takes the drop: macros expanded by their pre-pass, a variable's value (the
    // variable advances).
    struct TDragTexts {
        QString Plain, RTF;
        QByteArray HTML;
    };
    TDragTexts RenderDragText();
    // The phrase choice menu of {#insert}: shown modally at the caret of the target,
    // steered by the registered keys; answers the chosen entry or nullptr.
    TExMenuItem* ShowChoiceMenu(TExPopupMenu& Menu);
    // The position menu (mouse buttons other than the left one on the popup) and the
    // context menu of an entry, each made on first use.
    TExPopupMenu& PositionMenu();
    TExPopupMenu& DataMenu();
    void ShowPositionMenu(QPoint At);
    void ShowDataMenu(TCustomVekData* Item, QPoint At);
    // The question of a right click on the popup's info line: hints on or off.
    void AskPopupHints();
    // The user dragged the cursor popup to a new place: asks whether it stays there.
    void CursorPopupMoved();
    // Del in a hotkey popup: deletes the selected entry's item after asking.
    void DeleteSelectedPopupItem();
    // A question while a popup shows: the popup's keys are free meanwhile and the
    // target comes back to the front afterwards.
    int AskOverPopup(const QString& Text, const QString& Caption, int Flags);
    // Whether a popup shows whose keys come from the registry (the cursor popup or
    // a phrase choice menu).
    bool PopupKeysSteer() const;
    // Closes a phrase choice menu without a choice.
    void CloseChoiceMenu();
    // Menu (of another owner: the tray menu opened by its hotkey) has just shown and
    // takes the keyboard as the cursor popup does: its keys are registered and steer
    // it, what the user types searches it, until it hides (its hide handler calls
    // LetGoOfKeys). A cursor popup that shows closes first.
    void TakeKeyboardFor(TExPopupMenu& Menu);
    // The one place where the keys a popup took are let go, whenever a popup that
    // steers by them hides (Menu: the popup that hid; the cursor popup, a choice menu,
    // the tray menu), however it ended.
    void LetGoOfKeys(const TExPopupMenu* Menu);
    // The window the popups belong to lost the keyboard to another program's window
    // (activated, newly shown, or the target closed): every popup steered by the keys
    // hides as deactivated. Its ending key swallowed meanwhile goes nowhere.
    void TargetLostKeyboard();
    // Whether a screen point lies on the cursor popup or one of its own menus.
    bool PopupContainsPoint(QPoint At) const;
    // The hint of a popup entry: macros that only compute are shown with their
    // results, every other command as "[" + keyword + "]".
    QString ExpandHintMacros(const QString& Text, TCustomVekData* Item);
    // The hint value of a command that asks a server: Known once it came (or failed);
    // until then it is asked for on a worker thread.
    QString ServiceHintValue(const QString& Keyword, const QString& Args, bool& Known);
    // Plays the sound of an event (0 inserted, 1 popup shown, 3 skipped) when one is set.
    void PlayEventSound(int Index);

    // ---- For the typing road (MainWndInput.cpp, MainWndMatch.cpp, MainWndRoad.cpp) ----
    // Keys while the cursor popup shows (before any hotkey test): true when the key
    // was the popup's; PassOn false when the key must go no further.
    bool CursorPopupKey(std::uint16_t Key, bool IsDown, bool& PassOn);
    // The character of a key that the hook kept from the target (HookCharTaken): it
    // searches the popup when the popup took that key; true when the popup's search
    // or selection took it.
    bool CursorPopupChar(char16_t Ch, std::uint8_t Key);
    // The character of a key kept from the target (HookCharTaken) came when no popup
    // takes the keys any more: a typing key that a popup had registered and let go of
    // meanwhile (typed past it as it closed), which the road sends on as typed.
    bool KeyOutlivedPopup(std::uint16_t Key) const;
    void CursorPopupHidden(int Reason);
    void SetCursorPopupSwallowedKey(char16_t Ch, bool Extended);
    // Takes the entries of an item that is being deleted out of the cursor popup.
    void ForgetPopupItem(TCustomVekData* Item);
    // Hides the cursor popup for an insertion, keeping its state.
    void ClosePopup();

private:
    std::unique_ptr<TCursorPopupState> fState;
};
