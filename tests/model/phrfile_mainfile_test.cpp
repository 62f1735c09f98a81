// The main file: its indexes after load, edit and delete, the update brackets,
// locations, the services over all files and the library text.

#include "core/InetU.h"
#include "core/XMLConfigFile.h"
#include "model/ExtendedFile.h"
#include "model/MainFileServices.h"
#include "phrfile_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace phrfile_test;

namespace {

constexpr TExShortcut kCtrlAltS = 0x400 | 0x800 | 'S';
constexpr TExShortcut kCtrlAltT = 0x400 | 0x800 | 'T';

struct Library {
    explicit Library(const TempHome& home, RecordingRegistrar* registrar = nullptr)
    {
        Main.HotkeyRegistrar = registrar;
        Main.SetDocumentsPath(home.Docs());
        Main.OnLog = [this](const QString& m, int) { Log << m; };
        Main.LoadFromXML(QString());
    }
    TCustomVekFile* File() { return Main.MainFile(); }
    QStringList Log; // outlives Main, whose files still log while it goes
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

QList<TVekData*> FindAll(TVekMainFile& main, const QString& text)
{
    QList<TVekData*> found;
    main.FindAutotext(text, &found, true);
    return found;
}

} // namespace

TEST(MainFileIndexes, TriggersAreFoundAfterLoadAfterEditAndNotAfterDelete)
{
    TempHome home;
    {
        RecordingRegistrar keys;
        Library lib(home, &keys);
        TVekPhrase* p =
            AddPhrase(lib.File(), QStringLiteral("sig"), QStringLiteral("Regards"), QStringLiteral("sig|Sg"));
        p->SetHotkey(kCtrlAltS);
        TVekPhrase* r = AddPhrase(lib.File(), QStringLiteral("apples"), QStringLiteral("fruit"));
        r->SetLeftAutoCharsMode(AutotextCharsModes::RegEx);
        r->SetRegEx(QStringLiteral("^\\d+ apples$"));
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    }
    RecordingRegistrar keys;
    Library lib(home, &keys);
    TVekData* p = lib.Main.Find(QStringLiteral("SIG"));
    ASSERT_TRUE(p);
    EXPECT_EQ(FindAll(lib.Main, QStringLiteral("sg")), QList<TVekData*>({p}));
    EXPECT_EQ(keys.Find(kCtrlAltS), std::vector<TVekData*>({p}));
    QList<TStringData> matches;
    lib.Main.FindRegExValue(QStringLiteral("two\r\n12 apples\nend"), &matches, true);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(static_cast<TVekData*>(matches[0].Data)->Description(), QStringLiteral("apples"));
    EXPECT_FALSE(lib.Main.Find(QStringLiteral("apples"))); // a pattern item has no autotext entry

    p->SetAutotext(QStringLiteral("regards"));
    p->SetHotkey(kCtrlAltT);
    EXPECT_FALSE(lib.Main.Find(QStringLiteral("sig")));
    EXPECT_EQ(lib.Main.Find(QStringLiteral("Regards")), p);
    EXPECT_TRUE(keys.Find(kCtrlAltS).empty());
    EXPECT_EQ(keys.Find(kCtrlAltT).size(), 1u);

    p->Delete(false);
    EXPECT_FALSE(lib.Main.Find(QStringLiteral("regards")));
    EXPECT_TRUE(keys.Find(kCtrlAltT).empty());
    EXPECT_TRUE(lib.File()->Modified());
}

// Phrases that share an abbreviation answer newest first: after a load, the last in the
// file first. The cursor popup lists them the other way round, so the user sees them in
// the file's order, however the library came to be saved.
TEST(MainFileIndexes, SharedAbbreviationsAnswerInReverseFileOrderAfterALoad)
{
    TempHome home;
    {
        Library lib(home);
        TCustomVekFile* f = lib.File();
        AddPhrase(f, "one", "1", "sig");
        AddPhrase(f, "other", "x", "sih");
        auto* folder = static_cast<TCustomVekFolder*>(f->Add(VekDataTypes::Folder, "Mail", QString(), true));
        TVekPhrase* two = AddPhrase(folder, "two", "2", "SIG");
        AddPhrase(folder, "three", "3", "sig|sg");
        AddPhrase(f, "four", "4", "sig");
        // Registered last while the library was edited; the load alone decides.
        two->SetAutotext("x");
        two->SetAutotext("SIG");
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    }
    Library lib(home);
    QStringList order;
    for (TVekData* d : FindAll(lib.Main, "Sig"))
        order << d->Description();
    EXPECT_EQ(order, QStringList({"four", "three", "two", "one"}));
    QList<const TStringData*> entries;
    lib.Main.FindAutotextValue("sig", &entries, true, false, 0);
    order.clear();
    for (const TStringData* e : entries)
        order << static_cast<TVekData*>(e->Data)->Description();
    EXPECT_EQ(order, QStringList({"four", "three", "two", "one"}));
}

TEST(MainFileIndexes, UpdateBracketsNestAndAnUnmatchedEndIsOnlyLogged)
{
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    TVekPhrase* a = AddPhrase(f, "a", "a");
    TVekPhrase* b = AddPhrase(f, "b", "b");
    TVekPhrase* c = AddPhrase(f, "c", "c");

    lib.Main.BeginUpdate();
    lib.Main.BeginUpdate();
    a->SetAutotext("zz");
    b->SetAutotext("mm");
    c->SetAutotext("aa|zz2");
    lib.Main.EndUpdate();
    EXPECT_TRUE(lib.Main.Updating());
    lib.Main.EndUpdate();
    EXPECT_FALSE(lib.Main.Updating());
    EXPECT_EQ(lib.Main.Find("ZZ"), a);
    EXPECT_EQ(lib.Main.Find("mm"), b);
    EXPECT_EQ(lib.Main.Find("zz2"), c);
    QStringList all;
    lib.Main.GetAutotextList(all);
    EXPECT_EQ(all, QStringList({"aa", "mm", "zz", "zz2"}));

    // Unregistering inside a bracket removes every entry of the item, whatever it says.
    lib.Main.BeginUpdate();
    lib.Main.RegisterAutotext(QStringLiteral("extra"), c);
    lib.Main.UnRegisterAutotext("nothing like it", c);
    lib.Main.EndUpdate();
    EXPECT_FALSE(lib.Main.Find("aa"));
    EXPECT_FALSE(lib.Main.Find("extra"));

    lib.Main.EndUpdate(); // unmatched
    EXPECT_TRUE(lib.Log.contains("Unmatched EndUpdate of the main file"));
    EXPECT_FALSE(lib.Main.Updating());
    lib.Main.BeginUpdate();
    b->SetAutotext("new");
    EXPECT_TRUE(lib.Main.Updating());
    lib.Main.EndUpdate();
    EXPECT_EQ(lib.Main.Find("new"), b);
}

TEST(MainFileIndexes, RegistrationEdgeCases)
{
    TempHome home;
    Library lib(home);
    TVekPhrase* p = AddPhrase(lib.File(), "p", "p");
    TVekPhrase* q = AddPhrase(lib.File(), "q", "q");
    struct Case {
        const char* text;
        bool registered;
        QStringList keys;
    } cases[] = {
        {"a|b|a", true, {"a", "b"}},
        {"a||b", true, {"a", "b"}},
        {"", false, {}},
        {"|", false, {}},
        {"Ab|ab", true, {"Ab", "ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lib.Main.RegisterAutotext(QString::fromUtf8(c.text), p), c.registered);
        QStringList keys;
        lib.Main.GetAutotextList(keys);
        keys.sort();
        QStringList expected = c.keys;
        expected.sort();
        EXPECT_EQ(keys, expected);
        lib.Main.UnRegisterAutotext(c.text, p);
    }
    lib.Main.RegisterAutotext(QStringLiteral("Ab|ab"), p);
    EXPECT_EQ(FindAll(lib.Main, "AB").size(), 1); // one item, whatever case
    lib.Main.RegisterAutotext(QStringLiteral("SIG"), q);
    lib.Main.RegisterAutotext(QStringLiteral("sig"), p);
    EXPECT_EQ(FindAll(lib.Main, "Sig").size(), 2);
    EXPECT_FALSE(lib.Main.RegisterHotkey(0, p));
    EXPECT_FALSE(lib.Main.RegisterHotkey(kCtrlAltS, p)); // no registry installed: refused, logged
    EXPECT_FALSE(lib.Main.RegisterRegExp(QString(), p));
    EXPECT_FALSE(lib.Main.Find(QString()));
    lib.Main.FindAutotext("sig", nullptr, true);
}

TEST(MainFileLocations, SetLocationAnswersAndGuardsTheOldPath)
{
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    AddPhrase(f, "p", "text", "kept");
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    const QByteArray stored = ReadAll(home.DefaultFile());
    int loads = 0;
    lib.Main.OnStartLoad = [&](TCustomVekFile*) { ++loads; };

    EXPECT_EQ(f->SetLocation(home.DefaultFile(), VekFileTypes::Local, true), slSet);
    EXPECT_EQ(loads, 0);

    auto* second = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "second", QString(), true));
    ASSERT_EQ(second->SetLocation(home.Path("second.phr"), VekFileTypes::Local, true), slSet);
    EXPECT_EQ(second->SetLocation(home.DefaultFile(), VekFileTypes::Local, true), slDuplicate);
    EXPECT_EQ(second->SetLocation(home.Docs() + "../Quillet/./phrases.phr", VekFileTypes::Local, true), slDuplicate);
    EXPECT_TRUE(lib.Log.contains("Duplicate location"));
    EXPECT_TRUE(lib.Main.CheckDuplicatePath(home.Docs() + "PHRASES.phr", VekFileTypes::Local, nullptr));
    EXPECT_FALSE(lib.Main.CheckDuplicatePath(home.DefaultFile(), VekFileTypes::Local, second));
    EXPECT_TRUE(lib.Main.CheckDuplicatePath(home.DefaultFile(), VekFileTypes::Local, f));
    EXPECT_FALSE(lib.Main.CheckDuplicatePath(home.DefaultFile(), 9, nullptr));

    struct Case {
        const char* path;
        TVekFileType type;
        int answer;
    } cases[] = {
        {"ftp://host/lib.phr", VekFileTypes::URL, slCheckFailed},
        {"gopher://host/lib.phr", VekFileTypes::URL, slCheckFailed},
        {"http://host/lib.txt", VekFileTypes::URL, slCheckFailed},
        {"ftp://host/dir/lib.txt", VekFileTypes::FTP, slCheckFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(f->SetLocation(c.path, c.type, true), c.answer);
        EXPECT_EQ(f->FileType(), VekFileTypes::Local);
        EXPECT_EQ(f->fLocalLocation, home.DefaultFile());
    }

    // Moving the file to another kind: the old path is told, and never written again.
    QString oldPath, newPath;
    lib.Main.OnFileLocationChanged = [&](TCustomVekFile*, const QString& o, const QString& n, bool& shouldSave) {
        oldPath = o;
        newPath = n;
        shouldSave = true;
    };
    EXPECT_EQ(f->SetLocation(" www.example.org/team.phr ", VekFileTypes::URL, true), slSet);
    EXPECT_EQ(oldPath, home.DefaultFile());
    EXPECT_EQ(newPath, "www.example.org/team.phr");
    EXPECT_EQ(f->FileType(), VekFileTypes::URL);
    EXPECT_TRUE(f->fLocalLocation.isEmpty());
    EXPECT_TRUE(f->GetLocalLocation().isEmpty());
    EXPECT_EQ(f->GetCurrentFile(false), "www.example.org/team.phr");
    // The download runs on its worker; the file is blocked once it failed.
    while (f->TransferRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(f->BlockReason(), 12);
    EXPECT_TRUE(lib.Main.AcceptChanges(true, true));
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);
}

TEST(MainFileLocations, UnsavedChangesKeepTheOldLocation)
{
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    AddPhrase(f, "p", "text", "kept");
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    AddPhrase(f, "unsaved", "text", "fresh");
    QFile::setPermissions(home.DefaultFile(), QFileDevice::ReadOwner);
    EXPECT_EQ(f->SetLocation(home.Path("other.phr"), VekFileTypes::Local, true), slCheckFailed);
    EXPECT_EQ(f->fLocalLocation, home.DefaultFile());
    EXPECT_TRUE(lib.Main.Find("fresh"));
    EXPECT_TRUE(f->Modified());
    QFile::setPermissions(home.DefaultFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(f->SetLocation(home.Path("other.phr"), VekFileTypes::Local, true), slSet);
    Library again(home);  // the default file got the changes before the move
    EXPECT_TRUE(again.Main.Find("fresh"));
}

TEST(MainFileLocations, AnsweringNoSaveLeavesTheOldFileAsItWas)
{
    TempHome home;
    Library lib(home);
    TCustomVekFile* f = lib.File();
    AddPhrase(f, "p", "text");
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    const QByteArray stored = ReadAll(home.DefaultFile());
    AddPhrase(f, "unsaved", "text");
    lib.Main.OnFileLocationChanged = [](TCustomVekFile*, const QString&, const QString&, bool& shouldSave) {
        shouldSave = false;
    };
    ASSERT_EQ(f->SetLocation(home.Path("elsewhere/new.phr"), VekFileTypes::Local, true), slSet);
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);
    EXPECT_EQ(f->Count(), 0);
    EXPECT_EQ(f->BlockReason(), 0);
}

TEST(MainFileLocations, LocationTextsByKind)
{
    struct Case {
        const char* in;
        const char* sql;
        const char* dropbox;
    } cases[] = {
        {"server:/data/team", "server:/data/team.veksql", "server-/data/team.phr"},
        {"server:/data/team.fdb", "server:/data/team.veksql", "server-/data/team.fdb.phr"},
        {"server:/data/team.VEKSQL", "server:/data/team.VEKSQL", "server-/data/team.VEKSQL.phr"},
        {"server:/data/", "server:/data/phrases.veksql", "server-/data/.phr"},
        {"c:\\lists\\x", "c:\\lists\\x.veksql", "c-_lists_x.phr"},
        {"server:", "server:", "server-.phr"},
        {"/lists/Team.PHR", "/lists/Team.veksql", "/lists/Team.PHR"},
        {"/lists/a?b*\"c|d", "/lists/a?b*\"c|d.veksql", "/lists/abc-d.phr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SQLLocationWithExt(c.in), QString::fromUtf8(c.sql));
        EXPECT_EQ(DropBoxSafePath(c.in), QString::fromUtf8(c.dropbox));
    }
    EXPECT_TRUE(CheckURLPath(" WWW.host.org/a.PHR "));
    EXPECT_TRUE(CheckURLPath("http://host/a.phr"));
    EXPECT_TRUE(CheckURLPath("https://host/a.phr"));
    EXPECT_TRUE(CheckFTPPath("ftp://user:pw@host:21/dir/a.phr"));
    EXPECT_FALSE(CheckFTPPath("ftp://host/dir/a.txt"));
}

TEST(MainFileServices, AggregatesOverTheFiles)
{
    TempHome home;
    // Counted up to the files' removal when the main file ends: it outlives the main file.
    int policies = 0;
    TVekMainFile main(nullptr, "anna", QString(), QString());
    main.SetDocumentsPath(home.Docs());
    main.SetClipboardCacheActive(true);
    EXPECT_EQ(main.FilesCount(), 0);
    EXPECT_TRUE(main.AllFilesReadOnly());
    EXPECT_FALSE(main.WriteAllowed());
    EXPECT_TRUE(main.ConfigAllowed());
    EXPECT_FALSE(main.MainFile());

    auto* a = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, "a", QString(), true));
    auto* b = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, "b", QString(), true));
    EXPECT_EQ(main.FilesCount(), 2);
    EXPECT_EQ(main.MainFile(), a);
    EXPECT_TRUE(a->IsMainFile());
    EXPECT_FALSE(b->IsMainFile());
    EXPECT_FALSE(main.AllFilesReadOnly());
    EXPECT_TRUE(main.WriteAllowed());
    main.OnNetworkPoliciesChanged = [&](bool, bool) { ++policies; };
    a->SetBlockWrite(12);
    b->SetBlockWrite(12);
    EXPECT_EQ(policies, 2);
    EXPECT_TRUE(main.AllFilesReadOnly());
    EXPECT_FALSE(main.CheckFilesBlockReason(12)); // the root's own reason is 0
    a->SetBlockWrite(0);
    b->SetBlockWrite(0);
    EXPECT_TRUE(main.CheckFilesBlockReason(0));

    a->SetBusy(true, "/home/someone/with/a/very/long/path/to/the/shared/phrases/folder/user.lock");
    b->SetBusy(true, "bob");
    EXPECT_EQ(
        main.GetBusyUsers(false), "/home/someone/with/a/very/long/path/to/the/shared/phrases/folder/user.lock, bob");
    const QString shortened = main.GetBusyUsers(true);
    EXPECT_TRUE(shortened.endsWith(", bob"));
    EXPECT_LE(shortened.indexOf(','), 60);

    int waits = 0;
    main.SetUDPCallback([&](bool on) { waits += on ? 1 : -1; });
    a->SetBusy(false);
    a->SetFileType(VekFileTypes::NetworkServer);
    main.AddToWaitList(a);
    EXPECT_TRUE(main.InWaitList(a));
    EXPECT_EQ(waits, 1); // joined by the kind change; listed once
    a->SetFileType(VekFileTypes::Local);
    EXPECT_FALSE(main.InWaitList(a));
    a->SetConnected(true);
    main.AddToWaitList(a); // connected files do not wait
    EXPECT_FALSE(main.InWaitList(a));

    // A network-server file that is connected and may not write or configure.
    b->SetBusy(false);
    a->SetFileType(VekFileTypes::NetworkServer);
    a->SetCanWrite(false);
    a->SetCanConfig(false);
    EXPECT_FALSE(main.ConfigAllowed());
    EXPECT_TRUE(main.WriteAllowed()); // b still may
    EXPECT_FALSE(a->CheckCanDelete());
}

