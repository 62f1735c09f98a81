// TExPopupMenu as a floating toolbar: the mode switch, the title strip's caption and
// hint, folding, the title menu's commands and what the window reports when the user
// moves, resizes or closes it.
#include "input/ExPopupMenu.h"

#include "core/VekDialogs.h"

#include <algorithm>

std::array<TExPopupMenu::TToolCmd, TExPopupMenu::ToolCmdLast - TExPopupMenu::ToolCmdFirst + 1>
TExPopupMenu::DefaultToolCommands()
{
    std::array<TToolCmd, ToolCmdLast - ToolCmdFirst + 1> a;
    auto at = [&a](int Cmd) -> TToolCmd& { return a[std::size_t(Cmd - ToolCmdFirst)]; };
    at(50).Text = QStringLiteral("Revert to defaults");
    at(51).Text = QStringLiteral("Collapse/Expand");
    at(52).Text = QStringLiteral("Show only in current application");
    at(52).Visible = false;
    at(53).Text = QStringLiteral("Hide in current application");
    at(53).Visible = false;
    at(54).Text = QStringLiteral("Reset quick search");
    at(55).Text = QStringLiteral("Edit Application Restrictions");
    at(56).Text = QStringLiteral("Edit");
    return a;
}

void TExPopupMenu::RelayoutRoot()
{
    if (fPopupVisible && fItems && fItems->MenuVisible() && fItems->UpdateCount == 0)
        fItems->FillForward();
}

void TExPopupMenu::SetToolbarMode(bool Value)
{
    if (Value == fToolbarMode || !fItems)
        return;
    fToolbarMode = Value;
    // Only popups that are no toolbars count as open.
    if (fPopupVisible)
        OpenPopupCountAdjust(Value ? -1 : 1);
    RelayoutRoot();
}

void TExPopupMenu::SetToolCaption(const QString& Value)
{
    fToolCaption = Value;
    fItems->RefreshView();
}

void TExPopupMenu::SetToolbarHint(const QString& Value)
{
    fToolbarHint = Value;
    fItems->RefreshView();
}

void TExPopupMenu::SetCollapsed(bool Value)
{
    if (Value == fCollapsed)
        return;
    fCollapsed = Value;
    if (fItems->ChildVisible())
        fItems->CloseChildMenu();
    RelayoutRoot();
}

QString TExPopupMenu::ToolTitleMenuText(int Cmd) const
{
    return Cmd >= ToolCmdFirst && Cmd <= ToolCmdLast ? fToolCmds[std::size_t(Cmd - ToolCmdFirst)].Text : QString();
}

bool TExPopupMenu::SetToolTitleMenuText(int Cmd, const QString& Value)
{
    if (Cmd < ToolCmdFirst || Cmd > ToolCmdLast)
        return false;
    fToolCmds[std::size_t(Cmd - ToolCmdFirst)].Text = Value;
    return true;
}

bool TExPopupMenu::ToolTitleMenuEnabled(int Cmd) const
{
    return Cmd >= ToolCmdFirst && Cmd <= ToolCmdLast && fToolCmds[std::size_t(Cmd - ToolCmdFirst)].Enabled;
}

bool TExPopupMenu::ToolTitleMenuChecked(int Cmd) const
{
    return Cmd >= ToolCmdFirst && Cmd <= ToolCmdLast && fToolCmds[std::size_t(Cmd - ToolCmdFirst)].Checked;
}

bool TExPopupMenu::SetToolTitleMenuChecked(int Cmd, bool Value)
{
    if (Cmd < ToolCmdFirst || Cmd > ToolCmdLast)
        return false;
    fToolCmds[std::size_t(Cmd - ToolCmdFirst)].Checked = Value;
    return true;
}

bool TExPopupMenu::ToolTitleMenuVisible(int Cmd) const
{
    return Cmd >= ToolCmdFirst && Cmd <= ToolCmdLast && fToolCmds[std::size_t(Cmd - ToolCmdFirst)].Visible;
}

bool TExPopupMenu::SetToolTitleMenuVisible(int Cmd, bool Value)
{
    if (Cmd < ToolCmdFirst || Cmd > ToolCmdLast)
        return false;
    fToolCmds[std::size_t(Cmd - ToolCmdFirst)].Visible = Value;
    return true;
}

