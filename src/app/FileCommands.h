#pragma once
// The phrase-file commands of the manager (save, save as, cancel changes, open, new
// file, password, restore backup) and the data model's questions about files (the
// merge action, the backups of a moved file). The commands are thin: the data model
// does the work; they fix the order, the questions and the texts. Everything a person
// sees goes through IFileDialogService (widgets in app/ui/FileDialogs, fakes in tests).
//
// The manager binds its actions to these functions:
//   SaveAct -> Save, SaveAsAct -> SaveAs, CancelAct -> CancelChanges,
//   OpenLocalFileAct -> Open, NewLocalFileAct -> NewLocalFile,
//   OpenURLFileAct / OpenFTPFileAct -> OpenRemote(2 / 3),
//   NewURLFileAct / NewFTPFileAct -> NewRemoteFile(2 / 3),
//   PassAct -> Password, RestoreBackupAct -> RestoreBackup, SettingsAct -> Settings,
//   NewNetworkFileAct -> NewNetworkFile, OpenNetworkFileAct -> OpenNetwork;
//   the enabled states: CanSave, CanCancel, CanRestoreBackup, PassCaption.

#include "app/ConfigXml.h"
#include "model/FileMerge.h"
#include "model/VekTypes.h"

#include <QString>
#include <QStringList>
#include <functional>

class TVekMainFile;
class TCustomVekFile;

// The mount points of network file systems, in the mount table's order.
QStringList SharedFolders();
class TCustomVekData;

struct TPassEditRequest {
    QString Tip;   // text 1902 with the file's description
    QString Hint;  // the shortened location
};
struct TPassEditAnswer {
    bool Ok = false;
    QString Password;
    bool OnStart = true;
    bool OnOpen = false;
};

struct TMergeDialogAnswer {
    bool Ok = false;         // False: closed without OK
    int SelectedAction = 0;  // 0 merge, 1 keep own, 2 take the other
    bool Remember = false;
};

// What the file commands show. Every call is modal; the texts come translated.
class IFileDialogService {
public:
    virtual ~IFileDialogService() = default;
    // A file name to save to; empty when cancelled. Filter as "Name (*.ext)|*.ext".
    virtual QString SaveFileName(const QString& Title, const QString& Filter, const QString& Folder,
                                 const QString& Name) = 0;
    virtual QString OpenFileName(const QString& Title, const QString& Filter, const QString& Folder,
                                 const QString& Name) = 0;
    virtual TPassEditAnswer EditPassword(const TPassEditRequest& Request) = 0;
    virtual TMergeDialogAnswer AskMergeAction(const QString& Tip) = 0;
    // The chosen entry (newest first as given), −1 for Cancel, −2 for the settings link.
    virtual int ChooseBackup(const QStringList& Entries) = 0;
    virtual void ShowAbout(const QString& NameText) = 0;
    // The settings window at Page (0 backups, 1 database, 2 mail, 3 directory) with
    // Values; True with the changed values on OK.
    virtual bool EditSettings(TConfigValues& Values, int Page)
    {
        (void)Values;
        (void)Page;
        return false;
    }
};

// What the window around the commands offers them.
struct TFileCommandHost {
    std::function<TCustomVekData*()> Selected;         // LastSelected
    std::function<void(const QString&)> ShowStatusWait;  // status wait with a text
    std::function<void()> HideStatusWait;
    std::function<void()> SaveFrameData;  // the shown frame into its item
    std::function<void()> LoadFrameData;  // the shown item into its frame again
    std::function<void(bool)> TmpEnable;  // expansion paused (False) and resumed
    std::function<void()> HideWindow;
    std::function<void()> RefreshActions;
    bool Portable = false;
    QString ProgramFolder;  // the program's folder, for portable mode
    QString AboutName;      // the window title for the about box
};

