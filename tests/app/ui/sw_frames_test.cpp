// The Snipwright group and snippet frames: the expand and suggest controls of a group,
// the case entry and content views of a snippet, the plain/rich switch with its
// question, the closing brace typed after "{#", and the name copied into a new
// snippet's text.

#include "../../model/ModelTestSupport.h"

#include "app/RtfDocument.h"
#include "app/ui/frames/SWFrames.h"
#include "core/VekDialogs.h"
#include "model/SWItems.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

namespace {

struct SWFrameFixture : ::testing::Test {
    TTestLibrary Lib;
    TSWGroup* Group = static_cast<TSWGroup*>(Lib.File->Add(VekDataTypes::SWGroup, QStringLiteral("Mail"), QString(), true));
    TSWData* Snip = static_cast<TSWData*>(Group->Add(VekDataTypes::SWData, QStringLiteral("Sig"), QString(), true));
    TSWPhraseFrame Frame;
    int Questions = 0;
    int Answer = mrYes;

    SWFrameFixture()
    {
        Frame.AskDropRichText = [this] {
            ++Questions;
            return Answer;
        };
        Frame.resize(500, 400);
        Frame.show();
        Frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame));
    }
    void Load(TCustomVekData* Item) { Frame.LoadData(Item, VekUpdateTypes::All); }
    QString RichRtf(const QString& Text)
    {
        QTextDocument doc;
        LoadRtfIntoDocument(doc, Text);
        QTextCursor c(&doc);
        c.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.mergeCharFormat(bold);
        return DocumentToRtf(doc);
    }
};

TEST_F(SWFrameFixture, GroupFrameShowsAndSavesExpandModeAndSuggestion)
{
    TSWGroupFrame g;
    struct TCase {
        TAutotextCharsMode Mode;
        int Entry;
        TAutotextCharsMode Saved;
    };
    // A mode the combo has no entry for shows entry 1 and is saved as mode 2.
    for (const TCase& c : {TCase{7, 0, 7}, TCase{1, 2, 1}, TCase{0, 1, 2}, TCase{3, 1, 2}}) {
        Group->SetRightAutoCharsMode(c.Mode);
        g.LoadData(Group, VekUpdateTypes::All);
        EXPECT_EQ(g.ExpandCombo->currentIndex(), c.Entry) << c.Mode;
        g.SaveData();
        EXPECT_EQ(Group->RightAutoCharsMode(), c.Saved) << c.Mode;
    }
    Group->SetAutoPaste(false);
    g.LoadData(Group, VekUpdateTypes::All);
    EXPECT_TRUE(g.SuggestCheck->isChecked());
    g.SuggestCheck->setChecked(false);
    g.ExpandCombo->setCurrentIndex(0);
    g.DescEdit()->setText(QStringLiteral("Letters"));
    g.SaveData();
    EXPECT_TRUE(Group->AutoPaste());
    EXPECT_EQ(Group->RightAutoCharsMode(), 7);
    EXPECT_EQ(Group->Description(), QStringLiteral("Letters"));
    // Items of another class leave the frame as it was.
    g.LoadData(Snip, VekUpdateTypes::All);
    EXPECT_EQ(g.curData, Group);
}

TEST_F(SWFrameFixture, CaseEntryAutomaticWinsAndSavingClearsCaseSensitive)
{
    Snip->SetAutoCase(true);
    Snip->SetCaseSensitive(true);
    Load(Snip);
    EXPECT_EQ(Frame.CaseCombo->currentIndex(), 2);
    Frame.SaveData();
    EXPECT_TRUE(Snip->AutoCase());
    EXPECT_FALSE(Snip->CaseSensitive());
    Frame.CaseCombo->setCurrentIndex(0);
    Frame.AbbrevEdit->setText(QStringLiteral("sg"));
    Frame.SaveData();
    EXPECT_FALSE(Snip->AutoCase());
    EXPECT_TRUE(Snip->CaseSensitive());
    EXPECT_EQ(Snip->Autotext(), QStringLiteral("sg"));
}

