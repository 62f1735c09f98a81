#pragma once
// The address, file or folder that a phrase's text names, opened from the popup's
// entry menu with the program the desktop associates with it. The text is never run
// through a shell: a phrase shared by others may name anything.

#include "model/VekPhrase.h"

#include <QString>
#include <QUrl>

class TCustomVekData;

enum class TPhraseLinkAction { Open, ShowFolder, OpenDomain };

struct TPhraseLink {
    TURLType Type = -1; // -1: the text names nothing
    QString Found;
};

// The first link of a phrase's text (none for other items).
TPhraseLink FindPhraseLink(TCustomVekData* Item);
// Whether the entry menu offers the action for the link.
bool OffersPhraseLinkAction(const TPhraseLink& Link, TPhraseLinkAction Action);
// Opens it; false with Error (the shell's reason) when it could not.
bool OpenPhraseLink(const TPhraseLink& Link, TPhraseLinkAction Action, QString* Error);
