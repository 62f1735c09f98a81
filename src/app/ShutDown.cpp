// The end of the program: the close command, the destruction handler that takes the
// system down, the end of the desktop session, and the error reports.
//
// The phrase data are saved first and every step has its own guard and error code,
// so that nothing that fails later (config.xml, the hook, the windows) costs a phrase.

#include "app/EndWatch.h"
#include "app/SettingsStore.h"
#include "core/SaveFile.h"
#include "app/ShellInternal.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/SysInfo.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/FloatingToolbars.h"
#include "macros/MacroMail.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The longest the saving of a program without its display may take.
constexpr qint64 kSaveWithoutDisplayMs = 20000;

// How long the main thread may make no progress after a request to end before the log
// says where it was: well beyond a large save, well within the session's patience.
constexpr std::chrono::milliseconds kEndStall{5000};

// Runs one step of the shut-down; a failure is logged with the step's code and the
// next step runs.
template <class F>
void Step(TvekMWnd4& W, int Code, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        W.DoLog(QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #") + QString::number(Code), lmExceptions,
                true);
    } catch (...) {
        W.DoLog(QStringLiteral("Unknown error\r\nErrorCode: #") + QString::number(Code), lmExceptions, true);
    }
}

void RemoveTempFolder(TvekMWnd4& W)
{
    const QString path = TempFolder();
    if (path.isEmpty() || !QFileInfo::exists(QDir::cleanPath(path)))
        return;
    QString why;
    if (!IsRemovableTempFolder(path, &why)) {
        W.DoLog(QStringLiteral("The temporary folder %1 is left: %2\r\nErrorCode: #16").arg(path, why), lmExceptions,
                true);
        return;
    }
    if (!DeleteFolderTree(path))
        W.DoLog(QStringLiteral("The temporary folder %1 could not be removed\r\nErrorCode: #16").arg(path),
                lmExceptions, true);
}

} // namespace

namespace {

// What the program is doing when a request to end comes, for the log.
QString EndMoment(const TShell& Sh, const TvekMWnd4& W)
{
    QStringList doing;
    if (!Sh.Created)
        doing << QStringLiteral("during start-up");
    if (W.Settings.LoadCount > 0 || W.Settings.fIsLoading)
        doing << QStringLiteral("while phrase files load");
    if (W.Settings.SaveCount > 0 || W.Settings.fIsSaving)
        doing << QStringLiteral("while phrase files save");
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 1)
        doing << QStringLiteral("in a nested event loop (a dialog, a wait or a macro)");
    return doing.isEmpty() ? QStringLiteral("while idle") : doing.join(u' ');
}

} // namespace

void TShell::Close(const QString& Request)
{
    if (!Serving())
        return;
    if (Destroyed || AppClosing) {
        Wnd.DoLog(QStringLiteral("End requested by %1: the program is ending already").arg(Request), lmGeneral, true);
        return;
    }
    if (!CloseRequested) {
        CloseRequested = true;
        CloseRequest = Request;
        CloseClock.start();
        Wnd.DoLog(QStringLiteral("Close requested by %1 %2").arg(Request, EndMoment(*this, Wnd)), lmGeneral, true);
        // A download never holds up the end: it stops at once, its result dropped.
        if (Main)
            Main->AbortDownloads();
        // Whatever starts after this request (a dialog a macro opens once its wait
        // ended, a wait of the next command) is asked to stop too, until the end comes.
        EndWatch = std::make_shared<TEndWatch>(
            kEndStall, [](const QString& Text) { Logger().Add(Text, true, lmGeneral); }, EndMoment(*this, Wnd));
        CloseKick = new QTimer(&Wnd);
        QObject::connect(CloseKick, &QTimer::timeout, &Wnd, [this] { StopForEnd(); });
        CloseKick->start(200);
    } else {
        Wnd.DoLog(QStringLiteral("Close requested again by %1 %2, %3 ms after the first request (by %4)")
                      .arg(Request, EndMoment(*this, Wnd))
                      .arg(CloseClock.elapsed())
                      .arg(CloseRequest),
                  lmGeneral, true);
    }
    StopForEnd();
}

