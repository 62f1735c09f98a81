// Editing items through the manager window with its own editor frames: an edit reaches
// the library at once (the next abbreviation typed uses it) and the file commands write
// it into the phrase file.

#include "../../model/phrfile_util.h"
#include "SimRoad.h"

#include "app/FileCommands.h"
#include "app/FrameRules.h"
#include "app/PhraseTreeModel.h"
#include "app/Shell.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/StdSpinEdit.h"
#include "app/ui/VisualHotkeyEdit.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/ExtendedFrame.h"
#include "app/ui/frames/PhraseFrame.h"
#include "app/ui/frames/VarFrame.h"
#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "macros/MacroDate.h"
#include "macros/MacroPhraseRef.h"
#include "macros/Macros.h"
#include "macros/MathExpression.h"
#include "macros/ui/MacroDlgDate.h"
#include "macros/ui/MacroInsertDialog.h"
#include "model/ExtendedFile.h"
#include "input/ExPopupMenu.h"
#include "model/VekPhrase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QRegularExpression>
#include <QListWidget>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeView>
#include "QuilletTestPaths.h"

namespace {

void Retype(QWidget* Field, const QString& Text)
{
    Field->setFocus();
    QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Field, Qt::Key_Delete);
    QTest::keyClicks(Field, Text);
}

struct TManagerOn {
    explicit TManagerOn(TvekMWnd4* W)
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        M.AttachPhraseData(W);
        M.TranslateTexts(QString());
        M.resize(900, 600);
        M.show();
    }
    ~TManagerOn() { M.AttachPhraseData(nullptr); }
    template <typename T>
    T* Frame(int DataType)
    {
        return M.findChild<T*>(QStringLiteral("DataFrame%1").arg(DataType));
    }
    TManagerWindow M;
};

class NoDialogs : public IFileDialogService {
public:
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    TPassEditAnswer EditPassword(const TPassEditRequest&) override { return {}; }
    TMergeDialogAnswer AskMergeAction(const QString&) override { return {}; }
    int ChooseBackup(const QStringList&) override { return -1; }
    void ShowAbout(const QString&) override {}
};

// A main phrase file in a temporary home with one phrase, "greeting", on a main window of
// its own; what was stored is read back afterwards with TReadBack.
struct TStoredLibrary {
    explicit TStoredLibrary(const QString& Docs)
    {
        Main.SetDocumentsPath(Docs);
        Main.LoadFromXML(QString());
        Phrase = phrfile_test::AddPhrase(Main.MainFile(), "greeting", "hello");
        W.PhraseData = &Main;
        W.Shell = &Shell;
    }
    ~TStoredLibrary()
    {
        W.PhraseData = nullptr;
        W.Shell = nullptr;
    }
    TvekMWnd4 W;
    TShell Shell{W};
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
    TVekPhrase* Phrase = nullptr;
};

// The main phrase file stored under Docs, read again; First is its first item.
struct TReadBack {
    explicit TReadBack(const QString& Docs)
    {
        Main.SetDocumentsPath(Docs);
        Main.LoadFromXML(QString());
    }
    TVekPhrase* First() const { return dynamic_cast<TVekPhrase*>(Main.MainFile()->FirstChild()); }
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

} // namespace

TEST(ManagerEditing, APhraseEditedInItsFrameExpandsAtOnceWithTheNewAbbreviationAndText)
{
    TSimRoad t;
    TVekPhrase* edited = t.Phrase("btw", "by the way");
    TVekPhrase* other = t.Phrase("omw", "on my way");
    TManagerOn m(t.Wnd.get());

    m.M.SelectItem(edited);
    auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->curData, edited);
    EXPECT_EQ(frame->RichMemo->toPlainText(), "by the way");
    Retype(frame->DescEdit(), "Right back");
    Retype(frame->RichMemo, "be right back");
    Retype(frame->AbbrevEdit, "brb");
    // Leaving the phrase saves its frame.
    m.M.SelectItem(other);
    EXPECT_EQ(edited->Description(), "Right back");
    EXPECT_EQ(edited->GetPlainText(false), "be right back");
    EXPECT_TRUE(edited->RichTextField().isEmpty()) << "a plain phrase stays plain";

    t.Start();
    const HWND editor = t.Editor();
    t.TypeSlowly("brb btw ");
    EXPECT_EQ(t.Sim.WindowText(editor), "be right back btw ");
}

// An abbreviation typed into the frame of the first of three phrases makes it share the
// abbreviation of the other two: the cursor popup offers all three in the tree's order at
// once, without a reload, and the first entry inserts the edited phrase.
TEST(ManagerEditing, AnAbbreviationGivenInItsFrameIsOfferedInTheTreesOrderAtOnce)
{
    TSimRoad t;
    TVekPhrase* first = t.Phrase("fst", "first text");
    t.Phrase("sig", "second text");
    t.Phrase("sig", "third text");
    {
        TManagerOn m(t.Wnd.get());
        m.M.SelectItem(first);
        auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
        ASSERT_NE(frame, nullptr);
        Retype(frame->AbbrevEdit, "sig");
        m.M.SelectItem(t.File); // leaving the phrase saves its frame
        ASSERT_EQ(first->Autotext(), "sig");
    }
    t.Wnd->Input.ManagerVisible = false;
    t.Start();
    const HWND editor = t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    QStringList texts;
    for (TExMenuItem* c = t.Wnd->Popup.CursorPopup().Items()->FirstChild(); c; c = c->NextMenu())
        texts << static_cast<TVekPhrase*>(c->Data)->GetPlainText(false);
    EXPECT_EQ(texts, QStringList({"first text", "second text", "third text"}));
    t.Press("Home");
    t.Press("Enter");
    EXPECT_EQ(t.Sim.WindowText(editor), "first text ");
}

