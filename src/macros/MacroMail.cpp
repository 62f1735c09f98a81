#include "macros/MacroMail.h"

#include "core/InetU.h"
#include "macros/MacroScan.h"
#include "macros/Macros.h"
#include "platform/Desktop.h"
#include "platform/DesktopShell.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <curl/curl.h>
#include <mutex>

namespace {

constexpr int MacroErrEmptyMail = 1157;

struct TMailOption {
    QString Name;
    QString TMailFields::*Field;
    bool* Flag;
};

std::function<void(const QString&)>& FailureReporter()
{
    static std::function<void(const QString&)> reporter;
    return reporter;
}

std::atomic<int> PendingMails{0};

// "Name <addr>" or "addr" as "<addr>" for the SMTP envelope.
QByteArray Envelope(const QString& Address)
{
    QString a = Address.trimmed();
    const qsizetype lt = a.lastIndexOf(u'<');
    if (lt >= 0 && a.endsWith(u'>'))
        a = a.mid(lt + 1, a.size() - lt - 2);
    return '<' + a.toUtf8() + '>';
}

// A header value in UTF-8 as RFC 2047 encoded words when it is not plain ASCII.
QByteArray HeaderText(const QString& Text)
{
    bool ascii = true;
    for (QChar c : Text)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != u'\t'))
            ascii = false;
    if (ascii)
        return Text.toLatin1();
    return "=?UTF-8?B?" + Text.toUtf8().toBase64() + "?=";
}

QByteArray Base64Lines(const QByteArray& Data)
{
    const QByteArray b = Data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

struct TUploadState {
    const QByteArray* Data;
    qsizetype Pos = 0;
};

size_t ReadMessage(char* Buffer, size_t Size, size_t Count, void* User)
{
    auto* s = static_cast<TUploadState*>(User);
    const qsizetype n = std::min<qsizetype>(qsizetype(Size * Count), s->Data->size() - s->Pos);
    memcpy(Buffer, s->Data->constData() + s->Pos, size_t(n));
    s->Pos += n;
    return size_t(n);
}

void ReportFailure(const QString& Message)
{
    // Back on the main thread: the reporter shows it where the user looks.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [Message] {
            if (FailureReporter())
                FailureReporter()(Message);
        },
        Qt::QueuedConnection);
}

} // namespace

TMailFields ParseMailArguments(const QString& Arguments, const std::function<QString(const QString&)>& Expand)
{
    TMailFields f;
    const TMailOption options[] = {
        {QStringLiteral(" -to "), &TMailFields::To, nullptr},
        {QStringLiteral(" -cc "), &TMailFields::Cc, nullptr},
        {QStringLiteral(" -bcc "), &TMailFields::Bcc, nullptr},
        {QStringLiteral(" -subject "), &TMailFields::Subject, nullptr},
        {QStringLiteral(" -body "), &TMailFields::Body, nullptr},
        {QStringLiteral(" -attach "), &TMailFields::Attach, nullptr},
        {QStringLiteral(" -html "), nullptr, &f.Html},
        {QStringLiteral(" -send "), nullptr, &f.Send},
        {QStringLiteral(" -from "), &TMailFields::From, nullptr},
    };
    QString text = u' ' + Arguments + u' ';
    // Nesting depth at each position: option names count at depth 0 only.
    QList<int> depth(text.size() + 1, 0);
    int d = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'{')
            ++d;
        depth[i] = d;
        if (text[i] == u'}' && d > 0)
            --d;
    }
    for (qsizetype p = text.size() - 1; p >= 0; --p) {
        if (depth[p] != 0)
            continue;
        for (const TMailOption& o : options) {
            if (!OptionNameAt(text, p, o.Name))
                continue;
            if (o.Flag) {
                *o.Flag = true;
            } else {
                const QString raw = text.mid(p + o.Name.size());
                f.*(o.Field) = ResolveOptionEscapes((Expand ? Expand(raw) : raw).trimmed());
            }
            text.truncate(p);
            // Keep the blank that ends the text before, so an option right before this
            // one still matches.
            text += u' ';
            break;
        }
    }
    return f;
}

QString EncodeMailtoText(const QString& Text)
{
    QString s = Text;
    s.replace(u'%', QLatin1String("%25"));
    s.replace(u' ', QLatin1String("%20"));
    s.replace(u'\n', QLatin1String("%0A"));
    s.replace(u'\r', QLatin1String("%0D"));
    s.replace(u'"', QLatin1String("%22"));
    s.replace(u'|', QLatin1String("%7C"));
    s.replace(u'&', QLatin1String("%26"));
    return s;
}

