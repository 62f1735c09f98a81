#include "core/ui/BalloonForms.h"

#include "core/FTLanguage.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <QApplication>

namespace {

// Text N of the language file; the English text before a language is loaded.
QString Caption(int N, const QString& English)
{
    const QString t = FTLanguage().GetCaption(N, English);
    return t.isEmpty() ? English : t;
}

QRegion BodyRegion(const QRect& Body, int Ellips)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(Body), Ellips / 2.0, Ellips / 2.0);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

QPolygon PointerPolygon(const TFormShapeProps& Props, int W, int H)
{
    const std::array<QPoint, 3> p = BalloonPointer(Props, W, H);
    return QPolygon(QList<QPoint>{p[0], p[1], p[2]});
}

} // namespace

// ---- TFormShape ---------------------------------------------------------------------------

TFormShape::TFormShape(QWidget* Owner) : QObject(Owner), fForm(Owner)
{
    if (!Owner || !Owner->isWindow())
        throw EFormShapeError();
    Owner->installEventFilter(this);
}

void TFormShape::Update()
{
    const int w = fForm->width(), h = fForm->height();
    QRegion region = BodyRegion(BalloonBody(Props, w, h), Props.BalloonEllips());
    if (BalloonHasPointer(Props))
        region = region.united(QRegion(PointerPolygon(Props, w, h), Qt::WindingFill));
    fForm->setMask(region);
}

void TFormShape::Paint(QPainter& P) const
{
    const int w = fForm->width(), h = fForm->height();
    const QRect body = BalloonBody(Props, w, h).adjusted(0, 0, -1, -1);
    const int e = Props.BalloonEllips();
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setPen(QPen(BorderColor, Props.BorderWidth()));
    P.setBrush(BalloonColor);
    P.drawRoundedRect(body, e / 2.0, e / 2.0);
    if (!BalloonHasPointer(Props))
        return;
    // The pointer joins the body without a line between them: it is filled, and only
    // its two outer edges are drawn.
    const std::array<QPoint, 3> p = BalloonPointer(Props, w, h);
    P.setPen(Qt::NoPen);
    P.drawPolygon(PointerPolygon(Props, w, h));
    P.setPen(QPen(BorderColor, Props.BorderWidth()));
    P.drawLine(p[0], p[1]);
    P.drawLine(p[0], p[2]);
}

bool TFormShape::eventFilter(QObject* Watched, QEvent* E)
{
    if (Watched == fForm) {
        if (E->type() == QEvent::Resize)
            Update();
        else if (E->type() == QEvent::MouseButtonPress && Props.DragBalloon) {
            if (QWindow* w = fForm->windowHandle())
                w->startSystemMove();
        }
    }
    return QObject::eventFilter(Watched, E);
}

// ---- TBalloonForm ------------------------------------------------------------------------------

TBalloonForm::TBalloonForm(QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    FormShape = new TFormShape(this);
    FormShape->Props.BalloonPosition = bpBottomLeft;
    FormShape->Props.SetBalloonEllips(5);
    FormShape->Props.SetBalloonIndent(15);
    FormShape->BalloonColor = palette().color(QPalette::ToolTipBase);
    FormShape->BorderColor = Qt::black;
    MsgLbl = new QLabel(this);
    MsgLbl->setObjectName(QStringLiteral("MsgLbl"));
    MsgLbl->setTextFormat(Qt::PlainText);
    MsgLbl->setWordWrap(true);
    MsgLbl->setPalette(QPalette(palette().color(QPalette::ToolTipText), FormShape->BalloonColor));
}

void TBalloonForm::SetBalloonPosition(TBalloonPosition Position)
{
    FormShape->Props.BalloonPosition = Position;
    UpdateUI();
}

void TBalloonForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    FormShape->Paint(p);
}

int TBalloonForm::RightRoom() const
{
    const TBalloonPosition p = FormShape->Props.BalloonPosition;
    return p == bpRightTop || p == bpRightBottom ? FormShape->Props.BalloonIndent() : 0;
}

