// New items, delete and the delete-duplicates command on a small library, with the
// questions answered by a script.

#include "../model/ModelTestSupport.h"
#include "ItemDialogsFake.h"

#include "app/ItemCommands.h"
#include "core/VekDialogs.h"
#include "model/ExtendedFile.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace item_commands_test {

struct TItemFixture : ::testing::Test {
    TTestLibrary Lib;
    TFakeItemDialogs Dialogs;
    TItemCommands Commands{Dialogs};
    TCustomVekFolder* Letters = Lib.Folder(Lib.File, QStringLiteral("letters"));
    TVekPhrase* Hello = Lib.Phrase(Letters, QStringLiteral("hello"));
    TVekPhrase* Bye = Lib.Phrase(Letters, QStringLiteral("bye"));
    TCustomVekFolder* Empty = Lib.Folder(Lib.File, QStringLiteral("empty"));
    int FramesSaved = 0;

    TItemFixture()
    {
        ResetNoticeSwitches();
        Commands.Owner = QStringLiteral("anna");
        Commands.SaveFrame = [this] { ++FramesSaved; };
    }
    ~TItemFixture() override { ResetNoticeSwitches(); }
};

} // namespace item_commands_test
using namespace item_commands_test;

TEST_F(TItemFixture, NewItemsGoWhereTheSelectionSays)
{
    struct Case {
        const char* Name;
        TCustomVekData* Selected;
        TNewItemKind Kind;
        bool Ctrl;
        TCustomVekFolder* Parent;
        TCustomVekData* After; // nullptr: the parent's last child before the command
        bool SavesFrame;
    };
    const Case cases[] = {
        {"phrase after a phrase", Hello, TNewItemKind::Phrase, false, Letters, Hello, false},
        {"folder after a phrase", Hello, TNewItemKind::Folder, false, Letters, Hello, false},
        {"folder inside a folder", Letters, TNewItemKind::Folder, false, Letters, nullptr, true},
        {"Ctrl: folder on the folder's level", Letters, TNewItemKind::Folder, true, Lib.File, nullptr, true},
        {"Ctrl on a phrase file: still inside", Lib.File, TNewItemKind::Folder, true, Lib.File, nullptr, true},
        {"Ctrl does not move phrases", Letters, TNewItemKind::Phrase, true, Letters, nullptr, true},
        {"separator after a phrase", Bye, TNewItemKind::Separator, false, Letters, Bye, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FramesSaved = 0;
        TCustomVekData* expectedAfter = c.After ? c.After : c.Parent->LastChild();
        TCustomVekData* item = Commands.NewItem(c.Selected, c.Kind, c.Ctrl);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ParentData(), c.Parent);
        EXPECT_EQ(item->PrevData(), expectedAfter);
        EXPECT_EQ(FramesSaved, c.SavesFrame ? 1 : 0);
        EXPECT_TRUE(ChainIsSound(c.Parent));
    }
    EXPECT_EQ(Commands.NewItem(nullptr, TNewItemKind::Phrase, false), nullptr);
    // The library root takes phrase files only.
    EXPECT_EQ(Commands.NewItem(&Lib.Main, TNewItemKind::Phrase, false), nullptr);
}

TEST_F(TItemFixture, NewItemsCarryTheirKindAndDescription)
{
    SetVekTextSource([](int n) { return QStringLiteral("T%1").arg(n); });
    auto* folder = dynamic_cast<TCustomVekFolder*>(Commands.NewItem(Hello, TNewItemKind::Folder, false));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Description(), QStringLiteral("T1005"));
    EXPECT_TRUE(folder->CanExport());
    auto* plain = dynamic_cast<TVekPhrase*>(Commands.NewItem(Hello, TNewItemKind::Phrase, false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Description(), QStringLiteral("T1001"));
    auto* rich = dynamic_cast<TVekPhrase*>(Commands.NewItem(Hello, TNewItemKind::RichPhrase, false));
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->Description(), QStringLiteral("T1002"));
    EXPECT_EQ(rich->ViewModeField(), 1);
    TCustomVekData* sep = Commands.NewItem(Hello, TNewItemKind::Separator, false);
    ASSERT_TRUE(sep);
    EXPECT_EQ(sep->DataType(), VekDataTypes::Separator);
    EXPECT_EQ(sep->Description(), QStringLiteral("-"));
    SetVekTextSource({});
}

