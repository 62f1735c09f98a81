// The macro menu as a QMenu, inserting and editing commands in an editor and in a
// dialog field, and the highlighter on a real document.
#include "core/FTLanguage.h"
#include "core/ui/FTLanguageWidgets.h"
#include "macros/ui/MacroDlgText.h"
#include "macros/ui/MacroHighlighter.h"
#include "macros/ui/MacroInsertDialog.h"
#include "macros/ui/MacroMenuWidgets.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace {

class MacroMenuWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallWidgetTranslators();
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        InstallMacroInsertDialogs();
    }
    void TearDown() override { SetMacroDialogRunner({}); }
};

QAction* FindByTag(QMenu* Menu, int Tag)
{
    for (QAction* a : Menu->actions()) {
        if (a->property("tag").toInt() == Tag && !a->isSeparator())
            return a;
        if (a->menu())
            if (QAction* inner = FindByTag(a->menu(), Tag))
                return inner;
    }
    return nullptr;
}

TEST_F(MacroMenuWidgetsTest, MenuFollowsTheFilterAndCaptionsByNumber)
{
    QMenu menu;
    int clicked = -1;
    int attribute = -1;
    BuildMacroMenu(&menu, {TVekMacroType::mtFunction}, [&](int A) { attribute = A; }, [&](int R) { clicked = R; });
    QStringList top;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            top << a->text();
    EXPECT_EQ(top.mid(0, 2), (QStringList{QStringLiteral("Date and Time"), QStringLiteral("Clipboard")}));
    EXPECT_FALSE(top.contains(QStringLiteral("Programs and Windows")));
    EXPECT_EQ(FindByTag(&menu, 9), nullptr);  // setclipboard is an action
    QAction* date = FindByTag(&menu, 12);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), QStringLiteral("Date"));
    // Rows that share a title name their command too.
    ASSERT_NE(FindByTag(&menu, 65), nullptr);
    EXPECT_EQ(FindByTag(&menu, 65)->text(), QStringLiteral("Text Functions (decstr)"));
    date->trigger();
    EXPECT_EQ(clicked, 12);
    // The directory entry carries the attributes.
    QAction* directory = FindByTag(&menu, 5);
    ASSERT_NE(directory, nullptr);
    ASSERT_NE(directory->menu(), nullptr);
    EXPECT_EQ(directory->menu()->actions().size(), 9);
    directory->menu()->actions().at(1)->trigger();
    EXPECT_EQ(attribute, 1);
    EXPECT_EQ(MacroDirectoryCommand(1, nullptr), QStringLiteral("{#adldap mail}"));
    // Building again clears what was there.
    BuildMacroMenu(&menu, {}, {}, {});
    QStringList empty;
    for (QAction* a : menu.actions())
        EXPECT_TRUE(a->menu() && a->menu()->isEmpty()) << a->text().toStdString();
}

