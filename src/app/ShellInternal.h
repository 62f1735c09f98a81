#pragma once
// Pieces of the main window's life cycle shared by its source files in src/app.

#include "app/MainWindowRun.h"
#include "app/Shell.h"
#include "core/SingleInstance.h"
#include "input/MainWnd.h"

#include <QString>

// Text N of the language file.
QString ShellText(int Number);
// Fills the "%s" and "%d" places of text N.
QString ShellTextF(int Number, const QStringList& Args);

// The window title: the application title, " v" and the version unless hidden, the
// portable mode, " - Debug" in debug mode.
QString MainTitleText(const TvekMWnd4& W);
// The tray hint: the title, a line break, then what the program is doing.
QString TrayHintText(const TvekMWnd4& W);
void UpdateTrayHint(TvekMWnd4& W);
// The manager's caption: the title, " *" while a phrase file is modified.
void UpdateCaption(TvekMWnd4& W);
// The manager's status line and the tray hint after the window's state changed.
void RefreshWindowState(TvekMWnd4& W);

// Debug runs log every running process at start-up, framed by dashed lines.
void LogRunningProcesses(TvekMWnd4& W);

// Every group of macro commands the program carries, registered once.
void RegisterMacroCommands();

// The data model's events that the window handles (MainWndEvents.cpp).
void AttachMainFileEvents(TvekMWnd4& W);
// The shell's message handlers: second starts, the session, failed loads.
void InstallShellMessages(TvekMWnd4& W);
// A request of a second start, delivered to the window as its message.
void DeliverInstanceMessage(TvekMWnd4& W, const TInstanceMessage& Msg);
// Serves the oldest request of a second start taken after start-up.
void ServeReceivedRequest(TvekMWnd4& W);
// At the end, before the data are saved: the requests of second starts taken and not
// carried out yet (during start-up, or just before the request to end) are carried out.
void ServeRequestsAtEnd(TvekMWnd4& W);
// At the end without a display, where nothing can be carried out any more: those
// requests are kept for the next start's notice.
void KeepUnservedRequests(TvekMWnd4& W);
// The record that WM_COPYDATA points to: the command code and the text as UTF-16
// with its terminating NUL (cbData bytes, 0 without a text).
struct TCopyDataStruct {
    quintptr dwData = 0;
    quint32 cbData = 0;
    const void* lpData = nullptr;
};
// The longest time a link's insertion may take; the insertion stops when it is over.
constexpr int LinkTimeBudgetMs = 30000;
// The handler of WM_COPYDATA: carries out the request (texts and links in the order
// they came, each after the running insertion); False when it was refused or ignored.
bool ReceiveCopyData(TvekMWnd4& W, LPARAM LParam);
// What the command line asked for after loading (open, import, execute).
void RunStartRequests(TvekMWnd4& W);
// Opens (or, after asking, creates) a local phrase file as a phrase file of its own.
void OpenLocalPhraseFile(TvekMWnd4& W, const QString& FileName);
// Imports a file into the main phrase file: a phrase file with the import options it
// carries, anything else with the defaults (through the import subsystem).
void ImportFile(TvekMWnd4& W, const QString& FileName);
// Opens the download page in the browser.
void OpenDownloadPage();
// The end of the desktop session: saves what is modified and config.xml.
void QueryEndSession(TvekMWnd4& W);
// The drive the program runs from was removed (portable mode): nothing is saved any
// more (phrase files, config.xml, reports), the user is told, and the program ends.
void ProgramDriveRemoved(TvekMWnd4& W);
// Opens the report mail of a debug run with its log, for the user to send.
void OfferBugReport();
// config.xml with the window's current placement; False when it was not written.
bool SaveConfigFile(TvekMWnd4& W);
// The list of the open phrase files in the configuration folder, written when it
// changed: at once, or queued after the running event (a file opened, moved, closed).
void KeepOpenFilesList(TvekMWnd4& W);
void QueueOpenFilesList(TvekMWnd4& W);
// Tells where the changes went that phrase files could not save as they went away
// (RescuedChanges): in the log and the error report, and in a message when a user
// ended the program (an end nobody watches must not wait for an answer: the places are
// then kept for the next start).
void TellRescuedChanges(TvekMWnd4& W);
// At a start: the places of changes rescued at an end nobody watched, told once.
void TellRescuesOfLastEnd(TvekMWnd4& W);
// Writes an error report as "error.txt" into the log folder (replacing an older
// one); False when it could not be written.
bool WriteErrorReport(const QString& Report);

// The private temporary folder may be removed: its path is not empty, it is the
// folder of the folder set, a real folder (no link) and the user's own.
bool IsRemovableTempFolder(const QString& Path, QString* Why = nullptr);
