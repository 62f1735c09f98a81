// The main window's settings kept in config.xml: a round trip through the file,
// unreadable values keeping the defaults, and the other sections surviving a save.

#include "SimInput.h"
#include "app/ConfigXml.h"
#include "app/SettingsStore.h"
#include "input/ExPopupMenu.h"
#include "input/ExShortcuts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(SettingsStore, ChangedSettingsSurviveARestart)
{
    QTemporaryDir dir;
    const TExShortcut ctrlAltN = TExShortcut(hkCtrl | hkAlt | 'N');
    {
        TSimInput in;
        TvekMWnd4& w = *in.Wnd;
        w.Settings.NewPhraseHotkey = ctrlAltN;
        w.Settings.SetAllowedGlobalApps(QStringLiteral("Firefox|gedit \"Notes = a; b\""));
        w.Settings.SetCharsBefore(QStringLiteral("#9 ("));
        w.Settings.SetMaxPopupItems(12);
        w.Settings.SetGlobalTimingInterval(900);
        w.Settings.doCancelOnEsc = true;
        w.Settings.PopupSearchInlineExt = false;
        w.Settings.PopupSearchCount = -1;
        // A popup fixed by the user on a monitor left of the primary one, its size, and
        // the popup's sound.
        w.Settings.PopupPositionMode = 4;
        w.Settings.PopupFixedX = -1200;
        w.Settings.PopupFixedY = 300;
        w.Settings.SetMaxPopupDescLength(40);
        w.Settings.SoundFile.insert(1, QStringLiteral("/usr/share/sounds/pop up.wav"));
        ASSERT_TRUE(SaveShellConfig(dir.path(), false, {}, 30, false,
                                    [&w](TIniText& Ini) {
                                        TSettingsSnapshot none;
                                        WriteChangedMainSettings(Ini, w, none);
                                    }));
    }
    TSimInput in;
    TvekMWnd4& w = *in.Wnd;
    const TIniText ini = LoadConfigFile(dir.path());
    EXPECT_TRUE(ini.HasKey(QStringLiteral("Misc"), QStringLiteral("FirstStart")));
    ReadMainSettings(ini, w);
    EXPECT_EQ(w.Settings.NewPhraseHotkey, ctrlAltN);
    EXPECT_EQ(w.Settings.AllowedGlobalApps, QStringLiteral("firefox|gedit \"notes = a; b\""));
    EXPECT_EQ(w.Settings.GlobalAllowedAppList.size(), 2);
    EXPECT_EQ(w.Settings.CharsBefore, QStringLiteral("\t ("));
    EXPECT_EQ(w.Settings.MaxPopupItems, 12);
    EXPECT_EQ(w.Settings.FloatRowCount, 12) << "read through the setter";
    EXPECT_EQ(w.Settings.GlobalTimingInterval, 900);
    EXPECT_TRUE(w.Settings.doCancelOnEsc);
    EXPECT_FALSE(w.Settings.PopupSearchInlineExt);
    EXPECT_EQ(w.Settings.PopupSearchCount, -1);
    EXPECT_EQ(w.Settings.PopupPositionMode, 4);
    EXPECT_EQ(QPoint(w.Settings.PopupFixedX, w.Settings.PopupFixedY), QPoint(-1200, 300));
    EXPECT_EQ(w.Settings.maxPopupDescLength, 40);
    EXPECT_EQ(w.Settings.FloatCaptionLength, 40) << "read through the setter";
    EXPECT_EQ(w.Settings.SoundFile.value(1), QStringLiteral("/usr/share/sounds/pop up.wav"));
    EXPECT_FALSE(w.Settings.SoundFile.contains(0)) << "an event without a sound stays silent";
    // Unchanged settings keep their defaults.
    EXPECT_EQ(w.Settings.PopupModifier, 4);
    EXPECT_EQ(w.Settings.EnDisHotkey, 0);
}

TEST(SettingsStore, UnreadableValuesKeepTheDefaults)
{
    TIniText ini;
    const QString s = QLatin1String(SettingsSection);
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NewPhraseHotkey", "70000"},
             {"EnDisHotkey", "-1"},
             {"PopupModifier", "abc"},
             {"MaxPopupItems", "99999999999"},
             {"GlobalTimingInterval", ""},
             {"doCancelOnEsc", "yes"},
             {"PopupShortcutType", "12"}})
        ini.SetValue(s, QLatin1String(key), QLatin1String(value));
    TSimInput in;
    ReadMainSettings(ini, *in.Wnd);
    const TMainSettings defaults;
    const TMainSettings& now = in.Wnd->Settings;
    EXPECT_EQ(now.NewPhraseHotkey, defaults.NewPhraseHotkey);
    EXPECT_EQ(now.EnDisHotkey, defaults.EnDisHotkey);
    EXPECT_EQ(now.PopupModifier, defaults.PopupModifier);
    EXPECT_EQ(now.MaxPopupItems, defaults.MaxPopupItems);
    EXPECT_EQ(now.GlobalTimingInterval, defaults.GlobalTimingInterval);
    EXPECT_EQ(now.doCancelOnEsc, defaults.doCancelOnEsc);
    EXPECT_EQ(now.PopupShortcutType, defaults.PopupShortcutType);
}