TEST(MainFileServices, AcceptChangesSavesListsOnlyWhenAsked)
{
    TempHome home;
    Library lib(home);
    lib.Main.SetClipboardCacheActive(true);
    TExtendedFile* clip = lib.Main.ClipboardCache();
    ASSERT_TRUE(clip);
    clip->SetClearOnExit(false);
    AddPhrase(clip, "copied", "copied text");
    AddPhrase(lib.File(), "p", "text");
    ASSERT_TRUE(clip->Modified());
    EXPECT_TRUE(lib.Main.AnyFileModified());
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_TRUE(clip->Modified());
    EXPECT_FALSE(lib.File()->Modified());
    EXPECT_FALSE(QFileInfo::exists(lib.Main.ExtendedFilePath(ExtendedTypes::ClipCache)));
    EXPECT_TRUE(lib.Main.AcceptChanges(false, true));
    EXPECT_FALSE(clip->Modified());
    EXPECT_TRUE(QFileInfo::exists(lib.Main.ExtendedFilePath(ExtendedTypes::ClipCache)));
    EXPECT_TRUE(lib.Log.filter("Saved all files in:").size() >= 2);
}

TEST(MainFileServices, PopupFirstLevelCountsAndPasswordsAtStart)
{
    TempHome home;
    {
        Library lib(home);
        lib.Main.SetClipboardCacheActive(true);
        TCustomVekFolder* folder = AddFolder(lib.File(), "folder");
        AddPhrase(folder, "inside", "x");
        AddPhrase(lib.File(), "one", "1");
        AddPhrase(lib.File(), "two", "2");
        QList<TCustomVekData*> first;
        lib.Main.GetPopupFirstLevel(first);
        ASSERT_EQ(first.size(), 4);
        EXPECT_EQ(first[0], lib.Main.ClipboardCache());
        EXPECT_EQ(first[1], folder);
        EXPECT_EQ(first[2]->Description(), "one");
        EXPECT_EQ(first[3]->Description(), "two");
        ASSERT_TRUE(lib.File()->ProcWPDWrite(QStringLiteral("open"), false, true));
    }
    // At start only files asked at start ask while loading; the shell asks the others
    // when the phrase manager opens.
    int counts = 0;
    TVekMainFile main(nullptr, "anna", QString(), QString());
    main.SetDocumentsPath(home.Docs());
    main.OnCountChange = [&](TCustomVekData*) { ++counts; };
    main.fAskIfOnStart = true;
    ScriptedPassword prompt{{"wrong", ""}};
    SetPasswordPrompt(std::ref(prompt));
    main.LoadFromXML(QString());
    EXPECT_LE(counts, 2); // the new file and its load: not once per item
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_EQ(main.MainFile()->TotalCount(), 4);
    EXPECT_TRUE(main.CheckPasswords(true, false)); // not asked at start: passes
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_FALSE(main.CheckPasswords(false, true));
    EXPECT_EQ(prompt.asked, 2);
    ScriptedPassword right{{"open"}};
    SetPasswordPrompt(std::ref(right));
    EXPECT_TRUE(main.CheckPasswords(true, true));
    EXPECT_EQ(right.asked, 1);
    counts = 0;
    AddPhrase(main.MainFile(), "three", "3");
    EXPECT_EQ(counts, 1);
}

