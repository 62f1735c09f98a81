// The tray icon's clicks, the tray phrase menu, balloon clicks by kind and the balloon
// of the macro language, on the simulated desktop with a fake tray service.

#include "LifeFixture.h"

#include "app/TrayActions.h"
#include "input/ExPopupMenu.h"
#include "input/ExShortcuts.h"
#include "platform/VirtualKeys.h"
#include "model/VekFolder.h"

#include <QMimeData>

#include <functional>

namespace tray_actions_test {

class TrayTest : public LifeTest {
protected:
    void SetUp() override
    {
        LifeTest::SetUp();
        ASSERT_TRUE(Start());
        Tray.Balloons.clear();
        Manager.SetShown(false);
        Manager.Opened = 0;
    }
    QString ClipboardText() { return Sim.Clipboard().MimeData()->text(); }
};

} // namespace tray_actions_test
using namespace tray_actions_test;

TEST(MacroBalloonOptions, OptionsAreReadFromTheEnd)
{
    struct TCase {
        const char* Params;
        const char* Text;
        const char* Title;
        const char* OnClick;
    } cases[] = {
        {"w1 -title w2", "w1 ", "w2", ""},
        {"-onclick {#date} -text w", "w", "", "{#date}"},
        {"Hi there -TITLE Note -OnClick {#calc 1+1}", "Hi there ", "Note", "{#calc 1+1}"},
        {"just text", "just text", "", ""},
        {"a -text  b  -title c", "b", "c", ""},
        {"", "", "", ""},
    };
    for (const TCase& c : cases) {
        const TMacroBalloonOptions o = ParseMacroBalloonOptions(QString::fromUtf8(c.Params));
        EXPECT_EQ(o.Text, QString::fromUtf8(c.Text)) << c.Params;
        EXPECT_EQ(o.Title, QString::fromUtf8(c.Title)) << c.Params;
        EXPECT_EQ(o.OnClick, QString::fromUtf8(c.OnClick)) << c.Params;
    }
}

TEST_F(TrayTest, ABalloonClickActsByTheKindOfTheLastBalloon)
{
    TVekPhrase* phrase = AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));
    W().Input.LastData = phrase;
    struct TCase {
        int Kind;
        bool OpensManager;
    } cases[] = {{0, false}, {3, false}, {5, false}, {7, true}, {9, true}, {12, true},
                 {15, true}, {18, true}, {19, false}, {21, false}};
    for (const TCase& c : cases) {
        Manager.SetShown(false);
        Manager.Opened = 0;
        Manager.ShownItem = nullptr;
        W().Shell->ShowBalloon(QStringLiteral("notice"), c.Kind, 2000);
        Tray.OnBalloonClick();
        Pump();
        EXPECT_EQ(Manager.Opened > 0, c.OpensManager) << c.Kind;
        EXPECT_TRUE(EditorText().isEmpty()) << c.Kind;
    }
    // "Select a text first": a click starts the new-phrase guide in the file the
    // balloon was about, with no text, and only there.
    ASSERT_EQ(Manager.Guides.size(), 1);
    EXPECT_EQ(Manager.Guides[0].first, phrase);
    EXPECT_TRUE(Manager.Guides[0].second.isEmpty());
    Manager.Guides.clear();
    W().Input.LastData = nullptr;
    W().Shell->ShowBalloon(QStringLiteral("select"), bkNewFromSelection, 2000);
    Tray.OnBalloonClick();
    ASSERT_EQ(Manager.Guides.size(), 1);
    EXPECT_EQ(Manager.Guides[0].first, W().PhraseData->GetMainFile());
    // The phrase-waiting balloon opens the editor at the phrase that waited.
    W().Input.LastData = nullptr;
    W().Input.HintedItem = phrase;
    W().Shell->ShowBalloon(QStringLiteral("waiting"), bkWaitingPhrase, 4000);
    Tray.OnBalloonClick();
    EXPECT_EQ(Manager.ShownItem, phrase);
}

TEST_F(TrayTest, ASecondBalloonReplacesTheFirst)
{
    W().Shell->ShowBalloon(Text(2708), bkStartup, 2000);
    W().Shell->ShowBalloon(Text(952), bkCapsLock, 2000);
    Tray.OnBalloonClick();
    EXPECT_EQ(Manager.Opened, 0);
    ASSERT_EQ(Tray.Balloons.size(), 2);
    EXPECT_EQ(Tray.Balloons.last().Text, Text(952));
}

