// The program itself on a real X server: quillet started with a scratch HOME and a
// phrase file made for the test, the target editor in front, xdotool as the user's
// hands, and second starts of quillet handing over their command. Also the program's
// CPU use while the user types and nothing matches (reported, not asserted).

#include "QStringPrinter.h"
#include "X11Road.h"

#include "app/LinkHandler.h"
#include "core/Scrambler.h"
#include "model/PhraseArchive.h"
#include "platform/x11/X11Atspi.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <unistd.h>
#include "QuilletTestPaths.h"
#include "QuilletE2ePaths.h"
#include "Metafiles.h"
#include "PhraseTextBytes.h"

using namespace program_fixture;

namespace {


struct TStep {
    QStringList Xdotool;    // the user's hands
    QStringList SecondStart; // or a second start of the program
};

struct TProgramCase {
    const char* Name;
    const char* Layout;
    bool WindowManager;
    std::vector<TX11PhraseSpec> Phrases;
    std::vector<TStep> Steps;
    QString Expected; // what the editor holds afterwards
};

void PrintTo(const TProgramCase& c, std::ostream* os)
{
    *os << c.Name;
}

class Program : public ::testing::TestWithParam<TProgramCase> {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    }
    void TearDown() override
    {
        Env().StopWindowManager();
        Env().SetLayout(QStringLiteral("us"));
    }
};

TEST_P(Program, TheEditorHoldsWhatTheProgramWrote)
{
    const TProgramCase& c = GetParam();
    ASSERT_TRUE(Env().SetLayout(QString::fromLatin1(c.Layout)));
    if (c.WindowManager) {
        ASSERT_TRUE(Env().StartWindowManager());
    }
    TQuillet quillet(c.Phrases);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    for (const TStep& s : c.Steps) {
        if (!s.Xdotool.isEmpty())
            Env().Xdotool(s.Xdotool);
        else
            EXPECT_TRUE(quillet.SecondStart(s.SecondStart));
    }
    EXPECT_TRUE(editor.WaitForText(c.Expected)) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
}

const QString kType = QStringLiteral("type");
const QString kKey = QStringLiteral("key");
const TX11PhraseSpec kBtw{QStringLiteral("btw"), QStringLiteral("by the way")};
const TX11PhraseSpec kCafe{QStringLiteral("cg"), QStringLiteral("{#pasteoptions -method kbk}café ☕ Grüße")};
const TX11PhraseSpec kHotkey{QString(), QStringLiteral("hotkey phrase"), 0x0C50}; // Ctrl+Alt+P
const std::vector<TX11PhraseSpec> kLibrary = {kBtw, kCafe, kHotkey};
INSTANTIATE_TEST_SUITE_P(
    Cases, Program,
    ::testing::Values(
        TProgramCase{"SecondStartTypesIntoTheFocusedTarget", "us", true, {},
                     {{{kType, "x "}, {}}, {{}, {"-execphrase=Hello café ☕ Grüße"}}}, "x Hello café ☕ Grüße"},
        TProgramCase{"SecondStartWithoutWindowManager", "us", false, {},
                     {{{kType, "x "}, {}}, {{}, {"-execphrase=by the way"}}}, "x by the way"},
        TProgramCase{"SecondStartGermanLayout", "de", true, {}, {{{}, {"-execphrase=Grüße ☕ @€ yz"}}},
                     "Grüße ☕ @€ yz"},
        TProgramCase{"ClipboardPaste", "us", true, kLibrary, {{{kType, "x btw "}, {}}}, "x by the way "},
        TProgramCase{"ClipboardPasteWithoutWindowManager", "us", false, kLibrary, {{{kType, "x btw "}, {}}},
                     "x by the way "},
        TProgramCase{"KeyByKeyNonAscii", "us", true, kLibrary, {{{kType, "x cg "}, {}}}, "x café ☕ Grüße "},
        TProgramCase{"EnterEndsTheAbbreviation", "us", true, kLibrary, {{{kType, "x btw"}, {}}, {{kKey, "Return"}, {}}},
                     "x by the way\n"},
        TProgramCase{"HotkeyInsertsItsPhrase", "us", true, kLibrary, {{{kType, "x "}, {}}, {{kKey, "ctrl+alt+p"}, {}}},
                     "x hotkey phrase"},
        // Letters that no abbreviation ends with reach the program late, kept back with the
        // keys after them: the hotkey that the program's grab takes comes after them, and
        // an abbreviation typed after a pause expands at once (xdotool's "type" takes the
        // rest of its command line, "key" chains).
        TProgramCase{"HotkeyAfterKeptLetters", "us", true, kLibrary,
                     {{{kKey, "b", "t", "ctrl+alt+p", "sleep", "0.5", kType, " btw "}, {}}}, "bthotkey phrase by the way "},
        // Letters typed before a phrase put in by hotkey never join those typed after it.
        TProgramCase{"HotkeyPhraseBetweenHalvesOfAnAbbreviation", "us", true, kLibrary,
                     {{{kKey, "b", "t", "ctrl+alt+p", "sleep", "0.5", kType, "w "}, {}}}, "bthotkey phrasew "},
        TProgramCase{"AbbreviationAfterAPause", "us", true, kLibrary,
                     {{{kKey, "x", "space", "sleep", "0.3", kType, "btw "}, {}}}, "x by the way "},
        TProgramCase{"CorrectedAbbreviation", "us", true, kLibrary,
                     {{{kType, "btx"}, {}}, {{kKey, "BackSpace"}, {}}, {{kType, "w "}, {}}}, "by the way "},
        TProgramCase{"GermanClipboardPaste", "de", true, kLibrary, {{{kType, "x btw "}, {}}}, "x by the way "},
        TProgramCase{"GermanKeyByKey", "de", false, kLibrary, {{{kType, "x cg "}, {}}}, "x café ☕ Grüße "},
        TProgramCase{"FrenchClipboardPaste", "fr", true, kLibrary, {{{kType, "x btw "}, {}}}, "x by the way "},
        TProgramCase{"FrenchKeyByKey", "fr", false, kLibrary, {{{kType, "x cg "}, {}}}, "x café ☕ Grüße "}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProgramMeasure, CpuUseWhileTypingWithoutMatches)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet;
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    QString text;
    while (text.size() < 1000)
        text += QStringLiteral("nothing here matches any phrase. ");
    text.truncate(1000);
    const double before = quillet.CpuMs();
    QElapsedTimer wall;
    wall.start();
    Env().Xdotool({kType, QStringLiteral("--delay"), QStringLiteral("3"), text});
    ASSERT_TRUE(editor.WaitForText(text, 60000));
    const qint64 typingMs = wall.elapsed();
    const double typing = quillet.CpuMs() - before;
    // The same time with nobody typing.
    const double idleBefore = quillet.CpuMs();
    WaitUntil([] { return false; }, int(typingMs));
    const double idle = quillet.CpuMs() - idleBefore;
    std::printf("[ MEASURE  ] program CPU while 1000 characters are typed in %lld ms: %.0f ms (%.1f %%)\n",
                typingMs, typing, 100.0 * typing / double(typingMs));
    std::printf("[ MEASURE  ] program CPU over the same time with nobody typing: %.0f ms\n", idle);
    std::fflush(stdout);
    ::testing::Test::RecordProperty("cpu_ms_per_1000_chars", QString::number(typing, 'f', 0).toStdString());
    ::testing::Test::RecordProperty("cpu_ms_idle", QString::number(idle, 'f', 0).toStdString());
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A library of Count phrases whose abbreviations (letters and digits) no prose matches.
std::vector<TX11PhraseSpec> LargeLibrary(int Count)
{
    std::vector<TX11PhraseSpec> phrases;
    phrases.reserve(size_t(Count) + 1);
    for (int i = 0; i < Count; ++i)
        phrases.push_back({QStringLiteral("zq%1").arg(i), QStringLiteral("phrase %1 of a large library").arg(i)});
    return phrases;
}

// Where a target's text first departs from what was typed, with a little of each side.
QString FirstDifference(const QString& Typed, const QString& Got)
{
    qsizetype at = 0;
    while (at < Typed.size() && at < Got.size() && Typed[at] == Got[at])
        ++at;
    return QStringLiteral("typed %1 characters, the target has %2; first difference at %3: typed \"%4\", got \"%5\"")
        .arg(Typed.size())
        .arg(Got.size())
        .arg(at)
        .arg(Typed.mid(std::max<qsizetype>(0, at - 20), 40), Got.mid(std::max<qsizetype>(0, at - 20), 40));
}

// Starts one of the yardsticks the program is measured beside (a minimal program that
// writes "ready" once it is up) and waits for that line; Output holds what it wrote.
bool StartYardstick(TTestProcess& Process, const QString& Path, QByteArray& Output)
{
    if (!Process.Start(Path, {}, Env().Environment()))
        return false;
    WaitUntil([&] {
        Process.Process()->waitForReadyRead(1);
        Output += Process.Output();
        return Output.contains("ready") || !Process.Running();
    });
    return Output.contains("ready");
}

// A library shaped like a user's (letter abbreviations in folders), written by
// make-library, with its prose: the text is typed from the same syllables as the
// abbreviations, which it keeps continuing and ending, without the known abbreviations
// it puts in (so that nothing expands). Written once per size into the temporary folder.
struct TUsersLibrary {
    QString Xml;
    QString Prose;
    QString Error;
};

TUsersLibrary UsersLibrary(int Phrases, int ProseChars)
{
    TUsersLibrary lib;
    const QString tool = QStringLiteral(QUILLET_MAKE_LIBRARY);
    if (tool.isEmpty()) {
        lib.Error = QStringLiteral("make-library was not found when the build was configured");
        return lib;
    }
    const QString base = QDir::temp().filePath(QStringLiteral("quillet-users-library-%1-%2").arg(Phrases).arg(ProseChars));
    const QString xmlPath = base + QStringLiteral(".phr"), prosePath = base + QStringLiteral(".txt"),
                  typedPath = base + QStringLiteral(".typed");
    if (!QFileInfo::exists(typedPath)) {
        QProcess make;
        make.start(tool, {QString::number(Phrases), xmlPath + QStringLiteral(".part"), QStringLiteral("--prose"),
                          prosePath, QString::number(ProseChars)});
        if (!make.waitForFinished(600000) || make.exitCode() != 0) {
            lib.Error = QStringLiteral("make-library failed: ") + QString::fromUtf8(make.readAllStandardError());
            return lib;
        }
        QFile typed(typedPath + QStringLiteral(".part"));
        if (!typed.open(QIODevice::WriteOnly) || typed.write(make.readAllStandardError()) < 0) {
            lib.Error = QStringLiteral("cannot write ") + typedPath;
            return lib;
        }
        typed.close();
        QFile::rename(xmlPath + QStringLiteral(".part"), xmlPath);
        QFile::rename(typedPath + QStringLiteral(".part"), typedPath);
    }
    QFile xml(xmlPath), prose(prosePath), typed(typedPath);
    if (!xml.open(QIODevice::ReadOnly) || !prose.open(QIODevice::ReadOnly) || !typed.open(QIODevice::ReadOnly)) {
        lib.Error = QStringLiteral("cannot read the library written by make-library at ") + base;
        return lib;
    }
    lib.Xml = QString::fromUtf8(xml.readAll());
    // "abbreviations typed: a b c"
    const QString typedLine = QString::fromUtf8(typed.readAll()).trimmed();
    const QStringList known = typedLine.mid(typedLine.indexOf(u':') + 1).split(u' ', Qt::SkipEmptyParts);
    QStringList words = QString::fromUtf8(prose.readAll()).split(u' ', Qt::SkipEmptyParts);
    words.removeIf([&](const QString& w) { return known.contains(w); });
    lib.Prose = words.join(u' ') + u' ';
    return lib;
}

// The program's CPU per typed key while Text is typed into the editor in front, beside a
// minimal recording client that follows the same typing (reported, not asserted).
void ReportCpuPerTypedKey(TQuillet& quillet, const QString& Text, const char* What)
{
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    TTestProcess client;
    QByteArray clientOutput;
    ASSERT_TRUE(StartYardstick(client, QStringLiteral(QUILLET_RECORD_CLIENT), clientOutput))
        << clientOutput.toStdString();
    const double keys = double(Text.size());
    const double programBefore = quillet.CpuMs();
    const double clientBefore = ProcessCpuMs(client.Id());
    const double programWakeUps = MainThreadWakeUps(quillet.ProcessId());
    const double clientWakeUps = MainThreadWakeUps(client.Id());
    const double programThreadWakeUps = AllThreadsWakeUps(quillet.ProcessId());
    const double clientThreadWakeUps = AllThreadsWakeUps(client.Id());
    const double programCalls = ProcessReadWriteCalls(quillet.ProcessId());
    const double clientCalls = ProcessReadWriteCalls(client.Id());
    Env().Xdotool({kType, QStringLiteral("--delay"), QStringLiteral("3"), Text});
    ASSERT_TRUE(editor.WaitForText(Text, 120000)) << FirstDifference(Text, editor.Text()).toStdString();
    // The last keys have reached both.
    WaitUntil([] { return false; }, 200);
    const double program = quillet.CpuMs() - programBefore;
    const double recorder = ProcessCpuMs(client.Id()) - clientBefore;
    const double programWoken = MainThreadWakeUps(quillet.ProcessId()) - programWakeUps;
    const double clientWoken = MainThreadWakeUps(client.Id()) - clientWakeUps;
    const double programThreadsWoken = AllThreadsWakeUps(quillet.ProcessId()) - programThreadWakeUps;
    const double clientThreadsWoken = AllThreadsWakeUps(client.Id()) - clientThreadWakeUps;
    const double programCalled = ProcessReadWriteCalls(quillet.ProcessId()) - programCalls;
    const double clientCalled = ProcessReadWriteCalls(client.Id()) - clientCalls;
    client.Process()->closeWriteChannel();
    client.Process()->waitForFinished(5000);
    clientOutput += client.Output();
    std::printf("[ MEASURE  ] CPU per typed key with %s: program %.1f us, "
                "minimal recording client %.1f us, ratio %.2f (%s)\n",
                What, 1000.0 * program / keys, 1000.0 * recorder / keys, program / std::max(recorder, 0.001),
                clientOutput.trimmed().replace('\n', ' ').constData());
    std::printf("[ MEASURE  ] main-thread wake-ups per typed key: program %.2f, minimal recording client %.2f\n",
                programWoken / keys, clientWoken / keys);
    std::printf("[ MEASURE  ] wake-ups of all threads per typed key: program %.2f, minimal recording client %.2f\n",
                programThreadsWoken / keys, clientThreadsWoken / keys);
    std::printf("[ MEASURE  ] read and write calls per typed key: program %.2f, minimal recording client %.2f\n",
                programCalled / keys, clientCalled / keys);
    std::fflush(stdout);
    ::testing::Test::RecordProperty("program_us_per_key", QString::number(1000.0 * program / keys, 'f', 1).toStdString());
    ::testing::Test::RecordProperty("record_client_us_per_key",
                                    QString::number(1000.0 * recorder / keys, 'f', 1).toStdString());
    ::testing::Test::RecordProperty("ratio_x100", QString::number(100.0 * program / std::max(recorder, 0.001), 'f', 0).toStdString());
    EXPECT_TRUE(quillet.Running());
}

// CPU per typed key of the program with 100,000 phrases while nothing matches, beside
// a minimal recording client that follows the same typing (reported, not asserted).
TEST(ProgramMeasure, CpuPerTypedKeyBesideAMinimalRecordingClient)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet(LargeLibrary(100000));
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    constexpr int kKeys = 2000;
    QString text;
    while (text.size() < kKeys)
        text += QStringLiteral("nothing here matches any phrase, so every key only passes. ");
    text.truncate(kKeys);
    ReportCpuPerTypedKey(quillet, text, "100,000 phrases and no match");
    Env().StopWindowManager();
}

