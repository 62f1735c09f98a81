#include "core/Directory.h"

#include "core/GenFuncU.h"
#include "core/InetU.h"

#include <QRegularExpression>
#include <QUrl>

#include <ldap.h>
#include <memory>

namespace {

struct TLdapFree {
    void operator()(LDAP* L) const { ldap_unbind_ext_s(L, nullptr, nullptr); }
};
struct TMessageFree {
    void operator()(LDAPMessage* M) const { ldap_msgfree(M); }
};

QString LdapError(const char* Step, int Code)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(Step), QString::fromUtf8(ldap_err2string(Code)));
}

timeval Timeval(int Ms)
{
    return timeval{Ms / 1000, (Ms % 1000) * 1000};
}

bool Fail(QString* Error, const QString& Text)
{
    if (Error)
        *Error = Text;
    return false;
}

} // namespace

TDirectorySettings& DirectorySettings()
{
    static TDirectorySettings s;
    return s;
}

QString EscapeLdapFilterValue(const QString& Value)
{
    QByteArray out;
    for (char c : Value.toUtf8()) {
        if (c == '\\' || c == '*' || c == '(' || c == ')' || c == '\0')
            out += '\\' + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            out += c;
    }
    return QString::fromUtf8(out);
}

bool ReadDirectoryAttribute(const TDirectorySettings& Settings, const QString& Attribute, const QString& DN,
                            QString& Value, QString* Error)
{
    Value.clear();
    if (!Settings.Configured())
        return Fail(Error, QStringLiteral("no directory server is set"));
    // An attribute name or an object identifier, with options such as ";lang-de".
    static const QRegularExpression name(QStringLiteral("^([A-Za-z][A-Za-z0-9-]*|[0-9]+(\\.[0-9]+)+)(;[A-Za-z0-9-]+)*$"));
    if (!name.match(Attribute).hasMatch())
        return Fail(Error, QStringLiteral("\"%1\" is no attribute name").arg(Attribute));
    const QUrl url(Settings.Url);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"ldap" && scheme != u"ldaps")
        return Fail(Error, QStringLiteral("the directory address must be ldap:// or ldaps://"));

    LDAP* raw = nullptr;
    int rc = ldap_initialize(&raw, Settings.Url.toUtf8().constData());
    if (rc != LDAP_SUCCESS || !raw)
        return Fail(Error, LdapError("connect", rc));
    std::unique_ptr<LDAP, TLdapFree> ld(raw);
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    const timeval connect = Timeval(Settings.ConnectMs);
    const timeval total = Timeval(Settings.TimeoutMs);
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &connect);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &total);
    if (!Settings.CAFile.isEmpty()) {
        const QByteArray ca = Settings.CAFile.toLocal8Bit();
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_CACERTFILE, ca.constData());
        const int fresh = 0;
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &fresh);
    }
    // The account's password crosses the network encrypted, except to this machine.
    if (scheme == u"ldap" && !IsLoopbackHost(url.host())) {
        rc = ldap_start_tls_s(ld.get(), nullptr, nullptr);
        if (rc != LDAP_SUCCESS)
            return Fail(Error, LdapError("STARTTLS", rc));
    }
    const QByteArray bindDn = Settings.BindDN.toUtf8();
    QByteArray password = Settings.Password.toUtf8();
    berval credentials{ber_len_t(password.size()), password.data()};
    rc = ldap_sasl_bind_s(ld.get(), bindDn.isEmpty() ? nullptr : bindDn.constData(), LDAP_SASL_SIMPLE,
                          &credentials, nullptr, nullptr, nullptr);
    if (rc != LDAP_SUCCESS)
        return Fail(Error, LdapError("login", rc));

    QByteArray base, filter;
    int scope = LDAP_SCOPE_BASE;
    if (DN.isEmpty()) {
        base = Settings.Base.toUtf8();
        QString f = Settings.UserFilter;
        filter = f.replace(QLatin1String("%u"), EscapeLdapFilterValue(GetWindowsUserName())).toUtf8();
        scope = LDAP_SCOPE_SUBTREE;
    } else {
        base = DN.toUtf8();
        filter = "(objectClass=*)";
    }
    QByteArray attribute = Attribute.toUtf8();
    char* attributes[] = {attribute.data(), nullptr};
    timeval limit = total;
    LDAPMessage* found = nullptr;
    rc = ldap_search_ext_s(ld.get(), base.constData(), scope, filter.constData(), attributes, 0, nullptr, nullptr,
                           &limit, 2, &found);
    std::unique_ptr<LDAPMessage, TMessageFree> result(found);
    if (rc == LDAP_SIZELIMIT_EXCEEDED)
        return Fail(Error, QStringLiteral("several directory entries match the user %1").arg(GetWindowsUserName()));
    if (rc != LDAP_SUCCESS)
        return Fail(Error, LdapError("search", rc));
    LDAPMessage* entry = ldap_first_entry(ld.get(), result.get());
    if (!entry)
        return Fail(Error, DN.isEmpty() ? QStringLiteral("the directory has no entry for the user %1").arg(GetWindowsUserName())
                                        : QStringLiteral("the directory has no entry %1").arg(DN));
    // The entry answers with the attribute or, for a supertype such as "name", with
    // its subtypes ("cn", "sn", ...): the first one given is taken.
    BerElement* ber = nullptr;
    char* first = ldap_first_attribute(ld.get(), entry, &ber);
    if (ber)
        ber_free(ber, 0);
    berval** values = first ? ldap_get_values_len(ld.get(), entry, first) : nullptr;
    ldap_memfree(first);
    if (!values || !values[0]) {
        ldap_value_free_len(values);
        return Fail(Error, QStringLiteral("the entry has no attribute %1").arg(Attribute));
    }
    Value = QString::fromUtf8(values[0]->bv_val, qsizetype(values[0]->bv_len));
    ldap_value_free_len(values);
    return true;
}
