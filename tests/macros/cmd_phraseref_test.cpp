// Phrase references, message boxes and library changes of the macro language over a
// phrase library in memory.
#include "cmd_dialogs_fake.h"
#include "cmd_harness.h"

#include "macros/MacroPhraseRef.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <gtest/gtest.h>

namespace {

class CmdPhraseRef : public ::testing::Test {
protected:
    CmdPhraseRef() : Main(nullptr, QStringLiteral("anna"), QString(), QString())
    {
        RegisterPhraseRefMacroSteps();
        File = static_cast<TCustomVekFolder*>(
            Main.Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
        SetMacroPhraseLibrary(&Main);
    }
    ~CmdPhraseRef() override { SetMacroPhraseLibrary(nullptr); }

    TVekPhrase* Phrase(TCustomVekFolder* parent, const QString& desc, const QString& autotext,
                       const QString& text)
    {
        auto* p = static_cast<TVekPhrase*>(parent->Add(VekDataTypes::Phrase, desc, QString(), true));
        p->SetAutotext(autotext);
        p->SetData(text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        return p;
    }
    TVekVariable* Variable(const QString& autotext, int value, int inc)
    {
        auto* v = static_cast<TVekVariable*>(File->Add(VekDataTypes::Variable, autotext, QString(), true));
        v->SetAutotext(autotext);
        v->SetValue(value);
        v->SetIncrement(inc);
        return v;
    }
    TCustomVekFolder* Folder(const QString& desc, const QString& autotext)
    {
        auto* f = static_cast<TCustomVekFolder*>(File->Add(VekDataTypes::Folder, desc, QString(), true));
        f->SetAutotext(autotext);
        return f;
    }

    TVekMainFile Main;
    TCustomVekFolder* File = nullptr;
    CmdHarness H;
    CmdFakeDialogs::Guard Dialogs;
};

TEST_F(CmdPhraseRef, InsertByAutotextNumberAndChance)
{
    Phrase(File, QStringLiteral("greet"), QStringLiteral("hi"), QStringLiteral("Hello {#uppercase you}"));
    Phrase(File, QStringLiteral("s1"), QStringLiteral("sig"), QStringLiteral("first"));
    Phrase(File, QStringLiteral("s2"), QStringLiteral("sig"), QStringLiteral("second"));
    Phrase(File, QStringLiteral("s3"), QStringLiteral("sig"), QStringLiteral("third"));

    struct Case {
        const char* macro;
        const char* expected;
    } cases[] = {
        {"<{#insert hi}>", "<Hello YOU>"},        // the inserted phrase is expanded
        {"<{#phrase HI}>", "<Hello YOU>"},        // synonyms, autotexts ignore case
        {"<{#insert nothing}>", "<>"},
        {"<{#insert}>", "<>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.macro)), QString::fromUtf8(c.expected)) << c.macro;

    // -item N takes the N-th match in the order of the autotext index, the last for
    // an N beyond the count.
    const QStringList all = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    QStringList byNumber;
    for (int i = 1; i <= 3; ++i)
        byNumber << H.Expand(QStringLiteral("{#insert sig -item %1}").arg(i));
    EXPECT_EQ(QSet<QString>(byNumber.begin(), byNumber.end()), QSet<QString>(all.begin(), all.end()));
    EXPECT_EQ(H.Expand(QStringLiteral("{#insert sig -item 9}")), byNumber.at(2));
    EXPECT_EQ(H.Expand(QStringLiteral("{#insert sig -item x}")), QString()); // asks: no menu here
    QSet<QString> seen;
    for (int i = 0; i < 30; ++i) {
        const QString r = H.Expand(QStringLiteral("{#insert sig -random}"));
        EXPECT_TRUE(all.contains(r)) << r.toStdString();
        seen.insert(r);
    }
    EXPECT_GT(seen.size(), 1);

    // Asking needs the choice menu: nothing is inserted, error 1164 is logged.
    H.Log.clear();
    EXPECT_EQ(H.Expand(QStringLiteral("<{#insert sig}>")), QStringLiteral("<>"));
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("Phrase choice menu not available")));
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("Insert sig parse time:")));
}

TEST_F(CmdPhraseRef, InheritedChoiceIsReused)
{
    Phrase(File, QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("A"));
    Phrase(File, QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("B"));
    for (int i = 0; i < 10; ++i) {
        const QString r = H.Expand(QStringLiteral("{#insert x -random -inherit}{#insert x -random -inherit}"));
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r.at(0), r.at(1));
    }
}

