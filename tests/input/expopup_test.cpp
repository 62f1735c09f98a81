// The popup menu without widgets: item lists, the layout rules, keys, quick search,
// execution and hiding, on the fixed text metrics (rows 22 px high, 7 px a letter).

#include "input/ExPopupMenu.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int RowH = 22; // fixed metrics: 13 + 9

TExMenuItem* Entry(const QString& caption, std::function<void(TExMenuItem*)> click = {})
{
    return TExMenuItem::NewExMenuItem(0, caption, false, false, true, clMenu, std::move(click));
}

void Pump(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

QStringList Page(const TExMenuItem* level)
{
    QStringList s;
    if (level->Window())
        for (TExMenuItem* r : level->Window()->Rows)
            s << (TExMenuItem::IsSeparatorItem(r) ? QStringLiteral("-") : r->GetFullCaption(0));
    return s;
}

QStringList Visible(const TExMenuItem* level)
{
    QStringList s;
    for (TExMenuItem* c = level->FirstChild(); c; c = c->NextMenu())
        if (c->ItemVisible())
            s << (TExMenuItem::IsSeparatorItem(c) ? QStringLiteral("-") : c->GetFullCaption(0));
    return s;
}

class PopupFixture : public ::testing::Test {
protected:
    PopupFixture()
    {
        Sim.Install();
        Sim.SetMonitors({{QRect(0, 0, 800, 600), QRect(0, 0, 800, 560)}});
        M.SubPopupDelay = 0;
        M.HintDelay = 0;
    }
    TExMenuItem* Add(const QString& caption, TExMenuItem* parent = nullptr)
    {
        TExMenuItem* e = Entry(caption, [this](TExMenuItem* i) { Clicked << i->GetFullCaption(0); });
        (parent ? parent : M.Items())->Add(e);
        return e;
    }
    void AddMany(int n, TExMenuItem* parent = nullptr)
    {
        for (int i = 0; i < n; ++i)
            Add(QStringLiteral("e%1").arg(i), parent);
    }
    TExMenuItem* Root() { return M.Items(); }
    void Key(std::uint16_t k, TExShiftState s = 0)
    {
        TExMenuItem* level = M.CurrentMenu() ? M.CurrentMenu() : Root();
        level->KeyDown(k, s);
        Pump();
    }
    QString Selected()
    {
        TExMenuItem* level = M.CurrentMenu();
        if (!level)
            return {};
        if (level->SelectedInStatic()) {
            const int r = level->Window()->StaticSelRow;
            return r < 0 ? QString() : level->Window()->StaticRows[r]->GetFullCaption(0);
        }
        TExMenuItem* s = level->SelectedItem();
        return s ? s->GetFullCaption(0) : QString();
    }

    TSimDesktop Sim;
    TExPopupMenu M;
    QStringList Clicked;
};

// ---- Items ---------------------------------------------------------------------------------------

TEST(ExMenuItems, LinkingCountsAndIgnoredCalls)
{
    TExPopupMenu m;
    TExMenuItem* root = m.Items();
    TExMenuItem* a = Entry("a");
    TExMenuItem* c = Entry("c");
    root->Add(a);
    root->Add(c);
    root->InsertAfter(a, Entry("b"));
    root->InsertAfter(nullptr, Entry("first"));
    root->Add(nullptr);
    root->StaticAdd(nullptr);
    root->StaticInsert(-1, Entry("never"));
    root->StaticAdd(Entry("pinned"));
    EXPECT_EQ(Visible(root), QStringList({"first", "a", "b", "c"}));
    EXPECT_EQ(root->ChildCount(), 4);
    EXPECT_EQ(root->Count(), 5);
    EXPECT_EQ(root->StaticCount(), 1);
    EXPECT_EQ(a->Level(), 1);
    EXPECT_EQ(a->ParentPopup(), &m);
    EXPECT_TRUE(root->GetStaticItem(0)->IsStatic());

    TExPopupMenu other;
    TExMenuItem* foreign = Entry("x");
    other.Items()->Add(foreign);
    root->Delete(foreign); // not a child: nothing happens
    EXPECT_EQ(other.Items()->ChildCount(), 1);
    root->Delete(a);
    EXPECT_EQ(Visible(root), QStringList({"first", "b", "c"}));
    root->StaticDelete(5);
    EXPECT_EQ(root->StaticCount(), 1);
    root->Clear();
    EXPECT_EQ(root->ChildCount(), 0);
    EXPECT_EQ(root->StaticCount(), 1);
}

TEST(ExMenuItems, SeparatorsAndCaptionCut)
{
    TExPopupMenu m;
    m.MaxCaptionLength = 5;
    struct {
        std::array<const char*, 5> Cols;
        bool Separator;
    } cases[] = {
        {{"-", "", "", "", ""}, true},
        {{"", "", "", "", ""}, true},
        {{"-", "-", "", "", "-"}, true},
        {{"-", "text", "", "", ""}, false},
        {{"--", "", "", "", ""}, false},
    };
    for (const auto& c : cases) {
        TExMenuItem item;
        for (int i = 0; i < 5; ++i)
            item.SetCaption(i, QString::fromUtf8(c.Cols[i]));
        EXPECT_EQ(TExMenuItem::IsSeparatorItem(&item), c.Separator) << c.Cols[0] << "|" << c.Cols[1];
    }
    EXPECT_FALSE(TExMenuItem::IsSeparatorItem(nullptr));

    TExMenuItem* exact = Entry("12345");
    TExMenuItem* longer = Entry("123456");
    TExMenuItem* huge = Entry(QString(10000, QLatin1Char('x')));
    m.Items()->Add(exact);
    m.Items()->Add(longer);
    m.Items()->Add(huge);
    EXPECT_EQ(exact->MenuText(), "12345");
    EXPECT_EQ(longer->MenuText(), QString("12345") + QChar(0x2026));
    EXPECT_EQ(longer->GetFullCaption(0), "123456");
    EXPECT_EQ(huge->GetCaptionLength(0), 5);
    EXPECT_EQ(huge->GetCaption(7), QString());
}

TEST(ExMenuItems, RadioGroupsAndColumnColours)
{
    TExPopupMenu m;
    TExMenuItem* r1 = Entry("r1");
    TExMenuItem* r2 = Entry("r2");
    TExMenuItem* other = Entry("other group");
    TExMenuItem* box = Entry("box");
    for (TExMenuItem* i : {r1, r2, other, box})
        m.Items()->Add(i);
    r1->SetGroupIndex(1);
    r2->SetGroupIndex(1);
    other->SetGroupIndex(2);
    box->SetCheckable(true);
    EXPECT_TRUE(r1->Checkable()); // a group makes it checkable
    other->SetChecked(true);
    box->SetChecked(true);
    r1->SetChecked(true);
    r2->SetChecked(true);
    EXPECT_FALSE(r1->Checked());
    EXPECT_TRUE(r2->Checked());
    EXPECT_TRUE(other->Checked());
    EXPECT_TRUE(box->Checked());

    m.SetCapIndex(4); // refused
    EXPECT_EQ(m.CapIndex(), 0);
    m.SetCapIndex(1);
    m.SetBackgroundColor(1, 0x123456);
    EXPECT_EQ(m.BackgroundColor(4), 0x123456u);
    EXPECT_EQ(m.BackgroundColor(7), clMenu);
    EXPECT_EQ(m.TextColor(-1), clBtnText);
}

TEST(ExMenuItems, SortPutsFoldersFirstThenCaptions)
{
    struct {
        int Type, Dir;
        QStringList Expected;
    } cases[] = {
        {1, 0, {"Folder", "apple", "Banana", "cherry"}},
        {1, 1, {"Folder", "cherry", "Banana", "apple"}},
        {2, 0, {"Folder", "apple", "cherry", "Banana"}}, // equal lengths keep their order
        {3, 0, {"cherry", "apple", "Folder", "Banana"}},
    };
    for (const auto& c : cases) {
        TExPopupMenu m;
        for (const char* s : {"cherry", "apple", "Folder", "Banana"})
            m.Items()->Add(Entry(s));
        m.Items()->Child(2)->Add(Entry("inside"));
        m.Items()->Sort(c.Type, -1, c.Dir, false);
        EXPECT_EQ(Visible(m.Items()), c.Expected) << c.Type << "/" << c.Dir;
        EXPECT_EQ(m.Items()->LastChild()->NextMenu(), nullptr);
        EXPECT_EQ(m.Items()->FirstChild()->PrevMenu(), nullptr);
    }
}

TEST(ExMenuItems, SeparatorTidying)
{
    TExPopupMenu m;
    for (const char* s : {"-", "a", "-", "-", "b", "-"})
        m.Items()->Add(Entry(s));
    m.Items()->TidySeparators();
    EXPECT_EQ(Visible(m.Items()), QStringList({"a", "-", "b"}));
}

// ---- Layout rules ----------------------------------------------------------------------------------------

TEST(ExPopupLayout, AvailableHeight)
{
    struct {
        const char* Name;
        TExHeightInput In;
        int Expected;
        TRectSide Side;
    } cases[] = {
        {"monitor height", {QRect(0, 0, 800, 600)}, 600, rsBottom},
        {"MaxHeight", {QRect(0, 0, 800, 600), false, {}, false, rsBottom, 0, 300}, 300, rsBottom},
        {"monitor above the primary", {QRect(0, -1080, 1920, 1080)}, 1080, rsBottom},
        {"room below the caret", {QRect(0, 0, 800, 600), true, QRect(0, 100, 800, 20)}, 480, rsBottom},
        {"more room above", {QRect(0, 0, 800, 600), true, QRect(0, 500, 800, 20)}, 500, rsTop},
        {"mode 2 prefers above", {QRect(0, 0, 800, 600), true, QRect(0, 100, 800, 20), false, rsBottom, 2}, 100, rsTop},
        {"mode 1 prefers below", {QRect(0, 0, 800, 600), true, QRect(0, 500, 800, 20), false, rsBottom, 1}, 80, rsBottom},
        {"stacked monitor, caret near its top", {QRect(0, -1080, 1920, 1080), true, QRect(0, -1000, 800, 20)}, 980, rsBottom},
        {"stacked monitor, caret near its bottom", {QRect(0, -1080, 1920, 1080), true, QRect(0, -100, 800, 20)}, 980, rsTop},
        {"submenu takes its parent's side", {QRect(0, 0, 800, 600), true, QRect(0, 100, 800, 20), true, rsTop}, 100, rsTop},
    };
    for (const auto& c : cases) {
        TRectSide side = rsBottom;
        EXPECT_EQ(ExAvailableHeight(c.In, side), c.Expected) << c.Name;
        EXPECT_EQ(side, c.Side) << c.Name;
    }
}

TEST(ExPopupLayout, RowsThatFit)
{
    const std::vector<int> forty(40, 20);
    // 600 px: rows while 600 >= 4 + rows*20 + 20 (buttons).
    EXPECT_EQ(ExRowsThatFit(forty, 600, 48, 4, 0, 0), 28);
    EXPECT_EQ(ExRowsThatFit(forty, 600, 48, 4, 0, 10), 10);
    EXPECT_EQ(ExRowsThatFit(forty, 600, 48, 4, 30, 0), 27); // an info line takes room
    // A monitor smaller than the minimum height still shows the first row.
    EXPECT_EQ(ExRowsThatFit(forty, 10, 0, 4, 0, 0), 1);
    EXPECT_EQ(ExRowsThatFit({}, 600, 48, 4, 0, 0), 0);
}

TEST(ExPopupLayout, Placement)
{
    const QRect mon(0, 0, 800, 600);
    struct {
        const char* Name;
        TExPlaceInput In;
        QPoint Expected;
        bool Direction;
    } cases[] = {
        {"fits", {mon, QRect(100, 100, 200, 300)}, {100, 100}, true},
        {"top level past the bottom opens upwards", {mon, QRect(100, 500, 200, 300)}, {100, 200}, true},
        {"top level taller than the monitor stays at its top", {mon, QRect(100, 500, 200, 700)}, {100, 0}, true},
        {"top level past the right edge moves left", {mon, QRect(700, 100, 200, 100)}, {500, 100}, false},
        {"submenu without room on the right opens left, overlapping 6 px",
         {mon, QRect(694, 100, 200, 100), false, {}, rsBottom, true, QRect(500, 90, 200, 300), true, 0, true},
         {306, 100},
         false},
        {"submenu near the bottom ends level with its parent row",
         {mon, QRect(300, 550, 200, 200), false, {}, rsBottom, true, QRect(100, 400, 206, 200), true, 580, true},
         {300, 380},
         true},
        {"leftward submenu without room on the left turns right",
         {mon, QRect(150, 100, 200, 100), false, {}, rsBottom, true, QRect(50, 90, 100, 300), true, 0, false},
         {150, 100},
         true},
        {"below the caret line", {mon, QRect(100, 100, 200, 100), true, QRect(0, 80, 800, 20), rsBottom}, {100, 100}, true},
        {"above the caret line", {mon, QRect(100, 500, 200, 100), true, QRect(0, 480, 800, 20), rsTop}, {100, 380}, true},
        {"monitor left of the primary",
         {QRect(-1920, 0, 1920, 1080), QRect(-300, 100, 200, 100)},
         {-300, 100},
         true},
        {"right edge of a monitor left of the primary",
         {QRect(-1920, 0, 1920, 1080), QRect(-100, 100, 200, 100)},
         {-300, 100},
         false},
    };
    for (const auto& c : cases) {
        bool dir = c.In.Direction;
        EXPECT_EQ(ExPlaceWindow(c.In, dir), c.Expected) << c.Name;
        EXPECT_EQ(dir, c.Direction) << c.Name;
    }
}

TEST(ExPopupLayout, ResizeZonesOfThePopupsEdges)
{
    using P = TExPopupMenu;
    const QSize client(200, 100);
    struct {
        QPoint At;
        int Press, Feedback;
    } cases[] = {
        {{100, 50}, 0, 0},                             // the rows
        {{0, 0}, P::reTop | P::reLeft, P::reTop | P::reLeft},
        {{199, 0}, P::reTop | P::reRight, P::reTop | P::reRight},
        {{100, 3}, P::reTop, P::reTop},
        {{100, 4}, 0, 0},
        {{3, 50}, P::reLeft, P::reLeft},
        {{192, 50}, 0, 0},
        {{193, 50}, P::reRight, 0},                    // a press grabs 4 px more at the right
        {{197, 50}, P::reRight, P::reRight},
        {{100, 90}, 0, 0},
        {{100, 91}, 0, P::reBottom},                   // the cursor shows the bottom band sooner
        {{100, 92}, 0, P::reBottom},
        {{100, 93}, P::reBottom, P::reBottom},
        {{193, 95}, P::reBottom | P::reRight, P::reBottom},
        {{197, 99}, P::reBottom | P::reRight, P::reBottom | P::reRight},
        {{1, 99}, P::reBottom | P::reLeft, P::reBottom | P::reLeft},
        {{-1, 50}, 0, 0},                              // outside
        {{200, 50}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::ResizeZone(c.At, client, false), c.Press) << c.At.x() << "," << c.At.y();
        EXPECT_EQ(P::ResizeZone(c.At, client, true), c.Feedback) << c.At.x() << "," << c.At.y();
    }
    EXPECT_EQ(P::ResizeZone(QPoint(0, 0), QSize(), false), 0);
}

// ---- Showing, paging and keys -----------------------------------------------------------------------------

TEST_F(PopupFixture, PageHoldsWhatFitsAndScrollButtonsShow)
{
    AddMany(40);
    M.Popup(10, 0, 0, psmPlain);
    ASSERT_TRUE(Root()->Window());
    const TExLevelWindow& w = *Root()->Window();
    // 600 px: 4 + n*22 + 20 (buttons) <= 600 -> 26 rows.
    EXPECT_EQ(int(w.Rows.size()), 26);
    EXPECT_TRUE(w.DownEnabled);
    EXPECT_FALSE(w.UpEnabled);
    EXPECT_LE(w.Top + w.ClientHeight, 600);
    M.Hide(hrClosed);
    M.MaxItems = 10;
    M.Popup(10, 0, 0, psmPlain);
    EXPECT_EQ(int(Root()->Window()->Rows.size()), 10);
    EXPECT_TRUE(Root()->Window()->DownVisible);
    // One step at the last page does nothing.
    Key(vk::End);
    EXPECT_EQ(Selected(), "e39");
    EXPECT_FALSE(Root()->ScrollStep(true));
    EXPECT_EQ(Page(Root()).last(), "e39");
}

struct TKeyCase {
    const char* Name;
    std::vector<std::uint16_t> Keys;
    QString Selected;
};

TEST_F(PopupFixture, KeyboardNavigation)
{
    const TKeyCase cases[] = {
        {"down selects the first", {vk::Down}, "e0"},
        {"down twice", {vk::Down, vk::Down}, "e1"},
        {"up wraps to the last, scrolling to the end", {vk::Down, vk::Up}, "e29"},
        {"end", {vk::End}, "e29"},
        {"end then down wraps to the top", {vk::End, vk::Down}, "e0"},
        {"home", {vk::End, vk::Home}, "e0"},
        {"page down", {vk::Down, vk::Next}, "e9"},
        {"page down twice", {vk::Down, vk::Next, vk::Next}, "e18"},
        {"page up", {vk::End, vk::Prior}, "e20"},
        {"down scrolls past the page", {vk::Down, vk::Down, vk::Down, vk::Down, vk::Down, vk::Down, vk::Down, vk::Down,
                                        vk::Down, vk::Down, vk::Down},
         "e10"},
    };
    AddMany(30);
    M.MaxItems = 10;
    for (const TKeyCase& c : cases) {
        M.Popup(0, 0, 0, psmAutotext);
        for (std::uint16_t k : c.Keys)
            Key(k);
        EXPECT_EQ(Selected(), c.Selected) << c.Name;
        M.Hide(hrClosed);
    }
}

TEST_F(PopupFixture, SubmenusRightLeftAndStaticEntries)
{
    Add("a");
    TExMenuItem* folder = Add("folder");
    Add("inner 1", folder);
    Add("inner 2", folder);
    Root()->StaticAdd(Entry("pinned"));
    M.Popup(100, 100, 0, psmAutotext);
    Key(vk::Down);
    Key(vk::Right);
    EXPECT_EQ(M.CurrentMenu(), folder);
    EXPECT_EQ(Selected(), "inner 1");
    ASSERT_TRUE(folder->Window());
    EXPECT_EQ(folder->Left(), Root()->Left() + Root()->Width() - 6);
    Key(vk::Left);
    EXPECT_EQ(M.CurrentMenu(), Root());
    EXPECT_FALSE(folder->MenuVisible());
    // Up from the first entry goes to the last static entry (the pinned one).
    Key(vk::Home);
    Key(vk::Up);
    EXPECT_EQ(Selected(), "pinned");
    Key(vk::Down);
    EXPECT_EQ(Selected(), "a");
    // Enter on a folder executes nothing.
    Key(vk::Down);
    Key(vk::Return);
    EXPECT_TRUE(Clicked.isEmpty());
    EXPECT_TRUE(M.PopupVisible());
}

TEST_F(PopupFixture, EnterAndExecuteKeyRunAfterTheKeyMessage)
{
    AddMany(3);
    M.ExecuteKey = vk::Tab;
    M.Popup(0, 0, 0, psmAutotext);
    Key(vk::Down);
    std::uint16_t k = vk::Return;
    Root()->KeyDown(k, 0);
    EXPECT_EQ(k, 0);                 // taken
    EXPECT_TRUE(Clicked.isEmpty());  // not yet: posted
    Pump();
    EXPECT_EQ(Clicked, QStringList({"e0"}));
    EXPECT_FALSE(M.PopupVisible());

    Clicked.clear();
    M.Popup(0, 0, 0, psmAutotext);
    Key(vk::Down);
    Key(vk::Down);
    Key(vk::Tab);
    EXPECT_EQ(Clicked, QStringList({"e1"}));
}

TEST_F(PopupFixture, StaticHotkeysSelectRowsOfThePage)
{
    AddMany(5);
    for (int i = 1; i <= 3; ++i)
        M.AddStaticHotkey(TExShortcut(vk::Numpad0 + i));
    M.StaticHotkeyPosition = 1;
    M.Popup(0, 0, 0, psmAutotext);
    Key(vk::Numpad0 + 2);
    EXPECT_EQ(Selected(), "e1");
    EXPECT_EQ(Root()->Child(0)->GetCaption(1), HotkeyToText(TExShortcut(vk::Numpad0 + 1)));
    EXPECT_EQ(Root()->Child(4)->GetCaption(1), QString()); // beyond the last hotkey
    std::uint16_t k = vk::Numpad0 + 9; // no such hotkey: left to the list
    Root()->KeyDown(k, 0);
    EXPECT_EQ(k, vk::Numpad0 + 9);
}

TEST_F(PopupFixture, FirstLetterJumpWithoutQuickSearch)
{
    for (const char* s : {"apple", "Banana", "berry", "cherry"})
        Add(s);
    M.Popup(0, 0, 0, psmAutotext);
    EXPECT_FALSE(Root()->DoChar('b'));
    EXPECT_EQ(Selected(), "Banana");
    Root()->DoChar('B');
    EXPECT_EQ(Selected(), "berry");
    Root()->DoChar('b');
    EXPECT_EQ(Selected(), "Banana"); // wraps round
}

// ---- Quick search ------------------------------------------------------------------------------------------

TEST_F(PopupFixture, QuickSearchFiltersRefusesAndClears)
{
    M.SetQuickSearchCount(0);
    M.QuickSearchMenuText = true;
    M.QuickSearchMustStart = false;
    for (const char* s : {"signature", "sincerely", "address", "-", "Assign"})
        Add(s);
    M.Popup(0, 0, 0, psmAutotext);
    EXPECT_TRUE(Root()->DoChar('s'));
    EXPECT_TRUE(Root()->DoChar('i'));
    Pump(ExQuickSearchDelay + 30);
    EXPECT_EQ(Visible(Root()), QStringList({"signature", "sincerely", "Assign"}));
    EXPECT_EQ(Selected(), "signature");
    EXPECT_TRUE(Root()->Window()->QsFrame);
    EXPECT_FALSE(Root()->DoChar('x')); // matches nothing: refused, the filter stays
    EXPECT_EQ(Root()->QuickEditMatchText, "si");
    EXPECT_TRUE(Root()->DoChar('g'));
    EXPECT_EQ(Visible(Root()), QStringList({"signature", "Assign"}));
    EXPECT_TRUE(Root()->DoChar('n'));
    EXPECT_TRUE(Root()->DoChar('a'));
    EXPECT_EQ(Visible(Root()), QStringList({"signature"}));
    EXPECT_FALSE(Root()->DoChar('t')); // one entry left: no further character
    EXPECT_TRUE(Root()->DoChar(QChar(8)));
    EXPECT_EQ(Root()->QuickEditMatchText, "sign");
    Key(vk::Escape); // clears the search
    EXPECT_TRUE(M.PopupVisible());
    EXPECT_EQ(Visible(Root()), QStringList({"signature", "sincerely", "address", "-", "Assign"}));
    Key(vk::Escape); // closes
    EXPECT_FALSE(M.PopupVisible());
}

TEST_F(PopupFixture, RecursiveSearchShowsCopiesThatRunTheRealEntry)
{
    M.SetQuickSearchCount(0);
    M.QuickSearchMenuText = true;
    M.QuickSearchRecursive = true;
    Add("top");
    TExMenuItem* folder = Add("folder");
    Add("deep one", folder);
    Add("other", folder);
    M.Popup(0, 0, 0, psmAutotext);
    EXPECT_TRUE(Root()->DoChar('d'));
    Pump(ExQuickSearchDelay + 30);
    EXPECT_EQ(Visible(Root()), QStringList({"deep one"}));
    ASSERT_NE(Root()->LastChild()->RealMenu(), nullptr);
    Key(vk::Return);
    EXPECT_EQ(Clicked, QStringList({"deep one"}));
    EXPECT_EQ(M.ClickedItem(), folder->FirstChild());
    // Hiding cleared the search: the copies are gone.
    EXPECT_EQ(Root()->ChildCount(), 2);
    EXPECT_EQ(Visible(Root()), QStringList({"top", "folder"}));
}

TEST_F(PopupFixture, ExtendedSearchAsksTheOwner)
{
    M.SetQuickSearchCount(0);
    M.QuickSeachExtended = true;
    M.OnQuickSearch = [](TExPopupMenu*, TExMenuItem* item, QString& text) {
        text = item->GetFullCaption(0) == "sig" ? QStringLiteral("Best regards") : QStringLiteral("other");
    };
    Add("sig");
    Add("addr");
    M.Popup(0, 0, 0, psmAutotext);
    EXPECT_TRUE(Root()->DoChar('r'));
    EXPECT_EQ(Visible(Root()), QStringList({"sig", "addr"})); // "other" holds an r too
    EXPECT_TRUE(Root()->DoChar('e'));
    EXPECT_EQ(Visible(Root()), QStringList({"sig"}));
    EXPECT_FALSE(Root()->DoChar('g')); // one entry left
}

// ---- Hiding ---------------------------------------------------------------------------------------------------

TEST_F(PopupFixture, HideReasonsAndTheOpenPopupCount)
{
    std::vector<THideReason> hides;
    M.OnHide = [&](TExPopupMenu*, THideReason r) { hides.push_back(r); };
    TExMenuItem* folder = Add("folder");
    Add("inner", folder);
    const int base = TExPopupMenu::OpenPopupCount();
    M.Popup(0, 0, 0, psmPlain);
    M.Popup(0, 0, 0, psmPlain); // shown while shown: hidden first (reason 3)
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), base + 1);
    Key(vk::Down);
    Key(vk::Right);
    EXPECT_TRUE(folder->MenuVisible());
    M.HideOnDeactivate = false;
    M.Hide(hrDeactivate); // stays, submenus close
    EXPECT_TRUE(M.PopupVisible());
    EXPECT_FALSE(folder->MenuVisible());
    EXPECT_EQ(M.CurrentMenu(), Root());
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), base + 1);
    M.HideOnDeactivate = true;
    M.Hide(hrDeactivate);
    EXPECT_FALSE(M.PopupVisible());
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), base);
    EXPECT_EQ(hides, std::vector<THideReason>({hrReshow, hrDeactivate}));

    TExPopupMenu empty;
    empty.Popup(0, 0, 0, psmPlain); // no window, but visible for Hide and the count
    EXPECT_EQ(empty.Items()->Window(), nullptr);
    EXPECT_TRUE(empty.PopupVisible());
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), base + 1);
    empty.Hide(hrClosed);
    EXPECT_EQ(TExPopupMenu::OpenPopupCount(), base);
}

