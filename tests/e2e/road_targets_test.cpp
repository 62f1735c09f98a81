// The main road into outside programs on a real X server: abbreviations typed back to
// back at several speeds (every repetition exact, the rate reported), a terminal
// (xterm running cat) by both roads, and the user's clipboard, a text or a picture
// owned by another program, byte for byte as it was after a paste.

#include "X11Road.h"

#include "input/ClipboardUtils.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

// About 300 characters with letters that a US layout lacks, written key by key.
QString NonAsciiText()
{
    static const QString pattern = QStringLiteral("Grüße aus Köln, „naïve“ Straße; Œuvre à 5 €, ĳ Ærø æøå ñ ☕ ");
    return pattern.repeated(300 / int(pattern.size()) + 1).left(300);
}

const TX11PhraseSpec kBtw{QStringLiteral("btw"), QStringLiteral("by the way")};
const TX11PhraseSpec kOmw{QStringLiteral("omw"), QStringLiteral("{#pasteoptions -method kbk}on my way")};
const TX11PhraseSpec kNonAsciiPhrase{QStringLiteral("nz"),
                                     QStringLiteral("{#pasteoptions -method kbk}") + NonAsciiText()};

// Runs a tool to its end with the event loop running (the program may have to serve
// the clipboard meanwhile); its standard output, or nothing when it failed.
QByteArray RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(Env().Environment());
    p.start(program, args);
    p.closeWriteChannel();
    WaitUntil([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(1); });
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

class X11Targets : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
        ASSERT_TRUE(Env().StartWindowManager());
    }
    void TearDown() override { Env().StopWindowManager(); }
};

// ---- Typing back to back -------------------------------------------------------------------------

struct TBurstCase {
    const char* Name;
    QString Typed; // one repetition; each is followed by Enter
    QString Expected;
    int DelayMs;     // between keys
    int Repetitions; // fewer where slow keys make a repetition cost
    bool Asserted;   // else the rate is only reported (not exact yet every time)
};

void PrintTo(const TBurstCase& c, std::ostream* os)
{
    *os << c.Name;
}

class X11Burst : public X11Targets, public ::testing::WithParamInterface<TBurstCase> {};

// A second abbreviation typed while the first is being replaced is held, sent on and
// expanded too; text typed after the ending character lands after the phrase. Two
// pastes back to back must be exact from 20 ms per key on; the other rates are
// reported.
TEST_P(X11Burst, EveryRepetitionIsExact)
{
    const TBurstCase& c = GetParam();
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    road.Phrase(kBtw);
    road.Phrase(kOmw);
    road.Phrase(kNonAsciiPhrase);
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(road.Start());
    ASSERT_TRUE(editor.Focus());
    QString expected;
    for (int i = 0; i < c.Repetitions; ++i) {
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(c.DelayMs), c.Typed});
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        expected += c.Expected + QLatin1Char('\n');
    }
    editor.WaitForText(expected, c.Asserted ? 30000 : 5000);
    const QStringList lines = editor.Text().split(QLatin1Char('\n'));
    int exact = 0;
    for (const QString& line : lines)
        exact += line == c.Expected ? 1 : 0;
    std::printf("[ MEASURE  ] %s: %d of %d exact\n", c.Name, exact, c.Repetitions);
    for (const QString& line : lines)
        if (line != c.Expected && !line.isEmpty())
            std::printf("[ MEASURE  ]   inexact: \"%s\"\n", line.toUtf8().constData());
    if (c.Asserted) {
        EXPECT_EQ(editor.Text(), expected) << editor.Text().toStdString();
    }
}

const QString kTwice = QStringLiteral("btw btw ");
const QString kTwiceOut = QStringLiteral("by the way by the way ");
const QString kMixed = QStringLiteral("btw omw ");
const QString kMixedOut = QStringLiteral("by the way on my way ");
const QString kAfter = QStringLiteral("x btw and then some");
const QString kAfterOut = QStringLiteral("x by the way and then some");

