// The X11 desktop on a real X server: what the user's keys (xdotool) make the hook
// report, what the program's keys type into a real text field on several
// layouts, hotkey grabs, windows and their programs, and the failures of a server
// without the extensions the desktop needs.

#include "QStringPrinter.h"
#include "X11TestEnv.h"

#include "input/CaretPos.h"
#include "input/ClipboardUtils.h"
#include "input/KeyBd.h"
#include "input/QtClipboardService.h"
#include "platform/VirtualKeys.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Keymap.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QProcess>
#include <gtest/gtest.h>

#include "platform/x11/X11Record.h"
#include "platform/x11/X11Util.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef RootWindow // Xlib's macro; the window system's function is meant

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace {


TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

std::string RectText(const QRect& r)
{
    return QStringLiteral("(%1, %2, %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A main window's stand-in: keeps every message that reaches it.
class TReceiver : public QObject {
public:
    std::vector<TMessage> Messages;
    // What the window does with a message, after keeping it.
    std::function<void(const TMessage&)> OnMessage;
    int Count(unsigned msg) const
    {
        int n = 0;
        for (const TMessage& m : Messages)
            n += m.Msg == msg;
        return n;
    }
    bool Has(unsigned msg, WPARAM w, LPARAM l) const
    {
        for (const TMessage& m : Messages)
            if (m.Msg == msg && m.WParam == w && m.LParam == l)
                return true;
        return false;
    }
    // The typed characters reported so far; Taken: those of keys kept from the target.
    QString Chars(bool Taken = false) const
    {
        QString s;
        for (const TMessage& m : Messages)
            if (m.Msg == WM_HOOKCHAR && ((m.LParam & HookCharTaken) != 0) == Taken)
                s += QChar(char16_t(m.WParam));
        return s;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != TMessageEvent::eventType())
            return QObject::event(e);
        Messages.push_back(static_cast<TMessageEvent*>(e)->Message);
        if (OnMessage)
            OnMessage(Messages.back());
        return true;
    }
};

class X11Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
        QString error;
        Desk = TX11Desktop::Open({}, std::make_unique<TQtClipboardService>(), &error);
        ASSERT_TRUE(Desk) << error.toStdString();
        SetDesktop(Desk.get());
        ASSERT_EQ(Desk->SelfCheck(), QString());
    }
    void TearDown() override
    {
        if (!Desk)
            return;
        if (HookId != 0)
            Desk->Hook().PostThreadMessage(HookId, WM_QUIT, 0, 0);
        SetHookThreadId(0);
        // The next test (in this process) finds the server as it was.
        if (Desk->Keyboard().IsCapsLockOn())
            Env().Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
        Desk.reset();
        Env().SetLayout(QStringLiteral("us"));
    }

    void StartHook()
    {
        HookId = Desk->Hook().Start(&Rx);
        ASSERT_NE(HookId, 0u) << Desk->Hook().LastError().toStdString();
        SetHookThreadId(HookId);
        ASSERT_TRUE(WaitUntil([&] { return Rx.Count(WM_HOOKREADY) == 1; }));
    }

    // A target editor in front, with the keyboard.
    std::unique_ptr<TTargetEditor> Editor(const QString& title = QStringLiteral("Notes"))
    {
        auto e = std::make_unique<TTargetEditor>(title);
        EXPECT_TRUE(e->Started());
        EXPECT_TRUE(e->Focus());
        return e;
    }

    void Xdo(const QStringList& args) { Env().Xdotool(args); }

    std::unique_ptr<TX11Desktop> Desk;
    TReceiver Rx;
    std::uint32_t HookId = 0;
};

// ---- Holding typing -----------------------------------------------------------------------------

// While the program writes, typing is held: the user's keys reach neither the
// editor nor the hook's reports; when the hold ends they reach both, in order, and
// the program's own keys meanwhile reach the editor at once.
TEST_F(X11Desktop, HeldTypingIsSentOnInOrderAndReportedAsTyped)
{
    StartHook();
    auto editor = Editor();
    // Shifted and plain keys; more than one batch of the recording.
    const QString typed = QStringLiteral("Hello, world. 123 ") + QStringLiteral("the quick brown fox ").repeated(8);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 1, 7);
    ASSERT_TRUE(WaitUntil([&] { return Rx.Has(WM_HOOKBLOCKACK, 1, 7); }));
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), typed});
    SendKeyPress('X');
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("x"))) << editor->Text().toStdString();
    EXPECT_EQ(Rx.Chars(), QString());
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 0, 8);
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("x") + typed)) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == typed; })) << Rx.Chars().toStdString();
    EXPECT_TRUE(Rx.Has(WM_HOOKBLOCKACK, 0, 8));
    // The keyboard is free again.
    Xdo({QStringLiteral("type"), QStringLiteral("!")});
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("x") + typed + QLatin1Char('!')));
}

// A server under load now and then leaves some of the held keys that the program sent on
// out of the recording, although the target got them: a run in the middle, and the last
// key whose press and release the recording both lost before the batch's end mark. They
// are reported as typed all the same, in their places.
TEST_F(X11Desktop, HeldKeysSentOnThatTheRecordingLeftOutAreReportedAsTyped)
{
    StartHook();
    auto editor = Editor();
    const QString typed = QStringLiteral("Hello, world. ") + QStringLiteral("the quick brown fox ").repeated(3)
        + QLatin1Char('=');
    int equalsKey = 0;
    {
        Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        ASSERT_TRUE(dpy);
        equalsKey = XKeysymToKeycode(dpy, XK_equal);
        XCloseDisplay(dpy);
    }
    ASSERT_GT(equalsKey, 0);
    std::atomic<bool> ending{false};
    std::atomic<int> sentOn{0}, leftOut{0};
    Desk->LeaveOutOfRecording([&](const TX11Recorded& r) {
        if (!ending || r.Kind != TX11Recorded::DeviceEvent || (r.Type != KeyPress && r.Type != KeyRelease))
            return false;
        const int n = ++sentOn;
        const bool out = (n >= 6 && n < 14) || int(r.Detail) == equalsKey;
        leftOut += out;
        return out;
    });
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 1, 7);
    ASSERT_TRUE(WaitUntil([&] { return Rx.Has(WM_HOOKBLOCKACK, 1, 7); }));
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), typed});
    SendKeyPress('X');
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("x"))) << editor->Text().toStdString();
    // Every key the hold took is in from the recording before any goes missing.
    Desk->Hook().DeliverPending();
    ending = true;
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 0, 8);
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("x") + typed)) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == typed; })) << Rx.Chars().toStdString();
    Desk->LeaveOutOfRecording(nullptr);
    EXPECT_EQ(leftOut, 10);
}

