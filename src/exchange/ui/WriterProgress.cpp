#include "exchange/ui/WriterProgress.h"

#include "core/FTLanguage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString ProgressText(int N) { return FTLanguage().TranslateStr(N); }
} // namespace

QString TWriterProgressForm::JobText(const QString& Job)
{
    int what = 3751; // a document written
    if (Job == u"document")
        what = 3752;
    else if (Job == u"autotext")
        what = 3753;
    else if (Job.startsWith(u"autocorrect"))
        what = 3754;
    return ProgressText(3749).replace(QLatin1String("%s"), ProgressText(what));
}

TWriterProgressForm::TWriterProgressForm(const QString& Job, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WriterProgressForm"));
    setWindowTitle(ProgressText(3748));
    setWindowModality(Qt::ApplicationModal);
    WaitLbl = new QLabel(JobText(Job), this);
    WaitLbl->setObjectName(QStringLiteral("WaitLbl"));
    WaitLbl->setWordWrap(true);
    WaitLbl->setFixedWidth(320);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 0); // Writer tells nothing of its progress
    ProgressBar->setTextVisible(false);
    CancelBtn = new QPushButton(FTLanguage().GetCaption(814, QStringLiteral("&Cancel")), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(CancelBtn, &QPushButton::clicked, this, &TWriterProgressForm::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WaitLbl);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    CancelBtn->setFocus();
}

void TWriterProgressForm::reject()
{
    // The window stays until the job has ended: Cancel (or Esc, or the close box)
    // asks the job to stop.
    fCanceled = true;
    CancelBtn->setEnabled(false);
    WaitLbl->setText(ProgressText(3750));
}

void InstallWriterProgress()
{
    WriterProgressFactory() = [](const QString& Job) -> std::unique_ptr<IWriterProgress> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        auto form = std::make_unique<TWriterProgressForm>(Job, QApplication::activeWindow());
        form->show();
        return form;
    };
}
