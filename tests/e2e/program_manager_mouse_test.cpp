// The manager window used with the mouse and the window manager, on a real X server
// under openbox: items dragged in the phrase tree (xdotool's button down, moves and
// button up), a folder dragged out onto another program, a double click on the status
// bar, and the manager as the program's face on a desktop without a notification area
// (Esc, File › Hide window, the window manager's close, a second start), next to a
// desktop with one (the tests' tray host). What is checked is what the user sees on
// the screen and what the program saved.

#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace program_fixture;

namespace {

// A library with a folder and two phrases after it.
const QString kLibrary = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<version>0</version>\r\n<nextid>6</nextid>\r\n"
    "<folder><description>Mail</description>\r\n<id>2</id>\r\n"
    "<phrase><description>Regards</description>\r\n<id>3</id>\r\n<text>Kind regards</text>\r\n</phrase>\r\n"
    "</folder>\r\n"
    "<phrase><description>btw</description>\r\n<id>4</id>\r\n<text>by the way</text>\r\n</phrase>\r\n"
    "<phrase><description>omw</description>\r\n<id>5</id>\r\n<text>on my way</text>\r\n</phrase>\r\n"
    "</phrases>\r\n");

// The items of a phrase file the program stored as paths of descriptions, in their order
// ("Mail", "Mail/Regards", "btw"...).
QStringList StoredOutline(const QString& Path)
{
    QXmlStreamReader xml(StoredPhraseText(Path));
    QStringList outline, folders;
    QString pending; // the kind of the item whose description comes next
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"folder" || xml.name() == u"phrase")
                pending = xml.name().toString();
            else if (xml.name() == u"description" && !pending.isEmpty()) {
                // The program writes each text field base64-encoded (UTF-8).
                const QString name =
                    QString::fromUtf8(QByteArray::fromBase64(xml.readElementText().toLatin1()));
                outline << (folders.isEmpty() ? name : folders.join(u'/') + u'/' + name);
                if (pending == u"folder")
                    folders << name;
                pending.clear();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"folder" && !folders.isEmpty())
                folders.removeLast();
        }
    }
    return outline;
}

void Key(const char* Keys)
{
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), QString::fromLatin1(Keys)});
    WaitUntil([] { return false; }, 300);
}

// The window manager's state of a client window: 1 normal, 3 iconic (minimised), 0 when
// it is withdrawn (hidden) or gone.
long WmState(Display* dpy, unsigned long Window)
{
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long state = 0;
    if (XGetWindowProperty(dpy, Window, wmState, 0, 2, False, wmState, &type, &format, &n, &after, &data) == Success &&
        data && n >= 1)
        state = long(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return state;
}

// The window manager's close, as its title bar's button or a pager asks for it.
void WindowManagerClose(Display* dpy, unsigned long Window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window;
    e.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; // a pager: the user's own request
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

// Whether the drop mark frames the row whose middle is at Y (Height its height): a line
// of the selection's colour across the tree panel at the row's top edge (a selected row
// fills its band but has no line above it in that colour).
bool DropMarkFrames(const QRect& Manager, int Y, int Height)
{
    const QRect panel(Manager.left() + 30, Y - Height, 260, 2 * Height);
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height()).toImage();
    const auto lineMarked = [&shot](int y) {
        int marked = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            marked += c.blue() - c.red() > 80 && c.blue() > 150;
        }
        return marked > shot.width() * 3 / 4;
    };
    // Just above the row's band: the frame's top line.
    const int top = Height / 2;
    for (int y = top - 3; y <= top + 2; ++y)
        if (lineMarked(y) && !lineMarked(y + Height / 2))
            return true;
    return false;
}

// Waits until the selection shows and answers its row's middle (the screen may take a
// moment to show a key's effect).
int RowAfterKeys(const QRect& Manager, const char* Keys)
{
    const int before = SelectedRowY(Manager);
    Key(Keys);
    int y = -1;
    WaitUntil([&] {
        y = SelectedRowY(Manager);
        return y >= 0 && y != before;
    }, 3000);
    return y;
}