TEST_F(SWFrameFixture, ContentViewsAndUnsupportedContent)
{
    // Automatic view with no RTF opens in the plain view.
    Snip->SetData(QStringLiteral("Hello\r\n{#TAB}"), QString());
    Snip->SetViewMode(-1);
    Load(Snip);
    EXPECT_EQ(Frame.ViewMode(), 0);
    EXPECT_EQ(Frame.ViewControl->currentIndex(), 0);
    EXPECT_EQ(Frame.Memo->toPlainText(), QStringLiteral("Hello\n{#TAB}"));
    EXPECT_EQ(Frame.ContentLbl->text(), QStringLiteral("Text:"));
    EXPECT_FALSE(Frame.PlainAct->isVisible());
    EXPECT_TRUE(Frame.RTFAct->isVisible());
    // Nothing edited: nothing written.
    Lib.File->SetModified(false);
    Frame.SaveData();
    EXPECT_EQ(Snip->PlainText(), QStringLiteral("Hello\r\n{#TAB}"));

    Snip->SetSupported(false);
    Load(Snip);
    EXPECT_EQ(Frame.ContentLbl->text(), QStringLiteral("Unsupported content"));
    EXPECT_FALSE(Frame.ViewControl->isVisible());
    Frame.Memo->setPlainText(QStringLiteral("lost"));
    Frame.AbbrevEdit->setText(QStringLiteral("kept"));
    Frame.SaveData();
    EXPECT_EQ(Snip->PlainText(), QStringLiteral("Hello\r\n{#TAB}"));
    EXPECT_EQ(Snip->Autotext(), QStringLiteral("kept"));
}

TEST_F(SWFrameFixture, EditOfPlainViewWithRichTextIsSavedNotDropped)
{
    Snip->SetData(QStringLiteral("old"), RichRtf(QStringLiteral("old")));
    Snip->SetViewMode(0);
    Load(Snip);
    Frame.Memo->setPlainText(QStringLiteral("new text"));
    Frame.SaveData();
    EXPECT_EQ(Snip->PlainText(), QStringLiteral("new text"));
    EXPECT_TRUE(Snip->RichText().isEmpty());
}

TEST_F(SWFrameFixture, PlainRichSwitchAsksBeforeDroppingFormatting)
{
    Snip->SetData(QStringLiteral("plain words"), QString());
    Snip->SetViewMode(0);
    Load(Snip);
    Frame.RTFAct->trigger();
    EXPECT_EQ(Questions, 0);
    EXPECT_EQ(Snip->ViewMode(), 1);
    EXPECT_EQ(Snip->IconIndex(), 67);
    EXPECT_TRUE(Snip->RichText().startsWith(QStringLiteral("{\\rtf")));
    EXPECT_EQ(Frame.ViewControl->currentIndex(), 1);
    EXPECT_EQ(Frame.ContentLbl->text(), QStringLiteral("Phrase text:"));
    EXPECT_EQ(Frame.RichMemo->toPlainText(), QStringLiteral("plain words"));

    const QString rich = Snip->RichText();
    Answer = mrNo;
    Frame.PlainAct->trigger();
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(Snip->ViewMode(), 1); // declined: rich text and view kept
    EXPECT_EQ(Snip->RichText(), rich);

    Answer = mrYes;
    Frame.RichMemo->setPlainText(QStringLiteral("edited"));
    Frame.PlainAct->trigger();
    EXPECT_EQ(Questions, 2);
    EXPECT_EQ(Snip->ViewMode(), 0);
    EXPECT_EQ(Snip->IconIndex(), -1);
    EXPECT_TRUE(Snip->RichText().isEmpty());
    EXPECT_EQ(Snip->PlainText(), QStringLiteral("edited"));
    EXPECT_EQ(Frame.Memo->toPlainText(), QStringLiteral("edited"));
}