// The same on a user's library of 100,000 phrases (letter abbreviations in folders),
// typing its prose: words that keep continuing and ending abbreviations.
TEST(ProgramMeasure, CpuPerTypedKeyOfProseOnAUsersLibrary)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const TUsersLibrary lib = UsersLibrary(100000, 2000);
    if (!lib.Error.isEmpty())
        GTEST_SKIP() << lib.Error.toStdString();
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet(lib.Xml);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    ReportCpuPerTypedKey(quillet, lib.Prose, "a user's library of 100,000 phrases, typing its prose");
    Env().StopWindowManager();
}

// The hook is ready before the phrase files load, whatever the size of the library: typing
// is followed from the first moment. The start completes once they are loaded, and the
// whole library expands.
TEST(ProgramLoad, TheHookIsReadyBeforeThePhraseFilesLoad)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet(LargeLibrary(100000));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral("Start-up Complete")) || !quillet.Running(); },
                          60000))
        << quillet.DebugLog().toStdString();
    const QString log = quillet.DebugLog();
    const qsizetype ready = log.indexOf(QStringLiteral("Hook Ready"));
    const qsizetype loading = log.indexOf(QRegularExpression(QStringLiteral("Loading file: [^\r\n]*phrases\\.phr")));
    const qsizetype loaded = log.indexOf(QRegularExpression(QStringLiteral("Finished loading file: [^\r\n]*phrases\\.phr")));
    const qsizetype complete = log.indexOf(QStringLiteral("Start-up Complete"));
    EXPECT_GE(ready, 0) << log.toStdString();
    EXPECT_LT(ready, loading) << log.toStdString();
    EXPECT_LT(loading, loaded) << log.toStdString();
    EXPECT_LT(loaded, complete) << log.toStdString();
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x zq99999 ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x phrase 99999 of a large library "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// Keys typed while the program loads a large library reach the target as typed: the
// program follows typing from before the loading on and matches nothing typed meanwhile
// (an abbreviation typed then stays as it is); what is typed once it is up expands.
TEST(ProgramLoad, KeysTypedWhileALargeLibraryLoadsReachTheTargetUnchanged)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().StartWindowManager());
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    std::vector<TX11PhraseSpec> phrases = LargeLibrary(100000);
    phrases.push_back(kBtw);
    TQuillet quillet(phrases);
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
    // The program is held still while it loads, so that the keys surely fall into
    // the loading; the server passes them to the editor meanwhile.
    const QRegularExpression started(QStringLiteral("Loading file: [^\r\n]*phrases\\.phr"));
    const QRegularExpression finished(QStringLiteral("Finished loading file: [^\r\n]*phrases\\.phr"));
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(started) || !quillet.Running(); }, 60000))
        << quillet.DebugLog().toStdString();
    ASSERT_EQ(::kill(pid_t(quillet.ProcessId()), SIGSTOP), 0);
    const bool stillLoading = !quillet.DebugLog().contains(finished);
    const QString typed = QStringLiteral("x btw y btw ");
    Env().Xdotool({kType, typed});
    const bool arrived = editor.WaitForText(typed);
    ::kill(pid_t(quillet.ProcessId()), SIGCONT);
    ASSERT_TRUE(stillLoading) << "the library was loaded before the keys were typed";
    ASSERT_TRUE(arrived) << editor.Text().toStdString();
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    // The program saw the keys and passed them over.
    const QString log = quillet.DebugLog();
    for (const char* code : {"120", "121"})
        EXPECT_TRUE(log.contains(QStringLiteral("Chars processing skipped: ") + QLatin1String(code))) << code;
    ASSERT_TRUE(editor.Focus());
    EXPECT_EQ(editor.Text(), typed);
    Env().Xdotool({kType, QStringLiteral("btw ")});
    EXPECT_TRUE(editor.WaitForText(typed + QStringLiteral("by the way "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// The user's hands on the keyboard: each key (xdotool's names) with a short pause, then
// time for the program to act on the last one.
void PressKeys(std::initializer_list<const char*> Keys, int SettleMs = 300)
{
    for (const char* k : Keys)
        Env().Xdotool({kKey, QStringLiteral("--delay"), QStringLiteral("60"), QString::fromLatin1(k)});
    WaitUntil([] { return false; }, SettleMs);
}

// Text typed by the user at a steady pace, then time for the program to take it in.
void TypeText(const char* Text)
{
    Env().Xdotool({kType, QStringLiteral("--delay"), QStringLiteral("30"), QString::fromLatin1(Text)});
    WaitUntil([] { return false; }, 300);
}

// A text field of a stored phrase: the program writes each one base64-encoded (UTF-8).
QString StoredField(const char* Name, const char* Value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(Name), QString::fromLatin1(QByteArray(Value).toBase64()));
}

// A user makes a phrase in the manager window with the keys alone: its abbreviation then
// expands in another program, and the phrase file holds it after the program ended.
TEST(ProgramManager, APhraseMadeInTheManagerExpandsAndIsSaved)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("old"), QStringLiteral("an older phrase")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    ASSERT_FALSE(quillet.ActivateManager().isEmpty());
    // A new phrase after the focused item; its description field takes the keys at once.
    PressKeys({"ctrl+n"});
    TypeText("Made in the manager");
    PressKeys({"Tab"});
    TypeText("typed in the manager");
    PressKeys({"alt+a"});
    TypeText("tim");
    // Esc accepts the changes and hides the window.
    PressKeys({"Escape"});

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x tim old ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x typed in the manager an older phrase ")))
        << editor.Text().toStdString();

    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    const QString stored = StoredPhraseText(quillet.Path("Documents/Quillet/phrases.phr"));
    EXPECT_TRUE(stored.contains(StoredField("autotext", "tim"))) << stored.left(800).toStdString();
    EXPECT_TRUE(stored.contains(StoredField("text", "typed in the manager")));
    EXPECT_TRUE(stored.contains(StoredField("description", "Made in the manager")));
    EXPECT_TRUE(stored.contains(StoredField("text", "an older phrase")));
    Env().StopWindowManager();
}

// Text selected in another program becomes a phrase by the new-phrase hotkey (kept in
// config.xml), also while the manager window stands open behind the editor: the wizard
// opens on the text, the user names it and gives it an abbreviation, and the
// abbreviation then expands to the selected text.
TEST(ProgramManager, SelectedTextBecomesAPhraseByTheHotkey)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("old"), QStringLiteral("an older phrase")}});
    QDir().mkpath(quillet.Path(".config/quillet"));
    {
        QFile config(quillet.Path(".config/quillet/config.xml"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Settings]\r\nNewPhraseHotkey=3150\r\n"); // Ctrl+Alt+N
    }
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    // Without a notification area the manager is open: it stays visible behind the editor.
    ASSERT_FALSE(quillet.ActivateManager().isEmpty());
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("captured words")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("captured words")));
    Env().Xdotool({kKey, QStringLiteral("ctrl+a")});
    Env().Xdotool({kKey, QStringLiteral("ctrl+alt+n")});
    // The manager comes to the front on the new phrase with its description field focused.
    ASSERT_TRUE(WaitUntil([&] {
        const QString active = Env().Xdotool({QStringLiteral("getactivewindow")}).trimmed();
        return Env().Xdotool({QStringLiteral("getwindowpid"), active}).trimmed() == QString::number(quillet.ProcessId());
    })) << "the manager did not come to the front";
    WaitUntil([] { return false; }, 500);
    Env().Xdotool({kType, QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Captured")});
    Env().Xdotool({kKey, QStringLiteral("alt+a")});
    Env().Xdotool({kType, QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("cw")});
    WaitUntil([] { return false; }, 300);
    // Esc accepts the changes and hides the window.
    Env().Xdotool({kKey, QStringLiteral("Escape")});
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({kKey, QStringLiteral("End")});
    Env().Xdotool({kType, QStringLiteral(" cw ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("captured words captured words "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    const QString stored = StoredPhraseText(quillet.Path("Documents/Quillet/phrases.phr"));
    EXPECT_TRUE(stored.contains(StoredField("autotext", "cw"))) << stored.left(800).toStdString();
    EXPECT_TRUE(stored.contains(StoredField("description", "Captured")));
    Env().StopWindowManager();
}

// A hotkey that another phrase holds already is pressed into a variable's hotkey field
// while the manager is in front: the field takes it (the program's grab of the key does
// not swallow it, and the phrase is not inserted), and the variable keeps it once saved.
TEST(ProgramManager, AHotkeyOfAnotherPhraseGoesIntoTheFocusedHotkeyField)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<version>0</version>\r\n<nextid>4</nextid>\r\n"
        "<variable><description>counter</description>\r\n<id>2</id>\r\n<value>7</value>\r\n</variable>\r\n"
        "<phrase><description>signed</description>\r\n<id>3</id>\r\n<shortcut>3152</shortcut>\r\n"
        "<text>hotkey phrase</text>\r\n</phrase>\r\n</phrases>\r\n"));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_FALSE(quillet.ActivateManager().isEmpty());
    // The variable is the phrase file's first item; Alt+S puts the keyboard into its
    // hotkey field.
    PressKeys({"Home", "Right", "Down", "alt+s"});
    PressKeys({"ctrl+alt+p"}); // the phrase's hotkey
    Screenshot(QStringLiteral("hotkey-field-hand-over.png"));
    // Tab leaves the field (which takes every other key, Esc too); Esc then accepts the
    // changes and hides the window.
    PressKeys({"Tab", "Escape"});
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    const QString log = quillet.DebugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Hotkey catched: Ctrl-Alt-P"))) << log.right(2000).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("not handled"))) << log.right(2000).toStdString();
    const QString stored = StoredPhraseText(quillet.Path("Documents/Quillet/phrases.phr"));
    const qsizetype variable = stored.indexOf(QStringLiteral("<variable>"));
    ASSERT_GE(variable, 0) << stored.left(800).toStdString();
    const QString variableXml = stored.mid(variable, stored.indexOf(QStringLiteral("</variable>"), variable) - variable);
    EXPECT_TRUE(variableXml.contains(QStringLiteral("<shortcut>3152</shortcut>"))) << variableXml.toStdString();
    Env().StopWindowManager();
}

// A phrase file behind a web address, opened from the manager's File menu: its
// abbreviation expands in another program; with the web server gone, the program
// started again opens the file again, from its cache copy, and it still expands.
TEST(ProgramManager, APhraseFileFromAWebAddressExpandsAlsoFromItsCacheCopy)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("old"), QStringLiteral("an older phrase")}});
    QTemporaryDir web;
    QString error;
    ASSERT_TRUE(WritePhraseFile(web.filePath(QStringLiteral("team.phr")),
                                {{QStringLiteral("wbt"), QStringLiteral("from the web server")}}, &error))
        << error.toStdString();
    auto server = std::make_unique<QProcess>();
    server->start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(QUILLET_SOURCE_DIR "/tests/model/tools/remote_servers.py"), QStringLiteral("http"),
                   web.path()});
    ASSERT_TRUE(server->waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return server->canReadLine() || (server->waitForReadyRead(100) && server->canReadLine()); }));
    const QByteArray announced = server->readLine().trimmed();
    ASSERT_TRUE(announced.startsWith("PORT ")) << announced.toStdString();
    const QString url = QStringLiteral("http://127.0.0.1:%1/files/team.phr").arg(QString::fromLatin1(announced.mid(5)));
    // The file's cache copy, in the program's configuration folder.
    const auto cacheWritten = [&] {
        const QDir data(quillet.Path(".config/quillet"));
        const QFileInfoList copies = data.entryInfoList({QStringLiteral("HTTP_Cache_*_team.phr")}, QDir::Files);
        return !copies.isEmpty() && copies.first().size() > 0;
    };

    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    // File, Open Phrase File from URL (its letter is shared with Properties: the first
    // press selects it), the address in its dialog.
    ASSERT_TRUE(quillet.AnswerDialog({"alt+f", "r", "Return"}, QStringLiteral("Open Phrase File from URL"), url))
        << quillet.Error.toStdString();
    // The download ends with the cache copy written.
    ASSERT_TRUE(WaitUntil(cacheWritten)) << quillet.Output().toStdString();
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    {
        TTargetEditor editor;
        ASSERT_TRUE(editor.Started() && editor.Focus());
        Env().Xdotool({kType, QStringLiteral("x wbt ")});
        EXPECT_TRUE(editor.WaitForText(QStringLiteral("x from the web server "))) << editor.Text().toStdString();
    }
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));

    server->kill();
    server->waitForFinished(5000);
    server.reset();
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("y wbt ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("y from the web server "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    Env().StopWindowManager();
}

