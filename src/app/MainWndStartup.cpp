// The main window's start-up: the creation handler that brings the system up in its
// fixed order, the texts of the title and the tray hint, and the requests that the
// command line leaves for the end of loading.

#include "model/FileBackups.h"
#include "app/FileCommands.h"
#include "app/CommandLine.h"
#include "app/LinkHandler.h"
#include "app/NewPhraseCapture.h"
#include "app/SettingsStore.h"
#include "app/EndWatch.h"
#include "app/ShellInternal.h"
#include "platform/MountWatch.h"
#include "app/ToolbarActions.h"
#include "app/TrayActions.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/SysInfo.h"
#include "core/VekDialogs.h"
#include "input/ExPopupMenu.h"
#include "model/FirebirdStore.h"
#include "input/ExShortcuts.h"
#include "input/FloatingToolbars.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "macros/EventMonitor.h"
#include "macros/MacroDate.h"
#include "macros/MacroFiles.h"
#include "macros/MacroInputs.h"
#include "macros/MacroKeys.h"
#include "macros/MacroMail.h"
#include "macros/MacroWeb.h"
#include "macros/MacroPhraseRef.h"
#include "macros/MacroShell.h"
#include "macros/MacroSystem.h"
#include "macros/MacroText.h"
#include "macros/MathExpression.h"
#include "model/MainFileServices.h"
#include "model/VekMainFile.h"
#include "platform/Desktop.h"
#include "platform/ProcessList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStorageInfo>
#include <QTimer>
#include <exception>
#include <utility>

namespace {

QString ErrorText(const QString& Label, const std::exception& e, int Code)
{
    return Label + QString::fromUtf8(e.what()) + QStringLiteral("\r\nErrorCode: #") + QString::number(Code);
}

int ScreenDotsPerInch()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 96;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? int(screen->logicalDotsPerInch() + 0.5) : 96;
}

// The screens and their bounds, for the placement from config.xml.
void ScreenRects(QRect& Primary, QList<QRect>& All)
{
    Primary = QRect(0, 0, 1024, 768);
    All.clear();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (const QScreen* p = QGuiApplication::primaryScreen())
        Primary = p->availableGeometry();
    for (const QScreen* s : QGuiApplication::screens())
        All.append(s->geometry());
}

// The icon in the notification area, followed every second by the tray timer. Where
// the desktop refuses the icon (or has no notification area yet) it is tried again; a
// notification area that comes later takes the icon, and the program lives there from
// then on. One that goes away (its host ended) leaves the manager as the program's face:
// it opens, so that the program stays in the user's reach.
void FollowNotificationArea(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    ITrayService* tray = sh.Env.Ui.Tray;
    const bool had = sh.TrayAvailable;
    const bool area = tray->IsSystemTrayAvailable();
    bool shown = false;
    try {
        shown = area && (tray->IsVisible() || tray->Show());
    } catch (const std::exception& e) {
        W.DoLog(ErrorText(QStringLiteral("Tray icon not shown: "), e, 12), lmExceptions, true);
    }
    if (!shown)
        tray->Hide();
    // A notification area that refuses the icon for a moment is still the program's place.
    sh.TrayAvailable = area;
    if (!sh.TrayTimer) {
        sh.TrayTimer = new QTimer(&W);
        sh.TrayTimer->setInterval(1000);
        QObject::connect(sh.TrayTimer, &QTimer::timeout, &W, [&W] { FollowNotificationArea(W); });
        sh.TrayTimer->start();
    }
    // At start the window's first showing follows (without a notification area).
    if (area == had || !sh.Created || sh.AppClosing)
        return;
    IManagerWindow* manager = sh.Env.Ui.Manager;
    if (area) {
        W.DoLog(QStringLiteral("A notification area appeared: the program's icon is there."), lmUI, true);
    } else {
        W.DoLog(QStringLiteral("The notification area went away: the manager window is the program's face."), lmUI,
                true);
        if (manager && !manager->IsShown())
            manager->OpenMain();
    }
    // Expansion pauses for the manager only where the manager is not the program's face.
    if (manager)
        W.Input.ManagerVisible = area && manager->IsShown();
}

