#pragma once
// The dialogs of the date and time, calendar and calculator commands. Each shows a
// live preview computed by the command's own routine.

#include "macros/ui/MacroInsertDialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

// The 20 presets of the date and time dialog ("-f dd.mm.yyyy", ..., "-d", "-w").
QStringList DateTimePresets();

class TDateTimeForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TDateTimeForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QListWidget* FormatList;
    QLineEdit* FormatEdit;
    QSpinBox* DtShEdit;
    QComboBox* DtShCombo;
    QSpinBox* TimeShEdit;
    QComboBox* TimeShCombo;
    QCheckBox* RoundCheck;
    QComboBox* RoundCombo;
    QCheckBox* PosRoundCheck;
    QLabel* PreviewLbl;

protected:
    void OnShowPrepare() override;

private:
    void Rebuild(bool FromList);
    void ReadControls(const QString& Text);
    void Preview();

    QString lastFormat;
    bool SkipParse = false;
    bool fReading = false;
};

class TCalendarForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TCalendarForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    // The nine formats of the list.
    static QStringList Formats();

    QListWidget* FormatList;
    QLineEdit* HeadEdit;
    QRadioButton* CurRadio;
    QRadioButton* ShiftRadio;
    QRadioButton* FixedRadio;
    QSpinBox* ShEdit;
    QComboBox* ShCombo;
    QDateEdit* DefEdit;
    QCheckBox* ManCheck;

private:
    void UnitChanged();
};

class TCalcDlg : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TCalcDlg(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    QPlainTextEdit* ve;
    QSpinBox* DigEdit;
    QComboBox* RoundCombo;
    QComboBox* DSCombo;
    QComboBox* TSCombo;
    QLabel* PreviewLbl;

protected:
    void OnShowPrepare() override;

private:
    void BoxChanged(QComboBox* Box);
    void RefreshCaptions();
    void Preview();
    // The option value a box stands for ("" for System and the bare Custom item).
    QString BoxValue(QComboBox* Box, const QStringList& Values) const;
    void SetBox(QComboBox* Box, const QString& Value, const QStringList& Values);
    QChar DecimalOfChoice() const;

    bool fAdjusting = false;
};
