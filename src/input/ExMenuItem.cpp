// TExMenuItem as data: the child and static lists, captions, colours, radio groups,
// sorting and the separator rules.
#include "input/ExPopupMenu.h"

#include <algorithm>

TExMenuItem::TExMenuItem()
{
    fSelFont.Color = clWhite;
}

TExMenuItem::~TExMenuItem()
{
    DestroyControls();
    TExMenuItem* c = fFirstChildMenu;
    fFirstChildMenu = fLastChildMenu = nullptr;
    while (c) {
        TExMenuItem* next = c->fNextMenu;
        delete c;
        c = next;
    }
    fChildCount = 0;
    for (TExMenuItem* s : fStaticItems)
        delete s;
    fStaticItems.clear();
    if (fParentPopup)
        fParentPopup->ItemFreed(this);
}

TExMenuItem* TExMenuItem::NewExMenuItem(int Index, const QString& Caption, bool Checkable, bool Checked,
                                        bool Enabled, TColor Color, TExNotifyEvent OnClick, void* Data,
                                        TExPopupMouseEvent OnMouse, TExPopupHintEvent OnItemHint,
                                        TExPopupDescEvent OnItemDesc)
{
    auto* m = new TExMenuItem;
    m->SetCaption(Index, Caption);
    m->fMEnabled = Enabled;
    m->fMColor = Color;
    m->fCheckable = Checkable;
    m->fChecked = Checked;
    m->OnClick = std::move(OnClick);
    m->OnMouse = std::move(OnMouse);
    m->OnItemHint = std::move(OnItemHint);
    m->OnItemDesc = std::move(OnItemDesc);
    m->Data = Data;
    return m;
}

TExMenuItem* TExMenuItem::Child(int Index) const
{
    TExMenuItem* c = fFirstChildMenu;
    for (int i = 0; c && i < Index; ++i)
        c = c->fNextMenu;
    return Index < 0 ? nullptr : c;
}

// ---- Linking --------------------------------------------------------------------------------

void TExMenuItem::SetPopupDeep(TExPopupMenu* Popup)
{
    fParentPopup = Popup;
    for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu)
        c->SetPopupDeep(Popup);
    for (TExMenuItem* s : fStaticItems)
        s->SetPopupDeep(Popup);
}

void TExMenuItem::LinkIn(TExMenuItem* NewMenu)
{
    ++fChildCount;
    NewMenu->fLevel = fLevel + 1;
    NewMenu->SetPopupDeep(fParentPopup);
    NewMenu->fParentMenu = this;
    UpdateQuickSearchEnabled();
}

void TExMenuItem::Add(TExMenuItem* NewMenu)
{
    InsertAfter(fLastChildMenu, NewMenu);
}

void TExMenuItem::InsertAfter(TExMenuItem* APrevMenu, TExMenuItem* NewMenu)
{
    if (!NewMenu)
        return;
    if (APrevMenu && APrevMenu->fParentMenu != this)
        APrevMenu = nullptr;
    NewMenu->fPrevMenu = APrevMenu;
    NewMenu->fNextMenu = APrevMenu ? APrevMenu->fNextMenu : fFirstChildMenu;
    if (NewMenu->fNextMenu)
        NewMenu->fNextMenu->fPrevMenu = NewMenu;
    else
        fLastChildMenu = NewMenu;
    if (APrevMenu)
        APrevMenu->fNextMenu = NewMenu;
    else
        fFirstChildMenu = NewMenu;
    LinkIn(NewMenu);
}

