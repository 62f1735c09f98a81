// The automatic lists: switching them on and off, their limits, what they keep
// when saved, and the autocorrect list that outlives every start.

#include "model/ExtendedFile.h"
#include "model/MainFileServices.h"
#include "phrfile_util.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace phrfile_test;

namespace {

QStringList Names(TCustomVekFolder* f)
{
    QStringList r;
    for (TCustomVekData* c = f->FirstChild(); c; c = c->NextData())
        r << c->Description();
    return r;
}

// A library without phrase files whose lists live in the temporary home.
struct Root {
    explicit Root(const TempHome& home) { Main.SetDocumentsPath(home.Docs()); }
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

// A library with its default phrase file.
struct Library {
    explicit Library(const TempHome& home)
    {
        Main.SetDocumentsPath(home.Docs());
        Main.LoadFromXML(QString());
    }
    TCustomVekFile* File() { return Main.MainFile(); }
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

TExtendedFile* FilledList(TVekMainFile& main, int entries)
{
    main.SetLastItemsActive(true);
    TExtendedFile* list = main.LastItemsFolder();
    for (int i = 0; i < entries; ++i)
        AddPhrase(list, QString::number(i), QStringLiteral("entry"));
    return list;
}

} // namespace

TEST(AutomaticLists, SwitchingOnAndOffTwiceLeavesNoFile)
{
    TempHome home;
    Root root(home);
    int created = 0, deleted = 0;
    root.Main.OnExtendedCreate = [&](TExtendedType k, TExtendedFile* f) {
        EXPECT_EQ(k, ExtendedTypes::ClipCache);
        EXPECT_TRUE(f);
        ++created;
    };
    root.Main.OnExtendedDeleted = [&](TExtendedType k, TExtendedFile* f) {
        EXPECT_EQ(k, ExtendedTypes::ClipCache);
        EXPECT_FALSE(f);
        ++deleted;
    };
    for (int i = 0; i < 2; ++i) {
        root.Main.SetClipboardCacheActive(true);
        TExtendedFile* clip = root.Main.ClipboardCache();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->ExType(), ExtendedTypes::ClipCache);
        EXPECT_EQ(clip->GetLocalLocation(), home.Docs() + "clipboard.phr");
        EXPECT_EQ(root.Main.FirstChild(), clip);
        EXPECT_FALSE(clip->Modified());
        AddPhrase(clip, "copied", "text");
        EXPECT_TRUE(clip->AcceptChanges(false, true));
        EXPECT_TRUE(QFileInfo::exists(home.Docs() + "clipboard.phr"));
        root.Main.SetClipboardCacheActive(false);
        EXPECT_FALSE(root.Main.ClipboardCache());
        EXPECT_FALSE(QFileInfo::exists(home.Docs() + "clipboard.phr"));
    }
    EXPECT_EQ(created, 2);
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(root.Main.Modified());
}

TEST(AutomaticLists, LimitsAreKeptByDroppingTheLastEntries)
{
    TempHome home;
    Root root(home);
    TExtendedFile* list = FilledList(root.Main, 20);
    EXPECT_EQ(list->MaxItemsCount(), 20);
    AddPhrase(list, "new", "entry");
    EXPECT_EQ(list->Count(), 20);
    EXPECT_EQ(list->LastChild()->Description(), "new");
    EXPECT_EQ(Names(list).mid(18), QStringList({"18", "new"}));

    list->SetMaxItemsCount(5);
    EXPECT_EQ(Names(list), QStringList({"0", "1", "2", "3", "4"}));
    list->SetMaxItemsCount(-3); // ignored
    EXPECT_EQ(list->MaxItemsCount(), 5);

    // Inserting at the front drops from the end.
    list->InsertNew(nullptr, VekDataTypes::Phrase, "front", QString(), false);
    EXPECT_EQ(Names(list), QStringList({"front", "0", "1", "2", "3"}));

    // A limit of 0: the next Add makes it 1 and keeps all; the one after empties first.
    list->SetMaxItemsCount(0);
    EXPECT_EQ(list->Count(), 0);
    AddPhrase(list, "a", "x");
    EXPECT_EQ(list->MaxItemsCount(), 1);
    EXPECT_EQ(Names(list), QStringList({"a"}));
    AddPhrase(list, "c", "x");
    EXPECT_EQ(Names(list), QStringList({"c"}));

    // With the limit 1, inserting next to an entry keeps that neighbour.
    list->InsertNew(list->FirstChild(), VekDataTypes::Phrase, "d", QString(), false);
    EXPECT_EQ(Names(list), QStringList({"c", "d"}));
}

TEST(AutomaticLists, ClearedOnExitKeepsSettingsOnlyAndAutocorrectKeepsEntries)
{
    TempHome home;
    {
        Root root(home);
        TExtendedFile* list = FilledList(root.Main, 15);
        list->SetMaxItemsCount(25);
        EXPECT_TRUE(list->ClearOnExit());
        root.Main.SetAutoCorrectFolderActive(true);
        TExtendedFile* ac = root.Main.AutoCorrectFolder();
        ASSERT_TRUE(ac);
        EXPECT_FALSE(ac->ClearOnExit());
        EXPECT_EQ(ac->MaxItemsCount(), 9999);
        EXPECT_FALSE(ac->AutoPaste());
        EXPECT_TRUE(ac->CaseSensitive());
        AddPhrase(ac, "teh", "the", "teh");
        AddPhrase(ac, "adn", "and", "adn");
        EXPECT_TRUE(root.Main.AcceptChanges(false, true));
    }
    Root root(home);
    root.Main.SetLastItemsActive(true);
    TExtendedFile* list = root.Main.LastItemsFolder();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->MaxItemsCount(), 25);
    EXPECT_TRUE(list->ClearOnExit());
    EXPECT_EQ(list->Description(), VekText(332));