TEST_F(SWFrameFixture, HashAfterBraceAddsTheClosingBraceWhenNeeded)
{
    Snip->SetData(QString(), QString());
    Snip->SetViewMode(0);
    Load(Snip);
    Frame.Memo->setFocus();
    QTest::keyClicks(Frame.Memo, QStringLiteral("{#"));
    EXPECT_EQ(Frame.Memo->toPlainText(), QStringLiteral("{#}"));
    EXPECT_EQ(Frame.Memo->textCursor().position(), 2);
    // Directly before an unmatched "}" no brace is added.
    Frame.Memo->setPlainText(QStringLiteral("}"));
    Frame.Memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(Frame.Memo, QStringLiteral("{#"));
    EXPECT_EQ(Frame.Memo->toPlainText(), QStringLiteral("{#}"));
}

TEST_F(SWFrameFixture, NewSnippetCopiesItsNameIntoTheTextUntilTheTextIsEdited)
{
    auto* fresh = static_cast<TSWData*>(Group->Add(VekDataTypes::SWData, VekText(1001), QString(), true));
    Load(fresh);
    EXPECT_TRUE(Frame.WasNew);
    Frame.DescEdit()->setText(QStringLiteral("Thanks"));
    EXPECT_EQ(Frame.Memo->toPlainText(), QStringLiteral("Thanks"));
    EXPECT_EQ(fresh->Description(), QStringLiteral("Thanks"));
    EXPECT_TRUE(Frame.WasNew);
    Frame.Memo->setPlainText(QStringLiteral("Thank you!"));
    EXPECT_FALSE(Frame.WasNew);
    Frame.DescEdit()->setText(QStringLiteral("Thanks 2"));
    EXPECT_EQ(Frame.Memo->toPlainText(), QStringLiteral("Thank you!"));
}

TEST_F(SWFrameFixture, DoubleClickEditsTheCommandOrShowsThePath)
{
    Snip->SetData(QStringLiteral("a {#insertfile -file /tmp/a.txt} b {#date}"), QString());
    Snip->SetViewMode(0);
    Load(Snip);
    QStringList shown;
    Frame.ShowPath = [&](const QString& P) { shown << P; };
    QList<QPair<int, QString>> asked;
    Frame.RunInsertDialog = [&](int Row, const QString& Args) {
        asked.append({Row, Args});
        return QStringLiteral("{#date -f dd}");
    };
    const QString text = Frame.Memo->toPlainText();
    Frame.PressAt(int(text.indexOf(QLatin1String("a.txt"))));
    EXPECT_TRUE(Frame.InPath);
    Frame.DoubleClicked();
    EXPECT_EQ(shown, QStringList({"/tmp/a.txt"}));
    EXPECT_TRUE(asked.isEmpty());

    Frame.PressAt(int(text.indexOf(QLatin1String("date"))) + 1);
    EXPECT_TRUE(Frame.InMacro);
    EXPECT_EQ(Frame.SelMacroText, QStringLiteral("date"));
    Frame.DoubleClicked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(Frame.Memo->toPlainText(), QStringLiteral("a {#insertfile -file /tmp/a.txt} b {#date -f dd}"));
}

TEST_F(SWFrameFixture, Screenshot)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    Snip->SetData(QStringLiteral("Best regards,\r\n{#TAB}Anna\r\n{#insertclipboard} sent {#datetime -f c -s +1d}"),
                  QString());
    Snip->SetAutotext(QStringLiteral("sig"));
    Snip->SetAutoCase(true);
    Snip->SetViewMode(0);
    Load(Snip);
    QTest::qWait(200);
    EXPECT_TRUE(Frame.grab().save(QDir(dir).filePath(QStringLiteral("snipwright-snippet-frame.png"))));
    TSWGroupFrame g;
    Group->SetRightAutoCharsMode(7);
    g.LoadData(Group, VekUpdateTypes::All);
    g.resize(500, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QTest::qWait(200);
    EXPECT_TRUE(g.grab().save(QDir(dir).filePath(QStringLiteral("snipwright-group-frame.png"))));
}

}  // namespace