const QString kNonAscii = QStringLiteral("nz btw and then some");
const QString kNonAsciiOut = NonAsciiText() + QStringLiteral(" by the way and then some");

INSTANTIATE_TEST_SUITE_P(
    Speeds, X11Burst,
    ::testing::Values(TBurstCase{"Twice5ms", kTwice, kTwiceOut, 5, 20, false},
                      TBurstCase{"Twice20ms", kTwice, kTwiceOut, 20, 20, true},
                      TBurstCase{"Twice40ms", kTwice, kTwiceOut, 40, 10, true},
                      TBurstCase{"Twice80ms", kTwice, kTwiceOut, 80, 5, true},
                      TBurstCase{"ClipboardThenKeys5ms", kMixed, kMixedOut, 5, 20, false},
                      TBurstCase{"ClipboardThenKeys20ms", kMixed, kMixedOut, 20, 20, false},
                      TBurstCase{"ClipboardThenKeys40ms", kMixed, kMixedOut, 40, 10, false},
                      TBurstCase{"TextAfterThePhrase5ms", kAfter, kAfterOut, 5, 20, false},
                      TBurstCase{"TextAfterThePhrase20ms", kAfter, kAfterOut, 20, 20, false},
                      TBurstCase{"TextAfterThePhrase80ms", kAfter, kAfterOut, 80, 5, true},
                      TBurstCase{"NonAscii20ms", kNonAscii, kNonAsciiOut, 20, 20, false},
                      TBurstCase{"NonAscii40ms", kNonAscii, kNonAsciiOut, 40, 20, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A terminal ------------------------------------------------------------------------------------

// xterm running cat into a file: the terminal's line editing takes the Backspaces,
// Shift+Insert pastes the selection, and the file gets each line when Enter comes.
TEST_F(X11Targets, XtermRunningCatGetsThePhraseByBothRoads)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        GTEST_SKIP() << "xterm is not installed";
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    road.Phrase(kBtw);
    road.Phrase(kOmw);
    ASSERT_TRUE(road.Start());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("typed.txt"));
    TTestProcess xterm;
    ASSERT_TRUE(xterm.Start(QStringLiteral("xterm"),
                            {QStringLiteral("-title"), QStringLiteral("Quillet terminal"), QStringLiteral("-e"),
                             QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec cat > '%1'").arg(out)},
                            Env().Environment()));
    const QString id = Env().Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                      QStringLiteral("^Quillet terminal$")});
    ASSERT_FALSE(id.isEmpty());
    Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id.section(QLatin1Char('\n'), 0, 0)});
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    // Enter once the phrase is in: the terminal sends the line on at once, where no
    // Backspace reaches it any more.
    for (const char* typed : {"x btw ", "x omw "}) {
        road.Log.clear();
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromLatin1(typed)});
        EXPECT_TRUE(WaitUntil([&] {
            return !road.Log.filter(QStringLiteral("Paste finished")).isEmpty() && !road.Wnd->Input.fisPasting;
        }));
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }
    const QByteArray expected = "x by the way \nx on my way \n";
    auto contents = [&] { return FileBytes(out); };
    EXPECT_TRUE(WaitUntil([&] { return contents() == expected; }))
        << contents().toStdString() << road.Log.join(QLatin1Char('\n')).toStdString();
}

// ---- A GTK editor -------------------------------------------------------------------------------------

