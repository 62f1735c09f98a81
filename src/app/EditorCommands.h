#pragma once
// What the phrase editors' commands work out from text alone: the macro command that
// the caret stands in (with the insert dialog that edits it and the arguments that
// dialog starts from), and the font size steps of the plain-text snippet editor.

#include <QString>

struct TCaretMacro {
    qsizetype Start = -1; // index of its "{#"
    qsizetype Length = 0; // through its closing "}"
    QString Text;         // between the braces: keyword and arguments
    int Row = -1;         // its row of the command table
    QString Arguments;    // what its insert dialog starts from
    bool Valid() const { return Start >= 0 && Row >= 0; }
};

// The innermost complete command whose braces enclose Caret (a caret on its "{" or
// before its "}" counts; after the "}" it does not). Invalid when there is none or its
// keyword names no command.
TCaretMacro MacroAtCaret(const QString& Text, qsizetype Caret);

// Text with the command at Macro replaced by Answer; Text unchanged when Macro no
// longer stands there.
QString ReplaceCaretMacro(const QString& Text, const TCaretMacro& Macro, const QString& Answer);

// The plain-text snippet editor's font size: 10 points, one point per step within
// 6 to 72 points.
inline constexpr int MemoDefaultFontSize = 10;
inline constexpr int MemoMinFontSize = 6;
inline constexpr int MemoMaxFontSize = 72;
int StepMemoFontSize(int Current, int Step);
