#include "app/PhraseTreeModel.h"

#include "input/ExShortcuts.h"
#include "model/ExtendedFile.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPermissions.h"
#include "model/VekPhrase.h"

#include <algorithm>

QString TreeNodeCaption(const TCustomVekData* Item, bool Focused)
{
    if (!Item)
        return QString();
    if (!Focused)
        if (auto* d = dynamic_cast<const TVekData*>(Item); d && d->Hotkey() != 0)
            return Item->Description() + QStringLiteral(" (") + HotkeyToText(d->Hotkey()) + u')';
    return Item->Description();
}

namespace {
bool WriteListHoldsEveryone(const TVekPermissions* P)
{
    if (!P)
        return false;
    for (const QString* list : {&P->WriteUsers(), &P->WriteGroups(), &P->WriteDomains()})
        if (list->split(u',').contains(QStringLiteral("*")))
            return true;
    return false;
}

bool FileBusyOrLockFailed(const TCustomVekFile* F)
{
    return F && (F->fBusy || F->FailedToLock());
}
}

int TreeNodeImageIndex(TCustomVekData* Item, bool Expanded)
{
    if (!Item)
        return -1;
    if (auto* x = dynamic_cast<TExtendedFile*>(Item))
        return 48 + x->ExType();
    if (auto* f = dynamic_cast<TCustomVekFile*>(Item)) {
        const int base = 8 * f->FileType();
        if (f->fCacheLoaded)
            return base + 1;
        if (f->BlockWrite())
            return base + 7;
        if (FileBusyOrLockFailed(f))
            return base + 4;
        if (f->IsReadOnly())
            return base + 5;
        if (!f->Active())
            return base + 3;
        if (f->AccessWritesEnabled() && !WriteListHoldsEveryone(f->Permissions()))
            return base + 2;
        if (f->PassEnabled())
            return base + 6;
        return base;
    }
    if (auto* folder = dynamic_cast<TCustomVekFolder*>(Item)) {
        const int base = Expanded ? 58 : 52;
        if (folder->AccessWritesEnabled())
            return base + 1;
        if (!folder->CheckCanChange(false, true))
            return base + 4;
        if (FileBusyOrLockFailed(folder->ParentFile()))
            return base + 3;
        if (!folder->Active())
            return base + 2;
        return base;
    }
    if (Item->DataType() == VekDataTypes::Separator)
        return 82;
    if (Item->IsPhraseLike()) {
        const int base = Item->DataType() == VekDataTypes::Variable ? 79 : (Item->IconIndex() < 0 ? 64 : Item->IconIndex());
        if (!Item->CheckCanChange(false, true))
            return base + 2;
        if (FileBusyOrLockFailed(Item->ParentFile()))
            return base + 1;
        return base;
    }
    return -1;
}

// ====================================================================== TPhraseTreeModel

TPhraseTreeModel::TPhraseTreeModel(QObject* Parent) : QAbstractItemModel(Parent) {}

TPhraseTreeModel::~TPhraseTreeModel()
{
    if (fMain && fMain->ParentTree() == this)
        fMain->SetParentTree(nullptr);
    for (TNode* c : fRoot.Children)
        FreeSubtree(c);
}

void TPhraseTreeModel::FreeSubtree(TNode* Node)
{
    for (TNode* c : Node->Children)
        FreeSubtree(c);
    delete Node;
}

void TPhraseTreeModel::SetMainFile(TVekMainFile* Main)
{
    beginResetModel();
    if (fMain && fMain->ParentTree() == this)
        fMain->SetParentTree(nullptr);
    for (TNode* c : fRoot.Children)
        FreeSubtree(c);
    fRoot.Children.clear();
    fNodes.clear();
    fFocused = nullptr;
    fMain = Main;
    if (fMain)
        fMain->SetParentTree(this);
    // The top-level rows have nodes; a folder's children get theirs when reached.
    fRoot.Fetched = false;
    Fetch(&fRoot);
    endResetModel();
}

TCustomVekData* TPhraseTreeModel::FirstShownChild(const TNode* Node) const
{
    const TCustomVekFolder* folder = Node == &fRoot ? fMain : AsFolder(Node->Item);
    TCustomVekData* c = folder ? folder->FirstChild() : nullptr;
    while (c && !c->HasTreeNode())
        c = c->NextData();
    return c;
}

int TPhraseTreeModel::ShownChildCount(const TNode* Node) const
{
    if (Node->Fetched)
        return int(Node->Children.size());
    int n = 0;
    for (TCustomVekData* c = FirstShownChild(Node); c; c = c->NextData())
        n += c->HasTreeNode() ? 1 : 0;
    return n;
}

