// The cursor popup on the simulated desktop: several matches, a phrase waiting for
// confirmation, folders and shared hotkeys open it at the caret; the user picks with
// the keys and the phrase goes into the window that had the focus.

#include "SimRoad.h"
#include "../macros/cmd_dialogs_fake.h"

#include "core/FTLanguage.h"
#include "input/CaretPos.h"
#include "input/ExPopupMenu.h"
#include "input/ExShortcuts.h"
#include "macros/MacroFiles.h"
#include "macros/MacroInputs.h"
#include "macros/MacroPhraseRef.h"
#include "macros/MacroShell.h"
#include "macros/MacroSystem.h"
#include "macros/MacroWeb.h"
#include "core/InetU.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimSounds.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include "QuilletTestPaths.h"

namespace {

QStringList Entries(TvekMWnd4& w)
{
    QStringList s;
    TExMenuItem* level = w.Popup.CursorPopup().CurrentMenu() ? w.Popup.CursorPopup().CurrentMenu() : w.Popup.CursorPopup().Items();
    for (TExMenuItem* c = level->FirstChild(); c; c = c->NextMenu())
        if (c->ItemVisible())
            s << c->GetFullCaption(0);
    return s;
}

struct TPopupCase {
    const char* Name;
    QString Typed;        // typed into the editor
    QStringList Keys;     // pressed while the popup shows
    QString Expected;     // what the editor holds afterwards
    bool OpenAfter = false;
};

void PrintTo(const TPopupCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CursorPopupRoad : public ::testing::TestWithParam<TPopupCase> {};

TEST_P(CursorPopupRoad, TheEditorHoldsTheChoice)
{
    const TPopupCase& c = GetParam();
    TSimRoad t;
    t.Phrase("sig", "Best regards, Anna")->SetDescription("formal");
    t.Phrase("sig", "Cheers, A.")->SetDescription("short");
    TPhraseSpec confirm;
    confirm.Autotext = "adr";
    confirm.Text = "Main Street 1";
    confirm.AutoPaste = false;
    t.Phrase(confirm);
    auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "Greetings", QString(), true));
    folder->SetAutotext("grt");
    auto* hi = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, "hello", QString(), true));
    hi->SetData("Hello!", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    auto* yo = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, "yo", QString(), true));
    yo->SetData("Yo!", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly(c.Typed);
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.Name;
    for (const QString& k : c.Keys)
        t.Press(k);
    EXPECT_EQ(t.Sim.WindowText(w), c.Expected) << t.Log.join("\n").toStdString();
    EXPECT_EQ(t.Wnd->Popup.CursorPopupVisible(), c.OpenAfter);
    if (!c.OpenAfter) {
        EXPECT_TRUE(t.Sim.BlockedWords().isEmpty()) << "the popup's keys stay registered";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursorPopupRoad,
    ::testing::Values(
        TPopupCase{"Down and Enter insert the second", "sig ", {"Down", "Enter"}, "Cheers, A. "},
        TPopupCase{"Enter at once inserts the entry shown selected", "sig ", {"Enter"}, "Best regards, Anna "},
        TPopupCase{"Enter at once after an abbreviation ended by Enter", "sig\n", {"Enter"}, "Best regards, Anna\n"},
        TPopupCase{"Tab closes and goes on", "sig ", {"Tab"}, "sig \t"},
        TPopupCase{"Esc inserts nothing", "sig ", {"Esc"}, "sig "},
        TPopupCase{"Esc delivers the swallowed Enter", "sig\n", {"Esc"}, "sig\n"},
        TPopupCase{"End then Up", "sig ", {"End", "Up", "Enter"}, "Best regards, Anna "},
        TPopupCase{"a phrase waiting for confirmation", "adr ", {"Enter"}, "Main Street 1 "},
        TPopupCase{"a folder shows its content", "grt ", {"Down", "Enter"}, "Yo! "},
        TPopupCase{"the popup stays while other keys come", "sig ", {"F5"}, "sig ", true}),
    [](const auto& info) {
        std::string n = info.param.Name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// The Enter that ended an abbreviation goes with the entry taken: the next popup, opened
// by a blank, neither holds it nor sends it on again when it closes, and lets the keys
// typed past it reach the editor as they come.
TEST(CursorPopup, TheEndingKeyOfAnEntryTakenIsNotHeldByTheNextPopup)
{
    TSimRoad t;
    t.Phrase("sig", "Best regards, Anna");
    t.Phrase("sig", "Cheers, A.");
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("sig\n");
    t.Press("Enter");
    EXPECT_EQ(t.Sim.WindowText(w), "Best regards, Anna\n");
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_FALSE(t.Sim.IsWordBlocked(vk::KeyA + ('m' - 'a')));
    t.Press("Esc");
    EXPECT_EQ(t.Sim.WindowText(w), "Best regards, Anna\nsig ");
}

// A popup window that records the data a drag would carry out.
class TDragRecorder : public IExMenuView {
public:
    explicit TDragRecorder(std::vector<std::unique_ptr<QMimeData>>& Drags) : fDrags(Drags) {}
    void Relayout() override {}
    void Repaint() override {}
    void ShowHint(const QString&, const QPoint&, int) override {}
    bool StartDrag(QMimeData* Data) override
    {
        fDrags.emplace_back(Data);
        return true;
    }

private:
    std::vector<std::unique_ptr<QMimeData>>& fDrags;
};

struct PopupDrag : ::testing::Test {
    std::vector<std::unique_ptr<QMimeData>> Drags;
    PopupDrag()
    {
        SetExMenuViewFactory([this](TExMenuItem&) { return std::make_unique<TDragRecorder>(Drags); });
    }
    ~PopupDrag() override { SetExMenuViewFactory(nullptr); }
    // Drags the entry on Row of the open cursor popup by 10 px down.
    TExPopupDragType DragRow(TvekMWnd4& W, int Row)
    {
        TExMenuItem* level = W.Popup.CursorPopup().Items();
        level->MouseDownRow(false, Row, QPoint(20, 10));
        TExPopupDragType type = pdtNone;
        W.Popup.CursorPopup().OnDragStart = [&, start = W.Popup.CursorPopup().OnDragStart](TExPopupMenu* P, TExMenuItem* I, int X,
                                                                                  int Y, TExPopupDragType& T) {
            start(P, I, X, Y, T);
            type = T;
        };
        level->MouseDragMove(QPoint(20, 20), true);
        level->MouseUpDrag(QPoint(), false);
        level->MouseDragMove(QPoint(20, 21), false);
        return type;
    }
};

TEST_F(PopupDrag, APhraseDraggedOutCarriesItsTextsMadeAtTheDrop)
{
    TSimRoad t;
    TVekPhrase* plain = t.Phrase("sig", "Sum {#uppercase abc} {#run nothing}");
    plain->SetDescription("a plain");
    TVekPhrase* rich = t.Phrase("sig", "Bold");
    rich->SetDescription("b rich");
    rich->SetData("Bold {#lowercase X}", "{\\rtf1\\ansi {\\b Bold {#lowercase X}}\\par}", QString(), nullptr, nullptr,
                  QString(), QString(), QString());
    auto* counter = static_cast<TVekVariable*>(t.File->Add(VekDataTypes::Variable, "sig", QString(), true));
    counter->SetDescription("c counter");
    counter->SetAutotext("sig");
    counter->SetValue(7);
    counter->SetIncrement(1);
    auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "d folder", QString(), true));
    folder->SetAutotext("sig");
    folder->Add(VekDataTypes::Phrase, "inner", QString(), true);
    t.Start();
    t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    ASSERT_EQ(Entries(*t.Wnd), QStringList({"a plain", "b rich", "c counter", "d folder"}));

    // The plain phrase: text only, its commands evaluated (the outside ones removed)
    // only when the target reads it.
    EXPECT_EQ(DragRow(*t.Wnd, 0), pdtItem);
    ASSERT_EQ(Drags.size(), 1u);
    EXPECT_EQ(Drags[0]->formats(), QStringList({"text/plain"}));
    EXPECT_EQ(Drags[0]->text(), QStringLiteral("Sum ABC "));
    EXPECT_EQ(Drags[0]->data(QStringLiteral("text/plain")), QByteArray("Sum ABC "));

    EXPECT_EQ(DragRow(*t.Wnd, 1), pdtItem);
    ASSERT_EQ(Drags.size(), 2u);
    EXPECT_TRUE(Drags[1]->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_EQ(Drags[1]->text(), QStringLiteral("Bold x"));
    const QByteArray rtf = Drags[1]->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1") && rtf.contains("\\b Bold") && !rtf.contains("lowercase")) << rtf.toStdString();

    // A variable gives its value once per drop and advances.
    EXPECT_EQ(DragRow(*t.Wnd, 2), pdtItem);
    EXPECT_EQ(DragRow(*t.Wnd, 2), pdtItem);
    ASSERT_EQ(Drags.size(), 4u);
    EXPECT_EQ(Drags[2]->text(), QStringLiteral("7"));
    EXPECT_EQ(Drags[2]->text(), QStringLiteral("7"));
    EXPECT_EQ(Drags[3]->text(), QStringLiteral("8"));
    EXPECT_EQ(counter->Value(), 9);

    // A folder is dragged inside the menu only.
    EXPECT_EQ(DragRow(*t.Wnd, 3), pdtFolder);
    EXPECT_EQ(Drags.size(), 4u);

    // A phrase deleted before the drop gives nothing.
    EXPECT_EQ(DragRow(*t.Wnd, 0), pdtItem);
    ASSERT_EQ(Drags.size(), 5u);
    t.Wnd->Input.ForgetItem(plain);
    EXPECT_EQ(Drags[4]->text(), QString());

    // Dragging switched off: nothing is dragged.
    t.Wnd->Settings.PopupDragDrop = false;
    EXPECT_EQ(DragRow(*t.Wnd, 1), pdtNone);
    EXPECT_EQ(Drags.size(), 5u);
    t.Press("Esc");
}

TEST(CursorPopup, ListsTheMatchesAndItsKeysGoWhenItHides)
{
    TSimRoad t;
    t.Phrase("sig", "one")->SetDescription("first");
    t.Phrase("sig", "two")->SetDescription("second");
    t.Start();
    t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_EQ(Entries(*t.Wnd).size(), 2);
    // Win with the keypad digits are the item shortcuts of the default settings.
    EXPECT_TRUE(t.Sim.IsWordBlocked(hkWin | (vk::Numpad0 + 1)));
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Down));
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Escape));
    t.Press("Esc");
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_FALSE(t.Sim.IsWordBlocked(hkWin | (vk::Numpad0 + 1)));
    EXPECT_FALSE(t.Sim.IsWordBlocked(vk::Down));
}

