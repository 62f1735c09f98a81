// The keyboard stays the user's: a popup of the program takes keys from the desktop
// while the user chooses in it (the arrows, Enter, and once the user moves through it
// every key that types), and lets go of all of them however the user leaves it. Each
// case opens a popup on a real X server, leaves it one way and then checks, with a
// grab probe of the test's own, that no key is grabbed beyond what the program holds
// while idle, and that 200 characters typed fast reach the window that has the
// keyboard whole and in order.

#include "X11Road.h"

#include <QFile>
#include <QMap>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>

#include <memory>
#include <set>
#include <utility>

using namespace program_fixture;

namespace {

// ---- The grab probe ----------------------------------------------------------------------------

std::set<unsigned long>* gRefusedSerials = nullptr;

int NoteRefusedGrab(Display*, XErrorEvent* e)
{
    if (gRefusedSerials && e->error_code == BadAccess && e->request_code == X_GrabKey)
        gRefusedSerials->insert(e->serial);
    return 0;
}

using TKeySet = std::set<std::pair<int, unsigned>>;

// The keys (key code, plain or with Shift) that another client has grabbed on the root
// window: the server refuses the probe's own grab of each with BadAccess. The probe
// lets go of every grab it got at once. Keys in Skip are not tried (the program may
// grab those again at any moment, and must not find them taken by the probe).
TKeySet GrabbedKeys(Display* Dpy, const TKeySet& Skip = {})
{
    std::set<unsigned long> refused;
    gRefusedSerials = &refused;
    XErrorHandler before = XSetErrorHandler(&NoteRefusedGrab);
    const Window root = DefaultRootWindow(Dpy);
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(Dpy, &minCode, &maxCode);
    std::vector<std::pair<unsigned long, std::pair<int, unsigned>>> asked;
    for (int kc = minCode; kc <= maxCode; ++kc)
        for (unsigned mods : {0u, unsigned(ShiftMask)}) {
            if (Skip.count({kc, mods}))
                continue;
            asked.push_back({NextRequest(Dpy), {kc, mods}});
            XGrabKey(Dpy, kc, mods, root, False, GrabModeAsync, GrabModeAsync);
        }
    XSync(Dpy, False);
    TKeySet grabbed;
    for (const auto& [serial, key] : asked) {
        if (refused.count(serial))
            grabbed.insert(key);
        else
            XUngrabKey(Dpy, key.first, key.second, root);
    }
    XSync(Dpy, False);
    XSetErrorHandler(before);
    gRefusedSerials = nullptr;
    return grabbed;
}

QString KeysText(Display* Dpy, const TKeySet& Keys)
{
    QString s;
    for (const auto& [kc, mods] : Keys) {
        const char* name = XKeysymToString(XkbKeycodeToKeysym(Dpy, KeyCode(kc), 0, 0));
        s += QStringLiteral(" %1%2").arg(mods ? QStringLiteral("Shift+") : QString(), QString::fromLatin1(name ? name : "?"));
    }
    return s;
}

// 200 characters of prose that no abbreviation of the library stands in.
QString TwoHundredCharacters()
{
    const QString line = QStringLiteral("the quick brown fox jumps over a lazy dog, then 12 more run home. ");
    QString text;
    while (text.size() < 200)
        text += line;
    return text.left(200);
}

// ---- The ways of leaving a popup ---------------------------------------------------------------

enum class TWay {
    TypeOn,        // a letter typed on past a popup that opened at an abbreviation
    Esc,           // Esc
    Return,        // Enter takes the selected entry
    ClickOutside,  // a click in the editor, away from the popup
    NewWindow,     // a new window maps and takes the keyboard
    Activate,      // another window is brought to the front
    CloseTarget,   // the editor closes under the popup
    SecondPopup,   // the tray menu's hotkey opens the tray menu over it, and Esc closes that
    TrayEsc,       // the tray menu opened by its hotkey, moved through and closed by Esc
    TraySearch,    // the tray menu opened by its hotkey: a typed letter finds an entry, Enter inserts it
};

struct TLeaveCase {
    const char* Name;
    TWay Way;
    bool MoveInto;      // Down once the popup shows: it takes every key that types
    QString Editor;     // what the editor holds before the 200 characters
    bool IntoOther;     // the 200 characters go to the other window (else the editor)
};

void PrintTo(const TLeaveCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ProgramKeyboard : public TDesktopDisplayTest<::testing::TestWithParam<TLeaveCase>> {};

bool WriteTrayHotkeyConfig(TQuillet& Quillet)
{
    QDir().mkpath(Quillet.Path(".config/quillet"));
    QFile f(Quillet.Path(".config/quillet/config.xml"));
    const QByteArray text = "[Settings]\r\nTrayPopupHotkey=3156\r\n"; // Ctrl+Alt+T
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// A point of the editor's text field away from the popup (below the text: the caret
// goes to the text's end).
QPoint AwayFromPopup(const QRect& Editor, const QRect& Popup)
{
    for (QPoint p : {Editor.bottomRight() - QPoint(20, 20), Editor.bottomLeft() + QPoint(20, -20),
                     Editor.topRight() + QPoint(-20, 40)})
        if (!Popup.adjusted(-5, -5, 5, 5).contains(p))
            return p;
    return Editor.center();
}

TEST_P(ProgramKeyboard, APopupLetsGoOfTheKeyboardWhenTheUserLeavesIt)
{
    const TLeaveCase& c = GetParam();
    TQuillet quillet({{QStringLiteral("sig"), QStringLiteral("Best regards, Anna"), 0, QStringLiteral("Formal")},
                      {QStringLiteral("sig"), QStringLiteral("Cheers, A."), 0, QStringLiteral("Short")}});
    ASSERT_TRUE(WriteTrayHotkeyConfig(quillet));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    auto other = std::make_unique<TTargetEditor>(QStringLiteral("Other editor"));
    ASSERT_TRUE(other->Started());
    auto editor = std::make_unique<TTargetEditor>();
    ASSERT_TRUE(editor->Started());
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(other->Window()),
                   QStringLiteral("700"), QStringLiteral("400")});
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor->Window()),
                   QStringLiteral("60"), QStringLiteral("330")});
    ASSERT_TRUE(FocusSettled(*editor));
    // The mouse rests far from the caret and the editor.
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
    // What the program holds while idle: its hotkeys (and the ending keys it may keep).
    // Later probes try only the other keys.
    QThread::msleep(300);
    const TKeySet idle = GrabbedKeys(Dpy);
    const int letterA = XKeysymToKeycode(Dpy, XK_a);

    const bool tray = c.Way == TWay::TrayEsc || c.Way == TWay::TraySearch;
    QRect popup;
    if (!tray) {
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("sig ")});
        ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(Dpy, quillet.ProcessId(), popup) != 0; }))
            << editor->Text().toStdString();
    } else {
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+t")});
        ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(Dpy, quillet.ProcessId(), popup) != 0; }))
            << quillet.DebugLog().right(2000).toStdString();
        // The tray menu took the keys that type, as the cursor popup does (probed once
        // the program is done taking them).
        QThread::msleep(500);
        EXPECT_TRUE(WaitUntil([&] { return GrabbedKeys(Dpy, idle).count({letterA, 0u}) != 0; }, 5000))
            << KeysText(Dpy, GrabbedKeys(Dpy, idle)).toStdString();
        Screenshot(popup.adjusted(-4, -4, 4, 4), QStringLiteral("tray-menu-by-hotkey.png"));
    }
    if (c.MoveInto) {
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        QThread::msleep(500);
        ASSERT_TRUE(WaitUntil([&] { return GrabbedKeys(Dpy, idle).count({letterA, 0u}) != 0; }, 5000))
            << "moving through the popup did not take the keys that type";
    }

    TTargetEditor* typedInto = c.IntoOther ? other.get() : editor.get();
    std::unique_ptr<TTargetEditor> fresh;
    switch (c.Way) {
    case TWay::TypeOn: Env().Xdotool({QStringLiteral("type"), QStringLiteral("x")}); break;
    case TWay::Esc:
    case TWay::TrayEsc: Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")}); break;
    case TWay::Return: Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")}); break;
    case TWay::ClickOutside: Click(AwayFromPopup(WindowRectOf(Dpy, editor->Window()), popup)); break;
    case TWay::NewWindow:
        fresh = std::make_unique<TTargetEditor>(QStringLiteral("New editor"));
        ASSERT_TRUE(fresh->Started());
        typedInto = fresh.get();
        break;
    case TWay::Activate:
        Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(other->Window())});
        break;
    case TWay::CloseTarget: editor.reset(); break;
    case TWay::SecondPopup:
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+t")});
        ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral("Tray popup shown")); }));
        QThread::msleep(300);
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        break;
    case TWay::TraySearch:
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("s")});
        QThread::msleep(300);
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        break;
    }

    // No popup shows and nothing is grabbed beyond the idle keys.
    EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(Dpy, quillet.ProcessId(), popup) == 0; }, 10000))
        << "the popup stays on screen";
    // What the program wrote is there before the probe grabs anything (a key it
    // typed meanwhile would go to the probe's grab).
    if (editor && !c.Editor.isNull()) {
        EXPECT_TRUE(editor->WaitForText(c.Editor)) << editor->Text().toStdString();
    }
    TKeySet now;
    EXPECT_TRUE(WaitUntil([&] { return (now = GrabbedKeys(Dpy, idle)).empty(); }, 10000))
        << "grabbed beyond the idle set:" << KeysText(Dpy, now).toStdString() << "; idle:"
        << KeysText(Dpy, idle).toStdString() << "\n"
        << quillet.DebugLog().right(3000).toStdString();

    // The window that has the keyboard gets every character, in order.
    if (c.Way == TWay::CloseTarget) {
        ASSERT_TRUE(FocusSettled(*other));
    }
    ASSERT_EQ(Env().Xdotool({QStringLiteral("getactivewindow")}).toULong(), typedInto->Window());
    const QString before = typedInto->Text();
    const QString text = TwoHundredCharacters();
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
    EXPECT_TRUE(typedInto->WaitForText(before + text)) << typedInto->Text().toStdString();
    EXPECT_TRUE(quillet.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgramKeyboard,
    ::testing::Values(
        TLeaveCase{"TypingOn", TWay::TypeOn, false, QStringLiteral("sig x"), false},
        TLeaveCase{"Esc", TWay::Esc, true, QStringLiteral("sig "), false},
        TLeaveCase{"Return", TWay::Return, true, QStringLiteral("Cheers, A. "), false},
        TLeaveCase{"ClickOutside", TWay::ClickOutside, true, QStringLiteral("sig "), false},
        TLeaveCase{"NewWindowMapped", TWay::NewWindow, true, QStringLiteral("sig "), false},
        TLeaveCase{"OtherWindowActivated", TWay::Activate, true, QStringLiteral("sig "), true},
        TLeaveCase{"TargetClosed", TWay::CloseTarget, true, QString(), true},
        TLeaveCase{"SecondPopup", TWay::SecondPopup, true, QStringLiteral("sig "), false},
        TLeaveCase{"TrayMenuHotkeyEsc", TWay::TrayEsc, true, QStringLiteral(""), false},
        TLeaveCase{"TrayMenuHotkeySearchAndReturn", TWay::TraySearch, false, QStringLiteral("Cheers, A."), false}),
    [](const ::testing::TestParamInfo<TLeaveCase>& info) { return std::string(info.param.Name); });

