// The phrase-file commands with a scripted dialog service: which backup a list entry
// restores, the password command, the merge question and its remembered answer, and
// the backups of a file that moves.

#include "app/FileCommands.h"
#include "app/ShellInternal.h"
#include "../model/phrfile_util.h"
#include "../model/remote_util.h"
#include "model/FileBackups.h"
#include "macros/MacroMail.h"
#include "core/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace phrfile_test;

namespace {

class ScriptedDialogs : public IFileDialogService {
public:
    QString SaveName, OpenName;
    TPassEditAnswer Pass;
    TMergeDialogAnswer Merge;
    int BackupChoice = -1;
    QStringList ShownEntries;
    QStringList Tips;
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return SaveName; }
    QString OpenFileName(const QString&, const QString&, const QString&, const QString&) override { return OpenName; }
    TPassEditAnswer EditPassword(const TPassEditRequest& r) override
    {
        Tips << r.Tip;
        return Pass;
    }
    TMergeDialogAnswer AskMergeAction(const QString& Tip) override
    {
        Tips << Tip;
        return Merge;
    }
    int ChooseBackup(const QStringList& Entries) override
    {
        ShownEntries = Entries;
        return BackupChoice;
    }
    void ShowAbout(const QString&) override {}
    // The settings window: records the page and the values it was opened with and
    // answers with Settings applied (nothing without it: Cancel).
    QList<int> SettingsPages;
    QList<TConfigValues> SettingsShown;
    std::function<void(TConfigValues&)> Settings;
    bool EditSettings(TConfigValues& Values, int Page) override
    {
        SettingsPages << Page;
        SettingsShown << Values;
        if (!Settings)
            return false;
        Settings(Values);
        return true;
    }
};

struct Fixture {
    TempHome Home;
    ScriptedDialogs Dialogs;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
    TCustomVekData* Selection = nullptr;
    std::unique_ptr<TFileCommands> Commands;
    Fixture()
    {
        Main.SetDocumentsPath(Home.Docs());
        Main.LoadFromXML(QString());
        TFileCommandHost host;
        host.Selected = [this] { return Selection; };
        Commands = std::make_unique<TFileCommands>(&Main, &Dialogs, host);
        Selection = File();
    }
    ~Fixture()
    {
        BackupSettings() = {};
        RememberedMergeAction() = maAsk;
    }
    TCustomVekFile* File() { return Main.MainFile(); }
    void SaveWith(const QString& desc)
    {
        AddPhrase(File(), desc, desc);
        QThread::msleep(5);
        ASSERT_TRUE(File()->AcceptChanges(false, true));
    }
};

QStringList Names(TCustomVekFolder* folder)
{
    QStringList out;
    for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
        out << c->Description();
    return out;
}

} // namespace

TEST(FileCommands, TheFirstBackupEntryIsTheNewestBackup)
{
    Fixture f;
    BackupSettings().BackupCount = 5;
    f.SaveWith("one");
    f.SaveWith("two");    // backup: one
    f.SaveWith("three");  // backup: one, two
    ASSERT_EQ(f.File()->ListBackups().size(), 2u);
    EXPECT_TRUE(f.Commands->CanRestoreBackup());

    f.Dialogs.BackupChoice = 0;
    f.Commands->RestoreBackup();
    ASSERT_EQ(f.Dialogs.ShownEntries.size(), 2);
    EXPECT_EQ(Names(f.File()), (QStringList{"one", "two"}));

    // Cancel and the settings link restore nothing.
    for (int choice : {-1, -2}) {
        f.Dialogs.BackupChoice = choice;
        f.Commands->RestoreBackup();
        EXPECT_EQ(Names(f.File()), (QStringList{"one", "two"}));
    }
}

TEST(FileCommands, NoBackupsMeansAnInformationAndNoDialog)
{
    Fixture f;
    BackupSettings().BackupCount = 3;
    f.Dialogs.BackupChoice = 0;
    f.Commands->RestoreBackup();
    EXPECT_TRUE(f.Dialogs.ShownEntries.isEmpty());
    EXPECT_EQ(f.Home.Dialogs->Boxes.size(), 1u);
    EXPECT_FALSE(f.Commands->CanRestoreBackup());
}

