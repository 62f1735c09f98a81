// Phrase files behind a URL and on FTP, against loopback servers: downloads over HTTP,
// HTTPS and FTP (passive and active), read-only files, every kind of failed download
// keeping the cache copy, and the file check that merges a newer FTP version.

#include "core/InetU.h"
#include "core/VekDialogs.h"
#include "model/NetTransfer.h"
#include "model/PhraseArchive.h"
#include "model/MainFileServices.h"
#include "model/RemoteWorkers.h"
#include "phrfile_util.h"
#include "remote_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace phrfile_test;
using namespace remote_test;

namespace {

struct RemoteLibrary {
    explicit RemoteLibrary(const TempHome& home)
    {
        Main.SetDocumentsPath(home.Docs());
        Main.OnLog = [this](const QString& Text, int) { Log << Text; };
        Main.LoadFromXML(QString());
    }
    // The library's log, for the failure messages.
    std::string LogText() const { return Log.join('\n').toStdString(); }
    QStringList Log;
    // Opens the location and lets the download run to its end (the program goes on
    // meanwhile: the file reads what arrived once it is there).
    TCustomVekFile* Open(const QString& Location, TVekFileType Type)
    {
        auto* f = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        EXPECT_EQ(f->SetLocation(Location, Type, true), slSet);
        EXPECT_TRUE(SpinUntil([f] { return !f->TransferRunning(); }, 30000));
        return f;
    }
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

QString CachePathFor(const QString& Prefix, const QString& Location)
{
    return Folders().DataFolder + Prefix + "Cache_" + GetMD5Hex(Location).left(6) + "_" + Location.section('/', -1);
}

// Short stall and connect limits: a silent server ends the transfer within a second.
struct QuickTimeouts {
    TNetSettings Old = NetSettings();
    QuickTimeouts()
    {
        NetSettings().HttpStallMs = 1000;
        NetSettings().FtpTimeoutMs = 1000;
        NetSettings().CAFile = Certificate().Cert;
    }
    ~QuickTimeouts() { NetSettings() = Old; }
};

// Opens Location with its cache copy holding Cached: the failed download must leave the
// tree showing the cache copy and the cache copy as it was.
void ExpectCacheCopyKept(const TempHome& home, const QString& Location, TVekFileType Type, const QString& Prefix,
                         const QByteArray& Cached)
{
    QDir().mkpath(Folders().DataFolder);
    const QString cache = CachePathFor(Prefix, Location);
    ASSERT_TRUE(WriteAll(cache, Cached));
    RemoteLibrary lib(home);
    TCustomVekFile* f = lib.Open(Location, Type);
    EXPECT_EQ(Names(f), QStringList({"Cached"})) << lib.LogText();
    EXPECT_TRUE(f->CacheLoaded());
    EXPECT_FALSE(f->Loading());
    EXPECT_EQ(ReadAll(cache), Cached);
    QFile::remove(cache);
}

bool Posted(const TempHome& home, unsigned Msg)
{
    QCoreApplication::processEvents();
    for (const auto& m : home.Window.Messages)
        if (m.Msg == Msg)
            return true;
    return false;
}

} // namespace

TEST(RemoteFiles, UrlDownloadsLoadReadOnlyAndWriteTheCacheCopy)
{
    ASSERT_TRUE(Certificate().Ok);
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("web"));
    ASSERT_TRUE(WriteAll(home.Path("web/team.phr"), MakePhraseFile(home, {"Alpha", "Beta"})));
    LoopbackServer http({"http", home.Path("web")});
    LoopbackServer https({"http", home.Path("web"), Certificate().Cert, Certificate().Key});
    ASSERT_GT(http.Port, 0);
    ASSERT_GT(https.Port, 0);
    const struct {
        const char* name;
        QString url;
    } cases[] = {
        {"http", QStringLiteral("http://127.0.0.1:%1/files/team.phr").arg(http.Port)},
        {"https", QStringLiteral("https://127.0.0.1:%1/files/team.phr").arg(https.Port)},
        {"two redirects", QStringLiteral("http://127.0.0.1:%1/redirect/2/team.phr").arg(http.Port)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home.Window.Messages.clear();
        RemoteLibrary lib(home);
        TCustomVekFile* f = lib.Open(c.url, VekFileTypes::URL);
        EXPECT_EQ(Names(f), QStringList({"Alpha", "Beta"}));
        EXPECT_FALSE(f->Loading());
        EXPECT_EQ(f->BlockReason(), 0);
        EXPECT_TRUE(f->IsReadOnly());
        EXPECT_FALSE(f->CacheLoaded());
        EXPECT_TRUE(Posted(home, WM_FILEREADONLY));
        EXPECT_TRUE(QFileInfo(CachePathFor("HTTP_", c.url)).size() > 0);
    }
}

// A downloaded archive becomes the cache copy byte for byte (writing the tree anew would
// cost a whole save); a plain document is written as an archive of its tree. Either
// cache copy reads back as the same tree.
TEST(RemoteFiles, TheCacheCopyOfADownloadIsTheArchiveAsDownloaded)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("web"));
    const QByteArray archive = MakePhraseFile(home, {"Alpha", "Beta"});
    auto zip = TPhraseArchive::OpenBytes(archive, PhraseFilePassword());
    ASSERT_TRUE(zip);
    const QByteArray plain = zip->ReadEntry(QStringLiteral("phrases.phr"));
    ASSERT_FALSE(TPhraseArchive::LooksLikeArchive(plain));
    ASSERT_TRUE(WriteAll(home.Path("web/team.phr"), archive));
    ASSERT_TRUE(WriteAll(home.Path("web/plain.phr"), plain));
    LoopbackServer http({"http", home.Path("web")});
    ASSERT_GT(http.Port, 0);
    for (const QString& name : {QStringLiteral("team.phr"), QStringLiteral("plain.phr")}) {
        SCOPED_TRACE(name.toStdString());
        const QString url = QStringLiteral("http://127.0.0.1:%1/files/%2").arg(http.Port).arg(name);
        const QString cache = CachePathFor("HTTP_", url);
        {
            RemoteLibrary lib(home);
            TCustomVekFile* f = lib.Open(url, VekFileTypes::URL);
            EXPECT_EQ(Names(f), QStringList({"Alpha", "Beta"})) << lib.LogText();
            const QByteArray cached = ReadAll(cache);
            if (name == u"team.phr")
                EXPECT_EQ(cached, archive);
            else
                EXPECT_TRUE(TPhraseArchive::LooksLikeArchive(cached));
        }
        RemoteLibrary lib(home);
        auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        f->fURLLocation = url;
        f->SetFileType(VekFileTypes::URL);
        f->fCacheLoaded = true;
        f->LoadFromCache();
        EXPECT_EQ(Names(f), QStringList({"Alpha", "Beta"})) << lib.LogText();
    }
}

