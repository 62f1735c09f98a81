// The hold of the user's typing while the program writes a phrase, on a real X
// server, under what goes wrong around it: keys typed by the thousand during one
// insertion or across its end, the target window closed, and the keyboard held by another
// client before or during the insertion. Whatever happens, the keyboard grab of the
// hold ends with the insertion, and the next abbreviation expands as usual.
//
// Things happen "during the insertion" deterministically: the typing routines call
// the message pump before every character, and the test's pump acts at one of
// them, with the program's main thread inside the insertion.

#include "X11Road.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/x11/X11Record.h"

#include <csignal>
#include <functional>
#include <set>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#undef RootWindow // Xlib's macro; the window system's function is meant

namespace {

TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

const TX11PhraseSpec kBtw{QStringLiteral("btw"), QStringLiteral("by the way")};
// Typed key by key, one character at a time: long enough to act in its middle.
const QString kLongText = QStringLiteral("a phrase written key by key, forty chars");
const TX11PhraseSpec kLong{QStringLiteral("zqx"), QStringLiteral("{#pasteoptions -method kbk}") + kLongText};
// The character after which the test acts.
constexpr int kActAt = 10;

// Runs xdotool to its end without running the event loop: the program stays where
// it is (inside the insertion) meanwhile.
bool XdotoolBlocking(const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(Env().Environment());
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Another client of the X server: whether it can take the keyboard (it lets go at once).
class X11Hold : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
        ASSERT_TRUE(Env().StartWindowManager());
        ASSERT_TRUE(Road.Desk) << Road.Error.toStdString();
        Road.Phrase(kBtw);
        Road.Phrase(kLong);
        Editor = std::make_unique<TTargetEditor>();
        ASSERT_TRUE(Editor->Started());
        ASSERT_TRUE(Road.Start());
        ASSERT_TRUE(Editor->Focus());
    }
    void TearDown() override
    {
        SetTypingPumpCallback([] { ProcessPendingMessages(); });
        Editor.reset();
        Env().StopWindowManager();
    }

    // Acts once, with the program before the kActAt-th character of the long phrase.
    void ActDuringTheInsertion(std::function<void()> act)
    {
        auto count = std::make_shared<int>(0);
        SetTypingPumpCallback([this, count, act = std::move(act)] {
            ProcessPendingMessages();
            if (Road.Wnd->Input.fisPasting && ++*count == kActAt) {
                HeldWhenActing = Road.Desk->HoldingTyping();
                act();
            }
        });
    }

    // The insertion is over and its hold with it: another client takes the keyboard at
    // the first try, and the hold did not end by its time limit.
    void ExpectTheHoldEndedWithTheInsertion()
    {
        EXPECT_TRUE(WaitUntil([&] { return !Road.Log.filter(QStringLiteral("Paste finished in: ")).isEmpty(); }))
            << Road.Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(WaitUntil([&] { return !Road.Wnd->Input.fisPasting && !Road.Desk->HoldingTyping(); }));
        TOtherClient other;
        ASSERT_TRUE(other.Open());
        EXPECT_TRUE(other.CanGrab());
        const QString log = Road.Log.join(QLatin1Char('\n'));
        EXPECT_FALSE(log.contains(QStringLiteral("Typing held too long")));
        EXPECT_FALSE(log.contains(QStringLiteral("The end of the typing hold was not seen in time")));
    }

    // The road still works: an abbreviation typed now expands in the editor given.
    void ExpectTheNextAbbreviationExpands(TTargetEditor& editor, const QString& before)
    {
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("y btw ")});
        EXPECT_TRUE(editor.WaitForText(before + QStringLiteral("y by the way "))) << editor.Text().toStdString();
    }

    TX11Road Road;
    std::unique_ptr<TTargetEditor> Editor;
    bool HeldWhenActing = false;
};

