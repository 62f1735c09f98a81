// Menus of the program driven by a user's hands (xdotool) on a real X server with a
// window manager: the context menu of a popup entry and the tray phrase menu close on
// Esc, on a click elsewhere and with their owner; a phrase's choice menu is searched by
// the letters typed while it shows; a database location that does not
// answer, given to Open Server Phrase File, leaves the library as it was.

#include "QStringPrinter.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleHints>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include "ProgramFixture.h"

#include <X11/Xlib.h>

#include <functional>

using namespace program_fixture;

namespace {

// The program's menus that show. A level's hint is a small window of its own beside
// it: menus are taller.
QList<QRect> ShownMenus(Display* dpy, qint64 pid)
{
    return ProgramWindows(dpy, pid, 20).Popups;
}

void MouseAt(QPoint at, const QString& button, int clicks = 1)
{
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                   QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                   QString::number(clicks), QStringLiteral("--delay"), QStringLiteral("120"), button});
}

void Key(const QString& name)
{
    Env().Xdotool({QStringLiteral("key"), name});
}

// The list of open phrase files under a program's home; empty when it has none.
QByteArray OpenFilesList(const TQuillet& Quillet)
{
    QDirIterator it(Quillet.Path(""), {QStringLiteral("phrasefiles.xml")}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return {};
    return FileBytes(it.next());
}

class ProgramMenus : public TDesktopTest<> {};

} // namespace

// A right click on an entry of the phrase popup opens its context menu. Esc closes that
// menu first and then the popup; a click in the editor closes both; nothing is inserted.
TEST_F(ProgramMenus, APopupEntrysMenuClosesOnEscAndOnAClickOutside)
{
    TQuillet quillet({{QStringLiteral("sig"), QStringLiteral("Best regards, Anna"), 0, QStringLiteral("Formal")},
                      {QStringLiteral("sig"), QStringLiteral("Cheers, A."), 0, QStringLiteral("Short")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor editor(QStringLiteral("Quillet test editor"));
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor.Window()),
                   QStringLiteral("60"), QStringLiteral("330")});
    ASSERT_TRUE(editor.Focus());
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    const QRect editorRect = WindowRectOf(dpy, editor.Window());
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
    const qint64 pid = quillet.ProcessId();
    for (const bool byEsc : {true, false}) {
        const char* way = byEsc ? "Esc" : "a click in the editor";
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("sig ")});
        QList<QRect> menus;
        ASSERT_TRUE(WaitUntil([&] { return (menus = ShownMenus(dpy, pid)).size() == 1; }))
            << way << ": " << menus.size() << " menus; editor: " << editor.Text().toStdString();
        const QRect popup = menus.first();
        MouseAt(QPoint(popup.left() + 30, popup.top() + 12), QStringLiteral("3"));
        ASSERT_TRUE(WaitUntil([&] { return (menus = ShownMenus(dpy, pid)).size() == 2; })) << way;
        if (byEsc)
            Screenshot(menus[0].united(menus[1]).adjusted(-10, -10, 10, 10), QStringLiteral("popup-entry-menu.png"));
        if (byEsc) {
            // The entry's menu goes first; the popup stays until the next Esc.
            Key(QStringLiteral("Escape"));
            EXPECT_TRUE(WaitUntil([&] { return (menus = ShownMenus(dpy, pid)).size() == 1; })) << menus.size();
            EXPECT_EQ(menus.value(0), popup);
            Key(QStringLiteral("Escape"));
        } else {
            MouseAt(QPoint(editorRect.left() + 40, editorRect.bottom() - 20), QStringLiteral("1"));
        }
        EXPECT_TRUE(WaitUntil([&] { return ShownMenus(dpy, pid).isEmpty(); }))
            << way << ": " << ShownMenus(dpy, pid).size() << " menus still show";
        // Nothing was inserted, and the editor has the keyboard again.
        EXPECT_FALSE(editor.Text().contains(QStringLiteral("Anna")) || editor.Text().contains(QStringLiteral("Cheers")))
            << way << ": " << editor.Text().toStdString();
        ASSERT_TRUE(editor.Focus());
    }
    // The editor still takes keys, and the abbreviation still opens the popup.
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("sig ")});
    EXPECT_TRUE(WaitUntil([&] { return ShownMenus(dpy, pid).size() == 1; }));
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return ShownMenus(dpy, pid).isEmpty(); }));
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
}

// A phrase that asks which of two phrases to insert ({#insert sig}) shows its choice
// menu at the caret: the letters typed meanwhile search the menu and never reach the
// editor, and Enter inserts the entry they found.
TEST_F(ProgramMenus, TheChoiceMenuOfAPhraseIsSearchedByTypedLetters)
{
    TQuillet quillet({{QStringLiteral("sig"), QStringLiteral("Best regards, Anna"), 0, QStringLiteral("Formal")},
                      {QStringLiteral("sig"), QStringLiteral("Cheers, A."), 0, QStringLiteral("Short")},
                      {QStringLiteral("ltr"), QStringLiteral("Hello, {#insert sig}"), 0, QStringLiteral("Letter")}});
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor(QStringLiteral("Quillet test editor"));
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    const qint64 pid = quillet.ProcessId();
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("ltr ")});
    QRect menu;
    ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, pid, menu) != 0; })) << editor.Text().toStdString();
    // "s" leaves "Short" alone; "h" then finds nothing more to narrow and is refused.
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("sh")});
    EXPECT_TRUE(WaitUntil([&] { return quillet.DebugLog().count(QStringLiteral("Popup search: s")) == 2; }))
        << quillet.DebugLog().right(3000).toStdString();
    Key(QStringLiteral("Return"));
    EXPECT_TRUE(WaitUntil([&] { return editor.Text().startsWith(QStringLiteral("Hello, Cheers, A.")); }))
        << editor.Text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, pid, menu) == 0; }));
    EXPECT_FALSE(editor.Text().contains(QStringLiteral("sh")) || editor.Text().contains(QStringLiteral("ltr")))
        << editor.Text().toStdString();
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
}

