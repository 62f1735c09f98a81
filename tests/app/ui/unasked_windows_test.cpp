// Windows the program opens unasked (the error window of a phrase file refused at loading,
// boxes marked as unasked): while none of the program's windows has the keyboard they show
// without taking it, and a click on them gives it to them; while the user works in the
// program they take the keyboard as any window does.

#include "app/ui/ShellDialogs.h"
#include "ModalDriver.h"
#include "core/VekDialogs.h"
#include "core/ui/QtDialogBackend.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct TSeen {
    bool WithoutActivating = false;
    bool RefusesFocus = false;
    bool RefusesFocusAfterClick = false;
};

// What the window looked like while shown; a press on it, as the user's click; then the
// button named Button (any push button when empty) closes it.
void LookClickAndClose(QWidget* w, TSeen& seen, const char* Button)
{
    seen.WithoutActivating = w->testAttribute(Qt::WA_ShowWithoutActivating);
    seen.RefusesFocus = w->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->windowHandle(), &press);
    seen.RefusesFocusAfterClick = w->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
    QPushButton* button = Button ? w->findChild<QPushButton*>(QLatin1String(Button)) : w->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
}

class UnaskedWindows : public ::testing::Test {
protected:
    void SetUp() override { Backend = InstallQtDialogBackend(); }
    void TearDown() override { SetVekDialogBackend(nullptr); }
    std::shared_ptr<TQtDialogBackend> Backend;
};

TEST_F(UnaskedWindows, TheErrorWindowOfARefusedFileWaitsForAClickWhileTheUserIsElsewhere)
{
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    TSeen seen;
    TModalDriver driver([&](QWidget* w) { LookClickAndClose(w, seen, "IgnoreBtn"); });
    TShellDialogs dialogs;
    EXPECT_EQ(dialogs.XmlErrorDialog(QStringLiteral("Error"), QStringLiteral("The document is cut off."),
                                     QStringLiteral("Use in read only mode"), QStringLiteral("Restore from backup"),
                                     QStringLiteral("Ignore"), false),
              xeIgnore);
    ASSERT_TRUE(driver.Ran);
    EXPECT_TRUE(seen.WithoutActivating);
    EXPECT_TRUE(seen.RefusesFocus);
    EXPECT_FALSE(seen.RefusesFocusAfterClick);
}

// A box of the program: unasked, it leaves the keyboard alone; asked (the flag absent), it
// takes it; and either takes it while a window of the program has it.
TEST_F(UnaskedWindows, BoxesTakeTheKeyboardOnlyWhenAskedForOrWhileTheProgramHasIt)
{
    struct TCase {
        const char* Name;
        int Flags;
        bool ProgramActive;
        bool LeftAlone;
    };
    for (const TCase& c : {TCase{"unasked, user elsewhere", mbOK | mbUnasked, false, true},
                           TCase{"asked, user elsewhere", mbOK, false, false},
                           TCase{"unasked, user in the program", mbOK | mbUnasked, true, false}}) {
        SCOPED_TRACE(c.Name);
        QWidget program;
        if (c.ProgramActive) {
            program.show();
            program.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&program));
        }
        TSeen seen;
        TModalDriver driver([&](QWidget* w) { LookClickAndClose(w, seen, nullptr); });
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Changes were rescued."), QStringLiteral("Information"), c.Flags), mrOk);
        ASSERT_TRUE(driver.Ran);
        EXPECT_EQ(seen.WithoutActivating, c.LeftAlone);
        EXPECT_EQ(seen.RefusesFocus, c.LeftAlone);
        EXPECT_FALSE(seen.RefusesFocusAfterClick);
        program.hide();
        QTest::qWait(10);
    }
}

} // namespace
