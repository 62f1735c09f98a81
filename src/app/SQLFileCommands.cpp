// The manager's commands for phrase files kept in a database: a new database, opening
// one, and its backup, restore and optimisation (a backup followed by a restore).

#include "app/FileCommands.h"

#include "app/ShellInternal.h"
#include "core/VekDialogs.h"
#include "model/FirebirdStore.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

namespace {
// An action's caption as a dialog title: without its hint and accelerator marks.
QString CleanText(const QString& Caption)
{
    QString t = Caption.left(Caption.indexOf(QLatin1String("{HINT}")));
    return t.remove(u'&');
}

QString AskLocation(int Caption, const QString& Initial)
{
    return ShowInputExDlg(CleanText(ShellText(Caption)), ShellText(2808), Initial).trimmed();
}

QString ErrorText(int Number, const QString& Detail)
{
    return Detail.isEmpty() ? ShellText(Number) : ShellText(Number) + QStringLiteral("\r\r") + Detail;
}

// The backup file the user names for a command on File; empty when cancelled.
QString AskBackupFile(int Caption, TCustomVekFile* File)
{
    return ShowInputExDlg(CleanText(ShellText(Caption)), ShellText(2953), File->CurrentLocation() + QStringLiteral(".bak"))
        .trimmed();
}
}

TCustomVekFile* TFileCommands::NewSQLFile()
{
    const QString location = AskLocation(3524, QString());
    if (location.isEmpty())
        return nullptr;
    const QString database = SQLLocationWithExt(location);
    try {
        TFirebirdStore::CreateDatabase(database, SQLAccount());
    } catch (const EVekError& e) {
        ShowMessageBox(ErrorText(2809, e.Message()), ShellText(825), mbOK);
        return nullptr;
    }
    auto file = dynamic_cast<TCustomVekFile*>(fMain->Add(VekDataTypes::PhraseFile, QString(), QString(), true));
    if (!file)
        return nullptr;
    file->SetLocation(database, VekFileTypes::SQLServer, true);
    if (fHost.RefreshActions)
        fHost.RefreshActions();
    return file;
}

int TFileCommands::OpenSQLFile()
{
    TCustomVekFile* file = SelectedFile();
    const QString location = AskLocation(3529, file ? file->LocationOf(VekFileTypes::SQLServer) : QString());
    if (location.isEmpty())
        return 4;
    const bool created = !file;
    if (!file)
        file = dynamic_cast<TCustomVekFile*>(fMain->Add(VekDataTypes::PhraseFile, QString(), QString(), true));
    if (!file)
        return 4;
    // A file that has a location moves only to a database that answers (SetLocation
    // checks it first): a failed connect leaves it, its place in the library and the
    // list of open files as they were. A new file goes again.
    int result = SQLConnect::Connected;
    if (SetLocationWaiting(file, location, VekFileTypes::SQLServer) == slDuplicate) {
        ShowMessageBox(ShellText(993), ShellText(825), mbOK);
        result = SQLConnect::Failed;
    } else if ((result = file->LastSQLConnectResult) != SQLConnect::Connected) {
        // A server that does not answer refused nothing: it is said so.
        ShowMessageBox(ErrorText(result == SQLConnect::Unreachable ? 2812 : 2807, file->LastSQLError), ShellText(825),
                       mbOK);
    }
    if (result != SQLConnect::Connected && created)
        file->Delete(true);
    if (fHost.RefreshActions)
        fHost.RefreshActions();
    return result;
}

namespace {
// The selected database file and the backup file the user names for a command on it;
// nullptr when there is none or the user cancelled.
TCustomVekFile* SQLTarget(TCustomVekFile* File, int Caption, QString& Backup)
{
    if (!File || File->FileType() != VekFileTypes::SQLServer)
        return nullptr;
    Backup = AskBackupFile(Caption, File);
    return Backup.isEmpty() ? nullptr : File;
}

bool Fails(bool Done, int Text, TCustomVekFile* File)
{
    if (!Done)
        ShowMessageBox(ErrorText(Text, File->LastSQLError), ShellText(825), mbOK);
    return !Done;
}
}

bool TFileCommands::BackupSQL()
{
    QString backup;
    TCustomVekFile* file = SQLTarget(SelectedFile(), 3536, backup);
    return file && !Fails(file->BackupSQL(backup), 2805, file);
}

bool TFileCommands::RestoreSQL()
{
    QString backup;
    TCustomVekFile* file = SQLTarget(SelectedFile(), 3537, backup);
    if (!file || (file->Count() > 0 && ShowMessageBox(ShellText(2804), ShellText(837), mbYesNo) != 6))
        return false;
    return !Fails(file->RestoreSQL(backup), 2806, file);
}

bool TFileCommands::OptimizeSQL()
{
    QString backup;
    TCustomVekFile* file = SQLTarget(SelectedFile(), 3538, backup);
    return file && !Fails(file->BackupSQL(backup), 2805, file) && !Fails(file->RestoreSQL(backup), 2806, file);
}
