// The program on a real X server as config.xml sets it up and as the desktop reaches
// it: the tray menu's hotkey taken from the settings, the popup at the caret searched by
// what the user types (inline, at the start of a name or by first letters, as config.xml
// says; the letters never reach the editor), an automatic list removed from the tree that stays off from
// one start to the next, phr:// links that xdg-open hands
// to the program set up at its first start, and a phrase that opens a page, waits for
// it and types into it (Chromium and Firefox, a loopback server noting what the page's
// field receives).

#include "LoopbackWebThread.h"
#include "QStringPrinter.h"
#include "X11Road.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include "QuilletE2ePaths.h"

using namespace program_fixture;

namespace {

bool WriteConfig(TQuillet& Quillet, const QByteArray& Text)
{
    QDir().mkpath(Quillet.Path(".config/quillet"));
    QFile f(Quillet.Path(".config/quillet/config.xml"));
    return f.open(QIODevice::WriteOnly) && f.write(Text) == Text.size();
}

// The popup once it is mapped and no longer moves; an empty rectangle when none settles.
QRect SettledPopup(Display* Dpy, qint64 Pid)
{
    QRect last;
    const bool settled = WaitUntil([&] {
        QRect now;
        const bool same = ProgramPopup(Dpy, Pid, now) != 0 && now == last;
        last = now;
        if (!same)
            QThread::msleep(150);
        return same;
    });
    return settled ? last : QRect();
}

class ProgramSettings : public TDesktopDisplayTest<> {};

// The tray menu's hotkey set in config.xml (Ctrl+Alt+T) is taken at start: pressed over
// the editor it opens the phrase menu, and the entry clicked goes into the editor.
TEST_F(ProgramSettings, TheTrayMenuHotkeyOfTheSettingsOpensTheMenu)
{
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way"), 0, QStringLiteral("Btw")}});
    ASSERT_TRUE(WriteConfig(quillet, "[Settings]\r\nTrayPopupHotkey=3156\r\n"));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x ")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("x ")));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+t")});
    const QRect menu = SettledPopup(Dpy, quillet.ProcessId());
    ASSERT_TRUE(menu.isValid()) << quillet.DebugLog().right(2000).toStdString();
    EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("Tray popup shown")));
    // The menu's one entry.
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(menu.center().x()),
                   QString::number(menu.top() + 12), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x by the way"))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
}

// The clipboard history switched on in config.xml is removed from the manager's tree by
// the user: the next start comes without it, and config.xml says so.
TEST_F(ProgramSettings, AListRemovedFromTheTreeStaysOffAfterARestart)
{
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way"), 0, QStringLiteral("Btw")}});
    const QString config = quillet.Path(".config/quillet/config.xml");
    const QString openFiles = quillet.Path(".config/quillet/phrasefiles.xml");
    ASSERT_TRUE(WriteConfig(quillet, "[Settings]\r\ndoClipCache=1\r\n"));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return FileBytes(openFiles).contains("<clipboard>"); }))
        << FileBytes(openFiles).constData();

    // In the manager (its tree has the keyboard): the list is the tree's first item;
    // Delete removes it once the question is answered with Yes.
    ASSERT_FALSE(quillet.ActivateManager().isEmpty());
    for (const char* key : {"Home", "Delete"}) {
        QThread::msleep(400);
        Env().Xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
    }
    const QString question = quillet.ActivateWindowNamed(QStringLiteral("^Delete$"));
    ASSERT_FALSE(question.isEmpty()) << quillet.WindowsShown().toStdString();
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("alt+y")});
    EXPECT_TRUE(quillet.WaitUntilClosed(question));
    EXPECT_TRUE(WaitUntil([&] { return !FileBytes(openFiles).contains("<clipboard>"); }))
        << quillet.DebugLog().right(3000).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return FileBytes(config).contains("doClipCache=0"); }))
        << FileBytes(config).constData();

    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    EXPECT_TRUE(FileBytes(config).contains("doClipCache=0")) << FileBytes(config).constData();
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    EXPECT_FALSE(FileBytes(openFiles).contains("<clipboard>")) << FileBytes(openFiles).constData();
    EXPECT_FALSE(QFileInfo::exists(quillet.Path("Documents/Quillet/clipboard.phr")));
}

