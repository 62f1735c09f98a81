// Key lookups in property-list dictionaries.
#include "app/PlistKeys.h"

#include <QDomDocument>

#include <gtest/gtest.h>

TEST(PlistKeys, ValueOfTheElementAfterItsKey)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<dict><key>name</key><string>Mail</string>"
        "<key>items</key><array><dict><key>x</key><string>1</string></dict></array>"
        "<string>name</string><integer>5</integer>"
        "<key>last</key></dict>")));
    const QDomElement dict = doc.documentElement();

    struct Case { const char* key; const char* value; const char* tag; };
    const Case cases[] = {
        {"name", "Mail", "string"},
        {"items", "x1", "array"},  // the following node itself, whatever it holds
        {"x", "", ""},             // keys of nested dictionaries are not this one's
        {"Name", "", ""},          // keys match exactly
        {"last", "", ""},          // the last element has nothing after it
        {"missing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPlistKeyValue(dict, QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
        EXPECT_EQ(GetPlistKeyNode(dict, QString::fromUtf8(c.key)).tagName(), QString::fromUtf8(c.tag));
    }
    EXPECT_TRUE(GetPlistKeyValue(QDomElement(), QStringLiteral("name")).isEmpty());
}
