#include "model/NetTransfer.h"

#include "core/InetU.h"

#include <QUrl>
#include <curl/curl.h>
#include <mutex>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurl {
    CURL* h = nullptr;
    curl_slist* headers = nullptr;
    TCurl()
    {
        GlobalInit();
        h = curl_easy_init();
    }
    ~TCurl()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(h);
    }
    TCurl(const TCurl&) = delete;
    TCurl& operator=(const TCurl&) = delete;
};

struct TSink {
    QByteArray* Body = nullptr;
    TNetReply* Reply = nullptr;
    const QByteArray* Upload = nullptr;
    qsizetype UploadAt = 0;
    const std::atomic<bool>* Abort = nullptr;
    QByteArray StatusLine;
};

size_t WriteBody(char* ptr, size_t size, size_t n, void* user)
{
    auto* s = static_cast<TSink*>(user);
    s->Body->append(ptr, qsizetype(size * n));
    return size * n;
}

size_t ReadUpload(char* buf, size_t size, size_t n, void* user)
{
    auto* s = static_cast<TSink*>(user);
    const qsizetype left = s->Upload->size() - s->UploadAt;
    const qsizetype take = qMin<qsizetype>(left, qsizetype(size * n));
    memcpy(buf, s->Upload->constData() + s->UploadAt, size_t(take));
    s->UploadAt += take;
    return size_t(take);
}

size_t WriteHeader(char* ptr, size_t size, size_t n, void* user)
{
    auto* s = static_cast<TSink*>(user);
    const QByteArray line = QByteArray(ptr, qsizetype(size * n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response (after a redirect): only the last one's headers count.
        s->StatusLine = line;
        s->Reply->Headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        s->Reply->Headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return size * n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* s = static_cast<TSink*>(user);
    return s->Abort && s->Abort->load() ? 1 : 0;
}

void ApplyCommon(CURL* h, TSink& sink, int connectMs, int stallMs)
{
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    // A server that sends nothing for stallMs ends the transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(1, (stallMs + 999) / 1000)));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
}

void ApplyProxy(CURL* h, const TNetProxy& p, bool Tunnel)
{
    if (p.Addr.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(h, CURLOPT_PROXY, p.Addr.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROXYPORT, long(p.Port));
    if (Tunnel)
        curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (!p.Usr.isEmpty() && !p.Pass.isEmpty()) {
        // Basic authentication, sent with the first request.
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, p.Usr.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, p.Pass.toUtf8().constData());
    }
}

QString CurlText(CURLcode rc, const char* detail)
{
    const QString d = QString::fromUtf8(detail).trimmed();
    return d.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : d;
}

} // namespace

TNetProxy TNetProxy::Current()
{
    UpdateProxySettings();
    return {ProxyAddr, ProxyPort, ProxyUsr, ProxyPass};
}

TNetSettings& NetSettings()
{
    static TNetSettings s;
    return s;
}

QByteArray TNetReply::Header(const QByteArray& Name) const
{
    const QByteArray n = Name.toLower();
    for (const auto& h : Headers)
        if (h.first == n)
            return h.second;
    return {};
}

TNetReply HttpRequest(const THttpRequest& R)
{
    TNetReply reply;
    TCurl c;
    if (!c.h) {
        reply.Error = QStringLiteral("The network library could not be started");
        return reply;
    }
    TSink sink;
    sink.Body = &reply.Body;
    sink.Reply = &reply;
    sink.Abort = R.Abort;
    CURL* h = c.h;
    ApplyCommon(h, sink, R.ConnectMs > 0 ? R.ConnectMs : NetSettings().HttpConnectMs,
                R.StallMs > 0 ? R.StallMs : NetSettings().HttpStallMs);
    curl_easy_setopt(h, CURLOPT_URL, R.Url.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(R.MaxRedirects));
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // cookies on, kept in memory
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
    const QString ca = R.CAFile.isEmpty() ? NetSettings().CAFile : R.CAFile;
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.toUtf8().constData());
    ApplyProxy(h, R.Proxy, false);
    for (const QByteArray& line : R.ExtraHeaders)
        c.headers = curl_slist_append(c.headers, line.constData());
    if (R.Method == "PUT" || R.Method == "POST") {
        // No "Expect: 100-continue" round trip.
        c.headers = curl_slist_append(c.headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, R.Method.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(R.Body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, R.Body.constData());
    } else if (R.Method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, R.Method.constData());
    }
    if (c.headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, c.headers);
    char detail[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.Code);
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.ContentType = QByteArray(type);
    if (rc != CURLE_OK) {
        reply.Error = rc == CURLE_ABORTED_BY_CALLBACK ? QStringLiteral("The transfer was cancelled")
                                                      : CurlText(rc, detail);
        return reply;
    }
    if (reply.Code >= 400 || reply.Code < 200) {
        reply.Error = sink.StatusLine.isEmpty() ? QStringLiteral("HTTP error %1").arg(reply.Code)
                                                : QString::fromLatin1(sink.StatusLine);
        return reply;
    }
    reply.Ok = true;
    return reply;
}