void TExMenuItem::ForgetChild(TExMenuItem* Item)
{
    // Every reference of this level to the item goes before it is freed, so a
    // deleted entry is never drawn, selected, scrolled to or executed afterwards.
    if (childVisible == Item) {
        Item->SetMenuVisible(false);
        childVisible = nullptr;
    }
    if (curScrollPos == Item)
        curScrollPos = Item->fNextMenu ? Item->fNextMenu : Item->fPrevMenu;
    if (curScrollPosB == Item)
        curScrollPosB = Item->fPrevMenu ? Item->fPrevMenu : Item->fNextMenu;
    if (lastSelItem == Item)
        lastSelItem = nullptr;
    if (DragItem == Item)
        DragItem = nullptr;
    if (QuickSearchLastChild == Item)
        QuickSearchLastChild = Item->fPrevMenu;
    if (fWin) {
        auto& rows = Item->fIsStatic ? fWin->StaticRows : fWin->Rows;
        auto it = std::find(rows.begin(), rows.end(), Item);
        if (it != rows.end()) {
            int& sel = Item->fIsStatic ? fWin->StaticSelRow : fWin->SelRow;
            const int row = int(it - rows.begin());
            rows.erase(it);
            if (sel == row)
                sel = -1;
            else if (sel > row)
                --sel;
        }
    }
}

void TExMenuItem::Delete(TExMenuItem* Item)
{
    if (!Item || Item->fParentMenu != this || Item->fIsStatic)
        return;
    ForgetChild(Item);
    if (Item->fPrevMenu)
        Item->fPrevMenu->fNextMenu = Item->fNextMenu;
    else
        fFirstChildMenu = Item->fNextMenu;
    if (Item->fNextMenu)
        Item->fNextMenu->fPrevMenu = Item->fPrevMenu;
    else
        fLastChildMenu = Item->fPrevMenu;
    Item->fParentMenu = nullptr;
    delete Item;
    --fChildCount;
    UpdateQuickSearchEnabled();
    if (fMVisible && fWin && UpdateCount == 0)
        FillForward();
}

void TExMenuItem::Clear()
{
    if (childVisible) {
        childVisible->SetMenuVisible(false);
        childVisible = nullptr;
    }
    DragItem = lastSelItem = curScrollPos = curScrollPosB = nullptr;
    QuickSearchLastChild = nullptr;
    if (fWin) {
        fWin->Rows.clear();
        fWin->SelRow = -1;
    }
    TExMenuItem* c = fFirstChildMenu;
    fFirstChildMenu = fLastChildMenu = nullptr;
    fChildCount = 0;
    while (c) {
        TExMenuItem* next = c->fNextMenu;
        c->fParentMenu = nullptr;
        delete c;
        c = next;
    }
    UpdateQuickSearchEnabled();
}

void TExMenuItem::StaticAdd(TExMenuItem* NewMenu)
{
    StaticInsert(StaticCount(), NewMenu);
}

void TExMenuItem::StaticInsert(int AIndex, TExMenuItem* NewMenu)
{
    if (!NewMenu || AIndex < 0)
        return;
    NewMenu->fIsStatic = true;
    NewMenu->SetPopupDeep(fParentPopup);
    NewMenu->fParentMenu = this;
    fStaticItems.insert(fStaticItems.begin() + std::min<std::size_t>(AIndex, fStaticItems.size()), NewMenu);
}

void TExMenuItem::StaticInsert(TExMenuItem* APrevMenu, TExMenuItem* NewMenu)
{
    auto it = std::find(fStaticItems.begin(), fStaticItems.end(), APrevMenu);
    StaticInsert(it == fStaticItems.end() ? 0 : int(it - fStaticItems.begin()) + 1, NewMenu);
}

void TExMenuItem::StaticDelete(int AIndex)
{
    if (AIndex < 0 || AIndex >= StaticCount())
        return;
    TExMenuItem* item = fStaticItems[AIndex];
    ForgetChild(item);
    fStaticItems.erase(fStaticItems.begin() + AIndex);
    item->fParentMenu = nullptr;
    delete item;
}

void TExMenuItem::StaticDelete(TExMenuItem* Item)
{
    auto it = std::find(fStaticItems.begin(), fStaticItems.end(), Item);
    if (it != fStaticItems.end())
        StaticDelete(int(it - fStaticItems.begin()));
}

void TExMenuItem::StaticClear()
{
    while (!fStaticItems.empty())
        StaticDelete(StaticCount() - 1);
}

