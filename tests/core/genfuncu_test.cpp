#include "core/GenFuncU.h"
#include "core/DriveInfo.h"
#include "FileSizeLimit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Reference CRC-32 (reflected 0xEDB88320), bit by bit, independent of zlib.
quint32 RefCrc(const QByteArray& b)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : b) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Sets environment variables for one test and restores them afterwards.
class TEnvGuard {
public:
    void Set(const char* name, const QByteArray& value)
    {
        fSaved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~TEnvGuard()
    {
        for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it)
            it->WasSet ? qputenv(it->Name, it->Value) : qunsetenv(it->Name);
    }

private:
    struct TSaved {
        const char* Name;
        QByteArray Value;
        bool WasSet;
    };
    QList<TSaved> fSaved;
};

struct TFakeControl {
    QRect Bounds;
    bool Enabled;
    QRect geometry() const { return Bounds; }
    bool isEnabled() const { return Enabled; }
};

}  // namespace

TEST(GenFuncCrc, TextAndFileChecksums)
{
    EXPECT_EQ(StrCRC32(QString()), 0u);
    EXPECT_EQ(StrCRC32(QStringLiteral("abc")), RefCrc(QByteArray("a\0b\0c\0", 6)));
    const QString mixed = QString::fromUtf8("Grüße ✓ 😀");
    QByteArray le;
    for (QChar c : mixed)
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    EXPECT_EQ(StrCRC32(mixed), RefCrc(le));

    QTemporaryDir dir;
    const QString check = dir.filePath(QStringLiteral("check.txt"));
    ASSERT_TRUE(WriteFile(check, "123456789"));
    EXPECT_EQ(FileCRC32(check), 0xCBF43926u);
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(WriteFile(empty, QByteArray()));
    EXPECT_EQ(FileCRC32(empty), 0u);
    EXPECT_EQ(FileCRC32(dir.filePath(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(FileCRC32(dir.path()), 0u);  // a folder cannot be read as a file
    QByteArray big(1024 * 1024 + 17, '\0');  // more than one read block
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) ^ (i >> 7));
    const QString bigFile = dir.filePath(QStringLiteral("big.bin"));
    ASSERT_TRUE(WriteFile(bigFile, big));
    EXPECT_EQ(FileCRC32(bigFile), RefCrc(big));
}

TEST(GenFuncVersions, ParseAndFormat)
{
    const struct {
        const char* Text;
        int Number;
    } cases[] = {
        {"2.6.0", 2006000}, {"2.6.1", 2006001}, {"9.1", 9001},    {"10.0", 10000}, {"2.6", 2006},
        {"2.1000", 2001000}, {"7", 7},          {"x", 0},         {"", 0},         {"2.6.0 beta", 0},
        {"-1.2", 0},        {"1.2.3.4.5", 0},  // beyond an integer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseVersionNumber(3, QString::fromUtf8(c.Text)), c.Number) << c.Text;
        EXPECT_EQ(ParseVersionNumber(QString::fromUtf8(c.Text), 3), c.Number) << c.Text;
    }
    const struct {
        int Number;
        const char* Text;
    } formats[] = {{2006000, "2.6.0"}, {9001, "9.1"}, {10000, "10.0"}, {1000, "1.0"},
                   {999, "999"},       {0, ""},       {-5, ""},        {2006001, "2.6.1"}};
    for (const auto& f : formats)
        EXPECT_EQ(FormatVersionNumber(f.Number), QString::fromUtf8(f.Text)) << f.Number;
    EXPECT_EQ(ParseVersionNumber(3, FormatVersionNumber(12034005)), 12034005);
}

TEST(GenFuncVersions, ProgramVersionAndNames)
{
    const QString own = QCoreApplication::applicationFilePath();
    const QString oldVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.300.1"));
    EXPECT_EQ(GetFileVersionText(own), QStringLiteral("2.300.1"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1"));
    EXPECT_EQ(GetFileVersionText(own), QStringLiteral("3.1.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("garbage"));
    EXPECT_EQ(GetFileVersionText(own), QStringLiteral("0.0.0"));
    QCoreApplication::setApplicationVersion(oldVersion);
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/sh")), QStringLiteral("0.0.0"));
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/no/such/file")), QStringLiteral("0.0.0"));
    EXPECT_EQ(GetFileDescription(QStringLiteral("/bin/sh")), QString());
    EXPECT_EQ(GetProgramDisplayName(QStringLiteral("/usr/bin/GEdit.bin")), QStringLiteral("Gedit"));
    EXPECT_EQ(GetProgramDisplayName(QStringLiteral("C:\\Program Files\\Office\\WINWORD.EXE")), QStringLiteral("Winword"));
    EXPECT_EQ(GetProgramDisplayName(QStringLiteral("firefox-esr")), QStringLiteral("Firefox-esr"));
    EXPECT_FALSE(WordVersionAtLeast(8));
    EXPECT_FALSE(IsOutlookInstalled());
    EXPECT_NE(GetDownloadPageUrl(7), GetDownloadPageUrl(9));
    EXPECT_EQ(GetDownloadPageUrl(9), GetDownloadPageUrl(12));
}

TEST(GenFuncIdentity, UserComputerAndGroups)
{
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
    const QString host = GetComputerNameStr();
    EXPECT_FALSE(host.isEmpty());
    EXPECT_LE(host.size(), 15);
    EXPECT_FALSE(host.contains(u'.'));
    EXPECT_EQ(GetTSClientName(), QString());
    EXPECT_EQ(GetClientComputerName(), host);
    EXPECT_EQ(GetDomainControllerName(), QString());
    const group* primary = getgrgid(getegid());
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(GetUserGroups().split(u',').contains(QString::fromLocal8Bit(primary->gr_name)));
    EXPECT_THROW(GetLDAPUserProperty(QStringLiteral("mail"), QString()), EVekError);

    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("smb.conf"));
    ASSERT_TRUE(WriteFile(conf, "# comment\n[homes]\n workgroup = WRONG\n[Global]\n  ; workgroup = COMMENTED\n"
                                "  server string = x\n  Workgroup = OFFICE \n[printers]\nworkgroup = ALSOWRONG\n"));
    EXPECT_EQ(ReadSambaWorkgroup(conf), QStringLiteral("OFFICE"));
    EXPECT_EQ(ReadSambaWorkgroup(dir.filePath(QStringLiteral("missing.conf"))), QString());
}

TEST(GenFuncFiles, TimesAndSizes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(WriteFile(file, "hello"));
    EXPECT_EQ(NowUTC().timeSpec(), Qt::UTC);
    const QDateTime written = GetFileTimeUTC(file, 1);
    ASSERT_TRUE(written.isValid());
    EXPECT_EQ(written.timeSpec(), Qt::UTC);
    EXPECT_LE(written, NowUTC().addSecs(2));
    EXPECT_EQ(GetFileTimeLocal(file, 1).toUTC(), written);
    const QDateTime created = GetFileTimeUTC(file, 0);  // only where the file system keeps it
    if (created.isValid()) {
        EXPECT_LE(created, NowUTC().addSecs(2));
    }
    // Missing files and unknown kinds are reported as invalid, not as "now".
    EXPECT_FALSE(GetFileTimeUTC(dir.filePath(QStringLiteral("missing")), 1).isValid());
    EXPECT_FALSE(GetFileTimeLocal(dir.filePath(QStringLiteral("missing")), 0).isValid());
    EXPECT_FALSE(GetFileTimeUTC(file, 7).isValid());
    EXPECT_FALSE(GetFileTimeUTC(QString(), 1).isValid());

    EXPECT_EQ(GetFileSizeByName(file), 5);
    EXPECT_EQ(GetFileSizeByName(dir.filePath(QStringLiteral("missing"))), 0);
    QFile huge(dir.filePath(QStringLiteral("huge.bin")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    const qint64 fiveGiB = 5LL * 1024 * 1024 * 1024;
    if (huge.resize(fiveGiB)) {  // sparse: takes no room
        huge.close();
        EXPECT_EQ(GetFileSizeByName(huge.fileName()), fiveGiB);
    }
}

namespace {

// A stream that hands out its bytes a few at a time, as a pipe does.
class TTrickle : public QIODevice {
public:
    explicit TTrickle(QByteArray Data) : fData(std::move(Data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* To, qint64 Max) override
    {
        const qint64 n = std::min<qint64>({Max, 3, fData.size() - fAt});
        memcpy(To, fData.constData() + fAt, size_t(n));
        fAt += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray fData;
    qint64 fAt = 0;
};

} // namespace

TEST(GenFuncFiles, ReadAtMostGivesTheFileUpToOneByteBeyondTheCap)
{
    QTemporaryDir dir;
    const qint64 cap = 64;
    struct Case { qint64 Size; qint64 KnownSize; qint64 Expected; };
    const Case cases[] = {
        {0, -1, 0}, {0, 0, 0}, {5, -1, 5}, {5, 5, 5}, {64, -1, 64}, {64, 64, 64},
        {65, -1, 65}, {65, 65, 65}, {500, -1, 65}, {500, 500, 65},
        // The file grew after the caller asked for its size: all of it still counts.
        {40, 3, 40}, {500, 10, 65},
        // It shrank: what is there.
        {5, 60, 5},
    };
    for (const Case& c : cases) {
        QByteArray data(c.Size, Qt::Uninitialized);
        for (qint64 i = 0; i < c.Size; ++i)
            data[i] = char('a' + i % 26);
        const QString file = dir.filePath(QStringLiteral("f%1.bin").arg(c.Size));
        ASSERT_TRUE(WriteFile(file, data));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        EXPECT_EQ(ReadAtMost(f, cap, c.KnownSize), data.left(c.Expected)) << c.Size << " " << c.KnownSize;
    }
    // From the current position on.
    QFile f(dir.filePath(QStringLiteral("f40.bin")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(30));
    EXPECT_EQ(ReadAtMost(f, cap).size(), 10);
    // A buffer in memory and a stream that gives a few bytes a read.
    const QByteArray text(200, 'x');
    QBuffer buffer;
    buffer.setData(text.left(50));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadAtMost(buffer, cap), text.left(50));
    TTrickle small(text.left(50));
    EXPECT_EQ(ReadAtMost(small, cap), text.left(50));
    TTrickle large(text);
    EXPECT_EQ(ReadAtMost(large, cap), text.left(65));
    // A file of the system's own that shows no size but has bytes.
    QFile proc(QStringLiteral("/proc/self/mountinfo"));
    QFile again(proc.fileName());
    if (proc.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly)) {
        ASSERT_EQ(proc.size(), 0);
        const QByteArray whole = again.readAll();
        ASSERT_FALSE(whole.isEmpty());
        EXPECT_EQ(ReadAtMost(proc, 1 << 24), whole);
        QFile capped(proc.fileName());
        ASSERT_TRUE(capped.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadAtMost(capped, cap), whole.left(cap + 1));
    }
}

TEST(GenFuncFiles, EnvironmentExpansion)
{
    TEnvGuard env;
    env.Set("QUILLET_TEST_VAR", "value");
    env.Set("QUILLET_TEST_LONG", QByteArray(600, 'L'));
    qunsetenv("QUILLET_TEST_UNSET");
    EXPECT_EQ(GetEnvVarValue(QStringLiteral("QUILLET_TEST_VAR")), QStringLiteral("value"));
    EXPECT_EQ(GetEnvVarValue(QStringLiteral("QUILLET_TEST_UNSET")), QString());
    EXPECT_EQ(GetEnvVarValue(QStringLiteral("QUILLET_TEST_LONG")).size(), 600);
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"%QUILLET_TEST_VAR%/sub", "value/sub"},
        {"a%QUILLET_TEST_UNSET%b", "a%QUILLET_TEST_UNSET%b"},
        {"100% sure", "100% sure"},
        {"%QUILLET_TEST_VAR%%QUILLET_TEST_VAR%", "valuevalue"},
        {"50% of %QUILLET_TEST_VAR%", "50% of value"},  // " of " is no variable
        {"%%", "%%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvStr(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%QUILLET_TEST_LONG%")).size(), 600);
}

TEST(GenFuncFiles, PathHelpers)
{
    const struct {
        const char* In;
        const char* Out;
    } strip[] = {
        {"C:\\a\\b\\c\\", "C:\\a"}, {"/home/u/x/y/", "/home/u"}, {"/home/u/x/y", "/home/u"},
        {"/a/b", "/a"},              {"C:\\x\\", "C:"},           {"ab", "ab"},
    };
    for (const auto& s : strip)
        EXPECT_EQ(StripLastTwoDirs(QString::fromUtf8(s.In)), QString::fromUtf8(s.Out)) << s.In;

    QTemporaryDir dir;
    EXPECT_EQ(GetLongPath(dir.path()), dir.path());
    EXPECT_EQ(GetLongPath(dir.filePath(QStringLiteral("missing"))), QString());

    EXPECT_TRUE(IsFolderEmpty(dir.filePath(QStringLiteral("missing")), QStringLiteral("phr")));
    const QString folder = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/deeper/still")));
    EXPECT_TRUE(IsFolderEmpty(folder, QStringLiteral("phr")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/.hidden.PHR"), "x"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/deeper/still/a.txt"), "x"));
    EXPECT_FALSE(IsFolderEmpty(folder, QStringLiteral("phr")));
    EXPECT_TRUE(IsFolderEmpty(folder, QStringLiteral("txt")));
    EXPECT_FALSE(IsFolderEmpty(folder, QStringLiteral("*")));

    EXPECT_FALSE(DeleteFolderTree(QString()));
    EXPECT_FALSE(DeleteFolderTree(QStringLiteral("/")));
    EXPECT_FALSE(DeleteFolderTree(QDir::homePath()));
    EXPECT_TRUE(DeleteFolderTree(folder + u'/'));
    EXPECT_FALSE(QFileInfo::exists(folder));

    EXPECT_TRUE(IsOnExeDrive(QCoreApplication::applicationFilePath()));
    EXPECT_FALSE(IsOnExeDrive(QStringLiteral("relative/path")));
    EXPECT_TRUE(IsNetworkPath(QStringLiteral("//server/share/x")));
    EXPECT_TRUE(IsNetworkPath(QStringLiteral("relative")));
    // Whether the file system answers at once or the mount table does, the answer is the
    // table's: for the program's own file, a temporary folder, a RAM disk and the root.
    const auto drives = GetLogicalDrives();
    QTemporaryDir temp;
    for (const QString& path : {QCoreApplication::applicationFilePath(), temp.path(), QStringLiteral("/dev/shm"),
                                QStringLiteral("/"), temp.path() + QStringLiteral("/not/yet")})
        EXPECT_EQ(IsNetworkPath(path), IsNetworkPath(path, *drives)) << qPrintable(path);
}

TEST(GenFuncFiles, ZipTestAndSavedText)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.phr"));
    ASSERT_TRUE(WriteFile(zip, QByteArray("PK\x03\x04rest", 8)));
    EXPECT_TRUE(IsZipFile(zip));
    const QString text = dir.filePath(QStringLiteral("b.xml"));
    ASSERT_TRUE(WriteFile(text, "<?xml?>"));
    EXPECT_FALSE(IsZipFile(text));
    const QString empty = dir.filePath(QStringLiteral("c"));
    ASSERT_TRUE(WriteFile(empty, QByteArray()));
    EXPECT_FALSE(IsZipFile(empty));
    EXPECT_THROW(IsZipFile(dir.filePath(QStringLiteral("missing"))), EInOutError);

    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    SaveTextToFile(QString::fromUtf8("one line ü"), saved);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QString::fromUtf8("one line ü\n").toUtf8());
    EXPECT_THROW(SaveTextToFile(QStringLiteral("x"), dir.filePath(QStringLiteral("no/such/folder/f.txt"))), EInOutError);
    // A disk that fills up while the text is written: an error, the old text stays.
    EXPECT_TRUE(test_support::UnderFileSizeLimit(8, [&] {
        EXPECT_THROW(SaveTextToFile(QStringLiteral("a text longer than the disk can take"), saved), EInOutError);
        return true;
    }));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QString::fromUtf8("one line ü\n").toUtf8());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.phr", "b.xml", "c", "saved.txt"}));
}