TEST_F(TrayTest, TheMacroBalloonRunsItsClickMacroOnlyWhenClicked)
{
    W().Shell->DoExecText(QStringLiteral("{#balloon Saved -title Note -onclick done {#calc 6*7}}"));
    Pump();
    EXPECT_TRUE(EditorText().isEmpty());
    ASSERT_EQ(Tray.Balloons.size(), 1);
    EXPECT_EQ(Tray.Balloons[0].Title, QStringLiteral("Note"));
    EXPECT_EQ(Tray.Balloons[0].Text, QStringLiteral("Saved "));
    // Kept as written: it is expanded when the user clicks.
    EXPECT_EQ(State().BalloonMacro, QStringLiteral("done {#calc 6*7}"));
    Tray.OnBalloonClick();
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("done 42"));

    // With Ctrl held the click copies the balloon's text instead.
    W().Shell->DoExecText(QStringLiteral("{#balloon -text {#calc 2+3} apples}"));
    Pump();
    EXPECT_EQ(Tray.Balloons.last().Text, QStringLiteral("5 apples"));
    EXPECT_EQ(Tray.Balloons.last().Title, QStringLiteral("Quillet"));
    W().Input.HookModifiers = msCtrl;
    Tray.OnBalloonClick();
    W().Input.HookModifiers = 0;
    Pump();
    EXPECT_EQ(ClipboardText(), QStringLiteral("5 apples"));
    // An empty click macro types nothing, not even the balloon's text.
    Tray.OnBalloonClick();
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("done 42"));
}

TEST_F(TrayTest, ClicksOnTheIconByButtonAndModifier)
{
    TVekPhrase* phrase = AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));
    W().Input.LastData = phrase;

    // Ctrl+left switches expansion off and on again, each with its balloon.
    Tray.OnMouseUp(0, msCtrl, QPoint(10, 10));
    EXPECT_TRUE(W().Input.fIsDisabled);
    EXPECT_EQ(Tray.BalloonCount(Text(870)), 1);
    Tray.OnMouseUp(0, msCtrl, QPoint(10, 10));
    EXPECT_FALSE(W().Input.fIsDisabled);

    // Shift opens the editor at the phrase used last.
    Tray.OnMouseUp(0, msShift, QPoint(10, 10));
    EXPECT_EQ(Manager.ShownItem, phrase);
    EXPECT_FALSE(TrayPopup(W()).PopupVisible());

    // A plain left click opens the tray phrase menu only while the manager is hidden.
    Tray.OnMouseUp(0, 0, QPoint(10, 10));
    EXPECT_FALSE(TrayPopup(W()).PopupVisible());
    Manager.SetShown(false);
    Tray.OnMouseUp(0, 0, QPoint(10, 10));
    ASSERT_TRUE(TrayPopup(W()).PopupVisible());
    TExMenuItem* first = TrayPopup(W()).Items()->FirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Data, phrase);
    // The entry inserts the phrase into the window in front.
    first->OnClick(first);
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("by the way"));
    TrayPopup(W()).Hide(hrClosed);
}

// The tray phrase menu never takes the keyboard, yet it goes as a menu does: Esc (taken
// from the desktop while the menu shows), a click in another window, and the manager
// opened by a double click on the icon (whose first click opened the menu) close it. A
// click on the icon itself is the one that opens it.
TEST_F(TrayTest, TheTrayMenuClosesOnEscAClickOutsideAndWhenTheManagerOpens)
{
    AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));
    Tray.Icon = QRect(1800, 0, 24, 24);
    const struct {
        const char* What;
        std::function<void()> Act;
        bool Closes;
    } cases[] = {
        {"Esc", [&] { Sim.Press(QStringLiteral("Esc")); }, true},
        {"a click in the editor", [&] { Sim.Click(QPoint(200, 150)); }, true},
        {"a click on the icon", [&] { Sim.Click(QPoint(1810, 10)); }, false},
        {"the manager opened by a double click", [&] { Tray.OnOpenManager(); }, true},
    };
    for (const auto& c : cases) {
        Manager.SetShown(false);
        Tray.OnMouseUp(0, 0, QPoint(1810, 10));
        ASSERT_TRUE(TrayPopup(W()).PopupVisible()) << c.What;
        EXPECT_TRUE(Sim.IsWordBlocked(vk::Escape)) << c.What;
        c.Act();
        Pump();
        EXPECT_EQ(TrayPopup(W()).PopupVisible(), !c.Closes) << c.What;
        // Esc belongs to the other programs again once the menu went.
        EXPECT_EQ(Sim.IsWordBlocked(vk::Escape), !c.Closes) << c.What;
        TrayPopup(W()).Hide(hrClosed);
    }
    EXPECT_EQ(EditorText(), QString());
}

