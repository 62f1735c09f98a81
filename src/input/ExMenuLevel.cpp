// A shown level of the popup menu: its window's life, the layout pass that picks the
// page of rows and sizes the window, the placement on the monitor, scrolling and the
// opening of submenus.
#include "input/ExPopupMenu.h"

#include "core/VekDialogs.h"

#include <QMimeData>
#include <algorithm>

namespace {
TExMenuViewFactory& ViewFactory()
{
    static TExMenuViewFactory f;
    return f;
}
} // namespace

void SetExMenuViewFactory(TExMenuViewFactory Factory)
{
    ViewFactory() = std::move(Factory);
}

bool IExMenuView::StartDrag(QMimeData* Data)
{
    delete Data;
    return false;
}

bool TExMenuItem::CreateControls()
{
    if (fWin)
        return true;
    if (!fParentPopup)
        return false;
    auto w = std::make_unique<TExLevelWindow>();
    w->Sink = new QObject(fParentPopup);
    w->Timer = new QTimer(w->Sink);
    w->HintTimer = new QTimer(w->Sink);
    w->qsTimer = new QTimer(w->Sink);
    for (QTimer* t : {w->Timer, w->HintTimer, w->qsTimer})
        t->setSingleShot(true);
    w->Timer->setInterval(fParentPopup->SubPopupDelay);
    w->HintTimer->setInterval(fParentPopup->HintDelay);
    w->qsTimer->setInterval(ExQuickSearchDelay);
    std::weak_ptr<bool> alive = w->Alive;
    auto guard = [alive, this](void (TExMenuItem::*fn)()) {
        return [alive, this, fn] {
            if (auto a = alive.lock(); a && *a)
                (this->*fn)();
        };
    };
    QObject::connect(w->Timer, &QTimer::timeout, w->Sink, guard(&TExMenuItem::SettleSelection));
    QObject::connect(w->HintTimer, &QTimer::timeout, w->Sink, guard(&TExMenuItem::HintTick));
    QObject::connect(w->qsTimer, &QTimer::timeout, w->Sink, guard(&TExMenuItem::QuickSearchTick));
    fWin = std::move(w);
    if (ViewFactory())
        fWin->View = ViewFactory()(*this);
    return true;
}

void TExMenuItem::DestroyControls()
{
    if (!fWin)
        return;
    std::unique_ptr<TExLevelWindow> w = std::move(fWin);
    *w->Alive = false;
    for (QTimer* t : {w->Timer, w->HintTimer, w->qsTimer})
        t->stop();
    // A timer of this window may be the one whose handler is running.
    w->Sink->deleteLater();
    w->View.reset();
}

void TExMenuItem::RefreshView()
{
    if (fWin && fWin->View && fMVisible)
        fWin->View->Repaint();
}

int TExMenuItem::Left() const { return fWin ? fWin->Left : mLeft; }
int TExMenuItem::Top() const { return fWin ? fWin->Top : mTop; }
int TExMenuItem::Width() const { return fWin ? fWin->ClientWidth : 0; }
int TExMenuItem::Height() const { return fWin ? fWin->ClientHeight : 0; }

// ---- Showing and hiding ---------------------------------------------------------------------

void TExMenuItem::SetMenuVisible(bool Value)
{
    isScrolling = smNone;
    if (Value)
        ShowLevel();
    else
        HideLevel();
}

void TExMenuItem::ShowLevel()
{
    if (!fWin && !CreateControls())
        return;
    if (fStaticItems.empty() && !FirstVisibleItem()) {
        // Nothing to list: no window at all.
        DestroyControls();
        return;
    }
    if (fMVisible) {
        isClosing = false;
        return;
    }
    isClosing = false;
    UpdateQuickSearchEnabled();
    if (fParentPopup->OnSubMenuPopup)
        fParentPopup->OnSubMenuPopup(fParentPopup, this);
    if (!fWin)
        return; // the handler hid the popup
    fMVisible = true;
    fWin->SelRow = fWin->StaticSelRow = -1;
    curScrollPos = FirstVisibleItem();
    DragItem = lastSelItem = curScrollPosB = childVisible = nullptr;
    isDragBtnClicked = isDragging = false;
    DragType = pdtNone;
    lastSelStatic = false;
    FillForward();
}