int TBalloonForm::BalloonWidth() const
{
    const TBalloonPosition p = FormShape->Props.BalloonPosition;
    const int left = p == bpLeftTop || p == bpLeftBottom ? FormShape->Props.BalloonIndent() : 0;
    return left + MessageWidth + 24 + RightRoom();
}

double TBalloonForm::Scale() const
{
    return logicalDpiY() / 96.0;
}

void TBalloonForm::PlaceMessage(int Top, int CloseRoom)
{
    const TFormShapeProps& s = FormShape->Props;
    const int left = 12 + (s.BalloonPosition == bpLeftTop || s.BalloonPosition == bpLeftBottom ? s.BalloonIndent() : 0);
    const int width = MessageWidth - CloseRoom;
    MsgLbl->setGeometry(left, Top, width, MsgLbl->heightForWidth(width));
}

// ---- TBubbleHelpDlg ------------------------------------------------------------------------

TBubbleHelpDlg::TBubbleHelpDlg(QWidget* Parent) : TBalloonForm(Parent)
{
    setObjectName(QStringLiteral("TBubbleHelpDlg"));
    CheckBox = new QCheckBox(Caption(830, QStringLiteral("&Do not show this message again")), this);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    MsgLbl->installEventFilter(this);
    UpdateUI();
}

void TBubbleHelpDlg::UpdateUI()
{
    const TBalloonLayout l = BalloonLayoutFor(FormShape->Props.BalloonPosition, FormShape->Props.BalloonIndent());
    PlaceMessage(l.MessageTop, 0);
    int checkBottom = -1;
    if (!CheckBox->isHidden()) {
        const int top = MsgLbl->geometry().bottom() + 1 + int(18 * Scale());
        CheckBox->setGeometry(MsgLbl->x(), top, MessageWidth, CheckBox->sizeHint().height());
        checkBottom = CheckBox->geometry().bottom() + 1;
    }
    resize(BalloonWidth(),
           HelpBalloonHeight(l, MsgLbl->geometry().bottom() + 1, checkBottom, Scale()));
    FormShape->Update();
}

void TBubbleHelpDlg::mousePressEvent(QMouseEvent*)
{
    hide();
}

void TBubbleHelpDlg::keyPressEvent(QKeyEvent* E)
{
    if (E->key() == Qt::Key_Escape)
        hide();
    else
        TBalloonForm::keyPressEvent(E);
}