TEST(ManagerEditing, AVariableEditedInItsFrameKeepsItsNewValue)
{
    TSimRoad t;
    TVekPhrase* phrase = t.Phrase("btw", "by the way");
    auto* var = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, "counter", QString(), true));
    var->SetValue(5);
    TManagerOn m(t.Wnd.get());

    m.M.SelectItem(var);
    auto* frame = m.Frame<TVarFrame>(VekDataTypes::Variable);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->ValueEdit->Position(), 5);
    Retype(frame->ValueEdit->Edit, "42");
    m.M.SelectItem(phrase);
    EXPECT_EQ(var->Value(), 42);
}

TEST(ManagerEditing, SaveWritesTheEditIntoThePhraseFileAndTheFileActionsNeedTheirCommands)
{
    phrfile_test::TempHome home;
    NoDialogs dialogs;
    {
        TStoredLibrary lib(home.Docs());
        TVekMainFile& main = lib.Main;
        TShell& shell = lib.Shell;
        TVekPhrase* p = lib.Phrase;
        ASSERT_TRUE(main.AcceptChanges(false, true));
        TManagerOn m(&lib.W);
        // Without the program's file commands the actions stay off.
        m.M.SelectItem(p);
        EXPECT_FALSE(m.M.Action("SaveAct")->isEnabled());

        shell.FileCommands = std::make_unique<TFileCommands>(&main, &dialogs, TFileCommandHost{});
        m.M.RefreshControls();
        for (const char* name : {"SaveAct", "CancelAct", "OpenLocalFileAct", "NewLocalFileAct"})
            EXPECT_TRUE(m.M.Action(QLatin1String(name))->isEnabled()) << name;
        auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
        // Typed as far as the keyboard goes, the rest as the clipboard would put it.
        Retype(frame->RichMemo, "Gr");
        frame->RichMemo->textCursor().insertText(QStringLiteral("üße 東京 😀"));
        // Saving takes the frame's content first, without leaving the phrase.
        m.M.Action("SaveAct")->trigger();
        EXPECT_EQ(m.M.LastSelected, p);
        EXPECT_FALSE(main.MainFile()->Modified());
        m.M.AttachPhraseData(nullptr);
        shell.FileCommands.reset();
    }
    TReadBack again(home.Docs());
    TVekPhrase* stored = again.First();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetPlainText(false), "Grüße 東京 😀");
}

// Minimising the manager saves what was typed into the frame and every change into the
// phrase file, as OK does; with a notification area the window goes there, without one
// it stays in the task bar (the program's only face there).
TEST(ManagerEditing, MinimisingSavesTheFrameAndTheFilesAndHidesOnlyWithATray)
{
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a notification area" : "without a notification area");
        phrfile_test::TempHome home;
        {
            TStoredLibrary lib(home.Docs());
            lib.Shell.TrayAvailable = tray;
            TVekMainFile& main = lib.Main;
            TVekPhrase* p = lib.Phrase;
            ASSERT_TRUE(main.AcceptChanges(false, true));
            TManagerOn m(&lib.W);
            m.M.SelectItem(p);
            Retype(m.Frame<TPhraseFrame>(VekDataTypes::Phrase)->AbbrevEdit, "grt");
            m.M.setWindowState(Qt::WindowMinimized);
            EXPECT_TRUE(QTest::qWaitFor([&] { return p->Autotext() == QStringLiteral("grt"); }, 5000));
            EXPECT_FALSE(main.MainFile()->Modified());
            EXPECT_EQ(m.M.isVisible(), !tray);
            // Opened again, it shows normally.
            m.M.OpenMain();
            EXPECT_TRUE(m.M.isVisible());
            EXPECT_FALSE(m.M.isMinimized());
            m.M.AttachPhraseData(nullptr);
        }
        TReadBack again(home.Docs());
        TVekPhrase* stored = again.First();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Autotext(), QStringLiteral("grt"));
    }
}

