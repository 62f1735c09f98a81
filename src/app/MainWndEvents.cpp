// The main window's handlers of the data model's events, the pause and switch of
// expansion, the tray balloons, and the messages of the session and of phrase files
// that failed to load.

#include "app/FileCommands.h"
#include "app/RescueNotice.h"
#include "app/ShellInternal.h"
#include "app/TrayActions.h"
#include "input/FloatingToolbars.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/StrParseU.h"
#include "core/SysInfo.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <utility>

namespace {

QString Title()
{
    return QString::fromLatin1(TProgramBlock::ApplicationTitle);
}

// A location shortened for the status line.
QString ShortLocation(const TCustomVekFile* File)
{
    const QString location = File->GetCurrentFile(false);
    try {
        return ShortenTextMiddle(location, 60, 8, 6, u"/\\");
    } catch (const std::exception&) {
        return location;
    }
}

// Moves From over To in one step (the old file stays until the new one is complete).
bool RenameOver(const QString& From, const QString& To)
{
    return std::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) == 0;
}

void StatusWhileWaiting(TvekMWnd4& W, const QString& Text)
{
    if (W.Shell->WaitWindowStarted) {
        W.Shell->StatusString = Text;
        RefreshWindowState(W);
    }
}

// ---- Loading, saving, synchronising ----

void OnStartLoad(TvekMWnd4& W, TCustomVekFile* File)
{
    W.DoLog(QStringLiteral("Loading file: %1").arg(File->GetCurrentFile(false)), lmGeneral, true);
    W.Settings.SetLoadCount(W.Settings.LoadCount + 1);
    StatusWhileWaiting(W, ShellTextF(953, {ShortLocation(File)}));
}

void OnEndLoad(TvekMWnd4& W, TCustomVekFile* File)
{
    TShell& sh = *W.Shell;
    W.DoLog(QStringLiteral("Finished loading file: %1").arg(File->GetCurrentFile(false)));
    UpdateCaption(W);
    if (W.Settings.LoadCount > 0)
        W.Settings.SetLoadCount(W.Settings.LoadCount - 1);
    if (File != W.PhraseData)
        StatusWhileWaiting(W, ShellText(2940));
    W.Input.PopupRefineText.clear();
    if (File->BlockReason() == 1) {
        const int answer = ShowMessageBox(ShellTextF(872, {FormatVersionNumber(File->FileVersion())}), ShellText(823),
                                          mbYesNo);
        if (answer == mrYes)
            OpenDownloadPage();
    }
    if (sh.Toolbars)
        sh.Toolbars->LoadFileToolbars(File);
    // A file opened or moved, or now shown from its cache copy: the list of open files.
    QueueOpenFilesList(W);
    if (File == W.PhraseData) {
        ShowNewPhraseMenuItem(W, true);
        // The requests of the command line; while the window is still being made they
        // wait for its end.
        if (sh.Created)
            RunStartRequests(W);
        else
            sh.StartRequestsPending = true;
    }
    RefreshWindowState(W);
}

void OnStartSave(TvekMWnd4& W, TCustomVekFile* File)
{
    W.DoLog(QStringLiteral("Saving file: %1").arg(File->GetCurrentFile(false)));
    W.Settings.SetSaveCount(W.Settings.SaveCount + 1);
    StatusWhileWaiting(W, ShellText(2941));
}

void OnEndSave(TvekMWnd4& W, TCustomVekFile* File)
{
    W.DoLog(QStringLiteral("Finished saving file: %1").arg(File->GetCurrentFile(false)));
    if (W.Settings.SaveCount > 0)
        W.Settings.SetSaveCount(W.Settings.SaveCount - 1);
    if (File != W.PhraseData)
        StatusWhileWaiting(W, ShellText(2941));
}

// ---- Items that go away ----

void OnFreeData(TvekMWnd4& W, TCustomVekData* Item)
{
    TShell& sh = *W.Shell;
    if (sh.BalloonItem == Item)
        sh.BalloonItem = nullptr;
    if (sh.Toolbars)
        sh.Toolbars->ForgetItem(Item);
    if (sh.NeedPassword == Item)
        sh.NeedPassword = nullptr;
    if (auto file = dynamic_cast<TCustomVekFile*>(Item)) {
        ForgetFileLoadErrors(file);
        sh.SaveFailuresShown.remove(file);
        // A closed file leaves the list of open files.
        if (file->DataType() == VekDataTypes::PhraseFile)
            QueueOpenFilesList(W);
    }
    W.Input.ForgetItem(Item);
}

