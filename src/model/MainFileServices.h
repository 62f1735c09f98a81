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
