#include "app/ui/WaitForm.h"

#include "app/WaitLayout.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TWaitForm::TWaitForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WaitForm"));
    setModal(false);
    WaitLbl = new QLabel(this);
    WaitLbl->setObjectName(QStringLiteral("WaitLbl"));
    WaitLbl->setWordWrap(true);
    WaitLbl->setFixedWidth(300);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->hide();
    connect(CancelBtn, &QPushButton::clicked, this, [] { WaitCancelled = true; });
}

void TWaitForm::ShowWait(const QString& Caption, const QString& Text, int Max, const QRect& Over)
{
    WaitCancelled = false;
    setWindowTitle(Caption);
    CancelBtn->setText(FTLanguage().GetCaption(814, QStringLiteral("&Cancel")));
    CancelBtn->show();
    if (Max < 1) {
        ProgressBar->hide();
    } else {
        ProgressBar->setRange(0, Max);
        ProgressBar->setValue(0);
        ProgressBar->show();
    }
    WaitLbl->setText(Text);
    Relayout();
    if (Over.isValid())
        move(Over.center() - QPoint(width() / 2, height() / 2));
    show();
}

void TWaitForm::HideCancel()
{
    CancelBtn->hide();
    Relayout();
}

void TWaitForm::HideWait()
{
    hide();
    WaitCancelled = false;
}

bool TWaitForm::IsWaitVisible() const
{
    return isVisible();
}

void TWaitForm::SetWaitString(const QString& Text)
{
    WaitLbl->setText(Text);
    Relayout();
}

void TWaitForm::IncProgress()
{
    if (ProgressBar->value() < ProgressBar->maximum())
        ProgressBar->setValue(ProgressBar->value() + 1);
}

void TWaitForm::closeEvent(QCloseEvent* Event)
{
    // No close box: the operation ends the wait, the user cancels it.
    Event->ignore();
}

void TWaitForm::Relayout()
{
    TWaitLayoutInput in;
    in.LabelWidth = WaitLbl->width();
    in.LabelHeight = WaitLbl->heightForWidth(WaitLbl->width());
    if (in.LabelHeight <= 0)
        in.LabelHeight = WaitLbl->sizeHint().height();
    in.LabelVisible = !WaitLbl->isHidden();
    in.BarHeight = ProgressBar->sizeHint().height();
    in.BarVisible = !ProgressBar->isHidden();
    in.ButtonWidth = CancelBtn->sizeHint().width();
    in.ButtonHeight = CancelBtn->sizeHint().height();
    in.ButtonVisible = !CancelBtn->isHidden();
    const TWaitLayout l = LayoutWaitWindow(in);
    WaitLbl->setGeometry(l.Label);
    if (in.BarVisible)
        ProgressBar->setGeometry(l.Bar);
    if (in.ButtonVisible)
        CancelBtn->setGeometry(l.Button);
    setFixedSize(l.ClientWidth, l.ClientHeight);
}
