#pragma once
// The main window's table of editor frames: ten slots indexed by item kind (slot 0 stays
// empty), each frame a page of one stacked widget, at most one visible (the kind shown
// last, LastVisibleData). The main window calls LoadFrameData when the focused item
// changes, SaveFrameData before it changes, ClearFrameData when an item goes away, and
// DataUpdated when the data model reports a changed item.

#include "app/ui/frames/VekFrame.h"

#include <QStackedWidget>
#include <array>

class TEditorFrames : public QStackedWidget {
    Q_OBJECT
public:
    static constexpr int SlotCount = 10;

    explicit TEditorFrames(QWidget* Parent = nullptr);

    // Puts Frame into slot DataType (1 to 9) as a hidden page named "DataFrame" and the
    // slot number, with the table's handlers. The table owns the frame.
    void SetFrame(TVekDataType DataType, TVekFrame* Frame);
    TVekFrame* Frame(TVekDataType DataType) const;
    // The handlers given to every frame, present and later.
    void SetEvents(const TVekFrameEvents& Events);

    // Shows Item in the frame of its kind; nothing without an item or a frame.
    void LoadFrameData(TCustomVekData* Item, TVekUpdateType LoadType);
    // Saves the visible frame into its item. Nothing without a visible frame, without a
    // selection, or, unless Force, while the item's main file is inside an update bracket.
    // With Detach the frame lets go of its item (the separator frame keeps it).
    void SaveFrameData(bool Detach, bool Force, bool HasSelection);
    // The frame of DataType lets go of its item.
    void ClearFrameData(TVekDataType DataType);
    // The data model changed Item: reloaded only when it is the item on show.
    void DataUpdated(TCustomVekData* Item);
    // A registered hotkey while the program is in front goes to the visible frame
    // (kinds 1 to 5 and 7).
    void FrameDoHotkey(TExShortcut Hotkey);

    TVekDataType LastVisibleData = 0;

private:
    std::array<TVekFrame*, SlotCount> fFrames{};
    TVekFrameEvents fEvents;
    QWidget* fEmpty = nullptr;
};
