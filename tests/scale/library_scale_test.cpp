// A library of a million phrases is saved, opened again in a new session and matched
// as the user types. A library must never become unreadable by growing: its document
// is far beyond any fixed cap an archive entry once had. Slow by its nature (its own
// label keeps it apart from the quick suite); its time is bounded by the test's timeout.

#include "input/AutotextMatch.h"
#include "model/PhraseArchive.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "core/Scrambler.h"
#include "phrfile_util.h"

#include <gtest/gtest.h>

using namespace phrfile_test;

namespace {

constexpr int kPhrases = 1000000;
constexpr int kFolders = 100;

QString Autotext(int i) { return QStringLiteral("zq%1").arg(i, 6, 36, QLatin1Char('0')); }

// About 150 characters, each phrase's own, with a character beyond Latin-1 in some.
QString PhraseText(int i)
{
    QString t = QStringLiteral("Dear customer %1, thank you for your message. We have received your request and "
                               "will answer within two working days. Kind regards, Support")
                    .arg(i);
    if (i % 7 == 0)
        t += QStringLiteral(" \u20ac\u00e9");
    return t;
}

struct Session {
    explicit Session(const TempHome& Home)
    {
        Main.SetDocumentsPath(Home.Docs());
        Main.OnSaveFailed = [this](TCustomVekFile*, const QString& Reason) { SaveFailures << Reason; };
        Main.LoadFromXML(QString());
    }
    QStringList SaveFailures;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

}  // namespace

TEST(LibraryScale, MillionPhrasesSaveOpenAgainAndMatch)
{
    TempHome home;
    // Abbreviations end at the delimiters a new installation has.
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();
    {
        Session s(home);
        TCustomVekFile* file = s.Main.MainFile();
        ASSERT_TRUE(file);
        s.Main.BeginUpdate();
        std::vector<TCustomVekFolder*> folders;
        for (int f = 0; f < kFolders; ++f)
            folders.push_back(AddFolder(file, QStringLiteral("Folder %1").arg(f)));
        for (int i = 0; i < kPhrases; ++i)
            AddPhrase(folders[size_t(i % kFolders)], QStringLiteral("Phrase %1").arg(i), PhraseText(i), Autotext(i));
        s.Main.EndUpdate();
        ASSERT_TRUE(s.Main.AcceptChanges(false, false));
        EXPECT_TRUE(s.SaveFailures.isEmpty()) << s.SaveFailures.join('\n').toStdString();
    }
    {
        auto zip = TPhraseArchive::OpenFile(home.DefaultFile(), ScramblerKey);
        ASSERT_TRUE(zip);
        auto document = zip->OpenEntry(QStringLiteral("phrases.phr"));
        ASSERT_TRUE(document);
        EXPECT_GT(document->StatedSize(), qint64(256) * 1024 * 1024);
    }

    Session again(home);
    TCustomVekFile* file = again.Main.MainFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->BlockReason(), 0);
    EXPECT_EQ(file->TotalCount(), kPhrases + kFolders);

    // Typed text ending in an abbreviation and a delimiter finds exactly its phrase,
    // first, last and between; an abbreviation nobody has finds nothing.
    TAutotextMatchOptions options;
    for (int i : {0, 1, kPhrases / 2 + 17, kPhrases - 1}) {
        TAutotextMatch match;
        FindAutotexts(again.Main, options, QStringLiteral("see ") + Autotext(i) + u' ', true, QString(), QString(),
                      match);
        ASSERT_EQ(match.Items.size(), 1) << i;
        auto* p = static_cast<TVekPhrase*>(match.Items.first());
        EXPECT_EQ(p->GetPlainText(false), PhraseText(i));
        EXPECT_EQ(p->Description(), QStringLiteral("Phrase %1").arg(i));
        EXPECT_EQ(p->ParentData()->Description(), QStringLiteral("Folder %1").arg(i % kFolders));
    }
    TAutotextMatch none;
    FindAutotexts(again.Main, options, QStringLiteral("see zz~~~~ "), true, QString(), QString(), none);
    EXPECT_TRUE(none.Items.isEmpty());
}