// ------------------------------------------------------------------ FTP

QString FTPUrl(const TFTPLocation& L, const QString& Path)
{
    QString p = Path;
    while (p.startsWith(u'/'))
        p.remove(0, 1);
    QStringList parts = p.split(u'/');
    for (QString& part : parts)
        part = QString::fromLatin1(QUrl::toPercentEncoding(part));
    // "%2F" first: the path starts at the server's root folder, not at the login folder.
    QString host = L.Host;
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    return QStringLiteral("ftp://") + host + u':' + QString::number(L.Port) + QStringLiteral("/%2F") +
           parts.join(u'/');
}

namespace {

struct TFtpRun {
    TCurl c;
    TSink sink;
    QByteArray body;
    TNetReply reply;
    char detail[CURL_ERROR_SIZE] = {0};

    TFtpRun(const TFTPSession& S, const QString& Url)
    {
        sink.Body = &body;
        sink.Reply = &reply;
        sink.Abort = S.Abort;
        if (!c.h)
            return;
        const int t = S.TimeoutMs > 0 ? S.TimeoutMs : NetSettings().FtpTimeoutMs;
        ApplyCommon(c.h, sink, t, t);
        curl_easy_setopt(c.h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, (t + 999) / 1000)));
        curl_easy_setopt(c.h, CURLOPT_URL, Url.toUtf8().constData());
        curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(c.h, CURLOPT_USERNAME, S.Location.User.toUtf8().constData());
        curl_easy_setopt(c.h, CURLOPT_PASSWORD, S.Location.Password.toUtf8().constData());
        curl_easy_setopt(c.h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(c.h, CURLOPT_TRANSFERTEXT, 0L);  // binary
        // Active mode: the server connects back to the address of the control connection.
        curl_easy_setopt(c.h, CURLOPT_FTPPORT, S.Location.Passive ? nullptr : "-");
        ApplyProxy(c.h, S.Proxy, true);
        curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, detail);
    }

    bool Perform(QString* Error, long* Code = nullptr)
    {
        if (!c.h) {
            if (Error)
                *Error = QStringLiteral("The network library could not be started");
            return false;
        }
        const CURLcode rc = curl_easy_perform(c.h);
        long code = 0;
        curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &code);
        if (Code)
            *Code = code;
        if (rc == CURLE_OK)
            return true;
        if (Error)
            *Error = rc == CURLE_ABORTED_BY_CALLBACK ? QStringLiteral("The transfer was cancelled")
                                                     : CurlText(rc, detail);
        return false;
    }
};

QString PathOr(const TFTPSession& S, const QString& Path) { return Path.isEmpty() ? S.Location.Path : Path; }

} // namespace