TExMenuItem* TExMenuItem::GetStaticItem(int Index) const
{
    return Index >= 0 && Index < StaticCount() ? fStaticItems[Index] : nullptr;
}

void TExMenuItem::Assign(const TExMenuItem* AMenu)
{
    if (!AMenu || AMenu == this)
        return;
    fItemVisible = AMenu->fItemVisible;
    fMEnabled = AMenu->fMEnabled;
    fMColor = AMenu->fMColor;
    Data = AMenu->Data;
    fChecked = AMenu->fChecked;
    fCheckable = AMenu->fCheckable;
    fRadioGroup = AMenu->fRadioGroup;
    Hint = AMenu->Hint;
    Name = AMenu->Name;
    fImageType = AMenu->fImageType;
    fTransparent = AMenu->fTransparent;
    fImageIndexNormal = AMenu->fImageIndexNormal;
    fImageIndexSelected = AMenu->fImageIndexSelected;
    Tag = AMenu->Tag;
    fOwnTextColor = AMenu->fOwnTextColor;
    fFont = AMenu->fFont;
    fSelFont = AMenu->fSelFont;
    fCaptions = AMenu->fCaptions;
    fTextColors = AMenu->fTextColors;
    fHighlightTextColors = AMenu->fHighlightTextColors;
    OnClick = AMenu->OnClick;
    OnMouse = AMenu->OnMouse;
    for (TExMenuItem* c = AMenu->fFirstChildMenu; c; c = c->fNextMenu) {
        auto* copy = new TExMenuItem;
        copy->Assign(c);
        Add(copy);
    }
}

// ---- Counts and listing -------------------------------------------------------------------------

bool TExMenuItem::IsSeparatorItem(const TExMenuItem* Item)
{
    if (!Item)
        return false;
    for (const QString& c : Item->fCaptions)
        if (!c.isEmpty() && c != QLatin1String("-"))
            return false;
    return true;
}

int TExMenuItem::VisibleCount() const
{
    int n = 0;
    for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu)
        n += c->fItemVisible && !IsSeparatorItem(c);
    return n;
}

bool TExMenuItem::HasVisibleEntry() const
{
    return FirstVisibleItem() != nullptr;
}

int TExMenuItem::CurrentPosition() const
{
    if (!fParentMenu || !fParentMenu->fWin || !fParentMenu->fMVisible)
        return -1;
    const auto& rows = fParentMenu->fWin->Rows;
    auto it = std::find(rows.begin(), rows.end(), this);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

bool TExMenuItem::IsListable() const
{
    if (!fItemVisible)
        return false;
    if (!IsSeparatorItem(this))
        return true;
    return fPrevMenu && fNextMenu;
}

TExMenuItem* TExMenuItem::NextListable() const
{
    TExMenuItem* c = fNextMenu;
    while (c && !c->IsListable())
        c = c->fNextMenu;
    return c;
}

TExMenuItem* TExMenuItem::PrevListable() const
{
    TExMenuItem* c = fPrevMenu;
    while (c && !c->IsListable())
        c = c->fPrevMenu;
    return c;
}

TExMenuItem* TExMenuItem::FirstVisibleItem() const
{
    for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu)
        if (c->fItemVisible && !IsSeparatorItem(c))
            return c;
    return nullptr;
}

TExMenuItem* TExMenuItem::LastVisibleItem() const
{
    for (TExMenuItem* c = fLastChildMenu; c; c = c->fPrevMenu)
        if (c->fItemVisible && !IsSeparatorItem(c))
            return c;
    return nullptr;
}

// ---- Captions and colours -----------------------------------------------------------------------

QString TExMenuItem::StaticHotkeyCaption() const
{
    const TExPopupMenu* p = fParentPopup;
    if (!p || p->StaticHotkeyCount() == 0 || fIsStatic || IsSeparatorItem(this) || !fParentMenu ||
        fParentMenu->fChildCount <= 1)
        return {};
    const int row = CurrentPosition();
    if (row < 0)
        return HotkeyToText(p->StaticHotkey(0));
    return row < p->StaticHotkeyCount() ? HotkeyToText(p->StaticHotkey(row)) : QString();
}

