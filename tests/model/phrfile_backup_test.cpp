// Backups of phrase files (names, rotation, restore) and cache copies of files on a
// share that goes away and comes back.

#include "core/InetU.h"
#include "model/FileBackups.h"
#include "phrfile_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace phrfile_test;

namespace {

// Backup and network settings for one test.
struct BackupScope {
    explicit BackupScope(int Count, const QString& Folder = QString())
    {
        BackupSettings().BackupCount = Count;
        BackupSettings().BackupFolder = Folder;
    }
    ~BackupScope() { BackupSettings() = {}; }
};

// A home with backups off and a folder "share" that counts as a network path.
struct ShareHome {
    ShareHome()
    {
        BackupSettings().IsNetworkPath = [s = Share](const QString& p) { return p.startsWith(s); };
        EXPECT_TRUE(QDir().mkpath(Share));
    }
    TempHome Home;
    BackupScope Scope{0};
    const QString Share = Home.Path("share");
};

using Library = TLibraryWithFiles;

QStringList Names(TCustomVekFolder* folder)
{
    QStringList out;
    for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
        out << c->Description();
    return out;
}

QStringList BackupNames(TCustomVekFile* f)
{
    QStringList out;
    for (const TBackupEntry& e : f->ListBackups())
        out << QFileInfo(e.Path).fileName();
    return out;
}

bool SaveWith(TCustomVekFile* f, const QString& desc)
{
    AddPhrase(f, desc, desc);
    QThread::msleep(5);  // backups are told apart by their times
    return f->AcceptChanges(false, true);
}

} // namespace

TEST(PhraseFileBackups, NamesFollowTheFileAndItsLocation)
{
    TempHome home;
    BackupScope scope(3, home.Path("backups/"));
    const QString path = home.Path("share/team.phr");
    EXPECT_EQ(TCustomVekFile::BackupPathFor(VekFileTypes::Local, path),
              home.Path("backups/QuilletBackup/team_") + GetMD5Hex(path).left(6) + "_Local");
    EXPECT_EQ(TCustomVekFile::BackupPathFor(VekFileTypes::FTP, "ftp.example.org/lists/team.phr"),
              home.Path("backups/QuilletBackup/team_") + GetMD5Hex("ftp.example.org/lists/team.phr").left(6) + "_FTP");
    EXPECT_EQ(TCustomVekFile::BackupPathFor(VekFileTypes::URL, "www.example.org/team.phr"), home.Path("backups/"));

    // Without a backup folder of its own the data folder holds them.
    BackupSettings().BackupFolder.clear();
    EXPECT_TRUE(TCustomVekFile::BackupPathFor(VekFileTypes::Local, path).startsWith(Folders().DataFolder + "QuilletBackup/"));
}

TEST(PhraseFileBackups, EverySaveOfAChangedFileKeepsARotatingBackup)
{
    TempHome home;
    BackupScope scope(3);
    Library lib(home);
    TCustomVekFile* f = lib.File();
    ASSERT_TRUE(SaveWith(f, "first"));  // nothing stored yet: nothing to back up
    EXPECT_TRUE(f->ListBackups().empty());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(SaveWith(f, QStringLiteral("p%1").arg(i)));
    const auto backups = f->ListBackups();
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_TRUE(backups[0].Time <= backups[1].Time && backups[1].Time <= backups[2].Time);
    const QStringList names = BackupNames(f);
    EXPECT_TRUE(names[0].startsWith("phrases__"));
    EXPECT_TRUE(names[0].endsWith(".phr"));

    // An unchanged file makes no backup.
    EXPECT_TRUE(f->AcceptChanges(true, true));
    EXPECT_EQ(BackupNames(f), names);

    // Backups off: nothing more is written.
    BackupSettings().BackupCount = 0;
    ASSERT_TRUE(SaveWith(f, "off"));
    EXPECT_EQ(BackupNames(f), names);
}