// The keys of a key log of the target editor: for each object that received Return,
// its presses and releases in order ("pr" for a press and its release).
QMap<QString, QString> ReturnEvents(const QString& KeyLog)
{
    QMap<QString, QString> events;
    for (const QByteArray& line : FileBytes(KeyLog).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 4 || !line.contains(" key=1000004 "))
            continue;
        events[QString::fromLatin1(words[2])] += words[1] == "press" ? u'p' : u'r';
    }
    return events;
}

class ProgramEndingKeys : public TDesktopDisplayTest<> {};

// While no abbreviation waits for its ending key the program holds no grab of Return,
// Tab or the keypad's Enter: Return reaches the editor as the user types it, a press
// and then a release. Once an abbreviation stands before the caret, Return is kept
// until the program has used it, and let go with the next key.
TEST_F(ProgramEndingKeys, EnterIsKeptOnlyWhileAnAbbreviationWaitsForIt)
{
    TQuillet quillet({ByTheWay()});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    QTemporaryDir logDir;
    const QString keyLog = logDir.filePath(QStringLiteral("keys.log"));
    qputenv("QUILLET_TARGET_KEYLOG", keyLog.toLocal8Bit());
    TTargetEditor editor;
    qunsetenv("QUILLET_TARGET_KEYLOG");
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(FocusSettled(editor));
    QThread::msleep(300);
    const TKeySet idle = GrabbedKeys(Dpy);
    const TKeySet endingKeys = {{XKeysymToKeycode(Dpy, XK_Return), 0u}, {XKeysymToKeycode(Dpy, XK_Tab), 0u},
                                {XKeysymToKeycode(Dpy, XK_KP_Enter), 0u}};
    for (const auto& key : endingKeys)
        EXPECT_EQ(idle.count(key), 0u) << "held while idle:" << KeysText(Dpy, {key}).toStdString();

    Env().Xdotool({QStringLiteral("type"), QStringLiteral("Hello")});
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("Hello\n"))) << editor.Text().toStdString();
    const QMap<QString, QString> events = ReturnEvents(keyLog);
    EXPECT_FALSE(events.isEmpty()) << FileBytes(keyLog).constData();
    for (auto it = events.cbegin(); it != events.cend(); ++it)
        EXPECT_EQ(it.value(), QStringLiteral("pr")) << it.key().toStdString();

    // An abbreviation waits for its ending key: Return is kept, and ends it.
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("btw")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("Hello\nbtw")));
    QThread::msleep(300);
    EXPECT_TRUE(WaitUntil([&] { return GrabbedKeys(Dpy, idle).count(*endingKeys.begin()) != 0; }, 5000))
        << KeysText(Dpy, GrabbedKeys(Dpy, idle)).toStdString();
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("Hello\nby the way\n"))) << editor.Text().toStdString();
    // The next key lets it go again.
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("Hello\nby the way\nx"))) << editor.Text().toStdString();
    QThread::msleep(300);
    TKeySet now;
    EXPECT_TRUE(WaitUntil([&] { return (now = GrabbedKeys(Dpy, idle)).empty(); }, 5000))
        << KeysText(Dpy, now).toStdString();
    EXPECT_TRUE(quillet.Running());
}

