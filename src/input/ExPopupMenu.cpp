// TExPopupMenu: settings, showing and hiding the whole tree, the modal run, the
// static hotkeys and the current level and selection.
#include "input/ExPopupMenu.h"

#include "core/VekDialogs.h"
#include "input/CaretPos.h"
#include "platform/VirtualKeys.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace {
int gOpenPopupCount = 0;
const IExMenuMetrics* gDefaultMetrics = nullptr;

class TFixedMetrics : public IExMenuMetrics {
public:
    int TextWidth(const TExFont&, const QString& text) const override { return 7 * int(text.size()); }
    int TextHeight(const TExFont&) const override { return 13; }
};
} // namespace

const IExMenuMetrics& FixedMenuMetrics()
{
    static TFixedMetrics m;
    return m;
}

void SetDefaultMenuMetrics(const IExMenuMetrics* Metrics)
{
    gDefaultMetrics = Metrics;
}

int TExPopupMenu::OpenPopupCount()
{
    return gOpenPopupCount;
}

bool TExPopupMenu::ContainsPoint(QPoint ScreenPos) const
{
    if (!fPopupVisible || !fItems)
        return false;
    for (const TExMenuItem* m = fItems.get(); m; m = m->ChildVisible())
        if (const TExLevelWindow* w = m->Window();
            w && QRect(w->Left, w->Top, w->ClientWidth, w->ClientHeight).contains(ScreenPos))
            return true;
    return false;
}

void TExPopupMenu::OpenPopupCountAdjust(int Delta)
{
    gOpenPopupCount += Delta;
}

TExPopupMenu::TExPopupMenu(QObject* Owner) : QObject(Owner), fItems(std::make_unique<TExMenuItem>())
{
    Metrics = gDefaultMetrics;
    fItems->fParentPopup = this;
}

TExPopupMenu::~TExPopupMenu()
{
    if (fPopupVisible && !fToolbarMode)
        --gOpenPopupCount;
    fPopupVisible = false;
    std::unique_ptr<TExMenuItem> items = std::move(fItems);
    items.reset();
}

const IExMenuMetrics& TExPopupMenu::TextMetrics() const
{
    return Metrics ? *Metrics : FixedMenuMetrics();
}

void TExPopupMenu::ItemFreed(TExMenuItem* Item)
{
    if (fCurrentMenu == Item)
        fCurrentMenu = nullptr;
    if (fSelectedItem == Item)
        fSelectedItem = nullptr;
    if (fClickedItem == Item)
        fClickedItem = nullptr;
    if (fCopies == 0 || !fItems)
        return;
    // Search copies that stand for the freed entry stand for nothing now.
    std::vector<TExMenuItem*> stack{fItems.get()};
    while (!stack.empty()) {
        TExMenuItem* m = stack.back();
        stack.pop_back();
        for (TExMenuItem* c = m->FirstChild(); c; c = c->NextMenu()) {
            if (c->fRealMenu == Item) {
                c->fRealMenu = nullptr;
                c->fMEnabled = false;
                c->OnClick = nullptr;
            }
            stack.push_back(c);
        }
    }
}

// ---- Settings ------------------------------------------------------------------------------------

void TExPopupMenu::SetNoOverlapRect(const QRect& R)
{
    QRect r = R;
    if (HasDesktop()) {
        // The band reaches across the whole desktop.
        const QRect d = Desktop().Screens().DesktopRect();
        if (d.isValid())
            r.setWidth(d.width());
    }
    fNoOverlapRect = r;
}

void TExPopupMenu::SetCapIndex(int Value)
{
    if (Value >= 0 && Value <= 3)
        fCapIndex = Value;
}

TColor TExPopupMenu::BackgroundColor(int Index) const { return ValidExMenuColumn(Index) ? fBackground[Index] : clMenu; }
TColor TExPopupMenu::HighlightColor(int Index) const { return ValidExMenuColumn(Index) ? fHighlight[Index] : clMenuHighlight; }
TColor TExPopupMenu::TextColor(int Index) const { return ValidExMenuColumn(Index) ? fText[Index] : clBtnText; }
TColor TExPopupMenu::HighlightTextColor(int Index) const
{
    return ValidExMenuColumn(Index) ? fHighlightText[Index] : clHighlightText;
}

namespace {
void SetColumnColor(std::array<TColor, 5>& a, int Index, TColor Value, int CapIndex)
{
    if (!ValidExMenuColumn(Index))
        return;
    a[Index] = Value;
    if (Index == CapIndex)
        a[4] = Value;
}
} // namespace

