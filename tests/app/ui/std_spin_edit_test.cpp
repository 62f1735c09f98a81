// The integer field: what its text means, the steps of its keys, and what it refuses.

#include "app/ui/StdSpinEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <limits>

namespace {

TEST(SpinEditRules, TextToPosition)
{
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* Text;
        int Min, Max, Def, Position;
    } cases[] = {
        {"42", 0, 100, 7, 42},          {"", 0, 100, 7, 7},          {"-", kMin, kMax, 7, 7},
        {"--5", kMin, kMax, 7, 7},      {"12abc", kMin, kMax, 7, 7}, {"-12", kMin, kMax, 0, -12},
        {"150", 0, 100, 7, 100},        {"-3", 0, 100, 7, 0},        {"99999999999", kMin, kMax, 0, kMax},
        {"-99999999999", kMin, kMax, 0, kMin}, {"2147483648", kMin, kMax, 0, kMax},
        {"-2147483648", kMin, kMax, 0, kMin},  {" 5 ", 0, 10, 0, 5},  {"x", 10, 20, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SpinTextPosition(QString::fromLatin1(c.Text), c.Min, c.Max, c.Def), c.Position);
    }
    EXPECT_TRUE(SpinAcceptsChar(u'7', 3));
    EXPECT_TRUE(SpinAcceptsChar(u'-', 0));
    EXPECT_FALSE(SpinAcceptsChar(u'-', 1));
    EXPECT_FALSE(SpinAcceptsChar(u'a', 0));
}

struct SpinFixture : ::testing::Test {
    TStdSpinEdit Spin;
    int Changes = 0;
    SpinFixture()
    {
        Spin.OnChange = [this] { ++Changes; };
        Spin.SetMin(-1000000);
        Spin.show();
    }
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(Spin.Edit, K, M); }
};

TEST_F(SpinFixture, StepsByModifiersAndJumps)
{
    Spin.SetPosition(0);
    struct Case {
        Qt::KeyboardModifiers Mods;
        int Step;
    } cases[] = {{Qt::NoModifier, 1}, {Qt::ControlModifier, 10}, {Qt::ShiftModifier, 100},
                 {Qt::ControlModifier | Qt::ShiftModifier, 1000}};
    for (const Case& c : cases) {
        const int before = Spin.Position();
        Key(Qt::Key_Up, c.Mods);
        EXPECT_EQ(Spin.Position(), before + c.Step);
        Key(Qt::Key_Down, c.Mods);
        EXPECT_EQ(Spin.Position(), before);
    }
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Spin.Position(), 2147483647);
    Key(Qt::Key_Up);  // clamped at the top, no wrap
    EXPECT_EQ(Spin.Position(), 2147483647);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Spin.Position(), -1000000);
    EXPECT_GT(Changes, 8);
}

TEST_F(SpinFixture, TypingAndLeaving)
{
    Spin.Edit->clear();  // an emptied field shows the default at once
    EXPECT_EQ(Spin.Edit->text(), QStringLiteral("0"));
    Spin.Edit->selectAll();
    QTest::keyClicks(Spin.Edit, QStringLiteral("1-2a"));
    EXPECT_EQ(Spin.Edit->text(), QStringLiteral("12"));
    Spin.Edit->setCursorPosition(0);
    QTest::keyClicks(Spin.Edit, QStringLiteral("-"));
    EXPECT_EQ(Spin.Edit->text(), QStringLiteral("-12"));

    Spin.Edit->setText(QStringLiteral("99999999999"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(Spin.Edit, &out);
    EXPECT_EQ(Spin.Edit->text(), QStringLiteral("2147483647"));
    Spin.Edit->setText(QStringLiteral("--5"));
    QApplication::sendEvent(Spin.Edit, &out);
    EXPECT_EQ(Spin.Edit->text(), QStringLiteral("0"));
}

TEST_F(SpinFixture, RangeSetters)
{
    Spin.SetPosition(50);
    Spin.SetMax(-2000000);  // below Min: ignored
    EXPECT_EQ(Spin.Max(), 2147483647);
    Spin.SetMax(20);
    EXPECT_EQ(Spin.Position(), 20);
    Spin.SetMin(30);  // above Max: ignored
    EXPECT_EQ(Spin.Min(), -1000000);
    Spin.SetDefaultValue(25);  // outside: refused
    EXPECT_EQ(Spin.DefaultValue(), 0);
    Spin.SetMin(10);
    EXPECT_EQ(Spin.DefaultValue(), 10);
}

}  // namespace