// OK (Esc) and File › Hide window take the frame's edit and every change into the
// phrase file and put the window away: into the notification area where there is one,
// else into the taskbar, where the user still finds the program. The window manager's
// close takes the edit too before the program decides what the close does.
TEST(ManagerEditing, OkHideAndCloseSaveAndPutTheWindowAwayWithinReach)
{
    enum class TWay { Esc, Hide, Close };
    for (const bool tray : {false, true})
        for (const TWay way : {TWay::Esc, TWay::Hide, TWay::Close}) {
            SCOPED_TRACE(std::string(tray ? "with" : "without") + " a notification area, way " +
                         std::to_string(int(way)));
            phrfile_test::TempHome home;
            {
                TStoredLibrary lib(home.Docs());
                lib.Shell.TrayAvailable = tray;
                TVekMainFile& main = lib.Main;
                TVekPhrase* p = lib.Phrase;
                ASSERT_TRUE(main.AcceptChanges(false, true));
                TManagerOn m(&lib.W);
                int closeRequests = 0;
                m.M.OnCloseRequest = [&] { ++closeRequests; };
                m.M.SelectItem(p);
                Retype(m.Frame<TPhraseFrame>(VekDataTypes::Phrase)->AbbrevEdit, "grt");
                switch (way) {
                case TWay::Esc:
                    QTest::keyClick(&m.M, Qt::Key_Escape);
                    break;
                case TWay::Hide:
                    m.M.HideAct->trigger();
                    break;
                case TWay::Close:
                    m.M.close();
                    break;
                }
                EXPECT_EQ(p->Autotext(), QStringLiteral("grt"));
                EXPECT_FALSE(main.MainFile()->Modified());
                if (way == TWay::Close) {
                    EXPECT_EQ(closeRequests, 1);
                    EXPECT_TRUE(m.M.isVisible());
                } else {
                    EXPECT_EQ(m.M.isVisible(), !tray);
                    EXPECT_EQ(m.M.isMinimized(), !tray);
                }
                m.M.AttachPhraseData(nullptr);
            }
            TReadBack again(home.Docs());
            ASSERT_NE(again.First(), nullptr);
            EXPECT_EQ(again.First()->Autotext(), QStringLiteral("grt"));
        }
}

// The status bar: over a selected phrase file on a local path the hand shows and a
// double click runs the open command (its dialog asks for the file's location); over
// anything else the cursor stays and a double click does nothing.
TEST(ManagerEditing, AStatusBarDoubleClickOnALocalPhraseFileRunsTheOpenCommand)
{
    class TCountingDialogs : public NoDialogs {
    public:
        QString OpenFileName(const QString&, const QString&, const QString&, const QString&) override
        {
            ++Asked;
            return {};
        }
        int Asked = 0;
    };
    phrfile_test::TempHome home;
    TCountingDialogs dialogs;
    TStoredLibrary lib(home.Docs());
    ASSERT_TRUE(lib.Main.AcceptChanges(false, true));
    lib.Shell.FileCommands = std::make_unique<TFileCommands>(&lib.Main, &dialogs, TFileCommandHost{});
    TManagerOn m(&lib.W);
    QStatusBar* bar = m.M.statusBar();
    const QPoint middle = bar->rect().center();
    struct TCase {
        const char* Name;
        TCustomVekData* Selected;
        bool Opens;
    };
    for (const TCase& c : {TCase{"the phrase file", lib.Main.MainFile(), true}, TCase{"a phrase", lib.Phrase, false}}) {
        SCOPED_TRACE(c.Name);
        m.M.SelectItem(c.Selected);
        const int asked = dialogs.Asked;
        QTest::mouseMove(bar, middle);
        EXPECT_EQ(bar->cursor().shape(), c.Opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QTest::mouseDClick(bar, Qt::LeftButton, {}, middle);
        EXPECT_EQ(dialogs.Asked, asked + (c.Opens ? 1 : 0));
    }
    m.M.AttachPhraseData(nullptr);
    lib.Shell.FileCommands.reset();
}

TEST(ManagerEditing, AConfirmationModeChosenForSeveralSelectedVariablesReachesEachOfThem)
{
    TSimRoad t;
    QList<TVekVariable*> vars;
    for (const char* name : {"one", "two", "three"}) {
        auto* v = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, name, QString(), true));
        v->SetAutotext(QString::fromLatin1(name));
        vars.append(v);
    }
    TManagerOn m(t.Wnd.get());
    auto dialogs = std::make_shared<phrfile_test::RecordingDialogs>();
    const auto old = SetVekDialogBackend(dialogs);
    SetNoticeEnabled(nsMultiEdit, false);
    m.M.SelectItem(vars[0]);
    auto* tree = m.M.VisibleTree();
    for (TVekVariable* v : vars.mid(1))
        tree->selectionModel()->select(static_cast<TPhraseTreeModel*>(tree->model())->IndexOf(v),
                                       QItemSelectionModel::Select);
    ASSERT_EQ(m.M.SelectedItems().size(), 3);
    auto* frame = m.Frame<TVarFrame>(VekDataTypes::Variable);
    ASSERT_TRUE(frame->SimpleCombo->isVisibleTo(frame));
    frame->SimpleCombo->setCurrentIndex(2);
    emit frame->SimpleCombo->activated(2);
    for (TVekVariable* v : vars)
        EXPECT_FALSE(v->AutoPaste()) << v->Description().toStdString();

    // Typing into the description edits the shown variable alone.
    m.M.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.M));
    frame->DescEdit()->setFocus();
    QTest::keyClick(frame->DescEdit(), Qt::Key_End);
    EXPECT_EQ(m.M.SelectedItems(), QList<TCustomVekData*>{vars[0]});
    SetNoticeEnabled(nsMultiEdit, true);
    SetVekDialogBackend(old);
}

