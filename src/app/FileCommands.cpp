// The phrase-file commands of the manager (see FileCommands.h).

#include "app/FileCommands.h"

#include "app/ShellInternal.h"
#include "core/DriveInfo.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "model/FileBackups.h"
#include "model/PhraseArchive.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

QStringList SharedFolders()
{
    QStringList folders;
    try {
        const auto drives = GetLogicalDrives();
        for (int i = 0; i < drives->Count(); ++i) {
            const auto d = drives->Drive(i);
            if (d->Kind() == DRIVE_REMOTE)
                folders.append(d->Name());
        }
    } catch (const EVekError&) {
        // No mount table: no shared folder is known.
    }
    return folders;
}

namespace {

QString Shortened(const QString& Path) { return ShortenTextMiddle(Path, 60, 8, 6, u"/\\"); }

void Call(const std::function<void()>& F)
{
    if (F)
        F();
}

// The status wait of the host around one step.
template <typename F>
auto WithStatusWait(const TFileCommandHost& Host, const QString& Text, F&& Step)
{
    if (Host.ShowStatusWait)
        Host.ShowStatusWait(Text);
    struct End {
        const TFileCommandHost& H;
        ~End() { Call(H.HideStatusWait); }
    } end{Host};
    return Step();
}

} // namespace

TFileCommands::TFileCommands(TVekMainFile* Main, IFileDialogService* Dialogs, TFileCommandHost Host)
    : fMain(Main), fDialogs(Dialogs), fHost(std::move(Host))
{
}

TFileCommands::~TFileCommands()
{
    if (fMergeCallbacksInstalled)
        MergeCallbacks() = {};
}

TCustomVekFile* TFileCommands::SelectedFile() const
{
    TCustomVekData* item = fHost.Selected ? fHost.Selected() : nullptr;
    if (!item)
        return nullptr;
    if (auto file = dynamic_cast<TCustomVekFile*>(item); file && file != fMain)
        return file;
    TCustomVekFile* file = item->ParentFile();
    return file == fMain ? nullptr : file;
}

bool TFileCommands::RefusedInPortableMode(const QString& Path) const
{
    if (!fHost.Portable || IsOnExeDrive(Path))
        return false;
    ShowMessageBox(ShellText(928), ShellText(837), mbOK);
    return true;
}

// ------------------------------------------------------------------ save, cancel

bool TFileCommands::CanSave() const
{
    if (!fMain || fMain->FileList.isEmpty())
        return false;
    for (TCustomVekFile* f : fMain->FileList)
        if (!f->IsReadOnly())
            return true;
    return false;
}

bool TFileCommands::Save()
{
    WithStatusWait(fHost, ShellText(2941), [&] {
        Call(fHost.SaveFrameData);
        return fMain->AcceptChanges(true, true);
    });
    return CanSave();
}

bool TFileCommands::SaveAs()
{
    TCustomVekFile* file = SelectedFile();
    if (!file || file->FileType() != VekFileTypes::Local)
        return false;
    const QFileInfo current(file->GetLocalLocation());
    QString folder = current.absolutePath();
    if (fHost.Portable && !IsOnExeDrive(current.absoluteFilePath()))
        folder = fHost.ProgramFolder;
    const QString chosen = fDialogs->SaveFileName(ShellText(799), ShellText(808), folder, current.fileName());
    if (chosen.isEmpty() || RefusedInPortableMode(chosen))
        return false;
    const bool saved = file->SaveAs(chosen);
    if (saved && file->PassEnabled())
        ShowNotice(23);
    return saved;
}

bool TFileCommands::CanCancel() const
{
    // Changes exist only in files that can change.
    return CanSave();
}

void TFileCommands::CancelChanges()
{
    if (fHost.TmpEnable)
        fHost.TmpEnable(false);
    Call(fHost.HideWindow);
    Call(fHost.SaveFrameData);
    WithStatusWait(fHost, ShellText(2940), [&] {
        fMain->BeginUpdate();
        fMain->CancelChanges();
        fMain->EndChanges();
        fMain->EndUpdate();
        return true;
    });
    Call(fHost.LoadFrameData);
    if (fHost.TmpEnable)
        fHost.TmpEnable(true);
}

// ------------------------------------------------------------------ open, new

