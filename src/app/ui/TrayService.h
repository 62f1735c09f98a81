#pragma once
// The icon in the notification area, on QSystemTrayIcon: the hint, balloons, the
// double click that opens the manager and a small menu (open, expansion on or off,
// exit).

#include "app/ShellUi.h"

#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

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

    // Translates the menu from the language file.
    void TranslateTexts();

private:
    std::unique_ptr<QMenu> fMenu;
    QSystemTrayIcon* fIcon = nullptr;
    QAction* fOpenAct = nullptr;
    QAction* fDisableAct = nullptr;
    QAction* fExitAct = nullptr;
};