// A refused question about several selected variables leaves the frame and the item
// as they were: the next save writes nothing of the refused confirmation mode.
TEST(ManagerEditing, ARefusedConfirmationModeLeavesTheFrameAndTheStoredVariableAsTheyWere)
{
    TSimRoad t;
    TVekPhrase* phrase = t.Phrase("btw", "by the way");
    QList<TVekVariable*> vars;
    for (const char* name : {"one", "two"}) {
        auto* v = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, name, QString(), true));
        v->SetAutotext(QString::fromLatin1(name));
        v->SetCaseSensitive(true);
        vars.append(v);
    }
    struct TModes {
        int Left, Right;
        bool AutoPaste, Case, RemChar;
        bool operator==(const TModes&) const = default;
    };
    const auto modesOf = [](TVekVariable* v) {
        return TModes{v->LeftAutoCharsMode(), v->RightAutoCharsMode(), v->AutoPaste(), v->CaseSensitive(),
                      v->RemoveExecChar()};
    };
    const TModes before = modesOf(vars[0]);
    TManagerOn m(t.Wnd.get());
    // The question is on and answered Cancel.
    auto dialogs = std::make_shared<phrfile_test::RecordingDialogs>();
    const auto old = SetVekDialogBackend(dialogs);
    SetNoticeEnabled(nsMultiEdit, true);
    m.M.SelectItem(vars[0]);
    auto* tree = m.M.VisibleTree();
    tree->selectionModel()->select(static_cast<TPhraseTreeModel*>(tree->model())->IndexOf(vars[1]),
                                   QItemSelectionModel::Select);
    ASSERT_EQ(m.M.SelectedItems().size(), 2);
    auto* frame = m.Frame<TVarFrame>(VekDataTypes::Variable);
    const int shown = frame->SimpleCombo->currentIndex();
    const int left = frame->LeftEdit->currentIndex(), right = frame->RightEdit->currentIndex();
    for (int entry : {0, 1, 2}) {
        if (entry == shown)
            continue;
        frame->SimpleCombo->setCurrentIndex(entry);
        emit frame->SimpleCombo->activated(entry);
        EXPECT_EQ(frame->SimpleCombo->currentIndex(), shown) << entry;
        EXPECT_EQ(frame->LeftEdit->currentIndex(), left) << entry;
        EXPECT_EQ(frame->RightEdit->currentIndex(), right) << entry;
        EXPECT_TRUE(frame->CaseCheck->isChecked()) << entry;
    }
    // Leaving the item saves the frame into it.
    m.M.SelectItem(phrase);
    EXPECT_TRUE(modesOf(vars[0]) == before);
    EXPECT_TRUE(modesOf(vars[1]) == before);
    SetVekDialogBackend(old);
}

// Hyphens or a number typed as the description of a folder or a variable rename it and
// nothing more; only a phrase becomes a separator or a variable.
TEST(ManagerEditing, HyphensOrANumberTypedAsAFoldersOrAVariablesDescriptionKeepTheItem)
{
    for (const char* typed : {"---", "_", "2024"}) {
        SCOPED_TRACE(typed);
        TSimRoad t;
        auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "box", QString(), true));
        TCustomVekData* inner = folder->Add(VekDataTypes::Phrase, "inner", QString(), true);
        auto* var = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, "counter", QString(), true));
        var->SetValue(5);
        TVekPhrase* phrase = t.Phrase("btw", "by the way");
        TManagerOn m(t.Wnd.get());
        auto dialogs = std::make_shared<phrfile_test::RecordingDialogs>();
        dialogs->Answer = [](const QString&) { return int(mrYes); };
        const auto old = SetVekDialogBackend(dialogs);
        m.M.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m.M));
        for (TCustomVekData* item : QList<TCustomVekData*>{folder, var}) {
            m.M.SelectItem(item);
            QLineEdit* desc = m.M.Frames()->Frame(item->DataType())->DescEdit();
            ASSERT_TRUE(desc && desc->isVisible());
            Retype(desc, QString::fromLatin1(typed));
            // The focus moves on to the tree.
            m.M.VisibleTree()->setFocus();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(item->Description(), QString::fromLatin1(typed));
        }
        EXPECT_EQ(folder->ParentData(), t.File);
        EXPECT_EQ(folder->FirstChild(), inner);
        EXPECT_EQ(folder->NextData(), var);
        EXPECT_EQ(var->DataType(), VekDataTypes::Variable);
        EXPECT_EQ(var->Value(), 5);
        EXPECT_TRUE(dialogs->Boxes.empty());
        // A phrase still becomes a separator (or, asked, a variable) at its place.
        m.M.SelectItem(phrase);
        QLineEdit* desc = m.M.Frames()->Frame(VekDataTypes::Phrase)->DescEdit();
        Retype(desc, QString::fromLatin1(typed));
        m.M.VisibleTree()->setFocus();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(var->NextData());
        EXPECT_EQ(var->NextData()->DataType(), typed[0] == '2' ? VekDataTypes::Variable : VekDataTypes::Separator);
        EXPECT_EQ(var->NextData()->NextData(), nullptr); // the phrase is gone
        if (auto* made = dynamic_cast<TVekVariable*>(var->NextData())) {
            // The typed number is its value, counting up by one; it is selected and its
            // name field takes the typing.
            EXPECT_EQ(made->Value(), 2024);
            EXPECT_EQ(made->Increment(), 1);
            EXPECT_EQ(m.M.LastSelected, made);
            QLineEdit* name = m.M.Frames()->Frame(VekDataTypes::Variable)->DescEdit();
            EXPECT_TRUE(name->hasFocus());
        }
        SetVekDialogBackend(old);
    }
}

