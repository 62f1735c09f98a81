// The phrase-file dialogs offscreen: the rules of their controls and the results they
// close with.

#include "app/ui/FileDialogs.h"
#include "app/ui/SettingsDlg.h"
#include "core/ui/VekDialogForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

TEST(FileDialogs, PasswordOkWaitsForAConfirmedPasswordAndOneCheckBox)
{
    struct Case {
        const char* pass;
        const char* confirm;
        bool onStart, onOpen;
        bool boxesEnabled, okEnabled;
    };
    const Case cases[] = {
        {"", "", true, false, false, false},        {"abc", "", true, false, false, false},
        {"abc", "abd", true, false, false, false},  {"abc", "abc", true, false, true, true},
        {"abc", "abc", false, true, true, true},    {"abc", "abc", false, false, true, false},
        {"abc", "ABC", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pass) + "/" + c.confirm);
        TPassEditDlg d;
        EXPECT_TRUE(d.OnStartCheck->isChecked());
        EXPECT_FALSE(d.OnOpenCheck->isChecked());
        d.OnStartCheck->setChecked(c.onStart);
        d.OnOpenCheck->setChecked(c.onOpen);
        d.PassEdit->setText(QString::fromUtf8(c.pass));
        d.ConfirmEdit->setText(QString::fromUtf8(c.confirm));
        EXPECT_EQ(d.OnStartCheck->isEnabled(), c.boxesEnabled);
        EXPECT_EQ(d.OnOpenCheck->isEnabled(), c.boxesEnabled);
        EXPECT_EQ(d.OKBtn->isEnabled(), c.okEnabled);
        EXPECT_EQ(d.PassEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.PassEdit->maxLength(), 128);
    }
}

TEST(FileDialogs, MergeChoiceSetsTheActionAndWhetherItCanBeRemembered)
{
    TMergeActDlg d;
    d.show();
    EXPECT_EQ(d.SelectedAction, 0);
    EXPECT_TRUE(d.MergeBtn->isChecked());
    EXPECT_TRUE(d.SaveCheck->isEnabled());
    QTest::mouseClick(d.LeftBtn, Qt::LeftButton);
    EXPECT_EQ(d.SelectedAction, 2);
    EXPECT_FALSE(d.SaveCheck->isEnabled());
    // The label beside a choice selects it.
    QTest::mouseClick(d.findChild<QLabel*>("RightLbl"), Qt::LeftButton);
    EXPECT_TRUE(d.RightBtn->isChecked());
    EXPECT_EQ(d.SelectedAction, 1);
    EXPECT_TRUE(d.SaveCheck->isEnabled());
    // The remember label only ticks the box, it never clears it.
    auto* remember = d.findChild<QLabel*>("SaveCheckLbl");
    QTest::mouseClick(remember, Qt::LeftButton);
    EXPECT_TRUE(d.SaveCheck->isChecked());
    QTest::mouseClick(remember, Qt::LeftButton);
    EXPECT_TRUE(d.SaveCheck->isChecked());
    d.OKBtn->click();
    EXPECT_EQ(d.result(), 1);
}

TEST(FileDialogs, DamagedFileDialogClosesWithOneSixOrFive)
{
    struct Case {
        const char* button;  // nullptr: Esc
        int result;
    };
    for (const Case& c : {Case{"ReadOnlyBtn", 1}, Case{"RestoreBtn", 6}, Case{"IgnoreBtn", 5}, Case{nullptr, 1}}) {
        SCOPED_TRACE(c.button ? c.button : "Esc");
        TXMLErrDlg d;
        d.SetMessage("Error", "The document is damaged.\r\rWhat now?", true);
        d.show();
        EXPECT_TRUE(d.RestoreBtn->isDefault());
        if (c.button)
            d.findChild<QPushButton*>(c.button)->click();
        else
            QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), c.result);
    }
    TXMLErrDlg without;
    without.SetMessage("Error", "x", false);
    EXPECT_FALSE(without.RestoreBtn->isEnabled());
}

