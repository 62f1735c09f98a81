// The hotkey registry: registrations counted per word, data kept in order, and what
// the hook is told.

#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "platform/sim/SimDesktop.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

class HKEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim.Install();
        HKEngine().Clear();
        SetHookThreadId(Sim.Hook().Start(&Receiver));
        Sim.ClearHookMessages();
    }
    void TearDown() override
    {
        HKEngine().Clear();
        SetHookThreadId(0);
    }
    TCustomVekData* Item(int i) { return reinterpret_cast<TCustomVekData*>(&Tags[i]); }
    QObject Receiver;
    TSimDesktop Sim;
    int Tags[4] = {};
};

TEST_F(HKEngineTest, AWordRegisteredByTwoItemsStaysBlockedUntilTheLastGoes)
{
    THKEngine& e = HKEngine();
    e.SetEnabled(true);
    e.hke_RegisterHotkey(0x0C50, Item(0));
    e.hke_RegisterHotkey(0x0C50, Item(1));
    EXPECT_EQ(e.BlockCount(0x0C50), 2);
    EXPECT_TRUE(Sim.IsWordBlocked(0x0C50));
    e.hke_UnregisterHotkey(0x0C50, Item(2)); // not registered: nothing
    e.hke_UnregisterHotkey(0x0C51, Item(0));
    e.hke_UnregisterHotkey(0x0C50, Item(0));
    EXPECT_TRUE(Sim.IsWordBlocked(0x0C50));
    EXPECT_TRUE(e.IsActiveHotkey(0x0C50));
    e.hke_UnregisterHotkey(0x0C50, Item(1));
    EXPECT_FALSE(Sim.IsWordBlocked(0x0C50));
    EXPECT_FALSE(e.BlockMode(0x0C50));
    EXPECT_FALSE(e.IsActiveHotkey(0x0C50));
    const std::vector<TSimHookMessage> expected = {{WM_BLOCK, 1, 0},
                                                   {WM_BLOCKKEY, 0x0C50, 1},
                                                   {WM_BLOCKKEY, 0x0C50, 1},
                                                   {WM_BLOCKKEY, 0x0C50, 0}};
    EXPECT_EQ(Sim.HookMessages(), expected);
}

TEST_F(HKEngineTest, FindAndDataStates)
{
    THKEngine& e = HKEngine();
    e.hke_RegisterHotkey(0x0271, Item(0));
    e.hke_RegisterHotkey(0x0271, nullptr);
    e.hke_RegisterHotkey(0x0271, Item(1));
    e.hke_RegisterHotkey(0x0026, nullptr); // Up, for the popup
    e.hke_RegisterHotkey(0x0441, Item(2));
    QList<TCustomVekData*> found;
    e.FindActiveHotkeys(0x0271, found);
    EXPECT_TRUE(found.isEmpty()); // disabled: nothing answers
    EXPECT_FALSE(e.IsActiveHotkey(0x0271));
    e.SetEnabled(true);
    e.FindActiveHotkeys(0x0271, found);
    EXPECT_EQ(found, (QList<TCustomVekData*>{Item(0), Item(1)}));
    struct TCase {
        TExShortcut Word;
        THotkeyDataState State;
        bool Active;
    };
    const TCase cases[] = {
        {0x0271, hdsAny, true}, {0x0271, hdsSet, true},  {0x0271, hdsNil, true},
        {0x0026, hdsAny, true}, {0x0026, hdsSet, false}, {0x0026, hdsNil, true},
        {0x0441, hdsAny, true}, {0x0441, hdsSet, true},  {0x0441, hdsNil, false},
        {0x0442, hdsAny, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(e.IsActiveHotkey(c.Word, c.State), c.Active) << c.Word << " " << c.State;
    // The popup's keys go all at once; the items stay.
    e.hke_UnregisterHotkeys(nullptr);
    EXPECT_FALSE(e.BlockMode(0x0026));
    EXPECT_EQ(e.BlockCount(0x0271), 2);
    EXPECT_EQ(e.BlockData(0x0271), (std::vector<TCustomVekData*>{Item(0), Item(1)}));
    e.hke_UnregisterHotkeys(Item(0));
    EXPECT_EQ(e.BlockData(0x0271), std::vector<TCustomVekData*>{Item(1)});
    EXPECT_TRUE(Sim.IsWordBlocked(0x0271));
    EXPECT_FALSE(Sim.IsWordBlocked(0x0026));
}

TEST_F(HKEngineTest, EnablingAnnouncesEveryWordInAscendingOrder)
{
    THKEngine& e = HKEngine();
    for (TExShortcut w : {TExShortcut(0x1E0D), TExShortcut(0x0041), TExShortcut(0x0C50)})
        e.hke_RegisterHotkey(w, Item(0));
    e.SetEnabled(true);
    e.SetEnabled(true); // no change: nothing posted
    e.SetEnabled(false);
    Sim.ClearHookMessages();
    e.SetEnabled(true);
    const std::vector<TSimHookMessage> expected = {
        {WM_BLOCK, 1, 0}, {WM_BLOCKKEY, 0x0041, 1}, {WM_BLOCKKEY, 0x0C50, 1}, {WM_BLOCKKEY, 0x1E0D, 1}};
    EXPECT_EQ(Sim.HookMessages(), expected);
    EXPECT_TRUE(Sim.HookBlockEnabled());
    e.SetEnabled(false);
    EXPECT_FALSE(Sim.HookBlockEnabled());
}

TEST_F(HKEngineTest, ADestroyedRegistryTellsTheHook)
{
    {
        THKEngine own;
        own.SetEnabled(true);
        EXPECT_TRUE(Sim.HookBlockEnabled());
    }
    EXPECT_FALSE(Sim.HookBlockEnabled());
}

} // namespace
