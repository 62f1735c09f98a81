#include "core/DriveInfo.h"
#include "core/GenFuncU.h"

#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace {
TDriveSources Fixture()
{
    TDriveSources s;
    s.MountTable = QStringLiteral(QUILLET_TEST_DATA "/core/drives/mounts");
    s.SysRoot = QStringLiteral(QUILLET_TEST_DATA "/core/drives/sys");
    return s;
}
}  // namespace

TEST(DriveInfo, DrivesAndKindsFromTheMountTable)
{
    const auto drives = GetLogicalDrives(Fixture());
    const struct {
        const char* Name;
        int Kind;
    } expected[] = {
        {"/", DRIVE_FIXED},
        {"/run", DRIVE_RAMDISK},
        {"/home", DRIVE_FIXED},                       // nvme partition of a fixed disk
        {"/media/anna/USB STICK", DRIVE_REMOVABLE},   // escaped blank, removable disk
        {"/media/anna/DVD", DRIVE_CDROM},
        {"/mnt/nfs", DRIVE_REMOVABLE},                // a later mount hides the network share
        {"/mnt/smb", DRIVE_REMOTE},
        {"/mnt/ssh", DRIVE_REMOTE},
        {"/data", DRIVE_FIXED},                       // device-mapper volume
        {"/mnt/odd", DRIVE_UNKNOWN},
    };
    ASSERT_EQ(drives->Count(), int(std::size(expected)));  // proc and sysfs are no drives
    for (int i = 0; i < drives->Count(); ++i) {
        const auto d = drives->Drive(i);
        EXPECT_EQ(d->Name(), QString::fromUtf8(expected[i].Name)) << i;
        EXPECT_EQ(d->Kind(), expected[i].Kind) << expected[i].Name;
    }
    const auto a = drives->Drive(3), b = drives->Drive(3);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->Name(), b->Name());
    EXPECT_EQ(a->Kind(), b->Kind());
    EXPECT_THROW(drives->Drive(99), EOSError);
    EXPECT_THROW(drives->Drive(-1), EOSError);
}

TEST(DriveInfo, PathDriveKinds)
{
    const auto drives = GetLogicalDrives(Fixture());
    const struct {
        const char* Path;
        int Kind;
        bool Network;
    } cases[] = {
        {"//server/share/phrases.phr", 3, true},
        {"\\\\server\\share\\phrases.phr", 3, true},
        {"/media/anna/USB STICK/Quillet/quillet", 2, false},
        {"/media/anna/DVD/setup", 2, false},
        {"/media/anna/USB STICKS/x", 1, false},  // not inside the stick's mount point
        {"/home/anna/Documents/Quillet/phrases.phr", 1, false},
        {"/mnt/smb/team.phr", 1, true},
        {"/mnt/ssh/team.phr", 1, true},
        {"/run/user/1000/x", 1, true},  // memory file system
        {"/mnt/odd/x", 1, true},        // kind undetermined
        {"/data/x", 1, false},
        {"relative/path.phr", 0, true},
        {"C:\\Users\\anna\\phrases.phr", 0, true},
        {"", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPathDriveKind(QString::fromUtf8(c.Path), *drives), c.Kind) << c.Path;
        EXPECT_EQ(IsNetworkPath(QString::fromUtf8(c.Path), *drives), c.Network) << c.Path;
    }
    EXPECT_EQ(DriveOfPath(QStringLiteral("/media/anna/USB STICK"), *drives), QStringLiteral("/media/anna/USB STICK"));
    EXPECT_EQ(DriveOfPath(QStringLiteral("/etc/passwd"), *drives), QStringLiteral("/"));
}

TEST(DriveInfo, ClassifyMount)
{
    const QString sys = Fixture().SysRoot;
    const struct {
        const char *Device, *Fs;
        int Kind;
    } cases[] = {
        {"/dev/sdb", "vfat", DRIVE_REMOVABLE}, {"/dev/sdb7", "exfat", DRIVE_REMOVABLE},
        {"/dev/sda1", "ext4", DRIVE_FIXED},    {"/dev/sr1", "udf", DRIVE_CDROM},
        {"/dev/loop3", "squashfs", DRIVE_FIXED}, {"tmpfs", "tmpfs", DRIVE_RAMDISK},
        {"ramfs", "ramfs", DRIVE_RAMDISK},     {"srv:/x", "nfs", DRIVE_REMOTE},
        {"overlay", "overlay", DRIVE_FIXED},   {"x", "fuse.unknown", DRIVE_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMount(QString::fromUtf8(c.Device), QString::fromUtf8(c.Fs), sys), c.Kind) << c.Device;
}

TEST(DriveInfo, ErrorsAndTheRealSystem)
{
    TDriveSources missing;
    missing.MountTable = QStringLiteral(QUILLET_TEST_DATA "/core/drives/no-such-table");
    EXPECT_THROW(GetLogicalDrives(missing), EOSError);
    EXPECT_THROW(TDriveSize(QStringLiteral("/no/such/mount/point")), EOSError);

    const auto drives = GetLogicalDrives();
    ASSERT_GE(drives->Count(), 1);
    const QString root = DriveOfPath(QStringLiteral("/"), *drives);
    ASSERT_EQ(root, QStringLiteral("/"));
    for (int i = 0; i < drives->Count(); ++i)
        if (drives->Drive(i)->Name() == root) {
            const auto size = drives->Drive(i)->Size();
            EXPECT_GT(size->TotalBytes(), 0);
            EXPECT_LE(size->FreeBytes(), size->TotalBytes());
            EXPECT_LE(size->AvailableBytes(), size->FreeBytes());
        }
    EXPECT_EQ(GetPathDriveKind(QStringLiteral("//server/share")), 3);
    EXPECT_EQ(GetPathDriveKind(QStringLiteral("not/absolute")), 0);
    EXPECT_GE(GetPathDriveKind(QStringLiteral("/")), 1);
}