// Typed in one go with other words before it, an abbreviation still has Return kept for
// it as soon as it stands before the caret (the hook lets the letters before it wait and
// tells its last letter from them), and ended by Return; typed inside a word, where it
// waits for nothing, it leaves Return to the editor.
TEST_F(ProgramEndingKeys, AnAbbreviationTypedInOneGoWithOtherWordsHasEnterKept)
{
    TQuillet quillet({ByTheWay()});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(FocusSettled(editor));
    QThread::msleep(300);
    const TKeySet idle = GrabbedKeys(Dpy);
    const std::pair<int, unsigned> enter{XKeysymToKeycode(Dpy, XK_Return), 0u};
    struct TCase {
        QString Typed, Before, After;
        bool Kept;
    };
    for (const TCase& c : {TCase{QStringLiteral("went out xbtw"), QString(), QStringLiteral("went out xbtw\n"), false},
                           TCase{QStringLiteral("and so btw"), QStringLiteral("went out xbtw\n"),
                                 QStringLiteral("went out xbtw\nand so by the way\n"), true}}) {
        // (xdotool's "type" writes a line break as a key of its own, not as Return.)
        QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("3")};
        for (const QChar ch : c.Typed)
            keys << (ch == u'\n' ? QStringLiteral("Return") : ch == u' ' ? QStringLiteral("space") : QString(ch));
        Env().Xdotool(keys);
        ASSERT_TRUE(editor.WaitForText(c.Before + c.Typed)) << editor.Text().toStdString();
        if (c.Kept)
            EXPECT_TRUE(WaitUntil([&] { return GrabbedKeys(Dpy, idle).count(enter) != 0; }, 5000)) << c.Typed.toStdString();
        else
            EXPECT_FALSE(WaitUntil([&] { return GrabbedKeys(Dpy, idle).count(enter) != 0; }, 300)) << c.Typed.toStdString();
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(editor.WaitForText(c.After)) << editor.Text().toStdString();
    }
    EXPECT_TRUE(quillet.Running());
}

