#pragma once
// TShell: the program's life cycle on the hub it serves (start-up and shut-down, the
// pause and switch of expansion, the tray balloons, the wait window, the requests of
// second starts and links) with the state it keeps beside the settings (TMainSettings)
// and the input side (TInputState). The program run (TMainWindowRun) makes it with its
// hub and hands it to the hub as TvekMWnd4::Shell; main thread only.

#include "app/ConfigXml.h"
#include "app/ShellUi.h"
#include "app/WindowPlacement.h"
#include "core/SingleInstance.h"
#include "platform/Desktop.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class IDesktop;
class ISessionNotifier;
class TvekMWnd4;
class QTimer;
class TCustomVekData;
class TExMenuItem;
class TExPopupMenu;
class TFloatingToolbars;
class TCustomVekFile;
class TProgramBlock;
class TVekMainFile;
class TFileCommands;
class TMountWatch;

// What the program hands to the main window for one run.
// The exit code of a program whose X server went away while it ran (its data saved).
inline constexpr int ExitCodeDisplayGone = 2;

struct TShellEnvironment {
    TProgramBlock* Block = nullptr; // the first instance's program block (second starts)
    IDesktop* Desktop = nullptr;    // the installed desktop; nullptr when none could be opened
    QString DesktopError;           // why there is none
    TShellUi Ui;
    ISessionNotifier* SessionNotifier = nullptr; // the desktop session's lock and unlock
    bool ShiftAloneHeld = false;    // Shift alone was held at start (debug mode)
    QStringList Params;             // the command line without the program name
    // Whether the program lost its X display (the server went away); empty where
    // nothing can tell.
    std::function<bool()> DisplayGone;
    // The toolkit's connection to the X server, which the server hangs up as it goes
    // (-1: none); the display watch waits on it.
    int DisplaySocket = -1;
};

// Import of a file into the main phrase file, installed by the import subsystem.
struct TImportRequest {
    QString FileName;
    QString Description;
    bool OnlyImport = false;
    bool Silent = false;
    bool Optimize = false;
    bool Merge = false;
};
struct TImportHandlers {
    // Reads the import options stored in a phrase file (may ask its password);
    // False when they cannot be read.
    std::function<bool(TImportRequest& Request)> ReadImportOptions;
    // Imports the file into the main phrase file; answers whether something came in.
    std::function<bool(TVekMainFile& Main, const TImportRequest& Request)> Import;
};
void SetImportHandlers(TImportHandlers Handlers);

class TEndWatch;
class TDisplayWatch;
class TShell {
public:
    explicit TShell(TvekMWnd4& Hub);
    ~TShell();
    TShell(const TShell&) = delete;
    TShell& operator=(const TShell&) = delete;

    // The hub this shell serves.
    TvekMWnd4& Wnd;
    // This shell is its hub's (Wnd.Shell): the inert shell that ShellOf answers for a
    // hub without one does nothing.
    bool Serving() const;

    // ---- The program's life cycle (MainWndStartup.cpp, ShutDown.cpp) ----------------
    // The creation handler: brings the system up; False when the program cannot run
    // (the reason was shown and logged). The destruction handler takes it down.
    bool FormCreate();
    // The second half of the start, once the hook is ready: the phrase files load, and
    // expansion and the requests of the command line and of second starts follow.
    void FinishStart();
    void FormDestroy();
    // The process is ended by exit() while the window runs: the toolkit does so when
    // its X server went away. Nothing of the display is touched any more; modified
    // phrase data are saved. Answers the exit code that tells why:
    // ExitCodeDisplayGone, or 1 for another cause.
    int EndWithoutDisplay();
    // The one way to end the program, whoever asks: Request names who (for the log).
    // Honoured at any moment: what runs is asked to stop (macro waits, wait windows,
    // modal dialogs, nested event loops), and the program ends once control is back
    // in the main loop, or right after start-up when the request came earlier; the
    // destruction handler then saves what is modified. A later request is logged and
    // carried out again, never swallowed by the first.
    void Close(const QString& Request = QStringLiteral("the user"));
    // Asks what runs now to stop for the end (Close, and again while the end waits).
    void StopForEnd();
    // The error report of a failure ("error.txt").
    QString GenerateErrorLog(const QString& ErrorText) const;

    // ---- Expansion, balloons and the wait window (MainWndEvents.cpp) ----------------
    // Pauses expansion for the program's own work (calls nest) and resumes it.
    void TmpEnable(bool Enable, bool ShowBalloon = false, bool ProcessMessages = false,
                   const QString& BalloonText = QString());
    // Expansion switched off or on by the user.
    void SetDisabled(bool Value);
    // A balloon at the tray icon (nothing without a tray icon or a text).
    void ShowBalloon(const QString& Text, int Kind, int Timeout);
    // The wait window and the status text of long operations.
    void ShowWaitForm(const QString& Text, int Max);
    void HideWaitForm();
    void ShowStatusWait(const QString& Text);
    void HideStatusWait();