void TPhraseTreeModel::Fetch(TNode* Node, const TCustomVekData* Skip) const
{
    if (Node->Fetched)
        return;
    Node->Fetched = true;
    // (A node whose children were never reached has none: every change under it either
    // made them first or was left to this.)
    for (TCustomVekData* c = FirstShownChild(Node); c; c = c->NextData()) {
        if (!c->HasTreeNode() || c == Skip || fNodes.contains(c))
            continue;
        auto* node = new TNode{c, Node, {}, int(Node->Children.size())};
        Node->Children.push_back(node);
        fNodes.insert(c, node);
    }
}

bool TPhraseTreeModel::Shows(const TCustomVekData* Item) const
{
    // (Item is only compared: it may have been freed. The library's shown items are
    // walked, as a view would reach them.)
    std::vector<const TCustomVekFolder*> folders{fMain};
    while (!folders.empty()) {
        const TCustomVekFolder* folder = folders.back();
        folders.pop_back();
        for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData()) {
            if (!c->HasTreeNode())
                continue;
            if (c == Item)
                return true;
            if (const TCustomVekFolder* sub = AsFolder(c))
                folders.push_back(sub);
        }
    }
    return false;
}

TPhraseTreeModel::TNode* TPhraseTreeModel::EnsureNode(const TCustomVekData* Item) const
{
    if (!Item || !fMain || Item == fMain)
        return nullptr;
    if (TNode* node = NodeOf(Item))
        return node->Dead ? nullptr : node;
    // Inside a bracket the views see nothing until its end, and no node is made. The
    // window asks of items it kept that may be gone since (a found item, a selection
    // from before a deletion): an item without a node is looked for before it is read.
    if (fUpdateCount > 0 || !Shows(Item))
        return nullptr;
    return EnsureShownNode(Item);
}

TPhraseTreeModel::TNode* TPhraseTreeModel::EnsureShownNode(const TCustomVekData* Item) const
{
    if (TNode* node = NodeOf(Item))
        return node->Dead ? nullptr : node;
    if (!Item->HasTreeNode() || Item->ParentMainFile() != fMain)
        return nullptr;
    TCustomVekFolder* parentItem = Item->ParentData();
    TNode* parent = !parentItem || parentItem == fMain ? const_cast<TNode*>(&fRoot) : EnsureShownNode(parentItem);
    if (!parent || parent->Fetched)
        return nullptr; // (a fetched parent has a node for each shown child: not shown)
    Fetch(parent);
    return NodeOf(Item);
}

TPhraseTreeModel::TNode* TPhraseTreeModel::ParentForChange(TCustomVekData* Parent, const TCustomVekData* Skip)
{
    TNode* parent = ParentNodeFor(Parent);
    if (parent && !parent->Dead && !parent->Fetched && fUpdateCount == 0)
        Fetch(parent, Skip);
    return parent;
}

void TPhraseTreeModel::ForgetNodes(TNode* Node)
{
    if (Node->Item)
        fNodes.remove(Node->Item);
    for (TNode* c : Node->Children)
        ForgetNodes(c);
}

void TPhraseTreeModel::DropSubtree(TNode* Node)
{
    ForgetNodes(Node);
    RemoveNode(Node);
}

void TPhraseTreeModel::RemoveNode(TNode* Node)
{
    if (Batching()) {
        Node->Dead = true;
        Node->Item = nullptr;
        fNeedCompact = true;
        return;
    }
    TNode* parent = Node->Parent;
    const int row = Node->Row;
    beginRemoveRows(IndexOfNode(parent), row, row);
    parent->Children.erase(parent->Children.begin() + row);
    Renumber(parent, row);
    FreeSubtree(Node);
    endRemoveRows();
}

TPhraseTreeModel::TNode* TPhraseTreeModel::NodeOf(const TCustomVekData* Item) const
{
    return Item ? fNodes.value(Item, nullptr) : nullptr;
}

TPhraseTreeModel::TNode* TPhraseTreeModel::ParentNodeFor(TCustomVekData* Parent)
{
    // Children of the main file (and items standing alone) are top-level rows.
    if (!Parent || Parent == fMain)
        return &fRoot;
    return NodeOf(Parent);
}

QModelIndex TPhraseTreeModel::IndexOfNode(const TNode* Node) const
{
    if (!Node || Node == &fRoot)
        return QModelIndex();
    return createIndex(Node->Row, 0, const_cast<TNode*>(Node));
}

