#pragma once
// The window shown while LibreOffice Writer does a job for the program (its start
// alone takes seconds): what Writer is doing, a running bar and a Cancel button that
// stops the job. Modal: nothing else is changed while the job works on the library.

#include "exchange/WriterBridge.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TWriterProgressForm : public QDialog, public IWriterProgress {
public:
    // Job: the job's name as the bridge gives it ("convert", "document", ...).
    explicit TWriterProgressForm(const QString& Job, QWidget* Parent = nullptr);

    bool Canceled() const override { return fCanceled; }

    QLabel* WaitLbl = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CancelBtn = nullptr;

    // What the window says for a job.
    static QString JobText(const QString& Job);

protected:
    void reject() override;

private:
    bool fCanceled = false;
};

// Every Writer job of the program shows the window.
void InstallWriterProgress();
