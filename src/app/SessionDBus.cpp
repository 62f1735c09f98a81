#include "app/SessionDBus.h"

#include "core/Logger.h"
#include "platform/Messages.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace {

const char* const kScreenSavers[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",
                                     "org.cinnamon.ScreenSaver", "org.mate.ScreenSaver"};
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

TDBusSessionNotifier::TDBusSessionNotifier(const QDBusConnection& SessionBus, const QDBusConnection& SystemBus,
                                           QObject* Parent)
    : QObject(Parent), fSession(SessionBus), fSystem(SystemBus)
{
}

TDBusSessionNotifier::~TDBusSessionNotifier()
{
    Unwatch();
}

TDBusSessionNotifier* TDBusSessionNotifier::ForThisProcess(QObject* Parent)
{
    return new TDBusSessionNotifier(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), Parent);
}

bool TDBusSessionNotifier::Register(QObject* Receiver, int)
{
    if (!Receiver)
        return false;
    if (!fSession.isConnected() && !fSystem.isConnected()) {
        Logger().Add(QStringLiteral("Session notifications: no D-Bus connection\r\nErrorCode: #13"), true, lmExceptions);
        return false;
    }
    if (!fReceivers.contains(Receiver))
        fReceivers.append(Receiver);
    Watch();
    return true;
}

bool TDBusSessionNotifier::Unregister(QObject* Receiver)
{
    const bool known = fReceivers.removeAll(Receiver) > 0;
    fReceivers.removeAll(nullptr);
    if (fReceivers.isEmpty())
        Unwatch();
    return known;
}

void TDBusSessionNotifier::Watch()
{
    if (fWatching)
        return;
    fWatching = true;
    if (fSession.isConnected())
        for (const char* iface : kScreenSavers)
            fSession.connect(QString(), QString(), QString::fromLatin1(iface), QStringLiteral("ActiveChanged"), this,
                             SLOT(ScreenSaverActiveChanged(bool)));
    if (!fSystem.isConnected())
        return;
    // The session of this process: by its id when the session told it, else by the
    // process. The answer comes later; start-up does not wait for it.
    const QByteArray id = qgetenv("XDG_SESSION_ID");
    QDBusMessage call = id.isEmpty()
        ? QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("GetSessionByPID"))
        : QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("GetSession"));
    if (id.isEmpty())
        call << quint32(::getpid());
    else
        call << QString::fromUtf8(id);
    auto* watcher = new QDBusPendingCallWatcher(fSystem.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            Logger().Add(QStringLiteral("Session notifications: logind session not found: ") + reply.error().message(),
                         true, lmGeneral);
            return;
        }
        if (fWatching)
            WatchLogindSession(reply.value().path());
    });
}

void TDBusSessionNotifier::WatchLogindSession(const QString& Path)
{
    fSessionPath = Path;
    fSystem.connect(kLogind, Path, kLogindSession, QStringLiteral("Lock"), this, SLOT(SessionLocked()));
    fSystem.connect(kLogind, Path, kLogindSession, QStringLiteral("Unlock"), this, SLOT(SessionUnlocked()));
}

void TDBusSessionNotifier::Unwatch()
{
    if (!fWatching)
        return;
    fWatching = false;
    if (fSession.isConnected())
        for (const char* iface : kScreenSavers)
            fSession.disconnect(QString(), QString(), QString::fromLatin1(iface), QStringLiteral("ActiveChanged"), this,
                                SLOT(ScreenSaverActiveChanged(bool)));
    if (fSystem.isConnected() && !fSessionPath.isEmpty()) {
        fSystem.disconnect(kLogind, fSessionPath, kLogindSession, QStringLiteral("Lock"), this, SLOT(SessionLocked()));
        fSystem.disconnect(kLogind, fSessionPath, kLogindSession, QStringLiteral("Unlock"), this,
                           SLOT(SessionUnlocked()));
    }
    fSessionPath.clear();
}

void TDBusSessionNotifier::ScreenSaverActiveChanged(bool Active)
{
    Report(Active);
}

void TDBusSessionNotifier::SessionLocked()
{
    Report(true);
}

void TDBusSessionNotifier::SessionUnlocked()
{
    Report(false);
}

void TDBusSessionNotifier::Report(bool Locked)
{
    if (Locked == fLocked)
        return;
    fLocked = Locked;
    for (const QPointer<QObject>& r : fReceivers)
        if (r)
            PostMessageTo(r, WM_WTSSESSION_CHANGE, Locked ? scSessionLock : scSessionUnlock, 0);
}