// The tray phrase menu opened by a click on the icon closes on Esc and on a click on
// the desktop, and a double click on the icon (whose first click opened it) opens the
// manager without leaving the menu behind; a click in the manager leaves none either.
TEST(ProgramTray, TheTrayMenuClosesOnEscOnAClickOutsideAndWhenTheManagerOpens)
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
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return TrayOwned(dpy); }));
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    const qint64 pid = quillet.ProcessId();
    QRect icon;
    ASSERT_TRUE(WaitUntil([&] { return (icon = ProgramWindows(dpy, pid).TrayIcon).isValid(); }));
    TTargetEditor editor(QStringLiteral("Quillet test editor"));
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(editor.Window()),
                   QStringLiteral("40"), QStringLiteral("300")});
    ASSERT_TRUE(editor.Focus());

    const struct {
        const char* Way;
        std::function<void()> Act;
    } ways[] = {
        {"Esc", [] { Key(QStringLiteral("Escape")); }},
        // A point of the desktop where no window stands.
        {"a click on the desktop", [] { MouseAt(QPoint(900, 700), QStringLiteral("1")); }},
    };
    // Two clicks on the icon closer in time than the double-click interval are a double
    // click (which opens the manager): each way's click comes after that interval.
    QElapsedTimer sinceClick;
    const auto clickIcon = [&](int clicks) {
        if (sinceClick.isValid())
            QThread::msleep(std::max<qint64>(0, QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100 -
                                                    sinceClick.elapsed()));
        MouseAt(icon.center(), QStringLiteral("1"), clicks);
        sinceClick.start();
    };
    for (const auto& w : ways) {
        ASSERT_TRUE(editor.Focus());
        clickIcon(1);
        QList<QRect> menus;
        ASSERT_TRUE(WaitUntil([&] { return !(menus = ShownMenus(dpy, pid)).isEmpty(); })) << w.Way;
        if (QByteArray(w.Way) == "Esc")
            Screenshot(menus.first().united(icon).adjusted(-20, 0, 20, 20), QStringLiteral("tray-menu-open.png"));
        w.Act();
        EXPECT_TRUE(WaitUntil([&] { return ShownMenus(dpy, pid).isEmpty(); })) << w.Way << ": the menu stayed";
    }
    // Esc went no further than the menu, and no phrase was inserted.
    EXPECT_EQ(editor.Text(), QString());

    // A double click: the manager opens and no menu stays with it.
    clickIcon(2);
    EXPECT_TRUE(WaitUntil([&] { return ProcessHasFocus(dpy, pid); })) << "the manager did not open";
    QThread::msleep(500);
    EXPECT_TRUE(WaitUntil([&] { return ShownMenus(dpy, pid).isEmpty(); })) << "the menu stayed with the manager";
    const QString manager = Env().Xdotool({QStringLiteral("getactivewindow")});
    const QRect managerRect = WindowRectOf(dpy, manager.toULong());
    Screenshot(managerRect.united(icon).adjusted(-4, -4, 4, 4), QStringLiteral("tray-double-click-manager.png"));
    // Work in the manager leaves no menu either.
    MouseAt(managerRect.center(), QStringLiteral("1"));
    QThread::msleep(300);
    EXPECT_TRUE(ShownMenus(dpy, pid).isEmpty());
    EXPECT_EQ(editor.Text(), QString());
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// Open Server Phrase File with an item of the main phrase file selected, given a server
// that does not answer: the user is told why, and the library stays as it was: the list
// of open files is not rewritten, the phrases expand, also after a restart.
TEST(ProgramManager, AFailedOpenServerPhraseFileLeavesTheLibraryAsItWas)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("btw"), QStringLiteral("by the way")}});
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    // The list of open files as the program keeps it (none while the library holds
    // only its default file).
    const QByteArray list = OpenFilesList(quillet);

    // Nothing listens on port 1 of this machine.
    ASSERT_TRUE(quillet.AnswerDialog({"alt+f", "v"}, QStringLiteral("Open Server Phrase File"),
                                     QStringLiteral("127.0.0.1/1:/srv/team/phrases.veksql")))
        << quillet.Error.toStdString();
    const QString box = quillet.ActivateWindowNamed(QStringLiteral("Error"));
    ASSERT_FALSE(box.isEmpty()) << "no message; windows shown:" << quillet.WindowsShown().toStdString();
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    Screenshot(WindowRectOf(dpy, box.toULong()).adjusted(-4, -26, 4, 4), QStringLiteral("open-server-file-failed.png"));
    XCloseDisplay(dpy);
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(quillet.WaitUntilClosed(box));
    EXPECT_EQ(OpenFilesList(quillet), list);

    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    {
        TTargetEditor editor;
        ASSERT_TRUE(editor.Started() && FocusSettled(editor));
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("btw ")});
        EXPECT_TRUE(editor.WaitForText(QStringLiteral("by the way "))) << editor.Text().toStdString();
    }

    // After a restart the library is the same.
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    EXPECT_EQ(OpenFilesList(quillet), list);
    EXPECT_FALSE(OpenFilesList(quillet).contains("veksql"));
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    TTargetEditor again;
    ASSERT_TRUE(again.Started() && FocusSettled(again));
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("btw ")});
    EXPECT_TRUE(again.WaitForText(QStringLiteral("by the way "))) << again.Text().toStdString();
    Env().StopWindowManager();
}