QString TExMenuItem::GetFullCaption(int Index) const
{
    if (!ValidExMenuColumn(Index))
        return {};
    QString s = fCaptions[Index];
    if (s.isEmpty() && fParentPopup && fParentPopup->StaticHotkeyPosition == Index)
        s = StaticHotkeyCaption();
    if (OnItemDesc)
        OnItemDesc(const_cast<TExMenuItem*>(this), Index, s);
    return s;
}

QString TExMenuItem::GetCaption(int Index) const
{
    QString s = GetFullCaption(Index);
    // Entries of a toolbar's submenus are shown whole.
    const bool whole = fParentPopup && fParentPopup->ToolbarMode() && fParentMenu && fParentMenu != fParentPopup->Items();
    if (fParentPopup && !whole) {
        const int max = std::max(0, fParentPopup->MaxCaptionLength);
        if (s.size() > max)
            s = s.left(max) + QChar(0x2026);
    }
    return s;
}

int TExMenuItem::GetCaptionLength(int Index) const
{
    if (!ValidExMenuColumn(Index))
        return 0;
    const int n = int(GetFullCaption(Index).size());
    return fParentPopup ? std::min(n, std::max(0, fParentPopup->MaxCaptionLength)) : n;
}

void TExMenuItem::SetCaption(int Index, const QString& Value)
{
    if (!ValidExMenuColumn(Index) || fCaptions[Index] == Value)
        return;
    fCaptions[Index] = Value;
    if (fParentMenu)
        fParentMenu->UpdateItem(this, false);
}

QString TExMenuItem::MenuText() const
{
    return GetCaption(fParentPopup ? fParentPopup->CapIndex() : 0);
}

TColor TExMenuItem::GetTextColor(int Index) const
{
    if (!ValidExMenuColumn(Index) || (!fParentPopup && !fOwnTextColor))
        return clMenuText;
    return fOwnTextColor ? fTextColors[Index] : fParentPopup->TextColor(Index);
}

TColor TExMenuItem::GetHighlightTextColor(int Index) const
{
    if (!ValidExMenuColumn(Index) || (!fParentPopup && !fOwnTextColor))
        return clHighlightText;
    return fOwnTextColor ? fHighlightTextColors[Index] : fParentPopup->HighlightTextColor(Index);
}

void TExMenuItem::SetTextColor(int Index, TColor Value)
{
    if (!ValidExMenuColumn(Index))
        return;
    fTextColors[Index] = Value;
    if (fParentPopup && Index == fParentPopup->CapIndex())
        fTextColors[4] = Value;
}

void TExMenuItem::SetOwnTextColor(bool Value)
{
    if (fOwnTextColor == Value)
        return;
    if (fParentPopup)
        for (int i = 0; i < 5; ++i) {
            fTextColors[i] = fParentPopup->TextColor(i);
            fHighlightTextColors[i] = fParentPopup->HighlightTextColor(i);
        }
    fOwnTextColor = Value;
}

// ---- Properties -----------------------------------------------------------------------------------

void TExMenuItem::UpdateItem(TExMenuItem* Item, bool RedrawMenu)
{
    if (UpdateCount > 0 || !fWin || !fMVisible)
        return;
    if (RedrawMenu) {
        curScrollPos = FirstVisibleItem();
        FillForward();
    } else if (Item->CurrentPosition() >= 0 || Item->fIsStatic) {
        RefreshView();
    }
}

void TExMenuItem::SetCheckable(bool Value)
{
    if (fCheckable == Value)
        return;
    fCheckable = Value;
    if (fParentMenu)
        fParentMenu->UpdateItem(this, false);
}

void TExMenuItem::RadioRule()
{
    if (!fChecked || fRadioGroup < 0 || !fParentMenu)
        return;
    for (TExMenuItem* c = fParentMenu->fFirstChildMenu; c; c = c->fNextMenu)
        if (c != this && c->fRadioGroup == fRadioGroup && c->fChecked) {
            c->fChecked = false;
            fParentMenu->UpdateItem(c, false);
        }
}

