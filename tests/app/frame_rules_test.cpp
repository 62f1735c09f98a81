// Rules of the editor frames that need no widgets: the hints of the delimiter combos.

#include "QuilletTestPaths.h"
#include "app/FrameRules.h"
#include "core/FTLanguage.h"
#include "model/VekData.h"

#include <gtest/gtest.h>

namespace {

// Texts that show which number and which argument reached the hint.
struct DelimiterTexts : ::testing::Test {
    void SetUp() override
    {
        SetVekTextSource([](int n) {
            switch (n) {
            case 1551:
                return QStringLiteral("Tab");
            case 1552:
                return QStringLiteral("Enter");
            case 951:
            case 187:
            case 189:
                return QStringLiteral("T%1[%s]").arg(n);
            default:
                return QStringLiteral("T%1").arg(n);
            }
        });
    }
    void TearDown() override { SetVekTextSource({}); }
};

TEST_F(DelimiterTexts, HintByModeAndSide)
{
    const struct {
        bool Left;
        int Mode;
        QString Chars;
        int MinRefine;
        QString Hint;
    } cases[] = {
        {true, 1, QString(), 0, QStringLiteral("T2691")},
        {true, 2, QStringLiteral("x"), 0, QStringLiteral("T2692")},
        {true, 9, QString(), 0, QStringLiteral("T2699")},
        {false, 0, QString(), 0, QStringLiteral("T940")},
        {false, 2, QString(), 0, QStringLiteral("T942")},
        {false, 9, QString(), 0, QStringLiteral("T949")},
        // Refine names the shortest prefix on either side, whatever the characters.
        {false, 11, QStringLiteral("ab"), 4, QStringLiteral("T951[4]")},
        {true, 11, QString(), 0, QStringLiteral("T951[0]")},
        // Custom shows the own set in edit form: Enter and Tab by name, NUL and LF by code.
        {true, 10, QStringLiteral("-_"), 3, QStringLiteral("T187[-_]")},
        {false, 10, QStringLiteral("\t\r;"), 0, QStringLiteral("T189[ Tab  Enter ;]")},
        {false, 10, QString(QChar(0)) + QStringLiteral("\n."), 0, QStringLiteral("T189[#0#10.]")},
        {false, 10, QString(), 0, QStringLiteral("T189[]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mode %2").arg(c.Left ? "left" : "right").arg(c.Mode).toStdString());
        EXPECT_EQ(DelimiterHint(c.Left, c.Mode, c.Chars, c.MinRefine), c.Hint);
    }
}

// With the program's own language file, the custom set names Enter and Tab by the
// names of those keys.
TEST(DelimiterKeyNames, TheCustomHintSpellsEnterAndTabAsKeys)
{
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    EXPECT_EQ(DelimiterCharsToEditText(QStringLiteral("\r\t.")), QStringLiteral(" Enter  Tab ."));
    EXPECT_EQ(DelimiterHint(false, AutotextCharsModes::OwnList, QStringLiteral("\r;"), 0),
              QStringLiteral("Must follow the autotext:  Enter ;"));
}

}  // namespace