QModelIndex TPhraseTreeModel::IndexOf(const TCustomVekData* Item) const
{
    // (The nodes made here are rows no view has seen: their parents' rows were never asked.)
    return IndexOfNode(EnsureNode(Item));
}

TCustomVekData* TPhraseTreeModel::ItemAt(const QModelIndex& Index)
{
    if (!Index.isValid())
        return nullptr;
    if (qobject_cast<const TPhraseTreeModel*>(Index.model()))
        return static_cast<TNode*>(Index.internalPointer())->Item;
    // Other views of items (the search-result list) give the item as data.
    return static_cast<TCustomVekData*>(Index.data(ItemRole).value<void*>());
}

int TPhraseTreeModel::InsertPosition(TNode* Parent, TCustomVekData* Before) const
{
    const TNode* before = NodeOf(Before);
    if (!before || before->Parent != Parent || before->Dead)
        return int(Parent->Children.size());
    return before->Row;
}

void TPhraseTreeModel::Renumber(TNode* Parent, int From)
{
    for (int i = From; i < int(Parent->Children.size()); ++i)
        Parent->Children[i]->Row = i;
}

bool TPhraseTreeModel::Batching()
{
    if (fUpdateCount == 0)
        return false;
    if (!fResetting) {
        fResetting = true;
        beginResetModel();
    }
    return true;
}

void TPhraseTreeModel::BeginUpdate()
{
    ++fUpdateCount;
}

void TPhraseTreeModel::EndUpdate()
{
    if (fUpdateCount == 0 || --fUpdateCount > 0)
        return;
    if (fNeedCompact) {
        fNeedCompact = false;
        Compact(&fRoot);
    }
    if (fResetting) {
        fResetting = false;
        endResetModel();
    }
}

void TPhraseTreeModel::Compact(TNode* Node)
{
    auto& ch = Node->Children;
    const auto dead = std::remove_if(ch.begin(), ch.end(), [this](TNode* c) {
        if (!c->Dead)
            return false;
        FreeSubtree(c);
        return true;
    });
    ch.erase(dead, ch.end());
    Renumber(Node, 0);
    for (TNode* c : ch)
        Compact(c);
}

void TPhraseTreeModel::NodeCreated(TCustomVekData* Item, TCustomVekData* Parent, TCustomVekData* Before)
{
    if (!Item || Item == fMain || NodeOf(Item))
        return;
    // Any change inside a bracket is shown by the reset at its end, whether or not a
    // view reached the place.
    Batching();
    TNode* parent = ParentForChange(Parent);
    // Under a parent whose children no view reached, the node is made when one does.
    if (!parent || parent->Dead || !parent->Fetched)
        return;
    const int row = InsertPosition(parent, Before);
    const bool batch = Batching();
    if (!batch)
        beginInsertRows(IndexOfNode(parent), row, row);
    auto* node = new TNode{Item, parent, {}, row};
    parent->Children.insert(parent->Children.begin() + row, node);
    Renumber(parent, row + 1);
    fNodes.insert(Item, node);
    if (!batch)
        endInsertRows();
}

void TPhraseTreeModel::NodeMoved(TCustomVekData* Item, TCustomVekData* Parent, TCustomVekData* Before)
{
    TNode* node = NodeOf(Item);
    if (node && node->Dead)
        return;
    Batching();
    TNode* target = ParentForChange(Parent, Item);
    if (!target || target->Dead || !target->Fetched) {
        // The item went where no view reaches (inside a bracket, under a folder not
        // reached yet): its node goes, and comes back when that folder is reached.
        if (node)
            DropSubtree(node);
        return;
    }
    if (!node) {
        // An item no view reached comes among rows a view knows.
        NodeCreated(Item, Parent, Before);
        return;
    }
    TNode* source = node->Parent;
    const int from = node->Row;
    int to = InsertPosition(target, Before);
    if (source == target && (to == from || to == from + 1))
        return;
    const bool batch = Batching();
    if (!batch && !beginMoveRows(IndexOfNode(source), from, from, IndexOfNode(target), to))
        return;
    source->Children.erase(source->Children.begin() + from);
    if (source == target && to > from)
        --to;
    target->Children.insert(target->Children.begin() + to, node);
    node->Parent = target;
    Renumber(source, 0);
    if (target != source)
        Renumber(target, 0);
    if (!batch)
        endMoveRows();
}