QString MailtoLink(const TMailFields& F)
{
    QString link = QStringLiteral("mailto:") + F.To;
    QChar sep = u'?';
    const QPair<const char*, const QString*> parts[] = {
        {"cc=", &F.Cc}, {"bcc=", &F.Bcc}, {"subject=", &F.Subject}, {"body=", &F.Body}};
    for (const auto& [name, value] : parts) {
        if (value->isEmpty())
            continue;
        link += sep + QLatin1String(name) + EncodeMailtoText(*value);
        sep = u'&';
    }
    return link;
}

QStringList SplitMailAddresses(const QString& Text)
{
    QString t = Text;
    t.replace(u';', u',');
    return t.split(u',', Qt::SkipEmptyParts);
}

QStringList XdgEmailArguments(const TMailFields& F)
{
    QStringList args;
    for (const QString& a : SplitMailAddresses(F.Cc))
        args << QStringLiteral("--cc") << a.trimmed();
    for (const QString& a : SplitMailAddresses(F.Bcc))
        args << QStringLiteral("--bcc") << a.trimmed();
    if (!F.Subject.isEmpty())
        args << QStringLiteral("--subject") << F.Subject;
    if (!F.Body.isEmpty())
        args << QStringLiteral("--body") << F.Body;
    for (const QString& file : F.Attach.split(u'|', Qt::SkipEmptyParts))
        args << QStringLiteral("--attach") << file;
    for (const QString& a : SplitMailAddresses(F.To))
        args << a.trimmed();
    return args;
}

TMailSettings& MailSettings()
{
    static TMailSettings settings;
    return settings;
}

bool ComposeMailMessage(const TMailFields& F, const QString& From, QByteArray& Message, QString* Error)
{
    QList<QPair<QString, QByteArray>> files;
    for (const QString& path : F.Attach.split(u'|', Qt::SkipEmptyParts)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (Error)
                *Error = QStringLiteral("the attachment %1 cannot be read: %2").arg(path, file.errorString());
            return false;
        }
        files.append({path, file.readAll()});
    }
    QByteArray m;
    m += "From: " + HeaderText(From) + "\r\n";
    if (!F.To.isEmpty())
        m += "To: " + HeaderText(SplitMailAddresses(F.To).join(QStringLiteral(", "))) + "\r\n";
    if (!F.Cc.isEmpty())
        m += "Cc: " + HeaderText(SplitMailAddresses(F.Cc).join(QStringLiteral(", "))) + "\r\n";
    m += "Subject: " + HeaderText(F.Subject) + "\r\n";
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    QString body = F.Body;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    body.replace(u'\n', QLatin1String("\r\n"));
    const QByteArray textType = F.Html ? "text/html" : "text/plain";
    const QByteArray textPart = "Content-Type: " + textType + "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                Base64Lines(body.toUtf8());
    if (files.isEmpty()) {
        m += textPart;
    } else {
        const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
        m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
        m += "--" + boundary + "\r\n" + textPart;
        QMimeDatabase types;
        for (const auto& [path, data] : files) {
            const QString name = QFileInfo(path).fileName();
            m += "--" + boundary + "\r\n";
            m += "Content-Type: " + types.mimeTypeForFileNameAndData(name, data).name().toLatin1() + "\r\n";
            m += "Content-Transfer-Encoding: base64\r\n";
            m += "Content-Disposition: attachment; filename=\"" + HeaderText(name) + "\"\r\n\r\n";
            m += Base64Lines(data);
        }
        m += "--" + boundary + "--\r\n";
    }
    Message = m;
    return true;
}

bool SendMailSmtp(const TMailAccount& Account, const TMailFields& F, int TimeoutMs, QString* Error)
{
    const auto fail = [Error](const QString& Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    const QUrl url(Account.Url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"smtp" && scheme != u"smtps") || url.host().isEmpty())
        return fail(QStringLiteral("the mail server address \"%1\" is not smtp://host:port or smtps://host:port").arg(Account.Url));
    // Passwords and mail cross the network encrypted; only a relay on this machine
    // is spoken to in plain text.
    const bool plainAllowed = scheme == u"smtp" && IsLoopbackHost(url.host());
    const QString from = !F.From.isEmpty() ? F.From : Account.From;
    if (from.isEmpty())
        return fail(QStringLiteral("no sender address: set one in the mail account or use -from"));
    const QStringList recipients = SplitMailAddresses(F.To) + SplitMailAddresses(F.Cc) + SplitMailAddresses(F.Bcc);
    if (recipients.isEmpty())
        return fail(QStringLiteral("the mail has no recipient"));
    QByteArray message;
    if (!ComposeMailMessage(F, from, message, Error))
        return false;

    CURL* c = curl_easy_init();
    if (!c)
        return fail(QStringLiteral("the mail library could not start"));
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients)
        rcpt = curl_slist_append(rcpt, Envelope(r).constData());
    const QByteArray urlBytes = Account.Url.toUtf8(), user = Account.User.toUtf8(), pass = Account.Password.toUtf8(),
                     mailFrom = Envelope(from), ca = Account.CAFile.toLocal8Bit();
    TUploadState upload{&message};
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(plainAllowed ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(TimeoutMs, 10000)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(TimeoutMs));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK)
        return fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(curl_easy_strerror(rc)),
                                                  QString::fromUtf8(errorText).trimmed()));
    return true;
}