// The hold may not get the release of a key it took (the recording left it out, or the
// release came while the grab was lifted): the key is pressed again later in the held
// typing. The key sent on once is still down for the server then, so its next press
// would only repeat (or be dropped, as here, where keys do not repeat): both presses type.
TEST_F(X11Desktop, AHeldKeyWhoseReleaseTheHoldMissedTypesAgain)
{
    StartHook();
    auto editor = Editor();
    const QString typed = QStringLiteral("see the green trees ");
    int eKey = 0;
    {
        Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        ASSERT_TRUE(dpy);
        eKey = XKeysymToKeycode(dpy, XK_e);
        XCloseDisplay(dpy);
    }
    ASSERT_GT(eKey, 0);
    std::atomic<bool> holding{false};
    std::atomic<int> leftOut{0};
    Desk->LeaveOutOfRecording([&](const TX11Recorded& r) {
        if (!holding || r.Kind != TX11Recorded::DeviceEvent || r.Type != KeyRelease || int(r.Detail) != eKey
            || leftOut > 0)
            return false;
        ++leftOut;
        return true;
    });
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 1, 7);
    ASSERT_TRUE(WaitUntil([&] { return Rx.Has(WM_HOOKBLOCKACK, 1, 7); }));
    holding = true;
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), typed});
    Desk->Hook().DeliverPending();
    holding = false;
    EXPECT_EQ(leftOut, 1);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 0, 8);
    EXPECT_TRUE(editor->WaitForText(typed)) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == typed; })) << Rx.Chars().toStdString();
    Desk->LeaveOutOfRecording(nullptr);
    // Nothing stays down.
    Xdo({QStringLiteral("type"), QStringLiteral("e")});
    EXPECT_TRUE(editor->WaitForText(typed + QLatin1Char('e'))) << editor->Text().toStdString();
}

// An input tool of the test's own, as those that type characters a layout lacks: it
// binds the lowest key code that types nothing (or the highest) to a keysym and
// presses that key.
class TKeyTool {
public:
    explicit TKeyTool(bool highest = false) : fDpy(XOpenDisplay(Env().Display().toLocal8Bit().constData()))
    {
        if (!fDpy)
            return;
        int min = 0, max = 0, per = 0;
        XDisplayKeycodes(fDpy, &min, &max);
        KeySym* syms = XGetKeyboardMapping(fDpy, KeyCode(min), max - min + 1, &per);
        for (int kc = min; kc <= max && syms && (fSpare == 0 || highest); ++kc) {
            bool empty = true;
            for (int j = 0; j < per; ++j)
                empty = empty && syms[(kc - min) * per + j] == NoSymbol;
            if (empty)
                fSpare = kc;
        }
        if (syms)
            XFree(syms);
    }
    ~TKeyTool()
    {
        if (fSpare != 0)
            Bind(NoSymbol);
        if (fDpy)
            XCloseDisplay(fDpy);
    }
    TKeyTool(const TKeyTool&) = delete;
    TKeyTool& operator=(const TKeyTool&) = delete;
    int Spare() const { return fSpare; }
    void Bind(KeySym sym)
    {
        XChangeKeyboardMapping(fDpy, fSpare, 1, &sym, 1);
        XSync(fDpy, False);
    }
    void Tap()
    {
        XTestFakeKeyEvent(fDpy, unsigned(fSpare), True, CurrentTime);
        XTestFakeKeyEvent(fDpy, unsigned(fSpare), False, CurrentTime);
        XSync(fDpy, False);
    }

private:
    Display* fDpy = nullptr;
    int fSpare = 0;
};

struct TReboundCase {
    const char* Name;
    std::function<void(TKeyTool&)> BeforeHold;
    std::function<void(TKeyTool&)> DuringHold;
    QString Text;      // what the editor holds and the hook reports once the hold is over
    QString TextAfter; // and after the spare key is pressed once more (empty: not pressed)
    bool Borrows;      // the program binds a key code of its own to send a key on
};

void PrintTo(const TReboundCase& c, std::ostream* os)
{
    *os << c.Name;
}

class X11HeldRebound : public X11Desktop, public ::testing::WithParamInterface<TReboundCase> {};

// A key that a client binds to another keysym (or to none) between the moment it was
// typed while typing was held and the moment it is sent on still types what it typed:
// the editor gets it, and the hook reports it as typed, once.
TEST_P(X11HeldRebound, HeldKeyTypesWhatItTypedWhenItWasPressed)
{
    const TReboundCase& c = GetParam();
    TKeyTool tool;
    ASSERT_NE(tool.Spare(), 0);
    StartHook();
    auto editor = Editor();
    c.BeforeHold(tool);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 1, 7);
    ASSERT_TRUE(WaitUntil([&] { return Rx.Has(WM_HOOKBLOCKACK, 1, 7); }));
    c.DuringHold(tool);
    EXPECT_EQ(editor->Text(), QString());
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 0, 8);
    EXPECT_TRUE(editor->WaitForText(c.Text)) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == c.Text; })) << Rx.Chars().toStdString();
    if (!c.Borrows) {
        EXPECT_EQ(Desk->BorrowedKeyCount(), 0);
    }
    if (c.TextAfter.isEmpty())
        return;
    // Pressed now, the key types what it is bound to now.
    tool.Tap();
    EXPECT_TRUE(editor->WaitForText(c.TextAfter)) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == c.TextAfter; })) << Rx.Chars().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, X11HeldRebound,
    ::testing::Values(
        // xdotool binds a spare key code for each character and unbinds it before the
        // key is even up.
        TReboundCase{"ToolTypesCharactersOutsideTheLayout", [](TKeyTool&) {},
                     [](TKeyTool&) { Env().Xdotool({QStringLiteral("type"), QStringLiteral("aé ß€b")}); },
                     QStringLiteral("aé ß€b"), QString(), true},
        TReboundCase{"SpareKeyBoundToAnotherCharacterBeforeTheEnd", [](TKeyTool&) {},
                     [](TKeyTool& t) {
                         t.Bind(XK_eacute);
                         t.Tap();
                         t.Bind(XK_x);
                     },
                     QStringLiteral("é"), QStringLiteral("éx"), true},
        // A key that keeps its binding goes on by its key code.
        TReboundCase{"KeyBoundBeforeTheHoldAndKept", [](TKeyTool& t) { t.Bind(XK_odiaeresis); },
                     [](TKeyTool& t) { t.Tap(); }, QStringLiteral("ö"), QStringLiteral("öö"), false}),
    [](const auto& info) { return std::string(info.param.Name); });

// An input tool types characters outside the layout without a pause, from inside a
// hold until after its end: the tool binds the lowest free key code for each and the
// program borrows key codes for the held ones meanwhile. Every character is reported
// as typed, once and in order. (The editor is not asked: it may read a key of the tool
// after the tool bound it back, hold or not.)
TEST_F(X11Desktop, CharactersOfATypingToolAcrossTheEndOfAHoldAreReportedInOrder)
{
    StartHook();
    auto editor = Editor();
    const QString typed = QStringLiteral("é1ß2€3 ").repeated(40);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 1, 7);
    ASSERT_TRUE(WaitUntil([&] { return Rx.Has(WM_HOOKBLOCKACK, 1, 7); }));
    QProcess tool;
    tool.setProcessEnvironment(Env().Environment());
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), typed});
    ASSERT_TRUE(tool.waitForStarted(20000));
    // A part of them goes to the hold.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(editor->Text(), QString());
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 0, 8);
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == typed; })) << Rx.Chars().toStdString();
    EXPECT_TRUE(Rx.Has(WM_HOOKBLOCKACK, 0, 8));
}