    root.Main.SetAutoCorrectFolderActive(true);
    TExtendedFile* ac = root.Main.AutoCorrectFolder();
    EXPECT_EQ(Names(ac), QStringList({"teh", "adn"}));
    EXPECT_EQ(ac->MaxItemsCount(), 9999);
    EXPECT_TRUE(root.Main.Find("adn"));
}

TEST(AutomaticLists, StartingWithoutFilesKeepsTheAutocorrectList)
{
    TempHome home;
    {
        Root root(home);
        root.Main.SetAutoCorrectFolderActive(true);
        AddPhrase(root.Main.AutoCorrectFolder(), "recieve", "receive", "recieve");
        root.Main.SetClipboardCacheActive(true);
        root.Main.SetLastSentenceActive(true);
        AddPhrase(root.Main.LastSentenceFolder(), "s", "sentence");
        EXPECT_TRUE(root.Main.AcceptChanges(false, true));
    }
    for (const char* name : {"autocorrect.phr", "lasttext.phr"})
        EXPECT_TRUE(QFileInfo::exists(home.Docs() + name)) << name;
    WriteAll(home.Docs() + "lastused.phr", "stale");
    WriteAll(home.Docs() + "clipboard.phr", "stale");

    Root root(home);
    root.Main.LoadFromXML(QString());
    EXPECT_EQ(root.Main.FilesCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(home.Docs() + "autocorrect.phr"));
    for (const char* name : {"clipboard.phr", "lasttext.phr", "lastused.phr"})
        EXPECT_FALSE(QFileInfo::exists(home.Docs() + name)) << name;
    // The shell switches the list on from its settings: the learned entries are there.
    root.Main.SetAutoCorrectFolderActive(true);
    EXPECT_TRUE(root.Main.Find("recieve"));
}

TEST(AutomaticLists, ListDocumentsReadTheirOwnSettings)
{
    TempHome home;
    QDir().mkpath(home.Docs());
    struct Case {
        const char* fields;
        int max;
        bool clear;
    } cases[] = {
        {"<maxcount>7</maxcount>\r\n<clearonexit>False</clearonexit>\r\n", 7, false},
        {"", 20, true},
        {"<maxcount>many</maxcount>\r\n<clearonexit>perhaps</clearonexit>\r\n", 20, true},
        {"<type>3</type>\r\n<server>c2VydmVy</server>\r\n", 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n"
                                           "<description>b3Rocg==</description>\r\n%1</phrases>\r\n")
                                .arg(QString::fromLatin1(c.fields));
        WriteAll(home.Docs() + "lasttext.phr", doc.toUtf8());
        Root root(home);
        root.Main.SetLastSentenceActive(true);
        TExtendedFile* list = root.Main.LastSentenceFolder();
        EXPECT_EQ(list->MaxItemsCount(), c.max);
        EXPECT_EQ(list->ClearOnExit(), c.clear);
        EXPECT_EQ(list->FileType(), VekFileTypes::Local);
        EXPECT_EQ(list->Description(), VekText(334));
        root.Main.SetLastSentenceActive(false);
    }
}

