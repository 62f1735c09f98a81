// The main window's settings: their defaults and what their setters do besides
// storing the value, on the simulated desktop.

#include "SimInput.h"
#include "input/ExShortcuts.h"
#include "model/ExtendedFile.h"
#include "model/VekData.h"
#include "model/VekMainFile.h"
#include "model/VekTypes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(MainSettings, Defaults)
{
    const TMainSettings s;
    EXPECT_EQ(s.PopupFont.Name, QStringLiteral("Segoe UI"));
    EXPECT_EQ(s.PopupFont.Height, -12);
    EXPECT_EQ(s.PopupHintLength, 1024);
    EXPECT_EQ(s.PopupModifier, 4);
    EXPECT_EQ(s.PopupShortcutType, 2);
    EXPECT_TRUE(s.PopupSearchInlineExt);
    EXPECT_FALSE(s.PopupSearchInline);
    EXPECT_EQ(s.maxPopupDescLength, 0);
    EXPECT_EQ(s.MaxPopupItems, 0);
    EXPECT_EQ(s.FloatCaptionLength, 96);
    EXPECT_EQ(s.FloatRowCount, 20);
    EXPECT_EQ(s.GlobalTimingInterval, 750);
    EXPECT_EQ(s.PopupPasteDelay, 150);
    EXPECT_TRUE(s.doHook);
    EXPECT_TRUE(s.fBlockEnter);
    EXPECT_TRUE(s.DoMultipleFiles);
    EXPECT_TRUE(s.doHints);
    EXPECT_EQ(s.ViewMode, tvmNormal);
    EXPECT_EQ(s.CharsBefore.size(), 15);
    EXPECT_EQ(s.CharsAfter.size(), 21);
    EXPECT_EQ(s.CharsBefore.at(0), QChar(0));
    EXPECT_EQ(s.CharsAfter.count(u' '), 2) << "the blank stands twice";
    EXPECT_FALSE(s.GlobalAppsEnabled());
    EXPECT_FALSE(s.GlobalHasOnlyTitleAppRestrictions());
    EXPECT_TRUE(s.SoundFile.value(3).isEmpty());
}

class MainSettingsSetters : public ::testing::Test {
protected:
    TSimInput In;
    TvekMWnd4& W() { return *In.Wnd; }
};

TEST_F(MainSettingsSetters, DelimiterSetsReadAndWriteTheirCodes)
{
    EXPECT_EQ(W().Settings.GetCharsBefore(), QStringLiteral("#0#10#9#13 \"'<{([/\\-_"));
    EXPECT_EQ(W().Settings.GetCharsAfter(), QStringLiteral("#9#10#13 \"'>}]).,?!/\\:;-_ "));

    W().Settings.SetCharsAfter(QStringLiteral("#9#13ab"));
    EXPECT_EQ(W().Settings.CharsAfter, QStringLiteral("\t\rab"));
    EXPECT_EQ(W().Settings.GetCharsAfter(), QStringLiteral("#9#13ab"));
    EXPECT_EQ(SharedDataModelSettings().CharsAfter, QStringLiteral("\t\rab"));

    W().Settings.SetCharsBefore(QStringLiteral("#0x"));
    EXPECT_EQ(W().Settings.CharsBefore, QString(QChar(0)) + u'x');
    EXPECT_EQ(SharedDataModelSettings().CharsBefore, W().Settings.CharsBefore);
}

TEST_F(MainSettingsSetters, GlobalApplicationLists)
{
    W().Settings.SetAllowedGlobalApps(QStringLiteral("Notepad.EXE \"*Draft*\"|Writer.exe"));
    EXPECT_EQ(W().Settings.AllowedGlobalApps, QStringLiteral("notepad.exe \"*draft*\"|writer.exe"));
    ASSERT_EQ(W().Settings.GlobalAllowedAppList.size(), 2);
    EXPECT_EQ(W().Settings.GlobalAllowedAppList[0].Name, QStringLiteral("notepad.exe"));
    EXPECT_EQ(W().Settings.GlobalAllowedAppList[0].Titles, QStringList{QStringLiteral("*draft*")});
    EXPECT_TRUE(W().Settings.GlobalAppsEnabled());
    EXPECT_FALSE(W().Settings.GlobalHasOnlyTitleAppRestrictions());

    // The same text again leaves the parsed list alone.
    W().Settings.GlobalAllowedAppList[0].Titles << QStringLiteral("marker");
    W().Settings.SetAllowedGlobalApps(QStringLiteral("NOTEPAD.exe \"*Draft*\"|writer.EXE"));
    EXPECT_EQ(W().Settings.GlobalAllowedAppList[0].Titles.size(), 2);

    W().Settings.SetDeclinedGlobalApps(QStringLiteral("Game.exe|\"Secret*\""));
    EXPECT_EQ(W().Settings.DeclinedGlobalApps, QStringLiteral("Game.exe|\"Secret*\""));
    ASSERT_EQ(W().Settings.GlobalDeclinedAppList.size(), 2);
    EXPECT_EQ(W().Settings.GlobalDeclinedAppList[0].Name, QStringLiteral("Game.exe"));
    EXPECT_TRUE(W().Settings.GlobalHasOnlyTitleAppRestrictions());

    W().Settings.SetAllowedGlobalApps(QString());
    W().Settings.SetDeclinedGlobalApps(QString());
    EXPECT_TRUE(W().Settings.GlobalAllowedAppList.isEmpty());
    EXPECT_FALSE(W().Settings.GlobalAppsEnabled());
}

