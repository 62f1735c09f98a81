// How the user reaches and runs an entry of a shown level: selection and its delayed
// settling, the keys, the jump by first letter, the quick search and execution.
#include "input/ExPopupMenu.h"

#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cstdlib>

// ---- Selection ---------------------------------------------------------------------------------

TExMenuItem* TExMenuItem::SelectedItem() const
{
    if (!fWin || fWin->SelRow < 0 || fWin->SelRow >= int(fWin->Rows.size()))
        return nullptr;
    return fWin->Rows[fWin->SelRow];
}

int TExMenuItem::RowOf(const TExMenuItem* Item) const
{
    if (!fWin)
        return -1;
    auto it = std::find(fWin->Rows.begin(), fWin->Rows.end(), Item);
    return it == fWin->Rows.end() ? -1 : int(it - fWin->Rows.begin());
}

void TExMenuItem::SelectRow(bool Static, int Row, bool Delayed, bool Preselect, bool ByKey)
{
    if (!fWin)
        return;
    fWin->Timer->stop();
    fWin->HintTimer->stop();
    fWin->qsTimer->stop();
    if (!fMVisible)
        return;
    fParentPopup->SetCurrentMenu(this);
    if (!fWin)
        return;
    lastSelStatic = Static;
    auto& rows = Static ? fWin->StaticRows : fWin->Rows;
    (Static ? fWin->SelRow : fWin->StaticSelRow) = -1;
    if (Row < 0 || Row >= int(rows.size())) {
        (Static ? fWin->StaticSelRow : fWin->SelRow) = -1;
        CloseChildMenu();
        RefreshView();
        return;
    }
    (Static ? fWin->StaticSelRow : fWin->SelRow) = Row;
    lastSelItem = rows[Row];
    lastSelKey = ByKey;
    lastPreselect = Preselect;
    RefreshView();
    if (Delayed)
        fWin->Timer->start(fParentPopup->SubPopupDelay);
    else
        SettleSelection();
}

void TExMenuItem::SettleSelection()
{
    if (!fWin)
        return;
    fWin->Timer->stop();
    if (isClosing || !fMVisible || fParentPopup->CurrentMenu() != this)
        return;
    fParentPopup->SetSelectedItem(lastSelItem);
    if (!fWin)
        return;
    const int row = lastSelStatic ? fWin->StaticSelRow : fWin->SelRow;
    const auto& rows = lastSelStatic ? fWin->StaticRows : fWin->Rows;
    if (row < 0 || row >= int(rows.size()) || rows[row] != lastSelItem)
        return;
    // Ancestors show the row of the submenu that is open below them.
    for (TExMenuItem* c = this; c->fParentMenu && c->fParentMenu->fWin; c = c->fParentMenu) {
        const int r = c->fParentMenu->RowOf(c);
        if (r >= 0 && c->fParentMenu->fWin->SelRow != r) {
            c->fParentMenu->fWin->SelRow = r;
            c->fParentMenu->RefreshView();
        }
    }
    if (!lastSelKey && !lastSelStatic && lastSelItem->fFirstChildMenu) {
        OpenChildMenu(row, lastPreselect);
        if (childVisible == lastSelItem)
            return;
    }
    if (childVisible != lastSelItem)
        CloseChildMenu();
    if (fWin)
        fWin->HintTimer->start(fParentPopup->HintDelay);
}

void TExMenuItem::Select(TExMenuItem* Item, bool OpenFolder, bool PreselectSubItem, bool ForceChange)
{
    while (Item && IsSeparatorItem(Item))
        Item = Item->fNextMenu;
    if (!Item || !fWin || Item->fParentMenu != this)
        return;
    int row = RowOf(Item);
    if (row < 0 && Item->fItemVisible) {
        // Page the item in: after the page it ends the new page, before it starts it.
        bool after = false;
        for (TExMenuItem* c = curScrollPosB; c; c = c->fNextMenu)
            if (c == Item) {
                after = true;
                break;
            }
        fKeepWidth = true;
        if (after) {
            curScrollPosB = Item;
            FillBackward();
        } else {
            curScrollPos = Item;
            FillForward();
        }
        fKeepWidth = false;
        if (!fWin)
            return;
        row = RowOf(Item);
    }
    if (row < 0 || (row == fWin->SelRow && !lastSelStatic && !ForceChange))
        return;
    SelectRow(false, row, OpenFolder, PreselectSubItem, !OpenFolder);
}

