#pragma once
// Internet helpers: the MD5 fingerprint that names cache copies, backups and
// desktop keys of phrase files; "<br>" to line breaks; URL and form encoding and
// decoding; and the process-wide proxy settings that every HTTP and FTP connection
// of the program uses.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Whether Host names this machine ("localhost", 127.x.x.x, "::1" with or without brackets):
// plain-text protocols are spoken only to such hosts.
bool IsLoopbackHost(const QString& Host);

// MD5 of the UTF-8 bytes of S as 32 upper-case hexadecimal digits.
QString GetMD5Hex(const QString& S);

// Every "<br/>" and then every "<br>" (any letter case) replaced by CR LF.
QString BrToCRLF(const QString& S);

// Decodes the "%" escapes of S. Escapes are read as bytes: runs of them that form
// valid UTF-8 become the characters they encode; a run that is not valid UTF-8 is
// read as Latin-1 (one character per byte). An escape of 00 or one that is not two
// hexadecimal digits is dropped together with the (at most two) characters after "%".
QString UrlDecode(const QString& S);

// URL-encodes S: ASCII letters, digits and _ ' , - . stay; a blank becomes "+" when
// PlusForBlank, else "%20"; every other character is written as the "%XX" escapes
// of its UTF-8 bytes ("&" is %26, "?" is %3F).
QString UrlEncodeChars(const QString& S, bool PlusForBlank);

// The same encoding over bytes (for example a text's UTF-8 form): every byte other
// than the kept characters becomes "%" and two upper-case hexadecimal digits.
QString UrlEncodeBytes(const QByteArray& S, bool PlusForBlank);

// CR LF, then LF, then CR, then "&", then the blank, each replaced by "+".
QString PlusEncode(const QString& S);

// "\u0026quot;" becomes a double quote, then every double backslash one backslash.
QString UnescapeJsonQuotes(const QString& S);

// ---- Proxy settings (process-wide) -------------------------------------------------

enum TProxyMode : std::uint8_t {
    pmNone = 0,     // no proxy
    pmManual = 1,   // given on the command line
    pmSystem = 2,   // taken from the environment (http_proxy, https_proxy, no_proxy)
};

extern std::uint8_t ProxyMode;
extern QString ProxyAddr;
extern int ProxyPort;
extern QString ProxyUsr;
extern QString ProxyPass;
// Hosts and domains that are reached without the proxy (from no_proxy in mode 2).
extern QStringList ProxyBypass;

// The proxy of the user's environment: http_proxy (or HTTP_PROXY), else https_proxy
// (or HTTPS_PROXY), written as [scheme://][user[:password]@]host[:port][/].
// Host empty and Port 80 when none is set; a port that is not a number gives an empty
// host and port 0. Bypass gets the entries of no_proxy (or NO_PROXY).
void ReadBrowserProxy(QString& Host, int& Port, QString& User, QString& Password, QStringList* Bypass = nullptr);

// The same over given variable values, for callers that do not read the environment.
void ParseProxyValue(const QString& Value, QString& Host, int& Port, QString& User, QString& Password);

// Refreshes the proxy settings by ProxyMode: mode 0 clears them (port 80), mode 2
// reads the environment, mode 1 keeps what the command line gave.
void UpdateProxySettings();

// True when a connection to Host must not use the proxy (an entry of ProxyBypass
// equals Host or is a domain suffix of it, or is "*").
bool ProxyBypassed(const QString& Host);

// True when the environment names a proxy (the start-up then uses mode 2).
bool EnvironmentHasProxy();