// A registered hotkey (another phrase's) pressed while the manager is in front goes
// into the focused hotkey field instead of expanding that phrase.
TEST(ManagerEditing, AHotkeyHandedOverGoesIntoTheFocusedHotkeyField)
{
    TSimRoad t;
    TVekPhrase* phrase = t.Phrase("btw", "by the way");
    const std::uint16_t taken = 0x400 | 0x200 | 'H'; // Ctrl+Alt+H
    phrase->SetHotkey(taken);
    auto* var = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, "counter", QString(), true));
    TManagerOn m(t.Wnd.get());
    auto dialogs = std::make_shared<phrfile_test::RecordingDialogs>();
    const auto old = SetVekDialogBackend(dialogs);
    m.M.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.M));
    m.M.SelectItem(var);
    auto* frame = m.Frame<TVarFrame>(VekDataTypes::Variable);
    // Not focused: the field keeps its key, yet the manager took the hotkey.
    frame->DescEdit()->setFocus();
    EXPECT_TRUE(m.M.FrameDoHotkey(taken));
    EXPECT_EQ(frame->ShortEdit->Hotkey(), 0);
    frame->ShortEdit->setFocus();
    ASSERT_TRUE(frame->ShortEdit->Focused());
    EXPECT_TRUE(m.M.FrameDoHotkey(taken));
    EXPECT_EQ(frame->ShortEdit->Hotkey(), taken);
    m.M.SelectItem(phrase);
    EXPECT_EQ(var->Hotkey(), taken);
    // A hidden manager takes nothing.
    m.M.HideMain();
    EXPECT_FALSE(m.M.FrameDoHotkey(taken));
    QCoreApplication::processEvents();
    SetVekDialogBackend(old);
}

// Several variables that differ in their confirmation mark the autotext label with
// " *"; a control switched off by its folder says why when the mouse rests on it.
TEST(ManagerEditing, ASelectionOfDifferentOptionsIsMarkedAndDisabledControlsSayWhy)
{
    TSimRoad t;
    auto* one = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, "one", QString(), true));
    auto* two = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, "two", QString(), true));
    auto* three = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, "three", QString(), true));
    two->SetAutoPaste(!one->AutoPaste());
    ASSERT_NE(SimpleEntryOf(*one), SimpleEntryOf(*two));
    auto* off = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "off", QString(), true));
    auto* inside = static_cast<TVekVariable*>(off->Add(VekDataTypes::Variable, "inside", QString(), true));
    off->SetActive(false);
    TManagerOn m(t.Wnd.get());
    auto* frame = m.Frame<TVarFrame>(VekDataTypes::Variable);
    auto* tree = m.M.VisibleTree();
    const auto add = [&](TCustomVekData* Item) {
        tree->selectionModel()->select(static_cast<TPhraseTreeModel*>(tree->model())->IndexOf(Item),
                                       QItemSelectionModel::Select);
    };
    m.M.SelectItem(one);
    EXPECT_EQ(frame->AbbrevLabel->text(), QStringLiteral("&Autotext"));
    add(three); // the same options
    EXPECT_EQ(frame->AbbrevLabel->text(), QStringLiteral("&Autotext"));
    add(two);
    EXPECT_EQ(frame->AbbrevLabel->text(), QStringLiteral("&Autotext *"));
    m.M.SelectItem(two);
    EXPECT_EQ(frame->AbbrevLabel->text(), QStringLiteral("&Autotext"));

    m.M.SelectItem(inside);
    ASSERT_TRUE(frame->AllowAppsCheck->isVisible());
    ASSERT_FALSE(frame->AllowAppsCheck->isEnabled());
    const QPoint at = frame->AllowAppsCheck->geometry().center();
    QHelpEvent help(QEvent::ToolTip, frame->mapFrom(frame->AllowAppsCheck->parentWidget(), at),
                    frame->AllowAppsCheck->parentWidget()->mapToGlobal(at));
    QApplication::sendEvent(frame, &help);
    EXPECT_EQ(QToolTip::text(), FTLanguage().TranslateStr(966));
    EXPECT_FALSE(QToolTip::text().isEmpty());
    QToolTip::hideText();
    // Over an enabled control of an active folder nothing is said.
    m.M.SelectItem(one);
    EXPECT_TRUE(frame->DisabledHintAt(frame->mapFrom(frame->AllowAppsCheck->parentWidget(), at)).isEmpty());
}

