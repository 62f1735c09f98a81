#pragma once
// The program's folder set and the process-wide values that the shell sets at
// start-up and the rest of the system reads.
//
// On this desktop the folders follow the XDG base directories:
//   DataFolder       $XDG_CONFIG_HOME/quillet/     config.xml, phrdesktop.xml, cache copies
//   DocumentsFolder  <documents>/Quillet/          default phrase file, automatic lists
//   DesktopFolder    <desktop>/                    base of the debug log when it exists
//   LogFolder        the desktop folder when it exists, else $XDG_STATE_HOME/quillet/
//   TempFolder       <runtime>/QuilletTemp/        temporary files of phrases (removed at exit)
//   RuntimeFolder    $XDG_RUNTIME_DIR/quillet/, else /tmp/quillet-<uid>/ (mode 0700):
//                    the instance lock and the second-instance socket
// In the portable modes the data, documents, desktop and temporary folders move
// beside the program; the runtime folder stays per user, so that one user still
// runs one instance. Every folder text ends with "/".

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QObject;

enum class TPortableMode {
    Normal,
    U3,            // the U3 environment variables name the folders
    PortableApps,  // the PortableApps layout: <root>/App/Quillet/quillet, data in <root>/Data/
    Portable,      // everything beside the program
};

struct TFolderSet {
    TPortableMode Mode = TPortableMode::Normal;
    QString ProgramFolder;
    QString DataFolder;       // the configuration folder of the program
    QString DocumentsFolder;
    QString DesktopFolder;
    QString LogFolder;
    QString TempFolder;
    QString RuntimeFolder;

    bool IsPortable() const { return Mode != TPortableMode::Normal; }
};

// What the folder resolution reads from its surroundings; the defaults come from
// the running process (environment, home folder, executable), tests give their own.
struct TFolderSources {
    QString ProgramFolder;          // folder of the executable
    QString HomeFolder;
    QString ConfigHome;             // $XDG_CONFIG_HOME (empty: ~/.config)
    QString StateHome;              // $XDG_STATE_HOME (empty: ~/.local/state)
    QString RuntimeDir;             // $XDG_RUNTIME_DIR (empty: /tmp/quillet-<uid>)
    QString DocumentsDir;           // the user's documents folder (empty: ~/Documents)
    QString DesktopDir;             // the user's desktop folder (empty: ~/Desktop)
    QString U3DeviceSerial;         // $U3_DEVICE_SERIAL
    QString U3AppDataPath;          // $U3_APP_DATA_PATH
    QString U3DeviceDocumentPath;   // $U3_DEVICE_DOCUMENT_PATH
    QString ProgramVolumeRoot;      // root of the file system that holds the program
    bool ProgramOnRemovableDrive = false;
    unsigned UserId = 0;

    // The values of this process (environment, QStandardPaths, the executable).
    static TFolderSources FromProcess();
};

// The portable mode for these sources and command-line parameters: U3 when its
// serial is set; otherwise, and only when the program lies on a removable drive or
// a parameter asks for it, the first of "-PortableApps" and "-portable" (ignoring
// case) decides; a program on a removable drive without either is portable.
TPortableMode ResolvePortableMode(const TFolderSources& src, const QStringList& params);

// The folder set for a mode. Nothing is created on disk.
TFolderSet ResolveFolderSet(const TFolderSources& src, TPortableMode mode);

// Creates the per-user runtime folder (mode 0700) or checks the one that exists:
// it must be a real folder (no link), owned by the user, closed to everyone else.
// False with the reason in Error when it cannot be made safe.
bool EnsurePrivateFolder(const QString& path, QString* error);

// Creates a folder with its parents; False when that fails.
bool EnsureFolder(const QString& path);

// Whether the program may make the folder at Path for a file of the user's: only
// inside the user's own folders (the home folder, and the program's folders of the
// set in force, which the portable modes put beside the program). A phrase file on a
// share that is not mounted must not have its folder made anew, least of all at the
// root of the file system.
bool MayMakeFolder(const QString& Path);

// ---- Process-wide values (set by the shell at start-up) ----------------------------

// The folder set in force, set once at start-up before any phrase file is loaded.
const TFolderSet& Folders();
void SetFolders(const TFolderSet& folders);

// Shorthands of the folder set, each ending with "/".
QString DataFolder();
QString DocumentsFolder();
QString LogFolder();
QString TempFolder();

// The main window (the receiver of the phrase files' messages); nullptr until it exists.
extern QObject* MainWindowHandle;

// Item readers and writers during a paste or an import.
extern std::atomic<bool> BulkInsert;
// Set around exports: the file node leaves out "comp" and "modified".
extern std::atomic<bool> ExportRunning;
// The cancel button of the wait window was pressed.
extern std::atomic<bool> WaitCancelled;
// The program's volume is being removed: saving does nothing.
extern std::atomic<bool> SaveBlocked;
// The X server went away: the program saves what it can and ends, and nothing handles
// events meanwhile (the toolkit would end the process at its first look at the display).
extern std::atomic<bool> EventsHeld;