// Items copied in one running program paste in another one (each with its own home):
// the clipboard holds them as the encrypted item archive, and the paste puts them
// after the other program's focused phrase.
TEST(ProgramManager, ItemsCopiedInOneInstancePasteInAnother)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    TTwoPrograms pair({{QStringLiteral("alp"), QStringLiteral("alpha from the first")}},
                      {{QStringLiteral("bet"), QStringLiteral("beta of the second")}});
    const QString failed = pair.Start();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    TQuillet& first = pair.First;
    TQuillet& second = pair.Second;

    // The first phrase under the phrase file's node (opened by Right).
    ASSERT_FALSE(first.ActivateManager().isEmpty());
    PressKeys({"Right", "Down", "ctrl+c"}, 500);
    {
        QProcess fetch;
        fetch.start(pair.Xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                            QStringLiteral("application/x-quillet-xml"), QStringLiteral("-o")});
        ASSERT_TRUE(fetch.waitForFinished(20000));
        QTemporaryDir dir;
        QFile archive(dir.filePath(QStringLiteral("items.zip")));
        ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
        archive.write(fetch.readAllStandardOutput());
        archive.close();
        QProcess list;
        list.start(QStandardPaths::findExecutable(QStringLiteral("7z")),
                   {QStringLiteral("l"), QStringLiteral("-slt"), archive.fileName()});
        ASSERT_TRUE(list.waitForFinished(20000));
        const QString listing = QString::fromLocal8Bit(list.readAllStandardOutput());
        EXPECT_TRUE(listing.contains(QStringLiteral("Path = phrases.phr"))) << listing.toStdString();
        EXPECT_TRUE(listing.contains(QStringLiteral("AES-128"))) << listing.toStdString();
    }
    ASSERT_FALSE(second.ActivateManager().isEmpty());
    PressKeys({"Right", "Down", "ctrl+v"}, 500);

    pair.ShutDown();
    const QString got = StoredPhraseText(second.Path("Documents/Quillet/phrases.phr"));
    EXPECT_TRUE(got.contains(StoredField("text", "beta of the second"))) << got.left(1200).toStdString();
    EXPECT_TRUE(got.contains(StoredField("text", "alpha from the first"))) << got.left(1200).toStdString();
    EXPECT_LT(got.indexOf(StoredField("text", "beta of the second")), got.indexOf(StoredField("text", "alpha from the first")));
}

