// Pre-passes of the interpreter: the fill-in form of a phrase, and the expansion of
// function commands inside formatted phrase text (plain text beside rich content,
// RTF, HTML), which evaluate functions and simple phrase references only.

#include "core/VekDialogs.h"
#include "macros/MacroForm.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroScan.h"

#include <QRegularExpression>
#include <exception>

using namespace MacroScan;

namespace {

int formControlType(const QString& lowerKeyword)
{
    if (lowerKeyword == QLatin1String("form"))
        return ctForm;
    if (lowerKeyword == QLatin1String("formtext"))
        return ctLabel;
    if (lowerKeyword == QLatin1String("formseparator"))
        return ctBevel;
    if (lowerKeyword == QLatin1String("formeditbox"))
        return ctMemo;
    if (lowerKeyword == QLatin1String("formcheckbox"))
        return ctCheckBox;
    if (lowerKeyword == QLatin1String("formradiogroup"))
        return ctRadioGroup;
    return ctComboBox;
}

QString placeholder(int pos)
{
    return QStringLiteral("{#formvalue %1}").arg(pos);
}

} // namespace

std::uint8_t TMacroInterpreter::formPass(QString& text, TFormModel& form)
{
    form.Clear();
    // Form elements all begin "{#form": most texts have none.
    bool maybe = false;
    for (qsizetype i = FindPair(text, u'{', u'#'); i >= 0 && !maybe; i = FindPair(text, u'{', u'#', i + 2))
        maybe = QStringView(text).mid(i + 2, 4).compare(QLatin1String("form"), Qt::CaseInsensitive) == 0;
    if (!maybe)
        return 1;
    {
        TMacroContext ctx(*this, nullptr);
        form.RequiredMark = ctx.Text(1691);
    }
    const std::vector<TOpener> openers = FindAllCommands(text);
    QString out;
    qsizetype copied = 0;
    bool any = false;
    for (const TOpener& op : openers) {
        if (op.Open < copied)
            continue; // inside an element already replaced
        if (op.Close < 0)
            break;
        const TCommandParts parts = SplitCommand(text, op.Open, op.Close);
        const QString keyword = parts.Keyword.toLower();
        if (GetMacroType(keyword) != TVekMacroType::mtFormElement)
            continue;
        const QString arguments = elementArguments(parts.Arguments, 0);
        out.append(QStringView(text).mid(copied, op.Open - copied));
        copied = op.Close + 1;
        any = true;
        const int type = formControlType(keyword);
        if (type != ctForm)
            out.append(placeholder(form.FormControls()));
        form.AddControl(type, arguments);
    }
    if (!any)
        return 1;
    // An element's text reached something the insertion may not use: no form.
    if (canceled())
        return 0;
    out.append(QStringView(text).mid(copied));
    text = std::move(out);
    if (form.FormControls() == 0)
        return 1;

    TMacroContext ctx(*this, nullptr);
    if (form.Caption.isEmpty())
        form.Caption = ctx.Text(1690);
    if (!fHost.DialogOrigin.isEmpty()) {
        form.Caption = SafeFormat(ctx.Text(3141), {form.Caption});
        form.Origin = fHost.DialogOrigin;
    }
    form.SavedPos = fFormPos;
    form.Caret = fHost.CaretRect ? fHost.CaretRect() : QRect();
    if (!fHost.ShowForm) {
        log(0, QStringLiteral("The fill-in form cannot be shown here\r\nErrorCode: #%1")
                   .arg(MacroErrNotAvailable));
        return 0;
    }
    if (fHost.BeginDialog)
        fHost.BeginDialog();
    int answer = 0;
    try {
        answer = fHost.ShowForm(form);
    } catch (...) {
        answer = 0;
        log(0, QStringLiteral("Unexpected Error in the fill-in form\r\nErrorCode: #%1")
                   .arg(MacroErrNotAvailable));
    }
    if (fHost.EndDialog)
        fHost.EndDialog();
    fFormPos = form.SavePosition ? form.FinalPos : QPoint(DialogUnsetPos, DialogUnsetPos);
    return answer == 2 ? 2 : 0;
}

std::uint8_t TMacroInterpreter::ExpandFormMacros(QString& text)
{
    try {
        TFormModel form;
        const std::uint8_t r = formPass(text, form);
        if (r != 2)
            return r;
        for (int p = 0; p < form.FormControls(); ++p) {
            const QString ph = placeholder(p);
            const qsizetype at = text.indexOf(ph);
            if (at >= 0)
                text.replace(at, ph.size(), form.GetValueByPos(p));
        }
        return r;
    } catch (...) {
        log(0, QStringLiteral("Unexpected Error in the form pre-pass\r\nErrorCode: #%1")
                   .arg(MacroErrNotAvailable));
        return 0;
    }
}

QString TMacroInterpreter::elementArguments(const QString& text, int depth)
{
    return plainPass(text, depth);
}

bool TMacroInterpreter::runPrepassFunction(TMacroContext& ctx, const QString& keyword,
                                           const QString& arguments, QString& out)
{
    if (!ExecMacroCommand(ctx, keyword + QLatin1Char(' ') + arguments))
        return true;
    const TMacroState& st = MacroState();
    if (!chargeOutput(st.MacroResult.size()))
        return false;
    out.append(st.MacroResult);
    return true;
}

