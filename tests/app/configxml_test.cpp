// config.xml: the exact INI text written for the defaults and for changed values,
// read back; damaged and foreign files; folders that cannot take the file; and the
// window placement on one and two screens.

#include "app/ConfigXml.h"
#include "app/WindowPlacement.h"
#include "core/Folders.h"
#include "core/Scrambler.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>
#include "QuilletTestPaths.h"

namespace {

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString Golden(const char* name)
{
    return QDir(QStringLiteral(QUILLET_TEST_DATA)).filePath(QStringLiteral("app/") + QLatin1String(name));
}

std::array<bool, NoticeSwitchCount> AllOn()
{
    std::array<bool, NoticeSwitchCount> a;
    a.fill(true);
    return a;
}

TConfigValues ReadText(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ConfigFileName);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    TIniText ini;
    EXPECT_TRUE(LoadIniFile(path, ini));
    return ReadConfigValues(ini, AllOn());
}

TEST(ConfigXml, DefaultsAreWrittenExactlyAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fresh user: nothing to read.
    TIniText ini = LoadConfigFile(dir.path());
    EXPECT_TRUE(ini.IsEmpty());
    const TConfigValues fresh = ReadConfigValues(ini, AllOn());
    EXPECT_TRUE(fresh.FirstStart);
    EXPECT_FALSE(fresh.MacroUsed);
    EXPECT_EQ(fresh.SplX, 30);
    EXPECT_FALSE(fresh.Maximized);
    EXPECT_FALSE(fresh.Left.has_value());
    EXPECT_EQ(fresh.Dialogs, AllOn());

    const TMainPlacement p = PlaceMainWindow(fresh, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), TShellSizes());
    WriteConfigValues(ini, fresh.Dialogs, fresh.MacroUsed,
                      {p.Bounds.x(), p.Bounds.y(), p.Bounds.width(), p.Bounds.height()}, p.SplX, false);
    ASSERT_TRUE(SaveConfigFile(dir.path(), ini));
    EXPECT_EQ(ReadFileBytes(dir.filePath(ConfigFileName)), ReadFileBytes(Golden("config_defaults.golden")));

    const TConfigValues back = ReadConfigValues(LoadConfigFile(dir.path()), AllOn());
    EXPECT_FALSE(back.FirstStart) << "after the first save the first start is over";
    EXPECT_EQ(back.Left, 580);
    EXPECT_EQ(back.Top, 255);
    EXPECT_EQ(back.Width, 760);
    EXPECT_EQ(back.Height, 570);
}

TEST(ConfigXml, ChangedValuesAreWrittenExactlyAndReadBack)
{
    auto switches = AllOn();
    for (int n : {1, 14, 20, 27})
        switches[std::size_t(n)] = false;
    TIniText ini;
    WriteConfigValues(ini, switches, true, {-1200, -40, 900, 700}, 33.5, true);
    QTemporaryDir dir;
    ASSERT_TRUE(SaveConfigFile(dir.path(), ini));
    EXPECT_EQ(ReadFileBytes(dir.filePath(ConfigFileName)), ReadFileBytes(Golden("config_changed.golden")));

    const TConfigValues v = ReadConfigValues(LoadConfigFile(dir.path()), AllOn());
    EXPECT_EQ(v.Dialogs, switches);
    EXPECT_TRUE(v.MacroUsed);
    EXPECT_FALSE(v.FirstStart);
    EXPECT_DOUBLE_EQ(v.SplX, 33.5);
    EXPECT_TRUE(v.Maximized);
    EXPECT_EQ(v.Left, -1200);
    EXPECT_EQ(v.Top, -40);

    // The switches themselves follow.
    ApplyNoticeSwitches(v.Dialogs);
    EXPECT_FALSE(IsNoticeEnabled(14));
    EXPECT_EQ(CurrentNoticeSwitches(), switches);
    ResetNoticeSwitches();
}

