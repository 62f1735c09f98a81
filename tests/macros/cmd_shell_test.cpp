// Programs, documents, folders, addresses, the environment, window focus and the
// DDE commands, on the simulated desktop (programs are started for real).
#include "cmd_harness.h"

#include "macros/MacroShell.h"
#include "platform/DesktopShell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace {

const QString ArgvHelper = QStringLiteral(QUILLET_TEST_DATA "/macros/argv_helper.sh");

class CmdShell : public CmdOnDesktop {
protected:
    void SetUp() override
    {
        CmdOnDesktop::SetUp();
        RegisterShellMacroRoutines();
        ASSERT_TRUE(Dir.isValid());
        Out = Dir.filePath(QStringLiteral("argv.txt"));
        qputenv("QUILLET_ARGV_OUT", QFile::encodeName(Out));
    }
    // Runs a command on its own: true on success, else the error number in Error.
    bool Run(const QString& command)
    {
        ResetMacroState(nullptr);
        const bool ok = ExecMacroCommand(command);
        Error = ok ? 0 : GetMacroError();
        return ok;
    }
    // The lines the helper wrote (waits for the real process, at most 10 s).
    QStringList HelperLines()
    {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(Out) && t.elapsed() < 10000)
            QThread::msleep(10);
        QFile f(Out);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<helper wrote nothing>")};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir Dir;
    QString Out;
    int Error = 0;
};

TEST_F(CmdShell, RunPassesPathsAndParametersLiterally)
{
    // A program and a working folder with blanks; parameters with quotes, ";", "$(…)"
    // and backticks: no shell reads them.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("my tools")));
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("work dir")));
    const QString program = Dir.filePath(QStringLiteral("my tools/arg helper"));
    ASSERT_TRUE(QFile::copy(ArgvHelper, program));
    const QString work = Dir.filePath(QStringLiteral("work dir"));
    H.Waited.clear();
    EXPECT_EQ(H.Expand(QStringLiteral("{#run -file \"%1\" -params /x \"two words\" ; $(touch pwned) `touch pwned2` "
                                      "-workdir \"%2\"}")
                           .arg(program, work)),
              QString());
    EXPECT_EQ(HelperLines(), (QStringList{work, QStringLiteral("/x"), QStringLiteral("two words"),
                                          QStringLiteral(";"), QStringLiteral("$(touch"), QStringLiteral("pwned)"),
                                          QStringLiteral("`touch"), QStringLiteral("pwned2`")}));
    EXPECT_FALSE(QFile::exists(QDir(work).filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QDir(work).filePath(QStringLiteral("pwned2"))));
    EXPECT_EQ(Sim.ShellRequests(), QStringList{QStringLiteral("start:") + program});
    // No window appeared: the wait for it ended at its bound.
    int waited = 0;
    for (int ms : H.Waited)
        waited += ms;
    EXPECT_EQ(waited, MacroStartWaitMs);
}

TEST_F(CmdShell, RunWaitsOnlyUntilTheProgramShowsAWindow)
{
    Sim.SetOnProgramStarted([this](qint64 pid) {
        TSimWindowSpec spec;
        spec.Title = QStringLiteral("ArgvHelper");
        spec.ProcessId = pid;
        Sim.CreateWindow(spec);
    });
    H.Waited.clear();
    H.Expand(QStringLiteral("{#run %1}").arg(ArgvHelper));
    EXPECT_TRUE(H.Waited.isEmpty());
    EXPECT_EQ(HelperLines().size(), 1); // only the working folder: no parameters
}