    // ---- Requests of a second start and of links (RemoteControl.cpp) -----------------
    void DoOpenFile(const QString& FileName);
    void DoExecPhrase(const QString& Autotext);
    void DoExecText(const QString& Text);
    void DoExecCtrl(const QString& Path);
    void DoSetSetting(const QString& Name, const QString& Value);
    void DoCommand(const QString& Text);

    // ---- Helpers (MainWndStartup.cpp) ------------------------------------------------------
    // The version identifier of this build (none).
    QString GetVersionID() const;

    // ==== State ======================================================================
    TShellEnvironment Env;
    std::unique_ptr<TVekMainFile> Main; // the data model's root (TvekMWnd4::PhraseData)
    // The phrase-file commands that the manager's actions run (none without FileDialogs).
    std::unique_ptr<TFileCommands> FileCommands;

    // ---- Life cycle --------------------------------------------------------------
    bool Created = false;     // the creation handler ran to its end
    bool ConfigLoaded = false; // config.xml was read (and so is written at the end)
    bool StartRequestsPending = false; // the main file loaded before the window was up
    bool OpenFilesListRead = false;    // the open phrase files came from their list (so it is kept)
    bool OpenFilesListPending = false; // a write of that list is queued
    bool AppClosing = false;
    bool osShutDown = false;  // the desktop session ends
    bool forceSave = false;   // nothing sets it; kept for the end of the session
    bool CloseRequested = false; // a request to end came (Close)
    QString CloseRequest;        // who asked first
    QElapsedTimer CloseClock;    // since the first request
    QTimer* CloseKick = nullptr; // asks what runs to stop again until the end is reached
    std::shared_ptr<TEndWatch> EndWatch; // tells in the log when the main thread stalls after a request to end
    std::unique_ptr<TDisplayWatch> DisplayWatch; // ends the process should the end without a display never come
    bool UnattendedClose = false; // ended by a second start, a signal or the session: nobody to ask
    bool Destroyed = false;   // the destruction handler ran
    bool DataFreed = false;   // the phrase data were saved and freed at the end (or handed to the saving child)
    int ExitCode = 0;
    int DisabledCount = 0;    // nesting of TmpEnable(False)
    bool isTmpDisabled = false;

    // ---- Start-up values ------------------------------------------------------------
    QString ProgramVersionText;
    int ProgramVersion = 0;
    QString AppDrive;         // the root of the program's file system
    // Portable mode: follows the program's drive; once it is removed nothing is saved.
    std::unique_ptr<TMountWatch> DriveWatch;
    bool DriveRemoved = false;
    TShellSizes Sizes;
    TConfigValues Config;     // what config.xml held at start
    // The [Settings] values as last read from or written to config.xml: a save writes
    // the ones that changed since, so that hand edits of the others are kept.
    QHash<QString, QString> SettingsKnown;
    bool MacroUsed = false;
    bool TrayAvailable = false;

    // ---- Tray and balloons ---------------------------------------------------------
    int BalloonKind = 0;
    QTimer* TrayTimer = nullptr; // retries the tray icon
    TCustomVekData* BalloonItem = nullptr; // the item of the last balloon
    QString BalloonText;         // the text of the last balloon (a Ctrl click copies it)
    QString BalloonMacro;        // what a click on the last macro balloon runs
    // The tray phrase menu and its entry for a new phrase from the clipboard.
    std::unique_ptr<TExPopupMenu> TrayPopup;
    TExMenuItem* NewPhraseMenu = nullptr;
    // The floating folder toolbars (made with the data model, gone before it).
    std::unique_ptr<TFloatingToolbars> Toolbars;

    // ---- Data-model handlers ------------------------------------------------------
    TCustomVekFile* NeedPassword = nullptr; // the file whose password question was cancelled
    QHash<TCustomVekFile*, QString> SaveFailuresShown; // the reason last shown for a failed save
    QString StatusString;     // status text of a long operation
    bool WaitWindowStarted = false;

    // ---- Remote control ------------------------------------------------------------
    QList<TInstanceMessage> PendingInstanceMessages; // arrived before the window was up
    // Requests of second starts taken after start-up, each served in a turn of the
    // event loop of its own; those still here at the end are served then.
    std::deque<TInstanceMessage> ReceivedRequests;
    bool LinkExpansion = false;   // expanding text that came from a link
    int LinkConfirmation = 0;     // of the running link: 0 not asked, 1 allowed, -1 refused
    // Of the running link: the user's answer for each protected phrase it reached.
    QHash<const TCustomVekData*, bool> LinkPhraseAnswers;
    // Requests of second starts and links that wait for the running insertion, in the
    // order they came; ServingRequest while one of them runs.
    struct TWaitingRequest {
        QString Request; // as the second start gave it ("-execphrase=...")
        std::function<void()> Run;
    };
    std::deque<TWaitingRequest> WaitingRequests;
    bool ServingRequest = false;
    QString RequestInHand; // the request being carried out, as its second start gave it
};

// The shell of W, for callers that also run on a hub without one (the manager window
// and the import host in the tests of their own): such a hub answers an inert shell of
// its own, made on first use and gone with the hub, whose life-cycle calls do nothing.
TShell& ShellOf(TvekMWnd4& W);
