// The fill-in form dialog on the offscreen platform, driven through the interpreter.
#include "macros/MacroHarness.h"
#include "macros/Macros.h"
#include "macros/ui/FillInForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void CtrlEnter(QWidget& w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(&w, &press);
}

class FillInFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFillInForm();
        H.FormAnswer = [](TFormModel& f) { return RunFillInForm(f); };
    }
    void TearDown() override { SetFillInFormRunner({}); }

    // Acts on the next form once it is shown, then leaves it with OK or Cancel.
    void OnNextForm(std::function<void(TFillInForm&)> act)
    {
        QTimer::singleShot(0, [act] {
            auto* form = qobject_cast<TFillInForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            act(*form);
            if (form->isVisible())
                form->reject();
        });
    }

    TMacroHarness H;
};

TEST_F(FillInFormTest, ThreeElementsOneFormAnswersReadBack)
{
    int shown = 0;
    OnNextForm([&](TFillInForm& f) {
        ++shown;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Order"));
        f.findChild<QLineEdit*>(QStringLiteral("Name"))->setText(QStringLiteral("Ann"));
        f.findChild<QCheckBox*>(QStringLiteral("Express"))->setChecked(true);
        auto* size = f.findChild<QGroupBox*>(QStringLiteral("Size"));
        ASSERT_NE(size, nullptr);
        size->findChildren<QRadioButton*>().at(2)->setChecked(true);
        EXPECT_EQ(f.focusWidget(), f.findChild<QLineEdit*>(QStringLiteral("Name")));
        f.OkBtn->click();
    });
    const QString r = H.Expand(QStringLiteral(
        "{#form -text Order}{#formeditbox -text Name -single}, {#formcheckbox -text Express -vals fast|slow}, "
        "{#formradiogroup -text Size -items S|M|L -vals s|m|l -def 0}"));
    EXPECT_EQ(r, QStringLiteral("Ann, fast, l"));
    EXPECT_EQ(H.FormsShown, 1);
    EXPECT_EQ(shown, 1);
}

// A form that a link's text opens says so in its title and above its elements, and
// its buttons still show; the program's own forms show no such line.
TEST_F(FillInFormTest, AFormALinkOpenedSaysSo)
{
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link's form" : "the program's own");
        H.Interpreter().Host().DialogOrigin = link ? QStringLiteral("A link opened this window.") : QString();
        OnNextForm([link](TFillInForm& f) {
            EXPECT_EQ(f.windowTitle(), link ? QStringLiteral("From a link: Password") : QStringLiteral("Password"));
            auto* origin = f.findChild<QLabel*>(QStringLiteral("LinkOriginLbl"));
            ASSERT_EQ(origin != nullptr, link);
            if (origin) {
                EXPECT_TRUE(origin->isVisible());
                EXPECT_EQ(origin->text(), QStringLiteral("A link opened this window."));
                auto* edit = f.findChild<QLineEdit*>();
                ASSERT_NE(edit, nullptr);
                EXPECT_LT(origin->mapTo(&f, QPoint(0, origin->height())).y(), edit->mapTo(&f, QPoint(0, 0)).y());
            }
            EXPECT_LE(f.OkBtn->mapTo(&f, QPoint(0, f.OkBtn->height())).y(), f.height());
            f.OkBtn->click();
        });
        H.Expand(QStringLiteral("{#form -text Password}{#formeditbox -text Your password -single}"));
    }
    H.Interpreter().Host().DialogOrigin.clear();
}

TEST_F(FillInFormTest, CancelStopsTheInsertion)
{
    OnNextForm([](TFillInForm& f) { f.CancelBtn->click(); });
    H.Deliver(QStringLiteral("Hi {#formeditbox -text Name}"), MacroOutClipboard);
    EXPECT_TRUE(H.Deliveries.isEmpty());
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(GetMacroError(), MacroErrCancelled);
}

TEST_F(FillInFormTest, RequiredElementsAndCtrlEnter)
{
    OnNextForm([](TFillInForm& f) {
        EXPECT_FALSE(f.OkBtn->isEnabled());
        CtrlEnter(f);
        EXPECT_TRUE(f.isVisible());
        auto* memo = qobject_cast<QPlainTextEdit*>(f.ControlOfPos(0));
        ASSERT_NE(memo, nullptr);
        memo->setPlainText(QStringLiteral("line 1\nline 2"));
        EXPECT_FALSE(f.OkBtn->isEnabled());
        qobject_cast<QComboBox*>(f.ControlOfPos(1))->setEditText(QStringLiteral("blue"));
        EXPECT_TRUE(f.OkBtn->isEnabled());
        CtrlEnter(f);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(H.Expand(QStringLiteral("{#formeditbox -text Notes -required}|{#formcombobox -text Colour -items red|green -required}")),
              QStringLiteral("line 1\nline 2|blue"));
}

TEST_F(FillInFormTest, SharedControlsReadOnlyComboAndHidden)
{
    OnNextForm([](TFillInForm& f) {
        EXPECT_EQ(f.ControlOfPos(0), f.ControlOfPos(2));
        auto* pass = qobject_cast<QLineEdit*>(f.ControlOfPos(1));
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
        EXPECT_EQ(pass->maxLength(), 4);
        pass->setText(QStringLiteral("secret"));
        auto* combo = qobject_cast<QComboBox*>(f.ControlOfPos(3));
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable());
        EXPECT_EQ(combo->currentText(), QStringLiteral("green"));
        qobject_cast<QLineEdit*>(f.ControlOfPos(0))->setText(QStringLiteral("Kim"));
        f.OkBtn->click();
    });
    EXPECT_EQ(H.Expand(QStringLiteral(
                  "{#formeditbox -text Name -single}/{#formeditbox -text Pin -single -hidden -maxchars 4}/"
                  "{#formeditbox -text name -single}/{#formcombobox -text C -items red|green -vals r|g -readonly -def green}")),
              QStringLiteral("Kim/secr/Kim/g"));
}

TEST_F(FillInFormTest, ManyElementsScrollAndPositionIsRemembered)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("{#formeditbox -text Field %1 -single}").arg(i);
    const int maxHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    QPoint first;
    OnNextForm([&](TFillInForm& f) {
        EXPECT_LE(f.height(), maxHeight);
        EXPECT_FALSE(f.SavePosCheck->isChecked());
        f.move(40, 50);
        first = f.pos();
        f.SavePosCheck->setChecked(true);
        f.OkBtn->click();
    });
    H.Expand(text);
    OnNextForm([&](TFillInForm& f) {
        EXPECT_TRUE(f.SavePosCheck->isChecked());
        EXPECT_EQ(f.pos(), first);
        f.SavePosCheck->setChecked(false);
        f.OkBtn->click();
    });
    H.Expand(QStringLiteral("{#formtext -text hello}"));
    EXPECT_EQ(H.Interpreter().FormPosition(), QPoint(DialogUnsetPos, DialogUnsetPos));
    EXPECT_EQ(H.FormsShown, 2);
}

} // namespace