void TShell::StopForEnd()
{
    if (Destroyed || AppClosing)
        return;
    // The main thread runs an event loop: it makes progress.
    if (EndWatch)
        EndWatch->Beat(EndMoment(*this, Wnd));
    // A macro's waits, its key-by-key typing and a paste stop as Esc stops them.
    Wnd.Input.SetPasteCanceled(true);
    // A long operation behind the wait window (an import, an export, a batch) stops
    // as its Cancel button stops it. A phrase file that loads or saves is let finish:
    // the shared cancel flag would stop its document half way.
    const TMainSettings& s = Wnd.Settings;
    if (WaitWindowStarted && s.LoadCount == 0 && !s.fIsLoading && s.SaveCount == 0 && !s.fIsSaving)
        WaitCancelled = true;
    // Every running event loop ends (the main one, a modal dialog's, a fill-in
    // form's), and one started now returns at once; before the main loop runs,
    // TMainWindowRun::Exec sees CloseRequested instead.
    QCoreApplication::exit(ExitCode);
}

namespace {

// config.xml with the given placement, the notices, [Misc] and the settings changed
// at run time, through one atomic write; the keys the user edited by hand meanwhile
// and the sections the program does not know are kept.
bool WriteShellConfig(TvekMWnd4& W, const TWindowBounds& Bounds, bool Maximized)
{
    TShell& sh = *W.Shell;
    return SaveShellConfig(DataFolder(), sh.MacroUsed, Bounds, sh.Config.SplX, Maximized,
                           [&W, &sh](TIniText& Ini) { WriteChangedMainSettings(Ini, W, sh.SettingsKnown); });
}

} // namespace

bool SaveConfigFile(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    if (!sh.ConfigLoaded || sh.DriveRemoved)
        return false;
    TWindowBounds bounds;
    bool maximized = false;
    if (IManagerWindow* m = sh.Env.Ui.Manager) {
        bounds = m->NormalBounds();
        maximized = m->IsMaximized();
        sh.Config.SplX = m->SplitterPercent();
    }
    return WriteShellConfig(W, bounds, maximized);
}

