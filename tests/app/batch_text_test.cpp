// Batch text operations over a selection, with the questions answered by a script.

#include "../model/ModelTestSupport.h"
#include "ItemDialogsFake.h"

#include "app/BatchText.h"

#include <gtest/gtest.h>

namespace batch_text_test {

struct TBatchFixture : ::testing::Test {
    TTestLibrary Lib;
    TFakeItemDialogs Dialogs;
    TBatchText Batch{Dialogs};
    TCustomVekFolder* F = Lib.Folder(Lib.File, QStringLiteral("Folder One"));
    TVekPhrase* A = Lib.Phrase(F, QStringLiteral("alpha beta"), QStringLiteral(" ab | cd"));
    TVekPhrase* B = Lib.Phrase(F, QStringLiteral("Bee"));
    TCustomVekFolder* Sub = Lib.Folder(F, QStringLiteral("sub folder"));
    TVekPhrase* C = Lib.Phrase(Sub, QStringLiteral("deep one"), QStringLiteral("dd"));

    TBatchFixture()
    {
        A->SetData(QStringLiteral("Lorem ipsum dolet"), {}, {}, nullptr, nullptr, {}, {}, {});
        A->SetViewMode(0);
        B->SetData(QStringLiteral("short"), QStringLiteral("{\\rtf1 short}"), {}, nullptr, nullptr, {}, {}, {});
        C->SetData(QStringLiteral("deep text"), {}, {}, nullptr, nullptr, {}, {}, {});
        C->SetViewMode(0);
    }
};

} // namespace batch_text_test
using namespace batch_text_test;

TEST(BatchTextPure, CharactersAreDeletedFromEitherEnd)
{
    struct Case {
        QString Text;
        int Position, N;
        QString Result;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), -1, 5, QStringLiteral("abc")}, // shorter: unchanged from the back
        {QStringLiteral("abc"), 1, 5, QString()},              // shorter: emptied from the front
        {QStringLiteral("abcdef"), 1, 2, QStringLiteral("cdef")},
        {QStringLiteral("abcdef"), -1, 2, QStringLiteral("abcd")},
        {QStringLiteral("abc"), -1, 3, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteTextChars(c.Text, c.Position, c.N), c.Result)
            << c.Text.toStdString() << " " << c.Position << " " << c.N;
}

TEST_F(TBatchFixture, CaseTrimAndInsertWalkTheSelection)
{
    // Leading blanks off each alternative of the autotext.
    Batch.Trim({A}, A, 2, 1);
    EXPECT_EQ(A->Autotext(), QStringLiteral("ab |cd"));
    // The folder's own description changes too; a subfolder is left without Recurse.
    Batch.ChangeCase({F}, F, 0, true, false);
    EXPECT_EQ(F->Description(), QStringLiteral("FOLDER ONE"));
    EXPECT_EQ(A->Description(), QStringLiteral("ALPHA BETA"));
    EXPECT_EQ(Sub->Description(), QStringLiteral("SUB FOLDER"));
    EXPECT_EQ(C->Description(), QStringLiteral("deep one"));
    Dialogs.Recurse = true;
    Batch.ChangeCase({F}, F, 0, false, true);
    EXPECT_EQ(C->Description(), QStringLiteral("deep one"));
    EXPECT_EQ(A->Description(), QStringLiteral("aLPHA BETA"));
    // Upper-casing the text leaves a rich phrase alone.
    Batch.ChangeCase({F}, F, 1, true, false);
    EXPECT_EQ(A->GetPlainText(false), QStringLiteral("LOREM IPSUM DOLET"));
    EXPECT_EQ(B->GetPlainText(false), QStringLiteral("short"));
    EXPECT_EQ(C->GetPlainText(false), QStringLiteral("DEEP TEXT"));

    // Declining the scope question changes nothing.
    Dialogs.ScopeAnswer = false;
    Batch.ChangeCase({F}, F, 0, true, false);
    EXPECT_EQ(Batch.Changed, 0);
    EXPECT_EQ(C->Description(), QStringLiteral("deep one"));
    Dialogs.ScopeAnswer = true;

    Dialogs.InsertTextAnswer = QStringLiteral("#");
    Batch.InsertText({A, B}, A, 2, -1);
    EXPECT_EQ(A->Autotext(), QStringLiteral("ab #|cd#"));
    EXPECT_EQ(B->Autotext(), QStringLiteral("#")); // an empty autotext becomes the text
    EXPECT_EQ(Dialogs.Asked.last(), QStringLiteral("scope"));
    Dialogs.InsertTextAnswer.clear();
    Batch.InsertText({A}, A, 1, 1);
    EXPECT_EQ(Dialogs.Asked.last(), QStringLiteral("insert:lines"));
}

