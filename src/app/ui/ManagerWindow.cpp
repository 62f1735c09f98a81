#include "app/ui/ManagerWindow.h"
#include "app/ui/TreeIcons.h"

#include "app/DragRules.h"
#include "app/FileCommands.h"
#include "app/FrameRules.h"
#include "app/PhraseTreeModel.h"
#include "app/ShellInternal.h"
#include "app/ShellState.h"
#include "app/WindowPlacement.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"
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
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "input/MainWnd.h"
#include "macros/MacroDialogData.h"
#include "model/ExtendedFile.h"
#include "model/FileBackups.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextOption>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

// ====================================================================== the two trees

// The flat list of search results; nothing fills it in this version, but the view mode
// switches to it and back.
class TPhraseListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void SetItems(const QList<TCustomVekData*>& Items)
    {
        beginResetModel();
        fItems = Items;
        endResetModel();
    }
    void Forget(TCustomVekData* Item)
    {
        const int row = int(fItems.indexOf(Item));
        if (row < 0)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        fItems.removeAt(row);
        endRemoveRows();
    }
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : int(fItems.size());
    }
    QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override
    {
        if (Parent.isValid() || Column != 0 || Row < 0 || Row >= fItems.size())
            return QModelIndex();
        return createIndex(Row, 0);
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= fItems.size())
            return QVariant();
        TCustomVekData* item = fItems[Index.row()];
        if (Role == Qt::DisplayRole || Role == Qt::AccessibleTextRole)
            return TreeNodeCaption(item, false);
        if (Role == Qt::ToolTipRole)
            return item->GetDataPath(QStringLiteral(" \u00bb "));
        if (Role == TPhraseTreeModel::ItemRole)
            return QVariant::fromValue(static_cast<void*>(item));
        return QVariant();
    }

private:
    QList<TCustomVekData*> fItems;
};

class TPhraseTreeView : public QTreeView {
public:
    TPhraseTreeView(TManagerWindow* Window, const QString& Name) : QTreeView(Window), fWindow(Window)
    {
        setObjectName(Name);
        setHeaderHidden(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setUniformRowHeights(true);
        setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    }

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (state() == QAbstractItemView::EditingState || !fWindow->TreeKey(this, Event))
            QTreeView::keyPressEvent(Event);
    }
    void keyReleaseEvent(QKeyEvent* Event) override
    {
        QTreeView::keyReleaseEvent(Event);
        if (Event->key() == 0 || Event->isAutoRepeat())
            return;
        if (fWindow->KD && fWindow->FC)
            fWindow->ProcessFocusChange(this);
        else
            fWindow->ResetTreeFlags();
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        fWindow->MU = 0;
        QTreeView::mousePressEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        QTreeView::mouseReleaseEvent(Event);
        ++fWindow->MU;
        fWindow->ProcessFocusChange(this);
    }
    void contextMenuEvent(QContextMenuEvent* Event) override
    {
        fWindow->ProcessFocusChange(this);
        fWindow->ShowTreePopup(Event->globalPos());
    }
    void startDrag(Qt::DropActions Actions) override
    {
        if (DragDrop)
            DragDrop->StartDrag();
        else
            QTreeView::startDrag(Actions);
    }
    void dragEnterEvent(QDragEnterEvent* Event) override
    {
        DragDrop ? DragDrop->DragEnter(Event) : QTreeView::dragEnterEvent(Event);
    }
    void dragMoveEvent(QDragMoveEvent* Event) override
    {
        DragDrop ? DragDrop->DragMove(Event) : QTreeView::dragMoveEvent(Event);
    }
    void dragLeaveEvent(QDragLeaveEvent* Event) override
    {
        DragDrop ? DragDrop->DragLeave() : QTreeView::dragLeaveEvent(Event);
    }
    void dropEvent(QDropEvent* Event) override
    {
        DragDrop ? DragDrop->Drop(Event) : QTreeView::dropEvent(Event);
    }
    void paintEvent(QPaintEvent* Event) override
    {
        QTreeView::paintEvent(Event);
        if (DragDrop) {
            QPainter painter(viewport());
            DragDrop->PaintIndicator(painter);
        }
    }

public:
    // Drag and drop of the phrase tree (the list of search results takes none).
    TTreeDragDrop* DragDrop = nullptr;

private:
    TManagerWindow* fWindow;
};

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