TEST(ConfigXml, StartAndSaveOfTheShell)
{
    QTemporaryDir dir;
    ResetNoticeSwitches();
    SetNoticeEnabled(9, false); // a notice the user switched off in this run
    ASSERT_TRUE(WriteFileBytes(dir.filePath(ConfigFileName), "[Dialogs]\nShowUSBDlg=0\n[Keep]\nMe=1\n"));
    const TConfigValues v = LoadShellConfig(dir.path());
    EXPECT_FALSE(IsNoticeEnabled(14)) << "stored switch applied";
    EXPECT_FALSE(IsNoticeEnabled(9)) << "missing key keeps the current value";
    EXPECT_TRUE(v.FirstStart);

    // The file changes on disk before the save: the save starts from what is there now.
    ASSERT_TRUE(WriteFileBytes(dir.filePath(ConfigFileName), "[Keep]\nMe=2\n"));
    SetNoticeEnabled(14, true);
    ASSERT_TRUE(SaveShellConfig(dir.path(), true, {5, 6, 800, 600}, 40, false));
    TIniText ini = LoadConfigFile(dir.path());
    EXPECT_EQ(ini.Value(QStringLiteral("Keep"), QStringLiteral("Me")), QStringLiteral("2"));
    const TConfigValues back = ReadConfigValues(ini, AllOn());
    EXPECT_TRUE(back.Dialogs[14]);
    EXPECT_FALSE(back.Dialogs[9]);
    EXPECT_TRUE(back.MacroUsed);
    EXPECT_FALSE(back.FirstStart);
    EXPECT_EQ(back.SplX, 40);
    EXPECT_FALSE(SaveShellConfig(QString(), true, {5, 6, 800, 600}, 40, false));
    ResetNoticeSwitches();
}

TEST(ConfigXml, MissingDialogKeysKeepTheCurrentSwitch)
{
    auto current = AllOn();
    current[5] = false;
    TIniText ini;
    ini.Parse(QStringLiteral("[Dialogs]\nShowDeleteDlg=0\n"));
    const TConfigValues v = ReadConfigValues(ini, current);
    EXPECT_FALSE(v.Dialogs[1]);
    EXPECT_FALSE(v.Dialogs[5]) << "missing key: current value";
    EXPECT_TRUE(v.Dialogs[6]);
}

TEST(ConfigXml, ForeignSectionsAndKeysSurviveASave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath(ConfigFileName),
                         "; note\r\n[Other]\r\nColour = blue \r\n[Dialogs]\r\nShowDeleteDlg=0\r\nExtra=7\r\n"));
    TIniText ini = LoadConfigFile(dir.path());
    WriteConfigValues(ini, AllOn(), false, {1, 2, 800, 600}, 30, false);
    ASSERT_TRUE(SaveConfigFile(dir.path(), ini));
    TIniText again = LoadConfigFile(dir.path());
    EXPECT_EQ(again.Value(QStringLiteral("Other"), QStringLiteral("Colour")), QStringLiteral("blue"));
    EXPECT_EQ(again.Value(QStringLiteral("dialogs"), QStringLiteral("extra")), QStringLiteral("7"));
    EXPECT_TRUE(again.ReadBool(QStringLiteral("Dialogs"), QStringLiteral("ShowDeleteDlg"), false));
    EXPECT_TRUE(again.ToText().startsWith(QStringLiteral("[Other]\r\nColour=blue\r\n\r\n[Dialogs]\r\n")));
}

TEST(ConfigXml, DamagedFilesGiveTheDefaults)
{
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 131 + 7) % 256));
    struct Case { const char* What; QByteArray Bytes; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"binary", binary},
        {"no sections", "Left=5\nMaximized=1\n"},
        {"key before any section and broken lines", "Width=9\n[Main Window\n=1\n[]\n"},
        {"NUL bytes", QByteArray("[Misc]\0FirstStart=0\n", 20)},
    };
    for (const Case& c : cases) {
        const TConfigValues v = ReadText(c.Bytes);
        EXPECT_TRUE(v.FirstStart) << c.What;
        EXPECT_FALSE(v.Maximized) << c.What;
        EXPECT_EQ(v.SplX, 30) << c.What;
        EXPECT_FALSE(v.Width.has_value()) << c.What;
        EXPECT_EQ(v.Dialogs, AllOn()) << c.What;
    }
}

