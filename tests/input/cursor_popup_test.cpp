// The cursor popup on the simulated desktop: several matches, a phrase waiting for
// confirmation, folders and shared hotkeys open it at the caret; the user picks with
// the keys and the phrase goes into the window that had the focus.

#include "SimRoad.h"

#include "input/ExPopupMenu.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

QStringList Entries(TvekMWnd4& w)
{
    QStringList s;
    TExMenuItem* level = w.CursorPopup().CurrentMenu() ? w.CursorPopup().CurrentMenu() : w.CursorPopup().Items();
    for (TExMenuItem* c = level->FirstChild(); c; c = c->NextMenu())
        if (c->ItemVisible())
            s << c->GetFullCaption(0);
    return s;
}

struct TPopupCase {
    const char* Name;
    QString Typed;        // typed into the editor
    QStringList Keys;     // pressed while the popup shows
    QString Expected;     // what the editor holds afterwards
    bool OpenAfter = false;
};

void PrintTo(const TPopupCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CursorPopupRoad : public ::testing::TestWithParam<TPopupCase> {};

TEST_P(CursorPopupRoad, TheEditorHoldsTheChoice)
{
    const TPopupCase& c = GetParam();
    TSimRoad t;
    t.Phrase("sig", "Best regards, Anna")->SetDescription("formal");
    t.Phrase("sig", "Cheers, A.")->SetDescription("short");
    TPhraseSpec confirm;
    confirm.Autotext = "adr";
    confirm.Text = "Main Street 1";
    confirm.AutoPaste = false;
    t.Phrase(confirm);
    auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "Greetings", QString(), true));
    folder->SetAutotext("grt");
    auto* hi = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, "hello", QString(), true));
    hi->SetData("Hello!", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    auto* yo = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, "yo", QString(), true));
    yo->SetData("Yo!", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly(c.Typed);
    ASSERT_TRUE(t.Wnd->CursorPopupVisible()) << c.Name;
    for (const QString& k : c.Keys)
        t.Press(k);
    EXPECT_EQ(t.Sim.WindowText(w), c.Expected) << t.Log.join("\n").toStdString();
    EXPECT_EQ(t.Wnd->CursorPopupVisible(), c.OpenAfter);
    if (!c.OpenAfter)
        EXPECT_TRUE(t.Sim.BlockedWords().isEmpty()) << "the popup's keys stay registered";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursorPopupRoad,
    ::testing::Values(
        TPopupCase{"Down and Enter insert the second", "sig ", {"Down", "Enter"}, "Cheers, A. "},
        TPopupCase{"Enter before any move closes and goes on", "sig ", {"Enter"}, "sig \n"},
        TPopupCase{"Esc inserts nothing", "sig ", {"Esc"}, "sig "},
        TPopupCase{"Esc delivers the swallowed Enter", "sig\n", {"Esc"}, "sig\n"},
        TPopupCase{"End then Up", "sig ", {"End", "Up", "Enter"}, "Best regards, Anna "},
        TPopupCase{"a phrase waiting for confirmation", "adr ", {"Enter"}, "Main Street 1 "},
        TPopupCase{"a folder shows its content", "grt ", {"Down", "Enter"}, "Yo! "},
        TPopupCase{"the popup stays while other keys come", "sig ", {"F5"}, "sig ", true}),
    [](const auto& info) {
        std::string n = info.param.Name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(CursorPopup, ListsTheMatchesAndItsKeysGoWhenItHides)
{
    TSimRoad t;
    t.Phrase("sig", "one")->SetDescription("first");
    t.Phrase("sig", "two")->SetDescription("second");
    t.Start();
    t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->CursorPopupVisible());
    EXPECT_EQ(Entries(*t.Wnd).size(), 2);
    // Win with the keypad digits are the item shortcuts of the default settings.
    EXPECT_TRUE(t.Sim.IsWordBlocked(hkWin | (vk::Numpad0 + 1)));
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Down));
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Escape));
    t.Press("Esc");
    EXPECT_FALSE(t.Wnd->CursorPopupVisible());
    EXPECT_FALSE(t.Sim.IsWordBlocked(hkWin | (vk::Numpad0 + 1)));
    EXPECT_FALSE(t.Sim.IsWordBlocked(vk::Down));
}