// ---- Automatic lists ----

void OnExtendedCreate(TvekMWnd4& W, TExtendedType Kind, TExtendedFile*)
{
    if (Kind == ExtendedTypes::ClipCache)
        ClipboardViewer().SetConnected(true);
    // The lists that are on are kept with the open files.
    if (W.Shell)
        QueueOpenFilesList(W);
}

void OnExtendedDeleted(TvekMWnd4& W, TExtendedType Kind, TExtendedFile*)
{
    TVekMainFile* main = W.PhraseData;
    switch (Kind) {
    case ExtendedTypes::ClipCache:
        ClipboardViewer().SetConnected(false);
        if (main)
            main->SetClipboardCacheActive(false);
        break;
    case ExtendedTypes::LastUsed:
        if (main)
            main->SetLastItemsActive(false);
        break;
    case ExtendedTypes::AutoCorrect:
        if (main)
            main->SetAutoCorrectFolderActive(false);
        break;
    case ExtendedTypes::LastSentence:
        if (main)
            main->SetLastSentenceActive(false);
        break;
    default: break;
    }
    if (W.Shell)
        QueueOpenFilesList(W);
}

// ---- Failed saves and passwords ----

// Save again (0) or save under another name (1), for a file still loaded.
void AfterFailedSave(TvekMWnd4& W, TCustomVekFile* File, int Choice)
{
    if (!W.PhraseData || !W.Shell)
        return;
    bool loaded = File == W.PhraseData;
    for (TCustomVekData* c = W.PhraseData->FirstChild(); c && !loaded; c = c->NextData())
        loaded = c == File;
    if (!loaded)
        return;
    // Failing again is news again.
    W.Shell->SaveFailuresShown.remove(File);
    if (Choice == 0) {
        W.PhraseData->AcceptChanges(false, false);
        return;
    }
    if (IManagerWindow* m = W.Shell->Env.Ui.Manager) {
        m->ShowItem(File);
        m->OperateControl({QStringLiteral("SaveAsAct")}, true);
    }
}

void OnSaveFailed(TvekMWnd4& W, TCustomVekFile* File, const QString& Reason)
{
    const QString report = W.Shell->GenerateErrorLog(QStringLiteral("Saving %1 failed: %2").arg(File->GetCurrentFile(false), Reason));
    W.DoLog(report, lmExceptions, true);
    // The program's drive is gone: the report would go there too, and the user was told.
    if (SaveBlocked.load())
        return;
    WriteErrorReport(report);
    // The user is told once for each reason; every later attempt is logged only, until
    // a save succeeds.
    QString& shown = W.Shell->SaveFailuresShown[File];
    if (shown == Reason)
        return;
    shown = Reason;
    const QString name = File->GetCurrentFile(false);
    const int choice = ShowFailedSaveDlg(name, ShellTextF(3714, {name, Reason}));
    if (choice < 0)
        return;
    // The choice runs once the failed save is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [&W, File, choice] { AfterFailedSave(W, File, choice); });
}

} // namespace

void TellRescuedChanges(TvekMWnd4& W)
{
    const QList<TRescuedChanges> rescued = std::exchange(RescuedChanges(), {});
    QStringList texts;
    for (const TRescuedChanges& r : rescued)
        texts << (r.SavedAs.isEmpty() ? SafeFormat(FileMessageText(3731), {r.File, r.Error})
                                      : SafeFormat(FileMessageText(3730), {r.File, r.SavedAs}));
    if (texts.isEmpty())
        return;
    const QString text = texts.join(QStringLiteral("\r\r"));
    W.DoLog(text, lmExceptions, true);
    WriteErrorReport(W.Shell->GenerateErrorLog(text));
    if (!W.Shell->UnattendedClose && !W.Shell->osShutDown) {
        ShowMessageBox(text, ShellText(825), mbOK);
        return;
    }
    // Nobody reads a message now: the next start tells where the changes went.
    QString error;
    if (!KeepRescueNotice(DataFolder() + RescueNoticeName, rescued, &error))
        W.DoLog(QStringLiteral("The places of the rescued changes were not kept for the next start: ") + error,
                lmExceptions, true);
}

