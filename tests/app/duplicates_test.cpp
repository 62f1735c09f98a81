// Duplicate phrases and same-named folders on small libraries.

#include "../model/ModelTestSupport.h"

#include "app/Duplicates.h"
#include "model/ExtendedFile.h"

#include <QImage>

#include <gtest/gtest.h>

namespace duplicates_test {

struct TDupFixture : ::testing::Test {
    TTestLibrary Lib;
    TDuplicateRemover R;

    TVekPhrase* Add(TCustomVekFolder* F, const QString& Desc, const QString& Text, const QString& Autotext = {})
    {
        TVekPhrase* p = Lib.Phrase(F, Desc, Autotext);
        p->SetData(Text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        return p;
    }
};

QStringList Autotexts(TCustomVekFolder* F)
{
    QStringList r;
    for (TCustomVekData* c = F->FirstChild(); c; c = c->NextData())
        if (auto* d = dynamic_cast<TVekData*>(c))
            r << d->Autotext();
    return r;
}

} // namespace duplicates_test
using namespace duplicates_test;

TEST_F(TDupFixture, AutotextListsMergeAndCleanWithTheirCounts)
{
    struct Case {
        QString A, B, Result;
        int Merged;
    };
    const Case cases[] = {
        {QStringLiteral("ab"), QStringLiteral("cd|ab"), QStringLiteral("ab|cd"), 2},
        {QStringLiteral("ab"), QStringLiteral("ab"), QStringLiteral("ab"), 1},
        {QStringLiteral("a|b"), QStringLiteral("c|d"), QStringLiteral("a|b|c|d"), 1},
        // Whole alternatives only: "b" is not found inside "ab".
        {QStringLiteral("ab"), QStringLiteral("b"), QStringLiteral("ab|b"), 1},
        {QStringLiteral("x"), QString(), QStringLiteral("x"), 0},
    };
    for (const Case& c : cases) {
        R.AutotextsMerged = 0;
        EXPECT_EQ(R.MergeAutotextLists(c.A, c.B), c.Result) << c.A.toStdString() << " + " << c.B.toStdString();
        EXPECT_EQ(R.AutotextsMerged, c.Merged);
    }
    TVekPhrase* p = Lib.Phrase(Lib.File, QStringLiteral("p"), QStringLiteral("x|y|x"));
    R.AutotextsMerged = 0;
    R.CleanAutotextList(p);
    EXPECT_EQ(p->Autotext(), QStringLiteral("x|y"));
    EXPECT_EQ(R.AutotextsMerged, 1);
}

TEST_F(TDupFixture, MergeKeepsTheFirstAndJoinsAutotexts)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("f"));
    Add(f, QStringLiteral("first"), QStringLiteral("same"), QStringLiteral("ab"));
    Add(f, QStringLiteral("other"), QStringLiteral("different"), QStringLiteral("zz"));
    Add(f, QStringLiteral("second"), QStringLiteral("same"), QStringLiteral("cd|ab"));
    TVekPhrase* opts = Add(f, QStringLiteral("options"), QStringLiteral("same"), QStringLiteral("op"));
    opts->SetRightAutoCharsMode(opts->RightAutoCharsMode() == 0 ? 1 : 0);
    TVekVariable* var = static_cast<TVekVariable*>(f->Add(VekDataTypes::Variable, QStringLiteral("v"), {}, true));
    TCustomVekFolder* sub = Lib.Folder(f, QStringLiteral("sub"));
    Add(sub, QStringLiteral("s1"), QStringLiteral("same"));
    Add(sub, QStringLiteral("s2"), QStringLiteral("same"));
    R.MergeDuplicates(f, false);
    EXPECT_EQ(ChildNames(f), (QStringList{QStringLiteral("first"), QStringLiteral("other"), QStringLiteral("options"),
                                          QStringLiteral("v"), QStringLiteral("sub")}));
    EXPECT_EQ(Autotexts(f).first(), QStringLiteral("ab|cd"));
    EXPECT_EQ(R.DuplicatesDeleted, 1);
    EXPECT_EQ(R.AutotextsMerged, 3);
    EXPECT_EQ(sub->Count(), 2); // no recursion asked
    R.MergeDuplicates(f, true);
    EXPECT_EQ(sub->Count(), 1);
    EXPECT_TRUE(var->ParentData() == f);
    EXPECT_TRUE(ChainIsSound(f));
}

TEST_F(TDupFixture, PicturesAndListFilesAreNeverDuplicates)
{
    TCustomVekFolder* f = Lib.Folder(Lib.File, QStringLiteral("f"));
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int i = 0; i < 2; ++i) {
        TVekPhrase* p = Lib.Phrase(f, QStringLiteral("pic"));
        p->SetData(QStringLiteral("t"), {}, {}, &img, nullptr, QStringLiteral(".png"), {}, {});
    }
    R.MergeDuplicates(f, false);
    R.DeleteDuplicates(f, nullptr, nullptr, true, false, false);
    EXPECT_EQ(f->Count(), 2);

    auto* list = static_cast<TExtendedFile*>(
        Lib.Main.Add(VekDataTypes::ExtendedFile, QStringLiteral("Clipboard"), QString(), false));
    Add(list, QStringLiteral("l1"), QStringLiteral("dup"));
    Add(list, QStringLiteral("l2"), QStringLiteral("dup"));
    TVekPhrase* outside = Add(Lib.File, QStringLiteral("o"), QStringLiteral("dup"));
    R.DeleteDuplicates(list, nullptr, nullptr, true, false, false);
    R.DeleteDuplicates(Lib.File, nullptr, nullptr, true, false, false);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(outside->ParentData(), Lib.File);
}

