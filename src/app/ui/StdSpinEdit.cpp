#include "app/ui/StdSpinEdit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

TStdSpinEdit::TStdSpinEdit(QWidget* Parent) : QWidget(Parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->installEventFilter(this);
    layout->addWidget(Edit, 1);
    UD = new QWidget(this);
    UD->setObjectName(QStringLiteral("UD"));
    auto* arrows = new QVBoxLayout(UD);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    const std::pair<Qt::ArrowType, bool> kinds[] = {{Qt::UpArrow, true}, {Qt::DownArrow, false}};
    for (const auto& [arrow, up] : kinds) {
        auto* b = new QToolButton(UD);
        b->setArrowType(arrow);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedHeight(11);
        connect(b, &QToolButton::clicked, this, [this, up = up] {
            const Qt::KeyboardModifiers m = QApplication::keyboardModifiers();
            Step(up, m & Qt::ShiftModifier, m & Qt::ControlModifier);
        });
        arrows->addWidget(b);
    }
    layout->addWidget(UD);
    setFocusProxy(Edit);
    connect(Edit, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    Edit->setText(QString::number(fDef));
}

int TStdSpinEdit::Position() const { return SpinTextPosition(Edit->text(), fMin, fMax, fDef); }

void TStdSpinEdit::SetPosition(int Value)
{
    Edit->setText(QString::number(std::clamp(Value, fMin, fMax)));
}

void TStdSpinEdit::SetMin(int Value)
{
    if (Value > fMax)
        return;
    fMin = Value;
    if (Position() < Value)
        SetPosition(Value);
    fDef = std::max(fDef, Value);
}

void TStdSpinEdit::SetMax(int Value)
{
    if (Value < fMin)
        return;
    fMax = Value;
    if (Position() > Value)
        SetPosition(Value);
    fDef = std::min(fDef, Value);
}

void TStdSpinEdit::SetDefaultValue(int Value)
{
    if (Value >= fMin && Value <= fMax)
        fDef = Value;
}

void TStdSpinEdit::Step(bool Up, bool Shift, bool Ctrl)
{
    const long long step = SpinStep(Increments, Shift, Ctrl);
    const long long next = (long long)Position() + (Up ? step : -step);
    SetPosition(int(std::clamp<long long>(next, fMin, fMax)));
    Changed();
}

void TStdSpinEdit::TextChanged()
{
    if (fSetting)
        return;
    if (Edit->text().isEmpty()) {
        // An emptied field shows the default at once.
        fSetting = true;
        Edit->setText(QString::number(fDef));
        Edit->selectAll();
        fSetting = false;
    }
    Changed();
}

void TStdSpinEdit::Changed()
{
    if (OnChange)
        OnChange();
}

bool TStdSpinEdit::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != Edit)
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(Event);
        const bool shift = k->modifiers() & Qt::ShiftModifier, ctrl = k->modifiers() & Qt::ControlModifier;
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            Step(k->key() == Qt::Key_Up, shift, ctrl);
            return true;
        case Qt::Key_PageUp:
            SetPosition(fMax);
            return true;
        case Qt::Key_PageDown:
            SetPosition(fMin);
            return true;
        default:
            break;
        }
        const QString text = k->text();
        // Editing keys (arrows, Backspace, Delete, shortcuts) pass; characters only
        // when the field takes them.
        if (text.size() == 1 && text[0].isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return !SpinAcceptsChar(text[0], Edit->hasSelectedText() ? Edit->selectionStart() : Edit->cursorPosition());
        return false;
    }
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(Event);
        if (w->angleDelta().y() != 0) {
            const Qt::KeyboardModifiers m = w->modifiers();
            Step(w->angleDelta().y() > 0, m & Qt::ShiftModifier, m & Qt::ControlModifier);
        }
        return false;
    }
    case QEvent::FocusOut: {
        const int p = Position();
        if (Edit->text() != QString::number(p))
            SetPosition(p);
        return false;
    }
    default:
        return false;
    }
}
