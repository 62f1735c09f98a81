// The manager window: its construction and the window itself (showing, hiding,
// placement, controls by name). Its actions and their states, its editor frames and
// its tree commands live in ManagerWindowActions, ManagerFrames and
// ManagerTreeCommands.cpp; its two views in ManagerTreeViews.h.

#include "app/ui/ManagerWindow.h"
#include "app/ui/ManagerTreeViews.h"
#include "app/ui/TreeIcons.h"

#include "app/FileCommands.h"
#include "app/PhraseTreeModel.h"
#include "app/Shell.h"
#include "app/WindowPlacement.h"
#include "app/ui/ManagerDragDrop.h"
#include "app/ui/ManagerEditorActions.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerMoreCommands.h"
#include "app/ui/PermTest.h"
#include "app/ui/TreeNavigation.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/ExtendedFrame.h"
#include "app/ui/frames/FileFrames.h"
#include "app/ui/frames/PhraseFrame.h"
#include "app/ui/frames/SWFrames.h"
#include "app/ui/frames/VarFrame.h"
#include "input/MainWnd.h"
#include "model/VekMainFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace {

// Each node shows the picture of its item's kind and state; items marked by a cut show faded.
class TItemIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        TCustomVekData* item = TPhraseTreeModel::ItemAt(Index);
        if (!item || item->DataType() == VekDataTypes::Separator)
            return;
        const bool cut = TManagerWindow::Instance() && TManagerWindow::Instance()->ItemCommands() &&
                         TManagerWindow::Instance()->ItemCommands()->Clipboard().IsCut(item);
        if (cut)
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText}) {
                QColor c = Option->palette.color(role);
                c.setAlpha(110);
                Option->palette.setColor(role, c);
            }
        const QStyle* style = Option->widget ? Option->widget->style() : QApplication::style();
        // The item's kind with its state: cache copy, restricted, inactive, busy,
        // read-only, password or blocked.
        const bool expanded = Option->state.testFlag(QStyle::State_Open);
        Option->icon = TreeNodeIcon(item, TreeNodeImageIndex(item, expanded), expanded, style);
        if (cut)
            Option->icon = QIcon(Option->icon.pixmap(Option->decorationSize, QIcon::Disabled));
        Option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

// Renaming in place: the Delete key edits text while an editor is open.
class TRenameDelegate : public TItemIconDelegate {
public:
    TRenameDelegate(QObject* Parent, std::function<void(bool)> Editing)
        : TItemIconDelegate(Parent), fEditing(std::move(Editing))
    {
    }
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (editor) {
            editor->setObjectName(QStringLiteral("RenameEdit"));
            fEditing(true);
        }
        return editor;
    }
    void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::destroyEditor(Editor, Index);
        fEditing(false);
    }

private:
    std::function<void(bool)> fEditing;
};

} // namespace

// ====================================================================== construction

namespace {
TManagerWindow* TheManager = nullptr;
}

std::function<bool(const QString&, TCustomVekData*)>& TManagerWindow::ExchangeCommand()
{
    static std::function<bool(const QString&, TCustomVekData*)> command;
    return command;
}

TManagerWindow* TManagerWindow::Instance() { return TheManager; }