TEST(ConfigXml, ValuesAreReadLeniently)
{
    struct Case { const char* Text; bool Maximized; double SplX; std::optional<int> Width; bool FirstStart; };
    const Case cases[] = {
        {"[Main Window]\r\nMaximized=1\r\nMainSplitter=25\r\nWidth=900\r\n", true, 25, 900, true},
        {"[main window]\nmaximized = -1\nmainsplitter = 33,5\nwidth = 800\n", true, 33.5, 800, true},
        {"[Main Window]\nMaximized=yes\nMainSplitter=abc\nWidth=wide\n", false, 30, std::nullopt, true},
        {"[Main Window]\nMaximized=0\nMainSplitter=nan\n", false, 30, std::nullopt, true},
        {"[Main Window]\nMainSplitter=1e999\n", false, 30, std::nullopt, true},
        {"\xEF\xBB\xBF[Misc]\rFirstStart=0\r", false, 30, std::nullopt, false},
        // The first of two sections and of two keys counts.
        {"[Misc]\nFirstStart=0\nFirstStart=1\n[Misc]\nFirstStart=1\n", false, 30, std::nullopt, false},
        {"[misc]\nfirststart=0\n[MISC]\nFIRSTSTART=1\n[Misc]\nFirstStart=1\n", false, 30, std::nullopt, false},
        {"[Main Window]\nWidth=99999999999\n", false, 30, std::nullopt, true},
        // Mixed line ends, blank lines of each kind and a last line without an end.
        {"[Main Window]\r\n\r\nMaximized=1\r\rMainSplitter=40\n\nWidth=640", true, 40, 640, true},
    };
    for (const Case& c : cases) {
        const TConfigValues v = ReadText(QByteArray(c.Text));
        EXPECT_EQ(v.Maximized, c.Maximized) << c.Text;
        EXPECT_DOUBLE_EQ(v.SplX, c.SplX) << c.Text;
        EXPECT_EQ(v.Width, c.Width) << c.Text;
        EXPECT_EQ(v.FirstStart, c.FirstStart) << c.Text;
    }
}

TEST(ConfigXml, OversizedFileIsNotRead)
{
    QTemporaryDir dir;
    QByteArray big("[Misc]\nFirstStart=0\n");
    big.append(QByteArray(TIniText::MaxFileSize, 'x'));
    ASSERT_TRUE(WriteFileBytes(dir.filePath(ConfigFileName), big));
    TIniText ini;
    QString error;
    EXPECT_FALSE(LoadIniFile(dir.filePath(ConfigFileName), ini, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(ReadConfigValues(LoadConfigFile(dir.path()), AllOn()).FirstStart);
}

TEST(ConfigXml, FoldersThatCannotTakeTheFile)
{
    QTemporaryDir dir;
    TIniText ini;
    WriteConfigValues(ini, AllOn(), false, {0, 0, 800, 600}, 30, false);

    // No folder, or a relative one: nothing is written, not even in the working directory.
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_TRUE(ConfigFilePath(QString()).isEmpty());
    EXPECT_TRUE(ConfigFilePath(QStringLiteral("relative/quillet")).isEmpty());
    EXPECT_FALSE(SaveConfigFile(QString(), ini));
    EXPECT_FALSE(SaveConfigFile(QStringLiteral("relative/quillet"), ini));
    EXPECT_TRUE(LoadConfigFile(QString()).IsEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QDir::setCurrent(oldCwd);

    // A folder that cannot be made (a file stands in its way).
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("blocker")), "x"));
    EXPECT_FALSE(SaveConfigFile(dir.filePath(QStringLiteral("blocker/quillet")), ini));

    // A config.xml that cannot be replaced keeps what it held.
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/config.xml")));
    EXPECT_FALSE(SaveConfigFile(folder, ini));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/config.xml")).isDir());
}

TEST(ConfigXml, ReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/config.xml"), "[Misc]\r\nMacroUsed=1\r\n"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TIniText ini;
    WriteConfigValues(ini, AllOn(), false, {0, 0, 800, 600}, 30, false);
    EXPECT_FALSE(SaveConfigFile(folder, ini));
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/config.xml")), QByteArray("[Misc]\r\nMacroUsed=1\r\n"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A disk that fills up while config.xml is written (a file size limit stands in, so
// that this runs under root too): the save fails and the old file stays whole.
TEST(ConfigXml, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/config.xml"), "[Misc]\r\nMacroUsed=1\r\n"));
    TIniText ini;
    WriteConfigValues(ini, AllOn(), false, {0, 0, 800, 600}, 30, false);
    EXPECT_FALSE(test_support::UnderFileSizeLimit(16, [&] { return SaveConfigFile(folder, ini); }));
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/config.xml")), QByteArray("[Misc]\r\nMacroUsed=1\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("config.xml")});
}

