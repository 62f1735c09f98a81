#pragma once
// Session lock and unlock of the desktop, read from D-Bus: the screen savers of the
// session bus (freedesktop, GNOME, Cinnamon, MATE: the "ActiveChanged" signal) and
// logind's session of this process on the system bus ("Lock" and "Unlock"). Each
// change is posted once to every registered receiver as WM_WTSSESSION_CHANGE with
// scSessionLock or scSessionUnlock, however many sources report it.

#include "core/SysInfo.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class TDBusSessionNotifier : public QObject, public ISessionNotifier {
    Q_OBJECT
public:
    // Either bus may be unconnected; it is then not watched.
    TDBusSessionNotifier(const QDBusConnection& SessionBus, const QDBusConnection& SystemBus,
                         QObject* Parent = nullptr);
    ~TDBusSessionNotifier() override;

    // The buses of this process.
    static TDBusSessionNotifier* ForThisProcess(QObject* Parent = nullptr);

    // False when neither bus is connected.
    bool Register(QObject* Receiver, int Flags) override;
    bool Unregister(QObject* Receiver) override;

    // logind's object path of this process's session, once it is known; empty before.
    QString SessionPath() const { return fSessionPath; }
    bool Locked() const { return fLocked; }

private Q_SLOTS:
    void ScreenSaverActiveChanged(bool Active);
    void SessionLocked();
    void SessionUnlocked();

private:
    void Watch();
    void Unwatch();
    void WatchLogindSession(const QString& Path);
    void Report(bool Locked);

    QDBusConnection fSession;
    QDBusConnection fSystem;
    QList<QPointer<QObject>> fReceivers;
    QString fSessionPath;
    bool fWatching = false;
    bool fLocked = false;
};