TEST_F(PopupFixture, FixedPositionOffEveryMonitorUsesTheWorkArea)
{
    Sim.SetMonitors({{QRect(0, 0, 800, 600), QRect(0, 30, 800, 570)}});
    AddMany(2);
    M.PopupPositionMode = 4;
    M.PopupFixedX = 5000;
    M.PopupFixedY = 5000;
    M.Popup(1, 1, 0, psmPlain);
    EXPECT_EQ(M.PopupPosition, QPoint(0, 30));
}

TEST_F(PopupFixture, ModalRunReturnsTheExecutedEntryOrNothing)
{
    AddMany(3);
    QTimer::singleShot(0, &M, [this] {
        Key(vk::Down);
        Key(vk::Return);
    });
    TExMenuItem* got = M.PopupModal(0, 0, 0, psmPlain);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetFullCaption(0), "e1"); // the modal run selects the first entry itself
    QTimer::singleShot(0, &M, [this] { Key(vk::Escape); });
    EXPECT_EQ(M.PopupModal(0, 0, 0, psmPlain), nullptr);
}

// ---- Dragging entries out -----------------------------------------------------------------------------------------

TEST_F(PopupFixture, DragStartsOnlyBeyondItsThreshold)
{
    struct TCase {
        QPoint Move;
        bool Starts;
    };
    // More than 3 px across or 4 px or more down (or up) starts a drag.
    const TCase cases[] = {{{3, 0}, false},  {{4, 0}, true},   {{-3, 3}, false}, {{-4, 0}, true},
                           {{0, 3}, false},  {{0, 4}, true},   {{2, -4}, true},  {{3, -3}, false}};
    AddMany(3);
    for (const TCase& c : cases) {
        QStringList started;
        M.OnDragStart = [&](TExPopupMenu*, TExMenuItem* Item, int X, int Y, TExPopupDragType& Type) {
            EXPECT_EQ(Type, pdtNone);
            started << QStringLiteral("%1@%2,%3").arg(Item->GetFullCaption(0)).arg(X).arg(Y);
        };
        M.Popup(0, 0, 0, psmPlain);
        const QPoint press(20, 4 + RowH + 5); // on the second row
        Root()->MouseDownRow(false, 1, press);
        EXPECT_EQ(Selected(), "e1");
        Root()->MouseDragMove(press + c.Move, true);
        const QString where = QStringLiteral("e1@%1,%2").arg(press.x() + c.Move.x()).arg(press.y() + c.Move.y());
        EXPECT_EQ(started, c.Starts ? QStringList({where}) : QStringList()) << c.Move.x() << "," << c.Move.y();
        // Without the button nothing starts, whatever the distance.
        started.clear();
        Root()->MouseUpDrag(QPoint(), false);
        Root()->MouseDownRow(false, 1, press);
        Root()->MouseDragMove(press + QPoint(40, 40), false);
        Root()->MouseDragMove(press + QPoint(80, 80), true);
        EXPECT_TRUE(started.isEmpty());
        M.Hide(hrClosed);
    }
}