bool FTPConnect(const TFTPSession& S, QString* Error)
{
    // A folder address: log in and change to the root folder, nothing more.
    TFtpRun run(S, FTPUrl(S.Location, QString()) + u'/');
    curl_easy_setopt(run.c.h, CURLOPT_NOBODY, 1L);
    return run.Perform(Error);
}

bool FTPDownload(const TFTPSession& S, const QString& Path, QByteArray& Out, long* Code, QString* Error)
{
    TFtpRun run(S, FTPUrl(S.Location, PathOr(S, Path)));
    const bool ok = run.Perform(Error, Code);
    Out = ok ? run.body : QByteArray();
    return ok;
}

bool FTPUpload(const TFTPSession& S, const QString& Path, const QByteArray& Data, QString* Error)
{
    TFtpRun run(S, FTPUrl(S.Location, PathOr(S, Path)));
    run.sink.Upload = &Data;
    curl_easy_setopt(run.c.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(run.c.h, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(run.c.h, CURLOPT_READDATA, &run.sink);
    curl_easy_setopt(run.c.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(Data.size()));
    return run.Perform(Error);
}

QList<TFTPListEntry> ParseFTPListing(const QByteArray& Listing)
{
    QList<TFTPListEntry> out;
    for (const QByteArray& raw : Listing.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // permissions, links, owner, group, size, month, day, time or year, name
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 9 || f[0].size() < 10)
            continue;
        // The name is what follows the eighth field (it may hold blanks).
        qsizetype at = 0;
        for (int i = 0; i < 8; ++i) {
            at = line.indexOf(f[i], at) + f[i].size();
        }
        QString name = line.mid(at).trimmed();
        if (f[0].startsWith(u'l')) {
            const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0)
                name.truncate(arrow);
        }
        out.append({name, f[0]});
    }
    return out;
}

bool FTPListFolder(const TFTPSession& S, const QString& Path, QList<TFTPListEntry>& Entries, QString* Error)
{
    const QString dir = ExtractUrlDir(PathOr(S, Path));
    QString url = FTPUrl(S.Location, dir);
    if (!url.endsWith(u'/'))
        url += u'/';
    TFtpRun run(S, url);
    if (!run.Perform(Error))
        return false;
    Entries = ParseFTPListing(run.body);
    return true;
}

namespace {
const TFTPListEntry* FindListed(const QList<TFTPListEntry>& Entries, const QString& Name)
{
    for (const TFTPListEntry& e : Entries)
        if (e.IsFile() && e.Name == Name)
            return &e;
    return nullptr;
}
} // namespace

bool FTPFileExists(const TFTPSession& S, const QString& Path)
{
    QList<TFTPListEntry> entries;
    if (!FTPListFolder(S, Path, entries))
        return false;
    return FindListed(entries, ExtractUrlFileName(PathOr(S, Path))) != nullptr;
}

bool FTPFileIsReadOnly(const TFTPSession& S, const QString& Path)
{
    QList<TFTPListEntry> entries;
    if (!FTPListFolder(S, Path, entries))
        return false;
    const TFTPListEntry* e = FindListed(entries, ExtractUrlFileName(PathOr(S, Path)));
    return e && !e->Permissions.contains(u'w');
}

double FTPGetFileDate(const TFTPSession& S, const QString& Path, QString* Error)
{
    TFtpRun run(S, FTPUrl(S.Location, PathOr(S, Path)));
    curl_easy_setopt(run.c.h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(run.c.h, CURLOPT_FILETIME, 1L);
    if (!run.Perform(Error))
        return 0;
    curl_off_t t = -1;
    if (curl_easy_getinfo(run.c.h, CURLINFO_FILETIME_T, &t) != CURLE_OK || t < 0) {
        if (Error)
            *Error = QStringLiteral("The server did not tell the file's date");
        return 0;
    }
    return double(t) / 86400.0 + 25569.0;
}
