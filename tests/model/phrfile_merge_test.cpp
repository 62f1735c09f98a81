// Two users of one stored phrase file: each library loads it, changes its own tree and
// saves; the save merges what the other stored meanwhile. The two libraries live in
// one process here (the separate-process runs are in phrfile_peers_test).

#include "core/Scrambler.h"
#include "model/FileMerge.h"
#include "model/PhraseArchive.h"
#include "phrfile_util.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace phrfile_test;

namespace {

// One user's library over the shared default file of the home.
struct User {
    explicit User(const TempHome& home, const QString& name) : Main(nullptr, name, QString(), QString())
    {
        Main.SetDocumentsPath(home.Docs());
        Main.OnSaveFailed = [this](TCustomVekFile*, const QString& reason) { SaveFailures << reason; };
        Main.LoadFromXML(QString());
    }
    TCustomVekFile* File() { return Main.MainFile(); }
    bool Save() { return File()->AcceptChanges(false, true); }
    QStringList SaveFailures;
    TVekMainFile Main;
};

TCustomVekData* Find(TCustomVekFolder* folder, const QString& desc)
{
    for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData()) {
        if (c->Description() == desc)
            return c;
        if (auto sub = dynamic_cast<TCustomVekFolder*>(c))
            if (TCustomVekData* d = Find(sub, desc))
                return d;
    }
    return nullptr;
}

QStringList Names(TCustomVekFolder* folder)
{
    QStringList out;
    for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
        out << c->Description();
    return out;
}

// What a fresh reader of the stored file sees.
QStringList StoredNames(const TempHome& home, const QString& folder = QString())
{
    User reader(home, QStringLiteral("reader"));
    TCustomVekFolder* f = reader.File();
    if (!folder.isEmpty())
        f = dynamic_cast<TCustomVekFolder*>(Find(f, folder));
    return f ? Names(f) : QStringList{QStringLiteral("<no folder>")};
}

QString TextOf(TCustomVekFolder* root, const QString& desc)
{
    auto p = dynamic_cast<TVekPhrase*>(Find(root, desc));
    return p ? p->GetPlainText(false) : QStringLiteral("<missing>");
}

void SetText(TCustomVekFolder* root, const QString& desc, const QString& text)
{
    auto p = dynamic_cast<TVekPhrase*>(Find(root, desc));
    ASSERT_TRUE(p) << desc.toStdString();
    p->SetDataStream(text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
}

// Item dates are kept to the millisecond: a step apart makes "later" certain.
void Tick() { QThread::msleep(3); }

// Restores the process-wide merge answers after a test.
struct MergeAnswers {
    int Asked = 0;
    TMergeAction Answer = maMerge;
    MergeAnswers()
    {
        RememberedMergeAction() = maAsk;
        MergeCallbacks().AskMergeAction = [this](TCustomVekFile*, TCustomVekFile*) {
            ++Asked;
            return Answer;
        };
    }
    ~MergeAnswers()
    {
        MergeCallbacks() = {};
        RememberedMergeAction() = maAsk;
    }
};

// A shared file with one folder "Team" holding "alpha" and "beta", stored by a first user.
void SeedSharedFile(const TempHome& home)
{
    User seed(home, QStringLiteral("seed"));
    TCustomVekFolder* team = AddFolder(seed.File(), QStringLiteral("Team"));
    AddPhrase(team, QStringLiteral("alpha"), QStringLiteral("A"));
    AddPhrase(team, QStringLiteral("beta"), QStringLiteral("B"));
    ASSERT_TRUE(seed.Save());
    Tick();
}

} // namespace

