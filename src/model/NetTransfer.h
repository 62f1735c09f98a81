#pragma once
// Blocking HTTP(S) and FTP transfers through libcurl, for the network workers of
// remote phrase files (never called on the main thread while it must stay responsive).
// Every transfer has a connect time-out and a stall limit (fewer than StallBytes moved
// in StallMs ends it: a silent server and one that trickles alike), may have a size cap
// and a time limit, and can be aborted from another thread through its abort flag; an
// abort takes effect within a few tens of milliseconds, whatever the server does.

#include "core/StrParseU.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>

// The proxy a worker uses: a copy of the process-wide proxy settings taken on the main
// thread when the worker is made. An empty address means no proxy.
struct TNetProxy {
    QString Addr;
    int Port = 0;
    QString Usr;
    QString Pass;
    // The process-wide settings, refreshed by their mode (core/InetU.h).
    static TNetProxy Current();
};

// Process-wide settings of the network access (main thread; workers copy what they use).
struct TNetSettings {
    int HttpConnectMs = 5000;
    // A web transfer, and a phrase file's download of any kind, that moves fewer than
    // StallBytes in any HttpStallMs is stalled.
    int HttpStallMs = 10000;
    qint64 StallBytes = 1024;
    // A phrase file downloaded from a web or FTP address or the cloud folder: at most this
    // many bytes (and never more than the reader opens, TPhraseArchive::MemoryEntryCap),
    // within this time.
    qint64 DownloadCapBytes = qint64(256) * 1024 * 1024;
    int DownloadTimeMs = 60000;
    // FTP connect, reply and stall time-outs.
    int FtpTimeoutMs = 2000;
    // Certificate authorities for HTTPS; empty: the system's.
    QString CAFile;
};
TNetSettings& NetSettings();
// The cap of a phrase file's download: the setting, and never beyond what the reader opens.
qint64 DownloadCapBytes();

// Why a transfer failed where the reason is one of the limits above.
enum class TNetLimit { None, TooLarge, TimeLimit, Stalled, Cancelled };

struct TNetReply {
    bool Ok = false;       // the transfer succeeded (HTTP: status 2xx)
    TNetLimit Limit = TNetLimit::None;
    long Code = 0;         // HTTP status or last FTP reply code
    QByteArray Body;
    QByteArray ContentType;
    // Headers of the last response, names lower-cased.
    QList<QPair<QByteArray, QByteArray>> Headers;
    QString Error;         // text of the failure
    QByteArray Header(const QByteArray& Name) const;
};

struct THttpRequest {
    QByteArray Method = "GET";
    QString Url;
    QByteArray Body;                 // sent with PUT and POST
    QList<QByteArray> ExtraHeaders;  // "Name: value"
    TNetProxy Proxy;
    int MaxRedirects = 2;
    int ConnectMs = 0;  // 0: NetSettings()
    int StallMs = 0;
    QString CAFile;     // empty: NetSettings().CAFile
    qint64 MaxBytes = 0;  // the body's cap; 0: none
    int TimeLimitMs = 0;  // the whole transfer's; 0: none
    const std::atomic<bool>* Abort = nullptr;
    // The same request with a phrase file's download limits (cap and time limit).
    THttpRequest DownloadLimited() const
    {
        THttpRequest r = *this;
        r.MaxBytes = DownloadCapBytes();
        r.TimeLimitMs = NetSettings().DownloadTimeMs;
        return r;
    }
};

// One request; cookies are kept for its redirects. A status of 400 or above fails with
// the status line as error text.
TNetReply HttpRequest(const THttpRequest& Request);

// ---- FTP (binary transfers; passive or active mode as the location says) ----------

struct TFTPSession {
    TFTPLocation Location;
    TNetProxy Proxy;
    int TimeoutMs = 0;  // 0: NetSettings()
    const std::atomic<bool>* Abort = nullptr;
    // A download's limits (a phrase file's: DownloadLimited). Besides the time-out's
    // silence, fewer than StallBytes moved in any StallMs is a stall.
    qint64 MaxBytes = 0;  // 0: none
    int TimeLimitMs = 0;  // of each transfer; 0: none
    int StallMs = 0;      // 0: only the time-out's silence
    qint64 StallBytes = 0;
    // The same session with a phrase file's download limits: the cap, the time limit and
    // the stall limit of a web download.
    TFTPSession DownloadLimited() const
    {
        TFTPSession s = *this;
        s.MaxBytes = DownloadCapBytes();
        s.TimeLimitMs = NetSettings().DownloadTimeMs;
        s.StallMs = NetSettings().HttpStallMs;
        s.StallBytes = NetSettings().StallBytes;
        return s;
    }
};

// The text of a failure for its limit (empty for None): what the user reads.
QString NetLimitText(TNetLimit Limit);

// Logs in and changes to the root folder. False (and Error) when that fails.
bool FTPConnect(const TFTPSession& S, QString* Error = nullptr);
// Fetches Path (empty: the location's path) into Out. Code gets the last reply code
// (550: the file is not there).
bool FTPDownload(const TFTPSession& S, const QString& Path, QByteArray& Out, long* Code = nullptr,
                 QString* Error = nullptr, TNetLimit* Limit = nullptr);
// Stores Data under Path (empty: the location's path), replacing what is there.
bool FTPUpload(const TFTPSession& S, const QString& Path, const QByteArray& Data, QString* Error = nullptr);
// One entry of a folder listing.
struct TFTPListEntry {
    QString Name;
    QString Permissions;  // "-rw-r--r--"; first character "-" for a file
    bool IsFile() const { return Permissions.startsWith(u'-'); }
};
// Lists the folder of Path (its part before the last "/"). False on any error.
bool FTPListFolder(const TFTPSession& S, const QString& Path, QList<TFTPListEntry>& Entries,
                   QString* Error = nullptr);
// Reads a Unix-style listing ("LIST" reply).
QList<TFTPListEntry> ParseFTPListing(const QByteArray& Listing);
// The folder lists a file named exactly (with case) as Path's last part.
bool FTPFileExists(const TFTPSession& S, const QString& Path);
// That listed file's permissions carry no "w".
bool FTPFileIsReadOnly(const TFTPSession& S, const QString& Path);
// The file's modification time (MDTM) in UTC as days since 1899-12-30; 0 on any error.
double FTPGetFileDate(const TFTPSession& S, const QString& Path, QString* Error = nullptr);
// The URL that libcurl is given for Path on the session's server (absolute path).
QString FTPUrl(const TFTPLocation& L, const QString& Path);
