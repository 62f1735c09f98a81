#pragma once
// Selecting nodes of the phrase tree (or of any item view whose rows are items):
// one node with its ancestors expanded, an item's node in the flat list, and a run of
// siblings grown or shrunk with Shift and the keys End, Home, PageDown and PageUp.

#include <QModelIndex>

class QTreeView;
class TCustomVekData;

// Clears the selection, then selects Node (with its ancestors expanded when asked),
// focuses it and scrolls it into view, centred. An invalid node selects nothing.
void SelectTreeNode(QTreeView* Tree, const QModelIndex& Node, bool ExpandParents);
// The first top-level row whose item is Item goes to SelectTreeNode; no match selects
// nothing and leaves the selection as it was.
void SelectDataNode(QTreeView* Tree, const TCustomVekData* Item, bool ExpandParents);
// Up to one page of siblings after (before) Node; the focused node for an invalid Node.
QModelIndex PageDownSibling(QTreeView* Tree, const QModelIndex& Node);
QModelIndex PageUpSibling(QTreeView* Tree, const QModelIndex& Node);
// The selection becomes the run of siblings between its anchor and Target (invalid:
// the last, or first, sibling); the far end gets the focus.
void ExtendSelectionDown(QTreeView* Tree, const QModelIndex& Target);
void ExtendSelectionUp(QTreeView* Tree, const QModelIndex& Target);
// Right on a node without children: the focus goes to the nearest following sibling
// that has children. Nothing without a focused node.
void FocusNextParentSibling(QTreeView* Tree);
// The sibling of Of that is Node or holds it; invalid when there is none.
QModelIndex SiblingHolding(const QModelIndex& Of, QModelIndex Node);