TEST(FileDialogs, PropertiesPathShowsAHandOnlyForAnExistingFileAndAClickCloses)
{
    THiddenDlg d;
    const QString missing = QStringLiteral("/nowhere/at/all/with/a/rather/long/folder/name/to/shorten/team.phr");
    d.SetFileName(missing);
    EXPECT_NE(d.PathDataLbl->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(d.PathDataLbl->toolTip(), missing);
    EXPECT_LE(d.PathDataLbl->text().size(), 64);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    d.SetFileName(file.fileName());
    EXPECT_EQ(d.PathDataLbl->cursor().shape(), Qt::PointingHandCursor);
    d.SetModes(false, false);
    EXPECT_TRUE(d.HiddenGroup->isHidden());
    EXPECT_TRUE(d.CancelBtn->isHidden());
    d.show();
    QTest::mouseClick(d.PathDataLbl, Qt::LeftButton);
    EXPECT_EQ(d.result(), 4);
}

TEST(FileDialogs, BackupDialogListsTwentyAndTheSettingsLinkClosesWithFive)
{
    TRestoreBackupDlg d;
    EXPECT_EQ(d.FileCombo->maxVisibleItems(), 20);
    d.FileCombo->addItems({"newest", "older"});
    d.show();
    emit d.SettingsLbl->linkActivated(QStringLiteral("settings"));
    EXPECT_EQ(d.result(), TRestoreBackupDlg::SettingsResult);
}

TEST(FileDialogs, NotFoundChoicesByTheirLabels)
{
    TNotFoundDlg d;
    EXPECT_EQ(d.Choice(), 0);
    d.show();
    QTest::mouseClick(d.findChild<QLabel*>("Choice3Lbl"), Qt::LeftButton);
    EXPECT_EQ(d.Choice(), 2);
    EXPECT_EQ(QtFileFilter("Phrase files (*.phr)|*.phr"), "Phrase files (*.phr)");
}

// The settings window shows the stored values at the page asked for, hides its
// passwords, gives back what the user typed (passwords as typed, the other fields
// without blanks at their ends) and closes with 1 on OK and 2 on Cancel.
TEST(FileDialogs, SettingsWindowShowsAndGivesBackTheValues)
{
    TConfigValues v;
    v.BackupCount = 3;
    v.BackupFolder = QStringLiteral("/media/usb/backups/");
    v.MailMethod = 2;
    v.MailServer = QStringLiteral("smtps://mail.example.org:465");
    v.MailPassword = QStringLiteral(" m\u00e4il ");
    v.Directory.Password = QStringLiteral("dir=pw");
    TSettingsDlg d;
    d.Load(v, TSettingsDlg::MailPage);
    EXPECT_EQ(d.Pages->currentWidget()->objectName(), QStringLiteral("MailPage"));
    EXPECT_EQ(d.Pages->count(), 4);
    EXPECT_EQ(d.BackupCountEdit->value(), 3);
    EXPECT_EQ(d.MailMethodCombo->currentIndex(), 1);
    EXPECT_EQ(d.DatabaseUserEdit->text(), TSQLAccount().User);
    for (QLineEdit* e : {d.DatabasePasswordEdit, d.MailPasswordEdit, d.DirectoryPasswordEdit})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    d.show();
    QTest::keyClicks(d.MailUserEdit, QStringLiteral(" anna "));
    d.BackupCountEdit->setValue(0);
    d.MailMethodCombo->setCurrentIndex(0);
    d.DatabasePasswordEdit->setText(QStringLiteral(" db pass "));
    TConfigValues back = v;
    d.Store(back);
    EXPECT_EQ(back.BackupCount, 0);
    EXPECT_EQ(d.BackupCountEdit->text(), QStringLiteral("Off"));
    EXPECT_EQ(back.MailMethod, 1);
    EXPECT_EQ(back.MailUser, QStringLiteral("anna"));
    EXPECT_EQ(back.MailPassword, QStringLiteral(" m\u00e4il "));
    EXPECT_EQ(back.Database.Password, QStringLiteral(" db pass "));
    EXPECT_EQ(back.Directory.Password, QStringLiteral("dir=pw"));
    EXPECT_EQ(back.BackupFolder, v.BackupFolder);
    for (auto [button, result] : {std::pair{d.OKBtn, 1}, std::pair{d.CancelBtn, 2}}) {
        d.show();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(d.result(), result);
        EXPECT_FALSE(d.isVisible());
    }
}

// Not a check: with QUILLET_SCREENSHOT_DIR set (scripts/screenshots.sh) the dialogs are
// shown as a user sees them and saved as pictures into that folder.
TEST(FileDialogs, Screenshots)
{
    const QString out = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR names no folder";
    auto shoot = [&](QDialog& d, const char* name) {
        d.show();
        d.raise();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::qWait(200);
        ASSERT_TRUE(d.grab().save(out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
        d.close();
    };
    TPassEditDlg pass;
    pass.TipLbl->setText(QStringLiteral("Password of the phrase file Team phrases:"));
    pass.PassEdit->setText(QStringLiteral("secret"));
    pass.ConfirmEdit->setText(QStringLiteral("secret"));
    shoot(pass, "password-dialog");
    TMergeActDlg merge;
    merge.TipLbl->setText(
        QStringLiteral("The phrase file /srv/share/team/phrases.phr was changed by ben. What do you want to do?"));
    shoot(merge, "merge-dialog");
    TRestoreBackupDlg backup;
    backup.FileCombo->addItems({QStringLiteral("Saturday, 12 December 2026  |  21:04:11  |  by anna, 1204 phrases"),
                                QStringLiteral("Friday, 11 December 2026  |  17:45:02  |  by ben, 1198 phrases")});
    shoot(backup, "restore-backup-dialog");
    TXMLErrDlg xml;
    xml.SetMessage(QStringLiteral("Error"),
                   QStringLiteral("The phrase file /home/anna/Documents/Quillet/phrases.phr is not valid XML: "
                                  "unexpected end of the document at line 2.\r\rWhat do you want to do?"),
                   true);
    shoot(xml, "damaged-file-dialog");
    TFailedSaveDlg failed;
    failed.MsgLbl->setText(LabelParagraphs(QStringLiteral("The phrase file /home/anna/Documents/Quillet/phrases.phr could not be saved: "
                                          "the disk is full.\r\rYour changes are kept, and saving is tried again "
                                          "with the next change.")));
    shoot(failed, "failed-save-dialog");
    TConfigValues values;
    values.BackupCount = 5;
    values.MailServer = QStringLiteral("smtps://mail.example.org:465");
    values.MailUser = QStringLiteral("anna");
    values.MailPassword = QStringLiteral("secret");
    values.MailFrom = QStringLiteral("anna@example.org");
    TSettingsDlg settings;
    settings.Load(values, TSettingsDlg::BackupsPage);
    shoot(settings, "settings-backups");
    settings.Load(values, TSettingsDlg::MailPage);
    shoot(settings, "settings-mail");
}
