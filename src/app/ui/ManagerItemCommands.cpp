#include "app/ui/ManagerItemCommands.h"

#include "app/PhraseTreeModel.h"
#include "app/Shell.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/VekFrame.h"
#include "core/FTLanguage.h"
#include "input/MainWnd.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTreeView>

TManagerItemCommands::TManagerItemCommands(TManagerWindow* Window)
    : QObject(Window), fWindow(Window), fQtDialogs(Window), fDialogs(&fQtDialogs)
{
    // The marks of a cut that another program pasted go with its items.
    fClipboard.OnCutPastedElsewhere = [this] { fWindow->RefreshControls(); };
    // Another program's copy (or the other copy of this program's cut) changes what Paste
    // offers and whether the cut items still wait for their paste.
    fClipboardChanged.setSingleShot(true);
    fClipboardChanged.setInterval(100);
    connect(&fClipboardChanged, &QTimer::timeout, this, [this] { fWindow->RefreshControls(); });
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QClipboard* board = QGuiApplication::clipboard())
            connect(board, &QClipboard::dataChanged, &fClipboardChanged, qOverload<>(&QTimer::start));
    const auto on = [this](const char* Name, auto F) { fWindow->BindAction(Name, this, F, 20); };
    on("NewFolderAct", [this] { NewItem(TNewItemKind::Folder); });
    on("NewPhraseAct", [this] { NewItem(TNewItemKind::Phrase); });
    on("NewRTFPhraseAct", [this] { NewItem(TNewItemKind::RichPhrase); });
    on("NewBmpPhraseAct", [this] { NewItem(TNewItemKind::PicturePhrase); });
    on("NewDocPhraseAct", [this] { NewItem(TNewItemKind::DocPhrase); });
    on("NewSepAct", [this] { NewItem(TNewItemKind::Separator); });
    on("NewVarAct", [this] { NewItem(TNewItemKind::Variable); });
    on("DelAct", [this] { DeleteSelection(); });
    on("DelDuplicatesAct", [this] { DeleteDuplicates(); });
    on("RemFormatAct", [this] { RemoveFormatting(); });
    on("TextAddAct", [this] { TextAdd(); });
    on("CopyNodeAct", [this] { CopyItems(false); });
    on("CutNodeAct", [this] { CopyItems(true); });
    on("PasteNodeAct", [this] { PasteItems(); });
}

TManagerItemCommands::~TManagerItemCommands() = default;

void TManagerItemCommands::SetDialogs(IItemDialogs* Dialogs)
{
    fDialogs = Dialogs ? Dialogs : &fQtDialogs;
}

TItemRunHost TManagerItemCommands::RunHost() const
{
    TItemRunHost h;
    TvekMWnd4* w = fWindow->PhraseWindow();
    if (!w)
        return h;
    h.TmpEnable = [w](bool Enable) { ShellOf(*w).TmpEnable(Enable); };
    h.ShowWait = [w](int TextNo, int Max, bool Cancel) {
        ShellOf(*w).ShowWaitForm(FTLanguage().TranslateStr(TextNo), Max);
        // A Cancel button is offered only where the operation stops on it.
        if (!Cancel && w->Shell && w->Shell->Env.Ui.Wait)
            w->Shell->Env.Ui.Wait->HideCancel();
    };
    h.StepWait = [w] {
        if (w->Shell && w->Shell->Env.Ui.Wait && w->Shell->Env.Ui.Wait->IsWaitVisible()) {
            w->Shell->Env.Ui.Wait->IncProgress();
            QCoreApplication::processEvents();
        }
    };
    h.HideWait = [w] { ShellOf(*w).HideWaitForm(); };
    h.Log = [w](const QString& Text, int Type) { w->DoLog(Text, Type, true); };
    return h;
}

TItemCommands TManagerItemCommands::Commands()
{
    TItemCommands c(*fDialogs, RunHost());
    if (TvekMWnd4* w = fWindow->PhraseWindow()) {
        c.Owner = w->PhraseData ? w->PhraseData->UserName() : QString();
        c.MaxDescLength = w->Settings.maxDescLength;
    }
    c.SaveFrame = [this] { fWindow->SaveFrameData(false, false); };
    return c;
}

TBatchText TManagerItemCommands::Batch()
{
    TBatchText b(*fDialogs, RunHost());
    b.SaveFrame = [this] { fWindow->SaveFrameData(false, false); };
    b.LoadFrame = [this] {
        if (fWindow->LastSelected)
            fWindow->LoadFrameData(fWindow->LastSelected, VekUpdateTypes::All);
    };
    return b;
}

void TManagerItemCommands::NewItem(TNewItemKind Kind)
{
    const bool ctrlOnly = QGuiApplication::queryKeyboardModifiers() == Qt::ControlModifier;
    TItemCommands c = Commands();
    TCustomVekData* item = c.NewItem(fWindow->LastSelected, Kind, ctrlOnly);
    if (!item)
        return;
    fWindow->SelectItem(item);
    if (Kind != TNewItemKind::Separator)
        FocusDescription(item);
}