TEST(MainFileServices, LibraryTextOpensFilesAndListsAndSettingsForgetDesktopNodes)
{
    TempHome home;
    const QString other = home.Path("team/team.phr");
    QDir().mkpath(home.Path("team"));
    QDir().mkpath(Folders().DataFolder);
    {
        Library lib(home);
        auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        ASSERT_EQ(f->SetLocation(other, VekFileTypes::Local, true), slSet);
        EXPECT_EQ(f->BlockReason(), 0);
        AddPhrase(f, "t", "team text", "tt");
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
    }
    TVekMainFile main(nullptr, "anna", QString(), QString());
    main.SetDocumentsPath(home.Docs());
    int created = 0;
    main.OnExtendedCreate = [&](TExtendedType kind, TExtendedFile* list) {
        EXPECT_EQ(kind, ExtendedTypes::LastUsed);
        EXPECT_TRUE(list);
        ++created;
    };
    const QString library =
        QStringLiteral("<xml>\r\n<file><description>%1</description>\r\n<location>%2</location>\r\n"
                       "<cacheloaded>False</cacheloaded>\r\n</file>\r\n<lastused>\r\n</lastused>\r\n</xml>\r\n")
            .arg(QString::fromLatin1(QByteArray("Team").toBase64()), QString::fromLatin1(other.toUtf8().toBase64()));
    main.LoadFromXML(library);
    EXPECT_EQ(main.FilesCount(), 1); // no default file: one is open
    EXPECT_TRUE(main.Find("tt"));
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(main.LastItemsFolder());
    EXPECT_TRUE(main.LastItemsActive());
    // The reference node of a plain local file.
    const QString reference = main.MainFile()->GenXMLNode(true);
    EXPECT_TRUE(reference.startsWith("<file><description>"));
    EXPECT_TRUE(reference.contains("<location>"));
    EXPECT_TRUE(reference.endsWith("<cacheloaded>False</cacheloaded>\r\n</file>\r\n"));
    EXPECT_FALSE(reference.contains("<type>"));

    // The desktop node of a file goes with its old location.
    TXMLConfigFile* desktop = main.DesktopConfig();
    ASSERT_TRUE(desktop);
    const QString node = "file_" + GetMD5Hex(other);
    desktop->ForceNodes("desktop/" + node + "/folder_2");
    desktop->UpdateFile();
    ASSERT_EQ(main.MainFile()->SetLocation(home.Path("moved.phr"), VekFileTypes::Local, true), slSet);
    EXPECT_FALSE(desktop->PathExists("desktop/" + node));
    EXPECT_FALSE(ReadAll(desktop->FileName()).contains(node.toUtf8()));
}

