// The program with a phrase file kept in a Firebird database, on a real X server: the
// user opens the database from the manager's File menu, and an abbreviation of a
// phrase stored in the database expands in the target editor.

#include "X11Road.h"

#include "core/Scrambler.h"
#include "model/FirebirdStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

const QString kType = QStringLiteral("type");
const QString kKey = QStringLiteral("key");

// A database with one phrase at the top of its file, written by an attachment of this
// process that is closed again before the program opens the database (the embedded
// engine lets one process at a time use a database file).
bool WriteDatabase(const QString& Location, const QString& Autotext, const QString& Text, QString* Error)
{
    try {
        TFirebirdStore::CreateDatabase(Location, SQLAccount());
        TFirebirdStore s;
        if (s.Connect(Location, QStringLiteral("writer"), SQLAccount(), TFirebirdStore::SchemaVersion, {}, Error) !=
            SQLConnect::Connected)
            return false;
        const int id = s.Select(QStringLiteral("SELECT gen_id(gen_iid, 1) FROM rdb$database")).first().first().toInt();
        s.Execute(QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"datatype\", \"pos\", \"desc\", \"atext\") "
                                 "VALUES (?, 1, 4, 0, ?, ?)"),
                  {id, Text, Autotext});
        s.Execute(QStringLiteral("INSERT INTO phrases (\"id\", \"viewmode\", \"plain\") VALUES (?, 0, ?)"),
                  {id, ScrambleStr(Text, ScramblerKey).toUtf8()});
        s.CommitMain();
        s.Close();
        return true;
    } catch (const EVekError& e) {
        *Error = e.Message();
        return false;
    }
}

// One program of the test with its own HOME and folders; it starts with its default
// phrase file and, without a notification area, shows the manager.
class TProgram {
public:
    TProgram()
    {
        for (const char* d : {"Documents/Quillet", "runtime", ".config", ".local/share", ".local/state", ".cache"})
            QDir().mkpath(Path(d));
        QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fEnv = Env().Environment();
        fEnv.insert(QStringLiteral("HOME"), fHome.path());
        fEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(".config"));
        fEnv.insert(QStringLiteral("XDG_DATA_HOME"), Path(".local/share"));
        fEnv.insert(QStringLiteral("XDG_STATE_HOME"), Path(".local/state"));
        fEnv.insert(QStringLiteral("XDG_CACHE_HOME"), Path(".cache"));
        fEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        fEnv.remove(QStringLiteral("QUILLET_DESKTOP"));
        fEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        fEnv.remove(QStringLiteral("FIREBIRD_LOCK"));
    }
    ~TProgram()
    {
        if (fProcess.Running())
            SecondStart({QStringLiteral("-shutdown")});
        WaitUntil([&] { return !fProcess.Running(); }, 10000);
    }
    QString Path(const char* Relative) const { return fHome.filePath(QString::fromUtf8(Relative)); }

    bool Start()
    {
        if (!fProcess.Start(QStringLiteral(QUILLET_PROGRAM), {}, fEnv)) {
            Error = QStringLiteral("quillet did not start");
            return false;
        }
        const QString socket = Path("runtime/quillet/quillet.sock");
        if (!WaitUntil([&] { return QFile::exists(socket) || !fProcess.Running(); }) || !fProcess.Running()) {
            Error = QStringLiteral("quillet ended at start-up: ") + QString::fromLocal8Bit(fProcess.Output());
            return false;
        }
        return true;
    }
    bool SecondStart(const QStringList& Args)
    {
        QProcess p;
        p.setProcessEnvironment(fEnv);
        p.start(QStringLiteral(QUILLET_PROGRAM), Args);
        const bool done = WaitUntil([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(1); });
        if (!done) {
            p.kill();
            p.waitForFinished();
        }
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // The program's visible window brought to the front; empty when none shows.
    QString ActivateWindow()
    {
        QString window;
        if (!WaitUntil([&] {
                window = Env().Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                        QString::number(fProcess.Id())})
                             .section(u'\n', 0, 0);
                return !window.isEmpty();
            }))
            return {};
        Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return window;
    }
    // Requests are handled in order: once a probe editor receives a probe text, the
    // requests before it are done.
    bool Settle(const QString& Probe)
    {
        TTargetEditor probe(QStringLiteral("Probe"));
        if (!probe.Started() || !probe.Focus() || !SecondStart({QStringLiteral("-execphrase=") + Probe}) ||
            !probe.WaitForText(Probe)) {
            Error = QStringLiteral("the probe text did not arrive");
            return false;
        }
        return true;
    }
    bool Running() const { return fProcess.Running(); }
    QString Output() { return QString::fromLocal8Bit(fProcess.Output()); }
    QString Error;

private:
    QTemporaryDir fHome;
    QProcessEnvironment fEnv;
    TTestProcess fProcess;
};

void Keys(std::initializer_list<const char*> Keys)
{
    for (const char* k : Keys)
        Env().Xdotool({kKey, QStringLiteral("--delay"), QStringLiteral("60"), QString::fromLatin1(k)});
    WaitUntil([] { return false; }, 400);
}

} // namespace

TEST(ProgramSql, APhraseOfADatabaseOpenedFromTheManagerExpands)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    TProgram program;
    const QString db = program.Path("team.veksql");
    QString error;
    ASSERT_TRUE(WriteDatabase(db, QStringLiteral("tdb"), QStringLiteral("from the team database"), &error))
        << error.toStdString();
    ASSERT_TRUE(program.Start()) << program.Error.toStdString();
    ASSERT_FALSE(program.ActivateWindow().isEmpty());
    // File, Open Server Phrase File, the location in its dialog.
    Keys({"alt+f"});
    Keys({"v"});
    ASSERT_FALSE(program.ActivateWindow().isEmpty()) << "the location dialog did not show";
    Env().Xdotool({kKey, QStringLiteral("ctrl+a")});
    Env().Xdotool({kType, QStringLiteral("--delay"), QStringLiteral("20"), db});
    Keys({"Return"});
    ASSERT_TRUE(program.Settle(QStringLiteral("opened"))) << program.Error.toStdString();

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x tdb ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x from the team database "))) << editor.Text().toStdString();
    EXPECT_TRUE(program.Running()) << program.Output().toStdString();
    Env().StopWindowManager();
}