void LogDebugInformation(TvekMWnd4& W)
{
    try {
        W.DoLog(QStringLiteral("Server OS: ") + (IsServerWindows() ? QStringLiteral("True") : QStringLiteral("False")),
                lmGeneral, true);
        try {
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
                QRect desktop;
                for (const QScreen* s : QGuiApplication::screens())
                    desktop = desktop.united(s->geometry());
                W.DoLog(QStringLiteral("Desktop width: %1").arg(desktop.width()));
                W.DoLog(QStringLiteral("Desktop height: %1").arg(desktop.height()));
                // The hidden main window belongs to the primary screen until it is shown.
                if (const QScreen* main = QGuiApplication::primaryScreen()) {
                    W.DoLog(QStringLiteral("MainForm screen width: %1").arg(main->geometry().width()));
                    W.DoLog(QStringLiteral("MainForm screen height: %1").arg(main->geometry().height()));
                }
                const QList<QScreen*> screens = QGuiApplication::screens();
                for (int i = 0; i < screens.size(); ++i) {
                    W.DoLog(QStringLiteral("%1 Screen width: %2").arg(i).arg(screens[i]->geometry().width()));
                    W.DoLog(QStringLiteral("%1 Screen height: %2").arg(i).arg(screens[i]->geometry().height()));
                }
            }
        } catch (const std::exception& e) {
            W.DoLog(ErrorText(QString(), e, 7), lmExceptions, true);
        }
        LogRunningProcesses(W);
        PostHookMessage(WM_HOOKPING, 0, 0);
    } catch (const std::exception& e) {
        W.DoLog(ErrorText(QStringLiteral("Error getting user info: "), e, 14), lmExceptions, true);
    }
}

} // namespace

namespace {

// phr:// links of browsers and mail programs reach the program through the desktop:
// at the first start the user's own account learns that this program opens them
// (File > "Open phr:// Links" undoes it), unless the user gave the scheme to another
// program already.
void RegisterLinksAtFirstStart(TvekMWnd4& W)
{
    const TLinkHandlerPaths paths = LinkHandlerPaths();
    if (LinkSchemeTakenByOther(paths)) {
        W.DoLog(QStringLiteral("phr:// links stay with the program the desktop names for them"), lmGeneral, true);
        return;
    }
    QString error;
    if (RegisterLinkHandler(paths, QCoreApplication::applicationFilePath(), &error))
        W.DoLog(QStringLiteral("phr:// links open in this program: %1").arg(paths.DesktopFile), lmGeneral, true);
    else
        W.DoLog(QStringLiteral("phr:// links could not be set up: %1").arg(error), lmExceptions, true);
}

} // namespace

void LogRunningProcesses(TvekMWnd4& W)
{
    const QString dashes(102, u'-');
    W.DoLog(dashes);
    W.DoLog(QStringLiteral("Running proccesses:"));
    for (const QString& line : RunningProcessLines())
        W.DoLog(line);
    W.DoLog(dashes);
}

namespace {

// The program's own hotkeys; a window of the program in front takes none here.
bool ProgramHotkey(TvekMWnd4& W, std::uint16_t Word)
{
    // In front, the manager's hotkey field takes a registered combination.
    if (W.Input.IsOwnWindowForeground())
        return W.Shell && W.Shell->Env.Ui.Manager && W.Shell->Env.Ui.Manager->FrameDoHotkey(Word);
    if (Word == W.Settings.EnDisHotkey) {
        W.Shell->SetDisabled(!W.Input.fIsDisabled);
        return true;
    }
    // The open-settings hotkey has no action of its own.
    if (Word == W.Settings.OpenSetHotkey)
        return true;
    if (Word == W.Settings.TrayPopupHotkey) {
        TrayPopupHotkey(W);
        return true;
    }
    if (Word == W.Settings.LastPhraseHotkey) {
        EditLastData(W);
        return true;
    }
    if (Word == W.Settings.NewPhraseHotkey) {
        NewPhraseFromSelection(W);
        return true;
    }
    return false;
}

} // namespace

