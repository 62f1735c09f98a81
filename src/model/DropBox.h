#pragma once
// The cloud-folder client for phrase files of file type 5: version 1 of the service's
// REST interface with OAuth 1.0 signed requests, in the application's own folder (root
// "sandbox"). The service's hosts are settings with no defaults: without them every
// call fails with a clear error, and the file falls back to its cache copy.
// Calls block; they run on worker threads (or the main thread for backups).

#include "core/StrParseU.h"
#include "model/NetTransfer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

// Base addresses ("https://host[:port]") of the three endpoints and the consent page.
struct TDropBoxSettings {
    QString ApiUrl;       // token requests, metadata, file operations
    QString ContentUrl;   // file contents
    QString WebUrl;       // the consent page "/1/oauth/authorize"
    QString CallbackUrl;  // where the consent page sends the browser when access is granted
    QString CAFile;       // empty: NetSettings().CAFile
    bool Configured() const { return !ApiUrl.isEmpty() && !ContentUrl.isEmpty() && !WebUrl.isEmpty(); }
};
TDropBoxSettings& DropBoxSettings();

// The application's credentials.
extern const char* const DropBoxAppKey;
extern const char* const DropBoxAppSecret;

// The access token pair of this run: never written to disk. Thread-safe.
struct TDropBoxTokenPair {
    QString Token, Secret;
};
TDropBoxTokenPair DropBoxAccessToken();
void SetDropBoxAccessToken(const TDropBoxTokenPair& Pair);

// Asks the user to grant access in a browser at AuthoriseUrl (main thread; installed
// by the program's widgets). True when access was granted.
using TDropBoxConsent = std::function<bool(const QString& AuthoriseUrl, const QString& CallbackUrl)>;
void SetDropBoxConsent(TDropBoxConsent Consent);
const TDropBoxConsent& DropBoxConsent();

// A failed call: the HTTP status (0 when the request did not reach the service).
class EDropBoxError : public EVekError {
public:
    EDropBoxError(const QString& Message, long Code = 0) : EVekError(Message), fCode(Code) {}
    long Code() const { return fCode; }

private:
    long fCode;
};

class TDropBox {
public:
    using TStatusEvent = std::function<void(const QString& Status)>;
    using TAuthoriseEvent = std::function<bool()>;
    using TAccessEvent = std::function<void(const QString& AToken, const QString& ATokenSecret)>;

    TDropBox(const QString& AKey, const QString& ASecret, const QString& AToken, const QString& ATokenSecret);

    void SetProxySettings(const TNetProxy& Proxy) { fProxy = Proxy; }
    void SetAbort(const std::atomic<bool>* Abort) { fAbort = Abort; }
    TStatusEvent OnStatus;
    TAuthoriseEvent OnAuthorise;
    TAccessEvent OnAccess;

    QString Token() const { return fToken; }

    // Runs the authorisation when not authorised; raises when it fails.
    void CheckAuthorised();
    bool Authorise();
    // The consent through DropBoxConsent(); True when granted.
    bool DoUserAuthorise();

    // The file's "modified" time in UTC (days since 1899-12-30).
    double FileDate(const QString& AFile, const QString& Root);
    // False on 404.
    bool FileExists(const QString& AFile, const QString& Root);
    double DownloadFile(const QString& FromPath, QByteArray& Data, const QString& Root);
    double UploadFile(const QByteArray& Data, const QString& ToPath, const QString& Root);

private:
    // Limited: a phrase file's download, with its cap and time limit.
    TNetReply Signed(const QByteArray& Method, const QString& Base, const QString& PathPattern,
                     const QString& Root, const QString& Path, const QByteArray& Body = {}, bool Limited = false);
    TNetReply Send(const QByteArray& Method, const QString& Url, const QByteArray& Body = {}, bool Limited = false);
    void Status(const QString& S)
    {
        if (OnStatus)
            OnStatus(S);
    }
    void Withdraw();

    bool fAuthorised = false;
    QString fToken, fTokenSecret, fUID;
    QString Key, Secret;
    TNetProxy fProxy;
    const std::atomic<bool>* fAbort = nullptr;
};

// The path's UTF-8 bytes URL-encoded (blank as "%20"), "&" and "?" left out, slashes kept.
QString EncodeDropBoxPath(const QString& Path);
// "Sat, 21 Aug 2010 22:31:20 +0000" in UTC (days since 1899-12-30); raises
// EVekError("Wrong date time format") for a month name it does not know.
double ParseDropBoxDate(const QString& Text);