// mousepad (GTK) editing a file: abbreviations ending with a blank and with Enter, and
// phrases of two lines, by clipboard and key by key. The editor saves on Ctrl+S, and
// the file then holds what the user sees.
TEST_F(X11Targets, GtkEditorGetsPhrasesByBothRoads)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mousepad")).isEmpty())
        GTEST_SKIP() << "mousepad is not installed";
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    road.Phrase(kBtw);
    road.Phrase(kOmw);
    road.Phrase({QStringLiteral("twl"), QStringLiteral("Grüße aus Köln\r\nzweite Zeile ☕")});
    road.Phrase({QStringLiteral("kwl"), QStringLiteral("{#pasteoptions -method kbk}Grüße aus Köln\r\nzweite Zeile ☕")});
    ASSERT_TRUE(road.Start());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mousepad-target.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment env = Env().Environment();
    // Its own settings, so that no earlier session or dialog of the user's comes up.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    TTestProcess mousepad;
    ASSERT_TRUE(mousepad.Start(QStringLiteral("mousepad"), {path}, env));
    const QString id = Env().Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                      QStringLiteral("mousepad-target")});
    ASSERT_FALSE(id.isEmpty());
    Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id.section(QLatin1Char('\n'), 0, 0)});
    // Enter and Tab are kept from the target once an abbreviation waits for one (not before).
    ASSERT_TRUE(road.Wnd->Settings.fBlockEnter);
    EXPECT_FALSE(road.Desk->Hook().SwallowsEnter());
    const struct {
        const char* Typed;
        bool EnterEnds; // Enter ends the abbreviation; else Enter follows once the phrase is in
        const char* Expected;
    } cases[] = {
        {"x btw ", false, "x by the way \n"},                   // by clipboard
        {"x omw ", false, "x on my way \n"},                    // key by key
        {"x btw", true, "x by the way\n"},                      // clipboard
        {"x omw", true, "x on my way\n"},                       // key by key
        {"twl ", false, "Grüße aus Köln\nzweite Zeile ☕ \n"},  // two lines by clipboard
        {"kwl ", false, "Grüße aus Köln\nzweite Zeile ☕ \n"},  // and key by key
    };
    QByteArray expected;
    const QStringList enter = {QStringLiteral("key"), QStringLiteral("Return")};
    for (const auto& c : cases) {
        road.Log.clear();
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromUtf8(c.Typed)});
        if (c.EnterEnds)
            Env().Xdotool(enter);
        EXPECT_TRUE(WaitUntil([&] {
            return !road.Log.filter(QStringLiteral("Paste finished")).isEmpty() && !road.Wnd->Input.fisPasting
                && !road.Desk->HoldingTyping();
        })) << c.Typed;
        if (!c.EnterEnds)
            Env().Xdotool(enter);
        expected += c.Expected;
    }
    auto contents = [&] { return FileBytes(path); };
    for (int i = 0; i < 40 && contents() != expected; ++i) {
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
        WaitUntil([&] { return contents() == expected; }, 500);
    }
    EXPECT_EQ(contents().toStdString(), expected.toStdString()) << road.Log.join(QLatin1Char('\n')).toStdString();
}

// ---- Enter and Tab as the ending character ----------------------------------------------------------

