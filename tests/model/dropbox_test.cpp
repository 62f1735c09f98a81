// The cloud-folder client: OAuth 1.0 signing against the published example, dates and
// paths, and a phrase file loaded, saved, backed up and restored against a loopback
// stand-in of the service that checks every request's signature.

#include "core/InetU.h"
#include "core/VekDialogs.h"
#include "model/DropBox.h"
#include "model/FileBackups.h"
#include "model/NetTransfer.h"
#include "model/OAuth.h"
#include "phrfile_util.h"
#include "remote_util.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace phrfile_test;
using namespace remote_test;

namespace {

double Days(const QDateTime& utc) { return double(utc.toMSecsSinceEpoch()) / 86400000.0 + 25569.0; }

} // namespace

TEST(OAuthSigning, MatchesThePublishedHmacSha1Example)
{
    const TOAuthConsumer consumer("dpf43f3p2l4k3l03", "kd94hf93k423kf44");
    const TOAuthToken token("nnch734d00sl2jdk", "pfkkdhi9sl3r4s00");
    TOAuthRequest r("http://photos.example.net/photos?file=vacation.jpg&size=original");
    r.NextNonce = "kllo9940pd9333jh";
    r.NextTimestamp = "1191242096";
    r.FromConsumerAndToken(consumer, &token);
    r.Sign_Request(TOAuthSignatureMethod_HMAC_SHA1(), consumer, &token);
    EXPECT_EQ(r.BaseString(),
              "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03"
              "%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096"
              "%26oauth_token%3Dnnch734d00sl2jdk%26oauth_version%3D1.0%26size%3Doriginal");
    EXPECT_EQ(TOAuthUtil::urlDecodeRFC3986(r.Parameter("oauth_signature")), "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
    EXPECT_EQ(r.Parameter("oauth_signature"), "tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D");
    // The OAuth parameters stand in name order, the signature after the method.
    EXPECT_TRUE(r.GetString().startsWith("oauth_consumer_key=dpf43f3p2l4k3l03&oauth_nonce=kllo9940pd9333jh&"
                                         "oauth_signature_method=HMAC-SHA1&oauth_signature=tR3%2B"));
    EXPECT_TRUE(TOAuthSignatureMethod_HMAC_SHA1().check_signature(r, consumer, &token, "tR3+Ty81lMeYAr/Fid0kMTYa/WM="));
    EXPECT_FALSE(TOAuthSignatureMethod_HMAC_SHA1().check_signature(r, consumer, nullptr, "tR3+Ty81lMeYAr/Fid0kMTYa/WM="));
}

TEST(OAuthSigning, EveryRequestGetsItsOwnNonceAndEncodingFollowsRfc3986)
{
    const TOAuthConsumer consumer("key", "secret");
    TOAuthRequest a("https://api.example/1/metadata/sandbox/a.phr"), b("https://api.example/1/metadata/sandbox/a.phr");
    a.FromConsumerAndToken(consumer, nullptr);
    b.FromConsumerAndToken(consumer, nullptr);
    EXPECT_NE(a.Parameter("oauth_nonce"), b.Parameter("oauth_nonce"));
    EXPECT_EQ(a.Parameter("oauth_nonce").size(), 32);
    EXPECT_EQ(TOAuthUtil::urlEncodeRFC3986("a b+c/~-._*&="), "a%20b%2Bc%2F~-._%2A%26%3D");
    EXPECT_EQ(TOAuthUtil::urlEncodeRFC3986(QString::fromUtf8("é")), "%C3%A9");
    EXPECT_EQ(TOAuthUtil::urlDecodeRFC3986("a%20b%2Bc%2F"), "a b+c/");
    EXPECT_EQ(TOAuthToken("k", "s").AsString(), "oauth_token=k&oauth_token_secret=s");
}

TEST(DropBoxClient, DatesAndPaths)
{
    const struct {
        const char* text;
        QDateTime utc;
    } dates[] = {
        {"Sat, 21 Aug 2010 22:31:20 +0000", QDateTime(QDate(2010, 8, 21), QTime(22, 31, 20), Qt::UTC)},
        {"Mon, 01 Jan 2024 01:30:00 +0200", QDateTime(QDate(2023, 12, 31), QTime(23, 30, 0), Qt::UTC)},
        {"Tue, 05 Mar 2024 10:00:00 -0130", QDateTime(QDate(2024, 3, 5), QTime(11, 30, 0), Qt::UTC)},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.text);
        EXPECT_NEAR(ParseDropBoxDate(d.text), Days(d.utc), 1e-9);
    }
    for (const char* bad : {"Sat, 21 Agu 2010 22:31:20 +0000", "Sat, 21 aug 2010 22:31:20 +0000", "nonsense"}) {
        SCOPED_TRACE(bad);
        try {
            ParseDropBoxDate(bad);
            ADD_FAILURE() << "no error";
        } catch (const EVekError& e) {
            EXPECT_EQ(e.Message(), "Wrong date time format");
        }
    }
    EXPECT_EQ(EncodeDropBoxPath("/my lists/team.phr"), "/my%20lists/team.phr");
    EXPECT_EQ(EncodeDropBoxPath(QString::fromUtf8("/a&b?/ü.phr")), "/ab/%C3%BC.phr");
    EXPECT_EQ(DropBoxSafePath("/lists/team"), "/lists/team.phr");
    EXPECT_EQ(DropBoxSafePath("/lists/Team.PHR"), "/lists/Team.PHR");
}

