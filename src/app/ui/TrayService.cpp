#include "app/ui/TrayService.h"

#include "core/FTLanguage.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The program's icon, drawn (a quill-blue square with the letter Q).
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
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(int(size * 0.72));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Q"));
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
        if ((reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) && OnOpenManager)
            OnOpenManager();
    });
    connect(fIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (OnBalloonClick)
            OnBalloonClick();
    });
}

TTrayService::~TTrayService()
{
    fIcon->setContextMenu(nullptr);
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
    fIcon->showMessage(Title.left(63), Text.left(255), fIcon->icon(), Milliseconds);
}

void TTrayService::ClearBalloon()
{
    // A desktop notification closes by itself; the tray icon cannot withdraw one, and
    // an empty one would only show up as a blank notice.
}

void TTrayService::SetMenuEnabled(bool Enabled)
{
    fIcon->setContextMenu(Enabled ? fMenu.get() : nullptr);
}

void TTrayService::SetDisabledChecked(bool Disabled)
{
    fDisableAct->setChecked(Disabled);
}
