#pragma once
// The phrase manager's window: the phrase tree (and the hidden search-result list) on
// the left, the editor frame of the focused item on the right, a menu bar that holds
// every action, one toolbar with the commands used most, and the status line.
//
// The window follows the focus of the tree: the frame of the item that is left is
// saved into it, the new item is loaded into the frame of its data type, and the
// actions are brought up to date (ProcessFocusChange). Editor frames are pages of one
// QStackedWidget, registered per data type with RegisterEditorFrame.

#include "app/ManagerActions.h"
#include "app/ShellUi.h"
#include "input/MainSettings.h"
#include "model/VekTypes.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QKeySequence>
#include <QSet>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeView;
class TCustomVekData;
class TEditorFrames;
class TFileCommands;
class TPhraseTreeModel;
class TPhraseTreeView;
class TVekData;
class TVekFrame;
class TvekMWnd4;

class TManagerWindow : public QMainWindow, public IManagerWindow {
    Q_OBJECT
public:
    explicit TManagerWindow(QWidget* Parent = nullptr);
    ~TManagerWindow() override;

    // The window's component name, and its size before any placement.
    static QString FormName() { return QStringLiteral("vekMWnd4"); }
    static constexpr QSize DefaultSize{760, 570};

    // IManagerWindow
    void OpenMain() override;
    void HideMain() override;
    bool IsShown() const override;
    void BringToFront() override;
    void SetCaption(const QString& Text) override;
    void SetStatusText(const QString& Text) override;
    void SetWindowEnabled(bool Enabled) override;
    void SetPlacement(const QRect& Bounds, bool Maximized, const QSize& MinimumSize) override;
    TWindowBounds NormalBounds() const override;
    bool IsMaximized() const override;
    QString FindControl(const QStringList& Path) const override;
    void OperateControl(const QStringList& Path, bool Value) override;
    QString ComponentName() const override;
    void AttachPhraseData(TvekMWnd4* Window) override;
    void SetSplitterPercent(double Percent) override;
    double SplitterPercent() const override;
    void RefreshControls() override;
    void ShowItem(TCustomVekData* Item) override;
    TCustomVekData* SelectedItem() const override { return LastSelected; }
    QRect ItemScreenRect(TCustomVekData* Item) const override;
    bool NewPhraseWizard(TCustomVekData* Data, const QString& RichText) override;
    bool ShowPhraseGuideBubble(const QRect& Rect, const QString& Text) override;
    bool FrameDoHotkey(std::uint16_t Hotkey) override;

    // Saves the shown frame and every change, then hides the window; False when the
    // changes could not be saved.
    bool AcceptAndHide();
    // The window's OK (HideAct, Esc): accept and hide; with Ctrl held save and stay.
    void OkCommand();
    // The window was minimised: the shown frame and every change are saved as OK saves
    // them, and where the desktop has a notification area the window goes there (without
    // one it stays in the task bar, the program's only face).
    void MinimizeCommand();

    // Translates the window's texts from the language file.
    void TranslateTexts(const QString& DocumentsFolder);

    // The page that edits items of DataType (1 main file ... 9). The window owns it.
    void RegisterEditorFrame(TVekDataType DataType, TVekFrame* Frame);
    TVekFrame* EditorFrame(TVekDataType DataType) const;
    TEditorFrames* Frames() const { return fFrames; }
    // The main window whose phrase data the manager shows (nullptr before attaching).
    TvekMWnd4* PhraseWindow() const { return fW; }
    // The item commands (new items, delete, batch text, clipboard of items).
    class TManagerItemCommands* ItemCommands() const { return fItemCommands; }
    // The editors' commands (highlighting, font size, the macro at the caret, rights).
    class TManagerEditorActions* EditorActions() const { return fEditorActions; }

    // ---- Frames --------------------------------------------------------------------
    // Loads Item into the frame of its data type and shows that frame.
    void LoadFrameData(TCustomVekData* Item, int LoadType);
    // Saves the shown frame into its item; Detach forgets the item afterwards.
    void SaveFrameData(bool Detach, bool Force);
    void ClearFrameData(TVekDataType DataType);

    // ---- Focus and selection -------------------------------------------------------
    // Applies the focused node of Tree: saves the frame of the item left, moves the row
    // lock, loads the new item and refreshes the actions.
    void ProcessFocusChange(QTreeView* Tree);
    void ResetTreeFlags();
    void ExpandAllNodes();
    void CollapseAllNodes();
    // Selects Item's node with its ancestors expanded and applies the focus change.
    void SelectItem(TCustomVekData* Item);
    // The same for an item the program made without the user (an imported folder): at
    // once when the manager's tree is up, else when the manager next shows its tree
    // (also when the window is not made yet). The last item asked for wins.
    static void SelectWhenShown(TCustomVekData* Item);
    // Selects Item's node and expands it (an imported folder shows what came in).
    void SelectExpanded(TCustomVekData* Item);
    void SetViewMode(TTreeViewMode Mode);
    TTreeViewMode ViewMode() const { return fViewMode; }
    // The visible tree (the list in list mode).
    QTreeView* VisibleTree() const;
    QList<TCustomVekData*> SelectedItems() const;

    // The tree's context menu for the focused item at GlobalPos: the automatic lists'
    // own menu for a list and its items, else the menu of the tree.
    void ShowTreePopup(const QPoint& GlobalPos);
    // Tests see the menu instead of its opening.
    std::function<void(QMenu* Menu)> TestPopupShown;