bool TExMenuItem::Select(int Item, bool OpenFolder, bool PreselectSubItem)
{
    int i = 0;
    for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu) {
        if (!c->fItemVisible || IsSeparatorItem(c))
            continue;
        if (i++ == Item) {
            Select(c, OpenFolder, PreselectSubItem, false);
            return true;
        }
    }
    return false;
}

bool TExMenuItem::SelectVisible(int Item, bool OpenFolder, bool PreselectSubItem)
{
    if (!fWin || Item < 0 || Item >= int(fWin->Rows.size()))
        return false;
    Select(fWin->Rows[Item], OpenFolder, PreselectSubItem, true);
    return true;
}

namespace {
int NextEntryRow(const std::vector<TExMenuItem*>& rows, int from, int step)
{
    for (int r = from; r >= 0 && r < int(rows.size()); r += step)
        if (!TExMenuItem::IsSeparatorItem(rows[r]))
            return r;
    return -1;
}
} // namespace

void TExMenuItem::SelectNext(bool Rotate, bool Static)
{
    if (!fWin)
        return;
    TExLevelWindow* w = fWin.get();
    const int cur = Static ? w->StaticSelRow : w->SelRow;
    int row = NextEntryRow(Static ? w->StaticRows : w->Rows, cur + 1, 1);
    bool toStatic = Static;
    if (row < 0) {
        if (Static) {
            toStatic = false;
            if (Rotate)
                ScrollToTop();
            if (!fWin)
                return;
            row = NextEntryRow(fWin->Rows, 0, 1);
        } else if (w->StaticVisible && !w->StaticRows.empty() && !w->DownEnabled &&
                   NextEntryRow(w->StaticRows, 0, 1) >= 0) {
            toStatic = true;
            row = NextEntryRow(w->StaticRows, 0, 1);
        } else {
            const TExMenuItem* at = SelectedItem();
            while (row < 0 && fWin && fWin->DownEnabled && ScrollStep(true)) {
                const int from = at ? std::max(RowOf(at) + 1, 0) : 0;
                row = NextEntryRow(fWin->Rows, from, 1);
            }
            if (row < 0 && Rotate && fWin) {
                ScrollToTop();
                if (fWin)
                    row = NextEntryRow(fWin->Rows, 0, 1);
            }
        }
    }
    if (row >= 0 && fWin)
        SelectRow(toStatic, row, true, false, true);
}

void TExMenuItem::SelectPrev(bool Rotate, bool Static)
{
    if (!fWin)
        return;
    TExLevelWindow* w = fWin.get();
    const int cur = Static ? w->StaticSelRow : w->SelRow;
    const auto& list = Static ? w->StaticRows : w->Rows;
    int row = cur < 0 ? NextEntryRow(list, int(list.size()) - 1, -1) : NextEntryRow(list, cur - 1, -1);
    if (cur < 0 && !Static)
        row = -1; // nothing selected yet: wrap to the end below
    bool toStatic = Static;
    if (row < 0) {
        if (!Static && w->StaticVisible && !w->StaticRows.empty() && !w->UpEnabled &&
            NextEntryRow(w->StaticRows, int(w->StaticRows.size()) - 1, -1) >= 0) {
            if (Rotate)
                ScrollToBottom();
            if (!fWin)
                return;
            toStatic = true;
            row = NextEntryRow(fWin->StaticRows, int(fWin->StaticRows.size()) - 1, -1);
        } else if (Static) {
            toStatic = false;
            if (Rotate)
                ScrollToBottom();
            if (!fWin)
                return;
            row = NextEntryRow(fWin->Rows, int(fWin->Rows.size()) - 1, -1);
        } else {
            const TExMenuItem* at = SelectedItem();
            while (row < 0 && fWin && fWin->UpEnabled && ScrollStep(false)) {
                const int from = at ? RowOf(at) - 1 : int(fWin->Rows.size()) - 1;
                row = NextEntryRow(fWin->Rows, std::min(from, int(fWin->Rows.size()) - 1), -1);
            }
            if (row < 0 && Rotate && fWin) {
                ScrollToBottom();
                if (fWin)
                    row = NextEntryRow(fWin->Rows, int(fWin->Rows.size()) - 1, -1);
            }
        }
    }
    if (row >= 0 && fWin)
        SelectRow(toStatic, row, true, false, true);
}

