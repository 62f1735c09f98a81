#pragma once
// What the program needs to know about the operating system and the other programs:
// the system's version text (debug log, error reports, a macro command), whether it
// is a server edition, session lock and unlock notifications, the executable of a
// process, the list of running processes and the joining of program names into a
// sentence. Window lists live with the desktop layer (platform/ProcessList.h).

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// ---- Version ------------------------------------------------------------------------

// What the version text is made of.
struct TOsVersionInfo {
    QString PrettyName;     // "Debian GNU/Linux 12 (bookworm)"
    QString KernelType;     // "linux"
    QString KernelVersion;  // "6.1.0-18-amd64"
    QString OsRelease;      // the text of the os-release file
};

// The version information of this system (QSysInfo and /etc/os-release).
TOsVersionInfo CurrentOsVersionInfo();
// The version text of the given information; "Error" when it holds nothing.
QString FormatOsVersionText(const TOsVersionInfo& Info);
// True when an os-release text names a server variant (VARIANT_ID or VARIANT).
bool OsReleaseIsServer(const QString& OsRelease);

// The system's version text, for example "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
QString GetWindowsVersionText();
// True on a server edition of the system.
bool IsServerWindows();

// ---- Session notifications ----------------------------------------------------------

// Codes of the session change messages (WM_WTSSESSION_CHANGE of platform/Messages.h, wParam).
enum TSessionChange : unsigned {
    scConsoleConnect = 1,
    scConsoleDisconnect = 2,
    scRemoteConnect = 3,
    scRemoteDisconnect = 4,
    scSessionLock = 7,
    scSessionUnlock = 8,
};

// The desktop session's notifier: after Register it posts WM_WTSSESSION_CHANGE with
// one of the codes above to the receiver whenever the session is locked or unlocked.
class ISessionNotifier {
public:
    virtual ~ISessionNotifier() = default;
    virtual bool Register(QObject* Receiver, int Flags) = 0;
    virtual bool Unregister(QObject* Receiver) = 0;
};

// Installs the notifier of this desktop (not owned; nullptr removes it).
void SetSessionNotifier(ISessionNotifier* Notifier);

// Registers the window for session notifications (the main window passes flags 0, its
// own session). False, with the reason logged, when this desktop offers none.
bool RegisterSessionNotify(QObject* Wnd, int Flags = 0);
bool UnregisterSessionNotify(QObject* Wnd);

// ---- Processes ----------------------------------------------------------------------

struct TProcessEntry {
    QString Name;   // file name of the executable
    qint64 ProcessId = 0;
    bool operator==(const TProcessEntry&) const = default;
};

// The full path of a process's executable; empty when it cannot be read. ProcRoot is
// the proc file system (tests give their own tree).
QString GetProcessExePath(qint64 ProcessId, const QString& ProcRoot = QStringLiteral("/proc"));

// Every running process with its executable name, by process number.
void ListProcesses(QList<TProcessEntry>& List, const QString& ProcRoot = QStringLiteral("/proc"));

// A window that asks for a password or a PIN, judged by its title or its program:
// what is typed there is never written to the debug log.
bool IsPasswordEntryWindow(const QString& Title, const QString& ProgramName);

// The display names of the program files joined as a sentence: "a, b and c" (the
// joining word is the list word of the general helpers, translated with the interface).
QString JoinWithAnd(const QStringList& List);
