#include "macros/MacroWeb.h"

#include "macros/MacroOptions.h"

#include "core/InetU.h"
#include "core/WorkerWait.h"
#include "macros/Macros.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>
#include <curl/curl.h>

namespace {

struct TSink {
    QByteArray* Body;
    qint64 Max;
    bool Capped = false;
};

size_t Collect(char* Data, size_t Size, size_t Count, void* User)
{
    auto* s = static_cast<TSink*>(User);
    const qint64 n = qint64(Size * Count);
    if (s->Body->size() + n > s->Max) {
        s->Capped = true;
        return 0; // ends the transfer
    }
    s->Body->append(Data, n);
    return size_t(n);
}

struct TProxy {
    QString Addr, User, Pass;
    int Port = 0;
};

// One blocking transfer (worker threads only).
TWebReply Perform(const TWebRequest& R, const TProxy* Proxy, const TWebServiceSettings& S)
{
    TWebReply reply;
    CURL* c = curl_easy_init();
    if (!c) {
        reply.Error = QStringLiteral("the network library could not start");
        return reply;
    }
    const QByteArray url = R.Url.toUtf8(), user = R.User.toUtf8(), pass = R.Password.toUtf8();
    QByteArray proxy, proxyUser, proxyPass;
    TSink sink{&reply.Body, S.MaxReply};
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(S.ConnectMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(S.TotalMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!R.Form.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, R.Form.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(R.Form.size()));
    }
    if (!user.isEmpty() || !pass.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }
    if (Proxy) {
        proxy = Proxy->Addr.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(c, CURLOPT_PROXYPORT, long(Proxy->Port));
        if (!Proxy->User.isEmpty() && !Proxy->Pass.isEmpty()) {
            proxyUser = Proxy->User.toUtf8();
            proxyPass = Proxy->Pass.toUtf8();
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPass.constData());
        }
    } else {
        // Directly: the environment's proxy variables are not taken behind our back.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    }
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.Status);
    curl_easy_cleanup(c);
    if (sink.Capped) {
        reply.Error = QStringLiteral("the reply is larger than %1 bytes").arg(S.MaxReply);
        reply.Body.clear();
    } else if (rc != CURLE_OK) {
        reply.Error = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(curl_easy_strerror(rc)),
                                                   QString::fromUtf8(errorText).trimmed());
    } else if (reply.Status < 200 || reply.Status > 299) {
        reply.Error = QStringLiteral("the service answered with status %1").arg(reply.Status);
    } else {
        reply.Ok = true;
    }
    return reply;
}

// The value of a "-name value" option list scanned from the end, names without a
// leading blank, as the web commands write them.
QStringList ScanWebOptions(const QString& Arguments, const QStringList& Names, QList<bool>* Present = nullptr)
{
    QStringList values(Names.size());
    QString text = Arguments;
    if (Present)
        *Present = QList<bool>(Names.size(), false);
    for (qsizetype p = text.size() - 1; p >= 0; --p)
        for (qsizetype i = 0; i < Names.size(); ++i)
            if (OptionNameAt(text, p, Names[i])) {
                values[i] = ResolveOptionEscapes(text.mid(p + Names[i].size() + 1).trimmed());
                text.truncate(p);
                if (Present)
                    (*Present)[i] = true;
                break;
            }
    return values;
}

QString ServiceUrl(const QString& Base, const char* Path)
{
    return Base.isEmpty() ? QString() : Base + QLatin1String(Path);
}

bool NoService(TMacroContext& ctx, const char* Keyword, const char* Service, const char* Key)
{
    return FailLogged(ctx, Keyword,
                      QStringLiteral("no %1 service is set (config.xml [Services] %2=)")
                          .arg(QLatin1String(Service), QLatin1String(Key)),
                      MacroErrNotAvailable);
}

QJsonObject ResponseData(const QByteArray& Json)
{
    return QJsonDocument::fromJson(Json).object().value(QStringLiteral("responseData")).toObject();
}

} // namespace

TWebServiceSettings& WebServiceSettings()
{
    static TWebServiceSettings settings;
    return settings;
}

