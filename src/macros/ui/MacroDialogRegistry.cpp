#include "macros/MacroDate.h"
#include "macros/MathExpression.h"
#include "macros/ui/MacroDlgDate.h"
#include "macros/ui/MacroDlgInput.h"
#include "macros/ui/MacroDlgKeys.h"
#include "macros/ui/MacroDlgPhrase.h"
#include "macros/ui/MacroDlgText.h"
#include "macros/ui/MacroInsertDialog.h"

namespace {
template <class T>
TMacroDialogFactory Make()
{
    return [](QWidget* Parent) -> TMacroInsertDialog* { return new T(Parent); };
}
} // namespace

void InstallMacroInsertDialogs()
{
    // The previews run the commands' own routines.
    RegisterDateMacroRoutines();
    RegisterCalcMacroRoutines();
    RegisterMacroInsertDialog(11, Make<TDateTimeForm>());
    RegisterMacroInsertDialog(14, Make<TCalendarForm>());
    RegisterMacroInsertDialog(4, Make<TCalcDlg>());
    for (int row : {9, 25, 29, 31, 32, 33, 36, 37, 38, 39, 71, 85, 86})
        RegisterMacroInsertDialog(row, Make<TMacroDlgText>());
    RegisterMacroInsertDialog(30, Make<TMacroDlgTextCopy>());
    RegisterMacroInsertDialog(35, Make<TMacroDlgTextPos>());
    RegisterMacroInsertDialog(34, Make<TMacroDlgTextReplace>());
    RegisterMacroInsertDialog(51, Make<TCondDlg>());
    RegisterMacroInsertDialog(52, Make<TExplodeForm>());
    RegisterMacroInsertDialog(2, Make<TAscForm>());
    RegisterMacroInsertDialog(3, Make<TRndForm>());
    RegisterMacroInsertDialog(10, Make<TInsertForm>());
    RegisterMacroInsertDialog(17, Make<TSetPhForm>());
    RegisterMacroInsertDialog(16, Make<TSetVarForm>());
    RegisterMacroInsertDialog(MacroKeyRow, Make<TSimKeyForm>());
    RegisterMacroInsertDialog(MacroMouseButtonRow, Make<TSimMouseForm>());
    RegisterMacroInsertDialog(57, Make<TMousePosForm>());
    RegisterMacroInsertDialog(7, Make<TClipboardForm>());
    RegisterMacroInsertDialog(26, Make<TPasteOptsForm>());
    RegisterMacroInsertDialog(24, Make<TSleepForm>());
    RegisterMacroInsertDialog(0, Make<TInputMForm>());
    RegisterMacroInsertDialog(15, Make<TMsgBoxDlg>());
    RegisterMacroInsertDialog(41, Make<TMacroDlgForm>());
    RegisterMacroInsertDialog(42, Make<TMacroDlgLabel>());
    RegisterMacroInsertDialog(44, Make<TMacroDlgEdit>());
    RegisterMacroInsertDialog(45, Make<TMacroDlgCheckbox>());
    RegisterMacroInsertDialog(47, Make<TMacroDlgCombo>());
    RegisterMacroInsertDialog(63, Make<TMacroDlgBubble>());
}
