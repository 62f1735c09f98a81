#include "input/PhraseLinks.h"

#include "core/StrParseU.h"
#include "model/VekTypes.h"
#include "platform/DesktopShell.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr TURLType MailLink = 0, WebLink = 1, FileLink = 2, FolderLink = 3;

bool OpenAddress(IDesktopShell& Shell, const QString& Address, QString* Error)
{
    const QUrl url(Address, QUrl::TolerantMode);
    if (!url.isValid()) {
        if (Error)
            *Error = QStringLiteral("\"%1\" is not a valid address.").arg(Address);
        return false;
    }
    if (Shell.OpenUrl(url))
        return true;
    if (Error)
        *Error = Shell.LastError();
    return false;
}

} // namespace

TPhraseLink FindPhraseLink(TCustomVekData* Item)
{
    TPhraseLink link;
    if (!Item || Item->DataType() != VekDataTypes::Phrase)
        return link;
    TURLType type = -1;
    link.Found = static_cast<TVekPhrase*>(Item)->FindURL(type);
    if (!link.Found.isEmpty())
        link.Type = type;
    return link;
}

bool OffersPhraseLinkAction(const TPhraseLink& Link, TPhraseLinkAction Action)
{
    switch (Action) {
    case TPhraseLinkAction::Open:
        return Link.Type >= MailLink && Link.Type <= FolderLink;
    case TPhraseLinkAction::ShowFolder:
        return Link.Type == FileLink || Link.Type == FolderLink;
    case TPhraseLinkAction::OpenDomain:
        return Link.Type == MailLink;
    }
    return false;
}

bool OpenPhraseLink(const TPhraseLink& Link, TPhraseLinkAction Action, QString* Error)
{
    IDesktopShell& shell = Desktop().Shell();
    if (!OffersPhraseLinkAction(Link, Action)) {
        if (Error)
            *Error = QStringLiteral("The phrase names no address of that kind.");
        return false;
    }
    if (Action == TPhraseLinkAction::OpenDomain)
        return OpenAddress(shell, QStringLiteral("http://www.") + ExtractMailDomain(Link.Found), Error);
    if (Link.Type == MailLink && Action == TPhraseLinkAction::Open)
        return OpenAddress(shell, QStringLiteral("mailto:") + Link.Found, Error);
    if (Link.Type == WebLink)
        return OpenAddress(shell, EnsureHttpPrefix(Link.Found), Error);
    // Open folder shows the named file or folder selected in the folder that holds it
    // (the file manager opens that folder where it cannot select): the folder seen is
    // the one the path names, never the one above it.
    // The desktop's opener starts in the background and cannot say that nothing is
    // there: a path that names nothing is reported here.
    if (!QFileInfo::exists(Link.Found)) {
        if (Error)
            *Error = QStringLiteral("\"%1\" is not there.").arg(Link.Found);
        return false;
    }
    bool ok;
    if (Link.Type == FileLink && Action == TPhraseLinkAction::Open)
        ok = shell.OpenUrl(QUrl::fromLocalFile(Link.Found));
    else
        ok = shell.ShowInFolder(Link.Found);
    if (!ok && Error)
        *Error = shell.LastError();
    return ok;
}
