#pragma once
// The actions of the phrase manager: the table of every action (name, text, shortcut,
// menu and toolbar place, and why it is not available yet where its command comes
// later), and the rules that decide which actions are enabled, visible and checked for
// the item being shown. The window turns the table into QActions and applies the states;
// both halves are plain data and functions, tested without widgets.

#include <functional>
#include <QHash>
#include <QString>
#include <vector>

class TCustomVekData;
class TVekMainFile;

// The menus of the menu bar, in their order.
enum class TManagerMenu { File, Edit, New, Macros, ImportExport, View, Help };

// Toolbar groups, in their order (None: menu only).
enum class TToolGroup { None, Clipboard, File, Items, Macros, Help };

struct TManagerActionDef {
    const char* Name;     // objectName of the QAction
    int TextNo;           // its caption in the language file
    const char* Text;     // the caption when the language file has none
    const char* Shortcut; // QKeySequence text, empty for none
    TManagerMenu Menu;
    TToolGroup Tool;
    bool Checkable;
    // 0: the command works in this version; else the number of the text that says
    // which part of the program brings it (shown as the disabled action's tooltip).
    int PendingText;
};

const std::vector<TManagerActionDef>& ManagerActionDefs();
const TManagerActionDef* FindManagerAction(const QString& Name);
// The freedesktop icon name of an action's picture; empty where no standard name fits
// (the action then shows its text).
QString ManagerActionIconName(const QString& Name);

// Texts of the menus by menu, and of the pseudo-entries whose state the rules set.
int ManagerMenuTextNo(TManagerMenu Menu);
const char* ManagerMenuText(TManagerMenu Menu);
// The Sort and Import submenus carry an enabled state of their own.
inline constexpr const char* SortMenuName = "SortMenu";
inline constexpr const char* ImportMenuName = "ImportMenu";
// The permission test of debug runs: two menu entries of their own (not actions of the
// table) whose state the rules set too.
inline constexpr const char* CanReadItemName = "CanReadItem";
inline constexpr const char* CanWriteItemName = "CanWriteItem";

struct TActionState {
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    int TextNo = 0;  // a caption text with one "%s" that replaces the usual one (0: keep)
    QString TextArg; // what fills it
    bool operator==(const TActionState&) const = default;
};
using TActionStates = QHash<QString, TActionState>;

// The editor frame shown beside the tree, as far as the view and format commands care.
enum class TShownEditor { None, Phrase, Snippet };

// What the rules read besides the item.
struct TActionContext {
    TVekMainFile* Main = nullptr;
    TCustomVekData* Item = nullptr; // the item of the node being shown
    bool ListView = false;          // the search-result list is shown
    int SelectedCount = 0;
    bool MacroUsed = false;
    bool WordExists = false;
    bool doCSV = false;
    bool ClipboardHasItems = false; // the clipboard holds copied items
    int BackupCount = 0;            // backups kept per phrase file
    bool BackupFolderHasFiles = false;
    bool Wrap = false, ShowChars = false, Gutter = false;
    bool Syntax = true;             // macro commands are coloured in the editors
    TShownEditor Editor = TShownEditor::None;
    int SnippetView = -1;           // the snippet editor's view: 0 plain text, 1 rich text
    bool SnippetSupported = false;  // the snippet's content can be edited at all
    bool EditorWritable = false;    // the shown editor's content may be changed
    bool MacroAtCaret = false;      // its caret stands in a command that has an insert dialog
    bool FileCommands = false;      // the phrase-file commands are installed
    bool LinkHandler = false;       // the program opens phr:// links
    bool SnipwrightExport = false;  // "-snipwrightexport" or the hidden-options mode
    bool DebugMode = false;         // a debug run: the permission test is offered
    // Whether a folder stands on the desktop as a floating toolbar.
    std::function<bool(const TCustomVekData* Folder)> HasToolbar;
};

// The states of every action and of the two submenus for Context. Actions whose
// command comes later are always disabled, whatever the rules say.
TActionStates ComputeActionStates(const TActionContext& Context);

// The toolbar's macro group shows once the user has used macros (application mode 1).
bool MacroGroupVisible(const TActionContext& Context);
