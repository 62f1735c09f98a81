#pragma once
// Drive information: which drives (mounted file systems) exist, what kind each
// one is, and how large and how full it is; and what kind of drive a path lies
// on. On this desktop a drive is a mount point of the mount table; its kind comes
// from the file-system type and from the block device's attributes under /sys.

#include "core/StrParseU.h"

#include <QList>
#include <QString>
#include <memory>

// Drive kinds, numbered as the stored data and the callers expect.
constexpr int DRIVE_UNKNOWN = 0;      // type undetermined
constexpr int DRIVE_NO_ROOT_DIR = 1;  // no root directory
constexpr int DRIVE_REMOVABLE = 2;
constexpr int DRIVE_FIXED = 3;
constexpr int DRIVE_REMOTE = 4;       // network
constexpr int DRIVE_CDROM = 5;
constexpr int DRIVE_RAMDISK = 6;

class IDriveSize {
public:
    virtual ~IDriveSize() = default;
    virtual qint64 AvailableBytes() const = 0;  // available to the calling user
    virtual qint64 FreeBytes() const = 0;
    virtual qint64 TotalBytes() const = 0;
};

class ILogicalDrive {
public:
    virtual ~ILogicalDrive() = default;
    virtual QString Name() const = 0;  // the mount point
    virtual quint16 Kind() const = 0;
    // A new size record read now; raises EOSError when the size cannot be read.
    virtual std::shared_ptr<IDriveSize> Size() const = 0;
};

class ILogicalDrives {
public:
    virtual ~ILogicalDrives() = default;
    virtual int Count() const = 0;
    // A new drive object for the entry at Index (each call a new one).
    virtual std::shared_ptr<ILogicalDrive> Drive(int Index) const = 0;
};

// Where the drive table is read from; tests point these at fixtures.
struct TDriveSources {
    QString MountTable = QStringLiteral("/proc/self/mounts");
    QString SysRoot = QStringLiteral("/sys");
};

class TDriveSize : public IDriveSize {
public:
    explicit TDriveSize(const QString& AName);  // raises EOSError
    qint64 AvailableBytes() const override { return FAvailableBytes; }
    qint64 FreeBytes() const override { return FFreeBytes; }
    qint64 TotalBytes() const override { return FTotalBytes; }

private:
    qint64 FAvailableBytes = 0;
    qint64 FFreeBytes = 0;
    qint64 FTotalBytes = 0;
};

class TLogicalDrive : public ILogicalDrive {
public:
    TLogicalDrive(const QString& AName, quint16 AKind) : FName(AName), FKind(AKind) {}
    QString Name() const override { return FName; }
    quint16 Kind() const override { return FKind; }
    std::shared_ptr<IDriveSize> Size() const override;

private:
    QString FName;
    quint16 FKind;
};

// One mount of the table with what decides its kind.
struct TMountEntry {
    QString Device;
    QString MountPoint;
    QString FsType;
    quint16 Kind = DRIVE_UNKNOWN;
};

class TLogicalDrives : public ILogicalDrives {
public:
    // Reads the mount table now; raises EOSError when it cannot be read.
    explicit TLogicalDrives(const TDriveSources& Sources = TDriveSources());
    int Count() const override { return int(FDrives.size()); }
    std::shared_ptr<ILogicalDrive> Drive(int Index) const override;
    const QList<TMountEntry>& Entries() const { return FDrives; }

private:
    QList<TMountEntry> FDrives;
};

// The operating system refused a request; the message is the system's.
class EOSError : public EVekError {
public:
    using EVekError::EVekError;
};

std::shared_ptr<ILogicalDrives> GetLogicalDrives(const TDriveSources& Sources = TDriveSources());

// The kind of a mount from its device, file-system type and the /sys attributes.
quint16 ClassifyMount(const QString& Device, const QString& FsType, const QString& SysRoot);

// 3 a network share path ("//server/share" or "\\server\share"), 2 a path on a
// removable or CD-ROM drive, 1 on any other drive, 0 not on a listed drive (for
// example a relative path or one under a pseudo file system).
int GetPathDriveKind(const QString& Path);
int GetPathDriveKind(const QString& Path, const ILogicalDrives& Drives);
// The mount point that holds Path (the longest matching one), empty when none.
QString DriveOfPath(const QString& Path, const ILogicalDrives& Drives);
