#pragma once
// The settings window of what config.xml keeps besides the windows and notices: the
// automatic backups of the phrase files, the database account of phrase files kept in
// a database, the mail account of the mail commands and the directory of the user
// commands. The file commands open it (SettingsAct, and the backup list's "Settings"
// link at its backups page) and write what it gives into config.xml.

#include "app/ConfigXml.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TSettingsDlg : public QDialog {
    Q_OBJECT
public:
    enum TPage { BackupsPage, DatabasePage, MailPage, DirectoryPage };

    explicit TSettingsDlg(QWidget* Parent = nullptr);
    // The fields from Values, Page shown.
    void Load(const TConfigValues& Values, TPage Page);
    // Values with the fields written into them (the other values kept).
    void Store(TConfigValues& Values) const;

    QTabWidget* Pages;
    QSpinBox* BackupCountEdit;
    QLineEdit* BackupFolderEdit;
    QLineEdit *DatabaseUserEdit, *DatabasePasswordEdit;
    QComboBox* MailMethodCombo;
    QLineEdit *MailServerEdit, *MailUserEdit, *MailPasswordEdit, *MailFromEdit, *MailReportToEdit;
    QLineEdit *DirectoryServerEdit, *DirectoryBindEdit, *DirectoryPasswordEdit, *DirectoryBaseEdit,
        *DirectoryFilterEdit, *DirectoryCAEdit;
    QPushButton *OKBtn, *CancelBtn;
};
