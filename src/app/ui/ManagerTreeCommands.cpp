// The manager window's tree: focus and selection, its keys, renaming in place, and
// the commands on the selected items (move, duplicate, sort, toggles, reload).

#include "app/ui/ManagerWindow.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerTreeViews.h"

#include "app/DragRules.h"
#include "app/ItemCommands.h"
#include "app/PhraseTreeModel.h"
#include "app/Shell.h"
#include "core/VekDialogs.h"
#include "app/ui/TreeNavigation.h"
#include "app/ui/frames/EditorFrames.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "input/MainWnd.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QTreeView>

namespace {

// A text made only of hyphens and underscores turns a phrase into a separator.
bool IsSeparatorText(const QString& Text)
{
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), [](QChar c) { return c == u'-' || c == u'_'; });
}
} // namespace

// ====================================================================== focus

QTreeView* TManagerWindow::VisibleTree() const
{
    return fViewMode == tvmList ? static_cast<QTreeView*>(fList) : static_cast<QTreeView*>(fTree);
}

void TManagerWindow::ResetTreeFlags()
{
    MU = 0;
    FC = false;
    KD = false;
}

void TManagerWindow::ProcessFocusChange(QTreeView* Tree)
{
    if (!Tree || Tree->isHidden())
        return;
    const QModelIndex current = Tree->currentIndex();
    TCustomVekData* item = TPhraseTreeModel::ItemAt(current);
    if (LastSelected && item == LastSelected)
        return;
    ResetTreeFlags();
    TCustomVekData* previous = LastSelected;
    LastSelCount = int(Tree->selectionModel()->selectedRows().size());
    if (item) {
        if (item != previous && isVisible())
            SaveFrameData(true, false);
        if (previous)
            previous->SQLUnBlock();
        LastSelected = item;
        // Another user edits the item on the server: its frame is not loaded.
        if ((!item->SQLBlock() || item->FailedToLock()) && !item->IsPhraseFile())
            return;
        LoadFrameData(item, VekUpdateTypes::All);
        Tree->scrollTo(current);
    } else {
        if (previous)
            previous->SQLUnBlock();
        LastSelected = nullptr;
        fFrames->ClearFrameData(fFrames->LastVisibleData);
        fFrames->setCurrentIndex(0);
        // The visible tree selects its focused node again once the event is done.
        QTimer::singleShot(0, this, [this] {
            QTreeView* tree = VisibleTree();
            if (tree->currentIndex().isValid())
                tree->selectionModel()->select(tree->currentIndex(), QItemSelectionModel::Select);
        });
    }
    UpdateControls();
}

void TManagerWindow::KeepSelectionOnOneLevel()
{
    // A multiple selection is always a run of siblings of the focused node.
    for (QTreeView* tree : {static_cast<QTreeView*>(fTree), static_cast<QTreeView*>(fList)}) {
        QItemSelectionModel* sel = tree->selectionModel();
        const QModelIndex current = tree->currentIndex();
        if (!current.isValid())
            continue;
        for (const QModelIndex& row : sel->selectedRows())
            if (row.parent() != current.parent())
                sel->select(row, QItemSelectionModel::Deselect);
    }
}

void TManagerWindow::SelectItem(TCustomVekData* Item)
{
    const QModelIndex i = fModel->IndexOf(Item);
    if (!i.isValid())
        return;
    if (fViewMode != tvmNormal)
        SetViewMode(tvmNormal);
    SelectTreeNode(fTree, i, true);
    ProcessFocusChange(fTree);
}

void TManagerWindow::ShowItem(TCustomVekData* Item)
{
    OpenMain();
    if (Item)
        SelectItem(Item);
}

QRect TManagerWindow::ItemScreenRect(TCustomVekData* Item) const
{
    const QModelIndex i = fModel->IndexOf(Item);
    if (!i.isValid())
        return QRect();
    QRect r = fTree->visualRect(i);
    r.setRight(std::min(r.right(), fTree->viewport()->width() - 1));
    return QRect(fTree->viewport()->mapToGlobal(r.topLeft()), r.size());
}