QString TextF(int Number, const QString& Arg)
{
    QString t = FTLanguage().TranslateStr(Number);
    return t.replace(QLatin1String("%s"), Arg).replace(QLatin1String("%d"), Arg);
}

QString ShortLocation(const TCustomVekFile* File)
{
    return ShortenTextMiddle(File->GetCurrentFile(false), 60, 8, 6, u"/\\");
}

// A text made only of hyphens and underscores turns a phrase into a separator.
bool IsSeparatorText(const QString& Text)
{
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), [](QChar c) { return c == u'-' || c == u'_'; });
}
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
    setObjectName(QStringLiteral("vekMWnd4"));
    fModel = new TPhraseTreeModel(this);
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
    resize(760, 570);
    UpdateControls();
}

TManagerWindow::~TManagerWindow()
{
    if (TheManager == this)
        TheManager = nullptr;
    AttachPhraseData(nullptr);
}

void TManagerWindow::BuildActions()
{
    static const char* const menuNames[] = {"FileMenu",   "EditMenu",         "NewMenu", "MacrosMenu",
                                            "ImportExportMenu", "ViewMenu", "HelpMenu"};
    for (int i = 0; i < 7; ++i) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(QLatin1String(menuNames[i]));
        fMenus.append(m);
    }
    fFileMenu = fMenus[0];
    fSortMenu = new QMenu(this);
    fSortMenu->setObjectName(QLatin1String(SortMenuName));
    fImportMenu = new QMenu(this);
    fImportMenu->setObjectName(QLatin1String(ImportMenuName));

    fToolBar = addToolBar(QString());
    fToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Pictures from the desktop's icon theme; a command without one shows its text.
    UseInstalledIconTheme();
    fToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TToolGroup lastGroup = TToolGroup::None;
    // The toolbar shows its groups in a fixed order, whatever the menus' order.
    static const TToolGroup toolOrder[] = {TToolGroup::Clipboard, TToolGroup::File, TToolGroup::Items,
                                           TToolGroup::Macros, TToolGroup::Help};
    for (const TManagerActionDef& d : ManagerActionDefs()) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(d.Name));
        a->setCheckable(d.Checkable);
        if (*d.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.Shortcut)));
        fActions.insert(QLatin1String(d.Name), a);
        if (const QString icon = ManagerActionIconName(QLatin1String(d.Name)); !icon.isEmpty())
            a->setIcon(QIcon::fromTheme(icon));
        QMenu* menu = fMenus[int(d.Menu)];
        const QString name = QLatin1String(d.Name);
        if (name.startsWith(QLatin1String("Sort")))
            menu = fSortMenu;
        else if (d.Menu == TManagerMenu::ImportExport && name.contains(QLatin1String("Imp")) &&
                 name != QLatin1String("ImportAct"))
            menu = fImportMenu;
        menu->addAction(a);
        if (name == QLatin1String("FindRepAct"))
            fMenus[int(TManagerMenu::Edit)]->addMenu(fSortMenu);
        if (name == QLatin1String("ImportAct"))
            fMenus[int(TManagerMenu::ImportExport)]->addMenu(fImportMenu);
    }
    for (TToolGroup g : toolOrder) {
        if (lastGroup != TToolGroup::None)
            fToolBar->addSeparator();
        lastGroup = g;
        for (const TManagerActionDef& d : ManagerActionDefs())
            if (d.Tool == g) {
                QAction* a = fActions.value(QLatin1String(d.Name));
                if (g != TToolGroup::Macros) {
                    fToolBar->addAction(a);
                    continue;
                }
                // The toolbar's macro group waits until a macro was used; the Macros
                // menu always offers its commands, so the toolbar gets buttons of its own.
                auto* tool = new QAction(a->icon(), a->text(), fToolBar);
                tool->setObjectName(a->objectName() + QStringLiteral("Tool"));
                const auto follow = [a, tool] {
                    tool->setEnabled(a->isEnabled());
                    tool->setText(a->text());
                    tool->setIcon(a->icon());
                    tool->setToolTip(a->toolTip());
                };
                follow();
                connect(a, &QAction::changed, tool, follow);
                connect(tool, &QAction::triggered, a, &QAction::trigger);
                fToolBar->addAction(tool);
                fMacroTools.append(tool);
            }
    }
    AddSortEntries();
    ExitAct = fActions.value(QStringLiteral("ExitAct"));
    // Hiding the window is the manager's own command (the OK of the window).
    HideAct = new QAction(this);
    HideAct->setObjectName(QStringLiteral("HideAct"));
    fFileMenu->insertAction(ExitAct, HideAct);
    fFileMenu->insertSeparator(ExitAct);
    // Debug runs test the focused folder's permissions from the Help menu (the menu
    // hides the separator while the entries are hidden).
    QMenu* help = fMenus[int(TManagerMenu::Help)];
    help->addSeparator();
    for (const auto& [name, text] : {std::pair{CanReadItemName, "Permission Test: Can &Read..."},
                                     std::pair{CanWriteItemName, "Permission Test: Can &Write..."}}) {
        auto* a = new QAction(QString::fromLatin1(text), this);
        a->setObjectName(QLatin1String(name));
        fActions.insert(QLatin1String(name), a);
        help->addAction(a);
    }
}