void TellRescuesOfLastEnd(TvekMWnd4& W)
{
    const QString list = DataFolder() + RescueNoticeName;
    if (!QFileInfo::exists(list))
        return;
    const QList<TRescuedChanges> rescued = ReadRescueNotice(list);
    const QStringList requests = ReadUnservedRequests(list);
    if (!rescued.isEmpty() || !requests.isEmpty()) {
        const QString text = RescueNoticeText(rescued, requests);
        W.DoLog(QStringLiteral("Changes rescued at the last end: ") + text, lmGeneral, true);
        ShowMessageBox(text, ShellText(837), mbOK | mbUnasked);
    }
    // Told once: the list goes (and with it the places of copies that are gone).
    if (!QFile::remove(list))
        W.DoLog(QStringLiteral("The list of rescued changes could not be removed: ") + list, lmExceptions, true);
}

namespace {

void OnPasswordFailed(TvekMWnd4& W, TCustomVekFile* File)
{
    if (File && File == W.PhraseData->MainFile())
        ShowMessageBox(ShellTextF(2216, {File->Description()}), ShellText(825), mbOK);
}

// ---- The failed-load dialog ----

void FileLoadError(TvekMWnd4& W, int LocationType)
{
    const TFileLoadError failed = TakeFileLoadError();
    const QString error = failed.Text;
    TCustomVekFile* file = failed.File;
    // The file may have gone since the message was posted.
    if (!file || !W.PhraseData || !W.PhraseData->FileList.contains(file))
        file = nullptr;
    W.DoLog(error, lmData);
    WriteErrorReport(W.Shell->GenerateErrorLog(error));
    const QString cr2 = QStringLiteral("\r\r");
    if (LocationType == VekFileTypes::NetworkServer) {
        if (file)
            file->SetBlockWrite(2);
        ShowMessageBox(error + cr2 + ShellText(910), ShellText(825), mbOK | mbUnasked);
        return;
    }
    if (LocationType == VekFileTypes::URL) {
        ShowMessageBox(error + cr2 + ShellText(2217), ShellText(825), mbOK | mbUnasked);
        return;
    }
    const QString backup = file ? file->GetLocalLocation() + QStringLiteral(".bak") : QString();
    const bool canRestore = !backup.isEmpty() && QFileInfo(backup).isFile();
    IShellDialogs* dialogs = W.Shell->Env.Ui.Dialogs;
    const TXmlErrAnswer answer = dialogs->XmlErrorDialog(ShellText(825), error + cr2 + ShellText(911), ShellText(914),
                                                         ShellText(915), ShellText(916), canRestore);
    switch (answer) {
    case xeReadOnly:
        ShowMessageBox(ShellText(917), ShellText(837), mbOK);
        if (file)
            file->SetBlockWrite(2);
        break;
    case xeRestore: {
        if (!file || !canRestore)
            break;
        ShowMessageBox(ShellText(913), ShellText(837), mbOK);
        const QString target = file->GetLocalLocation();
        const QString temp = target + QStringLiteral(".restore");
        QFile::remove(temp);
        // The copy replaces the damaged file in one rename.
        if (!QFile::copy(backup, temp) || !RenameOver(temp, target)) {
            QFile::remove(temp);
            W.DoLog(QStringLiteral("The backup %1 could not be restored\r\nErrorCode: #17").arg(backup), lmExceptions,
                    true);
            file->SetBlockWrite(2);
            break;
        }
        file->Refresh();
        break;
    }
    case xeIgnore:
        if (ShowMessageBox(ShellText(912), ShellText(840), mbOKCancel | mbDefButton2) != mrOk) {
            // The same failure comes back, before any other that waits.
            PendingFileLoadErrors().prepend(failed);
            PostMessageTo(&W, WM_FILELOADERROR, WPARAM(LocationType), 0);
        }
        break;
    }
}

// ---- The desktop session ----

void SessionChange(TvekMWnd4& W, unsigned Code)
{
    switch (Code) {
    case scConsoleDisconnect:
    case scRemoteDisconnect:
    case scSessionLock:
        W.DoLog(Code == scSessionLock ? QStringLiteral("Session locked")
                : Code == scConsoleDisconnect ? QStringLiteral("Disconnected from console")
                                              : QStringLiteral("Disconnected from remote Session"),
                lmGeneral, true);
        W.Input.StopHook();
        break;
    case scConsoleConnect:
    case scRemoteConnect:
    case scSessionUnlock:
        W.DoLog(Code == scSessionUnlock ? QStringLiteral("Session UNlocked")
                : Code == scConsoleConnect ? QStringLiteral("Connected to the console")
                                           : QStringLiteral("Connected to a remote Session"),
                lmGeneral, true);
        W.Input.StartHook();
        if (W.PhraseData && W.PhraseData->ClipboardCacheActive())
            ClipboardViewer().Reconnect();
        break;
    default:
        W.DoLog(QStringLiteral("Session change: %1").arg(Code), lmGeneral, true);
        break;
    }
}

// Runs a handler and keeps its exception from the model's caller.
template <class F>
void Guarded(TvekMWnd4& W, const char* What, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        W.DoLog(QStringLiteral("Unexpected Error: %1: %2").arg(QLatin1String(What), QString::fromUtf8(e.what())),
                lmExceptions, true);
    }
}

} // namespace

