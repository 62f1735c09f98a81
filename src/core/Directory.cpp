#include "core/Directory.h"

#include "core/GenFuncU.h"
#include "core/InetU.h"
#include "core/Logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <cstdlib>
#include <ldap.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <unistd.h>
#include <vector>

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

// The lines of a small text file; none when it cannot be read.
QStringList FileLines(const QString& Path)
{
    QFile f(Path);
    if (Path.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > 1024 * 1024)
        return {};
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines.append(in.readLine().trimmed());
    return lines;
}

// The value of Key in the [Section] of an INI-like file ("key = value", comments with
// "#" or ";"); Section matched without regard to case.
QString IniValue(const QStringList& Lines, const QString& Section, const QString& Key)
{
    QString current;
    for (const QString& line : Lines) {
        if (line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && current.compare(Section, Qt::CaseInsensitive) == 0 &&
            line.left(eq).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

// The first of a list of addresses separated by blanks or commas.
QString FirstUri(const QString& List)
{
    return List.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts).value(0);
}

struct TLdapConf {
    QString Uri, Base, From;
};

// One file in the form of ldap.conf ("KEYWORD value"): URI and BASE, later files
// overriding earlier ones.
void ReadLdapConfFile(const QString& Path, TLdapConf& Conf)
{
    for (const QString& line : FileLines(Path)) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString key = line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
        const QString value = line.mid(key.size()).trimmed();
        if (value.isEmpty())
            continue;
        if (key == u"URI") {
            Conf.Uri = FirstUri(value);
            Conf.From = Path;
        } else if (key == u"BASE") {
            Conf.Base = value;
        }
    }
}

// What libldap itself reads, in its order: the system file, the user's ldaprc files,
// the file LDAPCONF names, the files LDAPRC names, then LDAPURI and LDAPBASE; nothing
// of it when LDAPNOINIT is set.
TLdapConf ReadLdapConf(const TDirectorySources& Sources)
{
    TLdapConf conf;
    if (qEnvironmentVariableIsSet("LDAPNOINIT"))
        return conf;
    ReadLdapConfFile(Sources.LdapConf, conf);
    if (!Sources.LibLdapFiles)
        return conf;
    const QString home = qEnvironmentVariable("HOME");
    const auto userFiles = [&](const QString& Name) {
        if (!home.isEmpty()) {
            ReadLdapConfFile(home + u'/' + Name, conf);
            ReadLdapConfFile(home + QStringLiteral("/.") + Name, conf);
        }
        ReadLdapConfFile(QDir::currentPath() + u'/' + Name, conf);
    };
    userFiles(QStringLiteral("ldaprc"));
    if (const QString file = qEnvironmentVariable("LDAPCONF"); !file.isEmpty())
        ReadLdapConfFile(file, conf);
    if (const QString name = qEnvironmentVariable("LDAPRC"); !name.isEmpty())
        userFiles(name);
    if (const QString uri = qEnvironmentVariable("LDAPURI"); !uri.isEmpty()) {
        conf.Uri = FirstUri(uri);
        conf.From = QStringLiteral("LDAPURI");
    }
    if (const QString base = qEnvironmentVariable("LDAPBASE"); !base.isEmpty())
        conf.Base = base;
    return conf;
}

// sssd's domains: their names (or the AD domain they serve), and the server and base
// that a domain of the LDAP provider names.
struct TSssd {
    QStringList Domains;
    QString Uri, Base;
};

TSssd ReadSssd(const QString& Path)
{
    TSssd sssd;
    const QStringList lines = FileLines(Path);
    for (const QString& name : IniValue(lines, QStringLiteral("sssd"), QStringLiteral("domains")).split(u',')) {
        const QString section = QStringLiteral("domain/") + name.trimmed();
        if (name.trimmed().isEmpty())
            continue;
        const QString ad = IniValue(lines, section, QStringLiteral("ad_domain"));
        sssd.Domains.append(ad.isEmpty() ? name.trimmed() : ad);
        if (sssd.Uri.isEmpty()) {
            sssd.Uri = FirstUri(IniValue(lines, section, QStringLiteral("ldap_uri")));
            sssd.Base = IniValue(lines, section, QStringLiteral("ldap_search_base"));
        }
    }
    return sssd;
}

void AddDomain(QStringList& Domains, QString Domain)
{
    Domain = Domain.trimmed().toLower();
    if (Domain.endsWith(u'.'))
        Domain.chop(1);
    // A name of the multicast DNS answers no SRV question of the network.
    if (!Domain.isEmpty() && Domain != u"local" && !Domain.endsWith(QLatin1String(".local")) &&
        !Domains.contains(Domain))
        Domains.append(Domain);
}

QString ResolverError(int Code)
{
    switch (Code) {
    case HOST_NOT_FOUND: return QStringLiteral("no such domain");
    case NO_DATA: return QStringLiteral("no SRV records");
    case TRY_AGAIN: return QStringLiteral("the DNS did not answer");
    default: return QStringLiteral("the DNS refused the question");
    }
}

} // namespace

