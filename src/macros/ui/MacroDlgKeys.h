#pragma once
// The dialogs of simulated keys and mouse buttons, the mouse position, the clipboard
// command, the paste options and the pause.

#include "macros/ui/MacroInsertDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The modifier combinations of the key and mouse dialogs: box caption, the command
// pattern ("%s" the inner part) and the number of its inner closing braces.
struct TMacroModifier {
    const char* Caption;
    const char* Pattern;
    int InnerBraces;
};
constexpr int MacroModifierCount = 13;

class TSimKeyForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TSimKeyForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QComboBox* ModCombo;
    QComboBox* KeysCombo;
    QLineEdit* CharsEdit;
    QSpinBox* CountEdit;

private:
    void UpdateEnabling();
};

class TSimMouseForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TSimMouseForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QComboBox* ModCombo;
    QComboBox* KeysCombo;
    QSpinBox* CountEdit;
};

class TMousePosForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMousePosForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QSpinBox* XEdit;
    QSpinBox* YEdit;
    QCheckBox* RelCheck;
};

class TClipboardForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TClipboardForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QRadioButton* CopyRd;
    QRadioButton* PasteRd;
};

class TPasteOptsForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TPasteOptsForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QRadioButton* AutoRd;
    QRadioButton* KbkRd;
    QRadioButton* ClipboardRd;
    QSpinBox* DelayEdit;
};

class TSleepForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TSleepForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QSpinBox* ValueEdit;
};
