#pragma once
// The program's own popup menu: TExPopupMenu and its entries TExMenuItem.
//
// One component serves the phrase popup at the text caret, the tray menu, folder
// popups and the phrase choice of the macro language. An entry with children is a
// submenu; the entry that owns children also owns the state of the level that shows
// them (page, selection, quick search) while that level is shown.
//
// Everything here is headless (QtCore): layout, keys, quick search and execution run
// without any widget, against the text metrics of IExMenuMetrics. A level's window
// is an IExMenuView made by the installed view factory (src/input/ui installs the
// widget; without a factory a level is laid out and operated without a window).

#include "core/RunSwitches.h"
#include "input/ExShortcuts.h"
#include "platform/Desktop.h"

#include <QImage>
#include <algorithm>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TExMenuItem;
class TExPopupMenu;
class QMimeData;

// Colours: 0x00RRGGBB, or a desktop colour (0xFF000000 + its number) that the view
// resolves from the desktop's palette.
using TColor = std::uint32_t;
constexpr TColor clSystemColor = 0xFF000000u;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000u) == clSystemColor; }

// A font as the menu keeps it; the view turns it into a desktop font.
struct TExFont {
    QString Name = QStringLiteral("Tahoma");
    int Size = 8; // points
    bool Bold = false, Italic = false, Underline = false;
    TColor Color = clBlack;
    bool operator==(const TExFont&) const = default;
};

// Key modifier state of the key handlers (not a hotkey word).
using TExShiftState = std::uint8_t;
constexpr TExShiftState essShift = 1;
constexpr TExShiftState essAlt = 2;
constexpr TExShiftState essCtrl = 4;

enum TPopupShowMode : std::uint8_t { psmPlain = 0, psmAutotext = 1, psmHotkey = 2 };
enum THideReason : std::int8_t { hrNone = -1, hrDeactivate = 0, hrItemClicked = 1, hrClosed = 2, hrReshow = 3 };
enum TRectSide : std::uint8_t { rsTop, rsBottom };
enum TScrollMode : std::uint8_t { smNone, smUp, smDown };
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
// What a drag of an entry out of the menu became: nothing, a drag inside the menu, or
// a drag of the entry's data that the desktop carries to another program.
enum TExPopupDragType : std::uint8_t { pdtNone, pdtFolder, pdtItem };

constexpr int ExTextOffset = 8;   // left padding before the text
constexpr int ExCheckTextOffset = 18; // the same on a level with check boxes (14-px glyphs)
constexpr int ExScrollBtnRoom = 20; // both scroll buttons
constexpr int ExSeparatorHeight = 8;
constexpr int ExQuickSearchDelay = 100;
constexpr int ExToolTitleHeight = 20; // a toolbar's title strip: caption, title menu, close
constexpr int ExToolMinWidth = 100;

// Text metrics of the menu's rows. The default one is fixed-width (7 px a character,
// 13 px a line) so that layouts are the same on every machine; the view installs the
// desktop's font metrics.
class IExMenuMetrics {
public:
    virtual ~IExMenuMetrics() = default;
    virtual int TextWidth(const TExFont& font, const QString& text) const = 0;
    virtual int TextHeight(const TExFont& font) const = 0;
    // Height of Text wrapped at words into lines of at most Width pixels.
    virtual int WrappedTextHeight(const TExFont& font, const QString& text, int width) const
    {
        const int w = std::max(1, width);
        const int lines = std::max(1, (TextWidth(font, text) + w - 1) / w);
        return lines * TextHeight(font);
    }
    // The desktop's menu font (popups without CustomFont take it when they show).
    virtual TExFont SystemMenuFont() const { return TExFont{}; }
};
const IExMenuMetrics& FixedMenuMetrics();

// The window of one shown level, as the menu sees it.
class IExMenuView {
public:
    virtual ~IExMenuView() = default;
    // The page, size or position changed: take the level's geometry and rows again.
    virtual void Relayout() = 0;
    // Rows changed (selection, captions, search marks): paint again.
    virtual void Repaint() = 0;
    // Item hint beside the level (Text empty: remove it).
    virtual void ShowHint(const QString& Text, const QPoint& TopLeft, int MaxWidth) = 0;
    // Carries Data (owned from here on) out of the program by a drag from this window
    // until it is dropped or cancelled; false when the desktop offers no drag.
    virtual bool StartDrag(class QMimeData* Data);
};
using TExMenuViewFactory = std::function<std::unique_ptr<IExMenuView>(TExMenuItem& Level)>;
// Installs the maker of level windows (nullptr: levels have no window).
void SetExMenuViewFactory(TExMenuViewFactory Factory);
// Installs the metrics every new popup takes (nullptr: the fixed metrics).
void SetDefaultMenuMetrics(const IExMenuMetrics* Metrics);