namespace {

// What a request needs besides itself, checked and taken on the calling thread; the
// error when it cannot go out.
struct TPreparedRequest {
    std::optional<TProxy> Proxy;
    TWebServiceSettings Settings;
    QString Error;
};

TPreparedRequest PrepareRequest(const TWebRequest& Request)
{
    TPreparedRequest p;
    const QUrl url(Request.Url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        p.Error = QStringLiteral("\"%1\" is no web address").arg(Request.Url);
        return p;
    }
    // Credentials and texts cross the network encrypted.
    if (scheme == u"http" && !IsLoopbackHost(url.host())) {
        p.Error = QStringLiteral("the service address must be https://");
        return p;
    }
    UpdateProxySettings();
    if (!ProxyAddr.isEmpty() && !ProxyBypassed(url.host()))
        p.Proxy = TProxy{ProxyAddr, ProxyUsr, ProxyPass, ProxyPort};
    p.Settings = WebServiceSettings();
    return p;
}

// The proxy first when one is set, then directly (blocking).
TWebReply PerformPrepared(const TWebRequest& Request, const TPreparedRequest& P)
{
    if (P.Proxy) {
        TWebReply reply = Perform(Request, &*P.Proxy, P.Settings);
        if (!reply.Body.isEmpty() || reply.Ok)
            return reply;
    }
    return Perform(Request, nullptr, P.Settings);
}

QString TranslateUrl(const QString& Base, const QStringList& o)
{
    return Base + QStringLiteral("?v=1.0&ie=UTF8&q=") + UrlEncodeBytes(o[2].toUtf8(), true) + QStringLiteral("&langpair=") +
           UrlEncodeChars(o[0], false) + QStringLiteral("%7C") + UrlEncodeChars(o[1], false);
}

QString DetectUrl(const QString& Base, const QStringList& o)
{
    return Base + QStringLiteral("?v=1.0&ie=UTF8&q=") + UrlEncodeBytes(o[2].toUtf8(), true);
}

// The language a detection reply names, emptied when it is not reliable enough.
QString DetectedLanguage(const QByteArray& Body, bool ReliableAsked, double MinConfidence)
{
    bool reliable = false;
    double confidence = 0;
    QString language = ParseDetection(Body, reliable, confidence);
    if ((ReliableAsked && !reliable) || (MinConfidence > 0 && MinConfidence > confidence))
        language.clear();
    return language;
}

double MinConfidenceOf(const QString& Text)
{
    bool isNumber = false;
    const double v = Text.toDouble(&isNumber);
    return isNumber ? v : -1;
}

} // namespace

TWebReply RunWebRequest(const TWebRequest& Request)
{
    const TPreparedRequest prepared = PrepareRequest(Request);
    TWebReply reply;
    if (!prepared.Error.isEmpty()) {
        reply.Error = prepared.Error;
        return reply;
    }
    // Events go on being handled (the keyboard hook among them) while the request runs.
    RunWhileHandlingEvents([&] { reply = PerformPrepared(Request, prepared); });
    return reply;
}

std::function<bool(QString& Value, QString& Error)> WebCommandValueJob(const QString& Keyword,
                                                                       const QString& Arguments, int TotalMs,
                                                                       QString& Error)
{
    const bool translate = Keyword == u"translate";
    if (!translate && Keyword != u"langdetect") {
        Error = QStringLiteral("\"%1\" asks no web service").arg(Keyword);
        return {};
    }
    QList<bool> present;
    const QStringList o =
        translate ? ScanWebOptions(Arguments, {QStringLiteral("-fromlang"), QStringLiteral("-tolang"), QStringLiteral("-text")})
                  : ScanWebOptions(Arguments,
                                   {QStringLiteral("-reliable"), QStringLiteral("-minconfidence"), QStringLiteral("-text")},
                                   &present);
    if (!translate && o[2].isEmpty())
        return [](QString& Value, QString&) {
            Value.clear();
            return true;
        };
    const QString base = translate ? ServiceUrl(WebServiceSettings().Translate, "/ajax/services/language/translate")
                                   : ServiceUrl(WebServiceSettings().Detect, "/ajax/services/language/detect");
    if (base.isEmpty()) {
        Error = QStringLiteral("no %1 service is set (config.xml [Services] %2=)")
                    .arg(translate ? QStringLiteral("translation") : QStringLiteral("language-detection"),
                         translate ? QStringLiteral("Translate") : QStringLiteral("Detect"));
        return {};
    }
    TWebRequest r;
    r.Url = translate ? TranslateUrl(base, o) : DetectUrl(base, o);
    TPreparedRequest prepared = PrepareRequest(r);
    if (!prepared.Error.isEmpty()) {
        Error = prepared.Error;
        return {};
    }
    if (TotalMs > 0)
        prepared.Settings.TotalMs = std::min(prepared.Settings.TotalMs, TotalMs);
    const bool reliableAsked = !translate && present[0];
    const double minConfidence = translate ? -1 : MinConfidenceOf(o[1]);
    return [r, prepared, translate, reliableAsked, minConfidence](QString& Value, QString& Error) {
        const TWebReply reply = PerformPrepared(r, prepared);
        if (!reply.Ok) {
            Error = reply.Error;
            return false;
        }
        Value = translate ? ParseTranslation(reply.Body) : DetectedLanguage(reply.Body, reliableAsked, minConfidence);
        return true;
    };
}

QString ParseShortenerReply(const QByteArray& Xml)
{
    QXmlStreamReader xml(Xml);
    QString status, url;
    QStringList path;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::DTD)
            return QString(); // nothing declared by the reply is expanded
        if (t == QXmlStreamReader::StartElement) {
            path.append(xml.name().toString());
            if (path.size() == 2 && path[1] == u"status_code")
                status = xml.readElementText().trimmed(), path.removeLast();
            else if (path.size() == 3 && path[1] == u"data" && path[2] == u"url")
                url = xml.readElementText().trimmed(), path.removeLast();
        } else if (t == QXmlStreamReader::EndElement && !path.isEmpty()) {
            path.removeLast();
        }
    }
    if (xml.hasError())
        return QString();
    return status == u"200" ? url : QString();
}

