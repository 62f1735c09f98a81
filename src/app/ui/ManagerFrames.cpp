// The manager window's editor frames: the phrase data they show, loading and saving
// the frame of the selected item, and the phrase wizard in the phrase frame.

#include "app/ui/ManagerWindow.h"
#include "app/ui/ManagerTreeViews.h"

#include "app/FileCommands.h"
#include "app/FrameRules.h"
#include "app/ItemHints.h"
#include "app/Shell.h"
#include "core/VekDialogs.h"
#include "app/ui/ManagerEditorActions.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/PhraseFrame.h"
#include "app/ui/frames/SWFrames.h"
#include "app/ui/frames/VarFrame.h"
#include "input/MainWnd.h"
#include "macros/MacroDialogData.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

// ====================================================================== the data

void TManagerWindow::AttachPhraseData(TvekMWnd4* Window)
{
    if (!Window && fW) {
        // The data are about to be freed (the program closes): an edit on show goes into
        // its item first, so that it is saved with its file; then no frame or selection
        // may point into them.
        SaveFrameData(false, true);
        for (TVekDataType t = 1; t < TEditorFrames::SlotCount; ++t)
            fFrames->ClearFrameData(t);
        LastSelected = nullptr;
        fFrames->setCurrentIndex(0);
        fFrames->LastVisibleData = 0;
        if (fW->Shell && fW->Shell->FileCommands) {
            TFileCommandHost& host = fW->Shell->FileCommands->Host();
            host.Selected = nullptr;
            host.SaveFrameData = nullptr;
            host.LoadFrameData = nullptr;
            host.RefreshActions = nullptr;
        }
    }
    fW = Window;
    // A selection waiting for the tree goes with the data it was made in.
    if (!Window)
        SelectWhenShown(nullptr);
    if (fEditorActions)
        fEditorActions->LogUnavailable(Window);
    // The insert-macro dialogs list the autotexts of this library.
    if (Window)
        SetMacroDialogData({[Window] {
                                QStringList l;
                                GetAutotextList(Window->PhraseData, &l);
                                return l;
                            },
                            [Window] {
                                QStringList l;
                                GetAutotextListFiltered(Window->PhraseData, &l);
                                return l;
                            },
                            [Window](const QString& A) {
                                bool folder = false;
                                return IsRandomInsertAutotext(Window->PhraseData, A, folder);
                            }});
    else
        SetMacroDialogData({});
    for (TVekDataType t : {VekDataTypes::Variable, VekDataTypes::ExtendedFile})
        if (auto* frame = qobject_cast<TVarFrame*>(fFrames->Frame(t)))
            frame->Settings = Window ? &Window->Settings : nullptr;
    fModel->SetMainFile(nullptr);
    if (isVisible())
        HoldTree();
    fListModel->SetItems({});
    if (Window && Window->PhraseData) {
        // A changed item reloads its frame when it is the one on show, and repaints.
        TVekMainFile* main = Window->PhraseData;
        main->OnDataUpdated = [this, before = main->OnDataUpdated](TCustomVekData* Item) {
            if (before)
                before(Item);
            fFrames->DataUpdated(Item);
            fModel->NodeChanged(Item);
        };
    }
    if (Window) {
        fModel->StateHint = [](TCustomVekData* Item) { return GetItemStateText(Item); };
        fModel->FolderCountText = [](TCustomVekData* Item) { return GetFolderCountText(Item); };
    } else {
        fModel->StateHint = nullptr;
        fModel->FolderCountText = nullptr;
    }
    UpdateControls();
}

void TManagerWindow::ItemDeleting(TCustomVekData* Item)
{
    fListModel->Forget(Item);
    // No frame may keep an item that is being freed.
    for (TVekDataType t = 1; t < TEditorFrames::SlotCount; ++t)
        if (TVekFrame* f = fFrames->Frame(t); f && f->curData == Item)
            f->curData = nullptr;
    if (Item != LastSelected)
        return;
    LastSelected = nullptr;
    LastSelCount = std::max(0, LastSelCount - 1);
    fFrames->ClearFrameData(fFrames->LastVisibleData);
    fFrames->setCurrentIndex(0);
    fFrames->LastVisibleData = 0;
}

