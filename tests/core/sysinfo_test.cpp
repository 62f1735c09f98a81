#include "core/GenFuncU.h"
#include "core/SysInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

TEST(SysInfo, VersionTexts)
{
    const struct {
        TOsVersionInfo info;
        const char* text;
    } cases[] = {
        {{}, "Error"},
        {{QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("linux"), QStringLiteral("6.1.0-18-amd64"), {}},
         "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"},
        {{QStringLiteral("Debian GNU/Linux 12 (bookworm)"), {}, {}, {}}, "Debian GNU/Linux 12 (bookworm)"},
        {{{}, QStringLiteral("linux"), QStringLiteral("6.1.0"), {}}, "Linux 6.1.0"},
        // Without a distribution name the pretty name is the kernel again: said once.
        {{QStringLiteral("Linux 6.1.0"), QStringLiteral("linux"), QStringLiteral("6.1.0"), {}}, "Linux 6.1.0"},
        {{QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("x"), {}}, "Error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOsVersionText(c.info), QString::fromUtf8(c.text)) << c.text;
    EXPECT_FALSE(GetWindowsVersionText().isEmpty());
    EXPECT_NE(GetWindowsVersionText(), QStringLiteral("Error"));
}

TEST(SysInfo, ServerEditionFromOsRelease)
{
    const struct {
        const char* osRelease;
        bool server;
    } cases[] = {
        {"", false},
        {"NAME=\"Debian GNU/Linux\"\nID=debian\n", false},
        {"NAME=\"Fedora Linux\"\nVARIANT=\"Server Edition\"\nVARIANT_ID=server\n", true},
        {"VARIANT_ID=workstation\nVARIANT=\"Workstation Edition\"\n", false},
        {"VARIANT='Server'\n", true},
        {"PRETTY_NAME=\"Ubuntu 22.04 server install\"\n", false}, // only the variant counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsReleaseIsServer(QString::fromUtf8(c.osRelease)), c.server) << c.osRelease;
}

TEST(SysInfo, ProcessesFromTheProcFileSystem)
{
    // This very process.
    const QString self = GetProcessExePath(::getpid());
    EXPECT_EQ(self, QCoreApplication::applicationFilePath());
    for (qint64 pid : {qint64(0), qint64(-1), qint64(999999999)}) {
        EXPECT_EQ(GetProcessExePath(pid), QString()) << pid;
    }
    QList<TProcessEntry> real;
    ListProcesses(real);
    EXPECT_TRUE(real.contains(TProcessEntry{QCoreApplication::applicationFilePath().section(u'/', -1), ::getpid()}));

    // A made-up tree: links to executables, one replaced since it started, one that
    // cannot be read (only its short name), and entries that are no processes.
    QTemporaryDir proc;
    auto mkproc = [&](const char* pid, const char* exe, const char* comm) {
        const QString d = proc.filePath(QString::fromLatin1(pid));
        ASSERT_TRUE(QDir().mkpath(d));
        if (exe) {
            ASSERT_TRUE(QFile::link(QString::fromLatin1(exe), d + QStringLiteral("/exe")));
        }
        if (comm) {
            QFile f(d + QStringLiteral("/comm"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(comm);
        }
    };
    mkproc("42", "/usr/bin/gedit", "gedit\n");
    mkproc("7", "/opt/app/writer (deleted)", "writer\n");
    mkproc("100", nullptr, "kworker/0:1\n");
    mkproc("self", "/usr/bin/other", nullptr);
    mkproc("5", nullptr, nullptr);
    EXPECT_EQ(GetProcessExePath(7, proc.path()), QStringLiteral("/opt/app/writer"));
    EXPECT_EQ(GetProcessExePath(100, proc.path()), QString());
    QList<TProcessEntry> list{{QStringLiteral("stale"), 1}};
    ListProcesses(list, proc.path());
    EXPECT_EQ(list, (QList<TProcessEntry>{{QStringLiteral("writer"), 7},
                                          {QStringLiteral("gedit"), 42},
                                          {QStringLiteral("kworker/0:1"), 100}}));
}

TEST(SysInfo, JoinWithAnd)
{
    const QString saved = ListAndWord();
    const struct {
        QStringList programs;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{QStringLiteral("/usr/bin/gedit")}, "Gedit"},
        {{QStringLiteral("/usr/bin/gedit"), QStringLiteral("firefox-esr")}, "Gedit and Firefox-esr"},
        {{QStringLiteral("a.exe"), QStringLiteral("/opt/B.bin"), QStringLiteral("c")}, "A, B and C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinWithAnd(c.programs), QString::fromUtf8(c.text)) << c.text;
    // The joining word follows the interface language.
    SetListAndWord(QStringLiteral(" und "));
    EXPECT_EQ(JoinWithAnd({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), QStringLiteral("A, B und C"));
    SetListAndWord(saved);
}

TEST(SysInfo, SessionNotificationsGoThroughTheInstalledNotifier)
{
    QObject wnd;
    // Without a notifier this desktop has none to offer.
    EXPECT_FALSE(RegisterSessionNotify(&wnd, 0));
    EXPECT_FALSE(UnregisterSessionNotify(&wnd));

    struct Fake : ISessionNotifier {
        QList<QObject*> registered;
        bool Register(QObject* r, int flags) override
        {
            if (flags != 0)
                return false;
            registered << r;
            return true;
        }
        bool Unregister(QObject* r) override { return registered.removeOne(r); }
    } fake;
    SetSessionNotifier(&fake);
    EXPECT_TRUE(RegisterSessionNotify(&wnd, 0));
    EXPECT_FALSE(RegisterSessionNotify(nullptr, 0));
    EXPECT_EQ(fake.registered, QList<QObject*>{&wnd});
    EXPECT_TRUE(UnregisterSessionNotify(&wnd));
    EXPECT_FALSE(UnregisterSessionNotify(&wnd));
    SetSessionNotifier(nullptr);
}
