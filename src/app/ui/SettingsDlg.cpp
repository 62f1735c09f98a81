// The settings window (see SettingsDlg.h).

#include "app/ui/SettingsDlg.h"

#include "app/ui/DialogText.h"
#include "core/FTLanguage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using dialog_text::Tagged;

QLineEdit* Edit(QWidget* Parent, const char* Name, bool Secret = false)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->setMinimumWidth(300);
    if (Secret)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// A page of rows: each a label by its text number and its field.
QWidget* Page(QTabWidget* Pages, int TitleNo, const char* Title, const char* Name,
              std::initializer_list<std::tuple<int, const char*, const char*, QWidget*>> Rows)
{
    auto* page = new QWidget(Pages);
    page->setObjectName(QString::fromLatin1(Name));
    auto* form = new QFormLayout(page);
    form->setContentsMargins(12, 12, 12, 12);
    form->setSpacing(8);
    for (const auto& [number, text, name, field] : Rows) {
        auto* label = Tagged(new QLabel(QString::fromUtf8(text), page), number, name);
        label->setBuddy(field);
        field->setParent(page);
        form->addRow(label, field);
    }
    Pages->addTab(page, dialog_text::Text(TitleNo, Title));
    return page;
}

} // namespace

TSettingsDlg::TSettingsDlg(QWidget* Parent) : QDialog(Parent)
{
    Tagged(this, 3971, "SettingsDlg");
    setWindowTitle(dialog_text::Text(3971, "Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    BackupCountEdit = new QSpinBox(this);
    BackupCountEdit->setObjectName(QStringLiteral("BackupCountEdit"));
    BackupCountEdit->setRange(0, 1000);
    BackupCountEdit->setSpecialValueText(dialog_text::Text(3974, "Off"));
    BackupFolderEdit = Edit(this, "BackupFolderEdit");
    BackupFolderEdit->setPlaceholderText(dialog_text::Text(3975, "The program's data folder"));
    Page(Pages, 3972, "Backups", "BackupsPage",
         {{3973, "&Backups kept per phrase file:", "BackupCountLbl", BackupCountEdit},
          {3976, "Backup &folder:", "BackupFolderLbl", BackupFolderEdit}});

    DatabaseUserEdit = Edit(this, "DatabaseUserEdit");
    DatabasePasswordEdit = Edit(this, "DatabasePasswordEdit", true);
    Page(Pages, 3977, "Database", "DatabasePage",
         {{3978, "&User:", "DatabaseUserLbl", DatabaseUserEdit},
          {3979, "&Password:", "DatabasePasswordLbl", DatabasePasswordEdit}});

    MailMethodCombo = new QComboBox(this);
    MailMethodCombo->setObjectName(QStringLiteral("MailMethodCombo"));
    MailMethodCombo->addItem(dialog_text::Text(3981, "The desktop's mail program"), 1);
    MailMethodCombo->addItem(dialog_text::Text(3982, "A mailto address"), 2);
    MailServerEdit = Edit(this, "MailServerEdit");
    MailServerEdit->setPlaceholderText(QStringLiteral("smtps://mail.example.org:465"));
    MailUserEdit = Edit(this, "MailUserEdit");
    MailPasswordEdit = Edit(this, "MailPasswordEdit", true);
    MailFromEdit = Edit(this, "MailFromEdit");
    MailReportToEdit = Edit(this, "MailReportToEdit");
    Page(Pages, 3980, "Mail", "MailPage",
         {{3983, "&Method:", "MailMethodLbl", MailMethodCombo},
          {3984, "&Server:", "MailServerLbl", MailServerEdit},
          {3978, "&User:", "MailUserLbl", MailUserEdit},
          {3979, "&Password:", "MailPasswordLbl", MailPasswordEdit},
          {3985, "Sender &address:", "MailFromLbl", MailFromEdit},
          {3986, "&Reports to:", "MailReportToLbl", MailReportToEdit}});

    DirectoryServerEdit = Edit(this, "DirectoryServerEdit");
    DirectoryServerEdit->setPlaceholderText(QStringLiteral("ldaps://directory.example.org"));
    DirectoryBindEdit = Edit(this, "DirectoryBindEdit");
    DirectoryPasswordEdit = Edit(this, "DirectoryPasswordEdit", true);
    DirectoryBaseEdit = Edit(this, "DirectoryBaseEdit");
    DirectoryFilterEdit = Edit(this, "DirectoryFilterEdit");
    DirectoryCAEdit = Edit(this, "DirectoryCAEdit");
    Page(Pages, 3987, "Directory", "DirectoryPage",
         {{3984, "&Server:", "DirectoryServerLbl", DirectoryServerEdit},
          {3988, "&Bind name:", "DirectoryBindLbl", DirectoryBindEdit},
          {3979, "&Password:", "DirectoryPasswordLbl", DirectoryPasswordEdit},
          {3989, "Search &base:", "DirectoryBaseLbl", DirectoryBaseEdit},
          {3990, "User &filter:", "DirectoryFilterLbl", DirectoryFilterEdit},
          {3991, "&Certificate authority file:", "DirectoryCALbl", DirectoryCAEdit}});

    OKBtn = Tagged(new QPushButton(QStringLiteral("&OK"), this), 813, "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = Tagged(new QPushButton(QStringLiteral("&Cancel"), this), 814, "CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
    FTLanguage().Translate(this);
}

void TSettingsDlg::Load(const TConfigValues& V, TPage Show)
{
    BackupCountEdit->setValue(V.BackupCount);
    BackupFolderEdit->setText(V.BackupFolder);
    DatabaseUserEdit->setText(V.Database.User);
    DatabasePasswordEdit->setText(V.Database.Password);
    MailMethodCombo->setCurrentIndex(V.MailMethod == 2 ? 1 : 0);
    MailServerEdit->setText(V.MailServer);
    MailUserEdit->setText(V.MailUser);
    MailPasswordEdit->setText(V.MailPassword);
    MailFromEdit->setText(V.MailFrom);
    MailReportToEdit->setText(V.MailReportTo);
    DirectoryServerEdit->setText(V.Directory.Url);
    DirectoryBindEdit->setText(V.Directory.BindDN);
    DirectoryPasswordEdit->setText(V.Directory.Password);
    DirectoryBaseEdit->setText(V.Directory.Base);
    DirectoryFilterEdit->setText(V.Directory.UserFilter);
    DirectoryCAEdit->setText(V.Directory.CAFile);
    Pages->setCurrentIndex(int(Show));
}

void TSettingsDlg::Store(TConfigValues& V) const
{
    V.BackupCount = BackupCountEdit->value();
    V.BackupFolder = BackupFolderEdit->text().trimmed();
    V.Database.User = DatabaseUserEdit->text().trimmed();
    V.Database.Password = DatabasePasswordEdit->text();
    V.MailMethod = MailMethodCombo->currentData().toInt();
    V.MailServer = MailServerEdit->text().trimmed();
    V.MailUser = MailUserEdit->text().trimmed();
    V.MailPassword = MailPasswordEdit->text();
    V.MailFrom = MailFromEdit->text().trimmed();
    V.MailReportTo = MailReportToEdit->text().trimmed();
    V.Directory.Url = DirectoryServerEdit->text().trimmed();
    V.Directory.BindDN = DirectoryBindEdit->text().trimmed();
    V.Directory.Password = DirectoryPasswordEdit->text();
    V.Directory.Base = DirectoryBaseEdit->text().trimmed();
    V.Directory.UserFilter = DirectoryFilterEdit->text().trimmed();
    V.Directory.CAFile = DirectoryCAEdit->text().trimmed();
}
