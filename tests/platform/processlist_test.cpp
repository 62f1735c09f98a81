#include "platform/ProcessList.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <QHash>

namespace processlist_test {

// Process paths of the simulated programs, by process number.
struct FakeProcesses : IProcessList {
    QHash<qint64, QString> paths;
    QString ProcessExePath(qint64 pid) const override { return paths.value(pid); }
    QList<TProcessEntry> Processes() const override { return {}; }
};

class ProcessListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.Install();
        SetProcessList(&procs);
    }
    void TearDown() override
    {
        SetProcessList(nullptr);
        SetDesktop(nullptr);
    }

    HWND Window(const QString& title, const QString& program, qint64 pid, bool visible = true, bool own = false)
    {
        TSimWindowSpec spec;
        spec.Title = title;
        spec.Program = program;
        spec.ProcessId = pid;
        spec.Visible = visible;
        spec.OwnProcess = own;
        spec.Activate = false;
        const HWND wnd = sim.CreateWindow(spec);
        procs.paths.insert(pid, QStringLiteral("/usr/bin/") + program);
        return wnd;
    }

    TSimDesktop sim;
    FakeProcesses procs;
};

} // namespace processlist_test
using namespace processlist_test;

TEST_F(ProcessListTest, WindowExeNames)
{
    const HWND gedit = Window(QStringLiteral("notes.txt - gedit"), QStringLiteral("gedit"), 4100);
    EXPECT_EQ(GetWindowExeName(gedit), QStringLiteral("/usr/bin/gedit"));
    EXPECT_EQ(GetWindowExeName(0), QString());
    EXPECT_EQ(GetWindowExeName(HWND(987654)), QString());
    // A process path that does not belong to the window's program is not believed:
    // the program's name stands in.
    const HWND writer = Window(QStringLiteral("Doc"), QStringLiteral("writer"), 4200);
    procs.paths[4200] = QStringLiteral("/usr/sbin/sshd");
    EXPECT_EQ(GetWindowExeName(writer), QStringLiteral("writer"));
    procs.paths.remove(4200);
    EXPECT_EQ(GetWindowExeName(writer), QStringLiteral("writer"));
}

TEST_F(ProcessListTest, VisibleWindowAppsListEachProgramOnce)
{
    Window(QStringLiteral("First - Editor"), QStringLiteral("editor"), 11);
    Window(QStringLiteral("Second - Editor"), QStringLiteral("editor"), 11);
    Window(QStringLiteral("Hidden"), QStringLiteral("hidden"), 12, false);
    Window(QString(), QStringLiteral("untitled"), 13);
    Window(QStringLiteral("Later title"), QStringLiteral("untitled"), 13);
    Window(QStringLiteral("Phrase manager"), QStringLiteral("quillet"), 14, true, true);
    Window(QStringLiteral("Browser"), QStringLiteral("Firefox"), 15);
    procs.paths[15] = QStringLiteral("/usr/lib/Firefox");

    QList<TWindowApp> apps{{QStringLiteral("/usr/bin/browser"), QStringLiteral("kept")}};
    EnumVisibleWindowApps(apps);
    ASSERT_EQ(apps.size(), 4);
    EXPECT_EQ(apps[0], (TWindowApp{QStringLiteral("/usr/bin/browser"), QStringLiteral("kept")}));
    QStringList exes;
    for (const auto& a : apps)
        exes << a.ExePath;
    EXPECT_TRUE(exes.contains(QStringLiteral("/usr/bin/editor")));
    EXPECT_TRUE(exes.contains(QStringLiteral("/usr/bin/untitled")));
    EXPECT_TRUE(exes.contains(QStringLiteral("/usr/lib/firefox"))); // lower case
    EXPECT_FALSE(exes.contains(QStringLiteral("/usr/bin/hidden")));
    EXPECT_FALSE(exes.contains(QStringLiteral("/usr/bin/quillet")));
    for (const auto& a : apps) {
        if (a.ExePath == QStringLiteral("/usr/bin/untitled")) {
            EXPECT_EQ(a.Title, QStringLiteral("Later title"));
        }
    }
}

TEST_F(ProcessListTest, WindowsMatchingAProgram)
{
    Window(QStringLiteral("  Report.odt - Writer  "), QStringLiteral("writer"), 21);
    Window(QStringLiteral("report.odt - writer"), QStringLiteral("writer"), 21);
    Window(QStringLiteral("Letter.odt - Writer"), QStringLiteral("writer"), 21);
    Window(QStringLiteral("Hidden - Writer"), QStringLiteral("writer"), 21, false);
    Window(QStringLiteral("Terminal"), QStringLiteral("xterm"), 22);
    Window(QStringLiteral("Manager"), QStringLiteral("quillet"), 23, true, true);

    QStringList list{QStringLiteral("kept")};
    EnumWindowsMatching(list, QStringLiteral("WRITER"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("Report.odt - Writer"),
                                 QStringLiteral("Letter.odt - Writer")}));
    QStringList all;
    EnumWindowsMatching(all, QString());
    EXPECT_EQ(all.size(), 3);
    EXPECT_TRUE(all.contains(QStringLiteral("Terminal")));
    EXPECT_FALSE(all.contains(QStringLiteral("Manager")));
}