TEST(ManagerEditing, EscapeAndHideAcceptTheFrameAndHideTheWindow)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase("btw", "by the way");
    TManagerOn m(t.Wnd.get());
    m.M.SelectItem(p);
    auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
    Retype(frame->AbbrevEdit, "bw");
    QTest::keyClick(frame->AbbrevEdit, Qt::Key_Escape);
    EXPECT_FALSE(m.M.isVisible());
    EXPECT_EQ(p->Autotext(), "bw");

    // Esc while an item is renamed only ends the rename.
    m.M.OpenMain();
    m.M.SelectItem(p);
    QTreeView* tree = m.M.VisibleTree();
    tree->edit(tree->currentIndex());
    auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("RenameEdit"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(m.M.isVisible());
    m.M.HideAct->trigger();
    EXPECT_FALSE(m.M.isVisible());
}

// The program closes while the manager shows an edit that was not yet taken into its
// item (no other item was selected, the window was not hidden): the edit is kept.
TEST(ManagerEditing, AnEditOnShowIsKeptWhenTheProgramCloses)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase("btw", "by the way");
    TManagerOn m(t.Wnd.get());
    m.M.SelectItem(p);
    auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
    ASSERT_NE(frame, nullptr);
    Retype(frame->AbbrevEdit, "bw");
    EXPECT_EQ(p->Autotext(), "btw");
    m.M.AttachPhraseData(nullptr);
    EXPECT_EQ(p->Autotext(), "bw");
}

// The user builds a date command through the Macros menu and its dialog: the command
// stands at the caret of the phrase editor, and the phrase then types today's date.
TEST(ManagerEditing, TheMacrosMenuDateDialogPutsItsCommandAtTheCaret)
{
    TSimRoad t;
    RegisterDateMacroRoutines();
    InstallMacroInsertDialogs();
    TVekPhrase* p = t.Phrase("tdy", "Year: .");
    TVekPhrase* other = t.Phrase("btw", "by the way");
    TManagerOn m(t.Wnd.get());
    m.M.SelectItem(p);
    auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
    ASSERT_NE(frame, nullptr);
    frame->RichMemo->setFocus();
    QTextCursor caret = frame->RichMemo->textCursor();
    caret.setPosition(6); // before the full stop
    frame->RichMemo->setTextCursor(caret);

    auto* menu = m.M.findChild<QMenu*>(QStringLiteral("MacrosMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->actions().contains(m.M.Action("MacroDateTimeAct")));
    // The dialog, once it shows: the year preset is clicked, then OK.
    QString shownWith;
    bool clicked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TDateTimeForm*>(QApplication::activeModalWidget());
        if (!d || clicked)
            return;
        clicked = true;
        shownWith = d->FormatEdit->text();
        QListWidgetItem* year = d->FormatList->item(6);
        QTest::mouseClick(d->FormatList->viewport(), Qt::LeftButton, {}, d->FormatList->visualItemRect(year).center());
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    });
    poll.start();
    menu->popup(m.M.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_A); // "Date &and Time"
    poll.stop();
    EXPECT_TRUE(clicked) << "the date dialog did not show";
    EXPECT_EQ(shownWith, "-f dd.mm.yyyy");
    EXPECT_EQ(frame->RichMemo->toPlainText(), "Year: {#datetime -f yyyy}.");
    EXPECT_EQ(frame->RichMemo->textCursor().position(), 25);
    EXPECT_EQ(m.M.focusWidget(), frame->RichMemo); // the editor takes the keys again

    // Leaving the phrase keeps it; its abbreviation then types the year.
    m.M.SelectItem(other);
    EXPECT_EQ(p->GetPlainText(false), "Year: {#datetime -f yyyy}.");
    t.Start();
    const HWND editor = t.Editor();
    t.TypeSlowly("tdy ");
    EXPECT_EQ(t.Sim.WindowText(editor), QStringLiteral("Year: %1. ").arg(QDate::currentDate().year()));
}

