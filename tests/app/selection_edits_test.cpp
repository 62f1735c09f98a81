// An option edited in a frame while several items or a folder are selected: who
// receives it, the confirmation for several items and its "do not ask again", and the
// three ways of applying application lists.

#include "../model/ModelTestSupport.h"
#include "../model/phrfile_util.h"

#include "app/SelectionEdits.h"
#include "core/FTLanguage.h"
#include "core/VekDialogs.h"

#include <gtest/gtest.h>

namespace selection_edits_test {

class ScriptedDialogs : public phrfile_test::RecordingDialogs {
public:
    TCheckBoxDlgResult CheckBoxAnswer{mrOk, false};
    TMultAppsResult AppsAnswer{1, true, false};
    int Confirmations = 0;
    TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg&) override
    {
        ++Confirmations;
        return CheckBoxAnswer;
    }
    TMultAppsResult ShowMultAppsEditDlg(bool, bool) override { return AppsAnswer; }
};

struct SelectionFixture : ::testing::Test {
    TTestLibrary Lib;
    TCustomVekFolder* Box = nullptr;
    TCustomVekFolder* Sub = nullptr;
    TVekPhrase *A = nullptr, *B = nullptr, *C = nullptr, *Deep = nullptr;
    std::shared_ptr<ScriptedDialogs> Dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<TVekDialogBackend> Old;
    SelectionFixture()
    {
        Box = Lib.Folder(Lib.File, "box");
        A = Lib.Phrase(Box, "a", "aa");
        B = Lib.Phrase(Box, "b");
        Sub = Lib.Folder(Box, "sub");
        Deep = Lib.Phrase(Sub, "deep");
        C = Lib.Phrase(Lib.File, "c");
        Old = SetVekDialogBackend(Dialogs);
        SetNoticeEnabled(nsMultiEdit, true);
    }
    ~SelectionFixture() override
    {
        SetNoticeEnabled(nsMultiEdit, true);
        SetVekDialogBackend(Old);
    }
};

} // namespace selection_edits_test
using namespace selection_edits_test;

TEST_F(SelectionFixture, WhoReceivesAChange)
{
    const TSelectionScope one{{A}, A};
    const TSelectionScope two{{A, C}, A};
    const TSelectionScope folder{{Box}, Box};
    const TSelectionScope emptyFolder{{Sub}, Sub};
    EXPECT_FALSE(SelectionEditApplies(TSelectionEdit::CheckBox, one));
    EXPECT_TRUE(SelectionEditApplies(TSelectionEdit::CheckBox, two));
    EXPECT_TRUE(SelectionEditApplies(TSelectionEdit::CheckBox, folder));
    Sub->DeleteChild(Deep);
    EXPECT_TRUE(SelectionEditApplies(TSelectionEdit::Timing, emptyFolder));
    EXPECT_FALSE(SelectionEditApplies(TSelectionEdit::Combo, emptyFolder)) << "a combo needs a folder with children";
    EXPECT_FALSE(SelectionEditApplies(TSelectionEdit::Apps, emptyFolder));

    // Without folder contents only the selected non-folders; with them the folder and
    // its direct children that are not folders.
    const TSelectionScope mixed{{Box, C}, Box};
    EXPECT_EQ(SelectionTargets(mixed, false), (QList<TVekData*>{C}));
    EXPECT_EQ(SelectionTargets(mixed, true), (QList<TVekData*>{Box, A, B, C}));
}

TEST_F(SelectionFixture, SeveralItemsAreChangedOnlyAfterConfirmationWhichCanBeSwitchedOff)
{
    const TSelectionScope scope{{A, B}, A};
    Dialogs->CheckBoxAnswer = {mrCancel, false};
    EXPECT_FALSE(ApplySelectionCheckBox(scope, "CaseCheck", true));
    EXPECT_FALSE(A->CaseSensitive());
    EXPECT_FALSE(B->CaseSensitive());

    Dialogs->CheckBoxAnswer = {mrOk, true}; // "do not show again" ticked
    EXPECT_TRUE(ApplySelectionCheckBox(scope, "CaseCheck", true));
    EXPECT_TRUE(A->CaseSensitive() && B->CaseSensitive());
    EXPECT_FALSE(IsNoticeEnabled(nsMultiEdit));
    EXPECT_TRUE(ApplySelectionCheckBox(scope, "AutoPasteCheck", true));
    EXPECT_FALSE(A->AutoPaste()) << "the box asks for confirmation: the option is its opposite";
    EXPECT_EQ(Dialogs->Confirmations, 2);

    // A folder alone asks nothing; the check box reaches none of its children.
    EXPECT_TRUE(ApplySelectionCheckBox({{Box}, Box}, "RemCharCheck", true));
    EXPECT_FALSE(A->RemoveExecChar());
}

