// The popup menu's windows: rows painted as the menu lays them out, the window never
// taking the focus, and (with QUILLET_SCREENSHOT_DIR set, under a real X server) the
// screenshot of the README.

#include "input/ExPopupMenu.h"
#include "input/ui/ExMenuWindow.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimDesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

void Pump(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

QList<TExMenuWindow*> MenuWindows()
{
    QList<TExMenuWindow*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TExMenuWindow*>(w); m && m->isVisible())
            list << m;
    return list;
}

TExMenuWindow* WindowOf(TExMenuItem* level)
{
    for (TExMenuWindow* w : MenuWindows())
        if (w->geometry().topLeft() == QPoint(level->Left(), level->Top()))
            return w;
    return nullptr;
}

int Darkness(QRgb c)
{
    return 255 - qGray(c);
}

class MenuWidgets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallExMenuWidgets(); }
    MenuWidgets()
    {
        // The menu finds its monitor through the desktop layer: here the screen Qt has.
        const QRect screen = QApplication::primaryScreen()->geometry();
        Sim.SetMonitors({{screen, screen}});
        Sim.Install();
        M.SubPopupDelay = 0;
        M.CustomFont = true;
        TExFont f;
        f.Name = QApplication::font().family();
        f.Size = 10;
        M.SetTextFont(f);
        M.SetBackgroundColor(0, clWhite);
        M.SetTextColor(0, clBlack);
        M.SetHighlightColor(0, 0x3060C0);
    }
    TExMenuItem* Add(const QString& caption, TExMenuItem* parent = nullptr)
    {
        auto* e = TExMenuItem::NewExMenuItem(0, caption);
        (parent ? parent : M.Items())->Add(e);
        return e;
    }
    QImage Grab(TExMenuItem* level)
    {
        TExMenuWindow* w = WindowOf(level);
        return w ? w->grab().toImage() : QImage();
    }
    TSimDesktop Sim;
    TExPopupMenu M;
};

TEST_F(MenuWidgets, RowsShowArrowCheckMarkAndSeparator)
{
    Add("plain");
    TExMenuItem* folder = Add("folder");
    Add("inside", folder);
    Add("-");
    TExMenuItem* check = Add("checked");
    check->SetCheckable(true);
    check->SetChecked(true);
    TExMenuItem* box = Add("unchecked");
    box->SetCheckable(true);
    M.Popup(50, 50, 0, psmAutotext);
    Pump();
    TExMenuWindow* w = WindowOf(M.Items());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isActiveWindow());
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    const QImage img = Grab(M.Items());
    ASSERT_FALSE(img.isNull());
    const TExLevelWindow& lw = *M.Items()->Window();
    ASSERT_EQ(lw.Rows.size(), 5u);

    // Submenu arrow at the right end of the folder row, centred.
    const QRect fr = w->RowRect(false, 1);
    int arrowDark = 0;
    for (int x = fr.right() - 13; x <= fr.right() - 5; ++x)
        arrowDark = std::max(arrowDark, Darkness(img.pixel(x, fr.center().y())));
    EXPECT_GT(arrowDark, 128);
    // No arrow on a plain row.
    const QRect pr = w->RowRect(false, 0);
    for (int x = pr.right() - 13; x <= pr.right() - 5; ++x)
        EXPECT_LT(Darkness(img.pixel(x, pr.center().y())), 40);

    // The separator: a grey line with a white one below it.
    const QRect sr = w->RowRect(false, 2);
    const int sy = sr.top() + (sr.height() - 1) / 2;
    EXPECT_EQ(img.pixel(sr.center().x(), sy), qRgb(128, 128, 128));
    EXPECT_EQ(img.pixel(sr.center().x(), sy + 1), qRgb(255, 255, 255));

    // The check mark fills the middle of its box; the empty box is hollow.
    auto boxInk = [&](const QRect& r) {
        int dark = 0;
        for (int y = r.center().y() - 2; y <= r.center().y() + 3; ++y)
            for (int x = 5; x <= 11; ++x)
                dark += Darkness(img.pixel(x, y)) > 100;
        return dark;
    };
    EXPECT_GT(boxInk(w->RowRect(false, 3)), 4);
    EXPECT_EQ(boxInk(w->RowRect(false, 4)), 0);

    // Selecting a row paints its background in the highlight colour.
    M.Items()->KeyDown(*std::make_unique<std::uint16_t>(vk::Down), 0);
    Pump();
    const QImage sel = Grab(M.Items());
    EXPECT_EQ(sel.pixel(pr.left() + 2, pr.top() + 2), qRgb(0x30, 0x60, 0xC0));
    M.Hide(hrClosed);
    Pump();
    EXPECT_TRUE(MenuWindows().isEmpty());
}

