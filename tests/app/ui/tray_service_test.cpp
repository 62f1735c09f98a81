// The tray service on the offscreen platform, which has no notification area: balloons
// come as the program's balloon window at the work area's corner, a second replaces
// the first, a click on it is the balloon's click; the tip is cut.

#include "app/ui/TrayService.h"
#include "core/ui/BalloonForms.h"

#include <QApplication>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(TrayService, BalloonsWithoutANotificationAreaAreBalloonWindows)
{
    TTrayService tray;
    int clicks = 0;
    tray.OnBalloonClick = [&] { ++clicks; };
    tray.ShowBalloon(QStringLiteral("Quillet"), QStringLiteral("First <notice>"), 2000);
    TPermanentBubbleDlg* first = tray.BalloonForm();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->objectName(), QStringLiteral("TrayBalloon"));
    // Shown as text, not as markup.
    EXPECT_TRUE(first->MsgLbl->text().contains(QStringLiteral("First &lt;notice&gt;")));
    // It never takes the keyboard from the window the user types in.
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));

    const QString longText(300, u'x');
    tray.ShowBalloon(QStringLiteral("Quillet"), longText, 2000);
    TPermanentBubbleDlg* second = tray.BalloonForm();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->MsgLbl->text().contains(QString(255, u'x')));
    EXPECT_FALSE(second->MsgLbl->text().contains(QString(256, u'x')));
    // At the work area's corner, inside it.
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(second->geometry())) << second->x() << "," << second->y();

    // The close button hides it without a click event; a click on the text is one.
    QTest::mouseClick(second->CloseBtn, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    tray.ShowBalloon(QStringLiteral("Quillet"), QStringLiteral("Click me"), 2000);
    QTest::mouseClick(tray.BalloonForm()->MsgLbl, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tray.BalloonForm(), nullptr);
}

TEST(TrayService, TheTipIsCutAt127Characters)
{
    TTrayService tray;
    tray.SetHint(QString(200, u'a'));
    EXPECT_EQ(tray.Icon()->toolTip().size(), 127);
}

// A desktop tray reports a press on the icon while its balloon shows as the balloon's
// click followed by the icon's activation: that press opens the icon's menu and does not
// act as a click on the balloon. A click on the balloon alone still is one.
TEST(TrayService, APressOnTheIconWhileItsBalloonShowsIsTheIconsClick)
{
    TTrayService tray;
    int balloonClicks = 0;
    QList<int> buttons;
    tray.OnBalloonClick = [&] { ++balloonClicks; };
    tray.OnMouseUp = [&](int Button, std::uint8_t, QPoint) { buttons << Button; };
    QSystemTrayIcon* icon = tray.Icon();
    emit icon->messageClicked();
    emit icon->activated(QSystemTrayIcon::Trigger);
    QTest::qWait(20);
    EXPECT_EQ(balloonClicks, 0);
    EXPECT_EQ(buttons, QList<int>({0}));

    emit icon->messageClicked();
    EXPECT_EQ(balloonClicks, 0) << "acted on before the press was delivered whole";
    EXPECT_TRUE(QTest::qWaitFor([&] { return balloonClicks == 1; }, 5000));
    EXPECT_EQ(buttons.size(), 1);
}