TEST(ConfigXml, ConfigurationFolderFromTheFolderSet)
{
    QTemporaryDir dir;
    struct Case { QString ConfigHome; QString Want; };
    const QString home = dir.path();
    const Case cases[] = {
        {home + QStringLiteral("/xdg"), home + QStringLiteral("/xdg/quillet/config.xml")},
        {QStringLiteral("relative/xdg"), home + QStringLiteral("/.config/quillet/config.xml")},
        {QString(), home + QStringLiteral("/.config/quillet/config.xml")},
    };
    for (const Case& c : cases) {
        TFolderSources src;
        src.HomeFolder = home;
        src.ConfigHome = c.ConfigHome;
        src.ProgramFolder = home + QStringLiteral("/bin/");
        const TFolderSet f = ResolveFolderSet(src, TPortableMode::Normal);
        EXPECT_EQ(QDir::cleanPath(ConfigFilePath(f.DataFolder)), c.Want) << c.ConfigHome.toStdString();
    }
}

TEST(ConfigXml, HomeUnsetStillGivesAnAbsolutePath)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    qputenv("XDG_CONFIG_HOME", "");
    const TFolderSet f = ResolveFolderSet(TFolderSources::FromProcess(), TPortableMode::Normal);
    qputenv("HOME", home);
    if (xdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdg);
    const QString path = ConfigFilePath(f.DataFolder);
    EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/quillet/config.xml"))) << path.toStdString();
    // The account's home stands in for HOME, never the root folder.
    EXPECT_FALSE(path.startsWith(QStringLiteral("/.config/"))) << path.toStdString();
    EXPECT_FALSE(f.DocumentsFolder.startsWith(QStringLiteral("//"))) << f.DocumentsFolder.toStdString();
    EXPECT_NE(f.DocumentsFolder, QStringLiteral("/Documents/Quillet/"));
}

// ---- Placement ------------------------------------------------------------------------

TEST(WindowPlacement, StartPositionOnOneAndTwoScreens)
{
    const QRect primary(0, 0, 1920, 1080);
    const QRect second(-1280, -200, 1280, 1024); // left of the primary, reaching above it
    const QRect one = VirtualDesktop({primary});
    const QRect two = VirtualDesktop({primary, second});
    ASSERT_EQ(two, QRect(-1280, -200, 3200, 1280));
    auto cfg = [](std::optional<int> l, std::optional<int> t, std::optional<int> w, std::optional<int> h) {
        TConfigValues v;
        v.Left = l;
        v.Top = t;
        v.Width = w;
        v.Height = h;
        return v;
    };
    struct Case { const char* What; TConfigValues Config; QRect Desktop; QRect Want; };
    const Case cases[] = {
        {"fresh: 760 x 570 centred", cfg({}, {}, {}, {}), one, QRect(580, 255, 760, 570)},
        {"stored inside", cfg(100, 50, 900, 700), one, QRect(100, 50, 900, 700)},
        {"left off the desktop, size kept", cfg(5000, 50, 900, 700), one, QRect(510, 50, 900, 700)},
        {"on the left screen", cfg(-1000, -150, 800, 600), two, QRect(-1000, -150, 800, 600)},
        {"left screen on one screen only", cfg(-1000, 100, 800, 600), one, QRect(560, 100, 800, 600)},
        {"past the left screen", cfg(-1300, 100, 800, 600), two, QRect(560, 100, 800, 600)},
        {"bottom edge past the desktop", cfg(10, 600, 800, 600), one, QRect(10, 240, 800, 600)},
        {"below the minimum", cfg(10, 10, 100, 100), one, QRect(10, 10, 760, 550)},
        {"negative size", cfg(10, 10, -5, -5), one, QRect(10, 10, 760, 550)},
        {"absurdly large", cfg(0, 0, 1000000, 1000000), one, QRect(0, 0, 1920, 1080)},
        {"absurdly far", cfg(2147483000, -2147483000, 800, 600), one, QRect(560, 240, 800, 600)},
    };
    for (const Case& c : cases) {
        const TMainPlacement p = PlaceMainWindow(c.Config, primary, c.Desktop, TShellSizes());
        EXPECT_EQ(p.Bounds, c.Want) << c.What;
        EXPECT_FALSE(p.Maximize) << c.What;
    }
}

