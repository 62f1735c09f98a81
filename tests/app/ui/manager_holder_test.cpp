// The manager window made when first needed: what the shell tells it before is kept and
// handed over, the calls that only ask about it make nothing, and a program started in
// a notification area runs without it until the user opens it.

#include "app/ui/ManagerHolder.h"
#include "app/ui/ManagerWindow.h"

#include "../LifeFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTreeView>

TEST(ManagerHolder, WhatTheShellToldTheWindowBeforeItIsMadeIsKeptAndHandedOver)
{
    TManagerHolder h(QDir::tempPath());
    h.SetCaption(QStringLiteral("Quillet v1"));
    h.SetStatusText(QStringLiteral("Ready"));
    h.SetWindowEnabled(false);
    h.SetPlacement(QRect(40, 50, 900, 640), true, QSize(760, 560));
    h.SetSplitterPercent(41);

    // Asking about the window, or putting it away, makes nothing.
    EXPECT_FALSE(h.IsShown());
    h.HideMain();
    h.BringToFront();
    h.RefreshControls();
    EXPECT_EQ(h.NormalBounds(), (TWindowBounds{40, 50, 900, 640}));
    EXPECT_TRUE(h.IsMaximized());
    EXPECT_DOUBLE_EQ(h.SplitterPercent(), 41);
    EXPECT_EQ(h.SelectedItem(), nullptr);
    EXPECT_FALSE(h.ItemScreenRect(nullptr).isValid());
    EXPECT_FALSE(h.FrameDoHotkey(0x441));
    EXPECT_FALSE(h.ShowPhraseGuideBubble(QRect(1, 1, 5, 5), QStringLiteral("guide")));
    EXPECT_EQ(h.ComponentName(), QStringLiteral("vekMWnd4"));
    EXPECT_EQ(h.Made(), nullptr);

    // A control reached by its name needs the window: it is made with what it was told.
    EXPECT_EQ(h.FindControl({QStringLiteral("hideact")}), QStringLiteral("HideAct"));
    TManagerWindow* w = h.Made();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quillet v1"));
    EXPECT_EQ(w->StatusLine(), QStringLiteral("Ready"));
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->geometry(), QRect(40, 50, 900, 640));
    EXPECT_EQ(w->minimumSize(), QSize(760, 560));
    EXPECT_DOUBLE_EQ(w->SplitterPercent(), 41);
    // Not yet shown, the window still opens maximised (and config.xml keeps it so).
    EXPECT_TRUE(h.IsMaximized());
    EXPECT_EQ(h.NormalBounds(), (TWindowBounds{40, 50, 900, 640}));
    // Later news goes to the window.
    h.SetCaption(QStringLiteral("Quillet v1 *"));
    h.SetWindowEnabled(true);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quillet v1 *"));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(&h.Window(), w);
}

TEST(ManagerHolder, AWindowNeverPlacedHasItsOwnSizeAtLeastTheSmallestAllowed)
{
    struct TCase {
        QRect Bounds;
        QSize Minimum;
        TWindowBounds Expected;
    };
    const TCase cases[] = {
        {QRect(), QSize(), {0, 0, TManagerWindow::DefaultSize.width(), TManagerWindow::DefaultSize.height()}},
        {QRect(), QSize(800, 600), {0, 0, 800, 600}},
        {QRect(10, 20, 300, 200), QSize(760, 560), {10, 20, 760, 560}},
    };
    for (const TCase& c : cases) {
        TManagerHolder h(QDir::tempPath());
        if (!c.Minimum.isEmpty() || c.Bounds.isValid())
            h.SetPlacement(c.Bounds, false, c.Minimum);
        EXPECT_EQ(h.NormalBounds(), c.Expected) << c.Minimum.width();
        EXPECT_FALSE(h.IsMaximized());
        // The window made from the same placement agrees.
        h.Window();
        EXPECT_EQ(h.NormalBounds(), c.Expected) << c.Minimum.width();
    }
}

TEST(ManagerHolder, TheShellsHandlersReachTheWindowMadeLaterEvenWhenSetAfterwards)
{
    TManagerHolder h(QDir::tempPath());
    QList<bool> shown;
    h.OnShownChanged = [&shown](bool s) { shown.append(s); };
    h.OpenMain();
    ASSERT_NE(h.Made(), nullptr);
    EXPECT_TRUE(h.IsShown());
    EXPECT_EQ(shown, QList<bool>{true});
    int closes = 0, exits = 0;
    h.OnCloseRequest = [&closes] { ++closes; };
    h.OnExit = [&exits] { ++exits; };
    h.Made()->close();
    EXPECT_EQ(closes, 1);
    h.Made()->ExitAct->trigger();
    EXPECT_EQ(exits, 1);
    h.HideMain();
    EXPECT_FALSE(h.IsShown());
    EXPECT_EQ(shown, (QList<bool>{true, false}));
}

namespace manager_holder_test {

// The program's start with the real manager window behind the holder.
class ManagerLifeTest : public LifeTest {
protected:
    bool StartWithHolder()
    {
        TShellEnvironment env = Environment({});
        env.Ui.Manager = &Holder;
        return StartWith(env);
    }
    TManagerHolder Holder{QDir::tempPath()};
};

} // namespace manager_holder_test
using namespace manager_holder_test;

TEST_F(ManagerLifeTest, InANotificationAreaTheManagerIsMadeWhenTheUserFirstOpensIt)
{
    Tray.Available = true;
    ASSERT_TRUE(StartWithHolder());
    EXPECT_EQ(Holder.Made(), nullptr);
    ASSERT_TRUE(W().PhraseData);
    EXPECT_NE(W().PhraseData->FirstChild(), nullptr);
    // The double click on the icon opens it: made with the caption, the phrase data in
    // its tree, and a node selected.
    ASSERT_TRUE(Tray.OnOpenManager);
    Tray.OnOpenManager();
    TManagerWindow* w = Holder.Made();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), MainTitleText(W()));
    EXPECT_EQ(w->PhraseWindow(), &W());
    EXPECT_TRUE(w->TreeHeld());
    EXPECT_NE(w->SelectedItem(), nullptr);
    // Expansion pauses while the manager is open in a notification area.
    EXPECT_TRUE(W().Input.ManagerVisible);
    Holder.HideMain();
    EXPECT_FALSE(W().Input.ManagerVisible);
}

TEST_F(ManagerLifeTest, WithoutANotificationAreaTheManagerIsMadeAndShownAtStart)
{
    Tray.Available = false;
    ASSERT_TRUE(StartWithHolder());
    TManagerWindow* w = Holder.Made();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->PhraseWindow(), &W());
}
