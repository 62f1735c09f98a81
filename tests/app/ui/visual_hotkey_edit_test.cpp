// The hotkey field: the keys it offers, which words it accepts, and what pressing keys
// and clicking its buttons makes of the word.

#include "app/ui/VisualHotkeyEdit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

TEST(HotkeyRules, KeyTableAndLists)
{
    ASSERT_EQ(HotkeyKeyTable().size(), 109u);
    EXPECT_EQ(HotkeyKeyTable().front(), 186);
    EXPECT_EQ(HotkeyKeyTable().back(), 2);

    auto keys = [](const QList<TKeyItem>& Items) {
        QList<int> k;
        for (const TKeyItem& i : Items)
            k.append(i.Key);
        return k;
    };
    const QList<int> full = keys(BuildHotkeyKeyList(kvmFull, true, true));
    EXPECT_EQ(full.first(), 0);
    EXPECT_EQ(BuildHotkeyKeyList(kvmFull, true, true).first().Name, HotkeyKeyName(HotkeyNameNone));
    EXPECT_FALSE(full.contains(16));
    EXPECT_TRUE(full.contains(1));
    EXPECT_TRUE(full.contains('A'));
    EXPECT_TRUE(full.contains(135));
    const QList<int> noMouse = keys(BuildHotkeyKeyList(kvmFull, false, false));
    EXPECT_FALSE(noMouse.contains(0));
    EXPECT_FALSE(noMouse.contains(1) || noMouse.contains(2) || noMouse.contains(4));
    const QList<int> one = keys(BuildHotkeyKeyList(kvmOneKey, false, true));
    EXPECT_TRUE(one.contains(16) && one.contains(17) && one.contains(18) && one.contains(91));
    EXPECT_EQ(keys(BuildHotkeyKeyList(kvmModifiers, true, false)), (QList<int>{17, 18, 91, 16}));
}

TEST(HotkeyRules, Validity)
{
    struct Case {
        TExShortcut Word;
        TKeyViewMode Mode;
        bool Restrict;
        bool Valid;
    } cases[] = {
        {0, kvmFull, true, true},
        {'A', kvmFull, true, false},
        {hkCtrl | 'A', kvmFull, true, true},
        {hkCtrl | 'C', kvmFull, true, false},
        {hkCtrl | 'Y', kvmFull, true, false},
        {hkCtrl | hkWin | 'C', kvmFull, true, true},
        {hkShift | 'A', kvmFull, true, false},
        {hkShift | 27, kvmFull, true, true},       // Shift+Esc: a key below 48
        {hkAlt | 9, kvmFull, true, false},         // Alt+Tab
        {hkWin | 'A', kvmFull, true, false},       // Win alone does not lift the plain-key rule
        {32, kvmFull, true, false},
        {112, kvmFull, true, true},                // F1 alone
        {hkShift | hkCtrl | 116, kvmFull, true, true},
        {'A', kvmFull, false, true},
        {hkShift, kvmFull, true, false},           // modifiers without a key
        {'A', kvmOneKey, true, true},
        {hkShift, kvmOneKey, true, false},
        {hkShift, kvmModifiers, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.Word, 16).toStdString());
        EXPECT_EQ(IsValidHotkeyWord(c.Word, c.Mode, c.Restrict), c.Valid);
    }
}

TEST(HotkeyRules, QtKeysBecomeKeyCodes)
{
    struct Case {
        int Qt;
        bool Keypad;
        int Vk;
    } cases[] = {
        {Qt::Key_A, false, 'A'},        {Qt::Key_7, false, '7'},       {Qt::Key_7, true, 103},
        {Qt::Key_Asterisk, true, 106},  {Qt::Key_F5, false, 116},      {Qt::Key_F24, false, 135},
        {Qt::Key_Return, false, 13},    {Qt::Key_Enter, true, 13},     {Qt::Key_Backtab, false, 9},
        {Qt::Key_Semicolon, false, 186}, {Qt::Key_Colon, false, 186},  {Qt::Key_Exclam, false, '1'},
        {Qt::Key_Shift, false, 16},     {Qt::Key_Super_R, false, 92},  {Qt::Key_Delete, false, 46},
        {Qt::Key_VolumeUp, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Qt);
        EXPECT_EQ(QtKeyToVirtualKey(c.Qt, c.Keypad), c.Vk);
    }
    EXPECT_EQ(QtModifiersToHotkeyBits(int(Qt::ShiftModifier | Qt::MetaModifier)), hkShift | hkWin);
}

