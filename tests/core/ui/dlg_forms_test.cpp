// The dialog forms on the offscreen platform: each kind shows its translated texts,
// lays itself out as its rules say and answers the right modal result. The user's
// clicks come from a zero-interval timer that waits for the modal window.

#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "core/ui/QtDialogBackend.h"
#include "core/ui/VekDialogForms.h"

#include "ModalDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include "QuilletTestPaths.h"

namespace {

void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

class DlgForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        FTLanguage().SetSource(QDir(QStringLiteral(QUILLET_TEST_DATA)).filePath(QStringLiteral("app/dlg_lang.lng")));
        FTLanguage().SetCurrentLanguage(0);
        TranslateDlgButtonCaptions();
        ResetNoticeSwitches();
        backend = InstallQtDialogBackend();
    }
    void TearDown() override
    {
        CloseBalloon();
        SetVekDialogBackend(nullptr);
        for (int i = 0; i < 7; ++i)
            SetDlgButtonCaption(i, QString());
        FTLanguage().SetSource(QString());
        ResetNoticeSwitches();
        SetMacroWindowHooks(nullptr, nullptr);
    }
    std::shared_ptr<TQtDialogBackend> backend;
};

TEST_F(DlgForms, NoticeShowsTranslatedTextsAndATickedBoxSwitchesItOff)
{
    QStringList seen;
    TModalDriver driver([&](QWidget* w) {
        auto* dlg = qobject_cast<TCheckBoxDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        seen << dlg->windowTitle() << dlg->MessageLbl->text() << dlg->CheckBox->text()
             << dlg->YesBtn->text() << dlg->NoBtn->text();
        EXPECT_FALSE(dlg->YesBtn->isHidden());
        EXPECT_FALSE(dlg->NoBtn->isHidden());
        EXPECT_TRUE(dlg->OkBtn->isHidden());
        EXPECT_TRUE(dlg->CancelBtn->isHidden());
        EXPECT_FALSE(dlg->CheckBox->isChecked());
        EXPECT_TRUE(ModalDialogOpen());
        dlg->CheckBox->click();
        dlg->YesBtn->click();
    });
    EXPECT_EQ(ShowNotice(1), mrYes);
    EXPECT_TRUE(driver.Ran);
    EXPECT_EQ(seen, (QStringList{"T824", "T821", "Do not show this again", "&Yes!", "&No!"}));
    EXPECT_FALSE(IsNoticeEnabled(1));
    EXPECT_FALSE(ModalDialogOpen());
    EXPECT_EQ(ShowNotice(1), mrNone) << "switched off: no window";
}

TEST_F(DlgForms, EscapeClosesCheckBoxDialogsWithNoOrCancel)
{
    struct Case { TVekDlgButtons Buttons; int Want; };
    for (const Case c : {Case{dbYesNo, mrNo}, Case{dbOKCancel, mrCancel}, Case{dbOKCancelHelp, mrCancel}}) {
        TModalDriver driver([](QWidget* w) { SendKey(w, Qt::Key_Escape); });
        const auto res = ShowCheckBoxDlg(QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("K"), true, 0, c.Buttons);
        EXPECT_EQ(res.ModalResult, c.Want);
        EXPECT_TRUE(res.Checked);
    }
}

TEST_F(DlgForms, HelpAndAllDoNotCloseTheCheckBoxDialog)
{
    TModalDriver driver([](QWidget* w) {
        auto* dlg = static_cast<TCheckBoxDlg*>(w);
        dlg->HelpBtn->click();
        dlg->AllBtn->click();
        EXPECT_TRUE(dlg->isVisible());
        dlg->OkBtn->click();
    });
    const auto res = ShowCheckBoxDlg(QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("K"), false,
                                     vdbOK, dbOKCancelHelp | DlgButton(vdbAll));
    EXPECT_EQ(res.ModalResult, mrOk);
}

