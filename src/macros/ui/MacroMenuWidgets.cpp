#include "macros/ui/MacroMenuWidgets.h"
#include "core/RunSwitches.h"

#include "core/FTLanguage.h"
#include "macros/MacroMenu.h"
#include "macros/ui/MacroInsertDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>

namespace {

constexpr int kDirectoryRow = 5;

QString Caption(int TextId, const QString& Fallback)
{
    const QString t = FTLanguage().GetCaption(TextId, QString());
    return t.isEmpty() ? Fallback : t;
}

QIcon EntryIcon(QWidget* W, int Image)
{
    switch (Image) {
    case 4:
        return W->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 5:
        return W->style()->standardIcon(QStyle::SP_FileDialogListView);
    case 6:
        return W->style()->standardIcon(QStyle::SP_DialogSaveButton);
    default:
        return {};
    }
}

// Several rows share a title (the text functions without a dialog, for one): their
// entries name the command as well, so that each can be told apart.
bool TitleShared(int Row)
{
    const TMacroCommandRec* row = MacroCommandRow(Row);
    if (!row)
        return false;
    for (int i = 0; i < MacroCommandCount; ++i)
        if (MacroCommands()[i].Index != Row && MacroCommands()[i].TitleID == row->TitleID)
            return true;
    return false;
}

void Fill(QMenu* Menu, const QList<TMacroMenuEntry>& Entries, const std::function<void(int)>& OnLDAPClick,
          const std::function<void(int)>& OnCommandClick)
{
    for (const TMacroMenuEntry& e : Entries) {
        switch (e.Kind) {
        case TMacroMenuEntry::Separator:
            Menu->addSeparator()->setProperty("tag", e.Tag);
            break;
        case TMacroMenuEntry::Submenu: {
            QString caption = Caption(e.TextId, QString::number(e.TextId));
            // The form entry carries the feature marker unless "-form" cleared it.
            if (e.TextId == 1600 && FeatureMarkerShown())
                caption += FTLanguage().TranslateStr(2847);
            QMenu* sub = Menu->addMenu(EntryIcon(Menu, e.Image), caption);
            sub->menuAction()->setProperty("tag", e.Tag);
            sub->setObjectName(QStringLiteral("MacroMenu%1").arg(e.Tag));
            Fill(sub, e.Children, OnLDAPClick, OnCommandClick);
            break;
        }
        case TMacroMenuEntry::DirectoryAttribute: {
            QAction* a = Menu->addAction(Caption(e.TextId, GetLDAPAttributeName(e.Tag)));
            a->setProperty("tag", e.Tag);
            const int attribute = e.Tag;
            QObject::connect(a, &QAction::triggered, Menu, [OnLDAPClick, attribute] {
                if (OnLDAPClick)
                    OnLDAPClick(attribute);
            });
            break;
        }
        case TMacroMenuEntry::Command: {
            const TMacroCommandRec* row = MacroCommandRow(e.Tag);
            if (row && row->Keyword.isEmpty() && !HasMacroInsertDialog(e.Tag))
                break;
            const QString fallback = row && !row->Keyword.isEmpty() ? QString(row->Keyword) : QString(row ? row->Syntax : QLatin1String());
            if (e.Tag == kDirectoryRow) {
                QMenu* sub = Menu->addMenu(Caption(e.TextId, fallback));
                sub->menuAction()->setProperty("tag", e.Tag);
                Fill(sub, e.Children, OnLDAPClick, OnCommandClick);
                break;
            }
            QString caption = Caption(e.TextId, fallback);
            if (row && !row->Keyword.isEmpty() && TitleShared(e.Tag))
                caption += QStringLiteral(" (") + row->Keyword + u')';
            QAction* a = Menu->addAction(EntryIcon(Menu, e.Image), caption);
            a->setProperty("tag", e.Tag);
            a->setObjectName(QStringLiteral("MacroCmd%1").arg(e.Tag));
            const int rowIndex = e.Tag;
            QObject::connect(a, &QAction::triggered, Menu, [OnCommandClick, rowIndex] {
                if (OnCommandClick)
                    OnCommandClick(rowIndex);
            });
            break;
        }
        }
    }
}

} // namespace