void TManagerWindow::SetViewMode(TTreeViewMode Mode)
{
    if (Mode == fViewMode)
        return;
    fViewMode = Mode;
    if (Mode == tvmNormal) {
        TCustomVekData* focused = TPhraseTreeModel::ItemAt(fList->currentIndex());
        fList->hide();
        fTree->show();
        QModelIndex target = fModel->IndexOf(focused);
        if (!target.isValid())
            target = fModel->index(0, 0);
        SelectTreeNode(fTree, target, true);
        ProcessFocusChange(fTree);
    } else {
        TCustomVekData* focused = TPhraseTreeModel::ItemAt(fTree->currentIndex());
        fListModel->SetItems({});
        fList->show();
        fTree->hide();
        SelectDataNode(fList, focused, false);
        ProcessFocusChange(fList);
    }
    UpdateControls();
}

QList<TCustomVekData*> TManagerWindow::SelectedItems() const
{
    QList<TCustomVekData*> items;
    QTreeView* tree = VisibleTree();
    QModelIndexList rows = tree->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows)
        if (TCustomVekData* item = TPhraseTreeModel::ItemAt(i))
            items.append(item);
    return items;
}

void TManagerWindow::ExpandAllNodes()
{
    fTree->expandAll();
    fTree->scrollTo(fTree->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TManagerWindow::CollapseAllNodes()
{
    fTree->collapseAll();
    QModelIndex top = fTree->currentIndex();
    while (top.isValid() && top.parent().isValid())
        top = top.parent();
    if (top.isValid()) {
        SelectTreeNode(fTree, top, false);
        ProcessFocusChange(fTree);
    }
}

// ====================================================================== keys

bool TManagerWindow::TreeKey(QTreeView* Tree, QKeyEvent* Event)
{
    KD = true;
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = Event->key();
    const auto trigger = [this](const char* Name) {
        if (QAction* a = Action(QLatin1String(Name)); a && a->isEnabled())
            a->trigger();
    };
    if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
        trigger("DelAct");
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && (key == Qt::Key_Right || key == Qt::Key_Left)) {
        if (key == Qt::Key_Right)
            ExpandAllNodes();
        else
            CollapseAllNodes();
        return true;
    }
    if (mods == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X)) {
        KD = false;
        trigger(key == Qt::Key_C ? "CopyNodeAct" : key == Qt::Key_V ? "PasteNodeAct" : "CutNodeAct");
        return true;
    }
    const QModelIndex focused = Tree->currentIndex();
    if (!(mods & Qt::ShiftModifier) && (key == Qt::Key_Home || key == Qt::Key_End)) {
        QModelIndex target;
        if (mods & Qt::ControlModifier) {
            QAbstractItemModel* m = Tree->model();
            if (key == Qt::Key_Home)
                target = m->index(0, 0);
            else
                for (QModelIndex last = m->index(m->rowCount() - 1, 0); last.isValid();) {
                    // The last node of the tree: the last child of the last child ... of
                    // what is shown expanded.
                    target = last;
                    const int n = Tree->isExpanded(last) ? m->rowCount(last) : 0;
                    last = n > 0 ? m->index(n - 1, 0, last) : QModelIndex();
                }
        } else if (focused.isValid()) {
            const int rows = Tree->model()->rowCount(focused.parent());
            target = focused.sibling(key == Qt::Key_Home ? 0 : rows - 1, 0);
        }
        if (target.isValid()) {
            SelectTreeNode(Tree, target, true);
            ProcessFocusChange(Tree);
        }
        return true;
    }
    if (mods == Qt::ShiftModifier) {
        switch (key) {
        case Qt::Key_End:
            ExtendSelectionDown(Tree, QModelIndex());
            return true;
        case Qt::Key_Home:
            ExtendSelectionUp(Tree, QModelIndex());
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            if (!focused.isValid())
                return true;
            const bool down = key == Qt::Key_PageDown;
            const QPoint edge = down ? QPoint(1, Tree->viewport()->height() - 1) : QPoint(1, 1);
            QModelIndex visible = SiblingHolding(focused, Tree->indexAt(edge));
            if (!visible.isValid() || visible == focused)
                visible = down ? PageDownSibling(Tree, focused) : PageUpSibling(Tree, focused);
            if (down)
                ExtendSelectionDown(Tree, visible);
            else
                ExtendSelectionUp(Tree, visible);
            return true;
        }
        case Qt::Key_Down:
            // The selection never leaves the sibling run.
            return !focused.isValid() || !focused.sibling(focused.row() + 1, 0).isValid() || Tree->isExpanded(focused);
        case Qt::Key_Up:
            return !focused.isValid() || focused.row() == 0;
        default:
            break;
        }
    }
    if (key == Qt::Key_Right && mods == Qt::NoModifier && focused.isValid() && !Tree->model()->hasChildren(focused)) {
        FocusNextParentSibling(Tree);
        ProcessFocusChange(Tree);
        return true;
    }
    return false;
}

