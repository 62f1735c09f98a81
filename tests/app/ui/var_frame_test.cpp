// The variable frame: counter fields and trigger options loaded and saved, the
// confirmation combo, "Add Autotext", regular-expression items and read-only items.

#include "../../model/ModelTestSupport.h"

#include "app/ui/StdSpinEdit.h"
#include "app/ui/VisualHotkeyEdit.h"
#include "app/ui/frames/VarFrame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <limits>

namespace {

struct VarFrameFixture : ::testing::Test {
    TTestLibrary Lib;
    TVarFrame Frame;
    TVekVariable* V = static_cast<TVekVariable*>(Lib.File->Add(VekDataTypes::Variable, QStringLiteral("counter"),
                                                                 QString(), true));
    void Load() { Frame.LoadData(V, VekUpdateTypes::All); }
};

TEST_F(VarFrameFixture, FieldsRoundTrip)
{
    V->SetValue(std::numeric_limits<int>::min());
    V->SetIncrement(-3);
    V->SetHotkey(hkCtrl | hkAlt | 'K');
    V->SetAutotext(QStringLiteral("cnt|count"));
    V->SetCaseSensitive(true);
    V->SetAutoPaste(false);
    Load();
    EXPECT_EQ(Frame.ValueEdit->Position(), std::numeric_limits<int>::min());
    EXPECT_EQ(Frame.IncEdit->Position(), -3);
    EXPECT_EQ(Frame.ShortEdit->Hotkey(), hkCtrl | hkAlt | 'K');
    EXPECT_EQ(Frame.AbbrevEdit->text(), QStringLiteral("cnt|count"));
    EXPECT_TRUE(Frame.CaseCheck->isChecked());
    EXPECT_TRUE(Frame.AutoPasteCheck->isChecked());  // checked means: not automatic
    EXPECT_EQ(Frame.SimpleCombo->currentIndex(), 3);
    EXPECT_FALSE(Frame.SimpleCombo->isHidden());

    Frame.ValueEdit->Edit->setText(QStringLiteral("99999999999"));
    Frame.IncEdit->SetPosition(7);
    Frame.ShortEdit->SetHotkey(hkShift | 113);
    Frame.AbbrevEdit->setText(QStringLiteral("c2"));
    Frame.SaveData();
    EXPECT_EQ(V->Value(), std::numeric_limits<int>::max());
    EXPECT_EQ(V->Increment(), 7);
    EXPECT_EQ(V->Hotkey(), hkShift | 113);
    EXPECT_EQ(V->Autotext(), QStringLiteral("c2"));
    EXPECT_TRUE(V->CaseSensitive());
    EXPECT_FALSE(V->AutoPaste());
}

TEST_F(VarFrameFixture, ConfirmationEntriesSetTheDetailControls)
{
    struct Case {
        int Entry, Left, Right;
        bool AutoPaste;
    } cases[] = {{0, 1, 0, true}, {1, 2, 2, true}, {2, 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        V->SetCaseSensitive(true);
        V->SetRemoveExecChar(true);
        Load();
        int fired = 0;
        Frame.Events.OnComboBoxChange = [&](QObject*, bool&) { ++fired; };
        Frame.SimpleCombo->setCurrentIndex(c.Entry);
        Frame.SimpleComboChange();
        EXPECT_EQ(fired, 1);
        Frame.SaveData();
        EXPECT_EQ(V->LeftAutoCharsMode(), c.Left);
        EXPECT_EQ(V->RightAutoCharsMode(), c.Right);
        EXPECT_EQ(V->AutoPaste(), c.AutoPaste);
        EXPECT_FALSE(V->CaseSensitive());
        EXPECT_FALSE(V->RemoveExecChar());
    }
    // A refused change puts the combo back to the item's entry.
    V->SetLeftAutoCharsMode(2);
    V->SetRightAutoCharsMode(2);
    V->SetAutoPaste(true);
    Load();
    Frame.Events.OnComboBoxChange = [](QObject*, bool& CanReset) { CanReset = false; };
    Frame.SimpleCombo->setCurrentIndex(0);
    Frame.SimpleComboChange();
    EXPECT_EQ(Frame.SimpleCombo->currentIndex(), 1);
    // Entry 3 stands for the hidden details: the combo shows the item again.
    int extended = 0;
    Frame.Events.OnExtendedChange = [&](QObject*) { ++extended; };
    Frame.SimpleCombo->setCurrentIndex(3);
    Frame.SimpleComboChange();
    EXPECT_EQ(extended, 1);
    EXPECT_EQ(Frame.SimpleCombo->currentIndex(), 1);
}

TEST_F(VarFrameFixture, AddAutotextAndItsMenuSaveFirst)
{
    V->SetAutotext(QStringLiteral("abc"));
    Load();
    Frame.AddAutotext();
    EXPECT_EQ(Frame.AbbrevEdit->text(), QStringLiteral("abc|new autotext"));
    EXPECT_EQ(Frame.AbbrevEdit->selectedText(), QStringLiteral("new autotext"));
    Frame.AbbrevEdit->setText(QStringLiteral("xyz|"));
    Frame.AddAutotext();
    EXPECT_EQ(Frame.AbbrevEdit->text(), QStringLiteral("xyz|new autotext"));
    emit Frame.ATextPopup->aboutToShow();
    EXPECT_EQ(V->Autotext(), QStringLiteral("xyz|new autotext"));
    EXPECT_TRUE(Frame.AddAutotextItem->isVisible());
}

TEST_F(VarFrameFixture, RegularExpressionItemKeepsItsMode)
{
    V->SetRegEx(QStringLiteral("^c(\\d+)$"));
    V->SetLeftAutoCharsMode(AutotextCharsModes::RegEx);
    Load();
    EXPECT_TRUE(Frame.RegExMode);
    EXPECT_TRUE(Frame.AbbrevEdit->isHidden());
    Frame.LeftEdit->setCurrentIndex(4);
    Frame.SaveData();
    EXPECT_EQ(V->LeftAutoCharsMode(), AutotextCharsModes::RegEx);
    EXPECT_EQ(V->RegEx(), QStringLiteral("^c(\\d+)$"));
}

TEST_F(VarFrameFixture, ReadOnlyAndHotkeyHandOver)
{
    Load();
    Frame.show();
    Frame.ShortEdit->KeyCombo->setFocus();
    Frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame));
    Frame.DoHotkey(hkCtrl | 'Q');
    EXPECT_EQ(Frame.ShortEdit->Hotkey(), hkCtrl | 'Q');

    V->SetValue(5);
    Lib.File->fReadOnly = true;
    Load();
    EXPECT_FALSE(Frame.DoEnabled);
    EXPECT_FALSE(Frame.ValueEdit->isEnabled());
    EXPECT_FALSE(Frame.AbbrevEdit->isEnabled());
    Frame.ValueEdit->SetPosition(9);
    Frame.SaveData();
    EXPECT_EQ(V->Value(), 5);
}

}  // namespace