// A drag with the mouse: button down on From, moves in steps to To, a rest there (the
// drop mark shows; Shot names a picture of it), button up. Ctrl held for the whole drag
// when asked.
void DragWithMouse(QPoint From, QPoint To, bool Ctrl, const QRect& ShotArea = {}, const QString& Shot = {},
                   const std::function<void()>& AtTarget = {})
{
    if (Ctrl)
        Env().Xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
    MoveTo(From);
    Env().Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 12; ++step) {
        MoveTo(From + (To - From) * step / 12 + QPoint(step < 12 ? 3 : 0, 0));
        QThread::msleep(30);
    }
    // A busy machine answers the drag's moves late: the pointer stirs a little on the
    // target before the button goes up.
    for (int stir = 0; stir < 6; ++stir) {
        MoveTo(To + QPoint(stir % 2, 0));
        QThread::msleep(80);
        QCoreApplication::processEvents();
    }
    if (!Shot.isEmpty())
        Screenshot(ShotArea, Shot);
    if (AtTarget)
        AtTarget();
    MoveTo(To);
    QThread::msleep(200);
    Env().Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (Ctrl)
        Env().Xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
    WaitUntil([] { return false; }, 500);
}

class ProgramManagerMouse : public TDesktopDisplayTest<> {
protected:
    // The program asked to end as a user ends it; its files are on disk then.
    static void ShutDown(TQuillet& Quillet)
    {
        EXPECT_TRUE(Quillet.SecondStart({QStringLiteral("-shutdown")}));
        EXPECT_TRUE(WaitUntil([&] { return !Quillet.Running(); }));
    }
};

} // namespace

// A phrase dragged onto a folder lands in it; another dragged with Ctrl held lands
// there as a copy and stays where it was. The new order is what the file holds.
TEST_F(ProgramManagerMouse, APhraseDraggedOntoAFolderLandsInItAndWithCtrlACopy)
{
    TQuillet quillet(kLibrary);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    const int x = m.Rect.left() + 90;
    // The phrase file's node first, opened; then its folder and the phrase after it.
    Key("Home");
    Key("Right");
    const int mail = RowAfterKeys(m.Rect, "Down");
    const int btw = RowAfterKeys(m.Rect, "Down");
    ASSERT_GT(mail, 0);
    ASSERT_GT(btw, mail);
    const int row = btw - mail;
    bool markShown = false;
    DragWithMouse(QPoint(x, btw), QPoint(x, mail), false,
                  QRect(m.Rect.left(), m.Rect.top(), 330, std::min(m.Rect.height(), 260)),
                  QStringLiteral("manager-drag.png"), [&] { markShown = DropMarkFrames(m.Rect, mail, row); });
    EXPECT_TRUE(markShown) << "no drop mark framed the folder during the drag";
    // Once the drop is taken, the mark is gone.
    EXPECT_TRUE(WaitUntil([&] { return !DropMarkFrames(m.Rect, mail, row); }, 3000));

    // The moved phrase is selected in its folder, which opened: it shows after
    // "Regards", two rows below the folder, and "omw" follows it; dragged with Ctrl
    // onto the folder.
    EXPECT_TRUE(WaitUntil([&] { return std::abs(SelectedRowY(m.Rect) - (mail + 2 * row)) <= 2; }))
        << "the moved phrase is not shown selected in its folder: " << SelectedRowY(m.Rect);
    DragWithMouse(QPoint(x, mail + 3 * row), QPoint(x, mail), true);
    ShutDown(quillet);
    const QStringList outline = StoredOutline(quillet.Path("Documents/Quillet/phrases.phr"));
    EXPECT_EQ(outline.filter(QStringLiteral("Mail")).size(), 4) << outline.join(u',').toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("Mail/btw"))) << outline.join(u',').toStdString();
    EXPECT_FALSE(outline.contains(QStringLiteral("btw"))) << outline.join(u',').toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("Mail/omw"))) << outline.join(u',').toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("omw"))) << outline.join(u',').toStdString();
}

// A folder dragged out of the window onto another program becomes a file there (the
// test's editor copies dropped files as a file manager does), and that file imports
// again: the library then holds the folder's phrase twice.
TEST_F(ProgramManagerMouse, AFolderDraggedOutBecomesAFileThatImportsAgain)
{
    TQuillet quillet(kLibrary);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor target(QStringLiteral("Drop target"));
    ASSERT_TRUE(target.Started());
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(target.Window()),
                   QStringLiteral("800"), QStringLiteral("200")});
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    Key("Home");
    Key("Right");
    const int mail = RowAfterKeys(m.Rect, "Down");
    ASSERT_GT(mail, 0);
    DragWithMouse(QPoint(m.Rect.left() + 90, mail), QPoint(900, 300), false);
    const QString dropped = target.ReportPath() + QStringLiteral(".files/Mail.phr");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(dropped).size() > 0; }))
        << "no file was dropped; windows: " << quillet.WindowsShown().toStdString();
    // The folder stayed where it was.
    EXPECT_TRUE(quillet.SecondStart({QStringLiteral("-import=") + dropped}));
    EXPECT_TRUE(WaitUntil([&] { return quillet.Running(); }));
    ASSERT_TRUE(quillet.Settle());
    ShutDown(quillet);
    const QStringList outline = StoredOutline(quillet.Path("Documents/Quillet/phrases.phr"));
    EXPECT_TRUE(outline.contains(QStringLiteral("Mail/Regards"))) << outline.join(u',').toStdString();
    EXPECT_EQ(outline.filter(QStringLiteral("Regards")).size(), 2) << outline.join(u',').toStdString();
}

