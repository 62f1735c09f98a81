// Permissions: who may read and write, which list refuses, setting lists without
// locking oneself out, narrowing checks, and the permission block of phrase XML.

#include "core/VekXMLParser.h"
#include "model/VekPermissions.h"

#include <gtest/gtest.h>

namespace {

TVekPermissions Make(const char* Owner, const char* RU, const char* WU, const char* RG = "", const char* WG = "",
                     const char* RD = "", const char* WD = "")
{
    TVekPermissions p(QString::fromUtf8(Owner));
    p.SetReadUsers(QString::fromUtf8(RU));
    p.SetWriteUsers(QString::fromUtf8(WU));
    p.SetReadGroups(QString::fromUtf8(RG));
    p.SetWriteGroups(QString::fromUtf8(WG));
    p.SetReadDomains(QString::fromUtf8(RD));
    p.SetWriteDomains(QString::fromUtf8(WD));
    return p;
}

TEST(Permissions, NewPermissionsAreOpenAndWriteNoXml)
{
    TVekPermissions p(QStringLiteral("anna"));
    EXPECT_TRUE(p.Empty());
    EXPECT_FALSE(p.AccessWritesEnabled());
    EXPECT_EQ(p.CanWrite(QStringLiteral("bob"), QString(), QStringLiteral("g"), false), ruOK);
    EXPECT_EQ(p.CanRead(QStringLiteral("bob"), QStringLiteral("corp"), QString(), false), ruOK);
    EXPECT_TRUE(p.GenXMLNode().isEmpty());
}

struct Check {
    const char* Name;
    TVekPermissions Perm;
    const char* User;
    const char* Domain;
    const char* Groups;
    bool AllowClearGroup;
    TRightsUpdateResult Write;
    TRightsUpdateResult Read;
};

TEST(Permissions, CanWriteAndCanReadTable)
{
    const TVekPermissions bobWrites = Make("anna", "", "bob");
    const TVekPermissions g1Writes = Make("anna", "", "", "", "g1");
    const TVekPermissions readers = Make("anna", "dora", "bob", "rg", "", "rdom", "");
    const Check cases[] = {
        {"owner, case ignored", bobWrites, "ANNA", "", "", false, ruOK, ruOK},
        {"listed writer", bobWrites, "bob", "", "", false, ruOK, ruOK},
        {"stranger without groups", bobWrites, "carl", "", "", false, ruBadWU, ruOK},
        {"stranger with domain", bobWrites, "carl", "corp", "", false, ruBadWU, ruOK},
        {"stranger with groups", bobWrites, "carl", "", "g1,g2", false, ruBadWG, ruBadRG},
        {"stranger with groups, clear allowed", bobWrites, "carl", "", "g1,g2", true, ruBadWU, ruOK},
        {"no list applies", g1Writes, "carl", "", "", false, ruOK, ruOK},
        {"wrong group", g1Writes, "carl", "", "g2", false, ruBadWG, ruBadRG},
        {"second group fits", g1Writes, "carl", "", "g2,g1", false, ruOK, ruOK},
        {"reader by name", readers, "dora", "", "", false, ruBadWU, ruOK},
        {"reader by domain", readers, "eve", "rdom", "", false, ruBadWU, ruOK},
        {"reader by group", readers, "eve", "", "x,rg", false, ruBadWG, ruOK},
        {"not a reader", readers, "eve", "other", "", false, ruBadWU, ruBadRD},
        {"blank is part of the entry", Make("anna", "", " bob"), "bob", "", "", false, ruBadWU, ruOK},
        {"root user", bobWrites, "vorblinquastemdufy sage", "", "g9", false, ruOK, ruOK},
        {"star write list", Make("anna", "", "bob,*"), "zed", "", "g", false, ruOK, ruOK},
        {"no owner", Make("", "", "bob"), "zed", "", "g", false, ruOK, ruOK},
    };
    for (const Check& c : cases) {
        const QString u = QString::fromUtf8(c.User), d = QString::fromUtf8(c.Domain), g = QString::fromUtf8(c.Groups);
        EXPECT_EQ(c.Perm.CanWrite(u, d, g, c.AllowClearGroup), c.Write) << c.Name;
        EXPECT_EQ(c.Perm.CanRead(u, d, g, c.AllowClearGroup), c.Read) << c.Name;
    }
}

TEST(Permissions, SwitchedOffPermissionsAllowEveryone)
{
    TVekPermissions p = Make("anna", "", "bob");
    p.SetAccessWritesEnabled(false);
    EXPECT_TRUE(p.Empty());  // switching off clears the lists
    EXPECT_EQ(p.CanWrite(QStringLiteral("carl"), QString(), QStringLiteral("g"), false), ruOK);
}

TEST(Permissions, SetPermissionsRefusesToLockTheCallerOut)
{
    TVekPermissions p = Make("anna", "", "bob,carl");
    // carl would lose his own write right.
    EXPECT_EQ(p.SetPermissions(QStringLiteral("carl"), QString(), QString(), "", "", "", "", "", "bob"), ruBadWU);
    EXPECT_EQ(p.WriteUsers(), QStringLiteral("bob,carl"));
    // dora may not change them at all.
    EXPECT_EQ(p.SetPermissions(QStringLiteral("dora"), QString(), QString(), "", "", "", "", "", "dora"), ruBadWU);
    EXPECT_EQ(p.WriteUsers(), QStringLiteral("bob,carl"));
    // carl keeps himself in: stored.
    EXPECT_EQ(p.SetPermissions(QStringLiteral("carl"), QString(), QString(), "", "", "", "", "x", "carl"), ruOK);
    EXPECT_EQ(p.WriteUsers(), QStringLiteral("carl"));
    EXPECT_EQ(p.ReadUsers(), QStringLiteral("x"));
    // Unchanged lists are accepted without a check.
    EXPECT_EQ(p.SetPermissions(QStringLiteral("zed"), QString(), QString(), "", "", "", "", "x", "carl"), ruOK);
}

TEST(Permissions, AllowAllOpensForAWriter)
{
    TVekPermissions p = Make("anna", "r", "bob", "rg", "wg", "rd", "wd");
    EXPECT_EQ(p.AllowAll(QStringLiteral("carl"), QStringLiteral("other"), QString()), ruBadWD);
    EXPECT_FALSE(p.Empty());
    EXPECT_EQ(p.AllowAll(QStringLiteral("bob"), QString(), QString()), ruOK);
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(p.ReadUsers().isEmpty());
}

TEST(Permissions, PermissionsEqualOrBelowTable)
{
    const TVekPermissions parent = Make("anna", "bob,carl", "bob", "team", "", "corp", "");
    struct Row {
        const char* Name;
        const char *RG, *WG, *RD, *WD, *RU, *WU;
        TRightsUpdateResult Expected;
    } rows[] = {
        {"narrower users", "", "", "", "", "bob", "bob", ruOK},
        {"everyone reads", "", "", "", "", "*", "", ruBadRU},
        {"everyone writes", "", "", "", "", "", "*", ruBadRU},
        {"every domain", "", "", "*", "", "", "", ruBadRD},
        {"every group", "*", "", "", "", "", "", ruBadRG},
        {"foreign reader (the domain step refuses last)", "", "", "", "", "dora", "", ruBadRD},
        {"foreign domain", "", "", "other", "", "", "", ruBadRD},
        {"own group", "team", "", "", "", "", "", ruOK},
    };
    for (const Row& r : rows)
        EXPECT_EQ(parent.PermissionsEqualOrBelow(r.RG, r.WG, r.RD, r.WD, r.RU, r.WU), r.Expected) << r.Name;
    EXPECT_EQ(parent.PermissionsEqualOrBelow(nullptr), ruInternalError);
    const TVekPermissions open(QStringLiteral("x"));
    EXPECT_EQ(open.PermissionsEqualOrBelow("*", "*", "*", "*", "*", "*"), ruOK);
}

TEST(Permissions, SamePermissionsIgnoresOrderCaseAndDuplicates)
{
    const TVekPermissions a = Make("anna", "Bob,carl", "bob", "g1,g2");
    const TVekPermissions b = Make("other", "carl,bob,carl", "BOB", "g2,g1");
    const TVekPermissions c = Make("anna", "bob", "bob", "g1,g2");
    EXPECT_TRUE(a.SamePermissions(b));
    EXPECT_FALSE(a.SamePermissions(c));
}

TEST(Permissions, SingleAndOwnerOnlyShapes)
{
    EXPECT_TRUE(Make("a", "", "").IsOwnerOnly());
    EXPECT_TRUE(Make("a", "", "bob").IsSingleUser());
    EXPECT_FALSE(Make("a", "", "*").IsSingleUser());
    EXPECT_TRUE(Make("a", "", "", "", "g").IsSingleGroup());
    EXPECT_TRUE(Make("a", "", "", "", "", "", "d").IsSingleDomain());
}

TEST(Permissions, XmlBlockNamesDomainsAndGroupsAsStored)
{
    const TVekPermissions p = Make("anna", "", "bob", "rg", "", "rd", "");
    const QString xml = p.GenXMLNode();
    const QString expected = QStringLiteral("<permissions>\r\n") + GenXMLTag("owner", "anna", true, true, true) +
                             GenXMLTag("writeusers", "bob", true, true, true) +
                             GenXMLTag("readfroups", "rd", true, true, true) +
                             GenXMLTag("readgr", "rg", true, true, true) + QStringLiteral("</permissions>\r\n");
    EXPECT_EQ(xml, expected);
}

}  // namespace