namespace {
TExMenuItem* StepListable(TExMenuItem* from, int n, bool down, TExMenuItem* fallback)
{
    TExMenuItem* c = from;
    for (int i = 0; i < n && c; ++i)
        c = down ? c->NextListable() : c->PrevListable();
    while (c && TExMenuItem::IsSeparatorItem(c))
        c = down ? c->NextListable() : c->PrevListable();
    return c ? c : fallback;
}
} // namespace

void TExMenuItem::ScrollDownPart()
{
    TExMenuItem* sel = SelectedItem();
    if (!sel || fWin->Rows.size() < 2)
        return;
    const int rows = int(fWin->Rows.size());
    Select(StepListable(sel, rows > 10 ? rows / 3 : rows / 2, true, LastVisibleItem()), false, false);
}

void TExMenuItem::ScrollUpPart()
{
    TExMenuItem* sel = SelectedItem();
    if (!sel || fWin->Rows.size() < 2)
        return;
    const int rows = int(fWin->Rows.size());
    Select(StepListable(sel, rows > 10 ? rows / 3 : rows / 2, false, FirstVisibleItem()), false, false);
}

void TExMenuItem::ScrollPageDown()
{
    TExMenuItem* sel = SelectedItem();
    if (!sel || fWin->Rows.size() < 2)
        return;
    TExMenuItem* target = StepListable(sel, int(fWin->Rows.size()) - 1, true, LastVisibleItem());
    curScrollPosB = target->NextListable() ? target : fLastChildMenu;
    while (curScrollPosB && !curScrollPosB->IsListable())
        curScrollPosB = curScrollPosB->fPrevMenu;
    fKeepWidth = true;
    FillBackward();
    fKeepWidth = false;
    if (fWin)
        Select(target, false, false, true);
}

void TExMenuItem::ScrollPageUp()
{
    TExMenuItem* sel = SelectedItem();
    if (!sel || fWin->Rows.size() < 2)
        return;
    TExMenuItem* target = StepListable(sel, int(fWin->Rows.size()) - 1, false, FirstVisibleItem());
    curScrollPos = target;
    fKeepWidth = true;
    FillForward();
    fKeepWidth = false;
    if (fWin)
        Select(target, false, false, true);
}

void TExMenuItem::ScrollToTop()
{
    if (!fWin)
        return;
    curScrollPos = FirstVisibleItem();
    fKeepWidth = true;
    FillForward();
    fKeepWidth = false;
    if (fWin)
        Select(curScrollPos, false, false, true);
}

void TExMenuItem::ScrollToBottom()
{
    if (!fWin)
        return;
    curScrollPosB = LastVisibleItem();
    fKeepWidth = true;
    FillBackward();
    fKeepWidth = false;
    if (fWin)
        Select(LastVisibleItem(), false, false, true);
}

void TExMenuItem::ShowSubitemsFromCurrent()
{
    if (!fWin)
        return;
    TExMenuItem* sel = SelectedItem();
    auto opens = [](TExMenuItem* c) { return c->fItemVisible && !IsSeparatorItem(c) && c->HasVisibleEntry(); };
    TExMenuItem* found = nullptr;
    for (TExMenuItem* c = sel ? sel : fFirstChildMenu; c && !found; c = c->fNextMenu)
        if (opens(c))
            found = c;
    for (TExMenuItem* c = fFirstChildMenu; c && c != sel && !found; c = c->fNextMenu)
        if (opens(c))
            found = c;
    if (!found)
        return;
    Select(found, false, false, true);
    if (!fWin)
        return;
    OpenChildMenu(RowOf(found), true);
    if (childVisible == found)
        fParentPopup->SetCurrentMenu(found);
}