// Phrases that share an abbreviation are offered in the tree's order however their
// abbreviations came to be: typed into the editor later, changed and changed back, in a
// folder, with other capitals. Each row edits the library and expects the entries.
TEST(CursorPopup, SharedMatchesStandInTheTreeOrderAfterEdits)
{
    struct TEditCase {
        const char* Name;
        std::function<void(std::vector<TVekPhrase*>&)> Edit; // the phrases a, b, c, d in tree order
        QStringList Expected;
    };
    const std::vector<TEditCase> cases = {
        {"as loaded", [](auto&) {}, {"a", "b", "d"}},
        {"the first given the abbreviation last", [](auto& p) { p[0]->SetAutotext("x"); p[0]->SetAutotext("sig"); },
         {"a", "b", "d"}},
        {"the one in the folder given it", [](auto& p) { p[2]->SetAutotext("SIG"); }, {"a", "b", "c", "d"}},
        {"edited from the last to the first",
         [](auto& p) {
             for (int i = 3; i >= 0; --i)
                 p[size_t(i)]->SetAutotext(QStringLiteral("sig"));
         },
         {"a", "b", "c", "d"}},
        {"one of several abbreviations", [](auto& p) { p[1]->SetAutotext("sg|sig"); }, {"a", "b", "d"}},
        {"taken away and the order of the rest kept", [](auto& p) { p[1]->SetAutotext("x"); }, {"a", "d"}},
    };
    for (const TEditCase& c : cases) {
        TSimRoad t;
        std::vector<TVekPhrase*> p;
        p.push_back(t.Phrase("sig", "A"));
        p.push_back(t.Phrase("sig", "B"));
        auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "Mail", QString(), true));
        auto* inFolder = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, "c", QString(), true));
        inFolder->SetData("C", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        inFolder->SetAutotext("cc");
        p.push_back(inFolder);
        p.push_back(t.Phrase("sig", "D"));
        const char* names[] = {"a", "b", "c", "d"};
        for (size_t i = 0; i < p.size(); ++i)
            p[i]->SetDescription(QString::fromLatin1(names[i]));
        t.Start();
        c.Edit(p);
        t.Editor();
        t.TypeSlowly("sig ");
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.Name;
        EXPECT_EQ(Entries(*t.Wnd), c.Expected) << c.Name;
        t.Press("Esc");
    }
}

TEST(CursorPopup, SharedHotkeyOpensThePopupAndAnItemShortcutExecutesOnRelease)
{
    TSimRoad t;
    t.Phrase("", "first text")->SetHotkey(0x0C4F); // Ctrl+Alt+O
    t.Phrase("", "second text")->SetHotkey(0x0C4F);
    t.Start();
    const HWND w = t.Editor();
    t.Press("Ctrl+Alt+O");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    ASSERT_EQ(t.Wnd->Popup.CursorPopup().Items()->ChildCount(), 2);
    const QString second =
        static_cast<TVekPhrase*>(t.Wnd->Popup.CursorPopup().Items()->Child(1)->Data)->GetPlainText(false);
    t.Sim.KeyDown(vk::LWin);
    t.Sim.KeyDown(vk::Numpad0 + 2);
    TSimRoad::Pump();
    EXPECT_EQ(t.Sim.WindowText(w), ""); // not before the keys are up
    t.Sim.KeyUp(vk::Numpad0 + 2);
    t.Sim.KeyUp(vk::LWin);
    TSimRoad::Pump();
    TSimRoad::Pump();
    EXPECT_EQ(t.Sim.WindowText(w), second);
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
}

TEST(CursorPopup, DeletedEntriesAndAClosedTarget)
{
    TSimRoad t;
    t.Phrase("sig", "one");
    TVekPhrase* two = t.Phrase("sig", "two");
    t.Main.OnDeleteNode = [&](TCustomVekData* item) { t.Wnd->Input.ForgetItem(item); }; // as the shell does
    t.Start();
    HWND w = t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    t.File->DeleteChild(two); // the file forgets it while the popup shows
    TSimRoad::Pump();
    EXPECT_EQ(Entries(*t.Wnd).size(), 1);
    t.Press("Down");
    t.Press("Enter");
    EXPECT_EQ(t.Sim.WindowText(w), "one ");

    // The target closes while the popup is open: the popup goes with it, no phrase is
    // typed anywhere else, and the keys reach the window that took the keyboard.
    const HWND other = t.Editor("Other");
    t.Sim.Activate(w);
    TSimRoad::Pump();
    t.Phrase("sig", "three");
    t.TypeSlowly(" sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    t.Sim.CloseWindow(w);
    t.Sim.Activate(other);
    TSimRoad::Pump();
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
    t.Press("Down");
    t.Press("Enter");
    EXPECT_EQ(t.Sim.WindowText(other), "\n");
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
}

// Items that the application in front declines get no entry, also inside a folder's
// popup; with nothing left no popup opens and the typed text stays as it was.
TEST(CursorPopup, ItemsTheApplicationDeclinesAreNotOffered)
{
    struct TDeclineCase {
        const char* Name;
        QStringList Declining; // descriptions of the items that decline the editor
        QString Typed;
        QStringList Expected;  // the popup's entries; none: no popup
        QString Text;          // what the editor holds afterwards
    };
    const std::vector<TDeclineCase> cases = {
        {"both shared phrases declined", {"formal", "short"}, "sig ", {}, "sig "},
        {"one of two shared phrases declined: the other goes in at once", {"short"}, "sig ", {}, "Best regards, Anna "},
        {"a phrase of the folder declined", {"hello"}, "grt ", {"yo", "Inner"}, "grt "},
        {"the folder's whole content declined", {"hello", "yo", "Inner"}, "grt ", {}, "grt "},
    };
    for (const TDeclineCase& c : cases) {
        TSimRoad t;
        std::vector<TVekData*> items;
        items.push_back(t.Phrase("sig", "Best regards, Anna"));
        items.back()->SetDescription("formal");
        items.push_back(t.Phrase("sig", "Cheers, A."));
        items.back()->SetDescription("short");
        auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "Greetings", QString(), true));
        folder->SetAutotext("grt");
        for (const char* name : {"hello", "yo"}) {
            auto* p = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, name, QString(), true));
            p->SetData(QStringLiteral("%1!").arg(QLatin1String(name)), QString(), QString(), nullptr, nullptr,
                       QString(), QString(), QString());
            items.push_back(p);
        }
        auto* inner = static_cast<TCustomVekFolder*>(folder->Add(VekDataTypes::Folder, "Inner", QString(), true));
        items.push_back(inner);
        for (TVekData* d : items)
            if (c.Declining.contains(d->Description())) {
                d->SetAppsEnabled(true);
                d->SetDeclinedApps("editor");
            }
        t.Start();
        const HWND w = t.Editor("Notes", "editor");
        t.TypeSlowly(c.Typed);
        if (c.Expected.isEmpty()) {
            EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible()) << c.Name;
        } else {
            ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.Name;
            EXPECT_EQ(Entries(*t.Wnd), c.Expected) << c.Name;
            t.Press("Esc");
        }
        EXPECT_EQ(t.Sim.WindowText(w), c.Text) << c.Name;
        EXPECT_TRUE(t.Sim.BlockedWords().isEmpty()) << c.Name;
    }
}