void SetMailFailureReporter(std::function<void(const QString&)> Reporter) { FailureReporter() = std::move(Reporter); }

int PendingMailCount() { return PendingMails.load(); }

void WaitForPendingMails()
{
    while (PendingMails.load() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
}

bool MacroMailRaw(TMacroContext& ctx, const QString& RawArguments, const std::function<QString(const QString&)>& Expand)
{
    if (RawArguments.trimmed().isEmpty())
        return ctx.Fail(MacroErrEmptyMail);
    const TMailFields f = ParseMailArguments(RawArguments, Expand);
    const TMailSettings& settings = MailSettings();
    if (f.Send) {
        if (!settings.Account.Configured())
            return FailLogged(ctx, "mail", QStringLiteral("-send needs a mail account (server, user, password) in the settings"),
                              MacroErrNotAvailable);
        for (const QString& path : f.Attach.split(u'|', Qt::SkipEmptyParts))
            if (!QFileInfo(path).isFile())
                return FailLogged(ctx, "mail", QStringLiteral("the attachment %1 is not there").arg(path), MacroErrNotAvailable);
        // The expansion goes on while the worker sends; a failure comes back as a
        // balloon and a log line.
        const TMailAccount account = settings.Account;
        const int timeout = settings.TimeoutMs;
        std::function<void(int, const QString&)> log = [&ctx](int Type, const QString& Text) { ctx.Log(Type, Text); };
        ++PendingMails;
        QThread* worker = QThread::create([account, f, timeout] {
            QString error;
            if (!SendMailSmtp(account, f, timeout, &error))
                ReportFailure(QStringLiteral("The mail to %1 was not sent: %2").arg(f.To, error));
            --PendingMails;
        });
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
        ctx.Log(0, QStringLiteral("mail: sending to %1 in the background").arg(f.To));
        return ctx.Succeed(QString());
    }
    QString error;
    if (!OpenMailForEditing(f, &error))
        return FailLogged(ctx, "mail", error, MacroErrNotAvailable);
    return ctx.Succeed(QString());
}

bool OpenMailForEditing(const TMailFields& Fields, QString* Error)
{
    IDesktopShell& shell = Desktop().Shell();
    if (MailSettings().Method == 1) {
        if (shell.StartProgram(QStringLiteral("xdg-email"), XdgEmailArguments(Fields), QString(), nullptr))
            return true;
        if (Error)
            *Error = QStringLiteral("the mail program could not be opened: ") + shell.LastError();
        return false;
    }
    if (shell.OpenUrl(QUrl(MailtoLink(Fields), QUrl::TolerantMode)))
        return true;
    if (Error)
        *Error = QStringLiteral("the mail address could not be opened: ") + shell.LastError();
    return false;
}

bool OpenBugReportMail(const QString& LogFile, const QString& Subject, const QString& Body, QString* Error)
{
    TMailFields f;
    f.To = MailSettings().ReportTo;
    f.Subject = Subject;
    f.Body = Body;
    if (MailSettings().Method == 1)
        f.Attach = LogFile;
    else
        // A "mailto:" address carries no attachment: the user is told where the log is.
        f.Body += QStringLiteral("\r\n\r\n") + LogFile;
    return OpenMailForEditing(f, Error);
}

bool MacroTakesRawArguments(const QString& Keyword)
{
    return Keyword.compare(QLatin1String("mail"), Qt::CaseInsensitive) == 0 ||
           Keyword.compare(QLatin1String("email"), Qt::CaseInsensitive) == 0;
}

bool MacroMail(TMacroContext& ctx, const QString& arguments)
{
    if (!ctx.Frame())
        return MacroMailRaw(ctx, arguments, {});
    return MacroMailRaw(ctx, arguments, [&ctx](const QString& Raw) {
        return MacroScan::ResolveEscapes(ctx.ExpandNested(Raw, QStringLiteral("mail")));
    });
}

void RegisterMailMacroRoutines()
{
    RegisterMacroRoutine(u"mail", &MacroMail);
    RegisterMacroRoutine(u"email", &MacroMail);
    // Mail failures go to the log until the main window installs its balloon.
    if (!FailureReporter())
        FailureReporter() = [](const QString& Message) { qWarning("%s", qPrintable(Message)); };
}

Q_COREAPP_STARTUP_FUNCTION(RegisterMailMacroRoutines)
