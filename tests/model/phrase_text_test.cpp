// The plain text of a phrase: Latin-1 texts kept as one byte per character, others as the
// QString they came from; the text read back, its size and its comparisons are always
// those of the text given, whatever form it is kept in and whatever happens to the source.

#include "model/PhraseText.h"

#include <gtest/gtest.h>

#include <QString>
#include <utility>

namespace {

bool AllLatin1(const QString& S)
{
    for (QChar c : S)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

TEST(PhraseText, GivesBackEveryTextAsGiven)
{
    struct Row {
        const char* Name;
        QString Text;
    } rows[] = {
        {"empty", QString()},
        {"empty but not null", QStringLiteral("")},
        {"one character", QStringLiteral("a")},
        {"Latin-1 letters at both ends", QString(QChar(0x80)) + QChar(0xE9) + QChar(0xFF)},
        {"first character beyond Latin-1", QStringLiteral("ab") + QChar(0x100)},
        {"beyond Latin-1 at the start only", QString(QChar(0x20AC)) + QString(40, u'x')},
        {"NUL and controls", QString(QChar(0)) + QStringLiteral("\r\n\t") + QChar(0)},
        {"surrogate pair", QString::fromUtf8("x\xF0\x9F\x98\x80")},
        {"long text", QString(100000, u'z')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const TPhraseText t(r.Text);
        EXPECT_EQ(t.ToString(), r.Text);
        EXPECT_EQ(t.size(), r.Text.size());
        EXPECT_EQ(t.isEmpty(), r.Text.isEmpty());
        EXPECT_EQ(t.IsLatin1(), !r.Text.isEmpty() && AllLatin1(r.Text));
        EXPECT_TRUE(t == r.Text);
        EXPECT_TRUE(r.Text == t);
        EXPECT_FALSE(t != r.Text);
        EXPECT_FALSE(t == r.Text + u'!');
        EXPECT_FALSE(t == r.Text + QChar(0x100));
        if (!r.Text.isEmpty()) {
            EXPECT_FALSE(t == r.Text.chopped(1));
        }
        QString scratch = QStringLiteral("left over from an earlier, longer text");
        EXPECT_EQ(t.View(scratch), QStringView(r.Text));
        // Copies, moves and assignments carry the text; the moved-from field is empty.
        TPhraseText copy(t);
        TPhraseText assigned;
        assigned = copy;
        EXPECT_TRUE(assigned == t);
        TPhraseText moved(std::move(copy));
        EXPECT_TRUE(copy.isEmpty());
        EXPECT_EQ(moved.ToString(), r.Text);
        assigned = TPhraseText(QStringLiteral("other text") + QChar(0x3A9));
        assigned = moved;
        EXPECT_EQ(assigned.ToString(), r.Text);
        assigned = std::move(moved);
        EXPECT_TRUE(moved.isEmpty());
        assigned.clear();
        EXPECT_TRUE(assigned.isEmpty());
        EXPECT_TRUE(assigned.ToString().isEmpty());
        EXPECT_EQ(t.ToString(), r.Text);
    }
}

TEST(PhraseText, AWideTextIsSharedAndKeepsItsValueWhenTheSourceChanges)
{
    QString source = QStringLiteral("Gr\u00FC\u00DFe \u2014 ") + QString(200, u'w');
    const TPhraseText t(source);
    EXPECT_FALSE(t.IsLatin1());
    EXPECT_EQ(t.ToString().constData(), source.constData());
    QString scratch;
    EXPECT_EQ(t.View(scratch).data(), source.constData());
    const QString before = source;
    source[0] = u'X';
    source.append(u'!');
    EXPECT_EQ(t.ToString(), before);

    // A Latin-1 text owns its bytes: the source changing later does not reach it.
    QString latin = QStringLiteral("caf\u00E9 au lait");
    const TPhraseText l(latin);
    latin[0] = u'C';
    EXPECT_EQ(l.ToString(), QStringLiteral("caf\u00E9 au lait"));
}

// Bytes that QString::fromUtf8 reads as Latin-1 characters go into a block of their own;
// everything else comes out exactly as QString::fromUtf8 makes it, malformed or not.
TEST(PhraseText, Utf8BytesGiveWhatTheUtf8DecoderGives)
{
    struct Row {
        const char* Name;
        QByteArray Bytes;
    } rows[] = {
        {"nothing", QByteArray()},
        {"ASCII", "sig"},
        {"eight ASCII bytes", "abcdefgh"},
        {"nine ASCII bytes", "abcdefghi"},
        {"U+0080, U+00BF, U+00C0 and U+00FF", "\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF"},
        {"Latin-1 after a long ASCII run", "Dear customer, thank you for your message. Caf\xC3\xA9"},
        {"beyond Latin-1", "\xC4\x80"},
        {"three-byte character", "price \xE2\x82\xAC 5"},
        {"four-byte character", "k\xF0\x9F\x98\x80"},
        {"NUL and line ends", QByteArray("a\0\r\nb", 5)},
        {"lead byte at the end", "ab\xC3"},
        {"lead byte at the end of a long ASCII run", "abcdefghijklmnop\xC2"},
        {"lead byte before ASCII", "\xC3("},
        {"overlong forms", "\xC0\x80\xC1\xBF"},
        {"lone continuation byte", "\x80"},
        {"Latin-1 byte that is no UTF-8", "caf\xE9"},
        {"byte-order mark", "\xEF\xBB\xBF" "a"},
        {"encoded surrogate", "\xED\xA0\x80"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const QString want = QString::fromUtf8(r.Bytes);
        const TPhraseText t = TPhraseText::FromUtf8(r.Bytes);
        EXPECT_EQ(t.ToString(), want);
        EXPECT_EQ(t.size(), want.size());
        EXPECT_EQ(t.IsLatin1(), !want.isEmpty() && AllLatin1(want));
    }
}

TEST(PhraseText, ComparesAndSearchesAsItsQStringDoes)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("Kind regards"),
        QStringLiteral("kind REGARDS"),
        QStringLiteral("na\u00EFve caf\u00E9"),
        QStringLiteral("NA\u00CFVE CAF\u00C9"),
        QStringLiteral("\u00FF"),
        QStringLiteral("\u0178"),
        QStringLiteral("\u03A9mega"),
        QStringLiteral("\u03C9MEGA"),
    };
    for (const QString& a : texts) {
        const TPhraseText ta(a);
        for (const QString& b : texts) {
            SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
            const TPhraseText tb(b);
            EXPECT_EQ(ta == tb, a == b);
            EXPECT_EQ(ta != tb, a != b);
            for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                EXPECT_EQ(ta.compare(b, cs) < 0, a.compare(b, cs) < 0);
                EXPECT_EQ(ta.compare(b, cs) == 0, a.compare(b, cs) == 0);
                EXPECT_EQ(ta.contains(b, cs), a.contains(b, cs));
            }
        }
    }
}

} // namespace