// The main thread waits for another process (outside its event loop) while the user
// types, once without a hold and once with typing held: once the wait is over every key
// is reported, once and in order, before the keys typed after it.
TEST_F(X11Desktop, KeysTypedWhileTheMainThreadWaitsAreReportedInOrderAfterwards)
{
    StartHook();
    auto editor = Editor();
    const QString during = QStringLiteral("Typed While The Program Waits, 1-2-3! ").repeated(4);
    const QString after = QStringLiteral("and after it ");
    // The wait: the tool types and this thread waits for its end, with no event loop.
    const auto typeWaiting = [](const QString& text) {
        QProcess tool;
        tool.setProcessEnvironment(Env().Environment());
        tool.start(QStringLiteral("xdotool"),
                   {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), text});
        return tool.waitForFinished(120000) && tool.exitCode() == 0;
    };
    ASSERT_TRUE(typeWaiting(during));
    Xdo({QStringLiteral("type"), after});
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == during + after; })) << Rx.Chars().toStdString();
    EXPECT_TRUE(editor->WaitForText(during + after)) << editor->Text().toStdString();
    // With typing held, the keys typed during the wait go on after the hold's end.
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 1, 7);
    ASSERT_TRUE(WaitUntil([&] { return Rx.Has(WM_HOOKBLOCKACK, 1, 7); }));
    ASSERT_TRUE(typeWaiting(during));
    EXPECT_EQ(editor->Text(), during + after);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 0, 8);
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == during + after + during; })) << Rx.Chars().toStdString();
    EXPECT_TRUE(editor->WaitForText(during + after + during)) << editor->Text().toStdString();
    EXPECT_TRUE(Rx.Has(WM_HOOKBLOCKACK, 0, 8));
}

// A held modifier or layout key acts while it is down (or locks): it goes on by its key
// code whatever it types now. Any other key that types another keysym now, or none,
// goes by the keysym it typed.
TEST(X11HeldKeys, OnlyKeysThatTypeSomethingElseNowGoByTheirKeysym)
{
    const struct {
        KeySym Then, Now;
        bool ByKeysym;
    } cases[] = {
        {XK_eacute, NoSymbol, true}, {XK_eacute, XK_x, true},  {XK_Return, NoSymbol, true},
        {XK_a, XK_a, false},         {NoSymbol, XK_a, false},  {XK_Shift_L, NoSymbol, false},
        {XK_Control_L, XK_Alt_L, false}, {XK_Caps_Lock, NoSymbol, false}, {XK_ISO_Level3_Shift, XK_a, false},
        {XK_ISO_Next_Group, NoSymbol, false}, {XK_Mode_switch, NoSymbol, false}, {XK_Num_Lock, NoSymbol, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TX11Keymap::TypesOtherNow(std::uint32_t(c.Then), std::uint32_t(c.Now)), c.ByKeysym)
            << std::hex << c.Then << " -> " << c.Now;
}

// ---- The user's keys ---------------------------------------------------------------------------

struct TCaptureCase {
    const char* Name;
    const char* Layout;
    std::vector<QStringList> Actions; // xdotool invocations, in order
    QString Chars;                    // what the hook reports as typed
    std::optional<QString> Text;      // what the editor holds
};

void PrintTo(const TCaptureCase& c, std::ostream* os)
{
    *os << c.Name;
}

class X11Capture : public X11Desktop, public ::testing::WithParamInterface<TCaptureCase> {};

TEST_P(X11Capture, UserKeysAreReportedAsTyped)
{
    const TCaptureCase& c = GetParam();
    ASSERT_TRUE(Env().SetLayout(QString::fromLatin1(c.Layout)));
    StartHook();
    auto editor = Editor();
    for (const QStringList& a : c.Actions)
        Xdo(a);
    if (c.Text) {
        EXPECT_TRUE(editor->WaitForText(*c.Text)) << editor->Text().toStdString();
    }
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == c.Chars; })) << Rx.Chars().toStdString();
    EXPECT_EQ(Desk->OwnKeyCounts().Recognised, 0);
}

const QString kType = QStringLiteral("type");
const QString kKey = QStringLiteral("key");

