// The Snipwright group and snippet frames: the expand and suggest controls of a group,
// the case entry and content views of a snippet, the plain/rich switch with its
// question, the closing brace typed after "{#", and the name copied into a new
// snippet's text.

#include "../../model/ModelTestSupport.h"

#include "app/RtfDocument.h"
#include "app/ui/frames/GutterMemo.h"
#include "app/ui/frames/RichTextBar.h"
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
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QTimer>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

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

TEST_F(SWFrameFixture, RichToolbarHasThePhraseEditorsActionsButNoPicture)
{
    QStringList shown;
    for (QAction* a : Frame.RTFPanel->actions())
        if (!a->isSeparator() && a->isVisible())
            shown << a->objectName();
    EXPECT_EQ(shown, QStringList({"FontAct", "BoldAct", "ItalicAct", "UnderlineAct", "AlignLeftAct", "AlignCenterAct",
                                  "AlignRightAct", "AlignJustifyAct", "ParagraphAct", "BulletsAct", "NumberingAct",
                                  "HyperlinkAct"}));

    // The formats of the bar reach the snippet's stored rich text and come back from it.
    Snip->SetData(QStringLiteral("first\r\nsecond"), QString());
    Snip->SetViewMode(0);
    Load(Snip);
    Frame.RTFAct->trigger();
    QTextCursor c(Frame.RichMemo->document());
    Frame.RichMemo->setTextCursor(c);
    Frame.RTFPanel->AlignRightAct->trigger();
    Frame.RTFPanel->AskParagraph = [](TParagraphSpacing& S) {
        EXPECT_EQ(S, TParagraphSpacing{});
        S = {36, 18, -9, 6, 12};
        return true;
    };
    Frame.RTFPanel->ParagraphAct->trigger();
    c.movePosition(QTextCursor::NextBlock);
    Frame.RichMemo->setTextCursor(c);
    Frame.RTFPanel->NumberingAct->trigger();
    Frame.RTFPanel->AskHyperlink = [](const QString&) { return QStringLiteral("https://example.org/a"); };
    c.movePosition(QTextCursor::EndOfBlock);
    Frame.RichMemo->setTextCursor(c);
    Frame.RTFPanel->HyperlinkAct->trigger();
    // Cancel in the paragraph dialog changes nothing.
    Frame.RTFPanel->AskParagraph = [](TParagraphSpacing& S) {
        S.LeftIndent = 99;
        return false;
    };
    Frame.RichMemo->moveCursor(QTextCursor::Start);
    Frame.RTFPanel->ParagraphAct->trigger();
    Frame.SaveData();
    const QString rtf = Snip->RichText();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\qr\\li720\\ri360\\fi-180\\sb120\\sa240"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("HYPERLINK \"https://example.org/a\""))) << rtf.toStdString();

    Load(Group);
    Load(Snip);
    const QTextBlock first = Frame.RichMemo->document()->begin();
    EXPECT_EQ(ParagraphSpacingOf(first.blockFormat()), (TParagraphSpacing{36, 18, -9, 6, 12}));
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    ASSERT_TRUE(first.next().textList());
    EXPECT_EQ(first.next().textList()->format().style(), QTextListFormat::ListDecimal);

    // A snippet that may not be changed offers no formatting.
    Lib.File->SetReadOnly(true);
    Load(Snip);
    for (QAction* a : Frame.RTFPanel->actions())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    Lib.File->SetReadOnly(false);
}