class TFileCommands {
public:
    TFileCommands(TVekMainFile* Main, IFileDialogService* Dialogs, TFileCommandHost Host);
    // Takes back the merge callbacks it installed.
    ~TFileCommands();
    TFileCommands(const TFileCommands&) = delete;
    TFileCommands& operator=(const TFileCommands&) = delete;
    // What the window offers can be set later (the manager sets its selection).
    TFileCommandHost& Host() { return fHost; }

    // The phrase file of the selected item (the item itself when it is one).
    TCustomVekFile* SelectedFile() const;

    // SaveAct: save every change; answers whether SaveAct stays enabled.
    bool Save();
    bool CanSave() const;
    // SaveAsAct: the selected file under a new local name; False when nothing was saved.
    bool SaveAs();
    // CancelAct: drop all unsaved changes.
    void CancelChanges();
    bool CanCancel() const;
    // OpenLocalFileAct: a local file as the location of the selected file; 0 done,
    // 4 nothing done, else the file's last error code.
    int Open(const QString& PresetFolder = QString(), const QString& PresetName = QString());
    // NewLocalFileAct: a new phrase file at a chosen local path; the file or nullptr.
    // Network: the path must lie on a shared folder (NewNetworkFileAct).
    TCustomVekFile* NewLocalFile(bool Network = false);
    // NewNetworkFileAct and OpenNetworkFileAct: as NewLocalFile and Open for a phrase
    // file on a shared folder (a mounted network file system): the dialog starts in the
    // first shared folder, and a path on a drive of this computer is refused with a
    // message. Such a file keeps a cache copy and is checked for changes of others.
    TCustomVekFile* NewNetworkFile();
    int OpenNetwork();
    // OpenURLFileAct and OpenFTPFileAct (Type 2 or 3): asks for the address of the
    // selected file; answers as Open, 2 when another file uses the address.
    int OpenRemote(TVekFileType Type);
    // NewURLFileAct and NewFTPFileAct: a new phrase file at an asked address (a new FTP
    // file that is not on the server yet starts empty); the file or nullptr.
    TCustomVekFile* NewRemoteFile(TVekFileType Type);
    // PassAct: set, or remove after asking for it, the selected file's password.
    void Password();
    QString PassCaption() const;
    // RestoreBackupAct; its list's "Settings" link opens the settings at the backups.
    void RestoreBackup();
    // SettingsAct: the settings window at Page; what it gives is written into
    // config.xml and used at once. False when nothing was changed or written.
    bool Settings(int Page = 0);
    bool CanRestoreBackup() const;
    // The entries of the backup list, newest first (entry k is backup count − k − 1).
    QStringList BackupEntries(TCustomVekFile* File) const;
    void ShowAbout();

    // Phrase files in a database (SQLFileCommands.cpp).
    // NewSQLFileAct: a new database at a location the user gives, as a new phrase file.
    TCustomVekFile* NewSQLFile();
    // OpenSQLFileAct: an existing database as the location of the selected file (or of
    // a new one when nothing is selected); 0 done, 4 nothing done, else the connect result.
    int OpenSQLFile();
    // BackupAct, RestoreAct, OptimizeAct on the selected database file.
    bool BackupSQL();
    bool RestoreSQL();
    bool OptimizeSQL();

    // The data model's merge question (installed as MergeCallbacks().AskMergeAction).
    TMergeAction AskMergeAction(TCustomVekFile* File, TCustomVekFile* Other);
    // A file moves to another location: its old backups go along unless the user
    // agrees to delete them; the file is always saved at its old location first.
    void LocationChanged(TCustomVekFile* File, const QString& OldPath, const QString& NewPath, bool& ShouldSave);
    // Installs AskMergeAction and the refresh of the shown item in the data model.
    void InstallMergeCallbacks();

private:
    bool RefusedInPortableMode(const QString& Path) const;
    // File->SetLocation under the status wait that names the location (text 953).
    int SetLocationWaiting(TCustomVekFile* File, const QString& Location, TVekFileType Type) const;
    TVekMainFile* fMain;
    IFileDialogService* fDialogs;
    TFileCommandHost fHost;
    bool fMergeCallbacksInstalled = false;
};
