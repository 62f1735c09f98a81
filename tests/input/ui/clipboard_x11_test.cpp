// What the program puts on the clipboard of a real X server is what other programs
// read: this test starts Xvfb, runs its own child part there on the xcb platform, and
// the child puts a phrase on the clipboard and reads it back with xclip, and lets
// xclip take the clipboard from it.

#include "input/ClipboardUtils.h"
#include "input/QtClipboardService.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const char* const kChildVar = "QUILLET_CLIPBOARD_X11_CHILD";

// The simulated desktop with the Qt clipboard in place of its own.
class TQtClipboardDesktop : public TSimDesktop {
public:
    IClipboardService& Clipboard() override { return fQt; }
    // Other programs take their real time: a wait must not run out on a clock of its own.
    IClock& Clock() override { return fClock; }

private:
    TQtClipboardService fQt;
    TSystemClock fClock;
};

// Runs a program while the event loop keeps serving the clipboard; its standard output.
QByteArray RunServing(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    QElapsedTimer guard; // only against a hung tool, not a measurement
    guard.start();
    while (p.state() != QProcess::NotRunning && guard.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(5);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return "<tool did not finish>";
    }
    return p.readAllStandardOutput();
}

TEST(ClipboardX11Child, PhraseFormatsAsOtherProgramsReadThem)
{
    if (qEnvironmentVariableIsEmpty(kChildVar))
        GTEST_SKIP() << "runs inside ClipboardX11.ReadBackWithXclip";
    TQtClipboardDesktop desktop;
    desktop.Install();
    const QString text = QString::fromUtf8("by the way \xE2\x98\x95");
    const QByteArray html = QString::fromUtf8("<b>by the way \xE2\x98\x95</b>").toUtf8();
    ASSERT_TRUE(SetDataToClipboard(text, "{\\rtf1 by the way}", html, {}));
    EXPECT_EQ(desktop.Clipboard().FetchCount(), 0);
    const QString xclip = QStandardPaths::findExecutable("xclip");
    EXPECT_EQ(RunServing(xclip, {"-o", "-selection", "clipboard", "-t", "text/html"}), html);
    EXPECT_EQ(QString::fromUtf8(RunServing(xclip, {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"})), text);
    EXPECT_EQ(RunServing(xclip, {"-o", "-selection", "clipboard", "-t", "text/rtf"}), "{\\rtf1 by the way}");
    // Other programs fetched it: the paste's wait is over at once.
    EXPECT_GT(desktop.Clipboard().FetchCount(), 0);
    EXPECT_TRUE(WaitForClipboard());
    // The program's own reading is not a fetch.
    const int fetched = desktop.Clipboard().FetchCount();
    EXPECT_EQ(GetDataFromClipboard(false, true).HTML, html);
    EXPECT_EQ(desktop.Clipboard().FetchCount(), fetched);
}

TEST(ClipboardX11Child, AWaitForTheFetchEndsWhenAnotherProgramTakesTheClipboard)
{
    if (qEnvironmentVariableIsEmpty(kChildVar))
        GTEST_SKIP() << "runs inside ClipboardX11.ReadBackWithXclip";
    TQtClipboardDesktop desktop;
    desktop.Install();
    ASSERT_TRUE(SetDataToClipboard(QStringLiteral("by the way"), {}, {}, {}));
    EXPECT_EQ(desktop.Clipboard().KnownFetchCount(), 0);
    // xclip takes the clipboard and keeps it until one program has read it.
    QProcess owner;
    owner.start(QStandardPaths::findExecutable("xclip"), {"-i", "-selection", "clipboard", "-loops", "1"});
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("another program's text");
    owner.closeWriteChannel();
    // Nobody fetches the phrase now: the wait, which asks the server only now and
    // then, ends on the loss, not at its limit.
    EXPECT_TRUE(WaitForClipboard());
    EXPECT_EQ(desktop.Clipboard().FetchCount(), -1);
    EXPECT_EQ(GetDataFromClipboard(false, false).Text, QStringLiteral("another program's text"));
    owner.waitForFinished(20000);
}

TEST(ClipboardX11, ReadBackWithXclip)
{
    if (!qEnvironmentVariableIsEmpty(kChildVar))
        GTEST_SKIP() << "the child part runs on its own";
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (xvfb.isEmpty() || xclip.isEmpty())
        GTEST_SKIP() << "Xvfb or xclip is not installed";
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    ASSERT_FALSE(display.trimmed().isEmpty()) << "Xvfb gave no display number";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kChildVar, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClipboardX11Child.*"});
    ASSERT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(60000);
    const QByteArray out = child.readAll();
    if (!finished)
        child.kill();
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    ASSERT_TRUE(finished) << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests")) << out.constData();
}

} // namespace