TEST_F(PopupFixture, WhatTheDragBecomesDecidesTheRest)
{
    TExMenuItem* folder = Add("folder");
    Add("inner", folder);
    Add("phrase");
    TExPopupDragType answer = pdtNone;
    QStringList ended;
    M.OnDragStart = [&](TExPopupMenu*, TExMenuItem*, int, int, TExPopupDragType& Type) { Type = answer; };
    M.OnDragEnd = [&](TExPopupMenu*, TExMenuItem* Item, int X, int Y, TExPopupDragType& Type) {
        ended << QStringLiteral("%1@%2,%3/%4").arg(Item->GetFullCaption(0)).arg(X).arg(Y).arg(int(Type));
    };
    const auto drag = [&](int Row) {
        Root()->MouseDownRow(false, Row, QPoint(20, 10 + Row * RowH));
        return Root()->MouseDragMove(QPoint(20, 30 + Row * RowH), true);
    };

    // A drag inside the menu: the open submenu closes, moves belong to the drag, and a
    // release outside the window reports where it ended. No entry runs.
    answer = pdtFolder;
    M.Popup(0, 0, 0, psmPlain);
    Key(vk::Right);
    ASSERT_TRUE(folder->MenuVisible());
    M.SetCurrentMenu(Root());
    EXPECT_TRUE(drag(0));
    EXPECT_TRUE(Root()->IsDragging());
    EXPECT_FALSE(folder->MenuVisible());
    EXPECT_TRUE(Root()->MouseDragMove(QPoint(200, 300), true));
    EXPECT_TRUE(Root()->MouseUpDrag(QPoint(900, 700), true));
    EXPECT_EQ(ended, QStringList({"folder@900,700/1"}));
    EXPECT_FALSE(Root()->IsDragging());
    // Released inside the window: it ends without a report.
    ended.clear();
    EXPECT_TRUE(drag(1));
    EXPECT_TRUE(Root()->MouseUpDrag(QPoint(30, 30), false));
    EXPECT_TRUE(ended.isEmpty());
    Pump();
    EXPECT_TRUE(Clicked.isEmpty());

    // A drag of the entry's data: the desktop has it until the drop; moves with the
    // button still down are the drag's, the first move without it ends the state.
    answer = pdtItem;
    EXPECT_TRUE(drag(1));
    EXPECT_TRUE(M.OLEDragStarted);
    EXPECT_FALSE(Root()->IsDragging());
    EXPECT_TRUE(Root()->MouseDragMove(QPoint(5, 5), true));
    EXPECT_FALSE(Root()->MouseDragMove(QPoint(6, 6), false));
    EXPECT_FALSE(M.OLEDragStarted);

    // Nothing to drag: the moves select rows as before.
    answer = pdtNone;
    EXPECT_FALSE(drag(1));
    EXPECT_FALSE(M.OLEDragStarted);
    EXPECT_FALSE(Root()->MouseUpDrag(QPoint(900, 700), true));

    // Hiding ends a drag; a handler that hides the popup leaves nothing behind.
    answer = pdtFolder;
    EXPECT_TRUE(drag(0));
    M.Hide(hrClosed);
    M.Popup(0, 0, 0, psmPlain);
    EXPECT_FALSE(Root()->IsDragging());
    M.OnDragStart = [&](TExPopupMenu* P, TExMenuItem*, int, int, TExPopupDragType& Type) {
        P->Hide(hrClosed);
        Type = pdtFolder;
    };
    EXPECT_TRUE(drag(0));
    EXPECT_FALSE(M.PopupVisible());
    EXPECT_FALSE(Root()->IsDragging());
    // The pressed entry is deleted before the move: nothing is dragged.
    M.OnDragStart = [&](TExPopupMenu*, TExMenuItem*, int, int, TExPopupDragType& Type) { Type = pdtFolder; };
    M.Popup(0, 0, 0, psmPlain);
    Root()->MouseDownRow(false, 1, QPoint(20, 30));
    Root()->Delete(Root()->Child(1));
    EXPECT_FALSE(Root()->MouseDragMove(QPoint(20, 80), true));
    EXPECT_FALSE(Root()->IsDragging());
}

