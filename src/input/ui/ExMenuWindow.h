#pragma once
// The window of one shown popup-menu level: a frameless top-most window that never
// takes the keyboard focus (the user keeps typing into the application), painted row
// by row from the level's page. Keys reach the menu through its owner (the hotkey
// registry); the mouse reaches it here.

#include "input/ExPopupMenu.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

// Installs the widget windows and the desktop's font metrics for every popup menu
// made afterwards (call once, after the QApplication exists).
void InstallExMenuWidgets();

// The desktop colour or the RGB colour a TColor stands for.
QColor ExColor(TColor c);
QFont ExQFont(const TExFont& f);

class TExMenuWindow : public QWidget {
    Q_OBJECT
public:
    explicit TExMenuWindow(TExMenuItem& Level);
    ~TExMenuWindow() override;

    void Sync();              // geometry and visibility from the level
    // The level's window was freed: the widget hides and goes (it may be inside one
    // of its own event handlers) and never touches the level again.
    void Detach();
    void ShowHint(const QString& Text, const QPoint& TopLeft, int MaxWidth);
    QLabel* HintWindow() const { return fHint; }
    // Row under a point of the window: the list and the row, or -1.
    int RowAt(QPoint p, bool& Static) const;
    // The popup that takes drops over this window; nullptr while drops are off.
    TExPopupMenu* DropPopup() const;
    // A drag at P moves the selection as the mouse does (a folder opens); the row under P.
    int DragOverRow(QPoint P);
    QRect RowRect(bool Static, int Row) const;
    void PaintRow(QPainter& p, TExMenuItem* Item, const QRect& R, bool Selected, bool MainList);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    // Data dragged from another program: entries are selected as under the mouse, the
    // drop goes to the popup.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

public:
    // A toolbar's title strip: the menu button, the close button and the size grip.
    QRect TitleRect() const;
    QRect TitleMenuButtonRect() const;
    QRect CloseButtonRect() const;
    QRect SizeGripRect() const;
    // Runs a title-menu command after the event that chose it (it may free this window).
    void PostTitleCommand(int Cmd);

private:
    TExMenuItem* fLevel;
    QLabel* fHint = nullptr;
    QTimer fScroll;
    bool fScrollDown = false;
    QPoint fLastMouse{-1, -1};
    int ScrollButtonAt(QPoint p) const; // 1 up, 2 down, 0 none
    // Moving or resizing a toolbar by the mouse.
    enum TDrag { dgNone, dgMove, dgSize, dgClose };
    TDrag fDrag = dgNone;
    QPoint fDragStart;   // global mouse position at the press
    QRect fDragBounds;   // the window's bounds at the press
    int fDragEdges = 0;  // the edges a resize drags (TExPopupMenu::TResizeEdge)
    bool IsToolbarTop() const;
    // The top level of a popup that is no toolbar (the user may resize and move it).
    bool IsPopupTop() const;
    // Edges and move zone under a point of a popup's top level, as its settings allow.
    int ResizeEdgesAt(QPoint p, bool Feedback) const;
    bool MoveZoneAt(QPoint p) const;
    // The bounds while a resize by the mouse has moved it by Delta.
    QRect ResizedBounds(QPoint Delta) const;
    void PaintTitle(QPainter& p);
    void ShowTitleMenu(QPoint At);
};
