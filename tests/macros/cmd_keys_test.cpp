// Key and mouse-button commands: the record parser, and the exact events the player
// sends to the simulated desktop.
#include "cmd_harness.h"

#include "platform/VirtualKeys.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    bool isMouse;
    std::uint16_t vKey;
    std::uint16_t scan;
    const char* chars;
    int count;
};

TEST(CmdKeys, ParsingKeyRecords)
{
    const ParseCase cases[] = {
        {"ENTER", false, 0, 0x1C, "", 1},
        {"TAB -count 3", false, 0, 0x0F, "", 3},
        {"CTRL -chars v", false, 0, 0x1D, "v", 1},
        {"ctrl -chars v", false, 0, 0x1D, "v", 1},
        {"Ctrl -CHARS v", false, 0, 0x1D, "v", 1},
        {"SHIFT abc -count 2", false, 0, 0x36, "abc ", 2},
        {"ALT -chars {#date -f yyyy}", false, 0, 0x38, "{#date -f yyyy}", 1},
        {"ALT -chars {#x -count 5} -count 2", false, 0, 0x38, "{#x -count 5}", 2},
        {"NUMPAD5", false, 0x65, 0x4C, "", 1},
        {"LEFT", false, 0, 0x4B, "", 1},
        {"RIGHTMOUSEBUTTON", true, 0, 2, "", 1},
        {"LeftMouseButton -count 2", true, 0, 1, "", 2},
        {"MIDDLEMOUSEBUTTON", true, 0, 4, "", 1},
        {"NONE -chars x", false, 0, 0, "x", 1},
        {"BREAK", false, 0, 0, "", 1},
        {" -chars abc", false, 0, 0, "abc", 1},            // no key name
        {"NOSUCHKEY -chars a", false, 0, 0, "a", 1},        // unknown name: no key
        {"TAB -count x", false, 0, 0x0F, "", 1},
        {"TAB -count 0", false, 0, 0x0F, "", 0},
        {"TAB -count 99999999999", false, 0, 0x0F, "", 1},
        {"ENTER positional -chars ignored", false, 0, 0x1C, "positional ", 1},
    };
    for (const ParseCase& c : cases) {
        TSimRec r;
        r.Count = 77;
        r.Chars = QStringLiteral("stale");
        ParseSimKey(QString::fromUtf8(c.text), &r);
        EXPECT_EQ(r.IsMouse, c.isMouse) << c.text;
        EXPECT_EQ(r.vKey, c.vKey) << c.text;
        EXPECT_EQ(r.KeyScan, c.scan) << c.text;
        EXPECT_EQ(r.Chars, QString::fromUtf8(c.chars)) << c.text;
        EXPECT_EQ(r.Count, c.count) << c.text;
    }
    ParseSimKey(QStringLiteral("ENTER"), nullptr); // ignored

    auto chain = std::make_unique<TSimRec>();
    TSimRec* tail = chain.get();
    for (int i = 0; i < 100000; ++i) { // a long chain is freed without deep recursion
        tail->Child = std::make_unique<TSimRec>();
        tail = tail->Child.get();
    }
    FreeSimRec(chain);
    EXPECT_EQ(chain, nullptr);
}

constexpr std::uint32_t M = InjectedInputMarker;

TInputEvent Key(std::uint16_t vk, std::uint16_t scan, std::uint32_t flags)
{
    return TInputEvent::KeyEvent(vk, scan, flags, M);
}

TInputEvent Mouse(std::uint32_t flags, int dx = 0, int dy = 0)
{
    return TInputEvent::MouseEvent(flags, dx, dy, 0);
}

class CmdKeysPlay : public CmdOnDesktop {};

