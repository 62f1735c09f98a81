#include "core/Folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

TFolderSources Sources(const QTemporaryDir& home)
{
    TFolderSources s;
    s.ProgramFolder = QStringLiteral("/media/stick/PortableApps/Quillet/App/Quillet");
    s.HomeFolder = home.path();
    s.ProgramVolumeRoot = QStringLiteral("/media/stick");
    s.UserId = 1234;
    return s;
}

} // namespace

TEST(Folders, PortableModeFromSwitchesAndDrive)
{
    QTemporaryDir home;
    const struct {
        const char* serial;
        bool removable;
        QStringList params;
        TPortableMode mode;
    } cases[] = {
        {"", false, {}, TPortableMode::Normal},
        {"", false, {QStringLiteral("-debug")}, TPortableMode::Normal},
        {"", true, {}, TPortableMode::Portable},
        {"", false, {QStringLiteral("-PORTABLE")}, TPortableMode::Portable},
        {"", true, {QStringLiteral("-portableapps")}, TPortableMode::PortableApps},
        // The first of the two switches ends the scan.
        {"", false, {QStringLiteral("-PortableApps"), QStringLiteral("-portable")}, TPortableMode::PortableApps},
        {"", false, {QStringLiteral("-portable"), QStringLiteral("-PortableApps")}, TPortableMode::Portable},
        // U3 wins over the switches.
        {"1234", false, {QStringLiteral("-portable")}, TPortableMode::U3},
    };
    for (const auto& c : cases) {
        TFolderSources s = Sources(home);
        s.U3DeviceSerial = QString::fromLatin1(c.serial);
        s.ProgramOnRemovableDrive = c.removable;
        EXPECT_EQ(ResolvePortableMode(s, c.params), c.mode) << c.params.join(u' ').toStdString();
    }
}

TEST(Folders, FolderSetOfEachMode)
{
    QTemporaryDir home;
    const QString h = home.path();
    TFolderSources s = Sources(home);
    s.RuntimeDir = QStringLiteral("/run/user/1234");
    s.U3AppDataPath = QStringLiteral("/u3/data");
    s.U3DeviceDocumentPath = QStringLiteral("/u3/docs");

    const TFolderSet normal = ResolveFolderSet(s, TPortableMode::Normal);
    EXPECT_FALSE(normal.IsPortable());
    EXPECT_EQ(normal.ProgramFolder, QStringLiteral("/media/stick/PortableApps/Quillet/App/Quillet/"));
    EXPECT_EQ(normal.DataFolder, h + QStringLiteral("/.config/quillet/"));
    EXPECT_EQ(normal.DocumentsFolder, h + QStringLiteral("/Documents/Quillet/"));
    EXPECT_EQ(normal.DesktopFolder, h + QStringLiteral("/Desktop/"));
    EXPECT_EQ(normal.LogFolder, h + QStringLiteral("/.local/state/quillet/")); // no desktop folder
    EXPECT_EQ(normal.RuntimeFolder, QStringLiteral("/run/user/1234/quillet/"));
    EXPECT_EQ(normal.TempFolder, QStringLiteral("/run/user/1234/quillet/QuilletTemp/"));

    // XDG variables and the desktop folder when they are there.
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("/Schreibtisch")));
    s.ConfigHome = h + QStringLiteral("/cfg");
    s.StateHome = h + QStringLiteral("/state");
    s.DocumentsDir = h + QStringLiteral("/Dokumente");
    s.DesktopDir = h + QStringLiteral("/Schreibtisch");
    const TFolderSet xdg = ResolveFolderSet(s, TPortableMode::Normal);
    EXPECT_EQ(xdg.DataFolder, h + QStringLiteral("/cfg/quillet/"));
    EXPECT_EQ(xdg.DocumentsFolder, h + QStringLiteral("/Dokumente/Quillet/"));
    EXPECT_EQ(xdg.LogFolder, h + QStringLiteral("/Schreibtisch/"));

    // A relative XDG value is not used; no runtime folder falls back to /tmp.
    s.ConfigHome = QStringLiteral("relative/cfg");
    s.RuntimeDir.clear();
    const TFolderSet fallback = ResolveFolderSet(s, TPortableMode::Normal);
    EXPECT_EQ(fallback.DataFolder, h + QStringLiteral("/.config/quillet/"));
    EXPECT_EQ(fallback.RuntimeFolder, QStringLiteral("/tmp/quillet-1234/"));

    const TFolderSet portable = ResolveFolderSet(s, TPortableMode::Portable);
    const QString prog = QStringLiteral("/media/stick/PortableApps/Quillet/App/Quillet/");
    EXPECT_TRUE(portable.IsPortable());
    EXPECT_EQ(portable.DataFolder, prog);
    EXPECT_EQ(portable.DocumentsFolder, prog);
    EXPECT_EQ(portable.LogFolder, prog);
    EXPECT_EQ(portable.TempFolder, prog + QStringLiteral("QuilletTemp/"));
    EXPECT_EQ(portable.RuntimeFolder, QStringLiteral("/tmp/quillet-1234/")); // one instance per user still

    const TFolderSet apps = ResolveFolderSet(s, TPortableMode::PortableApps);
    EXPECT_EQ(apps.DataFolder, QStringLiteral("/media/stick/PortableApps/Quillet/Data/"));
    EXPECT_EQ(apps.LogFolder, apps.DataFolder);
    EXPECT_EQ(apps.DocumentsFolder, QStringLiteral("/media/stick/Documents/Quillet/"));
    EXPECT_EQ(apps.TempFolder, apps.DataFolder + QStringLiteral("QuilletTemp/"));

    const TFolderSet u3 = ResolveFolderSet(s, TPortableMode::U3);
    EXPECT_EQ(u3.DataFolder, QStringLiteral("/u3/data/"));
    EXPECT_EQ(u3.DocumentsFolder, QStringLiteral("/u3/docs/Quillet/"));
    EXPECT_EQ(u3.LogFolder, QStringLiteral("/u3/data/"));
}

TEST(Folders, ProcessWideValues)
{
    const TFolderSet saved = Folders();
    TFolderSet f;
    f.DataFolder = QStringLiteral("/d/");
    f.DocumentsFolder = QStringLiteral("/docs/");
    f.LogFolder = QStringLiteral("/log/");
    f.TempFolder = QStringLiteral("/tmp/x/");
    SetFolders(f);
    EXPECT_EQ(DataFolder(), QStringLiteral("/d/"));
    EXPECT_EQ(DocumentsFolder(), QStringLiteral("/docs/"));
    EXPECT_EQ(LogFolder(), QStringLiteral("/log/"));
    EXPECT_EQ(TempFolder(), QStringLiteral("/tmp/x/"));
    SetFolders(saved);
}
