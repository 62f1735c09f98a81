#pragma once
// Backups and cache copies of phrase files.
//
// A cache copy is one phrase archive per file whose location is remote (a network
// path, a URL, FTP or Dropbox), kept in the program's data folder and rewritten after
// every successful load and save; the file switches to it when its location cannot be
// read or written, and is then shown and edited from it. Backups are dated copies of
// the stored file, kept in a backup folder per file and rotated to BackupCount. The
// operations themselves are members of TCustomVekFile (VekFile.h).

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

struct TBackupSettings {
    // Backups kept per phrase file; 0 switches backups off.
    int BackupCount = 0;
    // Base folder of the backup folders (ending with "/"); empty: the data folder.
    QString BackupFolder;
    // Whether a local path lies on a network share (tests point this at their own
    // folders; by default the mount table decides).
    std::function<bool(const QString& Path)> IsNetworkPath;
};
TBackupSettings& BackupSettings();

// One backup file of a phrase file, as ListBackups finds it.
struct TBackupEntry {
    QString Path;
    QDateTime Time;  // local time of the backup
};

// The parts of a backup's name: the folder name below "QuilletBackup" and the file
// name N of the phrase file (see TCustomVekFile::GetBackupPath).
struct TBackupNames {
    QString Folder;    // N + "_" + K + type suffix (types 0, 3, 5); empty for the others
    QString FileBase;  // N (types 0, 3, 5); empty for the others
    QString Suffix;    // "_Local", "_Network", "_HTTP", "_FTP", "_SQL", "_DropBox"
};
TBackupNames GetBackupNames(int FileType, const QString& Location);

// The file-name-safe local date and time of a backup name.
QString BackupTimeText(const QDateTime& Local);

// Deletes the oldest "*.phr" files of Folder until Keep − 1 remain; logs what cannot be
// deleted.
void RotateBackups(const QString& Folder, int Keep);

// The "*.phr" files of Folder, oldest first.
std::vector<TBackupEntry> ListBackupFolder(const QString& Folder);