TEST(WindowPlacement, MaximisedIgnoresTheStoredBounds)
{
    TConfigValues v;
    v.Maximized = true;
    v.Left = 10;
    v.Width = 1200;
    const TMainPlacement p = PlaceMainWindow(v, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), TShellSizes());
    EXPECT_TRUE(p.Maximize);
    EXPECT_EQ(p.Bounds, QRect(580, 255, 760, 570));
}

TEST(WindowPlacement, TreePanelIsAShareOfTheRealWidth)
{
    struct Case { double SplX; int Width; int Dpi; int WantTree; double WantSplX; };
    const Case cases[] = {
        {30, 760, 96, 228, 30},
        {33.5, 1000, 96, 335, 33.5},
        {33.3, 1200, 144, 400, 33.3}, // no second scaling by the screen's dpi
        {250, 1000, 96, 300, 30},
        {-4, 1000, 96, 300, 30},
    };
    for (const Case& c : cases) {
        TConfigValues v;
        v.SplX = c.SplX;
        v.Width = c.Width;
        const TShellSizes sizes = TShellSizes::Scaled(c.Dpi);
        const TMainPlacement p = PlaceMainWindow(v, QRect(0, 0, 3000, 2000), QRect(0, 0, 3000, 2000), sizes);
        EXPECT_EQ(p.TreeWidth, TreeWidthFor(p.Bounds.width(), c.WantSplX)) << c.SplX;
        if (p.Bounds.width() == c.Width) {
            EXPECT_EQ(p.TreeWidth, c.WantTree) << c.SplX;
        }
        EXPECT_DOUBLE_EQ(p.SplX, c.WantSplX);
    }
    const TShellSizes big = TShellSizes::Scaled(144);
    EXPECT_EQ(big.MinWidth, 1140);
    EXPECT_EQ(big.DefaultWidth, 1125);
    EXPECT_EQ(big.MinEditorWidth, 600);
    TConfigValues fresh;
    EXPECT_EQ(PlaceMainWindow(fresh, QRect(0, 0, 3000, 2000), QRect(0, 0, 3000, 2000), big).Bounds.width(), 1140);
}

TEST(WindowPlacement, ResizeRules)
{
    const TShellSizes s;
    EXPECT_EQ(WindowResizeLimit(QSize(500, 300), 300, s), QSize(760, 550));
    EXPECT_EQ(WindowResizeLimit(QSize(800, 600), 500, s), QSize(900, 600)) << "the editor keeps its minimum";
    EXPECT_EQ(WindowResizeLimit(QSize(1200, 900), 300, s), QSize(1200, 900));

    EXPECT_EQ(TreePanelResizeLimit(100, 1000, s), 330);
    EXPECT_EQ(TreePanelResizeLimit(500, 1000, s), 500);
    EXPECT_EQ(TreePanelResizeLimit(700, 1000, s), std::nullopt);

    EXPECT_TRUE(SplitterMayResize(330, 730, s));
    EXPECT_FALSE(SplitterMayResize(329, 1000, s));
    EXPECT_FALSE(SplitterMayResize(331, 730, s));

    EXPECT_DOUBLE_EQ(SplitterPercent(300, 1000), 30);
    EXPECT_DOUBLE_EQ(SplitterPercent(300, 0), 30);
}

} // namespace