TEST_F(SelectionFixture, TheConfirmationModeReachesTheFolderAndItsPhrasesOnceTheQuestionIsOff)
{
    SetNoticeEnabled(nsMultiEdit, false);
    ASSERT_TRUE(ApplySelectionCombo({{Box}, Box}, "SimpleCombo", 2));
    for (TVekData* d : {static_cast<TVekData*>(Box), static_cast<TVekData*>(A), static_cast<TVekData*>(B)}) {
        EXPECT_FALSE(d->AutoPaste()) << d->Description().toStdString();
        EXPECT_EQ(d->RightAutoCharsMode(), 0);
    }
    EXPECT_TRUE(Deep->AutoPaste()) << "subfolders keep their options";
    EXPECT_TRUE(Sub->AutoPaste());

    // Refine after the autotext offers to generate autotexts only when none had one.
    int generated = 0;
    const auto generate = [&](const QList<TVekData*>& items) { generated += int(items.size()); };
    Dialogs->Answer = [](const QString&) { return int(mrYes); };
    ASSERT_TRUE(ApplySelectionCombo({{B, C}, B}, "RightEdit", 11, generate));
    EXPECT_EQ(B->RightAutoCharsMode(), 11);
    EXPECT_EQ(generated, 2);
    ASSERT_TRUE(ApplySelectionCombo({{A, C}, A}, "RightEdit", 11, generate));
    EXPECT_EQ(generated, 2) << "A has an autotext";
}

TEST_F(SelectionFixture, ApplicationListsAreClonedMergedOrChangedByTheirDifference)
{
    A->SetAllowedApps("gedit");
    B->SetAllowedApps("firefox");
    const TSelectionScope scope{{A, B}, A};

    // Only the changes: A's list gains "kate"; B keeps firefox and gains kate.
    Dialogs->AppsAnswer = {2, false, false};
    ASSERT_TRUE(ApplySelectionApps(scope, true, "gedit|kate", QString()));
    EXPECT_EQ(B->AllowedApps(), "firefox|kate");
    EXPECT_TRUE(B->AppsEnabledField());

    // Merge.
    Dialogs->AppsAnswer = {1, false, false};
    ASSERT_TRUE(ApplySelectionApps(scope, true, "vim", "xterm"));
    EXPECT_EQ(B->AllowedApps(), "firefox|kate|vim");
    EXPECT_EQ(B->DeclinedApps(), "xterm");

    // Clone only after the warning is answered Yes.
    Dialogs->AppsAnswer = {0, false, false};
    Dialogs->Answer = [](const QString&) { return int(mrNo); };
    EXPECT_FALSE(ApplySelectionApps(scope, true, "emacs", QString()));
    EXPECT_EQ(B->AllowedApps(), "firefox|kate|vim");
    Dialogs->Answer = [](const QString&) { return int(mrYes); };
    ASSERT_TRUE(ApplySelectionApps(scope, true, "emacs", QString()));
    EXPECT_EQ(B->AllowedApps(), "emacs");
    EXPECT_TRUE(B->DeclinedApps().isEmpty());

    Dialogs->AppsAnswer = {-1, false, false};
    EXPECT_FALSE(ApplySelectionApps(scope, false, "x", QString()));
    EXPECT_EQ(A->AllowedApps(), "emacs");
}

TEST_F(SelectionFixture, ItemsThatMayNotChangeAreSkipped)
{
    Lib.File->SetForceReadOnly(true);
    Dialogs->CheckBoxAnswer = {mrOk, false};
    EXPECT_TRUE(ApplySelectionTiming({{A, C}, A}, true, 500, 1));
    EXPECT_FALSE(C->TimingEnabledField());
    EXPECT_FALSE(A->TimingEnabledField());
}

