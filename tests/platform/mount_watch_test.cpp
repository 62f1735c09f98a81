// The watch of the program's drive: mount tables read by mount point (with the escapes
// of blanks), and a real file system mounted and removed while the watch follows it.

#include "platform/MountWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

TEST(MountWatch, TheTableIsReadByMountPoint)
{
    const QByteArray table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/anna/USB\\040STICK rw,nosuid shared:20 - vfat /dev/sdb1 rw\n"
        "41 22 0:5 / /run/user/1000 rw - tmpfs tmpfs rw\n";
    const struct {
        const char* MountPoint;
        bool Listed;
    } cases[] = {
        {"/", true},
        {"/media/anna/USB STICK", true},
        {"/media/anna/USB STICK/", true},
        {"/media/anna/USB\\040STICK", false},
        {"/media/anna/USB", false},
        {"/run/user/1000", true},
        {"/run/user", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMountWatch::ListsMountPoint(table, QString::fromUtf8(c.MountPoint)), c.Listed) << c.MountPoint;
    EXPECT_FALSE(TMountWatch::ListsMountPoint(QByteArray(), QStringLiteral("/")));
}

// A file system that the program runs from is unmounted (as when its stick is pulled
// out): the watch tells once; the other file systems' changes do not count.
TEST(MountWatch, AnUnmountedFileSystemIsReportedOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    QTemporaryDir dir;
    const QString drive = dir.filePath(QStringLiteral("stick"));
    const QString other = dir.filePath(QStringLiteral("other"));
    QDir().mkpath(drive);
    QDir().mkpath(other);
    auto run = [](const QStringList& Args) {
        QProcess p;
        p.start(Args.first(), Args.mid(1));
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("stick"), drive}))
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    int gone = 0;
    TMountWatch watch(drive, [&] { ++gone; });
    ASSERT_TRUE(watch.Watching());
    EXPECT_TRUE(watch.Check());
    // Waits until the notification came, or a bound passed (a hung watch fails the test
    // by its count, not by a time).
    auto settle = [&](int Expected) {
        QDeadlineTimer bound(20000);
        while (gone < Expected && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    ASSERT_TRUE(run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("other"), other}));
    ASSERT_TRUE(run({QStringLiteral("umount"), other}));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(gone, 0) << "another file system came and went";
    ASSERT_TRUE(run({QStringLiteral("umount"), QStringLiteral("-l"), drive}));
    settle(1);
    EXPECT_EQ(gone, 1);
    EXPECT_TRUE(watch.Gone());
    EXPECT_FALSE(watch.Check());
    EXPECT_EQ(gone, 1);
}