// ---- Attaching the events --------------------------------------------------------------------

void AttachMainFileEvents(TvekMWnd4& W)
{
    TVekMainFile& m = *W.PhraseData;
    TvekMWnd4* w = &W;
    m.OnStartLoad = [w](TCustomVekFile* f) { Guarded(*w, "start load", [&] { OnStartLoad(*w, f); }); };
    m.OnEndLoad = [w](TCustomVekFile* f) { Guarded(*w, "end load", [&] { OnEndLoad(*w, f); }); };
    m.OnNetworkBusyChange = [w](TCustomVekFile*, bool busy) {
        if (busy)
            w->Settings.SetBusyCount(w->Settings.BusyCount + 1);
        else if (w->Settings.BusyCount > 0)
            w->Settings.SetBusyCount(w->Settings.BusyCount - 1);
    };
    m.OnStartSave = [w](TCustomVekFile* f) { Guarded(*w, "start save", [&] { OnStartSave(*w, f); }); };
    m.OnEndSave = [w](TCustomVekFile* f) { Guarded(*w, "end save", [&] { OnEndSave(*w, f); }); };
    m.OnStartSync = [w](TCustomVekFile* f) { StatusWhileWaiting(*w, ShellTextF(2944, {ShortLocation(f)})); };
    m.OnEndSync = [w](TCustomVekFile* f) {
        if (f != w->PhraseData)
            StatusWhileWaiting(*w, ShellText(2941));
    };
    m.OnDeleteNode = [w](TCustomVekData* item) { w->Input.ForgetItem(item); };
    m.OnSQLSaveFailed = [w](TCustomVekData* item) { w->Shell->ShowBalloon(ShellTextF(3883, {item->Description()}), 0, 5000); };
    m.OnUpdateFloat = [w](TCustomVekData* item) {
        if (w->Shell->Toolbars)
            w->Shell->Toolbars->FolderChanged(item);
    };
    // The phrase files write their lines themselves and pass their message type here:
    // the window counts their exceptions and writes only what reaches it alone.
    m.OnLog = [w](const QString& text, int type) {
        if (type == lmData || type == lmExceptions) {
            if (type == lmExceptions && w->Settings.doDebug)
                ++w->ExceptCount;
            if (w->LogTap)
                w->LogTap(text, type);
            return;
        }
        w->DoLog(text, lmData, true);
    };
    m.OnClearFileBegin = [w](TCustomVekFile*) { w->Shell->TmpEnable(false); };
    m.OnClearFileEnd = [w](TCustomVekFile*) { w->Shell->TmpEnable(true); };
    m.OnExtendedDeleted = [w](TExtendedType k, TExtendedFile* f) { OnExtendedDeleted(*w, k, f); };
    m.OnExtendedCreate = [w](TExtendedType k, TExtendedFile* f) { OnExtendedCreate(*w, k, f); };
    m.OnPasswordFailed = [w](TCustomVekFile* f) { OnPasswordFailed(*w, f); };
    m.OnCancelPassword = [w](TCustomVekFile* f) { w->Shell->NeedPassword = f; };
    m.OnCountChange = [w](TCustomVekData*) { RefreshWindowState(*w); };
    m.OnFreeData = [w](TCustomVekData* item) { OnFreeData(*w, item); };
    m.OnFileModified = [w](TCustomVekFile* f, bool modified) {
        // Saved: a later failure is news again.
        if (!modified)
            w->Shell->SaveFailuresShown.remove(f);
        // The main file is marked when the set of files or a location changes.
        if (modified && f == w->PhraseData)
            QueueOpenFilesList(*w);
        UpdateCaption(*w);
    };
    if (w->Shell->Env.Ui.FileDialogs) {
        TFileCommandHost host;
        host.ShowStatusWait = [w](const QString& text) { StatusWhileWaiting(*w, text); };
        host.TmpEnable = [w](bool enable) { w->Shell->TmpEnable(enable); };
        host.HideWindow = [w] {
            if (w->Shell->Env.Ui.Manager)
                w->Shell->Env.Ui.Manager->HideMain();
        };
        host.Portable = SharedDataModelSettings().DoPortable;
        host.ProgramFolder = QCoreApplication::applicationDirPath();
        host.AboutName = MainTitleText(*w);
        w->Shell->FileCommands =
            std::make_unique<TFileCommands>(w->PhraseData, w->Shell->Env.Ui.FileDialogs, std::move(host));
        w->Shell->FileCommands->InstallMergeCallbacks();
    }
    // A moved file is saved at its old location first; its backups move along unless
    // the user agrees to delete them.
    m.OnFileLocationChanged = [w](TCustomVekFile* f, const QString& oldPath, const QString& newPath,
                                  bool& shouldSave) {
        shouldSave = true;
        if (w->Shell->FileCommands)
            w->Shell->FileCommands->LocationChanged(f, oldPath, newPath, shouldSave);
    };
    m.OnToolbarCanClose = [w](TCustomVekFolder* folder, bool& canClose) {
        if (w->Shell->AppClosing)
            return;
        if (ShowNotice(22) == mrYes) {
            canClose = false;
            PostMessageTo(w, 0x5F4, 0, LPARAM(folder));
        }
    };
    m.OnToolRestricted = [w](TCustomVekData* item) {
        w->Input.IgnoredPhrase = item;
        w->Shell->ShowBalloon(ShellText(2859), 19, 2000);
    };
    m.OnSaveFailed = [w](TCustomVekFile* f, const QString& reason) { OnSaveFailed(*w, f, reason); };
    // The stored file was written: the next failure, for whatever reason, is news again
    // (also when the file stays modified by a change made during the save).
    m.OnStoredFileSaved = [w](TCustomVekFile* f) { w->Shell->SaveFailuresShown.remove(f); };
}