void TExMenuItem::HideLevel()
{
    isDragBtnClicked = isDragging = false;
    DragType = pdtNone;
    if (!fWin) {
        fMVisible = false;
        return;
    }
    if (!fMVisible) {
        DestroyControls();
        return;
    }
    isClosing = true;
    if (childVisible) {
        childVisible->SetMenuVisible(false);
        childVisible = nullptr;
    }
    RemoveHint();
    fMVisible = false;
    ClearQuickSearch();
    DestroyControls();
    lastSelItem = DragItem = nullptr;
}

// ---- Metrics ----------------------------------------------------------------------------------

int TExMenuItem::ItemHeight(const TExMenuItem* Item) const
{
    if (IsSeparatorItem(Item))
        return ExSeparatorHeight;
    const TExPopupMenu* p = fParentPopup;
    if (p && Item->fImageIndexNormal >= 0 && Item->fImageIndexNormal < p->ImageList.size())
        return p->ImageList.front().height() + 4;
    TExFont f = Item->fFont;
    if (p) {
        f.Name = p->TextFont().Name;
        f.Size = p->TextFont().Size;
    }
    const IExMenuMetrics& m = p ? p->TextMetrics() : FixedMenuMetrics();
    return m.TextHeight(f) + 9;
}

int TExMenuItem::ColumnWidth(const TExMenuItem* Item, int Column) const
{
    if (!Item || !Item->fItemVisible)
        return 0;
    if (IsSeparatorItem(Item))
        return 1;
    const TExPopupMenu* p = fParentPopup;
    if (Item->fImageType == 2 && p && !p->ImageList.isEmpty())
        return p->ImageList.front().width();
    int& textOffset = const_cast<TExMenuItem*>(this)->TEXTOFFSET;
    if (p && Item->fImageType == 1 && Item->fImageIndexNormal >= 0 && Item->fImageIndexNormal < p->ImageList.size()) {
        const int iw = p->ImageList.front().width();
        textOffset = iw + 15 < textOffset ? ExTextOffset : iw + 2;
    }
    TExFont f = Item->fFont;
    if (p) {
        f.Name = p->TextFont().Name;
        f.Size = p->TextFont().Size;
    }
    QString text;
    if (p && p->StaticHotkeyCount() > 0 && Column == p->StaticHotkeyPosition)
        text = QString(p->MaxStaticHotkeyLength(), QLatin1Char('W'));
    else
        text = Item->GetCaption(Column);
    if (Column == 4 && p && p->PopupShowMode() == psmAutotext)
        text += p->ExecuteKeySuffix();
    const IExMenuMetrics& m = p ? p->TextMetrics() : FixedMenuMetrics();
    int w = text.isEmpty() ? 0 : m.TextWidth(f, text) + 2 * textOffset;
    if (Column == 4)
        w += 15;
    return w;
}

int TExMenuItem::MenuWidth()
{
    TabWidths.fill(0);
    TabLengths.fill(0);
    // Check glyphs need room before the text.
    bool checkable = false;
    for (TExMenuItem* c = fFirstChildMenu; c && !checkable; c = c->fNextMenu)
        checkable = c->fCheckable;
    TEXTOFFSET = checkable ? ExCheckTextOffset : ExTextOffset;
    auto measure = [&](TExMenuItem* c) {
        if (IsSeparatorItem(c))
            return;
        if (c->fImageType == 2 && fParentPopup && !fParentPopup->ImageList.isEmpty()) {
            TabWidths = {fParentPopup->ImageList.front().width(), 0, 0, 0, 0};
            TabLengths.fill(0);
            return;
        }
        for (int k = 0; k < 5; ++k) {
            const int w = ColumnWidth(c, k);
            if (w > TabWidths[k]) {
                TabWidths[k] = w;
                TabLengths[k] = c->GetCaptionLength(k);
            }
        }
        CapMax = std::max(CapMax, int(c->GetFullCaption(fParentPopup ? fParentPopup->CapIndex() : 0).size()));
    };
    for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu)
        measure(c);
    if (fWin)
        for (TExMenuItem* s : fWin->StaticRows)
            measure(s);
    int sum = 0;
    for (int w : TabWidths)
        sum += w;
    if (fParentPopup && this == fParentPopup->Items() && fParentPopup->ShowInfo && !fParentPopup->InfoMessage.isEmpty())
        sum = std::max(sum, 100);
    return sum;
}

