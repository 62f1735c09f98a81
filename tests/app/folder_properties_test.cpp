// What the properties dialog shows of a phrase file saved to disk and of a folder in
// it, and the hidden options written back.

#include "app/FolderProperties.h"
#include "../model/phrfile_util.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace phrfile_test;

namespace folder_properties_test {

struct TPropsFixture : ::testing::Test {
    TempHome Home;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
    TCustomVekFile* File = nullptr;
    TCustomVekFolder* Letters = nullptr;
    TCustomVekFolder* Team = nullptr;

    void SetUp() override
    {
        Main.SetDocumentsPath(Home.Docs());
        Main.LoadFromXML(QString());
        File = Main.MainFile();
        ASSERT_NE(File, nullptr);
        Letters = static_cast<TCustomVekFolder*>(File->Add(VekDataTypes::Folder, QStringLiteral("Letters"), {}, true));
        Team = static_cast<TCustomVekFolder*>(Letters->Add(VekDataTypes::Folder, QStringLiteral("Team"), {}, true));
        AddPhrase(Letters, "Greeting", "gr");
        AddPhrase(Team, "Team greeting", "tg");
        Team->Add(VekDataTypes::Separator, QStringLiteral("-"), {}, true);
        AddPhrase(File, "Address", "addr");
        ASSERT_TRUE(File->AcceptChanges(false, true));
    }
};

} // namespace folder_properties_test
using namespace folder_properties_test;

TEST_F(TPropsFixture, APhraseFileShowsItsFileOnDiskAndWhatItHolds)
{
    const TFolderProperties p = ReadFolderProperties(File, false);
    const QFileInfo fi(File->GetLocalLocation());
    ASSERT_TRUE(fi.isFile());
    EXPECT_TRUE(p.IsFile);
    EXPECT_FALSE(p.IsList);
    EXPECT_EQ(p.Path, File->GetLocalLocation());
    EXPECT_TRUE(p.PathIsFile);
    EXPECT_TRUE(p.FileRows);
    EXPECT_EQ(p.Size, fi.size());
    EXPECT_GT(p.Size, 0);
    EXPECT_EQ(p.Modified, fi.lastModified());
    // Three phrases and a separator in two folders (and what the file held before).
    const int before = File->TotalCount() - File->FolderCount() - 4;
    EXPECT_EQ(p.Items, before + 4);
    EXPECT_EQ(p.Folders, File->FolderCount());
    EXPECT_GE(p.Folders, 2);
    EXPECT_FALSE(p.ReadOnly);
    EXPECT_FALSE(p.HiddenShown);
    EXPECT_EQ(p.Version, File->FileVersion());
    EXPECT_TRUE(ReadFolderProperties(File, true).HiddenShown);
}

TEST_F(TPropsFixture, AFolderShowsItsPlaceInTheTreeAndNoFileRows)
{
    const TFolderProperties p = ReadFolderProperties(Team, false);
    EXPECT_FALSE(p.IsFile);
    EXPECT_EQ(p.Path, File->Description() + QStringLiteral(" \u00bb Letters \u00bb Team"));
    EXPECT_FALSE(p.PathIsFile);
    EXPECT_FALSE(p.FileRows);
    EXPECT_EQ(p.Items, 2);
    EXPECT_EQ(p.Folders, 0);
    EXPECT_EQ(ReadFolderProperties(Letters, false).Items, 3);
    EXPECT_EQ(ReadFolderProperties(Letters, false).Folders, 1);
    EXPECT_FALSE(p.ReadOnly);
    File->SetReadOnly(true);
    EXPECT_TRUE(ReadFolderProperties(Team, false).ReadOnly);
    EXPECT_TRUE(ReadFolderProperties(File, false).ReadOnly);
    File->SetReadOnly(false);
}

TEST_F(TPropsFixture, HiddenOptionsAreWrittenBackAndRefusedOnAReadOnlyFile)
{
    THiddenOptions o = ReadFolderProperties(Letters, true).Options;
    o.ImportOnly = !o.ImportOnly;
    o.HideSubitems = !o.HideSubitems;
    o.HideInsertMenu = !o.HideInsertMenu;
    ASSERT_TRUE(StoreHiddenOptions(Letters, o));
    EXPECT_EQ(ReadFolderProperties(Letters, true).Options, o);
    EXPECT_TRUE(File->Modified());

    File->SetReadOnly(true);
    THiddenOptions refused = o;
    refused.Silent = !refused.Silent;
    EXPECT_FALSE(StoreHiddenOptions(Letters, refused));
    EXPECT_EQ(ReadFolderProperties(Letters, true).Options, o);
    File->SetReadOnly(false);
}