void TExMenuItem::BackToPreviousMenu()
{
    if (!fParentPopup || this == fParentPopup->Items() || !fParentMenu)
        return;
    TExMenuItem* parent = fParentMenu;
    parent->childVisible = nullptr;
    parent->SetMenuVisible(true);
    fParentPopup->SetCurrentMenu(parent);
    SetMenuVisible(false);
}

void TExMenuItem::ExecuteSelected()
{
    if (isClosing || !fWin)
        return;
    const int row = lastSelStatic ? fWin->StaticSelRow : fWin->SelRow;
    const auto& rows = lastSelStatic ? fWin->StaticRows : fWin->Rows;
    if (row < 0 || row >= int(rows.size()))
        return;
    TExMenuItem* item = rows[row];
    if (IsSeparatorItem(item) || !item->fMEnabled)
        return;
    if (item->fRealMenu)
        item = item->fRealMenu;
    if (item->fFirstChildMenu)
        return;
    TExPopupMenu* p = fParentPopup;
    p->fClickedItem = item;
    if (p->ToolbarMode())
        p->ResetAllFilters();
    if (item->OnClick || p->IsModal())
        p->Hide(hrItemClicked);
    // The handler gets a copy: it may delete the item or the whole menu.
    if (TExNotifyEvent click = item->OnClick)
        click(item);
}

// ---- Keys -------------------------------------------------------------------------------------------

void TExMenuItem::PostKey(std::uint16_t Key, TExShiftState Shift)
{
    // Handled after the current key message has finished (the key's own handlers
    // must not see the popup vanish under them).
    std::weak_ptr<bool> alive = fWin->Alive;
    QMetaObject::invokeMethod(
        fWin->Sink,
        [alive, this, Key, Shift] {
            if (auto a = alive.lock(); a && *a)
                SettleAfterKey(Key, Shift);
        },
        Qt::QueuedConnection);
}

void TExMenuItem::SettleAfterKey(std::uint16_t Key, TExShiftState Shift)
{
    if (fParentPopup->OnKeyDown) {
        std::weak_ptr<bool> alive = fWin->Alive;
        fParentPopup->OnKeyDown(fParentPopup, Key, Shift);
        if (alive.expired() || !*alive.lock())
            return;
    }
    if (Key)
        HandleKey(Key, Shift);
}

void TExMenuItem::KeyDown(std::uint16_t& Key, TExShiftState Shift)
{
    if (!fWin || isClosing)
        return;
    // A key right after typed characters acts on the entries their search shows.
    SettleQuickSearch();
    if (Key == vk::Left || Key == vk::Return || (fParentPopup->ExecuteKey && Key == fParentPopup->ExecuteKey)) {
        PostKey(Key, Shift);
        Key = 0;
        SkipChar = true;
        return;
    }
    const std::uint16_t before = Key;
    if (fParentPopup->OnKeyDown) {
        std::weak_ptr<bool> alive = fWin->Alive;
        fParentPopup->OnKeyDown(fParentPopup, Key, Shift);
        if (alive.expired() || !*alive.lock())
            return;
    }
    if (Key == 0) {
        SkipChar = before != 0;
        return;
    }
    // A key the menu did not handle leaves its character to the list (an earlier
    // handled key's skip must not swallow it).
    SkipChar = HandleKey(Key, Shift);
    if (SkipChar)
        Key = 0;
}

