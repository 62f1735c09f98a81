#include "app/EditorCommands.h"

#include "macros/MacroMenu.h"
#include "macros/Macros.h"

#include <algorithm>

namespace {
// The key command is edited as a whole: its dialog reads the keys themselves.
constexpr int KeyCommandRow = 40;
}

TCaretMacro MacroAtCaret(const QString& Text, qsizetype Caret)
{
    TCaretMacro found;
    if (Text.isEmpty() || Caret < 0 || Caret > Text.size())
        return found;
    // From the nearest opener outwards, the first command whose "}" is not before the caret.
    for (qsizetype open = Text.lastIndexOf(u"{#", std::min(Caret, Text.size() - 1)); open >= 0;
         open = open > 0 ? Text.lastIndexOf(u"{#", open - 1) : -1) {
        qsizetype pos = open;
        QString inner;
        if (!FindMacroAtPos(Text, pos, u"{#", inner, u"}") || pos != open + 2)
            continue;
        const qsizetype close = pos + inner.size();
        if (Caret > close)
            continue;
        found.Start = open;
        found.Length = close + 1 - open;
        found.Text = inner;
        found.Row = GetMacroIndex(GetMacroKeyword(inner));
        found.Arguments = found.Row == KeyCommandRow ? inner : GetMacroArguments(inner);
        return found;
    }
    return found;
}

QString ReplaceCaretMacro(const QString& Text, const TCaretMacro& Macro, const QString& Answer)
{
    const QString command = QStringLiteral("{#") + Macro.Text + u'}';
    if (Macro.Start < 0 || QStringView(Text).mid(Macro.Start, command.size()) != command)
        return Text;
    QString result = Text;
    result.replace(Macro.Start, command.size(), Answer);
    return result;
}

int StepMemoFontSize(int Current, int Step)
{
    if (Step == 0)
        return MemoDefaultFontSize;
    const int base = Current > 0 ? Current : MemoDefaultFontSize;
    return std::clamp(base + Step, MemoMinFontSize, MemoMaxFontSize);
}
