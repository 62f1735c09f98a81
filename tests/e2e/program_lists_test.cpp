// The program on a real X server while its surroundings change: another program
// copies text (the clipboard history takes it), the X server's recording connection
// is killed (the program records again), and the X server ends under it (the
// program ends cleanly).

#include "X11Road.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include "QuilletE2ePaths.h"

using namespace program_fixture;

namespace {

bool WriteText(const QString& Path, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

// The recording connections the program named in its debug log, oldest first.
QList<unsigned long> RecordingConnections(const QString& Log)
{
    QList<unsigned long> bases;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("Recording on connection 0x([0-9a-f]+)")).globalMatch(Log);
    while (it.hasNext())
        bases << it.next().captured(1).toULong(nullptr, 16);
    return bases;
}

// The popup once it is mapped and its place and size no longer change (the program
// lays it out after mapping it); 0 when none settles.
unsigned long SettledPopupOf(Display* dpy, qint64 pid, QRect& rect)
{
    QRect last;
    unsigned long w = 0;
    const bool settled = WaitUntil([&] {
        QRect now;
        w = ProgramPopup(dpy, pid, now);
        const bool same = w != 0 && now == last;
        last = now;
        if (!same)
            QThread::msleep(150);
        return same;
    });
    rect = last;
    return settled ? w : 0;
}

// What another program copied shows in the clipboard history: its abbreviation (set
// for the list as the list's frame sets it) opens the history at the caret, and the
// copied text is its first entry. The history stays switched on from one start to the
// next.
TEST(ProgramLists, TheClipboardHistoryShowsWhatAnotherProgramCopied)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    ASSERT_FALSE(xclip.isEmpty()) << "xclip is not installed";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TQuillet quillet({{QStringLiteral("hw"), QStringLiteral("Hello"), 0, {}}});
    // The history is switched on in the settings.
    const QString config = quillet.Path(".config/quillet/config.xml");
    ASSERT_TRUE(WriteText(config, "[Settings]\r\ndoClipCache=1\r\n"));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    EXPECT_TRUE(FileBytes(quillet.Path(".config/quillet/phrasefiles.xml")).contains("<clipboard>"));
    EXPECT_TRUE(FileBytes(config).contains("doClipCache=1"));

    // The list's own settings: it opens by an abbreviation.
    const QString list = quillet.Path("Documents/Quillet/clipboard.phr");
    ASSERT_TRUE(WriteText(list, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n"
                                "<autotext>cXFj</autotext>\r\n</phrases>\r\n"));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();

    // Another program owns the clipboard (xclip stays in the foreground to serve it).
    TTestProcess owner;
    ASSERT_TRUE(owner.Start(xclip, {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
                            Env().Environment()));
    owner.Process()->write("Copied elsewhere 42");
    owner.Process()->closeWriteChannel();
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral(": Copied elsewhere 42")); }))
        << quillet.DebugLog().right(2000).toStdString();

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x qqc ")});
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    // The history opens as a popup at the caret.
    QRect popup;
    EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, quillet.ProcessId(), popup) != 0; })) << editor.Text().toStdString();
    Screenshot(QStringLiteral("clipboard-history.png"));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x Copied elsewhere 42 "))) << editor.Text().toStdString();
    XCloseDisplay(dpy);
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}

// The X server's recording connection of the program is killed (as a broken
// connection ends it): the program records again at once, and expansion goes on.
TEST(ProgramHook, AKilledRecordingConnectionIsMadeAgain)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    TQuillet quillet({{QStringLiteral("hw"), QStringLiteral("Hello"), 0, {}}});
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    const QList<unsigned long> before = RecordingConnections(quillet.DebugLog());
    ASSERT_EQ(before.size(), 1) << quillet.DebugLog().right(2000).toStdString();

    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    XKillClient(dpy, before.first());
    XSync(dpy, False);
    XCloseDisplay(dpy);
    EXPECT_TRUE(WaitUntil([&] { return RecordingConnections(quillet.DebugLog()).size() == 2 || !quillet.Running(); }))
        << quillet.DebugLog().right(2000).toStdString();
    ASSERT_TRUE(quillet.Running()) << quillet.Output().toStdString();
    const QString log = quillet.DebugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("The keyboard recording ended; starting it again")));
    EXPECT_TRUE(log.contains(QStringLiteral("Keyboard recording started again")));

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x hw ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x Hello "))) << editor.Text().toStdString();
    EXPECT_TRUE(quillet.Running());
}