TEST_F(TItemFixture, APicturePhraseReadsTheChosenFileAndNothingIsMadeWhenCancelled)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("dot.png"));
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    const int before = Letters->Count();
    Dialogs.Picture.clear();
    EXPECT_EQ(Commands.NewItem(Hello, TNewItemKind::PicturePhrase, false), nullptr);
    Dialogs.Picture = dir.filePath(QStringLiteral("missing.png"));
    EXPECT_EQ(Commands.NewItem(Hello, TNewItemKind::PicturePhrase, false), nullptr);
    EXPECT_TRUE(Dialogs.Asked.last().startsWith(QStringLiteral("error:")));
    EXPECT_EQ(Letters->Count(), before);
    Dialogs.Picture = png;
    auto* p = dynamic_cast<TVekPhrase*>(Commands.NewItem(Hello, TNewItemKind::PicturePhrase, false));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Metafile());
    EXPECT_EQ(p->GraphicExt(), QStringLiteral(".png"));
    QImage back;
    ASSERT_TRUE(p->GetGraphic(back));
    EXPECT_EQ(back.size(), QSize(4, 3));
}

TEST_F(TItemFixture, AReadOnlyFileRefusesNewItemsSilently)
{
    Lib.File->SetReadOnly(true);
    EXPECT_EQ(Commands.NewItem(Hello, TNewItemKind::Phrase, false), nullptr);
    EXPECT_EQ(Commands.NewVariable(Hello, 5, 1), nullptr);
    EXPECT_TRUE(Dialogs.Asked.isEmpty());
}

TEST_F(TItemFixture, VariablesAndDroppedTextBecomeItems)
{
    TVekVariable* v = Commands.NewVariable(Hello, 42, 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->PrevData(), Hello);
    EXPECT_EQ(v->Value(), 42);
    EXPECT_EQ(v->Increment(), 1);
    TVekVariable* inFolder = Commands.NewVariable(Empty, -3, 2);
    ASSERT_TRUE(inFolder);
    EXPECT_EQ(inFolder->ParentData(), Empty);

    struct Case {
        QString Text;
        int Max;
        QString Description;
    };
    const Case cases[] = {
        {QStringLiteral("  Dear Sir,\r\n\tthank you "), 128, QStringLiteral("Dear Sir,  \tthank you").replace(u'\t', u' ')},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        // A limit not yet set still makes a description (128).
        {QString(200, u'x'), 0, QString(128, u'x')},
        // Nothing usable: the default name of a new phrase.
        {QStringLiteral(" \r\n "), 128, VekText(1001)},
    };
    for (const Case& c : cases) {
        Commands.MaxDescLength = c.Max;
        TVekPhrase* p = Commands.NewPhraseFromDrop(c.Text, QString(), QString(), Empty, nullptr);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Description(), c.Description);
        EXPECT_EQ(p->GetPlainText(false), c.Text);
        EXPECT_EQ(Empty->FirstChild(), p);
    }
    EXPECT_EQ(Commands.NewPhraseFromDrop(QStringLiteral("x"), {}, {}, &Lib.Main, nullptr), nullptr);
}