TEST(PhraseFileMerge, AdditionsOfBothUsersSurviveAndAClashingNumberIsRenumbered)
{
    TempHome home;
    MergeAnswers answers;
    SeedSharedFile(home);
    User anna(home, QStringLiteral("anna")), ben(home, QStringLiteral("ben"));
    // Both add to the same folder; both new items take the same next number.
    auto teamA = dynamic_cast<TCustomVekFolder*>(Find(anna.File(), QStringLiteral("Team")));
    auto teamB = dynamic_cast<TCustomVekFolder*>(Find(ben.File(), QStringLiteral("Team")));
    const int numberA = AddPhrase(teamA, QStringLiteral("from anna"), QStringLiteral("a1"))->ID();
    Tick();
    const int numberB = AddPhrase(teamB, QStringLiteral("from ben"), QStringLiteral("b1"))->ID();
    ASSERT_EQ(numberA, numberB);
    ASSERT_TRUE(ben.Save());
    Tick();
    ASSERT_TRUE(anna.Save());

    EXPECT_EQ(answers.Asked, 1);
    EXPECT_EQ(Names(teamA), (QStringList{"alpha", "beta", "from ben", "from anna"}));
    // The stored item keeps its number; the own one got a new one.
    EXPECT_EQ(Find(anna.File(), "from ben")->RawID(), numberB);
    EXPECT_NE(Find(anna.File(), "from anna")->RawID(), numberA);
    EXPECT_EQ(StoredNames(home, "Team"), (QStringList{"alpha", "beta", "from ben", "from anna"}));

    // Ben saves again (a change of his own): Anna's phrase stays in the file.
    Tick();
    SetText(ben.File(), "alpha", "A by ben");
    ASSERT_TRUE(ben.Save());
    EXPECT_EQ(StoredNames(home, "Team"), (QStringList{"alpha", "beta", "from ben", "from anna"}));
    EXPECT_EQ(TextOf(ben.File(), "from anna"), "a1");
}

TEST(PhraseFileMerge, AnItemOnlyInTheOtherVersionIsKeptUnlessItWasDeletedHere)
{
    TempHome home;
    MergeAnswers answers;
    SeedSharedFile(home);
    User anna(home, QStringLiteral("anna")), ben(home, QStringLiteral("ben"));
    // Ben adds a folder with a phrase and a phrase at the top; Anna deletes "beta"
    // and adds a phrase of her own that she made before her save began.
    auto tools = AddFolder(ben.File(), QStringLiteral("Tools"));
    AddPhrase(tools, QStringLiteral("hammer"), QStringLiteral("h"));
    AddPhrase(ben.File(), QStringLiteral("top"), QStringLiteral("t"));
    ASSERT_TRUE(ben.Save());
    Tick();
    Find(anna.File(), "beta")->Delete(false);
    AddPhrase(anna.File(), QStringLiteral("anna's own"), QStringLiteral("o"));
    Tick();
    anna.File()->BeginChanges(false);  // the bracket opens after her edits
    Tick();
    ASSERT_TRUE(anna.Save());
    anna.File()->EndChanges();

    EXPECT_EQ(StoredNames(home), (QStringList{"Team", "Tools", "top", "anna's own"}));
    EXPECT_EQ(StoredNames(home, "Team"), (QStringList{"alpha"}));
    EXPECT_EQ(StoredNames(home, "Tools"), (QStringList{"hammer"}));
}