// The popup font kept in config.xml reaches every popup through the settings they all
// take; a text that is no font keeps the font, and the default font leaves the
// desktop's menu font to the popups.
TEST(SettingsStore, ThePopupFontOfTheFileIsThePopupsFont)
{
    const QString s = QLatin1String(SettingsSection);
    struct TRow {
        const char* Text;
        bool Custom;
        const char* Name;
        int Points;
        bool Bold, Italic, Underline;
    };
    for (const TRow& row : {TRow{"DejaVu Sans|14|101", true, "DejaVu Sans", 14, true, false, true},
                            TRow{"DejaVu Serif|x|010", true, "DejaVu Serif", 9, false, true, false},
                            TRow{"Only|10", false, "", 0, false, false, false},
                            TRow{"Segoe UI|9|000", false, "", 0, false, false, false}}) {
        TIniText ini;
        ini.SetValue(s, QStringLiteral("PopupFont"), QLatin1String(row.Text));
        TSimInput in;
        TvekMWnd4& w = *in.Wnd;
        ReadMainSettings(ini, w);
        TExPopupMenu menu;
        const TExFont before = menu.TextFont();
        w.Popup.ApplyPopupSettings(menu);
        EXPECT_EQ(menu.CustomFont, row.Custom) << row.Text;
        if (!row.Custom) {
            EXPECT_EQ(menu.TextFont(), before) << row.Text;
            continue;
        }
        EXPECT_EQ(menu.TextFont().Name, QLatin1String(row.Name)) << row.Text;
        EXPECT_EQ(menu.TextFont().Size, row.Points) << row.Text;
        EXPECT_EQ(menu.TextFont().Bold, row.Bold) << row.Text;
        EXPECT_EQ(menu.TextFont().Italic, row.Italic) << row.Text;
        EXPECT_EQ(menu.TextFont().Underline, row.Underline) << row.Text;
        // Written back as it was read.
        TIniText out;
        TSettingsSnapshot none;
        WriteChangedMainSettings(out, w, none);
        TPopupFontSpec again;
        ASSERT_TRUE(ApplyPopupFontText(again, out.Value(s, QStringLiteral("PopupFont"))));
        EXPECT_EQ(again, w.Settings.PopupFont) << row.Text;
    }
}

// A save writes the settings the program changed since it read the file; a key the user
// edited by hand meanwhile keeps the hand-made value unless the program changed that
// setting too, and a key missing from the file is written.
TEST(SettingsStore, ASaveWritesWhatChangedAndKeepsHandEdits)
{
    const QString s = QLatin1String(SettingsSection);
    TSimInput in;
    TvekMWnd4& w = *in.Wnd;
    TIniText start;
    start.SetValue(s, QStringLiteral("MaxPopupItems"), QStringLiteral("9"));
    start.SetValue(s, QStringLiteral("PopupSearchCase"), QStringLiteral("0"));
    start.SetValue(s, QStringLiteral("doWrap"), QStringLiteral("0"));
    ReadMainSettings(start, w);
    TSettingsSnapshot known = MainSettingsSnapshot(w);

    // While the program runs: the user edits two keys by hand and deletes one; the
    // program changes one of the edited settings and another one.
    TIniText file = start;
    file.SetValue(s, QStringLiteral("PopupSearchCase"), QStringLiteral("1"));
    file.SetValue(s, QStringLiteral("MaxPopupItems"), QStringLiteral("30"));
    file.RemoveKey(s, QStringLiteral("doWrap"));
    w.Settings.SetMaxPopupItems(5);
    w.Settings.DoPopupHints = !w.Settings.DoPopupHints;
    WriteChangedMainSettings(file, w, known);

    const struct {
        const char* Key;
        QString Value;
        const char* Why;
    } cases[] = {
        {"MaxPopupItems", QStringLiteral("5"), "changed by the program too: the program's value"},
        {"PopupSearchCase", QStringLiteral("1"), "changed by hand only: kept"},
        {"doWrap", QStringLiteral("0"), "removed by hand: written again"},
        {"DoPopupHints", QString::number(w.Settings.DoPopupHints ? 1 : 0), "changed by the program"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.Value(s, QLatin1String(c.Key)), c.Value) << c.Key << ": " << c.Why;
    // The next save keeps the hand edit still; a later change of the program wins.
    WriteChangedMainSettings(file, w, known);
    EXPECT_EQ(file.Value(s, QStringLiteral("PopupSearchCase")), QStringLiteral("1"));
    file.SetValue(s, QStringLiteral("MaxPopupItems"), QStringLiteral("30"));
    WriteChangedMainSettings(file, w, known);
    EXPECT_EQ(file.Value(s, QStringLiteral("MaxPopupItems")), QStringLiteral("30"));
    w.Settings.SetMaxPopupItems(7);
    WriteChangedMainSettings(file, w, known);
    EXPECT_EQ(file.Value(s, QStringLiteral("MaxPopupItems")), QStringLiteral("7"));
}

} // namespace