namespace {

// The stand-in service with the program's settings pointing at it for one test.
struct CloudScope {
    TempHome& Home;
    LoopbackServer Server;
    int Asked = 0;
    bool Grant = true;
    explicit CloudScope(TempHome& home)
        : Home(home),
          Server({"cloud", (QDir().mkpath(home.Path("cloud/sandbox/lists")), home.Path("cloud")), Certificate().Cert,
                  Certificate().Key})
    {
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(Server.Port);
        DropBoxSettings() = {base, base, base, base + "/granted", Certificate().Cert};
        SetDropBoxAccessToken({});
        SetDropBoxConsent([this](const QString& Url, const QString&) {
            ++Asked;
            EXPECT_TRUE(Url.contains("/1/oauth/authorize?oauth_token=rt"));
            return Grant;
        });
    }
    ~CloudScope()
    {
        DropBoxSettings() = {};
        SetDropBoxAccessToken({});
        SetDropBoxConsent(nullptr);
    }
    QString Stored(const QString& rel) const { return Home.Path("cloud/sandbox/" + rel); }
    // Requests the stand-in refused (bad signatures, unknown tokens).
    QString Rejected() const { return QString::fromLatin1(ReadAll(Home.Path("cloud/.rejected"))); }
};

struct Library {
    explicit Library(const TempHome& home)
    {
        Main.SetDocumentsPath(home.Docs());
        Main.OnLog = [this](const QString& Text, int) { Log << Text; };
        Main.LoadFromXML(QString());
    }
    // Opens the location and lets the download run to its end (the program goes on
    // meanwhile).
    TCustomVekFile* Open(const QString& Location)
    {
        auto* f = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        EXPECT_EQ(f->SetLocation(Location, VekFileTypes::DropBox, true), slSet);
        EXPECT_TRUE(SpinUntil([f] { return !f->TransferRunning(); }, 30000));
        return f;
    }
    // Reloads the file and lets the download run to its end.
    static void Refresh(TCustomVekFile* f)
    {
        f->Refresh();
        EXPECT_TRUE(SpinUntil([f] { return !f->TransferRunning(); }, 30000));
    }
    std::string LogText() const { return Log.join('\n').toStdString(); }
    QStringList Log;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

} // namespace

TEST(DropBoxFiles, LoadSaveBackupAndRestoreAgainstTheService)
{
    ASSERT_TRUE(Certificate().Ok);
    TempHome home;
    CloudScope cloud(home);
    ASSERT_GT(cloud.Server.Port, 0);
    BackupSettings().BackupCount = 5;
    BackupSettings().BackupFolder = home.Path("backups/");
    const QByteArray stored = MakePhraseFile(home, {"Alpha"});
    ASSERT_TRUE(WriteAll(cloud.Stored("lists/team.phr"), stored));

    Library lib(home);
    TCustomVekFile* f = lib.Open("/lists/team");
    EXPECT_EQ(Names(f), QStringList({"Alpha"})) << lib.LogText();
    EXPECT_EQ(cloud.Asked, 1);
    EXPECT_FALSE(DropBoxAccessToken().Token.isEmpty());
    EXPECT_FALSE(f->IsReadOnly());

    // Saving keeps the changes in the cache copy; the service's file stays.
    AddPhrase(f, "Mine", "mine");
    EXPECT_TRUE(f->AcceptChanges(false, true));
    EXPECT_EQ(ReadAll(cloud.Stored("lists/team.phr")), stored);
    const QString cache = Folders().DataFolder + "DropBox_Cache_" + GetMD5Hex("/lists/team.phr").left(6) + "_team.phr";
    EXPECT_TRUE(QFileInfo(cache).size() > 0);

    // A backup of the service's version, then its restore: the tree goes into a safety
    // backup first and the service gets the restored version.
    f->MakeBackup();
    std::vector<TBackupEntry> backups = f->ListBackups();
    ASSERT_EQ(backups.size(), 1u) << lib.LogText();
    EXPECT_EQ(ReadAll(backups[0].Path), stored);
    ASSERT_TRUE(f->RestoreBackupFile(backups[0].Path));
    EXPECT_EQ(Names(f), QStringList({"Alpha"}));
    backups = f->ListBackups();
    ASSERT_EQ(backups.size(), 2u);
    // Restoring the safety backup puts this user's phrase on the service.
    ASSERT_TRUE(f->RestoreBackupFile(backups[1].Path));
    EXPECT_EQ(Names(f), QStringList({"Alpha", "Mine"})) << lib.LogText();
    EXPECT_EQ(ReadAll(cloud.Stored("lists/team.phr")), ReadAll(backups[1].Path));
    EXPECT_EQ(cloud.Asked, 1);
    EXPECT_EQ(cloud.Rejected(), QString());
    BackupSettings() = {};
}

TEST(DropBoxFiles, WithdrawnAccessIsAskedForAgainAndRefusedConsentUsesTheCacheCopy)
{
    ASSERT_TRUE(Certificate().Ok);
    TempHome home;
    CloudScope cloud(home);
    ASSERT_TRUE(WriteAll(cloud.Stored("lists/team.phr"), MakePhraseFile(home, {"Alpha"})));
    Library lib(home);
    TCustomVekFile* f = lib.Open("/lists/team.phr");
    ASSERT_EQ(Names(f), QStringList({"Alpha"})) << lib.LogText();

    // The service withdraws the token: the reload fails, keeps the tree from the cache
    // copy and forgets the token; the next reload asks the user again.
    ASSERT_TRUE(WriteAll(home.Path("cloud/.revoke"), "1"));
    Library::Refresh(f);
    EXPECT_TRUE(DropBoxAccessToken().Token.isEmpty());
    EXPECT_EQ(Names(f), QStringList({"Alpha"}));
    EXPECT_TRUE(f->CacheLoaded());
    EXPECT_TRUE(cloud.Rejected().startsWith("401"));
    Library::Refresh(f);
    EXPECT_EQ(cloud.Asked, 2);
    EXPECT_FALSE(f->CacheLoaded());
    EXPECT_EQ(Names(f), QStringList({"Alpha"}));

    // A refused consent: the file keeps its cache copy.
    SetDropBoxAccessToken({});
    cloud.Grant = false;
    Library::Refresh(f);
    EXPECT_EQ(cloud.Asked, 3);
    EXPECT_TRUE(f->CacheLoaded());
    EXPECT_EQ(Names(f), QStringList({"Alpha"}));
    EXPECT_TRUE(lib.LogText().find("Application is not authorised") != std::string::npos);
}

TEST(DropBoxFiles, WithoutConfiguredHostsTheFileFailsClearlyAndUsesItsCacheCopy)
{
    TempHome home;
    DropBoxSettings() = {};
    QDir().mkpath(Folders().DataFolder);
    const QString cache = Folders().DataFolder + "DropBox_Cache_" + GetMD5Hex("/team.phr").left(6) + "_team.phr";
    ASSERT_TRUE(WriteAll(cache, MakePhraseFile(home, {"Cached"})));
    Library lib(home);
    TCustomVekFile* f = lib.Open("/team.phr");
    EXPECT_EQ(Names(f), QStringList({"Cached"}));
    EXPECT_TRUE(f->CacheLoaded());
    EXPECT_TRUE(lib.LogText().find("service addresses are not configured") != std::string::npos) << lib.LogText();
}

// A cloud-folder file's download is bounded as a web file's: one beyond the cap is
// refused before it comes, the user is told why, and the file is blocked on its (here
// missing) cache copy.
TEST(DropBoxFiles, ADownloadBeyondTheCapIsRefusedAndTold)
{
    ASSERT_TRUE(Certificate().Ok);
    TempHome home;
    CloudScope cloud(home);
    const TNetSettings old = NetSettings();
    NetSettings().DownloadCapBytes = qint64(1) << 20;
    ASSERT_TRUE(WriteAll(cloud.Stored("lists/big.phr"), QByteArray(2 << 20, 'x')));
    Library lib(home);
    TCustomVekFile* f = lib.Open("/lists/big.phr");
    EXPECT_EQ(f->LastDownloadError, SafeFormat(NetLimitText(TNetLimit::TooLarge), {"1"})) << lib.LogText();
    EXPECT_EQ(f->BlockReason(), 12);
    EXPECT_EQ(f->FirstChild(), nullptr);
    NetSettings() = old;
}