TEST(PhraseFileBackups, RestorePutsTheChosenBackupBackAfterASafetyBackup)
{
    TempHome home;
    BackupScope scope(5);
    Library lib(home);
    TCustomVekFile* f = lib.File();
    ASSERT_TRUE(SaveWith(f, "one"));
    ASSERT_TRUE(SaveWith(f, "two"));    // backup 0 holds: one
    ASSERT_TRUE(SaveWith(f, "three"));  // backup 1 holds: one, two
    auto backups = f->ListBackups();
    ASSERT_EQ(backups.size(), 2u);

    ASSERT_TRUE(f->RestoreBackupFile(backups[0].Path));
    EXPECT_EQ(Names(f), (QStringList{"one"}));
    EXPECT_FALSE(f->Modified());
    // The tree as it was before the restore is the newest backup now.
    backups = f->ListBackups();
    ASSERT_EQ(backups.size(), 3u);
    ASSERT_TRUE(f->RestoreBackupFile(QFileInfo(backups[2].Path).fileName()));
    EXPECT_EQ(Names(f), (QStringList{"one", "two", "three"}));

    // A backup that is gone: an error, the tree stays.
    EXPECT_FALSE(f->RestoreBackupFile(home.Path("nowhere.phr")));
    EXPECT_EQ(Names(f), (QStringList{"one", "two", "three"}));
    EXPECT_FALSE(home.Dialogs->Boxes.empty());

    // With backups off a restore makes no safety backup.
    BackupSettings().BackupCount = 0;
    const size_t before = f->ListBackups().size();
    ASSERT_TRUE(f->RestoreBackupFile(backups[0].Path));
    EXPECT_EQ(f->ListBackups().size(), before);
}

TEST(PhraseFileBackups, ABackupFolderThatCannotBeMadeStillLetsTheSaveHappen)
{
    TempHome home;
    // A plain file stands where the backup base folder should be.
    ASSERT_TRUE(WriteAll(home.Path("blocked"), "x"));
    BackupScope scope(3, home.Path("blocked/"));
    Library lib(home);
    TCustomVekFile* f = lib.File();
    ASSERT_TRUE(SaveWith(f, "one"));
    home.Dialogs->Boxes.clear();
    ASSERT_TRUE(SaveWith(f, "two"));
    ASSERT_EQ(home.Dialogs->Boxes.size(), 1u);
    EXPECT_TRUE(home.Dialogs->Boxes[0].Text.contains("blocked"));
    Library reader(home);
    EXPECT_EQ(Names(reader.File()), (QStringList{"one", "two"}));
}

TEST(PhraseFileCache, AShareThatGoesAwayIsUsedFromItsCacheCopyAndGetsTheChangesBack)
{
    ShareHome sh;
    TempHome& home = sh.Home;
    const QString& share = sh.Share;
    const QString path = share + "/team.phr";
    {
        Library seed(home);
        TCustomVekFile* f = seed.Open(path);
        AddPhrase(f, "stored", "s");
        ASSERT_TRUE(f->AcceptChanges(false, true));
        EXPECT_EQ(QFileInfo(f->GetCachePath()).fileName(), "Local_Cache_" + GetMD5Hex(path).left(6) + "_team.phr");
        EXPECT_TRUE(QFileInfo::exists(f->GetCachePath()));
    }
    ASSERT_TRUE(QDir().rename(share, share + ".away"));
    {
        Library lib(home);
        TCustomVekFile* f = lib.Open(path);
        EXPECT_TRUE(f->CacheLoaded());
        EXPECT_EQ(f->BlockReason(), 0);
        EXPECT_EQ(Names(f), (QStringList{"stored"}));
        AddPhrase(f, "while away", "w");
        EXPECT_TRUE(f->AcceptChanges(false, true));
        EXPECT_FALSE(QFileInfo::exists(share));  // the share is not made anew locally

        ASSERT_TRUE(QDir().rename(share + ".away", share));
        EXPECT_TRUE(f->AcceptChanges(true, true));
        EXPECT_FALSE(f->CacheLoaded());
    }
    Library reader(home);
    EXPECT_EQ(Names(reader.Open(path)), (QStringList{"stored", "while away"}));
}

TEST(PhraseFileCache, ShareLostAfterLoadingSwitchesToTheCacheCopy)
{
    ShareHome sh;
    TempHome& home = sh.Home;
    const QString& share = sh.Share;
    Library lib(home);
    TCustomVekFile* f = lib.Open(share + "/team.phr");
    AddPhrase(f, "one", "1");
    ASSERT_TRUE(f->AcceptChanges(false, true));
    ASSERT_TRUE(QDir().rename(share, share + ".away"));
    AddPhrase(f, "two", "2");
    EXPECT_FALSE(f->AcceptChanges(false, true));  // told: the location is gone
    EXPECT_EQ(lib.SaveFailures.size(), 1);
    EXPECT_TRUE(f->CacheLoaded());
    ASSERT_TRUE(QDir().rename(share + ".away", share));
    EXPECT_TRUE(f->AcceptChanges(true, true));
    Library reader(home);
    EXPECT_EQ(Names(reader.Open(share + "/team.phr")), (QStringList{"one", "two"}));
}