TEST_F(TrayTest, TheTrayMenuShowsFoldersWithTheirContentAndNewPhraseEntries)
{
    TCustomVekFile* file = W().PhraseData->MainFile();
    auto* folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("Mail"), QString(), true));
    folder->Add(VekDataTypes::Phrase, QStringLiteral("Regards"), QString(), true);
    auto* hidden = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("Hidden"), QString(), true));
    hidden->SetShowInPopup(false);
    AddPhrase(QStringLiteral("btw"), QStringLiteral("by the way"));

    QList<TCustomVekData*> list;
    W().PhraseData->GetPopupFirstLevel(list);
    ShowTrayPhrasePopup(W(), QPoint(20, 20), list);
    TExMenuItem* root = TrayPopup(W()).Items();
    QStringList captions;
    for (TExMenuItem* e = root->FirstChild(); e; e = e->NextMenu())
        captions << e->GetCaption(0);
    // The list's order; a folder hidden in popups is left out.
    EXPECT_EQ(captions.join(u','), QStringLiteral("Mail,btw"));
    TExMenuItem* mail = root->FirstChild();
    ASSERT_EQ(mail->ChildCount(), 1);
    EXPECT_EQ(mail->FirstChild()->GetCaption(0), QStringLiteral("Regards"));
    ASSERT_EQ(mail->StaticCount(), 1);
    // The folder's new-phrase entry opens the manager with a new phrase there.
    TExMenuItem* add = mail->GetStaticItem(0);
    add->OnClick(add);
    EXPECT_EQ(Manager.ShownItem, folder);
    ASSERT_FALSE(Manager.Operated.isEmpty());
    EXPECT_EQ(Manager.Operated.last().first, QStringList{QStringLiteral("NewPhraseAct")});
    TrayPopup(W()).Hide(hrClosed);
}

// A folder's hotkey opens its content at the caret with an entry for a new phrase in
// that folder; the entry opens the manager on a new phrase there.
TEST_F(TrayTest, AFoldersHotkeyPopupOpensTheManagerOnANewPhraseInIt)
{
    TCustomVekFile* file = W().PhraseData->MainFile();
    auto* folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("Mail"), QString(), true));
    folder->Add(VekDataTypes::Phrase, QStringLiteral("Regards"), QString(), true);
    folder->SetShowInsertMenu(true);
    folder->SetHotkey(0x0C47); // Ctrl+Alt+G
    ASSERT_TRUE(Sim.Press(QStringLiteral("Ctrl+Alt+G")));
    Pump();
    TExPopupMenu& popup = W().Popup.CursorPopup();
    ASSERT_TRUE(popup.PopupVisible());
    TExMenuItem* add = nullptr;
    for (int i = 0; i < popup.Items()->StaticCount(); ++i)
        if (popup.Items()->GetStaticItem(i)->Name == QLatin1String("NewPhraseInFolder"))
            add = popup.Items()->GetStaticItem(i);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetCaption(0), Text(712));
    add->OnClick(add);
    EXPECT_FALSE(popup.PopupVisible());
    EXPECT_EQ(Manager.ShownItem, folder);
    ASSERT_FALSE(Manager.Operated.isEmpty());
    EXPECT_EQ(Manager.Operated.last().first, QStringList{QStringLiteral("NewPhraseAct")});
}

TEST_F(TrayTest, TheClipboardEntryIsAddedOnce)
{
    ShowNewPhraseMenuItem(W(), true);
    ShowNewPhraseMenuItem(W(), true);
    TExMenuItem* root = TrayPopup(W()).Items();
    ASSERT_EQ(root->StaticCount(), 1);
    EXPECT_EQ(root->GetStaticItem(0)->GetCaption(0), Text(713));

    Sim.SetClipboardText(QStringLiteral("Kind regards,\nAnn"));
    TExMenuItem* entry = root->GetStaticItem(0);
    entry->OnClick(entry);
    auto* made = dynamic_cast<TVekPhrase*>(Manager.ShownItem);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPlainText(false), QStringLiteral("Kind regards,\nAnn"));
    EXPECT_EQ(made->ParentData(), W().PhraseData->MainFile());

    ShowNewPhraseMenuItem(W(), false);
    EXPECT_EQ(root->StaticCount(), 0);
}

TEST_F(TrayTest, TheDelimiterHintNamesThePhraseAndItsEndingCharacter)
{
    TVekPhrase* p = AddPhrase(QStringLiteral("sig"), QStringLiteral("Ann"));
    p->SetDescription(QStringLiteral("Signature"));
    struct TCase {
        int Mode;
        const char* Chars;
        const char* Ending;
    } cases[] = {{7, "", "a space"}, {5, "", "Enter"}, {10, ";!", "one of ;, !"}};
    for (const TCase& c : cases) {
        p->SetRightAutoCharsMode(c.Mode);
        if (*c.Chars)
            p->SetRightChars(QString::fromUtf8(c.Chars));
        const QString text = DelimiterHintText(*p);
        EXPECT_EQ(text, QStringLiteral("\"Signature\" is waiting for its ending character: %1").arg(QString::fromUtf8(c.Ending)))
            << c.Mode;
        EXPECT_FALSE(text.contains(QStringLiteral("%s")));
    }
}
