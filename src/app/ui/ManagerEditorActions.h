#pragma once
// The manager's commands of the phrase editors: syntax highlighting of macro commands,
// the plain-text snippet editor's font size, editing the macro command at the caret
// through its insert dialog, the Macros menu's clipboard submenu, and who may change
// the selected folders of a shared phrase file. The conversions of a snippet run in its
// frame; this class only feeds the window's rules with what the shown editor offers.

#include "app/ManagerActions.h"
#include "app/SelectionEdits.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QMenu;
class QTextDocument;
class TManagerWindow;
class TPhraseFrame;
class TSWPhraseFrame;
class TvekMWnd4;

class TManagerEditorActions : public QObject {
    Q_OBJECT
public:
    explicit TManagerEditorActions(TManagerWindow* Window);

    // The editor half of the action rules' inputs.
    void FillContext(TActionContext& C) const;

    // Macro commands coloured in both editors (on at start).
    bool Syntax() const { return fSyntax; }
    void SetSyntax(bool On);
    // The plain-text snippet editor's font: one point bigger (Step 1), smaller (-1), or
    // back to its default (0).
    void StepFont(int Step);
    // Opens the insert dialog of the command at the shown editor's caret and puts its
    // answer in place of the command. False when there was nothing to edit or the
    // dialog was cancelled.
    bool EditMacroAtCaret();
    // Who may change the selected folders (the shown frame is saved first).
    void SetPrivacy(TPrivacy Kind);
    // The user whom the rights name (by default the phrase data's user).
    std::function<TUserIdentity()> User;
    // The insert dialog of a command (row, arguments); tests answer in its place.
    std::function<QString(int Row, const QString& Arguments)> RunInsertDialog;

    // Says once in the log which of the manager's commands have no function of their
    // own in this version.
    void LogUnavailable(TvekMWnd4* Window);

private:
    TPhraseFrame* ShownPhraseFrame() const;
    TSWPhraseFrame* ShownSnippetFrame() const;
    // The document the caret commands work on and whether it may be changed; nullptr
    // when no editor is shown.
    QTextDocument* ShownDocument(int* Caret, bool* Writable) const;
    bool MacroAtCaret() const;
    void UpdateEditMacro();

    TManagerWindow* fWindow;
    QMenu* fClipboardMenu = nullptr;
    QTimer fCaretTimer;
    bool fSyntax = true;
    bool fLogged = false;
};