// Items cut in one running program stay there, and still expand (also through the
// clipboard, which then holds the cut again), until the other program pasted them; they
// go from the first one then, and the second one keeps them after its focused phrase.
TEST(ProgramManager, ItemsCutInOneInstancePasteInAnother)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    TTwoPrograms pair({{QStringLiteral("alp"), QStringLiteral("alpha from the first")},
                       {QStringLiteral("gam"), QStringLiteral("gamma from the first")}},
                      {{QStringLiteral("bet"), QStringLiteral("beta of the second")}});
    const QString failed = pair.Start();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    TQuillet& first = pair.First;
    TQuillet& second = pair.Second;
    const auto holdsItems = [&] { return pair.ClipboardOffersItems(); };

    // The second phrase under the phrase file's node (opened by Right).
    ASSERT_FALSE(first.ActivateManager().isEmpty());
    PressKeys({"Right", "Down", "Down", "ctrl+x"}, 500);
    ASSERT_TRUE(WaitUntil(holdsItems, 5000));
    {
        TTargetEditor editor;
        ASSERT_TRUE(editor.Started() && editor.Focus());
        Env().Xdotool({kType, QStringLiteral("gam ")});
        EXPECT_TRUE(editor.WaitForText(QStringLiteral("gamma from the first "))) << editor.Text().toStdString();
    }
    // What the user had on the clipboard comes back after the phrase went out through it.
    ASSERT_TRUE(WaitUntil(holdsItems, 5000)) << "the cut is no longer on the clipboard";
    ASSERT_FALSE(second.ActivateManager().isEmpty());
    PressKeys({"Right", "Down", "ctrl+v"}, 1000);

    pair.ShutDown();
    const QString kept = StoredPhraseText(first.Path("Documents/Quillet/phrases.phr"));
    const QString got = StoredPhraseText(second.Path("Documents/Quillet/phrases.phr"));
    EXPECT_TRUE(kept.contains(StoredField("text", "alpha from the first"))) << kept.left(1200).toStdString();
    EXPECT_FALSE(kept.contains(StoredField("text", "gamma from the first"))) << kept.left(1200).toStdString();
    EXPECT_TRUE(got.contains(StoredField("text", "beta of the second"))) << got.left(1200).toStdString();
    EXPECT_TRUE(got.contains(StoredField("text", "gamma from the first"))) << got.left(1200).toStdString();
    EXPECT_FALSE(got.contains(StoredField("text", "alpha from the first"))) << got.left(1200).toStdString();
    EXPECT_LT(got.indexOf(StoredField("text", "beta of the second")), got.indexOf(StoredField("text", "gamma from the first")));
}

} // namespace

// A hotstring script handed to the running program by a second start: its abbreviation
// then expands in another program.
TEST(ProgramImport, ImportedHotstringExpands)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet;
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    const QString script = quillet.Path("fixture.ahk");
    ASSERT_TRUE(WriteImportScript(script));
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-import=") + script}));
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x qimp ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x imported phrase "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A Snipwright library written by Python's plistlib, opened by the running program
// through a second start: one of its snippets then expands in another program.
TEST(ProgramSnipwright, OpenedLibrarySnippetExpands)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet;
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    const QString library = quillet.Path("snippets.snipwright");
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys; plistlib.dump({'snippetsSW2': [{'abbreviation': 'qsw', "
                                 "'label': 'Library', 'plainText': 'from the snippet library', 'uuidString': 'S1'}], "
                                 "'groupsSW2': [{'groupName': 'G', 'expandAfterMode': 0, 'snippetUUIDs': ['S1']}]}, "
                                 "open(sys.argv[1], 'wb'))"),
                  library});
    ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0) << python.readAll().toStdString();
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-open=") + library}));
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x qsw ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x from the snippet library "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

TEST(ProgramPopup, SharedAbbreviationOpensThePopupAtTheCaretAndTheTargetKeepsTheKeyboard)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const bool accessible =
        !Env().SessionBus().isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"),
                                        {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")})
             .isEmpty();
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("sig"), QStringLiteral("Best regards, Anna"), 0, QStringLiteral("Formal")},
                      {QStringLiteral("sig"), QStringLiteral("Cheers, A."), 0, QStringLiteral("Short")}},
                     accessible);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor(QStringLiteral("Quillet test editor"), accessible);
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    // Away from the program's other windows, so that the picture shows the editor alone.
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor.Window()),
                   QStringLiteral("60"), QStringLiteral("330")});
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    const QRect editorRect = WindowRectOf(dpy, editor.Window());
    // The mouse rests far from the caret, so that a popup at the mouse shows up.
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("Dear Sir, ")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("Dear Sir, ")));
    if (accessible) {
        // The editor joins the accessibility bus a moment after it shows its window.
        TAtspiCaret atspi;
        QRect caret;
        EXPECT_TRUE(WaitUntil([&] { return atspi.CaretOf(editor.ProcessId(), caret); }));
    }
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("sig ")});
    QRect popup;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) != 0; }))
        << editor.Text().toStdString();
    // The target keeps the activation and the keyboard while the popup shows.
    EXPECT_EQ(Env().Xdotool({QStringLiteral("getactivewindow")}).toULong(), editor.Window());
    QFile focus(editor.ReportPath() + QStringLiteral(".focus"));
    ASSERT_TRUE(focus.open(QIODevice::ReadOnly));
    EXPECT_EQ(focus.readAll(), "focused");
    EXPECT_EQ(editor.Text(), QStringLiteral("Dear Sir, sig "));
    if (accessible) {
        // Next to the text caret: inside the editor, not at the mouse.
        EXPECT_TRUE(editorRect.contains(popup.topLeft())) << popup.x() << "," << popup.y();
    }
    // The editor with its title bar, and the popup.
    Screenshot(editorRect.adjusted(-1, -22, 1, 1).united(popup), QStringLiteral("cursor-popup.png"));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    // The entries stand in the phrase file's order: the second is the second phrase.
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("Dear Sir, Cheers, A. "))) << editor.Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) == 0; }));
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// The user drags the popup's bottom edge up with the pointer: it keeps fewer rows, still
// inserts by the keys, and the next popup opens with the size the user gave it.
TEST(ProgramPopup, ThePopupResizedWithThePointerKeepsItsSizeForTheNextPopup)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("sig"), QStringLiteral("Best regards, Anna"), 0, QStringLiteral("Formal")},
                      {QStringLiteral("sig"), QStringLiteral("Cheers, A."), 0, QStringLiteral("Short")},
                      {QStringLiteral("sig"), QStringLiteral("Anna"), 0, QStringLiteral("Name")},
                      {QStringLiteral("sig"), QStringLiteral("A."), 0, QStringLiteral("Initial")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    auto mouse = [](QPoint P) {
        Env().Xdotool({QStringLiteral("mousemove"), QString::number(P.x()), QString::number(P.y())});
    };
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x sig ")});
    QRect before;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), before) != 0; }))
        << editor.Text().toStdString();
    // A row is a quarter of the four entries' height: the edge goes up by one and a half.
    const int row = before.height() / 4;
    const QPoint edge(before.center().x(), before.bottom() - 1);
    mouse(edge + QPoint(0, -1));
    mouse(edge);
    Env().Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    mouse(edge + QPoint(0, -row / 2));
    mouse(edge + QPoint(0, -row - row / 2));
    Env().Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    mouse(QPoint(1200, 50));
    // The drag's first step already takes a row off (three rows fit): the popup has its
    // size once the second is done too, and the keys below come after the drag's end.
    QRect resized;
    EXPECT_TRUE(WaitUntil([&] {
        return ProgramPopup(dpy, quillet.ProcessId(), resized) != 0 && resized.height() < before.height() - row;
    })) << before.height() << " " << resized.height();
    EXPECT_EQ(resized.top(), before.top()) << "the edge not dragged stays";
    EXPECT_EQ(Env().Xdotool({QStringLiteral("getactivewindow")}).toULong(), editor.Window());
    // The keys still choose: the second entry.
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x Cheers, A. "))) << editor.Text().toStdString();
    QRect gone;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), gone) == 0; }));
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("sig ")});
    QRect next;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), next) != 0; }))
        << editor.Text().toStdString();
    // The popup may take a moment after it maps to reach its size.
    EXPECT_TRUE(WaitUntil(
        [&] { return ProgramPopup(dpy, quillet.ProcessId(), next) != 0 && next.height() == resized.height(); }, 3000))
        << "the next popup has the size the user gave: " << next.height() << " " << resized.height();
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), gone) == 0; }));
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A popup opened by typing inserts its first entry with Enter at once; a phr://
// execphrase link of an abbreviation that several phrases share opens the same popup
// in front of the editor, and Enter inserts the chosen entry; with "-filterpopup" a
// phrase whose text another entry shows already is left out (the popup is a row
// shorter and End reaches the other phrase).
TEST(ProgramPopup, EnterAtOnceALinksPopupAndAFilteredDuplicate)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    // With the accessibility bus the program reads the editor's caret.
    const bool accessible =
        !Env().SessionBus().isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"),
                                        {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")})
             .isEmpty();
    const struct {
        bool Filter;
        const char* LastEntry;
    } cases[] = {{false, "Alpha one"}, {true, "Beta two"}};
    int heights[2] = {0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter ? "-filterpopup" : "no filter");
        TQuillet quillet({{QStringLiteral("zz"), QStringLiteral("Alpha one"), 0, QStringLiteral("First")},
                          {QStringLiteral("zz"), QStringLiteral("Beta two"), 0, QStringLiteral("Second")},
                          {QStringLiteral("zz"), QStringLiteral("Alpha one"), 0, QStringLiteral("Third")}},
                         accessible);
        const QStringList args = c.Filter ? QStringList{QStringLiteral("-debug"), QStringLiteral("-filterpopup")}
                                          : QStringList{QStringLiteral("-debug")};
        ASSERT_TRUE(quillet.Launch(args) && quillet.Ready()) << quillet.Error.toStdString();
        TTargetEditor editor(QStringLiteral("Quillet test editor"), accessible);
        ASSERT_TRUE(editor.Started() && editor.Focus());
        Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor.Window()),
                       QStringLiteral("60"), QStringLiteral("330")});
        Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        ASSERT_NE(dpy, nullptr);
        const QRect editorRect = WindowRectOf(dpy, editor.Window());
        Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
        Env().Xdotool({kType, QStringLiteral("x ")});
        ASSERT_TRUE(editor.WaitForText(QStringLiteral("x ")));
        if (accessible) {
            // The editor joins the accessibility bus a moment after it shows its window.
            TAtspiCaret atspi;
            QRect caret;
            EXPECT_TRUE(WaitUntil([&] { return atspi.CaretOf(editor.ProcessId(), caret); }));
        }
        Env().Xdotool({kType, QStringLiteral("zz ")});
        QRect popup;
        ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) != 0; }))
            << editor.Text().toStdString();
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        EXPECT_TRUE(editor.WaitForText(QStringLiteral("x Alpha one "))) << editor.Text().toStdString();
        EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) == 0; }));

        EXPECT_TRUE(quillet.SecondStart({QStringLiteral("phr://execphrase:zz")}));
        ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) != 0; }))
            << quillet.Output().toStdString();
        QThread::msleep(200);
        ProgramPopup(dpy, quillet.ProcessId(), popup);
        heights[c.Filter ? 1 : 0] = popup.height();
        EXPECT_EQ(Env().Xdotool({QStringLiteral("getactivewindow")}).toULong(), editor.Window());
        if (accessible) { // at the editor's caret, not at the mouse
            EXPECT_TRUE(editorRect.contains(popup.topLeft())) << popup.x() << "," << popup.y();
        }
        if (!c.Filter)
            Screenshot(editorRect.adjusted(-1, -22, 1, 1).united(popup), QStringLiteral("link-popup.png"));
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("Return")});
        EXPECT_TRUE(editor.WaitForText(QStringLiteral("x Alpha one ") + QString::fromUtf8(c.LastEntry)))
            << editor.Text().toStdString() << "\n"
            << quillet.DebugLog().split(u'\n').filter(QStringLiteral("Popup")).join(u'\n').toStdString();
        EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) == 0; }));
        XCloseDisplay(dpy);
        EXPECT_TRUE(quillet.Running());
    }
    EXPECT_LT(heights[1], heights[0]) << "the duplicate's row is left out";
    Env().StopWindowManager();
}

