// The frame of the automatic lists: its option group by kind of list, the switches
// that act at once, the switched-off list with its enable button, and the trigger
// options shared with the variable frame; the application lists of a frame edited
// through the dialog's place.

#include "../../model/phrfile_util.h"

#include "app/ui/StdSpinEdit.h"
#include "app/ui/frames/ExtendedFrame.h"
#include "core/FTLanguage.h"
#include "input/MainSettings.h"
#include "model/ExtendedFile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "QuilletTestPaths.h"

using namespace phrfile_test;

namespace extended_frame_test {

struct ExtendedFrameFixture : ::testing::Test {
    TempHome Home;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
    TMainSettings Settings;
    TExtendedFrame Frame;
    ExtendedFrameFixture()
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        Main.SetDocumentsPath(Home.Docs());
        Main.LoadFromXML(QString());
        Main.SetClipboardCacheActive(true);
        Main.SetAutoCorrectFolderActive(true);
        Main.SetLastSentenceActive(true);
        Main.SetLastItemsActive(true);
        Frame.Settings = &Settings;
        Frame.resize(600, 500);
    }
    static bool Shown(QWidget* W) { return W->isVisibleTo(W->parentWidget()); }
};

} // namespace extended_frame_test
using namespace extended_frame_test;

TEST_F(ExtendedFrameFixture, TheOptionGroupShowsWhatTheKindOfListHas)
{
    struct Case {
        TExtendedType kind;
        bool clip, autocorrect, sentences;
    };
    for (const Case& c : {Case{ExtendedTypes::ClipCache, true, false, false},
                          Case{ExtendedTypes::AutoCorrect, false, true, false},
                          Case{ExtendedTypes::LastSentence, false, false, true},
                          Case{ExtendedTypes::LastUsed, false, false, false}}) {
        TExtendedFile* list = Main.ExtendedFile(c.kind);
        ASSERT_TRUE(list) << c.kind;
        Frame.LoadData(list, 0);
        EXPECT_EQ(Frame.curData, list);
        EXPECT_EQ(Shown(Frame.DoFormatedCheck), c.clip) << c.kind;
        EXPECT_EQ(Shown(Frame.TrimCheck), c.clip) << c.kind;
        EXPECT_EQ(Shown(Frame.MinACLengthEdit), c.autocorrect) << c.kind;
        EXPECT_EQ(Shown(Frame.MinACCountEdit), c.autocorrect) << c.kind;
        EXPECT_EQ(Shown(Frame.LSLengthEdit), c.sentences) << c.kind;
        EXPECT_TRUE(Shown(Frame.ClearCheck));
        EXPECT_FALSE(Shown(Frame.ValueEdit)) << "a list has no value";
    }
    // A phrase is not a list: the frame stays as it was.
    TVekPhrase* p = AddPhrase(Main.MainFile(), "p", "text");
    Frame.LoadData(p, 0);
    EXPECT_EQ(Frame.curData, Main.ExtendedFile(ExtendedTypes::LastUsed));
}

TEST_F(ExtendedFrameFixture, ClearOnExitAndTheClipboardSwitchesActAtOnceTheRestOnSave)
{
    TExtendedFile* clip = Main.ClipboardCache();
    clip->SetClearOnExit(true);
    clip->SetMaxItemsCount(20);
    TCustomVekData* told = nullptr;
    Frame.Events.OnClearChanged = [&](TCustomVekData* d) { told = d; };
    Frame.LoadData(clip, 0);
    EXPECT_TRUE(Frame.ClearCheck->isChecked());
    EXPECT_EQ(Frame.MaxEdit->Position(), 20);
    Frame.ClearCheck->click();
    EXPECT_FALSE(clip->ClearOnExit()) << "written without saving the frame";
    EXPECT_EQ(told, clip);
    Frame.DoFormatedCheck->click();
    Frame.TrimCheck->click();
    EXPECT_TRUE(Settings.ClipPlain);
    EXPECT_TRUE(Settings.ClipTrim);

    Frame.MaxEdit->SetPosition(7);
    Frame.DescEdit()->setText(QStringLiteral("Clips"));
    Frame.SaveData();
    EXPECT_EQ(clip->MaxItemsCount(), 7);
    EXPECT_EQ(clip->Description(), QStringLiteral("Clips"));
    Frame.MaxEdit->Edit->setText(QStringLiteral("99999"));
    Frame.MaxEdit->Edit->clearFocus();
    Frame.SaveData();
    EXPECT_LE(clip->MaxItemsCount(), 9999);
}

TEST_F(ExtendedFrameFixture, ASwitchedOffListOffersItsEnableButton)
{
    TExtendedFile* last = Main.LastItemsFolder();
    last->SetActive(false);
    Frame.LoadData(last, 0);
    EXPECT_TRUE(Shown(Frame.EndisLbl));
    EXPECT_TRUE(Shown(Frame.EnDisBtn));
    EXPECT_FALSE(Frame.EndisLbl->text().isEmpty());
    Frame.EnDisBtn->click();
    EXPECT_TRUE(last->Active());
    EXPECT_FALSE(Shown(Frame.EndisLbl));
    EXPECT_FALSE(Shown(Frame.EnDisBtn));
}

TEST_F(ExtendedFrameFixture, ApplicationListsAreEditedThroughTheDialogAndRefusalsPutTheBoxBack)
{
    TExtendedFile* clip = Main.ClipboardCache();
    Frame.LoadData(clip, 0);
    ASSERT_TRUE(Frame.AllowAppsCheck->isEnabled());
    EXPECT_FALSE(Frame.AllowAppsCheck->isChecked());
    QString shownAllowed;
    bool answer = false;
    Frame.AskApps = [&](QString& Allowed, QString& Declined) {
        shownAllowed = Allowed;
        Allowed = QStringLiteral("gedit|kate");
        Declined = QString();
        return answer;
    };
    // Cancelled: nothing stored, the box unchecked again.
    Frame.AllowAppsCheck->click();
    EXPECT_FALSE(Frame.AllowAppsCheck->isChecked());
    EXPECT_TRUE(clip->AllowedApps().isEmpty());

    answer = true;
    Frame.AllowAppsCheck->click();
    EXPECT_TRUE(Frame.AllowAppsCheck->isChecked());
    EXPECT_EQ(clip->AllowedApps(), QStringLiteral("gedit|kate"));
    EXPECT_TRUE(clip->AppsEnabledField());
    EXPECT_TRUE(Frame.AllowAppsLbl->text().contains(QStringLiteral("Gedit"))) << Frame.AllowAppsLbl->text().toStdString();

    // Unchecking switches the lists off unless the window refuses.
    Frame.Events.OnAppsChange = [](QObject*, const QString&, const QString&, bool& CanReset) { CanReset = false; };
    Frame.AllowAppsCheck->click();
    EXPECT_TRUE(clip->AppsEnabledField());
    EXPECT_TRUE(Frame.AllowAppsCheck->isChecked());
    Frame.Events.OnAppsChange = nullptr;
    Frame.AllowAppsCheck->click();
    EXPECT_FALSE(clip->AppsEnabledField());
    EXPECT_FALSE(Frame.AllowAppsCheck->isChecked());
    EXPECT_EQ(clip->AllowedApps(), QStringLiteral("gedit|kate")) << "the lists are kept for later";
    // The dialog starts from the stored lists.
    Frame.AllowAppsCheck->click();
    EXPECT_EQ(shownAllowed, QStringLiteral("gedit|kate"));
}