// Typed fast in one go, Return right after letters or a blank that the hook let wait
// reaches the editor or ends the abbreviation before it, as the program had the keys
// one by one: letters that continue an abbreviation, a blank after a word that is none,
// and the abbreviation itself.
TEST_F(ProgramEndingKeys, ReturnRightAfterKeysThatWaitedIsNeitherLostNorDoubled)
{
    TQuillet quillet({ByTheWay()});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(FocusSettled(editor));
    struct TCase {
        QString Typed, Expected;
    };
    QString before;
    for (const TCase& c : {TCase{QStringLiteral("and btwx\n"), QStringLiteral("and btwx\n")},
                           TCase{QStringLiteral("so btwxy z \n"), QStringLiteral("so btwxy z \n")},
                           TCase{QStringLiteral("then btw\n"), QStringLiteral("then by the way\n")},
                           TCase{QStringLiteral("a btwx btw\nb"), QStringLiteral("a btwx by the way\nb")}}) {
        // (xdotool's "type" writes a line break as a key of its own, not as Return.)
        QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("3")};
        for (const QChar ch : c.Typed)
            keys << (ch == u'\n' ? QStringLiteral("Return") : ch == u' ' ? QStringLiteral("space") : QString(ch));
        Env().Xdotool(keys);
        before += c.Expected;
        ASSERT_TRUE(editor.WaitForText(before)) << editor.Text().toStdString();
    }
    EXPECT_TRUE(quillet.Running());
}

} // namespace

