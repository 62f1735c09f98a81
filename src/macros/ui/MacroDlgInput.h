#pragma once
// The dialogs of the commands that talk to the user at expansion time: the input
// prompt, the message box, the fill-in form and its elements, the balloon.

#include "macros/ui/MacroInsertDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

class TInputMForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TInputMForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* DescEdit;
    QPlainTextEdit* DefEdit;
    QCheckBox* SingleCheck;

private:
    void SingleChanged();
};

class TMsgBoxDlg : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMsgBoxDlg(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* HeadEdit;
    QPlainTextEdit* MsgMemo;
    QComboBox* ModeCombo;
    QRadioButton* BtnRadio[3];
    QLabel* BtnLbl[3];
    QComboBox* BtnCombo[3];

protected:
    void OnShowPrepare() override;

private:
    void ModeChanged();
};

class TMacroDlgForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* TextEdit;
    QSpinBox* WidthEdit;
};

class TMacroDlgLabel : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgLabel(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* TextEdit;
    QLineEdit* LinkEdit;
    QLineEdit* HintEdit;
};

class TMacroDlgEdit : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgEdit(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* TextEdit;
    QPlainTextEdit* DefMemo;
    QLineEdit* HintEdit;
    QCheckBox* SingleCheck;
    QCheckBox* ReqCheck;
};

class TMacroDlgCheckbox : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgCheckbox(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* TextEdit;
    QLineEdit* HintEdit;
    QPlainTextEdit* CheckedMemo;
    QPlainTextEdit* UncheckedMemo;
    QCheckBox* DefCheck;
};

class TMacroDlgCombo : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgCombo(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* TextEdit;
    QPlainTextEdit* ItemsMemo;
    QPlainTextEdit* ValMemo;
    QLineEdit* DefEdit;
    QLineEdit* HintEdit;
    QCheckBox* ReqCheck;
};

class TMacroDlgBubble : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgBubble(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* TitleEdit;
    QPlainTextEdit* TextMemo;
    QPlainTextEdit* OnClickMemo;
};