// The phrase file of the shown entries closes while the popup is open: the entries go,
// nothing is inserted and the popup's keys are given back.
TEST(CursorPopup, TheFileOfItsEntriesClosesWhileItShows)
{
    TSimRoad t;
    auto* other = static_cast<TCustomVekFile*>(t.Main.Add(VekDataTypes::PhraseFile, "other", QString(), false));
    for (const char* text : {"one", "two"}) {
        auto* p = static_cast<TVekPhrase*>(other->Add(VekDataTypes::Phrase, text, QString(), true));
        p->SetData(QString::fromLatin1(text), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        p->SetAutotext("sig");
    }
    t.Main.OnDeleteNode = [&](TCustomVekData* item) { t.Wnd->Input.ForgetItem(item); }; // as the shell does
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    other->Delete(true);
    TSimRoad::Pump();
    t.Press("Down");
    t.Press("Enter");
    EXPECT_EQ(t.Sim.WindowText(w).left(4), "sig ") << t.Sim.WindowText(w).toStdString();
    EXPECT_FALSE(t.Sim.WindowText(w).contains("one") || t.Sim.WindowText(w).contains("two"));
    if (t.Wnd->Popup.CursorPopupVisible())
        t.Press("Esc");
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_TRUE(t.Sim.BlockedWords().isEmpty());
}

TEST(CursorPopup, AThousandMatches)
{
    TSimRoad t;
    for (int i = 0; i < 1000; ++i)
        t.Phrase("many", QStringLiteral("text %1").arg(i));
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("many ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_EQ(Entries(*t.Wnd).size(), 1000);
    t.Press("End");
    t.Press("Enter");
    EXPECT_TRUE(t.Sim.WindowText(w).startsWith("text ")) << t.Sim.WindowText(w).toStdString();
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
}

TEST(CursorPopup, HintsShowComputedCommandsAndNameTheOthers)
{
    TSimRoad t;
    TVekPhrase* p = t.Phrase("btw", "x");
    p->SetLastExec(TItemText(QStringLiteral("btw")), QString(), QString());
    t.Phrase("one", "the one");
    t.Phrase("two", "first");
    t.Phrase("two", "second");
    // What this computer holds shows as its value: the environment, a text file, the
    // clipboard; programs are only named; the web services and the directory, not set
    // up here, give no value.
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("from a file");
    }
    // As the program does at start: the routines of these commands.
    RegisterShellMacroRoutines();
    RegisterFileMacroRoutines();
    RegisterInputMacroRoutines();
    RegisterSystemMacroRoutines();
    qputenv("QUILLET_HINT_VALUE", "from the environment");
    t.Sim.SetClipboardText(QStringLiteral("from the clipboard"));
    const struct {
        QString Text, Expected;
    } cases[] = {
        {"plain", "plain"},
        {"{#autotext} said", "btw said"},
        {"{#uppercase abc}", "ABC"},
        {"{#run notepad}", "[run]"},
        {"{#translate -text hi}", ""},
        {"{#adldap -attribute mail}", ""},
        {"{#textfile " + notes + "}", "from a file"},
        {"{#insertclipboard}", "from the clipboard"},
        {"<{#env %QUILLET_HINT_VALUE%}>", "<from the environment>"},
        {"a {#uppercase {#autotext}} b", "a BTW b"},
        {"broken {#uppercase", "broken {#uppercase"},
        {"<{#insert one}>", "<the one>"},
        {"<{#insert two}>", "<[insert]>"},
        {"<{#insert none}>", "<[insert]>"},
    };
    // (A text file's lines end with a line break each.)
    for (const auto& c : cases)
        EXPECT_EQ(t.Wnd->Popup.ExpandHintMacros(c.Text, p).trimmed(), c.Expected) << c.Text.toStdString();
    for (const char* named : {"{#os}", "{#getlayout}"}) {
        const QString shown = t.Wnd->Popup.ExpandHintMacros(QString::fromLatin1(named), p);
        EXPECT_FALSE(shown.startsWith(u'[')) << named << " " << shown.toStdString();
    }
    qunsetenv("QUILLET_HINT_VALUE");
}

// A web service on loopback that answers the requests it holds only when the test says.
class THeldService {
public:
    THeldService()
    {
        fServer.listen(QHostAddress::LocalHost);
        QObject::connect(&fServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = fServer.nextPendingConnection())
                fWaiting << s;
        });
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(fServer.serverPort()); }
    int Waiting() const { return int(fWaiting.size()); }
    void Answer(const QByteArray& Json)
    {
        for (QTcpSocket* s : fWaiting) {
            s->readAll();
            s->write("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(Json.size()) + "\r\nConnection: close\r\n\r\n" + Json);
            s->flush();
            s->disconnectFromHost();
        }
        fWaiting.clear();
    }

private:
    QTcpServer fServer;
    QList<QTcpSocket*> fWaiting;
};

// A popup window that keeps the hints it was given.
class THintRecorder : public IExMenuView {
public:
    explicit THintRecorder(QStringList& Hints) : fHints(Hints) {}
    void Relayout() override {}
    void Repaint() override {}
    void ShowHint(const QString& Text, const QPoint&, int) override
    {
        if (!Text.isEmpty())
            fHints << Text;
    }

private:
    QStringList& fHints;
};

bool PumpUntil(const std::function<bool()>& Done)
{
    for (int i = 0; i < 500 && !Done(); ++i) {
        TSimRoad::Pump();
        QThread::msleep(10);
    }
    return Done();
}

