// The phrase frame: what it loads from a phrase, what it writes back (and what it must
// leave alone), the confirmation combo, the count label and the formatting keys.

#include "../../model/ModelTestSupport.h"
#include "../../model/phrfile_util.h"
#include "Metafiles.h"

#include "app/RtfDocument.h"
#include "app/ui/frames/PhraseFrame.h"
#include "app/ui/frames/RichTextBar.h"
#include "core/VekDialogs.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QToolBar>

namespace phrase_frame_test {

struct PhraseFrameFixture : ::testing::Test {
    TTestLibrary Lib;
    TPhraseFrame Frame;
    TVekPhrase* P = Lib.Phrase(Lib.File, QStringLiteral("greeting"), QStringLiteral("grt"));

    PhraseFrameFixture()
    {
        // Shortcuts such as Ctrl+B reach only a window that is active.
        Frame.show();
        Frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame));
    }

    void Load(TVekPhrase* Phrase)
    {
        Lib.File->SetModified(false);
        Phrase->DataModified = false;
        Frame.LoadData(Phrase, VekUpdateTypes::All);
    }
    void SelectAll() { Frame.RichMemo->selectAll(); }
};

TEST_F(PhraseFrameFixture, UnicodePlainPhraseRoundTripsAndStaysPlain)
{
    const QString text = QStringLiteral("Grüße 東京 😀\r\nzweite Zeile");
    P->SetData(text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    Load(P);
    EXPECT_EQ(Frame.RichMemo->toPlainText(), QStringLiteral("Grüße 東京 😀\nzweite Zeile"));
    EXPECT_EQ(Frame.DescEdit()->text(), QStringLiteral("greeting"));
    EXPECT_EQ(Frame.AbbrevEdit->text(), QStringLiteral("grt"));
    EXPECT_TRUE(Frame.ContentEditable());

    // Saving what was not edited stores nothing.
    Frame.SaveData();
    EXPECT_FALSE(P->DataModified);
    EXPECT_FALSE(Lib.File->Modified());

    // Edited without formatting: still plain.
    QTextCursor c(Frame.RichMemo->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" ✓"));
    Frame.SaveData();
    EXPECT_EQ(P->GetPlainText(false), text + QStringLiteral(" ✓"));
    EXPECT_TRUE(P->RichTextField().isEmpty());
    EXPECT_EQ(P->ViewMode(), 0);

    // Formatted: rich text is stored, and the plain text beside it.
    SelectAll();
    QTest::keyClick(Frame.RichMemo, Qt::Key_B, Qt::ControlModifier);
    Frame.SaveData();
    EXPECT_EQ(P->GetPlainText(false), text + QStringLiteral(" ✓"));
    ASSERT_FALSE(P->RichTextField().isEmpty());
    QTextDocument back;
    LoadRtfIntoDocument(back, P->RichTextField());
    EXPECT_EQ(back.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST_F(PhraseFrameFixture, FormattingKeysAndToolbar)
{
    Load(P);
    QTest::keyClicks(Frame.RichMemo, QStringLiteral("one"));
    SelectAll();
    QTest::keyClick(Frame.RichMemo, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(Frame.RichMemo, Qt::Key_U, Qt::ControlModifier);
    Frame.RTFPanel->AlignCenterAct->trigger();
    Frame.RTFPanel->BulletsAct->trigger();
    const QTextBlock b = Frame.RichMemo->document()->begin();
    const QTextCharFormat f = b.begin().fragment().charFormat();
    EXPECT_TRUE(f.fontItalic());
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    ASSERT_TRUE(b.textList());
    EXPECT_TRUE(Frame.RTFPanel->BulletsAct->isChecked());
    Frame.RTFPanel->BulletsAct->trigger();  // the same kind again ends the list
    EXPECT_FALSE(Frame.RichMemo->document()->begin().textList());
    Frame.RTFPanel->NumberingAct->trigger();
    EXPECT_EQ(Frame.RichMemo->document()->begin().textList()->format().style(), QTextListFormat::ListDecimal);

    Frame.RTFPanel->AskHyperlink = [](const QString&) { return QStringLiteral("https://example.org"); };
    Frame.RTFPanel->HyperlinkAct->trigger();
    EXPECT_EQ(Frame.RichMemo->document()->begin().begin().fragment().charFormat().anchorHref(),
              QStringLiteral("https://example.org"));

    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(image.save(file));
    Frame.RTFPanel->AskPictureFile = [&] { return file; };
    QTextCursor end(Frame.RichMemo->document());
    end.movePosition(QTextCursor::End);
    Frame.RichMemo->setTextCursor(end);
    Frame.RTFPanel->PictureAct->trigger();
    Frame.SaveData();
    EXPECT_TRUE(P->RichTextField().contains(QStringLiteral("\\pngblip")));
    EXPECT_TRUE(P->RichTextField().contains(QStringLiteral("HYPERLINK \"https://example.org\"")));
    EXPECT_EQ(P->GetPlainText(false), QStringLiteral("one"));
}

TEST_F(PhraseFrameFixture, ContentThatIsNotEditedIsNeverErased)
{
    struct Case {
        const char* Name;
        QString Html;
        bool Picture;
    } cases[] = {{"html", QStringLiteral("<p>Hello <b>HTML</b></p>"), false}, {"picture", QString(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVekPhrase* p = Lib.Phrase(Lib.File, QString::fromLatin1(c.Name));
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        p->SetData(QStringLiteral("Hello HTML"), QString(), c.Html, c.Picture ? &image : nullptr, nullptr,
                   c.Picture ? QStringLiteral(".png") : QString(), QString(), QString());
        const TPhraseViewMode mode = p->ViewMode();
        Load(p);
        EXPECT_FALSE(Frame.ContentEditable());
        EXPECT_TRUE(Frame.RichMemo->isReadOnly());
        EXPECT_TRUE(Frame.RTFPanel->isHidden());
        Frame.RichMemo->setFocus();
        Frame.SaveData();
        EXPECT_EQ(p->ViewMode(), mode);
        EXPECT_EQ(p->HTMLTextField(), c.Html);
        EXPECT_EQ(p->Metafile(), c.Picture);
        EXPECT_FALSE(p->DataModified);
    }
}

// A picture stored as a Windows metafile shows in the editor as drawn, not blank.
TEST_F(PhraseFrameFixture, MetafilePicturesShowInTheEditor)
{
    const struct {
        const char* Ext;
        QByteArray Bytes;
        QColor Fill;
    } cases[] = {{".wmf", testmeta::Wmf(0x000000FF), Qt::red}, {".emf", testmeta::Emf(0x0000FF00), Qt::green}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ext);
        TVekPhrase* p = Lib.Phrase(Lib.File, QString::fromLatin1(c.Ext));
        p->SetDataStream(QString(), QString(), QString(), &c.Bytes, nullptr, QString::fromLatin1(c.Ext), QString(), QString());
        Load(p);
        const QVariant shown =
            Frame.RichMemo->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("phrase-picture")));
        const QImage image = qvariant_cast<QImage>(shown);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), c.Fill);
        EXPECT_TRUE(Frame.RichMemo->toHtml().contains(QStringLiteral("phrase-picture")));
        const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QByteArray(c.Ext) == ".wmf") {
            Frame.resize(640, 360);
            QTest::qWait(100);
            Frame.grab().save(dir + QStringLiteral("/phrase-frame-metafile.png"));
        }
    }
}