void InstallShellMessages(TvekMWnd4& W)
{
    TvekMWnd4* w = &W;
    // A close message ends the program without asking anything.
    W.SetMessageHandler(WM_CLOSE, [w](TMessage&) {
        w->Shell->UnattendedClose = true;
        w->Shell->Close(QStringLiteral("a close message"));
    });
    W.SetMessageHandler(WM_SHOWINSTANCE, [w](TMessage&) {
        IManagerWindow* manager = w->Shell->Env.Ui.Manager;
        // Without a notification area the window is the program: it comes back, and the
        // balloon does not send the user looking for an icon.
        if (!w->Shell->TrayAvailable)
            manager->OpenMain();
        else if (manager->IsShown())
            manager->BringToFront();
        w->Shell->ShowBalloon(ShellText(w->Shell->TrayAvailable ? 831 : 3996), 0, 2000);
    });
    W.SetMessageHandler(WM_WTSSESSION_CHANGE, [w](TMessage& m) { SessionChange(*w, unsigned(m.WParam)); });
    W.SetMessageHandler(WM_QUERYENDSESSION, [w](TMessage& m) {
        QueryEndSession(*w);
        m.Result = 1;
    });
    W.SetMessageHandler(WM_FILELOADERROR, [w](TMessage& m) { FileLoadError(*w, int(m.WParam)); });
    W.SetMessageHandler(WM_COPYDATA, [w](TMessage& m) { m.Result = ReceiveCopyData(*w, m.LParam) ? 1 : 0; });
    W.SetMessageHandler(0x5F4, [](TMessage&) {});
    // A downloaded phrase file that this user may not change, and a database server
    // that cannot be reached: the balloon says which file it is.
    W.SetMessageHandler(WM_FILEREADONLY, [w](TMessage& m) {
        auto* file = reinterpret_cast<TCustomVekFile*>(m.LParam);
        if (!w->PhraseData || !w->PhraseData->FileList.contains(file))
            return;
        w->Shell->ShowBalloon(ShellTextF(2730, {file->Description()}), 0, 10000);
    });
    // A phrase file that could not be downloaded, or whose download was refused (too
    // large, too slow, a silent server): the balloon names the file and the reason.
    W.SetMessageHandler(WM_DOWNLOADFAILED, [w](TMessage& m) {
        auto* file = reinterpret_cast<TCustomVekFile*>(m.LParam);
        if (!w->PhraseData || !w->PhraseData->FileList.contains(file) || file->LastDownloadError.isEmpty())
            return;
        const QString text =
            SafeFormat(FileMessageText(3724), {file->GetCurrentFile(false), file->LastDownloadError});
        w->DoLog(QStringLiteral("Download failed: ") + text, lmExceptions, true);
        w->Shell->ShowBalloon(text, 0, 10000);
    });
    W.SetMessageHandler(WM_SQLUNREACHABLE, [w](TMessage& m) {
        auto* file = reinterpret_cast<TCustomVekFile*>(m.LParam);
        if (!w->PhraseData || !w->PhraseData->FileList.contains(file))
            return;
        const QString text = ShellText(int(m.WParam)) + QStringLiteral("\r\n") + file->GetCurrentFile(false);
        w->DoLog(text, lmExceptions, true);
        w->Shell->ShowBalloon(text, 0, 10000);
    });
}