namespace {

class ProgramKeptKeys : public TDesktopDisplayTest<> {
protected:
    // The program with "btw" and two phrases of "sig" (which open the popup), and the
    // editor with its key log; false when either did not start.
    bool Start()
    {
        fQuillet = std::make_unique<TQuillet>(std::vector<TX11PhraseSpec>{
            ByTheWay(), {QStringLiteral("sig"), QStringLiteral("Best regards")}, {QStringLiteral("sig"), QStringLiteral("Cheers")}});
        if (!fQuillet->Start())
            return false;
        KeyLog = fLogDir.filePath(QStringLiteral("keys.log"));
        qputenv("QUILLET_TARGET_KEYLOG", KeyLog.toLocal8Bit());
        Editor = std::make_unique<TTargetEditor>();
        qunsetenv("QUILLET_TARGET_KEYLOG");
        if (!Editor->Started() || !FocusSettled(*Editor))
            return false;
        QThread::msleep(300);
        Idle = GrabbedKeys(Dpy);
        return true;
    }
    // The program holds a grab of the key without modifiers (Return while an abbreviation
    // waits; Esc and the letters while a popup holding the Return shows).
    bool Grabbed(KeySym Sym)
    {
        const std::pair<int, unsigned> key{XKeysymToKeycode(Dpy, Sym), 0u};
        return WaitUntil([&] { return GrabbedKeys(Dpy, Idle).count(key) != 0; }, 5000);
    }
    void Xdotool(const char* a, const char* b) { Env().Xdotool({QString::fromLatin1(a), QString::fromLatin1(b)}); }

    std::unique_ptr<TQuillet> fQuillet;
    QTemporaryDir fLogDir;
    QString KeyLog;
    std::unique_ptr<TTargetEditor> Editor;
    TKeySet Idle;
};

// A Return that the program kept from the editor reaches it as a press and a release
// (never a release first), also while the user still holds it down as the program sends
// it on: after the phrase it ended, and when nothing used it (its popup closed by Esc).
TEST_F(ProgramKeptKeys, AKeptReturnReachesTheEditorAsAPressAndARelease)
{
    ASSERT_TRUE(Start()) << fQuillet->Error.toStdString();
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("btw")});
    ASSERT_TRUE(Editor->WaitForText(QStringLiteral("btw")));
    ASSERT_TRUE(Grabbed(XK_Return));
    Xdotool("keydown", "Return");
    ASSERT_TRUE(Editor->WaitForText(QStringLiteral("by the way\n"))) << Editor->Text().toStdString();
    QThread::msleep(200);
    Xdotool("keyup", "Return");
    QThread::msleep(300);
    QMap<QString, QString> events = ReturnEvents(KeyLog);
    EXPECT_FALSE(events.isEmpty()) << FileBytes(KeyLog).constData();
    for (auto it = events.cbegin(); it != events.cend(); ++it)
        EXPECT_EQ(it.value(), QStringLiteral("pr")) << it.key().toStdString();

    Env().Xdotool({QStringLiteral("type"), QStringLiteral("sig")});
    ASSERT_TRUE(Editor->WaitForText(QStringLiteral("by the way\nsig")));
    ASSERT_TRUE(Grabbed(XK_Return));
    Xdotool("keydown", "Return");
    ASSERT_TRUE(Grabbed(XK_Escape));
    Xdotool("key", "Escape");
    ASSERT_TRUE(Editor->WaitForText(QStringLiteral("by the way\nsig\n"))) << Editor->Text().toStdString();
    Xdotool("keyup", "Return");
    QThread::msleep(300);
    events = ReturnEvents(KeyLog);
    for (auto it = events.cbegin(); it != events.cend(); ++it)
        EXPECT_EQ(it.value(), QStringLiteral("prpr")) << it.key().toStdString();
    EXPECT_TRUE(fQuillet->Running());
}

} // namespace
