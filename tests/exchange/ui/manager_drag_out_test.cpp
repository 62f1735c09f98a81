// A folder dragged out of the phrase manager's tree, as the program installs its
// exchange: the file the drag carries is read back by the import.

#include "../ImportTestSupport.h"

#include "app/PhraseTreeModel.h"
#include "app/ui/ManagerDragDrop.h"
#include "app/ui/ManagerWindow.h"
#include "core/Folders.h"
#include "exchange/ui/MainWindowImportHost.h"
#include "input/MainWnd.h"
#include "model/FilePassword.h"
#include "model/PhraseArchive.h"
#include "model/VekFile.h"

#include <QMimeData>
#include <QTreeView>
#include <QUrl>

namespace manager_drag_out_test {

struct TDragOutTest : ImportTest {
    TvekMWnd4 W;
    std::unique_ptr<TManagerWindow> M;
    TFolderSet OldFolders = Folders();
    int Asked = 0;
    QString Answer;

    void SetUp() override
    {
        ImportTest::SetUp();
        InstallImportSubsystem();
        TFolderSet folders = OldFolders;
        folders.TempFolder = Dir.filePath(QStringLiteral("private"));
        SetFolders(folders);
        SetPasswordRetryDelay(0);
        SetPasswordPrompt([this](const TPasswordPromptRequest&) {
            ++Asked;
            TPasswordPromptAnswer a;
            a.Accepted = !Answer.isEmpty();
            a.Password = Answer;
            return a;
        });
        W.PhraseData = &Lib.Main;
        M = std::make_unique<TManagerWindow>();
        M->AttachPhraseData(&W);
        M->resize(900, 600);
        M->show();
    }
    void TearDown() override
    {
        M.reset();
        W.PhraseData = nullptr;
        SetPasswordPrompt(nullptr);
        SetPasswordRetryDelay(2000);
        SetFolders(OldFolders);
    }
    TVekPhrase* Phrase(TCustomVekFolder* Folder, const char* Desc, const char* Abbr, const char* Text)
    {
        TVekPhrase* p = Lib.Phrase(Folder, QLatin1String(Desc), QLatin1String(Abbr));
        p->SetData(QLatin1String(Text), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        return p;
    }
    // The file a drag of Folder out of the tree carries.
    QString DragOut(TCustomVekFolder* Folder)
    {
        M->SelectItem(Folder);
        auto* tree = M->findChild<QTreeView*>(QStringLiteral("PhraseTree"));
        std::unique_ptr<QMimeData> data(tree->findChild<TTreeDragDrop*>()->DragData(M->SelectedItems()));
        EXPECT_TRUE(data->hasFormat(MimeTreeItems));
        EXPECT_EQ(data->urls().size(), 1);
        return data->urls().isEmpty() ? QString() : data->urls().first().toLocalFile();
    }
};

} // namespace manager_drag_out_test
using namespace manager_drag_out_test;

// The dragged folder of a password-protected file keeps the password and the folder's
// import options, and its contents land at one level where it is imported.
TEST_F(TDragOutTest, AFolderOfAProtectedFileAsksForThePasswordAndLandsAtOneLevel)
{
    Lib.File->fPwd = EncodeFilePassword(QStringLiteral("s3cret"));
    TCustomVekFolder* box = Lib.Folder(Lib.File, QStringLiteral("a/box"));
    box->SetSilent(true);
    Phrase(box, "p1", "one", "first text");
    Phrase(Lib.Folder(box, QStringLiteral("inner")), "p2", "two", "second text");
    const QStringList tree = Tree(box);

    const QString path = DragOut(box);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/a_box.phr"))) << path.toStdString();
    EXPECT_EQ(ReadPhraseFileComment(path).mid(2), (QStringList{"0", "-1", "0", "0"}));

    // Refused at the password: nothing is imported.
    TCustomVekFolder* target = Lib.Folder(Lib.File, QStringLiteral("target"));
    EXPECT_EQ(Dispatcher.DoImport(path, target, nullptr, QString(), true, false, false), nullptr);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(target->Count(), 0);

    Answer = QStringLiteral("s3cret");
    TCustomVekFolder* back = Dispatcher.DoImport(path, target, nullptr, QString(), true, false, false);
    EXPECT_EQ(Asked, 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Tree(back), tree);
}

// A folder of a file without password imports without a question.
TEST_F(TDragOutTest, AFolderOfAnOpenFileImportsWithoutAQuestion)
{
    TCustomVekFolder* box = Lib.Folder(Lib.File, QStringLiteral("box"));
    Phrase(box, "p1", "one", "first text");
    const QString path = DragOut(box);
    TCustomVekFolder* back = Dispatcher.DoImport(path, Lib.File, nullptr, QString(), true, false, false);
    EXPECT_EQ(Asked, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Tree(back), Tree(box));
}