// ====================================================================== rename

void TManagerWindow::Rename(TCustomVekData* Item, const QString& Text)
{
    if (!Item || !Item->CheckCanChange(false, false))
        return;
    Item->SetDescription(Text);
    if (Item == LastSelected)
        LoadFrameData(Item, VekUpdateTypes::Description);
    // A phrase named "---" or "42" may become a separator or a variable: asked once
    // the editor has closed.
    if (Item->DataType() == VekDataTypes::Phrase && !fTree->isHidden()) {
        QPointer<TManagerWindow> self(this);
        QTimer::singleShot(0, this, [self, Item, Text] {
            if (self)
                self->AfterRename(Item, Text);
        });
    }
}

void TManagerWindow::AfterRename(TCustomVekData* Item, const QString& Text)
{
    // The item may be gone since the rename. Only a phrase changes its kind: a folder or a
    // variable keeps any description (a folder would take its phrases along).
    if (!fModel->IndexOf(Item).isValid() || Item->DataType() != VekDataTypes::Phrase || Item->Description() != Text)
        return;
    TCustomVekFolder* folder = Item->ParentData();
    if (!folder || !fW)
        return;
    TCustomVekData* prev = Item->PrevData();
    const QString owner = fW->PhraseData ? fW->PhraseData->UserName() : QString();
    bool isNumber = false;
    const int value = Text.trimmed().toInt(&isNumber);
    if (IsSeparatorText(Text)) {
        fModel->SetFocusedItem(nullptr);
        folder->DeleteChild(Item);
        if (TCustomVekData* sep = folder->InsertNew(prev, VekDataTypes::Separator, QStringLiteral("-"), owner, true))
            SelectItem(sep);
    } else if (isNumber) {
        if (ShowMessageBox(FTLanguage().TranslateStr(851), FTLanguage().TranslateStr(840), mbYesNo) !=
            mrYes)
            return;
        // The variable takes the phrase's place; the phrase goes only once it stands there.
        if (fItemCommands->NewVariable(Item, value, 1))
            folder->DeleteChild(Item);
    }
}

// ====================================================================== commands

QList<TCustomVekData*> TManagerWindow::MovableSelection()
{
    QList<TCustomVekData*> items;
    for (TCustomVekData* item : SelectedItems())
        if (item->CheckCanMove() && !IsMainPhraseFile(item))
            items.append(item);
    return items;
}

// After a move the moved items stay selected and the focused one in view.
void TManagerWindow::SelectMoved(const QList<TCustomVekData*>& Moved)
{
    fTree->selectionModel()->clearSelection();
    for (TCustomVekData* item : Moved)
        fTree->selectionModel()->select(fModel->IndexOf(item), QItemSelectionModel::Select);
    fTree->selectionModel()->setCurrentIndex(fModel->IndexOf(LastSelected), QItemSelectionModel::NoUpdate);
    fTree->scrollTo(fTree->currentIndex());
    UpdateControls();
}

void TManagerWindow::MoveUp()
{
    if (!fW || !fW->PhraseData)
        return;
    const bool toFront = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    const QList<TCustomVekData*> moved = MovableSelection();
    if (moved.isEmpty())
        return;
    ShellOf(*fW).TmpEnable(false);
    fW->PhraseData->BeginUpdate();
    for (TCustomVekData* item : moved) {
        TCustomVekFolder* folder = item->ParentData();
        if (!folder)
            continue;
        TCustomVekData* before = toFront ? folder->FirstChild() : item->PrevData();
        if (!before || before == item)
            continue;
        folder->Remove(item);
        folder->InsertBefore(before, item, false);
    }
    fW->PhraseData->EndUpdate();
    ShellOf(*fW).TmpEnable(true);
    SelectMoved(moved);
}

