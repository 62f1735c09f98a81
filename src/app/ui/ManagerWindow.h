#pragma once
// The phrase manager's window. The phrase tree and the editor frames come in a later
// version; until then the window says so and shows where the phrases are kept.

#include "app/ShellUi.h"

#include <QMainWindow>

class QAction;
class QLabel;

class TManagerWindow : public QMainWindow, public IManagerWindow {
public:
    explicit TManagerWindow(QWidget* Parent = nullptr);

    void OpenMain() override;
    void HideMain() override;
    bool IsShown() const override;
    void BringToFront() override;
    void SetCaption(const QString& Text) override;
    void SetStatusText(const QString& Text) override;
    void SetWindowEnabled(bool Enabled) override;
    void SetPlacement(const QRect& Bounds, bool Maximized, const QSize& MinimumSize) override;
    TWindowBounds NormalBounds() const override;
    bool IsMaximized() const override;
    QString FindControl(const QStringList& Path) const override;
    void OperateControl(const QStringList& Path, bool Value) override;
    QString ComponentName() const override;

    // Translates the window's texts from the language file.
    void TranslateTexts(const QString& DocumentsFolder);

    QAction* HideAct = nullptr;
    QAction* ExitAct = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    QObject* Reach(const QStringList& Path) const;
    void TellShown();

    QLabel* fNote = nullptr;
    QMenu* fFileMenu = nullptr;
    bool fMaximizeOnShow = false;
    bool fPlaced = false;
    bool fLastShown = false;
};