TEST_F(MainSettingsSetters, PopupSizesAndHintLength)
{
    W().Settings.SetMaxPopupDescLength(60);
    EXPECT_EQ(W().Settings.maxDescLength, 128);
    W().Settings.maxDescLength = 7;
    W().Settings.SetMaxPopupDescLength(60);
    EXPECT_EQ(W().Settings.maxDescLength, 128) << "always reset, even for the same value";
    EXPECT_EQ(W().Settings.FloatCaptionLength, 60);
    W().Settings.SetMaxPopupItems(12);
    EXPECT_EQ(W().Settings.FloatRowCount, 12);

    W().Settings.ApplyProcessWideSettings();
    EXPECT_EQ(SharedDataModelSettings().PopupHintLength, 1024);
    W().Settings.SetPopupHintLength(200);
    EXPECT_EQ(W().Settings.PopupHintLength, 200);
    EXPECT_EQ(SharedDataModelSettings().PopupHintLength, 200);
    // Equal to the process-wide copy: nothing happens.
    SharedDataModelSettings().PopupHintLength = 50;
    W().Settings.SetPopupHintLength(50);
    EXPECT_EQ(W().Settings.PopupHintLength, 200);
}

TEST_F(MainSettingsSetters, ProgramHotkeysAreRegisteredAndReplaced)
{
    const TExShortcut ctrlAltN = TExShortcut(hkCtrl | hkAlt | 'N');
    const TExShortcut ctrlAltL = TExShortcut(hkCtrl | hkAlt | 'L');
    W().Settings.SetNewPhraseHotkey(ctrlAltN);
    EXPECT_TRUE(In.Sim.IsHotkeyRegistered(ctrlAltN));
    W().Settings.SetNewPhraseHotkey(ctrlAltL);
    EXPECT_FALSE(In.Sim.IsHotkeyRegistered(ctrlAltN));
    EXPECT_TRUE(In.Sim.IsHotkeyRegistered(ctrlAltL));
    W().Settings.SetNewPhraseHotkey(0);
    EXPECT_FALSE(In.Sim.IsHotkeyRegistered(ctrlAltL));
    EXPECT_EQ(W().Settings.NewPhraseHotkey, 0);

    // A combination held by another program is kept all the same.
    In.Sim.ReserveHotkey(hmControl | hmAlt, 'E');
    const TExShortcut ctrlAltE = TExShortcut(hkCtrl | hkAlt | 'E');
    W().Settings.SetEnDisHotkey(ctrlAltE);
    EXPECT_EQ(W().Settings.EnDisHotkey, ctrlAltE);
    EXPECT_FALSE(In.Sim.IsHotkeyRegistered(ctrlAltE));

    W().Settings.OpenSetHotkey = ctrlAltN;
    W().Settings.TrayPopupHotkey = ctrlAltL;
    W().Settings.RegisterProgramHotkeys();
    EXPECT_TRUE(In.Sim.IsHotkeyRegistered(ctrlAltN));
    EXPECT_TRUE(In.Sim.IsHotkeyRegistered(ctrlAltL)) << "the tray popup hotkey of config.xml is registered at start";
    EXPECT_EQ(W().Settings.EnDisHotkey, ctrlAltE) << "a word another program holds is kept at start too";
    W().Settings.SetOpenSetHotkey(0);
    W().Settings.SetTrayPopupHotkey(0);
    W().Settings.SetLastPhraseHotkey(0);
    W().Settings.SetEnDisHotkey(0);
}

