// The main road on the simulated desktop: the user types an abbreviation into an
// editor and the editor then holds the phrase.

#include "SimRoad.h"
#include "Metafiles.h"

#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/HKEngineU.h"
#include "macros/MacroSystem.h"
#include "platform/VirtualKeys.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

int CountKeys(const std::vector<TInputEvent>& events, std::uint16_t key)
{
    int n = 0;
    for (const TInputEvent& e : events)
        if (e.Kind == TInputEvent::Key && e.Vk == key && !(e.Flags & kfKeyUp))
            ++n;
    return n;
}

struct TRoadCase {
    const char* Name;
    std::vector<TPhraseSpec> Phrases;
    QString Typed;
    QString Expected; // what the editor holds afterwards
    int KeyMode = 0;
};

void PrintTo(const TRoadCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainRoad : public ::testing::TestWithParam<TRoadCase> {};

TEST_P(MainRoad, TheEditorHoldsThePhrase)
{
    const TRoadCase& c = GetParam();
    TSimRoad t;
    for (const TPhraseSpec& p : c.Phrases)
        t.Phrase(p);
    t.Wnd->Settings.KeyMode = c.KeyMode;
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly(c.Typed);
    EXPECT_EQ(t.Sim.WindowText(w), c.Expected);
    EXPECT_FALSE(t.Wnd->Input.fisPasting);
    EXPECT_FALSE(t.Sim.HoldingTyping());
}

TPhraseSpec P(const char* autotext, const char* text, int left = 2, int right = 2, bool caseSensitive = false)
{
    TPhraseSpec p;
    p.Autotext = QString::fromUtf8(autotext);
    p.Text = QString::fromUtf8(text);
    p.Left = left;
    p.Right = right;
    p.CaseSensitive = caseSensitive;
    return p;
}

const QString k32 = QString(32, 'q');
const QString k33 = QString(33, 'q');

INSTANTIATE_TEST_SUITE_P(
    Cases, MainRoad,
    ::testing::Values(
        TRoadCase{"ByClipboard", {P("btw", "by the way")}, "x btw ", "x by the way "},
        TRoadCase{"ByKeys", {P("btw", "{#pasteoptions -method kbk}by the way")}, "x btw ", "x by the way "},
        TRoadCase{"ByKeysNonAscii", {P("cg", "{#pasteoptions -method kbk}caf\xC3\xA9 \xE2\x98\x95 Gr\xC3\xBC\xC3\x9F" "e")},
                  "cg.", "caf\xC3\xA9 \xE2\x98\x95 Gr\xC3\xBC\xC3\x9F" "e."},
        TRoadCase{"ByKeysThroughTheLayout", {P("btw", "{#pasteoptions -method kbk}By the Way!")}, "btw ", "By the Way! ",
                  1},
        TRoadCase{"PostedToTheControl", {P("btw", "{#pasteoptions -method kbk}by the way")}, "btw ", "by the way ", 2},
        TRoadCase{"FirstPassAnyNeighbours", {P("btw", "by the way", 1, 0)}, "xbtw", "xby the way"},
        TRoadCase{"MidWordNotFound", {P("btw", "by the way")}, "xbtw ", "xbtw "},
        TRoadCase{"Abbreviation32", {P(k32.toLatin1().constData(), "long")}, k32 + " ", "long "},
        TRoadCase{"Abbreviation32Ending", {P(k32.toLatin1().constData(), "long", 1, 0)}, k32, "long"},
        TRoadCase{"Abbreviation33NeverFound", {P(k33.toLatin1().constData(), "long")}, k33 + " ", k33 + " "},
        TRoadCase{"Abbreviation33EndingNeverFound", {P(k33.toLatin1().constData(), "long", 1, 0)}, k33, k33},
        TRoadCase{"CaseSensitiveNotFoundByOtherCase", {P("Btw", "by the way", 2, 2, true)}, "btw ", "btw "},
        TRoadCase{"CaseSensitiveFound", {P("Btw", "By the way", 2, 2, true)}, "Btw ", "By the way "},
        TRoadCase{"IndexIgnoresCase", {P("btw", "by the way")}, "BTW ", "by the way "},
        TRoadCase{"LongPhraseByClipboard", {P("lp", std::string(1000, 'z').c_str())}, "lp ",
                  QString(1000, 'z') + " "},
        // A phrase without text erases its abbreviation and keeps what ended it.
        TRoadCase{"EmptyPhraseKeepsTheBlankAfterIt", {P("nil", "")}, "x nil ", "x  "},
        TRoadCase{"EmptyPhraseKeepsTheFullStopAfterIt", {P("nil", "")}, "x nil.", "x ."},
        TRoadCase{"EmptyPhraseByKeysKeepsTheBlankAfterIt", {P("nil", "")}, "x nil y", "x  y", 1},
        TRoadCase{"BackspaceCorrected", {P("btw", "by the way")}, "btx\bw ", "by the way "},
        TRoadCase{"MacrosExpanded", {P("sig", "Best, {#uppercase anna}")}, "sig\n", "Best, ANNA\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Enter as the ending character with the block-Enter switch: the hook swallowed it,
// so 3 Backspaces erase the abbreviation and 4 characters leave the buffer.
TEST(MainRoadDetails, EnterEndsTheAbbreviation)
{
    for (bool swallows : {true, false}) {
        TSimRoad t;
        t.Sim.SetSwallowsEnter(swallows);
        t.Phrase("btw", "by the way");
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly("x btw");
        t.Sim.ClearInjected();
        t.Type("\n");
        EXPECT_EQ(t.Sim.WindowText(w), "x by the way\n") << swallows;
        // Where the desktop cannot swallow Enter it reached the editor: 4 Backspaces.
        EXPECT_EQ(CountKeys(t.Sim.Injected(), vk::Back), swallows ? 3 : 4);
        EXPECT_EQ(t.BufferText(w), "x ");
    }
}

// An Enter that the hook kept from the editor although the program had let the ending
// keys go by the time it read it (reported as passed and kept) is sent on as typed and
// ends nothing; one that reached the editor (passed alone) is not sent again.
TEST(MainRoadDetails, AnEnterKeptAfterTheEndingKeysWereLetGoIsSentOnAndEndsNothing)
{
    for (const bool kept : {true, false}) {
        TSimRoad t;
        t.Sim.SetSwallowsEnter(false);
        t.Phrase("btw", "by the way");
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly("x btw");
        t.Sim.ClearInjected();
        PostMessageTo(t.Wnd.get(), WM_HOOKCHAR, u'\r', LPARAM(vk::Return) | HookCharPassed | (kept ? HookCharKept : 0));
        t.Pump();
        EXPECT_EQ(CountKeys(t.Sim.Injected(), vk::Return), kept ? 1 : 0) << kept;
        EXPECT_EQ(CountKeys(t.Sim.Injected(), vk::Back), 0) << kept;
        EXPECT_EQ(t.Sim.WindowText(w), kept ? "x btw\n" : "x btw") << kept;
        EXPECT_EQ(t.BufferText(w), "x btw\r") << kept;
    }
}

// The library loads after the hook is ready. An abbreviation typed whole before the
// load expands when its ending key comes after it; one of which a key was passed over
// while the load ran stays as typed, also when the rest of it comes after the load, and
// keys passed over never let an ending key expand what stood before them. After them
// the program knows nothing of the text before the caret, as after a click: an
// abbreviation typed whole then expands.
TEST(MainRoadDetails, AnAbbreviationAroundTheLibrarysLoadExpandsWholeOrNotAtAll)
{
    const struct {
        const char* Before;
        const char* During; // passed over: the load holds the main thread
        const char* After;
        const char* Expected;
    } cases[] = {
        {"x btw", "", " ", "x by the way "},
        {"x bt", "w", " ", "x btw "},
        {"x b", "", "tw ", "x by the way "},
        {"x btw", " abc", " ", "x btw abc "},
        {"x btw", " y", "btw ", "x btw yby the way "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Before + std::string("|") + c.During + "|" + c.After);
        TSimRoad t;
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly(QString::fromLatin1(c.Before));
        t.Wnd->Settings.SetLoadCount(1);
        t.Sim.Type(QString::fromLatin1(c.During)); // reported, taken up after the load
        t.Phrase("btw", "by the way");
        t.Wnd->Settings.SetLoadCount(0);
        t.Pump();
        t.TypeSlowly(QString::fromLatin1(c.After));
        EXPECT_EQ(t.Sim.WindowText(w), QString::fromLatin1(c.Expected));
    }
}

// A window that was given no macro language expands nothing: the abbreviation stays
// as typed, nothing is pasted, and the log says why.
TEST(MainRoadDetails, WithoutAMacroLanguageTheAbbreviationStaysAndTheLogSaysWhy)
{
    TSimRoad t;
    t.Wnd->Input.SetPhraseExpander(nullptr);
    t.Phrase("btw", "by the way");
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("x btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "x btw ");
    EXPECT_EQ(CountKeys(t.Sim.Injected(), vk::Back), 0);
    EXPECT_EQ(t.Log.filter(QStringLiteral("\"btw\" not inserted: no macro language is installed")).size(), 1)
        << t.Log.join(u'\n').toStdString();
}

// The user clears the editor with keys that type no character the program sees: the
// next abbreviation stands at a word start and expands.
TEST(MainRoadDetails, AnAbbreviationAfterTextClearedByTheKeysExpands)
{
    // Each way of clearing: the keys before and the key repeated once per character.
    const struct {
        const char* Name;
        QStringList Keys;
        QString Repeated;
    } cases[] = {
        {"select all, Delete", {"Ctrl+A", "Del"}, QString()},
        {"select all, Backspace", {"Ctrl+A", "Backspace"}, QString()},
        {"select all, typed over", {"Ctrl+A"}, QString()},
        {"Delete after Home", {"Home"}, QStringLiteral("Del")},
        {"Shift with arrows, typed over", {}, QStringLiteral("Shift+Left")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimRoad t;
        t.Phrase("btw", "by the way");
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly("x btw and then some");
        ASSERT_EQ(t.Sim.WindowText(w), "x by the way and then some");
        for (const QString& k : c.Keys)
            t.Press(k);
        const qsizetype length = t.Sim.WindowText(w).size();
        if (!c.Repeated.isEmpty())
            for (qsizetype i = 0; i < length; ++i)
                t.Press(c.Repeated);
        t.TypeSlowly("btw btw ");
        EXPECT_EQ(t.Sim.WindowText(w), "by the way by the way ");
    }
}

// A picture phrase stored as a Windows metafile is pasted as a picture; one that
// cannot be drawn is refused before anything happens: the abbreviation stays and the
// log and a balloon say why.
TEST(MainRoadDetails, MetafilePicturePhrasesArePastedAsPicturesOrRefusedWhole)
{
    const struct {
        const char* Name;
        QString Ext;
        QByteArray Bytes;
        QString Expected;
        int Pictures;
    } cases[] = {
        {"a WMF picture", QStringLiteral(".wmf"), testmeta::Wmf(), "x  ", 1},
        {"an EMF picture", QStringLiteral(".emf"), testmeta::Emf(), "x  ", 1},
        {"an EMF nothing can draw", QStringLiteral(".emf"), QByteArray("EMF? no"), "x pic ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimRoad t;
        TVekPhrase* p = t.Phrase("pic", "");
        p->SetDataStream(QString(), QString(), QString(), &c.Bytes, nullptr, c.Ext, QString(), QString());
        p->SetDescription(QStringLiteral("Logo"));
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly("x pic ");
        EXPECT_EQ(t.Sim.WindowText(w), c.Expected);
        EXPECT_EQ(t.Sim.WindowPictures(w).size(), c.Pictures);
        if (c.Pictures == 0) {
            EXPECT_NE(t.Wnd->Input.LastData, p) << "a refused insertion is not the last phrase used";
            EXPECT_EQ(t.Log.filter(QStringLiteral("\"Logo\" not inserted: the EMF picture cannot be drawn")).size(), 1)
                << t.Log.join(u'\n').toStdString();
        }
    }
}

// Typing goes on while a phrase is inserted: the hook holds those keys and sends
// them on afterwards, matched as typed, so a second abbreviation expands too; keys
// that reached the editor before the hold are erased with the abbreviation and
// typed again after the phrase.
TEST(MainRoadDetails, TypingDuringAnInsertionIsHeldAndMatched)
{
    struct TCase {
        const char* Before; // typed before the program takes the first abbreviation
        const char* During; // typed while the phrase is inserted
        const char* Expected;
    };
    const TCase cases[] = {
        {"x btw ", "btw ", "x by the way by the way "},
        {"x btw ", "omw ", "x by the way on my way "},
        {"x btw ", "and then some", "x by the way and then some"},
        {"x btw b", "tw ", "x by the way by the way "},
    };
    for (int keyMode : {0, -1})
        for (const TCase& c : cases) {
            TSimRoad t;
            t.Phrase("btw", keyMode < 0 ? "{#pasteoptions -method clipboard}by the way" : "{#pasteoptions -method kbk}by the way");
            t.Phrase("omw", "on my way");
            // Typing the phrase takes time, and so does the paste with the user's
            // pause around it, so that the user's keys come meanwhile.
            t.Wnd->Settings.KeyDelay = 2;
            t.Wnd->Settings.ClbDelay = 2;
            t.Start();
            const HWND w = t.Editor();
            const QString during = QString::fromUtf8(c.During);
            t.Sim.After(1, [&] { t.Sim.Type(during); });
            t.Type(QString::fromUtf8(c.Before));
            t.Pump();
            EXPECT_EQ(t.Sim.WindowText(w), QString::fromUtf8(c.Expected)) << c.Before << "|" << c.During << keyMode;
            EXPECT_FALSE(t.Sim.HoldingTyping());
        }
}

// Another program holds the keyboard: typing cannot be held, and the phrase is not
// written (our keys would not reach the editor, the user's would land in it).
TEST(MainRoadDetails, PhraseIsNotWrittenWhenTypingCannotBeHeld)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Start();
    const HWND w = t.Editor();
    t.Sim.SetHoldRefused(true);
    t.TypeSlowly("x btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "x btw ");
    EXPECT_FALSE(t.Wnd->Input.fisPasting);
    EXPECT_TRUE(std::any_of(t.Log.cbegin(), t.Log.cend(),
                            [](const QString& l) { return l.startsWith(QStringLiteral("Phrase not inserted")); }));
    t.Sim.SetHoldRefused(false);
    t.TypeSlowly("btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "x btw by the way ");
}

// While expansion is switched off for a while, the hook reports no typing.
TEST(MainRoadDetails, TemporarilyDisabledHookReportsNoTyping)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Start();
    const HWND w = t.Editor();
    PostHookMessage(WM_HOOKDISABLE, 1);
    t.TypeSlowly("btw ");
    EXPECT_TRUE(t.Sim.HookDisabled());
    PostHookMessage(WM_HOOKDISABLE, 0);
    t.TypeSlowly("btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "btw by the way ");
}

TEST(MainRoadDetails, PrefixAndBothPasses)
{
    TSimRoad t;
    t.Wnd->Settings.glbAutotextPrefix = "#";
    t.Start();
    TVekPhrase* p = t.Phrase(P("btw", "by the way", 1, 0));
    const HWND w = t.Editor();
    t.TypeSlowly("x#btw");
    EXPECT_EQ(t.Sim.WindowText(w), "xby the way"); // the prefix goes with the abbreviation
    EXPECT_EQ(p->LastExecPrefix(), "x");
    t.Sim.SetWindowText(w, QString());
    t.Press("Ctrl+Backspace");
    t.TypeSlowly("btw");
    EXPECT_EQ(t.Sim.WindowText(w), "btw");
}

// A letter that, by the library as it stands when the letter is typed, no abbreviation
// ends with and none is ended by is not looked up: an abbreviation added while the
// program runs expands at its last letter, in either case, and one that any letter ends
// at the letter after it.
TEST(MainRoadDetails, LettersMatchByTheLibraryAsItStandsWhenTyped)
{
    TSimRoad t;
    t.Phrase(P("abc", "C!", 1, 0));
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("abq abc");
    EXPECT_EQ(t.Sim.WindowText(w), "abq C!");
    t.Phrase(P("abq", "Q!", 1, 0));
    t.TypeSlowly(" abq ABQ");
    EXPECT_EQ(t.Sim.WindowText(w), "abq C! Q! Q!");
    t.Phrase(P("zz", "Z!", 1, AutotextCharsModes::Letters));
    t.TypeSlowly(" zzk");
    EXPECT_EQ(t.Sim.WindowText(w), "abq C! Q! Q! Z!k");
}

// The last letter of an abbreviation that waits for its ending character is looked up
// only as that abbreviation's end (it ends none): its item waits there, and expands at the
// ending character; one that needs no ending character expands at its last letter.
TEST(MainRoadDetails, ALetterEndingOnlyAbbreviationsThatWaitIsLookedUpAsTheirEnd)
{
    TSimRoad t;
    TVekPhrase* btw = t.Phrase(P("btw", "by the way"));
    t.Phrase(P("sig", "Sig!", 2, 0));
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("btw");
    EXPECT_EQ(t.Wnd->Input.WaitingItem, btw);
    EXPECT_EQ(t.Sim.WindowText(w), "btw");
    t.TypeSlowly(" sig xbtwx btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "by the way Sig! xbtwx by the way ");
}

TEST(MainRoadDetails, FoundInBothPassesIsListedOnceWithItsFirstMatch)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase(P("btw", "x", 1, 1)); // anything before, something after
    TPhraseSpec other = P("tw", "y", 1, 0);
    TVekPhrase* q = t.Phrase(other);
    QList<TCustomVekData*> list;
    TCustomVekData* waiting = nullptr;
    t.Wnd->Input.FindAutotexts(list, "abtw!", waiting, true, QString(), QString());
    EXPECT_EQ(list, QList<TCustomVekData*>{p});
    EXPECT_EQ(p->LastExecPostfix(), "!");
    t.Wnd->Input.FindAutotexts(list, "abtw", waiting, true, QString(), QString());
    EXPECT_EQ(list, QList<TCustomVekData*>{q});
    EXPECT_EQ(q->LastExecPrefix(), "b");
    EXPECT_EQ(q->LastExecPostfix(), QString(QChar(0)));
}

TEST(MainRoadDetails, ADeclinedApplicationGetsNothing)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase("btw", "by the way");
    p->SetAppsEnabled(true);
    p->SetDeclinedApps("mail");
    t.Start();
    const HWND mail = t.Editor("Inbox", "mail");
    t.TypeSlowly("btw ");
    EXPECT_EQ(t.Sim.WindowText(mail), "btw ");
    EXPECT_EQ(t.Wnd->Input.IgnoredPhrase, p);
    const HWND notes = t.Editor("Notes", "editor");
    t.TypeSlowly("btw ");
    EXPECT_EQ(t.Sim.WindowText(notes), "by the way ");
}

TEST(MainRoadDetails, APhraseHotkeyInsertsItsPhrase)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase("", "Kind regards");
    p->SetHotkey(0x0C50); // Ctrl+Alt+P
    t.Start();
    EXPECT_TRUE(t.Sim.IsWordBlocked(0x0C50));
    const HWND w = t.Editor();
    t.TypeSlowly("Hi. ");
    t.Press("Ctrl+Alt+P");
    EXPECT_EQ(t.Sim.WindowText(w), "Hi. Kind regards");
    EXPECT_TRUE(t.Logged("Hotkey catched: Ctrl-Alt-P"));
    // Declined in this application: nothing.
    p->SetAppsEnabled(true);
    p->SetDeclinedApps("editor");
    t.Press("Ctrl+Alt+P");
    EXPECT_EQ(t.Sim.WindowText(w), "Hi. Kind regards");
    // While the manager window is shown: nothing either.
    p->SetAppsEnabled(false);
    t.Wnd->Input.ManagerVisible = true;
    t.Press("Ctrl+Alt+P");
    EXPECT_EQ(t.Sim.WindowText(w), "Hi. Kind regards");
}

TEST(MainRoadDetails, APasteTargetThatNeverFetchesTimesOut)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Start();
    TSimWindowSpec deaf;
    deaf.Title = "Deaf";
    const HWND w = t.Sim.CreateWindow(deaf);
    t.Sim.Window(w)->Spec.FetchesClipboard = false;
    t.Pump();
    const qint64 t0 = t.Sim.Now();
    t.TypeSlowly("btw ");
    EXPECT_TRUE(t.Logged("CLIPBOARD WAIT TIMEOUT"));
    EXPECT_GE(t.Sim.Now() - t0, ClipboardWaitMs);
    EXPECT_EQ(t.Sim.WindowText(w), ""); // erased, and the paste went nowhere
    EXPECT_FALSE(t.Wnd->Input.fisPasting);
}

// The pause for the target to catch up after a phrase with macros follows a delivery
// only when it is not known to have arrived: typed keys are, and a paste once the
// target fetched it.
TEST(MainRoadDetails, NoPauseAfterADeliveryThatArrived)
{
    struct TCase {
        const char* Text;
        bool Fetches;
        qint64 AtLeast, Below; // virtual milliseconds the insertion takes
    } cases[] = {
        {"{#pasteoptions -method kbk}by {#calc 6*7}", true, 0, 1000},
        {"{#pasteoptions -method cb}by {#calc 6*7}", true, 0, 1000},
        {"{#pasteoptions -method cb}by {#calc 6*7}", false, ClipboardWaitMs + 1000, ClipboardWaitMs + 2000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TSimRoad t;
        t.Phrase("btw", c.Text);
        t.Start();
        const HWND w = t.Editor();
        t.Sim.Window(w)->Spec.FetchesClipboard = c.Fetches;
        t.TypeSlowly("btw");
        const qint64 t0 = t.Sim.Now();
        t.TypeSlowly(" ");
        if (c.Fetches) {
            EXPECT_EQ(t.Sim.WindowText(w), "by 42 ");
        }
        EXPECT_GE(t.Sim.Now() - t0, c.AtLeast);
        EXPECT_LT(t.Sim.Now() - t0, c.Below);
        EXPECT_FALSE(t.Wnd->Input.fisPasting);
    }
}

// The Backspaces that erase the abbreviation of a plain phrase without macro commands
// go to the desktop with the phrase's own keys, in one piece, so that the target takes
// both in one go. A macro command, or a pause the user asked for, keeps them apart.
TEST(MainRoadDetails, BackspacesGoWithThePhrasesKeysWhereNothingComesBetween)
{
    struct TCase {
        const char* Text;
        int ClbDelay;
        bool Together;
        const char* Expected;
    } cases[] = {
        {"by the way", 0, true, "by the way "},
        {"by the way", 5, false, "by the way "},
        {"by {#calc 6*7}", 0, false, "by 42 "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text + std::string(" ") + std::to_string(c.ClbDelay));
        TSimRoad t;
        t.Phrase("btw", c.Text);
        t.Wnd->Settings.ClbDelay = c.ClbDelay;
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly("btw");
        t.Sim.ClearInjected();
        t.TypeSlowly(" ");
        EXPECT_EQ(t.Sim.WindowText(w), QString::fromUtf8(c.Expected));
        // The events of the call that sent Ctrl+V, and whether the 4 Backspaces are among them.
        const std::vector<TInputEvent>& sent = t.Sim.Injected();
        const auto v = std::find_if(sent.begin(), sent.end(), [](const TInputEvent& e) {
            return e.Kind == TInputEvent::Key && (e.Vk == 'V' || e.Scan == 47);
        });
        ASSERT_NE(v, sent.end());
        std::size_t start = 0;
        for (std::size_t n : t.Sim.InjectedCalls()) {
            if (std::size_t(v - sent.begin()) < start + n) {
                const std::vector<TInputEvent> call(sent.begin() + std::ptrdiff_t(start), v);
                EXPECT_EQ(CountKeys(call, vk::Back), c.Together ? 4 : 0);
                break;
            }
            start += n;
        }
        EXPECT_EQ(CountKeys(sent, vk::Back), 4);
    }
}

// The clipboard cannot be set: no Ctrl+V, so the user's old clipboard is not pasted.
TEST(MainRoadDetails, NoCtrlVWhenTheClipboardCannotBeSet)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Start();
    const HWND w = t.Editor();
    t.Sim.SetClipboardText("my password");
    t.Sim.SetClipboardRefuses(true);
    t.TypeSlowly("btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "");
    EXPECT_EQ(CountKeys(t.Sim.Injected(), 'V'), 0);
}

// ---- Timing ---------------------------------------------------------------------------------

TVekPhrase* Timed(TSimRoad& t, const char* autotext, const char* text, int type)
{
    TVekPhrase* p = t.Phrase(autotext, text);
    p->SetTimingEnabled(true);
    p->SetTimingType(type);
    return p;
}

TEST(Timing, Type0RunsAfterTheDelayWithoutInput)
{
    TSimRoad t;
    SharedDataModelSettings().GlobalTimingInterval = 2000;
    Timed(t, "btw", "by the way", 0);
    t.Start();
    const HWND w = t.Editor();
    const qint64 t0 = t.Sim.Now();
    t.TypeSlowly("btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "by the way ");
    EXPECT_GE(t.Sim.Now() - t0, 2000);
}

TEST(Timing, Type0NeverRunsAfterATypedKey)
{
    TSimRoad t;
    SharedDataModelSettings().GlobalTimingInterval = 2000;
    Timed(t, "btw", "by the way", 0);
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("btw");
    t.Sim.After(500, [&] { t.Sim.Type("x"); });
    t.TypeSlowly(" ");
    t.Pump();
    EXPECT_EQ(t.Sim.WindowText(w), "btw x");
}

TEST(Timing, Type1RunsOnlyWhenTheUserActs)
{
    TSimRoad t;
    SharedDataModelSettings().GlobalTimingInterval = 2000;
    Timed(t, "btw", "by the way", 1);
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("btw ");
    EXPECT_EQ(t.Sim.WindowText(w), "btw ");
    t.TypeSlowly("btw");
    t.Sim.After(500, [&] { t.Sim.Type("x"); });
    t.TypeSlowly(" ");
    t.Pump();
    // The character that counted as the user's action is typed again after the phrase.
    EXPECT_EQ(t.Sim.WindowText(w), "btw by the way x");
}

// Two matches with timing on and different types: exactly one runs.
TEST(Timing, APairRunsExactlyOne)
{
    for (bool act : {false, true}) {
        TSimRoad t;
        SharedDataModelSettings().GlobalTimingInterval = 1000;
        Timed(t, "btw", "by the way", 0);
        Timed(t, "btw", "BY THE WAY", 1);
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly("btw");
        if (act)
            t.Sim.After(300, [&] { t.Sim.Type("!"); });
        t.TypeSlowly(" ");
        t.Pump();
        EXPECT_EQ(t.Sim.WindowText(w), act ? "BY THE WAY !" : "by the way ") << act;
    }
}

// A click during the wait empties the buffer: a phrase that runs because the user
// acted must not erase anything in the window clicked into.
TEST(Timing, TheMatchedTextIsGoneAfterAClickOrAWindowChange)
{
    TSimRoad t;
    SharedDataModelSettings().GlobalTimingInterval = 2000;
    Timed(t, "btw", "by the way", 1);
    t.Start();
    TSimWindowSpec a;
    a.Title = "A";
    a.Geometry = QRect(0, 0, 100, 100);
    const HWND wa = t.Sim.CreateWindow(a);
    TSimWindowSpec b;
    b.Title = "B";
    b.Program = "mail";
    b.Geometry = QRect(200, 0, 100, 100);
    b.Activate = false;
    const HWND wb = t.Sim.CreateWindow(b);
    t.Sim.SetWindowText(wb, "hello");
    t.Pump();
    t.TypeSlowly("btw");
    t.Sim.After(300, [&] { t.Sim.Click(QPoint(250, 50)); });
    t.TypeSlowly(" ");
    t.Pump();
    EXPECT_EQ(t.Sim.WindowText(wa), "btw ");
    EXPECT_EQ(t.Sim.WindowText(wb), "hello");
    EXPECT_TRUE(t.Logged("Matched text is no longer before the caret: nothing inserted"));
    // The window closed during the wait: nothing anywhere.
    t.Sim.Activate(wa);
    t.Pump();
    t.TypeSlowly("btw");
    t.Sim.After(300, [&] {
        t.Sim.CloseWindow(wa);
        t.Sim.Type("z");
    });
    t.TypeSlowly(" ");
    t.Pump();
    EXPECT_EQ(t.Sim.WindowText(wb), "helloz");
}

// A second WM_EXECPHRASE that arrives while one runs waits until it has finished.
TEST(Timing, NestedExecutionsWaitTheirTurn)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase("", "one");
    TVekPhrase* q = t.Phrase("", "two");
    t.Start();
    const HWND w = t.Editor();
    bool posted = false;
    t.Wnd->LogTap = [&](const QString& s, int) {
        t.Log << s;
        if (s == "Pasting with Clipboard paste" && !posted) {
            posted = true;
            t.Wnd->Input.PostExecPhrase(q, false);
            QCoreApplication::processEvents();
        }
    };
    t.Wnd->Input.PostExecPhrase(p, false);
    t.Pump();
    EXPECT_EQ(t.Sim.WindowText(w), "onetwo");
    // A deleted item's message finds nothing.
    t.Wnd->Input.PostExecPhrase(p, false);
    t.Wnd->Input.ForgetItem(p);
    t.Pump();
    EXPECT_EQ(t.Sim.WindowText(w), "onetwo");
}

} // namespace

namespace {

// ---- What the road does with what matching found ------------------------------------------

TEST(MatchOutcome, AnItemWaitingForItsEndingCharacterGetsAHint)
{
    struct TCase {
        const char* Name;
        bool SecondWaiting; // another item waits too: no hint
        bool UserActs;      // the user types on within the second
        bool SwitchOn;      // the delimiter balloon is switched on
        bool Hint;
    };
    const TCase cases[] = {
        {"Alone", false, false, true, true},
        {"UserActs", false, true, true, false},
        {"SwitchedOff", false, false, false, false},
        {"TwoWaiting", true, false, true, false},
    };
    for (const TCase& c : cases) {
        TSimRoad t;
        SetNoticeEnabled(nsDelimBalloon, c.SwitchOn);
        t.Phrase("btw", "by the way");
        if (c.SecondWaiting)
            t.Phrase("btw", "between");
        t.Start();
        t.Editor();
        if (c.UserActs)
            t.Sim.After(300, [&] { t.Sim.Type("x"); });
        t.TypeSlowly("btw");
        t.Pump();
        EXPECT_EQ(t.Log.filter("Balloon 2825").size(), c.Hint ? 1 : 0) << c.Name;
        EXPECT_EQ(t.Wnd->Input.WaitingItem != nullptr, !c.SecondWaiting) << c.Name;
        ResetNoticeSwitches();
    }
}

// Several matches open the cursor popup; closing it inserts nothing and the swallowed
// ending character still reaches the editor.
TEST(MatchOutcome, SeveralMatchesInsertNothingAndLoseNothing)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Phrase("btw", "between");
    TPhraseSpec manual = P("bw", "bandwidth");
    manual.AutoPaste = false;
    t.Phrase(manual);
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("btw\n");
    EXPECT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_EQ(t.Sim.WindowText(w), "btw");
    t.Press("Esc");
    EXPECT_EQ(t.Sim.WindowText(w), "btw\n");
    t.TypeSlowly("bw ");
    EXPECT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    t.Press("Esc");
    EXPECT_EQ(t.Sim.WindowText(w), "btw\nbw ");
}

TEST(MatchOutcome, TheCursorMarkerMovesTheCaretBack)
{
    TSimRoad t;
    RegisterSystemMacroRoutines();
    t.Phrase("hw", "Hello {#cursor}world");
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("hw ");
    EXPECT_EQ(t.Sim.WindowText(w), "Hello world ");
    EXPECT_EQ(t.Sim.Caret(w), 6);
}

TEST(MatchOutcome, HotkeysOfFoldersAndOfSeveralPhrases)
{
    TSimRoad t;
    auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "Greetings", QString(), true));
    folder->SetHotkey(0x0C47); // Ctrl+Alt+G
    t.Phrase("", "one")->SetHotkey(0x0C4F); // Ctrl+Alt+O
    t.Phrase("", "two")->SetHotkey(0x0C4F);
    t.Start();
    const HWND w = t.Editor();
    t.Press("Ctrl+Alt+G"); // an empty folder: nothing to show
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
    t.Press("Ctrl+Alt+O");
    EXPECT_EQ(t.Sim.WindowText(w), "");
    EXPECT_TRUE(t.Wnd->Popup.CursorPopupVisible());
}

} // namespace

namespace {

TEST(MatchOutcome, ProgramHotkeysAndBalloonsGoToTheShell)
{
    TSimRoad t;
    t.Wnd->Settings.EnDisHotkey = 0x0C45; // Ctrl+Alt+E
    TVekPhrase* p = t.Phrase("", "phrase");
    p->SetHotkey(0x0C50);
    HKEngine().hke_RegisterHotkey(0x0C45, nullptr); // the hook swallows it like the desktop would
    QList<std::uint16_t> shell;
    t.Wnd->Input.ProgramHotkey = [&](std::uint16_t word) {
        shell << word;
        return true;
    };
    QList<int> balloons;
    t.Wnd->Input.ShowBalloon = [&](const QString&, int kind, int ms) { balloons << kind << ms; };
    t.Start();
    const HWND w = t.Editor();
    t.Press("Ctrl+Alt+E");
    EXPECT_EQ(shell, QList<std::uint16_t>{0x0C45});
    // A window of the program in front: a phrase hotkey inserts nothing and goes to
    // the shell (for the window's hotkey field).
    TSimWindowSpec own;
    own.OwnProcess = true;
    t.Sim.CreateWindow(own);
    t.Press("Ctrl+Alt+P");
    EXPECT_EQ(shell, (QList<std::uint16_t>{0x0C45, 0x0C50}));
    EXPECT_EQ(t.Sim.WindowText(w), "");
    t.Sim.Activate(w);
    t.Pump();
    t.Press("Ctrl+Alt+P");
    EXPECT_EQ(t.Sim.WindowText(w), "phrase");
    // The delimiter hint reaches the tray.
    t.Phrase("btw", "by the way");
    t.TypeSlowly(" btw");
    t.Pump();
    EXPECT_EQ(balloons, (QList<int>{15, 4000}));
}

} // namespace

// A refine item is found by a part of its abbreviation; other items only by the whole.
TEST(MainRoadDetails, RefineItemsAreFoundByAPartOfTheirAbbreviation)
{
    TSimRoad t;
    TVekPhrase* refine = t.Phrase(P("signature", "Best regards", 1, 11));
    t.Phrase(P("sigma", "x", 1, 0));
    QList<TCustomVekData*> list;
    TCustomVekData* waiting = nullptr;
    t.Wnd->Input.FindAutotexts(list, "sig", waiting, true, QString(), QString());
    EXPECT_EQ(list, QList<TCustomVekData*>{refine});
    // Once it is no longer a refine item, the part finds nothing.
    refine->SetRightAutoCharsMode(0);
    t.Wnd->Input.FindAutotexts(list, "sig", waiting, true, QString(), QString());
    EXPECT_TRUE(list.isEmpty());
}

// ---- The user's clipboard ---------------------------------------------------------------------

// What the user had copied, in several formats.
std::unique_ptr<QMimeData> UsersClipboard()
{
    auto data = std::make_unique<QMimeData>();
    data->setText(QStringLiteral("mine"));
    data->setData(MimeRichText, "{\\rtf1 mine}");
    data->setData(MimePNG, QByteArray("\x89PNG\r\n\x1A\n-bytes", 14));
    return data;
}

void ExpectUsersClipboard(TSimDesktop& sim)
{
    const auto now = sim.Clipboard().MimeData();
    const auto mine = UsersClipboard();
    QStringList a = now->formats(), b = mine->formats();
    a.sort();
    b.sort();
    EXPECT_EQ(a, b);
    for (const QString& f : b)
        EXPECT_EQ(now->data(f), mine->data(f)) << f.toStdString();
}

// After a paste the clipboard is put back, every format as it was: once the paste is
// done (not before: the target may still fetch), also when the target fetched nothing
// and when a second paste came before the first was put back.
TEST(ClipboardKept, EveryFormatComesBackAfterThePaste)
{
    struct TCase {
        const char* Name;
        QString Typed;
        bool Fetches;
        QString Expected;
    } cases[] = {
        {"OnePaste", "x btw ", true, "x by the way "},
        {"TwoPastesBeforeTheRestore", "btw btw ", true, "by the way by the way "},
        {"TheTargetFetchedNothing", "btw ", false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimRoad t;
        t.Phrase("btw", "by the way");
        t.Start();
        const HWND w = t.Editor();
        t.Sim.Window(w)->Spec.FetchesClipboard = c.Fetches;
        t.Sim.Clipboard().SetMimeData(UsersClipboard().release());
        t.TypeSlowly(c.Typed);
        EXPECT_EQ(t.Sim.WindowText(w), c.Expected);
        // The phrase stays on the clipboard for a moment; then it goes.
        EXPECT_TRUE(ClipboardRestorePending());
        EXPECT_EQ(t.Sim.Clipboard().MimeData()->text(), "by the way ");
        QElapsedTimer guard;
        guard.start();
        while (ClipboardRestorePending() && guard.elapsed() < 10000)
            t.Pump();
        ExpectUsersClipboard(t.Sim);
    }
}

// What another program put on the clipboard after the paste is never overwritten; an
// empty clipboard is empty again.
TEST(ClipboardKept, ANewCopyAfterThePasteIsLeftAlone)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Start();
    const HWND w = t.Editor();
    t.Sim.Clipboard().SetMimeData(UsersClipboard().release());
    t.TypeSlowly("btw ");
    t.Sim.SetClipboardText("copied later");
    FinishClipboardRestore();
    EXPECT_EQ(t.Sim.Clipboard().MimeData()->text(), "copied later");

    t.Sim.Clipboard().SetMimeData(new QMimeData);
    t.TypeSlowly("btw ");
    FinishClipboardRestore();
    EXPECT_TRUE(t.Sim.Clipboard().MimeData()->formats().isEmpty());
    EXPECT_EQ(t.Sim.WindowText(w), "by the way by the way ");
}

// A terminal pastes the selection with Shift+Insert: the phrase goes on both, the
// paste key is Shift+Insert, and both are put back afterwards. Which windows are
// terminals comes from their window class.
TEST(TerminalPaste, ShiftInsertWithThePhraseOnBothSelections)
{
    struct TCase {
        QStringList Class;
        bool Terminal;
    } cases[] = {
        {{"xterm", "XTerm"}, true},
        {{"st-256color", "st-256color"}, true},
        {{"gnome-terminal-server", "Gnome-terminal"}, true},
        {{"stylus", "Stylus"}, false},
        {{}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Class.join(QLatin1Char(',')).toStdString());
        TSimRoad t;
        t.Phrase("btw", "by the way");
        t.Start();
        TSimWindowSpec spec;
        spec.Title = QStringLiteral("Shell");
        spec.Terminal = c.Terminal;
        spec.Class = c.Class;
        const HWND w = t.Sim.CreateWindow(spec);
        t.Pump();
        t.Sim.SetClipboardText("mine");
        t.Sim.SetSelectionText("selected");
        t.Sim.ClearInjected();
        t.TypeSlowly("x btw ");
        EXPECT_EQ(t.Sim.WindowText(w), "x by the way ");
        EXPECT_EQ(CountKeys(t.Sim.Injected(), vk::Insert), c.Terminal ? 1 : 0);
        EXPECT_EQ(CountKeys(t.Sim.Injected(), 'V'), c.Terminal ? 0 : 1);
        FinishClipboardRestore();
        EXPECT_EQ(t.Sim.Clipboard().MimeData()->text(), "mine");
        EXPECT_EQ(t.Sim.Clipboard().SelectionData()->text(), "selected");
    }
}