// Text selected with Ctrl+A and deleted with Delete is gone from the typing buffer:
// the next abbreviation stands at a word start and expands.
TEST(ProgramTyping, AnAbbreviationAfterSelectAllAndDeleteExpands)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x btw and then some")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("x by the way and then some")));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("Delete")});
    ASSERT_TRUE(editor.WaitForText(QString()));
    Env().Xdotool({kType, QStringLiteral("btw btw ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("by the way by the way "))) << editor.Text().toStdString();
    Env().StopWindowManager();
}

// Letters that no abbreviation ends with may reach the program late, kept back with the
// keys after them: they still come before a new window in front (the window manager's
// change) and before a click, so that each window's typing stays its own.
TEST(ProgramTyping, KeptBackLettersComeBeforeAWindowChangeAndAClick)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor first;
    TTargetEditor second(QStringLiteral("Quillet second editor"));
    ASSERT_TRUE(first.Started() && second.Started());
    ASSERT_TRUE(first.Focus());
    const QString other = QString::number(second.Window());
    // "bt" in the first window, "w " in the second: nothing to expand in either.
    // xdotool's "type" takes the rest of its command line, "key" chains.
    Env().Xdotool({kKey, QStringLiteral("x"), QStringLiteral("space"), QStringLiteral("b"), QStringLiteral("t"),
                   QStringLiteral("windowactivate"), QStringLiteral("--sync"), other, QStringLiteral("sleep"),
                   QStringLiteral("0.3"), kType, QStringLiteral("w ")});
    EXPECT_TRUE(second.WaitForText(QStringLiteral("w "))) << second.Text().toStdString();
    EXPECT_TRUE(first.WaitForText(QStringLiteral("x bt"))) << first.Text().toStdString();
    // A click in the text puts the caret elsewhere as far as the program knows: "bt"
    // before it and "w" after it are no abbreviation.
    Env().Xdotool({kKey, QStringLiteral("b"), QStringLiteral("t"), QStringLiteral("mousemove"), QStringLiteral("--window"), other,
                   QStringLiteral("600"), QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("1"),
                   QStringLiteral("sleep"), QStringLiteral("0.3"), kType, QStringLiteral("w ")});
    EXPECT_TRUE(second.WaitForText(QStringLiteral("w btw "))) << second.Text().toStdString();
    // And typing goes on as before.
    Env().Xdotool({kType, QStringLiteral("btw ")});
    EXPECT_TRUE(second.WaitForText(QStringLiteral("w btw by the way "))) << second.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// Letters that no abbreviation ends with do not wake the program's main thread one by
// one: they reach it together with the keys after them.
TEST(ProgramTyping, PlainLettersDoNotWakeTheMainThreadKeyByKey)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    // No "w" and no delimiter: every key may wait.
    QString text;
    while (text.size() < 400)
        text += QStringLiteral("abcdefhijklmnopqrstuvxyz");
    text.truncate(400);
    const double before = MainThreadWakeUps(quillet.ProcessId());
    ASSERT_GE(before, 0) << "the system does not count wake-ups";
    Env().Xdotool({kType, QStringLiteral("--delay"), QStringLiteral("3"), text});
    ASSERT_TRUE(editor.WaitForText(text, 60000)) << FirstDifference(text, editor.Text()).toStdString();
    const double perKey = (MainThreadWakeUps(quillet.ProcessId()) - before) / double(text.size());
    std::printf("[ MEASURE  ] main-thread wake-ups per plain typed key: %.2f\n", perKey);
    std::fflush(stdout);
    // A hand-over per key event would be two a key (its press and its release).
    EXPECT_LT(perKey, 1.0);
    // The kept letters reached the typing buffer in order.
    Env().Xdotool({kType, QStringLiteral(" btw ")});
    EXPECT_TRUE(editor.WaitForText(text + QStringLiteral(" by the way "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

namespace {

// Macro commands that reach out of the phrase, through the program itself: the
// clipboard another program filled, a program started by a phrase, and an answer the
// user types into the program's input window.
TEST(ProgramMacros, ClipboardRunAndInput)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    ASSERT_FALSE(xclip.isEmpty()) << "xclip is not installed";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    QTemporaryDir out;
    const QString started = out.filePath(QStringLiteral("started.txt"));
    TQuillet quillet({{QStringLiteral("clp"), QStringLiteral("{#insertclipboard}"), 0, {}},
                      {QStringLiteral("rn"),
                       QStringLiteral("{#run -file /bin/sh -params -c \"echo started >> '%1'\"}").arg(started), 0, {}},
                      {QStringLiteral("inp"), QStringLiteral("Name: {#input -single -head Your name}"), 0, {}}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    // Another program owns the clipboard (xclip stays in the foreground to serve it).
    TTestProcess owner;
    ASSERT_TRUE(owner.Start(xclip, {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
                            Env().Environment()));
    owner.Process()->write("from the clipboard");
    owner.Process()->closeWriteChannel();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x clp ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x from the clipboard "))) << editor.Text().toStdString();

    Env().Xdotool({QStringLiteral("type"), QStringLiteral("rn ")});
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(started); }));
    // The phrase is done once its abbreviation is gone (its ending blank stays).
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x from the clipboard  "))) << editor.Text().toStdString();

    Env().Xdotool({QStringLiteral("type"), QStringLiteral("inp ")});
    // The input window comes to the front; the answer is typed there.
    ASSERT_TRUE(WaitUntil([&] {
        return Env().Xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}) ==
               QStringLiteral("Your name");
    })) << Env().Xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}).toStdString();
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("Jane")});
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x from the clipboard  Name: Jane ")))
        << editor.Text().toStdString();
    // The program was started once, by its one phrase.
    QFile f(started);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "started\n");
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

} // namespace

// Start-up to "Hook Ready" beside a minimal Qt program with a tray icon reaching its
// event loop, and the memory one phrase costs in the running program (empty library
// against 100,000 phrases, both in a notification area with the manager never opened; reported, not asserted).
TEST(ProgramMeasure, StartUpAndMemoryPerPhrase)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayerPath.isEmpty())
        GTEST_SKIP() << "trayer is not installed: no tray host (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(Env().StartWindowManager());
    // In the notification area, where the manager stays closed at start.
    TTestProcess trayer;
    ASSERT_TRUE(StartTrayer(trayer, trayerPath));
    // The two starts alternate, so that both see the same load of the machine, which
    // varies their times several times over; each pair's ratio is reported as well.
    constexpr int kRuns = 7;
    std::vector<qint64> trayMs, emptyMs, pairRatios; // ratios x1000
    double emptyRss = 0;
    for (int i = 0; i < kRuns; ++i) {
        {
            QElapsedTimer t;
            t.start();
            TTestProcess tray;
            QByteArray out;
            ASSERT_TRUE(StartYardstick(tray, QStringLiteral(QUILLET_TRAY_CLIENT), out)) << out.toStdString();
            trayMs.push_back(t.elapsed());
            tray.Process()->closeWriteChannel();
            tray.Process()->waitForFinished(5000);
        }
        TQuillet quillet;
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")})) << quillet.Error.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral("Hook Ready")) || !quillet.Running(); },
                              60000));
        emptyMs.push_back(t.elapsed());
        pairRatios.push_back(1000 * emptyMs.back() / std::max<qint64>(trayMs.back(), 1));
        ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
        WaitUntil([] { return false; }, 500);
        emptyRss = ResidentBytes(quillet.ProcessId());
    }
    constexpr int kPhrases = 100000;
    TQuillet large(LargeLibrary(kPhrases));
    ASSERT_TRUE(large.Start()) << large.Error.toStdString();
    WaitUntil([] { return false; }, 500);
    const double largeRss = ResidentBytes(large.ProcessId());
    // The phrase's own text as it is kept (UTF-16): description and autotext.
    const double text = 2.0 * double(QStringLiteral("phrase 50000 of a large library").size() + 7);
    std::printf("[ MEASURE  ] start to \"Hook Ready\", empty library, median of %d: program %.0f ms, minimal Qt "
                "program with a tray icon %.0f ms, ratio %.2f\n",
                kRuns, Median(emptyMs), Median(trayMs), Median(emptyMs) / std::max(Median(trayMs), 1.0));
    std::printf("[ MEASURE  ] start to \"Hook Ready\": median of each start's ratio to the minimal program's start "
                "before it %.2f\n",
                Median(pairRatios) / 1000.0);
    std::printf("[ MEASURE  ] resident memory per phrase with %d phrases: %.0f B, beyond its text (about %.0f B): "
                "%.0f B\n",
                kPhrases, (largeRss - emptyRss) / kPhrases, text, (largeRss - emptyRss) / kPhrases - text);
    std::fflush(stdout);
    EXPECT_TRUE(large.Running());
    Env().StopWindowManager();
}