void TShell::FormDestroy()
{
    if (!Serving() || Destroyed)
        return;
    Destroyed = true;
    Wnd.DoLog(QStringLiteral("Closing..."), lmGeneral, true);
    if (CloseRequested)
        Wnd.DoLog(QStringLiteral("The end requested by %1 is carried out, %2 ms after the request")
                      .arg(CloseRequest)
                      .arg(CloseClock.elapsed()),
                  lmGeneral, true);
    delete std::exchange(CloseKick, nullptr);
    // The watch goes on while the program takes itself down; each step tells it where.
    auto beat = [this](const char* Where) {
        if (EndWatch)
            EndWatch->Beat(QLatin1String(Where));
    };
    beat("while the program takes itself down");
    QElapsedTimer clock;
    clock.start();
    // Requests of second starts that were taken but not carried out yet (they came
    // during start-up, or just before the request to end) are carried out now, before
    // the data are saved; what a request would type is not typed any more.
    beat("while the program carries out the requests of second starts before its end");
    Step(Wnd, 150, [&] { ServeRequestsAtEnd(Wnd); });
    AppClosing = true;
    Wnd.Input.AppClosing = true;
    TShellUi& ui = Env.Ui;

    Step(Wnd, 151, [&] {
        ClipboardViewer().SetConnected(false);
        if (TrayTimer)
            TrayTimer->stop();
        if (ui.Tray)
            ui.Tray->ClearBalloon();
        TmpEnable(false);
        CloseBalloon();
        // A mail a phrase is still sending goes out (or fails, within its time limit)
        // before the program ends: ending the process would cut it off unsent.
        if (PendingMailCount() > 0) {
            Wnd.DoLog(QStringLiteral("Waiting for %1 mail(s) being sent").arg(PendingMailCount()), lmGeneral, true);
            WaitForPendingMails();
        }
    });
    Step(Wnd, 152, [&] { UnregisterSessionNotify(&Wnd); });
    // The window's placement is read before anything goes.
    TWindowBounds bounds;
    bool maximized = false;
    Step(Wnd, 153, [&] {
        if (ui.Manager) {
            bounds = ui.Manager->NormalBounds();
            maximized = ui.Manager->IsMaximized();
            Config.SplX = ui.Manager->SplitterPercent();
        }
    });
    // The phrase data: freeing the root saves every modified phrase file.
    beat("while the program saves its phrase files at its end");
    Step(Wnd, 154, [&] {
        if (forceSave && Main)
            Main->SetModified(true);
        // The next start opens the files that are open now (not written to a drive
        // that is gone).
        if (!DriveRemoved)
            KeepOpenFilesList(Wnd);
        // The tree lets go first: freeing the items then signals no node.
        if (ui.Manager)
            ui.Manager->AttachPhraseData(nullptr);
        // No event is handled while the files save: the toolkit would end the process
        // from within the save should it find its X server gone meanwhile, with the
        // tree half freed. A server gone is noticed after the save.
        const bool held = EventsHeld.exchange(true);
        DataFreed = true;
        Wnd.PhraseData = nullptr;
        Toolbars.reset();
        std::unique_ptr<TVekMainFile> main = std::move(Main);
        main.reset();
        EventsHeld = held;
        TellRescuedChanges(Wnd);
    });
    beat("while the program writes config.xml and stops the hook at its end");
    Step(Wnd, 155, [&] {
        if (ConfigLoaded && !DriveRemoved && !WriteShellConfig(Wnd, bounds, maximized))
            Wnd.DoLog(QStringLiteral("config.xml was not written\r\nErrorCode: #155"), lmExceptions, true);
    });
    Step(Wnd, 156, [&] {
        Wnd.Settings.GlobalAllowedAppList.clear();
        Wnd.Settings.GlobalDeclinedAppList.clear();
    });
    Step(Wnd, 157, [&] {
        Wnd.Input.StopHook();
        Wnd.Input.ShowBalloon = nullptr;
        Wnd.Input.ProgramHotkey = nullptr;
        Wnd.OnWindowStateChanged = nullptr;
        // The mail commands' reporter reaches this shell: it goes with it.
        SetMailFailureReporter(nullptr);
    });
    Step(Wnd, 158, [&] {
        if (ui.Wait)
            ui.Wait->HideWait();
        if (ui.Manager)
            ui.Manager->HideMain();
        if (ui.Tray)
            ui.Tray->Hide();
    });
    Step(Wnd, 16, [&] { RemoveTempFolder(Wnd); });
    Wnd.DoLog(QStringLiteral("Close time: %1ms").arg(clock.elapsed()), lmGeneral, true);
    EndWatch.reset();
    if (MainWindowHandle == &Wnd)
        MainWindowHandle = nullptr;

    // A debug run tells about its errors when the user ended it; an end that nobody
    // watches (a second start, a signal, the end of the session) must not wait for an answer.
    if (Wnd.Settings.doDebug && Wnd.ExceptCount > 0 && !UnattendedClose && !osShutDown)
        ShowMessageBox(QStringLiteral("Unexpected errors occured! Check %1 for details.").arg(Logger().FileName()),
                       QStringLiteral("Information"), mbOK);
    else if (Wnd.Settings.doDebug && !Wnd.Settings.ShowHidden() && !UnattendedClose && !osShutDown &&
             ShowMessageBox(FTLanguage().TranslateStr(2665), FTLanguage().TranslateStr(840), mbYesNo) == mrYes)
        OfferBugReport();
}

