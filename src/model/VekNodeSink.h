#pragma once
// The phrase tree of the manager window, as the data model sees it. Items create,
// move, refresh and delete their nodes through this interface; the window binds a
// Qt item model to it. A node is identified by its item. Changes made between
// BeginUpdate and EndUpdate (loads, imports, pastes) may be collected by the sink
// and shown in one step instead of one row change per item.

class TCustomVekData;

class TVekNodeSink {
public:
    virtual ~TVekNodeSink() = default;

    // Nestable bracket around bulk changes.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // A node for Item now exists under Parent's node (nullptr: at top level, or the
    // root node itself when Item is the main file), placed before Before's node
    // (nullptr: as last child).
    virtual void NodeCreated(TCustomVekData* Item, TCustomVekData* Parent, TCustomVekData* Before) = 0;
    // Item's node moved under Parent's node, before Before's node (nullptr: last).
    virtual void NodeMoved(TCustomVekData* Item, TCustomVekData* Parent, TCustomVekData* Before) = 0;
    // Item's node is about to go away (its children's nodes are gone already).
    virtual void NodeDeleting(TCustomVekData* Item) = 0;
    // Item's caption, icon or state changed: repaint its node.
    virtual void NodeChanged(TCustomVekData* Item) = 0;
};