// A one-line entry (Tk) whose Return and Tab print its text and empty it: the ending
// key is kept from the entry while the abbreviation is replaced and sent on after the
// phrase, so the entry hands on the expanded text; a key that ends nothing goes on
// unchanged; one that another client's grab took is never sent on.
TEST_F(X11Targets, EnterOrTabEndingAnAbbreviationInAOneLineEntryHandsOnTheExpandedText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
        GTEST_SKIP() << "Tk (wish) is not installed";
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    road.Phrase(kBtw);
    road.Phrase(kOmw);
    ASSERT_TRUE(road.Start());
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("entry.tcl"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("wm title . \"Quillet entry\"\n"
                "entry .e -width 40\n"
                "pack .e\n"
                "focus .e\n"
                "bind .e <Return> { puts \"return:[.e get]\"; flush stdout; .e delete 0 end }\n"
                "bind .e <Tab> { puts \"tab:[.e get]\"; flush stdout; .e delete 0 end; break }\n");
    }
    TTestProcess wish;
    ASSERT_TRUE(wish.Start(QStringLiteral("wish"), {script}, Env().Environment()));
    const QString id = Env().Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                      QStringLiteral("^Quillet entry$")});
    ASSERT_FALSE(id.isEmpty());
    Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id.section(QLatin1Char('\n'), 0, 0)});
    // Enter and Tab are kept from the target once an abbreviation waits for one (not before).
    ASSERT_TRUE(road.Wnd->Settings.fBlockEnter);
    EXPECT_FALSE(road.Desk->Hook().SwallowsEnter());
    const struct {
        const char* Typed;
        const char* Key;
        const char* Printed;
    } cases[] = {
        {"btw", "Return", "return:by the way"},      // by clipboard
        {"x omw", "Return", "return:x on my way"},   // key by key
        {"x btw", "Tab", "tab:x by the way"},
        {"nothing to expand", "Return", "return:nothing to expand"},
        {"btwx", "Tab", "tab:btwx"},
    };
    QByteArray printed, expected;
    for (const auto& c : cases) {
        road.Log.clear();
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromLatin1(c.Typed)});
        Env().Xdotool({QStringLiteral("key"), QString::fromLatin1(c.Key)});
        expected += QByteArray(c.Printed) + '\n';
        EXPECT_TRUE(WaitUntil([&] {
            printed += wish.Output();
            return printed.size() >= expected.size();
        })) << c.Typed;
        EXPECT_EQ(printed.toStdString(), expected.toStdString()) << road.Log.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !road.Wnd->Input.fisPasting && !road.Desk->HoldingTyping(); }));
    }
    // Return pressed while another client holds the keyboard (an open menu choosing
    // its entry) went to that client: the entry never gets it, then or later.
    {
        TOtherClient menu;
        ASSERT_TRUE(menu.Open());
        ASSERT_EQ(menu.Grab(), 0);
        std::thread chooser([&] { EXPECT_TRUE(menu.UngrabAtNextPress()); });
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        chooser.join();
    }
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("after")});
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    expected += "return:after\n";
    EXPECT_TRUE(WaitUntil([&] {
        printed += wish.Output();
        return printed.size() >= expected.size();
    }));
    EXPECT_EQ(printed.toStdString(), expected.toStdString()) << road.Log.join(QLatin1Char('\n')).toStdString();
}

// ---- The user's clipboard --------------------------------------------------------------------------

QByteArray PngBytes()
{
    QImage picture(16, 8, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 60, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

struct TOwnedCase {
    const char* Name;
    QString Target; // the X selection target that xclip offers
    QByteArray Bytes;
};

void PrintTo(const TOwnedCase& c, std::ostream* os)
{
    *os << c.Name;
}

class X11ClipboardKept : public X11Targets, public ::testing::WithParamInterface<TOwnedCase> {};

// Another program owns the clipboard; after a paste it holds the same bytes again.
TEST_P(X11ClipboardKept, TheOwnersBytesAreBackAfterThePaste)
{
    const TOwnedCase& c = GetParam();
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    road.Phrase(kBtw);
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(road.Start());
    ASSERT_TRUE(editor.Focus());

    QTemporaryDir dir;
    QFile in(dir.filePath(QStringLiteral("in")));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(c.Bytes);
    in.close();
    TTestProcess owner;
    ASSERT_TRUE(owner.Start(QStringLiteral("xclip"),
                            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                             QStringLiteral("-t"), c.Target, in.fileName()},
                            Env().Environment()));
    const QStringList read = {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                              QStringLiteral("-t"), c.Target};
    ASSERT_TRUE(WaitUntil([&] { return RunTool(QStringLiteral("xclip"), read) == c.Bytes; }));

    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x btw ")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("x by the way "))) << editor.Text().toStdString();
    ASSERT_TRUE(road.Log.contains(QStringLiteral("Pasting with Clipboard paste")));
    EXPECT_TRUE(WaitUntil([] { return !ClipboardRestorePending(); }));
    EXPECT_EQ(RunTool(QStringLiteral("xclip"), read), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Contents, X11ClipboardKept,
                         ::testing::Values(TOwnedCase{"Text", QStringLiteral("UTF8_STRING"),
                                                      QStringLiteral("mine: café ☕\nsecond line").toUtf8()},
                                           TOwnedCase{"Picture", QStringLiteral("image/png"), PngBytes()}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