TEST_F(DlgForms, CheckBoxDialogLayout)
{
    TCheckBoxDlg dlg;
    dlg.SetLabel(QStringLiteral("Short"));
    dlg.SetButtons(dbOKCancel);
    EXPECT_EQ(dlg.width(), 350);
    // Right-aligned, 81 apart, Cancel rightmost.
    EXPECT_EQ(dlg.CancelBtn->x(), 350 - 81);
    EXPECT_EQ(dlg.OkBtn->x(), 350 - 162);
    EXPECT_EQ(dlg.CheckBox->y(), dlg.MessageLbl->geometry().bottom() + 1 + 24);
    EXPECT_EQ(dlg.OkBtn->y(), dlg.CheckBox->geometry().bottom() + 1 + 12);
    EXPECT_EQ(dlg.height(), dlg.OkBtn->y() + 25 + 8);

    dlg.SetLabel(QString(300, u'x') + QStringLiteral(" ") + QString(300, u'y'));
    EXPECT_EQ(dlg.width(), 527);
    EXPECT_EQ(dlg.MessageLbl->width(), 500);
    EXPECT_TRUE(dlg.MessageLbl->wordWrap());
    EXPECT_FALSE(dlg.SetDefBtn(0));
    EXPECT_FALSE(dlg.SetDefBtn(9));
    EXPECT_TRUE(dlg.SetDefBtn(vdbCancel + 128));
    EXPECT_TRUE(dlg.CancelBtn->isDefault());
    EXPECT_FALSE(dlg.OkBtn->isDefault());
}

TEST_F(DlgForms, MessageFormLayout)
{
    TExMsgForm dlg;
    dlg.SetLabel(QStringLiteral("Hi"));
    dlg.SetButtons(dbOK);
    EXPECT_EQ(dlg.width(), 200);
    EXPECT_EQ(dlg.OkBtn->x(), (200 - 81) / 2);
    EXPECT_EQ(dlg.height(), dlg.MessageLbl->geometry().bottom() + 1 + 43);

    dlg.SetButtons(dbYesNo | DlgButton(vdbCancel));
    EXPECT_EQ(dlg.width(), 249);
    // Centred: the first at half of (249 - 3 x 81).
    EXPECT_EQ(dlg.YesBtn->x(), 3);
    EXPECT_EQ(dlg.NoBtn->x(), 3 + 81);
    EXPECT_EQ(dlg.CancelBtn->x(), 3 + 162);

    const QString longText = QString(200, u'w') + u' ' + QString(200, u'v') + u' ' + QString(200, u'u');
    dlg.SetLabel(longText);
    EXPECT_EQ(dlg.width(), 527);
    EXPECT_EQ(dlg.MessageLbl->width(), 500);
    EXPECT_GE(dlg.MessageLbl->height(), 39);
    EXPECT_GE(dlg.MessageLbl->height(), dlg.MessageLbl->heightForWidth(500)) << "the whole text fits";
}

TEST_F(DlgForms, MessageFormAnswers)
{
    struct Case { TVekDlgButtons Buttons; TVekDlgButton Click; int Want; };
    const Case cases[] = {
        {dbYesNo, vdbYes, mrYes}, {dbYesNo, vdbNo, mrNo}, {dbOKCancel, vdbOK, mrOk},
        {dbOKCancel, vdbCancel, mrCancel}, {DlgButton(vdbAll) | dbOK, vdbAll, mrAll},
    };
    for (const Case& c : cases) {
        TModalDriver driver([&](QWidget* w) { static_cast<TExMsgForm*>(w)->Button(c.Click)->click(); });
        EXPECT_EQ(ShowExMsg(QStringLiteral("C"), QStringLiteral("M"), c.Buttons), c.Want);
    }
}