void TManagerWindow::BuildPopups()
{
    const auto act = [this](const char* Name) { return fActions.value(QLatin1String(Name)); };
    fTreePopup = new QMenu(this);
    fTreePopup->setObjectName(QStringLiteral("TreePopup"));
    for (const char* n : {"CutNodeAct", "CopyNodeAct", "PasteNodeAct", "", "DelAct", "DuplicateAct", "", "UpAct",
                          "DownAct", "", "ActiveAct", "ShowInPopupAct", "PlaceOnDesktopAct", "", "FolderPropsAct"}) {
        if (!*n)
            fTreePopup->addSeparator();
        else
            fTreePopup->addAction(act(n));
        if (QLatin1String(n) == QLatin1String("DuplicateAct"))
            fTreePopup->addMenu(fMenus[int(TManagerMenu::New)]);
        if (QLatin1String(n) == QLatin1String("DownAct"))
            fTreePopup->addMenu(fSortMenu);
    }
    // A Snipwright library holds groups and snippets only, and takes no items of
    // other libraries: its menu makes, removes, orders and sorts them.
    fSWPopup = new QMenu(this);
    fSWPopup->setObjectName(QStringLiteral("SWPopup"));
    for (const char* n : {"NewFolderAct", "NewPhraseAct", "NewRTFPhraseAct", "", "DelAct", "DuplicateAct", "", "UpAct",
                          "DownAct", "", "FolderPropsAct"}) {
        if (!*n)
            fSWPopup->addSeparator();
        else
            fSWPopup->addAction(act(n));
        if (QLatin1String(n) == QLatin1String("DownAct"))
            fSWPopup->addMenu(fSortMenu);
    }
    // The automatic lists have a menu of their own.
    fExFilePopup = new QMenu(this);
    fExFilePopup->setObjectName(QStringLiteral("ExFilePopup"));
    fExDeactivate = new QAction(this);
    fExDeactivate->setObjectName(QStringLiteral("ExDeactivateItem"));
    fExClear = new QAction(this);
    fExClear->setObjectName(QStringLiteral("ExClearItem"));
    fExClear->setCheckable(true);
    connect(fExDeactivate, &QAction::triggered, this, [this] {
        if (auto* list = dynamic_cast<TExtendedFile*>(LastSelected)) {
            SaveFrameData(false, false);
            list->SetActive(false);
            LoadFrameData(list, VekUpdateTypes::All);
            fModel->NodeChanged(list);
            RefreshControls();
        }
    });
    connect(fExClear, &QAction::triggered, this, [this](bool On) {
        if (auto* list = dynamic_cast<TExtendedFile*>(LastSelected); list && list->CheckCanChange(false, false)) {
            list->SetClearOnExit(On);
            // The shown frame's box follows.
            if (auto* frame = qobject_cast<TExtendedFrame*>(EditorFrame(VekDataTypes::ExtendedFile));
                frame && frame->curData == list)
                frame->ClearCheck->setChecked(On);
        }
    });
    static const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
        {"SaveAct", QStyle::SP_DialogSaveButton},     {"OpenLocalFileAct", QStyle::SP_DialogOpenButton},
        {"NewLocalFileAct", QStyle::SP_FileIcon},     {"CancelAct", QStyle::SP_DialogCancelButton},
        {"RefreshAct", QStyle::SP_BrowserReload},     {"DelAct", QStyle::SP_TrashIcon},
        {"UpAct", QStyle::SP_ArrowUp},                {"DownAct", QStyle::SP_ArrowDown},
        {"NewFolderAct", QStyle::SP_FileDialogNewFolder}, {"HelpAct", QStyle::SP_DialogHelpButton},
        {"ExitAct", QStyle::SP_DialogCloseButton},    {"FolderPropsAct", QStyle::SP_FileDialogDetailedView}};
    for (const auto& [name, icon] : icons)
        act(name)->setIcon(style()->standardIcon(icon));
}