TEST_F(PhraseFrameFixture, ConfirmationCombo)
{
    struct Case {
        int Left, Right;
        bool AutoPaste, CaseSensitive;
        int Shown;
    } cases[] = {
        {1, 0, true, false, 0}, {2, 2, true, false, 1}, {1, 0, false, false, 2},
        {3, 7, true, false, -1}, {2, 2, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shown);
        P->SetLeftAutoCharsMode(c.Left);
        P->SetRightAutoCharsMode(c.Right);
        P->SetAutoPaste(c.AutoPaste);
        P->SetCaseSensitive(c.CaseSensitive);
        Load(P);
        EXPECT_EQ(Frame.SimpleCombo->currentIndex(), c.Shown);
        Frame.SaveData();  // no entry: the modes stay
        EXPECT_EQ(P->LeftAutoCharsMode(), c.Left);
        EXPECT_EQ(P->RightAutoCharsMode(), c.Right);
        EXPECT_EQ(P->AutoPaste(), c.AutoPaste);
    }
    Frame.SimpleCombo->setCurrentIndex(1);
    Frame.AbbrevEdit->setText(QStringLiteral("new|alt"));
    Frame.SaveData();
    EXPECT_EQ(P->LeftAutoCharsMode(), 2);
    EXPECT_EQ(P->RightAutoCharsMode(), 2);
    EXPECT_TRUE(P->AutoPaste());
    EXPECT_EQ(P->Autotext(), QStringLiteral("new|alt"));
}

