#pragma once
// The user's directory (LDAP): reads one attribute of the current user's entry or of
// an entry named by its distinguished name. The server and the account come from the
// settings, or, where they name no server, from what the machine says (FindDirectory);
// the password is kept scrambled there, which hides it from a glance and
// protects nothing. Plain LDAP is spoken only to a server on this machine; any other
// server must be "ldaps://" or accept STARTTLS.

#include <QList>
#include <QString>
#include <QStringList>

struct TDirectorySettings {
    QString Url;      // "ldap://host:389" or "ldaps://host:636"; empty: no directory
    QString BindDN;   // empty: anonymous
    QString Password;
    QString Base;     // where the current user's entry is searched
    // The search for the current user; "%u" stands for the login name.
    QString UserFilter = QStringLiteral("(uid=%u)");
    QString CAFile;   // empty: the system's certificate authorities
    int ConnectMs = 3000;
    int TimeoutMs = 5000;
    bool Configured() const { return !Url.isEmpty(); }
};
TDirectorySettings& DirectorySettings();

// Where the machine says its directory is, when the settings name no server: what
// libldap reads (ldap.conf, the user's ldaprc, LDAPURI and LDAPBASE) and the DNS SRV
// records _ldap._tcp of the machine's domain (from sssd, the Kerberos realm, the
// resolver's domain and search list, the host's name).
struct TDirectorySources {
    QString LdapConf = QStringLiteral("/etc/ldap/ldap.conf");
    QString SssdConf = QStringLiteral("/etc/sssd/sssd.conf");
    QString Krb5Conf = qEnvironmentVariable("KRB5_CONFIG", QStringLiteral("/etc/krb5.conf")).section(u':', 0, 0);
    QString ResolvConf = QStringLiteral("/etc/resolv.conf");
    bool LibLdapFiles = true; // libldap's user files and variables count (LDAPNOINIT unset)
    bool HostDomain = true;  // the domain part of the host's own name counts
    QString NameServer;      // "127.0.0.1:PORT": asked instead of the resolver's servers
    int DnsTimeoutMs = 2000;
};
TDirectorySources& DirectorySources();

// A DNS SRV record: where a service of a domain is offered.
struct TSrvRecord {
    int Priority = 0;
    int Weight = 0;
    int Port = 0;
    QString Target;
};
// The SRV records of Name (such as "_ldap._tcp.example.org"), lowest priority and
// then highest weight first; empty with Error when there are none.
QList<TSrvRecord> QuerySrvRecords(const QString& Name, const TDirectorySources& Sources, QString* Error);
// The machine's domains, most specific source first, without repeats.
QStringList MachineDomains(const TDirectorySources& Sources);
// "example.org" as a search base: "dc=example,dc=org".
QString DomainBase(const QString& Domain);

// The directory to use: Settings as they are when they name a server; else the server
// and base that the machine names (libldap's files and variables first, then sssd,
// then the DNS SRV records of the machine's domains). False with Error, saying where
// it looked, when nothing names one. Blocking (the DNS is bounded by its time-out).
bool FindDirectory(TDirectorySettings& Settings, const TDirectorySources& Sources, QString* Error);
// Whether FindDirectory has anything to go on: a server in Settings, a server named
// in libldap's files, variables or sssd, or a domain of the machine to ask the DNS
// about. Reads only local files (no DNS question).
bool DirectoryMayBeFound(const TDirectorySettings& Settings, const TDirectorySources& Sources);

// The first value of Attribute of the entry DN (the current user's entry when DN is
// empty); false with Error when the directory, the entry or the attribute cannot be
// read. Blocking (bounded by the settings' time-outs).
bool ReadDirectoryAttribute(const TDirectorySettings& Settings, const QString& Attribute, const QString& DN,
                            QString& Value, QString* Error);

// Escapes a value for an LDAP search filter.
QString EscapeLdapFilterValue(const QString& Value);