void TPhraseTreeModel::NodeDeleting(TCustomVekData* Item)
{
    TNode* node = NodeOf(Item);
    if (!node) {
        Batching();
        // An item no view reached: the window may still show it elsewhere (a found item).
        if (OnNodeDeleting && Item)
            OnNodeDeleting(Item);
        if (fFocused == Item)
            fFocused = nullptr;
        return;
    }
    fNodes.remove(Item);
    if (OnNodeDeleting)
        OnNodeDeleting(Item);
    // Children whose items forgot to report first go with their parent.
    std::function<void(TNode*)> forget = [&](TNode* n) {
        for (TNode* c : n->Children) {
            fNodes.remove(c->Item);
            if (OnNodeDeleting && c->Item)
                OnNodeDeleting(c->Item);
            c->Item = nullptr;
            forget(c);
        }
    };
    forget(node);
    if (fFocused == Item)
        fFocused = nullptr;
    if (node->Dead)
        return;
    RemoveNode(node);
}

void TPhraseTreeModel::NodeChanged(TCustomVekData* Item)
{
    if (fUpdateCount > 0)
        return; // the reset at the bracket's end repaints everything
    // (An item without a node has no row on show: nothing to repaint, nothing to make.)
    const TNode* node = NodeOf(Item);
    if (!node || node->Dead)
        return;
    const QModelIndex i = IndexOfNode(node);
    emit dataChanged(i, i);
}

void TPhraseTreeModel::SetFocusedItem(TCustomVekData* Item)
{
    if (fFocused == Item)
        return;
    TCustomVekData* old = std::exchange(fFocused, Item);
    NodeChanged(old);
    NodeChanged(Item);
}

QModelIndex TPhraseTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    TNode* parent = Parent.isValid() ? static_cast<TNode*>(Parent.internalPointer()) : const_cast<TNode*>(&fRoot);
    if (Column != 0 || Row < 0 || fResetting)
        return QModelIndex();
    // A view reaches the parent's children: they get their nodes now.
    Fetch(parent);
    if (Row >= int(parent->Children.size()))
        return QModelIndex();
    return createIndex(Row, 0, parent->Children[Row]);
}

QModelIndex TPhraseTreeModel::parent(const QModelIndex& Child) const
{
    if (!Child.isValid())
        return QModelIndex();
    return IndexOfNode(static_cast<TNode*>(Child.internalPointer())->Parent);
}

int TPhraseTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (fResetting)
        return 0;
    const TNode* parent = Parent.isValid() ? static_cast<TNode*>(Parent.internalPointer()) : &fRoot;
    return ShownChildCount(parent);
}

int TPhraseTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TPhraseTreeModel::hasChildren(const QModelIndex& Parent) const
{
    if (fResetting)
        return false;
    const TNode* parent = Parent.isValid() ? static_cast<TNode*>(Parent.internalPointer()) : &fRoot;
    return parent->Fetched ? !parent->Children.empty() : FirstShownChild(parent) != nullptr;
}

QVariant TPhraseTreeModel::data(const QModelIndex& Index, int Role) const
{
    TCustomVekData* item = ItemAt(Index);
    if (!item)
        return QVariant();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return TreeNodeCaption(item, item == fFocused);
    case Qt::EditRole:
        return item->Description();
    case ItemRole:
        return QVariant::fromValue(static_cast<void*>(item));
    case ImageIndexRole:
        return TreeNodeImageIndex(item, IsExpanded && IsExpanded(Index));
    case Qt::ToolTipRole: {
        // Hints help in a big library only.
        if (!fMain || fMain->TotalCount() < 50)
            return QString();
        QString hint = item->GetDataPath(QStringLiteral(" \u00bb "));
        const QString state = StateHint ? StateHint(item) : QString();
        if (!state.isEmpty())
            hint += u'\n' + state;
        if (item->IsFolder() && FolderCountText) {
            const QString counts = FolderCountText(item);
            if (!counts.isEmpty())
                hint += u'\n' + counts;
        }
        return hint;
    }
    default:
        return QVariant();
    }
}

bool TPhraseTreeModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    TCustomVekData* item = ItemAt(Index);
    if (Role != Qt::EditRole || !item)
        return false;
    if (OnRename)
        OnRename(item, Value.toString());
    return true;
}

Qt::ItemFlags TPhraseTreeModel::flags(const QModelIndex& Index) const
{
    TCustomVekData* item = ItemAt(Index);
    if (!item)
        return Qt::NoItemFlags;
    // Every node may start a drag; what may go where is decided at the drop.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (!CanRename || CanRename(item))
        f |= Qt::ItemIsEditable;
    return f;
}