void TExPopupMenu::SetBackgroundColor(int Index, TColor Value) { SetColumnColor(fBackground, Index, Value, fCapIndex); }
void TExPopupMenu::SetHighlightColor(int Index, TColor Value) { SetColumnColor(fHighlight, Index, Value, fCapIndex); }
void TExPopupMenu::SetTextColor(int Index, TColor Value) { SetColumnColor(fText, Index, Value, fCapIndex); }
void TExPopupMenu::SetHighlightTextColor(int Index, TColor Value)
{
    SetColumnColor(fHighlightText, Index, Value, fCapIndex);
}

void TExPopupMenu::SetTextFont(const TExFont& Font)
{
    fTextFont = Font;
    if (fPopupVisible && fItems->UpdateCount == 0)
        fItems->FillForward();
}

void TExPopupMenu::SetQuickSearchCount(int Value)
{
    if (fQuickSearchCount == Value)
        return;
    fQuickSearchCount = Value;
    std::vector<TExMenuItem*> stack{fItems.get()};
    while (!stack.empty()) {
        TExMenuItem* m = stack.back();
        stack.pop_back();
        m->UpdateQuickSearchEnabled();
        for (TExMenuItem* c = m->FirstChild(); c; c = c->NextMenu())
            stack.push_back(c);
    }
}

bool TExPopupMenu::QuickSearchActive() const
{
    return fItems && fItems->QuickSearchActive();
}

QString TExPopupMenu::ExecuteKeyName() const
{
    const std::uint16_t key = fShowMode == psmAutotext && ExecuteKey ? ExecuteKey : vk::Return;
    return HotkeyToText(TExShortcut(key));
}

QString TExPopupMenu::InfoText() const
{
    return SafeFormat(InfoMessage, {ExecuteKeyName()});
}

QString TExPopupMenu::ExecuteKeySuffix() const
{
    if (fShowMode != psmAutotext || ExecuteKey == 0 || ExecuteKey == vk::Return || ShowInfo || !ShowAddStr)
        return {};
    return QStringLiteral(" (%1 %2)").arg(HotkeyToText(TExShortcut(ExecuteKey)), ExecuteKeyText);
}

QRect TExPopupMenu::PopupMonitor() const
{
    if (!HasDesktop())
        return QRect(0, 0, 1920, 1080);
    const QList<TMonitorInfo> mons = Desktop().Screens().Monitors();
    if (mons.isEmpty()) {
        const QRect d = Desktop().Screens().DesktopRect();
        return d.isValid() ? d : QRect(0, 0, 1920, 1080);
    }
    QRect at(PopupPosition, QSize(1, 1));
    QRect wr;
    if (fPopupWnd && Desktop().Windows().WindowRect(fPopupWnd, wr) && wr.isValid())
        at = wr;
    const int i = NearestMonitor(mons, at);
    return mons.value(i < 0 ? 0 : i).Bounds;
}

// ---- Current level and selection -------------------------------------------------------------------

void TExPopupMenu::SetCurrentMenu(TExMenuItem* Item)
{
    if (fCurrentMenu == Item)
        return;
    fCurrentMenu = Item;
    if (OnMenuChange)
        OnMenuChange(this, Item);
}

void TExPopupMenu::SetSelectedItem(TExMenuItem* Item)
{
    fSelectedItem = Item;
    if (OnSelectionChange)
        OnSelectionChange(this, Item);
}

// ---- Showing and hiding --------------------------------------------------------------------------------

Qt::DropAction TExPopupMenu::DropData(const QMimeData* Data, TExShiftState Shift, QPoint At)
{
    Qt::DropAction effect = Qt::IgnoreAction;
    if (!AcceptsDrops() || !Data)
        return effect;
    if (OnDrop)
        OnDrop(this, fSelectedItem, Data, Shift, At, effect);
    return effect;
}

void TExPopupMenu::ShowRoot(int X, int Y, HWND Handle, TPopupShowMode Mode)
{
    if (fPopupVisible)
        Hide(hrReshow);
    if (!fToolbarMode)
        ++gOpenPopupCount;
    if (fToolbarMode && HasDesktop()) {
        // A toolbar stands exactly where it was put, but never off the desktop.
        const QRect d = Desktop().Screens().DesktopRect();
        if (d.isValid() && !d.contains(X, Y)) {
            const QRect wa = WorkArea();
            X = wa.x();
            Y = wa.y();
        }
    } else if (PopupPositionMode == 4) {
        X = PopupFixedX;
        Y = PopupFixedY;
        if (HasDesktop()) {
            const QRect d = Desktop().Screens().DesktopRect();
            if (!d.contains(X, Y)) {
                const QRect wa = WorkArea();
                X = wa.x();
                Y = wa.y();
            }
            Handle = Desktop().Windows().WindowFromPoint(QPoint(X, Y));
        }
    } else if (Handle == 0 && HasDesktop() && !fToolbarMode) {
        Handle = Desktop().Windows().WindowFromPoint(Desktop().Windows().CursorPos());
    }
    fPopupWnd = Handle;
    PopupPosition = QPoint(X, Y);
    fShowMode = Mode;
    fIsModal = false;
    fClickedItem = nullptr;
    fUserResized = false;
    fPopupVisible = true;
    fItems->mLeft = X;
    fItems->mTop = Y;
    fItems->fDirection = true;
    if (!CustomFont)
        fTextFont = TextMetrics().SystemMenuFont();
}

