#pragma once
// A dialog backend for the command tests: message boxes and the calendar answer what
// the test queued, and every request is recorded.

#include "core/VekDialogs.h"

#include <QList>
#include <QStringList>
#include <memory>

class CmdFakeDialogs : public TVekDialogBackend {
public:
    // Installs a fresh fake for the life of the returned guard.
    struct Guard {
        Guard() : Fake(std::make_shared<CmdFakeDialogs>()) { fOld = SetVekDialogBackend(Fake); }
        ~Guard() { SetVekDialogBackend(fOld); }
        std::shared_ptr<CmdFakeDialogs> Fake;

    private:
        std::shared_ptr<TVekDialogBackend> fOld;
    };

    // Answers, taken in order; an empty queue answers Cancel.
    QList<int> MessageBoxAnswers;
    QList<TCalendarResult> CalendarAnswers;
    QList<TInputFormResult> InputAnswers;
    QStringList OpenDialogAnswers;
    // What was asked.
    QStringList MessageBoxes; // "caption|text|flags"
    QList<TCalendarRequest> Calendars;
    QList<TInputFormRequest> Inputs;
    QList<TOpenDialogRequest> OpenDialogs;

    int ShowMessageBox(const QString& text, const QString& caption, int flags) override
    {
        MessageBoxes << caption + u'|' + text + u'|' + QString::number(flags);
        return MessageBoxAnswers.isEmpty() ? mrCancel : MessageBoxAnswers.takeFirst();
    }
    TCalendarResult ShowCalendarDialog(const TCalendarRequest& request) override
    {
        Calendars << request;
        if (CalendarAnswers.isEmpty())
            return {mrCancel, request.SelectedDate, false};
        return CalendarAnswers.takeFirst();
    }

    TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg&) override { return {}; }
    int ShowExMsg(const QString&, const QString&, TVekDlgButtons) override { return mrCancel; }
    TPassDlgResult ShowPassDlg(const PassDlg&) override { return {}; }
    int PasswordInputBox(const QString&, const QString&, QString&) override { return mrCancel; }
    int ShowInputExDlg(const QString&, const QString&, QString&) override { return mrCancel; }
    int ShowFailedSaveDlg(const QString&, const QString&) override { return -1; }
    int ShowCharsSelectDlg(const QString&, const QString&, QString&) override { return mrCancel; }
    TMultAppsResult ShowMultAppsEditDlg(bool, bool) override { return {}; }
    TInputFormResult ShowInputForm(const TInputFormRequest& request) override
    {
        Inputs << request;
        return InputAnswers.isEmpty() ? TInputFormResult{mrCancel, QString(), false}
                                      : InputAnswers.takeFirst();
    }
    QString ShowOpenDialog(const TOpenDialogRequest& request) override
    {
        OpenDialogs << request;
        return OpenDialogAnswers.isEmpty() ? QString() : OpenDialogAnswers.takeFirst();
    }
    bool ShowBalloon(const TBalloonRequest&) override { return false; }
    bool CloseBalloon() override { return false; }
};
