#pragma once
// Follows whether a file system stays mounted: the program's own drive in portable
// mode (a USB stick that the user pulls out). The kernel marks /proc/self/mountinfo
// readable with priority whenever the mount table changes; each change is read, and
// when the watched mount point is no longer in the table the watch reports it once.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

class TMountWatch : public QObject {
    Q_OBJECT
public:
    // Watches MountPoint (as QStorageInfo::rootPath gives it); OnGone runs once, on the
    // thread of the watch, when it left the mount table. MountInfo: the table to read
    // (the process's own unless a test names another).
    TMountWatch(const QString& MountPoint, std::function<void()> OnGone,
                const QString& MountInfo = QStringLiteral("/proc/self/mountinfo"), QObject* Parent = nullptr);
    ~TMountWatch() override;
    TMountWatch(const TMountWatch&) = delete;
    TMountWatch& operator=(const TMountWatch&) = delete;

    // The table could be opened and is followed.
    bool Watching() const { return fFd >= 0; }
    // Reads the table now; True while the mount point is in it.
    bool Check();
    bool Gone() const { return fGone; }

    // Whether a mount table in the format of /proc/self/mountinfo lists MountPoint (the
    // fifth field, with its octal escapes undone).
    static bool ListsMountPoint(const QByteArray& MountInfo, const QString& MountPoint);

private:
    QByteArray ReadTable();

    QString fMountPoint;
    std::function<void()> fOnGone;
    int fFd = -1;
    QSocketNotifier* fNotifier = nullptr;
    bool fGone = false;
};