TShell::TShell(TvekMWnd4& Hub) : Wnd(Hub) {}
TShell::~TShell() = default;

namespace {

// The inert shell of a hub that has none: a child of the hub, so that it goes with it.
class TInertShell : public QObject {
public:
    explicit TInertShell(TvekMWnd4& W) : QObject(&W), Shell(W) {}
    TShell Shell;
};

} // namespace

TShell& ShellOf(TvekMWnd4& W)
{
    if (W.Shell)
        return *W.Shell;
    for (QObject* child : W.children())
        if (auto* inert = dynamic_cast<TInertShell*>(child))
            return inert->Shell;
    return (new TInertShell(W))->Shell;
}

bool TShell::Serving() const
{
    return Wnd.Shell == this;
}

QString TShell::GetVersionID() const
{
    return QString();
}

// ---- Texts ---------------------------------------------------------------------------------

QString ShellText(int Number)
{
    return FTLanguage().TranslateStr(Number);
}

QString ShellTextF(int Number, const QStringList& Args)
{
    return SafeFormat(ShellText(Number), Args);
}

QString MainTitleText(const TvekMWnd4& W)
{
    QString title = QString::fromLatin1(TProgramBlock::ApplicationTitle);
    if (!W.Settings.doHideVer && W.Shell)
        title += QStringLiteral(" v") + W.Shell->ProgramVersionText;
    switch (Folders().Mode) {
    case TPortableMode::U3: title += QStringLiteral(" U3"); break;
    case TPortableMode::PortableApps: title += QStringLiteral(" Portable"); break;
    case TPortableMode::Portable: title += QStringLiteral(" USB"); break;
    case TPortableMode::Normal: break;
    }
    if (W.Settings.doDebug)
        title += QStringLiteral(" - Debug");
    return title;
}

QString TrayHintText(const TvekMWnd4& W)
{
    QString state;
    const TVekMainFile* data = W.PhraseData;
    if (W.Settings.fIsLoading)
        state = ShellText(2940);
    else if (W.Settings.fIsSaving)
        state = ShellText(2941);
    else if (W.Input.fIsDisabled)
        state = ShellText(870);
    else if (data) {
        if (W.Settings.BusyCount > 0)
            state = ShellTextF(869, {data->GetBusyUsers(true)});
        else {
            static const int reasons[][2] = {{5, 853}, {6, 854}, {7, 866}, {8, 878}, {9, 2706}, {10, 955}};
            for (const auto& r : reasons)
                if (data->CheckFilesBlockReason(r[0])) {
                    state = ShellText(r[1]);
                    break;
                }
        }
    }
    if (state.isEmpty())
        state = ShellText(2818);
    return MainTitleText(W) + u'\n' + state;
}

void UpdateTrayHint(TvekMWnd4& W)
{
    if (W.Shell && W.Shell->Env.Ui.Tray)
        W.Shell->Env.Ui.Tray->SetHint(TrayHintText(W));
}

void UpdateCaption(TvekMWnd4& W)
{
    // A program that ends shows no new caption (one without its display could not).
    if (!W.Shell || !W.Shell->Env.Ui.Manager || W.Shell->AppClosing)
        return;
    QString caption = MainTitleText(W);
    if (W.PhraseData && (W.PhraseData->Modified() || W.PhraseData->AnyFileModified()))
        caption += QStringLiteral(" *");
    W.Shell->Env.Ui.Manager->SetCaption(caption);
}

void RefreshWindowState(TvekMWnd4& W)
{
    if (!W.Shell)
        return;
    UpdateTrayHint(W);
    if (IManagerWindow* m = W.Shell->Env.Ui.Manager) {
        const QString status = !W.Shell->StatusString.isEmpty() ? W.Shell->StatusString
                                                                : TrayHintText(W).section(u'\n', 1);
        m->SetStatusText(status);
    }
}

void RegisterMacroCommands()
{
    RegisterTextMacroRoutines();
    RegisterDateMacroRoutines();
    RegisterCalcMacroRoutines();
    RegisterSystemMacroRoutines();
    RegisterKeyMacroSteps();
    RegisterPhraseRefMacroSteps();
    RegisterFileMacroRoutines();
    RegisterInputMacroRoutines();
    RegisterShellMacroRoutines();
    RegisterWaitMacroRoutines();
    RegisterMailMacroRoutines();
    RegisterWebMacroRoutines();
}

