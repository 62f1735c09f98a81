// The balloon windows on the offscreen platform: the shape needs a window, the mask
// follows the pointer, the help balloon's height, the wizard's steps and its buttons.

#include "core/ui/BalloonForms.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(BalloonForms, TheShapeNeedsAWindow)
{
    QWidget window;
    QWidget child(&window);
    try {
        TFormShape shape(&child);
        FAIL() << "a shape on a child widget was accepted";
    } catch (const EFormShapeError& e) {
        EXPECT_STREQ(e.what(), "Control parent must be a form!");
    }
    EXPECT_NO_THROW(TFormShape{&window});
}

TEST(BalloonForms, TheMaskIsTheBodyWithItsPointer)
{
    TPermanentBubbleDlg b;
    b.MsgLbl->setText(QStringLiteral("Saved"));
    b.SetBalloonPosition(bpBottomLeft);
    const int W = b.width(), H = b.height();
    const TFormShapeProps& s = b.FormShape->Props;
    // Inside the pointer below the body, and beside it where there is nothing.
    const QPoint inPointer(s.BalloonEllips() + 1, H - 4);
    const QPoint besidePointer(W - 20, H - 4);
    EXPECT_TRUE(b.mask().contains(inPointer));
    EXPECT_FALSE(b.mask().contains(besidePointer));
    // Without a pointer: a rounded rectangle over the whole window.
    b.SetBalloonPosition(bpNone);
    EXPECT_FALSE(b.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(b.mask().contains(QPoint(W / 2, b.height() - 2)));
}

TEST(BalloonForms, HelpBalloonWithoutItsBoxEndsBelowTheMessage)
{
    TBubbleHelpDlg h;
    h.MsgLbl->setText(QStringLiteral("Your new phrase is here."));
    h.CheckBox->hide();
    h.SetBalloonPosition(bpTopLeft);
    const int scaled12 = int(std::lround(12 * h.logicalDpiY() / 96.0));
    EXPECT_EQ(h.height(), h.MsgLbl->geometry().bottom() + 1 + scaled12);
    h.CheckBox->show();
    h.UpdateUI();
    EXPECT_GT(h.height(), h.CheckBox->geometry().bottom());
    EXPECT_EQ(h.objectName(), QStringLiteral("TBubbleHelpDlg"));
}

TEST(BalloonForms, WizardStepsMoveAndNextOnTheLastStepHides)
{
    TBubbleWizForm w;
    QList<int> steps;
    w.OnStepChange = [&](TBubbleWizForm*, int Step) { steps << Step; };
    w.SetMaxStep(1);
    w.show();
    EXPECT_TRUE(w.BackBtn->isHidden());
    w.NextBtn->click();
    EXPECT_EQ(steps, QList<int>{1});
    EXPECT_FALSE(w.BackBtn->isHidden());
    EXPECT_TRUE(w.NextBtn->text().contains(QStringLiteral("Finish")));
    w.NextBtn->click();
    EXPECT_EQ(steps, QList<int>{1}); // past the last step: no step event
    EXPECT_FALSE(w.isVisible());

    int closed = 0;
    w.OnManualClose = [&](TBubbleWizForm*) { ++closed; };
    w.SetStep(0);
    w.show();
    w.CloseBtn->click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w.isVisible());
}
