// libFuzzer target over the macro interpreter: arbitrary bytes as phrase text,
// expanded collecting, delivered in both paste modes and run through the form and
// the format pre-passes, with the program's own text, calculator and date commands
// and small routines of every other kind plugged in (re-expanded macro text, loops,
// actions, keys, phrase references). Any crash, hang, sanitizer report or escaped
// exception is a finding.

#include "macros/MacroDate.h"
#include "macros/MacroForm.h"
#include "macros/MacroHarness.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroText.h"
#include "macros/Macros.h"
#include "macros/MathExpression.h"

#include <QHash>
#include <cstddef>
#include <cstdint>

namespace {

struct TFuzzSetup {
    TFuzzSetup()
    {
        // The text, regular-expression, condition, calculator and date commands
        // as the program has them (the calendar answers Cancel without a display).
        RegisterTextMacroRoutines();
        RegisterCalcMacroRoutines();
        RegisterDateMacroRoutines();
        RegisterMacroRoutine(u"clipboard", [](TMacroContext& c, const QString& a) { return c.SucceedMacro(a + a); });
        RegisterMacroRoutine(u"env", [](TMacroContext& c, const QString&) { return c.Fail(1300); });
        RegisterMacroRoutine(u"input", [](TMacroContext& c, const QString& a) {
            return a.contains(QLatin1Char('!')) ? c.Fail(MacroErrCancelled) : c.Succeed(a);
        });
        RegisterMacroRoutine(u"run", [](TMacroContext& c, const QString& a) { return a.isEmpty() ? c.Fail(1400) : c.Succeed({}); });
        RegisterMacroRoutine(u"loop", [](TMacroContext& c, const QString& a) {
            const qsizetype at = a.lastIndexOf(QLatin1String("-count "));
            const qint64 n = at < 0 ? 1 : a.mid(at + 7).trimmed().toLongLong();
            const QString body = at < 1 ? a : a.left(at - 1);
            if (!c.ChargeRepetitions(n) || !c.ChargeOutput(qint64(body.size()) * n))
                return c.Fail(MacroErrBudget);
            return c.SucceedMacro(body.repeated(n));
        });
        RegisterMacroStep(TVekMacroType::mtSimKey, u"", [](TMacroContext& c, const QString&, const QString& a) {
            // The key player expands the characters of a key command at depth 1.
            TParseMacrosArgs args;
            args.Depth = 1;
            args.OutputMode = MacroOutCollect;
            QString r;
            c.Interpreter().ParseMacros(a, args, r);
        });
        RegisterMacroStep(TVekMacroType::mtInsert, u"", [this](TMacroContext& c, const QString&, const QString& a) {
            const QString text = Phrases.value(a.trimmed());
            if (text.isNull())
                return;
            if (c.Frame()->OutputMode == MacroOutCollect)
                c.Frame()->Result->append(c.ExpandPhrase(text));
            else
                c.ExpandInsertion(text, c.Frame()->OutputMode, c.Frame()->PasteFlag);
        });
        Phrases.insert(QStringLiteral("a"), QStringLiteral("A{#insert b}"));
        Phrases.insert(QStringLiteral("b"), QStringLiteral("B{#insert a}{#uppercase x}"));
        Phrases.insert(QStringLiteral("c"), QStringLiteral("{#loop {#insert c} -count 3}"));
        H.Resolve = [this](const QString& a) -> std::optional<QString> {
            const QString t = Phrases.value(a.trimmed());
            return t.isNull() ? std::nullopt : std::optional<QString>(t);
        };
    }
    TMacroHarness H;
    QHash<QString, QString> Phrases;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TFuzzSetup setup;
    TMacroHarness& h = setup.H;
    if (size > 64 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    // The first byte chooses how the fill-in form is answered.
    const int formMode = size > 0 ? data[0] % 3 : 0;
    h.FormAnswer = [formMode, &text](TFormModel& f) {
        for (TFormControl& c : f.Controls()) {
            c.Answer = text.left(16);
            c.Checked = formMode == 1;
            c.Selected = formMode - 1;
        }
        (void)f.CanConfirm();
        for (int p = -1; p <= f.FormControls(); ++p)
            (void)f.GetValueByPos(p);
        return formMode == 0 ? 0 : 2;
    };

    h.ClearRecords();
    (void)h.Expand(text);
    h.ClearRecords();
    h.Deliver(text, MacroOutClipboard, QStringLiteral("x"), QStringLiteral("\r"), true);
    h.ClearRecords();
    h.Deliver(text, MacroOutKeys);
    (void)h.Interpreter().ExpandPlainTextMacros(text);
    (void)h.Interpreter().ExpandRichTextMacros(text);
    (void)h.Interpreter().ExpandHTMLTextMacros(bytes);
    QString form = text;
    (void)h.Interpreter().ExpandFormMacros(form);
    (void)ScanMacroOptions(text, {QStringLiteral("-a"), QStringLiteral(" -b"), QStringLiteral("-c ")});
    (void)ParseExplodeOptions(text);
    TFormModel model;
    model.AddControl(data && size ? data[size - 1] % 7 : 0, text);
    (void)model.GetValueByPos(0);
    return 0;
}
