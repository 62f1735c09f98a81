#include "exchange/ui/MainWindowImportHost.h"

#include "app/Shell.h"
#include "app/TrayActions.h"
#include "app/ui/ManagerDragDrop.h"
#include "app/ui/ManagerWindow.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "exchange/DuplicatePasses.h"
#include "exchange/Export.h"
#include "exchange/ImportDispatcher.h"
#include "exchange/ImportText.h"
#include "exchange/SWLibrary.h"
#include "exchange/WordLists.h"
#include "exchange/ui/ImportReportWindow.h"
#include "exchange/ui/WordDocument.h"
#include "input/MainWnd.h"
#include "model/VekMainFile.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

QString Text(int N) { return FTLanguage().TranslateStr(N); }

} // namespace

QString ImportDialogFilter(const QString& Text)
{
    const qsizetype bar = Text.indexOf(u'|');
    if (bar < 0)
        return Text;
    const QString patterns = Text.mid(bar + 1).replace(u';', u' ');
    QString label = Text.left(bar).trimmed();
    // The dialog reads the patterns from the last parentheses: a description that names
    // them already ("Scripts (*.ahk)") shows them once.
    if (label.endsWith(u')') && label.contains(u'('))
        label = label.left(label.lastIndexOf(u'(')).trimmed();
    return label + QStringLiteral(" (") + patterns + u')';
}

