// The text fields of items: short Latin-1 texts kept inside the field, others shared
// with the QString they came from; the text read back is always the one given, whatever
// happens to the source afterwards.

#include "model/ItemText.h"

#include <gtest/gtest.h>

#include <QString>
#include <utility>

namespace {

QString Repeat(QChar C, int N) { return QString(N, C); }

TEST(ItemText, GivesBackEveryTextAsGiven)
{
    const QString fifteen = QStringLiteral("abcdefghijklmno");
    struct Row {
        const char* Name;
        QString Text;
        bool Inline;
    } rows[] = {
        {"empty", QString(), true},
        {"empty but not null", QStringLiteral(""), true},
        {"one character", QStringLiteral("a"), true},
        {"fifteen characters", fifteen, true},
        {"sixteen characters", fifteen + u'p', false},
        {"last Latin-1 character", Repeat(QChar(0xFF), 15), true},
        {"first character beyond Latin-1", QStringLiteral("ab") + QChar(0x100), false},
        {"NUL and controls", QString(QChar(0)) + QStringLiteral("\r\n\t"), true},
        {"surrogate pair", QString::fromUtf8("x\xF0\x9F\x98\x80"), false},
        {"long text", Repeat(u'z', 5000), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const TItemText t(r.Text);
        EXPECT_EQ(t.ToString(), r.Text);
        EXPECT_EQ(t.size(), r.Text.size());
        EXPECT_EQ(t.isEmpty(), r.Text.isEmpty());
        EXPECT_EQ(t.IsInline(), r.Inline);
        EXPECT_TRUE(t == r.Text);
        EXPECT_FALSE(t != r.Text);
        EXPECT_FALSE(t == r.Text + u'!');
        // Copies, moves and assignments carry the text; the moved-from field is empty.
        TItemText copy(t);
        TItemText assigned;
        assigned = copy;
        TItemText moved(std::move(copy));
        EXPECT_TRUE(copy.isEmpty());
        EXPECT_EQ(moved.ToString(), r.Text);
        EXPECT_EQ(assigned.ToString(), r.Text);
        assigned = TItemText(QStringLiteral("other text that is long"));
        assigned = moved;
        EXPECT_EQ(assigned.ToString(), r.Text);
        assigned.clear();
        EXPECT_TRUE(assigned.ToString().isNull());
        EXPECT_EQ(moved.ToString(), r.Text);
        // A text kept elsewhere too is shared whatever its length.
        const TItemText shared = TItemText::Shared(r.Text);
        EXPECT_EQ(shared.ToString(), r.Text);
        EXPECT_EQ(shared.IsInline(), r.Text.isEmpty());
        if (r.Text.size() == r.Text.toLatin1().size() && QString::fromLatin1(r.Text.toLatin1()) == r.Text) {
            const QByteArray latin1 = r.Text.toLatin1();
            const TItemText made = TItemText::FromLatin1(latin1.constData(), latin1.size());
            EXPECT_EQ(made.ToString(), r.Text);
            EXPECT_EQ(made.IsInline(), r.Text.size() <= TItemText::MaxInline);
        }
    }
}

TEST(ItemText, ALongTextIsSharedNotCopiedAndKeepsItsValueWhenTheSourceChanges)
{
    QString source = Repeat(u'q', 100);
    const QChar* chars = source.constData();
    TItemText t(source);
    EXPECT_EQ(t.ToString().constData(), chars);
    source[0] = u'X';  // the source detaches; the field keeps the old characters
    EXPECT_EQ(t.ToString(), Repeat(u'q', 100));
    source = QString();
    EXPECT_EQ(t.ToString(), Repeat(u'q', 100));
    QString read = t.ToString();
    read.append(u'!');  // a text read from the field is a value of its own
    EXPECT_EQ(t.ToString(), Repeat(u'q', 100));

    // Characters that do not begin their block (a front cut in place) and static texts
    // are taken as they read.
    QString cut = QStringLiteral("0123456789") + Repeat(u'c', 40);
    cut.detach();
    cut.remove(0, 10);
    EXPECT_EQ(TItemText(cut).ToString(), Repeat(u'c', 40));
    const QString literal = QStringLiteral("a static text longer than fifteen");
    EXPECT_EQ(TItemText(literal).ToString(), literal);
    TItemText self(Repeat(u's', 30));
    auto& alias = self;
    self = alias;
    EXPECT_EQ(self.ToString(), Repeat(u's', 30));
}

// Texts kept inside the field (Latin-1) and shared ones (UTF-16) compare, equal and search
// one another as their QStrings do, by UTF-16 code unit: the index orders and finds keys
// of both forms in one list.
TEST(ItemText, ComparesAndSearchesAsItsQStringDoes)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("ab"),
        QStringLiteral("abcdefghijklmno"),
        QStringLiteral("abcdefghijklmnop"),
        QString(QChar(0xFF)),
        QString(QChar(0xFF)) + u'a',
        QString(QChar(0x178)),
        QString(QChar(0x100)) + u'a',
        QString(QChar(0x101)),
        QStringLiteral("a") + QChar(0) + u'b',
        QString::fromUtf8("a\xF0\x9F\x98\x80"),
    };
    auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    for (const QString& a : texts) {
        // Each text both ways it can be held: inside the field where it fits, and shared.
        const TItemText forms[] = {TItemText(a), TItemText::Shared(a)};
        for (const TItemText& fa : forms) {
            for (const QString& b : texts) {
                SCOPED_TRACE((a + u'|' + b + (fa.IsInline() ? u'i' : u's')).toStdString());
                EXPECT_EQ(fa.Equals(QStringView(b)), a == b);
                for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                    EXPECT_EQ(sign(fa.compare(b, cs)), sign(a.compare(b, cs)));
                    EXPECT_EQ(fa.startsWith(b, cs), a.startsWith(b, cs));
                    EXPECT_EQ(fa.contains(b, cs), a.contains(b, cs));
                }
                for (const TItemText& fb : {TItemText(b), TItemText::Shared(b)}) {
                    EXPECT_EQ(fa == fb, a == b);
                    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
                        EXPECT_EQ(sign(fa.compare(fb, cs)), sign(a.compare(b, cs)));
                    EXPECT_EQ(fa < fb, a < b);
                }
            }
            EXPECT_EQ(fa.toLower(), a.toLower());
        }
    }
}

}  // namespace