TEST_F(MacroMenuWidgetsTest, EditorMenuInsertsAtTheCaret)
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("Today: X."));
    QTextCursor c = editor.textCursor();
    c.setPosition(7);
    c.setPosition(8, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    QMenu menu;
    FillEditorMacroMenu(&menu, &editor);
    // A command without a dialog goes in at once, replacing the selection.
    FindByTag(&menu, 12)->trigger();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Today: {#date}."));
    // A command with a dialog opens it; cancelling leaves the text alone.
    int opened = -1;
    SetMacroDialogRunner([&](TMacroInsertDialog&, int Row) {
        opened = Row;
        return int(QDialog::Rejected);
    });
    FindByTag(&menu, 14)->trigger();
    EXPECT_EQ(opened, 14);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Today: {#date}."));
    SetMacroDialogRunner([](TMacroInsertDialog&, int) { return int(QDialog::Accepted); });
    FindByTag(&menu, 3)->trigger();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Today: {#date}{#rnd 1}."));
    editor.setReadOnly(true);
    FindByTag(&menu, 13)->trigger();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Today: {#date}{#rnd 1}."));
}

TEST_F(MacroMenuWidgetsTest, EditMacroAtCaretReplacesTheCommand)
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("x {#substr {#clipboard} -from 2 -to 4} y"));
    QTextCursor c = editor.textCursor();
    c.setPosition(5);
    editor.setTextCursor(c);
    SetMacroDialogRunner([](TMacroInsertDialog& D, int Row) {
        EXPECT_EQ(Row, 30);
        auto& d = dynamic_cast<TMacroDlgTextCopy&>(D);
        EXPECT_EQ(d.StrEdit->toPlainText(), QStringLiteral("{#clipboard}"));
        d.FromEdit->setValue(3);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(EditMacroAtCaret(&editor));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("x {#substr {#clipboard} -from 3 -count 4} y"));
    // Unchanged: the text stays as it was written.
    SetMacroDialogRunner([](TMacroInsertDialog&, int) { return int(QDialog::Accepted); });
    editor.setPlainText(QStringLiteral("{#lowercase ABC}"));
    c = editor.textCursor();
    c.setPosition(3);
    editor.setTextCursor(c);
    EXPECT_TRUE(EditMacroAtCaret(&editor));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("{#lowercase ABC}"));
    editor.setPlainText(QStringLiteral("no command"));
    EXPECT_FALSE(EditMacroAtCaret(&editor));
}

TEST_F(MacroMenuWidgetsTest, FieldInsertionKeepsTheSelection)
{
    QLineEdit edit(QStringLiteral("abcdef"));
    edit.setSelection(2, 2);
    InsertIntoField(&edit, QStringLiteral("{#date}"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab{#date}cdef"));
    EXPECT_EQ(edit.cursorPosition(), 9);
    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("one\ntwo"));
    QTextCursor c = memo.textCursor();
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    memo.setTextCursor(c);
    InsertIntoField(&memo, QStringLiteral("{#time}"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("one\n{#time}two"));
    EXPECT_EQ(memo.textCursor().position(), 11);
}

// The popup answers the chosen command; choosing nothing answers nothing.
TEST_F(MacroMenuWidgetsTest, PopupAnswersTheChosenCommand)
{
    const auto choose = [](int Tag) {
        QTimer::singleShot(0, [Tag] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            if (Tag < 0) {
                menu->close();
                return;
            }
            QAction* a = FindByTag(menu, Tag);
            ASSERT_NE(a, nullptr);
            a->trigger();
            menu->close();
        });
    };
    choose(13);
    EXPECT_EQ(MacroPopup().GetMacroString(QPoint(10, 10), AllMacroKinds()), QStringLiteral("{#time}"));
    choose(-1);
    EXPECT_EQ(MacroPopup().GetMacroString(QPoint(10, 10), AllMacroKinds()), QString());
    // A field's context menu puts the choice at the caret of the field.
    TMacroDlgText dialog;
    dialog.StrEdit->setPlainText(QStringLiteral("ab"));
    QTextCursor c = dialog.StrEdit->textCursor();
    c.setPosition(1);
    dialog.StrEdit->setTextCursor(c);
    choose(12);
    emit dialog.StrEdit->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(dialog.StrEdit->toPlainText(), QStringLiteral("a{#date}b"));
}

TEST_F(MacroMenuWidgetsTest, HighlighterColoursAcrossBlocks)
{
    QTextDocument doc;
    doc.documentLayout();
    TSynVekMacrosSyn syn(&doc);
    doc.setPlainText(QStringLiteral("x {#insert -html\nmore} y\n(* note\nstill *) z"));
    const auto formatAt = [&](int Block, int Pos) {
        const QTextBlock b = doc.findBlockByNumber(Block);
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (Pos >= r.start && Pos < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    EXPECT_FALSE(formatAt(0, 0).hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(formatAt(0, 2).background().color(), MacroGroupColor(2, 1));
    EXPECT_EQ(formatAt(0, 4).fontWeight(), QFont::Bold);
    // The command goes on in the second block; the text after it is plain.
    EXPECT_EQ(formatAt(1, 0).background().color(), MacroGroupColor(2, 1));
    EXPECT_FALSE(formatAt(1, 6).hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(formatAt(3, 0).foreground().color(), MacroCommentColor());
    EXPECT_FALSE(formatAt(3, 9).hasProperty(QTextFormat::ForegroundBrush));
    // Closing the command on the first line re-colours the following blocks.
    QTextCursor c(doc.findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertText(QStringLiteral("}"));
    EXPECT_FALSE(formatAt(1, 0).hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(TSynVekMacrosSyn::LanguageName(), QStringLiteral("Quillet Macros"));
}

} // namespace