using TExNotifyEvent = std::function<void(TExMenuItem* Sender)>;
using TExPopupEvent = std::function<void(TExPopupMenu* Sender, TExMenuItem* Item)>;
using TExPopupHintEvent = std::function<void(TExMenuItem* Item, QString& Text)>;
using TExPopupDescEvent = std::function<void(TExMenuItem* Item, int Column, QString& Text)>;
using TExPopupMouseEvent = std::function<void(TExMenuItem* Sender, TMouseButton Button, TExShiftState Shift,
                                              int X, int Y, bool& Handled)>;
using TExPopupDragEvent =
    std::function<void(TExPopupMenu* Sender, TExMenuItem* Item, int X, int Y, TExPopupDragType& DragType)>;
// Data from elsewhere dropped on a list: DropItem is the popup's selected entry (the one
// the drag went to), At the screen point; the handler sets the effect (none by default).
using TExPopupDropEvent = std::function<void(TExPopupMenu* Sender, TExMenuItem* DropItem, const QMimeData* Data,
                                             TExShiftState Shift, QPoint At, Qt::DropAction& Effect)>;

// ---- Layout rules as pure functions (ExPopupLayout.cpp) ------------------------------------
struct TExHeightInput {
    QRect Monitor;           // whole monitor of the popup's window
    bool UseRect = false;    // the no-overlap rectangle is in use
    QRect Rect = {};         // the no-overlap rectangle
    bool IsSubmenu = false;
    TRectSide ParentSide = rsBottom;
    int PositionMode = 0;
    int MaxHeight = 0;
};
// The height a level may fill and the side of the no-overlap rectangle it takes.
int ExAvailableHeight(const TExHeightInput& In, TRectSide& Side);

// ---- State of a shown level (its window and what it shows) ------------------------
struct TExLevelWindow {
    std::unique_ptr<IExMenuView> View;
    // Timers and posted messages check Alive: a handler may hide the popup (and free
    // this window) while one of them runs, so the timers go with deleteLater.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    QObject* Sink = nullptr; // parent of the timers (a child of the popup)
    QTimer* Timer = nullptr;    // submenu delay: settles a selection
    QTimer* HintTimer = nullptr;
    QTimer* qsTimer = nullptr;
    std::vector<TExMenuItem*> Rows;       // the main list: the current page
    std::vector<TExMenuItem*> StaticRows; // the static list
    int SelRow = -1, StaticSelRow = -1;   // selected row of each list
    int Left = 0, Top = 0, ClientWidth = 0, ClientHeight = 0;
    int StaticHeight = 0, InfoHeight = 0;
    bool UpVisible = false, UpEnabled = false, DownVisible = false, DownEnabled = false;
    bool StaticVisible = true;
    bool QsFrame = false;
    int SearchLineHeight = 0; // the line that shows the search text, inside the frame
    bool InfoVisible = false;
    QString InfoText;
    TRectSide UseRectSide = rsBottom;
    QRect Monitor;
    QString HintText;
    int TitleHeight = 0; // the title strip of a toolbar's top level
};

// The columns an entry has (caption, shortcut, hint...) and the colours they take.
constexpr int kExMenuColumns = 5;
constexpr bool ValidExMenuColumn(int Index) { return Index >= 0 && Index < kExMenuColumns; }

class TExMenuItem {
public:
    TExMenuItem();
    ~TExMenuItem();
    TExMenuItem(const TExMenuItem&) = delete;
    TExMenuItem& operator=(const TExMenuItem&) = delete;

    static TExMenuItem* NewExMenuItem(int Index, const QString& Caption, bool Checkable = false,
                                      bool Checked = false, bool Enabled = true, TColor Color = clMenu,
                                      TExNotifyEvent OnClick = {}, void* Data = nullptr,
                                      TExPopupMouseEvent OnMouse = {}, TExPopupHintEvent OnItemHint = {},
                                      TExPopupDescEvent OnItemDesc = {});