TDirectorySettings& DirectorySettings()
{
    static TDirectorySettings s;
    return s;
}

TDirectorySources& DirectorySources()
{
    static TDirectorySources s;
    return s;
}

QString DomainBase(const QString& Domain)
{
    QStringList parts;
    for (const QString& label : Domain.split(u'.', Qt::SkipEmptyParts))
        parts.append(QStringLiteral("dc=") + label);
    return parts.join(u',');
}

QStringList MachineDomains(const TDirectorySources& Sources)
{
    QStringList domains;
    for (const QString& d : ReadSssd(Sources.SssdConf).Domains)
        AddDomain(domains, d);
    AddDomain(domains, IniValue(FileLines(Sources.Krb5Conf), QStringLiteral("libdefaults"),
                                QStringLiteral("default_realm")));
    // The resolver takes the last of "domain" and "search"; both name the machine's domains.
    for (const QString& line : FileLines(Sources.ResolvConf)) {
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.size() > 1 && (words[0] == u"domain" || words[0] == u"search"))
            for (qsizetype i = 1; i < words.size(); ++i)
                AddDomain(domains, words[i]);
    }
    if (Sources.HostDomain) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0) {
            const QString name = QString::fromLocal8Bit(host);
            if (name.contains(u'.'))
                AddDomain(domains, name.section(u'.', 1));
        }
    }
    return domains;
}

QList<TSrvRecord> QuerySrvRecords(const QString& Name, const TDirectorySources& Sources, QString* Error)
{
    // The resolver's state of this question alone, closed on every way out.
    struct TResolver {
        struct __res_state State = {};
        bool Ready = res_ninit(&State) == 0;
        ~TResolver()
        {
            if (Ready)
                res_nclose(&State);
        }
    } resolver;
    if (!resolver.Ready) {
        Fail(Error, QStringLiteral("the resolver cannot be set up"));
        return {};
    }
    struct __res_state& state = resolver.State;
    if (!Sources.NameServer.isEmpty()) {
        const QByteArray host = Sources.NameServer.section(u':', 0, 0).toLatin1();
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(Sources.NameServer.section(u':', 1).toUInt()));
        if (::inet_pton(AF_INET, host.constData(), &address.sin_addr) != 1) {
            Fail(Error, QStringLiteral("%1 is no IPv4 name server").arg(Sources.NameServer));
            return {};
        }
        // The resolver prefers its IPv6 copies of the servers; this one replaces them all.
        for (int i = 0; i < MAXNS; ++i) {
            std::free(state._u._ext.nsaddrs[i]);
            state._u._ext.nsaddrs[i] = nullptr;
        }
        state.nsaddr_list[0] = address;
        state.nscount = 1;
    }
    state.retrans = std::max(1, Sources.DnsTimeoutMs / 1000);
    state.retry = 1;
    std::vector<unsigned char> answer(NS_MAXMSG);
    const QByteArray name = Name.toUtf8();
    const int size = res_nquery(&state, name.constData(), ns_c_in, ns_t_srv, answer.data(), int(answer.size()));
    if (size < 0) {
        Fail(Error, QStringLiteral("%1: %2").arg(Name, ResolverError(state.res_h_errno)));
        return {};
    }
    ns_msg message;
    if (ns_initparse(answer.data(), size, &message) != 0) {
        Fail(Error, QStringLiteral("%1: the DNS answer is damaged").arg(Name));
        return {};
    }
    QList<TSrvRecord> records;
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr rr;
        if (ns_parserr(&message, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != ns_t_srv || ns_rr_rdlen(rr) < 7)
            continue;
        const unsigned char* data = ns_rr_rdata(rr);
        char target[NS_MAXDNAME] = {};
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, target, sizeof target) < 0)
            continue;
        TSrvRecord r{int(ns_get16(data)), int(ns_get16(data + 2)), int(ns_get16(data + 4)), QString::fromLatin1(target)};
        // A target of "." says that the domain offers no such service.
        if (!r.Target.isEmpty() && r.Target != u"." && r.Port > 0)
            records.append(r);
    }
    std::stable_sort(records.begin(), records.end(), [](const TSrvRecord& a, const TSrvRecord& b) {
        return a.Priority != b.Priority ? a.Priority < b.Priority : a.Weight > b.Weight;
    });
    if (records.isEmpty())
        Fail(Error, QStringLiteral("%1: %2").arg(Name, ResolverError(NO_DATA)));
    return records;
}