// A phrase whose reference names no phrase fails; the insert dialogs opened afterwards
// in the same run still show what their commands give: the dates of the date dialog's
// presets and the calculator's preview.
TEST(ManagerEditing, TheInsertDialogsPreviewAfterAFailedExpansion)
{
    TSimRoad t;
    RegisterDateMacroRoutines();
    RegisterCalcMacroRoutines();
    RegisterPhraseRefMacroSteps();
    InstallMacroInsertDialogs();
    t.Phrase("bad", "x{#insert nosuchphrase}y");
    TVekPhrase* p = t.Phrase("tdy", "Today: .");
    t.Start();
    const HWND editor = t.Editor();
    t.TypeSlowly("bad ");
    EXPECT_EQ(t.Sim.WindowText(editor), QStringLiteral("xy "));
    ASSERT_NE(GetMacroError(), 0) << "the reference did not fail";

    TManagerOn m(t.Wnd.get());
    m.M.SelectItem(p);
    auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
    ASSERT_NE(frame, nullptr);
    frame->RichMemo->setFocus();
    auto* menu = m.M.findChild<QMenu*>(QStringLiteral("MacrosMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList presets;
    QString preview;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TDateTimeForm*>(QApplication::activeModalWidget());
        if (!d || !presets.isEmpty())
            return;
        for (int i = 0; i < d->FormatList->count(); ++i)
            presets << d->FormatList->item(i)->text();
        preview = d->PreviewLbl->text();
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    poll.start();
    menu->popup(m.M.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_A); // "Date &and Time"
    poll.stop();
    ASSERT_EQ(presets.size(), 20) << "the date dialog did not show";
    EXPECT_EQ(presets.value(6), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(presets.filter(QRegularExpression(QStringLiteral("^$"))).size(), 0) << presets.join(u'|').toStdString();
    EXPECT_EQ(preview, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));

    // The calculator, from the same run.
    QString calc;
    SetMacroDialogRunner([&calc](TMacroInsertDialog& Dialog, int) {
        if (auto* d = dynamic_cast<TCalcDlg*>(&Dialog)) {
            d->ve->setPlainText(QStringLiteral("6 * 7"));
            calc = d->PreviewLbl->text();
        }
        return int(QDialog::Rejected);
    });
    RunMacroInsertDialog(GetMacroIndex(QStringLiteral("calc")), QString());
    SetMacroDialogRunner({});
    EXPECT_EQ(calc, QStringLiteral("42"));
}

TEST(ManagerEditing, TheTreeMenuFollowsTheItemAndTheListMenuActsOnTheList)
{
    phrfile_test::TempHome home;
    TvekMWnd4 w;
    TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
    main.SetDocumentsPath(home.Docs());
    main.LoadFromXML(QString());
    main.SetClipboardCacheActive(true);
    TExtendedFile* clip = main.ClipboardCache();
    ASSERT_NE(clip, nullptr);
    TVekPhrase* copied = phrfile_test::AddPhrase(clip, "copied", "text");
    TVekPhrase* own = phrfile_test::AddPhrase(main.MainFile(), "own", "text");
    w.PhraseData = &main;
    {
        TManagerOn m(&w);
        QMenu* shown = nullptr;
        m.M.TestPopupShown = [&](QMenu* Menu) { shown = Menu; };
        const auto names = [&] {
            QStringList out;
            for (QAction* a : shown->actions())
                if (!a->isSeparator())
                    out << (a->menu() ? a->menu()->objectName() : a->objectName());
            return out;
        };

        m.M.SelectItem(own);
        m.M.ShowTreePopup(QPoint());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), "TreePopup");
        EXPECT_TRUE(names().contains("CopyNodeAct"));
        EXPECT_TRUE(names().contains("NewMenu"));

        m.M.SelectItem(clip);
        m.M.ShowTreePopup(QPoint());
        EXPECT_EQ(shown->objectName(), "ExFilePopup");
        EXPECT_EQ(names(), (QStringList{"ExDeactivateItem", "ExClearItem", "ExportAct"}));
        auto* clear = m.M.findChild<QAction*>("ExClearItem");
        EXPECT_EQ(clear->isChecked(), clip->ClearOnExit());
        const bool before = clip->ClearOnExit();
        clear->trigger();
        EXPECT_NE(clip->ClearOnExit(), before);
        auto* frame = m.Frame<TExtendedFrame>(VekDataTypes::ExtendedFile);
        EXPECT_EQ(frame->ClearCheck->isChecked(), clip->ClearOnExit());
        m.M.findChild<QAction*>("ExDeactivateItem")->trigger();
        EXPECT_FALSE(clip->Active());
        EXPECT_TRUE(frame->EnDisBtn->isVisibleTo(frame));

        m.M.SelectItem(copied);
        m.M.ShowTreePopup(QPoint());
        EXPECT_EQ(names(), QStringList{"DelAct"});
        m.M.AttachPhraseData(nullptr);
    }
    w.PhraseData = nullptr;
}

