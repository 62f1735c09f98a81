// The simulated desktop on its own: its text fields, the hook's reports, injected
// input, system hotkeys, the clipboard and the virtual clock.

#include "platform/Desktop.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Records what the hook reports.
class TReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != TMessageEvent::eventType())
            return QObject::event(e);
        Got.push_back(static_cast<TMessageEvent*>(e)->Message);
        return true;
    }
    std::vector<std::tuple<unsigned, WPARAM, LPARAM>> Take()
    {
        QCoreApplication::processEvents();
        std::vector<std::tuple<unsigned, WPARAM, LPARAM>> r;
        for (const TMessage& m : Got)
            r.emplace_back(m.Msg, m.WParam, m.LParam);
        Got.clear();
        return r;
    }
    std::vector<TMessage> Got;
};

using TMsgs = std::vector<std::tuple<unsigned, WPARAM, LPARAM>>;

class SimDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim.Install();
        W = Sim.CreateWindow("Notes");
    }
    TSimDesktop Sim;
    HWND W = 0;
};

TEST_F(SimDesktop, TextFieldEditsLikeATextField)
{
    struct TCase {
        const char* Keys; // typed text, then key names after '|'
        QString Text;
        int Caret;
    };
    const TCase cases[] = {
        {"abc", "abc", 3},
        {"abc|Left|Left|Backspace", "bc", 0},
        {"abc|Home|Delete", "bc", 0},
        {"ab|Left|End|Enter|Tab", "ab\n\t", 4},
        {"Hello, World!", "Hello, World!", 13},
        {"x|Ctrl+V", "xclip", 5},
        {"x|Alt+V", "x", 1},
    };
    for (const TCase& c : cases) {
        Sim.SetWindowText(W, QString());
        Sim.SetClipboardText("clip");
        const QStringList parts = QString::fromLatin1(c.Keys).split('|');
        Sim.Type(parts[0]);
        for (int i = 1; i < parts.size(); ++i)
            ASSERT_TRUE(Sim.Press(parts[i])) << parts[i].toStdString();
        EXPECT_EQ(Sim.WindowText(W), c.Text) << c.Keys;
        EXPECT_EQ(Sim.Caret(W), c.Caret) << c.Keys;
    }
    EXPECT_FALSE(Sim.Press("Ctrl+Nothing"));
    EXPECT_FALSE(Sim.Press("Hyper+A"));
}

TEST_F(SimDesktop, TheHookReportsUserKeysAndTheProgramsOwnKeysApart)
{
    TReceiver r;
    const std::uint32_t id = Sim.Hook().Start(&r);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(r.Take(), (TMsgs{{WM_HOOKREADY, 0, 0}}));
    Sim.Type("A");
    EXPECT_EQ(r.Take(), (TMsgs{{WM_HOOKMODIFIER, vk::LShift, 2},
                              {WM_HOOKKEYDOWN, vk::LShift, 0},
                              {WM_HOOKKEYDOWN, 'A', 0},
                              {WM_HOOKCHAR, 'A', 'A'},
                              {WM_HOOKKEYUP, 'A', 0},
                              {WM_HOOKMODIFIER, vk::LShift, 0},
                              {WM_HOOKKEYUP, vk::LShift, 0}}));
    // Marked keys: reported as injected, never as typing.
    Sim.Input().SendInput({TInputEvent::KeyEvent('B', 48, 0, InjectedInputMarker),
                           TInputEvent::KeyEvent('B', 48, kfKeyUp, InjectedInputMarker),
                           TInputEvent::KeyEvent(0, u'é', kfUnicode, InjectedInputMarker)});
    EXPECT_EQ(r.Take(), (TMsgs{{WM_HOOKKEYDOWN, 'B', 1}, {WM_HOOKKEYUP, 'B', 1}, {WM_HOOKKEYDOWN, 231, 1}}));
    // Unmarked injected keys look like the user's.
    Sim.Input().SendInput({TInputEvent::KeyEvent('C', 46, 0, 0)});
    EXPECT_EQ(r.Take(), (TMsgs{{WM_HOOKKEYDOWN, 'C', 0}, {WM_HOOKCHAR, 'c', 'C'}}));
    EXPECT_EQ(Sim.WindowText(W), QString::fromUtf8("Ab\xC3\xA9" "c"));
    // Thread messages: only to the running hook's id.
    EXPECT_FALSE(Sim.Hook().PostThreadMessage(id + 1, WM_BLOCK, 1, 0));
    EXPECT_FALSE(Sim.Hook().PostThreadMessage(0, WM_BLOCK, 1, 0));
    EXPECT_TRUE(Sim.Hook().PostThreadMessage(id, WM_BLOCKKEYBORD, 1, 0));
    EXPECT_EQ(r.Take(), (TMsgs{{WM_HOOKBLOCKACK, 1, 0}}));
    EXPECT_TRUE(Sim.Hook().PostThreadMessage(id, WM_QUIT, 0, 0));
    EXPECT_FALSE(Sim.HookRunning());
    Sim.Type("d");
    EXPECT_TRUE(r.Take().empty());
}

