// A phrase file behind a web or FTP address whose server misbehaves, opened by the
// running program with -open=: a server that sends without end, one that trickles (fast
// enough that only the download's time limit would end it) and one that never answers.
// The download is refused at its cap or its stall limit and the user is told; the
// program's memory stays within the cap; typing expands meanwhile; and -shutdown ends
// the program at once, also while the download still runs.

#include "LoopbackServer.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

using namespace program_fixture;

namespace {

struct TDownloadCase {
    const char* Name;
    const char* Server;      // "http", "ftp", or "mute" (an FTP address nobody answers at)
    const char* Path;        // the server's behaviour
    const char* Refusal;     // what the user is told; empty: still running at the end;
                             // nullptr: told, whatever the words
};

void PrintTo(const TDownloadCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ProgramDownload : public TDesktopTest<::testing::TestWithParam<TDownloadCase>> {};

TEST_P(ProgramDownload, TypingExpandsMemoryStaysBoundedAndShutdownIsImmediate)
{
    const TDownloadCase& c = GetParam();
    QTemporaryDir web;
    const QString kind = QLatin1String(c.Server);
    // The FTP server misbehaves by the folder of the file it sends.
    ASSERT_TRUE(QDir(web.path()).mkpath(QLatin1String(c.Path)));
    {
        QFile f(web.filePath(QLatin1String(c.Path) + QStringLiteral("/team.phr")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("PK") == 2);
    }
    QStringList args{kind};
    if (kind == QLatin1String("http"))
        args << web.path();
    else if (kind == QLatin1String("ftp"))
        args << web.path() << web.filePath(QStringLiteral("ftp.log"));
    remote_test::LoopbackServer server(args);
    ASSERT_GT(server.Port, 0);
    TQuillet quillet({ByTheWay()});
    const QString url = kind == QLatin1String("http")
                            ? QStringLiteral("http://127.0.0.1:%1/%2/team.phr").arg(server.Port).arg(QLatin1String(c.Path))
                            : QStringLiteral("ftp://anna:secret@127.0.0.1:%1/%2/team.phr")
                                  .arg(server.Port)
                                  .arg(QLatin1String(c.Path));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug"), QStringLiteral("-open=") + url}))
        << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    const QRegularExpression opened(QStringLiteral("Loading file: [^\r\n]*team\\.phr|Phrase file opened: "));
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(opened); })) << quillet.DebugLog().toStdString();

    // The download runs: typing expands all the while. A refused download falls back on
    // the copy kept from the last one, loaded on the main thread, and keys typed during a
    // load are not matched. A server that sends without end is refused within a second,
    // while the keys are typed: there typing starts once the user has been told, which
    // follows that load.
    const QString told = QStringLiteral("could not be downloaded: ");
    if (QLatin1String(c.Path) == QLatin1String("endless")) {
        ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(told); }, 60000))
            << quillet.DebugLog().toStdString();
    }
    {
        TTargetEditor editor;
        ASSERT_TRUE(editor.Started() && editor.Focus());
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("x btw ")});
        EXPECT_TRUE(editor.WaitForText(QStringLiteral("x by the way ")))
            << editor.Text().toStdString() << "\n" << quillet.DebugLog().toStdString();
    }
    if (!c.Refusal || *c.Refusal) {
        // Refused, and the user is told why (the balloon's text is in the log).
        ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(told); }, 60000))
            << quillet.DebugLog().toStdString();
        if (c.Refusal) {
            EXPECT_TRUE(quillet.DebugLog().contains(told + QLatin1String(c.Refusal)))
                << quillet.DebugLog().toStdString();
        }
    } else {
        EXPECT_FALSE(quillet.DebugLog().contains(told)) << "the download ended before the program was asked to end";
    }
    // At most the download's cap (256 MiB) beyond what the program holds anyway.
    const qint64 peakKb = PeakResidentKb(quillet.ProcessId());
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 700 * 1024) << "peak resident size " << peakKb << " kB";

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("y btw ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("y by the way "))) << editor.Text().toStdString();

    // A correctness check with a generous bound: the end waits for no server.
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitUntil([&] { return !quillet.Running(); }, 10000));
    EXPECT_LT(clock.elapsed(), 1000) << quillet.DebugLog().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ProgramDownload,
    ::testing::Values(TDownloadCase{"SendsWithoutEnd", "http", "endless", "the server sent more than 256 MB"},
                      TDownloadCase{"NeverAnswers", "http", "silent", "the server sent next to nothing for 10 seconds"},
                      TDownloadCase{"Trickles", "http", "slow", ""},
                      TDownloadCase{"FtpSendsWithoutEnd", "ftp", "endless", "the server sent more than 256 MB"},
                      TDownloadCase{"FtpNeverSendsTheFile", "ftp", "stall",
                                    "the server sent next to nothing for 2 seconds"},
                      TDownloadCase{"FtpNeverAnswers", "mute", "none", nullptr},
                      TDownloadCase{"FtpTrickles", "ftp", "slow", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
