// The user types into simulated windows; the main window keeps one typing buffer per
// window as the hook reports the characters.

#include "SimInput.h"

#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

struct TTypingCase {
    const char* Name;
    std::function<void(TSimInput&)> Act;
    QString Text;
    int Pos;
    bool Manual;
    bool Corrected;
};

class TypingBuffer : public ::testing::TestWithParam<TTypingCase> {};

TEST_P(TypingBuffer, HoldsWhatTheUserTyped)
{
    const TTypingCase& c = GetParam();
    TSimInput t;
    t.Start();
    const HWND w = t.Editor();
    c.Act(t);
    AutoWordRec* rec = t.Buffer(w);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Text, c.Text);
    EXPECT_EQ(rec->Pos, c.Pos);
    EXPECT_EQ(rec->HasManualInput, c.Manual);
    EXPECT_EQ(rec->Corrected, c.Corrected);
}

void PostChar(TSimInput& t, char16_t ch, std::uint8_t key)
{
    PostMessageTo(t.Wnd.get(), WM_HOOKCHAR, ch, key);
    t.Pump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingBuffer,
    ::testing::Values(
        TTypingCase{"Plain", [](TSimInput& t) { t.Type("abc"); }, "abc", 3, true, false},
        TTypingCase{"ShiftedAndSymbols", [](TSimInput& t) { t.Type("Hi, you!"); }, "Hi, you!", 8, true, false},
        // Backspace takes the character before the caret out of the buffer.
        TTypingCase{"BackspaceCorrects", [](TSimInput& t) { t.Type("btx\bw"); }, "btw", 3, true, false},
        TTypingCase{"BackspaceOnEmpty", [](TSimInput& t) { t.Type("\b\b"); }, "", 0, false, false},
        // Cursor keys do not move the buffer's caret.
        TTypingCase{"CursorKeysIgnored", [](TSimInput& t) { t.Type("ab"); t.Press("Left"); t.Type("c"); }, "abc", 3,
                    true, false},
        // Ctrl+letter types control characters: dropped.
        TTypingCase{"ControlCharsDropped", [](TSimInput& t) { t.Type("a"); t.Press("Ctrl+B"); t.Type("b"); }, "ab", 2,
                    true, false},
        TTypingCase{"Char31DroppedChar10Kept",
                    [](TSimInput& t) { t.Type("a"); PostChar(t, 31, 0); PostChar(t, 10, 13); }, "a\n", 2, true, false},
        // Character 127 (Ctrl+Backspace) empties the buffer.
        TTypingCase{"Char127Clears", [](TSimInput& t) { t.Type("abc"); t.Press("Ctrl+Backspace"); t.Type("d"); }, "d", 1,
                    true, false},
        // Delete types nothing: the text after or around the caret went, and the
        // buffer starts afresh.
        TTypingCase{"DeleteClears", [](TSimInput& t) { t.Type("abc"); t.Press("Del"); t.Type("d"); }, "d", 1, true,
                    false},
        // A selection the program cannot see is replaced by the next key.
        TTypingCase{"SelectAllThenTyped", [](TSimInput& t) { t.Type("x btw"); t.Press("Ctrl+A"); t.Type("d"); }, "d", 1,
                    true, false},
        TTypingCase{"SelectAllThenBackspace",
                    [](TSimInput& t) { t.Type("abc"); t.Press("Ctrl+A"); t.Type("\bd"); }, "d", 1, true, false},
        TTypingCase{"ShiftArrowThenTyped", [](TSimInput& t) { t.Type("abc"); t.Press("Shift+Left"); t.Type("d"); }, "d",
                    1, true, false},
        TTypingCase{"ArrowEndsTheSelection",
                    [](TSimInput& t) { t.Type("ab"); t.Press("Shift+Left"); t.Press("Right"); t.Type("c"); }, "abc", 3,
                    true, false},
        TTypingCase{"EnterAndTabKept", [](TSimInput& t) { t.Type("a\tb\n"); }, "a\tb\r", 4, true, false},
        // A composed character beyond the basic plane: both halves, and Backspace
        // removes both.
        TTypingCase{"SurrogatePair", [](TSimInput& t) { t.Type(QString::fromUtf8("x\xF0\x9F\x98\x80")); },
                    QString::fromUtf8("x\xF0\x9F\x98\x80"), 3, true, false},
        TTypingCase{"SurrogatePairBackspace", [](TSimInput& t) { t.Type(QString::fromUtf8("x\xF0\x9F\x98\x80\b")); },
                    "x", 1, true, false},
        // 127 characters and a period make 128: cut; 126 and a period: kept.
        TTypingCase{"CutAfter127", [](TSimInput& t) { t.Type(QString(127, 'a') + "."); }, "", 0, true, false},
        TTypingCase{"NoCutAt127", [](TSimInput& t) { t.Type(QString(126, 'a') + "."); }, QString(126, 'a') + ".", 127,
                    true, false},
        TTypingCase{"LetterNoCut", [](TSimInput& t) { t.Type(QString(130, 'a')); }, QString(130, 'a'), 130, true,
                    false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TypingBufferWindows, EachWindowKeepsItsOwnBuffer)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor("A");
    t.Type("one");
    const HWND b = t.Editor("B", "mail");
    t.Type("two");
    t.Sim.Activate(a);
    t.Pump();
    t.Type("!");
    EXPECT_EQ(t.BufferText(a), "one!");
    EXPECT_EQ(t.BufferText(b), "two");
    EXPECT_EQ(t.Buffer(b)->AppExe, "mail");
    EXPECT_EQ(t.Sim.WindowText(a), "one!");
}

TEST(TypingBufferWindows, ClicksEmptyTheBufferUnderTheMouseButNotInOwnWindows)
{
    TSimInput t;
    t.Start();
    TSimWindowSpec spec;
    spec.Title = "A";
    spec.Geometry = QRect(0, 0, 100, 100);
    const HWND a = t.Sim.CreateWindow(spec);
    t.Pump();
    t.Type("abc");
    TSimWindowSpec own;
    own.Title = "Quillet";
    own.OwnProcess = true;
    own.Activate = false;
    own.Geometry = QRect(200, 0, 100, 100);
    t.Sim.CreateWindow(own);
    t.Sim.Click(QPoint(250, 50));
    t.Pump();
    EXPECT_EQ(t.BufferText(a), "abc");
    t.Sim.Click(QPoint(50, 50));
    t.Pump();
    EXPECT_EQ(t.BufferText(a), "");
    EXPECT_EQ(t.Wnd->Input.LastMousePos, QPoint(50, 50));
}

TEST(TypingBufferWindows, CharactersAreNotProcessedWhileBusyDisabledOrInOwnWindow)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor();
    t.Type("ab");
    t.Wnd->Input.LoadSaveCount = 1;
    t.Type("c");
    // The key passed over stands in the target but not in the buffer: the buffer no
    // longer ends at the caret, and starts afresh.
    EXPECT_EQ(t.BufferText(a), "");
    t.Wnd->Input.LoadSaveCount = 0;
    t.Wnd->Input.fIsDisabled = true;
    t.Type("d");
    t.Wnd->Input.fIsDisabled = false;
    t.Wnd->Input.ManagerVisible = true;
    t.Type("e");
    t.Wnd->Input.ManagerVisible = false;
    t.Type("f");
    EXPECT_EQ(t.BufferText(a), "f");
    EXPECT_EQ(t.Sim.WindowText(a), "abcdef");
    EXPECT_TRUE(t.Logged("Chars processing skipped: 99"));
}

