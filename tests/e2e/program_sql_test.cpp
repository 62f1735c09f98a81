// The program with a phrase file kept in a Firebird database, on a real X server: the
// user opens the database from the manager's File menu, and an abbreviation of a
// phrase stored in the database expands in the target editor; a phrase that another
// program adds to a database on a server appears when the manager is opened again.

#include "X11Road.h"

#include "../model/FirebirdServer.h"
#include "core/Scrambler.h"
#include "model/FirebirdStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "ProgramFixture.h"

using namespace program_fixture;

namespace {

const QString kType = QStringLiteral("type");

// Adds a phrase at the top of the database's file, written by an attachment of this
// process that is closed again at once (the embedded engine lets one process at a
// time use a database file; a server takes a second program meanwhile).
bool AddPhraseRow(const QString& Location, const QString& Autotext, const QString& Text, QString* Error)
{
    try {
        TFirebirdStore s;
        if (s.Connect(Location, QStringLiteral("writer"), SQLAccount(), TFirebirdStore::SchemaVersion, {}, Error) !=
            SQLConnect::Connected)
            return false;
        const int id = s.Select(QStringLiteral("SELECT gen_id(gen_iid, 1) FROM rdb$database")).first().first().toInt();
        s.Execute(QStringLiteral("INSERT INTO data (\"id\", \"pid\", \"datatype\", \"pos\", \"desc\", \"atext\") "
                                 "VALUES (?, 1, 4, ?, ?, ?)"),
                  {id, id, Text, Autotext});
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

// A new database with one phrase.
bool WriteDatabase(const QString& Location, const QString& Autotext, const QString& Text, QString* Error)
{
    try {
        TFirebirdStore::CreateDatabase(Location, SQLAccount());
    } catch (const EVekError& e) {
        *Error = e.Message();
        return false;
    }
    return AddPhraseRow(Location, Autotext, Text, Error);
}

// The user opens the database from the manager: File, Open Server Phrase File, its
// location in the dialog.
bool OpenDatabase(TQuillet& Program, const QString& Location)
{
    return Program.AnswerDialog({"alt+f", "v"}, QStringLiteral("Open Server Phrase File"), Location) &&
           Program.Settle(QStringLiteral("opened"));
}

class ProgramSql : public TDesktopTest<> {};

} // namespace

TEST_F(ProgramSql, APhraseOfADatabaseOpenedFromTheManagerExpands)
{
    TQuillet program;
    const QString db = program.Path("team.veksql");
    QString error;
    ASSERT_TRUE(WriteDatabase(db, QStringLiteral("tdb"), QStringLiteral("from the team database"), &error))
        << error.toStdString();
    ASSERT_TRUE(program.Launch({QStringLiteral("-debug")}) && program.Ready()) << program.Error.toStdString();
    ASSERT_TRUE(OpenDatabase(program, db)) << program.Error.toStdString();

    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("x tdb ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("x from the team database "))) << editor.Text().toStdString() << program.DebugLog().toStdString();
    EXPECT_TRUE(program.Running()) << program.Output().toStdString();
}

// Two programs on a database of a server: a phrase that the other one adds is not known
// until the file check, which opening the manager runs; then it expands.
TEST_F(ProgramSql, APhraseAddedByAnotherProgramAppearsAfterTheFileCheck)
{
    TFirebirdServer server;
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    const QString db = server.Location(QStringLiteral("team.veksql"));
    QString error;
    ASSERT_TRUE(WriteDatabase(db, QStringLiteral("tdb"), QStringLiteral("from the team database"), &error))
        << error.toStdString();
    TQuillet program;
    ASSERT_TRUE(program.Start()) << program.Error.toStdString();
    ASSERT_TRUE(OpenDatabase(program, db)) << program.Error.toStdString();
    // Esc accepts the changes and hides the manager.
    ASSERT_FALSE(program.ActivateManager().isEmpty());
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});

    ASSERT_TRUE(AddPhraseRow(db, QStringLiteral("tdn"), QStringLiteral("added by a colleague"), &error))
        << error.toStdString();
    {
        // Not known yet: the abbreviation stays as typed (the one typed after it shows
        // that the program took both in).
        TTargetEditor editor;
        ASSERT_TRUE(editor.Started() && editor.Focus());
        Env().Xdotool({kType, QStringLiteral("x tdn tdb ")});
        EXPECT_TRUE(editor.WaitForText(QStringLiteral("x tdn from the team database "))) << editor.Text().toStdString();
    }
    // The manager opened again (a second start shows it where there is no notification
    // area) checks the file: the new phrase loads.
    ASSERT_TRUE(program.SecondStart({}));
    ASSERT_FALSE(program.ActivateManager().isEmpty());
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    Env().Xdotool({kType, QStringLiteral("y tdn ")});
    EXPECT_TRUE(editor.WaitForText(QStringLiteral("y added by a colleague "))) << editor.Text().toStdString();
    EXPECT_TRUE(program.Running()) << program.Output().toStdString();
}