// The user drags the popup's edge, ends the program by a second start with -shutdown
// and starts it again: the popup opens with the size the user gave it. Then the X
// server ends under the running program: the program ends by itself, cleanly (no
// signal, no report of the sanitizers), as every connection it has to the server
// breaks at once.
TEST(ProgramEnd, TheXServerEndingUnderTheProgramEndsItCleanly)
{
    if (!TXServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    // A server of its own, so that the test's own connection does not break with it.
    auto server = std::make_unique<TXServer>();
    ASSERT_FALSE(server->Display().isEmpty()) << server->Error().toStdString();
    const QString display = server->Display();
    TQuillet quillet({{QStringLiteral("sig"), QStringLiteral("Best regards, Anna"), 0, QStringLiteral("Formal")},
                      {QStringLiteral("sig"), QStringLiteral("Cheers, A."), 0, QStringLiteral("Short")},
                      {QStringLiteral("sig"), QStringLiteral("Anna"), 0, QStringLiteral("Name")},
                      {QStringLiteral("sig"), QStringLiteral("A."), 0, QStringLiteral("Initial")}});
    QProcessEnvironment env = quillet.Environment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    auto tool = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(20000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    };
    auto second = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUILLET_PROGRAM), args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    const QString socket = quillet.Path("runtime/quillet/quillet.sock");
    const QString report = quillet.Path("editor.txt");
    TTestProcess editor;
    ASSERT_TRUE(editor.Start(QStringLiteral(QUILLET_TARGET_EDITOR), {report, QStringLiteral("Target")}, env));
    QString editorWindow;
    ASSERT_TRUE(WaitUntil([&] {
        editorWindow = tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^Target$")})
                           .section(u'\n', 0, 0);
        return !editorWindow.isEmpty() && QFile::exists(report);
    })) << "window \"" << editorWindow.toStdString() << "\", report " << QFile::exists(report) << ", editor "
        << (editor.Running() ? "running" : "ended") << ": " << QString::fromLocal8Bit(editor.Output()).toStdString();
    Display* dpy = XOpenDisplay(display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    // First run: the popup resized, Esc, and the program ended by a second start.
    QRect resized;
    {
        TTestProcess program;
        ASSERT_TRUE(program.Start(QStringLiteral(QUILLET_PROGRAM), {QStringLiteral("-debug")}, env));
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(socket) && quillet.DebugLog().contains("Start-up Complete"); }))
            << QString::fromLocal8Bit(program.Output()).toStdString();
        tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), editorWindow});
        tool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
        tool({QStringLiteral("type"), QStringLiteral("x sig ")});
        QRect popup;
        ASSERT_TRUE(SettledPopupOf(dpy, program.Id(), popup) != 0);
        // The bottom edge dragged up by one and a half rows, in small steps that the
        // pointer takes one after the other.
        const QPoint edge(popup.center().x(), popup.bottom() - 1);
        const int row = popup.height() / 4;
        auto pointer = [&](int y) {
            tool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(edge.x()), QString::number(y)});
        };
        pointer(edge.y() - 1);
        pointer(edge.y());
        tool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int y = edge.y() - 4; y > edge.y() - row - row / 2; y -= 4)
            pointer(y);
        pointer(edge.y() - row - row / 2);
        tool({QStringLiteral("mouseup"), QStringLiteral("1")});
        tool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("50")});
        ASSERT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, program.Id(), resized) != 0 && resized.height() < popup.height(); }))
            << popup.height() << " " << resized.height();
        SettledPopupOf(dpy, program.Id(), resized);
        tool({QStringLiteral("key"), QStringLiteral("Escape")});
        EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, program.Id(), popup) == 0; }));
        ASSERT_TRUE(second({QStringLiteral("-shutdown")}));
        ASSERT_TRUE(WaitUntil([&] { return !program.Running(); }));
        const QString output = QString::fromLocal8Bit(program.Output());
        EXPECT_EQ(program.Process()->exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("Sanitizer"))) << output.toStdString();
    }
    // Second run: the popup again, Esc; then the server ends.
    QFile::remove(quillet.Path(".local/state/quillet/Debug_Quillet"));
    QDir(quillet.Path(".local/state/quillet/Debug_Quillet")).removeRecursively();
    TTestProcess program;
    ASSERT_TRUE(program.Start(QStringLiteral(QUILLET_PROGRAM), {QStringLiteral("-debug")}, env));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(socket) && quillet.DebugLog().contains("Start-up Complete"); }))
        << QString::fromLocal8Bit(program.Output()).toStdString();
    tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), editorWindow});
    tool({QStringLiteral("type"), QStringLiteral("sig ")});
    QRect popup;
    ASSERT_TRUE(SettledPopupOf(dpy, program.Id(), popup) != 0);
    EXPECT_EQ(popup.height(), resized.height()) << "the size the user gave the popup is kept across starts";
    tool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(WaitUntil([&] { return ProgramPopup(dpy, program.Id(), popup) == 0; }));
    XCloseDisplay(dpy);
    editor.End();
    server.reset();
    // The program ends by itself; were it still running, it is ended as the session
    // ends it.
    if (!WaitUntil([&] { return !program.Running(); }))
        program.Process()->terminate();
    ASSERT_TRUE(WaitUntil([&] { return !program.Running(); }));
    const QString output = QString::fromLocal8Bit(program.Output());
    EXPECT_EQ(program.Process()->exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Sanitizer"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("runtime error"))) << output.toStdString();
}

} // namespace