TEST(GenFuncText, SmallHelpers)
{
    EXPECT_EQ(MakeSafeFileName(QStringLiteral("a:b|c?")), QStringLiteral("a-b-c"));
    EXPECT_EQ(MakeSafeFileName(QStringLiteral("x/y\\z*\"q\"")), QStringLiteral("x_y_zq"));
    const struct {
        const char* Text;
        bool Three;
    } exts[] = {{"a.phr", true}, {"ab.ph", false}, {".phr", false}, {"abc.phrx", false},
                {"a.b.txt", true}, {"abcde", false}, {"x.y.z", false}};
    for (const auto& e : exts)
        EXPECT_EQ(HasThreeCharExt(QString::fromUtf8(e.Text)), e.Three) << e.Text;

    const struct {
        const char* Text;
        QStringList Words;
    } splits[] = {{"a,b,,c", {"c", "b", "a"}}, {",,,", {}}, {"abc", {"abc"}},
                  {",a,", {"a"}},              {"", {}},    {" a , b", {" b", " a "}}};
    for (const auto& s : splits) {
        TWordsAr words{"stale"};
        EXPECT_EQ(SplitWordsReversed(QString::fromUtf8(s.Text), words, u","), s.Words.size()) << s.Text;
        EXPECT_EQ(words, s.Words) << s.Text;
    }

    EXPECT_EQ(ListAndWord(), QStringLiteral(" and "));
    SetListAndWord(QStringLiteral(" und "));
    EXPECT_EQ(ListAndWord(), QStringLiteral(" und "));
    SetListAndWord(QStringLiteral(" and "));

    const TFakeControl enabled{QRect(10, 10, 20, 20), true}, disabled{QRect(10, 10, 20, 20), false};
    EXPECT_TRUE(IsPointInControl(&enabled, QPoint(15, 15), false));
    EXPECT_FALSE(IsPointInControl(&enabled, QPoint(15, 15), true));
    EXPECT_TRUE(IsPointInControl(&disabled, QPoint(15, 15), true));
    EXPECT_FALSE(IsPointInControl(&disabled, QPoint(5, 15), false));
    EXPECT_FALSE(IsPointInControl<TFakeControl>(nullptr, QPoint(15, 15), false));
}

TEST(GenFuncOtherTools, AutoHotkeyScriptInDocuments)
{
    QTemporaryDir home;
    TEnvGuard env;
    env.Set("HOME", home.path().toLocal8Bit());
    env.Set("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    EXPECT_EQ(FindAutoHotkeyScript(), QString());
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Documents"))));
    const QString script = home.filePath(QStringLiteral("Documents/AutoHotkey.ahk"));
    ASSERT_TRUE(WriteFile(script, "::btw::by the way"));
    EXPECT_EQ(FindAutoHotkeyScript(), script);
    EXPECT_EQ(GetDirectAccessDataPath(), QString());
    EXPECT_EQ(GetGhostTyperMRU(true), QString());
    EXPECT_EQ(GetGhostTyperMRU(false), QString());
}