// ---- Creation --------------------------------------------------------------------------------

bool TShell::FormCreate()
{
    TShellUi& ui = Env.Ui;

    // Start-up values.
    Wnd.Input.fUserActionsCount = 0;
    Wnd.ExceptCount = 0;
    DisabledCount = 0;
    isTmpDisabled = false;
    MainWindowHandle = &Wnd;
    AppDrive = QStorageInfo(Folders().ProgramFolder).rootPath();
    Sizes = TShellSizes::Scaled(ScreenDotsPerInch());
    Wnd.Settings.SetDoPortable(Folders().IsPortable());
    Wnd.OnWindowStateChanged = [this] { RefreshWindowState(Wnd); };
    Wnd.Input.ShowBalloon = [this](const QString& Text, int Kind, int Ms) { ShowBalloon(Text, Kind, Ms); };
    SetMailFailureReporter([this](const QString& Message) {
        Wnd.DoLog(Message, lmExceptions, true);
        ShowBalloon(Message, 0, 10000);
    });
    Wnd.Input.ProgramHotkey = [this](std::uint16_t Word) { return ProgramHotkey(Wnd, Word); };
    // Typed text is not expanded while the user works in the manager. Where the desktop
    // has no notification area the manager is the program's normal face and stays
    // open: there it does not pause expansion (its own window in front still does).
    ui.Manager->OnShownChanged = [this](bool shown) {
        Wnd.Input.ManagerVisible = shown && TrayAvailable;
        // The floating toolbars stand on the desktop while the manager is away.
        if (Toolbars && TrayAvailable) {
            if (shown)
                Toolbars->HideFloatingPopups();
            else
                Toolbars->ShowFloatingPopups();
        }
    };
    ui.Manager->OnCommitted = [this] {
        if (!SaveConfigFile(Wnd))
            Wnd.DoLog(QStringLiteral("config.xml was not written\r\nErrorCode: #155"), lmExceptions, true);
    };
    // Closing the manager puts it away (in the notification area, or without one in the
    // taskbar) when the user wants so, else ends the program.
    ui.Manager->OnCloseRequest = [this] {
        if (Wnd.Settings.doMinOnClose) {
            Env.Ui.Manager->HideMain();
            Env.Ui.Manager->OnCommitted();
        } else {
            Close(QStringLiteral("the manager window"));
        }
    };
    ui.Manager->OnExit = [this] { Close(QStringLiteral("the manager's Exit")); };

    // The folders: configuration and documents are made when first written; the
    // temporary folder is private to the user.
    if (!TempFolder().isEmpty()) {
        // Its parent is the user's private runtime folder (or, portable, the
        // program's folder).
        const QString parent = QFileInfo(QDir::cleanPath(TempFolder())).path();
        QString why;
        const bool parentReady = QDir::cleanPath(parent) == QDir::cleanPath(Folders().RuntimeFolder)
                                     ? EnsurePrivateFolder(parent, &why)
                                     : EnsureFolder(parent);
        if (!parentReady || !EnsurePrivateFolder(TempFolder(), &why))
            Wnd.DoLog(QStringLiteral("The temporary folder cannot be used: %1\r\nErrorCode: #11").arg(why), lmExceptions,
                      true);
    }

    // The tray icon; a desktop without a notification area shows the manager instead.
    // Opening the manager checks the phrase files (the manager's OpenMain).
    // The phrase menu that the first click of a double click opened goes with it.
    ui.Tray->OnOpenManager = [this] {
        HideTrayPhrasePopup(Wnd);
        Env.Ui.Manager->OpenMain();
    };
    ui.Tray->OnExit = [this] { Close(QStringLiteral("the tray's Exit")); };
    ui.Tray->OnToggleDisabled = [this] { SetDisabled(!Wnd.Input.fIsDisabled); };
    InstallTrayActions(Wnd);
    FollowNotificationArea(Wnd);

    // Expansion stays off until the window is up; every way out switches it on again.
    TmpEnable(false);
    struct TReenable {
        TShell* S;
        bool Armed = true;
        ~TReenable()
        {
            if (Armed)
                S->TmpEnable(true);
        }
    } reenable{this};

    // The desktop must be able to serve the program.
    QString desktopError = Env.Desktop ? Env.Desktop->SelfCheck() : Env.DesktopError;
    if (!Env.Desktop && desktopError.isEmpty())
        desktopError = QStringLiteral("No desktop backend is available.");
    if (!desktopError.isEmpty()) {
        QString text = ShellTextF(3101, {desktopError});
        if (text.isEmpty() || !FTLanguage().IsLoaded())
            text = QStringLiteral("%1 cannot work on this desktop: %2")
                       .arg(QString::fromLatin1(TProgramBlock::ApplicationTitle), desktopError);
        Logger().Add(text, true, lmExceptions);
        ShowMessageBox(text, QString::fromLatin1(TProgramBlock::ApplicationTitle), mbOK);
        ExitCode = 1;
        return false;
    }

    ProgramVersionText = GetFileVersionText(QCoreApplication::applicationFilePath());
    ProgramVersion = ParseVersionNumber(3, ProgramVersionText);

    // Loading.
    Wnd.Settings.SetIsLoading(true);
    UpdateTrayHint(Wnd);

    // The data model's root with its events.
    Main = std::make_unique<TVekMainFile>(nullptr, GetWindowsUserName(), GetUserGroups(), GetWorkgroupName());
    Wnd.PhraseData = Main.get();
    // The manager's tree shows the items as they load.
    ui.Manager->AttachPhraseData(&Wnd);
    Wnd.PhraseData->HotkeyRegistrar = &HKEngine();
    AttachMainFileEvents(Wnd);
    InstallFloatingToolbars(Wnd);
    Wnd.PhraseData->fAskForPassword = true;
    Wnd.PhraseData->fAskIfOnStart = true;

    // Command line and config.xml.
    const TCommandLine commandLine = ReadCommandLine(Env.Params, Wnd.Settings, Env.ShiftAloneHeld);
    if (commandLine.Shutdown) {
        ExitCode = 0;
        return false;
    }
    // The stored settings first; the command line's switches override them.
    ReadMainSettings(LoadConfigFile(DataFolder()), Wnd);
    SettingsKnown = MainSettingsSnapshot(Wnd);
    ApplyCommandLine(commandLine, Wnd.Settings, LogFolder());
    Wnd.Settings.ApplyProcessWideSettings();
    // Key names as the interface language (and this desktop: Super) gives them, in the
    // popups' shortcut column, the hotkey fields and the tree.
    TranslateHotkeyKeyNames();
    if (Toolbars)
        Toolbars->CaptionSuffix = Wnd.Settings.FeatureMarker;
    Config = LoadShellConfig(DataFolder());
    ApplyAccountValues(Config);
    TWebServiceSettings& services = WebServiceSettings();
    services.Shortener = Config.ServiceShortener;
    services.Status = Config.ServiceStatus;
    services.Translate = Config.ServiceTranslate;
    services.Detect = Config.ServiceDetect;
    ConfigLoaded = true;
    MacroUsed = Config.MacroUsed;
    {
        QRect primary;
        QList<QRect> screens;
        ScreenRects(primary, screens);
        const TMainPlacement p = PlaceMainWindow(Config, primary, VirtualDesktop(screens.isEmpty() ? QList<QRect>{primary} : screens),
                                                 Sizes);
        ui.Manager->SetPlacement(p.Bounds, p.Maximize, QSize(Sizes.MinWidth, Sizes.MinHeight));
        ui.Manager->SetSplitterPercent(p.SplX);
    }

    // The keyboard hook; without it the program cannot do its work.
    Wnd.Input.StartHook();
    if (Wnd.Settings.doHook && HookThreadId() == 0) {
        ExitCode = 1;
        return false;
    }

    // The phrase files load once the hook reports ready, so that typing is followed
    // from the first moment and the hook never waits for them (what is typed while
    // they load is passed over, and reaches the target as typed). Without a hook they
    // load from the first pass of the event loop.
    auto finish = [this] {
        QTimer::singleShot(0, &Wnd, [this] {
            // No exception leaves the event loop.
            try {
                FinishStart();
            } catch (const std::exception& e) {
                Wnd.DoLog(ErrorText(QStringLiteral("The start failed: "), e, 5), lmExceptions, true);
            }
        });
    };
    if (HookThreadId() != 0)
        Wnd.Input.OnHookReady = finish;
    else
        finish();
    // The start goes on paused: FinishStart resumes expansion.
    reenable.Armed = false;
    return true;
}

