#include "model/DropBox.h"

#include "core/InetU.h"
#include "model/OAuth.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QUrlQuery>
#include <mutex>

const char* const DropBoxAppKey = "q3mdk9txpw2bnzf";
const char* const DropBoxAppSecret = "e6hutb0kvj5ymqa";

namespace {
std::mutex& TokenMutex()
{
    static std::mutex m;
    return m;
}
TDropBoxTokenPair& TokenPair()
{
    static TDropBoxTokenPair p;
    return p;
}
TDropBoxConsent& ConsentHook()
{
    static TDropBoxConsent c;
    return c;
}

QString NoHosts()
{
    return QStringLiteral("The cloud folder's service addresses are not configured");
}

// "&"-separated name=value pairs of a token reply.
QString ReplyValue(const QByteArray& Body, const QString& Name)
{
    const QUrlQuery q(QString::fromUtf8(Body).trimmed());
    return q.queryItemValue(Name, QUrl::FullyDecoded);
}

QJsonObject Json(const QByteArray& Text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(Text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw EDropBoxError(QStringLiteral("The service's answer cannot be read: ") + err.errorString());
    return doc.object();
}
} // namespace

TDropBoxSettings& DropBoxSettings()
{
    static TDropBoxSettings s;
    return s;
}

TDropBoxTokenPair DropBoxAccessToken()
{
    std::lock_guard lock(TokenMutex());
    return TokenPair();
}

void SetDropBoxAccessToken(const TDropBoxTokenPair& Pair)
{
    std::lock_guard lock(TokenMutex());
    TokenPair() = Pair;
}

void SetDropBoxConsent(TDropBoxConsent Consent) { ConsentHook() = std::move(Consent); }
const TDropBoxConsent& DropBoxConsent() { return ConsentHook(); }

QString EncodeDropBoxPath(const QString& Path)
{
    QByteArray bytes = Path.toUtf8();
    bytes.replace('&', QByteArray()).replace('?', QByteArray());
    return UrlEncodeBytes(bytes, false).replace(QLatin1String("%2F"), QLatin1String("/"));
}

double ParseDropBoxDate(const QString& Text)
{
    // "Sat, 21 Aug 2010 22:31:20 +0000"
    const QStringList f = Text.mid(5).split(u' ', Qt::SkipEmptyParts);
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (f.size() < 4)
        throw EVekError(QStringLiteral("Wrong date time format"));
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (f[1] == QLatin1String(months[i]))
            month = i + 1;
    const QStringList hms = f[3].split(u':');
    bool okD = false, okY = false;
    const int day = f[0].toInt(&okD), year = f[2].toInt(&okY);
    if (month == 0 || !okD || !okY || hms.size() != 3)
        throw EVekError(QStringLiteral("Wrong date time format"));
    const QDate d(year, month, day);
    const QTime t(hms[0].toInt(), hms[1].toInt(), hms[2].toInt());
    if (!d.isValid() || !t.isValid())
        throw EVekError(QStringLiteral("Wrong date time format"));
    QDateTime dt(d, t, Qt::UTC);
    // The zone is ±hhmm: the time it names lies that far ahead of UTC.
    if (f.size() > 4) {
        const QString z = f[4];
        if (z.size() == 5 && (z[0] == u'+' || z[0] == u'-')) {
            const int minutes = z.mid(1, 2).toInt() * 60 + z.mid(3, 2).toInt();
            dt = dt.addSecs((z[0] == u'+' ? -60 : 60) * minutes);
        }
    }
    return double(dt.toMSecsSinceEpoch()) / 86400000.0 + 25569.0;
}

TDropBox::TDropBox(const QString& AKey, const QString& ASecret, const QString& AToken, const QString& ATokenSecret)
    : fToken(AToken), fTokenSecret(ATokenSecret), Key(AKey), Secret(ASecret)
{
    fAuthorised = !AToken.isEmpty() && !ATokenSecret.isEmpty();
}

TNetReply TDropBox::Send(const QByteArray& Method, const QString& Url, const QByteArray& Body, bool Limited)
{
    THttpRequest r;
    r.Method = Method;
    r.Url = Url;
    r.Body = Body;
    r.Proxy = fProxy;
    r.ConnectMs = 5000;
    r.StallMs = 10000;
    r.CAFile = DropBoxSettings().CAFile;
    r.Abort = fAbort;
    if (!fProxy.Addr.isEmpty())
        r.ExtraHeaders << "Pragma: no-cache";
    return HttpRequest(Limited ? r.DownloadLimited() : r);
}

void TDropBox::CheckAuthorised()
{
    if (fAuthorised)
        return;
    if (!Authorise())
        throw EDropBoxError(QStringLiteral("Application is not authorised"));
}

bool TDropBox::Authorise()
{
    const TDropBoxSettings& s = DropBoxSettings();
    try {
        if (!s.Configured())
            throw EDropBoxError(NoHosts());
        const TOAuthConsumer consumer(Key, Secret);
        const TOAuthSignatureMethod_HMAC_SHA1 hmac;
        Status(QStringLiteral("Retrieving request token..."));
        TOAuthRequest req(s.ApiUrl + QStringLiteral("/1/oauth/request_token"));
        req.FromConsumerAndToken(consumer, nullptr);
        req.Sign_Request(hmac, consumer, nullptr);
        TNetReply reply = Send("GET", req.HTTPURL() + u'?' + req.GetString());
        if (!reply.Ok)
            throw EDropBoxError(reply.Error, reply.Code);
        fToken = ReplyValue(reply.Body, QStringLiteral("oauth_token"));
        fTokenSecret = ReplyValue(reply.Body, QStringLiteral("oauth_token_secret"));
        Status(QStringLiteral("Got request token"));

        const bool granted = OnAuthorise ? OnAuthorise() : DoUserAuthorise();
        if (!granted)
            throw EDropBoxError(QStringLiteral("User failed to authorise the application"));

        Status(QStringLiteral("Retrieving access token..."));
        const TOAuthToken requestToken(fToken, fTokenSecret);
        req.SetHTTPURL(s.ApiUrl + QStringLiteral("/1/oauth/access_token"));
        req.FromConsumerAndToken(consumer, &requestToken);
        req.Sign_Request(hmac, consumer, &requestToken);
        reply = Send("GET", req.HTTPURL() + u'?' + req.GetString());
        if (!reply.Ok)
            throw EDropBoxError(reply.Error, reply.Code);
        fToken = ReplyValue(reply.Body, QStringLiteral("oauth_token"));
        fTokenSecret = ReplyValue(reply.Body, QStringLiteral("oauth_token_secret"));
        fUID = ReplyValue(reply.Body, QStringLiteral("uid"));
        if (fToken.isEmpty() || fTokenSecret.isEmpty())
            throw EDropBoxError(QStringLiteral("The service gave no access token"));
        if (OnAccess)
            OnAccess(fToken, fTokenSecret);
        Status(QStringLiteral("Got access token"));
        fAuthorised = true;
        return true;
    } catch (const EVekError& e) {
        fToken.clear();
        fTokenSecret.clear();
        fAuthorised = false;
        Status(QStringLiteral("Authorisation error: ") + e.Message());
        return false;
    }
}

bool TDropBox::DoUserAuthorise()
{
    Status(QStringLiteral("Requesting user authorisation..."));
    const TDropBoxSettings& s = DropBoxSettings();
    const QString url = s.WebUrl + QStringLiteral("/1/oauth/authorize?oauth_token=") + fToken +
                        QStringLiteral("&oauth_callback=") + TOAuthUtil::urlEncodeRFC3986(s.CallbackUrl);
    if (!DropBoxConsent())
        return false;
    const bool ok = DropBoxConsent()(url, s.CallbackUrl);
    if (ok)
        Status(QStringLiteral("Authorisation successfull"));
    return ok;
}

void TDropBox::Withdraw()
{
    fToken.clear();
    fTokenSecret.clear();
    fUID.clear();
    fAuthorised = false;
    if (OnAccess)
        OnAccess(QString(), QString());
}

TNetReply TDropBox::Signed(const QByteArray& Method, const QString& Base, const QString& PathPattern,
                           const QString& Root, const QString& Path, const QByteArray& Body, bool Limited)
{
    if (!DropBoxSettings().Configured())
        throw EDropBoxError(NoHosts());
    CheckAuthorised();
    QString p = Path;
    while (p.startsWith(u'/'))
        p.remove(0, 1);
    const QString url = Base + PathPattern.arg(Root, EncodeDropBoxPath(p));
    const TOAuthConsumer consumer(Key, Secret);
    const TOAuthToken token(fToken, fTokenSecret);
    TOAuthRequest req(url);
    req.SetMethod(QString::fromLatin1(Method));
    req.FromConsumerAndToken(consumer, &token);
    req.Sign_Request(TOAuthSignatureMethod_HMAC_SHA1(), consumer, &token);
    const QString query =
        QStringLiteral("oauth_consumer_key=%1&oauth_nonce=%2&oauth_signature_method=%3&oauth_timestamp=%4"
                       "&oauth_token=%5&oauth_version=%6&oauth_signature=%7")
            .arg(req.Parameter(QStringLiteral("oauth_consumer_key")), req.Parameter(QStringLiteral("oauth_nonce")),
                 req.Parameter(QStringLiteral("oauth_signature_method")),
                 req.Parameter(QStringLiteral("oauth_timestamp")), req.Parameter(QStringLiteral("oauth_token")),
                 req.Parameter(QStringLiteral("oauth_version")), req.Parameter(QStringLiteral("oauth_signature")));
    TNetReply reply = Send(Method, url + u'?' + query, Body, Limited);
    if (!reply.Ok && reply.Code == 401)
        Withdraw();
    return reply;
}

double TDropBox::FileDate(const QString& AFile, const QString& Root)
{
    Status(QStringLiteral("Retrieving file date..."));
    const TNetReply r = Signed("GET", DropBoxSettings().ApiUrl, QStringLiteral("/1/metadata/%1/%2"), Root, AFile);
    if (!r.Ok)
        throw EDropBoxError(r.Error, r.Code);
    const double d = ParseDropBoxDate(Json(r.Body).value(QStringLiteral("modified")).toString());
    Status(QStringLiteral("File date retrieved successfully"));
    return d;
}

bool TDropBox::FileExists(const QString& AFile, const QString& Root)
{
    Status(QStringLiteral("Checking if file exists..."));
    const TNetReply r = Signed("GET", DropBoxSettings().ApiUrl, QStringLiteral("/1/metadata/%1/%2"), Root, AFile);
    if (!r.Ok && r.Code == 404)
        return false;
    if (!r.Ok)
        throw EDropBoxError(r.Error, r.Code);
    Status(QStringLiteral("Checking for file existance successfull"));
    return true;
}

double TDropBox::DownloadFile(const QString& FromPath, QByteArray& Data, const QString& Root)
{
    Status(QStringLiteral("Downloading file..."));
    TNetReply r =
        Signed("GET", DropBoxSettings().ContentUrl, QStringLiteral("/1/files/%1/%2"), Root, FromPath, {}, true);
    if (!r.Ok)
        throw EDropBoxError(r.Error, r.Code);
    const QJsonObject meta = Json(r.Header("x-dropbox-metadata"));
    Status(QStringLiteral("File revision: ") + meta.value(QStringLiteral("rev")).toString());
    Data = std::move(r.Body);
    const double d = ParseDropBoxDate(meta.value(QStringLiteral("modified")).toString());
    Status(QStringLiteral("File downloaded successfully"));
    return d;
}

double TDropBox::UploadFile(const QByteArray& Data, const QString& ToPath, const QString& Root)
{
    Status(QStringLiteral("Uploading file..."));
    const TNetReply r =
        Signed("PUT", DropBoxSettings().ContentUrl, QStringLiteral("/1/files_put/%1/%2"), Root, ToPath, Data);
    if (!r.Ok)
        throw EDropBoxError(r.Error, r.Code);
    const QJsonObject meta = Json(r.Body);
    Status(QStringLiteral("File uploaded successfully"));
    Status(QStringLiteral("File revision: ") + meta.value(QStringLiteral("rev")).toString());
    return ParseDropBoxDate(meta.value(QStringLiteral("modified")).toString());
}