    // ---- Tree ------------------------------------------------------------------------
    TExPopupMenu* ParentPopup() const { return fParentPopup; }
    TExMenuItem* ParentMenu() const { return fParentMenu; }
    TExMenuItem* FirstChild() const { return fFirstChildMenu; }
    TExMenuItem* LastChild() const { return fLastChildMenu; }
    TExMenuItem* NextMenu() const { return fNextMenu; }
    TExMenuItem* PrevMenu() const { return fPrevMenu; }
    int ChildCount() const { return fChildCount; }
    int Level() const { return fLevel; }
    bool IsStatic() const { return fIsStatic; }
    TExMenuItem* RealMenu() const { return fRealMenu; }
    TExMenuItem* Child(int Index) const;

    void Add(TExMenuItem* NewMenu);
    void InsertAfter(TExMenuItem* APrevMenu, TExMenuItem* NewMenu);
    // Frees a direct child; every reference this level and the popup hold to it is
    // cleared or moved first. Anything else is ignored.
    void Delete(TExMenuItem* Item);
    void Clear();
    void StaticAdd(TExMenuItem* NewMenu);
    void StaticInsert(int AIndex, TExMenuItem* NewMenu);
    void StaticInsert(TExMenuItem* APrevMenu, TExMenuItem* NewMenu);
    void StaticDelete(int AIndex);
    void StaticDelete(TExMenuItem* Item);
    void StaticClear();
    TExMenuItem* GetStaticItem(int Index) const;
    void Assign(const TExMenuItem* AMenu);

    // ---- Counts and listing ------------------------------------------------------------
    int Count() const { return StaticCount() + fChildCount; }
    int VisibleCount() const;
    int StaticCount() const { return int(fStaticItems.size()); }
    int CurrentPosition() const;
    bool IsListable() const;
    TExMenuItem* NextListable() const;
    TExMenuItem* PrevListable() const;
    TExMenuItem* FirstVisibleItem() const;
    TExMenuItem* LastVisibleItem() const;
    bool HasVisibleEntry() const; // a visible child that is no separator

    // ---- Captions and colours ------------------------------------------------------------
    QString GetCaption(int Index) const;
    QString GetFullCaption(int Index) const;
    int GetCaptionLength(int Index) const;
    void SetCaption(int Index, const QString& Value);
    QString MenuText() const;
    TColor GetTextColor(int Index) const;
    TColor GetHighlightTextColor(int Index) const;
    void SetTextColor(int Index, TColor Value);
    void SetOwnTextColor(bool Value);

    // ---- Properties ------------------------------------------------------------------------
    bool Checkable() const { return fCheckable; }
    void SetCheckable(bool Value);
    bool Checked() const { return fChecked; }
    void SetChecked(bool Value);
    int GroupIndex() const { return fRadioGroup; }
    void SetGroupIndex(int Value);
    bool MenuEnabled() const { return fMEnabled; }
    void SetMenuEnabled(bool Value);
    bool ItemVisible() const { return fItemVisible; }
    void SetItemVisible(bool Value);
    TColor MenuColor() const { return fMColor; }
    int ImageType() const { return fImageType; }
    int ImageIndexNormal() const { return fImageIndexNormal; }
    int ImageIndexSelected() const { return fImageIndexSelected; }
    bool Transparent() const { return fTransparent; }
    const TExFont& Font() const { return fFont; }
    const TExFont& SelectionFont() const { return fSelFont; }
    bool Direction() const { return fDirection; }
    bool MenuVisible() const { return fMVisible; }
    void SetMenuVisible(bool Value);
    bool StaticVisible() const { return fStaticVisible; }

    QString Hint;
    // The entry's name (as the object names of widgets): what tests and tools find it by.
    QString Name;
    int Tag = 0;
    void* Data = nullptr;
    TExNotifyEvent OnClick;
    TExPopupMouseEvent OnMouse;
    TExPopupHintEvent OnItemHint;
    TExPopupDescEvent OnItemDesc;

    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    int UpdateCount = 0;

    // Sorts the children: AType 1 by caption, 2 by caption length, else unchanged;
    // Column -1 is the popup's CapIndex; Direction 0 ascending, 1 descending.
    void Sort(int AType, int Column, int Direction, bool Recurse);
    // Shows each separator only right after a visible entry (never first, last or
    // twice), and keeps one separator between the entries and the static items.
    void TidySeparators();