// Function commands and simple phrase references, recursively; everything else is
// removed. Results are put in place as they stand.
QString TMacroInterpreter::plainPass(const QString& text, int depth)
{
    if (depth > 20 || fBudgetStop)
        return {};
    TMacroContext ctx(*this, currentFrame());
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype e = FindOpener(text, pos);
        if (e < 0)
            break;
        const qsizetype c = FindMatchingClose(text, e);
        if (c < 0)
            break;
        out.append(QStringView(text).mid(pos, e - pos));
        pos = c + 1;
        if (!countCommand())
            return {};
        const TCommandParts parts = SplitCommand(text, e, c);
        const TVekMacroType kind = GetMacroType(parts.Keyword.toLower());
        if (kind == TVekMacroType::mtFunction) {
            const QString arguments = plainPass(parts.Arguments, depth + 1);
            if (fBudgetStop)
                return {};
            if (!runPrepassFunction(ctx, parts.Keyword, arguments, out))
                return {};
        } else if (kind == TVekMacroType::mtInsert) {
            QString autotext = parts.Arguments;
            const qsizetype r = autotext.indexOf(QLatin1String(" -random"), 0, Qt::CaseInsensitive);
            if (r > 0)
                autotext.remove(r, 8);
            const std::optional<QString> found =
                fHost.ResolveAutotext ? fHost.ResolveAutotext(autotext) : std::nullopt;
            if (found) {
                if (depth >= TMacroBudget::MaxInsertions) {
                    budgetExceeded(QStringLiteral("nested phrase insertions"));
                    return {};
                }
                const QString expanded = plainPass(*found, depth + 1);
                if (fBudgetStop || !chargeOutput(expanded.size()))
                    return {};
                out.append(expanded);
            }
        }
    }
    out.append(QStringView(text).mid(pos));
    return out;
}

// The scan of the rich-text and HTML passes: the text before a command is kept (in
// RTF without the blank that the brace conversion put before it); function commands
// are evaluated with their arguments expanded by the same scan; everything else is
// removed.
QString TMacroInterpreter::formatPass(const QString& text, bool html, int depth)
{
    if (depth > 20 || fBudgetStop)
        return {};
    TMacroContext ctx(*this, currentFrame());
    static const QRegularExpression brOpen(QStringLiteral("<br>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression brClose(QStringLiteral("</br>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype e = FindOpener(text, pos);
        if (e < 0)
            break;
        const qsizetype c = FindMatchingClose(text, e);
        if (c < 0)
            break;
        QStringView before = QStringView(text).mid(pos, e - pos);
        if (!html && !before.isEmpty())
            before.chop(1);
        out.append(before);
        pos = c + 1;
        if (!countCommand())
            return {};
        const TCommandParts parts = SplitCommand(text, e, c);
        if (GetMacroType(parts.Keyword.toLower()) != TVekMacroType::mtFunction)
            continue;
        QString arguments = parts.Arguments;
        if (html) {
            arguments.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
            arguments.replace(brOpen, QStringLiteral("\n"));
            arguments.replace(brClose, QStringLiteral("\n"));
        } else {
            arguments.replace(QLatin1String("\\{"), QLatin1String("{"));
            arguments.replace(QLatin1String("\\}"), QLatin1String("}"));
        }
        arguments = formatPass(arguments.trimmed(), html, depth + 1);
        if (fBudgetStop)
            return {};
        if (!runPrepassFunction(ctx, parts.Keyword, arguments, out))
            return {};
    }
    out.append(QStringView(text).mid(pos));
    return out;
}

template <class TResult, class TPass>
TResult TMacroInterpreter::guardedPrepass(const char* passName, TPass&& pass)
{
    if (fCalls.empty()) {
        fBudgetStop = false;
        fProduced = 0;
        MacroState().CommandsRun = 0;
    }
    try {
        return pass();
    } catch (...) {
        log(0, QStringLiteral("Unexpected Error in the %1 pre-pass\r\nErrorCode: #%2")
                   .arg(QLatin1String(passName))
                   .arg(MacroErrNotAvailable));
        return {};
    }
}

QString TMacroInterpreter::ExpandPlainTextMacros(const QString& text)
{
    return guardedPrepass<QString>("plain-text", [&] { return plainPass(text, 0); });
}

QString TMacroInterpreter::ExpandRichTextMacros(const QString& rtf)
{
    return guardedPrepass<QString>("rich-text", [&] {
        QString t = rtf;
        t.replace(QLatin1String("\\{"), QLatin1String(" {"));
        t.replace(QLatin1String("\\}"), QLatin1String("}"));
        return formatPass(t, false, 0);
    });
}

QByteArray TMacroInterpreter::ExpandHTMLTextMacros(const QByteArray& html)
{
    return guardedPrepass<QByteArray>("HTML", [&] {
        QByteArray bytes = html;
        bytes.replace('\r', QByteArray());
        bytes.replace('\n', QByteArray());
        return formatPass(QString::fromUtf8(bytes), true, 0).toUtf8();
    });
}