TEST(CursorPopup, SharedHotkeyOpensThePopupAndAnItemShortcutExecutesOnRelease)
{
    TSimRoad t;
    t.Phrase("", "first text")->SetHotkey(0x0C4F); // Ctrl+Alt+O
    t.Phrase("", "second text")->SetHotkey(0x0C4F);
    t.Start();
    const HWND w = t.Editor();
    t.Press("Ctrl+Alt+O");
    ASSERT_TRUE(t.Wnd->CursorPopupVisible());
    ASSERT_EQ(t.Wnd->CursorPopup().Items()->ChildCount(), 2);
    const QString second =
        static_cast<TVekPhrase*>(t.Wnd->CursorPopup().Items()->Child(1)->Data)->GetPlainText(false);
    t.Sim.KeyDown(vk::LWin);
    t.Sim.KeyDown(vk::Numpad0 + 2);
    TSimRoad::Pump();
    EXPECT_EQ(t.Sim.WindowText(w), ""); // not before the keys are up
    t.Sim.KeyUp(vk::Numpad0 + 2);
    t.Sim.KeyUp(vk::LWin);
    TSimRoad::Pump();
    TSimRoad::Pump();
    EXPECT_EQ(t.Sim.WindowText(w), second);
    EXPECT_FALSE(t.Wnd->CursorPopupVisible());
}

TEST(CursorPopup, DeletedEntriesAndAClosedTarget)
{
    TSimRoad t;
    t.Phrase("sig", "one");
    TVekPhrase* two = t.Phrase("sig", "two");
    t.Main.OnDeleteNode = [&](TCustomVekData* item) { t.Wnd->ForgetItem(item); }; // as the shell does
    t.Start();
    HWND w = t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->CursorPopupVisible());
    t.File->DeleteChild(two); // the file forgets it while the popup shows
    TSimRoad::Pump();
    EXPECT_EQ(Entries(*t.Wnd).size(), 1);
    t.Press("Down");
    t.Press("Enter");
    EXPECT_EQ(t.Sim.WindowText(w), "one ");

    // The target closes while the popup is open: nothing is typed anywhere else.
    const HWND other = t.Editor("Other");
    t.Sim.Activate(w);
    TSimRoad::Pump();
    t.Phrase("sig", "three");
    t.TypeSlowly(" sig ");
    ASSERT_TRUE(t.Wnd->CursorPopupVisible());
    t.Sim.CloseWindow(w);
    t.Sim.Activate(other);
    TSimRoad::Pump();
    t.Press("Down");
    t.Press("Enter");
    EXPECT_EQ(t.Sim.WindowText(other), "");
    EXPECT_FALSE(t.Wnd->CursorPopupVisible());
}

TEST(CursorPopup, AThousandMatches)
{
    TSimRoad t;
    for (int i = 0; i < 1000; ++i)
        t.Phrase("many", QStringLiteral("text %1").arg(i));
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("many ");
    ASSERT_TRUE(t.Wnd->CursorPopupVisible());
    EXPECT_EQ(Entries(*t.Wnd).size(), 1000);
    t.Press("End");
    t.Press("Enter");
    EXPECT_TRUE(t.Sim.WindowText(w).startsWith("text ")) << t.Sim.WindowText(w).toStdString();
    EXPECT_FALSE(t.Wnd->CursorPopupVisible());
}

TEST(CursorPopup, HintsShowComputedCommandsAndNameTheOthers)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase("btw", "x");
    p->SetLastExec("btw", QString(), QString());
    const struct {
        QString Text, Expected;
    } cases[] = {
        {"plain", "plain"},
        {"{#autotext} said", "btw said"},
        {"{#uppercase abc}", "ABC"},
        {"{#run notepad}", "[run]"},
        {"{#translate -text hi}", "[translate]"},
        {"{#textfile -file /etc/passwd}", "[textfile]"},
        {"{#insertclipboard}", "[insertclipboard]"},
        {"a {#uppercase {#autotext}} b", "a BTW b"},
        {"broken {#uppercase", "broken {#uppercase"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Wnd->ExpandHintMacros(c.Text, p), c.Expected) << c.Text.toStdString();
}

} // namespace
