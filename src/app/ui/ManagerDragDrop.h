#pragma once
// Drag and drop in the manager's phrase tree. Items dragged inside the tree move (or
// with Ctrl, or out of a folder that may not change, are copied) by the rules of
// DragRules; text, HTML, rich text and pictures dropped from other programs become new
// phrases; a folder dragged out of the tree travels as "<folder>.phr", an item archive
// written into the private temporary folder. While the mouse rests on a phrase during a
// drag its frame shows it, and a folder held under the mouse opens.

#include "app/DragRules.h"

#include <QObject>
#include <functional>
#include <QPersistentModelIndex>
#include <QRect>
#include <QTimer>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QPainter;
class QTreeView;
class TManagerWindow;

// The private format of a drag out of the phrase tree: the process and tree it left.
extern const QString MimeTreeItems;

class TTreeDragDrop : public QObject {
    Q_OBJECT
public:
    TTreeDragDrop(TManagerWindow* Window, QTreeView* Tree);

    // The view's drag and drop events.
    void StartDrag();
    void DragEnter(QDragEnterEvent* Event);
    void DragMove(QDragMoveEvent* Event);
    void DragLeave();
    void Drop(QDropEvent* Event);
    // Draws the drop mark on the viewport.
    void PaintIndicator(QPainter& Painter) const;

    // The position a point at height Y takes in a row: the upper and lower quarter are
    // above and below, the middle is on the node.
    static TDropPosition PositionIn(const QRect& Row, int Y);
    // The data a drag of Items out of the tree carries: the tree mark, and for a
    // single folder its archive as a file in the private temporary folder.
    QMimeData* DragData(const QList<TCustomVekData*>& Items);
    // Writes a folder as the folder export writes it (its file's password, its import
    // options, only what the user may export); throws with the reason when it cannot.
    // Installed by the exchange subsystem; without it a dragged folder carries no file.
    static std::function<QByteArray(TCustomVekFolder*)>& FolderArchiveWriter();

    // Delays of the hover timers, in milliseconds.
    static constexpr int HoverMs = 1000;
    static constexpr int ExpandMs = 2000;

private:
    // Where the mouse is during a drag: the verdict of the rules for it.
    TDragVerdict Verdict(const QMimeData* Data, const QPoint& Pos, Qt::KeyboardModifiers Modifiers);
    bool FromThisTree(const QMimeData* Data) const;
    QList<TCustomVekData*> DraggedItems() const;
    void DropItemsOfTree(const TDropPlace& Place, bool Copy);
    void DropData(const QMimeData& Data, const TDropPlace& Place);
    void Hovered();
    void ClearIndicator();

    TManagerWindow* fWindow;
    QTreeView* fTree;
    QTimer fHoverTimer;
    QTimer fExpandTimer;
    QPersistentModelIndex fHitNode;
    TDropPosition fPosition = TDropPosition::Nowhere;
    QRect fIndicator;
    bool fDragging = false; // a drag out of this tree is under way
};