TEST(ConfigXml, TheBackupSectionIsReadAndBounded)
{
    const struct {
        const char* text;
        int count;
        const char* folder;
    } cases[] = {
        {"", 0, ""},
        {"[Backups]\r\nCount=5\r\nFolder= /srv/backups/ \r\n", 5, "/srv/backups/"},
        {"[Backups]\r\nCount=-3\r\n", 0, ""},
        {"[Backups]\r\nCount=many\r\n", 0, ""},
        {"[Backups]\r\nCount=99999\r\n", 1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TConfigValues v = ReadText(QByteArray(c.text));
        EXPECT_EQ(v.BackupCount, c.count);
        EXPECT_EQ(v.BackupFolder, QString::fromUtf8(c.folder));
    }
}

TEST(ConfigXml, TheDatabaseAccountIsTheDefaultOneUnlessTheSectionNamesAnother)
{
    const TSQLAccount factory;
    const QByteArray secret = ScrambleStr(QStringLiteral("pä ss"), ScramblerKey).toUtf8();
    struct TCase {
        QByteArray Text;
        QString User, Password;
    };
    const TCase cases[] = {
        {"", factory.User, factory.Password},
        {"[Database]\r\nUser= anna \r\n", QStringLiteral("anna"), factory.Password},
        {"[Database]\r\nUser=anna\r\nPassword=" + secret + "\r\n", QStringLiteral("anna"), QStringLiteral("pä ss")},
        {"[Database]\r\nPassword=" + secret + "\r\n", factory.User, QStringLiteral("pä ss")},
        // A damaged password is left out: the default one stays.
        {"[Database]\r\nUser=anna\r\nPassword=%%%\x01\r\n", QStringLiteral("anna"), factory.Password},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const TConfigValues v = ReadText(c.Text);
        EXPECT_EQ(v.Database.User, c.User);
        EXPECT_EQ(v.Database.Password, c.Password);
    }
}

TEST(ConfigXml, TheMailSectionGivesTheAccountWithItsPasswordUnscrambled)
{
    const QByteArray text = "[Mail]\r\nMethod=2\r\nServer= smtps://mail.example.org:465 \r\nUser=anna\r\nPassword=" +
                            ScrambleStr(QStringLiteral("pä ss"), ScramblerKey).toUtf8() + "\r\nFrom=anna@example.org\r\n";
    TConfigValues v = ReadText(text);
    EXPECT_EQ(v.MailMethod, 2);
    EXPECT_EQ(v.MailServer, QStringLiteral("smtps://mail.example.org:465"));
    EXPECT_EQ(v.MailUser, QStringLiteral("anna"));
    EXPECT_EQ(v.MailPassword, QStringLiteral("pä ss"));
    EXPECT_EQ(v.MailFrom, QStringLiteral("anna@example.org"));
    // A damaged password is left out; the rest of the file is read.
    v = ReadText("[Mail]\r\nServer=smtps://x:465\r\nPassword=%%%\x01\r\n");
    EXPECT_TRUE(v.MailPassword.isEmpty());
    EXPECT_EQ(v.MailServer, QStringLiteral("smtps://x:465"));
    EXPECT_EQ(ReadText("").MailMethod, 1);
    v = ReadText("[Services]\r\nShortener= https://s.example.org \r\nDetect=https://d.example.org\r\n");
    EXPECT_EQ(v.ServiceShortener, QStringLiteral("https://s.example.org"));
    EXPECT_EQ(v.ServiceDetect, QStringLiteral("https://d.example.org"));
    v = ReadText("[Directory]\r\nServer= ldaps://dir.example.org \r\nBindDN=cn=reader,dc=example\r\nPassword=" +
                 ScrambleStr(QStringLiteral("pä ss"), ScramblerKey).toUtf8() + "\r\nBase=ou=people,dc=example\r\n");
    EXPECT_EQ(v.Directory.Url, QStringLiteral("ldaps://dir.example.org"));
    EXPECT_EQ(v.Directory.BindDN, QStringLiteral("cn=reader,dc=example"));
    EXPECT_EQ(v.Directory.Password, QStringLiteral("pä ss"));
    EXPECT_EQ(v.Directory.Base, QStringLiteral("ou=people,dc=example"));
    EXPECT_EQ(v.Directory.UserFilter, QStringLiteral("(uid=%u)"));
    EXPECT_TRUE(v.ServiceTranslate.isEmpty());
}

namespace {

// The first of a fixed series of passwords (letters and digits, 4 to 12 of them, from a
// seeded generator) whose scrambled text has a character that the lines of an INI file
// do not keep at that place.
QString AwkwardPassword(quint32 Seed, const std::function<bool(const QString& Scrambled)>& Awkward)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QRandomGenerator random(Seed);
    for (int i = 0; i < 100000; ++i) {
        QString password;
        const int length = 4 + random.bounded(9);
        for (int k = 0; k < length; ++k)
            password += letters[random.bounded(int(letters.size()))];
        if (Awkward(ScrambleStr(password, ScramblerKey)))
            return password;
    }
    return {};
}

} // namespace