TManagerWindow::TManagerWindow(QWidget* Parent) : QMainWindow(Parent)
{
    TheManager = this;
    setObjectName(FormName());
    fModel = new TPhraseTreeModel(this);
    fTreeRelease = new QTimer(this);
    fTreeRelease->setObjectName(QStringLiteral("TreeReleaseTimer"));
    fTreeRelease->setSingleShot(true);
    fTreeRelease->setInterval(TreeReleaseMs);
    connect(fTreeRelease, &QTimer::timeout, this, [this] { ReleaseTree(); });
    fListModel = new TPhraseListModel(this);

    fSplitter = new QSplitter(Qt::Horizontal, this);
    fSplitter->setObjectName(QStringLiteral("Splitter1"));
    fSplitter->setChildrenCollapsible(false);
    auto* left = new QWidget(fSplitter);
    left->setObjectName(QStringLiteral("TreePanel"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    fTree = new TPhraseTreeView(this, QStringLiteral("PhraseTree"));
    fTree->setModel(fModel);
    fTree->setItemDelegate(new TRenameDelegate(fTree, [this](bool on) {
        fEditing = on;
        if (QAction* del = Action(QStringLiteral("DelAct")); del && on)
            del->setEnabled(false);
        if (!on)
            QTimer::singleShot(0, this, [this] { RefreshControls(); });
    }));
    fTree->setDragEnabled(true);
    fTree->setAcceptDrops(true);
    fTree->viewport()->setAcceptDrops(true);
    fTree->setDropIndicatorShown(false); // the drag helper draws its own mark
    fTree->setDragDropMode(QAbstractItemView::DragDrop);
    fTree->DragDrop = new TTreeDragDrop(this, fTree);
    fList = new TPhraseTreeView(this, QStringLiteral("ListTree"));
    fList->setModel(fListModel);
    fList->setRootIsDecorated(false);
    fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fList->setItemDelegate(new TItemIconDelegate(fList));
    fList->hide();
    leftLayout->addWidget(fTree);
    leftLayout->addWidget(fList);
    left->setMinimumWidth(330);

    fFrames = new TEditorFrames(fSplitter);
    fFrames->setMinimumWidth(400);
    CreateFileFolderFrames([this](TVekDataType Type, TVekFrame* Frame) { RegisterEditorFrame(Type, Frame); });
    fSplitter->addWidget(left);
    fSplitter->addWidget(fFrames);
    fSplitter->setStretchFactor(1, 1);
    setCentralWidget(fSplitter);
    connect(fSplitter, &QSplitter::splitterMoved, this, [this](int Pos, int) {
        if (width() > 0)
            fSplitPercent = ::SplitterPercent(Pos, width());
    });

    fModel->IsExpanded = [this](const QModelIndex& I) { return fTree->isExpanded(I); };
    fModel->OnRename = [this](TCustomVekData* Item, const QString& Text) { Rename(Item, Text); };
    fModel->CanRename = [](TCustomVekData* Item) { return Item->CheckCanChange(false, false); };
    fModel->OnNodeDeleting = [this](TCustomVekData* Item) { ItemDeleting(Item); };
    connect(fModel, &QAbstractItemModel::modelReset, this, [this] { AfterModelReset(); });
    connect(fTree, &QTreeView::expanded, fModel, [this](const QModelIndex& I) { emit fModel->dataChanged(I, I); });
    connect(fTree, &QTreeView::collapsed, fModel, [this](const QModelIndex& I) { emit fModel->dataChanged(I, I); });
    for (TPhraseTreeView* view : {fTree, fList}) {
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, view] {
            FC = true;
            KeepSelectionOnOneLevel();
            fModel->SetFocusedItem(TPhraseTreeModel::ItemAt(fTree->currentIndex()));
            Q_UNUSED(view);
        });
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            KeepSelectionOnOneLevel();
            UpdateSelectionMarker();
        });
    }

    BuildActions();
    BuildPopups();
    BindCommands();
    fItemCommands = new TManagerItemCommands(this);
    new TManagerMoreCommands(this);
    new TPermTestCommands(this);
    // The item frames bind their commands to the actions.
    RegisterEditorFrame(VekDataTypes::Phrase, new TPhraseFrame);
    RegisterEditorFrame(VekDataTypes::Variable, new TVarFrame);
    RegisterEditorFrame(VekDataTypes::ExtendedFile, new TExtendedFrame);
    RegisterEditorFrame(VekDataTypes::SWGroup, new TSWGroupFrame);
    RegisterEditorFrame(VekDataTypes::SWData, new TSWPhraseFrame);
    InstallFrameEvents();
    fEditorActions = new TManagerEditorActions(this);
    fStatus = new QLabel(this);
    fStatus->setObjectName(QStringLiteral("StatusLbl"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(fStatus, 1);
    resize(DefaultSize);
    UpdateControls();
}

TManagerWindow::~TManagerWindow()
{
    if (TheManager == this)
        TheManager = nullptr;
    AttachPhraseData(nullptr);
}

// ====================================================================== the window

void TManagerWindow::OpenMain()
{
    // Opening the manager checks the phrase files in the background: a file that
    // another program changed meanwhile is merged or loaded again, a database file
    // that other users changed loads again, one whose connection broke connects again.
    // A window brought back from the taskbar (where the desktop has no notification
    // area, putting it away minimises it) opens as much as a hidden one.
    if (!IsShown() && fW && fW->PhraseData) {
        fW->PhraseData->CheckFilesReload();
        // The files whose password is asked when the manager opens ask it now; a
        // refused or cancelled password leaves the window closed.
        ShellOf(*fW).TmpEnable(false);
        const bool passed = fW->PhraseData->CheckPasswords(false, true);
        ShellOf(*fW).TmpEnable(true);
        if (!passed)
            return;
    }
    if (!fPlaced) {
        fPlaced = true;
        if (fMaximizeOnShow) {
            showMaximized();
            BringToFront();
            return;
        }
    }
    if (isMinimized())
        showNormal();
    else
        show();
    BringToFront();
    if (fViewMode != tvmNormal)
        SetViewMode(tvmNormal);
    // Without a selection the first node is shown.
    if (!fTree->currentIndex().isValid() && fModel->rowCount() > 0) {
        SelectTreeNode(fTree, fModel->index(0, 0), false);
        ProcessFocusChange(fTree);
    }
    fTree->setFocus();
}

void TManagerWindow::HideMain()
{
    // Where the desktop has no notification area the manager is the program's face:
    // put away, it goes to the taskbar (minimised), never out of the user's reach.
    if (fW && fW->Shell && !fW->Shell->TrayAvailable && !fW->Shell->AppClosing)
        showMinimized();
    else
        hide();
}

bool TManagerWindow::AcceptAll()
{
    SaveFrameData(false, false);
    if (LastSelected)
        LastSelected->SQLUnBlock();
    bool accepted = true;
    if (fW && fW->PhraseData) {
        TVekMainFile* main = fW->PhraseData;
        main->BeginUpdate();
        accepted = main->AcceptChanges(true, true);
        if (accepted)
            main->EndChanges();
        main->EndUpdate();
    }
    return accepted;
}

bool TManagerWindow::AcceptAndHide()
{
    const bool accepted = AcceptAll();
    if (OnCommitted)
        OnCommitted();
    HideMain();
    return accepted;
}

void TManagerWindow::MinimizeCommand()
{
    if (fW)
        ShellOf(*fW).TmpEnable(false);
    AcceptAll();
    if (OnCommitted)
        OnCommitted();
    if (fW && fW->Shell && fW->Shell->TrayAvailable)
        HideMain();
    if (fW)
        ShellOf(*fW).TmpEnable(true);
}

void TManagerWindow::OkCommand()
{
    if (fW)
        ShellOf(*fW).TmpEnable(false);
    // With Ctrl everything is saved and the window stays.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
        if (TFileCommands* c = FileCommands())
            c->Save();
        if (OnCommitted)
            OnCommitted();
    } else {
        AcceptAndHide();
    }
    if (fW)
        ShellOf(*fW).TmpEnable(true);
}

