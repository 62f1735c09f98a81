#pragma once
// The shell's own dialogs in Qt widgets: the dialog after a phrase file's XML could not
// be read, the question before a link's commands run, and the box with a link's text.

#include "app/ShellUi.h"

class QWidget;

class TShellDialogs : public IShellDialogs {
public:
    TXmlErrAnswer XmlErrorDialog(const QString& Caption, const QString& Message, const QString& ReadOnlyText,
                                 const QString& RestoreText, const QString& IgnoreText, bool CanRestore) override;
    bool ConfirmLinkCommands(const QString& Caption, const QString& Message) override;
    void ShowLinkText(const QString& Caption, const QString& Text) override;
};