QList<int> TExPopupMenu::ToolTitleMenuCommands() const
{
    QList<int> r{51, 50};
    if (ToolTitleMenuVisible(56))
        r << 47 << 56;
    if (ToolTitleMenuVisible(52) || ToolTitleMenuVisible(53) || ToolTitleMenuVisible(55))
        r << 49;
    for (int c : {52, 53, 55})
        if (ToolTitleMenuVisible(c))
            r << c;
    if (fItems && !fItems->QuickEditMatchText.isEmpty())
        r << 48 << 54;
    return r;
}

void TExPopupMenu::ToolTitleCommand(int Cmd)
{
    switch (Cmd) {
    case 50:
        MaxCaptionLength = 96;
        MaxItems = 20;
        RelayoutRoot();
        if (OnToolbarMove)
            OnToolbarMove(fItems.get());
        break;
    case 51:
        SetCollapsed(!fCollapsed);
        break;
    case 52:
        if (OnShowInAppMenuClick)
            OnShowInAppMenuClick(this);
        break;
    case 53:
        if (OnHideInAppMenuClick)
            OnHideInAppMenuClick(this);
        break;
    case 54:
        fItems->ClearQuickSearch();
        break;
    case 55:
        if (OnEditAppsMenuClick)
            OnEditAppsMenuClick(this);
        break;
    case 56:
        if (OnEditMenuClick)
            OnEditMenuClick(this);
        break;
    default:
        break;
    }
}

void TExPopupMenu::ToolbarMoved(QPoint TopLeft)
{
    if (!fItems)
        return;
    fItems->CloseChildMenu();
    fItems->mLeft = TopLeft.x();
    fItems->mTop = TopLeft.y();
    PopupPosition = TopLeft;
    if (fItems->Window()) {
        fItems->Window()->Left = TopLeft.x();
        fItems->Window()->Top = TopLeft.y();
    }
    if (fToolbarMode && OnToolbarMove)
        OnToolbarMove(fItems.get());
}

void TExPopupMenu::ToolbarLimitsFor(QSize ClientSize, int& Items, int& CaptionLength) const
{
    Items = MaxItems;
    CaptionLength = MaxCaptionLength;
    const TExLevelWindow* w = fItems ? fItems->Window() : nullptr;
    const TExMenuItem* first = fItems ? fItems->FirstVisibleItem() : nullptr;
    if (!w || !first)
        return;
    // Rows: what fits below the title strip and above the static rows and the info line.
    const int rowH = std::max(1, fItems->ItemHeight(first));
    const int free = ClientSize.height() - w->TitleHeight - w->StaticHeight - w->InfoHeight - 4 - ExScrollBtnRoom;
    const int total = fItems->VisibleCount();
    Items = std::clamp(free / rowH, 1, std::max(1, total));
    if (free / rowH >= total)
        Items = 200; // every entry fits
    // Characters: the caption column gets what the other columns leave.
    int others = 0;
    for (int k = 0; k < 5; ++k)
        if (k != CapIndex())
            others += fItems->TabWidths[std::size_t(k)];
    const int charW = std::max(1, TextMetrics().TextWidth(fTextFont, QStringLiteral("x")));
    CaptionLength = std::max(4, (ClientSize.width() - others - 2 * fItems->TEXTOFFSET) / charW);
    if (fItems->CapMax > 0 && CaptionLength >= fItems->CapMax)
        CaptionLength = 128; // every caption fits
}

QString TExPopupMenu::ToolbarResizeHint(QSize ClientSize, bool Horizontal) const
{
    int items = 0, chars = 0;
    ToolbarLimitsFor(ClientSize, items, chars);
    if (Horizontal)
        return SafeFormat(chars == 128 ? ResizeHintVmax : ResizeHintV, {QString::number(chars)});
    return SafeFormat(items == 200 ? ResizeHintHmax : ResizeHintH, {QString::number(items)});
}

void TExPopupMenu::ToolbarResized(QSize ClientSize)
{
    if (!CanResize || !fToolbarMode)
        return;
    ToolbarLimitsFor(ClientSize, MaxItems, MaxCaptionLength);
    RelayoutRoot();
    if (OnToolbarMove)
        OnToolbarMove(fItems.get());
}

void TExPopupMenu::CloseToolbarWindow()
{
    bool canClose = true;
    if (OnToolbarCanClose)
        OnToolbarCanClose(fItems.get(), canClose);
    if (canClose)
        Hide(hrClosed);
}

