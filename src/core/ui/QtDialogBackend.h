#pragma once
// The widget backend of the message and prompt entry points (core/VekDialogs.h).
// The program installs it at start-up; widget tests install it too.

#include "core/VekDialogs.h"
#include "core/ui/BalloonForms.h"

#include <QPointer>
#include <memory>

class QWidget;

// Moves a dialog opened by a macro to where GetMacroDialogPos places it over the
// screens of the desktop; answers whether the saved point was taken.
bool PlaceMacroDialog(QWidget& dialog, QPoint saved, QRect caret);

class TQtDialogBackend : public TVekDialogBackend {
public:
    ~TQtDialogBackend() override;

    TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg& request) override;
    int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons buttons) override;
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override;
    TPassDlgResult ShowPassDlg(const PassDlg& request) override;
    int PasswordInputBox(const QString& caption, const QString& prompt, QString& password) override;
    int ShowInputExDlg(const QString& caption, const QString& prompt, QString& text) override;
    int ShowFailedSaveDlg(const QString& message, const QString& fileName) override;
    int ShowCharsSelectDlg(const QString& caption, const QString& prompt, QString& chars) override;
    TMultAppsResult ShowMultAppsEditDlg(bool offerSubItems, bool offerSubFolders) override;
    TInputFormResult ShowInputForm(const TInputFormRequest& request) override;
    TCalendarResult ShowCalendarDialog(const TCalendarRequest& request) override;
    QString ShowOpenDialog(const TOpenDialogRequest& request) override;
    bool ShowBalloon(const TBalloonRequest& request) override;
    bool CloseBalloon() override;

    // The balloon shown now, if any (for the window that owns it and for tests).
    TBalloonForm* Balloon() const { return fBalloon; }

private:
    // Deleted later, never at once: a balloon's own button may be what replaces it.
    // Guarded: the application may have taken it down already.
    QPointer<TBalloonForm> fBalloon;
};

// Installs a TQtDialogBackend and answers it.
std::shared_ptr<TQtDialogBackend> InstallQtDialogBackend();
