// The program as the handler of phr:// links, in a scratch XDG data and config home:
// the desktop entry and the default in mimeapps.list are written and read back, other
// entries of the user's mimeapps.list survive, and the desktop's own tool (xdg-mime,
// where installed) names the program as the handler.

#include "app/LinkHandler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace link_handler_test {

struct TLinkFixture : ::testing::Test {
    QTemporaryDir Home;
    TLinkHandlerPaths Paths;
    const QString Program = QStringLiteral("/opt/my apps/quillet");

    TLinkFixture()
    {
        Paths.DesktopFile = Home.filePath(QStringLiteral("data/applications/quillet-phr.desktop"));
        Paths.MimeAppsList = Home.filePath(QStringLiteral("config/mimeapps.list"));
    }
    QString Read(const QString& Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void Write(const QString& Path, const QString& Text)
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.toUtf8());
    }
};

} // namespace link_handler_test
using namespace link_handler_test;

TEST(LinkHandlerPure, TheProgramIsQuotedForTheExecLine)
{
    const struct {
        QString Program, Exec;
    } cases[] = {
        {"/usr/bin/quillet", "/usr/bin/quillet"},
        {"/opt/q-1.2/quillet_x", "/opt/q-1.2/quillet_x"},
        {"/opt/100%/quillet", "\"/opt/100%%/quillet\""},
        {"/opt/my apps/quillet", "\"/opt/my apps/quillet\""},
        {"/opt/$HOME/\"q\"/`x`", "\"/opt/\\\\$HOME/\\\\\"q\\\\\"/\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecQuote(c.Program), c.Exec) << c.Program.toStdString();
}

TEST_F(TLinkFixture, RegisteringWritesTheEntryAndTheDefaultAndKeepsOtherEntries)
{
    Write(Paths.MimeAppsList, QStringLiteral("[Default Applications]\n"
                                             "text/html=firefox.desktop\n"
                                             "\n"
                                             "[Added Associations]\n"
                                             "x-scheme-handler/phr=other.desktop;\n"));
    EXPECT_FALSE(IsLinkHandlerRegistered(Paths, Program));
    QString error;
    ASSERT_TRUE(RegisterLinkHandler(Paths, Program, &error)) << error.toStdString();
    EXPECT_TRUE(IsLinkHandlerRegistered(Paths, Program));
    // Another program path is not this registration.
    EXPECT_FALSE(IsLinkHandlerRegistered(Paths, QStringLiteral("/usr/bin/quillet")));
    const QString list = Read(Paths.MimeAppsList);
    EXPECT_TRUE(list.contains(QStringLiteral("text/html=firefox.desktop\n")));
    EXPECT_TRUE(list.contains(QStringLiteral("[Added Associations]\nx-scheme-handler/phr=other.desktop;")));
    EXPECT_EQ(list.count(QStringLiteral("x-scheme-handler/phr=quillet-phr.desktop;")), 1);
    const QString entry = Read(Paths.DesktopFile);
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/my apps/quillet\" %u\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=x-scheme-handler/phr;\n")));

    // Registering twice keeps one default; removing takes ours and keeps the rest.
    ASSERT_TRUE(RegisterLinkHandler(Paths, Program, &error));
    EXPECT_EQ(Read(Paths.MimeAppsList).count(QStringLiteral("x-scheme-handler/phr=")), 2);
    ASSERT_TRUE(UnregisterLinkHandler(Paths, &error)) << error.toStdString();
    EXPECT_FALSE(IsLinkHandlerRegistered(Paths, Program));
    EXPECT_FALSE(QFile::exists(Paths.DesktopFile));
    const QString after = Read(Paths.MimeAppsList);
    EXPECT_FALSE(after.contains(QStringLiteral("quillet-phr.desktop")));
    EXPECT_TRUE(after.contains(QStringLiteral("text/html=firefox.desktop")));
    EXPECT_TRUE(after.contains(QStringLiteral("x-scheme-handler/phr=other.desktop;")));
}

TEST_F(TLinkFixture, AnotherProgramsDefaultIsReplacedOnRegisterAndKeptOnRemove)
{
    Write(Paths.MimeAppsList, QStringLiteral("[Default Applications]\nx-scheme-handler/phr=other.desktop;\n"));
    QString error;
    EXPECT_TRUE(UnregisterLinkHandler(Paths, &error));
    EXPECT_TRUE(Read(Paths.MimeAppsList).contains(QStringLiteral("x-scheme-handler/phr=other.desktop;")));
    ASSERT_TRUE(RegisterLinkHandler(Paths, Program, &error));
    EXPECT_EQ(Read(Paths.MimeAppsList),
              QStringLiteral("[Default Applications]\nx-scheme-handler/phr=quillet-phr.desktop;\n"));
}

TEST_F(TLinkFixture, AFolderThatCannotBeWrittenGivesAnErrorAndNoRegistration)
{
    // The config "folder" is a file: mimeapps.list cannot be made.
    Write(Home.filePath(QStringLiteral("config")), QStringLiteral("not a folder"));
    QString error;
    EXPECT_FALSE(RegisterLinkHandler(Paths, Program, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(IsLinkHandlerRegistered(Paths, Program));
}

TEST_F(TLinkFixture, TheDesktopsToolNamesTheProgramAsTheHandler)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed (xdg-utils)";
    QString error;
    ASSERT_TRUE(RegisterLinkHandler(Paths, Program, &error));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), Home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), Home.path());
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    p.setProcessEnvironment(env);
    p.start(tool, {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(LinkScheme)});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("quillet-phr.desktop"));
}

TEST(LinkHandlerPaths, TheUsersFoldersComeFromTheEnvironment)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", "/scratch/data");
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    const TLinkHandlerPaths p = LinkHandlerPaths();
    EXPECT_EQ(p.DesktopFile, QStringLiteral("/scratch/data/applications/quillet-phr.desktop"));
    EXPECT_EQ(p.MimeAppsList, QDir::homePath() + QStringLiteral("/.config/mimeapps.list"));
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
}