// 2,000 keys typed while the program writes one phrase reach the target after it, all
// of them and in order, and are matched as typed.
TEST_F(X11Hold, TwoThousandKeysTypedDuringOneInsertionFollowItInOrder)
{
    static const QString pattern = QStringLiteral("the quick brown fox jumps over a lazy dog ");
    QString keys = pattern.repeated(2000 / int(pattern.size()) + 1).left(1999) + QLatin1Char('.');
    ASSERT_EQ(keys.size(), 2000);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("keys.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keys.toUtf8());
    file.close();
    bool typed = false;
    ActDuringTheInsertion([&] {
        typed = XdotoolBlocking({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"),
                                 QStringLiteral("--file"), file.fileName()});
    });
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x zqx ")});
    const QString expected = QStringLiteral("x ") + kLongText + QLatin1Char(' ') + keys;
    EXPECT_TRUE(Editor->WaitForText(expected, 120000)) << Editor->Text().toStdString();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(HeldWhenActing);
    ExpectTheHoldEndedWithTheInsertion();
    ExpectTheNextAbbreviationExpands(*Editor, expected);
}

// A server under heavy load now and then leaves a run of events and requests out of
// the recording although the target got them. Here the recording of an insertion loses
// some of the program's keys and one of its marks: the keys after the gap are still
// known as the program's (none is held and sent again, none is taken for typing), the
// mark after the lost one takes effect in its place, and keys typed meanwhile follow
// the phrase once.
TEST_F(X11Hold, KeysAndMarksLeftOutOfTheRecordingDoNotConfuseTheProgram)
{
    // The keys typed meanwhile are never left out: a key the grab took and the
    // recording lost would be lost for good.
    std::set<int> typing;
    {
        Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        ASSERT_TRUE(dpy);
        for (const char* sym : {"j", "u", "g", "period", "m", "d"})
            typing.insert(XKeysymToKeycode(dpy, XStringToKeysym(sym)));
        XCloseDisplay(dpy);
    }
    int events = 0;
    int noops = 0;
    Road.Desk->LeaveOutOfRecording([&](const TX11Recorded& r) {
        if (!Road.Wnd->Input.fisPasting)
            return false;
        if (r.Kind == TX11Recorded::DeviceEvent && (r.Type == KeyPress || r.Type == KeyRelease)
            && !typing.count(r.Detail)) {
            ++events;
            return events >= 4 && events < 12;
        }
        if (r.Kind == TX11Recorded::ClientRequest && r.Opcode == X_NoOperation) {
            ++noops;
            return noops == 3;
        }
        return false;
    });
    bool typed = false;
    // Keys of letters that the phrase does not hold.
    ActDuringTheInsertion([&] { typed = XdotoolBlocking({QStringLiteral("type"), QStringLiteral("jug.mud")}); });
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x zqx ")});
    const QString expected = QStringLiteral("x ") + kLongText + QStringLiteral(" jug.mud");
    EXPECT_TRUE(Editor->WaitForText(expected)) << Editor->Text().toStdString();
    EXPECT_TRUE(typed);
    EXPECT_GE(noops, 3);
    EXPECT_GT(Road.Desk->OwnKeyCounts().Unseen, 0);
    Road.Desk->LeaveOutOfRecording(nullptr);
    ExpectTheHoldEndedWithTheInsertion();
    ExpectTheNextAbbreviationExpands(*Editor, expected);
}

// An input tool types the characters that the layout lacks by binding a spare key code
// to each for a moment (xdotool on a US layout): typed while a phrase is written, they
// follow it as they were typed, and an abbreviation among them is matched.
TEST_F(X11Hold, CharactersATypingToolBindsToSpareKeysFollowThePhrase)
{
    Road.Phrase({QStringLiteral("étw"), QStringLiteral("über")});
    bool typed = false;
    ActDuringTheInsertion([&] {
        typed = XdotoolBlocking({QStringLiteral("type"), QStringLiteral("éß€ étw ")});
    });
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x zqx ")});
    const QString expected = QStringLiteral("x ") + kLongText + QStringLiteral(" éß€ über ");
    EXPECT_TRUE(Editor->WaitForText(expected)) << Editor->Text().toStdString();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(HeldWhenActing);
    ExpectTheHoldEndedWithTheInsertion();
    ExpectTheNextAbbreviationExpands(*Editor, expected);
}

// Keys typed without a pause from inside the insertion until well after it: some go
// to the hold's grab before its end is asked, some after it is asked (before the grab
// is lifted), the rest straight to the target. They arrive in the order typed.
TEST_F(X11Hold, KeysTypedAcrossTheEndOfTheHoldStayInOrder)
{
    static const QString pattern = QStringLiteral("then some more words ");
    const QString keys = pattern.repeated(50) + QLatin1Char('.');
    QProcess typist;
    typist.setProcessEnvironment(Env().Environment());
    ActDuringTheInsertion([&] {
        typist.start(QStringLiteral("xdotool"),
                     {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), keys});
        // The program stays in the insertion until the first keys went to the grab; the
        // rest keep coming while the hold ends.
        ASSERT_TRUE(typist.waitForStarted(20000));
        QThread::msleep(30);
    });
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x zqx ")});
    const QString expected = QStringLiteral("x ") + kLongText + QLatin1Char(' ') + keys;
    EXPECT_TRUE(Editor->WaitForText(expected, 60000)) << Editor->Text().toStdString();
    typist.waitForFinished(60000);
    EXPECT_EQ(typist.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(typist.exitCode(), 0);
    EXPECT_TRUE(HeldWhenActing);
    ExpectTheHoldEndedWithTheInsertion();
}

// The target window goes away while the phrase is written: the insertion ends, the
// hold with it, and a new target gets the next phrase. The program's keys then go
// nowhere and no client gets anything from the server, which therefore holds back
// what it recorded: the end of the hold must still be seen at once.
TEST_F(X11Hold, TargetClosedDuringTheInsertionEndsItCleanly)
{
    const qint64 pid = Editor->ProcessId();
    ASSERT_GT(pid, 0);
    ActDuringTheInsertion([&] {
        ::kill(pid_t(pid), SIGKILL);
        // Until the server has dropped its windows.
        const QString title = Editor->Title();
        for (int i = 0; i < 2000; ++i) {
            QProcess search;
            search.setProcessEnvironment(Env().Environment());
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), title});
            if (search.waitForFinished(20000) && search.readAllStandardOutput().trimmed().isEmpty())
                break;
        }
    });
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x zqx ")});
    ExpectTheHoldEndedWithTheInsertion();
    EXPECT_TRUE(HeldWhenActing);
    TTargetEditor next(QStringLiteral("Second editor"));
    ASSERT_TRUE(next.Started());
    ASSERT_TRUE(next.Focus());
    ExpectTheNextAbbreviationExpands(next, QString());
}

