#pragma once
// The wait window of long operations: a text, an optional progress bar and a Cancel
// button that sets the program's cancel flag. Modeless and above other windows.

#include "app/ShellUi.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TWaitForm : public QDialog, public IWaitWindow {
public:
    explicit TWaitForm(QWidget* Parent = nullptr);

    void ShowWait(const QString& Caption, const QString& Text, int Max, const QRect& Over) override;
    void HideWait() override;
    bool IsWaitVisible() const override;
    void SetWaitString(const QString& Text) override;
    void IncProgress() override;
    void HideCancel() override;

    QLabel* WaitLbl = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void Relayout();
};