TEST(RemoteFiles, FailedUrlDownloadsKeepTheCacheCopyAndTheTree)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("web"));
    ASSERT_TRUE(WriteAll(home.Path("web/team.phr"), MakePhraseFile(home, {"Server"})));
    const QByteArray cached = MakePhraseFile(home, {"Cached"});
    LoopbackServer http({"http", home.Path("web")});
    ASSERT_GT(http.Port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(http.Port);
    const struct {
        const char* name;
        QString url;
    } cases[] = {
        {"404", base + "files/missing.phr"},
        {"web page", base + "html/team.phr"},
        {"three redirects", base + "redirect/3/team.phr"},
        {"stalled reply", base + "stall/team.phr"},
        {"garbage", base + "garbage/team.phr"},
        {"refused connection", QStringLiteral("http://127.0.0.1:1/team.phr")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectCacheCopyKept(home, c.url, VekFileTypes::URL, "HTTP_", cached);
    }
}

// A web or FTP server that sends without end, trickles or never answers costs the
// program no more than the download's cap and limits: the download is refused with its
// reason, the user is told (WM_DOWNLOADFAILED with the reason in words), and the cache
// copy is shown. Every step of an FTP download is bounded so, its silence limit (the
// FTP time-out) too.
TEST(RemoteFiles, DownloadsBeyondTheirLimitsAreRefusedAndTold)
{
    TempHome home;
    QuickTimeouts quick;
    NetSettings().DownloadCapBytes = qint64(4) << 20;
    QDir().mkpath(home.Path("web"));
    for (const char* folder : {"endless", "trickle", "stall"}) {
        QDir().mkpath(home.Path("ftp/%1").arg(folder));
        ASSERT_TRUE(WriteAll(home.Path("ftp/%1/team.phr").arg(folder), "PK"));
    }
    LoopbackServer http({"http", home.Path("web")});
    LoopbackServer ftp({"ftp", home.Path("ftp"), home.Path("ftp.log")});
    LoopbackServer mute({"mute"});
    ASSERT_GT(http.Port, 0);
    ASSERT_GT(ftp.Port, 0);
    ASSERT_GT(mute.Port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(http.Port);
    const QString ftpBase = QStringLiteral("PASV anna:secret@127.0.0.1:%1/").arg(ftp.Port);
    const QByteArray cached = MakePhraseFile(home, {"Cached"});
    const struct {
        const char* name;
        QString location;
        TVekFileType type;
        int stallMs;
        qint64 stallBytes;
        int timeLimitMs;
        int ftpTimeoutMs;
        QString reason;  // empty: any reason, as long as it is told
    } cases[] = {
        {"endless", base + "endless/team.phr", VekFileTypes::URL, 1000, 1024, 60000, 1000,
         SafeFormat(NetLimitText(TNetLimit::TooLarge), {"4"})},
        {"trickle", base + "trickle/team.phr", VekFileTypes::URL, 1000, 1024, 60000, 1000,
         SafeFormat(NetLimitText(TNetLimit::Stalled), {"1"})},
        {"never answers", base + "silent/team.phr", VekFileTypes::URL, 1000, 1024, 60000, 1000,
         SafeFormat(NetLimitText(TNetLimit::Stalled), {"1"})},
        {"trickle past the time limit", base + "trickle/team.phr", VekFileTypes::URL, 5000, 1, 2000, 1000,
         SafeFormat(NetLimitText(TNetLimit::TimeLimit), {"2"})},
        {"FTP endless", ftpBase + "endless/team.phr", VekFileTypes::FTP, 1000, 1024, 60000, 1000,
         SafeFormat(NetLimitText(TNetLimit::TooLarge), {"4"})},
        {"FTP trickle", ftpBase + "trickle/team.phr", VekFileTypes::FTP, 1000, 1024, 60000, 3000,
         SafeFormat(NetLimitText(TNetLimit::Stalled), {"1"})},
        {"FTP trickle past the time limit", ftpBase + "trickle/team.phr", VekFileTypes::FTP, 5000, 1, 2000, 3000,
         SafeFormat(NetLimitText(TNetLimit::TimeLimit), {"2"})},
        {"FTP file that never comes", ftpBase + "stall/team.phr", VekFileTypes::FTP, 60000, 1024, 60000, 1000,
         SafeFormat(NetLimitText(TNetLimit::Stalled), {"1"})},
        {"FTP server that never answers", QStringLiteral("PASV anna:secret@127.0.0.1:%1/team.phr").arg(mute.Port),
         VekFileTypes::FTP, 1000, 1024, 60000, 1000, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetSettings().HttpStallMs = c.stallMs;
        NetSettings().StallBytes = c.stallBytes;
        NetSettings().DownloadTimeMs = c.timeLimitMs;
        NetSettings().FtpTimeoutMs = c.ftpTimeoutMs;
        const bool web = c.type == VekFileTypes::URL;
        home.Window.Messages.clear();
        ExpectCacheCopyKept(home, c.location, c.type, web ? "HTTP_" : "FTP_", cached);
        EXPECT_TRUE(Posted(home, WM_DOWNLOADFAILED));
        RemoteLibrary lib(home);
        TCustomVekFile* f = lib.Open(c.location, c.type);
        if (c.reason.isEmpty()) {
            EXPECT_FALSE(f->LastDownloadError.isEmpty());
        } else {
            EXPECT_EQ(f->LastDownloadError, c.reason) << lib.LogText();
        }
        EXPECT_EQ(f->BlockReason(), 12);
    }
}

// While a download runs the file does not load (the road is not held: typing expands)
// and shows its cache copy; the end of the program stops the download at once: nothing
// is read and nothing is told. The same for a web and an FTP file, whatever the server.
TEST(RemoteFiles, ADownloadRunsBesideTheProgramAndStopsWhenItEnds)
{
    TempHome home;
    QuickTimeouts quick;
    NetSettings().HttpStallMs = 600000;
    NetSettings().FtpTimeoutMs = 600000;
    QDir().mkpath(home.Path("web"));
    for (const char* folder : {"trickle", "stall"}) {
        QDir().mkpath(home.Path("ftp/%1").arg(folder));
        ASSERT_TRUE(WriteAll(home.Path("ftp/%1/team.phr").arg(folder), "PK"));
    }
    LoopbackServer http({"http", home.Path("web")});
    LoopbackServer ftp({"ftp", home.Path("ftp"), home.Path("ftp.log")});
    LoopbackServer mute({"mute"});
    ASSERT_GT(http.Port, 0);
    ASSERT_GT(ftp.Port, 0);
    ASSERT_GT(mute.Port, 0);
    QDir().mkpath(Folders().DataFolder);
    const QByteArray cached = MakePhraseFile(home, {"Cached"});
    const struct {
        const char* name;
        QString location;
        TVekFileType type;
    } cases[] = {
        {"web, silent", QStringLiteral("http://127.0.0.1:%1/silent/team.phr").arg(http.Port), VekFileTypes::URL},
        {"web, trickle", QStringLiteral("http://127.0.0.1:%1/trickle/team.phr").arg(http.Port), VekFileTypes::URL},
        {"FTP, trickle", QStringLiteral("PASV anna:secret@127.0.0.1:%1/trickle/team.phr").arg(ftp.Port),
         VekFileTypes::FTP},
        {"FTP, file that never comes", QStringLiteral("ftp://anna:secret@127.0.0.1:%1/stall/team.phr").arg(ftp.Port),
         VekFileTypes::FTP},
        {"FTP, server that never answers", QStringLiteral("PASV anna:secret@127.0.0.1:%1/team.phr").arg(mute.Port),
         VekFileTypes::FTP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cache = CachePathFor(c.type == VekFileTypes::URL ? "HTTP_" : "FTP_", c.location);
        ASSERT_TRUE(WriteAll(cache, cached));
        home.Window.Messages.clear();
        RemoteLibrary lib(home);
        auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        ASSERT_EQ(f->SetLocation(c.location, c.type, true), slSet);
        SpinUntil([] { return false; }, 300);
        EXPECT_TRUE(f->TransferRunning());
        EXPECT_FALSE(f->Loading());
        EXPECT_EQ(Names(f), QStringList({"Cached"}));
        lib.Main.AbortDownloads();
        EXPECT_TRUE(SpinUntil([f] { return !f->TransferRunning(); }, 5000));
        EXPECT_FALSE(f->Loading());
        EXPECT_EQ(Names(f), QStringList({"Cached"}));
        EXPECT_TRUE(f->LastDownloadError.isEmpty());
        EXPECT_FALSE(Posted(home, WM_DOWNLOADFAILED));
        QFile::remove(cache);
    }
}

// An FTP file shown from its cache copy (which alone holds this user's changes) takes
// the download in by a merge, and so do changes made while the download ran: nothing of
// either side is lost, and the merged tree becomes the cache copy.
TEST(RemoteFiles, AnFtpDownloadIsMergedIntoTheCacheCopyAndTheChangesMadeMeanwhile)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("ftp"));
    ASSERT_TRUE(WriteAll(home.Path("ftp/team.phr"), MakePhraseFile(home, {"Alpha"})));
    LoopbackServer ftp({"ftp", home.Path("ftp"), home.Path("ftp.log")});
    ASSERT_GT(ftp.Port, 0);
    const QString location = QStringLiteral("PASV anna:secret@127.0.0.1:%1/team.phr").arg(ftp.Port);
    QDir().mkpath(Folders().DataFolder);
    const QString cache = CachePathFor("FTP_", location);
    ASSERT_TRUE(WriteAll(cache, MakePhraseFile(home, {"Kept"})));
    RemoteLibrary lib(home);
    auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
    ASSERT_EQ(f->SetLocation(location, VekFileTypes::FTP, true), slSet);
    // The download is handed back on the main thread: this change comes before it.
    ASSERT_TRUE(f->TransferRunning());
    EXPECT_EQ(Names(f), QStringList({"Kept"}));
    AddPhrase(f, "Meanwhile", "meanwhile");
    ASSERT_TRUE(SpinUntil([f] { return !f->TransferRunning(); }, 30000));
    QStringList names = Names(f);
    names.sort();
    EXPECT_EQ(names, QStringList({"Alpha", "Kept", "Meanwhile"})) << lib.LogText();
    EXPECT_FALSE(f->CacheLoaded());
    EXPECT_FALSE(f->Loading());
    RemoteLibrary again(home);
    auto* g = static_cast<TCustomVekFile*>(again.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
    g->fFTPLocation = location;
    g->SetFileType(VekFileTypes::FTP);
    g->fCacheLoaded = true;
    g->LoadFromCache();
    names = Names(g);
    names.sort();
    EXPECT_EQ(names, QStringList({"Alpha", "Kept", "Meanwhile"}));
}

TEST(RemoteFiles, FailedUrlDownloadWithoutCacheCopyBlocksTheEmptyFile)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("web"));
    LoopbackServer http({"http", home.Path("web")});
    ASSERT_GT(http.Port, 0);
    RemoteLibrary lib(home);
    TCustomVekFile* f = lib.Open(QStringLiteral("http://127.0.0.1:%1/files/none.phr").arg(http.Port), VekFileTypes::URL);
    EXPECT_EQ(f->BlockReason(), 12);
    EXPECT_FALSE(f->CacheLoaded());
    EXPECT_EQ(f->FirstChild(), nullptr);
}

TEST(RemoteFiles, FtpLoadsPassiveAndActiveAndReadsThePermissions)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("ftp/lists"));
    ASSERT_TRUE(WriteAll(home.Path("ftp/lists/team.phr"), MakePhraseFile(home, {"Alpha"})));
    ASSERT_TRUE(WriteAll(home.Path("ftp/lists/fixed.phr"), MakePhraseFile(home, {"Fixed"})));
    ::chmod(QFile::encodeName(home.Path("ftp/lists/fixed.phr")).constData(), 0444);
    const QString log = home.Path("ftp.log");
    LoopbackServer ftp({"ftp", home.Path("ftp"), log});
    ASSERT_GT(ftp.Port, 0);
    const struct {
        const char* name;
        QString location;
        bool passive;
        bool readOnly;
        QStringList names;
    } cases[] = {
        {"passive", QStringLiteral("PASV anna:secret@127.0.0.1:%1/lists/team.phr").arg(ftp.Port), true, false,
         {"Alpha"}},
        {"active", QStringLiteral("ftp://anna:secret@127.0.0.1:%1/lists/team.phr").arg(ftp.Port), false, false,
         {"Alpha"}},
        {"read-only", QStringLiteral("PASV anna:secret@127.0.0.1:%1/lists/fixed.phr").arg(ftp.Port), true, true,
         {"Fixed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        RemoteLibrary lib(home);
        TCustomVekFile* f = lib.Open(c.location, VekFileTypes::FTP);
        EXPECT_EQ(Names(f), c.names) << lib.LogText();
        EXPECT_FALSE(f->Loading());
        EXPECT_EQ(f->IsReadOnly(), c.readOnly);
        EXPECT_GT(f->lastFileDate, 0);
        const QString commands = QString::fromLatin1(ReadAll(log));
        EXPECT_EQ(commands.contains("EPSV") || commands.contains("PASV"), c.passive) << commands.toStdString();
        EXPECT_EQ(commands.contains("EPRT") || commands.contains("PORT"), !c.passive) << commands.toStdString();
        EXPECT_TRUE(commands.contains("RETR"));
    }
}

TEST(RemoteFiles, FailedFtpDownloadsKeepTheCacheCopy)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("ftp"));
    ASSERT_TRUE(WriteAll(home.Path("ftp/garbage.phr"), QByteArray("PK\x03\x04 no archive at all")));
    LoopbackServer ftp({"ftp", home.Path("ftp"), home.Path("ftp.log")});
    ASSERT_GT(ftp.Port, 0);
    const QByteArray cached = MakePhraseFile(home, {"Cached"});
    const struct {
        const char* name;
        QString location;
    } cases[] = {
        {"550 missing file", QStringLiteral("PASV anna:secret@127.0.0.1:%1/missing.phr").arg(ftp.Port)},
        {"wrong password", QStringLiteral("PASV anna:wrong@127.0.0.1:%1/garbage.phr").arg(ftp.Port)},
        {"garbage", QStringLiteral("PASV anna:secret@127.0.0.1:%1/garbage.phr").arg(ftp.Port)},
        {"no server", QStringLiteral("PASV anna:secret@127.0.0.1:1/team.phr")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectCacheCopyKept(home, c.location, VekFileTypes::FTP, "FTP_", cached);
    }
}

