// Floating folder toolbars of the main window on the simulated desktop: placing one on
// the desktop, inserting from it into the window in front, its place in the desktop
// settings across a restart, closing it from its own window, and a damaged settings file.

#include "LifeFixture.h"

#include "app/ToolbarActions.h"
#include "input/ExPopupMenu.h"
#include "input/FloatingToolbars.h"
#include "model/FirebirdStore.h"
#include "model/VekFile.h"
#include "model/FolderToolbar.h"
#include "model/VekFolder.h"

#include <QMimeData>

namespace floating_toolbars_test {

class ToolbarTest : public LifeTest {
protected:
    void SetUp() override
    {
        LifeTest::SetUp();
        Sim.SetMonitors({{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 984)}});
        ASSERT_TRUE(Start());
    }
    TCustomVekFolder* AddFolder(const QString& Name)
    {
        TCustomVekFile* file = W().PhraseData->MainFile();
        auto* f = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, Name, QString(), true));
        auto* p = static_cast<TVekPhrase*>(f->Add(VekDataTypes::Phrase, Name + QStringLiteral(" phrase"), QString(), true));
        p->SetData(QStringLiteral("text of ") + Name, QString(), QString(), nullptr, nullptr, QString(), QString(),
                   QString());
        return f;
    }
    TFloatingToolbars& Bars() { return *State().Toolbars; }
    QString DesktopFile() const { return Path(QStringLiteral(".config/quillet/phrdesktop.xml")); }
};

} // namespace floating_toolbars_test
using namespace floating_toolbars_test;

TEST_F(ToolbarTest, AToolbarInsertsItsPhraseAndComesBackAfterARestart)
{
    TCustomVekFolder* mail = AddFolder(QStringLiteral("Mail"));
    ASSERT_TRUE(W().PhraseData->MainFile()->SaveToFile());
    ToggleFolderToolbar(W(), mail);
    ASSERT_TRUE(Bars().HasToolbar(mail));
    TExPopupMenu* bar = Bars().ToolPopup(mail);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->PopupVisible());
    EXPECT_TRUE(bar->ToolbarMode());
    EXPECT_TRUE(bar->ToolCaption().contains(QStringLiteral("Mail")));

    // A click on its entry inserts into the window in front, which keeps the focus.
    TExMenuItem* entry = bar->Items()->FirstChild();
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("text of Mail"));
    EXPECT_TRUE(bar->PopupVisible());

    // A second toolbar goes below the first; both are stored.
    TCustomVekFolder* notes = AddFolder(QStringLiteral("Notes"));
    ASSERT_TRUE(W().PhraseData->MainFile()->SaveToFile());
    ToggleFolderToolbar(W(), notes->FirstChild()); // a phrase stands for its folder
    ASSERT_TRUE(Bars().HasToolbar(notes));
    EXPECT_GT(Bars().Place(notes).Y, Bars().Place(mail).Y);
    bar->ToolbarMoved(QPoint(400, 300));
    const QByteArray stored = ReadAll(DesktopFile());
    EXPECT_TRUE(stored.contains("<x>400</x>")) << stored.constData();
    EXPECT_TRUE(stored.contains("<visible>-1</visible>"));

    Stop();
    ASSERT_TRUE(Start());
    TCustomVekFolder* again = nullptr;
    for (TCustomVekFolder* f : Bars().Toolbars())
        if (f->Description() == QStringLiteral("Mail"))
            again = f;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bars().Toolbars().size(), 2);
    EXPECT_EQ(Bars().Place(again).X, 400);
    EXPECT_EQ(Bars().Place(again).Y, 300);
    ASSERT_NE(Bars().ToolPopup(again), nullptr);
    EXPECT_EQ(Bars().ToolPopup(again)->Items()->Left(), 400);
}

// Something dropped on a toolbar is not taken: the folder keeps its content and the drop
// is refused. The toolbar hands the drop, with its folder and the entry it went to, to
// its owner.
TEST_F(ToolbarTest, ADropOnAToolbarTakesNothing)
{
    TCustomVekFolder* mail = AddFolder(QStringLiteral("Mail"));
    ToggleFolderToolbar(W(), mail);
    TExPopupMenu* bar = Bars().ToolPopup(mail);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->DragDropEnabled) << "popups take drags with the default settings";
    const int before = mail->Count();
    QMimeData data;
    data.setText(QStringLiteral("a new phrase?"));
    TExMenuItem* entry = bar->Items()->FirstChild();
    bar->SetSelectedItem(entry);
    EXPECT_EQ(bar->DropData(&data, 0, QPoint(20, 20)), Qt::IgnoreAction);
    EXPECT_EQ(mail->Count(), before);

    TCustomVekFolder* gotFolder = nullptr;
    TExMenuItem* gotItem = nullptr;
    Bars().OnToolDrop = [&](TCustomVekFolder* F, TExMenuItem* I, const QMimeData* D, Qt::DropAction& E) {
        gotFolder = F;
        gotItem = I;
        EXPECT_EQ(D->text(), QStringLiteral("a new phrase?"));
        E = Qt::CopyAction;
    };
    EXPECT_EQ(bar->DropData(&data, 0, QPoint(20, 20)), Qt::CopyAction);
    EXPECT_EQ(gotFolder, mail);
    EXPECT_EQ(gotItem, entry);
}