void TExPopupMenu::Popup(int X, int Y, HWND Handle, TPopupShowMode AutotextMode)
{
    if (!fItems)
        return;
    if (fPopupVisible)
        Hide(hrReshow);
    if (OnBeforePopup)
        OnBeforePopup(this);
    ShowRoot(X, Y, Handle, AutotextMode);
    fItems->SetMenuVisible(true);
    SetCurrentMenu(fItems.get());
    if (OnPopup)
        OnPopup(this);
}

TExMenuItem* TExPopupMenu::PopupModal(int X, int Y, HWND Handle, TPopupShowMode AutotextMode)
{
    if (!fItems)
        return nullptr;
    ShowRoot(X, Y, Handle, AutotextMode);
    fIsModal = true;
    SetCurrentMenu(fItems.get());
    fItems->SetMenuVisible(true);
    if (fItems->Window())
        fItems->Select(fItems->FirstVisibleItem(), false, false, true);
    // The hook's messages and the timers keep running while the user chooses.
    while (fPopupVisible && !fClickedItem) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (fPopupVisible && !fClickedItem)
            QThread::msleep(1);
    }
    fItems->SetMenuVisible(false);
    fIsModal = false;
    return fClickedItem;
}

void TExPopupMenu::Hide(THideReason Reason)
{
    if (!fPopupVisible || !fItems)
        return;
    const bool really = (Reason == hrDeactivate && HideOnDeactivate) || (Reason == hrItemClicked && HideOnSelect) ||
                        (Reason != hrDeactivate && Reason != hrItemClicked);
    if (really) {
        if (!fToolbarMode)
            --gOpenPopupCount;
        fPopupVisible = false;
        fItems->SetMenuVisible(false);
        SetCurrentMenu(nullptr);
        SetSelectedItem(nullptr);
        if (OnHide)
            OnHide(this, Reason);
    } else {
        fItems->CloseChildMenu();
        SetCurrentMenu(fItems.get());
        SetSelectedItem(nullptr);
    }
}

void TExPopupMenu::HideHint()
{
    if (fCurrentMenu)
        fCurrentMenu->RemoveHint();
}

void TExPopupMenu::ResetAllFilters()
{
    std::vector<TExMenuItem*> levels;
    for (TExMenuItem* m = fItems.get(); m; m = m->ChildVisible())
        levels.push_back(m);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        (*it)->ClearQuickSearch();
}

void TExPopupMenu::MoveItems(TExMenuItem* FromMenu, TExMenuItem* ToMenu)
{
    if (!FromMenu || !ToMenu || FromMenu == ToMenu)
        return;
    while (TExMenuItem* c = FromMenu->FirstChild()) {
        FromMenu->fFirstChildMenu = c->fNextMenu;
        if (c->fNextMenu)
            c->fNextMenu->fPrevMenu = nullptr;
        c->fNextMenu = c->fPrevMenu = nullptr;
        --FromMenu->fChildCount;
        ToMenu->InsertAfter(ToMenu->LastChild(), c);
    }
    FromMenu->fLastChildMenu = nullptr;
    if (FromMenu->fParentMenu && !FromMenu->fIsStatic)
        FromMenu->fParentMenu->Delete(FromMenu);
    else if (FromMenu != fItems.get())
        delete FromMenu;
    ToMenu->UpdateQuickSearchEnabled();
}

void TExPopupMenu::BeginUpdate()
{
    for (TExMenuItem* c = fItems->FirstChild(); c; c = c->NextMenu())
        c->BeginUpdate();
}

void TExPopupMenu::EndUpdate()
{
    for (TExMenuItem* c = fItems->FirstChild(); c; c = c->NextMenu())
        c->EndUpdate();
}

// ---- Static hotkeys ----------------------------------------------------------------------------------------

void TExPopupMenu::AddStaticHotkey(TExShortcut AKey)
{
    fStaticHotkeys.push_back(AKey);
    fMaxStaticHotkeyLength = std::max(fMaxStaticHotkeyLength, int(HotkeyToText(AKey).size()));
}

void TExPopupMenu::ClearStaticHotkeys()
{
    fStaticHotkeys.clear();
    fMaxStaticHotkeyLength = 0;
}

int TExPopupMenu::StaticHotkeyIndex(TExShortcut AKey) const
{
    for (std::size_t i = 0; i < fStaticHotkeys.size(); ++i)
        if (fStaticHotkeys[i] == AKey)
            return int(i);
    return -1;
}
