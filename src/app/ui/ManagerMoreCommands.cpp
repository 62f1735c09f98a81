#include "app/ui/ManagerMoreCommands.h"

#include "app/ui/DialogText.h"
#include "app/ConfigXml.h"
#include "app/FileCommands.h"
#include "app/FindReplace.h"
#include "app/FolderProperties.h"
#include "app/PhraseTreeModel.h"
#include "app/Shell.h"
#include "app/WebPages.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/FindReplaceDlg.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/VekFrame.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/MainWnd.h"
#include "model/ExtendedFile.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "platform/DesktopShell.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>

namespace {

using dialog_text::Text;

void Error(const QString& Message)
{
    Logger().Add(Message, true, lmExceptions);
    ShowMessageBox(Message, FrameCaption(825, "Error"), mbOK);
}

TPhraseTreeModel* TreeModel(TManagerWindow* W)
{
    auto* tree = W->findChild<QTreeView*>(QStringLiteral("PhraseTree"));
    return tree ? qobject_cast<TPhraseTreeModel*>(tree->model()) : nullptr;
}

void Fill(THiddenDlg& D, const TFolderProperties& P)
{
    D.SetFileName(P.Path);
    if (!P.PathIsFile)
        D.PathDataLbl->unsetCursor();
    const QLocale locale;
    D.SizeDataLbl->setText(locale.toString(P.Size) + u' ' + FrameCaption(2209, "bytes"));
    D.CreatedDataLbl->setText(P.Created.isValid() ? locale.toString(P.Created, QLocale::LongFormat) : QString());
    D.ModifiedDataLbl->setText(P.Modified.isValid() ? locale.toString(P.Modified, QLocale::LongFormat) : QString());
    D.ItemsDataLbl->setText(locale.toString(P.Items));
    D.FoldersDataLbl->setText(locale.toString(P.Folders));
    D.ReadOnlyDataLbl->setText(P.ReadOnly ? FrameCaption(2207, "Yes") : FrameCaption(2208, "No"));
    const THiddenOptions& o = P.Options;
    D.ImportOnly->setChecked(o.ImportOnly);
    D.Silent->setChecked(o.Silent);
    D.Optimize->setChecked(o.Optimize);
    D.CanExport->setChecked(o.CanExport);
    D.DoMerge->setChecked(o.DoMerge);
    D.ForceReadOnly->setChecked(o.ForceReadOnly);
    D.HideSubitems->setChecked(o.HideSubitems);
    D.HideInsertMenu->setChecked(o.HideInsertMenu);
    D.VersionMemo->setVisible(P.IsFile);
    D.VersionMemo->setPlainText(P.IsFile ? FrameCaption(3943, "Hidden parameters:") + u'\n' +
                                               QStringLiteral("Version: %1").arg(P.Version)
                                         : QString());
    D.SetModes(P.HiddenShown, P.FileRows);
}

THiddenOptions ReadOptions(const THiddenDlg& D)
{
    return {D.ImportOnly->isChecked(), D.Silent->isChecked(),        D.Optimize->isChecked(),
            D.CanExport->isChecked(),  D.DoMerge->isChecked(),       D.ForceReadOnly->isChecked(),
            D.HideSubitems->isChecked(), D.HideInsertMenu->isChecked()};
}

} // namespace

