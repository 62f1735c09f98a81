#pragma once
// The floating folder toolbars: a folder's popup kept open on the desktop in toolbar
// mode. They never take the focus from the window the user types in, a click on an
// entry inserts it there; their places and sizes live in the desktop settings file
// and come back when the phrase file is loaded again. All of them show and hide
// together, and each hides while a program its folder declines is in front.

#include "input/FolderMenu.h"
#include "model/FolderToolbar.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

class TCustomVekData;
class TCustomVekFile;
class TCustomVekFolder;
class TExMenuItem;
class TExPopupMenu;
class QMimeData;
class TVekMainFile;

class TFloatingToolbars {
public:
    explicit TFloatingToolbars(TVekMainFile& Main);
    ~TFloatingToolbars();
    TFloatingToolbars(const TFloatingToolbars&) = delete;
    TFloatingToolbars& operator=(const TFloatingToolbars&) = delete;

    // What a click on an entry does.
    TFolderMenuEvents Events;
    // Gives a new toolbar popup the main window's popup settings.
    std::function<void(TExPopupMenu&)> ApplySettings;
    // Texts of the title strip, the title menu and the resize hints (set by the owner).
    std::function<QString(int TextNo)> Text;
    bool CaptionSuffix = true; // the toolbar's caption ends with text 2847
    // Size of a new toolbar: caption length and rows.
    int DefaultW = 96, DefaultH = 20;
    // A toolbar made while toolbars are hidden that may not show in the application in
    // front: told once, when toolbars show.
    std::function<void(TCustomVekFolder*)> OnToolRestricted;
    std::function<void(TCustomVekFolder*, bool& CanClose)> OnToolbarCanClose;
    // Data dropped on a toolbar (Item: its selected entry); without a handler nothing
    // is taken.
    std::function<void(TCustomVekFolder*, TExMenuItem* Item, const QMimeData* Data, Qt::DropAction& Effect)> OnToolDrop;
    std::function<void(TCustomVekFolder*)> OnShowInAppClick, OnHideInAppClick, OnEditAppsClick, OnEditPhraseClick;

    // A toolbar for Folder at (X, Y) (0, 0 when that is off the desktop), stored.
    void CreateToolbar(TCustomVekFolder* Folder, int X, int Y);
    // Closes Folder's toolbar and removes its stored place; WriteFile writes the
    // desktop settings file at once.
    void CloseToolbar(TCustomVekFolder* Folder, bool WriteFile);
    bool HasToolbar(const TCustomVekFolder* Folder) const;
    TExPopupMenu* ToolPopup(const TCustomVekFolder* Folder) const;
    QList<TCustomVekFolder*> Toolbars() const;
    TToolbarPlace Place(const TCustomVekFolder* Folder) const;

    void ShowFloatingPopups();
    void HideFloatingPopups();
    // Closes the open submenus of every toolbar.
    void HideFloatingSubPopups();
    // Where a new toolbar goes (below the others on the primary monitor).
    QPoint NextFreeFloatPos() const;
    // The application in front changed: toolbars of folders it may not use hide, the
    // others show only the entries it may use.
    void UpdateFloatsAppVisibility(const QString& AppExe, const QString& WndTitle);
    // Something below Folder changed: its toolbar and those of its ancestors are built
    // again (at once, or when Force-less UpdateToolbars runs after loading).
    void FolderChanged(TCustomVekData* Item);
    void UpdateToolbars(bool Force);
    // The stored toolbars of a phrase file that finished loading.
    void LoadFileToolbars(TCustomVekFile* File);
    // An item goes away: its toolbar goes without touching the stored place (the
    // folder may come back with its file).
    void ForgetItem(TCustomVekData* Item);

private:
    struct TToolbar;
    TToolbar* Find(const TCustomVekFolder* Folder) const;
    void Rebuild(TToolbar& T);
    void Store(TToolbar& T, bool WriteFile);
    void TakePlace(TToolbar& T);
    void WriteDesktopFile();
    TVekMainFile& fMain;
    std::vector<std::unique_ptr<TToolbar>> fToolbars;
    bool fVisible = true;
};