// The library's phrase file written by the program's own archive writer (deflate level
// 1, as the program saves): the outside archiver takes minutes over a document of a
// million phrases.
bool ArchiveWithOwnWriter(const QString& Path, const QString& Xml, QString* Error)
{
    auto zip = TPhraseArchive::Create(ScramblerKey);
    const bool added = zip && zip->AddStreamedEntry(QStringLiteral("phrases.phr"), [&Xml](QIODevice* Out) {
        // UTF-16 with a byte-order mark, as the program writes its documents.
        Out->write("\xFF\xFE", 2);
        constexpr qsizetype kChunk = qsizetype(1) << 20;
        for (qsizetype at = 0; at < Xml.size(); at += kChunk)
            Out->write(reinterpret_cast<const char*>(Xml.utf16() + at), std::min(kChunk, Xml.size() - at) * 2);
    });
    const QByteArray bytes = added ? zip->Finish() : QByteArray();
    if (bytes.isEmpty()) {
        *Error = QStringLiteral("the archive of the library was not made");
        return false;
    }
    return TPhraseArchive::WriteFileAtomic(Path, bytes, Error);
}

class ProgramMemory : public ::testing::TestWithParam<int> {};

// The resident memory one phrase of a user's library (make-library's) costs in the
// running program beyond its text, with 100,000 and a million phrases: the program with
// an empty library against the program with that one, each a while after its start
// (reported, not asserted). Without a notification area, as here, the manager window
// opens at start, with the library's tree; the memory an opening alone leaves is
// measured by BM_OpenMadeLibraryInFreshProcess.
TEST_P(ProgramMemory, ResidentMemoryPerPhraseOfAUsersLibrary)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const int phrases = GetParam();
    const TUsersLibrary lib = UsersLibrary(phrases, 2000);
    if (!lib.Error.isEmpty())
        GTEST_SKIP() << lib.Error.toStdString();
    ASSERT_TRUE(Env().StartWindowManager());
    double emptyRss = 0;
    {
        TQuillet empty;
        ASSERT_TRUE(empty.Start()) << empty.Error.toStdString();
        WaitUntil([] { return false; }, 1000);
        emptyRss = ResidentBytes(empty.ProcessId());
    }
    TQuillet large;
    QString error;
    ASSERT_TRUE(ArchiveWithOwnWriter(large.Path("Documents/Quillet/phrases.phr"), lib.Xml, &error))
        << error.toStdString();
    ASSERT_TRUE(large.Start()) << large.Error.toStdString();
    WaitUntil([] { return false; }, 1000);
    const double largeRss = ResidentBytes(large.ProcessId());
    const double text = PhraseTextBytes(lib.Xml.toUtf8()) / phrases;
    const double perPhrase = (largeRss - emptyRss) / phrases;
    std::printf("[ MEASURE  ] resident memory per phrase of a user's library of %d phrases: %.0f B, beyond its "
                "text (%.0f B): %.0f B\n",
                phrases, perPhrase, text, perPhrase - text);
    std::fflush(stdout);
    ::testing::Test::RecordProperty("bytes_beyond_text_per_phrase", QString::number(perPhrase - text, 'f', 0).toStdString());
    EXPECT_TRUE(large.Running());
    Env().StopWindowManager();
}

INSTANTIATE_TEST_SUITE_P(Phrases, ProgramMemory, ::testing::Values(100000, 1000000));

// The network, database and directory client libraries come with dozens of libraries
// of their own: a start that uses none of them loads none of them (they are opened when
// a download, a database file or the directory command first needs them). Nor does it
// load Qt's network module (with Kerberos and proxy discovery): the talk between two
// starts goes over the system's own local socket.
TEST(ProgramMeasure, AStartLoadsNeitherTheNetworkNorTheDatabaseNorTheDirectoryLibrary)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet;
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(quillet.ProcessId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    EXPECT_TRUE(mapped.contains(QStringLiteral("libQt6Widgets"))) << "the map of the program was read";
    for (const char* library : {"libcurl", "libfbclient", "libldap", "liblber", "libssh2", "librtmp", "libsasl2",
                                "libQt6Network", "libproxy", "libgssapi_krb5", "libkrb5"})
        EXPECT_FALSE(mapped.contains(QLatin1String(library))) << library << " is loaded at start";
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// The program in the notification area of a real tray host: its icon is embedded, its
// menu opens on a click and inserts into the editor that had the keyboard; a folder's
// floating toolbar from the desktop settings inserts on a click without taking the
// keyboard, its entry dragged into the editor drops the phrase there, and its new place
// after a drag is stored.
TEST(ProgramTray, TrayMenuAndFloatingToolbarInsertIntoTheEditor)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayerPath.isEmpty())
        GTEST_SKIP() << "trayer is not installed: no tray host (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TTestProcess trayer;
    ASSERT_TRUE(StartTrayer(trayer, trayerPath));
    // The phrase first, then the folder with its phrase.
    TQuillet quillet(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<version>0</version>\r\n<nextid>5</nextid>\r\n"
        "<phrase><description>btw</description>\r\n<id>2</id>\r\n<text>by the way</text>\r\n</phrase>\r\n"
        "<folder><description>Mail</description>\r\n<id>3</id>\r\n"
        "<phrase><description>Regards</description>\r\n<id>4</id>\r\n<text>Kind regards</text>\r\n</phrase>\r\n"
        "</folder>\r\n</phrases>\r\n"));
    // The folder stood on the desktop when the program last ran.
    const QString location = quillet.Path("Documents/Quillet/phrases.phr");
    const QString desktopFile = quillet.Path(".config/quillet/phrdesktop.xml");
    const QString element = QStringLiteral("file_") +
        QString::fromLatin1(QCryptographicHash::hash(location.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    QDir().mkpath(quillet.Path(".config/quillet"));
    {
        QFile f(desktopFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<xml>\n<desktop>\n<%1>\n<folder_3>\n<x>700</x>\n<y>120</y>\n<w>96</w>\n<h>20</h>\n"
                               "<visible>-1</visible>\n</folder_3>\n</%1>\n</desktop>\n</xml>\n")
                    .arg(element)
                    .toUtf8());
    }
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    // The tray host owns the notification area before the program looks for one.
    const Atom traySelection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
    ASSERT_TRUE(WaitUntil([&] { return XGetSelectionOwner(dpy, traySelection) != None; }));
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();

    // The icon sits in the tray host's window; the toolbar stands where it was.
    TProgramWindows windows;
    ASSERT_TRUE(WaitUntil([&] {
        windows = ProgramWindows(dpy, quillet.ProcessId());
        return windows.TrayIcon.isValid() && !windows.Popups.isEmpty();
    })) << "icon " << windows.TrayIcon.width() << ", popups " << windows.Popups.size();
    const QRect toolbar = windows.Popups.first();
    EXPECT_EQ(toolbar.topLeft(), QPoint(700, 120));
    const QRect tray = windows.TrayIcon;

    TTargetEditor editor(QStringLiteral("Quillet test editor"));
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor.Window()),
                   QStringLiteral("40"), QStringLiteral("300")});
    ASSERT_TRUE(editor.Focus());

    // A click on the icon opens the tray menu; its first entry goes to the editor.
    Click(tray.center());
    QRect menu;
    ASSERT_TRUE(WaitUntil([&] {
        for (const QRect& r : ProgramWindows(dpy, quillet.ProcessId()).Popups)
            if (r != toolbar)
                menu = r;
        return menu.isValid();
    }));
    Screenshot(QRect(menu.left() - 20, 0, std::max(menu.width(), tray.right() - menu.left()) + 40,
                     menu.bottom() + 20),
               QStringLiteral("tray-menu.png"));
    Click(QPoint(menu.left() + 20, menu.top() + 12));
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("by the way"))) << editor.Text().toStdString();

    // The toolbar's entry inserts too, and the editor keeps the keyboard.
    Click(QPoint(toolbar.left() + 20, toolbar.top() + 2 + 20 + 10));
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("by the wayKind regards"))) << editor.Text().toStdString();
    EXPECT_EQ(Env().Xdotool({QStringLiteral("getactivewindow")}).toULong(), editor.Window());
    Screenshot(QRect(toolbar.left() - 10, toolbar.top() - 10, toolbar.width() + 20, toolbar.height() + 20),
               QStringLiteral("floating-toolbar.png"));

    // Its entry dragged into the editor drops the phrase's text there. The editor asks
    // for the dropped text only after the button went up.
    const QPoint entry(toolbar.left() + 20, toolbar.top() + 2 + 20 + 10);
    const QPoint drop(200, 420);
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(entry.x()),
                   QString::number(entry.y()), QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = entry + (drop - entry) * step / 10;
        Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                       QString::number(at.y())});
    }
    // The source drops only where the target's last answer welcomed the drop, and a busy
    // machine answers late: the pointer stirs over the editor until the editor accepted,
    // and the button goes up once that answer had time to arrive.
    const QString dragReport = editor.ReportPath() + QStringLiteral(".drag");
    int stir = 0;
    EXPECT_TRUE(WaitUntil([&] {
        const QPoint at = drop + QPoint(++stir % 2, 0);
        Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                       QString::number(at.y())});
        QThread::msleep(50);
        return QFile::exists(dragReport);
    })) << "the editor never accepted the drag";
    QThread::msleep(300);
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(drop.x()),
                   QString::number(drop.y())});
    QThread::msleep(300);
    Env().Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(WaitUntil([&] { return editor.Text().count(QStringLiteral("Kind regards")) == 2; }))
        << editor.Text().toStdString();

    // Dragged by its title, the toolbar's new place is stored.
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(toolbar.left() + 20),
                   QString::number(toolbar.top() + 8), QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step)
        Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                       QString::number(toolbar.left() + 20 - step * 20), QString::number(toolbar.top() + 8 + step * 40)});
    Env().Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(WaitUntil([&] {
        QFile f(desktopFile);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("<x>600</x>");
    })) << desktopFile.toStdString();
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A user writes a phrase in the manager and takes its date from the Macros menu: the
// date and time dialog opens, OK puts its command at the caret of the phrase text,
// and the phrase's abbreviation then types today's date into another program.
TEST(ProgramManager, TheMacrosMenuDateDialogPutsADateIntoThePhrase)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("old"), QStringLiteral("an older phrase")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    const QString manager = quillet.ActivateManager();
    ASSERT_FALSE(manager.isEmpty());
    const auto active = [] { return Env().Xdotool({QStringLiteral("getactivewindow")}); };
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    PressKeys({"ctrl+n"});
    TypeText("Dated");
    PressKeys({"Tab"});
    TypeText("Today is ");
    // Macros › Date and Time.
    PressKeys({"alt+m"});
    QRect menu;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), menu) != 0; }));
    const QRect managerRect = WindowRectOf(dpy, manager.toULong());
    Screenshot(managerRect.adjusted(-1, -22, 1, 1).united(menu), QStringLiteral("manager-macros-menu.png"));
    PressKeys({"a"});
    QString dialog;
    ASSERT_TRUE(WaitUntil([&] {
        dialog = active();
        return !dialog.isEmpty() && dialog != manager;
    })) << "the date and time dialog did not come up";
    const QRect dialogRect = WindowRectOf(dpy, dialog.toULong());
    EXPECT_GT(dialogRect.width(), 200);
    Screenshot(dialogRect.adjusted(-1, -22, 1, 1), QStringLiteral("manager-date-dialog.png"));
    // OK is the default button.
    PressKeys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return active() == manager; }));
    TypeText(".");
    PressKeys({"alt+a"});
    TypeText("tdy");
    PressKeys({"Escape"});
    XCloseDisplay(dpy);

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x tdy ")});
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x Today is %1. ").arg(today))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    const QString stored = StoredPhraseText(quillet.Path("Documents/Quillet/phrases.phr"));
    EXPECT_TRUE(stored.contains(StoredField("text", "Today is {#datetime -f dd.mm.yyyy}.")))
        << stored.left(800).toStdString();
    Env().StopWindowManager();
}

