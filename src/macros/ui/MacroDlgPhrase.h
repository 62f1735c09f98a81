#pragma once
// The dialogs of the commands that name other items of the library by autotext:
// inserting a phrase, creating or changing a phrase, changing a variable.

#include "macros/ui/MacroInsertDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

class TInsertForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TInsertForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QComboBox* AbbrevCombo;
    QCheckBox* HTMLCheck;
    QLabel* MultLbl;
    QWidget* MultiPanel;
    QRadioButton* ManualRd;
    QRadioButton* ItemRd;
    QLabel* ItemLbl;
    QSpinBox* ItemEdit;
    QRadioButton* RandomRd;
    QCheckBox* InheritCheck;
    QLabel* InheritLbl;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Enables the multiple-item controls for the autotext in the field.
    void UpdateEnabling();
    void SetMultiEnabled(bool Enabled);
};

class TSetPhForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TSetPhForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QComboBox* ParentCombo;
    QComboBox* ATextCombo;
    QLineEdit* DescEdit;
    QPlainTextEdit* ContentMemo;

protected:
    void OnShowPrepare() override;
};

class TSetVarForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TSetVarForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QComboBox* ATextCombo;
    QSpinBox* ValueEdit;
    QSpinBox* IncEdit;

protected:
    void OnShowPrepare() override;
};