TEST_F(MainSettingsSetters, IgnoreCapsGoesToARunningHookOnly)
{
    W().Settings.SetDoIgnoreCaps(true);
    EXPECT_TRUE(W().Settings.doIgnoreCaps);
    EXPECT_FALSE(In.Sim.IgnoringCaps());

    In.Start();
    EXPECT_TRUE(In.Sim.IgnoringCaps()) << "the ready message sends the stored value";
    W().Settings.SetDoIgnoreCaps(false);
    In.Pump();
    EXPECT_FALSE(In.Sim.IgnoringCaps());
}

TEST_F(MainSettingsSetters, ProcessWideCopies)
{
    const TSharedDataModelSettings saved = SharedDataModelSettings();
    W().Settings.CleanExport = true;
    W().Settings.RootUserMode = true;
    W().Settings.SetGlobalTimingInterval(1200);
    W().Settings.SetDoPortable(true);
    W().Settings.ApplyProcessWideSettings();
    const TSharedDataModelSettings& shared = SharedDataModelSettings();
    EXPECT_EQ(shared.GlobalTimingInterval, 1200);
    EXPECT_TRUE(shared.DoPortable);
    EXPECT_TRUE(shared.CleanExport);
    EXPECT_FALSE(shared.RootUserName.isEmpty());
    EXPECT_EQ(shared.CharsBefore, W().Settings.CharsBefore);
    W().Settings.SetDoPortable(false);
    EXPECT_FALSE(shared.DoPortable);
    SharedDataModelSettings() = saved;
}

TEST_F(MainSettingsSetters, LoadAndSaveCountersDriveTheStates)
{
    int refreshed = 0;
    W().OnWindowStateChanged = [&] { ++refreshed; };
    W().Settings.ViewMode = tvmList;
    W().Settings.SaveProgressStep = 5;
    W().Settings.SetLoadCount(2);
    EXPECT_TRUE(W().Settings.fIsLoading);
    EXPECT_EQ(W().Settings.ViewMode, tvmNormal);
    EXPECT_EQ(W().Settings.SaveProgressStep, 1);
    EXPECT_TRUE(W().Input.IsLoadingOrSaving());
    EXPECT_TRUE(In.Log.contains(QStringLiteral("LoadCount = 2")));

    // Still loading: the tree keeps its mode.
    W().Settings.ViewMode = tvmList;
    W().Settings.SetLoadCount(1);
    EXPECT_EQ(W().Settings.ViewMode, tvmList);

    W().Settings.SetSaveCount(1);
    W().Settings.SetLoadCount(0);
    EXPECT_FALSE(W().Settings.fIsLoading);
    EXPECT_TRUE(W().Settings.fIsSaving);
    EXPECT_TRUE(W().Input.IsLoadingOrSaving());
    W().Settings.SetSaveCount(0);
    EXPECT_FALSE(W().Input.IsLoadingOrSaving());
    EXPECT_TRUE(In.Log.contains(QStringLiteral("SaveCount = 0")));
    W().Settings.SetBusyCount(3);
    EXPECT_EQ(W().Settings.BusyCount, 3u);
    EXPECT_EQ(refreshed, 6);
}

TEST_F(MainSettingsSetters, ListSwitchesOfTheMainFile)
{
    EXPECT_FALSE(W().Settings.DoClipCache());
    W().Settings.SetDoClipCache(true);
    EXPECT_FALSE(W().Settings.DoClipCache()) << "without phrase data the switch stays off";
    EXPECT_TRUE(W().Settings.CanConfigGlobal());
    EXPECT_FALSE(W().Settings.AutoCorrectHasEntries());

    QTemporaryDir docs;
    TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
    main.SetDocumentsPath(docs.path() + u'/');
    W().PhraseData = &main;
    W().Settings.SetDoClipCache(true);
    EXPECT_TRUE(main.ClipboardCacheActive());
    EXPECT_TRUE(W().Settings.DoClipCache());
    W().Settings.SetDoCorrectFolder(true);
    EXPECT_TRUE(W().Settings.DoCorrectFolder());
    EXPECT_FALSE(W().Settings.AutoCorrectHasEntries()) << "on but empty";
    ASSERT_NE(main.AutoCorrectFolder(), nullptr);
    main.AutoCorrectFolder()->Add(VekDataTypes::Phrase, QStringLiteral("teh"), QStringLiteral("anna"), true);
    EXPECT_TRUE(W().Settings.AutoCorrectHasEntries());
    W().Settings.SetDoCorrectFolder(false);
    EXPECT_FALSE(W().Settings.AutoCorrectHasEntries());
    W().Settings.SetDoClipCache(false);
    W().PhraseData = nullptr;
}

} // namespace
