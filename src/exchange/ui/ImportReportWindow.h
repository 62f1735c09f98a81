#pragma once
// The window that tells the user, after an import, how many phrases came in and what
// was left out, by reason, with each line left out. It does not hold the import or the
// program up: it shows, and goes when the user closes it.

#include <QDialog>

struct TImportReport;
class QLabel;
class QPlainTextEdit;

class TImportReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit TImportReportWindow(const TImportReport& Report, QWidget* Parent = nullptr);

    // The sum as the window shows it: what came in, then one line per reason.
    static QString SummaryText(const TImportReport& Report);
    // Shows a new window for Report (a window of an earlier import stays).
    static TImportReportWindow* Show(const TImportReport& Report);

private:
    QLabel* fSummary;
    QPlainTextEdit* fLines;
};
