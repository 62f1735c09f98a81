#include "core/DriveInfo.h"

#include "core/GenFuncU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace {

QString SystemMessage(int Err) { return QString::fromLocal8Bit(std::strerror(Err)); }

// Mount-table fields escape blanks, tabs, newlines and backslashes as \ooo.
QString UnescapeMountField(const QByteArray& Field)
{
    QByteArray out;
    out.reserve(Field.size());
    for (qsizetype i = 0; i < Field.size(); ++i) {
        if (Field[i] == '\\' && i + 3 < Field.size()) {
            const QByteArray oct = Field.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char c : oct)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(char(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(Field[i]);
    }
    return QString::fromUtf8(out);
}

// File systems that are no drives at all: kernel interfaces and the like.
const QSet<QString>& PseudoFileSystems()
{
    static const QSet<QString> s = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("pstore"),     QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),    QStringLiteral("mqueue"),     QStringLiteral("hugetlbfs"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),    QStringLiteral("bpf"),
        QStringLiteral("binfmt_misc"), QStringLiteral("autofs"),    QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),       QStringLiteral("selinuxfs"),
        QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.portal")};
    return s;
}

const QSet<QString>& NetworkFileSystems()
{
    static const QSet<QString> s = {
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),       QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),      QStringLiteral("ncpfs"),
        QStringLiteral("afs"),        QStringLiteral("ceph"),       QStringLiteral("glusterfs"),
        QStringLiteral("9p"),         QStringLiteral("lustre"),     QStringLiteral("davfs"),
        QStringLiteral("sshfs"),      QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.davfs2"),
        QStringLiteral("fuse.glusterfs"), QStringLiteral("fuse.rclone"), QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.cephfs")};
    return s;
}

QString ReadSysValue(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.read(64)).trimmed();
}

// The whole disk of a partition name: sdb1 -> sdb, nvme0n1p2 -> nvme0n1, mmcblk0p1 -> mmcblk0.
QString ParentDisk(const QString& Name)
{
    QString n = Name;
    while (!n.isEmpty() && n.back().isDigit())
        n.chop(1);
    if (n.size() < Name.size() && n.endsWith(u'p') && n.size() > 1 && n.at(n.size() - 2).isDigit())
        n.chop(1);
    return n;
}

bool IsPathPrefix(const QString& MountPoint, const QString& Path)
{
    if (MountPoint == QLatin1String("/"))
        return Path.startsWith(u'/');
    return Path == MountPoint ||
           (Path.startsWith(MountPoint) && Path.size() > MountPoint.size() &&
            Path.at(MountPoint.size()) == u'/');
}

// The absolute form of Path with its symbolic links resolved as far as it exists.
QString ResolvedPath(const QString& Path)
{
    const QString clean = QDir::cleanPath(Path);
    QString existing = clean, tail;
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        tail = existing.mid(slash) + tail;
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
    }
    const QString canon = QFileInfo(existing).canonicalFilePath();
    if (canon.isEmpty())
        return clean;
    return QDir::cleanPath(canon + tail);
}

bool IsSharePath(const QString& Path)
{
    return Path.startsWith(QLatin1String("\\\\")) || Path.startsWith(QLatin1String("//"));
}

}  // namespace

quint16 ClassifyMount(const QString& Device, const QString& FsType, const QString& SysRoot)
{
    if (NetworkFileSystems().contains(FsType))
        return DRIVE_REMOTE;
    if (FsType == QLatin1String("tmpfs") || FsType == QLatin1String("ramfs"))
        return DRIVE_RAMDISK;
    if (FsType == QLatin1String("iso9660") || FsType == QLatin1String("udf"))
        return DRIVE_CDROM;
    if (Device.startsWith(QLatin1String("/dev/"))) {
        const QString name = Device.mid(Device.lastIndexOf(u'/') + 1);
        if (name.startsWith(QLatin1String("sr")))
            return DRIVE_CDROM;
        for (const QString& disk : {name, ParentDisk(name)}) {
            const QString removable = ReadSysValue(SysRoot + QLatin1String("/block/") + disk +
                                                   QLatin1String("/removable"));
            if (!removable.isEmpty())
                return removable == QLatin1String("1") ? DRIVE_REMOVABLE : DRIVE_FIXED;
        }
        return DRIVE_FIXED;
    }
    if (FsType == QLatin1String("overlay") || FsType == QLatin1String("zfs") ||
        FsType == QLatin1String("btrfs") || FsType == QLatin1String("aufs"))
        return DRIVE_FIXED;
    return DRIVE_UNKNOWN;
}