TEST(RemoteFiles, ChangesOfAnFtpFileGoToItsCacheCopyAndSurviveARestart)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("ftp"));
    const QByteArray stored = MakePhraseFile(home, {"Alpha"});
    ASSERT_TRUE(WriteAll(home.Path("ftp/team.phr"), stored));
    LoopbackServer ftp({"ftp", home.Path("ftp"), home.Path("ftp.log")});
    ASSERT_GT(ftp.Port, 0);
    const QString location = QStringLiteral("PASV anna:secret@127.0.0.1:%1/team.phr").arg(ftp.Port);
    {
        RemoteLibrary lib(home);
        TCustomVekFile* f = lib.Open(location, VekFileTypes::FTP);
        AddPhrase(f, "Mine", "mine");
        EXPECT_TRUE(f->AcceptChanges(false, true));
        // Saving never uploads.
        EXPECT_EQ(ReadAll(home.Path("ftp/team.phr")), stored);
    }
    RemoteLibrary lib(home);
    auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
    f->fFTPLocation = location;
    f->SetFileType(VekFileTypes::FTP);
    f->fCacheLoaded = true;
    f->LoadFromCache();
    EXPECT_EQ(Names(f), QStringList({"Alpha", "Mine"}));
}

TEST(RemoteFiles, FileCheckMergesANewerFtpVersion)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("ftp"));
    const QString stored = home.Path("ftp/team.phr");
    ASSERT_TRUE(WriteAll(stored, MakePhraseFile(home, {"Alpha"})));
    LoopbackServer ftp({"ftp", home.Path("ftp"), home.Path("ftp.log")});
    ASSERT_GT(ftp.Port, 0);
    RemoteLibrary lib(home);
    TCustomVekFile* f =
        lib.Open(QStringLiteral("PASV anna:secret@127.0.0.1:%1/team.phr").arg(ftp.Port), VekFileTypes::FTP);
    ASSERT_EQ(Names(f), QStringList({"Alpha"}));

    // Unchanged on the server: the check leaves the tree alone.
    f->StartFileCheck();
    ASSERT_TRUE(SpinUntil([&] { return f->FileCheckCompleted; }));
    EXPECT_EQ(Names(f), QStringList({"Alpha"}));

    // Another user adds a phrase (the file gets a later date); this user adds one too.
    ASSERT_TRUE(WriteAll(stored, MakePhraseFile(home, {"Alpha", "Theirs"}, stored)));
    const struct utimbuf later{time(nullptr) + 60, time(nullptr) + 60};
    ::utime(QFile::encodeName(stored).constData(), &later);
    AddPhrase(f, "Mine", "mine");
    f->StartFileCheck();
    ASSERT_TRUE(SpinUntil([&] { return f->FileCheckCompleted && !f->TransferRunning(); }));
    QStringList names = Names(f);
    names.sort();
    EXPECT_EQ(names, QStringList({"Alpha", "Mine", "Theirs"}));
    EXPECT_NEAR(f->lastFileDate, double(later.modtime) / 86400.0 + 25569.0, 1.0 / 86400.0);
}