INSTANTIATE_TEST_SUITE_P(
    Layouts, X11Capture,
    ::testing::Values(
        TCaptureCase{"Abbreviation", "us", {{kType, "x btw "}}, "x btw ", "x btw "},
        TCaptureCase{"ShiftedAndSymbols", "us", {{kType, "Ab!?{"}}, "Ab!?{", "Ab!?{"},
        TCaptureCase{"EnterTabBackspace", "us", {{kType, "ab"}, {kKey, "Return", "Tab", "BackSpace", "c"}},
                     "ab\r\t\bc", "ab\nc"},
        // Ctrl+Backspace deletes the word in the editor and empties the buffer.
        TCaptureCase{"CtrlLetterAltLetterDelete", "us", {{kType, "ab"}, {kKey, "ctrl+e", "alt+f", "Delete", "ctrl+BackSpace"}},
                     QString::fromUtf16(u"ab\x05\x7f"), ""},
        // xdotool binds a spare key code for each character the layout lacks and
        // unbinds it at once: the editor may read the key after that and lose the
        // character. The hook reads the binding in the recorded stream.
        TCaptureCase{"CharactersOutsideTheLayout", "us", {{kType, "café ☕ 😀"}}, "café ☕ 😀", std::nullopt},
        TCaptureCase{"German", "de", {{kType, "x btw yz äöüß @€"}}, "x btw yz äöüß @€", "x btw yz äöüß @€"},
        TCaptureCase{"GermanDeadKey", "de", {{kKey, "dead_acute", "e", "dead_circumflex", "o"}}, "éô", "éô"},
        TCaptureCase{"French", "fr", {{kType, "x btw azerty &é\"'(-è_çà)"}}, "x btw azerty &é\"'(-è_çà)",
                     "x btw azerty &é\"'(-è_çà)"},
        TCaptureCase{"FrenchDeadKey", "fr", {{kKey, "dead_circumflex", "e"}}, "ê", "ê"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(X11Desktop, HookReportsKeysModifiersAndClicks)
{
    StartHook();
    auto editor = Editor();
    Xdo({kKey, QStringLiteral("shift+a")});
    // The reports come as the keys are read (the character with its press): the
    // releases may follow the character.
    WaitUntil([&] { return Rx.Has(WM_HOOKMODIFIER, vk::LShift, 0) && Rx.Has(WM_HOOKKEYUP, 'A', 0); });
    ASSERT_EQ(Rx.Chars(), QStringLiteral("A"));
    // Shift down then up, with the hook's modifier flags of the moment.
    EXPECT_TRUE(Rx.Has(WM_HOOKMODIFIER, vk::LShift, 2));
    EXPECT_TRUE(Rx.Has(WM_HOOKMODIFIER, vk::LShift, 0));
    EXPECT_TRUE(Rx.Has(WM_HOOKKEYDOWN, 'A', 0));
    EXPECT_TRUE(Rx.Has(WM_HOOKKEYUP, 'A', 0));
    // The character names its key in the low byte of LParam.
    EXPECT_TRUE(Rx.Has(WM_HOOKCHAR, 'A', 'A'));
    // A click on the bare desktop, away from the editor.
    Xdo({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700"), QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(WaitUntil([&] { return Rx.Count(WM_HOOKCLICK) == 2; }));
    EXPECT_TRUE(Rx.Has(WM_HOOKMOUSEPOS, 900, 700));
    EXPECT_TRUE(Rx.Has(WM_HOOKCLICK, vk::RButton, WM_RBUTTONDOWN));
    EXPECT_TRUE(Rx.Has(WM_HOOKCLICK, vk::RButton, WM_RBUTTONUP));
    // Thread messages are taken and answered.
    EXPECT_TRUE(Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEYBORD, 1, 0));
    EXPECT_TRUE(Desk->Hook().PostThreadMessage(HookId, WM_HOOKPING, 0, 0));
    EXPECT_FALSE(Desk->Hook().PostThreadMessage(HookId + 1, WM_HOOKPING, 0, 0));
    EXPECT_TRUE(WaitUntil([&] { return Rx.Has(WM_HOOKBLOCKACK, 1, 0) && Rx.Has(WM_HOOKPING, 1, 1); }));
    // After WM_QUIT no key is reported.
    EXPECT_TRUE(Desk->Hook().PostThreadMessage(HookId, WM_QUIT, 0, 0));
    EXPECT_FALSE(Desk->Hook().PostThreadMessage(HookId, WM_HOOKPING, 0, 0));
    HookId = 0;
    const std::size_t before = Rx.Messages.size();
    Xdo({kType, QStringLiteral("q")});
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("Aq")));
    QTest::qWait(0);
    EXPECT_EQ(Rx.Messages.size(), before);
}

// The window may stop the hook while it handles a report of a key (the hook failed,
// the program ends): the reports made before the stop still come, in order, and no
// key typed after it is reported.
TEST_F(X11Desktop, AReportsHandlerMayStopTheHook)
{
    StartHook();
    auto editor = Editor();
    bool stopped = false;
    Rx.OnMessage = [&](const TMessage& m) {
        if (m.Msg == WM_HOOKKEYDOWN && m.WParam == 'B' && !stopped) {
            stopped = true;
            EXPECT_TRUE(Desk->Hook().PostThreadMessage(HookId, WM_QUIT, 0, 0));
            HookId = 0;
        }
    };
    Xdo({kType, QStringLiteral("abc")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("abc")));
    ASSERT_TRUE(WaitUntil([&] { return stopped; }));
    QTest::qWait(50);
    EXPECT_EQ(Rx.Chars(), QStringLiteral("ab"));
    EXPECT_EQ(Rx.Count(WM_HOOKKEYDOWN), 2);
    Xdo({kType, QStringLiteral("d")});
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("abcd")));
    QTest::qWait(50);
    EXPECT_EQ(Rx.Chars(), QStringLiteral("ab"));
}

TEST_F(X11Desktop, KeymapChangeWhileTypingIsFollowed)
{
    StartHook();
    auto editor = Editor();
    Xdo({kType, QStringLiteral("yz")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("yz")));
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("de")));
    // The same keys now type the other letters: press them by their key codes.
    Xdo({kKey, QStringLiteral("29"), QStringLiteral("52")});
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("yzzy")));
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == QStringLiteral("yzzy"); })) << Rx.Chars().toStdString();
}

// The program may read typed keys late (its thread busy): keys typed before a layout
// switch are read in the layout they were typed in, though the switch was announced
// before they were read, and keys typed after it in the new one.
TEST_F(X11Desktop, KeysReadAfterALayoutSwitchAreReadInTheLayoutTheyWereTypedIn)
{
    StartHook();
    auto editor = Editor();
    // Nothing of the program runs meanwhile: the keys and the switch's notice wait.
    auto xdoNow = [](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(Env().Environment());
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(xdoNow({kType, QStringLiteral("yz")}));
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("de")));
    ASSERT_TRUE(xdoNow({kKey, QStringLiteral("29"), QStringLiteral("52")}));
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("yzzy")));
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == QStringLiteral("yzzy"); })) << Rx.Chars().toStdString();
}

// ---- The program's own keys ---------------------------------------------------------------------

struct TTypeCase {
    const char* Name;
    const char* Layout;
    enum TRoad { Unicode, ByKeys, Paste } Road;
    QString Text;
    bool CapsLock = false;
};

