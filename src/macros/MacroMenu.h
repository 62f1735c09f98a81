#pragma once
// The macro menu as data, and the text helpers that find the command around a caret.
//
// The menu is described by a layout text: "#n" is the command of table row n, ">n"
// a submenu titled by text n whose entries follow in "[" "]", "-" a separator. The
// widget layer turns the entries into a QMenu (macros/ui/MacroMenuWidgets.h).

#include "macros/Macros.h"

#include <QList>
#include <QString>
#include <QStringView>

struct TMacroMenuEntry {
    enum TKind { Command, Submenu, Separator, DirectoryAttribute };
    TKind Kind = Command;
    // Command: the table row; submenu: its text number; separator: 1800; directory
    // attribute: the attribute's row in the attribute table.
    int Tag = 0;
    // The caption's text number (the row's TitleID for commands).
    int TextId = 0;
    // The image of the entry: 4 input, 5 form, 6 clipboard; -1 none.
    int Image = -1;
    QList<TMacroMenuEntry> Children;
};

constexpr int MacroMenuSeparatorTag = 1800;

// The layout of the program's macro menu: every command with an insert dialog, the
// date, time and clipboard commands, grouped by the submenus the filter knows.
const QString& MacroMenuLayout();

// The entries of Layout allowed by Kinds. A command shows when its row's kind is
// allowed; the submenus 1199 and 1624 need actions, 1600 form elements and 1622
// insertions, any other submenu always shows (possibly empty). A separator is added
// only after an entry of its level. The directory command (row 5) carries its eight
// attribute entries, with a separator before the last.
QList<TMacroMenuEntry> BuildMacroMenuEntries(const QString& Layout, TVekMacroTypes Kinds);

// The directory attribute table: text number and attribute name of row I (0..7);
// -1 or empty outside. Row 7 ("other attribute") has no name.
int GetLDAPAttributeTitleID(int I);
QString GetLDAPAttributeName(int I);
constexpr int LDAPAttributeCount = 8;

// The command around Pos (a caret index into Text): the nearest Opener that starts
// at or before Pos, and the Closer that balances it. On success Macro is the text
// between them (keyword and arguments) and Pos the index right after the Opener;
// otherwise Macro is empty and Pos unchanged.
bool FindMacroAtPos(const QString& Text, qsizetype& Pos, QStringView Opener, QString& Macro,
                    QStringView Closer);
// Whether an Opener before caret index Pos is still open there.
bool IsInsideMacro(const QString& Text, qsizetype Pos, QStringView Opener, QStringView Closer);
