#pragma once
// What the life cycle of the main window needs of the user interface: the tray icon,
// the manager window, the wait window and the few dialogs of its own. The widget
// implementations live in app/ui (installed by the program); tests install fakes.
// Every call comes on the main thread.

#include "app/ConfigXml.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The icon in the notification area.
class ITrayService {
public:
    virtual ~ITrayService() = default;
    // The desktop offers a notification area.
    virtual bool IsSystemTrayAvailable() const = 0;
    // False when the desktop did not take the icon (the shell retries later).
    virtual bool Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetHint(const QString& Text) = 0;
    virtual void ShowBalloon(const QString& Title, const QString& Text, int Milliseconds) = 0;
    virtual void ClearBalloon() = 0;
    // The right-click menu is offered (False while expansion is paused).
    virtual void SetMenuEnabled(bool Enabled) = 0;
    // The menu's expansion entry shows whether expansion is switched off.
    virtual void SetDisabledChecked(bool Disabled) = 0;
    // Where the icon sits on the screen (the popup of the tray-popup hotkey opens there);
    // empty when unknown.
    virtual QRect IconRect() const { return QRect(); }

    // Set by the shell.
    std::function<void()> OnOpenManager;   // double click, the menu's open entry
    std::function<void()> OnBalloonClick;
    // A mouse button released on the icon: Button 0 left, 1 right, 2 middle; Mods the
    // modifier state set (0x02 Shift, 0x04 Alt, 0x08 Ctrl); At the mouse position.
    std::function<void(int Button, std::uint8_t Mods, QPoint At)> OnMouseUp;
    std::function<void()> OnToggleDisabled; // the menu's expansion entry
    std::function<void()> OnExit;           // the menu's exit entry
};

class TCustomVekData;
class TvekMWnd4;

// The phrase manager's window: the phrase tree, the editor frames and the actions.
class IManagerWindow {
public:
    virtual ~IManagerWindow() = default;
    // Shows the window when hidden and brings it to the front.
    virtual void OpenMain() = 0;
    virtual void HideMain() = 0;
    // Shown and not minimised.
    virtual bool IsShown() const = 0;
    virtual void BringToFront() = 0;
    virtual void SetCaption(const QString& Text) = 0;
    virtual void SetStatusText(const QString& Text) = 0;
    // Disabled while expansion is paused for the program's own work.
    virtual void SetWindowEnabled(bool Enabled) = 0;
    // Where the window goes when it is first shown (from config.xml), and the size
    // below which the user cannot make it.
    virtual void SetPlacement(const QRect& Bounds, bool Maximized, const QSize& MinimumSize) = 0;
    // The normal bounds and state, for config.xml.
    virtual TWindowBounds NormalBounds() const = 0;
    virtual bool IsMaximized() const = 0;
    // The component reached by the names in Path, each looked up among the components
    // owned by the one before, starting at the window (an empty path is the window
    // itself): its name, empty when a name is not found.
    virtual QString FindControl(const QStringList& Path) const = 0;
    // Operates that component with Value: an action runs, a button is clicked, a
    // radio button checked, a check box set, a page shown; anything else is left.
    virtual void OperateControl(const QStringList& Path, bool Value) = 0;
    // The window's own component name.
    virtual QString ComponentName() const = 0;
    // The window shows the phrase data of Window (its tree becomes the data model's
    // node sink); nullptr lets go of it before the data are freed.
    virtual void AttachPhraseData(TvekMWnd4*) {}
    // The tree panel's width in percent of the window's width (config.xml).
    virtual void SetSplitterPercent(double) {}
    virtual double SplitterPercent() const { return 30; }
    // The actions, the status line and the caption after the data changed.
    virtual void RefreshControls() {}
    // Opens the window at Item: its node selected with its folders expanded.
    virtual void ShowItem(TCustomVekData*) { OpenMain(); }
    // The item focused in the tree, and the screen rectangle of an item's node (empty
    // when it is not shown).
    virtual TCustomVekData* SelectedItem() const { return nullptr; }
    virtual QRect ItemScreenRect(TCustomVekData*) const { return QRect(); }
    // The new-phrase wizard: opens the window with a new phrase holding RichText (rich
    // text, or plain text) at the end of Data (a folder, else the main phrase file) and
    // guides the user through naming it. False when nothing was made.
    virtual bool NewPhraseWizard(TCustomVekData*, const QString&) { return false; }
    // A step balloon of the new-phrase guide with Text next to the screen rectangle,
    // whose further steps are the phrase frame's; only while the phrase frame is shown.
    virtual bool ShowPhraseGuideBubble(const QRect&, const QString&) { return false; }
    // A registered hotkey pressed while a window of the program is in front: the shown
    // editor frame takes it (into its hotkey field when that has the focus) instead of
    // the hotkey acting. False when the window is not there to take it.
    virtual bool FrameDoHotkey(std::uint16_t) { return false; }

    // Set by the shell: the user closes the window; File > Exit (it ends the program
    // whatever closing the window does); the visibility changed; the "Place on Desktop"
    // command on an item; whether a folder stands on the desktop.
    std::function<void()> OnCloseRequest;
    std::function<void()> OnExit;
    std::function<void(bool Shown)> OnShownChanged;
    std::function<void(TCustomVekData* Item)> OnPlaceOnDesktop;
    std::function<bool(const TCustomVekData* Folder)> HasToolbar;
    // The window committed the user's work (OK, hide, minimise, Ctrl+OK's save): the
    // shell writes config.xml with the window's placement and the settings.
    std::function<void()> OnCommitted;
};

// The wait window of long operations.
class IWaitWindow {
public:
    virtual ~IWaitWindow() = default;
    // Max < 1 hides the progress bar; the Cancel button sets the shared cancel flag.
    virtual void ShowWait(const QString& Caption, const QString& Text, int Max, const QRect& Over) = 0;
    virtual void HideWait() = 0;
    virtual bool IsWaitVisible() const = 0;
    virtual void SetWaitString(const QString& Text) = 0;
    virtual void IncProgress() = 0;
    // After ShowWait: hides the Cancel button of an operation that cannot stop midway.
    virtual void HideCancel() {}
};

// Answers of the dialog after a phrase file's XML could not be read.
enum TXmlErrAnswer : int { xeReadOnly = 0, xeRestore = 1, xeIgnore = 2 };

class IShellDialogs {
public:
    virtual ~IShellDialogs() = default;
    // The failed-load dialog: Message with the three choices (Restore only when
    // CanRestore); Esc means read only.
    virtual TXmlErrAnswer XmlErrorDialog(const QString& Caption, const QString& Message, const QString& ReadOnlyText,
                                         const QString& RestoreText, const QString& IgnoreText, bool CanRestore) = 0;
    // A link asks for commands that act on the computer; True when the user allows
    // them for this link.
    virtual bool ConfirmLinkCommands(const QString& Caption, const QString& Message) = 0;
    // The text of a link, in a plain box of the program (not above everything).
    virtual void ShowLinkText(const QString& Caption, const QString& Text) = 0;
};

class IFileDialogService;

// The interface installed for one run; the first four are needed.
struct TShellUi {
    ITrayService* Tray = nullptr;
    IManagerWindow* Manager = nullptr;
    IWaitWindow* Wait = nullptr;
    IShellDialogs* Dialogs = nullptr;
    // The dialogs of the phrase-file commands; without them the commands and the merge
    // question are not offered (a merge then merges).
    IFileDialogService* FileDialogs = nullptr;
};
