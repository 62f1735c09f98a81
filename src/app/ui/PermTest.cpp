#include "app/ui/PermTest.h"

#include "app/ui/ManagerWindow.h"
#include "core/ProgramBlock.h"
#include "core/VekDialogs.h"
#include "input/MainWnd.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPermissions.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPermTest::TPermTest(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TPermTest"));
    setWindowTitle(QStringLiteral("Permission Test"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const auto edit = [this](const char* Name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(Name));
        e->setMinimumWidth(260);
        return e;
    };
    UserEdit = edit("UserEdit");
    GroupsEdit = edit("GroupsEdit");
    GroupsEdit->setPlaceholderText(QStringLiteral("group1,group2"));
    DomainEdit = edit("DomainEdit");
    auto* form = new QFormLayout;
    const auto row = [this, form](const char* Text, const char* Name, QLineEdit* Edit) {
        auto* l = new QLabel(QString::fromLatin1(Text), this);
        l->setObjectName(QLatin1String(Name));
        l->setBuddy(Edit);
        form->addRow(l, Edit);
    };
    row("&User:", "UserLbl", UserEdit);
    row("&Groups:", "GroupsLbl", GroupsEdit);
    row("&Domain:", "DomainLbl", DomainEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkBtn = buttons->button(QDialogButtonBox::Ok);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool PermissionTestAllows(const TCustomVekFolder& Folder, bool Write, const QString& User, const QString& Groups,
                          const QString& Domain)
{
    // A folder without permissions of its own keeps nobody out, as the item checks say.
    const TVekPermissions* p = Folder.Permissions();
    if (!p)
        return true;
    // The checks of the program itself: a user with groups whose list names none of
    // them is refused.
    return (Write ? p->CanWrite(User, Domain, Groups, false) : p->CanRead(User, Domain, Groups, false)) == ruOK;
}

TPermTestCommands::TPermTestCommands(TManagerWindow* Window) : QObject(Window), fWindow(Window)
{
    setObjectName(QStringLiteral("PermTestCommands"));
    Window->BindAction(CanReadItemName, this, [this] { Run(false); }, 19);
    Window->BindAction(CanWriteItemName, this, [this] { Run(true); }, 19);
}

void TPermTestCommands::Run(bool Write)
{
    TCustomVekFolder* folder = AsFolder(fWindow->LastSelected);
    if (!folder)
        return;
    TPermTest form(fWindow);
    // The form starts from the user the program runs for.
    if (TVekMainFile* main = fWindow->PhraseWindow() ? fWindow->PhraseWindow()->PhraseData : nullptr) {
        form.UserEdit->setText(main->UserName());
        form.GroupsEdit->setText(main->UserGroups());
        form.DomainEdit->setText(main->WorkDomain());
    }
    const int result = ExecPermTest ? ExecPermTest(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    // The folder may have gone while the form was open.
    if (AsFolder(fWindow->LastSelected) != folder)
        return;
    const bool allowed = PermissionTestAllows(*folder, Write, form.UserEdit->text().trimmed(),
                                              form.GroupsEdit->text().trimmed(), form.DomainEdit->text().trimmed());
    ShowMessageBox(allowed ? QStringLiteral("Yes") : QStringLiteral("No"),
                   QString::fromLatin1(TProgramBlock::ApplicationTitle), mbOK);
}
