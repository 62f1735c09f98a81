#include "app/WebPages.h"

#include "platform/DesktopShell.h"

#include <QFileInfo>

namespace {
const char* const SiteAddress = "https://quillet.org/";
}

QUrl HelpAddress(const QString& ProgramFolder, const QString& LanguageId, const QString& Keyword)
{
    const QString local = ProgramFolder + QStringLiteral("/docs2/") + LanguageId + QStringLiteral("/manual.htm");
    QUrl url = !ProgramFolder.isEmpty() && QFileInfo(local).isFile()
                   ? QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath())
                   : QUrl(QLatin1String(SiteAddress) + QStringLiteral("docs/") + LanguageId +
                          QStringLiteral("/manual.htm"));
    if (!Keyword.isEmpty())
        url.setFragment(Keyword);
    return url;
}

QUrl MorePhrasesAddress()
{
    return QUrl(QLatin1String(SiteAddress) + QStringLiteral("phrases/"));
}

QUrl DonateAddress()
{
    return QUrl(QLatin1String(SiteAddress) + QStringLiteral("donate/"));
}

bool OpenWebPage(IDesktopShell& Shell, const QUrl& Address, QString* Error)
{
    if (!Address.isValid() || Address.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("No address is known for this page.");
        return false;
    }
    if (Shell.OpenUrl(Address))
        return true;
    if (Error) {
        const QString why = Shell.LastError();
        *Error = QStringLiteral("%1 could not be opened%2").arg(Address.toDisplayString(),
                                                                  why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
    }
    return false;
}
