#pragma once
// The dialogs of the text functions, the condition, the splitting of a text into
// phrases, a character by its code and a random number.

#include "macros/ui/MacroInsertDialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// One text: "setclipboard", "loop", "length", the trims and case changes, "parse".
class TMacroDlgText : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgText(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QPlainTextEdit* StrEdit;
};

class TMacroDlgTextCopy : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgTextCopy(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QPlainTextEdit* StrEdit;
    QSpinBox* FromEdit;
    QSpinBox* CountEdit;
};

class TMacroDlgTextPos : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgTextPos(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QPlainTextEdit* StrEdit;
    QPlainTextEdit* SubStrEdit;
};

class TMacroDlgTextReplace : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgTextReplace(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QPlainTextEdit* StrEdit;
    QLineEdit* OldEdit;
    QLineEdit* NewEdit;
};

class TCondDlg : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TCondDlg(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QPlainTextEdit* IfEdit;
    QComboBox* SignCombo;
    QPlainTextEdit* ValEdit;
    QPlainTextEdit* ThenEdit;
    QPlainTextEdit* ElseEdit;
};

class TExplodeForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TExplodeForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QPlainTextEdit* TextMemo;
    QLineEdit* DelimEdit;
    QComboBox* ParentCombo;

protected:
    void OnShowPrepare() override;
};

class TAscForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TAscForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QComboBox* CharCombo;
};

class TRndForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TRndForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QSpinBox* ValueEdit;
};