// Without a notification area the program's window opens at start; a tray host that
// comes later gets the icon, as the program keeps trying every second.
TEST(ProgramTray, TheIconComesWhenATrayHostStartsLater)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayerPath.isEmpty())
        GTEST_SKIP() << "trayer is not installed: no tray host (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    ASSERT_FALSE(TrayOwned(dpy));
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    EXPECT_FALSE(quillet.ActivateManager().isEmpty());
    EXPECT_FALSE(ProgramWindows(dpy, quillet.ProcessId()).TrayIcon.isValid());
    TTestProcess trayer;
    ASSERT_TRUE(StartTrayer(trayer, trayerPath));
    EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(dpy, quillet.ProcessId()).TrayIcon.isValid(); }))
        << "the icon did not come to the tray host";
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A phr:// link opened by the desktop's own tool (xdg-open) reaches the running program
// through the handler registered as File › "Open phr:// Links" registers it (in the
// program's scratch home), and its text is typed into the program in front.
TEST(ProgramManager, ALinkOpenedByTheDesktopReachesTheRegisteredProgram)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        GTEST_SKIP() << "xdg-open is not installed (xdg-utils)";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet;
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    const TLinkHandlerPaths paths{quillet.Path(".local/share/applications/quillet-phr.desktop"),
                                  quillet.Path(".config/mimeapps.list")};
    QString error;
    ASSERT_TRUE(RegisterLinkHandler(paths, QStringLiteral(QUILLET_PROGRAM), &error)) << error.toStdString();

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    QProcessEnvironment env = quillet.Environment();
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    env.remove(QStringLiteral("BROWSER"));
    QProcess open;
    open.setProcessEnvironment(env);
    open.start(xdgOpen, {QStringLiteral("phr://exectext:Hello%20from%20a%20link")});
    // The first instance serves the clipboard meanwhile: keep this loop running.
    EXPECT_TRUE(WaitUntil([&] { return open.state() == QProcess::NotRunning || open.waitForFinished(1); }));
    EXPECT_EQ(open.exitCode(), 0);
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("Hello from a link")))
        << editor.Text().toStdString() << "\n"
        << quillet.DebugLog().split(u'\n').filter(QRegularExpression(QStringLiteral("(?i)link|phr:|exectext|command|ready"))).join(u'\n').toStdString();

    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    Env().StopWindowManager();
}

// The program runs portable from a drive (a file system mounted for the test) and the
// drive is removed while it runs: the program says so and ends.
TEST(ProgramPortable, TheRemovalOfTheProgramsDriveIsToldAndEndsTheProgram)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a drive needs root";
    QTemporaryDir dir;
    const QString stick = dir.filePath(QStringLiteral("stick"));
    QDir().mkpath(stick);
    auto run = [](const QStringList& Args) {
        QProcess p;
        p.start(Args.first(), Args.mid(1));
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("stick"), stick}))
        GTEST_SKIP() << "this machine does not let the test mount a drive";
    struct TUnmount {
        QString Path;
        ~TUnmount()
        {
            // Still mounted when the test stopped early.
            QProcess p;
            p.start(QStringLiteral("umount"), {QStringLiteral("-l"), Path});
            p.waitForFinished(20000);
        }
    } unmount{stick};
    const QFileInfo program(QStringLiteral(QUILLET_PROGRAM));
    ASSERT_TRUE(QFile::copy(program.filePath(), stick + QStringLiteral("/quillet")));
    ASSERT_TRUE(QFile::copy(program.dir().filePath(QStringLiteral("phrlang.lng")), stick + QStringLiteral("/phrlang.lng")));
    // The portable notice was seen at an earlier run.
    {
        QFile config(stick + QStringLiteral("/config.xml"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Dialogs]\r\nShowUSBDlg=0\r\n");
    }
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    quillet.Program = stick + QStringLiteral("/quillet");
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-portable")}) && quillet.Ready()) << quillet.Error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(stick + QStringLiteral("/phrases.phr"))) << "the phrases live on the drive";

    ASSERT_TRUE(run({QStringLiteral("umount"), QStringLiteral("-l"), stick}));
    const QString box = quillet.ActivateWindowNamed(QStringLiteral("^Quillet$"));
    ASSERT_FALSE(box.isEmpty()) << quillet.Output().toStdString();
    Screenshot(QStringLiteral("drive-removed.png"));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); })) << "the program did not end";
    Env().StopWindowManager();
}

// The entries of the popup at the caret show their hints (switched on in config.xml),
// unless the program was started with "-nohints": then no hint window opens.
TEST(ProgramPopup, EntryHintsShowUnlessStartedWithNoHints)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    for (const bool noHints : {false, true}) {
        SCOPED_TRACE(noHints ? "-nohints" : "hints on");
        TQuillet quillet({{QStringLiteral("sig"), QStringLiteral("Best regards, Anna"), 0, QStringLiteral("Formal")},
                          {QStringLiteral("sig"), QStringLiteral("Cheers, A."), 0, QStringLiteral("Short")}});
        QDir().mkpath(quillet.Path(".config/quillet"));
        {
            QFile config(quillet.Path(".config/quillet/config.xml"));
            ASSERT_TRUE(config.open(QIODevice::WriteOnly));
            config.write("[Settings]\r\nDoPopupHints=1\r\n");
        }
        ASSERT_TRUE(quillet.Launch(noHints ? QStringList{QStringLiteral("-nohints")} : QStringList{}) && quillet.Ready())
            << quillet.Error.toStdString();
        TTargetEditor editor;
        ASSERT_TRUE(editor.Started() && editor.Focus());
        Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        ASSERT_NE(dpy, nullptr);
        Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
        Env().Xdotool({kType, QStringLiteral("x sig ")});
        QRect popup;
        ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) != 0; }))
            << editor.Text().toStdString();
        // The first entry is selected as the popup opens; its hint follows shortly.
        auto hintShows = [&] { return ProgramWindows(dpy, quillet.ProcessId()).Popups.size() > 1; };
        if (noHints) {
            EXPECT_FALSE(WaitUntil(hintShows, 1500));
        } else {
            EXPECT_TRUE(WaitUntil(hintShows));
            QRect area = popup;
            for (const QRect& r : ProgramWindows(dpy, quillet.ProcessId()).Popups)
                area = area.united(r);
            Screenshot(area.adjusted(-4, -4, 4, 4), QStringLiteral("popup-entry-hint.png"));
        }
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) == 0; }));
        XCloseDisplay(dpy);
        EXPECT_TRUE(quillet.Running());
    }
    Env().StopWindowManager();
}

