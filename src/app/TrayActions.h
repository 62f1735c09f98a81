#pragma once
// What the main window does with the icon in the notification area: clicks with their
// modifiers, the tray phrase menu, clicks on balloons by the kind of the balloon last
// shown, the balloon of the macro language and the help bubbles at tree nodes.
// Headless: the icon is the shell's ITrayService, the menu the program's own popup.

#include <QList>
#include <QPoint>
#include <QString>
#include <cstdint>

class TvekMWnd4;
class TCustomVekData;
class TExPopupMenu;

// The options of the balloon command, read from the end of its argument text: each
// of "-text ", "-title " and "-onclick " (in any case) takes everything to its right
// up to the option found before it, trimmed. A text not given is what is left in
// front of the options; a title or click macro not given stays empty.
struct TMacroBalloonOptions {
    QString Text;
    QString Title;
    QString OnClick;
};
TMacroBalloonOptions ParseMacroBalloonOptions(const QString& Params);

// Balloon kinds that a click acts on (the others only hide).
enum TBalloonKinds : int {
    bkNotice = 0, bkInsertNotice = 3, bkMacro = 4, bkCapsLock = 5, bkStartup = 7, bkCopied = 9,
    bkNewFromSelection = 12, bkWaitingPhrase = 15, bkImported = 18, bkToolbarRestricted = 19, bkDebugStartup = 21,
};

// Wires the tray icon, the tray phrase menu and the balloon command to the window.
void InstallTrayActions(TvekMWnd4& W);

// The balloon of the macro command with its argument text as written: the text and
// the title are expanded by Expand, the click macro runs only when the balloon is
// clicked.
void ShowMacroBalloon(TvekMWnd4& W, const TMacroBalloonOptions& Options);
// A click on the balloon last shown (modifiers as the hook reports them).
void TrayIconBalloonClick(TvekMWnd4& W);
// A mouse button released on the icon (Button 0 left, 1 right, 2 middle).
void TrayIconMouseUp(TvekMWnd4& W, int Button, std::uint8_t Mods, QPoint At);
// The tray phrase menu for List at At.
void ShowTrayPhrasePopup(TvekMWnd4& W, QPoint At, const QList<TCustomVekData*>& List);
// The tray phrase menu (made on first use).
TExPopupMenu& TrayPopup(TvekMWnd4& W);
// Adds or removes the tray menu's entry for a new phrase from the clipboard.
void ShowNewPhraseMenuItem(TvekMWnd4& W, bool Show);
// Opens the manager at the remembered item (nothing when every file is read only).
void EditLastData(TvekMWnd4& W);
// A help bubble at Data's node in the manager: kind 0 "your new phrase is here", kind 3
// the ending-character hint with its "do not show again" box.
void ShowNodeBubble(TvekMWnd4& W, TCustomVekData* Data, int Kind);
// The tray-popup hotkey: the tray phrase menu at the caret.
void TrayPopupHotkey(TvekMWnd4& W);
// Closes the tray phrase menu when it shows.
void HideTrayPhrasePopup(TvekMWnd4& W);