// ---- Moving and resizing a popup by the mouse ----------------------------------------------------

int TExPopupMenu::ResizeZone(QPoint P, QSize Client, bool Feedback)
{
    constexpr int B = 4;
    const int w = Client.width(), h = Client.height();
    if (w <= 0 || h <= 0 || !QRect(QPoint(0, 0), Client).contains(P))
        return 0;
    const bool left = P.x() < B;
    if (Feedback) {
        const bool right = !left && P.x() > w - B;
        return (P.y() < B ? reTop : P.y() > h - B - 6 ? reBottom : 0) | (left ? reLeft : right ? reRight : 0);
    }
    int e = 0;
    if (P.y() < B)
        e = reTop | (left ? reLeft : P.x() > w - B ? reRight : 0);
    else if (P.y() > h - B - 4)
        e = reBottom | (left ? reLeft : P.x() > w - B - 4 ? reRight : 0);
    else
        e = left ? reLeft : P.x() > w - B - 4 ? reRight : 0;
    return e;
}

void TExPopupMenu::PopupMoved(QPoint TopLeft)
{
    if (!fItems || fToolbarMode)
        return;
    fItems->CloseChildMenu();
    fItems->mLeft = TopLeft.x();
    fItems->mTop = TopLeft.y();
    PopupPosition = TopLeft;
    // The place the user chose: the caret no longer pushes the window around.
    fUseNoOverlapRect = false;
    if (fItems->Window()) {
        fItems->Window()->Left = TopLeft.x();
        fItems->Window()->Top = TopLeft.y();
    }
    if (OnPopupMove)
        OnPopupMove(this);
}

void TExPopupMenu::PopupResized(const QRect& Bounds, int Edges)
{
    TExLevelWindow* w = fItems ? fItems->Window() : nullptr;
    if (!CanResize || fToolbarMode || !w || !Edges)
        return;
    const QRect start(w->Left, w->Top, w->ClientWidth, w->ClientHeight);
    if (Edges & (reTop | reBottom)) {
        // The rows that fit the height (200: every entry fits).
        int items = MaxItems, chars = MaxCaptionLength;
        ToolbarLimitsFor(Bounds.size(), items, chars);
        MaxItems = items;
    }
    if (Edges & (reLeft | reRight)) {
        // The width counts in characters as wide as a "w", from the characters the
        // longest caption shows now: a change smaller than one changes nothing; 8 to 128
        // characters; 128 once every caption fits.
        const int charW = std::max(1, TextMetrics().TextWidth(fTextFont, QStringLiteral("w")));
        const int d = Bounds.width() - start.width();
        const int shown = fItems->CapMax > 0 ? std::min(MaxCaptionLength, fItems->CapMax) : MaxCaptionLength;
        if (std::abs(d) >= charW) {
            const int chars = std::clamp(shown + d / charW, 8, 128);
            MaxCaptionLength = fItems->CapMax > 0 && chars >= fItems->CapMax ? 128 : chars;
        }
    }
    fUserResized = true;
    fUseNoOverlapRect = false;
    fItems->CloseChildMenu();
    fItems->mLeft = start.left();
    fItems->mTop = start.top();
    RelayoutRoot();
    // The edge the user did not drag stays where it was.
    if (Edges & (reLeft | reTop)) {
        if (Edges & reLeft)
            fItems->mLeft = start.left() + start.width() - w->ClientWidth;
        if (Edges & reTop)
            fItems->mTop = start.top() + start.height() - w->ClientHeight;
        RelayoutRoot();
    }
}

QString TExPopupMenu::PopupResizeHint(int Edges) const
{
    const QString width =
        SafeFormat(MaxCaptionLength >= 128 ? ResizeHintVmax : ResizeHintV, {QString::number(MaxCaptionLength)});
    const QString height = SafeFormat(MaxItems >= 200 ? ResizeHintHmax : ResizeHintH, {QString::number(MaxItems)});
    const bool horizontal = Edges & (reLeft | reRight), vertical = Edges & (reTop | reBottom);
    if (horizontal && vertical)
        return width.isEmpty() ? height : height.isEmpty() ? width : height + QLatin1Char('\n') + width;
    return horizontal ? width : height;
}