void TManagerWindow::ShowTreePopup(const QPoint& GlobalPos)
{
    QMenu* menu = fTreePopup;
    TCustomVekData* item = LastSelected;
    auto* list = dynamic_cast<TExtendedFile*>(item);
    auto* inList = item ? dynamic_cast<TExtendedFile*>(item->ParentData()) : nullptr;
    if (list || inList) {
        menu = fExFilePopup;
        menu->clear();
        if (list) {
            fExDeactivate->setEnabled(list->Active() && list->CheckCanChange(false, false));
            fExClear->setChecked(list->ClearOnExit());
            fExClear->setEnabled(list->CheckCanChange(false, false) && !list->PassEnabled());
            menu->addAction(fExDeactivate);
            menu->addAction(fExClear);
            menu->addAction(Action(QStringLiteral("ExportAct")));
        } else {
            menu->addAction(Action(QStringLiteral("DelAct")));
        }
    } else if (item && item->IsSW()) {
        menu = fSWPopup;
    }
    if (TestPopupShown)
        TestPopupShown(menu);
    else
        menu->popup(GlobalPos);
}

void TManagerWindow::BindCommands()
{
    const auto on = [this](const char* Name, auto F) { BindAction(Name, this, F, 19); };
    connect(HideAct, &QAction::triggered, this, [this] { OkCommand(); });
    for (const TManagerActionDef& d : ManagerActionDefs())
        if (d.Menu == TManagerMenu::ImportExport && d.PendingText == 0) {
            const QString name = QLatin1String(d.Name);
            on(d.Name, [this, name] {
                if (ExchangeCommand())
                    ExchangeCommand()(name, LastSelected);
            });
        }
    on("ExitAct", [this] {
        if (OnCloseRequest)
            OnCloseRequest();
    });
    const auto file = [this, on](const char* Name, void (*F)(TManagerWindow*, TFileCommands&)) {
        on(Name, [this, F] {
            if (TFileCommands* c = FileCommands()) {
                F(this, *c);
                RefreshControls();
            }
        });
    };
    file("SaveAct", [](TManagerWindow*, TFileCommands& c) { c.Save(); });
    file("SaveAsAct", [](TManagerWindow*, TFileCommands& c) { c.SaveAs(); });
    file("CancelAct", [](TManagerWindow*, TFileCommands& c) { c.CancelChanges(); });
    file("OpenLocalFileAct", [](TManagerWindow*, TFileCommands& c) { c.Open(); });
    file("NewLocalFileAct", [](TManagerWindow* w, TFileCommands& c) {
        if (TCustomVekFile* f = c.NewLocalFile())
            w->SelectItem(f);
    });
    file("PassAct", [](TManagerWindow*, TFileCommands& c) { c.Password(); });
    file("RestoreBackupAct", [](TManagerWindow*, TFileCommands& c) { c.RestoreBackup(); });
    file("SettingsAct", [](TManagerWindow*, TFileCommands& c) { c.Settings(); });
    file("OpenURLFileAct", [](TManagerWindow*, TFileCommands& c) { c.OpenRemote(VekFileTypes::URL); });
    file("OpenFTPFileAct", [](TManagerWindow*, TFileCommands& c) { c.OpenRemote(VekFileTypes::FTP); });
    file("NewURLFileAct", [](TManagerWindow* w, TFileCommands& c) {
        if (TCustomVekFile* f = c.NewRemoteFile(VekFileTypes::URL))
            w->SelectItem(f);
    });
    file("NewFTPFileAct", [](TManagerWindow* w, TFileCommands& c) {
        if (TCustomVekFile* f = c.NewRemoteFile(VekFileTypes::FTP))
            w->SelectItem(f);
    });
    file("OpenSQLFileAct", [](TManagerWindow*, TFileCommands& c) { c.OpenSQLFile(); });
    file("NewSQLFileAct", [](TManagerWindow* w, TFileCommands& c) {
        if (TCustomVekFile* f = c.NewSQLFile())
            w->SelectItem(f);
    });
    file("BackupAct", [](TManagerWindow*, TFileCommands& c) { c.BackupSQL(); });
    file("RestoreAct", [](TManagerWindow*, TFileCommands& c) { c.RestoreSQL(); });
    file("OptimizeAct", [](TManagerWindow*, TFileCommands& c) { c.OptimizeSQL(); });
    on("UpAct", [this] { MoveUp(); });
    on("DownAct", [this] { MoveDown(); });
    on("DuplicateAct", [this] { Duplicate(); });
    on("SortAscAct", [this] { Sort(false); });
    on("SortDescAct", [this] { Sort(true); });
    on("ActiveAct", [this] { ToggleActive(); });
    on("ShowInPopupAct", [this] { ToggleShowInPopup(); });
    on("PlaceOnDesktopAct", [this] {
        if (OnPlaceOnDesktop)
            OnPlaceOnDesktop(LastSelected);
        RefreshControls();
    });
    on("SelectAllNodesAct", [this] { SelectAllNodes(); });
    on("RefreshAct", [this] { Reload(); });
    on("UpdatesAct", [] { OpenDownloadPage(); });
    on("LogAct", [] { Logger().ShowViewer(); });
    on("WrapAct", [this] {
        doWrap = !doWrap;
        if (fW)
            fW->Settings.doWrap = doWrap;
        ApplyEditorViewOptions();
        RefreshControls();
    });
    on("CharsAct", [this] {
        doShowChars = !doShowChars;
        ApplyEditorViewOptions();
        RefreshControls();
    });
    on("GutterAct", [this] {
        doGutter = !doGutter;
        RefreshControls();
    });
}

