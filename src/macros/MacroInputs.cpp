#include "macros/MacroInputs.h"

#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "macros/MacroDate.h"
#include "macros/MacroFiles.h"
#include "macros/Macros.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QMimeData>

namespace {

constexpr int TextInputCaption = 1218; // "Input"

} // namespace

QString UniformLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            out += u'\r';
        out += c;
        if (c == u'\r' && (i + 1 == n || text.at(i + 1) != u'\n'))
            out += u'\n';
    }
    return out;
}

bool MacroInput(TMacroContext& ctx, const QString& arguments)
{
    // Options may stand anywhere; a value keeps its blanks, up to the blank before
    // the next option.
    const TMacroOptions o = ScanMacroOptions(QLatin1Char(' ') + arguments,
                                             {QStringLiteral(" -head"), QStringLiteral(" -def"),
                                              QStringLiteral(" -single")},
                                             false);
    const bool anyOption = o.Has(0) || o.Has(1) || o.Has(2);
    const QString head = anyOption ? o.Value(0) : arguments.trimmed();

    TMacroState& state = ctx.State();
    for (qsizetype i = 0; i < state.InputPrompts.size() && i < state.InputAnswers.size(); ++i)
        if (SameTextInvariant(state.InputPrompts.at(i), head))
            return ctx.SucceedOutside(state.InputAnswers.at(i));

    TInputFormRequest request;
    const QString caption = head.isEmpty() ? ctx.Text(TextInputCaption) : head;
    request.Caption = caption;
    // Opened by a link's text: the window says so, in its caption and above its field.
    if (const QString& origin = ctx.Host().DialogOrigin; !origin.isEmpty()) {
        request.Caption = SafeFormat(ctx.Text(3141), {request.Caption});
        request.Origin = origin;
    }
    request.Text = o.Value(1);
    request.Single = o.Has(2);
    request.SavedPos = MacroDialogPosition();
    if (ctx.Host().CaretRect)
        request.Caret = ctx.Host().CaretRect();
    request.SavePosChecked = request.SavedPos != QPoint(DialogUnsetPos, DialogUnsetPos);
    // The hook lets keys pass while the user answers.
    if (ctx.Host().BeginDialog)
        ctx.Host().BeginDialog();
    const TInputFormResult answer = ShowInputForm(request);
    if (ctx.Host().EndDialog)
        ctx.Host().EndDialog();
    MacroDialogPosition() = answer.SavePosChecked ? answer.Position : QPoint(DialogUnsetPos, DialogUnsetPos);
    if (answer.ModalResult != mrOk)
        return ctx.Fail(MacroErrCancelled);
    state.InputPrompts << caption;
    state.InputAnswers << answer.Text;
    return ctx.SucceedOutside(answer.Text);
}

bool MacroClipboard(TMacroContext& ctx, const QString& arguments)
{
    return ctx.SucceedMacro(arguments == QLatin1String("-copy") ? MacroCopyText : MacroPasteText);
}

bool MacroInsertClipboard(TMacroContext& ctx, const QString&)
{
    const std::unique_ptr<QMimeData> data = Desktop().Clipboard().MimeData();
    if (!data || !data->hasText())
        return ctx.Succeed(QString());
    // What another program copied is data, never macro code of this phrase.
    return ctx.SucceedOutside(data->text());
}

bool MacroSetClipboard(TMacroContext& ctx, const QString& arguments)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(UniformLineBreaks(arguments));
    if (!Desktop().Clipboard().SetMimeData(data.release()))
        ctx.Log(0, QStringLiteral("setclipboard: the desktop refused the clipboard data\r\nErrorCode: #1"));
    return ctx.Succeed(QString());
}

bool MacroOpenDialog(TMacroContext& ctx, const QString& arguments)
{
    const TMacroOptions o = ScanMacroOptions(
        arguments, {QStringLiteral("-title"), QStringLiteral("-defext"), QStringLiteral("-filter")});
    TOpenDialogRequest request;
    request.Title = o.Value(0);
    request.DefaultExt = o.Value(1);
    request.Filter = o.Value(2);
    if (ctx.Host().BeginDialog)
        ctx.Host().BeginDialog();
    const QString chosen = ShowOpenDialog(request);
    if (ctx.Host().EndDialog)
        ctx.Host().EndDialog();
    return ctx.SucceedOutside(chosen);
}

void RegisterInputMacroRoutines()
{
    RegisterMacroRoutine(u"input", &MacroInput);
    RegisterMacroRoutine(u"clipboard", &MacroClipboard);
    RegisterMacroRoutine(u"insertclipboard", &MacroInsertClipboard);
    RegisterMacroRoutine(u"setclipboard", &MacroSetClipboard);
    RegisterMacroRoutine(u"opendlg", &MacroOpenDialog);
}

// Registered once the application object exists (see Macros.h).
Q_COREAPP_STARTUP_FUNCTION(RegisterInputMacroRoutines)
