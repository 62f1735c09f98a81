// The directory command against a real directory server (slapd) on loopback, and
// against servers that are missing, silent or refuse the login.
#include "SlapdServer.h"
#include "cmd_harness.h"
#include "macros/MacroShell.h"

#include <QElapsedTimer>
#include <QTcpServer>

namespace {

class CmdDirectory : public CmdOnDesktop {
protected:
    static void SetUpTestSuite() { Server = new TSlapdServer; }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        if (!Server->Error().isEmpty())
            GTEST_FAIL() << Server->Error().toStdString();
        CmdOnDesktop::SetUp();
        RegisterShellMacroRoutines();
        DirectorySettings() = Server->Settings();
    }
    void TearDown() override { DirectorySettings() = TDirectorySettings(); }
    bool Run(const QString& Command, QString* Result = nullptr) { return RunMacroCommand(Command, Error, Result); }

    static TSlapdServer* Server;
    int Error = 0;
};
TSlapdServer* CmdDirectory::Server = nullptr;

TEST_F(CmdDirectory, AttributesOfTheCurrentUserAndOfANamedEntry)
{
    const struct {
        const char* Command;
        const char* Result;
    } cases[] = {
        {"adldap mail", "rita@example.org"},
        {"adldap  telephoneNumber ", "+49 30 1234"},
        {"adldap l", "Berlin"},
        // A supertype answers with its first subtype.
        {"adldap name", "Rita Räber"},
        {"adldap telephoneNumber -user cn=Jane Doe,ou=people,dc=example,dc=org", "+1 555 0100"},
        {"adldap", ""},
    };
    for (const auto& c : cases) {
        QString result;
        EXPECT_TRUE(Run(QString::fromUtf8(c.Command), &result)) << c.Command << " " << H.Log.join(u'\n').toStdString();
        EXPECT_EQ(result, QString::fromUtf8(c.Result)) << c.Command;
    }
}

// A directory value is inserted as it stands, never run as macro text.
TEST_F(CmdDirectory, ValuesAreData)
{
    EXPECT_EQ(H.Expand(QStringLiteral("[{#adldap description -user cn=Jane Doe,ou=people,dc=example,dc=org}]")),
              QStringLiteral("[{#run /bin/false}]"));
}

TEST_F(CmdDirectory, FailuresGive1165AndALogLine)
{
    TDirectorySettings wrongPassword = Server->Settings();
    wrongPassword.BindDN = QStringLiteral("cn=admin,dc=example,dc=org");
    wrongPassword.Password = QStringLiteral("wrong");
    TDirectorySettings deadPort = Server->Settings();
    deadPort.Url = QStringLiteral("ldap://127.0.0.1:%1/").arg(TSlapdServer::FreePort());
    TDirectorySettings wrongBase = Server->Settings();
    wrongBase.Base = QStringLiteral("ou=nobody,dc=example,dc=org");
    TDirectorySettings remotePlain = Server->Settings();
    remotePlain.Url = QStringLiteral("http://dir.example.org/");
    const struct {
        TDirectorySettings Settings;
        const char* Command;
        const char* Logged;
    } cases[] = {
        {TDirectorySettings(), "adldap mail", "no directory server is set"},
        {Server->Settings(), "adldap postalCode", "has no attribute"},
        {Server->Settings(), "adldap mail -user cn=Nobody,dc=example,dc=org", "search"},
        {Server->Settings(), "adldap mail)(uid=*", "no attribute name"},
        {wrongPassword, "adldap mail", "login"},
        {deadPort, "adldap mail", "login"},
        {wrongBase, "adldap mail", "search"},
        {remotePlain, "adldap mail", "ldap://"},
    };
    for (const auto& c : cases) {
        DirectorySettings() = c.Settings;
        H.Log.clear();
        QString result = QStringLiteral("x");
        EXPECT_FALSE(Run(QString::fromUtf8(c.Command), &result)) << c.Command;
        EXPECT_EQ(Error, 1165) << c.Command;
        EXPECT_TRUE(result.isEmpty()) << c.Command;
        EXPECT_EQ(H.Expand(QStringLiteral("a{#%1}b").arg(QString::fromUtf8(c.Command))), QStringLiteral("ab"));
        const QString log = H.Log.join(u'\n');
        EXPECT_TRUE(log.contains(QLatin1String(c.Logged))) << c.Command << " " << log.toStdString();
    }
}

// A server that takes the connection and never answers ends in the time-out.
TEST_F(CmdDirectory, ASilentServerTimesOut)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TDirectorySettings s = Server->Settings();
    s.Url = QStringLiteral("ldap://127.0.0.1:%1/").arg(silent.serverPort());
    s.TimeoutMs = 700;
    DirectorySettings() = s;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(Run(QStringLiteral("adldap mail")));
    EXPECT_EQ(Error, 1165);
    EXPECT_LT(t.elapsed(), 10000);
}

} // namespace