bool TExMenuItem::HandleKey(std::uint16_t Key, TExShiftState Shift)
{
    const bool ctrl = Shift & essCtrl;
    switch (Key) {
    case vk::Up:
        ctrl ? ScrollUpPart() : SelectPrev(true, lastSelStatic);
        return true;
    case vk::Down:
        ctrl ? ScrollDownPart() : SelectNext(true, lastSelStatic);
        return true;
    case vk::Right:
        ShowSubitemsFromCurrent();
        return true;
    case vk::Left:
        BackToPreviousMenu();
        return true;
    case vk::Prior:
        ScrollPageUp();
        return true;
    case vk::Next:
        ScrollPageDown();
        return true;
    case vk::Home:
        ScrollToTop();
        return true;
    case vk::End:
        ScrollToBottom();
        return true;
    case vk::Escape:
        if (!QuickEditMatchText.isEmpty()) {
            ClearQuickSearch();
        } else if (fParentPopup->ToolbarMode() && this == fParentPopup->Items()) {
            // A toolbar stays; its submenus close.
            CloseChildMenu();
        } else {
            TExPopupMenu* p = fParentPopup;
            std::weak_ptr<bool> alive = fWin->Alive;
            QMetaObject::invokeMethod(
                p,
                [p, alive] {
                    if (auto a = alive.lock(); a && *a)
                        p->Hide(hrClosed);
                },
                Qt::QueuedConnection);
        }
        return true;
    default:
        break;
    }
    if (Key == vk::Return || (fParentPopup->ExecuteKey && Key == fParentPopup->ExecuteKey)) {
        ExecuteSelected();
        return true;
    }
    TExShortcut word = TExShortcut(Key & 0xFF);
    if (Shift & essShift)
        word |= hkShift;
    if (Shift & essCtrl)
        word |= hkCtrl;
    if (Shift & essAlt)
        word |= hkAlt;
    if (HasDesktop() && (Desktop().Keyboard().IsKeyDown(vk::LWin) || Desktop().Keyboard().IsKeyDown(vk::RWin)))
        word |= hkWin;
    const int pos = fParentPopup->StaticHotkeyIndex(word);
    if (pos >= 0) {
        SelectVisible(pos, true, true);
        return true;
    }
    return false;
}

bool TExMenuItem::DoChar(QChar AChar)
{
    if (!fWin || isClosing)
        return false;
    if (SkipChar) {
        SkipChar = false;
        return false;
    }
    if (!fQuickSearchEnabled) {
        if (AChar.unicode() < 33)
            return false;
        TExMenuItem* sel = SelectedItem();
        TExMenuItem* start = sel ? sel : (fWin->Rows.empty() ? fFirstChildMenu : fWin->Rows.front());
        if (!start)
            return false;
        auto starts = [&](TExMenuItem* c) {
            return c->fItemVisible && !IsSeparatorItem(c) && c->MenuText().startsWith(AChar, Qt::CaseInsensitive);
        };
        TExMenuItem* found = nullptr;
        for (TExMenuItem* c = sel ? start->fNextMenu : start; c && !found; c = c->fNextMenu)
            if (starts(c))
                found = c;
        for (TExMenuItem* c = fFirstChildMenu; c && c != start && !found; c = c->fNextMenu)
            if (starts(c))
                found = c;
        if (found)
            Select(found, false, false, true);
        return false;
    }
    QString t;
    if (AChar.unicode() == 8) {
        t = QuickEditMatchText.left(std::max<qsizetype>(0, QuickEditMatchText.size() - 1));
    } else {
        if (VisibleCount() == 1) {
            TExMenuItem* only = FirstVisibleItem();
            if (!(fParentPopup->QuickSearchRecursive && only && only->HasVisibleEntry()))
                return false;
        }
        t = QuickEditMatchText + AChar;
    }
    fWin->qsTimer->stop();
    return ApplyQuickSearch(t);
}

// ---- Quick search -------------------------------------------------------------------------------------

void TExMenuItem::UpdateQuickSearchEnabled()
{
    const TExPopupMenu* p = fParentPopup;
    fQuickSearchEnabled = p && p->QuickSearchCount() >= 0 && (p->QuickSearchMenuText || p->QuickSeachExtended) &&
                          fChildCount >= p->QuickSearchCount();
}