    static bool IsSeparatorItem(const TExMenuItem* Item);

    // ---- Shown level: layout (ExMenuLevel.cpp) -----------------------------------------------
    TExLevelWindow* Window() const { return fWin.get(); }
    bool CreateControls();
    void DestroyControls();
    void FillForward();
    void FillBackward();
    void PlaceWindow();
    int ItemHeight(const TExMenuItem* Item) const;
    int ColumnWidth(const TExMenuItem* Item, int Column) const;
    int MenuWidth();
    int RowTop(bool Static, int Row) const;
    void OpenChildMenu(int Row, bool SelectFirst);
    void CloseChildMenu();
    bool ScrollStep(bool Down);
    TExMenuItem* ChildVisible() const { return childVisible; }
    TExMenuItem* CurScrollPos() const { return curScrollPos; }
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    std::array<int, 5> TabWidths{};
    std::array<int, 5> TabLengths{};
    int CapMax = 0;
    int TEXTOFFSET = ExTextOffset;
    int mLeft = 0, mTop = 0;

    // ---- Shown level: keys, selection, search, execution (ExMenuKeys.cpp) -----------------------
    bool DoChar(QChar AChar);
    // A key as the level's list receives it (Shift: essShift/essAlt/essCtrl).
    void KeyDown(std::uint16_t& Key, TExShiftState Shift);
    void Select(TExMenuItem* Item, bool OpenFolder, bool PreselectSubItem, bool ForceChange = false);
    bool Select(int Item, bool OpenFolder, bool PreselectSubItem);
    bool SelectVisible(int Item, bool OpenFolder, bool PreselectSubItem);
    void SelectRow(bool Static, int Row, bool Delayed, bool Preselect, bool ByKey);
    void SelectNext(bool Rotate, bool Static);
    void SelectPrev(bool Rotate, bool Static);
    void ScrollUpPart();
    void ScrollDownPart();
    void ScrollPageUp();
    void ScrollPageDown();
    void ScrollToTop();
    void ScrollToBottom();
    void ShowSubitemsFromCurrent();
    void BackToPreviousMenu();
    void ExecuteSelected();
    TExMenuItem* SelectedItem() const;
    bool SelectedInStatic() const { return lastSelStatic; }
    void UpdateQuickSearchEnabled();
    bool QuickSearchActive() const;
    QString QuickEditMatchText;
    QString lastQsDrawString;
    bool ApplyQuickSearch(const QString& T);
    void ClearQuickSearch();
    void QuickSearchTick();
    // Runs a refresh of the search that is still waiting for its delay now, so that
    // the entry the search selects is the selected one.
    void SettleQuickSearch();
    // Mouse on a row of the level's window (the view calls these).
    void MouseMoveRow(bool Static, int Row);
    void MouseUpRow(bool Static, int Row, TMouseButton Button, TExShiftState Shift, QPoint ScreenPos);
    // Dragging an entry out (the view calls these; Pos in the window's coordinates).
    // A left press on a row records it as the entry a drag would take.
    void MouseDownRow(bool Static, int Row, QPoint Pos);
    // A move: true when it belongs to a drag (the view then selects no row).
    bool MouseDragMove(QPoint Pos, bool LeftDown);
    // The left button went up: true when it ended a drag (nothing is executed then);
    // Outside tells that the mouse is outside the level's window.
    bool MouseUpDrag(QPoint ScreenPos, bool Outside);
    // A drag inside the menu is on (the view shows the drag cursor).
    bool IsDragging() const { return isDragging; }
    // Settling of a selection (the submenu timer's tick).
    void SettleSelection();
    void HintTick();
    void RemoveHint();

private:
    friend class TExPopupMenu;
    void LinkIn(TExMenuItem* NewMenu);
    void SetPopupDeep(TExPopupMenu* Popup);
    void RadioRule();
    void UpdateItem(TExMenuItem* Item, bool RedrawMenu);
    void ForgetChild(TExMenuItem* Item);
    void HideTrailingSeparators();
    TExHeightInput HeightInput() const;
    void RefreshView();
    QString StaticHotkeyCaption() const;
    bool MatchesSearch(TExMenuItem* Item, const QString& t) const;
    TExMenuItem* FindFirstMatch(const QString& t) const;
    bool FilterChildren(const QString& T, TExMenuItem* Target);
    void SettleAfterKey(std::uint16_t Key, TExShiftState Shift);
    bool HandleKey(std::uint16_t Key, TExShiftState Shift);
    void PostKey(std::uint16_t Key, TExShiftState Shift);
    int RowOf(const TExMenuItem* Item) const;
    void ShowLevel();
    void HideLevel();

