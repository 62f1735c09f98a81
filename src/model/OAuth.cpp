#include "model/OAuth.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>

QString TOAuthToken::AsString() const
{
    return QStringLiteral("oauth_token=") + FKey + QStringLiteral("&oauth_token_secret=") + FSecret;
}

QString TOAuthUtil::urlEncodeRFC3986(const QString& URL)
{
    QString out;
    const QByteArray bytes = URL.toUtf8();
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            out += QChar(c);
        else
            out += QStringLiteral("%%1").arg(int(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString TOAuthUtil::urlDecodeRFC3986(const QString& URL)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(URL.toUtf8()));
}

QString OAuthNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex().toUpper());
}

TOAuthRequest::TOAuthRequest(const QString& HTTPURL) { SetHTTPURL(HTTPURL); }

void TOAuthRequest::SetHTTPURL(const QString& HTTPURL)
{
    FHTTPURL = HTTPURL;
    const qsizetype q = HTTPURL.indexOf(u'?');
    const QString base = q >= 0 ? HTTPURL.left(q) : HTTPURL;
    FFields = q >= 0 ? HTTPURL.mid(q + 1) : QString();
    const qsizetype schemeEnd = base.indexOf(QLatin1String("://"));
    FScheme = schemeEnd >= 0 ? base.left(schemeEnd) : QString();
    const qsizetype hostStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    const qsizetype pathStart = base.indexOf(u'/', hostStart);
    FHost = pathStart >= 0 ? base.mid(hostStart, pathStart - hostStart) : base.mid(hostStart);
    FPath = pathStart >= 0 ? base.mid(pathStart) : QString();
    FParameters.clear();
}

void TOAuthRequest::SetMethod(const QString& Method)
{
    FMethod = (Method == QLatin1String("POST") || Method == QLatin1String("PUT")) ? Method : QStringLiteral("GET");
}

QString TOAuthRequest::BaseURI() const
{
    return TOAuthUtil::urlEncodeRFC3986(FScheme + QStringLiteral("://") + FHost + FPath);
}

QString TOAuthRequest::Parameter(const QString& Name) const
{
    const QString prefix = Name + u'=';
    for (const QString& p : FParameters)
        if (p.startsWith(prefix))
            return p.mid(prefix.size());
    return {};
}

void TOAuthRequest::FromConsumerAndToken(const TOAuthConsumer& Consumer, const TOAuthToken* Token)
{
    FParameters.clear();
    const QString timestamp =
        NextTimestamp.isEmpty() ? QString::number(QDateTime::currentSecsSinceEpoch()) : NextTimestamp;
    const QString nonce = NextNonce.isEmpty() ? OAuthNonce() : NextNonce;
    NextNonce.clear();
    NextTimestamp.clear();
    FParameters << QStringLiteral("oauth_consumer_key=") + Consumer.Key() << QStringLiteral("oauth_nonce=") + nonce
                << QStringLiteral("oauth_timestamp=") + timestamp;
    if (Token)
        FParameters << QStringLiteral("oauth_token=") + Token->Key();
    FParameters << QStringLiteral("oauth_version=") + FVersion;
}

void TOAuthRequest::Sign_Request(const TOAuthSignatureMethod& Signature_Method, const TOAuthConsumer& Consumer,
                                 const TOAuthToken* Token)
{
    // The OAuth parameters stay in name order.
    FParameters.insert(2, QStringLiteral("oauth_signature_method=") + Signature_Method.get_name());
    const QString signature = Signature_Method.build_signature(*this, Consumer, Token, FMethod);
    FParameters.insert(3, QStringLiteral("oauth_signature=") + TOAuthUtil::urlEncodeRFC3986(signature));
    FGetString = FParameters.join(u'&');
}

bool TOAuthSignatureMethod::check_signature(TOAuthRequest& Request, const TOAuthConsumer& Consumer,
                                            const TOAuthToken* Token, const QString& Signature) const
{
    return build_signature(Request, Consumer, Token, QStringLiteral("GET")) == Signature;
}

QString TOAuthSignatureMethod_HMAC_SHA1::build_signature(TOAuthRequest& Request, const TOAuthConsumer& Consumer,
                                                         const TOAuthToken* Token, const QString& Method) const
{
    using U = TOAuthUtil;
    QList<QPair<QString, QString>> params;
    auto add = [&](const QString& nameValue, bool Decode) {
        const qsizetype eq = nameValue.indexOf(u'=');
        QString name = eq >= 0 ? nameValue.left(eq) : nameValue;
        QString value = eq >= 0 ? nameValue.mid(eq + 1) : QString();
        if (Decode) {
            // Query fields arrive percent-encoded; they are encoded anew below.
            name = U::urlDecodeRFC3986(QString(name).replace(u'+', u' '));
            value = U::urlDecodeRFC3986(QString(value).replace(u'+', u' '));
        }
        if (name == QLatin1String("oauth_signature"))
            return;
        params.append({U::urlEncodeRFC3986(name), U::urlEncodeRFC3986(value)});
    };
    for (const QString& p : Request.Parameters())
        add(p, false);
    if (!Request.Fields().isEmpty())
        for (const QString& f : Request.Fields().split(u'&', Qt::SkipEmptyParts))
            add(f, true);
    std::sort(params.begin(), params.end());
    QStringList joined;
    for (const auto& p : params)
        joined << p.first + u'=' + p.second;
    const QString base = Method + u'&' + Request.BaseURI() + u'&' + U::urlEncodeRFC3986(joined.join(u'&'));
    Request.SetBaseString(base);
    const QString key =
        U::urlEncodeRFC3986(Consumer.Secret()) + u'&' + (Token ? U::urlEncodeRFC3986(Token->Secret()) : QString());
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(base.toUtf8(), key.toUtf8(), QCryptographicHash::Sha1).toBase64());
}
