#include "model/NetTransfer.h"

#include "core/InetU.h"
#include "core/VekDialogs.h"
#include "model/PhraseArchive.h"
#include "model/VekFile.h"

#include <QElapsedTimer>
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
    qint64 MaxBytes = 0;  // 0: no cap
    qint64 Moved = 0;     // bytes of every kind both ways, for the stall limit
    TNetLimit Limit = TNetLimit::None;
    int StalledMs = 0;    // the window of the stall rule that ended the transfer
};

size_t WriteBody(char* ptr, size_t size, size_t n, void* user)
{
    auto* s = static_cast<TSink*>(user);
    s->Moved += qint64(size * n);
    if (s->MaxBytes > 0 && s->Body->size() + qint64(size * n) > s->MaxBytes) {
        s->Limit = TNetLimit::TooLarge;
        return 0;
    }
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
    s->Moved += take;
    return size_t(take);
}

size_t WriteHeader(char* ptr, size_t size, size_t n, void* user)
{
    auto* s = static_cast<TSink*>(user);
    s->Moved += qint64(size * n);
    const QByteArray line = QByteArray(ptr, qsizetype(size * n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response (after a redirect): only the last one's headers count.
        s->StatusLine = line;
        s->Reply->Headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A body announced beyond the cap is refused before a byte of it arrives.
        if (name == "content-length" && s->MaxBytes > 0 && value.toLongLong() > s->MaxBytes) {
            s->Limit = TNetLimit::TooLarge;
            return 0;
        }
        s->Reply->Headers.append({name, value});
    }
    return size * n;
}

void ApplyCommon(CURL* h, TSink& sink, int connectMs)
{
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // FTP's control replies count as bytes moved.
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
}

// Fewer than Bytes moved in any window of Ms is a stall (Ms 0: no rule).
struct TStallRule {
    int Ms = 0;
    qint64 Bytes = 1;
};

// The limits of one transfer, checked between short waits for its sockets: up to two
// stall rules (a silence, and a trickle too slow for a download) and a time limit.
struct TLimits {
    TStallRule Stall[2];
    int TimeLimitMs = 0;
};

// Runs the transfer. The abort flag, the time limit and the stall limit are looked at
// at least every 50 ms, so that no server, silent or trickling, holds a thread that
// is asked to stop.
CURLcode RunTransfer(CURL* h, TSink& sink, const TLimits& L)
{
    CURLM* m = curl_multi_init();
    if (!m)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(m, h);
    QElapsedTimer clock;
    clock.start();
    qint64 windowStart[2] = {0, 0}, windowMoved[2] = {0, 0};
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &left))
                if (msg->msg == CURLMSG_DONE)
                    result = msg->data.result;
            break;
        }
        if (sink.Abort && sink.Abort->load()) {
            sink.Limit = TNetLimit::Cancelled;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        const qint64 now = clock.elapsed();
        if (L.TimeLimitMs > 0 && now >= L.TimeLimitMs) {
            sink.Limit = TNetLimit::TimeLimit;
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        for (int i = 0; i < 2 && sink.Limit == TNetLimit::None; ++i) {
            const TStallRule& rule = L.Stall[i];
            if (rule.Ms <= 0 || now - windowStart[i] < rule.Ms)
                continue;
            if (sink.Moved - windowMoved[i] < rule.Bytes) {
                sink.Limit = TNetLimit::Stalled;
                sink.StalledMs = rule.Ms;
                result = CURLE_OPERATION_TIMEDOUT;
            }
            windowStart[i] = now;
            windowMoved[i] = sink.Moved;
        }
        if (sink.Limit == TNetLimit::Stalled)
            break;
        curl_multi_poll(m, nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(m, h);
    curl_multi_cleanup(m);
    return result;
}

// The text of a failed transfer: the limit that ended it, or libcurl's words.
QString FailureText(CURLcode rc, const TSink& sink, const char* detail, const TLimits& L)
{
    switch (sink.Limit) {
    case TNetLimit::None: break;
    case TNetLimit::TooLarge:
        return SafeFormat(NetLimitText(TNetLimit::TooLarge), {QString::number(sink.MaxBytes >> 20)});
    case TNetLimit::TimeLimit:
        return SafeFormat(NetLimitText(TNetLimit::TimeLimit), {QString::number((L.TimeLimitMs + 999) / 1000)});
    case TNetLimit::Stalled:
        return SafeFormat(NetLimitText(TNetLimit::Stalled), {QString::number((sink.StalledMs + 999) / 1000)});
    case TNetLimit::Cancelled: return NetLimitText(TNetLimit::Cancelled);
    }
    const QString d = QString::fromUtf8(detail).trimmed();
    return d.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : d;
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

} // namespace

qint64 DownloadCapBytes()
{
    return qMin(NetSettings().DownloadCapBytes, TPhraseArchive::MemoryEntryCap());
}

QString NetLimitText(TNetLimit Limit)
{
    switch (Limit) {
    case TNetLimit::None: return {};
    case TNetLimit::TooLarge: return FileMessageText(3720);
    case TNetLimit::TimeLimit: return FileMessageText(3721);
    case TNetLimit::Stalled: return FileMessageText(3722);
    case TNetLimit::Cancelled: return FileMessageText(3723);
    }
    return {};
}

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
    sink.MaxBytes = R.MaxBytes;
    CURL* h = c.h;
    ApplyCommon(h, sink, R.ConnectMs > 0 ? R.ConnectMs : NetSettings().HttpConnectMs);
    const TLimits limits{{{R.StallMs > 0 ? R.StallMs : NetSettings().HttpStallMs, NetSettings().StallBytes}, {}},
                         R.TimeLimitMs};
    curl_easy_setopt(h, CURLOPT_URL, R.Url.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(R.MaxRedirects));
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // cookies on, kept in memory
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
    const CURLcode rc = RunTransfer(h, sink, limits);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.Code);
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.ContentType = QByteArray(type);
    if (rc != CURLE_OK) {
        reply.Limit = sink.Limit;
        reply.Error = FailureText(rc, sink, detail, limits);
        // What came of a refused body is not kept.
        reply.Body = QByteArray();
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
    TLimits limits;

    TFtpRun(const TFTPSession& S, const QString& Url)
    {
        sink.Body = &body;
        sink.Reply = &reply;
        sink.Abort = S.Abort;
        sink.MaxBytes = S.MaxBytes;
        if (!c.h)
            return;
        const int t = S.TimeoutMs > 0 ? S.TimeoutMs : NetSettings().FtpTimeoutMs;
        // No byte at all for the time-out is a stall, and so is a download's trickle.
        limits = {{{t, 1}, {S.StallMs, S.StallBytes}}, S.TimeLimitMs};
        ApplyCommon(c.h, sink, t);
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

    bool Perform(QString* Error, long* Code = nullptr, TNetLimit* Limit = nullptr)
    {
        if (!c.h) {
            if (Error)
                *Error = QStringLiteral("The network library could not be started");
            return false;
        }
        const CURLcode rc = RunTransfer(c.h, sink, limits);
        long code = 0;
        curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &code);
        if (Code)
            *Code = code;
        if (Limit)
            *Limit = sink.Limit;
        if (rc == CURLE_OK)
            return true;
        if (Error)
            *Error = FailureText(rc, sink, detail, limits);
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

bool FTPDownload(const TFTPSession& S, const QString& Path, QByteArray& Out, long* Code, QString* Error,
                 TNetLimit* Limit)
{
    TFtpRun run(S, FTPUrl(S.Location, PathOr(S, Path)));
    const bool ok = run.Perform(Error, Code, Limit);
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