struct EditFixture : ::testing::Test {
    TVisualHotkeyEdit Edit;
    int Changes = 0;
    EditFixture()
    {
        Edit.OnChange = [this] { ++Changes; };
        Edit.show();
    }
    void Press(Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QTest::keyClick(Edit.KeyCombo, Key, Mods);
    }
};

TEST_F(EditFixture, PressingCombinations)
{
    EXPECT_EQ(Edit.KeyCombo->objectName(), QStringLiteral("KeyCombo"));
    Press(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Edit.Hotkey(), 0x0674);
    EXPECT_FALSE(Edit.IsBadHotkey());
    EXPECT_TRUE(Edit.ModButtons[0]->isChecked());
    EXPECT_TRUE(Edit.ModButtons[1]->isChecked());
    EXPECT_FALSE(Edit.ModButtons[2]->isChecked());
    EXPECT_EQ(Edit.KeyCombo->currentText(), QStringLiteral("F5"));
    EXPECT_EQ(Changes, 1);
    // The same combination again is kept but marked.
    Press(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Edit.Hotkey(), 0x0674);
    EXPECT_TRUE(Edit.IsBadHotkey());

    // Without held modifiers the pressed buttons count: Ctrl and Shift are still down.
    Press(Qt::Key_A);
    EXPECT_EQ(Edit.Hotkey(), hkCtrl | hkShift | 'A');
    EXPECT_FALSE(Edit.IsBadHotkey());
    Edit.Clear();
    Press(Qt::Key_A);
    EXPECT_EQ(Edit.Hotkey(), 0x0041);
    EXPECT_TRUE(Edit.IsBadHotkey());
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Edit.IsBadHotkey());

    // Backspace alone clears; with Shift it is a key.
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Edit.Hotkey(), 0);
    EXPECT_EQ(Edit.KeyCombo->currentText(), HotkeyKeyName(HotkeyNameNone));
    EXPECT_FALSE(Edit.ModButtons[1]->isChecked());
    Press(Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(Edit.Hotkey(), hkShift | 8);
    // Typed characters never reach the edit field.
    EXPECT_NE(Edit.KeyCombo->lineEdit()->text(), QStringLiteral("a"));
}

TEST_F(EditFixture, ButtonsAndListMakeTheWord)
{
    Edit.SetHotkey(hkAlt | 112);
    EXPECT_TRUE(Edit.ModButtons[2]->isChecked());
    EXPECT_EQ(Edit.KeyCombo->currentText(), QStringLiteral("F1"));
    EXPECT_EQ(Changes, 1);
    Edit.SetHotkey(hkAlt | 112);
    EXPECT_EQ(Changes, 1);

    Edit.ModButtons[1]->click();  // Ctrl
    EXPECT_EQ(Edit.Hotkey(), hkAlt | hkCtrl | 112);
    EXPECT_EQ(Changes, 2);
    Edit.KeyCombo->setCurrentIndex(Edit.KeyCombo->findText(QStringLiteral("F2")));
    Edit.ReadControls();
    EXPECT_EQ(Edit.Hotkey(), hkAlt | hkCtrl | 113);
    EXPECT_EQ(Edit.KeyCombo->maxVisibleItems(), 16);
}

TEST_F(EditFixture, OneKeyAndOptions)
{
    Edit.SetKeyViewMode(kvmOneKey);
    EXPECT_TRUE(Edit.ModButtons[0]->isHidden());
    Press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(Edit.Hotkey(), 0x0200);
    Edit.KeyCombo->setCurrentIndex(Edit.KeyCombo->findText(HotkeyToText(16)));
    Press(Qt::Key_A);
    EXPECT_EQ(Edit.Hotkey(), 0x0041);
    EXPECT_FALSE(Edit.IsBadHotkey());

    Edit.SetShowMouse(false);
    for (const TKeyItem& i : Edit.KeyList)
        EXPECT_FALSE(IsHotkeyMouseButton(i.Key));
    Edit.SetShowNoneKey(false);
    EXPECT_FALSE(Edit.KeyCombo->isEditable());
    EXPECT_NE(Edit.KeyList.first().Key, 0);
}

}  // namespace
