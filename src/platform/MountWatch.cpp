#include "platform/MountWatch.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

// "\040" and the other octal escapes of the mount table back to their characters.
QByteArray Unescape(const QByteArray& Field)
{
    QByteArray out;
    out.reserve(Field.size());
    for (qsizetype i = 0; i < Field.size(); ++i) {
        if (Field[i] == '\\' && i + 3 < Field.size()) {
            bool ok = false;
            const int code = Field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(Field[i]);
    }
    return out;
}

QString Clean(const QString& Path)
{
    const QString c = QDir::cleanPath(Path);
    return c.isEmpty() ? QStringLiteral("/") : c;
}

} // namespace

TMountWatch::TMountWatch(const QString& MountPoint, std::function<void()> OnGone, const QString& MountInfo,
                         QObject* Parent)
    : QObject(Parent), fMountPoint(Clean(MountPoint)), fOnGone(std::move(OnGone))
{
    fFd = ::open(QFile::encodeName(MountInfo).constData(), O_RDONLY | O_CLOEXEC);
    if (fFd < 0)
        return;
    // Reading the table once arms the notification of the next change.
    ReadTable();
    fNotifier = new QSocketNotifier(fFd, QSocketNotifier::Exception, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { Check(); });
}

TMountWatch::~TMountWatch()
{
    delete fNotifier;
    if (fFd >= 0)
        ::close(fFd);
}

QByteArray TMountWatch::ReadTable()
{
    QByteArray table;
    if (fFd < 0 || ::lseek(fFd, 0, SEEK_SET) < 0)
        return table;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        table.append(buffer, n);
    }
    return table;
}

bool TMountWatch::Check()
{
    if (fGone)
        return false;
    const QByteArray table = ReadTable();
    // An unreadable table says nothing about the drive.
    if (table.isEmpty() || ListsMountPoint(table, fMountPoint))
        return true;
    fGone = true;
    if (fNotifier)
        fNotifier->setEnabled(false);
    if (fOnGone)
        fOnGone();
    return false;
}

bool TMountWatch::ListsMountPoint(const QByteArray& MountInfo, const QString& MountPoint)
{
    const QString wanted = Clean(MountPoint);
    for (const QByteArray& line : MountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && Clean(QString::fromUtf8(Unescape(fields[4]))) == wanted)
            return true;
    }
    return false;
}
