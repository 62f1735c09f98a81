// The item commands in the manager window offscreen (new items, delete, the folder
// frame's batch menus, drag and drop in the tree) and their three dialogs (generate a
// field, delete by length, added texts).

#include "../../model/ModelTestSupport.h"
#include "../ItemDialogsFake.h"

#include "app/ManagerActions.h"
#include "app/PhraseTreeModel.h"
#include "app/ui/ManagerDragDrop.h"
#include "app/ui/ItemDialogsQt.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/WaitForm.h"
#include "app/Shell.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/FileFrames.h"
#include "app/ui/frames/PhraseFrame.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/MainWnd.h"
#include "model/ItemArchive.h"
#include "model/VekPhrase.h"
#include "platform/sim/SimDesktop.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QUrl>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>

#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace manager_item_commands_test {

struct TItemUi {
    TTestLibrary Lib;
    TvekMWnd4 W;
    TCustomVekFolder* Box = Lib.Folder(Lib.File, QStringLiteral("box"));
    TVekPhrase* P1 = Lib.Phrase(Box, QStringLiteral("p1"));
    TVekPhrase* P2 = Lib.Phrase(Box, QStringLiteral("p2"));
    std::unique_ptr<TManagerWindow> M;
    TFakeItemDialogs Dialogs;

    TItemUi()
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        ResetNoticeSwitches();
        W.PhraseData = &Lib.Main;
        M = std::make_unique<TManagerWindow>();
        M->RegisterEditorFrame(VekDataTypes::Folder, new TFolderFrame);
        M->AttachPhraseData(&W);
        M->TranslateTexts(QString());
        M->resize(900, 600);
        M->show();
        M->ItemCommands()->SetDialogs(&Dialogs);
    }
    ~TItemUi() { M.reset(); }
    QTreeView* Tree() const { return M->findChild<QTreeView*>(QStringLiteral("PhraseTree")); }
    TTreeDragDrop* DragDrop() const { return Tree()->findChild<TTreeDragDrop*>(); }
    QRect RowOf(TCustomVekData* Item) const
    {
        auto* model = qobject_cast<TPhraseTreeModel*>(Tree()->model());
        return Tree()->visualRect(model->IndexOf(Item));
    }
    // Drops Data at Position of Item's row, as the desktop delivers a drop.
    bool DropOn(TCustomVekData* Item, TDropPosition Position, QMimeData* Data,
                Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        const QRect r = RowOf(Item);
        const int y = Position == TDropPosition::Above   ? r.top() + 1
                      : Position == TDropPosition::Below ? r.bottom() - 1
                                                         : r.center().y();
        QDropEvent drop(QPointF(r.center().x(), y), Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton,
                        Modifiers);
        DragDrop()->Drop(&drop);
        delete Data;
        return drop.isAccepted();
    }
    // The data of a drag of the selection out of the tree.
    QMimeData* TreeDrag(const QList<TCustomVekData*>& Items)
    {
        M->SelectItem(Items.first());
        auto* model = qobject_cast<TPhraseTreeModel*>(Tree()->model());
        for (TCustomVekData* i : Items)
            Tree()->selectionModel()->select(model->IndexOf(i), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return DragDrop()->DragData(Items);
    }
    void Trigger(const char* Name)
    {
        QAction* a = M->Action(QLatin1String(Name));
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << Name << " " << a->toolTip().toStdString();
        a->trigger();
    }
};

struct TItemUiFixture : ::testing::Test, TItemUi {};

} // namespace manager_item_commands_test
using namespace manager_item_commands_test;

TEST_F(TItemUiFixture, NewItemsAreSelectedAndDeleteFocusesTheNeighbour)
{
    M->SelectItem(P1);
    Trigger("NewPhraseAct");
    TCustomVekData* made = P1->NextData();
    ASSERT_TRUE(made && made != P2);
    EXPECT_EQ(M->LastSelected, made);
    M->SelectItem(Box);
    Trigger("NewFolderAct");
    ASSERT_EQ(Box->LastChild()->DataType(), VekDataTypes::Folder);
    EXPECT_EQ(M->LastSelected, Box->LastChild());
    // The folder's name field takes the keys at once.
    QLineEdit* desc = M->Frames()->Frame(VekDataTypes::Folder)->DescEdit();
    ASSERT_TRUE(desc);
    EXPECT_EQ(M->focusWidget(), desc);
    // Tab leads from the name of a new phrase to its text.
    M->SelectItem(made);
    desc = M->Frames()->Frame(VekDataTypes::Phrase)->DescEdit();
    desc->setFocus();
    QTest::keyClick(desc, Qt::Key_Tab);
    ASSERT_TRUE(M->focusWidget());
    EXPECT_EQ(M->focusWidget()->objectName(), QStringLiteral("RichMemo"));

    SetNoticeEnabled(1, false);
    M->SelectItem(P2);
    Trigger("DelAct");
    EXPECT_EQ(P1->NextData(), made);
    EXPECT_EQ(M->LastSelected, Box->LastChild()); // the next sibling of the deleted phrase
    EXPECT_EQ(Box->Count(), 3);
    ResetNoticeSwitches();
}