TManagerMoreCommands::TManagerMoreCommands(TManagerWindow* Window)
    : QObject(Window), fWindow(Window)
{
    LinkPaths = LinkHandlerPaths();
    ProgramPath = QCoreApplication::applicationFilePath();
    setObjectName(QStringLiteral("ManagerMoreCommands"));
    const auto on = [this](const char* Name, auto F) { fWindow->BindAction(Name, this, F, 21); };
    const auto file = [this](void (*F)(TManagerWindow*, TFileCommands&)) {
        return [this, F] {
            TvekMWnd4* w = fWindow->PhraseWindow();
            if (w && w->Shell && w->Shell->FileCommands) {
                F(fWindow, *w->Shell->FileCommands);
                fWindow->RefreshControls();
            }
        };
    };
    on("FolderPropsAct", [this] { ShowProperties(); });
    on("NewNetworkFileAct", file([](TManagerWindow* W, TFileCommands& C) {
           if (TCustomVekFile* f = C.NewNetworkFile())
               W->SelectItem(f);
       }));
    on("OpenNetworkFileAct", file([](TManagerWindow*, TFileCommands& C) { C.OpenNetwork(); }));
    on("FindRepAct", [this] { FindReplace(); });
    on("ProtocolAct", [this] { ToggleLinkHandler(); });
    on("HelpAct", [this] { OpenHelp(); });
    on("ShowConfigItem", [this] { OpenConfigFile(); });
    on("WantMoreAct", [this] { OpenMorePhrases(); });
    on("DonateAct", [this] { OpenDonate(); });
    // The check mark follows the desktop's files, which other programs may change.
    if (auto* fileMenu = fWindow->findChild<QMenu*>(QStringLiteral("FileMenu")))
        connect(fileMenu, &QMenu::aboutToShow, this, [this] { ReadLinkHandlerState(); });
    ReadLinkHandlerState();
    // The status bar's mouse: the hand shows where a double click opens the file.
    fStatusBar = fWindow->statusBar();
    fStatusBar->setMouseTracking(true);
    fStatusBar->installEventFilter(this);
}

TCustomVekFile* TManagerMoreCommands::SelectedLocalFile() const
{
    auto* f = dynamic_cast<TCustomVekFile*>(fWindow->LastSelected);
    if (!f || !f->IsPhraseFile() || dynamic_cast<TExtendedFile*>(f) || f->FileType() != VekFileTypes::Local)
        return nullptr;
    return f;
}

void TManagerMoreCommands::RunOpenCommand()
{
    TvekMWnd4* w = fWindow->PhraseWindow();
    if (!SelectedLocalFile() || !w || !w->Shell || !w->Shell->FileCommands)
        return;
    w->Shell->FileCommands->Open();
    fWindow->RefreshControls();
}