TEST_F(PhraseFrameFixture, ReadOnlyPhraseShowsButNeverSaves)
{
    P->SetData(QStringLiteral("kept"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    Lib.File->fReadOnly = true;
    Load(P);
    EXPECT_FALSE(Frame.DoEnabled);
    EXPECT_FALSE(Frame.RichMemo->isEnabled());
    EXPECT_FALSE(Frame.AbbrevEdit->isEnabled());
    EXPECT_FALSE(Frame.DescEdit()->isEnabled());
    EXPECT_TRUE(Frame.RTFPanel->isHidden());
    QTextCursor(Frame.RichMemo->document()).insertText(QStringLiteral("changed "));
    Frame.AbbrevEdit->setText(QStringLiteral("x"));
    Frame.SaveData();
    EXPECT_EQ(P->GetPlainText(false), QStringLiteral("kept"));
    EXPECT_EQ(P->Autotext(), QStringLiteral("grt"));
    EXPECT_FALSE(P->DataModified);
}

TEST_F(PhraseFrameFixture, CountLabelCyclesAndCounts)
{
    P->SetData(QString(), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    Load(P);
    const QString bare = Frame.ContentLbl->text();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame.ContentLbl->text(), bare);  // an empty document counts nothing
        QTest::mouseClick(Frame.ContentLbl, Qt::LeftButton);
    }
    EXPECT_EQ(Frame.CountMode(), 0);
    QTextCursor(Frame.RichMemo->document()).insertText(QStringLiteral("two words"));
    Frame.SetCountMode(1);
    EXPECT_EQ(Frame.ContentLbl->text(), bare + QStringLiteral(" (2 words, 9 characters)"));
    Frame.SetCountMode(2);
    EXPECT_EQ(Frame.ContentLbl->text(), bare + QStringLiteral(" (2 words, 8 characters without blanks)"));
    // Typing renews the count a second after the last change.
    QTextCursor(Frame.RichMemo->document()).insertText(QStringLiteral("x"));
    EXPECT_TRUE(Frame.CharCountUpdateTimer.isActive());
}

TEST_F(PhraseFrameFixture, PopupOffersCommandsAndEdits)
{
    Load(P);
    emit Frame.PhrasePopup->aboutToShow();
    ASSERT_FALSE(Frame.MacroItem->actions().isEmpty());
    // The caret command sits at the menu's first level.
    QAction* cursor = nullptr;
    for (QAction* a : Frame.MacroItem->actions())
        if (a->property("tag").toInt() == 1 && !a->isSeparator() && !a->menu())
            cursor = a;
    ASSERT_TRUE(cursor);
    cursor->trigger();
    EXPECT_TRUE(Frame.RichMemo->toPlainText().contains(QStringLiteral("{#cursor}")));
    Frame.EditSelectAll->trigger();
    emit Frame.PhrasePopup->aboutToShow();
    Frame.EditDelete->trigger();
    EXPECT_TRUE(Frame.RichMemo->toPlainText().isEmpty());
    Frame.EditUndo->trigger();
    EXPECT_FALSE(Frame.RichMemo->toPlainText().isEmpty());
}

// The manager's macro commands write into the editor while it is shown, and the
// editor colours the commands.
TEST_F(PhraseFrameFixture, MacroCommandsInsertWhileShownAndAreColoured)
{
    Load(P);
    QHash<QString, QAction*> actions;
    bool used = false;
    Frame.BindMacroActions(
        [&](const char* Name) {
            auto* a = new QAction(&Frame);
            actions.insert(QLatin1String(Name), a);
            return a;
        },
        [&] { used = true; });
    EXPECT_EQ(actions.size(), 8);
    Frame.RichMemo->moveCursor(QTextCursor::End);
    actions.value(QStringLiteral("MacroClbSetAct"))->trigger();
    EXPECT_TRUE(Frame.RichMemo->toPlainText().endsWith(QStringLiteral("{#setclipboard}")));
    EXPECT_FALSE(used);
    actions.value(QStringLiteral("MacroDateAct"))->trigger();
    EXPECT_TRUE(Frame.RichMemo->toPlainText().endsWith(QStringLiteral("{#setclipboard}{#date}")));
    EXPECT_TRUE(used);
    const QTextBlock block = Frame.RichMemo->document()->lastBlock();
    bool coloured = false;
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        coloured = coloured || r.format.hasProperty(QTextFormat::BackgroundBrush);
    EXPECT_TRUE(coloured);
    // The colours are no part of the phrase.
    EXPECT_FALSE(Frame.RichMemo->toHtml().contains(QStringLiteral("background-color")));
    Frame.hide();
    actions.value(QStringLiteral("MacroTimeAct"))->trigger();
    EXPECT_FALSE(Frame.RichMemo->toPlainText().contains(QStringLiteral("{#time}")));
}

}  // namespace phrase_frame_test
using namespace phrase_frame_test;