// The open phrase files are kept in a list of their reference nodes: the next start
// opens the same files; a start without a list, or with one that names no file, opens
// the default file; a damaged list is kept beside and the default file opens.
TEST(MainFileServices, TheOpenFilesComeBackFromTheirList)
{
    TempHome home;
    const QString list = Folders().DataFolder + OpenFilesListName;
    const QString team = home.Path("team/team.phr");
    QDir().mkpath(home.Path("team"));
    {
        Library lib(home);
        AddPhrase(lib.File(), "own", "own text", "ow");
        auto* f = static_cast<TCustomVekFile*>(lib.Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        ASSERT_EQ(f->SetLocation(team, VekFileTypes::Local, true), slSet);
        AddPhrase(f, "t", "team text", "tt");
        ASSERT_TRUE(lib.Main.AcceptChanges(false, false));
        QString error;
        ASSERT_TRUE(SaveOpenFilesList(list, OpenFilesListText(lib.Main), &error)) << error.toStdString();
    }
    {
        TVekMainFile main(nullptr, "anna", QString(), QString());
        main.SetDocumentsPath(home.Docs());
        QString error;
        EXPECT_TRUE(LoadOpenFilesList(main, list, &error)) << error.toStdString();
        ASSERT_EQ(main.FilesCount(), 2);
        EXPECT_EQ(main.MainFile()->GetLocalLocation(), home.DefaultFile());
        EXPECT_TRUE(main.Find("ow"));
        EXPECT_TRUE(main.Find("tt"));
        // Unchanged, the list is not written again: a full disk does not matter then.
        EXPECT_TRUE(test_support::UnderFileSizeLimit(1, [&] { return SaveOpenFilesList(list, OpenFilesListText(main), nullptr); }));
        // A changed list that cannot be written leaves the earlier one.
        const QByteArray before = ReadAll(list);
        main.FileList.last()->Delete(true);
        EXPECT_FALSE(test_support::UnderFileSizeLimit(16, [&] { return SaveOpenFilesList(list, OpenFilesListText(main), &error); }));
        EXPECT_EQ(ReadAll(list), before);
    }

    const struct {
        const char* Name;
        QByteArray Stored;  // the list's bytes; null: no list
        bool Ok;
    } cases[] = {
        {"no list", QByteArray(), true},
        {"a list without files", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n</xml>\r\n", true},
        {"a damaged list", "<?xml version=\"1.0\"?>\r\n<xml>\r\n<file><description>", false},
        {"not a list", QByteArray("\x00\xff\x13 binary", 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(list);
        QFile::remove(list + ".damaged");
        if (!c.Stored.isNull()) {
            ASSERT_TRUE(WriteAll(list, c.Stored));
        }
        TVekMainFile main(nullptr, "anna", QString(), QString());
        main.SetDocumentsPath(home.Docs());
        QString error;
        EXPECT_EQ(LoadOpenFilesList(main, list, &error), c.Ok) << error.toStdString();
        ASSERT_EQ(main.FilesCount(), 1);
        EXPECT_EQ(main.MainFile()->GetLocalLocation(), home.DefaultFile());
        EXPECT_TRUE(main.Find("ow"));
        if (!c.Ok) {
            EXPECT_TRUE(error.contains(".damaged"));
            EXPECT_EQ(ReadAll(list + ".damaged"), c.Stored);
            EXPECT_FALSE(QFile::exists(list));
        }
    }
}