bool TManagerMoreCommands::eventFilter(QObject* Watched, QEvent* Event)
{
    QStatusBar* bar = fStatusBar;
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (!bar || !widget || (widget != bar && !bar->isAncestorOf(widget)))
        return QObject::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::ChildAdded:
        // The bar's texts take the mouse as the bar does.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(Event)->child())) {
            child->setMouseTracking(true);
            child->installEventFilter(this);
        }
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
        if (SelectedLocalFile())
            bar->setCursor(Qt::PointingHandCursor);
        else
            bar->unsetCursor();
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton && SelectedLocalFile()) {
            RunOpenCommand();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

// ------------------------------------------------------------------ properties

void TManagerMoreCommands::ShowProperties()
{
    auto* folder = dynamic_cast<TCustomVekFolder*>(fWindow->LastSelected);
    if (!folder)
        return;
    fWindow->SaveFrameData(false, false);
    TvekMWnd4* w = fWindow->PhraseWindow();
    const TFolderProperties p = ReadFolderProperties(folder, w && w->Settings.ShowHidden());
    THiddenDlg dlg(fWindow);
    Fill(dlg, p);
    const int result = ExecProperties ? ExecProperties(dlg) : dlg.exec();
    // The folder may have gone while the dialog was open.
    if (fWindow->LastSelected != folder)
        return;
    if (result == 1 && p.HiddenShown) {
        const THiddenOptions chosen = ReadOptions(dlg);
        if (chosen != p.Options && !StoreHiddenOptions(folder, chosen))
            ShowMessageBox(Text(3939, "\"%s\" may not be changed.", {folder->Description()}),
                           FrameCaption(837, "Information"), mbOK);
        if (TPhraseTreeModel* m = TreeModel(fWindow))
            m->NodeChanged(folder);
        fWindow->LoadFrameData(folder, VekUpdateTypes::All);
        fWindow->RefreshControls();
    } else if (result == 4 && p.PathIsFile) {
        if (p.IsList) {
            IDesktopShell& shell = Desktop().Shell();
            if (!shell.ShowInFolder(p.Path))
                Error(Text(3941, "The page could not be opened: %s", {shell.LastError()}));
        } else {
            RunOpenCommand();
        }
    }
}

// ------------------------------------------------------------------ find and replace

void TManagerMoreCommands::FindReplace()
{
    const QList<TCustomVekData*> selection = fWindow->SelectedItems();
    if (selection.isEmpty())
        return;
    TFindReplace engine;
    // The selection as it was when the dialog opened; items freed since are left out.
    engine.Selection = [this, selection] {
        QList<TCustomVekData*> alive;
        if (TPhraseTreeModel* m = TreeModel(fWindow))
            for (TCustomVekData* item : selection)
                if (m->IndexOf(item).isValid())
                    alive.append(item);
        return alive;
    };
    engine.SaveFrame = [this] { fWindow->SaveFrameData(false, false); };
    engine.LoadFrame = [this] {
        if (fWindow->LastSelected)
            fWindow->LoadFrameData(fWindow->LastSelected, VekUpdateTypes::All);
        fWindow->RefreshControls();
    };
    TFindReplaceDlg dlg(engine, fWindow);
    dlg.ShowHit = [this](const TFindHit& Hit) {
        if (TPhraseTreeModel* m = TreeModel(fWindow); m && m->IndexOf(Hit.Item).isValid())
            fWindow->SelectItem(Hit.Item);
    };
    if (ExecFindReplace)
        ExecFindReplace(dlg);
    else
        dlg.exec();
}

// ------------------------------------------------------------------ phr:// links

void TManagerMoreCommands::ReadLinkHandlerState()
{
    fWindow->LinkHandlerRegistered = IsLinkHandlerRegistered(LinkPaths, ProgramPath);
    if (QAction* a = fWindow->Action(QStringLiteral("ProtocolAct")))
        a->setChecked(fWindow->LinkHandlerRegistered);
}

void TManagerMoreCommands::ToggleLinkHandler()
{
    QString error;
    const bool ok = IsLinkHandlerRegistered(LinkPaths, ProgramPath) ? UnregisterLinkHandler(LinkPaths, &error)
                                                                    : RegisterLinkHandler(LinkPaths, ProgramPath, &error);
    ReadLinkHandlerState();
    if (!ok)
        Error(Text(3940, "phr:// links could not be set up: %s", {error}));
    fWindow->RefreshControls();
}

// ------------------------------------------------------------------ manual and web pages

void TManagerMoreCommands::OpenPage(const QUrl& Address)
{
    QString error;
    if (!OpenWebPage(Desktop().Shell(), Address, &error))
        Error(Text(3941, "The page could not be opened: %s", {error}));
}

void TManagerMoreCommands::OpenHelp()
{
    // A variable has a chapter of its own; everything else is in the editing chapter.
    const TCustomVekData* item = fWindow->LastSelected;
    const bool variable = item && item->DataType() == VekDataTypes::Variable;
    OpenPage(HelpAddress(Folders().ProgramFolder, FTLanguage().GetCurLanguageIDStr(),
                         variable ? QStringLiteral("var") : QStringLiteral("edit")));
}

void TManagerMoreCommands::OpenConfigFile()
{
    const QString path = ConfigFilePath(DataFolder());
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Error(Text(3608, "%s does not exist yet.", {path.isEmpty() ? QStringLiteral("config.xml") : path}));
        return;
    }
    // With the program the desktop associates with it.
    QString error;
    if (!OpenWebPage(Desktop().Shell(), QUrl::fromLocalFile(path), &error))
        Error(Text(3609, "The file could not be opened: %s", {error}));
}

void TManagerMoreCommands::OpenMorePhrases()
{
    OpenPage(MorePhrasesAddress());
}

void TManagerMoreCommands::OpenDonate()
{
    OpenPage(DonateAddress());
}
