#include "app/ui/frames/EditorFrames.h"

#include "model/VekData.h"
#include "model/VekMainFile.h"

TEditorFrames::TEditorFrames(QWidget* Parent) : QStackedWidget(Parent)
{
    setObjectName(QStringLiteral("EditorFrames"));
    fEmpty = new QWidget(this);
    addWidget(fEmpty);
}

void TEditorFrames::SetFrame(TVekDataType DataType, TVekFrame* Frame)
{
    if (DataType <= 0 || DataType >= SlotCount || !Frame)
        return;
    if (TVekFrame* Old = fFrames[DataType]) {
        removeWidget(Old);
        Old->deleteLater();
    }
    fFrames[DataType] = Frame;
    Frame->setObjectName(QStringLiteral("DataFrame%1").arg(DataType));
    Frame->Events = fEvents;
    addWidget(Frame);
    Frame->hide();
}

TVekFrame* TEditorFrames::Frame(TVekDataType DataType) const
{
    return DataType > 0 && DataType < SlotCount ? fFrames[DataType] : nullptr;
}

void TEditorFrames::SetEvents(const TVekFrameEvents& Events)
{
    fEvents = Events;
    for (TVekFrame* F : fFrames)
        if (F)
            F->Events = Events;
}

void TEditorFrames::LoadFrameData(TCustomVekData* Item, TVekUpdateType LoadType)
{
    if (!Item)
        return;
    TVekFrame* F = Frame(Item->DataType());
    if (!F)
        return;
    LastVisibleData = Item->DataType();
    setCurrentWidget(F);
    F->LoadData(Item, LoadType);
}

void TEditorFrames::SaveFrameData(bool Detach, bool Force, bool HasSelection)
{
    TVekFrame* F = Frame(LastVisibleData);
    if (!F || !HasSelection)
        return;
    if (!Force && F->curData && F->curData->ParentMainFile() && F->curData->ParentMainFile()->Updating())
        return;
    F->SaveData();
    if (Detach && !F->KeepsItemOnDetach())
        F->curData = nullptr;
}

void TEditorFrames::ClearFrameData(TVekDataType DataType)
{
    if (TVekFrame* F = Frame(DataType))
        F->curData = nullptr;
}

void TEditorFrames::DataUpdated(TCustomVekData* Item)
{
    if (!Item)
        return;
    TVekFrame* F = Frame(Item->DataType());
    if (F && !F->isHidden() && F->curData == Item && Item->DataType() == LastVisibleData)
        F->LoadData(Item, VekUpdateTypes::All);
}

void TEditorFrames::FrameDoHotkey(TExShortcut Hotkey)
{
    if (LastVisibleData == VekDataTypes::Separator || LastVisibleData == VekDataTypes::SWGroup
        || LastVisibleData == VekDataTypes::SWData)
        return;
    if (TVekFrame* F = Frame(LastVisibleData))
        F->DoHotkey(Hotkey);
}
