#pragma once
// An integer field with up and down arrows. The value lives in the field's text; the
// arrows, the arrow keys, Page Up/Down and the wheel step it (faster with Ctrl, Shift
// or both), and leaving the field puts text that is no number or out of range right.

#include "app/SpinEditRules.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

class TStdSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TStdSpinEdit(QWidget* Parent = nullptr);

    int Position() const;
    void SetPosition(int Value);
    int Min() const { return fMin; }
    void SetMin(int Value);
    int Max() const { return fMax; }
    void SetMax(int Value);
    int DefaultValue() const { return fDef; }
    void SetDefaultValue(int Value);
    TSpinIncrements Increments;

    // One step up (Up) or down with the modifiers given.
    void Step(bool Up, bool Shift, bool Ctrl);

    std::function<void()> OnChange;
    QLineEdit* Edit = nullptr;
    QWidget* UD = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void TextChanged();
    void Changed();

    int fMin = 0;
    int fMax = 2147483647;
    int fDef = 0;
    bool fSetting = false;
};
