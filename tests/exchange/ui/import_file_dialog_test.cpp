// The import's file dialog on the offscreen platform: it opens in the documents folder
// (or at the file proposed for the format), offers only the format's files, answers the
// chosen file and nothing on Cancel. Its filter names each pattern once.

#include "exchange/ui/MainWindowImportHost.h"

#include "../../common/ModalDriver.h"
#include "core/Folders.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace import_file_dialog_test {

// The documents folder of a test, with a script, a text file and a sub-folder in it.
class ImportDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fOld = Folders();
        TFolderSet f = fOld;
        f.DocumentsFolder = fDir.path() + QStringLiteral("/Documents/Quillet/");
        SetFolders(f);
        QDir().mkpath(f.DocumentsFolder + QStringLiteral("old"));
        for (const char* name : {"hotstrings.ahk", "notes.txt"}) {
            QFile file(f.DocumentsFolder + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override { SetFolders(fOld); }
    QString Docs() const { return Folders().DocumentsFolder; }

    QTemporaryDir fDir;
    TFolderSet fOld;
};

// The names the dialog's file list shows, once it has read the folder.
QStringList ListedNames(QFileDialog* d, int atLeast)
{
    QStringList names;
    auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view)
        return names;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QModelIndex root = view->rootIndex();
            return view->model()->rowCount(root) >= atLeast;
        },
        10000))
        << "the file list showed fewer than " << atLeast << " names";
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
    return names;
}

} // namespace import_file_dialog_test
using namespace import_file_dialog_test;

TEST(ImportDialogFilter, NamesEachPatternOnce)
{
    const struct {
        const char* Text;
        const char* Filter;
    } cases[] = {
        {"AutoHotkey scripts (*.ahk)|*.ahk", "AutoHotkey scripts (*.ahk)"},
        {"Direct Access files (*.da;*.dat)|*.da;*.dat", "Direct Access files (*.da *.dat)"},
        {"Glossaries|*.glo", "Glossaries (*.glo)"},
        {"Lists (old) files|*.lst", "Lists (old) files (*.lst)"},
        {"All files", "All files"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportDialogFilter(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Filter)) << c.Text;
}

TEST_F(ImportDialogFixture, OpensInTheDocumentsFolderAndAnswersTheChosenScript)
{
    QStringList listed;
    QString title, filter;
    bool existingOnly = false;
    TModalDriver driver([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QStringLiteral("ImportDialog"));
        title = d->windowTitle();
        filter = d->selectedNameFilter();
        existingOnly = d->fileMode() == QFileDialog::ExistingFile;
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(Docs()).canonicalPath());
        listed = ListedNames(d, 2);
        const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            d->resize(640, 380);
            QTest::qWait(300);
            d->grab().save(dir + QStringLiteral("/import-dialog.png"));
        }
        // The user types the name and confirms; the dialog checks the choice.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(Docs() + QStringLiteral("hotstrings.ahk"));
        static_cast<QDialog*>(d)->accept();
        // A dialog that kept itself open fails the test instead of hanging it.
        if (d->isVisible())
            static_cast<QDialog*>(d)->reject();
    });
    const QString chosen = ChooseImportFile(QStringLiteral("Import"), QStringLiteral("ahk"),
                                            QStringLiteral("AutoHotkey scripts (*.ahk)|*.ahk"), QString());
    ASSERT_TRUE(driver.Ran);
    EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(Docs() + QStringLiteral("hotstrings.ahk")).canonicalFilePath());
    EXPECT_EQ(title, QStringLiteral("Import"));
    EXPECT_EQ(filter, QStringLiteral("AutoHotkey scripts (*.ahk)"));
    EXPECT_TRUE(existingOnly);
    // The script and the folder, not the text file.
    EXPECT_TRUE(listed.contains(QStringLiteral("hotstrings.ahk"))) << listed.join(u',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("old"))) << listed.join(u',').toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("notes.txt"))) << listed.join(u',').toStdString();
}

TEST_F(ImportDialogFixture, OpensAtTheProposedFileAndCancelAnswersNothing)
{
    QString directory;
    TModalDriver driver([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        directory = QDir(d->directory()).canonicalPath();
        d->reject();
    });
    const QString proposed = Docs() + QStringLiteral("old");
    EXPECT_TRUE(ChooseImportFile(QStringLiteral("Import"), QStringLiteral("ahk"),
                                 QStringLiteral("AutoHotkey scripts (*.ahk)|*.ahk"), proposed)
                    .isEmpty());
    ASSERT_TRUE(driver.Ran);
    EXPECT_EQ(directory, QDir(proposed).canonicalPath());
}