int TExMenuItem::RowTop(bool Static, int Row) const
{
    int y = fWin && fWin->QsFrame ? 4 : 2;
    if (!fWin)
        return y;
    y += fWin->TitleHeight + fWin->SearchLineHeight;
    const auto& rows = Static ? fWin->StaticRows : fWin->Rows;
    if (Row < 0 || Row >= int(rows.size()))
        return y;
    if (fWin->UpVisible)
        y += 10;
    if (Static) {
        for (TExMenuItem* r : fWin->Rows)
            y += ItemHeight(r);
        if (fWin->DownVisible)
            y += 10;
    }
    for (int i = 0; i < Row; ++i)
        y += ItemHeight(rows[i]);
    return y;
}

// ---- Layout --------------------------------------------------------------------------------------

TExHeightInput TExMenuItem::HeightInput() const
{
    const TExPopupMenu* p = fParentPopup;
    TExHeightInput hi;
    hi.Monitor = p->PopupMonitor();
    hi.UseRect = p->UseNoOverlapRect();
    hi.Rect = p->NoOverlapRect();
    hi.IsSubmenu = this != p->Items();
    hi.ParentSide = fParentMenu && fParentMenu->fWin ? fParentMenu->fWin->UseRectSide : rsBottom;
    hi.PositionMode = p->PopupPositionMode;
    hi.MaxHeight = p->MaxHeight;
    return hi;
}

