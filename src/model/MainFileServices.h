#pragma once
// Names and paths of the files the main file keeps by itself in the documents folder:
// the default phrase file and the four automatic lists. The operations over all files
// are members of TVekMainFile (VekMainFile.h) defined in MainFileServices.cpp.

#include "model/VekMainFile.h"

#include <QString>

// The phrase file opened at every start when no other is open.
inline const QString DefaultPhraseFileName = QStringLiteral("phrases.phr");

// The stored file of an automatic list in a documents folder (empty for no kind).
QString ExtendedListPath(const QString& DocumentsPath, TExtendedType Kind);

// ---- The open phrase files, kept between runs ----------------------------------------
// The program remembers which phrase files are open, and where each one lives, in a
// list of their reference nodes ("file" elements) in the configuration folder. The
// next start opens the same files from their locations; a remote file whose server is
// gone then comes from its cache copy. The automatic lists that are on are named in it
// too; each comes back from its own file in the documents folder.

// The file name of the list in the configuration folder.
inline const QString OpenFilesListName = QStringLiteral("phrasefiles.xml");

// The list as the main file stands: one reference node per open phrase file.
QString OpenFilesListText(TVekMainFile& Main);

// Writes the list to Path when Text differs from what Path holds; all or nothing, so
// that a failed write leaves the earlier list. False with the reason in Error.
bool SaveOpenFilesList(const QString& Path, const QString& Text, QString* Error);

// Opens the files of the list stored at Path (the main file starts empty); without a
// list, or with one that names no file, the default phrase file opens as on a first
// start. A list that cannot be read or parsed is kept beside as Path + ".damaged" and
// the start is made as a first one (the default file opens). False with the reason in
// Error then.
bool LoadOpenFilesList(TVekMainFile& Main, const QString& Path, QString* Error);