namespace {

// What the saving child tells its parent, one line a file: "saved", "rescued" or "lost",
// a tab, the file, and for a rescue a tab and the copy (for a loss, the reason).
QByteArray EndSaveLine(const char* Outcome, const QString& File, const QString& Detail = QString())
{
    QByteArray line = QByteArray(Outcome) + '\t' + File.toUtf8();
    if (!Detail.isEmpty())
        line += '\t' + Detail.toUtf8();
    return line + '\n';
}

// The saving step of the end without a display, in the forked child: every modified
// phrase file is saved (a save the parent had begun is made again), what cannot be saved
// is rescued and kept for the next start's notice. The child's exit code: 0 when nothing
// was lost, 3 when changes of a file are neither saved nor rescued.
[[noreturn]] void SaveInChild(TvekMWnd4& W, TVekMainFile& Main, int Report)
{
    // The parent's interrupted save holds the stored file's lock; the child's own save
    // takes it again.
    TStoredFileLock::ReleaseInherited();
    // Nothing reaches a window: the child has no display.
    Main.OnStartSave = nullptr;
    Main.OnEndSave = nullptr;
    Main.OnFileModified = nullptr;
    Main.OnDataUpdated = nullptr;
    Main.OnSaveFailed = nullptr;
    Main.OnStoredFileSaved = nullptr;
    QByteArray told;
    bool lost = false;
    const QList<TCustomVekFile*> files = Main.FileList;
    for (TCustomVekFile* f : files) {
        try {
            const qsizetype rescued = RescuedChanges().size();
            switch (f->SaveAtEnd()) {
            case TCustomVekFile::TEndSave::Unchanged: break;
            case TCustomVekFile::TEndSave::Saved: told += EndSaveLine("saved", f->GetCurrentFile(false)); break;
            case TCustomVekFile::TEndSave::Rescued:
                told += EndSaveLine("rescued", f->GetCurrentFile(false), RescuedChanges().constLast().SavedAs);
                break;
            case TCustomVekFile::TEndSave::Lost:
                lost = true;
                told += EndSaveLine("lost", f->GetCurrentFile(false),
                                    RescuedChanges().size() > rescued ? RescuedChanges().constLast().Error
                                                                      : QStringLiteral("it could not be saved"));
                break;
            }
        } catch (const std::exception& e) {
            lost = true;
            told += EndSaveLine("lost", f->GetCurrentFile(false), QString::fromUtf8(e.what()));
        }
    }
    // The places of the rescued copies are kept for the next start (nobody reads a
    // message now).
    Step(W, 159, [&] { TellRescuedChanges(W); });
    for (qsizetype at = 0; at < told.size();) {
        const ssize_t n = ::write(Report, told.constData() + at, size_t(told.size() - at));
        if (n <= 0)
            break;
        at += n;
    }
    ::close(Report);
    std::fflush(nullptr);
    ::_exit(lost ? 3 : 0);
}

// What the parent logs of the child's report: every file saved, rescued or lost.
void LogEndSaveReport(TvekMWnd4& W, const QByteArray& Told)
{
    for (const QByteArray& line : Told.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 2)
            continue;
        const QString file = QString::fromUtf8(parts[1]);
        const QString detail = parts.size() > 2 ? QString::fromUtf8(parts[2]) : QString();
        if (parts[0] == "saved")
            W.DoLog(QStringLiteral("Saved at the end: %1").arg(file), lmGeneral, true);
        else if (parts[0] == "rescued")
            W.DoLog(QStringLiteral("Not saved at the end, the changes were rescued: %1 as %2").arg(file, detail),
                    lmExceptions, true);
        else
            W.DoLog(QStringLiteral("Not saved at the end, the changes are lost: %1: %2\r\nErrorCode: #159").arg(file, detail),
                    lmExceptions, true);
    }
}

} // namespace