void TManagerWindow::keyPressEvent(QKeyEvent* Event)
{
    // Esc while a node is renamed only ends the rename (the editor takes it).
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier && !fEditing) {
        Event->accept();
        if (fW && fW->Settings.doCancelOnEsc) {
            if (TFileCommands* c = FileCommands())
                c->CancelChanges();
        } else {
            OkCommand();
        }
        return;
    }
    QMainWindow::keyPressEvent(Event);
}

bool TManagerWindow::IsShown() const
{
    return isVisible() && !isMinimized();
}

void TManagerWindow::BringToFront()
{
    raise();
    activateWindow();
}

void TManagerWindow::SetCaption(const QString& Text)
{
    setWindowTitle(Text);
}

void TManagerWindow::SetStatusText(const QString& Text)
{
    fShellStatus = Text;
    UpdateStatusBar();
}

void TManagerWindow::SetWindowEnabled(bool Enabled)
{
    setEnabled(Enabled);
}

void TManagerWindow::SetPlacement(const QRect& Bounds, bool Maximized, const QSize& MinimumSize)
{
    setMinimumSize(MinimumSize);
    if (Bounds.isValid())
        setGeometry(Bounds);
    fMaximizeOnShow = Maximized;
    SetSplitterPercent(fSplitPercent);
}

void TManagerWindow::SetSplitterPercent(double Percent)
{
    fSplitPercent = Percent;
    // The tree panel is a share of the window's real width, within its limits.
    const int total = std::max(width(), minimumWidth());
    const int tree = std::clamp(TreeWidthFor(total, Percent), 330, std::max(330, total - 400));
    fSplitter->setSizes({tree, std::max(400, total - tree)});
}

double TManagerWindow::SplitterPercent() const
{
    return fSplitPercent;
}

TWindowBounds TManagerWindow::NormalBounds() const
{
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const QRect g = r.isValid() ? r : geometry();
    return TWindowBounds{g.left(), g.top(), g.width(), g.height()};
}

bool TManagerWindow::IsMaximized() const
{
    // Until it is first shown the window keeps the state it is to open in.
    return fPlaced ? isMaximized() : fMaximizeOnShow;
}