void PrintTo(const TTypeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class X11Output : public X11Desktop, public ::testing::WithParamInterface<TTypeCase> {};

TEST_P(X11Output, ProgramTextArrivesExactlyAndIsNotTyping)
{
    const TTypeCase& c = GetParam();
    ASSERT_TRUE(Env().SetLayout(QString::fromLatin1(c.Layout)));
    StartHook();
    auto editor = Editor();
    if (c.CapsLock) {
        Xdo({kKey, QStringLiteral("Caps_Lock")});
        ASSERT_TRUE(WaitUntil([&] { return Desk->Keyboard().IsCapsLockOn(); }));
    }
    switch (c.Road) {
    case TTypeCase::Unicode: TypeTextUnicode(c.Text, InjectedInputMarker); break;
    case TTypeCase::ByKeys:
        TypeTextByKeys(c.Text, GetWindowKeyboardLayout(editor->Window()), 0, InjectedInputMarker, false);
        break;
    case TTypeCase::Paste:
        ASSERT_TRUE(SetDataToClipboard(c.Text, {}, {}, {}));
        SendScanKey(0, 29, true, InjectedInputMarker);
        SendScanKey(0, 47, true, InjectedInputMarker);
        SendScanKey(0, 29, false, InjectedInputMarker);
        SendScanKey(0, 47, false, InjectedInputMarker);
        EXPECT_TRUE(WaitForClipboard());
        break;
    }
    QString expected = c.Text;
    expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EXPECT_TRUE(editor->WaitForText(expected)) << editor->Text().toStdString();
    // Every key sent was seen again in the recorded stream and none was typing.
    EXPECT_TRUE(WaitUntil([&] { return Desk->OwnKeyCounts().Recognised > 0; }));
    Desk->Input().SendInput({}); // nothing: no batch
    SendVirtualKeys({vk::LShift}, false, InjectedInputMarker, false); // a key that is not down
    Xdo({kKey, QStringLiteral("q")});
    const QString q = c.CapsLock ? QStringLiteral("Q") : QStringLiteral("q");
    EXPECT_TRUE(editor->WaitForText(expected + q));
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == q; })) << Rx.Chars().toStdString();
    EXPECT_EQ(Desk->OwnKeyCounts().Unseen, 0);
    EXPECT_EQ(Desk->Keyboard().IsCapsLockOn(), c.CapsLock);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, X11Output,
    ::testing::Values(
        TTypeCase{"UnicodeAscii", "us", TTypeCase::Unicode, "x by the way \tEnd.\r"},
        TTypeCase{"UnicodeOutsideTheLayout", "us", TTypeCase::Unicode, "café ☕ Grüße 😀 €"},
        TTypeCase{"UnicodeCapsLock", "us", TTypeCase::Unicode, "aB café ☕", true},
        TTypeCase{"ByKeysAscii", "us", TTypeCase::ByKeys, "x by the way, A-Z!"},
        TTypeCase{"ByKeysOutsideTheLayout", "us", TTypeCase::ByKeys, "café ☕ Grüße"},
        TTypeCase{"ByKeysCapsLock", "us", TTypeCase::ByKeys, "aB café", true},
        TTypeCase{"PasteUnicode", "us", TTypeCase::Paste, "x by the way café ☕ 😀"},
        TTypeCase{"GermanUnicode", "de", TTypeCase::Unicode, "yz äöü ß @€ café ☕"},
        TTypeCase{"GermanByKeys", "de", TTypeCase::ByKeys, "yz äöü ß @€ café ☕"},
        TTypeCase{"GermanPaste", "de", TTypeCase::Paste, "x by the way ☕"},
        TTypeCase{"FrenchUnicode", "fr", TTypeCase::Unicode, "azerty 1234 &é\"'(-è_çà) ù ê Grüße ☕"},
        TTypeCase{"FrenchByKeys", "fr", TTypeCase::ByKeys, "azerty 1234 &é\"'(-è_çà) ù Grüße ☕"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(X11Desktop, TextPostedToAWindowWithoutKeys)
{
    auto editor = Editor();
    EXPECT_TRUE(Desk->Input().PostText(editor->Window(), QStringLiteral("Ab1")));
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("Ab1")));
    // A character without a key cannot be posted, and a window that is not there
    // takes nothing.
    EXPECT_FALSE(Desk->Input().PostText(editor->Window(), QStringLiteral("☕")));
    EXPECT_TRUE(Desk->Input().LastError().contains(QStringLiteral("2615"))) << Desk->Input().LastError().toStdString();
    EXPECT_FALSE(Desk->Input().PostText(0x7FFFFF, QStringLiteral("a")));
}

TEST_F(X11Desktop, BorrowedKeyCodesAreBoundBackToNothing)
{
    auto editor = Editor();
    TypeTextUnicode(QStringLiteral("☕✓"), InjectedInputMarker);
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("☕✓")));
    EXPECT_EQ(Desk->BorrowedKeyCount(), 2);
    Desk->RestoreBorrowedKeys();
    EXPECT_EQ(Desk->BorrowedKeyCount(), 0);
    // No key code of the server types the characters any more.
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    EXPECT_EQ(XKeysymToKeycode(dpy, 0x1002615), 0); // ☕
    EXPECT_EQ(XKeysymToKeycode(dpy, 0x1002713), 0); // ✓
    XCloseDisplay(dpy);
    // And they are typed again when needed.
    TypeTextUnicode(QStringLiteral("✓"), InjectedInputMarker);
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("☕✓✓")));
}

// An input tool keeps a spare key code bound (the lowest free one, as tools take, or
// the highest) while the program types a character that the layout lacks: the program
// borrows another key code, and the tool's key still types the tool's character.
class X11BorrowBeside : public X11Desktop, public ::testing::WithParamInterface<bool> {};

TEST_P(X11BorrowBeside, BorrowedKeyCodesPassOverKeysAnotherClientBound)
{
    TKeyTool tool(GetParam());
    ASSERT_NE(tool.Spare(), 0);
    StartHook();
    auto editor = Editor();
    tool.Bind(XK_ssharp);
    // The hook has seen the binding.
    Desk->Hook().DeliverPending();
    TypeTextUnicode(QStringLiteral("☕"), InjectedInputMarker);
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("☕"))) << editor->Text().toStdString();
    tool.Tap();
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("☕ß"))) << editor->Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(ToolKey, X11BorrowBeside, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Highest" : "Lowest"); });

// ---- Hotkeys ---------------------------------------------------------------------------------------

TEST_F(X11Desktop, SystemHotkeyIsTakenFromTheTargetWithLockVariants)
{
    auto editor = Editor();
    const int id = 0x0C50; // Ctrl+Alt+P
    ASSERT_TRUE(Desk->Hotkeys().Register(&Rx, id, hmControl | hmAlt, 'P'));
    Xdo({kType, QStringLiteral("a")});
    Xdo({kKey, QStringLiteral("ctrl+alt+p")});
    // With Num Lock and Caps Lock on, the same combination.
    Xdo({kKey, QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock"), QStringLiteral("ctrl+alt+p"),
         QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock")});
    Xdo({kType, QStringLiteral("b")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("ab")));
    EXPECT_TRUE(WaitUntil([&] { return Rx.Count(WM_HOTKEY) == 2; }));
    EXPECT_TRUE(Rx.Has(WM_HOTKEY, WPARAM(id), 0));

    // Held by another client (a second desktop on the display): False, and the first
    // keeps it.
    QString error;
    auto other = TX11Desktop::Open({}, nullptr, &error);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->Hotkeys().Register(&Rx, 1, hmControl | hmAlt, 'P'));
    EXPECT_TRUE(other->Hotkeys().Register(&Rx, 2, hmControl | hmAlt, 'Q'));
    // A second id for the same combination of this program, and unknown ids, fail.
    EXPECT_FALSE(Desk->Hotkeys().Register(&Rx, id + 1, hmControl | hmAlt, 'P'));
    EXPECT_FALSE(Desk->Hotkeys().Unregister(&Rx, 77));
    EXPECT_TRUE(Desk->Hotkeys().Unregister(&Rx, id));
    Xdo({kKey, QStringLiteral("ctrl+alt+p")});
    Xdo({kType, QStringLiteral("c")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("abc")));
    EXPECT_EQ(Rx.Count(WM_HOTKEY), 2);
}

TEST_F(X11Desktop, BlockedKeyWordIsSwallowedReportedAndResent)
{
    StartHook();
    auto editor = Editor();
    const std::uint16_t ctrlAltP = 0x0C50, plainA = 'A';
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEY, ctrlAltP, 1);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEY, plainA, 1);
    // Announced but not enabled: the keys go on.
    Xdo({kType, QStringLiteral("a")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("a")));
    ASSERT_TRUE(WaitUntil([&] { return Rx.Chars() == QStringLiteral("a"); }));
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCK, 1, 0);
    Rx.Messages.clear();
    Xdo({kKey, QStringLiteral("ctrl+alt+p"), QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("ab")));
    ASSERT_TRUE(WaitUntil([&] { return Rx.Chars() == QStringLiteral("b"); })) << Rx.Chars().toStdString();
    // The swallowed keys are reported as keys, not as typing; what a key types goes
    // with it, marked as kept from the target.
    EXPECT_TRUE(Rx.Has(WM_HOOKKEYDOWN, 'P', 0));
    EXPECT_TRUE(Rx.Has(WM_HOOKKEYDOWN, 'A', 0));
    EXPECT_TRUE(Rx.Has(WM_HOOKCHAR, 'a', 'A' | HookCharTaken));
    EXPECT_EQ(Rx.Chars(true), QStringLiteral("a"));
    // The program sends the swallowed key on: it reaches the target, and the grab
    // holds afterwards.
    SendKeyPress('A');
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("aba")));
    Xdo({kKey, QStringLiteral("a"), QStringLiteral("c")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("abac")));
    // Released: typed again; disabled: every word goes on.
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEY, plainA, 0);
    Xdo({kType, QStringLiteral("a")});
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("abaca")));
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEY, plainA, 1);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCK, 0, 0);
    Xdo({kType, QStringLiteral("a")});
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("abacaa")));
}

