#include "exchange/ui/ImportReportWindow.h"

#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "exchange/ImportText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ReportText(int N) { return FTLanguage().TranslateStr(N); }

} // namespace

QString TImportReportWindow::SummaryText(const TImportReport& Report)
{
    QStringList lines{SafeFormat(ReportText(4080), {Report.FileName, QString::number(Report.Imported)})};
    if (Report.LeftOutTotal() > 0) {
        lines.append(ReportText(4087));
        for (int r = 0; r < LeftOutReasonCount; ++r)
            if (const int n = Report.Count(TLeftOutReason(r)); n > 0)
                lines.append(QStringLiteral("  ") + SafeFormat(ReportText(LeftOutReasonText(TLeftOutReason(r), true)), {QString::number(n)}));
    }
    return lines.join(u'\n');
}

TImportReportWindow::TImportReportWindow(const TImportReport& Report, QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ImportReport"));
    setWindowTitle(ReportText(4088));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    fSummary = new QLabel(SummaryText(Report), this);
    fSummary->setObjectName(QStringLiteral("ReportSummary"));
    fSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fSummary);
    fLines = new QPlainTextEdit(this);
    fLines->setObjectName(QStringLiteral("ReportLines"));
    fLines->setReadOnly(true);
    fLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const TImportReport::TLeftOut& l : Report.LeftOut) {
        const QString reason = ReportText(LeftOutReasonText(l.Reason, false));
        lines.append(l.Line > 0 ? SafeFormat(ReportText(4089), {QString::number(l.Line), l.Text}) + QStringLiteral("  (") + reason + u')'
                                : l.Text + QStringLiteral("  (") + reason + u')');
    }
    fLines->setPlainText(lines.join(u'\n'));
    fLines->setVisible(!lines.isEmpty());
    layout->addWidget(fLines, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(lines.isEmpty() ? QSize(420, 0) : QSize(560, 360));
}

TImportReportWindow* TImportReportWindow::Show(const TImportReport& Report)
{
    auto* w = new TImportReportWindow(Report);
    w->show();
    w->raise();
    return w;
}