TEST(FileCommands, PasswordIsSetThroughTheDialogAndRemovedAfterItIsGiven)
{
    Fixture f;
    f.Dialogs.Pass = {true, QStringLiteral("pw"), true, false};
    f.Commands->Password();
    EXPECT_EQ(f.File()->Password(), "pw");
    ASSERT_EQ(f.Dialogs.Tips.size(), 1);

    // Removing asks for the current password first: a wrong one keeps it.
    SetPasswordPrompt([](const TPasswordPromptRequest&) { return TPasswordPromptAnswer{false, QString(), false}; });
    f.Commands->Password();
    EXPECT_EQ(f.File()->Password(), "pw");
    SetPasswordPrompt([](const TPasswordPromptRequest&) { return TPasswordPromptAnswer{true, "pw", false}; });
    f.Commands->Password();
    EXPECT_TRUE(f.File()->Password().isEmpty());

    // Cancel in the dialog sets nothing.
    f.Dialogs.Pass = {};
    f.Commands->Password();
    EXPECT_TRUE(f.File()->Password().isEmpty());
}

TEST(FileCommands, MergeQuestionAndItsRememberedAnswer)
{
    struct Case {
        const char* name;
        TMergeDialogAnswer answer;
        int confirm;  // the answer to the keep-own warning
        TMergeAction expected, remembered;
    };
    const Case cases[] = {
        {"merge, remembered at once", {true, 0, true}, mrNo, maMerge, maMerge},
        {"keep own, remembered after the warning", {true, 1, true}, mrYes, maKeepOwn, maKeepOwn},
        {"keep own, warning declined", {true, 1, true}, mrNo, maKeepOwn, maAsk},
        {"take the other, never remembered", {true, 2, true}, mrYes, maTakeOther, maAsk},
        {"closed without a choice merges", {false, 1, false}, mrYes, maMerge, maAsk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Dialogs.Merge = c.answer;
        f.Home.Dialogs->Answer = [&](const QString&) { return c.confirm; };
        EXPECT_EQ(f.Commands->AskMergeAction(f.File(), nullptr), c.expected);
        EXPECT_EQ(RememberedMergeAction(), c.remembered);
        if (c.remembered != maAsk) {
            f.Dialogs.Tips.clear();
            EXPECT_EQ(f.Commands->AskMergeAction(f.File(), nullptr), c.remembered);
            EXPECT_TRUE(f.Dialogs.Tips.isEmpty());
        }
    }
}

TEST(FileCommands, AMovedFileTakesItsBackupsAlongUnlessTheUserDeletesThem)
{
    for (int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        Fixture f;
        BackupSettings().BackupCount = 3;
        f.SaveWith("one");
        f.SaveWith("two");
        const QString oldFolder = f.File()->GetBackupPath();
        ASSERT_EQ(ListBackupFolder(oldFolder).size(), 1u);
        f.Home.Dialogs->Answer = [&](const QString&) { return answer; };
        f.Main.OnFileLocationChanged = [&](TCustomVekFile* file, const QString& o, const QString& n, bool& save) {
            f.Commands->LocationChanged(file, o, n, save);
        };
        const QString moved = f.Home.Path("moved/team.phr");
        ASSERT_TRUE(QDir().mkpath(f.Home.Path("moved")));
        ASSERT_EQ(f.File()->SetLocation(moved, VekFileTypes::Local, true), slSet);
        EXPECT_FALSE(QFileInfo::exists(oldFolder));
        EXPECT_EQ(f.File()->ListBackups().size(), answer == mrNo ? 1u : 0u);
    }
}

TEST(FileCommands, SaveStaysOfferedOnlyWhileAFileIsWritable)
{
    Fixture f;
    AddPhrase(f.File(), "one", "1");
    EXPECT_TRUE(f.Commands->Save());
    EXPECT_FALSE(f.File()->Modified());
    f.File()->SetBlockWrite(2);
    EXPECT_FALSE(f.Commands->Save());
    EXPECT_FALSE(f.Commands->CanCancel());
}

TEST(FileCommands, OpenSetsTheChosenLocalFileAndAsksBeforeCreatingOne)
{
    Fixture f;
    f.Dialogs.OpenName.clear();
    EXPECT_EQ(f.Commands->Open(), 4);  // cancelled

    const QString target = f.Home.Path("new.phr");
    f.Dialogs.OpenName = target;
    f.Home.Dialogs->Answer = [](const QString&) { return int(mrNo); };
    EXPECT_EQ(f.Commands->Open(), 4);
    f.Home.Dialogs->Answer = [](const QString&) { return int(mrYes); };
    EXPECT_EQ(f.Commands->Open(), 0);
    EXPECT_EQ(f.File()->GetLocalLocation(), target);

    // A new local file in the library, and Save as under another name.
    f.Dialogs.OpenName = f.Home.Path("second.phr");
    TCustomVekFile* second = f.Commands->NewLocalFile();
    ASSERT_TRUE(second);
    EXPECT_EQ(f.Main.FilesCount(), 2);
    f.Selection = second;
    AddPhrase(second, "kept", "k");
    f.Dialogs.SaveName = f.Home.Path("third.phr");
    EXPECT_TRUE(f.Commands->SaveAs());
    EXPECT_TRUE(QFileInfo::exists(f.Home.Path("third.phr")));
}

TEST(FileCommands, UrlAndFtpCommandsAskForTheAddress)
{
    Fixture fx;
    QString preset;
    QString answer;
    fx.Home.Dialogs->InputAnswer = [&](QString& text) {
        preset = text;
        text = answer;
        return answer.isEmpty() ? mrCancel : mrOk;
    };
    // Cancelled: nothing changes.
    EXPECT_EQ(fx.Commands->OpenRemote(VekFileTypes::URL), 4);
    EXPECT_EQ(preset, "https://www.example.com/phrases.phr");
    EXPECT_EQ(fx.File()->FileType(), VekFileTypes::Local);
    // An address that is no URL phrase file is refused with a box; the file stays.
    answer = "ftp://host/lib.phr";
    EXPECT_NE(fx.Commands->OpenRemote(VekFileTypes::URL), 0);
    ASSERT_FALSE(fx.Home.Dialogs->Boxes.empty());
    EXPECT_EQ(fx.Home.Dialogs->Boxes.back().Text, ShellText(2960));
    EXPECT_EQ(fx.File()->FileType(), VekFileTypes::Local);
}

TEST(FileCommands, ANewFtpFileThatIsNotOnTheServerStartsEmpty)
{
    Fixture fx;
    QDir().mkpath(fx.Home.Path("ftp"));
    remote_test::LoopbackServer ftp({"ftp", fx.Home.Path("ftp"), fx.Home.Path("ftp.log")});
    ASSERT_GT(ftp.Port, 0);
    const QString location = QStringLiteral("PASV anna:secret@127.0.0.1:%1/new.phr").arg(ftp.Port);
    fx.Home.Dialogs->InputAnswer = [&](QString& text) {
        EXPECT_EQ(text, "PASV user:password@ftp.example.com/phrases.phr");
        text = location;
        return mrOk;
    };
    TCustomVekFile* f = fx.Commands->NewRemoteFile(VekFileTypes::FTP);
    ASSERT_NE(f, nullptr);
    // The download runs beside the program; the file is new once it is handed back.
    ASSERT_TRUE(remote_test::SpinUntil([f] { return !f->TransferRunning(); }, 30000));
    EXPECT_EQ(f->FileType(), VekFileTypes::FTP);
    EXPECT_EQ(f->BlockReason(), 0);
    EXPECT_FALSE(f->IsReadOnly());
    EXPECT_FALSE(f->AllowNewRemote);
    // Opening the same missing file as an existing file's location is a failed download.
    TCustomVekFile* g = static_cast<TCustomVekFile*>(fx.Main.Add(VekDataTypes::PhraseFile, "other", QString(), true));
    g->SetLocation(QStringLiteral("PASV anna:secret@127.0.0.1:%1/gone.phr").arg(ftp.Port), VekFileTypes::FTP, true);
    ASSERT_TRUE(remote_test::SpinUntil([g] { return !g->TransferRunning(); }, 30000));
    EXPECT_EQ(g->BlockReason(), 12);
}

// Cancel changes puts every changed file of the library back to what is stored,
// whichever of them were changed, and writes nothing.
TEST(FileCommands, CancelPutsEveryChangedFileBackToItsStoredVersion)
{
    const struct {
        const char* name;
        bool changeMain, changeSecond;
    } cases[] = {
        {"the main file", true, false},
        {"a second file", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.SaveWith("kept");
        f.Dialogs.OpenName = f.Home.Path("second.phr");
        f.Home.Dialogs->Answer = [](const QString&) { return int(mrYes); };
        TCustomVekFile* second = f.Commands->NewLocalFile();
        ASSERT_TRUE(second);
        AddPhrase(second, "second kept", "s");
        ASSERT_TRUE(second->AcceptChanges(false, true));
        const QByteArray storedMain = ReadAll(f.Home.DefaultFile());
        const QByteArray storedSecond = ReadAll(f.Home.Path("second.phr"));

        if (c.changeMain) {
            AddPhrase(f.File(), "dropped", "d");
            static_cast<TVekPhrase*>(f.File()->FirstChild())
                ->SetDataStream("changed", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        }
        if (c.changeSecond) {
            AddPhrase(second, "dropped too", "d");
            second->FirstChild()->Delete(false);
        }
        ASSERT_TRUE(f.Commands->CanCancel());
        f.Commands->CancelChanges();

        EXPECT_EQ(Names(f.File()), (QStringList{"kept"}));
        EXPECT_EQ(static_cast<TVekPhrase*>(f.File()->FirstChild())->GetPlainText(false), "kept");
        EXPECT_EQ(Names(second), (QStringList{"second kept"}));
        EXPECT_FALSE(f.File()->Modified());
        EXPECT_FALSE(second->Modified());
        EXPECT_EQ(ReadAll(f.Home.DefaultFile()), storedMain);
        EXPECT_EQ(ReadAll(f.Home.Path("second.phr")), storedSecond);
    }
}

// The backup list's "Settings" link opens the settings at the backups; what the user
// gives there is in config.xml and in use at once (the next save makes its backup), and
// the settings show it when they open again. Cancel writes nothing.
TEST(FileCommands, TheBackupListsSettingsLinkOpensTheBackupSettings)
{
    Fixture f;
    BackupSettings().BackupCount = 1;
    f.SaveWith("one");
    f.SaveWith("two");
    ASSERT_EQ(f.File()->ListBackups().size(), 1u);
    const QString config = QDir(DataFolder()).filePath(QStringLiteral("config.xml"));

    f.Dialogs.BackupChoice = -2;
    f.Commands->RestoreBackup();
    ASSERT_EQ(f.Dialogs.SettingsPages, QList<int>{0});
    EXPECT_EQ(f.Dialogs.SettingsShown.first().BackupCount, 0) << "config.xml holds no backups yet";
    EXPECT_FALSE(QFileInfo::exists(config)) << "Cancel writes nothing";
    EXPECT_EQ(Names(f.File()), (QStringList{"one", "two"}));

    f.Dialogs.Settings = [](TConfigValues& v) {
        v.BackupCount = 4;
        v.MailServer = QStringLiteral("smtps://mail.example.org:465");
        v.MailPassword = QStringLiteral("secret\r\n ");
    };
    f.Commands->RestoreBackup();
    EXPECT_EQ(BackupSettings().BackupCount, 4);
    EXPECT_EQ(MailSettings().Account.Password, QStringLiteral("secret\r\n "));
    const TConfigValues stored = ReadConfigValues(LoadConfigFile(DataFolder()), CurrentNoticeSwitches());
    EXPECT_EQ(stored.BackupCount, 4);
    EXPECT_EQ(stored.MailServer, QStringLiteral("smtps://mail.example.org:465"));
    EXPECT_EQ(stored.MailPassword, QStringLiteral("secret\r\n "));
    f.SaveWith("three");
    EXPECT_EQ(f.File()->ListBackups().size(), 2u);

    // The settings command shows what is stored.
    f.Dialogs.Settings = nullptr;
    EXPECT_FALSE(f.Commands->Settings(2));
    EXPECT_EQ(f.Dialogs.SettingsPages.last(), 2);
    EXPECT_EQ(f.Dialogs.SettingsShown.last().MailPassword, QStringLiteral("secret\r\n "));
    MailSettings() = {};
}