// Enter that another client has grabbed cannot be kept from the target: the hook says
// it does not swallow it. Once that client lets go, the grabs set next take it, and
// Enter is reported as typed without reaching the editor.
TEST_F(X11Desktop, EnterThatAnotherClientGrabbedIsNotSwallowedUntilItIsFree)
{
    StartHook();
    auto editor = Editor();
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const int enter = XKeysymToKeycode(other, XK_Return);
    XGrabKey(other, enter, 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCK, 1, 0);
    // Kept from the target, and an ending key is needed now.
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKENTER, 1, 1);
    EXPECT_FALSE(Desk->Hook().SwallowsEnter());

    XUngrabKey(other, enter, 0, DefaultRootWindow(other));
    XSync(other, False);
    XCloseDisplay(other);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKENTER, 0, 0);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKENTER, 1, 1);
    EXPECT_TRUE(Desk->Hook().SwallowsEnter());
    Xdo({kType, QStringLiteral("a")});
    Xdo({kKey, QStringLiteral("Return")});
    Xdo({kType, QStringLiteral("b")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("ab"))) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == QStringLiteral("a\rb"); })) << Rx.Chars().toStdString();
}

// Enter and Tab are kept from the target only while an ending key is needed: without
// one the root holds no grab of them, they reach the editor as typed (press, then
// release) and are reported as passed, so that the program does not send them again.
TEST_F(X11Desktop, EnterAndTabAreKeptOnlyWhileAnEndingKeyIsNeeded)
{
    StartHook();
    auto editor = Editor();
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCK, 1, 0);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKENTER, 1, 0);
    EXPECT_FALSE(Desk->Hook().SwallowsEnter());
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    // Nobody holds Return: another client may grab it.
    const int enter = XKeysymToKeycode(other, XK_Return);
    TX11ErrorTrap trap(other);
    XGrabKey(other, enter, 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    EXPECT_EQ(trap.Error(), 0);
    XUngrabKey(other, enter, 0, DefaultRootWindow(other));
    XSync(other, False);
    XCloseDisplay(other);
    Xdo({kType, QStringLiteral("a")});
    Xdo({kKey, QStringLiteral("Return")});
    Xdo({kType, QStringLiteral("b")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("a\nb"))) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == QStringLiteral("a\rb"); })) << Rx.Chars().toStdString();
    EXPECT_TRUE(Rx.Has(WM_HOOKCHAR, WPARAM(u'\r'), LPARAM(vk::Return) | HookCharPassed));
    // Needed: kept again.
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKENTER, 1, 1);
    EXPECT_TRUE(Desk->Hook().SwallowsEnter());
    Xdo({kKey, QStringLiteral("Return")});
    Xdo({kType, QStringLiteral("c")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("a\nbc"))) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars() == QStringLiteral("a\rb\rc"); })) << Rx.Chars().toStdString();
}

// A blocked key's character is the one the key types in the layout in force: on the
// French layout the key word of "1" takes the key that types "&", the word of "A" the
// key that types "a" (where the US layout has "q"); the editor gets neither.
TEST_F(X11Desktop, ABlockedKeysCharacterIsWhatItTypesInTheLayout)
{
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("fr")));
    StartHook();
    auto editor = Editor();
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEY, '1', 1);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEY, 'A', 1);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCKKEY, 'A' | 0x200, 1);
    Desk->Hook().PostThreadMessage(HookId, WM_BLOCK, 1, 0);
    Xdo({kKey, QStringLiteral("ampersand"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("q")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("q"))) << editor->Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Rx.Chars(true) == QStringLiteral("&aA"); })) << Rx.Chars(true).toStdString();
    EXPECT_EQ(Rx.Chars(), QStringLiteral("q"));
}

TEST_F(X11Desktop, IgnoredCapsLockIsUndoneAndNoticed)
{
    StartHook();
    auto editor = Editor();
    Desk->Hook().PostThreadMessage(HookId, WM_IGNORECAPS, 1, 0);
    Xdo({kKey, QStringLiteral("Caps_Lock")});
    // The notice, and the toggle undone by a Caps Lock of the program's own.
    ASSERT_TRUE(WaitUntil([&] {
        return Rx.Count(WM_HOOKCAPSLOCK) == 1 && Desk->OwnKeyCounts().Recognised == 2 && !Desk->Keyboard().IsCapsLockOn();
    }));
    Xdo({kType, QStringLiteral("a")});
    EXPECT_TRUE(editor->WaitForText(QStringLiteral("a")));
    EXPECT_TRUE(Rx.Has(WM_HOOKKEYDOWN, vk::Capital, 1));
}

// ---- Windows -----------------------------------------------------------------------------------------

class X11Windows : public X11Desktop, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        X11Desktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetParam()) {
            ASSERT_TRUE(Env().StartWindowManager());
        }
    }
    void TearDown() override
    {
        X11Desktop::TearDown();
        Env().StopWindowManager();
    }
};