// A hint whose command asks a server (translate, langdetect, the directory) does not
// wait for it: the popup shows at once with the command named, and the value shows
// once the server answers. A command that cannot ask (no service set) shows nothing.
TEST(CursorPopup, HintsShowServerValuesWhenTheyComeWithoutWaitingForThem)
{
    THeldService service;
    QStringList hints;
    SetExMenuViewFactory([&hints](TExMenuItem&) { return std::make_unique<THintRecorder>(hints); });
    WebServiceSettings() = TWebServiceSettings();
    WebServiceSettings().Translate = service.Base();
    ProxyMode = pmNone;
    const QString text = QStringLiteral("<{#translate -text hello -tolang de}>");
    TSimRoad t;
    TVekPhrase* p = t.Phrase("hi", text);
    t.Phrase("hi", text);
    t.Wnd->Settings.DoPopupHints = true;
    t.Start();
    t.Editor();
    t.TypeSlowly("hi ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    // The request is out and held by the service; the popup and its hint are there.
    ASSERT_TRUE(PumpUntil([&] { return service.Waiting() > 0 && !hints.isEmpty(); }));
    EXPECT_EQ(hints.last(), QStringLiteral("<[translate]>"));
    EXPECT_EQ(t.Wnd->Popup.ExpandHintMacros(text, p), QStringLiteral("<[translate]>"));
    EXPECT_EQ(service.Waiting(), 1) << "the value is asked for once";

    service.Answer(R"({"responseData":{"translatedText":"hallo"},"responseStatus":200})");
    ASSERT_TRUE(PumpUntil([&] { return hints.last() == QStringLiteral("<hallo>"); })) << hints.join(u'|').toStdString();
    EXPECT_EQ(t.Wnd->Popup.ExpandHintMacros(text, p), QStringLiteral("<hallo>"));
    t.Press("Esc");

    // Without a service the command cannot ask: it shows no value, as it inserts none.
    WebServiceSettings().Translate.clear();
    t.TypeSlowly("hi ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    bool known = false;
    EXPECT_EQ(t.Wnd->Popup.ServiceHintValue(QStringLiteral("translate"), QStringLiteral("-text x"), known), QString());
    EXPECT_TRUE(known);
    EXPECT_EQ(t.Wnd->Popup.ExpandHintMacros(text, p), QStringLiteral("<>"));
    t.Press("Esc");
    SetExMenuViewFactory(nullptr);
    WebServiceSettings() = TWebServiceSettings();
}

} // namespace

// Presses keys once the phrase choice menu of a phrase being inserted shows: the
// insertion waits inside the menu, so the test's hands come from the event loop.
class TWhenChoiceShows {
public:
    TWhenChoiceShows(TSimRoad& t, QStringList keys)
    {
        QObject::connect(&fTimer, &QTimer::timeout, [this, &t, keys] {
            if (!t.Wnd->Popup.PopupKeysSteer() || t.Wnd->Popup.CursorPopupVisible())
                return;
            fTimer.stop();
            ++Shown;
            for (const QString& k : keys)
                t.Press(k);
        });
        fTimer.start(1);
    }
    int Shown = 0;

private:
    QTimer fTimer;
};

QStringList Captions(const TExMenuItem* level)
{
    QStringList s;
    for (TExMenuItem* c = level->FirstChild(); c; c = c->NextMenu())
        s << c->GetFullCaption(0);
    return s;
}

TEST(CursorPopup, InsertAsksThroughTheChoiceMenuAtTheCaret)
{
    struct Case {
        const char* Name;
        QStringList Keys;
        int Entry; // the entry inserted (0, 1), or -1 for none
    } cases[] = {
        {"Enter takes the first entry", {"Enter"}, 0},
        {"Down and Enter the second", {"Down", "Enter"}, 1},
        {"an item shortcut the second", {"Win+Num2"}, 1},
        {"Esc cancels the insertion", {"Esc"}, -1},
    };
    QStringList inserted;
    for (const Case& c : cases) {
        TSimRoad t;
        t.Phrase("sig", "Best regards")->SetDescription("formal");
        t.Phrase("sig", "Cheers")->SetDescription("short");
        t.Phrase("ltr", "Dear Sir, {#insert sig}");
        t.Start();
        const HWND w = t.Editor();
        t.Sim.Window(w)->CaretRect = QRect(300, 200, 2, 16);
        TWhenChoiceShows hands(t, c.Keys);
        t.TypeSlowly("ltr ");
        TSimRoad::Pump();
        EXPECT_EQ(hands.Shown, 1) << c.Name;
        const QString text = t.Sim.WindowText(w);
        if (c.Entry < 0) {
            EXPECT_FALSE(text.contains("Best regards") || text.contains("Cheers")) << c.Name << ": " << text.toStdString();
        } else {
            EXPECT_TRUE(text.startsWith("Dear Sir, ")) << c.Name << ": " << text.toStdString();
            EXPECT_FALSE(text.contains("ltr")) << c.Name;
            inserted << text;
        }
        EXPECT_FALSE(t.Wnd->Popup.PopupKeysSteer());
        EXPECT_TRUE(t.Sim.BlockedWords().isEmpty()) << c.Name << ": the menu's keys stay registered";
    }
    ASSERT_EQ(inserted.size(), 3);
    EXPECT_NE(inserted[0], inserted[1]);
    EXPECT_EQ(inserted[1], inserted[2]);
}

TEST(CursorPopup, ChoiceMenuEntries)
{
    // Phrases go to the top (the last listed first), folders with their content to
    // the end; a folder hidden in popups is left out, "&" is doubled to show as itself.
    TSimRoad t;
    auto* a = t.Phrase("x", "a");
    a->SetDescription("A & B");
    auto* b = t.Phrase("x", "b");
    b->SetDescription("b");
    auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "folder", QString(), true));
    static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, "inner", QString(), true))->SetData(
        "i", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    auto* hidden = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "hidden", QString(), true));
    hidden->SetShowInPopup(false);
    TExPopupMenu menu;
    for (TCustomVekData* d : {static_cast<TCustomVekData*>(a), static_cast<TCustomVekData*>(folder),
                              static_cast<TCustomVekData*>(b), static_cast<TCustomVekData*>(hidden)})
        AddPhraseMenuItem(d, menu.Items(), true);
    EXPECT_EQ(Captions(menu.Items()), (QStringList{"b", "A && B", "folder"}));
    EXPECT_EQ(Captions(menu.Items()->Child(2)), QStringList{"inner"});
}

TEST(CursorPopup, PositionModes)
{
    // The popup opens at the caret's right-bottom corner, below or above its line, at
    // the mouse or at the fixed point by the mode.
    struct Case {
        int Mode;
        const char* Where;
    } cases[] = {{0, "below"}, {1, "below"}, {2, "above"}, {3, "mouse"}, {4, "fixed"}};
    for (const Case& c : cases) {
        TSimRoad t;
        t.Phrase("sig", "one");
        t.Phrase("sig", "two");
        t.Wnd->Settings.PopupPositionMode = c.Mode;
        t.Wnd->Settings.PopupFixedX = 40;
        t.Wnd->Settings.PopupFixedY = 50;
        t.Start();
        const HWND w = t.Editor();
        t.Sim.Window(w)->CaretRect = QRect(200, 150, 2, 16);
        t.Sim.MoveMouse(QPoint(1500, 100));
        t.TypeSlowly("sig ");
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.Mode;
        const TExMenuItem* top = t.Wnd->Popup.CursorPopup().Items();
        const QRect r(top->Left(), top->Top(), top->Width(), top->Height());
        const std::string where = c.Where;
        if (where == "below")
            EXPECT_EQ(r.topLeft(), QPoint(202, 166)) << c.Mode;
        else if (where == "above")
            EXPECT_LE(r.bottom(), 150) << c.Mode;
        else if (where == "mouse")
            EXPECT_EQ(r.topLeft(), QPoint(1500, 100)) << c.Mode;
        else
            EXPECT_EQ(r.topLeft(), QPoint(40, 50)) << c.Mode;
        t.Press("Esc");
    }
}

TEST(CursorPopup, PositionMenuSetsTheModeAndTheSize)
{
    TSimRoad t;
    t.Start();
    t.Wnd->Settings.maxPopupDescLength = 50;
    t.Wnd->Popup.ShowPositionMenu(QPoint(10, 10));
    TExPopupMenu& pm = t.Wnd->Popup.PositionMenu();
    ASSERT_TRUE(pm.PopupVisible());
    QStringList visible;
    for (TExMenuItem* e = pm.Items()->FirstChild(); e; e = e->NextMenu())
        if (e->ItemVisible())
            visible << e->Name + (e->Checked() ? "*" : "");
    // "Fixed" only in the hidden-options mode; the size entry while the size is not the default.
    EXPECT_EQ(visible, (QStringList{"PosAutomaticMenu*", "PosBelowMenu", "PosAboveMenu", "PosCursorMenu",
                                    "PosDefaultSizeMenu"}));
    pm.Items()->Child(2)->OnClick(pm.Items()->Child(2));
    EXPECT_EQ(t.Wnd->Settings.PopupPositionMode, 2);
    pm.Items()->Child(5)->OnClick(pm.Items()->Child(5));
    EXPECT_EQ(t.Wnd->Settings.maxPopupDescLength, DefaultPopupDescLength);
    EXPECT_EQ(t.Wnd->Settings.MaxPopupItems, DefaultPopupItems);
    pm.Hide(hrClosed);
}

TEST(CursorPopup, ClicksWithModifiersCopyOrInsertPlain)
{
    struct Case {
        const char* Name;
        std::uint8_t Mods;
        int PopupModifier;
        QString Editor;      // what the editor holds afterwards
        bool Copied;         // the phrase went to the clipboard instead
        bool WithFormats;
    } cases[] = {
        {"a plain click inserts", 0, 4, "Rich ", false, false},
        {"Ctrl copies with formats", msCtrl, 4, "sig ", true, true},
        {"Ctrl and Shift copy plain text", msCtrl | msShift, 4, "sig ", true, false},
        {"Ctrl as the popup modifier inserts", msCtrl, 3, "Rich ", false, false},
    };
    for (const Case& c : cases) {
        TSimRoad t;
        auto* p = t.Phrase("sig", "Rich");
        p->SetData("Rich", "{\\rtf1 \\b Rich\\b0}", QString(), nullptr, nullptr, QString(), QString(), QString());
        t.Phrase("sig", "other");
        t.Wnd->Settings.PopupModifier = c.PopupModifier;
        t.Start();
        const HWND w = t.Editor();
        t.Sim.SetClipboardText("before");
        t.TypeSlowly("sig ");
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.Name;
        t.Wnd->Input.HookModifiers = c.Mods;
        t.Wnd->Popup.PopupItemClick(p);
        t.Wnd->Input.HookModifiers = 0;
        TSimRoad::Pump();
        EXPECT_EQ(t.Sim.WindowText(w), c.Editor) << c.Name;
        const std::unique_ptr<QMimeData> clip = t.Sim.Clipboard().MimeData();
        if (c.Copied) {
            EXPECT_EQ(clip->text(), "Rich") << c.Name;
            EXPECT_EQ(clip->formats().size() > 1, c.WithFormats) << c.Name << clip->formats().join(",").toStdString();
        }
    }
}