namespace {

// Network: the file must lie on a shared folder (a path that is not on a drive of
// this computer); the dialog starts in the first shared folder unless the file is on one.
int OpenFor(TCustomVekFile* File, IFileDialogService* Dialogs, const TFileCommandHost& Host,
            const QString& PresetFolder, const QString& PresetName,
            const std::function<bool(const QString&)>& RefusedInPortableMode, bool Network = false)
{
    const QString location = File->GetLocalLocation();
    const QFileInfo current(location);
    QString folder = PresetFolder, name = PresetName;
    if (folder.isEmpty() && Network && (location.isEmpty() || !IsNetworkPath(location))) {
        folder = SharedFolders().value(0, Folders().DocumentsFolder);
    } else if (folder.isEmpty()) {
        if (Host.Portable && (!IsOnExeDrive(location) || !current.exists())) {
            folder = Host.ProgramFolder;
        } else if (!location.isEmpty() && current.absoluteDir().exists()) {
            folder = current.absolutePath();
            if (name.isEmpty() && current.exists())
                name = current.fileName();
        } else {
            folder = Folders().DocumentsFolder;
        }
    }
    // Snipwright libraries open as phrase files of their own.
    const QString chosen = Dialogs->OpenFileName(ShellText(Network ? 3920 : 800),
                                                 ShellText(808) + u'|' + ShellText(588), folder, name);
    if (chosen.isEmpty() || RefusedInPortableMode(chosen))
        return 4;
    if (Network && !IsNetworkPath(chosen)) {
        ShowMessageBox(ShellTextF(3921, {Shortened(chosen)}), ShellText(837), mbOK);
        return 4;
    }
    if (!QFileInfo::exists(chosen) &&
        ShowMessageBox(ShellTextF(2862, {QFileInfo(chosen).fileName()}), ShellText(840), mbYesNo) != mrYes)
        return 4;
    File->fAskForPassword = true;
    const int answer = WithStatusWait(Host, ShellTextF(953, {Shortened(chosen)}),
                                      [&] { return File->SetLocation(chosen, VekFileTypes::Local, true); });
    if (answer == slCheckFailed)
        return File->fLastFileError;
    if (answer == slDuplicate)
        ShowMessageBox(ShellText(993), ShellText(825), mbOK);
    return 0;
}

// Asks for a URL (type 2) or FTP location (type 3) and gives it to File. A new file
// that is not on the FTP server yet starts empty. 0 done, 4 nothing done, 2 the
// location is used by another file, else the file's last error code.
int OpenRemoteFor(TCustomVekFile* File, TVekFileType Type, bool IsNew, const TFileCommandHost& Host)
{
    const bool url = Type == VekFileTypes::URL;
    File->fAskForPassword = true;
    QString preset = File->LocationOf(Type);
    if (preset.isEmpty())
        preset = url ? QStringLiteral("https://www.example.com/phrases.phr")
                     : QStringLiteral("PASV user:password@ftp.example.com/phrases.phr");
    const QString chosen = ShowInputExDlg(ShellText(url ? 76 : 78), ShellText(url ? 77 : 79), preset).trimmed();
    if (chosen.isEmpty())
        return 4;
    File->AllowNewRemote = IsNew;
    const int answer = WithStatusWait(Host, ShellTextF(953, {Shortened(chosen)}),
                                      [&] { return File->SetLocation(chosen, Type, true); });
    File->AllowNewRemote = false;
    if (answer == slCheckFailed) {
        ShowMessageBox(ShellText(2960), ShellText(825), mbOK);
        return File->fLastFileError ? File->fLastFileError : 4;
    }
    if (answer == slDuplicate) {
        ShowMessageBox(ShellText(993), ShellText(825), mbOK);
        return 2;
    }
    return 0;
}

} // namespace

int TFileCommands::SetLocationWaiting(TCustomVekFile* File, const QString& Location, TVekFileType Type) const
{
    return WithStatusWait(fHost, ShellTextF(953, {Shortened(Location)}),
                          [&] { return File->SetLocation(Location, Type, true); });
}

int TFileCommands::OpenRemote(TVekFileType Type)
{
    TCustomVekFile* file = SelectedFile();
    if (!file)
        return 4;
    const int result = OpenRemoteFor(file, Type, false, fHost);
    Call(fHost.RefreshActions);
    return result;
}