bool TExMenuItem::QuickSearchActive() const
{
    if (!QuickEditMatchText.isEmpty())
        return true;
    return childVisible && childVisible->QuickSearchActive();
}

bool TExMenuItem::MatchesSearch(TExMenuItem* Item, const QString& t) const
{
    const TExPopupMenu* p = fParentPopup;
    if (t.isEmpty())
        return true;
    auto fold = [&](QString s) { return p->QuickSearchCase ? s : s.toLower(); };
    QString menuText;
    if (p->QuickSearchMenuText) {
        menuText = fold(Item->MenuText());
        if (p->QuickSearchMustStart ? menuText.startsWith(t) : menuText.contains(t))
            return true;
    }
    if (p->QuickSeachExtended && p->OnQuickSearch) {
        QString text = menuText;
        p->OnQuickSearch(const_cast<TExPopupMenu*>(p), Item, text);
        text = fold(text);
        return p->QuickSearchExtMustStart ? text.startsWith(t) : text.contains(t);
    }
    return false;
}

TExMenuItem* TExMenuItem::FindFirstMatch(const QString& t) const
{
    for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu) {
        if (IsSeparatorItem(c))
            continue;
        if (MatchesSearch(c, t))
            return c;
        if (fParentPopup->QuickSearchRecursive && c->fFirstChildMenu && c->FindFirstMatch(t))
            return c;
    }
    return nullptr;
}

bool TExMenuItem::FilterChildren(const QString& T, TExMenuItem* Target)
{
    TExPopupMenu* p = fParentPopup;
    if (!fFirstChildMenu)
        return true;
    const QString t = p->QuickSearchCase ? T : T.toLower();
    TExMenuItem* F = t.isEmpty() ? fFirstChildMenu : FindFirstMatch(t);
    if (!F)
        return t.isEmpty();
    const bool recursive = p->QuickSearchRecursive;
    auto copyTo = [&](TExMenuItem* target, TExMenuItem* item) {
        auto* copy = new TExMenuItem;
        copy->Assign(item);
        copy->fRealMenu = item->fRealMenu ? item->fRealMenu : item;
        target->Add(copy);
        p->CopyMade();
    };
    BeginUpdate();
    if (Target) {
        if (MatchesSearch(F, t))
            copyTo(Target, F);
    } else {
        if (QuickSearchInitCount > 0 && QuickSearchInitCount < fChildCount)
            while (fChildCount > QuickSearchInitCount)
                Delete(fLastChildMenu);
        if (QuickEditMatchText.isEmpty() && !t.isEmpty() && recursive) {
            QuickSearchInitCount = fChildCount;
            QuickSearchLastChild = fLastChildMenu;
        }
        QuickEditMatchText = T;
        for (TExMenuItem* c = fFirstChildMenu; c && c != F; c = c->fNextMenu)
            c->fItemVisible = false;
        F->fItemVisible = t.isEmpty() || !recursive || MatchesSearch(F, t);
    }
    if (!t.isEmpty() && recursive && F->fFirstChildMenu)
        F->FilterChildren(T, Target ? Target : this);
    TExMenuItem* last = Target ? nullptr : QuickSearchLastChild;
    bool sepAfterMatch = false;
    for (TExMenuItem* c = F->fNextMenu; c; c = c->fNextMenu) {
        if (IsSeparatorItem(c)) {
            if (!Target) {
                c->fItemVisible = sepAfterMatch;
                sepAfterMatch = false;
            }
        } else {
            if (!t.isEmpty() && recursive && c->fFirstChildMenu)
                c->FilterChildren(T, Target ? Target : this);
            const bool m = MatchesSearch(c, t);
            if (Target) {
                if (m)
                    copyTo(Target, c);
            } else {
                c->fItemVisible = m;
                if (m)
                    sepAfterMatch = true;
            }
        }
        if (c == last)
            break;
    }
    if (!Target)
        HideTrailingSeparators();
    EndUpdate();
    return true;
}