TEST(CursorPopup, EntryContextMenu)
{
    TSimRoad t;
    auto* p = t.Phrase("sig", "first");
    t.Phrase("sig", "second");
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    t.Wnd->Popup.ShowDataMenu(p, QPoint(100, 100));
    TExPopupMenu& dm = t.Wnd->Popup.DataMenu();
    ASSERT_TRUE(dm.PopupVisible());
    // The link entries show only for a phrase that names an address or path.
    int shown = 0;
    for (TExMenuItem* e = dm.Items()->FirstChild(); e; e = e->NextMenu())
        shown += e->ItemVisible() ? 1 : 0;
    EXPECT_EQ(shown, 3);
    TExMenuItem* copy = dm.Items()->Child(0);
    copy->OnClick(copy);
    EXPECT_EQ(t.Sim.Clipboard().MimeData()->text(), "first");
    dm.Hide(hrClosed);
    t.Wnd->Popup.ShowDataMenu(p, QPoint(100, 100));
    TExMenuItem* paste = dm.Items()->Child(2);
    paste->OnClick(paste);
    TSimRoad::Pump();
    EXPECT_EQ(t.Sim.WindowText(w), "first ");
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
}

// The popup's own menus (an entry's context menu, the position menu) never outlive it:
// Esc closes the open one first and then the popup, and a click in another window, or
// the popup hidden any other way, closes both.
TEST(CursorPopup, ItsMenusCloseOnEscAClickOutsideAndWithThePopup)
{
    enum class TWay { Esc, ClickOutside, PopupHidden };
    const struct {
        const char* What;
        bool PositionMenu;
        TWay Way;
    } cases[] = {
        {"entry menu, Esc", false, TWay::Esc},
        {"position menu, Esc", true, TWay::Esc},
        {"entry menu, a click in the editor", false, TWay::ClickOutside},
        {"position menu, a click in the editor", true, TWay::ClickOutside},
        {"entry menu, the popup hidden", false, TWay::PopupHidden},
    };
    for (const auto& c : cases) {
        TSimRoad t;
        auto* p = t.Phrase("sig", "first");
        t.Phrase("sig", "second");
        t.Start();
        t.Editor();
        t.TypeSlowly("sig ");
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.What;
        if (c.PositionMenu)
            t.Wnd->Popup.ShowPositionMenu(QPoint(100, 100));
        else
            t.Wnd->Popup.ShowDataMenu(p, QPoint(100, 100));
        TExPopupMenu& menu = c.PositionMenu ? t.Wnd->Popup.PositionMenu() : t.Wnd->Popup.DataMenu();
        ASSERT_TRUE(menu.PopupVisible()) << c.What;
        switch (c.Way) {
        case TWay::Esc:
            // The first Esc takes the innermost menu only, the second the popup.
            t.Press("Esc");
            EXPECT_FALSE(menu.PopupVisible()) << c.What;
            EXPECT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.What;
            t.Press("Esc");
            break;
        case TWay::ClickOutside:
            t.Sim.Click(QPoint(200, 150));
            TSimRoad::Pump();
            break;
        case TWay::PopupHidden:
            t.Wnd->Popup.CursorPopup().Hide(hrClosed);
            break;
        }
        EXPECT_FALSE(menu.PopupVisible()) << c.What;
        EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible()) << c.What;
        // Nothing was inserted, and Esc went no further than the program.
        EXPECT_FALSE(t.Sim.IsWordBlocked(vk::Escape)) << c.What;
    }
}

TEST(CursorPopup, DelInAHotkeyPopupDeletesAfterAsking)
{
    CmdFakeDialogs::Guard dialogs;
    TSimRoad t;
    t.Phrase("", "first")->SetHotkey(0x0C4F); // Ctrl+Alt+O
    t.Phrase("", "second")->SetHotkey(0x0C4F);
    t.Main.OnDeleteNode = [&](TCustomVekData* item) { t.Wnd->Input.ForgetItem(item); };
    t.Start();
    const HWND w = t.Editor();
    t.Press("Ctrl+Alt+O");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Delete));
    dialogs.Fake->MessageBoxAnswers = {mrNo, mrYes};
    t.Press("Del"); // No (the default): nothing goes
    EXPECT_EQ(t.File->Count(), 2);
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Down)) << "the popup's keys are back after the question";
    t.Press("Del");
    EXPECT_EQ(t.File->Count(), 1);
    ASSERT_EQ(dialogs.Fake->MessageBoxes.size(), 2);
    EXPECT_TRUE(dialogs.Fake->MessageBoxes[0].endsWith(QString::number(mbYesNo | mbDefButton2)));
    EXPECT_EQ(t.Sim.Foreground(), w);
    EXPECT_EQ(Entries(*t.Wnd).size(), 1);
    t.Press("Esc");
    EXPECT_FALSE(t.Sim.IsWordBlocked(vk::Delete));
}

// In a popup opened by typing, Del passes on until the user moves through the popup;
// then it deletes the selected entry after asking.
TEST(CursorPopup, DelAfterMovingThroughAnAutotextPopupDeletesAfterAsking)
{
    CmdFakeDialogs::Guard dialogs;
    TSimRoad t;
    t.Phrase("sig", "first");
    t.Phrase("sig", "second");
    t.Main.OnDeleteNode = [&](TCustomVekData* item) { t.Wnd->Input.ForgetItem(item); };
    t.Start();
    t.Editor();
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << t.Log.join(u'\n').toStdString();
    EXPECT_FALSE(t.Sim.IsWordBlocked(vk::Delete));
    t.Press("Down");
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Delete));
    dialogs.Fake->MessageBoxAnswers = {mrYes};
    t.Press("Del");
    ASSERT_EQ(t.File->Count(), 1);
    EXPECT_EQ(static_cast<TVekPhrase*>(t.File->FirstChild())->GetPlainText(false), "first");
    EXPECT_EQ(Entries(*t.Wnd).size(), 1);
    t.Press("Esc");
    EXPECT_FALSE(t.Sim.IsWordBlocked(vk::Delete));
}