TEST_F(MenuWidgets, QuickSearchUnderlinesEveryMatch)
{
    M.SetQuickSearchCount(0);
    M.QuickSearchMenuText = true;
    M.QuickSearchMustStart = false;
    Add("Abcab");
    Add("zzz");
    M.Popup(50, 50, 0, psmAutotext);
    Pump();
    TExMenuWindow* w = WindowOf(M.Items());
    ASSERT_TRUE(w);
    TExMenuItem* item = M.Items()->FirstChild();
    auto render = [&] {
        QImage img(200, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        w->PaintRow(p, item, QRect(0, 0, 200, 30), false, true);
        return img;
    };
    const QImage plain = render();
    M.Items()->QuickEditMatchText = QStringLiteral("ab");
    const QImage marked = render();
    // Columns where the marks changed pixels.
    std::vector<bool> changed(200);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 30; ++y)
            if (plain.pixel(x, y) != marked.pixel(x, y))
                changed[x] = true;
    QFont f = ExQFont(M.TextFont());
    const QFontMetrics fm(f);
    const int left = M.Items()->TEXTOFFSET;
    auto mid = [&](int from, int to) {
        return left + (fm.horizontalAdvance(QStringLiteral("Abcab").left(from)) +
                       fm.horizontalAdvance(QStringLiteral("Abcab").left(to))) / 2;
    };
    EXPECT_TRUE(changed[mid(0, 2)]); // "Ab"
    EXPECT_TRUE(changed[mid(3, 5)]); // "ab"
    EXPECT_FALSE(changed[mid(2, 3)]); // "c" between them
    M.QuickSearchMustStart = true;
    const QImage first = render();
    bool second = false;
    for (int y = 0; y < 30; ++y)
        second |= first.pixel(mid(3, 5), y) != plain.pixel(mid(3, 5), y);
    EXPECT_FALSE(second); // must-start: only the first mark
    M.Items()->QuickEditMatchText.clear();
    M.Hide(hrClosed);
}

TEST_F(MenuWidgets, SubmenuOpensBesideItsRowAndFlipsAtTheEdge)
{
    const QRect screen = QApplication::primaryScreen()->geometry();
    Add("a");
    TExMenuItem* folder = Add("folder with a long name");
    Add("inside", folder);
    M.Popup(screen.right() - 150, 40, 0, psmAutotext);
    Pump();
    M.Items()->Select(folder, true, false, true);
    Pump(30);
    ASSERT_TRUE(folder->MenuVisible());
    // No room on the right: the submenu opens on the left, overlapping 6 px.
    EXPECT_EQ(folder->Left() + folder->Width(), M.Items()->Left() + 6);
    EXPECT_EQ(MenuWindows().size(), 2);
    M.Hide(hrClosed);
}