// The stored file on the share was damaged by someone else: it is neither merged nor
// overwritten, the changes wait in the cache copy and reach the file once it is sound.
TEST(PhraseFileCache, ADamagedFileOnAShareStaysAsItIsAndTheChangesWaitInTheCacheCopy)
{
    ShareHome sh;
    TempHome& home = sh.Home;
    const QString& share = sh.Share;
    const QString path = share + "/team.phr";
    Library lib(home);
    TCustomVekFile* f = lib.Open(path);
    ASSERT_TRUE(SaveWith(f, "stored"));
    const QByteArray sound = ReadAll(path);
    const QByteArray damaged = sound.left(sound.size() / 2);
    QThread::msleep(5);
    ASSERT_TRUE(WriteAll(path, damaged));

    EXPECT_FALSE(SaveWith(f, "while damaged"));
    EXPECT_EQ(ReadAll(path), damaged);
    EXPECT_TRUE(f->Modified());
    ASSERT_EQ(lib.SaveFailures.size(), 1);
    EXPECT_TRUE(lib.SaveFailures[0].contains("damaged"));
    EXPECT_TRUE(f->CacheLoaded());
    TVekFile cache(nullptr, nullptr, nullptr, QString(), QString());
    cache.SkipSave = true;
    ASSERT_NO_THROW(cache.ReadStoredFile(f->GetCachePath()));
    EXPECT_EQ(Names(&cache), (QStringList{"stored", "while damaged"}));

    // The user puts the sound version back: the next save brings the changes in.
    QThread::msleep(5);
    ASSERT_TRUE(WriteAll(path, sound));
    EXPECT_TRUE(f->AcceptChanges(true, true));
    EXPECT_FALSE(f->CacheLoaded());
    Library reader(home);
    EXPECT_EQ(Names(reader.Open(path)), (QStringList{"stored", "while damaged"}));
}

TEST(PhraseFileCache, NoCacheCopyForLocalFilesForDoCacheOffOrAReadOnlyCopy)
{
    TempHome home;
    BackupScope scope(0);
    Library lib(home);
    EXPECT_TRUE(lib.File()->GetCachePath().isEmpty());  // a local disk

    const QString share = home.Path("share");
    BackupSettings().IsNetworkPath = [share](const QString& p) { return p.startsWith(share); };
    ASSERT_TRUE(QDir().mkpath(share));
    TCustomVekFile* f = lib.Open(share + "/team.phr");
    const QString cache = f->GetCachePath();
    ASSERT_FALSE(cache.isEmpty());
    f->SetCanCache(false);
    EXPECT_TRUE(f->GetCachePath().isEmpty());
    AddPhrase(f, "one", "1");
    ASSERT_TRUE(f->AcceptChanges(false, true));
    EXPECT_FALSE(QFileInfo::exists(cache));

    f->SetCanCache(true);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).absolutePath()));
    ASSERT_TRUE(WriteAll(cache, "kept"));
    QFile::setPermissions(cache, QFileDevice::ReadOwner);
    AddPhrase(f, "two", "2");
    ASSERT_TRUE(f->AcceptChanges(false, true));
    EXPECT_EQ(ReadAll(cache), "kept");
}

TEST(PhraseFileLoadErrors, EveryFailedLoadKeepsItsOwnFileAndText)
{
    TempHome home;
    PendingFileLoadErrors().clear();
    ASSERT_TRUE(WriteAll(home.Path("one.phr"), "<phrases>\r\n<folder>\r\n"));
    ASSERT_TRUE(WriteAll(home.Path("two.phr"), "<phrases>\r\n<phrase><description>x"));
    Library lib(home);
    TCustomVekFile* one = lib.Open(home.Path("one.phr"));
    TCustomVekFile* two = lib.Open(home.Path("two.phr"));
    ASSERT_EQ(PendingFileLoadErrors().size(), 2);
    const TFileLoadError first = TakeFileLoadError();
    const TFileLoadError second = TakeFileLoadError();
    EXPECT_EQ(first.File, one);
    EXPECT_EQ(second.File, two);
    EXPECT_FALSE(first.Text.isEmpty());
    EXPECT_FALSE(second.Text.isEmpty());
    // Two WM_FILELOADERROR messages went to the window, one per failure.
    QCoreApplication::sendPostedEvents(&home.Window);
    int posted = 0;
    for (const TMessage& m : home.Window.Messages)
        posted += m.Msg == WM_FILELOADERROR ? 1 : 0;
    EXPECT_EQ(posted, 2);
    ForgetFileLoadErrors(two);
    PendingFileLoadErrors().clear();
}