TEST(ItemDialogs, GenerateShowsItsPreviewAndAnswersTheChoices)
{
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TGenAtextDlg d;
    d.SetMode(2, QStringLiteral("Greeting"));
    EXPECT_TRUE(d.windowTitle().contains(QStringLiteral("Greeting")));
    ASSERT_EQ(d.SourceCombo->count(), 2);
    EXPECT_EQ(d.SourceCombo->currentData().toInt(), 1);
    EXPECT_EQ(d.ModeCombo->currentIndex(), 1);
    d.FirstEdit->setValue(3);
    d.ModeCombo->setCurrentIndex(0);
    EXPECT_EQ(d.AtextLbl->text(), GenerateAutotext(d.PhraseLbl->text(), QString(), 3, 0, 0, false, true));
    EXPECT_FALSE(d.AtextLbl->text().isEmpty());
    d.ReplaceRadio->setChecked(true);
    d.LastEdit->setValue(300); // beyond the range
    const TGenerateOptions o = d.Options();
    EXPECT_EQ(o.Target, 2);
    EXPECT_EQ(o.Source, 1);
    EXPECT_EQ(o.First, 3);
    EXPECT_EQ(o.Mode, 0);
    EXPECT_EQ(o.Last, 256);
    EXPECT_FALSE(o.Append);
    // The description as target offers the text and the autotext.
    d.SetMode(0, QString());
    EXPECT_EQ(d.SourceCombo->itemData(0).toInt(), 1);
    EXPECT_EQ(d.SourceCombo->itemData(1).toInt(), 2);

    TRemPhDlg r;
    EXPECT_EQ(r.FromEdit->value(), 10);
    EXPECT_EQ(r.EndEdit->value(), 1000);
    r.EndEdit->setValue(100000);
    EXPECT_EQ(r.EndEdit->value(), 99999);

    TAddsDlg a;
    EXPECT_EQ(a.LeftAddEdit->objectName(), QStringLiteral("LeftAddEdit"));
    EXPECT_EQ(a.RightAddEdit->objectName(), QStringLiteral("RightAddEdit"));
    EXPECT_FALSE(a.windowTitle().isEmpty());
}