// Ctrl+click on a link of the phrase opens it with the desktop's program: web, FTP and
// mail addresses; a plain click edits; other kinds of links (local files, scripts) and
// addresses the desktop cannot open are refused with a message, never silently.
TEST_F(PhraseFrameFixture, CtrlClickOpensWebAndMailLinksAndRefusesOthers)
{
    TSimDesktop sim;
    sim.Install();
    auto boxes = std::make_shared<phrfile_test::RecordingDialogs>();
    const auto oldBackend = SetVekDialogBackend(boxes);
    struct Case {
        const char* Target;
        Qt::KeyboardModifiers Keys;
        bool OpenFails;
        QString Opened;  // the desktop's request; empty: none
        bool Refused;    // a message says why nothing opened
    } cases[] = {
        {"https://example.org/a?b=1", Qt::ControlModifier, false, QStringLiteral("open:https://example.org/a?b=1"), false},
        {"www.example.org", Qt::ControlModifier, false, QStringLiteral("open:http://www.example.org"), false},
        {"mailto:ann@example.org", Qt::ControlModifier, false, QStringLiteral("open:mailto:ann@example.org"), false},
        {"ftp://files.example.org/x.txt", Qt::ControlModifier, false, QStringLiteral("open:ftp://files.example.org/x.txt"), false},
        {"https://example.org/a", Qt::NoModifier, false, QString(), false},
        {"file:///etc/passwd", Qt::ControlModifier, false, QString(), true},
        {"javascript:alert(1)", Qt::ControlModifier, false, QString(), true},
        {"https://example.org/none", Qt::ControlModifier, true, QStringLiteral("open:https://example.org/none"), true},
    };
    for (const Case& c : cases) {
        const QString target = QString::fromLatin1(c.Target);
        P->SetData(QStringLiteral("see link here"),
                   QStringLiteral("{\\rtf1\\ansi see {\\field{\\*\\fldinst{HYPERLINK \"%1\"}}{\\fldrslt link}} here\\par }")
                       .arg(target),
                   QString(), nullptr, nullptr, QString(), QString(), QString());
        Load(P);
        sim.SetOpenFails(c.OpenFails);
        const qsizetype requests = sim.ShellRequests().size();
        boxes->Boxes.clear();
        QTextCursor inLink(Frame.RichMemo->document());
        inLink.setPosition(6);
        ASSERT_EQ(Frame.RichMemo->anchorAt(Frame.RichMemo->cursorRect(inLink).center()), target) << c.Target;
        QTest::mouseClick(Frame.RichMemo->viewport(), Qt::LeftButton, c.Keys, Frame.RichMemo->cursorRect(inLink).center());
        const QStringList made = sim.ShellRequests().mid(requests);
        EXPECT_EQ(made, c.Opened.isEmpty() ? QStringList() : QStringList{c.Opened}) << c.Target;
        ASSERT_EQ(boxes->Boxes.size(), c.Refused ? 1u : 0u) << c.Target;
        if (c.Refused) {
            EXPECT_TRUE(boxes->Boxes.front().Text.contains(target)) << boxes->Boxes.front().Text.toStdString();
        }
        // Following a link changes nothing in the phrase.
        Frame.SaveData();
        EXPECT_FALSE(P->DataModified) << c.Target;
    }
    SetVekDialogBackend(oldBackend);
}
