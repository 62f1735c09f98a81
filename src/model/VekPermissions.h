#pragma once
// Who owns a folder and which users, workgroups and domains may read and change the
// items in it. Lists are comma-separated texts, "*" (as a list or an entry) standing
// for everyone; entries are not trimmed and compared ignoring case.

#include <QString>

enum TRightsUpdateResult {
    ruOK,             // allowed
    ruBadRD,          // refused by the read domains
    ruBadWD,          // write domains
    ruBadRG,          // read groups
    ruBadWG,          // write groups
    ruBadRU,          // read users
    ruBadWU,          // write users
    ruInternalError,
};

class TVekPermissions {
public:
    explicit TVekPermissions(const QString& nOwner = QString());

    const QString& Owner() const { return fOwner; }
    void SetOwner(const QString& Value) { fOwner = Value; }
    const QString& ReadDomains() const { return fReadDomains; }
    const QString& WriteDomains() const { return fWriteDomains; }
    const QString& ReadGroups() const { return fReadGroups; }
    const QString& WriteGroups() const { return fWriteGroups; }
    const QString& ReadUsers() const { return fReadUsers; }
    const QString& WriteUsers() const { return fWriteUsers; }

    // Direct stores used by the readers (XML elements, SQL rows); no checks.
    void SetReadDomains(const QString& V) { fReadDomains = V; }
    void SetWriteDomains(const QString& V) { fWriteDomains = V; }
    void SetReadGroups(const QString& V) { fReadGroups = V; }
    void SetWriteGroups(const QString& V) { fWriteGroups = V; }
    void SetReadUsers(const QString& V) { fReadUsers = V; }
    void SetWriteUsers(const QString& V) { fWriteUsers = V; }

    // Writing is restricted (reads as not Empty); switching it off clears the lists.
    bool AccessWritesEnabled() const { return !Empty(); }
    void SetAccessWritesEnabled(bool Value);

    bool IsOwnerOnly() const;
    bool IsSingleUser() const;
    bool IsSingleGroup() const;
    bool IsSingleDomain() const;

    void Clear();
    void Assign(const TVekPermissions& P);
    // Some write list contains "*".
    bool Empty() const;

    TRightsUpdateResult CanRead(const QString& User, const QString& Domain, const QString& Group,
                                bool AllowClearGroup) const;
    TRightsUpdateResult CanWrite(const QString& User, const QString& Domain, const QString& Group,
                                 bool AllowClearGroup) const;
    TRightsUpdateResult AllowAll(const QString& User, const QString& Domain, const QString& Group);
    // RG, WG read/write groups, RD, WD read/write domains, RU, WU read/write users.
    TRightsUpdateResult SetPermissions(const QString& User, const QString& Domain, const QString& Group,
                                       const QString& RG, const QString& WG, const QString& RD,
                                       const QString& WD, const QString& RU, const QString& WU);
    // Whether the proposed lists grant nobody more reading than these permissions allow.
    TRightsUpdateResult PermissionsEqualOrBelow(const QString& RG, const QString& WG, const QString& RD,
                                                const QString& WD, const QString& RU,
                                                const QString& WU) const;
    TRightsUpdateResult PermissionsEqualOrBelow(const TVekPermissions* P) const;
    bool SamePermissions(const TVekPermissions& P) const;

    // The permission block of phrase XML; empty when Empty().
    QString GenXMLNode() const;

    // Values last read from or written to the SQL server (the writer finds removed
    // entries with them).
    QString OldOwner, OldReadUsers, OldWriteUsers = QStringLiteral("*"), OldReadGroups, OldWriteGroups,
                      OldReadDomains, OldWriteDomains;
    void RememberOld();

private:
    TRightsUpdateResult CheckLists(const QString& User, const QString& Domain, const QString& Group,
                                   bool AllowClearGroup, const QString& Users, const QString& Domains,
                                   const QString& Groups, TRightsUpdateResult BadU,
                                   TRightsUpdateResult BadD, TRightsUpdateResult BadG) const;
    bool OwnerOrOpen(const QString& User) const;

    QString fOwner;
    QString fReadDomains, fWriteDomains;
    QString fReadGroups, fWriteGroups;
    QString fReadUsers, fWriteUsers;
    bool fAccessWritesEnabled = true;
};

// Whether Name is one of the comma-separated entries of List (ignoring case, entries untrimmed).
bool PermissionListContains(const QString& List, const QString& Name);