TEST_F(DlgForms, MessageByNumberIsTranslated)
{
    QStringList seen;
    TModalDriver driver([&](QWidget* w) {
        auto* dlg = static_cast<TExMsgForm*>(w);
        seen << dlg->windowTitle() << dlg->MessageLbl->text();
        SendKey(w, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowExMsgByNumber(2), mrCancel);
    EXPECT_EQ(seen, (QStringList{"T823", "T820"}));
}

TEST_F(DlgForms, PasswordBoxCancelAndEmptyOk)
{
    {
        TModalDriver driver([](QWidget* w) { static_cast<TPasswordBox*>(w)->OkBtn->click(); });
        EXPECT_EQ(PasswordInputBox(QStringLiteral("Server"), QStringLiteral("Password")), QStringLiteral("<!canceled!>"));
    }
    {
        TModalDriver driver([](QWidget* w) {
            auto* d = static_cast<TPasswordBox*>(w);
            d->PassEdit->setText(QStringLiteral("typed"));
            d->CancelBtn->click();
        });
        EXPECT_EQ(PasswordInputBox(QStringLiteral("Server"), QStringLiteral("Password")), QString());
    }
    {
        TModalDriver driver([](QWidget* w) {
            auto* d = static_cast<TPasswordBox*>(w);
            EXPECT_EQ(d->PassEdit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(d->width(), 300);
            EXPECT_EQ(d->OkBtn->x(), (300 - 146) / 2);
            EXPECT_EQ(d->OkBtn->text(), QStringLiteral("O&K!"));
            d->PassEdit->setText(QStringLiteral("pw"));
            SendKey(d->PassEdit, Qt::Key_Return);
        });
        EXPECT_EQ(PasswordInputBox(QStringLiteral("Server"), QStringLiteral("Password")), QStringLiteral("pw"));
    }
}

TEST_F(DlgForms, PassDialogCannotBeConfirmedEmpty)
{
    TModalDriver driver([](QWidget* w) {
        auto* d = static_cast<TPassDlg*>(w);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Password needed"));
        EXPECT_EQ(d->ResetPwdCheck->text(), QStringLiteral("Remove password"));
        EXPECT_FALSE(d->ResetPwdCheck->isHidden());
        EXPECT_TRUE(d->PassLbl->styleSheet().contains(QStringLiteral("red")));
        EXPECT_FALSE(d->OKBtn->isEnabled());
        SendKey(d->PassEdit, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "Enter cannot confirm an empty password";
        d->PassEdit->setText(QStringLiteral("abc"));
        EXPECT_TRUE(d->OKBtn->isEnabled());
        d->ResetPwdCheck->setChecked(true);
        SendKey(d->PassEdit, Qt::Key_Return);
    });
    const TPassDlgResult res = ShowPassDlg(QString(), QStringLiteral("/data/team.phr"), true, true);
    EXPECT_EQ(res.ModalResult, mrOk);
    EXPECT_EQ(res.Password, QStringLiteral("abc"));
    EXPECT_TRUE(res.Disable);
}

TEST_F(DlgForms, CharsDialogTokens)
{
    TModalDriver driver([](QWidget* w) {
        auto* d = static_cast<TCharsSelectDlg*>(w);
        EXPECT_EQ(d->CharsEdit->text(), QStringLiteral(","));
        EXPECT_TRUE(d->TabBtn->isChecked());
        EXPECT_TRUE(d->EnterBtn->isChecked());
        EXPECT_EQ(d->TabBtn->text(), QStringLiteral("[Tab]"));
        // Enter and Tab in the field flip their tokens and never reach the text.
        SendKey(d->CharsEdit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_FALSE(d->EnterBtn->isChecked());
        SendKey(d->CharsEdit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_TRUE(d->EnterBtn->isChecked());
        SendKey(d->CharsEdit, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        EXPECT_FALSE(d->TabBtn->isChecked());
        SendKey(d->CharsEdit, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        EXPECT_EQ(d->CharsEdit->text(), QStringLiteral(","));
        EXPECT_TRUE(d->isVisible());
        SendKey(d->CharsEdit, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(ShowCharsSelectDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("\t,\r")), QStringLiteral("\t\r,"));
    TModalDriver cancel([](QWidget* w) { SendKey(w, Qt::Key_Escape); });
    EXPECT_EQ(ShowCharsSelectDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("ab\r")), QStringLiteral("ab\r"));
}

TEST_F(DlgForms, FailedSaveChoices)
{
    QString label;
    {
        TModalDriver driver([&](QWidget* w) {
            auto* d = static_cast<TFailedSaveDlg*>(w);
            label = d->MsgLbl->text();
            EXPECT_TRUE(d->Rad1->isChecked());
            EXPECT_EQ(d->Rad2->text(), QStringLiteral("Another place"));
            d->Rad2->setChecked(true);
            d->OKBtn->click();
        });
        EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("/tmp/x.phr")), 1);
    }
    EXPECT_EQ(label, QStringLiteral("Saving /tmp/x.phr failed (100% sure)."));
    {
        TModalDriver driver([](QWidget* w) { static_cast<TFailedSaveDlg*>(w)->OKBtn->click(); });
        EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("/tmp/x.phr")), 0);
    }
    {
        TModalDriver driver([](QWidget* w) { SendKey(w, Qt::Key_Escape); });
        EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("/tmp/x.phr")), -1);
    }
}

// The message's paragraphs (CR-separated, as the language file's texts are) stand on
// lines of their own, and the label is as tall as its lines: the last one is not cut.
TEST_F(DlgForms, FailedSaveMessageShowsEveryLine)
{
    const QString message = QStringLiteral("The phrase file /home/anna/Documents/Quillet/a rather long folder name/"
                                           "phrases.phr could not be saved: the disk is full.\r\rYour changes are "
                                           "kept, and saving is tried again with the next change.");
    TModalDriver driver([&](QWidget* w) {
        auto* d = static_cast<TFailedSaveDlg*>(w);
        EXPECT_FALSE(d->MsgLbl->text().contains(u'\r'));
        EXPECT_TRUE(d->MsgLbl->text().contains(QStringLiteral("full.\n\nYour")));
        EXPECT_GE(d->MsgLbl->height(), d->MsgLbl->heightForWidth(d->MsgLbl->width()));
        EXPECT_GT(d->Lbl1->geometry().top(), d->MsgLbl->geometry().bottom());
        EXPECT_LE(d->OKBtn->geometry().bottom(), d->height());
        SendKey(w, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("/tmp/x.phr"), message), -1);

    // With the program's own texts: every text is as tall as its lines need and as wide
    // as the window leaves it, and each stands below the one before (the question under
    // the message took one line and lost its end).
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TModalDriver shown([](QWidget* w) {
        auto* d = static_cast<TFailedSaveDlg*>(w);
        EXPECT_EQ(d->Lbl1->text(), QStringLiteral("The file may be in use or the folder may be write-protected."));
        int below = 0;
        for (QWidget* text : {static_cast<QWidget*>(d->MsgLbl), static_cast<QWidget*>(d->Lbl1),
                              static_cast<QWidget*>(d->Rad1), static_cast<QWidget*>(d->Rad2)}) {
            const auto* label = qobject_cast<QLabel*>(text);
            const int needed = label && label->wordWrap() ? label->heightForWidth(text->width()) : text->sizeHint().height();
            EXPECT_GE(text->height(), needed) << text->objectName().toStdString();
            if (!label || !label->wordWrap()) {
                EXPECT_LE(text->sizeHint().width(), text->width()) << text->objectName().toStdString();
            }
            EXPECT_LE(text->geometry().right(), d->width());
            EXPECT_GT(text->geometry().top(), below);
            below = text->geometry().bottom();
        }
        EXPECT_GT(d->OKBtn->geometry().top(), below);
        EXPECT_LE(d->OKBtn->geometry().bottom(), d->height());
        SendKey(w, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("/tmp/test_e2e-qFrbNt/Documents/Quillet/phrases.phr"),
                                QStringLiteral("The phrase file /tmp/test_e2e-qFrbNt/Documents/Quillet/phrases.phr could "
                                               "not be saved: the disk is full.\r\rYour changes are kept, and saving "
                                               "is tried again with the next change.")),
              -1);
    EXPECT_TRUE(shown.Ran);
}

TEST_F(DlgForms, SeveralItemsDialog)
{
    TModalDriver driver([](QWidget* w) {
        auto* d = static_cast<TMultAppsEditDlg*>(w);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Several"));
        EXPECT_TRUE(d->MergeRadio->isChecked());
        EXPECT_TRUE(d->SubFoldersCheck->isHidden());
        d->OkBtn->click();
    });
    const TMultAppsResult res = ShowMultAppsEditDlg(true, false);
    EXPECT_EQ(res.Action, 1);
    EXPECT_TRUE(res.SubItems);
    EXPECT_FALSE(res.SubFolders);

    TModalDriver clone([](QWidget* w) {
        auto* d = static_cast<TMultAppsEditDlg*>(w);
        d->CloneRadio->setChecked(true);
        d->SubItemsCheck->setChecked(false);
        d->OkBtn->click();
    });
    const TMultAppsResult res2 = ShowMultAppsEditDlg(false, false);
    EXPECT_EQ(res2.Action, 0);
    EXPECT_FALSE(res2.SubItems) << "a hidden box still reports its state";
}

TEST_F(DlgForms, OneLineInputDialog)
{
    TModalDriver driver([](QWidget* w) {
        auto* d = static_cast<TInputExDlg*>(w);
        EXPECT_EQ(d->Edit->text(), QStringLiteral("old"));
        EXPECT_EQ(d->PromtLbl->text(), QStringLiteral("Name:"));
        EXPECT_EQ(d->minimumHeight(), d->maximumHeight()) << "only the width can change";
        EXPECT_EQ(d->height(), d->OkBtn->geometry().bottom() + 1 + 8);
        d->Edit->setText(QStringLiteral("new"));
        d->OkBtn->click();
    });
    EXPECT_EQ(ShowInputExDlg(QStringLiteral("C"), QStringLiteral("Name:"), QStringLiteral("old")), QStringLiteral("new"));
}

TEST_F(DlgForms, InputWindowTurnsPastedLinesIntoOneLine)
{
    int shown = 0, hidden = 0;
    SetMacroWindowHooks([&] { ++shown; }, [&] { ++hidden; });
    QGuiApplication::clipboard()->setText(QStringLiteral("first\nsecond\r\nthird"));
    TModalDriver driver([&](QWidget* w) {
        auto* d = static_cast<TInputForm*>(w);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(d->IsSingle());
        d->InputMemo->clear();
        d->SpeedButton1->click();
        EXPECT_EQ(d->InputMemo->toPlainText(), QStringLiteral("firstsecondthird"));
        d->OnTopCheck->click();
        // Back in the modal loop: the window is still there.
        QTimer::singleShot(0, d, [d] {
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(d->StayOnTop());
            SendKey(d->InputMemo, Qt::Key_Return, Qt::ControlModifier);
        });
    });
    TInputFormRequest req;
    req.Caption = QStringLiteral("Input");
    const TInputFormResult res = ShowInputForm(req);
    EXPECT_EQ(res.ModalResult, mrOk);
    EXPECT_EQ(res.Text, QStringLiteral("firstsecondthird"));
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(InputFormStayOnTop()) << "the on-top state is remembered for the next window";
    SetInputFormStayOnTop(true);

    TModalDriver multi([](QWidget* w) {
        auto* d = static_cast<TInputForm*>(w);
        EXPECT_FALSE(d->IsSingle());
        EXPECT_EQ(d->InputMemo->toPlainText(), QStringLiteral("a\nb"));
        SendKey(d->InputMemo, Qt::Key_Escape);
    });
    req.Single = false;
    req.Text = QStringLiteral("a\nb");
    EXPECT_EQ(ShowInputForm(req).ModalResult, mrCancel);
}

TEST_F(DlgForms, CalendarDoubleClickAfterTurningTheMonthDoesNotClose)
{
    TModalDriver driver([](QWidget* w) {
        auto* d = static_cast<TCalendarDialog*>(w);
        EXPECT_EQ(d->DateEdit->isHidden(), false);
        // A click on a day of the next month turns the month: no choice yet.
        d->CalendarClicked(QDate(2024, 4, 2));
        d->CalendarDoubleClicked(QDate(2024, 4, 2));
        EXPECT_TRUE(d->isVisible());
        d->Calendar->setSelectedDate(QDate(2024, 4, 9));
        d->CalendarClicked(QDate(2024, 4, 9));
        d->CalendarDoubleClicked(QDate(2024, 4, 9));
    });
    TCalendarRequest req;
    req.SelectedDate = QDate(2024, 3, 15);
    req.ShowManual = true;
    const TCalendarResult res = ShowCalendarDialog(req);
    EXPECT_EQ(res.ModalResult, mrOk);
    EXPECT_EQ(res.SelectedDate, QDate(2024, 4, 9));
}

// A window that a link opened says so above everything else it shows, wholly visible;
// the window grows by the note and keeps the rest as it was laid out.
TEST_F(DlgForms, WindowsOpenedForALinkShowWhoOpenedThem)
{
    const QString origin = QStringLiteral("A link from another program opened this window. Quillet did not write what "
                                          "it says: give nothing you keep secret.");
    const auto check = [&origin](QWidget* w, QWidget* first) {
        auto* note = w->findChild<QLabel*>(QStringLiteral("LinkOriginLbl"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), origin);
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        EXPECT_GT(first->geometry().top(), note->geometry().bottom());
        EXPECT_LE(note->geometry().right(), w->width());
        for (auto* b : w->findChildren<QPushButton*>())
            EXPECT_LE(b->geometry().bottom(), w->height()) << b->text().toStdString();
    };
    int plainHeight = 0;
    for (const QString& from : {QString(), origin}) {
        TModalDriver driver([&](QWidget* w) {
            auto* d = static_cast<TInputForm*>(w);
            if (from.isEmpty()) {
                EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("LinkOriginLbl")), nullptr);
                plainHeight = d->height();
            } else {
                check(d, d->InputMemo);
                EXPECT_GT(d->height(), plainHeight);
            }
            SendKey(d->InputMemo, Qt::Key_Escape);
        });
        TInputFormRequest req;
        req.Caption = QStringLiteral("From a link: Quillet needs your password to continue");
        req.Origin = from;
        EXPECT_EQ(ShowInputForm(req).ModalResult, mrCancel);
        EXPECT_TRUE(driver.Ran);
    }
    TModalDriver driver([&](QWidget* w) {
        auto* d = static_cast<TCalendarDialog*>(w);
        check(d, d->Calendar);
        d->CancelBtn->click();
    });
    TCalendarRequest req;
    req.Origin = origin;
    EXPECT_EQ(ShowCalendarDialog(req).ModalResult, mrCancel);
    EXPECT_TRUE(driver.Ran);
}

TEST_F(DlgForms, CalendarOpensAtTheRememberedPointOrBesideTheCaret)
{
    QPoint shown;
    bool ticked = false;
    auto look = [&](QWidget* w) {
        auto* d = static_cast<TCalendarDialog*>(w);
        shown = d->pos();
        ticked = d->SavePosCheck->isChecked();
        d->reject();
    };
    TCalendarRequest req;
    req.SavedPos = QPoint(120, 80);
    {
        TModalDriver driver(look);
        const TCalendarResult res = ShowCalendarDialog(req);
        EXPECT_EQ(res.ModalResult, mrCancel);
        EXPECT_TRUE(res.SavePosChecked);
        EXPECT_EQ(res.Position, QPoint(120, 80));
    }
    EXPECT_EQ(shown, QPoint(120, 80));
    EXPECT_TRUE(ticked);

    // A point off every screen is passed over: the window opens right of the caret
    // with the box unticked.
    req.SavedPos = QPoint(-50000, -50000);
    req.Caret = QRect(100, 300, 2, 16);
    {
        TModalDriver driver(look);
        EXPECT_FALSE(ShowCalendarDialog(req).SavePosChecked);
    }
    EXPECT_EQ(shown.x(), 102);
    EXPECT_FALSE(ticked);
}

TEST_F(DlgForms, CalendarTypedDateMovesTheCalendar)
{
    TCalendarDialog d;
    d.SetShowManual(true);
    EXPECT_EQ(d.height(), 280);
    d.SetShowManual(false);
    EXPECT_EQ(d.height(), 244);
    d.SetSelectedDate(QDate(2023, 1, 5));
    d.DateEdit->setText(QLocale().toString(QDate(2023, 7, 20), QLocale::ShortFormat));
    emit d.DateEdit->textEdited(d.DateEdit->text());
    EXPECT_EQ(d.SelectedDate(), QDate(2023, 7, 20));
    emit d.DateEdit->textEdited(QStringLiteral("no date"));
    EXPECT_EQ(d.SelectedDate(), QDate(2023, 7, 20));
}

TEST_F(DlgForms, HelpBalloonShowsAndStoresItsBox)
{
    ShowHelpBalloon(QRect(100, 300, 20, 10), QStringLiteral("Hint"), true, 25);
    ASSERT_NE(backend->Balloon(), nullptr);
    EXPECT_TRUE(backend->Balloon()->isVisible());
    EXPECT_EQ(backend->Balloon()->MsgLbl->text(), QStringLiteral("Hint"));
    EXPECT_EQ(backend->Balloon()->CheckBox->text(), QStringLiteral("Do not show this again"));
    backend->Balloon()->CheckBox->setChecked(true);
    EXPECT_TRUE(CloseBalloon());
    EXPECT_EQ(backend->Balloon(), nullptr);
    EXPECT_FALSE(IsNoticeEnabled(25));
}

} // namespace