void TExMenuItem::FillForward()
{
    if (!fWin || !fParentPopup)
        return;
    TExPopupMenu* p = fParentPopup;
    TExLevelWindow& w = *fWin;
    BeginUpdate();
    TidySeparators();
    const int sel = w.SelRow;
    w.Rows.clear();

    const bool top = this == p->Items();
    const TExHeightInput hi = HeightInput();
    w.Monitor = hi.Monitor;
    const int avail = ExAvailableHeight(hi, w.UseRectSide);
    // A toolbar's submenus have no row limit.
    const int maxRows = p->ToolbarMode() && !top ? 0 : p->MaxItems;
    w.TitleHeight = p->ToolbarMode() && top ? ExToolTitleHeight : 0;
    if (w.TitleHeight > 0 && p->Collapsed()) {
        // Folded to the title strip.
        w.StaticRows.clear();
        w.StaticVisible = false;
        w.StaticHeight = w.InfoHeight = w.SearchLineHeight = 0;
        w.InfoVisible = false;
        w.UpVisible = w.UpEnabled = w.DownVisible = w.DownEnabled = false;
        if (!fKeepWidth || w.ClientWidth == 0)
            w.ClientWidth = std::max(MenuWidth(), ExToolMinWidth);
        w.ClientHeight = w.TitleHeight;
        w.SelRow = -1;
        PlaceWindow();
        EndUpdate();
        if (w.View)
            w.View->Relayout();
        return;
    }

    w.StaticRows.clear();
    int staticHeight = 0;
    for (TExMenuItem* s : fStaticItems)
        if (s->fItemVisible) {
            w.StaticRows.push_back(s);
            staticHeight += ItemHeight(s);
        }
    w.StaticVisible = fStaticVisible && !w.QsFrame;
    w.StaticHeight = w.StaticVisible ? staticHeight : 0;
    w.SearchLineHeight = w.QsFrame ? p->TextMetrics().TextHeight(p->TextFont()) + 6 : 0;
    int h = w.TitleHeight + w.StaticHeight + 4 + (w.QsFrame ? 4 : 0) + w.SearchLineHeight;

    if (curScrollPos == fFirstChildMenu && IsSeparatorItem(curScrollPos))
        curScrollPos = curScrollPos->NextListable();
    if (curScrollPos && !curScrollPos->IsListable())
        curScrollPos = curScrollPos->NextListable();
    if (!curScrollPos)
        curScrollPos = FirstVisibleItem();

    w.InfoVisible = top && p->ShowInfo && !p->InfoMessage.isEmpty();
    w.InfoText = w.InfoVisible ? p->InfoText() : QString();
    if (!fKeepWidth || w.ClientWidth == 0)
        w.ClientWidth = MenuWidth() + (w.QsFrame ? 4 : 0);
    if (w.TitleHeight > 0)
        w.ClientWidth = std::max(w.ClientWidth, ExToolMinWidth);
    // The info text wraps at the window's width (its label is as wide as the panel).
    w.InfoHeight = w.InfoVisible ? p->TextMetrics().WrappedTextHeight(p->TextFont(), w.InfoText,
                                                                      w.ClientWidth - TEXTOFFSET - 2) + 8
                                 : 0;
    const int firstH = curScrollPos ? ItemHeight(curScrollPos) : 0;
    const int minHeight = w.StaticHeight + firstH + 24;

    std::vector<int> heights;
    std::vector<TExMenuItem*> cands;
    const int limit = maxRows > 0 ? maxRows : 1 << 30;
    // Rows beyond what the tallest monitor can hold are never needed.
    int budget = std::max(avail, minHeight + 2);
    for (TExMenuItem* c = curScrollPos; c && int(cands.size()) < limit; c = c->NextListable()) {
        const int d = ItemHeight(c);
        cands.push_back(c);
        heights.push_back(d);
        budget -= d;
        if (budget < 0)
            break;
    }
    const int n = ExRowsThatFit(heights, avail, minHeight, h, w.InfoHeight, maxRows);
    curScrollPosB = nullptr;
    for (int i = 0; i < n; ++i) {
        w.Rows.push_back(cands[i]);
        curScrollPosB = cands[i];
        h += heights[i];
    }

    const TExMenuItem* first = FirstVisibleItem();
    const bool moreAfter = curScrollPosB && curScrollPosB->NextListable();
    if (curScrollPos == first && !moreAfter) {
        w.UpVisible = w.UpEnabled = w.DownVisible = w.DownEnabled = false;
    } else {
        w.UpVisible = w.DownVisible = true;
        w.UpEnabled = curScrollPos != first;
        w.DownEnabled = moreAfter;
        h += ExScrollBtnRoom;
    }
    h += w.InfoHeight;
    w.ClientHeight = h;
    w.SelRow = sel < int(w.Rows.size()) ? sel : -1;
    PlaceWindow();
    EndUpdate();
    if (w.View)
        w.View->Relayout();
}

void TExMenuItem::FillBackward()
{
    if (!fWin || !fParentPopup)
        return;
    // Walk back from the page end to find where a page ending there starts, then lay
    // out forward from that start (the same fit rule, so both directions agree).
    TExMenuItem* end = curScrollPosB ? curScrollPosB : LastVisibleItem();
    if (!end)
        return FillForward();
    TExLevelWindow& w = *fWin;
    std::vector<int> heights;
    std::vector<TExMenuItem*> cands;
    const int maxRows = fParentPopup->MaxItems;
    TRectSide side;
    const int avail = ExAvailableHeight(HeightInput(), side);
    int budget = avail + 1;
    for (TExMenuItem* c = end; c && (maxRows <= 0 || int(cands.size()) < maxRows); c = c->PrevListable()) {
        if (!c->IsListable())
            continue;
        const int d = ItemHeight(c);
        cands.push_back(c);
        heights.push_back(d);
        budget -= d;
        if (budget < 0)
            break;
    }
    const int h0 = w.TitleHeight + w.StaticHeight + 4 + (w.QsFrame ? 4 : 0) + w.SearchLineHeight;
    const int minHeight = w.StaticHeight + heights.front() + 24;
    const int n = ExRowsThatFit(heights, avail, minHeight, h0, w.InfoHeight, maxRows);
    curScrollPos = cands[std::max(0, n - 1)];
    FillForward();
}

