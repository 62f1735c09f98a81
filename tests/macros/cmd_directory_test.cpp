// The directory command against a real directory server (slapd) on loopback, and
// against servers that are missing, silent or refuse the login.
#include "LoopbackDns.h"
#include "MachineDirectory.h"
#include "SlapdServer.h"
#include "cmd_harness.h"
#include "macros/MacroShell.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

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


// Without a [Directory] server, the directory that the machine names: libldap's files
// and variables, sssd, and the DNS SRV records of the machine's domains (asked of a
// name server on loopback).
TEST_F(CmdDirectory, WithoutSettingsTheMachinesOwnDirectoryIsFound)
{
    QTemporaryDir dir;
    TLoopbackDns dns;
    ASSERT_FALSE(dns.Address().isEmpty());
    const QString slapd = Server->Url();
    const QUrl url(slapd);
    const QString dead = QStringLiteral("ldap://127.0.0.1:%1/").arg(TSlapdServer::FreePort());
    dns.SetSrv(QStringLiteral("_ldap._tcp.example.org"),
               {{10, 0, TSlapdServer::FreePort(), QStringLiteral("backup.example.test")},
                {0, 5, url.port(), QStringLiteral("localhost")}});
    dns.SetSrv(QStringLiteral("_ldap._tcp.krb.example.org"), {{0, 0, url.port(), QStringLiteral("localhost")}});
    const auto file = [&dir](const QString& Name, const QString& Text) {
        QFile f(dir.filePath(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.toUtf8());
        return f.fileName();
    };
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    const QString base = QLatin1String(TSlapdServer::Base);
    struct Case {
        const char* what;
        QString ldapConf, ldaprc, sssd, krb5, resolv;
        const char* env;    // one variable set for the case, "NAME=value"
        QString expected;   // the mail found; empty: nothing is found
        const char* reason; // what the failure says
    } cases[] = {
        {"ldap.conf", QStringLiteral("# the site's server\nuri %1 ldap://other.example.test/\nBASE %2\n").arg(slapd, base),
         {}, {}, {}, {}, nullptr, QStringLiteral("rita@example.org"), ""},
        {"~/.ldaprc over ldap.conf", QStringLiteral("URI %1\nBASE %2\n").arg(dead, base),
         QStringLiteral("URI %1\n").arg(slapd), {}, {}, {}, nullptr, QStringLiteral("rita@example.org"), ""},
        {"LDAPURI over the files", QStringLiteral("URI %1\nBASE %2\n").arg(dead, base), {}, {}, {}, {},
         "LDAPURI", QStringLiteral("rita@example.org"), ""},
        {"sssd's ldap_uri",
         {}, {}, QStringLiteral("[sssd]\ndomains = example.org\n[domain/example.org]\nldap_uri = %1\nldap_search_base = %2\n").arg(slapd, base),
         {}, {}, nullptr, QStringLiteral("rita@example.org"), ""},
        {"DNS SRV of the resolver's search domain", {}, {}, {}, {},
         QStringLiteral("nameserver 10.0.0.1\nsearch corp.test example.org\n"), nullptr,
         QStringLiteral("rita@example.org"), ""},
        {"DNS SRV of the Kerberos realm, the base from ldap.conf", QStringLiteral("BASE %1\n").arg(base), {}, {},
         QStringLiteral("[libdefaults]\n    default_realm = KRB.EXAMPLE.ORG\n[realms]\n"),
         QStringLiteral("search corp.test\n"), nullptr, QStringLiteral("rita@example.org"), ""},
        {"LDAPNOINIT leaves ldap.conf aside", QStringLiteral("URI %1\n").arg(dead), {}, {}, {},
         QStringLiteral("domain example.org\n"), "LDAPNOINIT", QStringLiteral("rita@example.org"), ""},
        {"a domain without a directory", {}, {}, {}, {}, QStringLiteral("search corp.test\n"), nullptr, QString(),
         "_ldap._tcp.corp.test: no such domain"},
        {"nothing names one", {}, {}, {}, {}, {}, nullptr, QString(), "the machine names no domain"},
    };
    for (const Case& c : cases) {
        TDirectorySources sources = NoMachineDirectory();
        sources.LibLdapFiles = true;
        sources.NameServer = dns.Address();
        QFile::remove(home + QStringLiteral("/.ldaprc"));
        if (!c.ldapConf.isEmpty())
            sources.LdapConf = file(QStringLiteral("ldap.conf"), c.ldapConf);
        if (!c.ldaprc.isEmpty())
            file(QStringLiteral("home/.ldaprc"), c.ldaprc);
        if (!c.sssd.isEmpty())
            sources.SssdConf = file(QStringLiteral("sssd.conf"), c.sssd);
        if (!c.krb5.isEmpty())
            sources.Krb5Conf = file(QStringLiteral("krb5.conf"), c.krb5);
        if (!c.resolv.isEmpty())
            sources.ResolvConf = file(QStringLiteral("resolv.conf"), c.resolv);
        if (c.env)
            qputenv(c.env, QByteArray(c.env) == "LDAPURI" ? slapd.toUtf8() : QByteArray("1"));
        DirectorySources() = sources;
        DirectorySettings() = TDirectorySettings();
        H.Log.clear();
        QString result;
        const bool ok = Run(QStringLiteral("adldap mail"), &result);
        EXPECT_EQ(ok, !c.expected.isEmpty()) << c.what << ": " << H.Log.join(u'\n').toStdString();
        EXPECT_EQ(result, c.expected) << c.what;
        if (c.expected.isEmpty()) {
            // The reason reaches the log when a phrase's command fails.
            EXPECT_EQ(H.Expand(QStringLiteral("a{#adldap mail}b")), QStringLiteral("ab"));
            EXPECT_TRUE(H.Log.join(u'\n').contains(QLatin1String(c.reason))) << c.what << ": " << H.Log.join(u'\n').toStdString();
        }
        if (c.env)
            qunsetenv(c.env);
    }
    DirectorySources() = NoMachineDirectory();
    qputenv("HOME", savedHome);
    // The directory came from the DNS by asking it, for the machine's domains in order.
    EXPECT_TRUE(dns.Asked().contains(QStringLiteral("_ldap._tcp.example.org")));
    EXPECT_TRUE(dns.Asked().contains(QStringLiteral("_ldap._tcp.corp.test")));
    EXPECT_TRUE(dns.Asked().contains(QStringLiteral("_ldap._tcp.krb.example.org")));
    EXPECT_LT(dns.Asked().indexOf(QStringLiteral("_ldap._tcp.corp.test")),
              dns.Asked().indexOf(QStringLiteral("_ldap._tcp.example.org")))
        << "the search list is asked in its order";
}

// The SRV answer as the resolver reads it: the best server first (lowest priority,
// then highest weight); a domain without records, and a name server that does not
// answer, say so.
TEST(DirectoryDns, SrvRecordsInTheirOrder)
{
    TLoopbackDns dns;
    ASSERT_FALSE(dns.Address().isEmpty());
    dns.SetSrv(QStringLiteral("_ldap._tcp.example.org"),
               {{20, 0, 3890, QStringLiteral("c.example.org")},
                {10, 1, 389, QStringLiteral("b.example.org")},
                {10, 60, 636, QStringLiteral("a.example.org")}});
    dns.SetSrv(QStringLiteral("_ldap._tcp.empty.org"), {});
    TDirectorySources sources = NoMachineDirectory();
    sources.NameServer = dns.Address();
    QString error;
    const QList<TSrvRecord> records = QuerySrvRecords(QStringLiteral("_ldap._tcp.example.org"), sources, &error);
    ASSERT_EQ(records.size(), 3) << error.toStdString();
    EXPECT_EQ(records[0].Target, QStringLiteral("a.example.org"));
    EXPECT_EQ(records[0].Port, 636);
    EXPECT_EQ(records[1].Target, QStringLiteral("b.example.org"));
    EXPECT_EQ(records[2].Priority, 20);
    EXPECT_TRUE(QuerySrvRecords(QStringLiteral("_ldap._tcp.empty.org"), sources, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("no SRV records"))) << error.toStdString();
    EXPECT_TRUE(QuerySrvRecords(QStringLiteral("_ldap._tcp.nowhere.org"), sources, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("no such domain"))) << error.toStdString();
    // A name server that takes the question and never answers: the time-out ends it.
    const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &size), 0);
    sources.NameServer = QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
    sources.DnsTimeoutMs = 1000;
    EXPECT_TRUE(QuerySrvRecords(QStringLiteral("_ldap._tcp.example.org"), sources, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("did not answer"))) << error.toStdString();
    ::close(silent);
    EXPECT_EQ(DomainBase(QStringLiteral("corp.example.org")), QStringLiteral("dc=corp,dc=example,dc=org"));
}

} // namespace