TEST_F(ToolbarTest, ClosingItsWindowRemovesItsPlace)
{
    TCustomVekFolder* mail = AddFolder(QStringLiteral("Mail"));
    ToggleFolderToolbar(W(), mail);
    const QString element = ToolbarSettingsPath(mail);
    ASSERT_TRUE(ReadAll(DesktopFile()).contains(QFileInfo(element).fileName().toUtf8()));
    // The user is asked first; without a Yes the toolbar stays.
    Bars().ToolPopup(mail)->CloseToolbarWindow();
    Pump();
    EXPECT_TRUE(Boxes->Shown(Text(2858)));
    EXPECT_TRUE(Bars().HasToolbar(mail));
    // Not asked again: the close button ends in the popup's own hide notification, and
    // the toolbar closes there without freeing the popup under it.
    SetNoticeEnabled(22, false);
    Bars().ToolPopup(mail)->CloseToolbarWindow();
    Pump();
    EXPECT_FALSE(Bars().HasToolbar(mail));
    EXPECT_FALSE(ReadAll(DesktopFile()).contains(QFileInfo(element).fileName().toUtf8()));
    // The command on a folder without a toolbar places one again.
    ToggleFolderToolbar(W(), mail);
    EXPECT_TRUE(Bars().HasToolbar(mail));
    ToggleFolderToolbar(W(), mail);
    EXPECT_FALSE(Bars().HasToolbar(mail));
}

// A folder of a phrase file kept in a database stores its toolbar's place in that
// database for the user, not in the desktop settings; opened again, the file brings
// the toolbar back where it was, and closing the toolbar removes the row.
TEST_F(ToolbarTest, ADatabaseFolderKeepsItsToolbarPlaceInTheDatabase)
{
    const QString db = Path(QStringLiteral("team.veksql"));
    TFirebirdStore::CreateDatabase(db, SQLAccount());
    const auto open = [&] {
        auto* file = dynamic_cast<TCustomVekFile*>(W().PhraseData->Add(VekDataTypes::PhraseFile, QString(), QString(), true));
        if (file)
            file->SetLocation(db, VekFileTypes::SQLServer, true);
        return file;
    };
    TCustomVekFile* file = open();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->GetIsSQL()) << file->LastSQLError.toStdString();
    auto* team = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("Team"), QString(), true));
    team->SaveAllSQL();
    const int id = team->ID();
    const auto row = [&] {
        return file->fSQLServer->Select(QStringLiteral("SELECT \"x\", \"y\" FROM floats WHERE \"id\" = ?"), {id});
    };
    ToggleFolderToolbar(W(), team);
    ASSERT_TRUE(Bars().HasToolbar(team));
    ASSERT_EQ(row().size(), 1);
    Bars().ToolPopup(team)->ToolbarMoved(QPoint(400, 300));
    ASSERT_EQ(row().size(), 1);
    EXPECT_EQ(row().first().value(QStringLiteral("x")).toInt(), 400);
    EXPECT_EQ(row().first().value(QStringLiteral("y")).toInt(), 300);
    EXPECT_FALSE(ReadAll(DesktopFile()).contains(QFileInfo(ToolbarSettingsPath(team)).fileName().toUtf8()));

    file->Delete(true);
    EXPECT_TRUE(Bars().Toolbars().isEmpty());
    file = open();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(Bars().Toolbars().size(), 1);
    TCustomVekFolder* again = Bars().Toolbars().first();
    EXPECT_EQ(again->Description(), QStringLiteral("Team"));
    EXPECT_EQ(Bars().Place(again).X, 400);
    EXPECT_EQ(Bars().Place(again).Y, 300);
    ToggleFolderToolbar(W(), again);
    EXPECT_FALSE(Bars().HasToolbar(again));
    EXPECT_TRUE(row().isEmpty());
}

TEST_F(ToolbarTest, APlaceOffEveryMonitorBecomesTheCorner)
{
    TCustomVekFolder* mail = AddFolder(QStringLiteral("Mail"));
    Bars().CreateToolbar(mail, 9000, -300);
    EXPECT_EQ(Bars().Place(mail).X, 0);
    EXPECT_EQ(Bars().Place(mail).Y, 0);
}

TEST_F(ToolbarTest, ToolbarsHideWithTheManagerAndForDeclinedPrograms)
{
    TCustomVekFolder* mail = AddFolder(QStringLiteral("Mail"));
    ToggleFolderToolbar(W(), mail);
    TExPopupMenu* bar = Bars().ToolPopup(mail);
    Manager.OpenMain();
    EXPECT_FALSE(bar->PopupVisible());
    Manager.HideMain();
    EXPECT_TRUE(bar->PopupVisible());

    // A folder that declines a program hides while that program is in front.
    mail->SetAppsEnabled(true);
    mail->SetDeclinedApps(QStringLiteral("notes"));
    Bars().UpdateFloatsAppVisibility(QStringLiteral("notes"), QStringLiteral("Notes"));
    EXPECT_FALSE(Bars().ToolPopup(mail)->PopupVisible());
    Bars().UpdateFloatsAppVisibility(QStringLiteral("editor"), QStringLiteral("Editor"));
    EXPECT_TRUE(Bars().ToolPopup(mail)->PopupVisible());
}

TEST_F(ToolbarTest, AnUnreadableSettingsFileGivesDefaultsAndStaysUntilAChange)
{
    Stop();
    const QByteArray damaged("<xml><desktop><file_1><folder_2><x>1");
    ASSERT_TRUE(WriteAll(DesktopFile(), damaged));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Bars().Toolbars().isEmpty());
    Stop();
    EXPECT_EQ(ReadAll(DesktopFile()), damaged);
    ASSERT_TRUE(Start());
    TCustomVekFolder* mail = AddFolder(QStringLiteral("Mail"));
    ToggleFolderToolbar(W(), mail);
    EXPECT_TRUE(ReadAll(DesktopFile()).contains("<visible>-1</visible>"));
}