void TBubbleHelpDlg::changeEvent(QEvent* E)
{
    if (E->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        hide();
    TBalloonForm::changeEvent(E);
}

bool TBubbleHelpDlg::eventFilter(QObject* Watched, QEvent* E)
{
    if (Watched == MsgLbl && E->type() == QEvent::MouseButtonPress)
        hide();
    return TBalloonForm::eventFilter(Watched, E);
}

// ---- TBubbleWizForm ------------------------------------------------------------------------

namespace {

QToolButton* NewCloseButton(QWidget* Parent)
{
    auto* b = new QToolButton(Parent);
    b->setObjectName(QStringLiteral("CloseBtn"));
    b->setText(QStringLiteral("\u00D7"));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->resize(18, 18);
    return b;
}

} // namespace

TBubbleWizForm::TBubbleWizForm(QWidget* Parent) : TBalloonForm(Parent)
{
    setObjectName(QStringLiteral("TBubbleWizForm"));
    CloseBtn = NewCloseButton(this);
    CheckBox = new QCheckBox(Caption(777, QStringLiteral("Do not show this guide again")), this);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    BackBtn = new QPushButton(Caption(2801, QStringLiteral("< &Back")), this);
    BackBtn->setObjectName(QStringLiteral("BackBtn"));
    NextBtn = new QPushButton(Caption(2802, QStringLiteral("&Next >")), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    connect(BackBtn, &QPushButton::clicked, this, [this] { SetStep(Steps.Step() - 1); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { SetStep(Steps.Step() + 1); });
    connect(CloseBtn, &QToolButton::clicked, this, [this] {
        if (OnManualClose)
            OnManualClose(this);
        hide();
    });
    UpdateButtons();
    UpdateUI();
}

void TBubbleWizForm::UpdateButtons()
{
    BackBtn->setVisible(Steps.BackVisible());
    const int n = Steps.NextTextNumber();
    NextBtn->setText(Caption(n, n == 2802 ? QStringLiteral("&Next >") : QStringLiteral("&Finish")));
}

void TBubbleWizForm::SetStep(int Value)
{
    const bool past = Steps.SetStep(Value);
    UpdateButtons();
    if (past)
        hide();
    else if (OnStepChange)
        OnStepChange(this, Steps.Step());
}

void TBubbleWizForm::SetMaxStep(int Value)
{
    Steps.SetMaxStep(Value);
    UpdateButtons();
}

void TBubbleWizForm::UpdateUI()
{
    const TBalloonLayout l = BalloonLayoutFor(FormShape->Props.BalloonPosition, FormShape->Props.BalloonIndent());
    PlaceMessage(l.MessageTop, CloseBtn->width());
    const int right = RightRoom();
    const int width = BalloonWidth();
    CloseBtn->move(width - right - CloseBtn->width() - 4, l.CloseTop);
    const int gap = int(8 * Scale());
    const int checkTop = MsgLbl->geometry().bottom() + 1 + gap;
    CheckBox->setGeometry(MsgLbl->x(), checkTop, MessageWidth, CheckBox->sizeHint().height());
    const int buttonTop = CheckBox->geometry().bottom() + 1 + gap;
    const QSize bs = NextBtn->sizeHint().expandedTo(BackBtn->sizeHint());
    NextBtn->setGeometry(width - right - 12 - bs.width(), buttonTop, bs.width(), bs.height());
    BackBtn->setGeometry(NextBtn->x() - 6 - bs.width(), buttonTop, bs.width(), bs.height());
    resize(width, WizardBalloonHeight(l, BackBtn->geometry().bottom() + 1, Scale()));
    FormShape->Update();
}

void TBubbleWizForm::showEvent(QShowEvent* E)
{
    fFirstActivation = true;
    TBalloonForm::showEvent(E);
}

void TBubbleWizForm::changeEvent(QEvent* E)
{
    if (E->type() == QEvent::ActivationChange) {
        if (isActiveWindow() && fFirstActivation) {
            // The control the guide is about takes the focus; the balloon stays.
            fFirstActivation = false;
            if (WizardCtrl) {
                fIgnoreFocusChange = true;
                WizardCtrl->activateWindow();
                WizardCtrl->setFocus();
            }
        } else if (!isActiveWindow() && isVisible()) {
            if (fIgnoreFocusChange)
                fIgnoreFocusChange = false;
            else
                hide();
        }
    }
    TBalloonForm::changeEvent(E);
}

void TBubbleWizForm::keyPressEvent(QKeyEvent* E)
{
    if (E->key() == Qt::Key_Escape)
        hide();
    else
        TBalloonForm::keyPressEvent(E);
}

void TBubbleWizForm::mousePressEvent(QMouseEvent*)
{
    hide();
}

// ---- TPermanentBubbleDlg -------------------------------------------------------------------

TPermanentBubbleDlg::TPermanentBubbleDlg(QWidget* Parent) : TBalloonForm(Parent)
{
    setObjectName(QStringLiteral("TPermanentBubbleDlg"));
    // It tells, it does not take the keyboard from the window the user types in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    CloseBtn = NewCloseButton(this);
    connect(CloseBtn, &QToolButton::clicked, this, [this] {
        if (OnManualClose)
            OnManualClose(this);
        hide();
    });
    UpdateUI();
}

void TPermanentBubbleDlg::UpdateUI()
{
    const TBalloonLayout l = BalloonLayoutFor(FormShape->Props.BalloonPosition, FormShape->Props.BalloonIndent());
    PlaceMessage(l.MessageTop, CloseBtn->width());
    const int right = RightRoom();
    const int width = BalloonWidth();
    CloseBtn->move(width - right - CloseBtn->width() - 4, l.CloseTop);
    resize(width, PermanentBalloonHeight(l, MsgLbl->geometry().bottom() + 1, Scale()));
    FormShape->Update();
}
