#pragma once
// What the source files of a phrase file share: VekFile.cpp (the file's state and
// editing bracket), VekFileLocation.cpp, VekFileLoad.cpp, VekFileSave.cpp and
// VekFileXml.cpp.

#include "model/VekFile.h"

#include <QString>

namespace VekFileParts {

// The entry of the phrase document in a phrase file's archive.
inline const QString kDocumentEntry = QStringLiteral("phrases.phr");

// The text of a number, with the English wording of the model's file messages when no
// translation is installed (the message must never be empty).
QString FileText(int Number);
// The text number of why Path cannot hold a phrase file (0: it can): a folder, a device,
// a pipe or a socket stands in its place (symbolic links followed).
int NotAFileReason(const QString& Path);

// The handlers of the snippet libraries' own format (SetSWLibraryHandlers).
TSWLibraryLoader& SWLoader();
TSWLibrarySaver& SWSaver();

} // namespace VekFileParts

// Only the phrase file's own source files include this header.
using namespace VekFileParts;
