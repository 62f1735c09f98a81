#include "core/ui/QtDialogBackend.h"

#include "core/FTLanguage.h"
#include "core/ui/UnaskedWindow.h"
#include "core/ui/VekDialogForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <memory>
#include <QEvent>
#include <QWindow>

namespace {

// Shows a modal dialog in front of everything.
int Exec(QDialog& dlg)
{
    dlg.raise();
    if (!dlg.testAttribute(Qt::WA_ShowWithoutActivating))
        dlg.activateWindow();
    return dlg.exec();
}

QRect WorkAreaNear(QPoint p)
{
    const QScreen* s = QGuiApplication::screenAt(p);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

bool PlaceMacroDialog(QWidget& dialog, QPoint saved, QRect caret)
{
    QList<QRect> screens;
    QList<QRect> work;
    for (const QScreen* s : QGuiApplication::screens()) {
        screens << s->geometry();
        work << s->availableGeometry();
    }
    const int captionHeight = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int frame = dialog.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const TMacroDialogPos p = GetMacroDialogPos(dialog.width(), dialog.height(), saved, caret,
                                                screens, work, captionHeight, frame);
    dialog.move(p.TopLeft);
    return p.SavedUsed;
}

TQtDialogBackend::~TQtDialogBackend()
{
    // A widget can only go while the application lives; after it, the process ends.
    if (QCoreApplication::instance())
        delete fBalloon.data();
}

TCheckBoxDlgResult TQtDialogBackend::ShowCheckBoxDlg(const CheckBoxDlg& r)
{
    TCheckBoxDlg dlg;
    FTLanguage().Translate(&dlg);
    dlg.setWindowTitle(r.Caption);
    dlg.SetLabel(r.Message);
    dlg.CheckBox->setText(r.CheckCaption);
    dlg.CheckBox->setChecked(r.Checked);
    dlg.SetButtons(r.Buttons);
    if (r.DefButton != 0)
        dlg.SetDefBtn(r.DefButton);
    const int result = Exec(dlg);
    return {result, dlg.CheckBox->isChecked()};
}

int TQtDialogBackend::ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons buttons)
{
    TExMsgForm dlg;
    FTLanguage().Translate(&dlg);
    dlg.setWindowTitle(caption);
    dlg.SetLabel(message);
    dlg.SetButtons(buttons);
    return Exec(dlg);
}

int TQtDialogBackend::ShowMessageBox(const QString& text, const QString& caption, int flags)
{
    QMessageBox box;
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    QList<QPair<QMessageBox::StandardButton, int>> buttons;
    switch (flags & 0xF) {
    case mbOKCancel:
        buttons = {{QMessageBox::Ok, mrOk}, {QMessageBox::Cancel, mrCancel}};
        break;
    case mbYesNoCancel:
        buttons = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}, {QMessageBox::Cancel, mrCancel}};
        break;
    case mbYesNo:
        buttons = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}};
        break;
    default:
        buttons = {{QMessageBox::Ok, mrOk}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons)
        set |= b.first;
    box.setStandardButtons(set);
    int def = 0;
    if (flags & mbDefButton2)
        def = 1;
    else if (flags & mbDefButton3)
        def = 2;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].first);
    const std::unique_ptr<QObject> focusOnClick = (flags & mbUnasked) ? LeaveKeyboardToUser(box) : nullptr;
    const int clicked = Exec(box);
    for (const auto& b : buttons)
        if (clicked == b.first)
            return b.second;
    // Closed without a button: Cancel when there is one, else the only answer left.
    return buttons.size() == 2 && (flags & 0xF) == mbYesNo ? mrNo : (buttons.size() == 1 ? mrOk : mrCancel);
}

TPassDlgResult TQtDialogBackend::ShowPassDlg(const PassDlg& r)
{
    TPassDlg dlg;
    dlg.Setup(r.Label, r.Warn, r.Offer);
    TPassDlgResult res;
    res.ModalResult = Exec(dlg) == QDialog::Accepted ? mrOk : mrCancel;
    if (res.ModalResult == mrOk) {
        res.Password = dlg.PassEdit->text();
        res.Disable = r.Offer && dlg.ResetPwdCheck->isChecked();
    }
    return res;
}

int TQtDialogBackend::PasswordInputBox(const QString& caption, const QString& prompt, QString& password)
{
    TPasswordBox dlg(caption, prompt);
    if (Exec(dlg) != QDialog::Accepted)
        return mrCancel;
    password = dlg.PassEdit->text();
    return mrOk;
}

int TQtDialogBackend::ShowInputExDlg(const QString& caption, const QString& prompt, QString& text)
{
    TInputExDlg dlg;
    dlg.setWindowTitle(caption);
    dlg.PromtLbl->setText(prompt);
    dlg.Edit->setText(text);
    if (Exec(dlg) != QDialog::Accepted)
        return mrCancel;
    text = dlg.Edit->text();
    return mrOk;
}

int TQtDialogBackend::ShowFailedSaveDlg(const QString& message, const QString& fileName)
{
    TFailedSaveDlg dlg;
    dlg.MsgLbl->setText(LabelParagraphs(message));
    dlg.FileName = fileName;
    // A save fails while the user types in another program (a change a phrase made, the
    // save at a timer): the dialog leaves that program the keyboard.
    const std::unique_ptr<QObject> focusOnClick = LeaveKeyboardToUser(dlg);
    if (Exec(dlg) != QDialog::Accepted)
        return -1;
    return dlg.Choice();
}