// What the user types while a popup shows: a popup asked for by a hotkey takes the
// keyboard at once, one that opened by itself at an abbreviation once the user moved
// through it. Its letters, digits, blank and Backspace search the popup by the settings
// of config.xml (inline: anywhere in the entry's name, else at its start; extended: in
// the phrase's text too) and never reach the editor nor its typing buffer; Esc clears
// the search before it closes the popup.
TEST(CursorPopup, TypedKeysSearchThePopupThatTookTheKeyboard)
{
    struct Case {
        const char* Name;
        bool ByHotkey;       // else by the abbreviation "doc " and a Down
        bool Inline, Extended, InlineExt;
        int SearchCount;     // PopupSearchCount: -1 no search (a letter jumps)
        QStringList Keys;    // pressed while the popup shows
        QStringList Shown;   // the entries it shows then
        QString Search;      // its search text then
        QString Enter;       // the editor after Enter (empty: Enter not pressed)
    } cases[] = {
        {"start of a name", true, false, false, true, 0, {"q", "u"}, {"Quick note", "Quarterly report"}, "qu", {}},
        {"not inside a name without inline", true, false, false, true, 0, {"n", "o"}, {"Meeting notes", "Quick note", "Quarterly report"}, "", {}},
        {"inside a name with inline", true, true, false, true, 0, {"n", "o"}, {"Meeting notes", "Quick note"}, "no", {}},
        {"a capital", true, true, false, true, 0, {"Shift+t", "e", "r"}, {"Quarterly report"}, "Ter", {}},
        {"a blank", true, true, false, true, 0, {"Space", "n"}, {"Meeting notes", "Quick note"}, " n", {}},
        {"no more letters with one entry left", true, true, false, true, 0, {"y", "z"}, {"Quarterly report"}, "y", {}},
        {"Backspace widens again", true, true, false, true, 0, {"n", "o", "t", "Backspace", "Backspace"}, {"Meeting notes", "Quick note"}, "n", {}},
        {"Esc clears the search first", true, true, false, true, 0, {"n", "Esc"}, {"Meeting notes", "Quick note", "Quarterly report"}, "", {}},
        {"Enter takes the entry found", true, false, false, true, 0, {"m"}, {"Meeting notes"}, "m", "Agenda for Monday"},
        {"Enter at once after a letter", true, true, false, true, 0, {"r", "Enter"}, {}, "", "Q4 figures"},
        {"the phrase text with the extended search", true, false, true, true, 0, {"a", "c"}, {"Quick note"}, "ac", "Note: call back"},
        {"the text's start with the extended search not inline", true, false, true, false, 0, {"c", "n"}, {"Quick note"}, "n", {}},
        {"no search: a letter jumps to the next entry starting with it", true, true, false, true, -1, {"q"}, {"Meeting notes", "Quick note", "Quarterly report"}, "", "Note: call back"},
        {"no search: the same letter again jumps on", true, true, false, true, -1, {"q", "q", "n"}, {"Meeting notes", "Quick note", "Quarterly report"}, "", "Q4 figures"},
        {"an autotext popup the user moved through", false, true, false, true, 0, {"Down", "m"}, {"Meeting notes"}, "m", "Agenda for Monday "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimRoad t;
        TVekPhrase* meeting = t.Phrase("doc", "Agenda for Monday");
        meeting->SetDescription("Meeting notes");
        TVekPhrase* quick = t.Phrase("doc", "Note: call back");
        quick->SetDescription("Quick note");
        TVekPhrase* report = t.Phrase("doc", "Q4 figures");
        report->SetDescription("Quarterly report");
        for (TVekPhrase* p : {meeting, quick, report})
            p->SetHotkey(0x0C4F); // Ctrl+Alt+O
        t.Wnd->Settings.PopupSearchInline = c.Inline;
        t.Wnd->Settings.PopupSearchExtended = c.Extended;
        t.Wnd->Settings.PopupSearchInlineExt = c.InlineExt;
        t.Wnd->Settings.PopupSearchCount = c.SearchCount;
        t.Start();
        const HWND w = t.Editor();
        if (c.ByHotkey) {
            t.Press("Ctrl+Alt+O");
        } else {
            t.TypeSlowly("doc ");
        }
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
        const QString before = t.Sim.WindowText(w);
        const QString buffer = t.BufferText(w);
        for (const QString& k : c.Keys)
            t.Press(k);
        if (!c.Shown.isEmpty()) {
            QStringList shown = Entries(*t.Wnd), expected = c.Shown;
            shown.sort();
            expected.sort();
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(t.Wnd->Popup.CursorPopup().Items()->QuickEditMatchText, c.Search);
            EXPECT_TRUE(t.Wnd->Popup.CursorPopupVisible());
        }
        const bool entered = c.Keys.contains(QStringLiteral("Enter"));
        if (!entered) {
            // The editor and its typing buffer got none of it.
            EXPECT_EQ(t.Sim.WindowText(w), before);
            EXPECT_EQ(t.BufferText(w), buffer);
        }
        if (!c.Enter.isEmpty()) {
            if (!entered)
                t.Press("Enter");
            TSimRoad::Pump();
            EXPECT_EQ(t.Sim.WindowText(w), c.Enter) << t.Log.join(u'\n').toStdString();
            EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
            // Only the phrases' hotkey stays the hook's.
            EXPECT_EQ(t.Sim.BlockedWords(), QList<std::uint16_t>{0x0C4F}) << "the popup's keys stay registered";
            // Typing reaches the editor again.
            t.TypeSlowly("ok");
            EXPECT_EQ(t.Sim.WindowText(w), c.Enter + QStringLiteral("ok"));
        }
    }
}

// In a popup that opened by itself at an abbreviation, the letters typed on reach the
// editor (and close the popup, by the default allowance of no further characters) until
// the user moves through the popup; Esc leaves the typed text as it is.
TEST(CursorPopup, TypingOnPastAnAutotextPopupReachesTheEditor)
{
    TSimRoad t;
    t.Phrase("doc", "Agenda")->SetDescription("Meeting notes");
    t.Phrase("doc", "Q4 figures")->SetDescription("Quarterly report");
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("doc ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_FALSE(t.Sim.IsWordBlocked(vk::KeyA + ('m' - 'a')));
    t.TypeSlowly("m");
    // The first letter typed on closes it, with the keys it held.
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_TRUE(t.Sim.BlockedWords().isEmpty());
    t.TypeSlowly("e");
    EXPECT_EQ(t.Sim.WindowText(w), "doc me");
    EXPECT_TRUE(t.BufferText(w).endsWith("doc me"));
    t.TypeSlowly(" doc ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    t.Press("Down");
    EXPECT_TRUE(t.Sim.IsWordBlocked(vk::KeyA + ('m' - 'a')));
    EXPECT_TRUE(t.Sim.IsWordBlocked(hkShift | (vk::KeyA + ('m' - 'a'))));
    // Shortcuts of the editor stay its own.
    EXPECT_FALSE(t.Sim.IsWordBlocked(hkCtrl | (vk::KeyA + ('m' - 'a'))));
    t.Press("q");
    t.Press("Esc");
    t.Press("Esc");
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_EQ(t.Sim.WindowText(w), "doc me doc ");
    EXPECT_TRUE(t.Sim.BlockedWords().isEmpty());
}

// Typing on past a popup that opened at an abbreviation and pressing Enter gives the
// typed text and a new line: the popup went with the first letter, and Enter with it.
TEST(CursorPopup, EnterAfterTypingOnPastThePopupMakesANewLine)
{
    TSimRoad t;
    t.Phrase("doc", "Agenda for Monday");
    t.Phrase("doc", "Q4 figures");
    t.Start();
    const HWND w = t.Editor();
    t.TypeSlowly("the doc report.");
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
    t.Press("Enter");
    t.TypeSlowly("Next line");
    EXPECT_EQ(t.Sim.WindowText(w), "the doc report.\nNext line");
    EXPECT_TRUE(t.Sim.BlockedWords().isEmpty());
}

// However the user leaves a popup, it hides and lets go of every key it took, and what
// the user types next reaches the window that has the keyboard: typing on, Esc, Enter,
// another window brought to the front or opened, the target closed (with or without a
// window taking its place), a click outside it (also in a window of the program) and a
// second popup. An Enter that ended the abbreviation goes nowhere once the user left.
TEST(CursorPopup, ThePopupLetsGoOfTheKeyboardWhenTheUserLeavesIt)
{
    enum class TWay { TypeOn, Esc, Enter, Activate, NewWindow, CloseTarget, CloseLastWindow, ClickOutside, ClickOwnWindow,
                      SecondPopup };
    const struct {
        const char* Name;
        TWay Way;
        bool MoveInto;     // Down first: the popup takes the typing keys
        bool EndedByEnter; // "doc" and Enter open it, the Enter swallowed
        QString Target;    // what the window that has the keyboard holds after "ok" ("": the editor)
        QString Editor;    // what the editor holds at the end
    } cases[] = {
        {"typing on", TWay::TypeOn, false, false, {}, "doc xok"},
        // The Enter it held reaches the editor before the letter typed after it.
        {"typing on, the Enter that opened it", TWay::TypeOn, false, true, {}, "doc\nxok"},
        {"Esc", TWay::Esc, true, false, {}, "doc ok"},
        {"Enter", TWay::Enter, true, false, {}, "Q4 figures ok"},
        {"another window activated", TWay::Activate, true, false, "ok", "doc "},
        {"another window activated, the Enter that opened it", TWay::Activate, true, true, "ok", "doc"},
        {"a new window", TWay::NewWindow, true, false, "ok", "doc "},
        {"the target closed", TWay::CloseTarget, true, false, "ok", {}},
        {"the last window closed", TWay::CloseLastWindow, true, false, {}, {}},
        {"a click in another window", TWay::ClickOutside, true, false, "ok", "doc "},
        {"a click in a window of the program", TWay::ClickOwnWindow, true, false, {}, "doc ok"},
        {"a second popup", TWay::SecondPopup, true, false, {}, "doc week"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimRoad t;
        t.Phrase("doc", "Agenda for Monday")->SetDescription("Meeting notes");
        t.Phrase("doc", "Q4 figures")->SetDescription("Quarterly report");
        TVekPhrase* day = t.Phrase("day", "Monday");
        day->SetHotkey(0x0C4F); // Ctrl+Alt+O
        t.Phrase("wk", "week")->SetHotkey(0x0C4F);
        t.Start();
        const HWND editor = t.Editor();
        TSimWindowSpec otherSpec;
        otherSpec.Title = QStringLiteral("Other");
        otherSpec.Geometry = QRect(500, 0, 400, 300);
        otherSpec.Activate = false;
        const HWND other = c.Way == TWay::CloseLastWindow ? HWND(0) : t.Sim.CreateWindow(otherSpec);
        TSimWindowSpec ownSpec;
        ownSpec.Title = QStringLiteral("Quillet");
        ownSpec.OwnProcess = true;
        ownSpec.Activate = false;
        ownSpec.Geometry = QRect(0, 600, 300, 200);
        if (c.Way == TWay::ClickOwnWindow)
            t.Sim.CreateWindow(ownSpec);
        TSimRoad::Pump();
        t.Sim.Activate(editor);
        TSimRoad::Pump();
        const QList<std::uint16_t> idle = t.Sim.BlockedWords();
        t.TypeSlowly(c.EndedByEnter ? QStringLiteral("doc\n") : QStringLiteral("doc "));
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
        if (c.MoveInto) {
            t.Press("Down");
            ASSERT_TRUE(t.Sim.IsWordBlocked(vk::KeyA + ('m' - 'a')));
        }
        HWND typedInto = editor;
        switch (c.Way) {
        case TWay::TypeOn: t.TypeSlowly("x"); break;
        case TWay::Esc: t.Press("Esc"); break;
        case TWay::Enter: t.Press("Enter"); break;
        case TWay::Activate:
            t.Sim.Activate(other);
            typedInto = other;
            break;
        case TWay::NewWindow: {
            TSimWindowSpec spec = otherSpec;
            spec.Title = QStringLiteral("New");
            spec.Activate = true;
            typedInto = t.Sim.CreateWindow(spec);
            break;
        }
        case TWay::CloseTarget:
            t.Sim.CloseWindow(editor);
            typedInto = other;
            break;
        case TWay::CloseLastWindow:
            t.Sim.CloseWindow(editor);
            typedInto = 0;
            break;
        case TWay::ClickOutside:
            t.Sim.Click(QPoint(700, 150));
            typedInto = other;
            break;
        case TWay::ClickOwnWindow: t.Sim.Click(QPoint(100, 700)); break;
        case TWay::SecondPopup:
            t.Press("Ctrl+Alt+O");
            ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
            t.Press("Enter");
            break;
        }
        TSimRoad::Pump();
        EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());
        EXPECT_EQ(t.Sim.BlockedWords(), idle) << "the popup's keys stay registered";
        if (c.Way == TWay::ClickOwnWindow)
            t.Sim.Activate(editor);
        if (typedInto != 0 && c.Way != TWay::SecondPopup) {
            t.TypeSlowly("ok");
            EXPECT_EQ(t.Sim.WindowText(typedInto), c.Target.isEmpty() ? c.Editor : c.Target);
        }
        if ((typedInto != editor && !c.Editor.isEmpty()) || c.Way == TWay::SecondPopup) {
            EXPECT_EQ(t.Sim.WindowText(editor), c.Editor);
        }
    }
}

// A popup opened by a hotkey offers a new phrase in the folder it shows (and in each
// folder it lists); the entry opens the manager on a new phrase there. A popup opened
// by typing has no such entry.
TEST(CursorPopup, HotkeyPopupsOfferANewPhraseInTheirFolders)
{
    TSimRoad t;
    auto* folder = static_cast<TCustomVekFolder*>(t.File->Add(VekDataTypes::Folder, "Greetings", QString(), true));
    folder->SetHotkey(0x0C47); // Ctrl+Alt+G
    auto* hi = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, "hello", QString(), true));
    hi->SetData("Hello!", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    auto* sub = static_cast<TCustomVekFolder*>(folder->Add(VekDataTypes::Folder, "More", QString(), true));
    auto* yo = static_cast<TVekPhrase*>(sub->Add(VekDataTypes::Phrase, "yo", QString(), true));
    yo->SetData("Yo!", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    // Folders whose insert menu shows (the folder option).
    folder->SetShowInsertMenu(true);
    sub->SetShowInsertMenu(true);
    ASSERT_TRUE(folder->ShowInsertMenu() && sub->ShowInsertMenu());
    t.Phrase("sig", "first");
    t.Phrase("sig", "second");
    t.Start();
    t.Editor();
    QList<TCustomVekFolder*> asked;
    t.Wnd->Input.NewPhraseInFolder = [&](TCustomVekFolder* f) { asked << f; };
    // The entry's text comes from the language library, as in the program (a row
    // without any text would be a separator, and a lone separator is not shown).
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    const QString caption = FTLanguage().TranslateStr(712);
    ASSERT_FALSE(caption.isEmpty());

    // The level's new-phrase entry among its static entries (the level adds a
    // separator row in front of them once it shows).
    auto newPhraseEntry = [](TExMenuItem* Level) -> TExMenuItem* {
        for (int i = 0; Level && i < Level->StaticCount(); ++i)
            if (Level->GetStaticItem(i)->Name == QLatin1String("NewPhraseInFolder"))
                return Level->GetStaticItem(i);
        return nullptr;
    };

    t.Press("Ctrl+Alt+G");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    TExMenuItem* root = t.Wnd->Popup.CursorPopup().Items();
    TExMenuItem* entry = newPhraseEntry(root);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetCaption(0), caption);
    TExMenuItem* more = root->Child(1);
    ASSERT_NE(more, nullptr);
    EXPECT_NE(newPhraseEntry(more), nullptr) << "the listed folder has its own entry";
    entry->OnClick(entry);
    EXPECT_EQ(asked, QList<TCustomVekFolder*>{folder});
    EXPECT_FALSE(t.Wnd->Popup.CursorPopupVisible());

    // A folder whose insert menu is off offers none.
    sub->SetShowInsertMenu(false);
    t.Press("Ctrl+Alt+G");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_NE(newPhraseEntry(t.Wnd->Popup.CursorPopup().Items()), nullptr);
    EXPECT_EQ(newPhraseEntry(t.Wnd->Popup.CursorPopup().Items()->Child(1)), nullptr);
    t.Press("Esc");
    ASSERT_FALSE(t.Wnd->Popup.CursorPopupVisible());

    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_EQ(newPhraseEntry(t.Wnd->Popup.CursorPopup().Items()), nullptr);
    t.Press("Esc");
}

// The sounds of events go to the desktop's sound service: the popup's file when the
// popup shows, the insertion's file when the phrase goes in, the warning tone for a file
// that is missing, nothing for an event without a file; and a desktop that cannot
// play says so in the log.
TEST(EventSounds, EachEventAsksForItsOwnSound)
{
    QTemporaryDir dir;
    const QString popupWav = dir.filePath(QStringLiteral("popup.wav"));
    const QString insertWav = dir.filePath(QStringLiteral("insert.wav"));
    for (const QString& f : {popupWav, insertWav}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WarningToneWave());
    }
    using R = TSimSounds::TRequest;
    struct TCase {
        const char* Name;
        QString PopupFile, InsertFile;
        bool Refuse;
        QList<R> Expected;
        int AtPopup; // of them asked for when the popup showed
        bool Logged;
    } cases[] = {
        {"both sounds on", popupWav, insertWav, false, {R{popupWav}, R{insertWav}}, 1, false},
        {"only the insertion's", QString(), insertWav, false, {R{insertWav}}, 0, false},
        {"all off", QString(), QString(), false, {}, 0, false},
        {"a missing file gives the warning tone", dir.filePath(QStringLiteral("gone.wav")), QString(), false, {R{}},
         1, true},
        {"no sound on this desktop", popupWav, insertWav, true, {}, 0, true},
    };
    for (const TCase& c : cases) {
        TSimSounds sounds;
        sounds.Refuse = c.Refuse;
        TSimRoad t;
        t.Phrase("sig", "Best regards, Anna");
        t.Phrase("sig", "Cheers, A.");
        if (!c.PopupFile.isEmpty())
            t.Wnd->Settings.SoundFile.insert(1, c.PopupFile);
        if (!c.InsertFile.isEmpty())
            t.Wnd->Settings.SoundFile.insert(0, c.InsertFile);
        t.Start();
        const HWND w = t.Editor();
        t.TypeSlowly(QStringLiteral("sig "));
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << c.Name;
        // The popup's sound comes with the popup, before any choice.
        EXPECT_EQ(sounds.Requests, c.Expected.mid(0, c.AtPopup)) << c.Name;
        t.Press(QStringLiteral("Down"));
        t.Press(QStringLiteral("Enter"));
        EXPECT_EQ(t.Sim.WindowText(w), QStringLiteral("Cheers, A. ")) << c.Name;
        EXPECT_EQ(sounds.Requests, c.Expected) << c.Name;
        const bool logged = t.Log.join(u'\n').contains(QStringLiteral("Sound of event"));
        EXPECT_EQ(logged, c.Logged) << c.Name << "\n" << t.Log.join(u'\n').toStdString();
    }
}

// A popup dragged by the user asks whether it stays there: yes fixes every later popup
// at that place (and the settings keep it); no keeps the place only for windows whose
// caret cannot be found.
TEST(CursorPopup, MovedByTheUserItAsksWhetherToStayThere)
{
    struct TCase {
        int Answer;
        int Mode;           // position mode afterwards
        QPoint NextAt;      // where the next popup opens
        bool FixedRect;     // the place stands in for a missing caret
    } cases[] = {{mrYes, 4, QPoint(300, 420), false}, {mrNo, 0, QPoint(202, 166), true}};
    for (const TCase& c : cases) {
        CaretMemory().FixedPopupRect = QRect(UnsetPopupLeft, 0, 0, 0);
        CmdFakeDialogs::Guard dialogs;
        dialogs.Fake->MessageBoxAnswers = {c.Answer};
        TSimRoad t;
        t.Phrase("sig", "one");
        t.Phrase("sig", "two");
        t.Start();
        const HWND w = t.Editor();
        t.Sim.Window(w)->CaretRect = QRect(200, 150, 2, 16);
        t.TypeSlowly("sig ");
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
        TExPopupMenu& m = t.Wnd->Popup.CursorPopup();
        ASSERT_TRUE(m.CanMove && m.CanResize);
        m.PopupMoved(QPoint(300, 420));
        ASSERT_EQ(dialogs.Fake->MessageBoxes.size(), 1) << c.Answer;
        EXPECT_TRUE(t.Wnd->Popup.CursorPopupVisible()) << "the question does not close the popup";
        EXPECT_EQ(QPoint(m.Items()->Left(), m.Items()->Top()), QPoint(300, 420));
        EXPECT_TRUE(t.Sim.IsWordBlocked(vk::Down)) << "the popup's keys are back after the question";
        EXPECT_EQ(t.Sim.Foreground(), w);
        t.Press("Down");
        t.Press("Enter");
        EXPECT_EQ(t.Sim.WindowText(w), "two ") << "the moved popup still inserts";
        EXPECT_EQ(t.Wnd->Settings.PopupPositionMode, c.Mode);
        EXPECT_EQ(CaretMemory().HasFixedPopupRect(), c.FixedRect);
        if (c.FixedRect)
            EXPECT_EQ(CaretMemory().FixedPopupRect, QRect(300, 420, 0, 0));
        else
            EXPECT_EQ(QPoint(t.Wnd->Settings.PopupFixedX, t.Wnd->Settings.PopupFixedY), QPoint(300, 420));
        t.Sim.Window(w)->CaretRect = QRect(200, 150, 2, 16);
        t.TypeSlowly(" sig ");
        ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
        EXPECT_EQ(QPoint(m.Items()->Left(), m.Items()->Top()), c.NextAt) << c.Answer;
        t.Press("Esc");
    }
    CaretMemory().FixedPopupRect = QRect(UnsetPopupLeft, 0, 0, 0);
}

// Resized by the user, the popup shows as many rows and characters as its new size
// holds, keeps the edge that was not dragged, and the next popups keep that size.
TEST(CursorPopup, ResizedByTheUserItKeepsItsSizeForTheNextPopups)
{
    TSimRoad t;
    for (int i = 0; i < 12; ++i)
        t.Phrase("sig", "text")->SetDescription(
            QStringLiteral("Phrase number %1 with a rather long description").arg(i, 2, 10, QLatin1Char('0')));
    t.Start();
    const HWND w = t.Editor();
    t.Sim.Window(w)->CaretRect = QRect(200, 150, 2, 16);
    t.TypeSlowly("sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    TExPopupMenu& m = t.Wnd->Popup.CursorPopup();
    TExMenuItem* top = m.Items();
    const QRect before(top->Left(), top->Top(), top->Width(), top->Height());
    const int rowsBefore = int(top->Window()->Rows.size());
    ASSERT_EQ(rowsBefore, 12);
    // The bottom edge up by five rows' height: fewer rows, the top stays.
    const int rowH = top->ItemHeight(top->FirstVisibleItem());
    m.PopupResized(QRect(before.left(), before.top(), before.width(), before.height() - 5 * rowH), TExPopupMenu::reBottom);
    const int rows = int(top->Window()->Rows.size());
    EXPECT_LT(rows, rowsBefore);
    EXPECT_EQ(m.MaxItems, rows);
    EXPECT_EQ(top->Top(), before.top());
    EXPECT_TRUE(top->Window()->DownVisible) << "the rest is scrolled to";
    // The left edge 140 px to the right: shorter captions, the right edge stays.
    const QRect mid(top->Left(), top->Top(), top->Width(), top->Height());
    const int charsBefore = m.MaxCaptionLength;
    m.PopupResized(QRect(mid.left() + 140, mid.top(), mid.width() - 140, mid.height()), TExPopupMenu::reLeft);
    EXPECT_LT(m.MaxCaptionLength, charsBefore);
    EXPECT_GE(m.MaxCaptionLength, 8);
    EXPECT_EQ(top->Left() + top->Width(), mid.left() + mid.width());
    EXPECT_LT(top->Width(), mid.width());
    const int keptItems = m.MaxItems, keptChars = m.MaxCaptionLength;
    t.Press("Esc");
    EXPECT_EQ(t.Wnd->Settings.MaxPopupItems, keptItems);
    EXPECT_EQ(t.Wnd->Settings.maxPopupDescLength, keptChars);
    // The next popup has that size.
    t.TypeSlowly(" sig ");
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    EXPECT_EQ(int(top->Window()->Rows.size()), keptItems);
    EXPECT_EQ(m.MaxCaptionLength, keptChars);
    t.Press("Esc");
}

// The road asks the hook to keep Enter and Tab from the target only while one may end
// an abbreviation: once the typed text ends with one that waits for its ending key, and
// until the phrase it ended is in, or the user typed on, went to another window or
// closed its popup.
TEST(EndingKeys, TheHookKeepsThemOnlyWhileAnAbbreviationWaitsForOne)
{
    TSimRoad t;
    t.Phrase("btw", "by the way");
    t.Phrase("sig", "first");
    t.Phrase("sig", "second");
    t.Start();
    const HWND w = t.Editor();
    // The last "needed" the hook was told (its lParam), false before any.
    auto needed = [&] {
        bool last = false;
        for (const TSimHookMessage& m : t.Sim.HookMessages())
            if (m.Msg == WM_BLOCKENTER)
                last = m.LParam != 0;
        return last;
    };
    const struct {
        const char* Typed;
        bool Needed;
    } steps[] = {
        {"hello bt", false}, {"w", true}, {"x", false}, {"\b", true}, {" ", false}, {"sig", true}, {" ", true},
    };
    for (const auto& s : steps) {
        t.TypeSlowly(QString::fromLatin1(s.Typed));
        EXPECT_EQ(needed(), s.Needed) << s.Typed;
    }
    // The popup of "sig " closes with Esc: none is needed any more.
    ASSERT_TRUE(t.Wnd->Popup.CursorPopupVisible());
    t.Press("Esc");
    EXPECT_FALSE(needed());
    // Another window: what stands before its caret was typed some time ago.
    t.TypeSlowly(" btw");
    EXPECT_TRUE(needed());
    t.Editor("Other");
    EXPECT_FALSE(needed());
    t.Sim.Activate(w);
    TSimRoad::Pump();
    // The phrase an ending key took is in: none is needed until the next key.
    t.TypeSlowly(" btw");
    EXPECT_TRUE(needed());
    t.Press("Enter");
    EXPECT_FALSE(needed());
    EXPECT_TRUE(t.Sim.WindowText(w).endsWith("by the way\n")) << t.Sim.WindowText(w).toStdString();
}