TEST_F(CmdKeysPlay, ExactEventSequences)
{
    struct PlayCase {
        const char* macro;
        std::vector<TInputEvent> events;
    };
    const std::uint32_t sc = kfScanCode, up = kfKeyUp;
    const PlayCase cases[] = {
        {"{#ENTER}", {Key(vk::Return, 0x1C, sc), Key(vk::Return, 0x1C, sc | up)}},
        {"{#TAB -count 2}",
         {Key(vk::Tab, 0x0F, sc), Key(vk::Tab, 0x0F, sc | up), Key(vk::Tab, 0x0F, sc),
          Key(vk::Tab, 0x0F, sc | up)}},
        {"{#CTRL -chars v}",
         {Key(vk::Control, 0x1D, sc), Key('V', 47, 0), Key('V', 47, up), Key(vk::Control, 0x1D, sc | up)}},
        {"{#NUMPAD5}", {Key(0x65, 0x4C, sc), Key(0x65, 0x4C, sc | up)}},
        {"{#LEFT}", {Key(vk::Left, 0x4B, sc), Key(vk::Left, 0x4B, sc | up)}},
        {"{#LWIN}", {Key(vk::LWin, 0x5B, sc), Key(vk::LWin, 0x5B, sc | up)}},
        {"{#RIGHTMOUSEBUTTON}", {Mouse(mfRightDown), Mouse(mfRightUp)}},
        {"{#LEFTMOUSEBUTTON -count 2}",
         {Mouse(mfLeftDown), Mouse(mfLeftUp), Mouse(mfLeftDown), Mouse(mfLeftUp)}},
        {"{#NONE -chars Hi}",  // no key held: typed as text, Shift where needed
         {Key(vk::Shift, 42, 0), Key('H', 35, 0), Key(vk::Shift, 42, up), Key('H', 35, up),
          Key('I', 23, 0), Key('I', 23, up)}},
        {"{#NONE -chars é}", {Key(0, 0xE9, kfUnicode), Key(0, 0xE9, kfUnicode | up)}},
        {"{#TAB -count 0}", {}},
        {"{#TAB -count -4}", {}},
        {"{#SHIFT -chars {#date -f yy}}",  // the date is expanded while Shift is held
         {Key(vk::RShift, 0x36, sc), Key('2', 3, 0), Key('2', 3, up), Key('4', 5, 0), Key('4', 5, up),
          Key(vk::RShift, 0x36, sc | up)}},
        {"{#CTRL -chars {#SHIFT -chars a}}",  // a key command inside the characters
         {Key(vk::Control, 0x1D, sc), Key(vk::RShift, 0x36, sc), Key('A', 30, 0), Key('A', 30, up),
          Key(vk::RShift, 0x36, sc | up), Key(vk::Control, 0x1D, sc | up)}},
    };
    for (const PlayCase& c : cases) {
        Sim.ClearInjected();
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.macro)), QString()) << c.macro;
        EXPECT_EQ(Sim.Injected(), c.events) << c.macro;
    }
}

TEST_F(CmdKeysPlay, ChildChainAndCancelling)
{
    const std::uint32_t sc = kfScanCode, up = kfKeyUp;
    TSimRec ctrl;
    ParseSimKey(QStringLiteral("CTRL -chars c"), &ctrl);
    ctrl.Child = std::make_unique<TSimRec>();
    ParseSimKey(QStringLiteral("SHIFT"), ctrl.Child.get());
    TSimKeyPlayback playback;
    playback.Layout = 0x04090409;
    PlaySimRec(ctrl, playback);
    const std::vector<TInputEvent> chord = {
        Key(vk::Control, 0x1D, sc), Key(vk::RShift, 0x36, sc), Key(vk::RShift, 0x36, sc | up),
        Key('C', 46, 0), Key('C', 46, up), Key(vk::Control, 0x1D, sc | up)};
    EXPECT_EQ(Sim.Injected(), chord);

    // Cancelled while the key is held: the key still goes up, no further repetition.
    Sim.ClearInjected();
    TSimRec tab;
    ParseSimKey(QStringLiteral("TAB -chars ab -count 3"), &tab);
    int asked = 0;
    playback.Canceled = [&asked] { return ++asked > 1; };
    PlaySimRec(tab, playback);
    const std::vector<TInputEvent> once = {Key(vk::Tab, 0x0F, sc), Key(vk::Tab, 0x0F, sc | up)};
    EXPECT_EQ(Sim.Injected(), once);
}

TEST_F(CmdKeysPlay, KeysActOnTheTargetWindow)
{
    Sim.SetClipboardText(QStringLiteral("pasted"));
    H.Expand(QStringLiteral("{#SHIFT abc -count 2}{#CTRL -chars v}{#NONE -chars ! ok}"));
    EXPECT_EQ(Sim.WindowText(Wnd), QStringLiteral("ABC ABC pasted! ok"));
}

TEST_F(CmdKeysPlay, TextAroundKeysIsCollectedAndHugeCountsAreRefused)
{
    EXPECT_EQ(H.Expand(QStringLiteral("Hello {#ENTER} world")), QStringLiteral("Hello  world"));
    Sim.ClearInjected();
    EXPECT_EQ(H.Expand(QStringLiteral("{#TAB -count 2000000000}after")), QString());
    EXPECT_TRUE(Sim.Injected().empty());
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("loop repetitions")));
}

} // namespace