// Who may change the selected folders: the three choices, the notice before narrower
// rights reach the subfolders, and items that have no rights of their own.
namespace selection_edits_test {
struct PrivacyFixture : ::testing::Test {
    TTestLibrary Lib{nullptr, QStringLiteral("anna"), QStringLiteral("staff")};
    TCustomVekFolder* Box = Lib.Folder(Lib.File, "box");
    TCustomVekFolder* Sub = Lib.Folder(Box, "sub");
    TVekPhrase* Inside = Lib.Phrase(Box, "inside");
    TVekPhrase* Loose = Lib.Phrase(Lib.File, "loose");
    TUserIdentity Anna{QStringLiteral("anna"), QString(), QStringLiteral("staff")};
    std::shared_ptr<ScriptedDialogs> Dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<TVekDialogBackend> Old = SetVekDialogBackend(Dialogs);
    PrivacyFixture() { SetNoticeEnabled(nsMultiEdit, true); }
    ~PrivacyFixture() override { SetVekDialogBackend(Old); }
};
} // namespace selection_edits_test

TEST_F(PrivacyFixture, EachChoiceGivesTheFolderItsWriteLists)
{
    struct TCase {
        TPrivacy Kind;
        const char* WriteUsers;
        const char* WriteGroups;
    };
    // Everybody after each narrowing choice, so that every case starts from open rights.
    for (const TCase& c : {TCase{TPrivacy::Me, "anna", ""}, TCase{TPrivacy::All, "*", ""},
                           TCase{TPrivacy::Workgroup, "", "staff"}, TCase{TPrivacy::All, "*", ""}}) {
        Dialogs->Answer = [](const QString&) { return int(mrOk); };
        EXPECT_TRUE(ApplyPrivacy({{Box}, Box}, c.Kind, Anna));
        EXPECT_EQ(Box->Permissions()->WriteUsers(), QLatin1String(c.WriteUsers)) << int(c.Kind);
        EXPECT_EQ(Box->Permissions()->WriteGroups(), QLatin1String(c.WriteGroups)) << int(c.Kind);
        // The subfolder never keeps more than its folder grants.
        EXPECT_EQ(Box->Permissions()->PermissionsEqualOrBelow(Sub->Permissions()), ruOK) << int(c.Kind);
    }
}

TEST_F(PrivacyFixture, NarrowingAFolderWithSubfoldersIsToldFirstAndCanBeCancelled)
{
    Dialogs->Answer = [](const QString&) { return int(mrCancel); };
    EXPECT_TRUE(ApplyPrivacy({{Box}, Box}, TPrivacy::Me, Anna)) << "the notice's Cancel is no refusal of a control";
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Text, FTLanguage().TranslateStr(2658));
    EXPECT_TRUE(Box->Permissions()->WriteUsers().isEmpty() || Box->Permissions()->WriteUsers() == "*");
    // "All" narrows nothing: no notice.
    Dialogs->Boxes.clear();
    EXPECT_TRUE(ApplyPrivacy({{Box}, Box}, TPrivacy::All, Anna));
    EXPECT_TRUE(Dialogs->Boxes.empty());
    // A folder without subfolders is narrowed without a word.
    Dialogs->Answer = {};
    EXPECT_TRUE(ApplyPrivacy({{Sub}, Sub}, TPrivacy::Me, Anna));
    EXPECT_TRUE(Dialogs->Boxes.empty());
    EXPECT_EQ(Sub->Permissions()->WriteUsers(), "anna");
}

TEST_F(PrivacyFixture, OnlySelectedFoldersThatMayChangeReceiveRights)
{
    // A phrase alone has no rights of its own: nothing is asked, nothing changes.
    EXPECT_TRUE(ApplyPrivacy({{Loose}, Loose}, TPrivacy::Me, Anna));
    EXPECT_EQ(Dialogs->Confirmations, 0);
    EXPECT_TRUE(ApplyPrivacy({}, TPrivacy::Me, Anna));
    // Several items: confirmed once; the folder among them changes, the phrases keep none.
    Dialogs->Answer = [](const QString&) { return int(mrOk); };
    Dialogs->CheckBoxAnswer = {mrCancel, false};
    EXPECT_FALSE(ApplyPrivacy({{Sub, Loose}, Sub}, TPrivacy::Me, Anna));
    EXPECT_NE(Sub->Permissions()->WriteUsers(), "anna");
    Dialogs->CheckBoxAnswer = {mrOk, false};
    EXPECT_TRUE(ApplyPrivacy({{Sub, Loose}, Sub}, TPrivacy::Me, Anna));
    EXPECT_EQ(Sub->Permissions()->WriteUsers(), "anna");
    EXPECT_EQ(Dialogs->Confirmations, 2);
    // A read-only file's folders keep their rights.
    Lib.File->SetForceReadOnly(true);
    EXPECT_TRUE(ApplyPrivacy({{Box}, Box}, TPrivacy::Me, Anna));
    EXPECT_NE(Box->Permissions()->WriteUsers(), "anna");
}
