#include "input/ui/ExMenuWindow.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <optional>

namespace {
class TQtMenuMetrics : public IExMenuMetrics {
public:
    int TextWidth(const TExFont& f, const QString& text) const override { return Fm(f).horizontalAdvance(text); }
    int TextHeight(const TExFont& f) const override { return Fm(f).height(); }
    int WrappedTextHeight(const TExFont& f, const QString& text, int width) const override
    {
        return Fm(f).boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text).height();
    }
    TExFont SystemMenuFont() const override
    {
        const QFont q = QApplication::font("QMenu");
        TExFont f;
        f.Name = q.family();
        f.Size = q.pointSize() > 0 ? q.pointSize() : 9;
        return f;
    }

private:
    // Rows of one popup share a font: its metrics are made once, not per text.
    const QFontMetrics& Fm(const TExFont& f) const
    {
        if (!fFm || !(fFont == f)) {
            fFont = f;
            fFm.emplace(ExQFont(f));
        }
        return *fFm;
    }
    mutable TExFont fFont;
    mutable std::optional<QFontMetrics> fFm;
};

class TWidgetView : public IExMenuView {
public:
    explicit TWidgetView(TExMenuItem& Level) : fWnd(new TExMenuWindow(Level)) {}
    ~TWidgetView() override
    {
        if (fWnd)
            fWnd->Detach();
    }
    void Relayout() override
    {
        if (fWnd)
            fWnd->Sync();
    }
    void Repaint() override
    {
        if (fWnd)
            fWnd->update();
    }
    void ShowHint(const QString& Text, const QPoint& TopLeft, int MaxWidth) override
    {
        if (fWnd)
            fWnd->ShowHint(Text, TopLeft, MaxWidth);
    }
    bool StartDrag(QMimeData* Data) override
    {
        if (!fWnd) {
            delete Data;
            return false;
        }
        // The desktop's drag frees the drag and its data once the target has them. On
        // X11 the target asks for the dropped data only after exec() returned, and the
        // popup window may be gone by then: the drag must outlive both.
        auto* drag = new QDrag(QCoreApplication::instance());
        drag->setMimeData(Data);
        if (Data->hasImage()) {
            const QImage image = qvariant_cast<QImage>(Data->imageData());
            drag->setPixmap(QPixmap::fromImage(image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        drag->exec(Qt::CopyAction);
        return true;
    }

private:
    QPointer<TExMenuWindow> fWnd;
};

constexpr int GlyphArrowW = 8, GlyphArrowH = 9, GlyphCheck = 14;

TExShiftState ShiftOf(Qt::KeyboardModifiers m)
{
    TExShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= essShift;
    if (m & Qt::ControlModifier)
        s |= essCtrl;
    if (m & Qt::AltModifier)
        s |= essAlt;
    return s;
}
} // namespace

void InstallExMenuWidgets()
{
    static TQtMenuMetrics metrics;
    SetDefaultMenuMetrics(&metrics);
    SetExMenuViewFactory([](TExMenuItem& Level) -> std::unique_ptr<IExMenuView> {
        return std::make_unique<TWidgetView>(Level);
    });
}

QColor ExColor(TColor c)
{
    if (!IsSystemColor(c))
        return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    const QPalette pal = QApplication::palette();
    switch (c) {
    case clMenu: return pal.color(QPalette::Window);
    case clMenuText:
    case clBtnText: return pal.color(QPalette::WindowText);
    case clHighlight:
    case clMenuHighlight: return pal.color(QPalette::Highlight);
    case clHighlightText: return pal.color(QPalette::HighlightedText);
    case clBtnHighlight: return pal.color(QPalette::Light);
    case clBtnShadow: return pal.color(QPalette::Dark);
    default: return pal.color(QPalette::Window);
    }
}

QFont ExQFont(const TExFont& f)
{
    QFont q(f.Name);
    q.setPointSize(std::max(1, f.Size));
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    return q;
}

TExMenuWindow::TExMenuWindow(TExMenuItem& Level)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      fLevel(&Level)
{
    setObjectName(QStringLiteral("ExMenuWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    fScroll.setSingleShot(false);
    connect(&fScroll, &QTimer::timeout, this, [this] {
        if (!fLevel || !fLevel->ScrollStep(fScrollDown))
            fScroll.stop();
    });
}

TExMenuWindow::~TExMenuWindow()
{
    delete fHint;
}

void TExMenuWindow::Detach()
{
    fLevel = nullptr;
    fScroll.stop();
    hide();
    if (fHint)
        fHint->hide();
    deleteLater();
}

void TExMenuWindow::Sync()
{
    if (!fLevel)
        return;
    const TExLevelWindow* w = fLevel->Window();
    if (!w || !fLevel->MenuVisible()) {
        hide();
        return;
    }
    setGeometry(w->Left, w->Top, std::max(1, w->ClientWidth), std::max(1, w->ClientHeight));
    if (!isVisible())
        show();
    update();
}

void TExMenuWindow::ShowHint(const QString& Text, const QPoint& TopLeft, int MaxWidth)
{
    if (Text.isEmpty()) {
        if (fHint)
            fHint->hide();
        return;
    }
    if (!fHint) {
        fHint = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        fHint->setObjectName(QStringLiteral("ExMenuHint"));
        fHint->setAttribute(Qt::WA_ShowWithoutActivating);
        fHint->setWordWrap(true);
        fHint->setMargin(3);
        fHint->setAutoFillBackground(true);
        fHint->setForegroundRole(QPalette::ToolTipText);
        fHint->setBackgroundRole(QPalette::ToolTipBase);
        fHint->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    if (fLevel && fLevel->ParentPopup())
        fHint->setFont(ExQFont(fLevel->ParentPopup()->TextFont()));
    fHint->setMaximumWidth(MaxWidth);
    fHint->setText(Text);
    fHint->adjustSize();
    QPoint at = TopLeft;
    const QRect mon = fLevel && fLevel->Window() ? fLevel->Window()->Monitor : QRect();
    if (mon.isValid() && at.x() + fHint->width() > mon.x() + mon.width())
        at.setX(x() - 6 - fHint->width());
    fHint->move(at);
    fHint->show();
}

QRect TExMenuWindow::RowRect(bool Static, int Row) const
{
    if (!fLevel || !fLevel->Window())
        return {};
    const TExLevelWindow& w = *fLevel->Window();
    const auto& rows = Static ? w.StaticRows : w.Rows;
    if (Row < 0 || Row >= int(rows.size()))
        return {};
    const int x0 = w.QsFrame ? 2 : 0;
    return QRect(x0, fLevel->RowTop(Static, Row), width() - 2 * x0, fLevel->ItemHeight(rows[Row]));
}

int TExMenuWindow::RowAt(QPoint p, bool& Static) const
{
    if (!fLevel || !fLevel->Window())
        return -1;
    const TExLevelWindow& w = *fLevel->Window();
    for (int s = 0; s < 2; ++s) {
        if (s == 1 && !w.StaticVisible)
            break;
        const int n = int((s ? w.StaticRows : w.Rows).size());
        for (int r = 0; r < n; ++r)
            if (RowRect(s, r).contains(p)) {
                Static = s;
                return r;
            }
    }
    return -1;
}

int TExMenuWindow::ScrollButtonAt(QPoint p) const
{
    if (!fLevel || !fLevel->Window())
        return 0;
    const TExLevelWindow& w = *fLevel->Window();
    const int top = (w.QsFrame ? 4 : 2) + w.TitleHeight + w.SearchLineHeight;
    if (w.UpVisible && p.y() >= top && p.y() < top + 10)
        return 1;
    int listBottom = top + (w.UpVisible ? 10 : 0);
    for (TExMenuItem* r : w.Rows)
        listBottom += fLevel->ItemHeight(r);
    if (w.DownVisible && p.y() >= listBottom && p.y() < listBottom + 10)
        return 2;
    return 0;
}

void TExMenuWindow::PaintRow(QPainter& p, TExMenuItem* Item, const QRect& R, bool Selected, bool MainList)
{
    TExPopupMenu* pm = fLevel->ParentPopup();
    const bool sep = TExMenuItem::IsSeparatorItem(Item);
    if (sep) {
        p.fillRect(R, ExColor(pm->BackgroundColor(pm->CapIndex())));
        const int y = R.top() + (R.height() - 1) / 2;
        p.setPen(ExColor(clGray));
        p.drawLine(R.left() + 2, y, R.right() - 2, y);
        p.setPen(ExColor(clWhite));
        p.drawLine(R.left() + 2, y + 1, R.right() - 2, y + 1);
        return;
    }
    const bool selBack = Selected && !pm->HideSelectionRect;
    const auto& tw = fLevel->TabWidths;
    // The right-most used column among 3..0 lends its colours to column 4.
    int lastUsed = 4;
    for (int k = 3; k >= 0; --k)
        if (tw[k] > 0) {
            lastUsed = k;
            break;
        }
    auto columnBack = [&](int k) -> TColor {
        if (selBack)
            return pm->HighlightColor(k == 4 ? lastUsed : k);
        if (k == 4) {
            const TColor c = pm->BackgroundColor(lastUsed);
            return c == clMenu && Item->MenuColor() != clMenu ? Item->MenuColor() : c;
        }
        const TColor c = pm->BackgroundColor(k);
        return Item->MenuColor() == clMenu || c != clMenu ? c : Item->MenuColor();
    };
    p.fillRect(R, ExColor(columnBack(pm->CapIndex())));
    int x = R.left();
    for (int k = 0; k < 5; ++k) {
        const int right = k == 4 ? R.right() + 1 : x + tw[k];
        if (right > x)
            p.fillRect(QRect(x, R.top(), right - x, R.height()), ExColor(columnBack(k)));
        x += tw[k];
    }
    const QColor glyphColor = ExColor(Selected ? Item->GetHighlightTextColor(pm->CapIndex())
                                               : Item->GetTextColor(pm->CapIndex()));
    const int cy = (R.top() + R.bottom() + 1 - GlyphArrowH) / 2 + 1;
    if (Item->MenuEnabled() && Item->FirstChild()) {
        const int ax = R.right() + 1 - GlyphArrowW - 5;
        QPainterPath tri;
        tri.moveTo(ax + 2, cy);
        tri.lineTo(ax + 2 + 5, cy + 4.5);
        tri.lineTo(ax + 2, cy + 9);
        tri.closeSubpath();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(tri, glyphColor);
        p.restore();
    }
    const int offset = fLevel->TEXTOFFSET;
    if (Item->Checkable()) {
        const int gx = std::max(1, (offset - GlyphCheck) / 2);
        const int gy = (R.top() + R.bottom() + 1 - GlyphCheck) / 2 + 1;
        const QRect box(gx + R.left(), gy, GlyphCheck - 1, GlyphCheck - 1);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(glyphColor, 1));
        if (Item->Checked() && Item->GroupIndex() >= 0) {
            p.setBrush(glyphColor);
            p.drawEllipse(box.adjusted(3, 3, -3, -3));
        } else {
            p.setBrush(Qt::NoBrush);
            p.drawRect(box.adjusted(1, 1, -1, -1));
            if (Item->Checked()) {
                p.setPen(QPen(glyphColor, 2));
                p.drawLine(box.left() + 3, box.center().y(), box.left() + 6, box.bottom() - 3);
                p.drawLine(box.left() + 6, box.bottom() - 3, box.right() - 3, box.top() + 3);
            }
        }
        p.restore();
    } else if (!pm->ImageList.isEmpty()) {
        const int idx = Selected ? Item->ImageIndexSelected() : Item->ImageIndexNormal();
        if (idx >= 0 && idx < pm->ImageList.size()) {
            QImage img = pm->ImageList.at(idx).convertToFormat(QImage::Format_ARGB32);
            if (Item->Transparent() && img.width() > 1 && img.height() > 1) {
                const QRgb key = img.pixel(1, 1);
                for (int yy = 0; yy < img.height(); ++yy)
                    for (int xx = 0; xx < img.width(); ++xx)
                        if (img.pixel(xx, yy) == key)
                            img.setPixel(xx, yy, 0);
            }
            const QPoint at = Item->ImageType() == 2
                                  ? QPoint(R.left() + (R.width() - img.width()) / 2, R.top() + (R.height() - img.height()) / 2)
                                  : QPoint(R.left() + (offset - img.width()) / 2, (R.top() + R.bottom() + 1 - img.height()) / 2);
            p.drawImage(at, img);
            if (Item->ImageType() == 2)
                return;
        }
    }
    QFont rowFont = ExQFont(pm->TextFont());
    rowFont.setBold((Selected ? Item->SelectionFont() : Item->Font()).Bold);
    rowFont.setItalic((Selected ? Item->SelectionFont() : Item->Font()).Italic);
    rowFont.setUnderline((Selected ? Item->SelectionFont() : Item->Font()).Underline);
    const QFontMetrics fm(rowFont);
    const bool embossed = !Item->MenuEnabled() && !Selected;
    int colLeft = R.left() + offset;
    int before = R.left();
    for (int k = 0; k < 5; ++k) {
        if (k > 0)
            colLeft = before + 8;
        QString text = Item->GetCaption(k);
        if (k == 4 && Selected && Item->MenuEnabled() && !Item->FirstChild())
            text += pm->ExecuteKeySuffix();
        if (!text.isEmpty()) {
            p.setFont(rowFont);
            const QRect tr(colLeft, R.top(), fm.horizontalAdvance(text) + 1, R.height());
            if (embossed) {
                p.setPen(ExColor(clBtnHighlight));
                p.drawText(tr.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
                p.setPen(ExColor(clBtnShadow));
                p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            } else {
                p.setPen(ExColor(Selected ? Item->GetHighlightTextColor(k) : Item->GetTextColor(k)));
                p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            }
            const QString& search = fLevel->QuickEditMatchText;
            if (MainList && k == pm->CapIndex() && !search.isEmpty()) {
                const Qt::CaseSensitivity cs = pm->QuickSearchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
                qsizetype at = pm->QuickSearchMustStart && !pm->QuickSeachExtended ? 0 : text.indexOf(search, 0, cs);
                if (pm->QuickSearchMustStart && at > 0)
                    at = -1;
                QFont under = rowFont;
                under.setUnderline(true);
                while (at >= 0) {
                    const int ux = colLeft + fm.horizontalAdvance(text.left(at));
                    const QString part = text.mid(at, search.size());
                    p.setFont(under);
                    p.drawText(QRect(ux, R.top(), QFontMetrics(under).horizontalAdvance(part) + 1, R.height()),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
                    if (pm->QuickSearchMustStart)
                        break;
                    // The next mark starts after the whole of this one.
                    at = text.indexOf(search, at + search.size(), cs);
                }
                p.setFont(rowFont);
            }
        }
        before += fLevel->TabWidths[k];
    }
}

void TExMenuWindow::paintEvent(QPaintEvent*)
{
    if (!fLevel || !fLevel->Window() || !fLevel->ParentPopup())
        return;
    const TExLevelWindow& w = *fLevel->Window();
    TExPopupMenu* pm = fLevel->ParentPopup();
    QPainter p(this);
    const QColor back = ExColor(pm->BackgroundColor(pm->CapIndex()));
    p.fillRect(rect(), back);
    if (w.TitleHeight > 0)
        PaintTitle(p);
    const int top = (w.QsFrame ? 4 : 2) + w.TitleHeight;
    if (w.SearchLineHeight > 0) {
        p.setFont(ExQFont(pm->TextFont()));
        p.setPen(ExColor(pm->TextColor(pm->CapIndex())));
        p.drawText(QRect(2 + fLevel->TEXTOFFSET, top, width() - 4 - fLevel->TEXTOFFSET, w.SearchLineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QStringLiteral("\u2315 ") + fLevel->QuickEditMatchText);
    }
    auto arrow = [&](int y, bool up, bool enabled) {
        QPainterPath tri;
        const double cx = width() / 2.0;
        if (up) {
            tri.moveTo(cx - 4, y + 7);
            tri.lineTo(cx + 4, y + 7);
            tri.lineTo(cx, y + 2);
        } else {
            tri.moveTo(cx - 4, y + 2);
            tri.lineTo(cx + 4, y + 2);
            tri.lineTo(cx, y + 7);
        }
        tri.closeSubpath();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(tri, enabled ? ExColor(pm->TextColor(pm->CapIndex())) : ExColor(clBtnShadow));
        p.restore();
    };
    int y = top + w.SearchLineHeight;
    if (w.UpVisible) {
        arrow(y, true, w.UpEnabled);
        y += 10;
    }
    for (int r = 0; r < int(w.Rows.size()); ++r)
        PaintRow(p, w.Rows[r], RowRect(false, r), r == w.SelRow, true);
    for (TExMenuItem* r : w.Rows)
        y += fLevel->ItemHeight(r);
    if (w.DownVisible)
        arrow(y, false, w.DownEnabled);
    if (w.StaticVisible)
        for (int r = 0; r < int(w.StaticRows.size()); ++r)
            PaintRow(p, w.StaticRows[r], RowRect(true, r), r == w.StaticSelRow, false);
    if (w.InfoVisible && w.InfoHeight > 0) {
        const QRect info(0, height() - w.InfoHeight, width(), w.InfoHeight);
        p.fillRect(info, ExColor(pm->InfoBackground));
        p.setFont(ExQFont(pm->TextFont()));
        p.setPen(ExColor(pm->InfoTextColor));
        p.drawText(info.adjusted(fLevel->TEXTOFFSET - 2, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   w.InfoText);
    }
    if (w.QsFrame) {
        p.setPen(QPen(QColor(210, 113, 35), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    } else {
        p.setPen(ExColor(clBtnShadow));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
}

void TExMenuWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (!fLevel)
        return;
    const QPoint gp = e->globalPosition().toPoint();
    if (fDrag == dgMove) {
        move(fDragBounds.topLeft() + gp - fDragStart);
        return;
    }
    if (fDrag == dgSize) {
        const QPoint d = gp - fDragStart;
        TExPopupMenu* pm = fLevel->ParentPopup();
        if (fDragEdges) {
            // The page follows the mouse: as many rows and characters as the size holds,
            // the edge that is not dragged staying where it was.
            const QRect r = ResizedBounds(d);
            QPointer<TExMenuWindow> self(this);
            pm->PopupResized(r, fDragEdges);
            if (!self || !fLevel)
                return;
            // Beside the mouse, away from the edge being dragged.
            QPoint at = gp + QPoint(16, 16);
            if (fDragEdges == TExPopupMenu::reLeft)
                at = gp + QPoint(-16 - 300, 16);
            else if (fDragEdges & TExPopupMenu::reTop)
                at = gp + QPoint(16, -16 - 2 * fontMetrics().height());
            ShowHint(pm->PopupResizeHint(fDragEdges), at, 300);
            return;
        }
        const QSize s(std::max(ExToolMinWidth, fDragBounds.width() + d.x()),
                      std::max(ExToolTitleHeight + 8, fDragBounds.height() + d.y()));
        resize(s);
        ShowHint(pm->ToolbarResizeHint(s, std::abs(d.x()) >= std::abs(d.y())), gp + QPoint(16, 16), 300);
        return;
    }
    if (IsPopupTop() && !(e->buttons() & Qt::LeftButton)) {
        const QPoint lp = e->position().toPoint();
        const int edges = ResizeEdgesAt(lp, true);
        const bool h = edges & (TExPopupMenu::reLeft | TExPopupMenu::reRight);
        const bool v = edges & (TExPopupMenu::reTop | TExPopupMenu::reBottom);
        const bool falling = edges == (TExPopupMenu::reLeft | TExPopupMenu::reTop)
            || edges == (TExPopupMenu::reRight | TExPopupMenu::reBottom);
        if (h && v)
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (h)
            setCursor(Qt::SizeHorCursor);
        else if (v)
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(MoveZoneAt(lp) ? Qt::SizeAllCursor : Qt::ArrowCursor);
        if (edges)
            return;
    }
    if (IsToolbarTop()) {
        const QPoint lp = e->position().toPoint();
        if (TitleRect().contains(lp) && !fLevel->ParentPopup()->ToolbarHint().isEmpty())
            QToolTip::showText(gp + QPoint(0, 16), fLevel->ParentPopup()->ToolbarHint(), this);
        const bool grip = fLevel->ParentPopup()->CanResize && SizeGripRect().contains(lp);
        setCursor(grip ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    }
    QPointer<TExMenuWindow> self(this);
    const bool dragged = fLevel->MouseDragMove(e->position().toPoint(), e->buttons() & Qt::LeftButton);
    if (!self || !fLevel)
        return; // the drag's handler hid the popup
    if (dragged) {
        fLastMouse = gp;
        setCursor(fLevel->IsDragging() ? Qt::DragMoveCursor : Qt::ArrowCursor);
        return;
    }
    if (gp == fLastMouse)
        return;
    // The first move after showing only records where the mouse is: a window that
    // opens under a resting mouse does not select the row under it.
    const bool first = fLastMouse == QPoint(-1, -1);
    fLastMouse = gp;
    if (first)
        return;
    bool isStatic = false;
    const int row = RowAt(e->position().toPoint(), isStatic);
    fLevel->MouseMoveRow(isStatic, row);
}

void TExMenuWindow::mousePressEvent(QMouseEvent* e)
{
    if (!fLevel || e->button() != Qt::LeftButton)
        return;
    if (IsToolbarTop()) {
        const QPoint lp = e->position().toPoint();
        fDragStart = e->globalPosition().toPoint();
        fDragBounds = geometry();
        if (CloseButtonRect().contains(lp)) {
            fDrag = dgClose;
            return;
        }
        if (TitleMenuButtonRect().contains(lp)) {
            ShowTitleMenu(mapToGlobal(TitleMenuButtonRect().bottomLeft()));
            return;
        }
        if (TitleRect().contains(lp)) {
            fLevel->CloseChildMenu();
            fDrag = dgMove;
            return;
        }
        if (fLevel->ParentPopup()->CanResize && SizeGripRect().contains(lp)) {
            fLevel->CloseChildMenu();
            fDrag = dgSize;
            return;
        }
    }
    if (IsPopupTop()) {
        const QPoint lp = e->position().toPoint();
        fDragStart = e->globalPosition().toPoint();
        fDragBounds = geometry();
        if (const int edges = ResizeEdgesAt(lp, false)) {
            fLevel->CloseChildMenu();
            fDrag = dgSize;
            fDragEdges = edges;
            return;
        }
        if (MoveZoneAt(lp)) {
            fLevel->CloseChildMenu();
            fDrag = dgMove;
            return;
        }
    }
    bool isStatic = false;
    if (const int row = RowAt(e->position().toPoint(), isStatic); row >= 0) {
        fLevel->MouseDownRow(isStatic, row, e->position().toPoint());
        return;
    }
    const int btn = ScrollButtonAt(e->position().toPoint());
    if (!btn)
        return;
    fScrollDown = btn == 2;
    const TExShiftState s = ShiftOf(e->modifiers());
    if (s & essShift) {
        fScrollDown ? fLevel->ScrollToBottom() : fLevel->ScrollToTop();
        return;
    }
    if (fLevel->ScrollStep(fScrollDown))
        fScroll.start(s & essCtrl ? 4 : 24);
}

void TExMenuWindow::mouseReleaseEvent(QMouseEvent* e)
{
    fScroll.stop();
    if (!fLevel)
        return;
    if (fDrag != dgNone) {
        const TDrag drag = fDrag;
        const int edges = fDragEdges;
        fDrag = dgNone;
        fDragEdges = 0;
        TExPopupMenu* pm = fLevel->ParentPopup();
        ShowHint(QString(), QPoint(), 0);
        const bool toolbar = pm->ToolbarMode();
        if (drag == dgMove && pos() != fDragBounds.topLeft())
            toolbar ? pm->ToolbarMoved(pos()) : pm->PopupMoved(pos());
        else if (drag == dgSize && !edges) // a popup's page followed the mouse already
            pm->ToolbarResized(size());
        else if (drag == dgClose && CloseButtonRect().contains(e->position().toPoint()))
            PostTitleCommand(-1);
        return;
    }
    if (e->button() == Qt::LeftButton) {
        QPointer<TExMenuWindow> self(this);
        const bool ended = fLevel->MouseUpDrag(e->globalPosition().toPoint(), !rect().contains(e->position().toPoint()));
        if (!self || !fLevel)
            return;
        if (ended) {
            setCursor(Qt::ArrowCursor);
            return;
        }
    }
    const TMouseButton b = e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
    const TExLevelWindow* w = fLevel->Window();
    TExPopupMenu* pm = fLevel->ParentPopup();
    if (w && pm && w->InfoVisible && e->position().y() >= height() - w->InfoHeight) {
        if (auto handler = pm->OnInfoMouseUp)
            handler(pm, b);
        return;
    }
    bool isStatic = false;
    const int row = RowAt(e->position().toPoint(), isStatic);
    if (row < 0)
        return;
    fLevel->MouseUpRow(isStatic, row, b, ShiftOf(e->modifiers()), e->globalPosition().toPoint());
}

void TExMenuWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (IsToolbarTop() && e->button() == Qt::LeftButton && TitleRect().contains(e->position().toPoint())
        && !TitleMenuButtonRect().contains(e->position().toPoint())
        && !CloseButtonRect().contains(e->position().toPoint())) {
        fDrag = dgNone;
        PostTitleCommand(51);
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

TExPopupMenu* TExMenuWindow::DropPopup() const
{
    TExPopupMenu* pm = fLevel ? fLevel->ParentPopup() : nullptr;
    return pm && pm->AcceptsDrops() ? pm : nullptr;
}

int TExMenuWindow::DragOverRow(QPoint P)
{
    bool isStatic = false;
    const int row = RowAt(P, isStatic);
    fLevel->MouseMoveRow(isStatic, row);
    return row;
}

void TExMenuWindow::dragEnterEvent(QDragEnterEvent* e)
{
    if (DropPopup())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TExMenuWindow::dragMoveEvent(QDragMoveEvent* e)
{
    TExPopupMenu* pm = DropPopup();
    if (!pm) {
        e->ignore();
        return;
    }
    // As a mouse move at the drag point: the entry under it is selected, a folder opens.
    QPointer<TExMenuWindow> self(this);
    DragOverRow(e->position().toPoint());
    if (!self)
        return;
    // The pointer says "no drop" where nothing would take the data.
    if (pm->OnDrop)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TExMenuWindow::dropEvent(QDropEvent* e)
{
    TExPopupMenu* pm = DropPopup();
    if (!pm) {
        e->ignore();
        return;
    }
    QPointer<TExMenuWindow> self(this);
    // The entry under the drop point is the selected one now, not only after the
    // submenu delay, so that a quick drop goes to the entry it was aimed at.
    const QPoint at = mapToGlobal(e->position().toPoint());
    const int row = DragOverRow(e->position().toPoint());
    if (self && fLevel && row >= 0)
        fLevel->SettleSelection();
    if (!self || !fLevel) {
        e->ignore();
        return;
    }
    const Qt::DropAction effect = pm->DropData(e->mimeData(), ShiftOf(e->modifiers()), at);
    if (!self)
        return;
    if (effect == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(effect);
    e->accept();
}

void TExMenuWindow::leaveEvent(QEvent*)
{
    fScroll.stop();
}

bool TExMenuWindow::IsPopupTop() const
{
    TExPopupMenu* pm = fLevel ? fLevel->ParentPopup() : nullptr;
    return pm && fLevel->Window() && fLevel == pm->Items() && !pm->ToolbarMode() && (pm->CanResize || pm->CanMove);
}

int TExMenuWindow::ResizeEdgesAt(QPoint p, bool Feedback) const
{
    return IsPopupTop() && fLevel->ParentPopup()->CanResize ? TExPopupMenu::ResizeZone(p, size(), Feedback) : 0;
}

bool TExMenuWindow::MoveZoneAt(QPoint p) const
{
    if (!IsPopupTop() || !fLevel->ParentPopup()->CanMove)
        return false;
    bool isStatic = false;
    const int row = RowAt(p, isStatic);
    const TExLevelWindow& w = *fLevel->Window();
    const std::vector<TExMenuItem*>& rows = isStatic ? w.StaticRows : w.Rows;
    return row >= 0 && row < int(rows.size()) && TExMenuItem::IsSeparatorItem(rows[std::size_t(row)]);
}

QRect TExMenuWindow::ResizedBounds(QPoint Delta) const
{
    QRect r = fDragBounds;
    constexpr int minW = ExToolMinWidth, minH = 40;
    if (fDragEdges & TExPopupMenu::reLeft)
        r.setLeft(std::min(r.left() + Delta.x(), r.right() + 1 - minW));
    if (fDragEdges & TExPopupMenu::reRight)
        r.setRight(std::max(r.right() + Delta.x(), r.left() + minW - 1));
    if (fDragEdges & TExPopupMenu::reTop)
        r.setTop(std::min(r.top() + Delta.y(), r.bottom() + 1 - minH));
    if (fDragEdges & TExPopupMenu::reBottom)
        r.setBottom(std::max(r.bottom() + Delta.y(), r.top() + minH - 1));
    return r;
}

bool TExMenuWindow::IsToolbarTop() const
{
    return fLevel && fLevel->ParentPopup() && fLevel->Window() && fLevel->Window()->TitleHeight > 0;
}

QRect TExMenuWindow::TitleRect() const
{
    return IsToolbarTop() ? QRect(0, 0, width(), fLevel->Window()->TitleHeight) : QRect();
}

QRect TExMenuWindow::CloseButtonRect() const
{
    const QRect t = TitleRect();
    return t.isValid() ? QRect(t.right() - t.height() + 1, 0, t.height(), t.height()) : QRect();
}

QRect TExMenuWindow::TitleMenuButtonRect() const
{
    const QRect c = CloseButtonRect();
    return c.isValid() ? c.translated(-c.width(), 0) : QRect();
}

QRect TExMenuWindow::SizeGripRect() const
{
    return IsToolbarTop() ? QRect(width() - 10, height() - 10, 10, 10) : QRect();
}

void TExMenuWindow::PaintTitle(QPainter& p)
{
    TExPopupMenu* pm = fLevel->ParentPopup();
    const QRect t = TitleRect();
    const QPalette pal = QApplication::palette();
    p.fillRect(t, pal.color(QPalette::Highlight));
    const QColor fore = pal.color(QPalette::HighlightedText);
    QFont f = ExQFont(pm->TextFont());
    f.setBold(true);
    p.setFont(f);
    p.setPen(fore);
    const QRect text = t.adjusted(4, 0, -(2 * t.height() + 2), 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(pm->ToolCaption().trimmed(), Qt::ElideRight, text.width()));
    // The title menu's button (three bars) and the close button (a cross).
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fore, 1.6));
    const QRect m = TitleMenuButtonRect().adjusted(5, 6, -5, -6);
    for (int i = 0; i < 3; ++i) {
        const double y = m.top() + i * m.height() / 2.0;
        p.drawLine(QPointF(m.left(), y), QPointF(m.right(), y));
    }
    const QRect c = CloseButtonRect().adjusted(6, 6, -6, -6);
    p.drawLine(c.topLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomLeft());
    p.restore();
    if (pm->CanResize && !pm->Collapsed()) {
        const QRect g = SizeGripRect();
        p.setPen(ExColor(clBtnShadow));
        for (int i = 3; i < 10; i += 3)
            p.drawLine(g.right() - i, g.bottom(), g.right(), g.bottom() - i);
    }
}

void TExMenuWindow::ShowTitleMenu(QPoint At)
{
    TExPopupMenu* pm = fLevel->ParentPopup();
    QMenu menu;
    menu.setObjectName(QStringLiteral("ToolTitleMenu"));
    for (int cmd : pm->ToolTitleMenuCommands()) {
        if (cmd <= 49) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(pm->ToolTitleMenuText(cmd));
        a->setObjectName(QStringLiteral("ToolCmd%1").arg(cmd));
        a->setData(cmd);
        a->setEnabled(pm->ToolTitleMenuEnabled(cmd));
        if (pm->ToolTitleMenuChecked(cmd)) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    menu.addSeparator();
    QAction* close = menu.addAction(QStringLiteral("×"));
    close->setData(-1);
    if (QAction* chosen = menu.exec(At))
        PostTitleCommand(chosen->data().toInt());
}

void TExMenuWindow::PostTitleCommand(int Cmd)
{
    TExPopupMenu* pm = fLevel ? fLevel->ParentPopup() : nullptr;
    if (!pm)
        return;
    QPointer<TExPopupMenu> guard(pm);
    QMetaObject::invokeMethod(
        pm,
        [guard, Cmd] {
            if (!guard)
                return;
            if (Cmd < 0)
                guard->CloseToolbarWindow();
            else
                guard->ToolTitleCommand(Cmd);
        },
        Qt::QueuedConnection);
}