int TShell::EndWithoutDisplay()
{
    // The end without a display also comes while the destruction handler runs (the
    // toolkit notices the broken connection in an event loop it started): until the
    // phrase data are freed, they are saved here.
    if (!Serving() || DataFreed)
        return ExitCode;
    // The watches' threads go before the child that saves is forked: a lock one held
    // then would stay held in the child for ever. The save is bounded by its own limit.
    EndWatch.reset();
    DisplayWatch.reset();
    const bool displayGone = Env.DisplayGone && Env.DisplayGone();
    Destroyed = true;
    DataFreed = true;
    EventsHeld = true;
    // Nothing may ask or show anything now: a window would need the display.
    AppClosing = true;
    Wnd.Input.AppClosing = true;
    UnattendedClose = true;
    // No window is updated while the data are saved: the log viewer and the states of
    // the tray icon and the manager stay as they are.
    Wnd.OnWindowStateChanged = nullptr;
    Logger().SetViewer(nullptr);
    Wnd.DoLog(displayGone ? QStringLiteral("The X server went away: what is modified is saved and the program ends")
                          : QStringLiteral("The program is ended from within while it runs: what is modified is saved"),
              lmExceptions, true);
    // Requests of second starts that were taken but not carried out are kept for the
    // next start.
    KeepUnservedRequests(Wnd);
    // Only what holds changes is written (the list of open files and config.xml were
    // written when they changed). The saving runs in a child process: it has none of
    // the other threads, whose connections broke too, and should it fail, this process
    // still ends as it should; each file is replaced whole or not at all. A save that
    // this process had begun (the end came from within it) is made again by the child.
    TVekMainFile* main = Wnd.PhraseData;
    if (!main || !(main->Modified() || main->AnyFileModified()))
        return displayGone ? ExitCodeDisplayGone : 1;
    Wnd.DoLog(QStringLiteral("Main file modified"), lmGeneral, true);
    int report[2] = {-1, -1};
    const bool piped = ::pipe2(report, O_CLOEXEC) == 0;
    const pid_t child = piped ? ::fork() : -1;
    if (child == 0) {
        ::close(report[0]);
        SaveInChild(Wnd, *main, report[1]);
    }
    if (child < 0) {
        if (piped) {
            ::close(report[0]);
            ::close(report[1]);
        }
        Wnd.DoLog(QStringLiteral("No saving process could be started: the modified phrase files are saved by the "
                                 "program itself"),
                  lmExceptions, true);
        Step(Wnd, 159, [&] {
            if (main->AcceptChanges(true, true))
                main->EndChanges();
        });
        return displayGone ? ExitCodeDisplayGone : 1;
    }
    ::close(report[1]);
    // The child's report is read until it closes its end (it ends then), within the
    // bound of the save.
    QByteArray told;
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    for (;;) {
        const qint64 left = kSaveWithoutDisplayMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{report[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(std::min<qint64>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        told.append(buffer, n);
    }
    ::close(report[0]);
    int status = 0;
    if (timedOut) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    } else {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    LogEndSaveReport(Wnd, told);
    if (timedOut)
        Wnd.DoLog(QStringLiteral("The saving process took longer than %1 s and was stopped: what it did not report is "
                                 "not saved\r\nErrorCode: #159")
                      .arg(kSaveWithoutDisplayMs / 1000),
                  lmExceptions, true);
    else if (WIFSIGNALED(status))
        Wnd.DoLog(QStringLiteral("The saving process ended by signal %1: what it did not report is not saved"
                                 "\r\nErrorCode: #159")
                      .arg(WTERMSIG(status)),
                  lmExceptions, true);
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        Wnd.DoLog(QStringLiteral("Changes of phrase files were lost at the end\r\nErrorCode: #159"), lmExceptions, true);
    return displayGone ? ExitCodeDisplayGone : 1;
}

void ProgramDriveRemoved(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    if (sh.DriveRemoved || sh.AppClosing)
        return;
    sh.DriveRemoved = true;
    // Nothing goes to the drive any more: the phrase files, config.xml and the reports.
    SaveBlocked = true;
    W.DoLog(QStringLiteral("The drive %1 of the program was removed: nothing is saved any more, the program ends")
                .arg(sh.AppDrive),
            lmExceptions, true);
    ShowMessageBox(ShellTextF(3994, {QDir::toNativeSeparators(sh.AppDrive)}),
                   QString::fromLatin1(TProgramBlock::ApplicationTitle), mbOK);
    sh.UnattendedClose = true;
    sh.Close(QStringLiteral("the removal of the program's drive"));
}

void OfferBugReport()
{
    // The mail program's errors do not stop the end of the program; they are logged.
    QString error;
    if (!OpenBugReportMail(Logger().FileName(), FTLanguage().TranslateStr(2666), FTLanguage().TranslateStr(2667), &error))
        qWarning("The error report could not be opened: %s", qPrintable(error));
}

namespace {

// What a session keeps of the program: the modified phrase files, the list of open files
// and config.xml are saved.
void SaveForSession(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    try {
        if (TVekMainFile* main = W.PhraseData) {
            if (main->Modified() || main->AnyFileModified()) {
                W.DoLog(QStringLiteral("Main file modified"), lmGeneral, true);
                if (main->AcceptChanges(true, true))
                    main->EndChanges();
            }
        }
    } catch (const std::exception& e) {
        W.DoLog(QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #159"), lmExceptions, true);
    }
    KeepOpenFilesList(W);
    if (sh.ConfigLoaded && !SaveConfigFile(W))
        W.DoLog(QStringLiteral("config.xml was not written\r\nErrorCode: #155"), lmExceptions, true);
}

} // namespace

void QueryEndSession(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    sh.osShutDown = true;
    W.DoLog(QStringLiteral("Windows is shutting down"), lmGeneral, true);
    if (sh.forceSave && W.PhraseData)
        W.PhraseData->SetModified(true);
    SaveForSession(W);
}

bool SaveForSessionManager()
{
    auto* w = qobject_cast<TvekMWnd4*>(MainWindowHandle);
    if (!w || !w->Shell || w->Shell->AppClosing)
        return false;
    // A save of the session's state may end the session or not: the manager's request
    // to end comes on its own (TQuilletApplication::event), and until then the program
    // runs on as before, its messages to the user shown.
    w->DoLog(QStringLiteral("The session manager asks the program to save its state"), lmGeneral, true);
    SaveForSession(*w);
    return true;
}

void LogUnexpectedError(const QString& Message)
{
    auto* w = qobject_cast<TvekMWnd4*>(MainWindowHandle);
    if (!w || !w->Shell) {
        Logger().Add(QStringLiteral("Unexpected Error: ") + Message, true, lmExceptions);
        return;
    }
    if (w->Shell->AppClosing && !w->Settings.doAllErrors)
        return;
    w->DoLog(QStringLiteral("Unexpected Error: ") + Message, lmExceptions, true);
}

// ---- Error reports ----------------------------------------------------------------------------

QString TShell::GenerateErrorLog(const QString& ErrorText) const
{
    // Every CR without its LF gets one.
    QString text = ErrorText;
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))
            text.insert(i + 1, u'\n');
    QString report = QStringLiteral("Error log: \r\n") + MainTitleText(Wnd) + QStringLiteral("\r\n") + text +
                     QStringLiteral("\r\nWindows Version: ") + GetWindowsVersionText();
    if (Wnd.PhraseData)
        if (const TCustomVekFile* file = Wnd.PhraseData->MainFile())
            report += QStringLiteral("\r\nPhrase file: ") + file->GetCurrentFile(false);
    return report;
}

bool WriteErrorReport(const QString& Report)
{
    const QString folder = LogFolder();
    if (folder.isEmpty() || !EnsureFolder(folder))
        return false;
    QSaveFile f(folder + QStringLiteral("error.txt"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Report.toUtf8();
    if (f.write(bytes) != bytes.size())
        return false;
    return CommitSaveFile(f);
}

bool IsRemovableTempFolder(const QString& Path, QString* Why)
{
    auto fail = [Why](const QString& why) {
        if (Why)
            *Why = why;
        return false;
    };
    const QString clean = QDir::cleanPath(Path);
    if (Path.trimmed().isEmpty() || clean == QLatin1String("/") || clean == QLatin1String("."))
        return fail(QStringLiteral("no folder is named"));
    if (TempFolder().isEmpty() || clean != QDir::cleanPath(TempFolder()))
        return fail(QStringLiteral("it is not the program's temporary folder"));
    struct stat st {};
    if (::lstat(QFile::encodeName(clean).constData(), &st) != 0)
        return fail(QStringLiteral("it cannot be examined"));
    if (S_ISLNK(st.st_mode))
        return fail(QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("it belongs to another user"));
    return true;
}
