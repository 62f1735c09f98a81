#pragma once
// The user's directory (LDAP): reads one attribute of the current user's entry or of
// an entry named by its distinguished name. The server and the account come from the
// settings; the password is kept scrambled there, which hides it from a glance and
// protects nothing. Plain LDAP is spoken only to a server on this machine; any other
// server must be "ldaps://" or accept STARTTLS.

#include <QString>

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

// The first value of Attribute of the entry DN (the current user's entry when DN is
// empty); false with Error when the directory, the entry or the attribute cannot be
// read. Blocking (bounded by the settings' time-outs).
bool ReadDirectoryAttribute(const TDirectorySettings& Settings, const QString& Attribute, const QString& DN,
                            QString& Value, QString* Error);

// Escapes a value for an LDAP search filter.
QString EscapeLdapFilterValue(const QString& Value);
