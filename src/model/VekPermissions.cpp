#include "model/VekPermissions.h"

#include "core/StrParseU.h"
#include "core/VekXMLParser.h"
#include "model/VekTypes.h"

namespace {
const QString kStar = QStringLiteral("*");

// Entries of a list: split at "," taken strictly (blanks belong to the entries).
QStringList Entries(const QString& List)
{
    if (List.isEmpty())
        return {};
    return List.split(u',');
}

bool IsRootUser(const QString& User)
{
    return User.compare(SharedDataModelSettings().RootUserName, Qt::CaseInsensitive) == 0;
}
}

bool PermissionListContains(const QString& List, const QString& Name)
{
    for (QStringView e : QStringView(List).split(u','))
        if (e.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TVekPermissions::TVekPermissions(const QString& nOwner) : fOwner(nOwner), fWriteUsers(kStar) {}

void TVekPermissions::Clear()
{
    fReadUsers.clear();
    fReadGroups.clear();
    fReadDomains.clear();
    fWriteUsers = kStar;
    fWriteGroups.clear();
    fWriteDomains.clear();
}

void TVekPermissions::SetAccessWritesEnabled(bool Value)
{
    fAccessWritesEnabled = Value;
    if (!Value)
        Clear();
}

void TVekPermissions::Assign(const TVekPermissions& P)
{
    fOwner = P.fOwner;
    fReadDomains = P.fReadDomains;
    fWriteDomains = P.fWriteDomains;
    fReadGroups = P.fReadGroups;
    fWriteGroups = P.fWriteGroups;
    fReadUsers = P.fReadUsers;
    fWriteUsers = P.fWriteUsers;
    fAccessWritesEnabled = P.AccessWritesEnabled();
}

bool TVekPermissions::Empty() const
{
    return fWriteUsers.contains(u'*') || fWriteGroups.contains(u'*') || fWriteDomains.contains(u'*');
}

bool TVekPermissions::IsOwnerOnly() const
{
    return fWriteUsers.isEmpty() && fWriteGroups.isEmpty() && fWriteDomains.isEmpty();
}

bool TVekPermissions::IsSingleUser() const
{
    return fWriteGroups.isEmpty() && fWriteDomains.isEmpty() && !fWriteUsers.isEmpty() && fWriteUsers != kStar;
}

bool TVekPermissions::IsSingleGroup() const
{
    return fWriteUsers.isEmpty() && fWriteDomains.isEmpty() && !fWriteGroups.isEmpty() && fWriteGroups != kStar;
}

bool TVekPermissions::IsSingleDomain() const
{
    return fWriteUsers.isEmpty() && fWriteGroups.isEmpty() && !fWriteDomains.isEmpty() && fWriteDomains != kStar;
}

bool TVekPermissions::OwnerOrOpen(const QString& User) const
{
    if (!fAccessWritesEnabled)
        return true;
    // The owner as stored (the common case: one's own library) is told at once.
    if (fOwner.isEmpty() || User == fOwner)
        return true;
    if (IsRootUser(User))
        return true;
    if (CompareTextInvariant(User, fOwner) == 0)
        return true;
    return Empty();
}

TRightsUpdateResult TVekPermissions::CheckLists(const QString& User, const QString& Domain, const QString& Group,
                                                bool AllowClearGroup, const QString& Users, const QString& Domains,
                                                const QString& Groups, TRightsUpdateResult BadU,
                                                TRightsUpdateResult BadD, TRightsUpdateResult BadG) const
{
    TRightsUpdateResult result = ruOK;
    if (Users == kStar)
        return ruOK;
    if (!User.isEmpty() && !Users.isEmpty()) {
        if (PermissionListContains(Users, User))
            return ruOK;
        result = BadU;
    }
    if (Domains == kStar)
        return ruOK;
    if (!Domain.isEmpty() && !Domains.isEmpty()) {
        if (PermissionListContains(Domains, Domain))
            return ruOK;
        result = BadD;
    }
    if (Groups == kStar)
        return ruOK;
    if (!Group.isEmpty() && Group != kStar && !Groups.isEmpty()) {
        result = BadG;
        for (const QString& g : Entries(Group))
            if (PermissionListContains(Groups, g))
                return ruOK;
    } else if (!Group.isEmpty() && !AllowClearGroup) {
        result = BadG;
    }
    return result;
}

TRightsUpdateResult TVekPermissions::CanWrite(const QString& User, const QString& Domain, const QString& Group,
                                              bool AllowClearGroup) const
{
    if (OwnerOrOpen(User))
        return ruOK;
    return CheckLists(User, Domain, Group, AllowClearGroup, fWriteUsers, fWriteDomains, fWriteGroups, ruBadWU,
                      ruBadWD, ruBadWG);
}

TRightsUpdateResult TVekPermissions::CanRead(const QString& User, const QString& Domain, const QString& Group,
                                             bool AllowClearGroup) const
{
    if (OwnerOrOpen(User))
        return ruOK;
    if (CanWrite(User, Domain, Group, AllowClearGroup) == ruOK)
        return ruOK;
    return CheckLists(User, Domain, Group, AllowClearGroup, fReadUsers, fReadDomains, fReadGroups, ruBadRU,
                      ruBadRD, ruBadRG);
}

TRightsUpdateResult TVekPermissions::AllowAll(const QString& User, const QString& Domain, const QString& Group)
{
    const TRightsUpdateResult r = CanWrite(User, Domain, Group, false);
    if (r != ruOK)
        return r;
    fReadUsers.clear();
    fReadGroups.clear();
    fReadDomains.clear();
    fWriteGroups.clear();
    fWriteDomains.clear();
    fWriteUsers = kStar;
    return ruOK;
}

TRightsUpdateResult TVekPermissions::SetPermissions(const QString& User, const QString& Domain, const QString& Group,
                                                    const QString& RG, const QString& WG, const QString& RD,
                                                    const QString& WD, const QString& RU, const QString& WU)
{
    fAccessWritesEnabled = true;
    if (RG == fReadGroups && WG == fWriteGroups && RD == fReadDomains && WD == fWriteDomains && RU == fReadUsers &&
        WU == fWriteUsers)
        return ruOK;
    TRightsUpdateResult r = CanWrite(User, Domain, Group, false);
    if (r != ruOK)
        return r;
    TVekPermissions proposed(fOwner);
    proposed.fReadGroups = RG;
    proposed.fWriteGroups = WG;
    proposed.fReadDomains = RD;
    proposed.fWriteDomains = WD;
    proposed.fReadUsers = RU;
    proposed.fWriteUsers = WU;
    r = proposed.CanWrite(User, Domain, Group, false);
    if (r != ruOK)
        return r;
    fReadGroups = RG;
    fWriteGroups = WG;
    fReadDomains = RD;
    fWriteDomains = WD;
    fReadUsers = RU;
    fWriteUsers = WU;
    return ruOK;
}

TRightsUpdateResult TVekPermissions::PermissionsEqualOrBelow(const QString& RG, const QString& WG, const QString& RD,
                                                             const QString& WD, const QString& RU,
                                                             const QString& WU) const
{
    if (Empty() || (fReadUsers == kStar && fReadDomains == kStar && fReadGroups == kStar))
        return ruOK;
    if ((RU == kStar || WU == kStar) && fReadUsers != kStar)
        return ruBadRU;
    if ((RD == kStar || WD == kStar) && fReadDomains != kStar)
        return ruBadRD;
    if ((RG == kStar || WG == kStar) && fReadGroups != kStar)
        return ruBadRG;
    for (const QString& u : Entries(RU)) {
        const TRightsUpdateResult r = CanRead(u, kStar, kStar, true);
        if (r != ruOK)
            return r;
    }
    for (const QString& d : Entries(RD)) {
        const TRightsUpdateResult r = CanRead(kStar, d, kStar, true);
        if (r != ruOK)
            return r;
    }
    for (const QString& g : Entries(RG)) {
        const TRightsUpdateResult r = CanRead(kStar, kStar, g, false);
        if (r != ruOK)
            return r;
    }
    return ruOK;
}

TRightsUpdateResult TVekPermissions::PermissionsEqualOrBelow(const TVekPermissions* P) const
{
    if (!P)
        return ruInternalError;
    return PermissionsEqualOrBelow(P->fReadGroups, P->fWriteGroups, P->fReadDomains, P->fWriteDomains,
                                   P->fReadUsers, P->fWriteUsers);
}

namespace {
bool SameEntries(const QString& A, const QString& B)
{
    const QStringList a = Entries(A);
    const QStringList b = Entries(B);
    for (const QString& x : a)
        if (!b.contains(x, Qt::CaseInsensitive))
            return false;
    for (const QString& x : b)
        if (!a.contains(x, Qt::CaseInsensitive))
            return false;
    return true;
}
}

bool TVekPermissions::SamePermissions(const TVekPermissions& P) const
{
    return SameEntries(fReadUsers, P.fReadUsers) && SameEntries(fWriteUsers, P.fWriteUsers) &&
           SameEntries(fReadGroups, P.fReadGroups) && SameEntries(fWriteGroups, P.fWriteGroups) &&
           SameEntries(fReadDomains, P.fReadDomains) && SameEntries(fWriteDomains, P.fWriteDomains);
}

QString TVekPermissions::GenXMLNode() const
{
    if (Empty())
        return {};
    QString out;
    AppendXMLTag(out, u"permissions", {}, true, false, false);
    AppendXMLTag(out, u"owner", fOwner, true, true, true);
    auto list = [&](QStringView tag, const QString& value) {
        if (!value.isEmpty())
            AppendXMLTag(out, tag, value, true, true, true);
    };
    list(u"readusers", fReadUsers);
    list(u"writeusers", fWriteUsers);
    list(u"readfroups", fReadDomains);
    list(u"writegroups", fWriteDomains);
    list(u"readgr", fReadGroups);
    list(u"writegr", fWriteGroups);
    AppendXMLTag(out, u"permissions", {}, false, true, false);
    return out;
}

void TVekPermissions::RememberOld()
{
    OldOwner = fOwner;
    OldReadUsers = fReadUsers;
    OldWriteUsers = fWriteUsers;
    OldReadGroups = fReadGroups;
    OldWriteGroups = fWriteGroups;
    OldReadDomains = fReadDomains;
    OldWriteDomains = fWriteDomains;
}