TEST(ManagerEditing, SnipwrightItemsHaveTheirOwnTreeMenu)
{
    phrfile_test::TempHome home;
    TvekMWnd4 w;
    TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
    main.SetDocumentsPath(home.Docs());
    main.LoadFromXML(QString());
    auto* lib = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, "sw", QString(), true));
    lib->SetLocation(home.Path("lib.snipwright"), VekFileTypes::Local, false);
    ASSERT_TRUE(lib->IsSW());
    auto* group = static_cast<TCustomVekFolder*>(lib->Add(VekDataTypes::SWGroup, "Mail", QString(), true));
    TCustomVekData* snippet = group->Add(VekDataTypes::SWData, "Sig", QString(), true);
    TVekPhrase* own = phrfile_test::AddPhrase(main.MainFile(), "own", "text");
    w.PhraseData = &main;
    {
        TManagerOn m(&w);
        QMenu* shown = nullptr;
        m.M.TestPopupShown = [&](QMenu* Menu) { shown = Menu; };
        // What the menu offers for the item: its visible entries.
        const auto offered = [&] {
            QStringList out;
            for (QAction* a : shown->actions())
                if (!a->isSeparator() && a->isVisible())
                    out << (a->menu() ? a->menu()->objectName() : a->objectName());
            return out;
        };
        for (TCustomVekData* item : {static_cast<TCustomVekData*>(lib), static_cast<TCustomVekData*>(group), snippet}) {
            m.M.SelectItem(item);
            m.M.ShowTreePopup(QPoint());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->objectName(), "SWPopup") << item->Description().toStdString();
            const QStringList names = offered();
            for (const char* n : {"NewFolderAct", "NewPhraseAct", "DelAct", "UpAct", "DownAct"})
                EXPECT_TRUE(names.contains(QLatin1String(n))) << n;
            // Nothing the library cannot hold or take.
            for (const char* n : {"CutNodeAct", "CopyNodeAct", "PasteNodeAct", "NewVarAct", "NewSepAct", "NewMenu"})
                EXPECT_FALSE(names.contains(QLatin1String(n))) << n;
        }
        // A new group from the menu goes into the library.
        m.M.SelectItem(snippet);
        m.M.ShowTreePopup(QPoint());
        const int before = lib->Count();
        m.M.findChild<QAction*>("NewFolderAct")->trigger();
        EXPECT_EQ(lib->Count(), before + 1);
        EXPECT_EQ(lib->LastChild()->DataType(), VekDataTypes::SWGroup);

        m.M.SelectItem(own);
        m.M.ShowTreePopup(QPoint());
        EXPECT_EQ(shown->objectName(), "TreePopup");
        m.M.AttachPhraseData(nullptr);
    }
    w.PhraseData = nullptr;
}

namespace {

class BalloonRecorder : public phrfile_test::RecordingDialogs {
public:
    QList<TBalloonRequest> Balloons;
    bool ShowBalloon(const TBalloonRequest& R) override
    {
        Balloons.append(R);
        return true;
    }
};

} // namespace

// The guide's bubble at a tree node comes only while the phrase frame is shown, and its
// next step is the phrase frame's own next step.
TEST(ManagerEditing, TheGuideBubbleAtANodeLeadsIntoThePhraseFramesSteps)
{
    TSimRoad t;
    TVekPhrase* phrase = t.Phrase("btw", "by the way");
    TManagerOn m(t.Wnd.get());
    auto dialogs = std::make_shared<BalloonRecorder>();
    const auto old = SetVekDialogBackend(dialogs);
    const QRect node(100, 100, 80, 16);
    m.M.SelectItem(t.File);
    EXPECT_FALSE(m.M.ShowPhraseGuideBubble(node, FTLanguage().TranslateStr(2212)));
    EXPECT_TRUE(dialogs->Balloons.isEmpty());

    m.M.SelectItem(phrase);
    auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
    ASSERT_TRUE(frame->isVisible());
    ASSERT_TRUE(m.M.ShowPhraseGuideBubble(node, FTLanguage().TranslateStr(2212)));
    ASSERT_EQ(dialogs->Balloons.size(), 1);
    const TBalloonRequest first = dialogs->Balloons[0];
    EXPECT_EQ(first.Kind, bkWizard);
    EXPECT_EQ(first.Target, node);
    EXPECT_EQ(first.Text, FTLanguage().TranslateStr(2212));
    EXPECT_EQ(first.Step, 0);
    EXPECT_EQ(first.StepCount, 2);
    ASSERT_TRUE(first.OnStepChange);
    // Next: the frame's step at its editor.
    CloseBalloon();
    first.OnStepChange(1);
    ASSERT_EQ(dialogs->Balloons.size(), 2);
    EXPECT_EQ(dialogs->Balloons[1].Text, FTLanguage().TranslateStr(2811));
    SetVekDialogBackend(old);
}

// The guide started without a selected text (from the balloon that asked for one): a new,
// empty phrase at the end of the file, shown in its frame, and the guide's first bubble
// at its description.
TEST(ManagerEditing, TheNewPhraseGuideWithoutTextMakesAnEmptyPhraseAndShowsItsFirstStep)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    TManagerOn m(t.Wnd.get());
    auto dialogs = std::make_shared<BalloonRecorder>();
    const auto old = SetVekDialogBackend(dialogs);
    const int before = t.File->Count();
    ASSERT_TRUE(m.M.NewPhraseWizard(t.File, QString()));
    ASSERT_EQ(t.File->Count(), before + 1);
    auto* made = dynamic_cast<TVekPhrase*>(t.File->LastChild());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->GetPlainText(false).isEmpty());
    EXPECT_EQ(m.M.SelectedItem(), made);
    auto* frame = m.Frame<TPhraseFrame>(VekDataTypes::Phrase);
    ASSERT_TRUE(frame->isVisible());
    ASSERT_EQ(dialogs->Balloons.size(), 1);
    // At the description field.
    EXPECT_EQ(dialogs->Balloons[0].Kind, bkWizardAtControl);
    EXPECT_EQ(dialogs->Balloons[0].Text, FTLanguage().TranslateStr(2810));
    EXPECT_EQ(dialogs->Balloons[0].Step, 0);
    CloseBalloon();
    SetVekDialogBackend(old);
}