TCustomVekFile* TFileCommands::NewRemoteFile(TVekFileType Type)
{
    auto file = dynamic_cast<TCustomVekFile*>(fMain->Add(VekDataTypes::PhraseFile, QString(), QString(), true));
    if (!file)
        return nullptr;
    if (OpenRemoteFor(file, Type, true, fHost) != 0 || file->CurrentLocation().isEmpty()) {
        file->Delete(true);
        return nullptr;
    }
    Call(fHost.RefreshActions);
    return file;
}

int TFileCommands::Open(const QString& PresetFolder, const QString& PresetName)
{
    TCustomVekFile* file = SelectedFile();
    if (!file)
        return 4;
    return OpenFor(file, fDialogs, fHost, PresetFolder, PresetName,
                   [this](const QString& p) { return RefusedInPortableMode(p); });
}

int TFileCommands::OpenNetwork()
{
    TCustomVekFile* file = SelectedFile();
    if (!file)
        return 4;
    return OpenFor(file, fDialogs, fHost, QString(), QString(),
                   [this](const QString& p) { return RefusedInPortableMode(p); }, true);
}

TCustomVekFile* TFileCommands::NewNetworkFile()
{
    return NewLocalFile(true);
}

TCustomVekFile* TFileCommands::NewLocalFile(bool Network)
{
    auto file = dynamic_cast<TCustomVekFile*>(fMain->Add(VekDataTypes::PhraseFile, QString(), QString(), true));
    if (!file)
        return nullptr;
    const int result = OpenFor(file, fDialogs, fHost, QString(), QString(),
                               [this](const QString& p) { return RefusedInPortableMode(p); }, Network);
    if (result != 0 || file->CurrentLocation().isEmpty()) {
        file->Delete(true);
        return nullptr;
    }
    Call(fHost.RefreshActions);
    return file;
}

// ------------------------------------------------------------------ password

QString TFileCommands::PassCaption() const
{
    TCustomVekFile* file = SelectedFile();
    if (!file)
        return {};
    return ShellTextF(file->PassEnabled() ? 1931 : 1930, {file->Description()});
}

void TFileCommands::Password()
{
    TCustomVekFile* file = SelectedFile();
    if (!file)
        return;
    if (file->PassEnabled()) {
        if (!file->ProcPWDRead(ShellText(1932), false))
            ShowMessageBox(ShellText(1920), ShellText(837), mbOK);
        else if (file->ProcWPDWrite(std::nullopt, false, false))
            ShowMessageBox(ShellText(1918), ShellText(837), mbOK);
        else
            ShowMessageBox(ShellText(1915), ShellText(825), mbOK);
    } else {
        const TPassEditAnswer a =
            fDialogs->EditPassword({ShellTextF(1902, {file->Description()}), Shortened(file->GetCurrentFile(false))});
        if (!a.Ok)
            ShowMessageBox(ShellText(1919), ShellText(837), mbOK);
        else if (file->ProcWPDWrite(a.Password, a.OnStart, a.OnOpen))
            ShowMessageBox(ShellText(1917), ShellText(837), mbOK);
        else
            ShowMessageBox(ShellText(1915), ShellText(825), mbOK);
    }
    Call(fHost.RefreshActions);
}

// ------------------------------------------------------------------ backups

bool TFileCommands::CanRestoreBackup() const
{
    TCustomVekFile* file = SelectedFile();
    if (!file && fMain)
        file = fMain->MainFile();
    if (!file || BackupSettings().BackupCount < 1 || file->IsReadOnly())
        return false;
    if (file->FileType() != VekFileTypes::Local && file->FileType() != VekFileTypes::FTP)
        return false;
    return !file->ListBackups().empty();
}

QStringList TFileCommands::BackupEntries(TCustomVekFile* File) const
{
    QStringList entries;
    const auto backups = File->ListBackups();
    const QLocale locale;
    for (auto it = backups.rbegin(); it != backups.rend(); ++it) {
        const QString when = locale.toString(it->Time.date(), QLocale::LongFormat) + QStringLiteral("  |  ") +
                             locale.toString(it->Time.time(), QLocale::LongFormat);
        const QStringList lines = ReadPhraseFileComment(it->Path);
        entries << (lines.size() >= 11 ? ShellTextF(2918, {when, lines[8], lines[9]}) : when);
    }
    return entries;
}