// At its first start the program tells the desktop that it opens phr:// links (a
// desktop entry made the scheme's default for the user): a link that xdg-open is given,
// as a browser or a mail program hands it on, reaches the running program and its text
// is typed into the window in front.
TEST_F(ProgramSettings, APhrLinkFromXdgOpenReachesTheProgramSetUpAtItsFirstStart)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        GTEST_SKIP() << "xdg-open is not installed (xdg-utils)";
    TQuillet quillet;
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    const QString entry = quillet.Path(".local/share/applications/quillet-phr.desktop");
    EXPECT_TRUE(FileBytes(entry).contains("MimeType=x-scheme-handler/phr;")) << FileBytes(entry).constData();
    EXPECT_TRUE(FileBytes(quillet.Path(".config/mimeapps.list")).contains("x-scheme-handler/phr=quillet-phr.desktop"));

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    QProcessEnvironment env = quillet.Environment();
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER"})
        env.remove(QLatin1String(name));
    QProcess open;
    open.setProcessEnvironment(env);
    open.start(xdgOpen, {QStringLiteral("phr://exectext:Hello%20from%20a%20mail")});
    // The first instance serves the clipboard meanwhile: keep this loop running.
    EXPECT_TRUE(WaitUntil([&] { return open.state() == QProcess::NotRunning || open.waitForFinished(1); }));
    EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().constData();
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("Hello from a mail"))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
}

// A loopback web server on its own thread. Its page has an autofocused field that
// reports to the server what it receives, and whether the page has the keyboard.
class TFieldServer : public TLoopbackWebThread {
public:
    // The field's value and the page's focus as the page last reported them.
    QString Field() const
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fField;
    }
    bool Focused() const { return fFocused.load(); }
    int Loads() const { return fLoads.load(); }

protected:
    QByteArray Answer(const QByteArray& Target) override
    {
        const QUrl url(QString::fromLatin1(Target));
        QByteArray body;
        if (url.path() == u"/report") {
            const QUrlQuery query(url);
            std::lock_guard<std::mutex> lock(fLock);
            fField = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
            fFocused = query.queryItemValue(QStringLiteral("f")) == u"true";
        } else {
            ++fLoads;
            body = "<html><head><title>Sign in</title></head><body>"
                   "<input id=\"user\" autofocus>"
                   "<script>"
                   "function report(){var f=document.getElementById('user');"
                   "fetch('/report?v='+encodeURIComponent(f.value)+'&f='+document.hasFocus());}"
                   "document.getElementById('user').addEventListener('input',report);"
                   "setInterval(report,250);"
                   "</script></body></html>";
        }
        return HtmlPage(body, "Cache-Control: no-store\r\n");
    }

private:
    std::atomic<bool> fFocused{false};
    std::atomic<int> fLoads{0};
    mutable std::mutex fLock;
    QString fField;
};

// The browser processes that run on a profile end (they outlive the program).
void EndBrowsersOf(const QString& Profile)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(Profile.toUtf8()))
            ::kill(pid.toInt(), SIGTERM);
    }
}

class ProgramPageWait : public TDesktopTest<::testing::TestWithParam<const char*>> {};

