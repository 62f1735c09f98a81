// The hotkey word and its text, both ways, and the other modifier encodings.

#include "input/ExShortcuts.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace {

class HotkeyText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetHotkeyKeyNames();
        Sim.Install();
    }
    void TearDown() override { ResetHotkeyKeyNames(); }
    TSimDesktop Sim;
};

struct TWordText {
    TExShortcut Word;
    const char* Text;
};

TEST_F(HotkeyText, WordsDisplayAndParseBack)
{
    const TWordText cases[] = {
        {0x0C41, "Ctrl-Alt-A"},
        {0x0265, "Shift-Num5"},
        {0x0873, "Alt-F4"},
        {0x042E, "Ctrl-Del"},
        {0x0A74, "Shift-Alt-F5"},
        {0x1061, "Win-Num1"},
        {0x1E0D, "Shift-Ctrl-Alt-Win-Enter"},
        {0x0008, "BkSp"},
        {0x0020, "Space"},
        {0x0087, "F24"},
        {0x005D, "Application"}, // no name of its own: the desktop's name
        {0x0000, "None"},
        // Modifiers alone parse back to modifiers alone, never to a nameless key.
        {0x0200, "Shift-"},
        {0x1C00, "Ctrl-Alt-Win-"},
    };
    for (const TWordText& c : cases) {
        EXPECT_EQ(HotkeyToText(c.Word), QString::fromLatin1(c.Text)) << c.Text;
        EXPECT_EQ(TextToHotkey(QString::fromLatin1(c.Text)), c.Word) << c.Text;
    }
}

TEST_F(HotkeyText, ParsingAcceptsAnyCaseOrderAndSeparator)
{
    const TWordText cases[] = {
        {0x0C41, "ctrl-alt-a"},
        {0x0C41, "ALT+CTRL+A"},
        {0x0873, "Alt+F4"},
        {0x0265, "shift num5"},
        {0x0000, "none"},
        {0x0000, ""},
        // An unknown key name leaves the modifiers alone.
        {0x0600, "Shift-Ctrl-Frobnicate"},
        {0x0000, "Frobnicate"},
        // Mouse buttons are not accepted as text.
        {0x0400, "Ctrl-Left Mouse Button"},
    };
    for (const TWordText& c : cases)
        EXPECT_EQ(TextToHotkey(QString::fromLatin1(c.Text)), c.Word) << c.Text;
}

TEST_F(HotkeyText, MouseButtonsHaveTheirNames)
{
    EXPECT_EQ(HotkeyToText(0x0401), "Ctrl-Left Mouse Button");
    EXPECT_EQ(HotkeyToText(0x0004), "Middle Mouse Button");
}

TEST_F(HotkeyText, TranslatedNamesAreUsedBothWays)
{
    SetHotkeyKeyName(HotkeyNameShift + 1, "Strg");
    SetHotkeyKeyName(2, "Eingabe");
    SetHotkeyKeyName(HotkeyNameNone, "Keine");
    EXPECT_EQ(HotkeyToText(0x040D), "Strg-Eingabe");
    EXPECT_EQ(TextToHotkey("strg-eingabe"), 0x040D);
    EXPECT_EQ(HotkeyToText(0), "Keine");
    EXPECT_EQ(TextToHotkey("Keine"), 0);
}

TEST(HotkeyEncodings, SplitMakeAndModifierStateAreInverse)
{
    for (TExShortcut w : {TExShortcut(0x0C41), TExShortcut(0x1E0D), TExShortcut(0x0265), TExShortcut(0x0001)}) {
        std::uint8_t key = 0, flags = 0, state = 0;
        bool win = false;
        SplitHotkey(w, key, flags, win);
        EXPECT_EQ(MakeHotkey(key, flags, win), w);
        HotkeyToModifierState(w, key, state);
        EXPECT_EQ(HotkeyFromModifierState(key, state), w);
        EXPECT_EQ(HotkeyFromModifierState(key, state | msCaps), w); // Caps Lock is dropped
    }
    std::uint8_t key = 0, flags = 0, state = 0;
    bool win = false;
    SplitHotkey(0x0E41, key, flags, win); // Shift, Ctrl, Alt
    EXPECT_EQ(flags, sfShift | sfCtrl | sfAlt);
    HotkeyToModifierState(0x1441, key, state); // Ctrl, Win
    EXPECT_EQ(state, msCtrl | msWin);
    EXPECT_TRUE(HotkeyHasModifier(3, 0x0441));  // Ctrl
    EXPECT_FALSE(HotkeyHasModifier(2, 0x0441)); // Alt
    EXPECT_TRUE(HotkeyHasModifier(4, 0x1041));  // Win
    EXPECT_FALSE(HotkeyHasModifier(9, 0xFFFF));
}

TEST(HotkeyEncodings, SystemHotkeysGoThroughTheDesktop)
{
    TSimDesktop sim;
    sim.Install();
    QObject receiver;
    EXPECT_FALSE(RegisterExHotkey(&receiver, 0));
    EXPECT_FALSE(UnregisterExHotkey(&receiver, 0));
    EXPECT_TRUE(RegisterExHotkey(&receiver, 0x0C50)); // Ctrl+Alt+P
    EXPECT_TRUE(sim.IsHotkeyRegistered(0x0C50));
    sim.ReserveHotkey(hmControl | hmShift, 'Q');
    EXPECT_FALSE(RegisterExHotkey(&receiver, 0x0651)); // held by another program
    EXPECT_TRUE(UnregisterExHotkey(&receiver, 0x0C50));
    EXPECT_FALSE(sim.IsHotkeyRegistered(0x0C50));
    SetDesktop(nullptr);
    EXPECT_FALSE(RegisterExHotkey(&receiver, 0x0C50)); // no desktop: a clear failure
}

} // namespace