// The hook holds the user's keys while a phrase is inserted; when the hold ends
// they reach the target and the buffer in the order typed.
TEST(TypingBufferWindows, UserCharactersDuringAnInsertionAreHeldThenTyped)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor();
    t.Type("ab");
    t.Wnd->Input.SetIsPasting(true);
    EXPECT_TRUE(t.Wnd->Input.WaitForKeyboardBlock(1));
    t.Type("cd");
    EXPECT_EQ(t.Sim.WindowText(a), "ab");
    EXPECT_EQ(t.Sim.HeldKeyCount(), 4);
    t.Wnd->Input.SetIsPasting(false);
    t.Pump();
    EXPECT_EQ(t.Sim.WindowText(a), "abcd");
    EXPECT_EQ(t.BufferText(a), "abcd");
    EXPECT_EQ(t.Wnd->Input.KeyboardBlockAck, 0);
}

// With the block-Enter switch the hook swallows Enter and Tab; unmatched, they are
// sent on to the target as the program's own keys.
TEST(TypingBufferWindows, SwallowedEnterAndTabAreSentOn)
{
    for (bool block : {true, false}) {
        TSimInput t;
        t.Wnd->Settings.fBlockEnter = block;
        t.Start();
        EXPECT_EQ(t.Sim.BlockingEnter(), block);
        const HWND a = t.Editor();
        for (QChar c : QString("a\tb\n"))
            t.Type(c); // the user waits for each key to land
        EXPECT_EQ(t.Sim.WindowText(a), "a\tb\n") << block;
        EXPECT_EQ(t.BufferText(a), "a\tb\r") << block;
        int sentOn = 0;
        for (const TInputEvent& e : t.Sim.Injected())
            if (e.ExtraInfo == InjectedInputMarker && (e.Vk == vk::Return || e.Vk == vk::Tab))
                ++sentOn;
        EXPECT_EQ(sentOn, block ? 4 : 0);
    }
}

