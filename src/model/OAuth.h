#pragma once
// OAuth 1.0 request signing with HMAC-SHA1, as the cloud-folder client uses it.

#include <QString>
#include <QStringList>

class TOAuthConsumer {
public:
    TOAuthConsumer(const QString& Key, const QString& Secret) : FKey(Key), FSecret(Secret) {}
    TOAuthConsumer(const QString& Key, const QString& Secret, const QString& Callback_URL)
        : FKey(Key), FSecret(Secret), FCallback_URL(Callback_URL)
    {
    }
    QString Key() const { return FKey; }
    QString Secret() const { return FSecret; }
    QString Callback_URL() const { return FCallback_URL; }

private:
    QString FKey, FSecret, FCallback_URL;
};

class TOAuthToken {
public:
    TOAuthToken(const QString& Key, const QString& Secret) : FKey(Key), FSecret(Secret) {}
    virtual ~TOAuthToken() = default;
    QString Key() const { return FKey; }
    QString Secret() const { return FSecret; }
    virtual QString AsString() const;

private:
    QString FKey, FSecret;
};

class TOAuthSignatureMethod;

class TOAuthRequest {
public:
    explicit TOAuthRequest(const QString& HTTPURL);
    void SetHTTPURL(const QString& HTTPURL);
    QString HTTPURL() const { return FHTTPURL; }
    // "GET" unless "POST" or "PUT" is given.
    void SetMethod(const QString& Method);
    QString Method() const { return FMethod; }
    // Fills the OAuth parameters (the token only when one is given).
    void FromConsumerAndToken(const TOAuthConsumer& Consumer, const TOAuthToken* Token);
    void Sign_Request(const TOAuthSignatureMethod& Signature_Method, const TOAuthConsumer& Consumer,
                      const TOAuthToken* Token);
    // The value of a parameter ("oauth_signature" is stored encoded).
    QString Parameter(const QString& Name) const;
    // The base URI of the signature: scheme, host and path, encoded as one text.
    QString BaseURI() const;
    QString Fields() const { return FFields; }
    QStringList Parameters() const { return FParameters; }
    void SetParameters(const QStringList& P) { FParameters = P; }
    QString BaseString() const { return FBaseString; }
    void SetBaseString(const QString& S) { FBaseString = S; }
    QString GetString() const { return FGetString; }
    QString Version() const { return FVersion; }

    // Nonce and time stamp of the next FromConsumerAndToken; tests fix them.
    QString NextNonce, NextTimestamp;

private:
    QStringList FParameters;
    QString FHTTPURL, FScheme, FHost, FPath, FFields;
    QString FVersion = QStringLiteral("1.0");
    QString FBaseString, FGetString;
    QString FMethod = QStringLiteral("GET");
};

class TOAuthSignatureMethod {
public:
    virtual ~TOAuthSignatureMethod() = default;
    virtual QString get_name() const = 0;
    virtual QString build_signature(TOAuthRequest& Request, const TOAuthConsumer& Consumer, const TOAuthToken* Token,
                                    const QString& Method) const = 0;
    bool check_signature(TOAuthRequest& Request, const TOAuthConsumer& Consumer, const TOAuthToken* Token,
                         const QString& Signature) const;
};

class TOAuthSignatureMethod_HMAC_SHA1 : public TOAuthSignatureMethod {
public:
    QString get_name() const override { return QStringLiteral("HMAC-SHA1"); }
    QString build_signature(TOAuthRequest& Request, const TOAuthConsumer& Consumer, const TOAuthToken* Token,
                            const QString& Method) const override;
};

struct TOAuthUtil {
    static QString urlEncodeRFC3986(const QString& URL);
    static QString urlDecodeRFC3986(const QString& URL);
};

// A fresh random nonce (32 hexadecimal digits): two requests never share one.
QString OAuthNonce();