TEST_F(SWFrameFixture, GutterOfLineNumbersFollowsTheWindowsGutterEntry)
{
    QAction gutterAct;
    gutterAct.setObjectName(QStringLiteral("GutterAct"));
    gutterAct.setCheckable(true);
    Frame.BindWindowActions([&](const char* Name) {
        return QLatin1String(Name) == QLatin1String("GutterAct") ? &gutterAct : nullptr;
    });
    EXPECT_TRUE(Frame.PhrasePopup->actions().contains(&gutterAct));
    Snip->SetData(QStringLiteral("one\r\ntwo"), QString());
    Snip->SetViewMode(0);
    Load(Snip);
    // Hidden at start: the text begins at the editor's edge.
    EXPECT_FALSE(Frame.Memo->GutterVisible());
    EXPECT_EQ(Frame.Memo->GutterWidth(), 0);
    EXPECT_EQ(Frame.Memo->viewport()->x(), 0);

    gutterAct.setChecked(true);
    ASSERT_TRUE(Frame.Memo->GutterVisible());
    const int narrow = Frame.Memo->GutterWidth();
    EXPECT_GT(narrow, TGutterMemo::GutterLeftOffset);
    EXPECT_EQ(Frame.Memo->viewport()->x(), narrow);
    EXPECT_TRUE(Frame.Memo->Gutter()->isVisible());
    // Automatic width: a thousand lines need more room than two.
    QStringList lines;
    for (int i = 0; i < 1200; ++i)
        lines << QString::number(i);
    Frame.Memo->setPlainText(lines.join(u'\n'));
    EXPECT_GT(Frame.Memo->GutterWidth(), narrow);

    // The gutter shows the numbers: its pixels are not all of one colour.
    const QImage img = Frame.Memo->Gutter()->grab().toImage();
    bool inked = false;
    for (int y = 0; y < img.height() && !inked; ++y)
        for (int x = 0; x < img.width() && !inked; ++x)
            inked = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(inked);

    // A press in the gutter is no press on text; a double click there hides the gutter.
    Frame.PressAt(2);
    const auto send = [&](QEvent::Type Type) {
        QMouseEvent e(Type, QPointF(3, 3), Frame.Memo->Gutter()->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Frame.Memo->Gutter(), &e);
    };
    send(QEvent::MouseButtonPress);
    EXPECT_TRUE(Frame.InGutter);
    send(QEvent::MouseButtonDblClick);
    EXPECT_FALSE(Frame.InMacro);
    EXPECT_FALSE(gutterAct.isChecked());
    EXPECT_FALSE(Frame.Memo->GutterVisible());
    EXPECT_EQ(Frame.Memo->viewport()->x(), 0);
}

TEST_F(SWFrameFixture, ParagraphDialogSetsTheSelectedParagraphs)
{
    auto* rich = static_cast<TSWData*>(Group->Add(VekDataTypes::SWData, QStringLiteral("Two"), QString(), true));
    rich->SetData(QStringLiteral("one"), RichRtf(QStringLiteral("one\r\ntwo\r\nthree")));
    rich->SetViewMode(1);
    Load(rich);
    // The dialog answers with the values typed into it, or nothing on Cancel.
    const auto answer = [](bool Accept, double Left, double After) {
        QTimer::singleShot(0, [=] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->objectName(), QStringLiteral("ParagraphDlg"));
            dlg->findChild<QDoubleSpinBox*>(QStringLiteral("LeftEdit"))->setValue(Left);
            dlg->findChild<QDoubleSpinBox*>(QStringLiteral("AfterEdit"))->setValue(After);
            Accept ? dlg->accept() : dlg->reject();
        });
    };
    QTextCursor c(Frame.RichMemo->document());
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    Frame.RichMemo->setTextCursor(c); // "one" and "two"
    answer(true, 24, 6);
    Frame.RTFPanel->ParagraphAct->trigger();
    answer(false, 99, 99);
    Frame.RTFPanel->ParagraphAct->trigger();
    QTextBlock b = Frame.RichMemo->document()->begin();
    for (const double left : {24.0, 24.0, 0.0}) {
        EXPECT_EQ(b.blockFormat().leftMargin(), left) << b.text().toStdString();
        EXPECT_EQ(b.blockFormat().bottomMargin(), left > 0 ? 6.0 : 0.0) << b.text().toStdString();
        b = b.next();
    }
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
    QAction gutterAct;
    gutterAct.setCheckable(true);
    Frame.BindWindowActions([&](const char* Name) {
        return QLatin1String(Name) == QLatin1String("GutterAct") ? &gutterAct : nullptr;
    });
    gutterAct.setChecked(true);
    Load(Snip);
    QTest::qWait(200);
    EXPECT_TRUE(Frame.grab().save(QDir(dir).filePath(QStringLiteral("snipwright-snippet-frame.png"))));
    auto* rich = static_cast<TSWData*>(Group->Add(VekDataTypes::SWData, QStringLiteral("Offer"), QString(), true));
    rich->SetData(QStringLiteral("Our offer"), RichRtf(QStringLiteral("Our offer\r\nvalid until Friday")));
    rich->SetViewMode(1);
    Load(rich);
    QTest::qWait(200);
    EXPECT_TRUE(Frame.grab().save(QDir(dir).filePath(QStringLiteral("snipwright-snippet-rich.png"))));
    QTimer::singleShot(300, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            EXPECT_TRUE(dlg->grab().save(QDir(dir).filePath(QStringLiteral("paragraph-dialog.png"))));
            dlg->reject();
        }
    });
    Frame.RTFPanel->ParagraphAct->trigger();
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