TEST(PhraseFileMerge, ChangesAndDeletionsOfOneItemByBothUsers)
{
    struct Case {
        const char* name;
        bool benDeletes;      // else Ben changes "alpha" to "B's"
        bool annaChanges;     // Anna changes "alpha" to "A's" after Ben saved
        QString expectAlpha;  // what the stored file holds afterwards
    };
    const Case cases[] = {
        {"both change: the later change wins", false, true, "A's"},
        {"only the other changed: its change comes in", false, false, "B's"},
        {"deleted there, changed here: kept", true, true, "A's"},
        {"deleted there, untouched here: deleted", true, false, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        MergeAnswers answers;
        SeedSharedFile(home);
        User anna(home, QStringLiteral("anna")), ben(home, QStringLiteral("ben"));
        if (c.benDeletes)
            Find(ben.File(), "alpha")->Delete(false);
        else
            SetText(ben.File(), "alpha", "B's");
        ASSERT_TRUE(ben.Save());
        Tick();
        if (c.annaChanges)
            SetText(anna.File(), "alpha", "A's");
        // A change elsewhere, so that Anna's save happens in every case.
        SetText(anna.File(), "beta", "B2");
        ASSERT_TRUE(anna.Save());
        User reader(home, QStringLiteral("reader"));
        EXPECT_EQ(TextOf(reader.File(), "alpha"), c.expectAlpha);
        EXPECT_EQ(TextOf(reader.File(), "beta"), "B2");
    }
}

TEST(PhraseFileMerge, TheAnswersKeepOwnTakeOtherAndARememberedMerge)
{
    for (TMergeAction answer : {maKeepOwn, maTakeOther, maMerge}) {
        SCOPED_TRACE(int(answer));
        TempHome home;
        MergeAnswers answers;
        answers.Answer = answer;
        SeedSharedFile(home);
        User anna(home, QStringLiteral("anna")), ben(home, QStringLiteral("ben"));
        AddPhrase(ben.File(), QStringLiteral("ben's"), QStringLiteral("b"));
        ASSERT_TRUE(ben.Save());
        Tick();
        AddPhrase(anna.File(), QStringLiteral("anna's"), QStringLiteral("a"));
        ASSERT_TRUE(anna.Save());
        EXPECT_EQ(answers.Asked, 1);
        const QStringList stored = StoredNames(home);
        EXPECT_EQ(stored.contains("ben's"), answer != maKeepOwn);
        EXPECT_EQ(stored.contains("anna's"), answer != maTakeOther);
        EXPECT_FALSE(anna.File()->Modified());
        if (answer == maTakeOther) {
            EXPECT_EQ(Names(anna.File()), stored);
        }

        // Remembered merge: the next difference is merged without a question.
        RememberedMergeAction() = maMerge;
        Tick();
        AddPhrase(ben.File(), QStringLiteral("ben's 2"), QStringLiteral("b"));
        ASSERT_TRUE(ben.Save());
        EXPECT_EQ(answers.Asked, 1);
        EXPECT_TRUE(StoredNames(home).contains("ben's 2"));
    }
}

TEST(PhraseFileMerge, APasswordSetByTheOtherUserIsTakenOverWhenTheUserAgrees)
{
    for (int answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer);
        TempHome home;
        MergeAnswers answers;
        SeedSharedFile(home);
        User anna(home, QStringLiteral("anna")), ben(home, QStringLiteral("ben"));
        Tick();
        ASSERT_TRUE(ben.File()->ProcWPDWrite(QStringLiteral("s3cret"), true, false));
        Tick();
        // Anna knows the new password when her merge reads the other version.
        SetPasswordPrompt([](const TPasswordPromptRequest&) { return TPasswordPromptAnswer{true, "s3cret", false}; });
        home.Dialogs->Answer = [&](const QString&) { return answer; };
        home.Dialogs->Boxes.clear();
        AddPhrase(anna.File(), QStringLiteral("anna's"), QStringLiteral("a"));
        ASSERT_TRUE(anna.Save());
        // Only the password differs: its question and the matching information, no
        // merge question.
        EXPECT_EQ(answers.Asked, 0);
        ASSERT_EQ(home.Dialogs->Boxes.size(), 2u);
        EXPECT_TRUE(home.Dialogs->Boxes[0].Text.contains("another password"));
        EXPECT_TRUE(home.Dialogs->Boxes[1].Text.contains(answer == mrYes ? "of the other version" : "not changed"));
        EXPECT_EQ(anna.File()->Password() == "s3cret", answer == mrYes);
        EXPECT_TRUE(StoredNames(home).contains("anna's"));
    }
}