TEST_F(CmdPhraseRef, FolderChildrenAndVariables)
{
    TCustomVekFolder* f = Folder(QStringLiteral("signatures"), QStringLiteral("sig"));
    Phrase(f, QStringLiteral("one"), QString(), QStringLiteral("child one"));
    Phrase(f, QStringLiteral("two"), QString(), QStringLiteral("child two"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#insert sig -item 2}")), QStringLiteral("child two"));

    TVekVariable* n = Variable(QStringLiteral("n"), 5, 2);
    EXPECT_EQ(H.Expand(QStringLiteral("{#var n}-{#insert n}")), QStringLiteral("5-7"));
    EXPECT_EQ(n->Value(), 9);

    H.Expand(QStringLiteral("{#setvar -var n -value abc}"));
    EXPECT_EQ(n->Value(), 0);
    H.Expand(QStringLiteral("{#setvar -inc 3 -value 10 -var n}"));
    EXPECT_EQ(n->Value(), 10);
    EXPECT_EQ(n->Increment(), 3);
    H.Expand(QStringLiteral("{#setvar -var n -inc x}"));
    EXPECT_EQ(n->Increment(), 1);
    EXPECT_EQ(n->Value(), 10);
    H.Expand(QStringLiteral("{#setvar -var missing -value 1}")); // ignored
}

TEST_F(CmdPhraseRef, MessageBoxAnswersNameThePhrase)
{
    Phrase(File, QStringLiteral("ok"), QStringLiteral("go"), QStringLiteral("going"));
    Phrase(File, QStringLiteral("stop"), QStringLiteral("stop"), QStringLiteral("stopped"));
    auto& fake = *Dialogs.Fake;

    fake.MessageBoxAnswers << mrNo;
    EXPECT_EQ(H.Expand(QStringLiteral("{#msgbox -head Title -text Continue? -yes go -no stop}")),
              QStringLiteral("stopped"));
    EXPECT_EQ(fake.MessageBoxes.last(), QStringLiteral("Title|Continue?|%1").arg(int(mbYesNo)));

    fake.MessageBoxAnswers << mrYes;
    EXPECT_EQ(H.Expand(QStringLiteral("{#msgbox -text Sure? -yes go -no stop -cancel -defaultno}")),
              QStringLiteral("going"));
    EXPECT_EQ(fake.MessageBoxes.last(), QStringLiteral("|Sure?|%1").arg(mbYesNoCancel | mbDefButton2));

    fake.MessageBoxAnswers << mrOk;
    EXPECT_EQ(H.Expand(QStringLiteral("{#msgbox -text Note -ok go -cancel stop -defaultcancel}")),
              QStringLiteral("going"));
    EXPECT_EQ(fake.MessageBoxes.last(), QStringLiteral("|Note|%1").arg(mbOKCancel | mbDefButton2));

    fake.MessageBoxAnswers << mrCancel;
    EXPECT_EQ(H.Expand(QStringLiteral("{#msgbox -text Note -ok go -cancel stop}")), QStringLiteral("stopped"));

    // Cancel without a cancel text stops the whole insertion.
    fake.MessageBoxAnswers << mrCancel;
    EXPECT_EQ(H.Expand(QStringLiteral("a{#msgbox -text Note}b{#insert go}")), QStringLiteral("a"));
    EXPECT_EQ(fake.MessageBoxes.last(), QStringLiteral("|Note|%1").arg(int(mbOK)));
}

TEST_F(CmdPhraseRef, SetPhraseCreatesChangesAndDeletesOnlyWhenWrittenEmpty)
{
    H.Expand(QStringLiteral("{#setphrase -autotext x -description Greeting -content hello}"));
    auto* p = dynamic_cast<TVekPhrase*>(Main.Find(QStringLiteral("x")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Description(), QStringLiteral("Greeting"));
    EXPECT_EQ(p->GetPlainText(false), QStringLiteral("hello"));
    EXPECT_EQ(File->FirstChild(), p);

    H.Expand(QStringLiteral("{#setphrase -autotext x -description New -content bye}"));
    EXPECT_EQ(p->Description(), QStringLiteral("New"));
    EXPECT_EQ(p->GetPlainText(false), QStringLiteral("bye"));

    // A content that only came out empty keeps the phrase, and says so.
    H.Log.clear();
    H.Expand(QStringLiteral("{#setphrase -autotext x -content {#trim   }}"));
    ASSERT_EQ(Main.Find(QStringLiteral("x")), p);
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("came out empty")));

    H.Expand(QStringLiteral("{#setphrase -autotext x -content}"));
    EXPECT_EQ(Main.Find(QStringLiteral("x")), nullptr);
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("deleted")));

    // A new phrase goes into the folder named by its autotext.
    TCustomVekFolder* f = Folder(QStringLiteral("target"), QStringLiteral("tf"));
    H.Expand(QStringLiteral("{#setphrase -folder tf -autotext y -content in folder}"));
    auto* q = Main.Find(QStringLiteral("y"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(f->FirstChild(), q);
    H.Expand(QStringLiteral("{#setphrase -autotext tf -content not a phrase}")); // a folder: untouched
    EXPECT_EQ(Main.Find(QStringLiteral("tf")), f);

    // Escaped commands are kept in the new phrase, to run when it is inserted (the
    // README's way to a first phrase).
    H.Expand(QStringLiteral(R"({#setphrase -autotext td -content Today is \\\{#date\\\}.})"));
    auto* d = dynamic_cast<TVekPhrase*>(Main.Find(QStringLiteral("td")));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPlainText(false), QStringLiteral("Today is {#date}."));
}