// ---- Pause and switch of expansion -------------------------------------------------------------

void TShell::TmpEnable(bool Enable, bool ShowBalloonText, bool ProcessMessages, const QString& BalloonText)
{
    if (!Serving())
        return;
    // The calls nest: expansion comes back only when the last pause ends, and an
    // unpaired resume changes nothing.
    const bool wasPaused = DisabledCount > 0;
    if (Enable) {
        if (DisabledCount > 0)
            --DisabledCount;
    } else {
        ++DisabledCount;
    }
    isTmpDisabled = DisabledCount > 0;
    if (wasPaused != isTmpDisabled) {
        PostHookMessage(WM_HOOKDISABLE, isTmpDisabled ? 1 : 0);
        if (Env.Ui.Manager)
            Env.Ui.Manager->SetWindowEnabled(!isTmpDisabled);
        if (Env.Ui.Tray)
            Env.Ui.Tray->SetMenuEnabled(!isTmpDisabled);
        if (isTmpDisabled)
            Wnd.Input.CloseCursorPopup();
    }
    Wnd.DoLog(QStringLiteral("Quillet %1 [%2]")
                  .arg(Enable ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                  .arg(DisabledCount));
    RefreshWindowState(Wnd);
    if (ProcessMessages)
        ProcessPendingMessages();
    if (ShowBalloonText)
        ShowBalloon(BalloonText, 0, 2000);
}

void TShell::SetDisabled(bool Value)
{
    const bool changed = Wnd.Input.fIsDisabled != Value;
    Wnd.Input.fIsDisabled = Value;
    HKEngine().SetEnabled(!Value);
    if (Value)
        ClipboardViewer().SetConnected(false);
    else if (Wnd.PhraseData && Wnd.PhraseData->ClipboardCacheActive())
        ClipboardViewer().SetConnected(true);
    if (Env.Ui.Tray)
        Env.Ui.Tray->SetDisabledChecked(Value);
    RefreshWindowState(Wnd);
    if (changed)
        ShowBalloon(ShellText(Value ? 870 : 2829), 0, 2000);
}

void TShell::ShowBalloon(const QString& Text, int Kind, int Timeout)
{
    if (!Serving() || Text.isEmpty())
        return;
    ITrayService* tray = Env.Ui.Tray;
    if (!tray) {
        Wnd.DoLog(QStringLiteral("Balloon not shown (no tray service): ") + Text, lmUI);
        return;
    }
    // Without an icon in a notification area the service shows the balloon as a window
    // of its own, so no balloon is lost.
    BalloonKind = Kind;
    BalloonText = Text;
    tray->ShowBalloon(Title(), Text, Timeout);
}

// ---- Wait window and status text ----------------------------------------------------------------

void TShell::ShowWaitForm(const QString& Text, int Max)
{
    WaitCancelled = false;
    if (!Serving() || !Env.Ui.Wait || !Env.Ui.Manager || !Env.Ui.Manager->IsShown())
        return;
    const TWindowBounds b = Env.Ui.Manager->NormalBounds();
    Env.Ui.Wait->ShowWait(ShellText(874), Text, Max, QRect(b.Left, b.Top, b.Width, b.Height));
}

void TShell::HideWaitForm()
{
    if (Serving() && Env.Ui.Wait)
        Env.Ui.Wait->HideWait();
    WaitCancelled = false;
}

void TShell::ShowStatusWait(const QString& Text)
{
    if (!Serving())
        return;
    WaitWindowStarted = true;
    StatusString = Text;
    RefreshWindowState(Wnd);
}

void TShell::HideStatusWait()
{
    if (!Serving())
        return;
    StatusString.clear();
    WaitWindowStarted = false;
    RefreshWindowState(Wnd);
}
