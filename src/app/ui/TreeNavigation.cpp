#include "app/ui/TreeNavigation.h"

#include "app/PhraseTreeModel.h"

#include <QItemSelectionModel>
#include <QTreeView>

void SelectTreeNode(QTreeView* Tree, const QModelIndex& Node, bool ExpandParents)
{
    QItemSelectionModel* sel = Tree->selectionModel();
    sel->clearSelection();
    if (!Node.isValid())
        return;
    if (ExpandParents)
        for (QModelIndex p = Node.parent(); p.isValid() && !Tree->isExpanded(p); p = p.parent())
            Tree->expand(p);
    sel->setCurrentIndex(Node, QItemSelectionModel::ClearAndSelect);
    Tree->scrollTo(Node, QAbstractItemView::PositionAtCenter);
}

void SelectDataNode(QTreeView* Tree, const TCustomVekData* Item, bool ExpandParents)
{
    QAbstractItemModel* m = Tree->model();
    for (int r = 0; m && r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, 0);
        if (Item && TPhraseTreeModel::ItemAt(i) == Item) {
            SelectTreeNode(Tree, i, ExpandParents);
            return;
        }
    }
}

namespace {
// A page: the client height div the height of one row.
int PageRows(QTreeView* Tree, const QModelIndex& Node)
{
    const int row = Tree->visualRect(Node).height();
    return qMax(1, Tree->viewport()->height() / qMax(1, row > 0 ? row : Tree->fontMetrics().height()));
}

QModelIndex Step(const QModelIndex& Node, int Dir)
{
    return Node.sibling(Node.row() + Dir, 0);
}

bool Selected(QTreeView* Tree, const QModelIndex& I)
{
    return Tree->selectionModel()->isSelected(I);
}

void Set(QTreeView* Tree, const QModelIndex& I, bool On)
{
    Tree->selectionModel()->select(I, On ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QModelIndex PageSibling(QTreeView* Tree, const QModelIndex& Node, int Dir)
{
    QModelIndex result = Tree->currentIndex();
    if (!Node.isValid())
        return result;
    result = Node;
    const int n = PageRows(Tree, Node);
    QModelIndex s = Step(Node, Dir);
    for (int i = 0; i < n && s.isValid(); ++i, s = Step(s, Dir))
        result = s;
    return result;
}

// Part of both directions: Dir 1 grows towards the end, -1 towards the start.
void ExtendSelection(QTreeView* Tree, const QModelIndex& Target, int Dir)
{
    const QModelIndex f = Tree->currentIndex();
    if (!f.isValid())
        return;
    // The far end of the selected run seen from the focus.
    QModelIndex a = f;
    for (QModelIndex s = Step(f, Dir); s.isValid(); s = Step(s, Dir))
        if (Selected(Tree, s)) {
            a = s;
            if (s == Target)
                break;
        }
    // Whether some sibling between the focus and the target is not selected yet.
    bool grow = false;
    for (QModelIndex s = Step(f, Dir); s.isValid(); s = Step(s, Dir)) {
        if (s == Target)
            break;
        if (!Selected(Tree, s)) {
            grow = true;
            break;
        }
    }
    QModelIndex end;
    for (QModelIndex s = grow ? a : f; s.isValid(); s = Step(s, Dir)) {
        if (s == Target || !Step(s, Dir).isValid()) {
            Set(Tree, s, true);
            end = s;
            break;
        }
        Set(Tree, s, grow);
    }
    if (grow && a != f)
        for (QModelIndex s = f; s.isValid() && s != a; s = Step(s, Dir))
            Set(Tree, s, false);
    if (end.isValid()) {
        Tree->selectionModel()->setCurrentIndex(end, QItemSelectionModel::NoUpdate);
        Tree->scrollTo(end);
    }
}
}

QModelIndex PageDownSibling(QTreeView* Tree, const QModelIndex& Node)
{
    return PageSibling(Tree, Node, 1);
}

QModelIndex PageUpSibling(QTreeView* Tree, const QModelIndex& Node)
{
    return PageSibling(Tree, Node, -1);
}

void ExtendSelectionDown(QTreeView* Tree, const QModelIndex& Target)
{
    ExtendSelection(Tree, Target, 1);
}

void ExtendSelectionUp(QTreeView* Tree, const QModelIndex& Target)
{
    ExtendSelection(Tree, Target, -1);
}

void FocusNextParentSibling(QTreeView* Tree)
{
    const QModelIndex f = Tree->currentIndex();
    if (!f.isValid() || Tree->model()->hasChildren(f))
        return;
    for (QModelIndex s = f; s.isValid(); s = Step(s, 1))
        if (Tree->model()->hasChildren(s)) {
            SelectTreeNode(Tree, s, true);
            return;
        }
}

QModelIndex SiblingHolding(const QModelIndex& Of, QModelIndex Node)
{
    while (Node.isValid() && Node.parent() != Of.parent())
        Node = Node.parent();
    return Node;
}
