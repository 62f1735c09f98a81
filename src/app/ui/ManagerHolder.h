#pragma once
// The manager window as the shell sees it, made when it is first needed. The program
// mostly lives in the notification area with the manager closed: building its tree,
// frames and actions at start would only delay the hook. Until the window exists, what
// the shell tells it (caption, status, placement, the phrase data) is kept here and
// handed over when it is made; the calls that show or operate it make it.

#include "app/ShellUi.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class TManagerWindow;
class TvekMWnd4;

class TManagerHolder : public IManagerWindow {
public:
    explicit TManagerHolder(QString DocumentsFolder);
    ~TManagerHolder() override;
    TManagerHolder(const TManagerHolder&) = delete;
    TManagerHolder& operator=(const TManagerHolder&) = delete;

    // The window, made now when it does not exist yet.
    TManagerWindow& Window() const;
    // The window when it was made, else nullptr.
    TManagerWindow* Made() const { return fWindow.get(); }

    // IManagerWindow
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
    void AttachPhraseData(TvekMWnd4* Window) override;
    void SetSplitterPercent(double Percent) override;
    double SplitterPercent() const override;
    void RefreshControls() override;
    void ShowItem(TCustomVekData* Item) override;
    TCustomVekData* SelectedItem() const override;
    QRect ItemScreenRect(TCustomVekData* Item) const override;
    bool NewPhraseWizard(TCustomVekData* Data, const QString& RichText) override;
    bool ShowPhraseGuideBubble(const QRect& Rect, const QString& Text) override;
    bool FrameDoHotkey(std::uint16_t Hotkey) override;

private:
    QString fDocumentsFolder;
    mutable std::unique_ptr<TManagerWindow> fWindow;
    // What the window is given when it is made.
    QString fCaption;
    QString fStatus;
    bool fStatusSet = false;
    bool fEnabled = true;
    bool fPlacementSet = false;
    QRect fBounds;
    bool fMaximized = false;
    QSize fMinimumSize;
    double fSplitPercent = 30;
    TvekMWnd4* fAttached = nullptr;
};