// While the hold holds, no other client can take the keyboard; once the insertion
// is over it can.
TEST_F(X11Hold, AnotherClientCannotTakeTheKeyboardDuringTheInsertion)
{
    TOtherClient other;
    ASSERT_TRUE(other.Open());
    int status = -1;
    ActDuringTheInsertion([&] {
        status = other.Grab();
        if (status == GrabSuccess)
            other.Ungrab();
    });
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x zqx ")});
    EXPECT_TRUE(Editor->WaitForText(QStringLiteral("x ") + kLongText + QLatin1Char(' '))) << Editor->Text().toStdString();
    EXPECT_TRUE(HeldWhenActing);
    EXPECT_EQ(status, AlreadyGrabbed);
    ExpectTheHoldEndedWithTheInsertion();
}

// Another client holds the keyboard when an abbreviation is typed (its keys go to that
// client, which the recording still sees): typing cannot be held, so the program
// says so and writes nothing. Once the keyboard is free, the road works again.
TEST_F(X11Hold, KeyboardHeldByAnotherClientIsReportedAndNothingIsWritten)
{
    TOtherClient other;
    ASSERT_TRUE(other.Open());
    ASSERT_EQ(other.Grab(), GrabSuccess);
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x btw ")});
    EXPECT_TRUE(WaitUntil([&] {
        return !Road.Log.filter(QStringLiteral("Phrase not inserted: typing cannot be held")).isEmpty();
    })) << Road.Log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Road.Log.filter(QStringLiteral("Typing not held: the keyboard is held by another program")).isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return !Road.Wnd->Input.fisPasting; }));
    EXPECT_TRUE(Road.Log.filter(QStringLiteral("Pasting with")).isEmpty());
    EXPECT_FALSE(Road.Desk->HoldingTyping());
    other.Ungrab();
    // Nothing reached the editor: not the keys, not a Backspace, not the phrase.
    EXPECT_EQ(Editor->Text(), QString());
    ExpectTheNextAbbreviationExpands(*Editor, QString());
}

} // namespace
