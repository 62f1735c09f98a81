#pragma once
// Writing a file in place of its earlier version, all or nothing.

class QSaveFile;

// Commits File only when every byte written reached the disk: the last bytes are
// flushed and checked here, since QSaveFile::commit() closes over a short write (a
// full disk) and would rename a cut file into place. False leaves the target as it
// was, with the reason in File.errorString().
bool CommitSaveFile(QSaveFile& File);
