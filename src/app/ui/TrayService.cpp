#include "app/ui/TrayService.h"

#include "core/FTLanguage.h"
#include "core/BalloonShape.h"
#include "core/ui/BalloonForms.h"
#include "input/ExShortcuts.h"
#include "input/KeyBd.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

// The program's icon, drawn (a quill-blue square with the letter Q). The letter is drawn
// as a ring and its tail, not from a font: the icon is made at start, and the font
// database (fontconfig reading every font the system has) would cost the start more
// than everything else the program does before typing is followed.
QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x2F, 0x6D, 0xB5));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 5.0, size / 5.0);
        const double stroke = std::max(1.5, size * 0.12);
        p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const double radius = size * 0.26;
        const QPointF centre(size * 0.5, size * 0.47);
        p.drawEllipse(centre, radius, radius);
        p.drawLine(centre + QPointF(radius * 0.25, radius * 0.45), centre + QPointF(radius * 1.15, radius * 1.3));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

TTrayService::TTrayService(QObject* Parent) : QObject(Parent), fMenu(std::make_unique<QMenu>())
{
    fIcon = new QSystemTrayIcon(ProgramIcon(), this);
    fOpenAct = fMenu->addAction(QString());
    fDisableAct = fMenu->addAction(QString());
    fDisableAct->setCheckable(true);
    fMenu->addSeparator();
    fExitAct = fMenu->addAction(QString());
    fIcon->setContextMenu(fMenu.get());
    TranslateTexts();
    connect(fOpenAct, &QAction::triggered, this, [this] {
        if (OnOpenManager)
            OnOpenManager();
    });
    connect(fDisableAct, &QAction::triggered, this, [this] {
        if (OnToggleDisabled)
            OnToggleDisabled();
    });
    connect(fExitAct, &QAction::triggered, this, [this] {
        if (OnExit)
            OnExit();
    });
    connect(fIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The press that reports the balloon's click first was on the icon itself.
        fBalloonClickPending = false;
        switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            if (OnOpenManager)
                OnOpenManager();
            break;
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::Context:
        case QSystemTrayIcon::MiddleClick:
            if (OnMouseUp)
                OnMouseUp(reason == QSystemTrayIcon::Trigger ? 0 : reason == QSystemTrayIcon::Context ? 1 : 2,
                          GetModifierState(), QCursor::pos());
            break;
        default:
            break;
        }
    });
    // A press on the icon while its balloon shows reports the balloon's click and then the
    // icon's activation, one right after the other: that press is the icon's click (its
    // menu opens), not the balloon's. The balloon's click is therefore acted on once the
    // press has been delivered whole.
    connect(fIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        fBalloonClickPending = true;
        QTimer::singleShot(0, this, [this] {
            if (!fBalloonClickPending)
                return;
            fBalloonClickPending = false;
            if (OnBalloonClick)
                OnBalloonClick();
        });
    });
}

TTrayService::~TTrayService()
{
    fIcon->setContextMenu(nullptr);
}

QRect TTrayService::IconRect() const
{
    return fIcon->isVisible() ? fIcon->geometry() : QRect();
}

void TTrayService::TranslateTexts()
{
    const TFTLanguage& lang = FTLanguage();
    fOpenAct->setText(lang.GetCaption(3102, QStringLiteral("&Open")));
    fDisableAct->setText(lang.GetCaption(3103, QStringLiteral("&Disable expansion")));
    fExitAct->setText(lang.GetCaption(3104, QStringLiteral("E&xit")));
}

bool TTrayService::IsSystemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TTrayService::Show()
{
    // The icon cannot show where the desktop has no notification area (yet).
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    fIcon->show();
    return fIcon->isVisible();
}

void TTrayService::Hide()
{
    fIcon->hide();
}

bool TTrayService::IsVisible() const
{
    return fIcon->isVisible();
}

void TTrayService::SetHint(const QString& Text)
{
    // The notification area shows at most 127 characters of a tip.
    fIcon->setToolTip(Text.left(127));
}

void TTrayService::ShowBalloon(const QString& Title, const QString& Text, int Milliseconds)
{
    if (UseDesktopMessages && fIcon->isVisible() && QSystemTrayIcon::supportsMessages()) {
        fIcon->showMessage(Title.left(63), Text.left(255), fIcon->icon(), Milliseconds);
        return;
    }
    ShowBalloonForm(Title.left(63), Text.left(255), Milliseconds);
}

void TTrayService::ShowBalloonForm(const QString& Title, const QString& Text, int Milliseconds)
{
    // A second balloon replaces the first.
    ClearBalloon();
    fBalloonForm = std::make_unique<TPermanentBubbleDlg>();
    TPermanentBubbleDlg& f = *fBalloonForm;
    f.setObjectName(QStringLiteral("TrayBalloon"));
    f.MsgLbl->setTextFormat(Qt::RichText);
    f.MsgLbl->setText(QStringLiteral("<b>%1</b><br>%2").arg(Title.toHtmlEscaped(),
                                                             Text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
    // A click on the balloon (not on its close button) is the balloon's click.
    f.MsgLbl->installEventFilter(this);
    f.installEventFilter(this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint anchor = IconRect().isValid() ? IconRect().center() : QPoint();
    f.SetBalloonPosition(CornerBalloonPlacement(area, anchor, f.width(), f.height()).Position);
    const TBalloonPlacement p = CornerBalloonPlacement(area, anchor, f.width(), f.height());
    f.move(p.Left, p.Top);
    f.show();
    if (!fBalloonTimer) {
        fBalloonTimer = new QTimer(this);
        fBalloonTimer->setSingleShot(true);
        connect(fBalloonTimer, &QTimer::timeout, this, [this] { ClearBalloon(); });
    }
    // Read at least for a few seconds, as a desktop notification would be.
    fBalloonTimer->start(std::max(Milliseconds, 4000));
}

bool TTrayService::eventFilter(QObject* Watched, QEvent* E)
{
    if (fBalloonForm && (Watched == fBalloonForm.get() || Watched == fBalloonForm->MsgLbl)
        && E->type() == QEvent::MouseButtonRelease) {
        // The click's handler may show the next balloon: this one goes first, later.
        fBalloonForm->hide();
        fBalloonForm.release()->deleteLater();
        if (OnBalloonClick)
            OnBalloonClick();
        return true;
    }
    return QObject::eventFilter(Watched, E);
}

void TTrayService::ClearBalloon()
{
    // A desktop notification closes by itself; the tray icon cannot withdraw one, and
    // an empty one would only show up as a blank notice. The balloon window goes.
    if (fBalloonForm) {
        fBalloonForm->hide();
        fBalloonForm.release()->deleteLater();
    }
}

void TTrayService::SetMenuEnabled(bool Enabled)
{
    fIcon->setContextMenu(Enabled ? fMenu.get() : nullptr);
}

void TTrayService::SetDisabledChecked(bool Disabled)
{
    fDisableAct->setChecked(Disabled);
}