// The open files come back after a restart from their list: a web file whose server is
// gone from its cache copy; an FTP file starts from its cache copy, which alone holds
// this user's change, and the check then merges the newer version on the server in.
TEST(RemoteFiles, RemoteFilesComeBackAfterARestartWithTheirCacheCopies)
{
    TempHome home;
    QuickTimeouts quick;
    QDir().mkpath(home.Path("web"));
    QDir().mkpath(home.Path("ftp"));
    ASSERT_TRUE(WriteAll(home.Path("web/team.phr"), MakePhraseFile(home, {"Web"})));
    const QString stored = home.Path("ftp/team.phr");
    ASSERT_TRUE(WriteAll(stored, MakePhraseFile(home, {"Alpha"})));
    auto http = std::make_unique<LoopbackServer>(QStringList{"http", home.Path("web")});
    LoopbackServer ftp({"ftp", home.Path("ftp"), home.Path("ftp.log")});
    ASSERT_GT(http->Port, 0);
    ASSERT_GT(ftp.Port, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/files/team.phr").arg(http->Port);
    const QString location = QStringLiteral("PASV anna:secret@127.0.0.1:%1/team.phr").arg(ftp.Port);
    const QString list = Folders().DataFolder + OpenFilesListName;
    {
        RemoteLibrary lib(home);
        ASSERT_EQ(Names(lib.Open(url, VekFileTypes::URL)), QStringList({"Web"})) << lib.LogText();
        TCustomVekFile* f = lib.Open(location, VekFileTypes::FTP);
        ASSERT_EQ(Names(f), QStringList({"Alpha"})) << lib.LogText();
        AddPhrase(f, "Mine", "mine");
        ASSERT_TRUE(lib.Main.AcceptChanges(false, true));
        QString error;
        ASSERT_TRUE(SaveOpenFilesList(list, OpenFilesListText(lib.Main), &error)) << error.toStdString();
    }
    http.reset();
    ASSERT_TRUE(WriteAll(stored, MakePhraseFile(home, {"Alpha", "Theirs"}, stored)));
    const struct utimbuf later{time(nullptr) + 60, time(nullptr) + 60};
    ::utime(QFile::encodeName(stored).constData(), &later);

    TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
    QStringList log;
    main.OnLog = [&](const QString& Text, int) { log << Text; };
    main.SetDocumentsPath(home.Docs());
    QString error;
    ASSERT_TRUE(LoadOpenFilesList(main, list, &error)) << error.toStdString();
    ASSERT_EQ(main.FilesCount(), 3);
    TCustomVekFile* web = main.FileList[1];
    TCustomVekFile* f = main.FileList[2];
    EXPECT_EQ(web->FileType(), VekFileTypes::URL);
    EXPECT_EQ(Names(web), QStringList({"Web"})) << log.join('\n').toStdString();
    EXPECT_TRUE(web->CacheLoaded());
    EXPECT_TRUE(main.Find("web"));
    ASSERT_EQ(f->FileType(), VekFileTypes::FTP);
    EXPECT_TRUE(Names(f).contains("Mine")) << log.join('\n').toStdString();
    ASSERT_TRUE(SpinUntil([&] { return f->FileCheckCompleted && !f->TransferRunning() && Names(f).contains("Theirs"); }))
        << log.join('\n').toStdString();
    QStringList names = Names(f);
    names.sort();
    EXPECT_EQ(names, QStringList({"Alpha", "Mine", "Theirs"}));
    EXPECT_FALSE(f->CacheLoaded());
}

TEST(RemoteFiles, FileCheckOfAUrlFileLooksNowhere)
{
    TempHome home;
    TCustomVekFile* f = nullptr;
    RemoteLibrary lib(home);
    f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
    f->fURLLocation = QStringLiteral("http://127.0.0.1:1/team.phr");
    f->SetFileType(VekFileTypes::URL);
    f->StartFileCheck();
    ASSERT_TRUE(SpinUntil([&] { return f->FileCheckCompleted; }));
    EXPECT_EQ(f->BlockReason(), 0);
}

// A library closed right after it started checking its files (the manager was opened
// as the program quits): each check ends with its file, whether its thread has begun
// its work or not, and nothing is delivered to the file that is gone.
TEST(RemoteFiles, ALibraryClosedWhileItsFileChecksStartEndsThem)
{
    TempHome home;
    for (int round = 0; round < 300; ++round) {
        auto lib = std::make_unique<RemoteLibrary>(home);
        auto* f = static_cast<TCustomVekFile*>(lib->Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        f->fURLLocation = QStringLiteral("http://127.0.0.1:1/team.phr");
        f->SetFileType(VekFileTypes::URL);
        f->StartFileCheck();
        lib.reset();
        QCoreApplication::processEvents();
    }
}

TEST(RemoteFiles, FtpListingsMatchNamesWithCaseAndReadPermissions)
{
    const QByteArray listing = "-rw-r--r--   1 anna  staff   120 Jan 01 12:00 Team.phr\r\n"
                               "drwxr-xr-x   2 anna  staff  4096 Jan 01 12:00 lists\r\n"
                               "-r--r--r--   1 anna  staff   120 Jan 01  2025 read only.phr\r\n"
                               "lrwxrwxrwx   1 anna  staff     9 Jan 01 12:00 link.phr -> Team.phr\r\n";
    const QList<TFTPListEntry> e = ParseFTPListing(listing);
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[0].Name, "Team.phr");
    EXPECT_TRUE(e[0].IsFile());
    EXPECT_FALSE(e[1].IsFile());
    EXPECT_EQ(e[2].Name, "read only.phr");
    EXPECT_FALSE(e[2].Permissions.contains('w'));
    EXPECT_EQ(e[3].Name, "link.phr");
}