// Passwords given in the settings window go through config.xml whole, also those whose
// scrambled text holds a line break or blanks at its ends (about one in five), and the
// three sections keep them apart; the file holds no password in plain text.
TEST(ConfigXml, AwkwardPasswordsGoThroughTheFileWhole)
{
    const struct {
        const char* What;
        QString Password;
    } cases[] = {
        {"carriage return", AwkwardPassword(1, [](const QString& s) { return s.contains(u'\r'); })},
        {"line feed", AwkwardPassword(2, [](const QString& s) { return s.contains(u'\n'); })},
        {"blank", AwkwardPassword(3, [](const QString& s) { return s.contains(u' '); })},
        {"tab", AwkwardPassword(4, [](const QString& s) { return s.contains(u'\t'); })},
        {"equals sign and brackets", QStringLiteral("a=b[c];d")},
        {"beyond Latin-1", QStringLiteral("пароль ✓ 密码")},
        {"blanks of its own", QStringLiteral("  two words  ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_FALSE(c.Password.isEmpty()) << "no such password found";
        QTemporaryDir dir;
        TConfigValues v;
        v.Database.User = QStringLiteral("anna");
        v.Database.Password = c.Password;
        v.MailPassword = c.Password + QStringLiteral("m");
        v.Directory.Password = c.Password + QStringLiteral("d");
        ASSERT_TRUE(SaveAccountValues(dir.path(), v));
        const QByteArray file = ReadFileBytes(QDir(dir.path()).filePath(QStringLiteral("config.xml")));
        EXPECT_FALSE(file.contains(c.Password.toUtf8()));
        const TConfigValues back = ReadConfigValues(LoadConfigFile(dir.path()), AllOn());
        EXPECT_EQ(back.Database.Password, c.Password);
        EXPECT_EQ(back.MailPassword, c.Password + QStringLiteral("m"));
        EXPECT_EQ(back.Directory.Password, c.Password + QStringLiteral("d"));
        EXPECT_EQ(back.Database.User, QStringLiteral("anna"));
        // The scrambled text itself, as a hand-written file holds it, is still read
        // where the file can keep it.
        QString plain;
        const QString raw = ScrambleStr(c.Password, ScramblerKey);
        if (raw.trimmed() == raw && !raw.contains(u'\r') && !raw.contains(u'\n')) {
            EXPECT_TRUE(ReadConfigPassword(raw, plain));
            EXPECT_EQ(plain, c.Password);
        }
    }
    QString plain;
    EXPECT_FALSE(ReadConfigPassword(QStringLiteral("%%%\x01"), plain));
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_TRUE(ReadConfigPassword(QString(), plain));
}

// The settings window's values replace the keys of their sections and leave the rest
// of the file; the factory database account is not written down.
TEST(ConfigXml, AccountValuesKeepTheOtherKeysOfTheFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("config.xml"));
    ASSERT_TRUE(WriteFileBytes(path, "[Mail]\r\nServer=old\r\nExtra=1\r\n[Database]\r\nUser=old\r\nPassword=x\r\n[Mine]\r\nA=b\r\n"));
    TConfigValues v;
    v.BackupCount = 3;
    v.MailServer = QStringLiteral("smtps://mail.example.org:465");
    ASSERT_TRUE(SaveAccountValues(dir.path(), v));
    const TIniText ini = LoadConfigFile(dir.path());
    EXPECT_EQ(ini.Value(QStringLiteral("Mail"), QStringLiteral("Server")), QStringLiteral("smtps://mail.example.org:465"));
    EXPECT_EQ(ini.Value(QStringLiteral("Mail"), QStringLiteral("Extra")), QStringLiteral("1"));
    EXPECT_EQ(ini.Value(QStringLiteral("Mine"), QStringLiteral("A")), QStringLiteral("b"));
    EXPECT_EQ(ini.Value(QStringLiteral("Backups"), QStringLiteral("Count")), QStringLiteral("3"));
    EXPECT_FALSE(ini.HasKey(QStringLiteral("Database"), QStringLiteral("User")));
    EXPECT_FALSE(ini.HasKey(QStringLiteral("Database"), QStringLiteral("Password")));
    const TConfigValues back = ReadConfigValues(ini, AllOn());
    EXPECT_EQ(back.Database.User, TSQLAccount().User);
    EXPECT_EQ(back.Database.Password, TSQLAccount().Password);
    EXPECT_EQ(back.BackupCount, 3);
}