void TManagerWindow::TranslateTexts(const QString& DocumentsFolder)
{
    fDocumentsFolder = DocumentsFolder;
    static const TManagerMenu menus[] = {TManagerMenu::File,   TManagerMenu::Edit,         TManagerMenu::New,
                                         TManagerMenu::Macros, TManagerMenu::ImportExport, TManagerMenu::View,
                                         TManagerMenu::Help};
    for (int i = 0; i < 7; ++i)
        fMenus[i]->setTitle(FrameCaption(ManagerMenuTextNo(menus[i]), ManagerMenuText(menus[i])));
    fSortMenu->setTitle(FrameCaption(3497, "&Sort"));
    for (QAction* a : fSortEntries)
        a->setText(FrameCaption(a->property("TextNo").toInt(), a->property("English").toByteArray().constData()));
    fImportMenu->setTitle(FrameCaption(3498, "&Import"));
    fToolBar->setWindowTitle(FrameCaption(3499, "Commands"));
    for (const TManagerActionDef& d : ManagerActionDefs()) {
        QAction* a = fActions.value(QLatin1String(d.Name));
        a->setText(FrameCaption(d.TextNo, d.Text));
        a->setToolTip(d.PendingText ? FTLanguage().TranslateStr(d.PendingText) : QString());
    }
    HideAct->setText(FrameCaption(3107, "&Hide window"));
    fExDeactivate->setText(FrameCaption(3604, "&Deactivate"));
    fExClear->setText(FrameCaption(3605, "&Clear on exit"));
    UpdateControls();
}

QAction* TManagerWindow::Action(const QString& Name) const
{
    return fActions.value(Name, nullptr);
}