QString ChooseImportFile(const QString& Title, const QString& DefaultExt, const QString& Filter,
                         const QString& InitialFile)
{
    // Other tools keep no registry here: the dialog starts in the documents folder.
    const QString start = InitialFile.isEmpty() ? DocumentsFolder() : InitialFile;
    QFileDialog dialog(nullptr, Title, start, ImportDialogFilter(Filter));
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(DefaultExt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

namespace {

TvekMWnd4& MainWindow()
{
    auto* w = dynamic_cast<TvekMWnd4*>(MainWindowHandle);
    if (!w)
        throw EImportError(QStringLiteral("Importing needs the main window, which is not open"));
    return *w;
}

} // namespace

std::function<void(TCustomVekData*)>& TMainWindowImportHost::SelectNodeHook()
{
    static std::function<void(TCustomVekData*)> hook;
    return hook;
}

std::function<void(TCustomVekData*, const QString&)>& TMainWindowImportHost::NodeBubbleHook()
{
    static std::function<void(TCustomVekData*, const QString&)> hook;
    return hook;
}

void TMainWindowImportHost::TmpEnable(bool Enable) { ShellOf(fW).TmpEnable(Enable); }

void TMainWindowImportHost::ShowWait(int TextNo, int Max, bool)
{
    fProgress = 0;
    ShellOf(fW).ShowWaitForm(Text(TextNo), Max);
}

void TMainWindowImportHost::SetProgress(int Position)
{
    IWaitWindow* wait = fW.Shell ? fW.Shell->Env.Ui.Wait : nullptr;
    if (!wait || !wait->IsWaitVisible())
        return;
    for (; fProgress < Position; ++fProgress)
        wait->IncProgress();
}

void TMainWindowImportHost::HideWait() { ShellOf(fW).HideWaitForm(); }

bool TMainWindowImportHost::Question(int TextNo, const QStringList& Args, int CaptionNo)
{
    return ShowMessageBox(SafeFormat(Text(TextNo), Args), Text(CaptionNo), mbYesNo | mbDefButton2) == 6;
}

void TMainWindowImportHost::Warning(int TextNo, const QStringList& Args, int CaptionNo)
{
    ShowMessageBox(SafeFormat(Text(TextNo), Args), Text(CaptionNo), mbOK);
}

void TMainWindowImportHost::Error(const QString& Message, int CaptionNo)
{
    ShowMessageBox(Message, Text(CaptionNo), mbOK);
}

void TMainWindowImportHost::Balloon(int TextNo, int Kind, int Milliseconds) { ShellOf(fW).ShowBalloon(Text(TextNo), Kind, Milliseconds); }

void TMainWindowImportHost::SelectNode(TCustomVekData* Item)
{
    if (SelectNodeHook())
        SelectNodeHook()(Item);
    else
        Log(QStringLiteral("Imported into \"%1\"").arg(Item->Description()), lmData);
}

void TMainWindowImportHost::ShowReport(const TImportReport& Report) { TImportReportWindow::Show(Report); }

void TMainWindowImportHost::NodeBubble(TCustomVekData* Item, int TextNo)
{
    if (NodeBubbleHook())
        NodeBubbleHook()(Item, Text(TextNo));
}

void TMainWindowImportHost::OpenDownloadPage()
{
    QDesktopServices::openUrl(QUrl(GetDownloadPageUrl(FTLanguage().GetCurLanguageID())));
}

QString TMainWindowImportHost::ChooseFile(int TitleNo, const QString& DefaultExt, int FilterNo, const QString& InitialFile)
{
    return ChooseImportFile(Text(TitleNo), DefaultExt, Text(FilterNo), InitialFile);
}

void TMainWindowImportHost::Log(const QString& Text, int Type) { fW.DoLog(Text, Type, true); }

std::function<void()>& TMainWindowImportHost::SaveFrameHook()
{
    static std::function<void()> hook;
    return hook;
}

void TMainWindowImportHost::SavingIndicator(bool On) { fW.Settings.SetIsSaving(On); }

void TMainWindowImportHost::SaveShownFrame()
{
    if (SaveFrameHook())
        SaveFrameHook()();
}

QString TMainWindowImportHost::ChooseExportFile(int TitleNo, const QString& DefaultExt, const QString& Filter,
                                                const QString& ProposedName)
{
    QStringList filters;
    const QStringList parts = Filter.split(u'|');
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters.append(ImportDialogFilter(parts[i] + u'|' + parts[i + 1]));
    QFileDialog dialog(nullptr, Text(TitleNo), DocumentsFolder(), filters.join(QStringLiteral(";;")));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(DefaultExt);
    dialog.selectFile(ProposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TMainWindowImportHost::PasswordKeptNotice() { ShowNotice(23); }

void InstallImportSubsystem()
{
    TImportHandlers h;
    h.ReadImportOptions = [](TImportRequest& Request) {
        TImportOptions o;
        const bool ok = ReadImportOptions(Request.FileName, o);
        Request.Description = o.Desc;
        Request.OnlyImport = o.ImportOnly;
        Request.Silent = o.Silent;
        Request.Optimize = o.Optimize;
        Request.Merge = o.DoMerge;
        return ok;
    };
    h.Import = [](TVekMainFile& Main, const TImportRequest& Request) {
        TMainWindowImportHost host(MainWindow());
        TDuplicatePasses passes(host);
        TImportDispatcher dispatcher(Main, host, &passes);
        TCustomVekFile* target = Main.MainFile();
        if (!target)
            return false;
        dispatcher.DoImport(Request.FileName, target, nullptr, Request.Description, Request.Silent, Request.Optimize,
                            Request.Merge);
        return dispatcher.LastImported();
    };
    SetImportHandlers(std::move(h));
    InstallWordDocumentWriter();
    InstallSWLibrary();
    // The manager's import and export commands, and the manager as the place where an
    // imported folder shows and whose shown frame an export saves first.
    TManagerWindow::ExchangeCommand() = RunManagerImportCommand;
    // The manager is made when first needed and lets its tree go while closed: the
    // imported folder is selected when it next shows.
    TMainWindowImportHost::SelectNodeHook() = [](TCustomVekData* Item) { TManagerWindow::SelectWhenShown(Item); };
    // A folder dragged out of the tree is written as the folder export writes it.
    TTreeDragDrop::FolderArchiveWriter() = [](TCustomVekFolder* Folder) { return DoExportToStream(Folder); };
    // The help bubble at the node of an imported folder.
    TMainWindowImportHost::NodeBubbleHook() = [](TCustomVekData* Item, const QString&) {
        ShowNodeBubble(MainWindow(), Item, 0);
    };
    TMainWindowImportHost::SaveFrameHook() = [] {
        if (TManagerWindow* m = TManagerWindow::Instance())
            m->SaveFrameData(false, false);
    };
}

bool RunManagerImportCommand(const QString& ActionName, TCustomVekData* Focused)
{
    TvekMWnd4& w = MainWindow();
    if (!w.PhraseData)
        return false;
    TMainWindowImportHost host(w);
    TDuplicatePasses passes(host);
    if (ActionName == u"ImportWordAct" || ActionName == u"ImportWordTextAct") {
        TWordListImport words(*w.PhraseData, host, &passes);
        if (ActionName == u"ImportWordAct")
            words.ImportWordAutoCorrect(Focused, false, true, false);
        else
            words.ImportWordAutoText(Focused, false, false);
        return true;
    }
    TExporter exporter(*w.PhraseData, host);
    if (exporter.RunExportCommand(ActionName, Focused))
        return true;
    TImportDispatcher dispatcher(*w.PhraseData, host, &passes);
    return dispatcher.RunImportCommand(ActionName, Focused);
}

void ImportDroppedFile(const QString& FileName, TCustomVekFolder* Folder, TCustomVekData* AfterItem)
{
    TvekMWnd4& w = MainWindow();
    if (!w.PhraseData)
        return;
    TMainWindowImportHost host(w);
    TDuplicatePasses passes(host);
    TImportDispatcher dispatcher(*w.PhraseData, host, &passes);
    dispatcher.ImportDroppedFile(FileName, Folder, AfterItem);
}
