#include "core/InetU.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct EnvGuard {
    explicit EnvGuard(std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            saved.push_back({n, qgetenv(n), qEnvironmentVariableIsSet(n)});
            qunsetenv(n);
        }
    }
    ~EnvGuard()
    {
        for (const auto& s : saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved;
};

const std::initializer_list<const char*> kProxyVars = {"http_proxy", "HTTP_PROXY", "https_proxy",
                                                       "HTTPS_PROXY", "no_proxy", "NO_PROXY"};

struct ProxyStateGuard {
    ~ProxyStateGuard()
    {
        ProxyMode = pmNone;
        UpdateProxySettings();
    }
};

} // namespace

TEST(InetU, MD5OfUtf8Text)
{
    const struct {
        QString in;
        const char* md5;
    } cases[] = {
        {QStringLiteral("abc"), "900150983CD24FB0D6963F7D28E17F72"},
        {QString(), "D41D8CD98F00B204E9800998ECF8427E"},
        // Non-ASCII text is hashed as UTF-8 (two locations never share a key).
        {QString::fromUtf8("\xC3\xA4"), "8419B71C87A225A2C70B50486FBEE545"},
        {QString::fromUtf8("\xE2\x82\xAC"), "BCA53FDE466A76B7BEE3E18997E94A7A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMD5Hex(c.in), QString::fromLatin1(c.md5)) << c.in.toStdString();
    // Two texts that one 8-bit code page would map to the same bytes differ here.
    EXPECT_NE(GetMD5Hex(QString::fromUtf8("\xE2\x82\xAC")), GetMD5Hex(QStringLiteral("?")));
}

TEST(InetU, BrToCRLF)
{
    EXPECT_EQ(BrToCRLF(QStringLiteral("a<BR>b<br/>c")), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(BrToCRLF(QStringLiteral("<Br/><bR>x<br />")), QStringLiteral("\r\n\r\nx<br />"));
}

TEST(InetU, UrlDecode)
{
    const struct {
        const char* in;
        const char* out; // UTF-8
    } cases[] = {
        {"a%41b%zzc", "aAbc"},
        {"100%25", "100%"},
        {"%C3%A4", "\xC3\xA4"},              // UTF-8 escapes give one character
        {"%E4", "\xC3\xA4"},                 // not UTF-8: read as Latin-1
        {"%C3%A4%E4x%E2%82%AC", "\xC3\xA4\xC3\xA4x\xE2\x82\xAC"},
        {"%C3", "\xC3\x83"},                 // a cut sequence falls back byte by byte
        {"%00a", "a"},                       // code 0 is dropped
        {"%4", "\x04"},                      // fewer than two characters at the end
        {"%", ""},
        {"a%2", "a\x02"},
        {"%g1b", "b"},                       // not hexadecimal: both characters skipped
        {"Hello%20World", "Hello World"},
        {"%ED%A0%80", "\xC3\xAD\xC2\xA0\xC2\x80"}, // an encoded surrogate is no UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlDecode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(InetU, UrlEncodeChars)
{
    const struct {
        const char* in;
        bool plus;
        const char* out;
    } cases[] = {
        {"Tom & Jerry?", true, "Tom+%26+Jerry%3F"},
        {"Tom & Jerry?", false, "Tom%20%26%20Jerry%3F"},
        {"a=b&c=d", false, "a%3Db%26c%3Dd"},
        {"\xC3\xA4", true, "%C3%A4"},
        {"\xE2\x82\xAC", true, "%E2%82%AC"},
        {"\xF0\x9F\x98\x80", true, "%F0%9F%98%80"},
        {"AZaz09_',-.", true, "AZaz09_',-."},
        {"a/b:c\r\n", false, "a%2Fb%3Ac%0D%0A"},
        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncodeChars(QString::fromUtf8(c.in), c.plus), QString::fromLatin1(c.out)) << c.in;
    // Decoding gives the text back.
    const QString s = QString::fromUtf8("Caf\xC3\xA9 & \xE2\x82\xAC?");
    EXPECT_EQ(UrlDecode(UrlEncodeChars(s, false)), s);
}

TEST(InetU, UrlEncodeBytes)
{
    EXPECT_EQ(UrlEncodeBytes(QByteArray("\xE4 x&", 4), true), QStringLiteral("%E4+x%26"));
    EXPECT_EQ(UrlEncodeBytes(QByteArray("\x00\xFF", 2), false), QStringLiteral("%00%FF"));
}

TEST(InetU, PlusEncodeAndJsonQuotes)
{
    EXPECT_EQ(PlusEncode(QStringLiteral("line one\r\nline two")), QStringLiteral("line+one+line+two"));
    EXPECT_EQ(PlusEncode(QStringLiteral("a\nb\rc&d")), QStringLiteral("a+b+c+d"));
    EXPECT_EQ(UnescapeJsonQuotes(QStringLiteral("say \\u0026quot;hi\\u0026quot; a\\\\b")),
              QStringLiteral("say \"hi\" a\\b"));
}

TEST(InetU, ParseProxyValue)
{
    const struct {
        const char* in;
        const char* host;
        int port;
        const char* user;
        const char* pass;
    } cases[] = {
        {"http://proxy.example:8080/", "proxy.example", 8080, "", ""},
        {"proxy.example:3128", "proxy.example", 3128, "", ""},
        {"http://proxy.example", "proxy.example", 0, "", ""},          // no port given
        {"http://bob:s%40cret@proxy.example:8080", "proxy.example", 8080, "bob", "s@cret"},
        {"http://bob@proxy.example:81", "proxy.example", 81, "bob", ""},
        {"http://[::1]:3128", "::1", 3128, "", ""},
        {"http://proxy.example:port", "", 0, "", ""},                   // port not a number
        {"http://proxy.example:", "", 0, "", ""},
        {"http://proxy.example:99999", "", 0, "", ""},
        {"", "", 80, "", ""},
    };
    for (const auto& c : cases) {
        QString host, user, pass;
        int port = -1;
        ParseProxyValue(QString::fromUtf8(c.in), host, port, user, pass);
        EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.in;
        EXPECT_EQ(port, c.port) << c.in;
        EXPECT_EQ(user, QString::fromUtf8(c.user)) << c.in;
        EXPECT_EQ(pass, QString::fromUtf8(c.pass)) << c.in;
    }
}

TEST(InetU, ProxySettingsFollowTheMode)
{
    EnvGuard env(kProxyVars);
    ProxyStateGuard restore;
    qputenv("http_proxy", "http://u:p@envproxy:8080");
    qputenv("no_proxy", "localhost, .internal.example,10.0.0.1:80");
    ASSERT_TRUE(EnvironmentHasProxy());

    // Mode 1 keeps what the command line gave.
    ProxyMode = pmManual;
    ProxyAddr = QStringLiteral("cmdline");
    ProxyPort = 3128;
    UpdateProxySettings();
    EXPECT_EQ(ProxyAddr, QStringLiteral("cmdline"));
    EXPECT_EQ(ProxyPort, 3128);

    // Mode 2 reads the environment.
    ProxyMode = pmSystem;
    UpdateProxySettings();
    EXPECT_EQ(ProxyAddr, QStringLiteral("envproxy"));
    EXPECT_EQ(ProxyPort, 8080);
    EXPECT_EQ(ProxyUsr, QStringLiteral("u"));
    EXPECT_EQ(ProxyPass, QStringLiteral("p"));
    EXPECT_TRUE(ProxyBypassed(QStringLiteral("LOCALHOST")));
    EXPECT_TRUE(ProxyBypassed(QStringLiteral("files.internal.example")));
    EXPECT_TRUE(ProxyBypassed(QStringLiteral("internal.example")));
    EXPECT_TRUE(ProxyBypassed(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(ProxyBypassed(QStringLiteral("notinternal.example")));
    EXPECT_FALSE(ProxyBypassed(QStringLiteral("example.com")));

    // Mode 0 after a manual start: port 80, everything else empty.
    ProxyMode = pmNone;
    UpdateProxySettings();
    EXPECT_EQ(ProxyAddr, QString());
    EXPECT_EQ(ProxyPort, 80);
    EXPECT_EQ(ProxyUsr, QString());
    EXPECT_EQ(ProxyPass, QString());
    EXPECT_FALSE(ProxyBypassed(QStringLiteral("localhost")));
}

TEST(InetU, EnvironmentProxyFallsBackToHttpsAndStar)
{
    EnvGuard env(kProxyVars);
    ProxyStateGuard restore;
    EXPECT_FALSE(EnvironmentHasProxy());
    QString host, user, pass;
    int port = 0;
    ReadBrowserProxy(host, port, user, pass);
    EXPECT_EQ(host, QString());
    EXPECT_EQ(port, 80);

    qputenv("HTTPS_PROXY", "secure.example:443");
    qputenv("NO_PROXY", "*");
    ProxyMode = pmSystem;
    UpdateProxySettings();
    EXPECT_EQ(ProxyAddr, QStringLiteral("secure.example"));
    EXPECT_EQ(ProxyPort, 443);
    EXPECT_TRUE(ProxyBypassed(QStringLiteral("anything.example")));
}