void TManagerWindow::MoveDown()
{
    if (!fW || !fW->PhraseData)
        return;
    const bool toEnd = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    const QList<TCustomVekData*> moved = MovableSelection();
    if (moved.isEmpty())
        return;
    ShellOf(*fW).TmpEnable(false);
    fW->PhraseData->BeginUpdate();
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        TCustomVekData* item = *it;
        TCustomVekFolder* folder = item->ParentData();
        if (!folder)
            continue;
        if (toEnd) {
            TCustomVekData* last = folder->LastChild();
            if (last == item)
                continue;
            folder->Remove(item);
            folder->InsertAfter(last, item, false);
        } else {
            // One place down; the last child goes to the first place.
            TCustomVekData* next = item->NextData();
            folder->Remove(item);
            folder->InsertAfter(next, item, false);
        }
    }
    fW->PhraseData->EndUpdate();
    ShellOf(*fW).TmpEnable(true);
    SelectMoved(moved);
}

void TManagerWindow::Duplicate()
{
    if (!fW || !fW->PhraseData)
        return;
    const QList<TCustomVekData*> items = SelectedItems();
    if (items.isEmpty())
        return;
    SaveFrameData(false, false);
    QElapsedTimer timer;
    timer.start();
    // The wait window counts every item copied; its Cancel stops after the current one.
    QList<TCustomVekData*> copied;
    int total = 0;
    for (TCustomVekData* item : items)
        if (item->CheckCanCopy() && !item->IsPhraseFile()) {
            copied.append(item);
            auto* folder = dynamic_cast<TCustomVekFolder*>(item);
            total += 1 + (folder ? folder->TotalCount() : 0);
        }
    ShellOf(*fW).TmpEnable(false);
    fW->PhraseData->BeginUpdate();
    ShellOf(*fW).ShowWaitForm(FTLanguage().TranslateStr(2949), total);
    IWaitWindow* wait = fW->Shell ? fW->Shell->Env.Ui.Wait : nullptr;
    const auto step = [wait] {
        if (wait && wait->IsWaitVisible()) {
            wait->IncProgress();
            QCoreApplication::processEvents();
        }
        return WaitCancelled.load();
    };
    for (TCustomVekData* item : copied) {
        if (step())
            break;
        DuplicateItem(item, item->ParentData(), item, fW->PhraseData->UserName(), step);
    }
    ShellOf(*fW).HideWaitForm();
    fW->PhraseData->EndUpdate();
    ShellOf(*fW).TmpEnable(true);
    fW->DoLog(QStringLiteral("Duplicate time: %1").arg(timer.elapsed()), 0, true);
    UpdateControls();
}

// The sort menu: the field is that of the submenu (its tag: 243 autotext, 286 phrase
// text, none the description), the mode that of the entry (202 and 203 by length).
void TManagerWindow::AddSortEntries()
{
    struct TEntry {
        const char* Name;
        int TextNo;
        const char* English;
        bool Descending;
        int Mode;
    };
    static const TEntry entries[] = {{"Asc", 3550, "Sort &Ascending", false, 0},
                                     {"Desc", 3551, "Sort &Descending", true, 0},
                                     {"LenAsc", 202, "Ascending by &Length", false, 1},
                                     {"LenDesc", 203, "Descending by L&ength", true, 1}};
    const auto add = [this](QMenu* Menu, const QString& Prefix, int Field, const TEntry& E) {
        auto* a = new QAction(Menu);
        a->setObjectName(Prefix + QLatin1String(E.Name) + QStringLiteral("Item"));
        a->setProperty("TextNo", E.TextNo);
        a->setProperty("English", QByteArray(E.English));
        connect(a, &QAction::triggered, this, [this, E, Field] { Sort(E.Descending, Field, E.Mode); });
        Menu->addAction(a);
        fSortEntries.append(a);
    };
    // The description's two alphabetical entries are the sort actions themselves.
    for (const TEntry& e : entries)
        if (e.Mode == 1)
            add(fSortMenu, QStringLiteral("Sort"), 0, e);
    static const struct {
        const char* Name;
        int Field, TextNo;
        const char* English;
    } fields[] = {{"Autotext", 1, 243, "By &Autotext"}, {"Text", 2, 286, "By Phrase &Text"}};
    for (const auto& f : fields) {
        auto* sub = fSortMenu->addMenu(QString());
        sub->setObjectName(QStringLiteral("SortBy") + QLatin1String(f.Name) + QStringLiteral("Menu"));
        sub->menuAction()->setProperty("TextNo", f.TextNo);
        sub->menuAction()->setProperty("English", QByteArray(f.English));
        fSortEntries.append(sub->menuAction());
        for (const TEntry& e : entries)
            add(sub, QStringLiteral("Sort") + QLatin1String(f.Name), f.Field, e);
    }
}