TEST(AutomaticLists, DamagedListIsEmptiedQuietly)
{
    TempHome home;
    QDir().mkpath(home.Docs());
    WriteAll(home.Docs() + "clipboard.phr", QByteArray("PK\x03\x04 broken"));
    Root root(home);
    root.Main.SetClipboardCacheActive(true);
    TExtendedFile* clip = root.Main.ClipboardCache();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Count(), 0);
    EXPECT_EQ(clip->BlockReason(), 0);
    AddPhrase(clip, "fresh", "x");
    EXPECT_EQ(clip->Count(), 1);
}

// The lists that are on come back at the next start through the list of open files,
// each from its own file: the learned entries are kept, the cleared ones are not, and
// a list that was switched off stays off.
TEST(AutomaticLists, ListsThatAreOnComeBackWithTheOpenFiles)
{
    TempHome home;
    const QString openFiles = Folders().DataFolder + OpenFilesListName;
    {
        Library lib(home);
        AddPhrase(lib.File(), "own", "own text", "ow");
        TExtendedFile* used = FilledList(lib.Main, 3);
        used->SetMaxItemsCount(12);
        lib.Main.SetAutoCorrectFolderActive(true);
        AddPhrase(lib.Main.AutoCorrectFolder(), "teh", "the", "teh");
        lib.Main.SetClipboardCacheActive(true);
        AddPhrase(lib.Main.ClipboardCache(), "copied", "copied text");
        ASSERT_TRUE(lib.Main.AcceptChanges(false, true));
        QString error;
        ASSERT_TRUE(SaveOpenFilesList(openFiles, OpenFilesListText(lib.Main), &error)) << error.toStdString();
    }
    TVekMainFile main(nullptr, "anna", QString(), QString());
    main.SetDocumentsPath(home.Docs());
    QString error;
    ASSERT_TRUE(LoadOpenFilesList(main, openFiles, &error)) << error.toStdString();
    EXPECT_EQ(main.FilesCount(), 1);
    EXPECT_TRUE(main.Find("ow"));
    ASSERT_TRUE(main.LastItemsFolder());
    EXPECT_TRUE(main.LastItemsActive());
    EXPECT_EQ(main.LastItemsFolder()->Count(), 0);
    EXPECT_EQ(main.LastItemsFolder()->MaxItemsCount(), 12);
    ASSERT_TRUE(main.AutoCorrectFolder());
    EXPECT_EQ(Names(main.AutoCorrectFolder()), QStringList({"teh"}));
    EXPECT_TRUE(main.Find("teh"));
    ASSERT_TRUE(main.ClipboardCache());
    EXPECT_EQ(main.ClipboardCache()->Count(), 0);
    EXPECT_FALSE(main.LastSentenceFolder());
    EXPECT_FALSE(main.LastSentenceActive());
    // Not modified by coming back: the next end writes nothing new for them.
    EXPECT_FALSE(main.AutoCorrectFolder()->Modified());
}

// A list's own settings in its file: the abbreviation that opens it.
TEST(AutomaticLists, AListOpensByTheAbbreviationItsFileGivesIt)
{
    TempHome home;
    const QString openFiles = Folders().DataFolder + OpenFilesListName;
    {
        Library lib(home);
        lib.Main.SetClipboardCacheActive(true);
        QString error;
        ASSERT_TRUE(SaveOpenFilesList(openFiles, OpenFilesListText(lib.Main), &error)) << error.toStdString();
    }
    WriteAll(home.Docs() + "clipboard.phr", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n"
                                            "<autotext>cXFj</autotext>\r\n</phrases>\r\n");
    TVekMainFile main(nullptr, "anna", QString(), QString());
    main.SetDocumentsPath(home.Docs());
    QString error;
    ASSERT_TRUE(LoadOpenFilesList(main, openFiles, &error)) << error.toStdString();
    ASSERT_TRUE(main.ClipboardCache());
    EXPECT_EQ(main.ClipboardCache()->Autotext(), QStringLiteral("qqc"));
    EXPECT_EQ(main.Find("qqc"), main.ClipboardCache());
}