// A double click on the status bar while the phrase file is selected runs the open
// command: its dialog asks for the file's location.
TEST_F(ProgramManagerMouse, AStatusBarDoubleClickOnThePhraseFileOpensIt)
{
    TQuillet quillet(kLibrary);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    Key("Home");
    const QPoint status(m.Rect.left() + 200, m.Rect.bottom() - 8);
    MoveTo(status);
    Env().Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                   QStringLiteral("80"), QStringLiteral("1")});
    const QString dialog = quillet.ActivateWindowNamed(QStringLiteral("Open Phrase File"));
    ASSERT_FALSE(dialog.isEmpty()) << quillet.WindowsShown().toStdString();
    Key("Escape");
    EXPECT_TRUE(quillet.WaitUntilClosed(dialog));
    EXPECT_TRUE(quillet.Running());
}

namespace {

struct TPutAwayCase {
    const char* Name;
    bool Tray;
    const char* Keys; // Esc, or File › Hide window
};

class ProgramPutAway : public ProgramManagerMouse, public ::testing::WithParamInterface<TPutAwayCase> {};

} // namespace

// Esc and File › Hide window put the manager away: into the notification area where
// there is one (the window is withdrawn, the icon stays), else into the taskbar (the
// window is minimised, still there). Without a notification area a second start
// brings it back with a balloon of its own beside it.
TEST_P(ProgramPutAway, TheManagerStaysWithinReach)
{
    const TPutAwayCase& c = GetParam();
    TTestProcess trayer;
    if (c.Tray) {
        const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayerPath.isEmpty())
            GTEST_SKIP() << "trayer is not installed: no tray host (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(StartTrayer(trayer, trayerPath));
        ASSERT_TRUE(WaitUntil([&] { return TrayOwned(Dpy); }));
    }
    TQuillet quillet(kLibrary);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    if (c.Tray) {
        // There the program starts in the notification area: its icon's menu opens the
        // manager.
        ASSERT_TRUE(OpenManagerFromTray(quillet, Dpy));
    }
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    const unsigned long window = m.Window.toULong();
    ASSERT_EQ(WmState(Dpy, window), 1);
    for (const QString& key : QString::fromLatin1(c.Keys).split(u' '))
        Key(key.toLatin1().constData());
    const long expected = c.Tray ? 0 : 3;
    EXPECT_TRUE(WaitUntil([&] { return WmState(Dpy, window) == expected; }))
        << "state " << WmState(Dpy, window);
    EXPECT_TRUE(quillet.Running());
    const qsizetype before = quillet.VisibleWindows().size();
    if (c.Tray) {
        // The program lives in the notification area: its icon is there.
        EXPECT_TRUE(ProgramWindows(Dpy, quillet.ProcessId()).TrayIcon.isValid());
        return;
    }
    ASSERT_TRUE(quillet.SecondStart({}));
    EXPECT_TRUE(WaitUntil([&] { return WmState(Dpy, window) == 1; })) << "state " << WmState(Dpy, window);
    // The balloon stands beside the window.
    QString balloon;
    EXPECT_TRUE(WaitUntil([&] {
        for (const QString& w : quillet.VisibleWindows())
            if (w != m.Window)
                balloon = w;
        return quillet.VisibleWindows().size() >= before + 2 && !balloon.isEmpty();
    })) << quillet.WindowsShown().toStdString();
    if (!balloon.isEmpty())
        Screenshot(WindowRectOf(Dpy, balloon.toULong()).adjusted(-8, -8, 8, 8), QStringLiteral("balloon-no-tray.png"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramPutAway,
                         ::testing::Values(TPutAwayCase{"EscWithoutATray", false, "Escape"},
                                           TPutAwayCase{"HideWithoutATray", false, "alt+f h"},
                                           TPutAwayCase{"EscWithATray", true, "Escape"}),
                         [](const ::testing::TestParamInfo<TPutAwayCase>& I) { return std::string(I.param.Name); });

// Without a notification area the window manager's close ends the program, and the
// phrase made just before and config.xml are on disk.
TEST_F(ProgramManagerMouse, WithoutATrayTheWindowManagersCloseEndsTheProgramWithEverythingSaved)
{
    TQuillet quillet(kLibrary);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    ASSERT_FALSE(TrayOwned(Dpy));
    const QString config = quillet.Path(".config/quillet/config.xml");
    QFile::remove(config);
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    Key("ctrl+n");
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Closing")});
    Key("Tab");
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("typed last")});
    WaitUntil([] { return false; }, 300);
    WindowManagerClose(Dpy, m.Window.toULong());
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); })) << "the program did not end";
    EXPECT_TRUE(QFile::exists(config));
    const QStringList outline = StoredOutline(quillet.Path("Documents/Quillet/phrases.phr"));
    EXPECT_TRUE(outline.join(u',').contains(QStringLiteral("Closing"))) << outline.join(u',').toStdString();
}