// ---- Bad input -------------------------------------------------------------------------------------------------

TEST_F(PopupFixture, NothingToShow)
{
    M.Popup(0, 0, 0, psmPlain);
    EXPECT_EQ(Root()->Window(), nullptr);
    Key(vk::Down); // no window: nothing happens
    M.Hide(hrClosed);
    for (int i = 0; i < 3; ++i)
        Root()->Add(Entry("-"));
    M.Popup(0, 0, 0, psmPlain);
    EXPECT_EQ(Root()->Window(), nullptr);
    M.Hide(hrClosed);
}

TEST_F(PopupFixture, TenThousandEntriesOpenAndScroll)
{
    AddMany(10000);
    M.Popup(0, 0, 0, psmAutotext);
    ASSERT_TRUE(Root()->Window());
    EXPECT_EQ(int(Root()->Window()->Rows.size()), 26);
    Key(vk::End);
    EXPECT_EQ(Selected(), "e9999");
    EXPECT_EQ(Page(Root()).last(), "e9999");
    Key(vk::Prior);
    EXPECT_EQ(Selected(), "e9974");
    Key(vk::Home);
    EXPECT_EQ(Selected(), "e0");
}

TEST_F(PopupFixture, HidingFromInsideItsOwnHandlers)
{
    TExMenuItem* e = Entry("close me", [this](TExMenuItem*) {
        M.Hide(hrClosed);
        Clicked << "ran";
    });
    Root()->Add(e);
    Add("other");
    M.HideOnSelect = false;
    M.OnSelectionChange = [this](TExPopupMenu*, TExMenuItem* item) {
        if (item && item->GetFullCaption(0) == "other")
            M.Hide(hrClosed);
    };
    M.Popup(0, 0, 0, psmAutotext);
    Key(vk::Down);
    Key(vk::Return);
    EXPECT_EQ(Clicked, QStringList({"ran"}));
    EXPECT_FALSE(M.PopupVisible());
    M.Popup(0, 0, 0, psmAutotext);
    Key(vk::Down);
    Key(vk::Down); // settling on "other" hides the popup inside the selection
    EXPECT_FALSE(M.PopupVisible());
    Pump();
}