bool TExMenuItem::ApplyQuickSearch(const QString& T)
{
    if (!fParentPopup || !fWin)
        return false;
    RemoveHint();
    CloseChildMenu();
    const bool ok = FilterChildren(T, nullptr);
    if (!fWin)
        return ok;
    if (ok || lastQsDrawString != QuickEditMatchText)
        fWin->qsTimer->start(ExQuickSearchDelay);
    return ok;
}

void TExMenuItem::ClearQuickSearch()
{
    if (QuickEditMatchText.isEmpty())
        return;
    if (fParentPopup && fFirstChildMenu) {
        FilterChildren(QString(), nullptr);
        if (QuickSearchInitCount > 0)
            while (fChildCount > QuickSearchInitCount)
                Delete(fLastChildMenu);
        for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu)
            c->fItemVisible = true;
    }
    QuickEditMatchText.clear();
    lastQsDrawString.clear();
    QuickSearchInitCount = 0;
    QuickSearchLastChild = nullptr;
    if (fWin && fMVisible && !isClosing) {
        fWin->qsTimer->stop();
        QuickSearchTick();
    }
}

void TExMenuItem::SettleQuickSearch()
{
    if (fWin && fWin->qsTimer->isActive())
        QuickSearchTick();
}

void TExMenuItem::QuickSearchTick()
{
    if (!fWin || !fParentPopup)
        return;
    fWin->qsTimer->stop();
    lastQsDrawString = QuickEditMatchText;
    curScrollPos = FirstVisibleItem();
    if (fParentMenu && this != fParentPopup->Items() && fParentMenu->fWin) {
        const int row = fParentMenu->RowOf(this);
        mLeft = fParentMenu->Left() + fParentMenu->Width() - 6;
        mTop = fParentMenu->Top() + fParentMenu->RowTop(false, std::max(row, 0)) - 2;
    } else {
        mLeft = fParentPopup->PopupPosition.x();
        mTop = fParentPopup->PopupPosition.y();
    }
    fWin->QsFrame = !QuickEditMatchText.isEmpty();
    UpdateQuickSearchEnabled();
    fWin->SelRow = -1;
    FillForward();
    if (!fWin)
        return;
    if (TExMenuItem* first = FirstVisibleItem()) {
        Select(first, false, false, true);
        if (fWin && first->fFirstChildMenu && VisibleCount() == 1)
            ShowSubitemsFromCurrent();
    }
}

// ---- Mouse ------------------------------------------------------------------------------------------------

void TExMenuItem::MouseMoveRow(bool Static, int Row)
{
    if (!fWin || isClosing)
        return;
    // A toolbar under an open popup does not take the selection from it.
    if (fParentPopup && fParentPopup->ToolbarMode() && TExPopupMenu::OpenPopupCount() > 0)
        return;
    isScrolling = smNone;
    const int cur = Static ? fWin->StaticSelRow : fWin->SelRow;
    if (Row >= 0 && (Row != cur || lastSelStatic != Static))
        SelectRow(Static, Row, true, false, false);
    else if (Row < 0)
        CloseChildMenu();
}

void TExMenuItem::MouseUpRow(bool Static, int Row, TMouseButton Button, TExShiftState Shift, QPoint ScreenPos)
{
    if (!fWin || isClosing || Row < 0)
        return;
    const auto& rows = Static ? fWin->StaticRows : fWin->Rows;
    if (Row >= int(rows.size()))
        return;
    if (Button == mbLeft)
        SelectRow(Static, Row, true, false, false);
    if (!fWin)
        return;
    fWin->HintTimer->stop();
    TExMenuItem* item = rows[Row];
    bool handled = false;
    std::weak_ptr<bool> alive = fWin->Alive;
    if (TExPopupMouseEvent h = item->OnMouse ? item->OnMouse : fParentPopup->OnMouse)
        h(item, Button, Shift, ScreenPos.x(), ScreenPos.y(), handled);
    if (handled || Button != mbLeft || alive.expired() || !*alive.lock())
        return;
    QMetaObject::invokeMethod(
        fWin->Sink,
        [alive, this] {
            if (auto a = alive.lock(); a && *a)
                ExecuteSelected();
        },
        Qt::QueuedConnection);
}

