#include "app/ui/ShellDialogs.h"

#include "core/VekDialogs.h"

#include <QMessageBox>
#include <QPushButton>

TXmlErrAnswer TShellDialogs::XmlErrorDialog(const QString& Caption, const QString& Message, const QString& ReadOnlyText,
                                            const QString& RestoreText, const QString& IgnoreText, bool CanRestore)
{
    TModalDialogGuard modal;
    QMessageBox box(QMessageBox::Critical, Caption, Message);
    box.setObjectName(QStringLiteral("XMLErrDlg"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* readOnly = box.addButton(ReadOnlyText, QMessageBox::RejectRole);
    readOnly->setObjectName(QStringLiteral("ReadOnlyBtn"));
    QPushButton* restore = box.addButton(RestoreText, QMessageBox::AcceptRole);
    restore->setObjectName(QStringLiteral("RestoreBtn"));
    restore->setEnabled(CanRestore);
    QPushButton* ignore = box.addButton(IgnoreText, QMessageBox::DestructiveRole);
    ignore->setObjectName(QStringLiteral("IgnoreBtn"));
    box.setDefaultButton(CanRestore ? restore : readOnly);
    box.setEscapeButton(readOnly);
    box.exec();
    if (box.clickedButton() == restore && CanRestore)
        return xeRestore;
    if (box.clickedButton() == ignore)
        return xeIgnore;
    return xeReadOnly;
}

bool TShellDialogs::ConfirmLinkCommands(const QString& Caption, const QString& Message)
{
    TModalDialogGuard modal;
    QMessageBox box(QMessageBox::Warning, Caption, Message, QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(QStringLiteral("LinkCommandsDlg"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TShellDialogs::ShowLinkText(const QString& Caption, const QString& Text)
{
    TModalDialogGuard modal;
    QMessageBox box(QMessageBox::Information, Caption, Text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("LinkTextDlg"));
    // Plain text: a link's text never becomes markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