bool DirectoryMayBeFound(const TDirectorySettings& Settings, const TDirectorySources& Sources)
{
    return Settings.Configured() || !ReadLdapConf(Sources).Uri.isEmpty() || !ReadSssd(Sources.SssdConf).Uri.isEmpty() ||
           !MachineDomains(Sources).isEmpty();
}

bool FindDirectory(TDirectorySettings& Settings, const TDirectorySources& Sources, QString* Error)
{
    if (Settings.Configured())
        return true;
    const TLdapConf conf = ReadLdapConf(Sources);
    const TSssd sssd = ReadSssd(Sources.SssdConf);
    QString uri = conf.Uri, base = conf.Base, from = conf.From;
    if (uri.isEmpty() && !sssd.Uri.isEmpty()) {
        uri = sssd.Uri;
        base = base.isEmpty() ? sssd.Base : base;
        from = Sources.SssdConf;
    }
    const QStringList domains = MachineDomains(Sources);
    QStringList asked;
    for (qsizetype i = 0; uri.isEmpty() && i < domains.size(); ++i) {
        QString why;
        const QList<TSrvRecord> records =
            QuerySrvRecords(QStringLiteral("_ldap._tcp.") + domains[i], Sources, &why);
        if (records.isEmpty()) {
            asked.append(why);
            continue;
        }
        uri = QStringLiteral("ldap://%1:%2").arg(records.first().Target).arg(records.first().Port);
        from = QStringLiteral("the DNS (_ldap._tcp.%1)").arg(domains[i]);
        if (base.isEmpty())
            base = DomainBase(domains[i]);
    }
    if (uri.isEmpty()) {
        QString where = QStringLiteral("no directory server is set ([Directory] Server= in config.xml), none is named in %1")
                            .arg(Sources.LdapConf.isEmpty() ? QStringLiteral("ldap.conf") : Sources.LdapConf);
        where += asked.isEmpty() ? QStringLiteral(", and the machine names no domain")
                                 : QStringLiteral(", and the DNS names none (%1)").arg(asked.join(QStringLiteral("; ")));
        return Fail(Error, where);
    }
    if (base.isEmpty() && !domains.isEmpty())
        base = DomainBase(domains.first());
    Settings.Url = uri;
    Settings.Base = base;
    Logger().Add(QStringLiteral("Directory %1 (base %2) from %3").arg(uri, base, from), true, lmGeneral);
    return true;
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

bool ReadDirectoryAttribute(const TDirectorySettings& Given, const QString& Attribute, const QString& DN,
                            QString& Value, QString* Error)
{
    Value.clear();
    TDirectorySettings Settings = Given;
    if (!FindDirectory(Settings, DirectorySources(), Error))
        return false;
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