void TManagerWindow::Sort(bool Descending, int Field, int Mode)
{
    if (!fW || !fW->PhraseData)
        return;
    const QList<TCustomVekData*> items = SelectedItems();
    if (items.isEmpty())
        return;
    ShellOf(*fW).TmpEnable(false);
    fW->PhraseData->BeginUpdate();
    QList<TCustomVekFolder*> sorted;
    if (items.first()->IsFolder()) {
        for (TCustomVekData* item : items)
            if (auto* f = dynamic_cast<TCustomVekFolder*>(item); f && f->CheckCanChange(false, false))
                sorted.append(f);
    } else if (TCustomVekFolder* parent = items.first()->ParentData()) {
        sorted.append(parent);
    }
    for (TCustomVekFolder* f : sorted)
        f->Sort(Descending ? 1 : 0, false, Field, Mode);
    fW->PhraseData->EndUpdate();
    ShellOf(*fW).TmpEnable(true);
    for (TCustomVekFolder* f : sorted)
        fTree->expand(fModel->IndexOf(f));
    const QModelIndex first = fModel->IndexOf(items.first());
    if (first.isValid()) {
        fTree->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        ProcessFocusChange(fTree);
    }
    UpdateControls();
}

void TManagerWindow::ToggleActive()
{
    for (TCustomVekData* item : SelectedItems())
        if (auto* f = dynamic_cast<TCustomVekFolder*>(item)) {
            if (item == LastSelected)
                SaveFrameData(false, false);
            f->LoadSQL();
            f->SetActive(!f->Active());
            f->SaveSQL();
            if (item == LastSelected)
                LoadFrameData(item, VekUpdateTypes::All);
            fModel->NodeChanged(item);
        }
    RefreshControls();
}

void TManagerWindow::ToggleShowInPopup()
{
    for (TCustomVekData* item : SelectedItems())
        if (auto* f = dynamic_cast<TCustomVekFolder*>(item)) {
            if (item == LastSelected)
                SaveFrameData(false, false);
            f->LoadSQL();
            f->SetShowInPopup(!f->ShowInPopup());
            if (item == LastSelected)
                LoadFrameData(item, VekUpdateTypes::All);
            else
                f->SaveSQL();
        }
    RefreshControls();
}

void TManagerWindow::SelectAllNodes()
{
    QTreeView* tree = VisibleTree();
    // All nodes of the focused node's level: a selection never spans levels.
    const QModelIndex current = tree->currentIndex();
    const QModelIndex parent = current.isValid() ? current.parent() : QModelIndex();
    const int rows = tree->model()->rowCount(parent);
    if (rows > 0)
        tree->selectionModel()->select(
            QItemSelection(tree->model()->index(0, 0, parent), tree->model()->index(rows - 1, 0, parent)),
            QItemSelectionModel::Select);
    UpdateStatusBar();
}

void TManagerWindow::Reload()
{
    if (!fW || !fW->PhraseData)
        return;
    TCustomVekFile* file = LastSelected ? dynamic_cast<TCustomVekFile*>(LastSelected) : nullptr;
    if (!file)
        file = LastSelected ? LastSelected->ParentFile() : fW->PhraseData;
    if (file)
        file->Refresh();
}

