// The variable frame: counter fields and trigger options loaded and saved, the
// confirmation combo, "Add Autotext", regular-expression items and read-only items.

#include "../../model/ModelTestSupport.h"
#include "../../model/phrfile_util.h"

#include "app/ui/StdSpinEdit.h"
#include "app/ui/VisualHotkeyEdit.h"
#include "app/ui/frames/VarFrame.h"
#include "core/VekDialogs.h"
#include "input/MainSettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <limits>
#include <optional>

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

namespace {

// The characters dialog answers as the user would: with a set, or cancelled (nullopt).
class CharsDialogs : public phrfile_test::RecordingDialogs {
public:
    std::optional<QString> Answer;
    QStringList Shown;  // caption, prompt and preset of each dialog
    int ShowCharsSelectDlg(const QString& caption, const QString& prompt, QString& chars) override
    {
        Shown << caption << prompt << chars;
        if (!Answer)
            return mrCancel;
        chars = *Answer;
        return mrOk;
    }
};

// Delimiter texts that show their number and argument; Enter and Tab by name.
struct DelimFrameFixture : VarFrameFixture {
    std::shared_ptr<CharsDialogs> Dialogs = std::make_shared<CharsDialogs>();
    std::shared_ptr<TVekDialogBackend> OldBackend;
    TMainSettings Settings;
    QString OldAfter = SharedDataModelSettings().CharsAfter;
    void SetUp() override
    {
        OldBackend = SetVekDialogBackend(Dialogs);
        SharedDataModelSettings().CharsAfter = QStringLiteral(" .,;");
        SetVekTextSource([](int n) {
            if (n == 1552)
                return QStringLiteral("Enter");
            if (n == 951 || n == 187 || n == 189)
                return QStringLiteral("T%1[%s]").arg(n);
            return QStringLiteral("T%1").arg(n);
        });
        Settings.MinRefineLength = 3;
        Frame.Settings = &Settings;
    }
    void TearDown() override
    {
        SetVekTextSource({});
        SharedDataModelSettings().CharsAfter = OldAfter;
        SetVekDialogBackend(OldBackend);
    }
    void LoadModes(int Left, int Right, const QString& LChars, const QString& RChars)
    {
        V->SetAutotext(QStringLiteral("cnt"));
        V->SetLeftAutoCharsMode(Left);
        V->SetRightAutoCharsMode(Right);
        V->SetLeftChars(LChars);
        V->SetRightChars(RChars);
        Load();
    }
    // What a user's choice in the open list does.
    static void Choose(QComboBox* Combo, int Index)
    {
        Combo->setCurrentIndex(Index);
        emit Combo->activated(Index);
    }
};

TEST_F(DelimFrameFixture, HintsFollowTheLoadedItem)
{
    const struct {
        int Left, Right;
        QString LChars, RChars, LeftHint, RightHint;
    } cases[] = {
        {2, 2, QString(), QString(), QStringLiteral("T2692"), QStringLiteral("T942")},
        {1, 0, QString(), QString(), QStringLiteral("T2691"), QStringLiteral("T940")},
        {10, 11, QStringLiteral("-_"), QString(), QStringLiteral("T187[-_]"), QStringLiteral("T951[3]")},
        {9, 10, QString(), QStringLiteral("\r;"), QStringLiteral("T2699"), QStringLiteral("T189[ Enter ;]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Left * 100 + c.Right);
        LoadModes(c.Left, c.Right, c.LChars, c.RChars);
        EXPECT_EQ(Frame.LeftEdit->toolTip(), c.LeftHint);
        EXPECT_EQ(Frame.RightEdit->toolTip(), c.RightHint);
    }
}

// Choosing Custom asks for the own set; a set that stands for a class goes back to that
// class, an empty set before the autotext leaves the combo without a choice and the
// stored left mode as it is.
TEST_F(DelimFrameFixture, ChoosingCustomAsksForTheCharacters)
{
    const struct {
        bool Left;
        std::optional<QString> Answer;
        int Index;  // the combo's entry afterwards
        QString Chars, Hint;
        int SavedMode;
    } cases[] = {
        {true, QStringLiteral("-_"), 9, QStringLiteral("-_"), QStringLiteral("T187[-_]"), 10},
        {false, QStringLiteral("#!"), 10, QStringLiteral("#!"), QStringLiteral("T189[#!]"), 10},
        {false, QStringLiteral(" .,;"), 2, QStringLiteral(" .,;"), QStringLiteral("T942"), 2},
        {false, QStringLiteral("\t"), 6, QStringLiteral("\t"), QStringLiteral("T946"), 6},
        {false, QStringLiteral("Space"), 7, QStringLiteral(" "), QStringLiteral("T947"), 7},
        {false, QString(), 0, QString(), QStringLiteral("T940"), 0},
        {true, QString(), -1, QString(), QString(), 10},
        // Cancelled: the preset comes back, here the standard set of the right side.
        {false, std::nullopt, 2, QStringLiteral(" .,;"), QStringLiteral("T942"), 2},
    };
    const QString prompt =
        QStringLiteral("Characters allowed around the autotext (Tab and Enter are written as their names):");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer.value_or(QStringLiteral("(cancelled)")).toStdString());
        LoadModes(10, 2, QStringLiteral("ab"), QString());
        Dialogs->Answer = c.Answer;
        Dialogs->Shown.clear();
        QStringList fired;
        Frame.Events.OnCustomCharsChange = [&](QObject* Sender, const QString& Chars, bool&) {
            fired << Sender->objectName() << Chars;
        };
        Frame.Events.OnComboBoxChange = [&](QObject*, bool&) { fired << QStringLiteral("combo"); };
        QComboBox* combo = c.Left ? Frame.LeftEdit : Frame.RightEdit;
        Choose(combo, c.Left ? 9 : 10);
        EXPECT_EQ(Dialogs->Shown, (QStringList{QStringLiteral("Custom Characters"), prompt,
                                               c.Left ? QStringLiteral("ab") : QStringLiteral(" .,;")}));
        EXPECT_EQ(combo->currentIndex(), c.Index);
        EXPECT_EQ(c.Left ? Frame.LChars : Frame.RChars, c.Chars);
        EXPECT_EQ(combo->toolTip(), c.Hint);
        EXPECT_EQ(fired, (QStringList{combo->objectName(), c.Chars}));
        Frame.SaveData();
        EXPECT_EQ(c.Left ? V->LeftAutoCharsMode() : V->RightAutoCharsMode(), c.SavedMode);
        // A class's characters are the class's own; only a custom set is stored.
        if (c.SavedMode == AutotextCharsModes::OwnList) {
            EXPECT_EQ(c.Left ? V->LeftChars() : V->RightChars(), c.Chars);
        }
    }
}

// Another class fires the combo event; a refused change (several items selected and
// the user said no) puts back the stored mode and characters.
TEST_F(DelimFrameFixture, RefusedChangeRestoresTheStoredDelimiters)
{
    LoadModes(2, 10, QString(), QStringLiteral("#"));
    EXPECT_TRUE(Frame.RemCharCheck->isEnabled());
    QStringList fired;
    Frame.Events.OnComboBoxChange = [&](QObject* Sender, bool&) { fired << Sender->objectName(); };
    Choose(Frame.RightEdit, 11);
    EXPECT_EQ(fired, QStringList{QStringLiteral("RightEdit")});
    EXPECT_EQ(Frame.RightEdit->toolTip(), QStringLiteral("T951[3]"));
    EXPECT_FALSE(Frame.RemCharCheck->isEnabled());
    EXPECT_EQ(Frame.TrailLbl->text(), QStringLiteral("Postfix"));

    Frame.Events.OnComboBoxChange = [](QObject*, bool& CanReset) { CanReset = false; };
    Frame.Events.OnCustomCharsChange = [](QObject*, const QString&, bool& CanReset) { CanReset = false; };
    Choose(Frame.LeftEdit, 4);
    EXPECT_EQ(Frame.LeftEdit->currentIndex(), 1);
    EXPECT_EQ(Frame.LeftEdit->toolTip(), QStringLiteral("T2692"));
    Dialogs->Answer = QStringLiteral("xyz");
    Choose(Frame.RightEdit, 10);
    EXPECT_EQ(Frame.RightEdit->currentIndex(), 10);
    EXPECT_EQ(Frame.RChars, QStringLiteral("#"));
    EXPECT_EQ(Frame.RightEdit->toolTip(), QStringLiteral("T189[#]"));
    Frame.SaveData();
    EXPECT_EQ(V->LeftAutoCharsMode(), 2);
    EXPECT_EQ(V->RightChars(), QStringLiteral("#"));
}

// The context menu: "Edit" on Custom opens the dialog on the own set again; "Configure"
// on Standard and Refine only where configuring is allowed; no menu without an entry.
TEST_F(DelimFrameFixture, ContextMenuEntriesByMode)
{
    const struct {
        int Right;
        bool CanConfig, Edit, Config;
    } cases[] = {
        {10, false, true, false}, {2, false, false, false}, {2, true, false, true},
        {11, true, false, true},  {11, false, false, false}, {3, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Right * 10 + c.CanConfig);
        LoadModes(2, c.Right, QString(), QStringLiteral("#"));
        Frame.CanConfig = c.CanConfig;
        EXPECT_EQ(Frame.PrepareDelimPopup(Frame.RightEdit), c.Edit || c.Config);
        EXPECT_EQ(Frame.ContextDelim, Frame.RightEdit);
        EXPECT_EQ(Frame.DelimEditItem->isVisible(), c.Edit);
        EXPECT_EQ(Frame.DelimConfigItem->isVisible(), c.Config);
    }
    LoadModes(10, 2, QStringLiteral("+"), QString());
    ASSERT_TRUE(Frame.PrepareDelimPopup(Frame.LeftEdit));
    Dialogs->Answer = QStringLiteral("+-");
    Dialogs->Shown.clear();
    auto* edit = Frame.findChild<QAction*>(QStringLiteral("DelimEditItem"));
    ASSERT_TRUE(edit);
    edit->trigger();
    ASSERT_EQ(Dialogs->Shown.size(), 3);
    EXPECT_EQ(Dialogs->Shown[2], QStringLiteral("+"));
    EXPECT_EQ(Frame.LChars, QStringLiteral("+-"));
    EXPECT_EQ(Frame.LeftEdit->toolTip(), QStringLiteral("T187[+-]"));
}

}  // namespace