void TManagerWindow::AfterModelReset()
{
    // A bulk change rebuilt the tree: the item on show keeps its node and the focus.
    const QModelIndex i = fModel->IndexOf(LastSelected);
    if (i.isValid()) {
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            fTree->expand(p);
        fTree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    }
    FC = false;
    QTimer::singleShot(0, this, [this] { RefreshControls(); });
}

// ====================================================================== frames

TFileCommands* TManagerWindow::FileCommands()
{
    if (!fW || !fW->Shell || !fW->Shell->FileCommands)
        return nullptr;
    // The commands act on what the manager shows: its selection and its frame.
    TFileCommandHost& host = fW->Shell->FileCommands->Host();
    host.Selected = [this] { return LastSelected; };
    host.SaveFrameData = [this] { SaveFrameData(false, true); };
    host.LoadFrameData = [this] {
        if (LastSelected)
            LoadFrameData(LastSelected, VekUpdateTypes::All);
    };
    host.RefreshActions = [this] { RefreshControls(); };
    return fW->Shell->FileCommands.get();
}

void TManagerWindow::RegisterEditorFrame(TVekDataType DataType, TVekFrame* Frame)
{
    fFrames->SetFrame(DataType, Frame);
    // The macro commands insert into the phrase editor.
    if (auto* phrase = qobject_cast<TPhraseFrame*>(Frame))
        phrase->BindMacroActions([this](const char* Name) { return fActions.value(QLatin1String(Name)); },
                                 [this] {
                                     if (fW && fW->Shell)
                                         fW->Shell->MacroUsed = true;
                                 });
    if (auto* snippet = qobject_cast<TSWPhraseFrame*>(Frame))
        snippet->BindWindowActions([this](const char* Name) { return fActions.value(QLatin1String(Name)); });
}

TVekFrame* TManagerWindow::EditorFrame(TVekDataType DataType) const
{
    return fFrames->Frame(DataType);
}

TVekDataType TManagerWindow::LastVisibleData() const
{
    return fFrames->LastVisibleData;
}

void TManagerWindow::LoadFrameData(TCustomVekData* Item, int LoadType)
{
    fFrames->LoadFrameData(Item, LoadType);
    UpdateSelectionMarker();
}

void TManagerWindow::UpdateSelectionMarker()
{
    auto* frame = dynamic_cast<TVarFrame*>(fFrames->Frame(fFrames->LastVisibleData));
    auto* shown = dynamic_cast<TVekData*>(LastSelected);
    if (!frame || !shown || frame->isHidden())
        return;
    bool same = true;
    for (TCustomVekData* item : SelectedItems())
        if (auto* d = dynamic_cast<TVekData*>(item); d && d != shown && SimpleEntryOf(*d) != SimpleEntryOf(*shown))
            same = false;
    frame->SetSameSimpleOptions(same);
}

void TManagerWindow::SaveFrameData(bool Detach, bool Force)
{
    fFrames->SaveFrameData(Detach, Force, LastSelected != nullptr);
}

void TManagerWindow::ClearFrameData(TVekDataType DataType)
{
    fFrames->ClearFrameData(DataType);
}

// ====================================================================== the phrase frame

bool TManagerWindow::NewPhraseWizard(TCustomVekData* Data, const QString& RichText)
{
    OpenMain();
    if (!isVisible())
        return false;
    TVekPhrase* phrase = fItemCommands->NewWizardPhrase(Data, RichText);
    if (!phrase)
        return false;
    SelectItem(phrase);
    if (auto* frame = dynamic_cast<TPhraseFrame*>(EditorFrame(VekDataTypes::Phrase)))
        frame->ShowNewPhraseWizard();
    return true;
}

bool TManagerWindow::FrameDoHotkey(std::uint16_t Hotkey)
{
    if (!IsShown() || !isActiveWindow())
        return false;
    fFrames->FrameDoHotkey(Hotkey);
    return true;
}

bool TManagerWindow::ShowPhraseGuideBubble(const QRect& Rect, const QString& Text)
{
    auto* frame = dynamic_cast<TPhraseFrame*>(EditorFrame(VekDataTypes::Phrase));
    if (!frame || !frame->isVisible())
        return false;
    const QPointer<TPhraseFrame> guarded(frame);
    ShowWizardBalloonAt(Rect, Text, 0, false, 0, 2, [guarded](int Step) {
        if (guarded)
            guarded->NewPhraseWizStep(Step);
    });
    return true;
}

