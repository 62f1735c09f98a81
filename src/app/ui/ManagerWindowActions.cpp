// The manager window's actions and menus: building them and binding their commands,
// their enabled and checked states, and the status line.

#include "app/ui/ManagerWindow.h"
#include "app/ui/ManagerTreeViews.h"
#include "app/ui/TreeIcons.h"

#include "app/FileCommands.h"
#include "app/PhraseTreeModel.h"
#include "app/ShellInternal.h"
#include "app/Shell.h"
#include "core/StrParseU.h"
#include "app/ui/ManagerEditorActions.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/frames/ExtendedFrame.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "input/MainWnd.h"
#include "model/ExtendedFile.h"
#include "model/FileBackups.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

QString TextF(int Number, const QString& Arg)
{
    QString t = FTLanguage().TranslateStr(Number);
    return t.replace(QLatin1String("%s"), Arg).replace(QLatin1String("%d"), Arg);
}

QString ShortLocation(const TCustomVekFile* File)
{
    return ShortenTextMiddle(File->GetCurrentFile(false), 60, 8, 6, u"/\\");
}

} // namespace

// ====================================================================== actions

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
    // Pictures from the desktop's icon theme (chosen at start, UseInstalledIconTheme);
    // a command without one shows its text.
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
    // The style's pictures stand in where the icon theme has none of the command's name
    // (and serve the commands that have no name in it).
    for (const auto& [name, icon] : icons) {
        const QString themed = ManagerActionIconName(QLatin1String(name));
        act(name)->setIcon(themed.isEmpty() ? style()->standardIcon(icon)
                                            : QIcon::fromTheme(themed, style()->standardIcon(icon)));
    }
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
        if (OnExit)
            OnExit();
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