// A phrase that names a file of this desktop: the popup entry's menu (right button)
// offers Open and Open Folder, and they hand the file and its folder to the desktop's
// program for them (xdg-open with the user's default applications), never a web address;
// a path whose folder has a blank is handed over whole.
TEST(ProgramPopup, APathInAPhraseOpensTheFileAndItsFolder)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open is not installed (package xdg-utils)";
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("reports"));
    const QString report = folder + QStringLiteral("/q3.pdf");
    // A folder whose name has a blank, written plainly in the phrase.
    const QString blankFolder = work.filePath(QStringLiteral("My Reports"));
    const QString blankReport = blankFolder + QStringLiteral("/q4.pdf");
    for (const QString& file : {report, blankReport}) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("doc"), QStringLiteral("The report is at ") + report, 0, QStringLiteral("Report")},
                      {QStringLiteral("doc"), QStringLiteral("No report yet"), 0, QStringLiteral("None")},
                      {QStringLiteral("rep"), QStringLiteral("Q4: ") + blankReport + QStringLiteral(" (final)"), 0,
                       QStringLiteral("Q4")},
                      {QStringLiteral("rep"), QStringLiteral("No Q4 yet"), 0, QStringLiteral("None")}});
    // The user's default application for folders, PDF files and web addresses: one that
    // writes down what it was given.
    const QString opened = work.filePath(QStringLiteral("opened.txt"));
    const QString recorder = work.filePath(QStringLiteral("record-open"));
    {
        QFile f(recorder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(opened).toUtf8());
    }
    QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(quillet.Path(".local/share/applications"));
    {
        QFile f(quillet.Path(".local/share/applications/record-open.desktop"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Record\nExec=%1 %f\n"
                               "MimeType=inode/directory;application/pdf;x-scheme-handler/http;\n")
                    .arg(recorder)
                    .toUtf8());
    }
    {
        QFile f(quillet.Path(".config/mimeapps.list"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Default Applications]\ninode/directory=record-open.desktop\napplication/pdf=record-open.desktop\n"
                "x-scheme-handler/http=record-open.desktop\nx-scheme-handler/https=record-open.desktop\n");
    }
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
    Env().Xdotool({kType, QStringLiteral("x ")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("x ")));
    // The entry menu's rows: copy, copy without formatting, paste, open, open folder.
    const struct {
        const char* Name;
        const char* Abbreviation;
        int Row;
        QString Expected;
    } cases[] = {{"Open", "doc ", 3, report},
                 {"Open Folder", "doc ", 4, folder},
                 {"Open, a blank in the path", "rep ", 3, blankReport},
                 {"Open Folder, a blank in the path", "rep ", 4, blankFolder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(opened);
        Env().Xdotool({kType, QString::fromLatin1(c.Abbreviation)});
        QRect popup;
        ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) != 0; }))
            << editor.Text().toStdString();
        QThread::msleep(200);
        ProgramPopup(dpy, quillet.ProcessId(), popup);
        // The right button on the first entry (of two rows).
        Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(popup.center().x()),
                       QString::number(popup.top() + popup.height() / 4), QStringLiteral("click"),
                       QStringLiteral("3")});
        QRect menu;
        ASSERT_TRUE(WaitUntil([&] {
            for (const QRect& r : ProgramWindows(dpy, quillet.ProcessId()).Popups)
                if (r != popup && r.height() > 30)
                    menu = r;
            return menu.isValid();
        }));
        QThread::msleep(200);
        if (c.Row == 4 && c.Expected == folder)
            Screenshot(popup.united(menu).adjusted(-4, -4, 4, 4), QStringLiteral("popup-entry-open-folder.png"));
        Click(QPoint(menu.center().x(), menu.top() + menu.height() * (2 * c.Row + 1) / 10));
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo(opened).size() > 0; })) << quillet.Output().toStdString();
        QThread::msleep(200);
        QFile f(opened);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString said = QString::fromUtf8(f.readAll()).trimmed();
        EXPECT_EQ(said, c.Expected);
        EXPECT_FALSE(said.contains(QStringLiteral("http"))) << said.toStdString();
        EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) == 0; }));
    }
    EXPECT_EQ(editor.Text(), QStringLiteral("x doc doc rep rep ")) << "nothing was inserted";
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A library of some 20 MB in top-level folders, which the program builds on threads of
// their own when it starts on a machine of four processors or more: the abbreviations of
// its first, a middle and its last folder, and of a phrase after the folders, expand.
TEST(ProgramLargeLibrary, ItsFoldersLoadWhole)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    const QString filler = QStringLiteral("Thank you for your letter of the fourth. ").repeated(48);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<version>0</version>\r\n");
    int id = 2;
    const QMap<QString, QString> shown = {{QStringLiteral("f0p5"), QStringLiteral("first folder")},
                                          {QStringLiteral("f12p77"), QStringLiteral("middle folder")},
                                          {QStringLiteral("f23p169"), QStringLiteral("last folder")}};
    for (int f = 0; f < 24; ++f) {
        xml += QStringLiteral("<folder><description>Folder %1</description>\r\n<id>%2</id>\r\n").arg(f).arg(id++);
        for (int p = 0; p < 170; ++p) {
            const QString abbreviation = QStringLiteral("f%1p%2").arg(f).arg(p);
            xml += QStringLiteral("<phrase><description>%1</description>\r\n<id>%2</id>\r\n<autotext>%1</autotext>\r\n"
                                  "<text>%3</text>\r\n</phrase>\r\n")
                       .arg(abbreviation)
                       .arg(id++)
                       .arg(shown.value(abbreviation, filler));
        }
        xml += QStringLiteral("</folder>\r\n");
    }
    xml += QStringLiteral("<phrase><description>top</description>\r\n<id>%1</id>\r\n<autotext>zqtop</autotext>\r\n"
                          "<text>after the folders</text>\r\n</phrase>\r\n</phrases>\r\n")
               .arg(id++);
    ASSERT_GT(xml.size() * 2, 16 * 1024 * 1024);
    TQuillet quillet(xml);
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x f0p5 f12p77 f23p169 zqtop ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x first folder middle folder last folder after the folders ")))
        << editor.Text().toStdString();
    EXPECT_FALSE(quillet.DebugLog().contains(QStringLiteral("read again in order"))) << quillet.DebugLog().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A picture phrase stored as a Windows metafile (WMF) goes into another program as a
// picture: the abbreviation is erased and the paste brings an image, drawn from the
// metafile at its size.
TEST(ProgramPicture, AWmfPicturePhraseIsPastedAsAPicture)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    if (QStandardPaths::findExecutable(QStringLiteral("wmf2gd")).isEmpty())
        GTEST_SKIP() << "wmf2gd is not installed (package libwmf-bin)";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n"
                                       "<version>0</version>\r\n<nextid>3</nextid>\r\n"
                                       "<phrase><description>Logo</description>\r\n<id>2</id>\r\n"
                                       "<autotext>pic</autotext>\r\n<metafile>%1</metafile>\r\n</phrase>\r\n"
                                       "</phrases>\r\n")
                            .arg(QString::fromLatin1(testmeta::Wmf().toBase64()));
    TQuillet quillet(xml);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x pic ")});
    QFile paste(editor.ReportPath() + QStringLiteral(".paste"));
    ASSERT_TRUE(WaitUntil([&] { return paste.exists() && paste.size() > 0; }))
        << editor.Text().toStdString() << quillet.Output().toStdString();
    ASSERT_TRUE(paste.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(paste.readAll()).trimmed();
    EXPECT_TRUE(line.contains(QStringLiteral("image/png"))) << line.toStdString();
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("image (\\d+)x(\\d+)$")).match(line);
    ASSERT_TRUE(size.hasMatch()) << line.toStdString();
    EXPECT_GT(size.captured(1).toInt(), 0);
    EXPECT_GT(size.captured(2).toInt(), 0);
    EXPECT_GT(size.captured(1).toInt(), size.captured(2).toInt()) << "the metafile is twice as wide as high";
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x  "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// A folder's hotkey opens its content at the caret with an entry for a new phrase in
// that folder: the entry brings the manager up on a new phrase there, whose name the
// user types at once; the phrase file keeps it inside the folder.
TEST(ProgramPopup, AFoldersHotkeyPopupMakesANewPhraseInThatFolder)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n"
                                    "<version>0</version>\r\n<nextid>4</nextid>\r\n"
                                    "<folder><description>Mail</description>\r\n<id>2</id>\r\n"
                                    "<shortcut>3143</shortcut>\r\n" // Ctrl+Alt+G
                                    "<phrase><description>Regards</description>\r\n<id>3</id>\r\n"
                                    "<text>Kind regards</text>\r\n</phrase>\r\n</folder>\r\n"
                                    "<phrase><description>Other</description>\r\n<id>4</id>\r\n"
                                    "<autotext>oth</autotext>\r\n<text>other</text>\r\n</phrase>\r\n"
                                    "</phrases>\r\n"));
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
    Env().Xdotool({kType, QStringLiteral("x ")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("x ")));
    Env().Xdotool({kKey, QStringLiteral("ctrl+alt+g")});
    QRect popup;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) != 0; }))
        << editor.Text().toStdString();
    QThread::msleep(300);
    ProgramPopup(dpy, quillet.ProcessId(), popup);
    Screenshot(popup.adjusted(-4, -4, 4, 4), QStringLiteral("popup-new-phrase-in-folder.png"));
    // The entry stands below the folder's one phrase and a separator row, above the
    // info line.
    Click(QPoint(popup.center().x(), popup.top() + popup.height() * 9 / 16));
    // The manager comes to the front on the new phrase with its name field focused.
    ASSERT_TRUE(WaitUntil([&] {
        const QString active = Env().Xdotool({QStringLiteral("getactivewindow")}).trimmed();
        return Env().Xdotool({QStringLiteral("getwindowpid"), active}).trimmed() == QString::number(quillet.ProcessId());
    })) << "the manager did not come to the front";
    WaitUntil([] { return false; }, 500);
    TypeText("Thanks");
    PressKeys({"Escape"});
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    const QString stored = StoredPhraseText(quillet.Path("Documents/Quillet/phrases.phr"));
    const qsizetype mail = stored.indexOf(StoredField("description", "Mail"));
    const qsizetype made = stored.indexOf(StoredField("description", "Thanks"));
    const qsizetype other = stored.indexOf(StoredField("description", "Other"));
    ASSERT_GE(mail, 0) << stored.left(1200).toStdString();
    EXPECT_GT(made, mail) << stored.left(1200).toStdString();
    EXPECT_LT(made, stored.indexOf(QStringLiteral("</folder>"), mail)) << "the new phrase is in the folder";
    EXPECT_LT(made, other);
    Env().StopWindowManager();
}
