#include "core/InetU.h"

#include <QCryptographicHash>

std::uint8_t ProxyMode = pmNone;
QString ProxyAddr;
int ProxyPort = 80;
QString ProxyUsr;
QString ProxyPass;
QStringList ProxyBypass;

namespace {

const char kHex[] = "0123456789ABCDEF";

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsKeptAscii(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '\''
        || c == ',' || c == '-' || c == '.';
}

void AppendEncodedByte(QString& out, unsigned char b, bool plusForBlank)
{
    if (IsKeptAscii(b)) {
        out += QChar(b);
    } else if (b == ' ' && plusForBlank) {
        out += u'+';
    } else {
        out += u'%';
        out += QChar(kHex[b >> 4]);
        out += QChar(kHex[b & 15]);
    }
}

// Length of the valid UTF-8 sequence at bytes[i], 0 when none starts there.
int Utf8SequenceLength(const QByteArray& bytes, int i)
{
    const auto at = [&](int k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    const int n = bytes.size();
    if (b0 < 0x80)
        return 1;
    auto cont = [&](int k) { return k < n && (at(k) & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2))
            return 0;
        const unsigned char b1 = at(i + 1);
        if (b0 == 0xE0 && b1 < 0xA0)
            return 0; // overlong
        if (b0 == 0xED && b1 >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3))
            return 0;
        const unsigned char b1 = at(i + 1);
        if (b0 == 0xF0 && b1 < 0x90)
            return 0; // overlong
        if (b0 == 0xF4 && b1 >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Bytes of decoded escapes: valid UTF-8 sequences as their characters, every other
// byte as the Latin-1 character of its code.
void AppendDecodedBytes(QString& out, const QByteArray& bytes)
{
    int i = 0;
    while (i < bytes.size()) {
        const int len = Utf8SequenceLength(bytes, i);
        if (len == 0) {
            out += QChar(static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, len);
            i += len;
        }
    }
}

QString EnvFirst(std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        const QString v = qEnvironmentVariable(n).trimmed();
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

} // namespace

bool IsLoopbackHost(const QString& Host)
{
    return Host == u"localhost" || Host.startsWith(QLatin1String("127.")) || Host == u"::1" || Host == u"[::1]";
}

QString GetMD5Hex(const QString& S)
{
    return QString::fromLatin1(QCryptographicHash::hash(S.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString BrToCRLF(const QString& S)
{
    QString r = S;
    r.replace(QLatin1String("<br/>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    r.replace(QLatin1String("<br>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    return r;
}

QString UrlDecode(const QString& S)
{
    QString out;
    out.reserve(S.size());
    QByteArray run;
    const int n = S.size();
    int i = 0;
    while (i < n) {
        if (S[i] != u'%') {
            if (!run.isEmpty()) {
                AppendDecodedBytes(out, run);
                run.clear();
            }
            out += S[i];
            ++i;
            continue;
        }
        // "%" and up to two characters read as one hexadecimal number.
        const int digits = qMin(2, n - i - 1);
        int value = digits > 0 ? 0 : -1;
        for (int k = 1; k <= digits; ++k) {
            const int h = HexValue(S[i + k]);
            if (h < 0) {
                value = -1;
                break;
            }
            value = value * 16 + h;
        }
        if (value > 0)
            run.append(static_cast<char>(value));
        i += 1 + digits;
    }
    if (!run.isEmpty())
        AppendDecodedBytes(out, run);
    return out;
}

QString UrlEncodeChars(const QString& S, bool PlusForBlank)
{
    return UrlEncodeBytes(S.toUtf8(), PlusForBlank);
}

QString UrlEncodeBytes(const QByteArray& S, bool PlusForBlank)
{
    QString out;
    out.reserve(S.size() * 3);
    for (char c : S)
        AppendEncodedByte(out, static_cast<unsigned char>(c), PlusForBlank);
    return out;
}

QString PlusEncode(const QString& S)
{
    QString r = S;
    r.replace(QLatin1String("\r\n"), QLatin1String("+"));
    r.replace(u'\n', u'+');
    r.replace(u'\r', u'+');
    r.replace(u'&', u'+');
    r.replace(u' ', u'+');
    return r;
}

QString UnescapeJsonQuotes(const QString& S)
{
    QString r = S;
    r.replace(QLatin1String("\\u0026quot;"), QLatin1String("\""));
    r.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return r;
}

void ParseProxyValue(const QString& Value, QString& Host, int& Port, QString& User, QString& Password)
{
    Host.clear();
    User.clear();
    Password.clear();
    Port = 80;
    QString v = Value.trimmed();
    if (v.isEmpty())
        return;
    const int scheme = v.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        v = v.mid(scheme + 3);
    const int slash = v.indexOf(u'/');
    if (slash >= 0)
        v.truncate(slash);
    const int at = v.lastIndexOf(u'@');
    if (at >= 0) {
        const QString info = v.left(at);
        v = v.mid(at + 1);
        const int colon = info.indexOf(u':');
        User = UrlDecode(colon >= 0 ? info.left(colon) : info);
        if (colon >= 0)
            Password = UrlDecode(info.mid(colon + 1));
    }
    bool hasPort = false;
    bool valid = true;
    QString portText;
    if (v.startsWith(u'[')) {
        const int close = v.indexOf(u']');
        Host = close < 0 ? QString() : v.mid(1, close - 1);
        const QString rest = close < 0 ? QString() : v.mid(close + 1);
        valid = close > 0 && (rest.isEmpty() || rest.startsWith(u':'));
        hasPort = rest.startsWith(u':');
        portText = rest.mid(1);
    } else {
        const int colon = v.indexOf(u':');
        Host = colon >= 0 ? v.left(colon) : v;
        hasPort = colon >= 0;
        portText = v.mid(colon + 1);
    }
    if (valid && !hasPort) {
        // No port given: 0 stands for the default port of the proxy.
        Port = 0;
        return;
    }
    bool ok = false;
    const int p = portText.toInt(&ok);
    if (!valid || !ok || p < 0 || p > 65535 || !portText.front().isDigit()) {
        Host.clear();
        Port = 0;
        return;
    }
    Port = p;
}

void ReadBrowserProxy(QString& Host, int& Port, QString& User, QString& Password, QStringList* Bypass)
{
    const QString value = EnvFirst({"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"});
    if (value.isEmpty()) {
        Host.clear();
        User.clear();
        Password.clear();
        Port = 80;
    } else {
        ParseProxyValue(value, Host, Port, User, Password);
    }
    if (Bypass) {
        Bypass->clear();
        const QString list = EnvFirst({"no_proxy", "NO_PROXY"});
        for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
            const QString entry = part.trimmed();
            if (!entry.isEmpty())
                Bypass->append(entry);
        }
    }
}

void UpdateProxySettings()
{
    switch (ProxyMode) {
    case pmNone:
        ProxyAddr.clear();
        ProxyUsr.clear();
        ProxyPass.clear();
        ProxyPort = 80;
        ProxyBypass.clear();
        break;
    case pmSystem:
        ReadBrowserProxy(ProxyAddr, ProxyPort, ProxyUsr, ProxyPass, &ProxyBypass);
        break;
    default:
        break;
    }
}

bool ProxyBypassed(const QString& Host)
{
    const QString host = Host.trimmed().toLower();
    if (host.isEmpty())
        return false;
    for (QString entry : ProxyBypass) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        if (!entry.startsWith(u'[')) {
            const int colon = entry.indexOf(u':');
            if (colon >= 0 && entry.indexOf(u':', colon + 1) < 0)
                entry.truncate(colon); // "host:port"
        }
        if (entry.startsWith(QLatin1String("*.")))
            entry.remove(0, 1);
        if (entry.startsWith(u'.')) {
            if (host.endsWith(entry) || host == entry.mid(1))
                return true;
        } else if (!entry.isEmpty() && (host == entry || host.endsWith(u'.' + entry))) {
            return true;
        }
    }
    return false;
}

bool EnvironmentHasProxy()
{
    return !EnvFirst({"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}).isEmpty();
}