    // The action named Name (nullptr when there is none).
    QAction* Action(const QString& Name) const;
    // Runs Command when the action Name is triggered, for as long as Context lives; an
    // exception from it is written to the log with ErrorCode ("ErrorCode: #N") instead
    // of leaving the event loop. Nothing when there is no such action.
    void BindAction(const char* Name, QObject* Context, std::function<void()> Command, int ErrorCode);
    // The states last applied, for the rules' inputs.
    TActionContext ActionContext() const;
    // The status line without the leading blanks.
    QString StatusLine() const;

    // The import and export commands by action name on the focused item, installed by
    // the exchange subsystem (which builds on this window and not the other way round).
    static std::function<bool(const QString& ActionName, TCustomVekData* Focused)>& ExchangeCommand();
    // The manager window of this process, nullptr while there is none.
    static TManagerWindow* Instance();

    // ---- Frame events ---------------------------------------------------------------
    // A frame's text field got or lost the focus.
    void FrameCtrlEnter(QObject* Sender);
    void FrameCtrlExit(QObject* Sender);
    // Word wrap and special characters of the phrase editor from doWrap and doShowChars.
    void ApplyEditorViewOptions();
    // The action shortcuts are switched off while the hotkey field takes keys.
    void EnableActionHotkeys(bool Enable);
    // Makes autotexts for items whose right delimiter became "Refine" (installed by
    // the batch text commands; without it the question is not asked).
    std::function<void(const QList<TVekData*>&)> GenerateAutotexts;

    QAction* HideAct = nullptr;
    QAction* ExitAct = nullptr;

    // State of the tree handlers.
    TCustomVekData* LastSelected = nullptr;
    int LastSelCount = 0;
    TVekDataType LastVisibleData() const;
    bool FC = false, KD = false;
    int MU = 0;
    // Settings of the editors' view.
    bool doWrap = false, doShowChars = false, doGutter = false, doCSV = false;
    // The program opens phr:// links (read back from the desktop's files).
    bool LinkHandlerRegistered = false;

    // The phrase tree holds a node per shown item only while the window may show it:
    // it is built when the window shows and let go once the window has been hidden
    // for TreeReleaseMs (the program mostly runs with the window closed).
    static constexpr int TreeReleaseMs = 120000;
    void ReleaseTree();
    bool TreeHeld() const;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // Saves the shown frame and every change (OK's commit step); False when they could
    // not be saved.
    bool AcceptAll();
    // The phrase-file commands bound to this window's selection and frames; nullptr
    // when the program installed none.
    TFileCommands* FileCommands();
    QList<TCustomVekData*> MovableSelection();
    struct TSelectionScope SelectionScope() const;
    void InstallFrameEvents();
    void SelectMoved(const QList<TCustomVekData*>& Moved);
    friend class TPhraseTreeView;
    QObject* Reach(const QStringList& Path) const;
    void TellShown();
    // The tree shows the attached window's phrase data (built when it does not yet).
    void HoldTree();
    void BuildActions();
    void BindCommands();
    void BuildPopups();
    void ApplyActionStates(const TActionStates& States);
    void UpdateControls();
    void UpdateStatusBar();
    void ItemDeleting(TCustomVekData* Item);
    void AfterModelReset();
    void KeepSelectionOnOneLevel();
    // Tree key rules; True when the key was used.
    bool TreeKey(QTreeView* Tree, QKeyEvent* Event);
    void Rename(TCustomVekData* Item, const QString& Text);
    void AfterRename(TCustomVekData* Item, const QString& Text);
    void MoveUp();
    void MoveDown();
    void Duplicate();
    // Field: 0 description, 1 autotext, 2 text; Mode: 0 alphabetical, 1 by length.
    void Sort(bool Descending, int Field = 0, int Mode = 0);
    void AddSortEntries();
    // The shown frame marks a selection whose items differ in their confirmation.
    void UpdateSelectionMarker();
    void ToggleActive();
    void ToggleShowInPopup();
    void SelectAllNodes();
    void Reload();

    TvekMWnd4* fW = nullptr;
    class TManagerItemCommands* fItemCommands = nullptr;
    class TManagerEditorActions* fEditorActions = nullptr;
    TPhraseTreeModel* fModel = nullptr;
    QTimer* fTreeRelease = nullptr;
    TPhraseTreeView* fTree = nullptr;
    TPhraseTreeView* fList = nullptr;
    class TPhraseListModel* fListModel = nullptr;
    QSplitter* fSplitter = nullptr;
    TEditorFrames* fFrames = nullptr;
    QToolBar* fToolBar = nullptr;
    QLabel* fStatus = nullptr;
    QMenu* fFileMenu = nullptr;
    QMenu* fSortMenu = nullptr;
    // The sort menu's entries besides the two sort actions (by length, by autotext, by text).
    QList<QAction*> fSortEntries;
    QMenu* fImportMenu = nullptr;
    QMenu* fTreePopup = nullptr;
    QMenu* fSWPopup = nullptr; // the tree menu of a Snipwright library's items
    QMenu* fExFilePopup = nullptr;
    QAction* fExDeactivate = nullptr;
    QAction* fExClear = nullptr;
    QList<QMenu*> fMenus;
    QList<QAction*> fMacroTools;
    QHash<QString, QAction*> fActions;
    QHash<QAction*, QKeySequence> fSavedShortcuts;
    TTreeViewMode fViewMode = tvmNormal;
    double fSplitPercent = 30;
    bool fEditing = false;
    bool fMaximizeOnShow = false;
    bool fPlaced = false;
    bool fLastShown = false;
    QString fDocumentsFolder;
    QString fShellStatus; // what the shell reports (loading, saving, ready)
};
