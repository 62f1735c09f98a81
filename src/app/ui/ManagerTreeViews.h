#pragma once
// The manager window's two views of the phrases: the tree, and the flat list of search
// results. The window's source files share them.

#include "app/PhraseTreeModel.h"
#include "app/ui/ManagerDragDrop.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/TreeIcons.h"
#include "model/VekData.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>
// The flat list of search results; nothing fills it in this version, but the view mode
// switches to it and back.
class TPhraseListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void SetItems(const QList<TCustomVekData*>& Items)
    {
        beginResetModel();
        fItems = Items;
        endResetModel();
    }
    void Forget(TCustomVekData* Item)
    {
        const int row = int(fItems.indexOf(Item));
        if (row < 0)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        fItems.removeAt(row);
        endRemoveRows();
    }
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : int(fItems.size());
    }
    QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override
    {
        if (Parent.isValid() || Column != 0 || Row < 0 || Row >= fItems.size())
            return QModelIndex();
        return createIndex(Row, 0);
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= fItems.size())
            return QVariant();
        TCustomVekData* item = fItems[Index.row()];
        if (Role == Qt::DisplayRole || Role == Qt::AccessibleTextRole)
            return TreeNodeCaption(item, false);
        if (Role == Qt::ToolTipRole)
            return item->GetDataPath(QStringLiteral(" \u00bb "));
        if (Role == TPhraseTreeModel::ItemRole)
            return QVariant::fromValue(static_cast<void*>(item));
        return QVariant();
    }

private:
    QList<TCustomVekData*> fItems;
};

class TPhraseTreeView : public QTreeView {
public:
    TPhraseTreeView(TManagerWindow* Window, const QString& Name) : QTreeView(Window), fWindow(Window)
    {
        setObjectName(Name);
        setHeaderHidden(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setUniformRowHeights(true);
        setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    }

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (state() == QAbstractItemView::EditingState || !fWindow->TreeKey(this, Event))
            QTreeView::keyPressEvent(Event);
    }
    void keyReleaseEvent(QKeyEvent* Event) override
    {
        QTreeView::keyReleaseEvent(Event);
        if (Event->key() == 0 || Event->isAutoRepeat())
            return;
        if (fWindow->KD && fWindow->FC)
            fWindow->ProcessFocusChange(this);
        else
            fWindow->ResetTreeFlags();
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        fWindow->MU = 0;
        QTreeView::mousePressEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        QTreeView::mouseReleaseEvent(Event);
        ++fWindow->MU;
        fWindow->ProcessFocusChange(this);
    }
    void contextMenuEvent(QContextMenuEvent* Event) override
    {
        fWindow->ProcessFocusChange(this);
        fWindow->ShowTreePopup(Event->globalPos());
    }
    void startDrag(Qt::DropActions Actions) override
    {
        if (DragDrop)
            DragDrop->StartDrag();
        else
            QTreeView::startDrag(Actions);
    }
    void dragEnterEvent(QDragEnterEvent* Event) override
    {
        DragDrop ? DragDrop->DragEnter(Event) : QTreeView::dragEnterEvent(Event);
    }
    void dragMoveEvent(QDragMoveEvent* Event) override
    {
        DragDrop ? DragDrop->DragMove(Event) : QTreeView::dragMoveEvent(Event);
    }
    void dragLeaveEvent(QDragLeaveEvent* Event) override
    {
        DragDrop ? DragDrop->DragLeave() : QTreeView::dragLeaveEvent(Event);
    }
    void dropEvent(QDropEvent* Event) override
    {
        DragDrop ? DragDrop->Drop(Event) : QTreeView::dropEvent(Event);
    }
    void paintEvent(QPaintEvent* Event) override
    {
        QTreeView::paintEvent(Event);
        if (DragDrop) {
            QPainter painter(viewport());
            DragDrop->PaintIndicator(painter);
        }
    }

public:
    // Drag and drop of the phrase tree (the list of search results takes none).
    TTreeDragDrop* DragDrop = nullptr;

private:
    TManagerWindow* fWindow;
};