TEST_F(TBatchFixture, DeletingCharactersTakesACountOfOneTo99999)
{
    struct Case {
        QString Count;
        bool Runs;
    };
    const Case cases[] = {{QStringLiteral("0"), false},     {QStringLiteral("-1"), false},
                          {QStringLiteral("x"), false},     {QStringLiteral("100000"), false},
                          {QString(), false /*cancel*/},    {QStringLiteral("2"), true}};
    for (const Case& c : cases) {
        Dialogs.Asked.clear();
        Dialogs.Line = c.Count;
        const QString before = A->Description();
        Batch.DeleteText({A}, A, 0, -1);
        EXPECT_EQ(Dialogs.Asked.contains(QStringLiteral("scope")), c.Runs) << c.Count.toStdString();
        EXPECT_EQ(A->Description() != before, c.Runs);
    }
    EXPECT_EQ(A->Description(), QStringLiteral("alpha be"));
    // Clearing never touches folders themselves.
    Batch.DeleteText({F}, F, 0, 0);
    EXPECT_EQ(F->Description(), QStringLiteral("Folder One"));
    // An emptied description shows the item's default name.
    EXPECT_EQ(A->Description(), A->DefaultDescription());
    EXPECT_EQ(Batch.Changed, 2);
}

TEST_F(TBatchFixture, GenerateBuildsAutotextsFromAnotherField)
{
    struct Case {
        int Source, First, Mode, Last;
        bool Append;
        QString Old, Result;
    };
    const Case cases[] = {
        {1, 3, 0, 0, false, QStringLiteral("zz"), QStringLiteral("Loripsdol")},
        {1, 3, 0, 0, true, QStringLiteral("x|y"), QStringLiteral("xLoripsdol|yLoripsdol")},
        {1, 5, 1, 2, false, QString(), QStringLiteral("Loremet")},
        {0, 0, 1, 4, false, QString(), QStringLiteral("beta")},
        {1, 0, 1, 0, false, QStringLiteral("keep"), QStringLiteral("keep")}, // nothing asked for
    };
    for (const Case& c : cases) {
        A->SetAutotext(c.Old);
        Dialogs.GenerateAnswer = {};
        Dialogs.GenerateAnswer.Source = c.Source;
        Dialogs.GenerateAnswer.First = c.First;
        Dialogs.GenerateAnswer.Mode = c.Mode;
        Dialogs.GenerateAnswer.Last = c.Last;
        Dialogs.GenerateAnswer.Append = c.Append;
        Batch.Generate({A}, A, 2);
        EXPECT_EQ(A->Autotext(), c.Result);
    }
    // Mode 1 with 128 characters: the description becomes the start of the text.
    Dialogs.GenerateAnswer = {};
    Dialogs.GenerateAnswer.Source = 1;
    Batch.Generate({A}, A, 0);
    EXPECT_EQ(A->Description(), QStringLiteral("alpha betaLorem ipsum dolet"));
    Dialogs.GenerateAnswer.Append = false;
    Batch.Generate({A, B}, A, 0);
    EXPECT_EQ(A->Description(), QStringLiteral("Lorem ipsum dolet"));
    EXPECT_EQ(B->Description(), QStringLiteral("short"));
}

TEST_F(TBatchFixture, DeletingByLengthRemovesOnlyPhrasesTheUserMayMove)
{
    TVekVariable* v = static_cast<TVekVariable*>(F->Add(VekDataTypes::Variable, QStringLiteral("v"), {}, true));
    F->Add(VekDataTypes::Separator, QStringLiteral("-"), {}, true);
    Dialogs.Line = QStringLiteral("5");
    Batch.DeletePhraseLengthMin(F, 0); // "Bee" is shorter than 5; the variable stays
    EXPECT_EQ(ChildNames(F), (QStringList{QStringLiteral("alpha beta"), QStringLiteral("sub folder"),
                                          QStringLiteral("v"), QStringLiteral("-")}));
    EXPECT_EQ(v->ParentData(), F);
    EXPECT_EQ(Batch.Deleted, 1);

    // Range on the autotext: C has "dd" (length 2), only reached with Recurse.
    Dialogs.From = 1;
    Dialogs.To = 2;
    Batch.DeletePhraseLengthMinMax({F}, F, 2);
    EXPECT_EQ(Sub->Count(), 1);
    Dialogs.Recurse = true;
    Lib.File->SetReadOnly(true);
    Batch.DeletePhraseLengthMinMax({F}, F, 2);
    EXPECT_EQ(Sub->Count(), 1);
    Lib.File->SetReadOnly(false);
    Batch.DeletePhraseLengthMinMax({F}, F, 2);
    EXPECT_EQ(Sub->Count(), 0);
}

TEST_F(TBatchFixture, FormattingAndAddedTexts)
{
    Dialogs.Recurse = false;
    Batch.RemoveFormatting(F);
    EXPECT_TRUE(B->RichTextField().isEmpty());
    EXPECT_EQ(B->ViewModeField(), 0);
    EXPECT_EQ(B->GetPlainText(false), QStringLiteral("short"));

    EXPECT_FALSE(Batch.TextAdd({A}, A)); // only for folders
    Dialogs.Left = QStringLiteral("<");
    Dialogs.Right = QStringLiteral(">");
    int loads = 0;
    Batch.LoadFrame = [&] { ++loads; };
    EXPECT_TRUE(Batch.TextAdd({F, Sub}, F));
    EXPECT_EQ(Sub->LeftTextAdd(), QStringLiteral("<"));
    EXPECT_EQ(F->RightTextAdd(), QStringLiteral(">"));
    EXPECT_EQ(loads, 1);
}