TVekVariable* TManagerItemCommands::NewVariable(TCustomVekData* Item, int Value, int Increment)
{
    TVekVariable* var = Commands().NewVariable(Item, Value, Increment);
    if (!var)
        return nullptr;
    fWindow->SelectItem(var);
    FocusDescription(var);
    return var;
}

void TManagerItemCommands::FocusDescription(TCustomVekData* Item)
{
    // The name is typed at once.
    if (TVekFrame* frame = fWindow->Frames()->Frame(Item->DataType()))
        if (QLineEdit* desc = frame->DescEdit(); desc && desc->isVisible() && desc->isEnabled()) {
            desc->setFocus();
            desc->selectAll();
        }
}

TVekPhrase* TManagerItemCommands::NewWizardPhrase(TCustomVekData* Data, const QString& RichText)
{
    return Commands().NewWizardPhrase(Data, RichText);
}

TVekPhrase* TManagerItemCommands::NewPhraseFromDrop(const QString& Plain, const QString& Rich, const QString& HTML,
                                                    TCustomVekFolder* Folder, TCustomVekData* After)
{
    return Commands().NewPhraseFromDrop(Plain, Rich, HTML, Folder, After);
}

void TManagerItemCommands::DeleteSelection()
{
    const QList<TCustomVekData*> items = fWindow->SelectedItems();
    if (items.isEmpty())
        return;
    TItemCommands c = Commands();
    const TDeleteResult r = c.DeleteItems(items);
    if (r.Stopped || !r.Focus) {
        if (r.Deleted > 0)
            fWindow->RefreshControls();
        return;
    }
    fWindow->SelectItem(r.Focus);
    if (QTreeView* tree = fWindow->VisibleTree(); tree->isVisible() && tree->isEnabled())
        tree->setFocus();
}

void TManagerItemCommands::DeleteDuplicates()
{
    TItemCommands c = Commands();
    if (c.DeleteDuplicatesCommand(fWindow->LastSelected, fWindow->SelectedItems()))
        AfterBatch();
}

bool TManagerItemCommands::RunBatchCommand(const QString& Name)
{
    if (!Name.startsWith(QLatin1String("Ext")) || Name.size() < 5)
        return false;
    bool ok = false;
    const int field = Name.right(1).toInt(&ok);
    if (!ok || field < 0 || field > 2)
        return false;
    const QString op = Name.mid(3, Name.size() - 4);
    const QList<TCustomVekData*> items = fWindow->SelectedItems();
    TCustomVekData* selected = fWindow->LastSelected;
    TBatchText b = Batch();
    if (op == u"Up" || op == u"Low" || op == u"FirstUp" || op == u"FirstLow")
        b.ChangeCase(items, selected, field, op.endsWith(u"Up"), op.startsWith(u"First"));
    else if (op == u"TrimLeft" || op == u"TrimRight")
        b.Trim(items, selected, field, op == u"TrimLeft" ? 1 : 2);
    else if (op == u"Clear" || op == u"DelFirst" || op == u"DelLast")
        b.DeleteText(items, selected, field, op == u"Clear" ? 0 : op == u"DelFirst" ? 1 : -1);
    else if (op == u"InsBefore" || op == u"InsAfter")
        b.InsertText(items, selected, field, op == u"InsBefore" ? 1 : -1);
    else if (op == u"Gen")
        b.Generate(items, selected, field);
    else if (op == u"DelPhMin")
        b.DeletePhraseLengthMin(selected, field);
    else if (op == u"DelPhMax")
        b.DeletePhraseLengthMinMax(items, selected, field);
    else
        return false;
    AfterBatch();
    return true;
}

void TManagerItemCommands::RemoveFormatting()
{
    TBatchText b = Batch();
    b.RemoveFormatting(fWindow->LastSelected);
    AfterBatch();
}

void TManagerItemCommands::TextAdd()
{
    TBatchText b = Batch();
    b.TextAdd(fWindow->SelectedItems(), fWindow->LastSelected);
    AfterBatch();
}

void TManagerItemCommands::AfterBatch()
{
    fWindow->RefreshControls();
}

void TManagerItemCommands::CopyItems(bool Cut)
{
    const QList<TCustomVekData*> items = fWindow->SelectedItems();
    if (Cut ? fClipboard.Cut(items, RunHost()) : fClipboard.Copy(items, RunHost()))
        fWindow->RefreshControls();
}

void TManagerItemCommands::PasteItems()
{
    QTreeView* tree = fWindow->VisibleTree();
    if (!tree->hasFocus() && !tree->isAncestorOf(QApplication::focusWidget()))
        return;
    const QList<TCustomVekData*> added = fClipboard.Paste(fWindow->LastSelected, *fDialogs, RunHost());
    if (added.isEmpty())
        return;
    fWindow->SelectItem(added.first());
    // Every pasted item is selected.
    QTreeView* shown = fWindow->VisibleTree();
    if (auto* model = qobject_cast<TPhraseTreeModel*>(shown->model()))
        for (TCustomVekData* item : added)
            shown->selectionModel()->select(model->IndexOf(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