TDriveSize::TDriveSize(const QString& AName)
{
    struct statvfs st;
    if (::statvfs(QFile::encodeName(AName).constData(), &st) != 0)
        throw EOSError(SystemMessage(errno));
    const qint64 unit = qint64(st.f_frsize ? st.f_frsize : st.f_bsize);
    FAvailableBytes = qint64(st.f_bavail) * unit;
    FFreeBytes = qint64(st.f_bfree) * unit;
    FTotalBytes = qint64(st.f_blocks) * unit;
}

std::shared_ptr<IDriveSize> TLogicalDrive::Size() const
{
    return std::make_shared<TDriveSize>(FName);
}

TLogicalDrives::TLogicalDrives(const TDriveSources& Sources)
{
    QFile f(Sources.MountTable);
    if (!f.open(QIODevice::ReadOnly))
        throw EOSError(f.errorString());
    // Bounded read: a mount table is small; a damaged source must not eat memory.
    const QByteArray data = ReadAtMost(f, 16 * 1024 * 1024);
    for (const QByteArray& line : data.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        TMountEntry e;
        e.Device = UnescapeMountField(fields[0]);
        e.MountPoint = UnescapeMountField(fields[1]);
        e.FsType = UnescapeMountField(fields[2]);
        if (!e.MountPoint.startsWith(u'/') || PseudoFileSystems().contains(e.FsType))
            continue;
        e.Kind = ClassifyMount(e.Device, e.FsType, Sources.SysRoot);
        // A later mount on the same point hides the earlier one.
        bool replaced = false;
        for (TMountEntry& old : FDrives)
            if (old.MountPoint == e.MountPoint) {
                old = e;
                replaced = true;
                break;
            }
        if (!replaced)
            FDrives.append(e);
    }
}

std::shared_ptr<ILogicalDrive> TLogicalDrives::Drive(int Index) const
{
    if (Index < 0 || Index >= FDrives.size())
        throw EOSError(QStringLiteral("Drive index out of range: %1").arg(Index));
    const TMountEntry& e = FDrives[Index];
    return std::make_shared<TLogicalDrive>(e.MountPoint, e.Kind);
}

std::shared_ptr<ILogicalDrives> GetLogicalDrives(const TDriveSources& Sources)
{
    return std::make_shared<TLogicalDrives>(Sources);
}

QString DriveOfPath(const QString& Path, const ILogicalDrives& Drives)
{
    if (!Path.startsWith(u'/') || IsSharePath(Path))
        return QString();
    const QString resolved = ResolvedPath(Path);
    QString best;
    for (int i = 0; i < Drives.Count(); ++i) {
        const QString mp = Drives.Drive(i)->Name();
        if (IsPathPrefix(mp, resolved) && mp.size() > best.size())
            best = mp;
    }
    return best;
}

int GetPathDriveKind(const QString& Path, const ILogicalDrives& Drives)
{
    if (IsSharePath(Path))
        return 3;
    const QString root = DriveOfPath(Path, Drives);
    if (root.isEmpty())
        return 0;
    for (int i = 0; i < Drives.Count(); ++i) {
        const auto d = Drives.Drive(i);
        if (d->Name() == root)
            return d->Kind() == DRIVE_REMOVABLE || d->Kind() == DRIVE_CDROM ? 2 : 1;
    }
    return 0;
}

int GetPathDriveKind(const QString& Path)
{
    try {
        const auto drives = GetLogicalDrives();
        return GetPathDriveKind(Path, *drives);
    } catch (const EVekError&) {
        return IsSharePath(Path) ? 3 : 0;
    }
}