void TFileCommands::RestoreBackup()
{
    TCustomVekFile* file = SelectedFile();
    if (!file && fMain)
        file = fMain->MainFile();
    if (!file)
        return;
    const auto backups = file->ListBackups();
    if (backups.empty()) {
        ShowMessageBox(ShellText(2992), ShellText(837), mbOK);
        return;
    }
    const int entry = fDialogs->ChooseBackup(BackupEntries(file));
    // The settings link opens the backup settings.
    if (entry == -2) {
        Settings(0);
        return;
    }
    if (entry < 0 || entry >= int(backups.size()))
        return;
    const TBackupEntry& chosen = backups[backups.size() - size_t(entry) - 1];
    WithStatusWait(fHost, ShellTextF(953, {Shortened(file->GetCurrentFile(false))}),
                   [&] { return file->RestoreBackupFile(chosen.Path); });
    Call(fHost.LoadFrameData);
}

bool TFileCommands::Settings(int Page)
{
    const QString folder = DataFolder();
    TConfigValues values = ReadConfigValues(LoadConfigFile(folder), CurrentNoticeSwitches());
    if (!fDialogs->EditSettings(values, Page))
        return false;
    if (!SaveAccountValues(folder, values)) {
        ShowMessageBox(ShellTextF(3993, {ConfigFilePath(folder)}), ShellText(825), mbOK);
        return false;
    }
    ApplyAccountValues(values);
    Call(fHost.RefreshActions);
    return true;
}

void TFileCommands::ShowAbout()
{
    fDialogs->ShowAbout(fHost.AboutName);
}

// ------------------------------------------------------------------ the data model's questions

TMergeAction TFileCommands::AskMergeAction(TCustomVekFile* File, TCustomVekFile* Other)
{
    const TMergeAction remembered = RememberedMergeAction();
    if (remembered == maMerge || remembered == maKeepOwn)
        return remembered;
    const QString where = Shortened(File->GetCurrentFile(false));
    const QString user = Other ? Other->fLastEditUser : QString();
    const QString tip = user.isEmpty() ? ShellTextF(2930, {where}) : ShellTextF(2986, {where, user});
    const TMergeDialogAnswer a = fDialogs->AskMergeAction(tip);
    // Closing the question without a choice merges: nobody's changes are dropped.
    if (!a.Ok)
        return maMerge;
    const auto action = TMergeAction(a.SelectedAction);
    if (a.Remember) {
        if (action == maMerge)
            RememberedMergeAction() = maMerge;
        else if (action == maKeepOwn &&
                 ShowMessageBox(ShellText(2948), ShellText(823), mbYesNo | mbDefButton2) == mrYes)
            RememberedMergeAction() = maKeepOwn;
    }
    return action;
}

void TFileCommands::LocationChanged(TCustomVekFile* File, const QString& OldPath, const QString& NewPath,
                                    bool& ShouldSave)
{
    // The changes always go to the old location before the file moves: skipping that
    // save would drop them with the old tree.
    ShouldSave = true;
    const bool kind = File->FileType() == VekFileTypes::Local || File->FileType() == VekFileTypes::FTP;
    if (BackupSettings().BackupCount <= 0 || !kind || File->IsReadOnly())
        return;
    const QString oldFolder = File->GetBackupPath();
    if (ListBackupFolder(oldFolder).empty())
        return;
    const int answer = ShowMessageBox(ShellTextF(2957, {Shortened(OldPath)}), ShellText(840), mbYesNo | mbDefButton2);
    if (answer == mrYes) {
        DeleteFolderTree(oldFolder);
        return;
    }
    if (NewPath.isEmpty())
        return;  // the file leaves the library: its backups stay where they are
    const QString location = File->FileType() == VekFileTypes::Local ? ExpandEnvStr(NewPath.trimmed()) : NewPath;
    const QString newFolder = TCustomVekFile::BackupPathFor(File->FileType(), location);
    if (TCustomVekFile::MoveBackupFiles(oldFolder, newFolder))
        DeleteFolderTree(oldFolder);
}

void TFileCommands::InstallMergeCallbacks()
{
    MergeCallbacks().AskMergeAction = [this](TCustomVekFile* f, TCustomVekFile* o) { return AskMergeAction(f, o); };
    MergeCallbacks().MergeChange = [](TCustomVekFile*, TCustomVekData*, TMergeState, TCustomVekData*) { return 0; };
    MergeCallbacks().RefreshShownItem = [this] { Call(fHost.LoadFrameData); };
    fMergeCallbacksInstalled = true;
}