// Items dragged inside the tree: moved, copied with Ctrl, refused onto their own
// descendants; the dropped items are selected.
TEST(ItemDragDrop, DragsInsideTheTreeMoveCopyOrAreRefused)
{
    struct TCase {
        const char* Name;
        int Dragged; // 0 p1, 1 p2, 2 box
        int Target;  // 0 p1, 1 p2, 3 the folder inside box
        TDropPosition Position;
        bool Ctrl;
        bool Accepted;
        QStringList Box; // box's children afterwards
    };
    const TCase cases[] = {
        {"move below", 0, 1, TDropPosition::Below, false, true, {"p2", "p1", "sub"}},
        {"move above", 1, 0, TDropPosition::Above, false, true, {"p2", "p1", "sub"}},
        {"copy with Ctrl", 0, 1, TDropPosition::On, true, true, {"p1", "p2", "p1", "sub"}},
        {"into a folder", 0, 3, TDropPosition::On, false, true, {"p2", "sub"}},
        {"onto its own descendant", 2, 3, TDropPosition::On, false, false, {"p1", "p2", "sub"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TItemUi u;
        TCustomVekFolder* sub = u.Lib.Folder(u.Box, QStringLiteral("sub"));
        TCustomVekData* items[] = {u.P1, u.P2, u.Box, sub};
        QMimeData* data = u.TreeDrag({items[c.Dragged]});
        EXPECT_EQ(u.DropOn(items[c.Target], c.Position, data, c.Ctrl ? Qt::ControlModifier : Qt::NoModifier),
                  c.Accepted);
        EXPECT_EQ(ChildNames(u.Box), c.Box);
        if (c.Accepted && !c.Ctrl) {
            EXPECT_EQ(u.M->LastSelected, items[c.Dragged]);
        }
    }
}

// Below an expanded folder the items go first into it; below a collapsed one after it.
TEST_F(TItemUiFixture, ADropBelowAnExpandedFolderGoesFirstIntoIt)
{
    TCustomVekFolder* other = Lib.Folder(Lib.File, QStringLiteral("other"));
    TVekPhrase* inOther = Lib.Phrase(other, QStringLiteral("x"));
    M->SelectItem(inOther); // opens "other"
    auto* model = qobject_cast<TPhraseTreeModel*>(Tree()->model());
    Tree()->collapse(model->IndexOf(Box));
    ASSERT_TRUE(DropOn(Box, TDropPosition::Below, TreeDrag({inOther})));
    EXPECT_EQ(ChildNames(Lib.File), (QStringList{"box", "x", "other"}));
    Tree()->expand(model->IndexOf(Box));
    ASSERT_TRUE(DropOn(Box, TDropPosition::Below, TreeDrag({inOther})));
    EXPECT_EQ(ChildNames(Box), (QStringList{"x", "p1", "p2"}));
}

// Text, HTML (also as CF_HTML with damaged offsets), rich text and pictures dropped from
// other programs become new phrases after the phrase they are dropped on.
TEST(ItemDragDrop, DataFromOtherProgramsBecomesPhrases)
{
    const QByteArray fragment = "<b>bold</b> words";
    QByteArray damaged = MakeHTMLClipboardText(fragment);
    damaged.replace("StartFragment:", "StartFragment:9"); // beyond the text
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct TCase {
        const char* Name;
        std::function<void(QMimeData&)> Fill;
        QString Description, Plain, HTML;
        bool Picture = false;
    };
    const TCase cases[] = {
        {"plain text", [](QMimeData& d) { d.setText(QStringLiteral("  Hello\tdropped world  ")); },
         QStringLiteral("Hello dropped world"), QStringLiteral("  Hello\tdropped world  "), QString()},
        {"HTML", [&](QMimeData& d) { d.setData(MimeHTML, fragment); }, QStringLiteral("bold words"),
         QStringLiteral("bold words"), QString::fromUtf8(fragment)},
        {"CF_HTML", [&](QMimeData& d) { d.setData(MimeHTML, MakeHTMLClipboardText(fragment)); },
         QStringLiteral("bold words"), QStringLiteral("bold words"), QString::fromUtf8(fragment)},
        {"CF_HTML with an offset beyond the text", [&](QMimeData& d) { d.setData(MimeHTML, damaged); }, QString(),
         QString(), QString::fromUtf8(damaged)},
        {"rich text", [](QMimeData& d) { d.setData(MimeRichText, "{\\rtf1\\ansi {\\b Rich} drop}"); },
         QStringLiteral("Rich drop"), QString(), QString()},
        {"picture", [&](QMimeData& d) { d.setImageData(picture); }, QString(), QString(), QString(), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TItemUi u;
        u.M->SelectItem(u.P1); // its folder open, so that its row takes the drop
        auto* data = new QMimeData;
        c.Fill(*data);
        ASSERT_TRUE(u.DropOn(u.P1, TDropPosition::On, data));
        auto* made = dynamic_cast<TVekPhrase*>(u.P1->NextData());
        ASSERT_TRUE(made && made != u.P2);
        EXPECT_EQ(u.M->LastSelected, made);
        if (!c.Description.isEmpty()) {
            EXPECT_EQ(made->Description(), c.Description);
        }
        EXPECT_FALSE(made->Description().isEmpty());
        if (!c.Plain.isEmpty()) {
            EXPECT_EQ(made->GetPlainText(false), c.Plain);
        }
        if (!c.HTML.isEmpty()) {
            EXPECT_EQ(made->HTMLTextField(), c.HTML);
        }
        EXPECT_EQ(made->Metafile(), c.Picture);
    }
}

TEST_F(TItemUiFixture, EmptyDataAndSpecialTargetsAreRefused)
{
    EXPECT_FALSE(DropOn(P1, TDropPosition::On, new QMimeData));
    // Outside data only onto the phrase files, never between them.
    auto* text = new QMimeData;
    text->setText(QStringLiteral("x"));
    EXPECT_FALSE(DropOn(Lib.File, TDropPosition::Above, text));
    EXPECT_EQ(Box->Count(), 2);
}

// Ten megabytes of dropped text become one phrase that holds them whole, with a short
// description; the same drop while a phrase file loads is refused and adds nothing.
TEST_F(TItemUiFixture, AHugeDropBecomesOnePhraseButNothingIsDroppedWhileAFileLoads)
{
    M->SelectItem(P1);
    QString huge;
    huge.reserve(10 * 1024 * 1024);
    while (huge.size() < 10 * 1024 * 1024)
        huge += QStringLiteral("dropped words, line after line\n");
    W.Input.LoadSaveCount = 1;
    auto* whileLoading = new QMimeData;
    whileLoading->setText(huge);
    EXPECT_FALSE(DropOn(P1, TDropPosition::On, whileLoading));
    EXPECT_EQ(Box->Count(), 2);
    W.Input.LoadSaveCount = 0;
    auto* data = new QMimeData;
    data->setText(huge);
    ASSERT_TRUE(DropOn(P1, TDropPosition::On, data));
    ASSERT_EQ(Box->Count(), 3);
    auto* made = dynamic_cast<TVekPhrase*>(P1->NextData());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetPlainText(false).size(), huge.size());
    EXPECT_TRUE(made->GetPlainText(false) == huge);
    EXPECT_FALSE(made->Description().isEmpty());
    EXPECT_LE(made->Description().size(), 128);
}

// Every node may start a drag (the view starts none from a node without the flag), and
// the drop mark painted while the drag is over a row is gone once the drop was taken.
TEST_F(TItemUiFixture, NodesStartDragsAndTheDropMarkGoesWithTheDrop)
{
    auto* model = qobject_cast<TPhraseTreeModel*>(Tree()->model());
    for (TCustomVekData* item : {static_cast<TCustomVekData*>(Lib.File), static_cast<TCustomVekData*>(Box),
                                 static_cast<TCustomVekData*>(P1)})
        EXPECT_TRUE(model->flags(model->IndexOf(item)).testFlag(Qt::ItemIsDragEnabled));
    const auto markPixels = [this] {
        QImage image(Tree()->viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DragDrop()->PaintIndicator(painter);
        painter.end();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) != 0;
        return painted;
    };
    QMimeData* data = TreeDrag({P1});
    const QRect target = RowOf(P2);
    QDragMoveEvent move(target.center(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    DragDrop()->DragMove(&move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_GT(markPixels(), 0);
    ASSERT_TRUE(DropOn(P2, TDropPosition::Below, data));
    EXPECT_EQ(ChildNames(Box), (QStringList{"p2", "p1"}));
    EXPECT_EQ(markPixels(), 0);
    // A position another program's drag reports after its drop (no button held any more)
    // draws no mark again.
    std::unique_ptr<QMimeData> late(TreeDrag({P2}));
    QDragMoveEvent after(RowOf(P1).center(), Qt::CopyAction | Qt::MoveAction, late.get(), Qt::NoButton,
                         Qt::NoModifier);
    DragDrop()->DragMove(&after);
    EXPECT_FALSE(after.isAccepted());
    EXPECT_EQ(markPixels(), 0);
}

// A folder dragged out of the tree travels as a file only when the folder export is
// there to write it (the exchange's tests read that file back); never as a copy of the
// clipboard's archive, which knows nothing of the file's password.
TEST_F(TItemUiFixture, AFolderDraggedOutWithoutTheFolderExportCarriesNoFile)
{
    QTemporaryDir dir;
    const TFolderSet old = Folders();
    TFolderSet folders = old;
    folders.TempFolder = dir.filePath(QStringLiteral("private"));
    // Without the private folder the drag carries no file (and says so in the log).
    TFolderSet none = old;
    none.TempFolder.clear();
    SetFolders(none);
    {
        std::unique_ptr<QMimeData> data(DragDrop()->DragData({Box}));
        EXPECT_TRUE(data->urls().isEmpty());
        EXPECT_TRUE(data->hasFormat(MimeTreeItems));
    }
    SetFolders(folders);
    ASSERT_FALSE(TTreeDragDrop::FolderArchiveWriter());
    std::unique_ptr<QMimeData> data(DragDrop()->DragData({Box}));
    ASSERT_TRUE(data->hasFormat(MimeTreeItems));
    EXPECT_TRUE(data->urls().isEmpty());
    EXPECT_TRUE(QDir(folders.TempFolder).entryList(QDir::Files).isEmpty());
    // A writer that fails leaves no file either; the drag still moves inside the tree.
    TTreeDragDrop::FolderArchiveWriter() = [](TCustomVekFolder*) -> QByteArray {
        throw std::runtime_error("disk full");
    };
    std::unique_ptr<QMimeData> failed(DragDrop()->DragData({Box}));
    EXPECT_TRUE(failed->hasFormat(MimeTreeItems));
    EXPECT_TRUE(failed->urls().isEmpty());
    TTreeDragDrop::FolderArchiveWriter() = nullptr;
    // Phrases travel only inside the tree.
    std::unique_ptr<QMimeData> phrase(DragDrop()->DragData({P1}));
    EXPECT_TRUE(phrase->urls().isEmpty());
    SetFolders(old);
}

// Duplicating shows the wait window with a progress of every item copied; its Cancel
// stops the copy after the current item. Removing duplicates cannot stop midway and
// offers no Cancel.
TEST_F(TItemUiFixture, DuplicateWaitsWithACancelAndRemoveDuplicatesWithout)
{
    TShell shell(W);
    TWaitForm wait;
    shell.Env.Ui.Wait = &wait;
    shell.Env.Ui.Manager = M.get();
    W.Shell = &shell;
    for (int i = 0; i < 30; ++i)
        Lib.Phrase(Box, QStringLiteral("many %1").arg(i));
    const int children = Box->Count();
    int maximum = 0;
    bool cancelShown = false;
    QObject::connect(wait.ProgressBar, &QProgressBar::valueChanged, &wait, [&](int Value) {
        maximum = wait.ProgressBar->maximum();
        cancelShown = wait.CancelBtn->isVisible();
        if (Value == 6 && cancelShown)
            wait.CancelBtn->click();
    });
    M->SelectItem(Box);
    Trigger("DuplicateAct");
    EXPECT_FALSE(wait.isVisible());
    EXPECT_EQ(maximum, 1 + Box->TotalCount());
    auto* copy = dynamic_cast<TCustomVekFolder*>(Box->NextData());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Description(), Box->Description());
    EXPECT_GT(copy->Count(), 0);
    EXPECT_LT(copy->Count(), children);
    EXPECT_EQ(ChildNames(copy), ChildNames(Box).mid(0, copy->Count()));
    // Without Cancel the whole folder is copied.
    QObject::disconnect(wait.ProgressBar, nullptr, &wait, nullptr);
    M->SelectItem(copy);
    Trigger("DuplicateAct");
    auto* second = dynamic_cast<TCustomVekFolder*>(copy->NextData());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Count(), copy->Count());

    QObject::connect(wait.ProgressBar, &QProgressBar::valueChanged, &wait,
                     [&] { cancelShown = wait.CancelBtn->isVisible() && !wait.CancelBtn->isHidden(); });
    cancelShown = true;
    Lib.Phrase(Box, QStringLiteral("p1"));
    M->SelectItem(Box);
    Trigger("DelDuplicatesAct");
    EXPECT_FALSE(cancelShown);
    EXPECT_FALSE(wait.isVisible());
    W.Shell = nullptr;
}

// The folder frame's menus run the batch text commands on the selection.
TEST_F(TItemUiFixture, TheFolderFrameMenusRunTheBatchCommands)
{
    M->SelectItem(Box);
    auto* frame = M->Frames()->Frame(VekDataTypes::Folder);
    auto* descMenu = frame->findChild<QToolButton*>(QStringLiteral("DescMenuBtn"));
    auto* abbrevMenu = frame->findChild<QToolButton*>(QStringLiteral("AbbrevMenuBtn"));
    ASSERT_TRUE(descMenu && abbrevMenu);
    EXPECT_FALSE(descMenu->toolTip().isEmpty());
    QAction* up = descMenu->menu()->findChild<QAction*>(QStringLiteral("ExtUp0"));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->text(), QStringLiteral("&Upper Case"));
    ASSERT_TRUE(abbrevMenu->menu()->findChild<QAction*>(QStringLiteral("ExtGen2")));
    Dialogs.Recurse = true;
    up->trigger();
    EXPECT_TRUE(Dialogs.Asked.contains(QStringLiteral("scope")));
    EXPECT_EQ(ChildNames(Box), (QStringList{"P1", "P2"}));
    // A phrase file's frame only generates autotexts.
    M->SelectItem(Lib.File);
    auto* fileMenu = M->Frames()->Frame(VekDataTypes::PhraseFile)->findChild<QToolButton*>(QStringLiteral("AbbrevMenuBtn"));
    ASSERT_TRUE(fileMenu);
    ASSERT_EQ(fileMenu->menu()->actions().size(), 1);
    EXPECT_EQ(fileMenu->menu()->actions().first()->objectName(), QStringLiteral("ExtGen2"));
}

// Not a check: with QUILLET_SCREENSHOT_DIR set (scripts/screenshots.sh) the item dialogs
// and the manager with a cut folder and the folder frame's batch menu are saved as pictures.
TEST(ItemDialogs, Screenshots)
{
    const QString out = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR names no folder";
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    auto shoot = [&](QWidget& d, const char* name) {
        d.show();
        d.raise();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::qWait(200);
        ASSERT_TRUE(d.grab().save(out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
    };
    TGenAtextDlg gen;
    gen.SetMode(2, QStringLiteral("Greetings"));
    gen.FirstEdit->setValue(2);
    gen.ModeCombo->setCurrentIndex(0);
    shoot(gen, "generate-dialog");
    gen.close();
    TRemPhDlg length;
    shoot(length, "delete-by-length-dialog");
    length.close();
    TAddsDlg adds;
    adds.LeftAddEdit->setText(QStringLiteral("Dear customer, "));
    adds.RightAddEdit->setText(QStringLiteral(" Kind regards"));
    shoot(adds, "added-texts-dialog");
    adds.close();

    TSimDesktop sim; // the cut goes through the clipboard
    sim.Install();
    TItemUi u;
    TCustomVekFolder* letters = u.Lib.Folder(u.Lib.File, QStringLiteral("Letters"));
    u.Lib.Phrase(letters, QStringLiteral("Opening"), QStringLiteral("dear"));
    u.Lib.Phrase(letters, QStringLiteral("Closing"), QStringLiteral("kr"));
    u.M->SelectItem(letters);
    u.Trigger("CutNodeAct");
    u.M->SelectItem(u.Box);
    shoot(*u.M, "manager-cut-folder");
    auto* button = u.M->Frames()->Frame(VekDataTypes::Folder)->findChild<QToolButton*>(QStringLiteral("DescMenuBtn"));
    ASSERT_TRUE(button);
    QMenu* menu = button->menu();
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::qWait(200);
    const QRect area = u.M->frameGeometry().united(menu->geometry());
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(out + QStringLiteral("/manager-batch-menu.png"));
    menu->close();
}

// Items cut in the tree paint faded (text and picture) until a copy clears the marks;
// other rows keep their look.
TEST(ItemCommands, CutItemsPaintFadedUntilACopy)
{
    TSimDesktop sim; // the cut goes through the clipboard
    sim.Install();
    TItemUi u;
    auto* model = qobject_cast<TPhraseTreeModel*>(u.Tree()->model());
    const auto row = [&](TCustomVekData* Item) {
        QStyleOptionViewItem option;
        option.initFrom(u.Tree());
        option.rect = QRect(0, 0, 160, 20);
        option.widget = u.Tree();
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QModelIndex index = model->IndexOf(Item);
        u.Tree()->itemDelegateForIndex(index)->paint(&painter, option, index);
        return image;
    };
    const QImage box = row(u.Box), p1 = row(u.P1);
    u.M->SelectItem(u.Box);
    ASSERT_EQ(row(u.Box), box); // focus alone changes nothing here
    u.Trigger("CutNodeAct");
    EXPECT_NE(row(u.Box), box);
    EXPECT_EQ(row(u.P1), p1);
    u.M->SelectItem(u.P1);
    u.Trigger("CopyNodeAct");
    EXPECT_EQ(row(u.Box), box);
}

// The view actions change the phrase editor: word wrap and the special characters.
TEST_F(TItemUiFixture, WrapAndSpecialCharactersReachThePhraseEditor)
{
    auto* frame = dynamic_cast<TPhraseFrame*>(M->EditorFrame(VekDataTypes::Phrase));
    ASSERT_TRUE(frame);
    QTextEdit* memo = frame->RichMemo;
    const bool wrap = M->doWrap;
    Trigger("WrapAct");
    EXPECT_EQ(memo->lineWrapMode(), wrap ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    EXPECT_EQ(W.Settings.doWrap, !wrap) << "kept with the program's settings";
    Trigger("WrapAct");
    EXPECT_EQ(memo->lineWrapMode(), wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    Trigger("CharsAct");
    EXPECT_TRUE(memo->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
    Trigger("CharsAct");
    EXPECT_FALSE(memo->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
}
