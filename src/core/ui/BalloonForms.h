#pragma once
// The balloon windows: frameless top-level windows in the outline of a speech balloon
// (a window mask, so no compositor is needed), pointing at what they explain.
//   TBubbleHelpDlg       a help text with an optional "do not show again" box
//   TBubbleWizForm       one step of a guide: Back, Next (Finish), close button
//   TPermanentBubbleDlg  a message with a close button
// The outline and the layout rules are the pure functions of core/BalloonShape.h.

#include "core/BalloonShape.h"

#include <QColor>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPainter;
class QToolButton;
class QPushButton;

// Gives its window the balloon's outline and paints it; the window must be a top-level
// widget (EFormShapeError otherwise).
class TFormShape : public QObject {
public:
    explicit TFormShape(QWidget* Owner);
    TFormShapeProps Props;
    QColor BalloonColor = Qt::white;
    QColor BorderColor = Qt::black;
    // Rebuilds the window's outline after its size or the pointer's position changed.
    void Update();
    void Paint(QPainter& P) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override;

private:
    QWidget* fForm;
};

// What the three balloons share: the shape, the message and the pointer position.
class TBalloonForm : public QWidget {
    Q_OBJECT
public:
    explicit TBalloonForm(QWidget* Parent = nullptr);
    TFormShape* FormShape;
    QLabel* MsgLbl;
    // The "do not show again" box (nullptr in the permanent balloon).
    QCheckBox* CheckBox = nullptr;
    // Lays the controls out for the pointer's position and reshapes.
    virtual void UpdateUI() = 0;
    void SetBalloonPosition(TBalloonPosition Position);

protected:
    void paintEvent(QPaintEvent* E) override;
    double Scale() const;
    // Room of a pointer at the right edge, and the window's width around the message.
    int RightRoom() const;
    int BalloonWidth() const;
    // The message label's width.
    static constexpr int MessageWidth = 260;
    void PlaceMessage(int Top, int CloseRoom);
};

class TBubbleHelpDlg : public TBalloonForm {
    Q_OBJECT
public:
    explicit TBubbleHelpDlg(QWidget* Parent = nullptr);
    void UpdateUI() override;

protected:
    void mousePressEvent(QMouseEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void changeEvent(QEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* E) override;
};

class TBubbleWizForm : public TBalloonForm {
    Q_OBJECT
public:
    explicit TBubbleWizForm(QWidget* Parent = nullptr);
    QToolButton* CloseBtn;
    QPushButton* BackBtn;
    QPushButton* NextBtn;
    TWizardSteps Steps;
    QWidget* WizardCtrl = nullptr; // takes the focus at the first activation
    std::function<void(TBubbleWizForm*, int Step)> OnStepChange;
    std::function<void(TBubbleWizForm*)> OnManualClose;

    void SetStep(int Value);
    void SetMaxStep(int Value);
    void UpdateUI() override;

protected:
    void showEvent(QShowEvent* E) override;
    void changeEvent(QEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;

private:
    void UpdateButtons();
    bool fFirstActivation = true;
    bool fIgnoreFocusChange = false;
};

class TPermanentBubbleDlg : public TBalloonForm {
    Q_OBJECT
public:
    explicit TPermanentBubbleDlg(QWidget* Parent = nullptr);
    QToolButton* CloseBtn;
    std::function<void(TPermanentBubbleDlg*)> OnManualClose;
    void UpdateUI() override;
};