// A phrase opens a page and waits until it has loaded ("{#url ... -wait}" and
// "{#waitfor -webpageloaded ...}"), then types on: the page has the keyboard, and what
// follows the wait goes into its autofocused field.
TEST_P(ProgramPageWait, TheRestOfThePhraseGoesIntoThePageAfterTheWait)
{
    const QString browser = QStandardPaths::findExecutable(QString::fromLatin1(GetParam()));
    if (browser.isEmpty())
        GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps.sh --tests installs it)";
    TFieldServer server;
    server.start();
    while (server.Port() == 0)
        QThread::msleep(5);
    const QString page = QStringLiteral("http://127.0.0.1:%1/login").arg(server.Port());
    const QString url = QStringLiteral("{#url %1 -wait}anna.smith").arg(page);
    const QString waitFor = QStringLiteral("{#waitfor -webpageloaded %1}j.doe").arg(page);
    TQuillet quillet({{QStringLiteral("lgu"), url, 0, QStringLiteral("Url")},
                      {QStringLiteral("lgw"), waitFor, 0, QStringLiteral("Waitfor")}});
    quillet.SetEnvironment(QStringLiteral("BROWSER"), QFileInfo(browser).fileName());
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    struct TEnd {
        TQuillet& Q;
        TFieldServer& S;
        ~TEnd()
        {
            EndBrowsersOf(Q.Path(".cache/quillet"));
            S.Stop();
        }
    } end{quillet, server};

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("lgu ")});
    // The browser's first start takes a while; the page loads, takes the keyboard and
    // its field gets what followed the wait, and the blank that ended the abbreviation.
    EXPECT_TRUE(WaitUntil([&] { return server.Field() == QStringLiteral("anna.smith "); }, 90000))
        << "field: \"" << server.Field().toStdString() << "\"; editor: " << editor.Text().toStdString() << "\n"
        << quillet.DebugLog().right(3000).toStdString();
    EXPECT_TRUE(server.Focused()) << "document.hasFocus() is false";
    EXPECT_FALSE(editor.Text().contains(QStringLiteral("anna"))) << editor.Text().toStdString();

    // The second phrase, typed into the editor again, waits for the page in a new tab of
    // the browser that runs; the new page's field gets the rest (the server keeps what
    // the last page reported).
    const int loads = server.Loads();
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("lgw ")});
    EXPECT_TRUE(WaitUntil([&] { return server.Loads() > loads; }, 60000));
    EXPECT_TRUE(WaitUntil([&] { return server.Field() == QStringLiteral("j.doe "); }, 60000))
        << "field: " << server.Field().toStdString() << "\n"
        << quillet.DebugLog().right(3000).toStdString();
    EXPECT_TRUE(server.Focused()) << "document.hasFocus() is false";
    EXPECT_TRUE(quillet.Running());
}

INSTANTIATE_TEST_SUITE_P(Browsers, ProgramPageWait, ::testing::Values("chromium", "firefox-esr"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                             return QString::fromLatin1(Info.param).remove(u'-').toStdString();
                         });

} // namespace