QString ParseTranslation(const QByteArray& Json)
{
    return ResponseData(Json).value(QStringLiteral("translatedText")).toString();
}

QString ParseDetection(const QByteArray& Json, bool& Reliable, double& Confidence)
{
    const QJsonObject data = ResponseData(Json);
    Reliable = data.value(QStringLiteral("isReliable")).toBool(false);
    Confidence = data.value(QStringLiteral("confidence")).toDouble(0);
    return data.value(QStringLiteral("language")).toString();
}

bool MacroBitly(TMacroContext& ctx, const QString& arguments)
{
    QList<bool> present;
    const QStringList o =
        ScanWebOptions(arguments, {QStringLiteral("-usr"), QStringLiteral("-apikey"), QStringLiteral("-url")}, &present);
    const QString longUrl = present.contains(true) ? o[2] : arguments.trimmed();
    const QString base = ServiceUrl(WebServiceSettings().Shortener, "/v3/shorten");
    if (base.isEmpty())
        return NoService(ctx, "bitly", "link-shortening", "Shortener");
    TWebRequest r;
    r.Url = base + QStringLiteral("?login=") + UrlEncodeChars(o[0], true) + QStringLiteral("&apiKey=") +
            UrlEncodeChars(o[1], true) + QStringLiteral("&uri=") + UrlEncodeChars(longUrl, true) +
            QStringLiteral("&format=xml");
    const TWebReply reply = RunWebRequest(r);
    if (!reply.Ok)
        return FailLogged(ctx, "bitly", reply.Error, MacroErrNotAvailable);
    const QString shortUrl = ParseShortenerReply(reply.Body);
    if (shortUrl.isEmpty())
        return FailLogged(ctx, "bitly", QStringLiteral("the service gave no short address"), MacroErrNotAvailable);
    return ctx.SucceedOutside(shortUrl);
}

bool MacroTwitter(TMacroContext& ctx, const QString& arguments)
{
    const QStringList o = ScanWebOptions(arguments, {QStringLiteral("-usr"), QStringLiteral("-pass"), QStringLiteral("-text")});
    const QString base = ServiceUrl(WebServiceSettings().Status, "/statuses/update.xml");
    if (base.isEmpty())
        return NoService(ctx, "twitter", "status-update", "Status");
    TWebRequest r;
    r.Url = base;
    r.Form = "status=" + PlusEncode(o[2]).toUtf8();
    r.User = o[0];
    r.Password = o[1];
    const TWebReply reply = RunWebRequest(r);
    if (!reply.Ok)
        return FailLogged(ctx, "twitter", QStringLiteral("the status was not posted: ") + reply.Error,
                          MacroErrNotAvailable);
    return ctx.Succeed(QString());
}

bool MacroTranslate(TMacroContext& ctx, const QString& arguments)
{
    const QStringList o =
        ScanWebOptions(arguments, {QStringLiteral("-fromlang"), QStringLiteral("-tolang"), QStringLiteral("-text")});
    const QString base = ServiceUrl(WebServiceSettings().Translate, "/ajax/services/language/translate");
    if (base.isEmpty())
        return NoService(ctx, "translate", "translation", "Translate");
    TWebRequest r;
    r.Url = TranslateUrl(base, o);
    const TWebReply reply = RunWebRequest(r);
    if (!reply.Ok) {
        ctx.Log(0, QStringLiteral("translate: %1").arg(reply.Error));
        if (ctx.Host().ShowMessage)
            ctx.Host().ShowMessage(reply.Error);
        return ctx.Succeed(QString());
    }
    return ctx.SucceedOutside(ParseTranslation(reply.Body));
}

bool MacroLangDetect(TMacroContext& ctx, const QString& arguments)
{
    QList<bool> present;
    const QStringList o = ScanWebOptions(
        arguments, {QStringLiteral("-reliable"), QStringLiteral("-minconfidence"), QStringLiteral("-text")}, &present);
    const bool reliableAsked = present[0];
    const double minConfidence = MinConfidenceOf(o[1]);
    if (o[2].isEmpty())
        return ctx.Succeed(QString());
    const QString base = ServiceUrl(WebServiceSettings().Detect, "/ajax/services/language/detect");
    if (base.isEmpty())
        return NoService(ctx, "langdetect", "language-detection", "Detect");
    TWebRequest r;
    r.Url = DetectUrl(base, o);
    const TWebReply reply = RunWebRequest(r);
    if (!reply.Ok)
        return FailLogged(ctx, "langdetect", reply.Error, MacroErrNotAvailable);
    return ctx.SucceedOutside(DetectedLanguage(reply.Body, reliableAsked, minConfidence));
}

void RegisterWebMacroRoutines()
{
    RegisterMacroRoutine(u"bitly", &MacroBitly);
    RegisterMacroRoutine(u"twitter", &MacroTwitter);
    RegisterMacroRoutine(u"translate", &MacroTranslate);
    RegisterMacroRoutine(u"langdetect", &MacroLangDetect);
}

Q_COREAPP_STARTUP_FUNCTION(RegisterWebMacroRoutines)