TEST_F(CmdPhraseRef, ExplodeMakesOnePhrasePerPiece)
{
    H.Expand(QStringLiteral("{#explode a,b,c -delim ,}"));
    QStringList descs, texts;
    for (TCustomVekData* d = File->FirstChild(); d; d = d->NextData()) {
        descs << d->Description();
        texts << static_cast<TVekPhrase*>(d)->GetPlainText(false);
    }
    EXPECT_EQ(descs, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c ")}));

    H.Expand(QStringLiteral("{#explode x;y -delim ; -folder newf}"));
    auto* folder = dynamic_cast<TCustomVekFolder*>(Main.Find(QStringLiteral("newf")));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Description(), QStringLiteral("newf"));
    EXPECT_EQ(folder->Count(), 2);
    EXPECT_EQ(folder->FirstChild()->Description(), QStringLiteral("x"));
}

TEST(CmdPhraseRefHelpers, FontTextAndHtmlBody)
{
    QFont f(QStringLiteral("Tahoma"), 8);
    EXPECT_EQ(FontToStr(f), QStringLiteral("Tahoma|8|000"));
    StrToFont(f, QStringLiteral("Arial|12|101"));
    EXPECT_EQ(f.family(), QStringLiteral("Arial"));
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(f.underline());
    StrToFont(f, QStringLiteral("Courier|x|010"));
    EXPECT_EQ(f.family(), QStringLiteral("Courier"));
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.italic());
    for (const char* bad : {"Only|10", "Name|10|01", ""}) {
        StrToFont(f, QString::fromUtf8(bad));
        EXPECT_EQ(f.family(), QStringLiteral("Courier")) << bad;
    }

    EXPECT_EQ(HTMLBodyOf(QStringLiteral("<html><BODY class=x><b>hi</b></body></html>")),
              QStringLiteral("<b>hi</b>"));
    EXPECT_EQ(HTMLBodyOf(QStringLiteral("<b>no body</b>")), QStringLiteral("<b>no body</b>"));
}

} // namespace