// While the manager window is shown a swallowed Tab still reaches the target.
TEST(TypingBufferWindows, SwallowedTabReachesTargetWhileManagerShown)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor();
    t.Wnd->Input.ManagerVisible = true;
    t.Type("\t");
    EXPECT_EQ(t.Sim.WindowText(a), "\t");
    EXPECT_EQ(t.BufferText(a), "<none>");
    ASSERT_EQ(t.Sim.Injected().size(), 2u);
    EXPECT_EQ(t.Sim.Injected()[0], TInputEvent::KeyEvent(vk::Tab, 15, 0, InjectedInputMarker));
}

TEST(TypingBufferWindows, EscapeResetsTheBufferAndCancelsAPaste)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor();
    t.Type("abc");
    t.Wnd->Input.fisPasting = true;
    t.Press("Esc");
    EXPECT_EQ(t.BufferText(a), "");
    EXPECT_TRUE(t.Wnd->Input.fPasteCanceled);
    EXPECT_TRUE(TypingAborted());
    SetTypingAborted(false);
}

// Characters posted for a window that has gone since: no buffer for the dead window,
// nothing breaks; the next window takes the typing.
TEST(TypingBufferWindows, EventsForAClosedWindow)
{
    TSimInput t;
    t.Start();
    const HWND keep = t.Editor("Keep");
    const HWND gone = t.Editor("Gone");
    t.Type("ab");
    t.Sim.Type("c"); // posted, not yet delivered
    t.Sim.CloseWindow(gone);
    t.Pump();
    t.Type("d");
    EXPECT_EQ(t.Sim.Foreground(), keep);
    EXPECT_EQ(t.Sim.WindowText(keep), "d");
    EXPECT_EQ(t.BufferText(keep).right(1), "d");
    t.Wnd->Input.PurgeAutoWordRecs();
    EXPECT_EQ(t.Buffer(gone), nullptr);
}

// Characters that arrive while one is processed wait for it (queued, not nested).
TEST(TypingBufferWindows, CharactersAreProcessedOneAtATimeInOrder)
{
    TSimInput t;
    t.Start();
    const HWND a = t.Editor();
    bool nested = false;
    t.Wnd->LogTap = [&](const QString& s, int) {
        if (s == "Got char: a" + QString(" , ") + QString::number('A')) {
            PostMessageTo(t.Wnd.get(), WM_HOOKCHAR, 'b', 'B');
            PostMessageTo(t.Wnd.get(), WM_HOOKCHAR, 'c', 'C');
            QCoreApplication::processEvents();
            nested = t.Wnd->Input.PendingChars.size() == 2;
        }
    };
    PostMessageTo(t.Wnd.get(), WM_HOOKCHAR, 'a', 'A');
    t.Pump();
    EXPECT_TRUE(nested);
    EXPECT_EQ(t.BufferText(a), "abc");
    EXPECT_EQ(t.Wnd->Input.CharMsgCount, 0);
}

} // namespace

// Loading and saving keep the main thread busy: what was typed meanwhile is taken up
// once they ended, and is passed over as typed while they ran. The buffer starts afresh
// after it, so that an abbreviation begun before is never completed by keys after.
TEST(TypingBufferWindows, CharactersTypedWhileFilesLoadOrSaveArePassedOverAfterwards)
{
    const struct {
        const char* What;
        void (TWindowSettings::*Set)(unsigned);
    } cases[] = {{"load", &TWindowSettings::SetLoadCount}, {"save", &TWindowSettings::SetSaveCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TSimInput t;
        t.Start();
        const HWND a = t.Editor();
        t.Type("ab");
        (t.Wnd->Settings.*c.Set)(1);
        t.Sim.Type("cd"); // reported, not yet taken up
        (t.Wnd->Settings.*c.Set)(0);
        t.Pump();
        t.Type("e");
        EXPECT_EQ(t.BufferText(a), "e");
        EXPECT_EQ(t.Sim.WindowText(a), "abcde");
        EXPECT_TRUE(t.Logged("Chars processing skipped: 100"));
    }
}
