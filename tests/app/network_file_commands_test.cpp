// Phrase files on shared folders (New and Open Network Phrase File): a file on a path
// that is not on a drive of this computer is taken and keeps a cache copy beside the
// program's data; a path on a local drive is refused with a message and adds nothing.
// The shared folder here is the RAM disk /dev/shm, which the drive rules count among
// the paths that are not on a local drive, as they do a mounted network share.

#include "app/FileCommands.h"
#include "app/ShellInternal.h"
#include "../model/phrfile_util.h"
#include "core/FTLanguage.h"
#include "core/GenFuncU.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

using namespace phrfile_test;

namespace network_file_commands_test {

class ChoosingDialogs : public IFileDialogService {
public:
    QString OpenName;
    QStringList Titles, StartFolders;
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(const QString& Title, const QString&, const QString& Folder, const QString&) override
    {
        Titles << Title;
        StartFolders << Folder;
        return OpenName;
    }
    TPassEditAnswer EditPassword(const TPassEditRequest&) override { return {}; }
    TMergeDialogAnswer AskMergeAction(const QString&) override { return {}; }
    int ChooseBackup(const QStringList&) override { return -1; }
    void ShowAbout(const QString&) override {}
};

struct TNetworkFixture : ::testing::Test {
    TempHome Home;
    ChoosingDialogs Dialogs;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
    TCustomVekData* Selection = nullptr;
    std::unique_ptr<TFileCommands> Commands;
    std::unique_ptr<QTemporaryDir> Share;

    void SetUp() override
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        Share = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/quillet-share-XXXXXX"));
        if (!Share->isValid() || !IsNetworkPath(Share->path()))
            GTEST_SKIP() << "/dev/shm is no RAM disk here";
        ASSERT_FALSE(IsNetworkPath(Home.Path()));
        Main.SetDocumentsPath(Home.Docs());
        Main.LoadFromXML(QString());
        TFileCommandHost host;
        host.Selected = [this] { return Selection; };
        Commands = std::make_unique<TFileCommands>(&Main, &Dialogs, host);
        // New files are created without asking.
        Home.Dialogs->Answer = [](const QString&) { return int(mrYes); };
    }
    int FileCount()
    {
        int n = 0;
        for (TCustomVekData* c = Main.FirstChild(); c; c = c->NextData())
            n += dynamic_cast<TCustomVekFile*>(c) ? 1 : 0;
        return n;
    }
};

} // namespace network_file_commands_test
using namespace network_file_commands_test;

TEST_F(TNetworkFixture, ANewFileOnASharedFolderIsAddedAndKeepsACacheCopy)
{
    const int before = FileCount();
    Dialogs.OpenName = Share->filePath(QStringLiteral("team.phr"));
    TCustomVekFile* file = Commands->NewNetworkFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileCount(), before + 1);
    EXPECT_EQ(file->GetLocalLocation(), Dialogs.OpenName);
    EXPECT_EQ(Dialogs.Titles.value(0), QStringLiteral("Open Phrase File on a Shared Folder"));
    AddPhrase(file, "shared", "sh");
    ASSERT_TRUE(file->AcceptChanges(false, true));
    EXPECT_TRUE(QFileInfo(Dialogs.OpenName).isFile());
    const QString cache = file->GetCachePath();
    ASSERT_FALSE(cache.isEmpty());
    EXPECT_TRUE(cache.startsWith(Folders().DataFolder)) << cache.toStdString();
    EXPECT_TRUE(QFileInfo(cache).isFile()) << cache.toStdString();
}

TEST_F(TNetworkFixture, APathOnALocalDriveIsRefusedWithAMessageAndAddsNothing)
{
    const int before = FileCount();
    Dialogs.OpenName = Home.Path(QStringLiteral("local.phr"));
    EXPECT_EQ(Commands->NewNetworkFile(), nullptr);
    EXPECT_EQ(FileCount(), before);
    EXPECT_FALSE(QFileInfo::exists(Dialogs.OpenName));
    ASSERT_FALSE(Home.Dialogs->Boxes.empty());
    EXPECT_TRUE(Home.Dialogs->Boxes.back().Text.contains(QStringLiteral("local.phr")))
        << Home.Dialogs->Boxes.back().Text.toStdString();

    // Opening for the selected file refuses it the same way and leaves the file where it was.
    Selection = Main.MainFile();
    const QString was = Main.MainFile()->GetLocalLocation();
    EXPECT_EQ(Commands->OpenNetwork(), 4);
    EXPECT_EQ(Main.MainFile()->GetLocalLocation(), was);
}

TEST_F(TNetworkFixture, OpenNetworkMovesTheSelectedFileToTheSharedFolder)
{
    TCustomVekFile* file = Main.MainFile();
    Selection = file;
    Dialogs.OpenName = Share->filePath(QStringLiteral("moved.phr"));
    EXPECT_EQ(Commands->OpenNetwork(), 0);
    EXPECT_EQ(file->GetLocalLocation(), Dialogs.OpenName);
    // Without a mounted share the dialog starts in the documents folder.
    if (SharedFolders().isEmpty()) {
        EXPECT_EQ(Dialogs.StartFolders.value(0), Folders().DocumentsFolder);
    }
    // Nothing selected: nothing asked.
    Selection = nullptr;
    EXPECT_EQ(Commands->OpenNetwork(), 4);
    EXPECT_EQ(Dialogs.Titles.size(), 1);
}