void TShell::FinishStart()
{
    // A request to end that came first ends the program without loading anything.
    if (!Serving() || Destroyed || AppClosing || CloseRequested)
        return;
    TShellUi& ui = Env.Ui;
    // The phrase files open at the last end, each from its location (a remote one
    // whose server is gone from its cache copy); the default phrase file is made when
    // there is none.
    try {
        QString error;
        if (!LoadOpenFilesList(*Wnd.PhraseData, DataFolder() + OpenFilesListName, &error))
            Wnd.DoLog(error + QStringLiteral("\r\nErrorCode: #5"), lmExceptions, true);
        OpenFilesListRead = true;
        ReadListSwitches(LoadConfigFile(DataFolder()), Wnd, SettingsKnown);
    } catch (const std::exception& e) {
        Wnd.DoLog(ErrorText(QStringLiteral("Loading the phrase files failed: "), e, 5), lmExceptions, true);
    }
    // Loading ends with the last file that reported its end.
    Wnd.Settings.SetIsLoading(Wnd.Settings.LoadCount != 0);
    // A new default phrase file is written at once, so that the user finds it where
    // the program keeps the phrases.
    if (TCustomVekFile* file = Wnd.PhraseData->MainFile();
        file && file->FileType() == VekFileTypes::Local && !file->IsReadOnly() &&
        !QFileInfo::exists(file->GetLocalLocation()) && !file->SaveToFile())
        Wnd.DoLog(QStringLiteral("The new phrase file %1 could not be written\r\nErrorCode: #5").arg(file->GetLocalLocation()),
                  lmExceptions, true);
    UpdateCaption(Wnd);
    Wnd.DoLog(QStringLiteral("Operating system: ") + GetWindowsVersionText(), lmGeneral, true);
    Wnd.DoLog(QString(102, u'-'));

    Wnd.Settings.RegisterProgramHotkeys();
    Wnd.Input.WndBeforePopup = FindTargetWindow(Desktop().Windows().ForegroundWindow());

    if (Wnd.Settings.CaretTimer)
        Wnd.Input.StartCaretTimer();

    if (!RegisterSessionNotify(&Wnd, 0))
        Wnd.DoLog(QStringLiteral("Failed to Register Session Notification\r\nErrorCode: #13"), lmExceptions, true);

    if (Wnd.Settings.doDebug)
        LogDebugInformation(Wnd);
    RefreshWindowState(Wnd);
    if (Wnd.Settings.doDebug)
        ShowBalloon(ShellText(2999), 21, 2000);
    if (Wnd.Settings.DoPortable && IsNoticeEnabled(14))
        ShowNotice(14);
    // In portable mode the program runs from a drive that the user may pull out: its
    // removal is followed through the mount table.
    if (Wnd.Settings.DoPortable && !AppDrive.isEmpty() && QDir::cleanPath(AppDrive) != QLatin1String("/")) {
        DriveWatch = std::make_unique<TMountWatch>(AppDrive, [this] { ProgramDriveRemoved(Wnd); });
        if (!DriveWatch->Watching())
            Wnd.DoLog(QStringLiteral("The removal of the program's drive %1 cannot be followed").arg(AppDrive),
                      lmExceptions, true);
    }

    TmpEnable(true);

    // The greeting points at the notification area: without one it would mislead.
    if (Config.FirstStart) {
        SetNoticeEnabled(nsFirstStart, false);
        if (TrayAvailable)
            ShowBalloon(ShellText(2708), 7, 2000);
        RegisterLinksAtFirstStart(Wnd);
    }
    if (!TrayAvailable) {
        Wnd.DoLog(QStringLiteral("This desktop has no notification area: the manager window is shown."), lmUI, true);
        ui.Manager->OpenMain();
    }
    Created = true;
    Wnd.DoLog(QStringLiteral("Start-up Complete"));
    QTimer::singleShot(0, &Wnd, [w = &Wnd] {
        if (w->Shell && !w->Shell->AppClosing)
            TellRescuesOfLastEnd(*w);
    });
    // Requests of second starts that came while the window was being made.
    const QList<TInstanceMessage> early = std::exchange(PendingInstanceMessages, {});
    for (const TInstanceMessage& m : early)
        DeliverInstanceMessage(Wnd, m);
    // The requests of the command line run once the window is up, so that they find
    // the hook and the window that receives text.
    if (StartRequestsPending) {
        StartRequestsPending = false;
        QTimer::singleShot(0, &Wnd, [w = &Wnd] {
            if (w->Shell && !w->Shell->AppClosing)
                RunStartRequests(*w);
        });
    }
}