int TQtDialogBackend::ShowCharsSelectDlg(const QString& caption, const QString& prompt, QString& chars)
{
    TCharsSelectDlg dlg;
    dlg.setWindowTitle(caption);
    dlg.PromtLbl->setText(prompt);
    dlg.SetChars(chars);
    if (Exec(dlg) != QDialog::Accepted)
        return mrCancel;
    chars = dlg.Chars();
    return mrOk;
}

TMultAppsResult TQtDialogBackend::ShowMultAppsEditDlg(bool offerSubItems, bool offerSubFolders)
{
    TMultAppsEditDlg dlg;
    dlg.MergeRadio->setChecked(true);
    dlg.SubItemsCheck->setChecked(true);
    dlg.SubFoldersCheck->setChecked(false);
    dlg.SubItemsCheck->setVisible(offerSubItems);
    dlg.SubFoldersCheck->setVisible(offerSubFolders);
    TMultAppsResult res;
    if (Exec(dlg) != QDialog::Accepted)
        return res;
    res.SubItems = dlg.SubItemsCheck->isChecked();
    res.SubFolders = dlg.SubFoldersCheck->isChecked();
    res.Action = dlg.CloneRadio->isChecked() ? 0 : dlg.MergeRadio->isChecked() ? 1 : dlg.ChangesRadio->isChecked() ? 2 : -1;
    return res;
}

TInputFormResult TQtDialogBackend::ShowInputForm(const TInputFormRequest& r)
{
    TInputForm dlg;
    dlg.setWindowTitle(r.Caption);
    dlg.SetIsMacroWindow(r.IsMacroWindow);
    dlg.SetMode(r.Single);
    ShowDialogOrigin(dlg, r.Origin);
    dlg.InputMemo->setPlainText(r.Text);
    dlg.SavePosCheck->setChecked(r.SavePosChecked);
    if (r.SavedPos != QPoint(DialogUnsetPos, DialogUnsetPos) || !r.Caret.isEmpty())
        dlg.SavePosCheck->setChecked(PlaceMacroDialog(dlg, r.SavedPos, r.Caret));
    TInputFormResult res;
    res.ModalResult = Exec(dlg) == QDialog::Accepted ? mrOk : mrCancel;
    res.Text = dlg.InputMemo->toPlainText();
    res.SavePosChecked = dlg.SavePosCheck->isChecked();
    res.Position = dlg.pos();
    return res;
}

QString TQtDialogBackend::ShowOpenDialog(const TOpenDialogRequest& r)
{
    QFileDialog dlg(nullptr, r.Title);
    dlg.setObjectName(QStringLiteral("OpenDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!r.DefaultExt.isEmpty())
        dlg.setDefaultSuffix(r.DefaultExt.startsWith(u'.') ? r.DefaultExt.mid(1) : r.DefaultExt);
    if (const QString filter = OpenDialogFilter(r.Filter); !filter.isEmpty())
        dlg.setNameFilter(filter);
    if (Exec(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return QFileInfo(dlg.selectedFiles().first()).absoluteFilePath();
}

TCalendarResult TQtDialogBackend::ShowCalendarDialog(const TCalendarRequest& r)
{
    TCalendarDialog dlg;
    if (!r.Caption.isEmpty())
        dlg.setWindowTitle(r.Caption);
    dlg.SetShowManual(r.ShowManual);
    ShowDialogOrigin(dlg, r.Origin);
    dlg.SetSelectedDate(r.SelectedDate.isValid() ? r.SelectedDate : QDate::currentDate());
    dlg.SavePosCheck->setChecked(PlaceMacroDialog(dlg, r.SavedPos, r.Caret));
    TCalendarResult res;
    res.ModalResult = Exec(dlg) == QDialog::Accepted ? mrOk : mrCancel;
    res.SelectedDate = dlg.SelectedDate();
    res.SavePosChecked = dlg.SavePosCheck->isChecked();
    res.Position = dlg.pos();
    return res;
}

bool TQtDialogBackend::ShowBalloon(const TBalloonRequest& r)
{
    CloseBalloon();
    if (r.Kind == bkHelp) {
        auto* help = new TBubbleHelpDlg;
        help->CheckBox->setVisible(r.WithCheckBox);
        fBalloon = help;
    } else {
        auto* wiz = new TBubbleWizForm;
        wiz->SetMaxStep(r.StepCount);
        wiz->Steps.SetStep(r.Step);
        wiz->SetMaxStep(r.StepCount);
        wiz->OnStepChange = [next = r.OnStepChange](TBubbleWizForm*, int Step) {
            if (next)
                next(Step);
        };
        fBalloon = wiz;
    }
    fBalloon->MsgLbl->setText(r.Text);
    fBalloon->UpdateUI();
    const QRect area = WorkAreaNear(r.Target.topLeft());
    const TBalloonPlacement p = PlaceBalloon(r.Kind, r.Target, area, fBalloon->width(), fBalloon->height(), 15,
                                             r.ForcedPosition, r.TargetIsCheckBox);
    fBalloon->SetBalloonPosition(p.Position);
    fBalloon->move(p.Left, p.Top);
    fBalloon->show();
    return true;
}

bool TQtDialogBackend::CloseBalloon()
{
    if (!fBalloon)
        return false;
    const bool checked = fBalloon->CheckBox && fBalloon->CheckBox->isChecked();
    fBalloon->hide();
    fBalloon->deleteLater();
    fBalloon = nullptr;
    return checked;
}

std::shared_ptr<TQtDialogBackend> InstallQtDialogBackend()
{
    auto backend = std::make_shared<TQtDialogBackend>();
    SetVekDialogBackend(backend);
    return backend;
}