TEST_F(CmdShell, StartFailuresAndDocuments)
{
    const QString doc = Dir.filePath(QStringLiteral("letter.txt"));
    QFile(doc).open(QIODevice::WriteOnly);
    // A name with blanks, quotes, ";", "$(…)" and backticks reaches the desktop as it is.
    const QString odd = Dir.filePath(QStringLiteral("a b; $(touch x) `id` 'q' \"w\".txt"));
    QFile(odd).open(QIODevice::WriteOnly);
    struct Case {
        QString command;
        bool ok;
        int error;
        QString request; // what reached the desktop's shell ("" nothing)
    } cases[] = {
        {QStringLiteral("run"), false, 1157, {}},
        {QStringLiteral("run -params x"), false, 1157, {}},
        {QStringLiteral("run no-such-program-q7"), false, 1150, {}},
        {QStringLiteral("run /no/such/folder/prog"), false, 1151, {}},
        {QStringLiteral("run ") + Dir.filePath(QStringLiteral("missing")), false, 1150, {}},
        {QStringLiteral("run -file ") + ArgvHelper + QStringLiteral(" -workdir /no/such/folder"), false, 1151, {}},
        {QStringLiteral("run ") + doc, true, 0, QStringLiteral("open:") + QUrl::fromLocalFile(doc).toString()},
        {QStringLiteral("open ") + Dir.filePath(QStringLiteral("missing.txt")), false, 1150, {}},
        {QStringLiteral("open"), false, 1157, {}},
        {QStringLiteral("open ") + doc, true, 0, QStringLiteral("open:") + QUrl::fromLocalFile(doc).toString()},
        {QStringLiteral("open ") + odd, true, 0, QStringLiteral("open:") + QUrl::fromLocalFile(odd).toString()},
        {QStringLiteral("openfolder ") + odd, true, 0, QStringLiteral("show:") + odd},
        {QStringLiteral("openfolder ") + doc, true, 0, QStringLiteral("show:") + doc},
        {QStringLiteral("openfolder ") + Dir.path(), true, 0, QStringLiteral("open:") + QUrl::fromLocalFile(Dir.path()).toString()},
        {QStringLiteral("openfolder ") + Dir.filePath(QStringLiteral("gone")), false, 1151, {}},
        {QStringLiteral("url https://example.com/a?b=c d"), true, 0, QStringLiteral("open:https://example.com/a?b=c d")},
        {QStringLiteral("url www.example.com"), true, 0, QStringLiteral("open:http://www.example.com")},
        // Waiting opens the page in the watched browser, never through the desktop's shell.
        {QStringLiteral("url -wait -timeout 5000"), false, 1157, {}},
        {QStringLiteral("url"), false, 1157, {}},
    };
    for (const Case& c : cases) {
        const qsizetype before = Sim.ShellRequests().size();
        EXPECT_EQ(Run(c.command), c.ok) << c.command.toStdString();
        EXPECT_EQ(Error, c.error) << c.command.toStdString();
        const QStringList made = Sim.ShellRequests().mid(before);
        EXPECT_EQ(made, c.request.isEmpty() ? QStringList() : QStringList{c.request}) << c.command.toStdString();
    }
    Sim.SetOpenFails(true);
    EXPECT_FALSE(Run(QStringLiteral("open ") + doc));
    EXPECT_EQ(Error, 1154);
}

TEST_F(CmdShell, EnvironmentTextIsExpandedAndStaysData)
{
    qputenv("QUILLET_T_NAME", "Ann Smith");
    qputenv("QUILLET_T_CODE", "{#uppercase x}");
    struct Case {
        const char* macro;
        const char* expected;
    } cases[] = {
        {"{#env %QUILLET_T_NAME%}", "Ann Smith"},
        {"{#env user: %QUILLET_T_NAME%!}", "USER: Ann Smith!"},
        {"{#env %quillet_t_name%}", "%QUILLET_T_NAME%"}, // names are case-sensitive here
        {"{#env 50% of %QUILLET_T_NAME%}", "50% OF Ann Smith"},
        {"{#env %QUILLET_T_UNSET%}", "%QUILLET_T_UNSET%"},
        {"{#env %QUILLET_T_CODE%}", "{#uppercase x}"},
        {"{#outputall {#env %QUILLET_T_CODE%}}", "{#uppercase x}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.macro)), QString::fromUtf8(c.expected)) << c.macro;
    EXPECT_FALSE(Run(QStringLiteral("env")));
    EXPECT_EQ(Error, 1157);
    EXPECT_FALSE(Run(QStringLiteral("env ") + QString(512, u'a')));
    EXPECT_EQ(Error, 1156);
    EXPECT_TRUE(Run(QStringLiteral("env ") + QString(511, u'a')));
}

TEST_F(CmdShell, FocusFindsTheWindowByTitlePattern)
{
    const HWND pad = Sim.CreateWindow(QStringLiteral("Untitled - Notepad"));
    const HWND mail = Sim.CreateWindow(QStringLiteral("  Mail  "));
    Sim.Activate(Wnd);
    struct Case {
        QString command;
        HWND front;
    } cases[] = {
        {QStringLiteral("focus *NOTEPAD"), pad},
        {QStringLiteral("focus mail"), mail},
        {QStringLiteral("focus untitled*"), pad},
        {QStringLiteral("focus *ai*"), mail},
    };
    for (const Case& c : cases) {
        Sim.Activate(Wnd);
        EXPECT_TRUE(Run(c.command)) << c.command.toStdString();
        EXPECT_EQ(Sim.Foreground(), c.front) << c.command.toStdString();
    }
    EXPECT_TRUE(Run(QStringLiteral("focus *notepad -windowstate MAXIMIZE")));
    EXPECT_TRUE(Sim.Window(pad)->Maximized);
    EXPECT_TRUE(Run(QStringLiteral("focus *notepad -windowstate minimize")));
    EXPECT_TRUE(Sim.Window(pad)->Minimized);
    EXPECT_TRUE(Run(QStringLiteral("focus *notepad -windowstate sideways"))); // state left alone
    EXPECT_FALSE(Run(QStringLiteral("focus nothing like this")));
    EXPECT_EQ(Error, 1158);
    EXPECT_FALSE(Run(QStringLiteral("focus")));
    EXPECT_EQ(Error, 1157);
}

TEST_F(CmdShell, DdeIsNotAvailableHere)
{
    for (const char* c : {"dde -app x -topic y -item z", "ddemacro -app x -macro m", "ddeset -app x -data d"}) {
        H.Log.clear();
        ResetMacroState(nullptr);
        EXPECT_EQ(H.Expand(QStringLiteral("a{#%1}b").arg(QLatin1String(c))), QStringLiteral("ab")) << c;
        EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("DDE is not available"))) << c;
    }
}

} // namespace