TEST_P(X11Windows, ForegroundTitleProgramAndSwitching)
{
    IWindowSystem& ws = Desk->Windows();
    TReceiver fg;
    ws.SetForegroundObserver(&fg);
    auto one = Editor(QStringLiteral("First ünïcode title"));
    auto two = Editor(QStringLiteral("Second"));
    ASSERT_TRUE(WaitUntil([&] { return ws.ForegroundWindow() == two->Window(); }));
    TWindowInfo info;
    ASSERT_TRUE(ws.WindowInfo(one->Window(), info));
    EXPECT_EQ(info.Title, QStringLiteral("First ünïcode title"));
    EXPECT_EQ(info.ProcessId, one->ProcessId());
    EXPECT_EQ(info.ProgramName, QStringLiteral("quillet_target_editor"));
    EXPECT_FALSE(info.OwnProcess);
    EXPECT_TRUE(info.Visible);
    EXPECT_FALSE(info.Active);
    EXPECT_EQ(info.Kind, TWindowKind::Normal);
    EXPECT_TRUE(info.Geometry.width() > 0 && info.Geometry.height() > 0);
    EXPECT_EQ(ws.RootWindow(one->Window()), one->Window());
    const HWND under = ws.WindowFromPoint(info.Geometry.center());
    EXPECT_TRUE(under == one->Window() || under == two->Window()) << under;
    EXPECT_TRUE(ws.TopLevelWindows().contains(one->Window()));
    EXPECT_TRUE(ws.TopLevelWindows().contains(two->Window()));

    // The program brings the first to the front; the user (xdotool) the second.
    EXPECT_TRUE(ws.SetForegroundWindow(one->Window(), true));
    Xdo({kType, QStringLiteral("1")});
    EXPECT_TRUE(one->WaitForText(QStringLiteral("1")));
    ASSERT_TRUE(two->Focus());
    EXPECT_TRUE(WaitUntil([&] { return fg.Has(WM_FOREGROUNDCHANGED, two->Window(), 3); }));
    EXPECT_TRUE(fg.Has(WM_FOREGROUNDCHANGED, one->Window(), 3));
    EXPECT_EQ(ws.FocusedControl(one->Window()), 0u);
    EXPECT_NE(ws.FocusedControl(two->Window()), 0u);

    // A window that is gone.
    const HWND gone = one->Window();
    one.reset();
    EXPECT_TRUE(WaitUntil([&] { return !ws.IsWindow(gone); }));
    EXPECT_FALSE(ws.WindowInfo(gone, info));
    EXPECT_FALSE(ws.SetForegroundWindow(gone, true));
    ws.SetForegroundObserver(nullptr);
}

TEST_P(X11Windows, WindowWithoutProcessNumberIsNamedByItsClass)
{
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 200, 100, 0, 0, 0);
    XClassHint hint{const_cast<char*>("oldtool"), const_cast<char*>("OldTool")};
    XSetClassHint(dpy, w, &hint);
    XStoreName(dpy, w, "Latin-1 title");
    XMapWindow(dpy, w);
    XSync(dpy, False);
    IWindowSystem& ws = Desk->Windows();
    TWindowInfo info;
    const HWND client = HWND(w);
    ASSERT_TRUE(WaitUntil([&] { return ws.WindowInfo(client, info) && info.Visible; }));
    EXPECT_EQ(info.ProcessId, 0);
    EXPECT_EQ(info.ProgramName, QStringLiteral("oldtool"));
    EXPECT_EQ(info.Title, QStringLiteral("Latin-1 title"));
    // Windows of this test process count as the program's own once they name it.
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSync(dpy, False);
    // The change is seen once its notice has arrived.
    EXPECT_TRUE(WaitUntil([&] { return ws.WindowInfo(client, info) && info.OwnProcess; }));
    EXPECT_EQ(info.ProcessId, qint64(::getpid()));
    XDestroyWindow(dpy, w);
    XSync(dpy, False);
    EXPECT_TRUE(WaitUntil([&] { return !ws.IsWindow(client) && !ws.WindowInfo(client, info); }));
    XCloseDisplay(dpy);
}

// A program sets its user time with every key and changes its title now and then:
// each new title is seen, however often it changes, among the changes of the user time.
TEST_P(X11Windows, EveryNewTitleIsSeenAmongChangesOfOtherProperties)
{
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 200, 100, 0, 0, 0);
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom userTime = XInternAtom(dpy, "_NET_WM_USER_TIME", False);
    const auto setTitle = [&](const QString& title) {
        const QByteArray bytes = title.toUtf8();
        XChangeProperty(dpy, w, netWmName, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    };
    const auto setUserTime = [&](unsigned long time) {
        XChangeProperty(dpy, w, userTime, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
    };
    setTitle(QStringLiteral("Draft 0"));
    XMapWindow(dpy, w);
    XSync(dpy, False);
    IWindowSystem& ws = Desk->Windows();
    TWindowInfo info;
    const HWND client = HWND(w);
    ASSERT_TRUE(WaitUntil([&] { return ws.WindowInfo(client, info) && info.Visible; }));
    EXPECT_EQ(info.Title, QStringLiteral("Draft 0"));
    for (int i = 1; i <= 5; ++i) {
        for (unsigned long t = 0; t < 20; ++t)
            setUserTime(1000 * i + t);
        XSync(dpy, False);
        ASSERT_TRUE(ws.WindowInfo(client, info));
        EXPECT_EQ(info.Title, QStringLiteral("Draft %1").arg(i - 1));
        const QString title = QStringLiteral("Draft %1 — ünïcode").arg(i);
        setTitle(title);
        setUserTime(1000 * i + 50);
        XSync(dpy, False);
        EXPECT_TRUE(WaitUntil([&] { return ws.WindowInfo(client, info) && info.Title == title; }))
            << info.Title.toStdString();
        setTitle(QStringLiteral("Draft %1").arg(i));
        XSync(dpy, False);
        EXPECT_TRUE(WaitUntil([&] { return ws.WindowInfo(client, info) && info.Title == QStringLiteral("Draft %1").arg(i); }))
            << info.Title.toStdString();
    }
    XDestroyWindow(dpy, w);
    XCloseDisplay(dpy);
}

TEST_P(X11Windows, CaretOfAnAccessibleProgramLiesInItsWindowAndFollowsTyping)
{
    if (Env().SessionBus().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed: no session bus";
    if (QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"), {QStringLiteral("/usr/libexec"),
                                                                               QStringLiteral("/usr/lib/at-spi2-core")})
            .isEmpty())
        GTEST_SKIP() << "at-spi2-core is not installed: no accessibility bus";
    IWindowSystem& ws = Desk->Windows();
    auto editor = std::make_unique<TTargetEditor>(QStringLiteral("Accessible"), true);
    ASSERT_TRUE(editor->Started());
    ASSERT_TRUE(editor->Focus());
    Xdo({kType, QStringLiteral("hello")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("hello")));
    QRect window, first, second;
    ASSERT_TRUE(ws.WindowRect(editor->Window(), window));
    // The editor joins the accessibility bus a moment after it shows its window.
    ASSERT_TRUE(WaitUntil([&] { return ws.CaretRect(editor->Window(), first); }));
    EXPECT_TRUE(IsCaretInside(first, window)) << RectText(first) << " in " << RectText(window);
    Xdo({kType, QStringLiteral(" world")});
    ASSERT_TRUE(editor->WaitForText(QStringLiteral("hello world")));
    ASSERT_TRUE(WaitUntil([&] { return ws.CaretRect(editor->Window(), second) && second.x() > first.x(); }))
        << second.x() << " after " << first.x();
    EXPECT_EQ(second.y(), first.y());
    EXPECT_TRUE(IsCaretInside(second, window));
    // The caret module takes it as the place of popups.
    CaretMemory() = TCaretMemory();
    QRect popup;
    GetCaretRect(editor->Window(), cfMouse, popup);
    EXPECT_EQ(popup, second);

    // A program that keeps its accessibility off tells nothing: the popup goes to
    // the place of the mode (here the mouse).
    auto plain = Editor(QStringLiteral("Plain"));
    Xdo({kType, QStringLiteral("abc")});
    ASSERT_TRUE(plain->WaitForText(QStringLiteral("abc")));
    QRect none;
    EXPECT_FALSE(ws.CaretRect(plain->Window(), none));
    // (Without a window manager both editors lie at the same place: the caret of the
    // first is no caret of the second.)
    GetCaretRect(plain->Window(), cfMouse, popup);
    EXPECT_EQ(popup, QRect(ws.CursorPos(), QSize(0, 0)));
    CaretMemory() = TCaretMemory();
}

