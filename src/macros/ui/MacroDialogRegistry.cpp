#include "macros/MacroDate.h"
#include "macros/MacroMail.h"
#include "macros/MacroShell.h"
#include "macros/MathExpression.h"
#include "macros/ui/MacroDlgDate.h"
#include "macros/ui/MacroDlgInput.h"
#include "macros/ui/MacroDlgKeys.h"
#include "macros/ui/MacroDlgPhrase.h"
#include "macros/ui/MacroDlgServices.h"
#include "macros/ui/MacroDlgShell.h"
#include "macros/ui/MacroDlgText.h"
#include "macros/ui/MacroInsertDialog.h"

#include <QLabel>
#include <QLineEdit>

namespace {
template <class T>
TMacroDialogFactory Make()
{
    return [](QWidget* Parent) -> TMacroInsertDialog* { return new T(Parent); };
}
// The file dialog of the open command and the file-inserting commands: the file
// commands take the row's title and label texts and their own file filter.
TMacroDialogFactory OpenForm(int Row, std::initializer_list<int> Filter)
{
    const QList<int> filter(Filter);
    return [Row, filter](QWidget* Parent) -> TMacroInsertDialog* {
        auto* d = new TOpenForm(Parent);
        QString f;
        for (int id : filter)
            f += (f.isEmpty() ? QString() : QStringLiteral(";;")) + MacroFileFilter({id});
        d->Filter = f;
        if (Row != 19) {
            const TMacroCommandRec* row = MacroCommandRow(Row);
            d->setProperty("tag", row->TitleID);
            d->TipLbl->setProperty("tag", row->LabelID);
            d->HelpKeyword = QStringLiteral("insertfile");
        }
        return d;
    };
}
} // namespace

void InstallMacroInsertDialogs()
{
    // The previews run the commands' own routines.
    RegisterDateMacroRoutines();
    RegisterCalcMacroRoutines();
    RegisterShellMacroRoutines();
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
    RegisterMacroInsertDialog(18, Make<TRunForm>());
    RegisterMacroInsertDialog(19, OpenForm(19, {2077, 2070, 2071, 2072, 2079, 2073, 2074}));
    RegisterMacroInsertDialog(76, OpenForm(76, {2077, 2070, 2071, 2072, 2079, 2073, 2074}));
    RegisterMacroInsertDialog(27, OpenForm(27, {2070, 2077}));
    RegisterMacroInsertDialog(28, OpenForm(28, {2071, 2077}));
    RegisterMacroInsertDialog(73, OpenForm(73, {2072, 2077}));
    RegisterMacroInsertDialog(74, OpenForm(74, {2073, 2077}));
    RegisterMacroInsertDialog(75, OpenForm(75, {2074, 2077}));
    RegisterMacroInsertDialog(77, [](QWidget* Parent) -> TMacroInsertDialog* {
        auto* d = new TMacroDictDlg(Parent);
        d->Filter = MacroFileFilter({2076, 2077});
        return d;
    });
    RegisterMacroInsertDialog(20, Make<TFolderDlg>());
    RegisterMacroInsertDialog(21, Make<TUrlForm>());
    RegisterMacroInsertDialog(22, Make<TEnvForm>());
    RegisterMacroInsertDialog(23, Make<TFocusForm>());
    RegisterMacroInsertDialog(5, Make<TLDAPForm>());
    RegisterMacroInsertDialog(48, Make<TLayoutForm>());
    // The mail dialog offers what the mail method of the settings can carry.
    RegisterMacroInsertDialog(MacroMailRow, [](QWidget* Parent) -> TMacroInsertDialog* {
        const TMailSettings& mail = MailSettings();
        switch (MailDialogKind(mail.Method, mail.Account.Configured())) {
        case TMailDialogKind::WithAttachments:
            return new TMailFormMAPI(Parent);
        case TMailDialogKind::WithHtml:
            return new TMailFormOL(Parent);
        case TMailDialogKind::Plain:
            break;
        }
        return new TMailForm(Parent);
    });
    RegisterMacroInsertDialog(70, Make<TMacroDlgBitly>());
    RegisterMacroInsertDialog(72, Make<TMacroDlgTwitter>());
    RegisterMacroInsertDialog(79, Make<TMacroDlgTranslate>());
    RegisterMacroInsertDialog(81, Make<TMacroDlgWaitFor>());
    RegisterMacroInsertDialog(82, Make<TDDEForm>());
    RegisterMacroInsertDialog(83, [](QWidget* Parent) -> TMacroInsertDialog* {
        auto* d = new TDDEForm(Parent);
        const int title = MacroCommandRow(83)->TitleID;
        d->setProperty("tag", title);
        d->ItemLbl->setProperty("tag", title + 1);
        d->DataParam->setText(QStringLiteral("-macro"));
        d->HelpKeyword = QStringLiteral("ddemacro");
        return d;
    });
    RegisterMacroInsertDialog(84, Make<TDDESetForm>());
}
