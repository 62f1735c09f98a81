#include "core/SysInfo.h"

#include "core/GenFuncU.h"
#include "core/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <algorithm>

namespace {

ISessionNotifier* gSessionNotifier = nullptr;

QString ReadSmallFile(const QString& path, qint64 limit = 64 * 1024)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.read(limit));
}

// The value of KEY=value in an os-release text, without its quotes.
QString OsReleaseValue(const QString& text, const QString& key)
{
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.startsWith(key + u'='))
            continue;
        QString v = line.mid(key.size() + 1).trimmed();
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return QString();
}

} // namespace

TOsVersionInfo CurrentOsVersionInfo()
{
    TOsVersionInfo info;
    info.PrettyName = QSysInfo::prettyProductName();
    info.KernelType = QSysInfo::kernelType();
    info.KernelVersion = QSysInfo::kernelVersion();
    info.OsRelease = ReadSmallFile(QStringLiteral("/etc/os-release"));
    if (info.OsRelease.isEmpty())
        info.OsRelease = ReadSmallFile(QStringLiteral("/usr/lib/os-release"));
    return info;
}

QString FormatOsVersionText(const TOsVersionInfo& Info)
{
    QString kernel = Info.KernelType.trimmed();
    if (!kernel.isEmpty()) {
        kernel[0] = kernel[0].toUpper();
        if (!Info.KernelVersion.trimmed().isEmpty())
            kernel += u' ' + Info.KernelVersion.trimmed();
    }
    QString pretty = Info.PrettyName.trimmed();
    // Without a distribution name QSysInfo answers the kernel again.
    if (!kernel.isEmpty() && pretty.compare(kernel, Qt::CaseInsensitive) == 0)
        pretty.clear();
    if (pretty.isEmpty() && kernel.isEmpty())
        return QStringLiteral("Error");
    if (pretty.isEmpty())
        return kernel;
    if (kernel.isEmpty())
        return pretty;
    return pretty + QStringLiteral(", ") + kernel;
}

bool OsReleaseIsServer(const QString& OsRelease)
{
    const QString variant = OsReleaseValue(OsRelease, QStringLiteral("VARIANT_ID")) + u' '
        + OsReleaseValue(OsRelease, QStringLiteral("VARIANT"));
    return variant.contains(QLatin1String("server"), Qt::CaseInsensitive);
}

QString GetWindowsVersionText()
{
    return FormatOsVersionText(CurrentOsVersionInfo());
}

bool IsServerWindows()
{
    return OsReleaseIsServer(CurrentOsVersionInfo().OsRelease);
}

void SetSessionNotifier(ISessionNotifier* Notifier)
{
    gSessionNotifier = Notifier;
}

bool RegisterSessionNotify(QObject* Wnd, int Flags)
{
    if (!Wnd)
        return false;
    if (!gSessionNotifier) {
        Logger().Add(QStringLiteral("Session notifications are not available on this desktop.\r\nErrorCode: #13"),
                     true, lmExceptions);
        return false;
    }
    return gSessionNotifier->Register(Wnd, Flags);
}

bool UnregisterSessionNotify(QObject* Wnd)
{
    return Wnd && gSessionNotifier && gSessionNotifier->Unregister(Wnd);
}

QString GetProcessExePath(qint64 ProcessId, const QString& ProcRoot)
{
    if (ProcessId <= 0)
        return QString();
    QString target = QFileInfo(ProcRoot + u'/' + QString::number(ProcessId) + QStringLiteral("/exe")).symLinkTarget();
    // The kernel marks an executable that was replaced or removed since it started.
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target;
}

void ListProcesses(QList<TProcessEntry>& List, const QString& ProcRoot)
{
    List.clear();
    const QStringList entries = QDir(ProcRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QList<qint64> pids;
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (ok && pid > 0)
            pids << pid;
    }
    std::sort(pids.begin(), pids.end());
    for (qint64 pid : pids) {
        QString name = QFileInfo(GetProcessExePath(pid, ProcRoot)).fileName();
        if (name.isEmpty()) {
            // Processes of other users (and kernel threads) show only their short name.
            name = ReadSmallFile(ProcRoot + u'/' + QString::number(pid) + QStringLiteral("/comm"), 256).trimmed();
        }
        if (!name.isEmpty())
            List.append({name, pid});
    }
}

bool IsPasswordEntryWindow(const QString& Title, const QString& ProgramName)
{
    // Prompters of passwords, keys and PINs, and password managers.
    static const char* const programs[] = {"pinentry", "askpass", "gcr-prompter", "polkit", "keepass",
                                           "kwalletd", "seahorse", "1password", "bitwarden", "lxqt-sudo",
                                           "gksu", "kdesu"};
    static const char* const titles[] = {"password", "passwort", "passphrase", "pin entry", "pin code",
                                         "mot de passe", "contraseña", "authenticate", "authentication required",
                                         "unlock", "keyring", "passcode"};
    const QString program = ProgramName.toLower();
    for (const char* p : programs)
        if (program.contains(QLatin1String(p)))
            return true;
    const QString title = Title.toLower();
    for (const char* t : titles)
        if (title.contains(QString::fromUtf8(t)))
            return true;
    return false;
}

QString JoinWithAnd(const QStringList& List)
{
    QString out;
    for (int i = 0; i < List.size(); ++i) {
        if (i > 0)
            out += (i == List.size() - 1) ? ListAndWord() : QStringLiteral(", ");
        out += GetProgramDisplayName(List[i]);
    }
    return out;
}