TEST(PhraseFileMerge, AStoredFileThatCannotBeReadIsNeverOverwritten)
{
    struct Case {
        const char* name;
        QByteArray stored;
    };
    const Case cases[] = {
        {"not an archive", QByteArray("this is no phrase file at all")},
        {"truncated archive", QByteArray()},  // filled below
        {"another archive password", QByteArray()},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        TempHome home;
        MergeAnswers answers;
        SeedSharedFile(home);
        User anna(home, QStringLiteral("anna"));
        QByteArray bad = cases[i].stored;
        if (i == 1)
            bad = ReadAll(home.DefaultFile()).left(300);
        if (i == 2) {
            auto zip = TPhraseArchive::Create(QStringLiteral("not the program's key"));
            zip->AddEntry("phrases.phr", QByteArray("\xFF\xFE", 2));
            bad = zip->Finish();
        }
        Tick();
        ASSERT_TRUE(WriteAll(home.DefaultFile(), bad));
        AddPhrase(anna.File(), QStringLiteral("anna's"), QStringLiteral("a"));
        EXPECT_FALSE(anna.Save());
        EXPECT_EQ(ReadAll(home.DefaultFile()), bad);
        EXPECT_TRUE(anna.File()->Modified());
        ASSERT_EQ(anna.SaveFailures.size(), 1);
        EXPECT_TRUE(anna.SaveFailures[0].contains("damaged"));
    }
}

TEST(PhraseFileMerge, AStoredVersionUnderAPasswordNotGivenIsNotOverwritten)
{
    TempHome home;
    MergeAnswers answers;
    SeedSharedFile(home);
    User anna(home, QStringLiteral("anna")), ben(home, QStringLiteral("ben"));
    ASSERT_TRUE(ben.File()->ProcWPDWrite(QStringLiteral("s3cret"), true, false));
    const QByteArray stored = ReadAll(home.DefaultFile());
    SetPasswordPrompt([](const TPasswordPromptRequest&) { return TPasswordPromptAnswer{false, QString(), false}; });
    AddPhrase(anna.File(), QStringLiteral("anna's"), QStringLiteral("a"));
    EXPECT_FALSE(anna.Save());
    EXPECT_TRUE(anna.File()->Modified());
    EXPECT_EQ(ReadAll(home.DefaultFile()), stored);
    ASSERT_EQ(anna.SaveFailures.size(), 1);
    EXPECT_TRUE(anna.SaveFailures[0].contains("password"));
}

TEST(PhraseFileMerge, AFileThatBecameReadOnlyReportsItsSaveAsFailed)
{
    TempHome home;
    SeedSharedFile(home);
    User anna(home, QStringLiteral("anna"));
    QFile::setPermissions(home.DefaultFile(), QFileDevice::ReadOwner);
    const QByteArray before = ReadAll(home.DefaultFile());
    AddPhrase(anna.File(), QStringLiteral("anna's"), QStringLiteral("a"));
    EXPECT_FALSE(anna.Save());
    EXPECT_TRUE(anna.File()->Modified());
    EXPECT_EQ(anna.SaveFailures.size(), 1);
    EXPECT_EQ(ReadAll(home.DefaultFile()), before);
}

TEST(PhraseFileMerge, TheLockBesideTheFileSerialisesSavesAndDiesWithItsHolder)
{
    TempHome home;
    SeedSharedFile(home);
    User anna(home, QStringLiteral("anna"));
    const int oldTimeout = StoredFileLockTimeoutMs();
    StoredFileLockTimeoutMs() = 100;

    // Another program is in the middle of its save.
    {
        TStoredFileLock other;
        ASSERT_TRUE(other.Acquire(home.DefaultFile(), 0));
        AddPhrase(anna.File(), QStringLiteral("anna's"), QStringLiteral("a"));
        EXPECT_FALSE(anna.Save());
        EXPECT_TRUE(anna.File()->Modified());
        EXPECT_FALSE(StoredNames(home).contains("anna's"));
    }
    EXPECT_TRUE(anna.Save());
    EXPECT_TRUE(StoredNames(home).contains("anna's"));

    // A program that dies holding the lock blocks nobody.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        TStoredFileLock held;
        const char ok = held.Acquire(home.DefaultFile(), 0) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, '1');
    TStoredFileLock mine;
    EXPECT_FALSE(mine.Acquire(home.DefaultFile(), 0));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.Acquire(home.DefaultFile(), 0));
    close(ready[0]);
    close(ready[1]);
    StoredFileLockTimeoutMs() = oldTimeout;
}