QObject* TManagerWindow::Reach(const QStringList& Path) const
{
    // As the form names them: every named component below the current one, the
    // nearest first, names compared ignoring case.
    const QObject* current = this;
    for (const QString& name : Path) {
        const QObject* next = nullptr;
        QList<const QObject*> level{current};
        while (!next && !level.isEmpty()) {
            QList<const QObject*> below;
            for (const QObject* o : level)
                for (const QObject* child : o->children()) {
                    if (!next && !child->objectName().isEmpty() &&
                        child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                        next = child;
                    below.append(child);
                }
            level = below;
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return const_cast<QObject*>(current);
}

QString TManagerWindow::FindControl(const QStringList& Path) const
{
    const QObject* o = Reach(Path);
    return o ? o->objectName() : QString();
}

void TManagerWindow::OperateControl(const QStringList& Path, bool Value)
{
    QObject* o = Reach(Path);
    if (!o || o == this)
        return;
    if (auto* action = qobject_cast<QAction*>(o)) {
        action->trigger();
    } else if (auto* radio = qobject_cast<QRadioButton*>(o)) {
        radio->setChecked(true);
    } else if (auto* check = qobject_cast<QCheckBox*>(o)) {
        check->setChecked(Value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
        button->click();
    } else if (auto* page = qobject_cast<QWidget*>(o)) {
        // A page of a tab control becomes the shown page.
        for (QWidget* p = page->parentWidget(); p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                const int index = tabs->indexOf(page);
                if (index >= 0)
                    tabs->setCurrentIndex(index);
                break;
            }
    }
}

QString TManagerWindow::ComponentName() const
{
    return objectName();
}

void TManagerWindow::closeEvent(QCloseEvent* Event)
{
    // The window's close command: the shown frame's edits are taken as OK takes them,
    // then the shell decides (put the window away, or end the program).
    Event->ignore();
    AcceptAll();
    if (OnCloseRequest)
        OnCloseRequest();
}

void TManagerWindow::TellShown()
{
    const bool shown = IsShown();
    if (shown == fLastShown)
        return;
    fLastShown = shown;
    if (OnShownChanged)
        OnShownChanged(shown);
}

void TManagerWindow::changeEvent(QEvent* Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange) {
        TellShown();
        // Minimising saves; it runs once the state change is through.
        if (isMinimized() && !(static_cast<QWindowStateChangeEvent*>(Event)->oldState() & Qt::WindowMinimized))
            QTimer::singleShot(0, this, [this] {
                if (isMinimized())
                    MinimizeCommand();
            });
    }
}

namespace {

// The item to select when the manager next shows its tree.
TCustomVekData*& PendingSelection()
{
    static TCustomVekData* item = nullptr;
    return item;
}

} // namespace

void TManagerWindow::SelectWhenShown(TCustomVekData* Item)
{
    TManagerWindow* m = Instance();
    if (m && m->TreeHeld()) {
        PendingSelection() = nullptr;
        m->SelectExpanded(Item);
        return;
    }
    PendingSelection() = Item;
}

void TManagerWindow::HoldTree()
{
    fTreeRelease->stop();
    TVekMainFile* main = fW ? fW->PhraseData : nullptr;
    if (main && fModel->MainFile() != main)
        fModel->SetMainFile(main);
    // An item deleted meanwhile has no node in the tree built now, and is passed over.
    if (TCustomVekData* item = std::exchange(PendingSelection(), nullptr); item && TreeHeld())
        SelectExpanded(item);
}

void TManagerWindow::SelectExpanded(TCustomVekData* Item)
{
    SelectItem(Item);
    const QModelIndex i = fModel->IndexOf(Item);
    if (i.isValid())
        fTree->expand(i);
}

void TManagerWindow::ReleaseTree()
{
    // A bulk change in progress keeps its tree until it has ended; the window shown
    // again keeps it too.
    if (isVisible() || fModel->InUpdate()) {
        if (!isVisible())
            fTreeRelease->start();
        return;
    }
    fModel->SetMainFile(nullptr);
}

bool TManagerWindow::TreeHeld() const
{
    return fModel->MainFile() != nullptr;
}

void TManagerWindow::showEvent(QShowEvent* Event)
{
    HoldTree();
    QMainWindow::showEvent(Event);
    // Word wrap is a stored setting of the program.
    if (fW)
        doWrap = fW->Settings.doWrap;
    ApplyEditorViewOptions();
    TellShown();
}

void TManagerWindow::ApplyEditorViewOptions()
{
    auto* frame = dynamic_cast<TPhraseFrame*>(EditorFrame(VekDataTypes::Phrase));
    if (!frame)
        return;
    QTextEdit* memo = frame->RichMemo;
    memo->setLineWrapMode(doWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(doWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    QTextOption option = memo->document()->defaultTextOption();
    QTextOption::Flags flags = option.flags();
    flags.setFlag(QTextOption::ShowTabsAndSpaces, doShowChars);
    flags.setFlag(QTextOption::ShowLineAndParagraphSeparators, doShowChars);
    option.setFlags(flags);
    memo->document()->setDefaultTextOption(option);
}

void TManagerWindow::hideEvent(QHideEvent* Event)
{
    QMainWindow::hideEvent(Event);
    if (TreeHeld())
        fTreeRelease->start();
    TellShown();
}
