#pragma once
// Writing a file in place of its earlier version, all or nothing.

#include <QByteArrayView>
#include <QString>

class QSaveFile;

// Commits File only when every byte written reached the disk: the last bytes are
// flushed and checked here, since QSaveFile::commit() closes over a short write (a
// full disk) and would rename a cut file into place. False leaves the target as it
// was, with the reason in File.errorString().
bool CommitSaveFile(QSaveFile& File);

// What a path names, symbolic links followed: a phrase file or a settings file may only
// ever be a regular file (or not be there yet, to be made).
enum class TFileKind { Missing, Regular, Folder, Device, Pipe, Socket };
TFileKind FileKindOf(const QString& Path);

// Flushes a folder's entry list to the disk, so that a file renamed into it survives a
// crash of the machine.
void SyncFolder(const QString& Folder);

// Writes Bytes as the whole new content of Path with the guarantees of QSaveFile and
// CommitSaveFile, in a third of the system calls: the bytes go to a new file beside
// the target (the target of a symbolic link, as QSaveFile resolves it), are flushed
// to the disk, and the new file is renamed over the old one, whose permissions it
// takes (with the owner's right to write, as QSaveFile gives it), and the folder is
// synced after the rename. A target that is no regular file (a folder, a device, a
// pipe), a file that may not be written, or any failed step gives False with the reason
// in Error, and the target stays as it was (no file is left beside it).
bool WriteFileAtomically(const QString& Path, QByteArrayView Bytes, QString* Error = nullptr);