void TExMenuItem::SetChecked(bool Value)
{
    if (fChecked == Value)
        return;
    fChecked = Value;
    if (fParentMenu)
        fParentMenu->UpdateItem(this, false);
    RadioRule();
}

void TExMenuItem::SetGroupIndex(int Value)
{
    if (fRadioGroup == Value)
        return;
    if (Value >= 0)
        SetCheckable(true);
    fRadioGroup = Value;
    RadioRule();
}

void TExMenuItem::SetMenuEnabled(bool Value)
{
    if (fMEnabled == Value)
        return;
    fMEnabled = Value;
    if (fParentMenu)
        fParentMenu->RefreshView();
}

void TExMenuItem::SetItemVisible(bool Value)
{
    if (fItemVisible == Value)
        return;
    fItemVisible = Value;
    if (fParentMenu)
        fParentMenu->UpdateItem(this, true);
}

void TExMenuItem::EndUpdate()
{
    if (UpdateCount > 0)
        --UpdateCount;
}

// ---- Sorting and separators -------------------------------------------------------------------------

void TExMenuItem::Sort(int AType, int Column, int Direction, bool Recurse)
{
    if (Column < 0)
        Column = fParentPopup ? fParentPopup->CapIndex() : 0;
    if (AType == 1 || AType == 2) {
        std::vector<TExMenuItem*> v;
        for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu)
            v.push_back(c);
        auto key = [&](TExMenuItem* m) { return m->GetFullCaption(Column); };
        // Items with children first; then by caption (or its length), in the user's locale.
        auto before = [&](TExMenuItem* a, TExMenuItem* b) {
            const bool fa = a->fChildCount > 0, fb = b->fChildCount > 0;
            if (fa != fb)
                return fa;
            int cmp = AType == 1 ? QString::localeAwareCompare(key(a).toLower(), key(b).toLower())
                                 : int(key(a).size()) - int(key(b).size());
            return Direction == 1 ? cmp > 0 : cmp < 0;
        };
        std::stable_sort(v.begin(), v.end(), before);
        TExMenuItem* prev = nullptr;
        for (TExMenuItem* c : v) {
            c->fPrevMenu = prev;
            c->fNextMenu = nullptr;
            if (prev)
                prev->fNextMenu = c;
            prev = c;
        }
        fFirstChildMenu = v.empty() ? nullptr : v.front();
        fLastChildMenu = prev;
    }
    if (Recurse)
        for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu)
            c->Sort(AType, Column, Direction, true);
    curScrollPos = fFirstChildMenu;
    if (fMVisible && fWin && UpdateCount == 0)
        FillForward();
}

void TExMenuItem::HideTrailingSeparators()
{
    for (TExMenuItem* c = fLastChildMenu; c; c = c->fPrevMenu) {
        if (!IsSeparatorItem(c)) {
            if (c->fItemVisible)
                break;
            continue;
        }
        c->fItemVisible = false;
    }
}

void TExMenuItem::TidySeparators()
{
    bool prevVisibleEntry = false;
    for (TExMenuItem* c = fFirstChildMenu; c; c = c->fNextMenu) {
        if (IsSeparatorItem(c))
            c->fItemVisible = prevVisibleEntry;
        prevVisibleEntry = !IsSeparatorItem(c) && c->fItemVisible;
    }
    HideTrailingSeparators();
    if (!fWin)
        return;
    const bool sep0 = !fStaticItems.empty() && IsSeparatorItem(fStaticItems.front());
    if (FirstVisibleItem() && StaticCount() > (sep0 ? 1 : 0)) {
        if (!sep0) {
            auto* sep = new TExMenuItem;
            sep->fCaptions[0] = QStringLiteral("-");
            StaticInsert(0, sep);
        }
    } else if (sep0) {
        StaticDelete(0);
    }
}
