// Characters that the keyboard layout lacks, typed key by key into real programs: a
// phrase of 100 distinct ones (Latin letters with accents, Greek, Cyrillic, CJK, emoji)
// outnumbers the spare key codes of the X server many times over, so the program binds
// the same key codes to one character after another while the target reads. Every
// repetition must come out exact in a Tk text, in xterm and in a Chromium page field.

#include "X11Road.h"

#include "LoopbackWebThread.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

namespace {

TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

// 100 distinct characters, none of them on a US keyboard.
QString HundredCharacters()
{
    return QStringLiteral("àáâãäåæçèéêëìíîïñòóô"    // Latin with accents
                          "αβγδεζηθικλμνξοπρστυ"    // Greek
                          "абвгдежзийклмнопрсту"    // Cyrillic
                          "日本語の文章中字한국어漢詩書道茶花山川雨雪風月星空海森林鳥魚" // CJK and Hangul
                          "😀😁😂🤣😃😄😅😆😉😊");   // emoji, beyond the basic plane
}

const TX11PhraseSpec kHundred{QStringLiteral("zq"),
                              QStringLiteral("{#pasteoptions -method kbk}") + HundredCharacters()};

constexpr int kRepetitions = 20;

// A program that takes lines: each Return hands on the line typed before it.
class TLineTarget {
public:
    virtual ~TLineTarget() = default;
    // Started, in front and with the keyboard; false with a reason to skip in Skip.
    virtual bool Start() = 0;
    // The lines handed on so far, in order.
    virtual QStringList Lines() = 0;
    QString Skip;
    QString Failure;
};

// A Tk text whose Return prints the line of the insertion cursor.
class TTkText : public TLineTarget {
public:
    bool Start() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty()) {
            Skip = QStringLiteral("Tk (wish) is not installed");
            return false;
        }
        const QString script = fDir.filePath(QStringLiteral("text.tcl"));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("fconfigure stdout -encoding utf-8\n"
                "wm title . \"Quillet Tk text\"\n"
                "text .t -width 80 -height 10\n"
                "pack .t\n"
                "focus .t\n"
                "bind .t <Return> { puts \"[.t get {insert linestart} {insert lineend}]\"; flush stdout }\n");
        f.close();
        if (!fWish.Start(QStringLiteral("wish"), {script}, Env().Environment()))
            return false;
        return Activate(QStringLiteral("^Quillet Tk text$"));
    }
    QStringList Lines() override
    {
        fPrinted += fWish.Output();
        return CompleteLines(fPrinted);
    }

    static bool Activate(const QString& title)
    {
        // (A search fails at once where a window goes while it walks the tree, as a
        // browser's do while it starts: it is made again until the window is found.)
        QString id;
        if (!WaitUntil(
                [&] {
                    id = Env().Xdotool({QStringLiteral("search"), QStringLiteral("--name"), title});
                    return !id.isEmpty();
                },
                60000))
            return false;
        Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id.section(QLatin1Char('\n'), 0, 0)});
        QThread::msleep(300);
        return true;
    }
    // The lines that ended with a line feed.
    static QStringList CompleteLines(const QByteArray& bytes)
    {
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }

private:
    QTemporaryDir fDir;
    TTestProcess fWish;
    QByteArray fPrinted;
};

// xterm running cat into a file: the terminal hands each line on at Return.
class TXterm : public TLineTarget {
public:
    bool Start() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) {
            Skip = QStringLiteral("xterm is not installed");
            return false;
        }
        fOut = fDir.filePath(QStringLiteral("typed.txt"));
        QProcessEnvironment env = Env().Environment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        if (!fXterm.Start(QStringLiteral("xterm"),
                          {QStringLiteral("-u8"), QStringLiteral("-title"), QStringLiteral("Quillet terminal"),
                           QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("stty iutf8; exec cat > '%1'").arg(fOut)},
                          env))
            return false;
        if (!TTkText::Activate(QStringLiteral("^Quillet terminal$")))
            return false;
        return WaitUntil([&] { return QFile::exists(fOut); });
    }
    QStringList Lines() override { return TTkText::CompleteLines(FileBytes(fOut)); }

private:
    QTemporaryDir fDir;
    QString fOut;
    TTestProcess fXterm;
};

// A loopback web server whose page has an autofocused field: Return sends the field's
// value to the server, numbered, and empties the field.
class TLineServer : public TLoopbackWebThread {
public:
    QStringList Lines() const
    {
        std::lock_guard<std::mutex> lock(fLock);
        QStringList lines;
        // Numbered from 0 on: the lines as long as none is missing.
        for (int i = 0; fLines.count(i); ++i)
            lines << fLines.at(i);
        return lines;
    }
    bool Focused() const { return fFocused.load(); }

protected:
    QByteArray Answer(const QByteArray& Target) override
    {
        const QUrl url(QString::fromLatin1(Target));
        const QUrlQuery query(url);
        if (url.path() == u"/line") {
            std::lock_guard<std::mutex> lock(fLock);
            fLines[query.queryItemValue(QStringLiteral("n")).toInt()] =
                query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
            return HtmlPage({});
        }
        if (url.path() == u"/focus") {
            fFocused = query.queryItemValue(QStringLiteral("f")) == u"true";
            return HtmlPage({});
        }
        return HtmlPage("<html><head><title>Quillet field</title></head><body>"
                        "<input id=\"f\" autofocus size=\"120\">"
                        "<script>"
                        "var n=0;var f=document.getElementById('f');"
                        "f.addEventListener('keydown',function(e){if(e.key==='Enter'){"
                        "fetch('/line?n='+(n++)+'&v='+encodeURIComponent(f.value));f.value='';}});"
                        "setInterval(function(){fetch('/focus?f='+(document.hasFocus()&&document.activeElement===f));},200);"
                        "</script></body></html>",
                        "Cache-Control: no-store\r\n");
    }

private:
    mutable std::mutex fLock;
    std::map<int, QString> fLines;
    std::atomic<bool> fFocused{false};
};