void BuildMacroMenu(QMenu* Menu, TVekMacroTypes Kinds, const std::function<void(int)>& OnLDAPClick,
                    const std::function<void(int)>& OnCommandClick)
{
    Menu->clear();
    Fill(Menu, BuildMacroMenuEntries(MacroMenuLayout(), Kinds), OnLDAPClick, OnCommandClick);
}

QString MacroDirectoryCommand(int Attribute, QWidget* Parent)
{
    const QString name = GetLDAPAttributeName(Attribute);
    if (name.isEmpty())
        return RunMacroInsertDialog(kDirectoryRow, QString(), Parent);
    return QStringLiteral("{#") + MacroCommandRow(kDirectoryRow)->Keyword + u' ' + name + u'}';
}

TVekMacroTypes AllMacroKinds()
{
    TVekMacroTypes all;
    for (int k = 0; k <= int(TVekMacroType::mtFormElement); ++k)
        all.Include(TVekMacroType(k));
    return all;
}

QString TMacroPopup::GetMacroString(QPoint PopupPos, TVekMacroTypes AllowedTypes, QWidget* Parent)
{
    InsertString.clear();
    QMenu menu(Parent);
    menu.setObjectName(QStringLiteral("MacroPopup"));
    // The dialog runs after the menu has closed, from the menu's own answer.
    int row = -1;
    int attribute = -1;
    BuildMacroMenu(&menu, AllowedTypes, [&attribute](int A) { attribute = A; }, [&row](int R) { row = R; });
    menu.exec(PopupPos);
    if (row >= 0)
        InsertString = RunMacroInsertDialog(row, QString(), Parent);
    else if (attribute >= 0)
        InsertString = MacroDirectoryCommand(attribute, Parent);
    return InsertString;
}

TMacroPopup& MacroPopup()
{
    static TMacroPopup popup;
    return popup;
}

void InsertIntoField(QWidget* Field, const QString& Command)
{
    if (auto* combo = qobject_cast<QComboBox*>(Field); combo && combo->lineEdit())
        Field = combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(Field)) {
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        QString text = edit->text();
        text.insert(at, Command);
        edit->setText(text);
        edit->setCursorPosition(at + int(Command.size()));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(Field)) {
        QTextCursor c = memo->textCursor();
        const int at = c.selectionStart();
        c.setPosition(at);
        c.insertText(Command);
        memo->setTextCursor(c);
    } else {
        return;
    }
    if (Field->window()->isVisible())
        Field->setFocus();
}

bool InsertMacroIntoEditor(QTextEdit* Editor, int Row)
{
    if (!Editor || Editor->isReadOnly())
        return false;
    const QString command = RunMacroInsertDialog(Row, QString(), Editor->window());
    if (command.isEmpty())
        return false;
    Editor->textCursor().insertText(command);
    if (Editor->isVisible())
        Editor->setFocus();
    return true;
}

void FillEditorMacroMenu(QMenu* Menu, QTextEdit* Editor)
{
    BuildMacroMenu(
        Menu, AllMacroKinds(),
        [Editor](int Attribute) {
            const QString command = MacroDirectoryCommand(Attribute, Editor->window());
            if (!command.isEmpty() && !Editor->isReadOnly())
                Editor->textCursor().insertText(command);
        },
        [Editor](int Row) { InsertMacroIntoEditor(Editor, Row); });
}

bool EditMacroAtCaret(QTextEdit* Editor)
{
    if (!Editor || Editor->isReadOnly())
        return false;
    const QString text = Editor->toPlainText();
    qsizetype pos = Editor->textCursor().position();
    QString macro;
    if (!FindMacroAtPos(text, pos, u"{#", macro, u"}"))
        return false;
    const QString keyword = GetMacroKeyword(macro);
    const int row = GetMacroIndex(keyword);
    if (row < 0)
        return false;
    const QString answer = RunMacroInsertDialog(row, row == MacroKeyRow ? macro : GetMacroArguments(macro), Editor->window());
    if (answer.isEmpty())
        return false;
    // The command with its braces is replaced; formatting around it stays.
    QTextCursor c(Editor->document());
    c.setPosition(int(pos) - 2);
    c.setPosition(int(pos + macro.size()) + 1, QTextCursor::KeepAnchor);
    c.insertText(answer);
    Editor->setTextCursor(c);
    return true;
}
