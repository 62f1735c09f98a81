// The phrase files at the end of a process that lost its display: the saving step in a
// child forked half way through a save, the rescue of changes whose location cannot
// take them, and a file whose folder is missing (an unmounted share).

#include "model/FileMerge.h"
#include "model/MainFileServices.h"
#include "phrfile_util.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace phrfile_test;

namespace {

using EndLibrary = TLibraryWithFiles;

bool EndStoredHas(const QString& Path, const QString& Autotext)
{
    TempHome reader;
    EndLibrary lib(reader);
    auto* f = lib.Open(Path);
    return lib.Main.Find(Autotext) != nullptr && f->Count() > 0;
}

} // namespace

// The end comes from within a save (the save lets the event loop run, the toolkit finds
// its X server gone and the program forks its saving child there): the child holds a copy
// of the half-done save, with the stored file's lock taken. Its saving step makes the
// save again, and the change is in the stored file; before, the child skipped the file
// as "being saved" and the change was lost.
TEST(PhraseFileEnd, TheSavingChildMakesAgainTheSaveItWasForkedIn)
{
    TempHome home;
    EndLibrary lib(home);
    TCustomVekFile* f = lib.File();
    AddPhrase(f, "first", "first text", "qfirst");
    ASSERT_TRUE(lib.Main.AcceptChanges(false, true));
    AddPhrase(f, "edit", "the edit", "qedit");
    ASSERT_TRUE(f->Modified());

    int childStatus = -1;
    bool forked = false;
    bool storedByChild = false;
    lib.Main.OnStartSave = [&](TCustomVekFile* saving) {
        if (forked || saving != f)
            return;
        forked = true;
        ASSERT_TRUE(f->IsSaving());
        const pid_t child = ::fork();
        if (child == 0) {
            TStoredFileLock::ReleaseInherited();
            const auto r = saving->SaveAtEnd();
            ::_exit(r == TCustomVekFile::TEndSave::Saved ? 0 : 10 + int(r));
        }
        ASSERT_GT(child, 0);
        ::waitpid(child, &childStatus, 0);
        // The parent has not written yet: what is stored now is the child's.
        storedByChild = EndStoredHas(home.DefaultFile(), "qedit");
    };
    ASSERT_TRUE(lib.Main.AcceptChanges(false, true));
    ASSERT_TRUE(forked);
    ASSERT_TRUE(WIFEXITED(childStatus)) << "signal " << WTERMSIG(childStatus);
    EXPECT_EQ(WEXITSTATUS(childStatus), 0);
    EXPECT_TRUE(storedByChild);
}

// A save that failed keeps the file modified: at the end the saving step rescues the
// changes, into the configuration folder when the file's own folder is gone, and
// creates no folder where the file was.
TEST(PhraseFileEnd, ChangesWhoseSaveFailsAreRescuedAndNoFolderIsMade)
{
    TempHome home;
    QTemporaryDir outside;
    const QString share = outside.filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    EndLibrary lib(home);
    TCustomVekFile* f = lib.Open(share + "/team.phr");
    AddPhrase(f, "one", "one text", "qone");
    ASSERT_TRUE(lib.Main.AcceptChanges(false, true));
    // The share goes away; a change follows.
    ASSERT_TRUE(QDir(share).removeRecursively());
    AddPhrase(f, "two", "two text", "qtwo");
    RescuedChanges().clear();
    EXPECT_EQ(f->SaveAtEnd(), TCustomVekFile::TEndSave::Rescued);
    ASSERT_EQ(RescuedChanges().size(), 1);
    const QString copy = RescuedChanges().constFirst().SavedAs;
    RescuedChanges().clear();
    EXPECT_TRUE(copy.startsWith(Folders().DataFolder)) << copy.toStdString();
    EXPECT_TRUE(EndStoredHas(copy, "qtwo"));
    EXPECT_FALSE(QFileInfo::exists(share));
    // Nothing more to save: a second step finds the file unchanged.
    EXPECT_EQ(lib.File()->SaveAtEnd(), TCustomVekFile::TEndSave::Unchanged);
}

// A phrase file of the library whose folder is missing when the library opens: the file
// shows read-only and is not modified by its load, so that nothing tries to save it (the
// failed-save question would hold up expansion), and nothing makes its folder.
TEST(PhraseFileEnd, AFileWhoseFolderIsMissingIsNotModifiedByItsLoad)
{
    TempHome home;
    QTemporaryDir outside;
    const QString share = outside.filePath("mnt/share");
    ASSERT_TRUE(QDir().mkpath(share));
    const QString openFiles = Folders().DataFolder + OpenFilesListName;
    {
        EndLibrary lib(home);
        AddPhrase(lib.File(), "own", "own text", "qown");
        AddPhrase(lib.Open(share + "/team.phr"), "team", "team text", "qteam");
        ASSERT_TRUE(lib.Main.AcceptChanges(false, true));
        QString error;
        ASSERT_TRUE(SaveOpenFilesList(openFiles, OpenFilesListText(lib.Main), &error)) << error.toStdString();
    }
    ASSERT_TRUE(QDir(outside.filePath("mnt")).removeRecursively());
    TVekMainFile main(nullptr, "anna", QString(), QString());
    main.SetDocumentsPath(home.Docs());
    QStringList failures;
    main.OnSaveFailed = [&failures](TCustomVekFile*, const QString& reason) { failures << reason; };
    QString error;
    ASSERT_TRUE(LoadOpenFilesList(main, openFiles, &error)) << error.toStdString();
    ASSERT_EQ(main.FileList.size(), 2);
    TCustomVekFile* team = main.FileList.at(1);
    EXPECT_TRUE(team->IsReadOnly());
    EXPECT_FALSE(team->Modified());
    EXPECT_FALSE(main.AnyFileModified());
    EXPECT_TRUE(main.Find("qown"));
    // What a typed expansion saves afterwards (the main file's own change) fails nothing.
    AddPhrase(main.MainFile(), "more", "more text", "qmore");
    EXPECT_TRUE(main.AcceptChanges(false, true));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("mnt")));
}

// Folders are made only among the user's own.
TEST(PhraseFileEnd, FoldersAreMadeOnlyAmongTheUsersOwn)
{
    TempHome home;
    const struct {
        QString Path;
        bool Allowed;
    } cases[] = {
        {QDir::homePath() + "/Documents/Quillet/more", QDir::homePath() != "/"},
        {Folders().DataFolder + "backups", true},
        {Folders().DocumentsFolder + "team", true},
        {"/", false},
        {"/quillet-no-such-share/lists", QDir::homePath() == "/quillet-no-such-share"},
        {"/mnt/share", false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayMakeFolder(c.Path), c.Allowed) << c.Path.toStdString();
}