TEST_F(SimDesktop, BlockedWordsAndEnterAreSwallowed)
{
    TReceiver r;
    const std::uint32_t id = Sim.Hook().Start(&r);
    r.Take();
    Sim.Hook().PostThreadMessage(id, WM_BLOCKKEY, 0x0441, 1); // Ctrl+A
    Sim.Hook().PostThreadMessage(id, WM_BLOCKENTER, 1, 0);
    Sim.Press("Ctrl+A");
    r.Take();
    Sim.Hook().PostThreadMessage(id, WM_BLOCK, 1, 0);
    Sim.Press("Ctrl+A");
    const TMsgs ctrlA = r.Take();
    EXPECT_EQ(std::count(ctrlA.begin(), ctrlA.end(), std::make_tuple(WM_HOOKKEYDOWN, WPARAM('A'), LPARAM(0))), 1);
    // What the blocked key types goes with it, marked as kept from the window.
    EXPECT_EQ(std::count(ctrlA.begin(), ctrlA.end(), std::make_tuple(WM_HOOKCHAR, WPARAM(1), LPARAM('A') | HookCharTaken)),
              1);
    Sim.Type("\n");
    EXPECT_EQ(r.Take(), (TMsgs{{WM_HOOKCHAR, 13, 13}, {WM_HOOKKEYUP, 13, 0}}));
    EXPECT_EQ(Sim.WindowText(W), "");
    Sim.SetSwallowsEnter(false);
    Sim.Type("\n");
    EXPECT_EQ(Sim.WindowText(W), "\n");
}

TEST_F(SimDesktop, SystemHotkeysComeFirst)
{
    TReceiver r, owner;
    Sim.Hook().Start(&r);
    r.Take();
    ASSERT_TRUE(Sim.Hotkeys().Register(&owner, 7, hmControl | hmAlt, 'P'));
    EXPECT_FALSE(Sim.Hotkeys().Register(&owner, 8, hmControl | hmAlt, 'P'));
    Sim.Press("Ctrl+Alt+P");
    EXPECT_EQ(owner.Take(), (TMsgs{{WM_HOTKEY, 7, 0}}));
    EXPECT_EQ(Sim.WindowText(W), "");
    EXPECT_FALSE(Sim.Hotkeys().Unregister(&r, 7));
    EXPECT_TRUE(Sim.Hotkeys().Unregister(&owner, 7));
}

TEST_F(SimDesktop, ClipboardFetchesAndRefusal)
{
    int changed = 0;
    Sim.Clipboard().SetChangedHandler([&] { ++changed; });
    auto* data = new QMimeData;
    data->setText("one");
    data->setData("text/html", "<b>one</b>");
    EXPECT_TRUE(Sim.Clipboard().SetMimeData(data));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Sim.Clipboard().FetchCount(), 0);
    Sim.Press("Ctrl+V");
    EXPECT_EQ(Sim.Clipboard().FetchCount(), 1);
    EXPECT_EQ(Sim.WindowText(W), "one");
    EXPECT_EQ(Sim.Clipboard().MimeData()->data("text/html"), "<b>one</b>");
    Sim.SetClipboardRefuses(true);
    auto* other = new QMimeData;
    other->setText("two");
    EXPECT_FALSE(Sim.Clipboard().SetMimeData(other));
    EXPECT_EQ(Sim.Clipboard().MimeData()->text(), "one");
    TSimWindowSpec deaf;
    deaf.FetchesClipboard = false;
    const HWND d = Sim.CreateWindow(deaf);
    Sim.Press("Ctrl+V");
    EXPECT_EQ(Sim.WindowText(d), "");
    EXPECT_EQ(Sim.Clipboard().FetchCount(), 1);
}

TEST_F(SimDesktop, VirtualClockRunsActionsWhenTheyFallDue)
{
    QStringList order;
    Sim.After(30, [&] { order << "b"; });
    Sim.After(10, [&] { order << "a"; });
    Sim.After(30, [&] { order << "c"; });
    Sim.Clock().Sleep(20);
    EXPECT_EQ(order, QStringList{"a"});
    EXPECT_EQ(Sim.Clock().TickCount(), 20);
    Sim.Clock().Sleep(10);
    EXPECT_EQ(order, (QStringList{"a", "b", "c"}));
    Sim.Clock().Sleep(-5);
    EXPECT_EQ(Sim.Now(), 30);
}

TEST(NoDesktop, EveryServiceFailsClearly)
{
    SetDesktop(nullptr);
    EXPECT_FALSE(HasDesktop());
    IDesktop& d = Desktop();
    EXPECT_FALSE(d.SelfCheck().isEmpty());
    EXPECT_EQ(d.Hook().Start(nullptr), 0u);
    EXPECT_FALSE(d.Hook().LastError().isEmpty());
    EXPECT_EQ(d.Input().SendInput({TInputEvent::KeyEvent('A', 30, 0, 0)}), 0);
    EXPECT_FALSE(d.Clipboard().SetMimeData(new QMimeData));
    EXPECT_FALSE(d.Hotkeys().Register(nullptr, 1, 0, 'A'));
    EXPECT_EQ(d.Windows().ForegroundWindow(), 0u);
}

} // namespace