void TManagerWindow::BindAction(const char* Name, QObject* Context, std::function<void()> Command, int ErrorCode)
{
    QAction* a = Action(QLatin1String(Name));
    if (!a)
        return;
    connect(a, &QAction::triggered, Context, [this, Command = std::move(Command), ErrorCode] {
        try {
            Command();
        } catch (const std::exception& e) {
            if (fW)
                fW->DoLog(QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #%1").arg(ErrorCode), 8);
        }
    });
}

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
    if (fEditorActions)
        fEditorActions->LogUnavailable(Window);
    // The insert-macro dialogs list the autotexts of this library.
    if (Window)
        SetMacroDialogData({[Window] {
                                QStringList l;
                                Window->GetAutotextList(&l);
                                return l;
                            },
                            [Window] {
                                QStringList l;
                                Window->GetAutotextListFiltered(&l);
                                return l;
                            },
                            [Window](const QString& A) {
                                bool folder = false;
                                return Window->IsRandomInsertAutotext(A, folder);
                            }});
    else
        SetMacroDialogData({});
    if (auto* lists = qobject_cast<TExtendedFrame*>(fFrames->Frame(VekDataTypes::ExtendedFile)))
        lists->Settings = Window ? &Window->Settings : nullptr;
    fModel->SetMainFile(Window ? Window->PhraseData : nullptr);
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
        fModel->StateHint = [Window](TCustomVekData* Item) { return Window->GetItemStateText(Item); };
        fModel->FolderCountText = [Window](TCustomVekData* Item) { return Window->GetFolderCountText(Item); };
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
        folder->DeleteChild(Item);
        if (auto* var = dynamic_cast<TVekVariable*>(
                folder->InsertNew(prev, VekDataTypes::Variable, FTLanguage().TranslateStr(1006), owner, true))) {
            var->SetValue(value);
            var->SetIncrement(1);
            SelectItem(var);
        }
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
    fW->TmpEnable(false);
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
    fW->TmpEnable(true);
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
    fW->TmpEnable(false);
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
    fW->TmpEnable(true);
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
    fW->TmpEnable(false);
    fW->PhraseData->BeginUpdate();
    fW->ShowWaitForm(FTLanguage().TranslateStr(2949), total);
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
    fW->HideWaitForm();
    fW->PhraseData->EndUpdate();
    fW->TmpEnable(true);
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
    fW->TmpEnable(false);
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
    fW->TmpEnable(true);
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

// ====================================================================== state

TActionContext TManagerWindow::ActionContext() const
{
    TActionContext c;
    c.Main = fW ? fW->PhraseData : nullptr;
    c.Item = LastSelected;
    c.ListView = fViewMode == tvmList;
    c.SelectedCount = LastSelCount;
    c.MacroUsed = fW && fW->Shell && fW->Shell->MacroUsed;
    c.doCSV = doCSV;
    c.ClipboardHasItems = TItemClipboard::HoldsItems();
    // The word processor's lists and documents are read and written as files, which
    // needs no running word processor.
    c.WordExists = true;
    c.Wrap = doWrap;
    c.ShowChars = doShowChars;
    c.Gutter = doGutter;
    if (fEditorActions)
        fEditorActions->FillContext(c);
    c.SnipwrightExport = fW && (fW->Settings.doSnipwright || fW->Settings.ShowHidden());
    c.DebugMode = fW && fW->Settings.doDebug;
    c.HasToolbar = HasToolbar;
    c.LinkHandler = LinkHandlerRegistered;
    if (fW && fW->Shell && fW->Shell->FileCommands) {
        c.FileCommands = true;
        c.BackupCount = BackupSettings().BackupCount;
        c.BackupFolderHasFiles = fW->Shell->FileCommands->CanRestoreBackup();
    }
    return c;
}

void TManagerWindow::ApplyActionStates(const TActionStates& States)
{
    for (auto it = States.begin(); it != States.end(); ++it) {
        if (it.key() == QLatin1String(SortMenuName)) {
            fSortMenu->setEnabled(it->Enabled);
            for (QAction* a : fSortEntries)
                a->setEnabled(it->Enabled);
            continue;
        }
        if (it.key() == QLatin1String(ImportMenuName)) {
            fImportMenu->setEnabled(it->Enabled);
            continue;
        }
        QAction* a = fActions.value(it.key());
        if (!a)
            continue;
        a->setEnabled(it->Enabled);
        a->setVisible(it->Visible);
        if (a->isCheckable())
            a->setChecked(it->Checked);
        if (it->TextNo)
            a->setText(TextF(it->TextNo, it->TextArg));
    }
    if (fEditing)
        if (QAction* del = Action(QStringLiteral("DelAct")))
            del->setEnabled(false);
}

void TManagerWindow::UpdateControls()
{
    FileCommands();
    const TActionContext c = ActionContext();
    fModel->SetFocusedItem(TPhraseTreeModel::ItemAt(fTree->currentIndex()));
    ApplyActionStates(ComputeActionStates(c));
    // Items marked by a cut show faded until the clipboard no longer holds them (a
    // phrase pasted through the clipboard holds it only until the user's contents,
    // the cut among them, come back).
    if (fItemCommands && fItemCommands->Clipboard().IsCutting() && !c.ClipboardHasItems && !ClipboardSaveHeld())
        fItemCommands->ClearCutMarks();
    fTree->viewport()->update();
    for (QAction* a : fMacroTools)
        a->setVisible(MacroGroupVisible(c));
    UpdateStatusBar();
}

void TManagerWindow::RefreshControls()
{
    UpdateControls();
}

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

QString TManagerWindow::StatusLine() const
{
    if (fW && fW->Shell && !fW->Shell->StatusString.isEmpty())
        return fW->Shell->StatusString;
    TCustomVekData* item = LastSelected;
    TCustomVekFile* f = item ? (item->IsPhraseFile() ? static_cast<TCustomVekFile*>(item) : item->ParentFile()) : nullptr;
    const TFTLanguage& lang = FTLanguage();
    if (item && f) {
        static const int reasons[][2] = {{5, 853}, {6, 854}, {7, 866}, {8, 878}, {9, 2706}, {10, 955},
                                         {3, 335}, {12, 335}, {14, 2959}};
        if (f->fCacheLoaded)
            return TextF(2734, ShortenTextMiddle(f->GetCurrentFile(true), 60, 8, 6, u"/\\"));
        for (const auto& r : reasons)
            if (f->BlockReason() == r[0])
                return lang.TranslateStr(r[1]);
        if (f->BlockReason() == 11)
            return TextF(2962, ShortLocation(f));
        if (f->IsNetwork() && !f->fCanWrite)
            return lang.TranslateStr(2735);
        if (f->fBusy)
            return TextF(2731, f->GetBusyUser(true));
        if (f->IsReadOnly())
            return TextF(f->FileType() == VekFileTypes::URL ? 2739 : 2730, ShortLocation(f));
        if (item->FailedToLock())
            return item->DataRemoved() ? QString() : lang.TranslateStr(2729);
        if (!item->CheckCanChange(false, false))
            return lang.TranslateStr(2733);
        auto* folder = dynamic_cast<TCustomVekFolder*>(item);
        if ((folder && !folder->Active()) || (item->ParentData() && !item->ParentData()->Active()))
            return lang.TranslateStr(2738);
        if (item->IsPhraseFile() && item->DataType() != VekDataTypes::ExtendedFile)
            return lang.TranslateStr(2970 + f->FileType()) + QStringLiteral(": ") + f->GetCurrentFile(false);
    }
    if (LastSelCount >= 2)
        return TextF(2997, QString::number(LastSelCount));
    // The statistics line: where the item lies.
    if (item && !item->IsPhraseFile())
        return item->GetDataPath(QStringLiteral(" \u00bb "));
    return fShellStatus;
}

void TManagerWindow::UpdateStatusBar()
{
    fStatus->setText(QStringLiteral("  ") + StatusLine());
}

// ====================================================================== the window

void TManagerWindow::OpenMain()
{
    // Opening the manager checks the phrase files in the background: a file that
    // another program changed meanwhile is merged or loaded again, a database file
    // that other users changed loads again, one whose connection broke connects again.
    if (!isVisible() && fW && fW->PhraseData) {
        fW->PhraseData->CheckFilesReload();
        // The files whose password is asked when the manager opens ask it now; a
        // refused or cancelled password leaves the window closed.
        fW->TmpEnable(false);
        const bool passed = fW->PhraseData->CheckPasswords(false, true);
        fW->TmpEnable(true);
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
        fW->TmpEnable(false);
    AcceptAll();
    if (OnCommitted)
        OnCommitted();
    if (fW && fW->Shell && fW->Shell->TrayAvailable)
        HideMain();
    if (fW)
        fW->TmpEnable(true);
}

void TManagerWindow::OkCommand()
{
    if (fW)
        fW->TmpEnable(false);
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
        fW->TmpEnable(true);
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
    return isMaximized();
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
    // The window's close command: the shell decides (hide or end the program).
    Event->ignore();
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

void TManagerWindow::showEvent(QShowEvent* Event)
{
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
    TellShown();
}