// ---- Dragging an entry out ----------------------------------------------------------------------------------

void TExMenuItem::MouseDownRow(bool Static, int Row, QPoint Pos)
{
    if (!fWin || isClosing || Row < 0)
        return;
    const auto& rows = Static ? fWin->StaticRows : fWin->Rows;
    if (Row >= int(rows.size()))
        return;
    // The pressed row is the selected one (a press without a move before it selects it).
    if ((Static ? fWin->StaticSelRow : fWin->SelRow) != Row || lastSelStatic != Static)
        SelectRow(Static, Row, true, false, false);
    if (!fWin)
        return;
    DragItem = rows[Row];
    DragStartPos = Pos;
    isDragBtnClicked = true;
}

bool TExMenuItem::MouseDragMove(QPoint Pos, bool LeftDown)
{
    if (!fWin || isClosing)
        return false;
    TExPopupMenu* pm = fParentPopup;
    if (pm && pm->OLEDragStarted) {
        if (LeftDown)
            return true;
        pm->OLEDragStarted = false;
    }
    if (isDragging)
        return true;
    if (!isDragBtnClicked)
        return false;
    if (!LeftDown) {
        isDragBtnClicked = false;
        return false;
    }
    const QPoint d = Pos - DragStartPos;
    if (std::abs(d.x()) <= 3 && std::abs(d.y()) < 4)
        return false;
    isDragBtnClicked = false;
    DragType = pdtNone;
    if (!DragItem || !pm || !pm->OnDragStart)
        return false;
    TExPopupDragType type = pdtNone;
    std::weak_ptr<bool> alive = fWin->Alive;
    // A drag of the entry's data runs until the drop: the popup may be gone after it.
    pm->OnDragStart(pm, DragItem, Pos.x(), Pos.y(), type);
    if (alive.expired() || !*alive.lock() || !fWin)
        return true;
    DragType = type;
    if (type == pdtFolder) {
        isDragging = true;
        CloseChildMenu();
        return true;
    }
    if (type == pdtItem) {
        pm->OLEDragStarted = true;
        return true;
    }
    return false;
}

bool TExMenuItem::MouseUpDrag(QPoint ScreenPos, bool Outside)
{
    isDragBtnClicked = false;
    TExPopupMenu* pm = fParentPopup;
    if (!isDragging && !(pm && pm->OLEDragStarted))
        return false;
    TExMenuItem* item = DragItem;
    TExPopupDragType type = DragType;
    isDragging = false;
    DragType = pdtNone;
    if (pm)
        pm->OLEDragStarted = false;
    if (Outside && pm && pm->OnDragEnd)
        pm->OnDragEnd(pm, item, ScreenPos.x(), ScreenPos.y(), type);
    return true;
}

// ---- Item hint ------------------------------------------------------------------------------------------------

void TExMenuItem::HintTick()
{
    if (!fWin || isClosing || !fMVisible || !fParentPopup)
        return;
    fWin->HintTimer->stop();
    RemoveHint();
    if (!fParentPopup->ShowItemHints())
        return;
    TExMenuItem* sel = lastSelStatic ? nullptr : SelectedItem();
    if (!sel)
        return;
    QString text = sel->Hint;
    if (sel->OnItemHint)
        sel->OnItemHint(sel, text);
    if (!fWin)
        return;
    const int max = fParentPopup->HintLength;
    if (text.size() > max)
        text = text.left(std::max(0, max - 1)) + QChar(0x2026);
    if (text.isEmpty())
        return;
    fWin->HintText = text;
    const int top = Top() + RowTop(false, fWin->SelRow) - 2;
    if (fWin->View)
        fWin->View->ShowHint(text, QPoint(Left() + Width() + 6, top), 200);
}

void TExMenuItem::RemoveHint()
{
    if (!fWin || fWin->HintText.isEmpty())
        return;
    fWin->HintText.clear();
    if (fWin->View)
        fWin->View->ShowHint(QString(), QPoint(), 0);
}
