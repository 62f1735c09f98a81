#pragma once
// The phrase tree of the manager as a Qt item model over the data model's items. The
// data model creates, moves and deletes nodes through TVekNodeSink; this class tells
// the views. It keeps a node only for the shown items a view (or the window) has reached:
// the top-level rows, and the children of a folder once a view asked for one of them
// or the window for an index under it. A folder whose children have no nodes yet answers
// its row count from the data model's chain, and changes inside it that no view can
// have seen cost nothing: a large library keeps no node for the folders nobody opened.
// Changes made
// inside BeginUpdate/EndUpdate (loads, imports, clears) are collected and shown in one
// reset at the outermost EndUpdate, never one row signal per item.
//
// The main file is the invisible root: its phrase files and automatic lists are the
// top-level rows. Node captions, pictures, hints and colours follow the rules of the
// phrase tree (TreeNodeCaption and the functions beside it).

#include "model/VekNodeSink.h"

#include <QAbstractItemModel>
#include <QHash>
#include <functional>
#include <memory>
#include <vector>

class TCustomVekData;
class TVekMainFile;

// The caption of an item's node: its description, with the hotkey in parentheses
// unless the node is focused (so that a rename starts from the plain description).
QString TreeNodeCaption(const TCustomVekData* Item, bool Focused);
// The picture index of an item's node (base by kind plus an offset by state).
int TreeNodeImageIndex(TCustomVekData* Item, bool Expanded);

class TPhraseTreeModel : public QAbstractItemModel, public TVekNodeSink {
    Q_OBJECT
public:
    enum Roles { ItemRole = Qt::UserRole + 1, ImageIndexRole };

    explicit TPhraseTreeModel(QObject* Parent = nullptr);
    ~TPhraseTreeModel() override;

    // The root whose items are shown; nullptr shows nothing. The model becomes the
    // root's node sink and shows the items that have nodes already.
    void SetMainFile(TVekMainFile* Main);
    TVekMainFile* MainFile() const { return fMain; }
    // Inside a bulk change (between the outermost BeginUpdate and EndUpdate).
    bool InUpdate() const { return fUpdateCount > 0; }

    // The index of a shown item (its parents' rows are reached for it); invalid for an
    // item that is not shown.
    QModelIndex IndexOf(const TCustomVekData* Item) const;
    // The nodes kept now (for tests and measures).
    int NodeCount() const { return int(fNodes.size()); }
    static TCustomVekData* ItemAt(const QModelIndex& Index);

    // The focused item shows its bare description.
    void SetFocusedItem(TCustomVekData* Item);
    // The state line of a node hint (set by the window; empty without).
    std::function<QString(TCustomVekData*)> StateHint;
    std::function<QString(TCustomVekData*)> FolderCountText;
    // A rename in place: the new text for the item (the window applies it).
    std::function<void(TCustomVekData*, const QString&)> OnRename;
    // An item's node goes away (the item is being freed or hidden).
    std::function<void(TCustomVekData*)> OnNodeDeleting;
    // Whether a node may be renamed in place.
    std::function<bool(TCustomVekData*)> CanRename;

    // QAbstractItemModel
    QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool hasChildren(const QModelIndex& Parent = QModelIndex()) const override;

    // TVekNodeSink
    void BeginUpdate() override;
    void EndUpdate() override;
    void NodeCreated(TCustomVekData* Item, TCustomVekData* Parent, TCustomVekData* Before) override;
    void NodeMoved(TCustomVekData* Item, TCustomVekData* Parent, TCustomVekData* Before) override;
    void NodeDeleting(TCustomVekData* Item) override;
    void NodeChanged(TCustomVekData* Item) override;

    // The view's expansion state, for the folder picture.
    std::function<bool(const QModelIndex&)> IsExpanded;

private:
    struct TNode {
        TCustomVekData* Item = nullptr;
        TNode* Parent = nullptr;
        std::vector<TNode*> Children;
        int Row = 0;
        bool Dead = false;    // deleted inside a bracket, removed at its end
        bool Fetched = false; // Children holds a node for every shown child
    };

    TNode* NodeOf(const TCustomVekData* Item) const;
    TNode* ParentNodeFor(TCustomVekData* Parent);
    // The shown children of a node's item, in the data model's order (the root: the
    // main file's), whether or not they have nodes.
    TCustomVekData* FirstShownChild(const TNode* Node) const;
    int ShownChildCount(const TNode* Node) const;
    // Gives the node a node for each shown child (but Skip) unless it has them already.
    void Fetch(TNode* Node, const TCustomVekData* Skip = nullptr) const;
    // The node of a shown item, made with its siblings' (and its parents') where missing;
    // nullptr for an item that is not shown. Outside brackets only.
    // Item may be a pointer to an item freed since: it is read only once found among the
    // shown items.
    TNode* EnsureNode(const TCustomVekData* Item) const;
    // The same for an item known to be alive.
    TNode* EnsureShownNode(const TCustomVekData* Item) const;
    // Whether Item is one of the main file's shown items, found without reading it.
    bool Shows(const TCustomVekData* Item) const;
    // A change under a parent node: outside a bracket the parent's children are made
    // first, so that the views are told of the change row by row.
    TNode* ParentForChange(TCustomVekData* Parent, const TCustomVekData* Skip = nullptr);
    // A subtree leaves the model without its items being freed (moved where no view reaches).
    void DropSubtree(TNode* Node);
    // A node leaves its parent: at once, or inside a bracket marked dead until its end.
    void RemoveNode(TNode* Node);
    void ForgetNodes(TNode* Node);
    QModelIndex IndexOfNode(const TNode* Node) const;
    int InsertPosition(TNode* Parent, TCustomVekData* Before) const;
    void Renumber(TNode* Parent, int From);
    void FreeSubtree(TNode* Node);
    void Compact(TNode* Node);
    // A change inside a bracket: the views are told once, at its end.
    bool Batching();

    TVekMainFile* fMain = nullptr;
    TNode fRoot{nullptr, nullptr, {}, 0, false, true};
    // (Made on demand by the const lookups of the views.)
    mutable QHash<const TCustomVekData*, TNode*> fNodes;
    int fUpdateCount = 0;
    bool fResetting = false;   // beginResetModel was called for the running bracket
    bool fNeedCompact = false;
    TCustomVekData* fFocused = nullptr;
};