void TExMenuItem::PlaceWindow()
{
    if (!fWin || !fParentPopup)
        return;
    if (fParentPopup->ToolbarMode() && this == fParentPopup->Items()) {
        // A toolbar stands exactly where it was put.
        fWin->Left = mLeft;
        fWin->Top = mTop;
        return;
    }
    TExPlaceInput in;
    in.Monitor = fWin->Monitor.isValid() ? fWin->Monitor : fParentPopup->PopupMonitor();
    in.Wanted = QRect(mLeft, mTop, fWin->ClientWidth, fWin->ClientHeight);
    in.UseRect = fParentPopup->UseNoOverlapRect();
    in.Rect = fParentPopup->NoOverlapRect();
    in.Side = fWin->UseRectSide;
    in.IsSubmenu = this != fParentPopup->Items();
    bool dir = fDirection;
    if (in.IsSubmenu && fParentMenu) {
        dir = fParentMenu->fDirection;
        if (fParentMenu->fWin) {
            const TExLevelWindow& pw = *fParentMenu->fWin;
            in.Parent = QRect(pw.Left, pw.Top, pw.ClientWidth, pw.ClientHeight);
            in.ParentShown = fParentMenu->fMVisible;
            const int row = CurrentPosition();
            in.ParentRowBottom = pw.Top + fParentMenu->RowTop(false, std::max(row, 0)) + ItemHeight(this);
        }
    }
    const QPoint at = ExPlaceWindow(in, dir);
    fDirection = dir;
    mLeft = fWin->Left = at.x();
    mTop = fWin->Top = at.y();
}

// ---- Submenus and scrolling -------------------------------------------------------------------

void TExMenuItem::OpenChildMenu(int Row, bool SelectFirst)
{
    if (!fWin || Row < 0 || Row >= int(fWin->Rows.size()))
        return;
    TExMenuItem* item = fWin->Rows[Row];
    if (!item->fFirstChildMenu || !item->fMEnabled)
        return;
    if (!item->fMVisible || (childVisible && childVisible != item)) {
        RemoveHint();
        if (childVisible && childVisible != item)
            childVisible->SetMenuVisible(false);
        childVisible = item;
    }
    item->mLeft = Left() + Width() - 6;
    item->mTop = Top() + RowTop(false, Row) - 2;
    item->SetMenuVisible(true);
    if (!item->fMVisible) {
        childVisible = nullptr;
        return;
    }
    if (SelectFirst)
        item->Select(item->FirstVisibleItem(), false, false, true);
}

void TExMenuItem::CloseChildMenu()
{
    if (childVisible)
        childVisible->SetMenuVisible(false);
    childVisible = nullptr;
}

bool TExMenuItem::ScrollStep(bool Down)
{
    if (!fWin || isClosing)
        return false;
    if (Down) {
        if (!curScrollPosB || !curScrollPosB->NextListable() || fWin->Rows.empty())
            return false;
        RemoveHint();
        curScrollPos = fWin->Rows.front()->NextListable();
    } else {
        TExMenuItem* prev = curScrollPos ? curScrollPos->PrevListable() : nullptr;
        if (!prev)
            return false;
        curScrollPos = prev;
    }
    fKeepWidth = true;
    FillForward();
    fKeepWidth = false;
    CloseChildMenu();
    if (fParentPopup && fWin)
        fParentPopup->SetSelectedItem(SelectedItem());
    return true;
}