// Chromium showing the page as an application window.
class TChromiumField : public TLineTarget {
public:
    ~TChromiumField() override
    {
        fBrowser.End();
        if (fServer.isRunning())
            fServer.Stop();
    }
    bool Start() override
    {
        const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (browser.isEmpty()) {
            Skip = QStringLiteral("chromium is not installed (scripts/install-deps.sh --tests installs it)");
            return false;
        }
        fServer.start();
        while (fServer.Port() == 0)
            QThread::msleep(5);
        QStringList args{QStringLiteral("--user-data-dir=") + fDir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--no-first-run"),
                         QStringLiteral("--no-default-browser-check"),
                         QStringLiteral("--disable-background-networking"),
                         QStringLiteral("--disable-component-update"),
                         QStringLiteral("--disable-sync"),
                         QStringLiteral("--disable-gpu"),
                         QStringLiteral("--password-store=basic"),
                         QStringLiteral("--app=http://127.0.0.1:%1/").arg(fServer.Port())};
        // The browser's sandbox refuses to run for root.
        if (::geteuid() == 0)
            args << QStringLiteral("--no-sandbox");
        if (!fBrowser.Start(browser, args, Env().Environment())) {
            Failure = QStringLiteral("chromium could not be started");
            return false;
        }
        if (!TTkText::Activate(QStringLiteral("Quillet field"))) {
            Failure = QStringLiteral("no window of the page was found; chromium %1, its output: %2")
                          .arg(fBrowser.Running() ? QStringLiteral("runs") : QStringLiteral("has ended"),
                               QString::fromLocal8Bit(fBrowser.Output().right(2000)));
            return false;
        }
        if (!WaitUntil([&] { return fServer.Focused(); }, 60000)) {
            Failure = QStringLiteral("the page's field never had the keyboard");
            return false;
        }
        return true;
    }
    QStringList Lines() override { return fServer.Lines(); }

private:
    QTemporaryDir fDir;
    TLineServer fServer;
    TTestProcess fBrowser;
};

struct TCharsCase {
    const char* Name;
    std::unique_ptr<TLineTarget> (*Make)();
    int KeyMode = 0; // Unicode key events; 1: the layout's keys (Alt with keypad digits where it lacks one)
};

void PrintTo(const TCharsCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ProgramChars : public program_fixture::TDesktopTest<::testing::TestWithParam<TCharsCase>> {};

// The phrase is typed by keys 20 times, each ended by a blank and followed by Return: every
// line is the phrase with its blank, character for character.
TEST_P(ProgramChars, AHundredCharactersTheLayoutLacksComeOutExactEveryTime)
{
    const QList<uint> codes = HundredCharacters().toUcs4();
    ASSERT_EQ(QSet<uint>(codes.begin(), codes.end()).size(), 100);
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    road.Phrase(kHundred);
    road.Wnd->Settings.KeyMode = GetParam().KeyMode;
    ASSERT_TRUE(road.Start());
    std::unique_ptr<TLineTarget> target = GetParam().Make();
    if (!target->Start()) {
        if (!target->Skip.isEmpty())
            GTEST_SKIP() << target->Skip.toStdString();
        FAIL() << "the target did not start: " << target->Failure.toStdString();
    }
    const QString expected = HundredCharacters() + QLatin1Char(' ');
    for (int i = 0; i < kRepetitions; ++i) {
        road.Log.clear();
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("zq ")});
        ASSERT_TRUE(WaitUntil([&] {
            return !road.Log.filter(QStringLiteral("Paste finished")).isEmpty() && !road.Wnd->Input.fisPasting
                && !road.Desk->HoldingTyping();
        })) << i << "\n" << road.Log.join(QLatin1Char('\n')).toStdString();
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(WaitUntil([&] { return target->Lines().size() > i; }, 30000)) << "line " << i << " never came";
    }
    const QStringList lines = target->Lines();
    int exact = 0;
    for (const QString& line : lines)
        exact += line == expected ? 1 : 0;
    for (const QString& line : lines)
        EXPECT_EQ(line.toStdString(), expected.toStdString());
    EXPECT_EQ(exact, kRepetitions);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ProgramChars,
    ::testing::Values(TCharsCase{"TkText", [] { return std::unique_ptr<TLineTarget>(new TTkText); }},
                      TCharsCase{"Xterm", [] { return std::unique_ptr<TLineTarget>(new TXterm); }},
                      TCharsCase{"ChromiumField", [] { return std::unique_ptr<TLineTarget>(new TChromiumField); }},
                      TCharsCase{"TkTextByLayoutKeys", [] { return std::unique_ptr<TLineTarget>(new TTkText); }, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