TEST_F(PopupFixture, DeletingEntriesWhileShown)
{
    AddMany(3);
    TExMenuItem* folder = Add("folder");
    Add("inner", folder);
    M.Popup(0, 0, 0, psmAutotext);
    Key(vk::End);
    Key(vk::Right);
    ASSERT_TRUE(folder->MenuVisible());
    ASSERT_EQ(M.CurrentMenu(), folder);
    // The open submenu's entry goes: its level, the current menu and the selection
    // are forgotten, and the page no longer lists it.
    Root()->Delete(folder);
    EXPECT_EQ(M.CurrentMenu(), nullptr);
    EXPECT_EQ(Root()->ChildVisible(), nullptr);
    EXPECT_EQ(Page(Root()), QStringList({"e0", "e1", "e2"}));
    // The first entry of the page and the selected one go.
    M.SetCurrentMenu(Root());
    Key(vk::Home);
    Root()->Delete(Root()->FirstChild());
    EXPECT_EQ(Root()->CurScrollPos()->GetFullCaption(0), "e1");
    EXPECT_EQ(M.SelectedItem(), nullptr);
    Key(vk::Return);
    Pump();
    EXPECT_TRUE(Clicked.isEmpty());
    Key(vk::Down);
    Key(vk::Return);
    EXPECT_EQ(Clicked, QStringList({"e1"}));
}

} // namespace
