#pragma once
// The fill-in form: one dialog for all form elements of a phrase, built at run
// time from a TFormModel (labels, separators, edits, memos, check boxes, radio
// groups, combo boxes). OK writes the answers back into the model.

#include "macros/MacroForm.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class TFillInForm : public QDialog {
    Q_OBJECT
public:
    explicit TFillInForm(TFormModel& model, QWidget* parent = nullptr);

    // Places the form, shows it modally and writes the answers back: 2 when
    // confirmed, 0 otherwise.
    int Execute();

    // Copies the state of the controls into the model's answers.
    void ReadAnswers();
    // Whether OK may be pressed now (every required element satisfied).
    bool OkEnabled() const;
    // The control of a form position (nullptr for a label, a separator or no position).
    QWidget* ControlOfPos(int pos) const;

    QCheckBox* OnTopCheck = nullptr;
    QCheckBox* SavePosCheck = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void updateOk();
    void setStayOnTop(bool value);

    TFormModel& fModel;
    QScrollArea* fScroll = nullptr;
    QWidget* fPanel = nullptr;
    QVBoxLayout* fItems = nullptr;
    std::vector<QWidget*> fControls; // per model control; nullptr for labels and separators
    int fSpacing = 12;
};

// Installs the dialog as the runner of fill-in forms (RunFillInForm).
void InstallFillInForm();
