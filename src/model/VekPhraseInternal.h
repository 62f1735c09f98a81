#pragma once
// What the source files of a phrase share: VekPhrase.cpp (the phrase, its texts and
// content), VekPhraseMedia.cpp and VekPhraseStore.cpp.

#include "model/VekPhrase.h"

#include <QString>

namespace VekPhraseParts {

// The folder for the phrase's temporary files (the system's when none is set).
QString TempDir();

// The tree icon of a view mode; Current when the mode names none.
int IconForMode(TPhraseViewMode Mode, int Current);

} // namespace VekPhraseParts

// Only the phrase's own source files include this header.
using namespace VekPhraseParts;
