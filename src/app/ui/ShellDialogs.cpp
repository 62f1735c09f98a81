#include "app/ui/ShellDialogs.h"

#include "app/ui/FileDialogs.h"
#include "core/VekDialogs.h"
#include "core/ui/UnaskedWindow.h"

#include <QMessageBox>
#include <QPushButton>

TXmlErrAnswer TShellDialogs::XmlErrorDialog(const QString& Caption, const QString& Message, const QString& ReadOnlyText,
                                            const QString& RestoreText, const QString& IgnoreText, bool CanRestore)
{
    TModalDialogGuard modal;
    TXMLErrDlg d;
    d.ReadOnlyBtn->setText(ReadOnlyText);
    d.RestoreBtn->setText(RestoreText);
    d.IgnoreBtn->setText(IgnoreText);
    d.SetMessage(Caption, Message, CanRestore);
    // A phrase file is refused at loading while the user types in another program (the
    // start, a file opened by a second start, a reload): the window waits to be clicked.
    const std::unique_ptr<QObject> focusOnClick = LeaveKeyboardToUser(d);
    switch (d.exec()) {
    case TXMLErrDlg::RestoreResult: return CanRestore ? xeRestore : xeReadOnly;
    case TXMLErrDlg::IgnoreResult: return xeIgnore;
    default: return xeReadOnly;
    }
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
