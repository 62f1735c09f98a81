#pragma once
// The web-service commands: "bitly" (a short address from a link-shortening service),
// "twitter" (a status update), "translate" and "langdetect". Each request runs on a
// worker thread with connect and total time-outs and a cap on the reply, while the
// main thread goes on handling events; the proxy of the settings is tried first and
// the request goes out directly when it brought no reply. Replies are read with the
// XML and JSON parsers. The services' addresses are settings (config.xml [Services]);
// a service without one answers with a clear error.

#include <QByteArray>
#include <QString>

#include <functional>

class TMacroContext;

struct TWebServiceSettings {
    QString Shortener; // base address, "/v3/shorten" is added
    QString Status;    // base address, "/statuses/update.xml" is added
    QString Translate; // base address, "/ajax/services/language/translate" is added
    QString Detect;    // base address, "/ajax/services/language/detect" is added
    int ConnectMs = 5000;
    int TotalMs = 20000;
    qint64 MaxReply = 4 * 1024 * 1024;
};
TWebServiceSettings& WebServiceSettings();

struct TWebRequest {
    QString Url;
    QByteArray Form;     // POST body (form-encoded); GET when empty
    QString User, Password; // basic authentication, sent with the first request
};
struct TWebReply {
    bool Ok = false; // a reply with a 2xx status came
    long Status = 0;
    QByteArray Body;
    QString Error;
};
// Runs one request on a worker thread (proxy first when one is set, then directly),
// handling events while it waits. Plain HTTP only to this machine: other addresses
// must be HTTPS.
TWebReply RunWebRequest(const TWebRequest& Request);

// The short address in a link shortener's XML reply (status_code 200), else empty.
QString ParseShortenerReply(const QByteArray& Xml);
// responseData.translatedText of a JSON reply, else empty.
QString ParseTranslation(const QByteArray& Json);
// responseData.language, isReliable and confidence of a JSON reply.
QString ParseDetection(const QByteArray& Json, bool& Reliable, double& Confidence);

// The work of a "translate" or "langdetect" command as a job for a worker thread that
// may block (the settings and the proxy are taken now; the request takes at most
// TotalMs): the value, or false with the reason. Empty, with Error, for other keywords
// and when the request cannot go out (no service set, no usable address).
std::function<bool(QString& Value, QString& Error)> WebCommandValueJob(const QString& Keyword,
                                                                       const QString& Arguments, int TotalMs,
                                                                       QString& Error);

// ---- routines of the command table ----
bool MacroBitly(TMacroContext& ctx, const QString& arguments);
bool MacroTwitter(TMacroContext& ctx, const QString& arguments);
bool MacroTranslate(TMacroContext& ctx, const QString& arguments);
bool MacroLangDetect(TMacroContext& ctx, const QString& arguments);
void RegisterWebMacroRoutines();