// A mouse event as the window receives it, with the buttons held during it.
void SendMouse(QWidget* W, QEvent::Type Type, QPoint Local, Qt::MouseButton Button, Qt::MouseButtons Held)
{
    QMouseEvent e(Type, QPointF(Local), QPointF(W->mapToGlobal(Local)), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
}

// The user drags from one point of the window by Delta with the left button (the mouse
// moves on the screen; the window may move under it).
void Drag(QWidget* W, QPoint From, QPoint Delta)
{
    const QPoint start = W->mapToGlobal(From);
    SendMouse(W, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        SendMouse(W, QEvent::MouseMove, W->mapFromGlobal(start + Delta * i / 4), Qt::NoButton, Qt::LeftButton);
    SendMouse(W, QEvent::MouseButtonRelease, W->mapFromGlobal(start + Delta), Qt::LeftButton, Qt::NoButton);
}

TEST_F(MenuWidgets, TheTopLevelIsResizedAtItsEdgesAndMovedByASeparator)
{
    for (int i = 1; i <= 14; ++i)
        Add(QStringLiteral("Entry number %1 of the list").arg(i));
    TExMenuItem* sep = TExMenuItem::NewExMenuItem(0, QStringLiteral("-"));
    M.Items()->InsertAfter(M.Items()->Child(6), sep);
    M.CanResize = true;
    M.CanMove = true;
    M.ResizeHintH = QStringLiteral("%d rows");
    M.ResizeHintV = QStringLiteral("%d characters");
    int moves = 0;
    M.OnPopupMove = [&moves](TExPopupMenu*) { ++moves; };
    M.Popup(100, 100, 0, psmAutotext);
    Pump();
    TExMenuWindow* w = WindowOf(M.Items());
    ASSERT_NE(w, nullptr);
    const QRect before = w->geometry();
    const int rowsBefore = int(M.Items()->Window()->Rows.size());
    ASSERT_EQ(rowsBefore, 15);

    // The cursor tells the edges and the separator apart from the rows.
    struct {
        QPoint At;
        Qt::CursorShape Shape;
    } cursors[] = {
        {{before.width() / 2, before.height() - 2}, Qt::SizeVerCursor},
        {{1, before.height() / 3}, Qt::SizeHorCursor},
        {{before.width() - 2, before.height() - 2}, Qt::SizeFDiagCursor},
        {{before.width() - 2, 1}, Qt::SizeBDiagCursor},
        {w->RowRect(false, 7).center(), Qt::SizeAllCursor},
        {w->RowRect(false, 3).center(), Qt::ArrowCursor},
    };
    for (const auto& c : cursors) {
        SendMouse(w, QEvent::MouseMove, c.At, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(w->cursor().shape(), c.Shape) << c.At.x() << "," << c.At.y();
    }

    // The bottom edge up by four rows: fewer rows, the top stays, the hint said how many.
    const int rowH = M.Items()->ItemHeight(M.Items()->FirstVisibleItem());
    const QPoint bottom(before.width() / 2, before.height() - 2);
    SendMouse(w, QEvent::MouseButtonPress, bottom, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, bottom - QPoint(0, 4 * rowH), Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(w->HintWindow(), nullptr);
    EXPECT_TRUE(w->HintWindow()->isVisible());
    EXPECT_TRUE(w->HintWindow()->text().endsWith(QStringLiteral(" rows"))) << w->HintWindow()->text().toStdString();
    SendMouse(w, QEvent::MouseButtonRelease, bottom - QPoint(0, 4 * rowH), Qt::LeftButton, Qt::NoButton);
    Pump();
    EXPECT_FALSE(w->HintWindow()->isVisible());
    EXPECT_TRUE(M.UserResized());
    EXPECT_LT(int(M.Items()->Window()->Rows.size()), rowsBefore);
    EXPECT_EQ(M.MaxItems, int(M.Items()->Window()->Rows.size()));
    EXPECT_EQ(w->geometry().top(), before.top());
    EXPECT_LT(w->height(), before.height());
    EXPECT_EQ(moves, 0) << "a resize is no move";

    // The left edge to the right: shorter captions, the right edge stays.
    const QRect mid = w->geometry();
    const int chars = M.MaxCaptionLength;
    Drag(w, QPoint(1, mid.height() / 3), QPoint(60, 0));
    Pump();
    EXPECT_LT(M.MaxCaptionLength, chars);
    EXPECT_EQ(w->geometry().right(), mid.right());
    EXPECT_LT(w->width(), mid.width());

    // Dragged by its separator, the popup moves and says so once; a row does not move it.
    const QRect placed = w->geometry();
    int sepRow = -1;
    for (int r = 0; r < int(M.Items()->Window()->Rows.size()); ++r)
        if (M.Items()->Window()->Rows[std::size_t(r)] == sep)
            sepRow = r;
    ASSERT_GE(sepRow, 0);
    Drag(w, w->RowRect(false, sepRow).center(), QPoint(50, 30));
    Pump();
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(w->geometry().topLeft(), placed.topLeft() + QPoint(50, 30));
    EXPECT_EQ(M.PopupPosition, placed.topLeft() + QPoint(50, 30));
    EXPECT_EQ(QPoint(M.Items()->Left(), M.Items()->Top()), placed.topLeft() + QPoint(50, 30));
    EXPECT_TRUE(M.PopupVisible());
    M.Hide(hrClosed);
    Pump();
    // Without the permissions the edges are rows like any other.
    M.CanResize = M.CanMove = false;
    M.Popup(100, 100, 0, psmAutotext);
    Pump();
    w = WindowOf(M.Items());
    ASSERT_NE(w, nullptr);
    SendMouse(w, QEvent::MouseMove, QPoint(w->width() / 2, w->height() - 2), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    M.Hide(hrClosed);
}

// Text dragged from another program over a popup selects the entry under it and opens
// a folder as the mouse would; the drop goes to the popup's handler with the entry it
// went to, and is refused when the handler takes nothing or the popup takes no drops.
TEST_F(MenuWidgets, DataDraggedOverSelectsEntriesAndTheDropAsksThePopup)
{
    TExMenuItem* first = Add("first");
    TExMenuItem* folder = Add("folder");
    TExMenuItem* inner = Add("inner", folder);
    M.DragDropEnabled = true;
    struct TDrop {
        TExMenuItem* Item;
        QString Text;
        QPoint At;
    };
    QList<TDrop> drops;
    Qt::DropAction answer = Qt::CopyAction;
    M.OnDrop = [&](TExPopupMenu*, TExMenuItem* Item, const QMimeData* Data, TExShiftState, QPoint At,
                   Qt::DropAction& Effect) {
        drops.append({Item, Data->text(), At});
        Effect = answer;
    };
    M.Popup(100, 100, 0, psmAutotext);
    Pump();
    TExMenuWindow* w = WindowOf(M.Items());
    ASSERT_NE(w, nullptr);
    QMimeData data;
    data.setText(QStringLiteral("dropped text"));
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    auto enter = [&](QWidget* Target, QPoint P) {
        QDragEnterEvent e(P, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &e);
        return e.isAccepted();
    };
    auto over = [&](QWidget* Target, QPoint P) {
        QDragMoveEvent e(P, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &e);
        return e.isAccepted();
    };
    auto drop = [&](QWidget* Target, QPoint P, Qt::DropAction* Done = nullptr) {
        QDropEvent e(QPointF(P), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &e);
        if (Done)
            *Done = e.dropAction();
        return e.isAccepted();
    };
    EXPECT_TRUE(enter(w, w->RowRect(false, 0).center()));
    EXPECT_TRUE(over(w, w->RowRect(false, 1).center()));
    Pump(30);
    EXPECT_EQ(M.SelectedItem(), folder);
    ASSERT_TRUE(folder->MenuVisible()) << "a folder opens under the drag";
    TExMenuWindow* sub = WindowOf(folder);
    ASSERT_NE(sub, nullptr);
    const QPoint at = sub->RowRect(false, 0).center();
    // Qt sends the moves and the drop to the window that took the last enter, as the
    // desktop does when the drag crosses into the submenu's window.
    EXPECT_TRUE(enter(sub, at));
    EXPECT_TRUE(over(sub, at));
    // Dropped at once, before the submenu delay settled the entry under it: the drop
    // still goes to that entry, not to the folder selected before.
    Qt::DropAction done = Qt::IgnoreAction;
    EXPECT_TRUE(drop(sub, at, &done));
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0].Item, inner);
    EXPECT_EQ(drops[0].Text, QStringLiteral("dropped text"));
    EXPECT_EQ(drops[0].At, sub->mapToGlobal(at));
    EXPECT_EQ(done, Qt::CopyAction);
    // A handler that takes nothing refuses the drop.
    answer = Qt::IgnoreAction;
    EXPECT_TRUE(enter(sub, at));
    EXPECT_FALSE(drop(sub, at));
    EXPECT_EQ(drops.size(), 2);
    // Without a handler the drag still selects, but the pointer shows that no drop is taken.
    auto handler = M.OnDrop;
    M.OnDrop = nullptr;
    EXPECT_TRUE(enter(w, w->RowRect(false, 0).center()));
    EXPECT_FALSE(over(w, w->RowRect(false, 0).center()));
    Pump(30);
    EXPECT_EQ(M.SelectedItem(), first);
    EXPECT_FALSE(drop(w, w->RowRect(false, 0).center()));
    M.OnDrop = handler;
    // A popup that takes no drops refuses the drag itself and never asks.
    M.DragDropEnabled = false;
    EXPECT_FALSE(enter(w, w->RowRect(false, 0).center()));
    EXPECT_FALSE(over(w, w->RowRect(false, 0).center()));
    EXPECT_FALSE(drop(w, w->RowRect(false, 0).center()));
    EXPECT_EQ(drops.size(), 2);
    M.Hide(hrClosed);
}

TEST_F(MenuWidgets, Screenshot)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    M.SubPopupDelay = 0;
    M.SetShowItemHints(true);
    M.HintLength = 200;
    M.HintDelay = 0;
    M.SetQuickSearchCount(0);
    M.QuickSearchMenuText = true;
    M.QuickSearchMustStart = false;
    M.StaticHotkeyPosition = 1;
    for (int i = 1; i <= 9; ++i)
        M.AddStaticHotkey(TExShortcut(vk::Numpad0 + i));
    M.InfoMessage = QStringLiteral("Press %s to insert the selected phrase");
    TExMenuItem* sig = Add("Signature (formal)");
    sig->Hint = QStringLiteral("Best regards,\nAnna Example");
    Add("Signature (short)");
    TExMenuItem* folder = Add("Addresses");
    for (const char* s : {"Office", "Home", "Shipping"})
        Add(s, folder);
    Add("-");
    Add("Meeting notes");
    Add("Out of office");
    // A desktop behind the popup (a bare X server paints its root black).
    QWidget desktop(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    desktop.setAttribute(Qt::WA_ShowWithoutActivating);
    desktop.setStyleSheet(QStringLiteral("background: #5a6e8c"));
    desktop.setGeometry(0, 0, 700, 420);
    desktop.show();
    Pump(50);
    M.Popup(60, 60, 0, psmAutotext);
    Pump(50);
    M.Items()->Select(folder, true, false, true);
    Pump(100);
    QDir().mkpath(dir);
    QScreen* s = QApplication::primaryScreen();
    s->grabWindow(0, 0, 0, 700, 420).save(dir + QStringLiteral("/popup-menu.png"));
    M.Hide(hrClosed);
    Pump(50);
    // The same popup with the quick search line and a row hint.
    M.Popup(60, 60, 0, psmAutotext);
    Pump(50);
    M.Items()->DoChar('s');
    M.Items()->DoChar('i');
    Pump(200);
    Pump(100);
    s->grabWindow(0, 0, 0, 700, 420).save(dir + QStringLiteral("/popup-menu-search.png"));
    M.Hide(hrClosed);
    Pump(50);
    // Its bottom edge being dragged up: the hint says how many rows stay.
    M.CanResize = true;
    M.ResizeHintH = QStringLiteral("%d rows: drag to change the height");
    M.Popup(60, 60, 0, psmAutotext);
    Pump(50);
    TExMenuWindow* w = WindowOf(M.Items());
    ASSERT_NE(w, nullptr);
    const QPoint edge(w->width() / 2, w->height() - 2);
    const int rowH = M.Items()->ItemHeight(M.Items()->FirstVisibleItem());
    SendMouse(w, QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, edge - QPoint(0, 2 * rowH), Qt::NoButton, Qt::LeftButton);
    Pump(100);
    s->grabWindow(0, 0, 0, 700, 420).save(dir + QStringLiteral("/popup-menu-resize.png"));
    SendMouse(w, QEvent::MouseButtonRelease, edge - QPoint(0, 2 * rowH), Qt::LeftButton, Qt::NoButton);
    Pump(50);
    M.Hide(hrClosed);
}

} // namespace
