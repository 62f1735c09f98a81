// The item tree: chains, counts, positions, moves, inheritance, permissions down the
// tree, find operations and the node sink.

#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <gtest/gtest.h>

namespace {

struct Library {
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
    TCustomVekFile* File = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("f"), QString(), false));
};

TEST(ItemTree, AddToEmptyFolderCounts)
{
    Library lib;
    auto folder = static_cast<TCustomVekFolder*>(lib.File->Add(VekDataTypes::Folder, QStringLiteral("A"), QString(), true));
    TCustomVekData* p = folder->Add(VekDataTypes::Phrase, QStringLiteral("p"), QString(), true);
    EXPECT_EQ(folder->FirstChild(), p);
    EXPECT_EQ(folder->LastChild(), p);
    EXPECT_EQ(folder->Count(), 1);
    EXPECT_EQ(folder->TotalCount(), 1);
    EXPECT_EQ(folder->FolderCount(), 0);
    EXPECT_EQ(lib.File->TotalCount(), 2);
    EXPECT_EQ(lib.Main.TotalCount(), 3);
}

}