TEST_F(TDupFixture, ImportedDuplicatesOfTheLibraryGo)
{
    TCustomVekFolder* old = Lib.Folder(Lib.File, QStringLiteral("old"));
    TVekPhrase* keep = Add(old, QStringLiteral("keep"), QStringLiteral("hello"), QStringLiteral("y"));
    TCustomVekFolder* import = Lib.Folder(Lib.File, QStringLiteral("import"));
    Add(import, QStringLiteral("new1"), QStringLiteral("hello"), QStringLiteral("x"));
    Add(import, QStringLiteral("new2"), QStringLiteral("fresh"));
    Add(import, QStringLiteral("new3"), QStringLiteral("fresh"));
    TCustomVekFolder* onlyDup = Lib.Folder(import, QStringLiteral("only duplicates"));
    Add(onlyDup, QStringLiteral("d"), QStringLiteral("hello"));

    // The import itself is excluded from the search: equal imported phrases stay.
    R.DeleteDuplicates(import, import, nullptr, true, false, false);
    EXPECT_EQ(ChildNames(import), (QStringList{QStringLiteral("new2"), QStringLiteral("new3")}));
    EXPECT_EQ(R.DuplicatesDeleted, 2);
    EXPECT_EQ(keep->Autotext(), QStringLiteral("y"));

    // Within its own folder the later one goes; with CleanLists the twin takes its autotext.
    TCustomVekFolder* own = Lib.Folder(Lib.File, QStringLiteral("own"));
    TVekPhrase* first = Add(own, QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("y"));
    Add(own, QStringLiteral("b"), QStringLiteral("t"), QStringLiteral("x"));
    Add(own, QStringLiteral("c"), QStringLiteral("u"), QStringLiteral("q|q"));
    R.DeleteDuplicates(own, nullptr, own, false, true, true);
    EXPECT_EQ(ChildNames(own), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(first->Autotext(), QStringLiteral("y|x"));
    EXPECT_EQ(Autotexts(own).last(), QStringLiteral("q"));
}

TEST_F(TDupFixture, AMergingImportKeepsOneOfEachAndDeletesEmptiedFolders)
{
    TCustomVekFolder* target = Lib.Folder(Lib.File, QStringLiteral("target"));
    TCustomVekFolder* a = Lib.Folder(target, QStringLiteral("a"));
    TCustomVekFolder* b = Lib.Folder(target, QStringLiteral("b"));
    Add(a, QStringLiteral("pa"), QStringLiteral("same"));
    Add(b, QStringLiteral("pb"), QStringLiteral("same"));
    Add(b, QStringLiteral("pc"), QStringLiteral("other"));
    TCustomVekFolder* c = Lib.Folder(target, QStringLiteral("c"));
    Add(c, QStringLiteral("pd"), QStringLiteral("same"));
    R.DeleteDuplicates(target, nullptr, target, true, false, false);
    // The first in tree order stays; a folder emptied by the pass goes.
    EXPECT_EQ(ChildNames(target), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(ChildNames(b), QStringList{QStringLiteral("pc")});
    EXPECT_EQ(ChildNames(a), QStringList{QStringLiteral("pa")});
}

TEST_F(TDupFixture, EqualFoldersMergeUntilOneOfANameIsLeft)
{
    struct Case {
        QStringList Names;
        QStringList Left;
    };
    const Case cases[] = {
        {{"A", "B", "A"}, {"A", "B"}},
        {{"A", "A", "A"}, {"A"}},
        {{"A", "B", "A", "B", "A"}, {"A", "B"}},
        {{"A", "a"}, {"A", "a"}},
    };
    for (const Case& c : cases) {
        TCustomVekFolder* root = Lib.Folder(Lib.File, QStringLiteral("root"));
        int n = 0;
        for (const QString& name : c.Names) {
            TCustomVekFolder* f = Lib.Folder(root, name);
            Lib.Phrase(f, QStringLiteral("%1%2").arg(name).arg(++n));
        }
        R.MergeEqualFolders(root);
        EXPECT_EQ(ChildNames(root), c.Left) << c.Names.join(u',').toStdString();
        int phrases = 0;
        for (TCustomVekData* f = root->FirstChild(); f; f = f->NextData())
            phrases += static_cast<TCustomVekFolder*>(f)->Count();
        EXPECT_EQ(phrases, c.Names.size());
        root->Delete(false);
    }
    // A, B, A: the first A holds its own children, then the later A's, in order.
    TCustomVekFolder* root = Lib.Folder(Lib.File, QStringLiteral("root"));
    TCustomVekFolder* a1 = Lib.Folder(root, QStringLiteral("A"));
    Lib.Phrase(a1, QStringLiteral("1"));
    Lib.Folder(root, QStringLiteral("B"));
    TCustomVekFolder* a2 = Lib.Folder(root, QStringLiteral("A"));
    Lib.Phrase(a2, QStringLiteral("2"));
    Lib.Phrase(a2, QStringLiteral("3"));
    TCustomVekFolder* inner1 = Lib.Folder(a1, QStringLiteral("in"));
    TCustomVekFolder* inner2 = Lib.Folder(a2, QStringLiteral("in"));
    Lib.Phrase(inner1, QStringLiteral("x"));
    Lib.Phrase(inner2, QStringLiteral("y"));
    a2->SetInfo(QStringLiteral("later"));
    R.MergeEqualFolders(root);
    EXPECT_EQ(ChildNames(a1), (QStringList{QStringLiteral("1"), QStringLiteral("in"), QStringLiteral("2"),
                                           QStringLiteral("3")}));
    EXPECT_EQ(ChildNames(inner1), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(a1->Info(), QStringLiteral("later"));
    EXPECT_TRUE(ChainIsSound(a1));
}