    TExPopupMenu* fParentPopup = nullptr;
    TExMenuItem* fParentMenu = nullptr;
    TExMenuItem* fFirstChildMenu = nullptr;
    TExMenuItem* fLastChildMenu = nullptr;
    TExMenuItem* fNextMenu = nullptr;
    TExMenuItem* fPrevMenu = nullptr;
    int fChildCount = 0;
    int fLevel = 0;
    std::vector<TExMenuItem*> fStaticItems;
    bool fIsStatic = false;
    TExMenuItem* fRealMenu = nullptr;

    std::array<QString, 5> fCaptions;
    std::array<TColor, 5> fTextColors{clMenuText, clMenuText, clMenuText, clMenuText, clMenuText};
    std::array<TColor, 5> fHighlightTextColors{clHighlightText, clHighlightText, clHighlightText,
                                               clHighlightText, clHighlightText};
    TExFont fFont;
    TExFont fSelFont;
    TColor fMColor = clMenu;
    int fImageType = 1;
    bool fTransparent = true;
    int fImageIndexNormal = -1, fImageIndexSelected = -1;
    bool fCheckable = false, fChecked = false;
    int fRadioGroup = -1;
    bool fMEnabled = true, fItemVisible = true, fMVisible = false;
    bool fDirection = true;
    bool fOwnTextColor = false;
    bool fStaticVisible = true;

    // Level state (meaningful while the level is shown).
    std::unique_ptr<TExLevelWindow> fWin;
    TExMenuItem* curScrollPos = nullptr;
    TExMenuItem* curScrollPosB = nullptr;
    TExMenuItem* childVisible = nullptr;
    TExMenuItem* lastSelItem = nullptr;
    TExMenuItem* DragItem = nullptr;
    bool isDragBtnClicked = false;
    bool isDragging = false;
    QPoint DragStartPos;
    TExPopupDragType DragType = pdtNone;
    bool lastSelStatic = false;
    bool lastSelKey = false;
    bool lastPreselect = false;
    bool SkipChar = false;
    bool isClosing = false;
    TScrollMode isScrolling = smNone;
    // Set while the page only moves: every child was measured already, so the width
    // stays (measuring thousands of rows per scroll step would make scrolling crawl).
    bool fKeepWidth = false;
    bool fQuickSearchEnabled = false;
    int QuickSearchInitCount = -1;
    TExMenuItem* QuickSearchLastChild = nullptr;
};

class TExPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TExPopupMenu(QObject* Owner = nullptr);
    ~TExPopupMenu() override;

    TExMenuItem* Items() const { return fItems.get(); }

    // ---- Settings ---------------------------------------------------------------------------
    bool HideOnSelect = true;
    bool HideOnDeactivate = true;
    int HintLength = 0;
    int HintDelay = 200;
    int SubPopupDelay = 200;
    bool HideSelectionRect = false;
    bool ShowItemHints() const { return fShowItemHints && HintLength > 0 && HintsShown(); }
    void SetShowItemHints(bool Value) { fShowItemHints = Value; }
    bool UseNoOverlapRect() const { return fUseNoOverlapRect && PopupPositionMode != 4; }
    void SetUseNoOverlapRect(bool Value) { fUseNoOverlapRect = Value; }
    QRect NoOverlapRect() const { return fNoOverlapRect; }
    void SetNoOverlapRect(const QRect& R);
    int MaxHeight = 0;
    int MaxItems = 0;
    int MaxCaptionLength = 96;
    int CapIndex() const { return fCapIndex; }
    void SetCapIndex(int Value);
    TColor BackgroundColor(int Index) const;
    void SetBackgroundColor(int Index, TColor Value);
    TColor HighlightColor(int Index) const;
    void SetHighlightColor(int Index, TColor Value);
    TColor TextColor(int Index) const;
    void SetTextColor(int Index, TColor Value);
    TColor HighlightTextColor(int Index) const;
    void SetHighlightTextColor(int Index, TColor Value);
    const TExFont& TextFont() const { return fTextFont; }
    void SetTextFont(const TExFont& Font);
    bool CustomFont = false;
    QList<QImage> ImageList;
    std::uint16_t ExecuteKey = 13;
    QString ExecuteKeyText;
    bool ShowInfo = true;
    QString InfoMessage;
    TColor InfoBackground = 0xFFFF00;
    TColor InfoTextColor = 0x808080;
    bool ShowAddStr = true;
    int PopupPositionMode = 0;
    int PopupFixedX = 0, PopupFixedY = 0;
    QPoint PopupPosition;
    int StaticHotkeyPosition = -1;
    int QuickSearchCount() const { return fQuickSearchCount; }
    void SetQuickSearchCount(int Value);
    bool QuickSearchMustStart = true;
    bool QuickSearchCase = false;
    bool QuickSearchRecursive = false;
    bool QuickSearchMenuText = false;
    bool QuickSeachExtended = false;
    bool QuickSearchExtMustStart = false;
    // The text metrics of this popup's rows (not owned).
    const IExMenuMetrics* Metrics = nullptr;

    // ---- State ----------------------------------------------------------------------------------
    TExMenuItem* CurrentMenu() const { return fCurrentMenu; }
    void SetCurrentMenu(TExMenuItem* Item);
    TExMenuItem* SelectedItem() const { return fSelectedItem; }
    void SetSelectedItem(TExMenuItem* Item);
    bool PopupVisible() const { return fPopupVisible; }
    TPopupShowMode PopupShowMode() const { return fShowMode; }
    bool QuickSearchActive() const;
    TExMenuItem* ClickedItem() const { return fClickedItem; }
    bool IsModal() const { return fIsModal; }
    // Visible popups of the process (toolbars aside).
    static int OpenPopupCount();
    // Whether a screen point lies on one of the shown levels (a click there is no
    // click outside the popup).
    bool ContainsPoint(QPoint ScreenPos) const;

    // ---- Floating toolbar (ExToolbar.cpp) ------------------------------------------------
    // The top level stays on the desktop as a small window with a title strip (caption,
    // title menu, close button) that never takes the focus; the user moves it by its
    // title and resizes it by its lower right corner.
    bool ToolbarMode() const { return fToolbarMode; }
    void SetToolbarMode(bool Value);
    QString ToolCaption() const { return fToolCaption; }
    void SetToolCaption(const QString& Value);
    QString ToolbarHint() const { return fToolbarHint; }
    void SetToolbarHint(const QString& Value);
    bool CanResize = false;
    // Hint texts while the user resizes (formats with the rows or the characters).
    QString ResizeHintH, ResizeHintHmax, ResizeHintV, ResizeHintVmax;
    // Folded to its title strip.
    bool Collapsed() const { return fCollapsed; }
    void SetCollapsed(bool Value);
    // The title menu: commands 47 to 56 (47 to 49 are separators); other numbers are
    // refused (the setters answer False, the getters give empty values).
    static constexpr int ToolCmdFirst = 47, ToolCmdLast = 56;
    QString ToolTitleMenuText(int Cmd) const;
    bool SetToolTitleMenuText(int Cmd, const QString& Value);
    bool ToolTitleMenuEnabled(int Cmd) const;
    bool ToolTitleMenuChecked(int Cmd) const;
    bool SetToolTitleMenuChecked(int Cmd, bool Value);
    bool ToolTitleMenuVisible(int Cmd) const;
    bool SetToolTitleMenuVisible(int Cmd, bool Value);
    // The title menu's commands in their order, separators included.
    QList<int> ToolTitleMenuCommands() const;
    // Runs a title-menu command.
    void ToolTitleCommand(int Cmd);
    // The window reports the end of a move by the user, the end of a resize (the new
    // client size of the top level) and the close button.
    void ToolbarMoved(QPoint TopLeft);
    void ToolbarResized(QSize ClientSize);
    void CloseToolbarWindow();
    // The resize hint for a proposed client size (empty: none).
    QString ToolbarResizeHint(QSize ClientSize, bool Horizontal) const;
    // What the toolbar's window reads for a client size: the rows and characters it holds.
    void ToolbarLimitsFor(QSize ClientSize, int& Items, int& CaptionLength) const;

    // ---- Moving and resizing the top level by the mouse (ExToolbar.cpp) ----------------------
    // A popup that is no toolbar may be resized at its edges (CanResize) and moved by a
    // separator row (CanMove); its window reports the end of either.
    bool CanMove = false;
    enum TResizeEdge : std::uint8_t { reLeft = 1, reTop = 2, reRight = 4, reBottom = 8 };
    // The edges a point of the top level grabs (client coordinates; Client its client
    // size): 4 px bands at each side, a little wider at the right and the bottom. Feedback
    // gives the bands of the mouse cursor's shape, else those of a press. 0: none.
    static int ResizeZone(QPoint P, QSize Client, bool Feedback);
    // The user moved the top level to TopLeft: it stays there for this showing and
    // OnPopupMove asks what to make of it.
    void PopupMoved(QPoint TopLeft);
    // The user resized the top level to Bounds by its Edges: the rows and characters that
    // fit become MaxItems and MaxCaptionLength, and the window is laid out again at the
    // edge that did not move (on its monitor's work area).
    void PopupResized(const QRect& Bounds, int Edges);
    // The hint while the user resizes by Edges: the rows or characters the popup holds now.
    QString PopupResizeHint(int Edges) const;
    // The user resized the popup during this showing.
    bool UserResized() const { return fUserResized; }

    // ---- Events ----------------------------------------------------------------------------------
    std::function<void(TExPopupMenu*)> OnBeforePopup, OnPopup;
    TExPopupEvent OnSubMenuPopup, OnMenuChange, OnSelectionChange;
    std::function<void(TExPopupMenu*, THideReason)> OnHide;
    std::function<void(TExPopupMenu*, std::uint16_t& Key, TExShiftState Shift)> OnKeyDown;
    TExPopupMouseEvent OnMouse;
    // A mouse button released over the info line of the top level.
    std::function<void(TExPopupMenu*, TMouseButton Button)> OnInfoMouseUp;
    // Toolbars: moved or resized by the user (or reverted to its default size), about to
    // be closed by the user, and the title menu's commands 52, 53, 55 and 56.
    std::function<void(TExMenuItem* Root)> OnToolbarMove;
    // The user dragged the top level of a popup that is no toolbar to a new place.
    std::function<void(TExPopupMenu*)> OnPopupMove;
    std::function<void(TExMenuItem* Root, bool& CanClose)> OnToolbarCanClose;
    std::function<void(TExPopupMenu*)> OnShowInAppMenuClick, OnHideInAppMenuClick, OnEditAppsMenuClick,
        OnEditMenuClick;
    std::function<void(TExPopupMenu*, TExMenuItem*, QString& AText)> OnQuickSearch;
    // An entry was dragged by the mouse: the handler answers what the drag is (pdtItem:
    // it has started the drag of the entry's data). A drag that ended outside the level's
    // window (screen coordinates).
    TExPopupDragEvent OnDragStart, OnDragEnd;
    // A drag of an entry's data started from the menu is in progress.
    bool OLEDragStarted = false;
    // Data dragged from elsewhere over a list selects entries and opens folders as the
    // mouse does, and a drop asks OnDrop (without it nothing is taken).
    bool DragDropEnabled = false;
    TExPopupDropEvent OnDrop;
    // Whether the lists take drags now (not while an entry of this popup is dragged out).
    bool AcceptsDrops() const { return DragDropEnabled && fPopupVisible && !OLEDragStarted; }
    // Data dropped at At (screen): the effect OnDrop gave, IgnoreAction when nothing took it.
    Qt::DropAction DropData(const QMimeData* Data, TExShiftState Shift, QPoint At);

    // ---- Operations -------------------------------------------------------------------------------
    void Popup(int X, int Y, HWND Handle, TPopupShowMode AutotextMode);
    void Popup(QPoint P, HWND Handle, TPopupShowMode AutotextMode) { Popup(P.x(), P.y(), Handle, AutotextMode); }
    TExMenuItem* PopupModal(int X, int Y, HWND Handle, TPopupShowMode AutotextMode);
    void Hide(THideReason Reason);
    // The window the popup belongs to lost the keyboard to another program's window
    // (the popup's own windows never take it): the popup hides as deactivated, unless
    // HideOnDeactivate is off (a question asked over it).
    void Deactivate() { Hide(hrDeactivate); }
    void HideHint();
    void ResetAllFilters();
    void MoveItems(TExMenuItem* FromMenu, TExMenuItem* ToMenu);
    void BeginUpdate();
    void EndUpdate();
    void AddStaticHotkey(TExShortcut AKey);
    void ClearStaticHotkeys();
    int StaticHotkeyIndex(TExShortcut AKey) const;
    int StaticHotkeyCount() const { return int(fStaticHotkeys.size()); }
    TExShortcut StaticHotkey(int Index) const { return fStaticHotkeys.at(Index); }
    int MaxStaticHotkeyLength() const { return fMaxStaticHotkeyLength; }
    // The monitor rectangle for the popup's window (the desktop rectangle without one).
    QRect PopupMonitor() const;
    // Text of the info panel and the execute-key suffix.
    QString InfoText() const;
    QString ExecuteKeySuffix() const;
    // The display text of the popup's execute key (Enter outside autotext mode).
    QString ExecuteKeyName() const;
    const IExMenuMetrics& TextMetrics() const;
    // Called by an item that is being freed.
    void ItemFreed(TExMenuItem* Item);
    // Called when the recursive quick search made a copy of an entry.
    void CopyMade() { ++fCopies; }