TEST_F(TItemFixture, TheWizardPhraseGoesIntoTheFolderOrTheMainFile)
{
    TVekPhrase* p = Commands.NewWizardPhrase(Letters, QStringLiteral("{\\rtf1 hi}"));
    ASSERT_TRUE(p);
    EXPECT_EQ(Letters->LastChild(), p);
    EXPECT_EQ(p->RichTextField(), QStringLiteral("{\\rtf1 hi}"));
    TVekPhrase* q = Commands.NewWizardPhrase(Hello, QStringLiteral("plain words"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->ParentData(), Lib.Main.GetMainFile());
    EXPECT_EQ(q->GetPlainText(false), QStringLiteral("plain words"));
    EXPECT_EQ(q->ViewModeField(), 0);
}

TEST_F(TItemFixture, DeleteAsksOnceAndFocusesANeighbour)
{
    struct Case {
        const char* Name;
        bool Notice1;
        QList<TCustomVekData*> Selection;
        std::deque<bool> Confirms;
        std::deque<int> Notices;
        QStringList Asked;
        int Deleted;
        bool Stopped;
    };
    const auto run = [](TItemFixture& F, const Case& c) {
        SetNoticeEnabled(1, c.Notice1);
        F.Dialogs.Asked.clear();
        F.Dialogs.Confirms = c.Confirms;
        F.Dialogs.Notices = c.Notices;
        const TDeleteResult r = F.Commands.DeleteItems(c.Selection);
        EXPECT_EQ(F.Dialogs.Asked, c.Asked);
        EXPECT_EQ(r.Deleted, c.Deleted);
        EXPECT_EQ(r.Stopped, c.Stopped);
        return r;
    };
    // A phrase followed by a folder that holds one.
    const auto looseThenFull = [this] {
        TCustomVekFolder* full = Lib.Folder(Lib.File, QStringLiteral("full"));
        Lib.Phrase(full, QStringLiteral("in"));
        TVekPhrase* loose = Lib.Phrase(Lib.File, QStringLiteral("loose"));
        Lib.File->Remove(loose);
        Lib.File->InsertBefore(full, loose, false);
        return std::pair<TCustomVekData*, TCustomVekData*>{loose, full};
    };
    {
        SCOPED_TRACE("an empty folder asks through notice 1");
        TDeleteResult r = run(*this, {"", true, {Empty}, {}, {6}, {QStringLiteral("notice:1")}, 1, false});
        EXPECT_EQ(r.Focus, Letters); // its previous sibling
    }
    {
        SCOPED_TRACE("phrase then full folder, notice on: the notice before the phrase only");
        auto [loose, full] = looseThenFull();
        run(*this, {"", true, {loose, full}, {}, {6}, {QStringLiteral("notice:1")}, 2, false});
    }
    {
        SCOPED_TRACE("phrase then full folder, notice off: the folder question before the folder");
        auto [loose, full] = looseThenFull();
        // Declined: the phrase is already gone, the folder stays.
        run(*this, {"", false, {loose, full}, {false}, {}, {QStringLiteral("confirm:821")}, 1, true});
        EXPECT_EQ(ChildNames(Lib.File), (QStringList{QStringLiteral("letters"), QStringLiteral("full")}));
    }
    {
        SCOPED_TRACE("the last node of a folder focuses its previous sibling, then the parent");
        TDeleteResult r = run(*this, {"", false, {Bye}, {}, {}, {}, 1, false});
        EXPECT_EQ(r.Focus, Hello);
        r = run(*this, {"", false, {Hello}, {}, {}, {}, 1, false});
        EXPECT_EQ(r.Focus, Letters);
    }
    {
        SCOPED_TRACE("a phrase file asks the folder question even when empty");
        TCustomVekFile* other =
            static_cast<TCustomVekFile*>(Lib.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("other"), {}, false));
        run(*this, {"", false, {other}, {false}, {}, {QStringLiteral("confirm:821")}, 0, true});
    }
}

TEST_F(TItemFixture, ItemsThatMayNotMoveStayWithoutAQuestion)
{
    TTestLibrary second;
    auto* roFile = static_cast<TCustomVekFile*>(
        second.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("ro"), QString(), false));
    TVekPhrase* locked = second.Phrase(roFile, QStringLiteral("locked"));
    roFile->SetReadOnly(true);
    const TDeleteResult r = Commands.DeleteItems({locked});
    EXPECT_EQ(r.Deleted, 0);
    EXPECT_TRUE(Dialogs.Asked.isEmpty());
    EXPECT_EQ(roFile->Count(), 1);
}

TEST_F(TItemFixture, DeleteDuplicatesReportsBothCounters)
{
    SetVekTextSource([](int n) { return n == 848 ? QStringLiteral("%d deleted, %d merged") : QString(); });
    TVekPhrase* a = Lib.Phrase(Empty, QStringLiteral("a"), QStringLiteral("ab"));
    TVekPhrase* b = Lib.Phrase(Empty, QStringLiteral("b"), QStringLiteral("cd|ab"));
    a->SetData(QStringLiteral("same"), {}, {}, nullptr, nullptr, {}, {}, {});
    b->SetData(QStringLiteral("same"), {}, {}, nullptr, nullptr, {}, {}, {});
    Dialogs.Confirms = {false};
    EXPECT_FALSE(Commands.DeleteDuplicatesCommand(Empty, {Empty}));
    EXPECT_EQ(Empty->Count(), 2);
    EXPECT_FALSE(Commands.DeleteDuplicatesCommand(a, {a}));
    Dialogs.Asked.clear();
    EXPECT_TRUE(Commands.DeleteDuplicatesCommand(Empty, {Empty}));
    EXPECT_EQ(Empty->Count(), 1);
    EXPECT_EQ(a->Autotext(), QStringLiteral("ab|cd"));
    EXPECT_EQ(Dialogs.Asked, (QStringList{QStringLiteral("confirm:843"), QStringLiteral("info:1 deleted, 3 merged")}));
    SetVekTextSource({});
}
