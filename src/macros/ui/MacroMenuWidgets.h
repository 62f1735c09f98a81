#pragma once
// The macro menu as a QMenu, the popup that answers the chosen command's text, and
// the editor helpers of the phrase editors: insert a command at the caret, open the
// command around the caret in its dialog again.

#include "macros/Macros.h"

#include <QPoint>
#include <QString>
#include <functional>

class QMenu;
class QTextEdit;
class QWidget;

// Clears Menu and fills it with the entries of the program's macro menu that Kinds
// allows. A command entry calls OnCommandClick with its row; a directory attribute
// calls OnLDAPClick with its attribute row (0..7). Entries carry their row, text
// number or 1800 (separators) as the "tag" property.
void BuildMacroMenu(QMenu* Menu, TVekMacroTypes Kinds, const std::function<void(int)>& OnLDAPClick,
                    const std::function<void(int)>& OnCommandClick);

// The command text of a directory attribute entry: the command for attributes 0..6,
// the directory dialog's answer for the last.
QString MacroDirectoryCommand(int Attribute, QWidget* Parent);

class TMacroPopup {
public:
    // Shows the macro menu at PopupPos (screen) and answers the command text of the
    // click: the chosen command's dialog answer, or empty when nothing was chosen.
    QString GetMacroString(QPoint PopupPos, TVekMacroTypes AllowedTypes, QWidget* Parent = nullptr);
    // The command text of the last click.
    QString InsertString;
};
TMacroPopup& MacroPopup();

// Inserts Command into a line edit, a plain-text memo or an editable combo box right
// at the caret (the start of a selection, whose text stays), puts the caret after it
// and focuses the field when its window shows.
void InsertIntoField(QWidget* Field, const QString& Command);

// All kinds: what the phrase editor offers.
TVekMacroTypes AllMacroKinds();

// Fills Menu with the macro menu whose choice is inserted at Editor's caret
// (replacing a selection).
void FillEditorMacroMenu(QMenu* Menu, QTextEdit* Editor);
// The command text of row Row at Editor's caret (its dialog, or the bare command).
bool InsertMacroIntoEditor(QTextEdit* Editor, int Row);
// Opens the command around Editor's caret in its dialog and replaces it by the
// answer; false when the caret is in no command or the dialog was cancelled.
bool EditMacroAtCaret(QTextEdit* Editor);