// ---- The open phrase files kept between runs ---------------------------------------------------

void KeepOpenFilesList(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    sh.OpenFilesListPending = false;
    // Only a list that was read at start is written back: a start that failed before
    // must not replace the list of the last run.
    if (!sh.OpenFilesListRead || !W.PhraseData)
        return;
    QString error;
    if (!SaveOpenFilesList(DataFolder() + OpenFilesListName, OpenFilesListText(*W.PhraseData), &error))
        W.DoLog(QStringLiteral("The list of open phrase files was not written: %1\r\nErrorCode: #5").arg(error),
                lmExceptions, true);
    // A list switched on or off (removed from the tree, say) is kept in config.xml at
    // once: the next start switches the lists as they stand now.
    if (ListSwitchesChanged(W, sh.SettingsKnown) && !SaveConfigFile(W))
        W.DoLog(QStringLiteral("config.xml was not written\r\nErrorCode: #155"), lmExceptions, true);
}

void QueueOpenFilesList(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    if (sh.OpenFilesListPending || sh.AppClosing)
        return;
    sh.OpenFilesListPending = true;
    // After the running event: a location is set before its file loads, a closed file
    // leaves the list only after its event.
    QTimer::singleShot(0, &W, [&W] {
        if (W.Shell && !W.Shell->AppClosing)
            KeepOpenFilesList(W);
    });
}