// A notification area that comes after the start and goes again: once it is there Esc
// puts the manager into it (the window is withdrawn, the icon shows); when its host
// ends, the manager comes back on its own, as the program's face.
TEST_F(ProgramManagerMouse, TheManagerComesBackWhenTheNotificationAreaGoes)
{
    const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayerPath.isEmpty())
        GTEST_SKIP() << "trayer is not installed: no tray host (scripts/install-deps.sh installs it)";
    TQuillet quillet(kLibrary);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    const unsigned long window = m.Window.toULong();
    auto trayer = std::make_unique<TTestProcess>();
    ASSERT_TRUE(StartTrayer(*trayer, trayerPath));
    ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(Dpy, quillet.ProcessId()).TrayIcon.isValid(); }))
        << "the icon did not come to the tray host";
    Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m.Window});
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return WmState(Dpy, window) == 0; })) << "state " << WmState(Dpy, window);
    trayer.reset();
    EXPECT_TRUE(WaitUntil([&] { return WmState(Dpy, window) == 1; })) << "state " << WmState(Dpy, window);
    EXPECT_TRUE(quillet.Running());
}

// Text dragged from another program onto a phrase becomes a new phrase after it; the
// drop mark that framed the phrase during the drag is gone once the drop is taken.
TEST_F(ProgramManagerMouse, TextDraggedInFromAnotherProgramBecomesAPhraseAndTheMarkGoes)
{
    TQuillet quillet(kLibrary);
    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    TTargetEditor source(QStringLiteral("Text source"));
    ASSERT_TRUE(source.Started());
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(source.Window()),
                   QStringLiteral("800"), QStringLiteral("200")});
    ASSERT_TRUE(source.Focus());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Dragged words")});
    ASSERT_TRUE(source.WaitForText(QStringLiteral("Dragged words")));
    Key("ctrl+a");
    const QRect text = WindowRectOf(Dpy, source.Window());
    TManagerOnScreen m;
    ASSERT_TRUE(PlaceManager(quillet, Dpy, m));
    Key("Home");
    Key("Right");
    const int mail = RowAfterKeys(m.Rect, "Down");
    const int btw = RowAfterKeys(m.Rect, "Down");
    ASSERT_GT(btw, mail);
    const int row = btw - mail;
    // Selected rows show in the selection's colour too: the folder row is selected, away
    // from the phrase the text is dropped on.
    Key("Up");
    bool markShown = false;
    DragWithMouse(QPoint(text.left() + 30, text.top() + 10), QPoint(m.Rect.left() + 90, btw), false, {}, {},
                  [&] { markShown = DropMarkFrames(m.Rect, btw, row); });
    EXPECT_TRUE(markShown) << "no drop mark framed the phrase during the drag";
    EXPECT_TRUE(WaitUntil([&] { return !DropMarkFrames(m.Rect, btw, row); }, 3000)) << "the drop mark stayed";
    ShutDown(quillet);
    const QStringList outline = StoredOutline(quillet.Path("Documents/Quillet/phrases.phr"));
    const qsizetype at = outline.indexOf(QStringLiteral("btw"));
    ASSERT_GE(at, 0) << outline.join(u',').toStdString();
    EXPECT_EQ(outline.value(at + 1), QStringLiteral("Dragged words")) << outline.join(u',').toStdString();
}