TEST_P(X11Windows, CaretOfTheProgramsOwnWindowComesFromItsToolkit)
{
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Own"));
    edit.resize(300, 40);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.activateWindow();
    edit.setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == edit.windowHandle(); }));
    const HWND own = HWND(edit.winId());
    QRect window, first, second;
    ASSERT_TRUE(Desk->Windows().WindowRect(own, window));
    ASSERT_TRUE(Desk->Windows().CaretRect(own, first));
    EXPECT_TRUE(IsCaretInside(first, window)) << RectText(first) << " in " << RectText(window);
    edit.insert(QStringLiteral("some text"));
    ASSERT_TRUE(Desk->Windows().CaretRect(own, second));
    EXPECT_GT(second.x(), first.x());
    EXPECT_TRUE(IsCaretInside(second, window));
}

TEST_P(X11Windows, MonitorsWindowRectangleAndMarker)
{
    IScreens& screens = Desk->Screens();
    // Qt's screen of this display: the server's one monitor.
    const QList<TMonitorInfo> monitors = screens.Monitors();
    ASSERT_EQ(monitors.size(), 1);
    EXPECT_EQ(monitors[0].Bounds, QRect(0, 0, 1280, 800));
    EXPECT_TRUE(monitors[0].Bounds.contains(monitors[0].WorkArea)) << monitors[0].WorkArea.height();
    EXPECT_EQ(screens.DesktopRect(), QRect(0, 0, 1280, 800));
    QRect tray;
    EXPECT_FALSE(screens.NotificationArea(tray));

    // The window's rectangle as it is now, also after it moved.
    auto editor = Editor(QStringLiteral("Moved"));
    Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor->Window()),
         QStringLiteral("300"), QStringLiteral("200")});
    QRect r;
    ASSERT_TRUE(WaitUntil([&] { return Desk->Windows().WindowRect(editor->Window(), r) && r.x() >= 300 && r.y() >= 200; }))
        << r.x() << "," << r.y();
    EXPECT_EQ(r.size(), QSize(640, 240));
    EXPECT_FALSE(Desk->Windows().WindowRect(0x7FFFFF, r));

    // The marker: a window the window manager leaves alone, at the caret, that the
    // mouse goes through to the window below.
    const QRect caret(r.x() + 40, r.y() + 20, 1, 16);
    ASSERT_TRUE(screens.ShowMarker(CaretMarkerShape(caret, 2), 0xFFC841));
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    Window marker = 0;
    WaitUntil([&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect && a.map_state == IsViewable
                && a.x == caret.x() + caret.width() + 2 && a.y == caret.y() - 1)
                marker = children[i];
        }
        if (children)
            XFree(children);
        return marker != 0;
    });
    EXPECT_NE(marker, 0u);
    EXPECT_EQ(Desk->Windows().WindowFromPoint(QPoint(caret.x() + caret.width() + 10, caret.y() + 5)), editor->Window());
    EXPECT_FALSE(Desk->Windows().TopLevelWindows().contains(HWND(marker)));
    ASSERT_TRUE(screens.ShowMarker({}, 0));
    EXPECT_TRUE(WaitUntil([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, marker, &a) && a.map_state != IsViewable;
    }));
    XCloseDisplay(dpy);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11Windows, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "None"; });

// ---- A display the program shows no window on ----------------------------------------------------------

TEST(X11Screens, WithoutQtOnTheDisplayTheRootAndTheAnnouncedWorkAreaServe)
{
    if (!TXServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    TXServer server;
    ASSERT_FALSE(server.Display().isEmpty()) << server.Error().toStdString();
    QString error;
    auto desk = TX11Desktop::Open(server.Display().toLocal8Bit(), nullptr, &error);
    ASSERT_TRUE(desk) << error.toStdString();
    const QRect root(0, 0, 1280, 800);
    EXPECT_EQ(desk->Screens().Monitors(), (QList<TMonitorInfo>{{root, root}}));
    // A window manager's work areas, one per virtual desktop: the current one's.
    Display* dpy = XOpenDisplay(server.Display().toLocal8Bit().constData());
    ASSERT_TRUE(dpy);
    const long areas[] = {0, 0, 1280, 800, 0, 30, 1280, 740};
    const long current = 1;
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(areas), 8);
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&current), 1);
    XSync(dpy, False);
    EXPECT_EQ(desk->Screens().Monitors(), (QList<TMonitorInfo>{{root, QRect(0, 30, 1280, 740)}}));
    // A current desktop without a work area of its own: the first one's.
    const long third = 2;
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&third), 1);
    XSync(dpy, False);
    EXPECT_EQ(desk->Screens().Monitors(), (QList<TMonitorInfo>{{root, root}}));
    XCloseDisplay(dpy);
    EXPECT_EQ(desk->Screens().DesktopRect(), root);
}

// ---- A server without the extensions ---------------------------------------------------------------

// Xvfb drops XTEST and RECORD together when either is switched off.
class X11MissingExtension : public ::testing::TestWithParam<const char*> {};

TEST_P(X11MissingExtension, HookFailsWithAClearReason)
{
    if (!TXServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    const QString extension = QString::fromLatin1(GetParam());
    TXServer server({QStringLiteral("-extension"), extension});
    ASSERT_FALSE(server.Display().isEmpty()) << server.Error().toStdString();
    QString error;
    auto desk = TX11Desktop::Open(server.Display().toLocal8Bit(), nullptr, &error);
    ASSERT_TRUE(desk) << error.toStdString();
    EXPECT_TRUE(desk->SelfCheck().contains(extension)) << desk->SelfCheck().toStdString();
    TReceiver rx;
    EXPECT_EQ(desk->Hook().Start(&rx), 0u);
    EXPECT_TRUE(desk->Hook().LastError().contains(extension)) << desk->Hook().LastError().toStdString();
    if (extension == QLatin1String("XTEST")) {
        EXPECT_EQ(desk->Input().SendInput({TInputEvent::KeyEvent('A', 30, 0, InjectedInputMarker)}), 0);
        EXPECT_TRUE(desk->Input().LastError().contains(extension));
    }
}

INSTANTIATE_TEST_SUITE_P(Extensions, X11MissingExtension, ::testing::Values("RECORD", "XTEST"),
                         [](const auto& info) { return std::string(info.param); });

TEST(X11DesktopOpen, UnreachableDisplayIsAClearError)
{
    QString error;
    EXPECT_FALSE(TX11Desktop::Open(":4711", nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral(":4711"))) << error.toStdString();
}

} // namespace
