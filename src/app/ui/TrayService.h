#pragma once
// The icon in the notification area, on QSystemTrayIcon: the hint, balloons, the
// clicks (reported with their modifiers), the double click that opens the manager and
// a small menu (open, expansion on or off, exit). Where the desktop has no notification
// area (or it cannot show messages) a balloon is a balloon window of the program at the
// corner of the work area, so that no balloon is lost.

#include "app/ShellUi.h"

#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TPermanentBubbleDlg;

class TTrayService : public QObject, public ITrayService {
public:
    explicit TTrayService(QObject* Parent = nullptr);
    ~TTrayService() override;

    bool IsSystemTrayAvailable() const override;
    bool Show() override;
    void Hide() override;
    bool IsVisible() const override;
    void SetHint(const QString& Text) override;
    void ShowBalloon(const QString& Title, const QString& Text, int Milliseconds) override;
    void ClearBalloon() override;
    void SetMenuEnabled(bool Enabled) override;
    void SetDisabledChecked(bool Disabled) override;
    QRect IconRect() const override;

    // Translates the menu from the language file.
    void TranslateTexts();

    // The balloon window shown in place of a desktop notification, if any.
    TPermanentBubbleDlg* BalloonForm() const { return fBalloonForm.get(); }
    QSystemTrayIcon* Icon() const { return fIcon; }
    // Desktop notifications are used when the icon shows; tests turn them off.
    bool UseDesktopMessages = true;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override;

private:
    void ShowBalloonForm(const QString& Title, const QString& Text, int Milliseconds);
    std::unique_ptr<QMenu> fMenu;
    std::unique_ptr<TPermanentBubbleDlg> fBalloonForm;
    QTimer* fBalloonTimer = nullptr;
    QSystemTrayIcon* fIcon = nullptr;
    QAction* fOpenAct = nullptr;
    QAction* fDisableAct = nullptr;
    QAction* fExitAct = nullptr;
    bool fBalloonClickPending = false;
};