private:
    friend class TExMenuItem;
    std::unique_ptr<TExMenuItem> fItems;
    bool fShowItemHints = false;
    bool fUseNoOverlapRect = false;
    QRect fNoOverlapRect;
    int fCapIndex = 0;
    std::array<TColor, 5> fBackground{clMenu, clMenu, clMenu, clMenu, clMenu};
    std::array<TColor, 5> fHighlight{clMenuHighlight, clMenuHighlight, clMenuHighlight, clMenuHighlight,
                                     clMenuHighlight};
    std::array<TColor, 5> fText{clMenuText, clMenuText, clMenuText, clMenuText, clMenuText};
    std::array<TColor, 5> fHighlightText{clHighlightText, clHighlightText, clHighlightText, clHighlightText,
                                         clHighlightText};
    TExFont fTextFont;
    int fQuickSearchCount = -1;
    TExMenuItem* fCurrentMenu = nullptr;
    TExMenuItem* fSelectedItem = nullptr;
    TExMenuItem* fClickedItem = nullptr;
    bool fPopupVisible = false;
    bool fIsModal = false;
    TPopupShowMode fShowMode = psmPlain;
    HWND fPopupWnd = 0;
    std::vector<TExShortcut> fStaticHotkeys;
    int fMaxStaticHotkeyLength = 0;
    bool fToolbarMode = false;
    bool fCollapsed = false;
    bool fUserResized = false;
    QString fToolCaption, fToolbarHint;
    struct TToolCmd {
        QString Text;
        bool Enabled = true, Checked = false, Visible = true;
    };
    std::array<TToolCmd, ToolCmdLast - ToolCmdFirst + 1> fToolCmds = DefaultToolCommands();
    static std::array<TToolCmd, ToolCmdLast - ToolCmdFirst + 1> DefaultToolCommands();
    void RelayoutRoot();
    static void OpenPopupCountAdjust(int Delta);
    int fCopies = 0; // search copies made since the popup was created (0: nothing to scan)
    void ShowRoot(int X, int Y, HWND Handle, TPopupShowMode Mode);
};

// How many rows of the given heights fit on a page: rows are taken while
// max(Avail, MinHeight + 2) >= Running + row + Info + 20, at most MaxRows (0: any).
int ExRowsThatFit(const std::vector<int>& Heights, int Avail, int MinHeight, int Running, int Info, int MaxRows);

struct TExPlaceInput {
    QRect Monitor;
    QRect Wanted;            // window at its wanted position (mLeft, mTop, size)
    bool UseRect = false;
    QRect Rect = {};
    TRectSide Side = rsBottom;
    bool IsSubmenu = false;
    QRect Parent = {};       // parent window (submenus)
    bool ParentShown = false;
    int ParentRowBottom = 0; // bottom of the parent's row, in desktop coordinates
    bool Direction = true;   // open to the right
};
// The window's place on its monitor; Direction comes back flipped when it had to.
QPoint ExPlaceWindow(const TExPlaceInput& In, bool& Direction);