// ---- After loading ---------------------------------------------------------------------------

void RunStartRequests(TvekMWnd4& W)
{
    TMainSettings& s = W.Settings;
    if (!s.OpenOnStart.isEmpty()) {
        const QString file = s.OpenOnStart;
        s.OpenOnStart.clear();
        // Open files stay open from run to run: a file that is open already is not
        // opened a second time.
        const bool address = file.contains(QLatin1String("://"));
        if (!address && W.PhraseData
            && !W.PhraseData->CheckDuplicatePath(QFileInfo(file).absoluteFilePath(), VekFileTypes::Local, nullptr))
            W.DoLog(QStringLiteral("Phrase file already open: ") + file, lmData, true);
        else
            OpenLocalPhraseFile(W, file);
    } else if (!s.ImportOnStart.isEmpty()) {
        const QString file = s.ImportOnStart;
        s.ImportOnStart.clear();
        ImportFile(W, file);
    }
    // Requests that this version does not carry out.
    s.AddFilePhraseOnStart.clear();
    s.EmbFileOnStart.clear();
    if (!s.ExecPhraseOnStart.isEmpty()) {
        const QString text = s.ExecPhraseOnStart;
        s.ExecPhraseOnStart.clear();
        W.Shell->DoExecText(text);
    }
}

void OpenDownloadPage()
{
    const QString url = GetDownloadPageUrl(FTLanguage().GetCurLanguageID());
    if (!url.isEmpty() && !QProcess::startDetached(QStringLiteral("xdg-open"), {url}))
        Logger().Add(QStringLiteral("The download page could not be opened: ") + url, true, lmExceptions);
}
