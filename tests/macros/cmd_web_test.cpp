// The web-service commands against a web server of the tests on loopback: the requests
// as the services expect them, the replies read with the XML and JSON parsers, and the
// failures (dead host, error status, malformed or oversized replies).
#include "cmd_harness.h"

#include "core/InetU.h"
#include "macros/MacroWeb.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace cmd_web_test {

const QString WebServer = QStringLiteral(QUILLET_TEST_DATA "/macros/web_server.py");

class CmdWeb : public CmdOnDesktop {
protected:
    void SetUp() override
    {
        CmdOnDesktop::SetUp();
        RegisterWebMacroRoutines();
        ASSERT_TRUE(Dir.isValid());
        QDir(Dir.path()).mkdir(QStringLiteral("replies"));
        Server.start(QStringLiteral("python3"), {WebServer, Dir.path()});
        ASSERT_TRUE(Server.waitForReadyRead(15000));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(Server.readLine().trimmed().toInt());
        TWebServiceSettings& s = WebServiceSettings();
        s = TWebServiceSettings();
        s.Shortener = s.Status = s.Translate = s.Detect = base;
        s.TotalMs = 3000;
        ProxyMode = pmNone;
    }
    void TearDown() override
    {
        WebServiceSettings() = TWebServiceSettings();
        Server.kill();
        Server.waitForFinished(5000);
    }
    void Reply(const char* Name, int Status, const QByteArray& Body)
    {
        QFile f(Dir.filePath(QStringLiteral("replies/") + QLatin1String(Name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(Status) + '\n' + Body);
    }
    // The last request the server saw.
    QJsonObject LastRequest()
    {
        QFile f(Dir.filePath(QStringLiteral("requests.jsonl")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }
    QString Query() { return LastRequest().value(QStringLiteral("query")).toString(); }
    bool Run(const QString& command, QString* Result = nullptr) { return RunMacroCommand(command, Error, Result); }

    QTemporaryDir Dir;
    QProcess Server;
    int Error = 0;
};

} // namespace cmd_web_test
using namespace cmd_web_test;

TEST_F(CmdWeb, TheLinkShortenerIsAskedForXmlAndItsShortAddressInserted)
{
    Reply("shorten", 200,
          "<?xml version=\"1.0\"?><response><status_code>200</status_code><data><url>http://s.io/Ab</url></data></response>");
    QString result;
    EXPECT_TRUE(Run(QStringLiteral("bitly -url http://example.org/a b?c=1&d -usr anna -apikey K3Y"), &result));
    EXPECT_EQ(result, QStringLiteral("http://s.io/Ab"));
    EXPECT_EQ(LastRequest().value(QStringLiteral("path")).toString(), QStringLiteral("/v3/shorten"));
    EXPECT_EQ(Query(), QStringLiteral("login=anna&apiKey=K3Y&uri=http%3A%2F%2Fexample.org%2Fa+b%3Fc%3D1%26d&format=xml"));
    // A proxy that does not answer: the request goes out directly.
    ProxyMode = pmManual;
    ProxyAddr = QStringLiteral("127.0.0.1");
    ProxyPort = 1;
    EXPECT_TRUE(Run(QStringLiteral("bitly -url http://example.org/p"), &result));
    EXPECT_EQ(result, QStringLiteral("http://s.io/Ab"));
    ProxyMode = pmNone;
    ProxyAddr.clear();
    // Without options the whole text is the address, with empty login and key.
    EXPECT_TRUE(Run(QStringLiteral("bitly  http://example.org/x "), &result));
    EXPECT_EQ(Query(), QStringLiteral("login=&apiKey=&uri=http%3A%2F%2Fexample.org%2Fx&format=xml"));

    // Another status code, a malformed reply, a reply with entities: no address, failure.
    const QByteArray replies[] = {
        "<response><status_code>500</status_code><data><url>http://s.io/Ab</url></data></response>",
        "<response><status_code>200</status_code><data><url>http://s.io",
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><response><status_code>200</status_code>"
        "<data><url>&e;</url></data></response>",
    };
    for (const QByteArray& r : replies) {
        Reply("shorten", 200, r);
        EXPECT_FALSE(Run(QStringLiteral("bitly http://example.org")));
        EXPECT_EQ(Error, 1164);
    }
}

TEST_F(CmdWeb, TheStatusUpdateIsAFormPostWithBasicAuthAndFailsOnAnErrorStatus)
{
    Reply("update.xml", 200, "<status/>");
    EXPECT_TRUE(Run(QStringLiteral("twitter -usr anna -pass s3cret -text Hello & good\r\nbye")));
    const QJsonObject r = LastRequest();
    EXPECT_EQ(r.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(r.value(QStringLiteral("path")).toString(), QStringLiteral("/statuses/update.xml"));
    EXPECT_EQ(r.value(QStringLiteral("body")).toString(), QStringLiteral("status=Hello+++good+bye"));
    EXPECT_EQ(r.value(QStringLiteral("auth")).toString(), QStringLiteral("Basic ") + QByteArray("anna:s3cret").toBase64());
    Reply("update.xml", 401, "denied");
    EXPECT_FALSE(Run(QStringLiteral("twitter -usr anna -pass wrong -text Hello")));
    EXPECT_EQ(Error, 1164);
    // Credentials never go out unencrypted to another machine.
    WebServiceSettings().Status = QStringLiteral("http://status.example.org");
    EXPECT_FALSE(Run(QStringLiteral("twitter -usr anna -pass s3cret -text Hello")));
}

TEST_F(CmdWeb, TranslationAndDetectionAreReadFromTheirJsonReplies)
{
    Reply("translate", 200,
          R"({"responseData": {"translatedText": "Good \"day\", \\ \u0026 \u00e9t\u00e9", "detectedSourceLanguage": "de"},
              "responseStatus": 200})");
    QString result;
    EXPECT_TRUE(Run(QStringLiteral("translate -text Guten Tag -fromlang de -tolang en"), &result));
    EXPECT_EQ(result, QStringLiteral("Good \"day\", \\ & été"));
    EXPECT_EQ(Query(), QStringLiteral("v=1.0&ie=UTF8&q=Guten+Tag&langpair=de%7Cen"));
    EXPECT_TRUE(Run(QStringLiteral("translate -text Grüße -tolang en"), &result));
    EXPECT_EQ(Query(), QStringLiteral("v=1.0&ie=UTF8&q=Gr%C3%BC%C3%9Fe&langpair=%7Cen"));

    const struct {
        const char* Reply;
        const char* Command;
        const char* Expected;
    } detections[] = {
        {R"({"responseData": {"language": "fr", "isReliable": true, "confidence": 0.8}})", "langdetect -text Bonjour -minconfidence 0.5", "fr"},
        {R"({"responseData": {"language": "fr", "isReliable": true, "confidence": 0.3}})", "langdetect -text Bonjour -minconfidence 0.5", ""},
        {R"({"responseData": {"language": "fr", "isReliable": false, "confidence": 0.9}})", "langdetect -text Bonjour -reliable", ""},
        {R"({"responseData": {"language": "fr", "isReliable": false, "confidence": 0.9}})", "langdetect -text Bonjour", "fr"},
        {R"(<html>Service unavailable</html>)", "langdetect -text Bonjour", ""},
    };
    for (const auto& d : detections) {
        SCOPED_TRACE(d.Command);
        Reply("detect", 200, d.Reply);
        EXPECT_TRUE(Run(QLatin1String(d.Command), &result));
        EXPECT_EQ(result, QLatin1String(d.Expected));
    }
    EXPECT_TRUE(Run(QStringLiteral("langdetect -reliable"), &result));
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(CmdWeb, DeadHostsErrorsAndHugeRepliesEndWithAnError)
{
    // Nothing listens there: an error, quickly.
    WebServiceSettings().Detect = QStringLiteral("http://127.0.0.1:1");
    EXPECT_FALSE(Run(QStringLiteral("langdetect -text Bonjour")));
    EXPECT_EQ(Error, 1164);

    TWebRequest r;
    r.Url = WebServiceSettings().Translate + QStringLiteral("/x/translate");
    Reply("translate", 200, "SLOW");
    TWebReply reply = RunWebRequest(r);
    EXPECT_FALSE(reply.Ok);
    EXPECT_TRUE(reply.Error.contains(QStringLiteral("Timeout"), Qt::CaseInsensitive)) << reply.Error.toStdString();

    Reply("translate", 200, "HUGE");
    reply = RunWebRequest(r);
    EXPECT_FALSE(reply.Ok);
    EXPECT_TRUE(reply.Body.isEmpty());
    EXPECT_TRUE(reply.Error.contains(QStringLiteral("larger"))) << reply.Error.toStdString();

    // The translation says why and inserts nothing.
    Reply("translate", 503, "busy");
    QString result = QStringLiteral("x");
    EXPECT_TRUE(Run(QStringLiteral("translate -text a -tolang en"), &result));
    EXPECT_TRUE(result.isEmpty());
    // A service without an address says so.
    WebServiceSettings().Shortener.clear();
    EXPECT_FALSE(Run(QStringLiteral("bitly http://example.org")));
}

// The server holds its answer until the program's own timer, on the calling thread,
// has seen the request arrive and released it: the request can only end well when
// events go on being handled while it runs.
TEST_F(CmdWeb, EventsAreHandledWhileARequestRuns)
{
    Reply("translate", 200, "HOLD");
    int ticksWhileOpen = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!QFile::exists(Dir.filePath(QStringLiteral("requests.jsonl"))))
            return;
        ++ticksWhileOpen;
        // Written whole before it appears: the server reads it as soon as it exists.
        const QString releasePath = Dir.filePath(QStringLiteral("release"));
        QSaveFile release(releasePath);
        if (QFile::exists(releasePath) || !release.open(QIODevice::WriteOnly))
            return;
        release.write(R"({"responseData": {"translatedText": "released"}})");
        release.commit();
    });
    timer.start(5);
    QString result;
    EXPECT_TRUE(Run(QStringLiteral("translate -text held -tolang en"), &result));
    const int ticksInside = ticksWhileOpen;
    timer.stop();
    EXPECT_EQ(result, QStringLiteral("released"));
    EXPECT_GT(ticksInside, 0);
}
