// The popup menu as a floating toolbar, without widgets: placement, the title strip,
// folding, the title menu and what the window reports (fixed metrics: rows 22 px).

#include "input/ExPopupMenu.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace extoolbar_test {

void PumpToolbarEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ToolbarFixture : public ::testing::Test {
protected:
    ToolbarFixture()
    {
        Sim.Install();
        Sim.SetMonitors({{QRect(0, 0, 800, 600), QRect(0, 0, 800, 560)}});
        for (int i = 0; i < 30; ++i)
            M.Items()->Add(TExMenuItem::NewExMenuItem(0, QStringLiteral("entry %1").arg(i), false, false, true, clMenu,
                                                     [this](TExMenuItem* e) { Clicked << e->GetFullCaption(0); }));
        M.HideOnSelect = false;
        M.HideOnDeactivate = false;
        M.MaxItems = 10;
        M.SetToolbarMode(true);
        M.OnHide = [this](TExPopupMenu*, THideReason r) { Hidden << r; };
        M.OnToolbarMove = [this](TExMenuItem* Root) { Moves << Root; };
    }
    ~ToolbarFixture() override { SetDesktop(nullptr); }
    const TExLevelWindow& Win() { return *M.Items()->Window(); }

    TSimDesktop Sim;
    TExPopupMenu M;
    QStringList Clicked;
    QList<THideReason> Hidden;
    QList<TExMenuItem*> Moves;
};

} // namespace extoolbar_test
using namespace extoolbar_test;

TEST_F(ToolbarFixture, StandsWhereItIsPutAndCountsAsNoOpenPopup)
{
    const int before = TExPopupMenu::OpenPopupCount();
    // Near the monitor's corner it is not pushed back as a menu would be.
    M.Popup(700, 500, 0, psmPlain);
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), before);
    EXPECT_EQ(M.Items()->Left(), 700);
    EXPECT_EQ(M.Items()->Top(), 500);
    // The rows start below the title strip, which adds to the height.
    EXPECT_EQ(Win().TitleHeight, ExToolTitleHeight);
    EXPECT_EQ(M.Items()->RowTop(false, 0), 2 + ExToolTitleHeight + (Win().UpVisible ? 10 : 0));
    EXPECT_EQ(int(Win().Rows.size()), 10);
    M.Hide(hrClosed);
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), before);

    // A point off the desktop becomes the work area's corner.
    M.Popup(5000, -40, 0, psmPlain);
    EXPECT_EQ(M.Items()->Left(), 0);
    EXPECT_EQ(M.Items()->Top(), 0);

    // Switching the mode of a shown popup moves it in and out of the count.
    M.SetToolbarMode(false);
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), before + 1);
    M.SetToolbarMode(true);
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), before);
    M.Hide(hrClosed);
}

TEST_F(ToolbarFixture, EscAndClicksKeepItOpen)
{
    M.Popup(10, 10, 0, psmPlain);
    std::uint16_t esc = vk::Escape;
    M.Items()->KeyDown(esc, 0);
    PumpToolbarEvents();
    EXPECT_TRUE(M.PopupVisible());
    M.Items()->Select(M.Items()->FirstChild(), false, false, true);
    M.Items()->ExecuteSelected();
    PumpToolbarEvents();
    EXPECT_EQ(Clicked, QStringList{QStringLiteral("entry 0")});
    EXPECT_TRUE(M.PopupVisible());
    EXPECT_TRUE(Hidden.isEmpty());
}

TEST_F(ToolbarFixture, FoldsToItsTitleAndBackToTheSamePage)
{
    M.Popup(10, 10, 0, psmPlain);
    M.Items()->ScrollStep(true);
    const QString firstRow = Win().Rows.front()->GetFullCaption(0);
    M.ToolTitleCommand(51);
    EXPECT_TRUE(M.Collapsed());
    EXPECT_EQ(Win().ClientHeight, ExToolTitleHeight);
    EXPECT_TRUE(Win().Rows.empty());
    M.ToolTitleCommand(51);
    EXPECT_FALSE(M.Collapsed());
    ASSERT_FALSE(Win().Rows.empty());
    EXPECT_EQ(Win().Rows.front()->GetFullCaption(0), firstRow);
}

TEST_F(ToolbarFixture, TitleMenuCommandsAndTheirAccessors)
{
    // Only commands 47 to 56 exist.
    EXPECT_FALSE(M.SetToolTitleMenuText(46, QStringLiteral("x")));
    EXPECT_FALSE(M.SetToolTitleMenuVisible(57, true));
    EXPECT_TRUE(M.ToolTitleMenuText(57).isEmpty());
    EXPECT_EQ(M.ToolTitleMenuText(50), QStringLiteral("Revert to defaults"));
    EXPECT_EQ(M.ToolTitleMenuCommands(), QList<int>({51, 50, 47, 56, 49, 55}));
    M.SetToolTitleMenuVisible(53, true);
    M.SetToolTitleMenuVisible(56, false);
    EXPECT_EQ(M.ToolTitleMenuCommands(), QList<int>({51, 50, 49, 53, 55}));

    int edits = 0, apps = 0;
    M.OnEditMenuClick = [&](TExPopupMenu*) { ++edits; };
    M.OnEditAppsMenuClick = [&](TExPopupMenu*) { ++apps; };
    M.ToolTitleCommand(56);
    M.ToolTitleCommand(55);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(apps, 1);

    // Revert: the default size, a new layout, and the owner is told.
    M.Popup(10, 10, 0, psmPlain);
    M.MaxCaptionLength = 12;
    M.ToolTitleCommand(50);
    EXPECT_EQ(M.MaxCaptionLength, 96);
    EXPECT_EQ(M.MaxItems, 20);
    EXPECT_EQ(int(Win().Rows.size()), 20);
    ASSERT_EQ(Moves.size(), 1);
    EXPECT_EQ(Moves[0], M.Items());
}

TEST_F(ToolbarFixture, MovesResizesAndClosesAsTheWindowReports)
{
    M.CanResize = true;
    M.Popup(10, 10, 0, psmPlain);
    M.ToolbarMoved(QPoint(300, 200));
    EXPECT_EQ(M.PopupPosition, QPoint(300, 200));
    EXPECT_EQ(M.Items()->Left(), 300);
    EXPECT_EQ(Moves.size(), 1);

    // Five rows of 22 px below the title, the scroll buttons and the borders.
    M.ToolbarResized(QSize(Win().ClientWidth, ExToolTitleHeight + 4 + ExScrollBtnRoom + 5 * 22));
    EXPECT_EQ(M.MaxItems, 5);
    EXPECT_EQ(int(Win().Rows.size()), 5);
    EXPECT_EQ(Moves.size(), 2);
    // Room for every entry.
    M.ToolbarResized(QSize(Win().ClientWidth, 2000));
    EXPECT_EQ(M.MaxItems, 200);

    bool allow = false;
    M.OnToolbarCanClose = [&](TExMenuItem*, bool& CanClose) { CanClose = allow; };
    M.CloseToolbarWindow();
    EXPECT_TRUE(M.PopupVisible());
    allow = true;
    M.CloseToolbarWindow();
    EXPECT_FALSE(M.PopupVisible());
    EXPECT_EQ(Hidden, QList<THideReason>{hrClosed});
}
