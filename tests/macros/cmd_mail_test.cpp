// The mail command: its options, the mail program's arguments and the mailto address,
// and -send through a real SMTP server on loopback (a small one of the tests).
#include "cmd_harness.h"

#include "macros/MacroMail.h"
#include "macros/MacroText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace cmd_mail_test {

const QString Helper = QStringLiteral(QUILLET_TEST_DATA "/macros/argv_helper.sh");
const QString SmtpServer = QStringLiteral(QUILLET_TEST_DATA "/macros/smtp_server.py");

// The SMTP server of the tests, started on a free loopback port and ended with the test.
class TSmtpServer {
public:
    explicit TSmtpServer(const QString& Dir, const QStringList& Extra = {}) : fDir(Dir)
    {
        fProcess.start(QStringLiteral("python3"), QStringList{SmtpServer, QStringLiteral("--dir"), Dir} + Extra);
        if (fProcess.waitForReadyRead(15000))
            Port = fProcess.readLine().trimmed().toInt();
    }
    ~TSmtpServer()
    {
        fProcess.kill();
        fProcess.waitForFinished(5000);
    }
    QString Url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(Port); }
    // The envelope and text of the N-th message (1-based), or empty.
    QJsonObject Envelope(int N) const
    {
        QFile f(QDir(fDir).filePath(QStringLiteral("%1.json").arg(N)));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    QByteArray Message(int N) const
    {
        QFile f(QDir(fDir).filePath(QStringLiteral("%1.eml").arg(N)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int Port = 0;

private:
    QString fDir;
    QProcess fProcess;
};

class CmdMail : public CmdOnDesktop {
protected:
    void SetUp() override
    {
        CmdOnDesktop::SetUp();
        RegisterMailMacroRoutines();
        RegisterTextMacroRoutines();
        ASSERT_TRUE(Dir.isValid());
        Failures.clear();
        SetMailFailureReporter([this](const QString& Message) { Failures.append(Message); });
        MailSettings() = TMailSettings();
    }
    void TearDown() override
    {
        WaitForPendingMails();
        MailSettings() = TMailSettings();
    }
    bool Run(const QString& command, QString* Result = nullptr) { return RunMacroCommand(command, Error, Result); }
    // A fake xdg-email first on the path: it writes its arguments to a file.
    QStringList FakeMailProgram(const QString& Text)
    {
        return FakeMailProgram([&] { H.Expand(Text); });
    }
    QStringList FakeMailProgram(const std::function<void()>& Act)
    {
        const QString bin = Dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile::copy(Helper, bin + QStringLiteral("/xdg-email"));
        const QString out = Dir.filePath(QStringLiteral("argv.txt"));
        qputenv("QUILLET_ARGV_OUT", QFile::encodeName(out));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
        Act();
        qputenv("PATH", oldPath);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(out) && t.elapsed() < 10000)
            QThread::msleep(10);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<xdg-email not started>")};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.removeFirst(); // the working folder
        QFile::remove(out);
        return lines;
    }
    void UseServer(const TSmtpServer& S, const QString& User = QString(), const QString& Password = QString())
    {
        MailSettings().Account.Url = S.Url();
        MailSettings().Account.User = User;
        MailSettings().Account.Password = Password;
        MailSettings().Account.From = QStringLiteral("Quillet User <me@example.org>");
        MailSettings().TimeoutMs = 10000;
    }
    QString Attachment(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = Dir.filePath(Name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    }

    QTemporaryDir Dir;
    QStringList Failures;
    int Error = 0;
};

} // namespace cmd_mail_test
using namespace cmd_mail_test;

TEST_F(CmdMail, OptionsRunToTheNextOptionAndTextBeforeTheFirstIsIgnored)
{
    TMailFields f = ParseMailArguments(QStringLiteral("ignored -to a@x.org -cc b@x.org;c@x.org -subject Hi -body Hello there "
                                                      "-attach /a.txt|/b.txt -html -send -from me@x.org"));
    EXPECT_EQ(f.To, QStringLiteral("a@x.org"));
    EXPECT_EQ(f.Cc, QStringLiteral("b@x.org;c@x.org"));
    EXPECT_EQ(f.Subject, QStringLiteral("Hi"));
    EXPECT_EQ(f.Body, QStringLiteral("Hello there"));
    EXPECT_EQ(f.Attach, QStringLiteral("/a.txt|/b.txt"));
    EXPECT_EQ(f.From, QStringLiteral("me@x.org"));
    EXPECT_TRUE(f.Html);
    EXPECT_TRUE(f.Send);
    f = ParseMailArguments(QStringLiteral("a@x.org"));
    EXPECT_TRUE(f.To.isEmpty());
    EXPECT_FALSE(f.Send);

    EXPECT_FALSE(Run(QStringLiteral("mail")));
    EXPECT_EQ(Error, 1157);
}

TEST_F(CmdMail, MailtoAddressesAreEscaped)
{
    EXPECT_EQ(EncodeMailtoText(QStringLiteral("50% \"a|b\" & c\r\n")), QStringLiteral("50%25%20%22a%7Cb%22%20%26%20c%0D%0A"));
    TMailFields f;
    f.To = QStringLiteral("a@x.org");
    f.Body = QStringLiteral("one\r\nA&B");
    EXPECT_EQ(MailtoLink(f), QStringLiteral("mailto:a@x.org?body=one%0D%0AA%26B"));
    f.Cc = QStringLiteral("c@x.org");
    f.Subject = QStringLiteral("Hi there");
    EXPECT_EQ(MailtoLink(f), QStringLiteral("mailto:a@x.org?cc=c@x.org&subject=Hi%20there&body=one%0D%0AA%26B"));

    MailSettings().Method = 2;
    EXPECT_TRUE(Run(QStringLiteral("mail -to a@x.org -subject Hi there")));
    // The desktop shows the address decoded.
    EXPECT_EQ(Sim.ShellRequests().last(), QStringLiteral("open:mailto:a@x.org?subject=Hi there"));
}

TEST_F(CmdMail, TheMailProgramGetsTheMessageAndNestedTextAddsNoOption)
{
    EXPECT_EQ(FakeMailProgram(QStringLiteral("{#mail -to a@x.org -cc b@x.org;c@x.org -subject Hi -body Hello}")),
              (QStringList{"--cc", "b@x.org", "--cc", "c@x.org", "--subject", "Hi", "--body", "Hello", "a@x.org"}));
    // The body comes from a nested command whose text holds " -to ": still a body.
    EXPECT_EQ(FakeMailProgram(QStringLiteral("{#mail -to a@x.org -body {#uppercase note -to evil@x.org -bcc spy@x.org}}")),
              (QStringList{"--body", "NOTE -TO EVIL@X.ORG -BCC SPY@X.ORG", "a@x.org"}));
}

// The report of a debug run opens in the mail program with the log attached; a
// "mailto:" address, which carries no attachment, names the log in the body.
TEST_F(CmdMail, TheErrorReportOpensWithTheLog)
{
    const QString log = Attachment(QStringLiteral("debug.txt"), "log lines");
    MailSettings().ReportTo = QStringLiteral("bugs@example.org");
    QString error;
    EXPECT_EQ(FakeMailProgram([&] {
                  EXPECT_TRUE(OpenBugReportMail(log, QStringLiteral("Report"), QStringLiteral("What happened:"), &error));
              }),
              (QStringList{"--subject", "Report", "--body", "What happened:", "--attach", log, "bugs@example.org"}));
    MailSettings().Method = 2;
    EXPECT_TRUE(OpenBugReportMail(log, QStringLiteral("Report"), QStringLiteral("What happened:"), &error));
    EXPECT_EQ(Sim.ShellRequests().last(),
              QStringLiteral("open:mailto:bugs@example.org?subject=Report&body=What happened:%0D%0A%0D%0A") + log);
}

TEST_F(CmdMail, SendDeliversRecipientsSubjectBodyAndAttachments)
{
    TSmtpServer server(Dir.path(), {QStringLiteral("--auth"), QStringLiteral("anna:s3cret")});
    ASSERT_GT(server.Port, 0);
    UseServer(server, QStringLiteral("anna"), QStringLiteral("s3cret"));
    const QString a = Attachment(QStringLiteral("a.txt"), "first file");
    const QString b = Attachment(QStringLiteral("b.bin"), QByteArray("\x00\x01\x02", 3));
    H.Expand(QStringLiteral("{#mail -to to@x.org -cc c1@x.org;c2@x.org -bcc hidden@x.org -subject Grüße -body Hello\r\n"
                            "second line -attach %1|%2 -send}")
                 .arg(a, b));
    WaitForPendingMails();
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(u'\n').toStdString();
    const QJsonObject envelope = server.Envelope(1);
    EXPECT_EQ(envelope.value(QStringLiteral("from")).toString(), QStringLiteral("<me@example.org>"));
    EXPECT_EQ(envelope.value(QStringLiteral("to")).toArray().toVariantList(),
              (QVariantList{"<to@x.org>", "<c1@x.org>", "<c2@x.org>", "<hidden@x.org>"}));
    const QByteArray message = server.Message(1);
    EXPECT_TRUE(message.contains("Subject: =?UTF-8?B?" + QStringLiteral("Grüße").toUtf8().toBase64() + "?="));
    EXPECT_FALSE(message.contains("hidden@x.org")); // bcc stays out of the headers
    EXPECT_TRUE(message.contains(QStringLiteral("Hello\r\nsecond line").toUtf8().toBase64()));
    EXPECT_TRUE(message.contains("filename=\"a.txt\""));
    EXPECT_TRUE(message.contains("filename=\"b.bin\""));
    EXPECT_TRUE(message.contains(QByteArray("first file").toBase64()));
}

TEST_F(CmdMail, FailuresAreReportedNeverDropped)
{
    // Without an account, and with an attachment that is not there, nothing is sent.
    EXPECT_FALSE(Run(QStringLiteral("mail -to a@x.org -send")));
    EXPECT_EQ(Error, 1164);
    TSmtpServer server(Dir.path(), {QStringLiteral("--auth"), QStringLiteral("anna:s3cret")});
    ASSERT_GT(server.Port, 0);
    UseServer(server, QStringLiteral("anna"), QStringLiteral("wrong"));
    EXPECT_FALSE(Run(QStringLiteral("mail -to a@x.org -attach %1 -send").arg(Dir.filePath(QStringLiteral("none.txt")))));

    // A refused login, a refused recipient, a server that is not there: each reported.
    EXPECT_TRUE(Run(QStringLiteral("mail -to a@x.org -subject x -send")));
    WaitForPendingMails();
    TSmtpServer refusing(Dir.path(), {QStringLiteral("--refuse")});
    UseServer(refusing);
    EXPECT_TRUE(Run(QStringLiteral("mail -to a@x.org -subject x -send")));
    WaitForPendingMails();
    MailSettings().Account.Url = QStringLiteral("smtp://127.0.0.1:1");
    EXPECT_TRUE(Run(QStringLiteral("mail -to a@x.org -subject x -send")));
    WaitForPendingMails();
    QString error;
    TMailFields f;
    f.To = QStringLiteral("a@x.org");
    MailSettings().Account.Url = QStringLiteral("ftp://127.0.0.1");
    EXPECT_FALSE(SendMailSmtp(MailSettings().Account, f, 1000, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("smtp://")));

    ASSERT_EQ(Failures.size(), 3) << Failures.join(u'\n').toStdString();
    for (const QString& failure : Failures)
        EXPECT_TRUE(failure.startsWith(QStringLiteral("The mail to a@x.org was not sent:"))) << failure.toStdString();
    EXPECT_TRUE(server.Message(1).isEmpty());
}

// A server that keeps its greeting back until it is released: the command has
// returned and the expansion gone on long before the message is delivered.
TEST_F(CmdMail, SendingGoesOnWhileTheExpansionContinues)
{
    TSmtpServer server(Dir.path(), {QStringLiteral("--hold")});
    ASSERT_GT(server.Port, 0);
    UseServer(server);
    EXPECT_EQ(H.Expand(QStringLiteral("before{#mail -to a@x.org -subject held -send}after")), QStringLiteral("beforeafter"));
    EXPECT_TRUE(server.Envelope(1).isEmpty());
    QFile release(Dir.filePath(QStringLiteral("release")));
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    WaitForPendingMails();
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(u'\n').toStdString();
    EXPECT_EQ(server.Envelope(1).value(QStringLiteral("to")).toArray().toVariantList(), (QVariantList{"<a@x.org>"}));
}

// Servers that speak TLS, from the first byte or after STARTTLS: the message and the
// login go over TLS when the server's certificate is trusted, and a certificate that
// nobody trusts fails the mail visibly.
TEST_F(CmdMail, TlsServersAreUsedAndAnUntrustedCertificateFailsTheMail)
{
    const struct {
        const char* Name;
        const char* Mode;
        const char* Scheme;
        bool Trusted;
    } cases[] = {
        {"smtps, certificate trusted", "--smtps", "smtps", true},
        {"STARTTLS, certificate trusted", "--starttls", "smtp", true},
        {"smtps, certificate not trusted", "--smtps", "smtps", false},
        {"STARTTLS, certificate not trusted", "--starttls", "smtp", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString dir = Dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(dir));
        TSmtpServer server(dir, {QLatin1String(c.Mode), QStringLiteral("--auth"), QStringLiteral("anna:s3cret")});
        ASSERT_GT(server.Port, 0);
        UseServer(server, QStringLiteral("anna"), QStringLiteral("s3cret"));
        MailSettings().Account.Url = QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(c.Scheme)).arg(server.Port);
        MailSettings().Account.CAFile = c.Trusted ? dir + QStringLiteral("/cert.pem") : QString();
        Failures.clear();
        EXPECT_TRUE(Run(QStringLiteral("mail -to a@x.org -subject over tls -body secret text -send")));
        WaitForPendingMails();
        if (c.Trusted) {
            EXPECT_TRUE(Failures.isEmpty()) << Failures.join(u'\n').toStdString();
            EXPECT_TRUE(server.Envelope(1).value(QStringLiteral("tls")).toBool());
            EXPECT_TRUE(server.Message(1).contains("Subject: over tls"));
        } else {
            ASSERT_EQ(Failures.size(), 1);
            EXPECT_TRUE(Failures[0].startsWith(QStringLiteral("The mail to a@x.org was not sent:"))) << Failures[0].toStdString();
            EXPECT_TRUE(server.Envelope(1).isEmpty());
        }
    }
}