namespace {

// Three phrases on one hotkey (Ctrl+Alt+O) and one abbreviation: either opens a popup
// of the three.
const std::vector<TX11PhraseSpec> kReports = {
    {QStringLiteral("doc"), QStringLiteral("Agenda for Monday"), 0x0C4F, QStringLiteral("Meeting notes")},
    {QStringLiteral("doc"), QStringLiteral("Note: call back"), 0x0C4F, QStringLiteral("Quick note")},
    {QStringLiteral("doc"), QStringLiteral("Q4 figures attached"), 0x0C4F, QStringLiteral("Quarterly report")},
};

struct TSearchCase {
    const char* Name;
    QByteArray Config;
    QString Unmatched; // typed first: matches no entry, the popup stays as it is
    QString Typed;     // then: leaves one entry, with its last letter
    QString Inserted;
    // Opened by the abbreviation (whose blank stays) and moved through with Down, not
    // by the hotkey.
    bool ByAbbreviation = false;
    bool Screenshot = false; // the README's picture
    bool Jump = false;       // the search is off: a letter jumps to an entry
};

void PrintTo(const TSearchCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ProgramPopupSearch : public TDesktopDisplayTest<::testing::TestWithParam<TSearchCase>> {};

} // namespace

TEST_P(ProgramPopupSearch, TypedLettersSearchThePopupAndNeverReachTheEditor)
{
    const TSearchCase& c = GetParam();
    TQuillet quillet(kReports);
    ASSERT_TRUE(WriteConfig(quillet, c.Config));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor(QStringLiteral("Quillet test editor"));
    ASSERT_TRUE(editor.Started());
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor.Window()),
                   QStringLiteral("60"), QStringLiteral("330")});
    ASSERT_TRUE(editor.Focus());
    const qint64 pid = quillet.ProcessId();
    const QRect editorRect = WindowRectOf(Dpy, editor.Window());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("Dear Sir, ")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("Dear Sir, ")));
    const QString before = c.ByAbbreviation ? QStringLiteral("Dear Sir, doc ") : QStringLiteral("Dear Sir, ");
    if (c.ByAbbreviation)
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("doc ")});
    else
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+o")});
    QRect full;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(Dpy, pid, full) != 0; })) << editor.Text().toStdString();
    if (c.ByAbbreviation) {
        // Until the user moves through it, what they type goes on to the editor; then
        // the popup takes the keys that type characters (a hundred and more).
        const QRegularExpression block(QStringLiteral("WM_BLOCKKEY\\r?$"), QRegularExpression::MultilineOption);
        const qsizetype blocked = quillet.DebugLog().count(block);
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().count(block) >= blocked + 100; }))
            << quillet.DebugLog().right(2000).toStdString();
    }
    // Letters that no entry's name holds (where the setting looks) leave the popup as it is.
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), c.Unmatched});
    ASSERT_TRUE(WaitUntil([&] {
        return quillet.DebugLog().count(QStringLiteral("Popup search: ")) >= c.Unmatched.size();
    })) << quillet.DebugLog().right(3000).toStdString();
    QRect popup;
    EXPECT_TRUE(ProgramPopup(Dpy, pid, popup) != 0 && popup.height() == full.height())
        << popup.height() << " / " << full.height();
    // Those that one entry holds leave it alone in the popup; without the search, the
    // letter selects the next entry that starts with it and the popup keeps its entries.
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), c.Typed});
    EXPECT_TRUE(WaitUntil([&] {
        const QString log = quillet.DebugLog();
        const bool taken = c.Jump ? log.count(QStringLiteral("Popup search: ")) >= c.Unmatched.size() + c.Typed.size()
                                  : log.contains(QStringLiteral("Popup search: ") + c.Typed);
        return taken && ProgramPopup(Dpy, pid, popup) != 0
            && (c.Jump ? popup.height() == full.height() : popup.height() < full.height());
    })) << popup.height() << " / " << full.height() << "\n" << quillet.DebugLog().right(3000).toStdString();
    // The editor with its title bar, and the popup with its search line.
    if (c.Screenshot)
        Screenshot(editorRect.adjusted(-1, -22, 1, 1).united(popup.adjusted(0, 0, 2, 2)), QStringLiteral("popup-search.png"));
    EXPECT_EQ(editor.Text(), before);
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    const QString inserted = QStringLiteral("Dear Sir, ") + c.Inserted + (c.ByAbbreviation ? QStringLiteral(" ") : QString());
    EXPECT_TRUE(editor.WaitForText(inserted)) << editor.Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(Dpy, pid, popup) == 0; }));
    // The editor has the keyboard again.
    Env().Xdotool({QStringLiteral("type"), QStringLiteral(" ok")});
    EXPECT_TRUE(editor.WaitForText(inserted + QStringLiteral(" ok")))
        << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ProgramPopupSearch,
    ::testing::Values(
        // Inline search switched on: "ter" stands inside "Quarterly report" alone.
        TSearchCase{"inline", "[Settings]\r\nPopupSearchInline=1\r\n", QStringLiteral("xz"), QStringLiteral("ter"),
                    QStringLiteral("Q4 figures attached"), false, true},
        // Switched off (the default): only the start of a name counts, so "note" finds
        // nothing and "qui" finds "Quick note".
        TSearchCase{"start", "[Settings]\r\nPopupSearchInline=0\r\n", QStringLiteral("note"), QStringLiteral("qui"),
                    QStringLiteral("Note: call back")},
        // No search: "n" starts no entry's name, "q" jumps to "Quick note".
        TSearchCase{"jump", "[Settings]\r\nPopupSearchCount=-1\r\n", QStringLiteral("n"), QStringLiteral("q"),
                    QStringLiteral("Note: call back"), false, false, true},
        // A popup that opened at the abbreviation, once the user moved through it.
        TSearchCase{"abbreviation", "[Settings]\r\nPopupSearchInline=1\r\n", QStringLiteral("xz"),
                    QStringLiteral("ter"), QStringLiteral("Q4 figures attached"), true}),
    [](const auto& info) { return std::string(info.param.Name); });
