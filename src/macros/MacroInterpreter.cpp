#include "macros/MacroInterpreter.h"
#include "macros/MacroMail.h"

#include "macros/MacroForm.h"
#include "macros/MacroScan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <exception>

using namespace MacroScan;

namespace {

std::vector<TMacroInterpreter*>& runningStack()
{
    static std::vector<TMacroInterpreter*> stack;
    return stack;
}

struct TStepKey {
    TVekMacroType Kind;
    QString Keyword;
    bool operator==(const TStepKey& o) const { return Kind == o.Kind && Keyword == o.Keyword; }
};
size_t qHash(const TStepKey& k, size_t seed = 0)
{
    return qHashMulti(seed, int(k.Kind), k.Keyword);
}

QHash<TStepKey, TMacroStep>& steps()
{
    static QHash<TStepKey, TMacroStep> s;
    return s;
}

// The text still to be expanded. Consumed from the front; results that are
// expanded again are put in front of it without copying the rest each time.
class TActiveText {
public:
    explicit TActiveText(QString s) : fBuf(std::move(s)) {}
    QStringView View() const { return QStringView(fBuf).mid(fPos); }
    qsizetype Size() const { return fBuf.size() - fPos; }
    void Consume(qsizetype n) { fPos += n; }
    void Prepend(QStringView s)
    {
        if (s.isEmpty())
            return;
        if (s.size() <= fPos) {
            fPos -= s.size();
            std::copy(s.begin(), s.end(), fBuf.begin() + fPos);
            return;
        }
        const qsizetype slack = std::max<qsizetype>(s.size(), Size());
        QString b;
        b.reserve(slack + s.size() + Size());
        b.fill(QLatin1Char(' '), slack);
        b.append(s);
        b.append(View());
        fBuf = std::move(b);
        fPos = slack;
    }
    void Set(QString s)
    {
        fBuf = std::move(s);
        fPos = 0;
    }

private:
    QString fBuf;
    qsizetype fPos = 0;
};

QString normaliseLineEnds(const QString& t, std::uint8_t mode)
{
    if (mode == MacroOutCollect || (!t.contains(QLatin1Char('\r')) && mode == MacroOutClipboard) ||
        (!t.contains(QLatin1Char('\n')) && mode == MacroOutKeys))
        return t;
    // Text for the clipboard ends its lines with LF, as this desktop does; typed
    // text presses Enter (CR) for every line end.
    const QChar eol = mode == MacroOutClipboard ? QLatin1Char('\n') : QLatin1Char('\r');
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'\r') {
            r.append(eol);
            if (i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            r.append(eol);
        } else {
            r.append(c);
        }
    }
    return r;
}

// Removes "(*" ... "*)" comments, scanning from the end: an opener without a closer
// removes up to the end of the text or up to the start of the comment removed
// before it; a backslash directly before "(*" is removed and the "(*" kept. What
// stays right of the scan point is kept reversed so that removals cost no copies.
QString removeComments(const QString& text)
{
    if (FindPair(text, u'(', u'*') < 0)
        return text;
    const QStringView raw(text);
    qsizetype rawEnd = text.size(); // raw[0, rawEnd) is not scanned yet
    QString rev;                    // the kept text after rawEnd, reversed
    qsizetype limit = 0;            // rev.size() when the last comment was removed
    qsizetype clean = 0;            // rev[0, clean) is known to hold no ")*"
    auto kept = [&](qsizetype k) { return rev[rev.size() - 1 - k]; };
    auto keep = [&](qsizetype from) {
        for (qsizetype i = rawEnd - 1; i >= from; --i)
            rev.append(raw[i]);
        rawEnd = from;
    };
    auto truncateKept = [&](qsizetype size) {
        rev.truncate(size);
        clean = std::min(clean, size);
    };
    for (;;) {
        const bool straddle =
            rawEnd > 0 && raw[rawEnd - 1] == u'(' && !rev.isEmpty() && kept(0) == u'*';
        const qsizetype o = straddle ? rawEnd - 1 : FindLastPair(raw, u'(', u'*', rawEnd);
        if (o < 0)
            break;
        if (o > 0 && raw[o - 1] == u'\\') {
            keep(o);
            rawEnd = o - 1;
            continue;
        }
        // The closer: in the raw part after the opener, across the border, or kept.
        if (!straddle) {
            const qsizetype c = FindPair(raw.left(rawEnd), u'*', u')', o + 2);
            if (c >= 0) {
                keep(c + 2);
                rawEnd = o;
                limit = rev.size();
                continue;
            }
            if (rawEnd - 1 >= o + 2 && raw[rawEnd - 1] == u'*' && !rev.isEmpty() &&
                kept(0) == u')') {
                truncateKept(rev.size() - 1);
                rawEnd = o;
                limit = rev.size();
                continue;
            }
        }
        const qsizetype from = straddle ? 1 : 0; // first kept index the closer may start at
        const qsizetype hi = rev.size() - 2 - from; // highest rev index of ")*"
        qsizetype at = -1;
        if (hi >= 0) {
            const qsizetype lo = std::max<qsizetype>(0, clean - 1);
            if (hi >= lo) {
                const qsizetype r = QStringView(rev).mid(lo, hi - lo + 2).lastIndexOf(u")*");
                at = r >= 0 ? lo + r : -1;
            }
        }
        if (at >= 0) {
            truncateKept(at);
            rawEnd = o;
            limit = rev.size();
            continue;
        }
        clean = rev.size();
        truncateKept(std::min(limit, rev.size()));
        rawEnd = o;
        limit = rev.size();
    }
    QString r;
    r.reserve(rawEnd + rev.size());
    r.append(raw.left(rawEnd));
    for (qsizetype i = rev.size() - 1; i >= 0; --i)
        r.append(rev[i]);
    return r;
}

QString fallbackText(int number)
{
    switch (number) {
    case MacroErrCancelled:
        return QStringLiteral("The insertion was cancelled.");
    case MacroErrNotAvailable:
        return QStringLiteral("This macro command is not available.");
    case MacroErrBudget:
        return QStringLiteral("The macro expansion was stopped: it went beyond its limits.");
    case 1690:
        return QStringLiteral("Formular");
    case 1691:
        return QStringLiteral("(required)");
    case 3141:
        return QStringLiteral("From a link: %s");
    default:
        return QStringLiteral("Error %1").arg(number);
    }
}

const QString kFormValue = QStringLiteral("formvalue");

} // namespace

// One interpreter call on the stack.
struct TMacroInterpreter::TCall {
    TMacroFrame Frame;
    bool Insertion = false;
    TFormModel* Form = nullptr; // answers of the form this call showed, if any
};

// ---- Registration of steps ------------------------------------------------------

void RegisterMacroStep(TVekMacroType kind, QStringView keyword, TMacroStep step)
{
    if (step)
        steps().insert({kind, keyword.toString().toLower()}, std::move(step));
}

void UnregisterMacroStep(TVekMacroType kind, QStringView keyword)
{
    steps().remove({kind, keyword.toString().toLower()});
}

// ---- Context --------------------------------------------------------------------

TMacroState& TMacroContext::State()
{
    return MacroState();
}

TMacroHost& TMacroContext::Host()
{
    return fInterpreter.fHost;
}

TvekMWnd4* TMacroContext::Window()
{
    return fInterpreter.fWindow;
}

bool TMacroContext::Succeed(const QString& result)
{
    TMacroState& s = MacroState();
    s.MacroResult = result;
    s.MacroResultIsMacro = false;
    return true;
}

bool TMacroContext::SucceedMacro(const QString& macroText)
{
    TMacroState& s = MacroState();
    s.MacroResult = macroText;
    s.MacroResultIsMacro = true;
    return true;
}

bool TMacroContext::SucceedOutside(const QString& text)
{
    ++MacroState().OutsideTexts;
    return Succeed(text);
}

bool TMacroContext::Fail(int error)
{
    TMacroState& s = MacroState();
    s.MacroResult.clear();
    s.MacroResultIsMacro = false;
    s.MacroError = error;
    return false;
}

QString TMacroContext::ExpandNested(const QString& text, const QString& parentKeyword, bool isHTML)
{
    TMacroInterpreter::TCall* call = fInterpreter.fCalls.empty() ? nullptr : fInterpreter.fCalls.back();
    return fInterpreter.nested(call, text, parentKeyword, isHTML, false);
}

QString TMacroContext::ExpandPhrase(const QString& text, bool isHTML)
{
    TMacroInterpreter::TCall* call = fInterpreter.fCalls.empty() ? nullptr : fInterpreter.fCalls.back();
    return fInterpreter.nested(call, text, QString(), isHTML, true);
}

void TMacroContext::ExpandInsertion(const QString& text, std::uint8_t outputMode,
                                    std::uint8_t pasteFlag, bool isHTML)
{
    TParseMacrosArgs a;
    a.Depth = 0;
    a.OutputMode = outputMode;
    a.PasteFlag = pasteFlag;
    a.IsHTML = isHTML;
    a.Sim = fFrame ? fFrame->Sim : nullptr;
    QString result;
    fInterpreter.parseMacros(text, a, result, true);
}

void TMacroContext::CancelInsertion()
{
    fInterpreter.cancel();
}

bool TMacroContext::Canceled()
{
    return fInterpreter.canceled();
}

bool TMacroContext::ChargeRepetitions(std::int64_t count)
{
    TMacroState& s = MacroState();
    if (count < 0 || count > TMacroBudget::MaxRepetitions - s.Repetitions) {
        fInterpreter.budgetExceeded(QStringLiteral("loop repetitions"));
        return false;
    }
    s.Repetitions += count;
    return true;
}

bool TMacroContext::ChargeOutput(std::int64_t characters)
{
    return fInterpreter.chargeOutput(characters);
}

QDateTime TMacroContext::Now()
{
    return Host().Now ? Host().Now() : QDateTime::currentDateTime();
}

std::uint32_t TMacroContext::Random(std::uint32_t bound)
{
    if (bound == 0)
        return 0;
    if (Host().Random)
        return Host().Random(bound) % bound;
    return std::uint32_t(QRandomGenerator::global()->bounded(bound));
}

void TMacroContext::Wait(int milliseconds)
{
    fInterpreter.pause(milliseconds);
}

void TMacroContext::Log(int type, const QString& text)
{
    fInterpreter.log(type, text);
}

QString TMacroContext::Text(int number)
{
    if (Host().Text) {
        const QString t = Host().Text(number);
        if (!t.isEmpty())
            return t;
    }
    return fallbackText(number);
}

// ---- Interpreter ----------------------------------------------------------------

TMacroInterpreter::TMacroInterpreter(TMacroHost host, TvekMWnd4* window)
    : fHost(std::move(host)), fWindow(window)
{
}

TMacroInterpreter::~TMacroInterpreter() = default;

TMacroInterpreter* TMacroInterpreter::Running()
{
    return runningStack().empty() ? nullptr : runningStack().back();
}

QString TMacroInterpreter::Expand(const QString& text)
{
    TParseMacrosArgs a;
    a.OutputMode = MacroOutCollect;
    QString result;
    ParseMacros(text, a, result);
    return result;
}

void TMacroInterpreter::ParseMacros(const QString& text, const TParseMacrosArgs& args,
                                    QString& result)
{
    // A call at depth 0 while another runs is an insertion of a phrase of its own.
    parseMacros(text, args, result, args.Depth == 0 && !fCalls.empty());
}

void TMacroInterpreter::parseMacros(const QString& text, const TParseMacrosArgs& args,
                                    QString& result, bool insertion)
{
    result.clear();
    if (fCalls.empty()) {
        // A new expansion: its budget starts afresh.
        fBudgetStop = false;
        fOwnCanceled = false;
        fProduced = 0;
        fInsertions = 0;
        MacroState().CommandsRun = 0;
        MacroState().Repetitions = 0;
    }
    if (fBudgetStop)
        return;
    if (int(fCalls.size()) >= TMacroBudget::MaxFrames) {
        budgetExceeded(QStringLiteral("nesting"));
        return;
    }
    if (insertion && fInsertions >= TMacroBudget::MaxInsertions) {
        budgetExceeded(QStringLiteral("nested phrase insertions"));
        return;
    }
    if (args.Depth > 20) {
        // Deeper than the language goes: nothing, unless phrases insert phrases
        // without end, which stops the expansion openly.
        if (fInsertions > 0)
            budgetExceeded(QStringLiteral("nested phrase insertions"));
        return;
    }

    TCall call;
    call.Frame.Depth = args.Depth;
    call.Frame.OutputMode = args.OutputMode;
    call.Frame.Sim = args.Sim;
    call.Frame.ParentKeyword = args.ParentKeyword;
    call.Frame.PasteFlag = args.PasteFlag;
    call.Frame.IsHTML = args.IsHTML;
    call.Frame.Text = &text;
    call.Frame.Result = &result;
    call.Insertion = insertion;
    const std::uint32_t delay = keyDelay();
    call.Frame.StartKeyDelay = delay;

    fCalls.push_back(&call);
    runningStack().push_back(this);
    if (insertion)
        ++fInsertions;
    try {
        parse(call, text, args.UpperFirst, args.Suffix, args.Prefix);
    } catch (const std::exception& ex) {
        log(0, QStringLiteral("Unexpected Error: %1\r\nErrorCode: #%2")
                   .arg(QString::fromUtf8(ex.what()))
                   .arg(MacroErrNotAvailable));
        cancel();
    } catch (...) {
        log(0, QStringLiteral("Unexpected Error in macro expansion\r\nErrorCode: #%1")
                   .arg(MacroErrNotAvailable));
        cancel();
    }
    if (insertion)
        --fInsertions;
    runningStack().pop_back();
    fCalls.pop_back();
    setKeyDelay(delay);
}

bool TMacroInterpreter::canceled()
{
    if (fBudgetStop)
        return true;
    return fHost.PasteCanceled ? fHost.PasteCanceled() : fOwnCanceled;
}

void TMacroInterpreter::cancel()
{
    if (fHost.SetPasteCanceled)
        fHost.SetPasteCanceled(true);
    fOwnCanceled = true;
}

void TMacroInterpreter::budgetExceeded(const QString& what)
{
    if (fBudgetStop)
        return;
    fBudgetStop = true;
    MacroState().MacroResult.clear();
    MacroState().MacroError = MacroErrBudget;
    log(0, QStringLiteral("Macro expansion stopped (%1)\r\nErrorCode: #%2").arg(what).arg(MacroErrBudget));
    cancel();
    if (fHost.ShowMessage) {
        TMacroContext ctx(*this, nullptr);
        fHost.ShowMessage(ctx.Text(MacroErrBudget));
    }
}

bool TMacroInterpreter::chargeOutput(std::int64_t characters)
{
    if (characters < 0 || characters > TMacroBudget::MaxResultChars - fProduced) {
        budgetExceeded(QStringLiteral("size of the result"));
        return false;
    }
    fProduced += characters;
    return true;
}

bool TMacroInterpreter::countCommand()
{
    if (++MacroState().CommandsRun <= TMacroBudget::MaxCommands)
        return true;
    budgetExceeded(QStringLiteral("number of commands"));
    return false;
}

void TMacroInterpreter::pause(int milliseconds)
{
    if (fHost.Wait && milliseconds > 0)
        fHost.Wait(milliseconds);
}

void TMacroInterpreter::settle()
{
    if (!fHost.DeliveryArrived || !fHost.DeliveryArrived())
        pause(1000);
}

void TMacroInterpreter::log(int type, const QString& text)
{
    if (fHost.Log)
        fHost.Log(type, text);
}

std::uint32_t TMacroInterpreter::keyDelay()
{
    return fHost.KeyDelay ? fHost.KeyDelay() : fOwnKeyDelay;
}

void TMacroInterpreter::setKeyDelay(std::uint32_t value)
{
    if (fHost.SetKeyDelay)
        fHost.SetKeyDelay(value);
    fOwnKeyDelay = value;
}

TMacroFrame* TMacroInterpreter::currentFrame()
{
    return fCalls.empty() ? nullptr : &fCalls.back()->Frame;
}

const TFormModel* TMacroInterpreter::shownForm() const
{
    for (auto it = fCalls.rbegin(); it != fCalls.rend(); ++it)
        if ((*it)->Form)
            return (*it)->Form;
    return nullptr;
}

void TMacroInterpreter::deliver(TCall& call, const QString& text)
{
    TMacroFrame& f = call.Frame;
    switch (f.OutputMode) {
    case MacroOutCollect:
        f.Result->append(text);
        return;
    case MacroOutClipboard:
        if (text.isEmpty())
            return;
        if (!fHost.PasteByClipboard || !fHost.PasteByClipboard(text, f.PasteFlag))
            log(0, QStringLiteral("Paste by clipboard failed\r\nErrorCode: #%1").arg(MacroErrNotAvailable));
        return;
    default:
        if (text.isEmpty())
            return;
        if (!fHost.PasteKeyByKey ||
            !fHost.PasteKeyByKey(text, f.PasteFlag, fHost.KeyExtraInfo ? fHost.KeyExtraInfo() : true))
            log(0, QStringLiteral("Typing failed\r\nErrorCode: #%1").arg(MacroErrNotAvailable));
        return;
    }
}

// Delivers text now: appended when collecting, else together with what was
// collected before it, followed by the pause that lets the target catch up.
void TMacroInterpreter::outputLiteral(TCall& call, QStringView text)
{
    TMacroFrame& f = call.Frame;
    if (f.OutputMode == MacroOutCollect) {
        f.Result->append(text);
        return;
    }
    deliver(call, QString(*f.Result).append(text));
    f.Result->clear();
    settle();
}

QString TMacroInterpreter::nested(TCall* call, const QString& text, const QString& parentKeyword,
                                  bool isHTML, bool insertion)
{
    TParseMacrosArgs a;
    a.Depth = call ? call->Frame.Depth + 1 : 1;
    a.OutputMode = MacroOutCollect;
    a.Sim = call ? call->Frame.Sim : nullptr;
    a.ParentKeyword = parentKeyword;
    a.PasteFlag = call ? call->Frame.PasteFlag : 0;
    a.IsHTML = isHTML;
    QString result;
    parseMacros(text, a, result, insertion);
    return result;
}

void TMacroInterpreter::runStep(TMacroContext& ctx, TVekMacroType kind, const QString& keyword,
                                const QString& arguments)
{
    const QString k = keyword.toLower();
    if (fHost.CommandAllowed && !fHost.CommandAllowed(k, kind)) {
        MacroState().MacroResult.clear();
        MacroState().MacroError = MacroErrCancelled;
        log(0, QStringLiteral("Macro command refused: %1\r\nErrorCode: #%2").arg(k).arg(MacroErrCancelled));
        cancel();
        return;
    }
    auto it = steps().constFind({kind, k});
    if (it == steps().constEnd())
        it = steps().constFind({kind, QString()});
    if (it == steps().constEnd()) {
        MacroState().MacroResult.clear();
        MacroState().MacroError = MacroErrNotAvailable;
        log(0, QStringLiteral("Macro command not available: %1\r\nErrorCode: #%2")
                   .arg(k.isEmpty() ? keyword : k)
                   .arg(MacroErrNotAvailable));
        return;
    }
    try {
        (*it)(ctx, keyword, arguments);
    } catch (const std::exception& ex) {
        log(0, QStringLiteral("Macro %1 failed: %2\r\nErrorCode: #%3")
                   .arg(k, QString::fromUtf8(ex.what()))
                   .arg(MacroErrNotAvailable));
    } catch (...) {
        log(0, QStringLiteral("Macro %1 failed\r\nErrorCode: #%2").arg(k).arg(MacroErrNotAvailable));
    }
}

void TMacroInterpreter::parse(TCall& call, QString text, bool upperFirst, const QString& suffix,
                              const QString& prefix)
{
    TMacroFrame& f = call.Frame;
    // A phrase with no text still gives back what was typed around its abbreviation
    // (the blank after it, say).
    if (text.isEmpty() && (f.OutputMode == MacroOutCollect || (suffix.isEmpty() && prefix.isEmpty())))
        return;
    if (f.OutputMode != MacroOutCollect) {
        f.ParentKeyword.clear();
        if (upperFirst && !text.isEmpty())
            text[0] = text[0].toUpper();
        if (!suffix.isEmpty())
            text += suffix;
        if (!prefix.isEmpty())
            text.prepend(prefix);
        text = normaliseLineEnds(text, f.OutputMode);
        text = removeComments(text);
        if (FindPair(text, u'{', u'#') < 0) {
            deliver(call, text);
            return;
        }
    }

    TFormModel form;
    const std::uint8_t formResult = formPass(text, form);
    if (formResult == 0) {
        MacroState().MacroError = MacroErrCancelled;
        cancel();
        return;
    }
    // Answers of a confirmed form stay readable by the calls nested in this one.
    struct TFormScope {
        TMacroInterpreter* Self;
        TCall& Call;
        ~TFormScope()
        {
            if (Call.Form) {
                Call.Form = nullptr;
                --Self->fFormsShown;
            }
        }
    } formScope{this, call};
    if (formResult == 2) {
        call.Form = &form;
        ++fFormsShown;
    }

    QElapsedTimer clock;
    clock.start();
    TMacroContext ctx(*this, &f);
    TMacroState& st = MacroState();
    TActiveText rest(std::move(text));
    QString& result = *f.Result;

    while (!canceled()) {
        const QStringView view = rest.View();
        const qsizetype e = FindOpener(view);
        if (e < 0)
            break;
        const qsizetype close = FindMatchingClose(view, e);
        if (close < 0)
            break;
        if (!countCommand())
            break;
        TCommandParts parts = SplitCommand(view, e, close);
        const QString& keyword = parts.Keyword;
        // Views into the rest stay valid until it is changed below (after their use).
        const QStringView command = view.mid(e, close - e + 1);
        const QStringView literal = view.left(e);
        rest.Consume(close + 1);

        // The placeholder of a form element: the user's answer, as it stands.
        if (fFormsShown > 0 && keyword.compare(kFormValue, Qt::CaseInsensitive) == 0) {
            bool isNumber = false;
            const int pos = parts.Arguments.toInt(&isNumber);
            const TFormModel* answers = isNumber ? shownForm() : nullptr;
            if (answers && pos >= 0 && pos < answers->FormControls()) {
                const QString value = answers->GetValueByPos(pos);
                if (!chargeOutput(value.size()))
                    break;
                ++st.OutsideTexts;
                result += literal;
                result += value;
                continue;
            }
        }

        const TVekMacroType kind = GetMacroType(keyword);
        if (f.OutputMode != MacroOutCollect &&
            ((kind != TVekMacroType::mtInline && kind != TVekMacroType::mtFunction) ||
             (kind == TVekMacroType::mtFunction && IsUserInputMacro(keyword))))
            outputLiteral(call, literal);
        else
            result += literal;

        if (kind == TVekMacroType::mtLoop) {
            const QString& a = parts.Arguments;
            qsizetype at = -1;
            for (qsizetype p = a.size() - 7; p >= 2; --p)
                if (QStringView(a).mid(p, 7) == u"-count ") {
                    at = p;
                    break;
                }
            const QString body = at >= 0 ? a.left(at - 1) : a;
            const QString countPart = at >= 0 ? a.mid(at) : QString();
            const QString count = nested(&call, countPart, keyword, false, false);
            if (canceled())
                break;
            const bool ok = ExecMacroCommand(ctx, keyword + QLatin1Char(' ') + body + QLatin1Char(' ') + count);
            if (ok && !st.MacroResult.isEmpty()) {
                if (!chargeOutput(st.MacroResult.size()))
                    break;
                rest.Prepend(st.MacroResult);
            } else if (!ok && st.MacroError == MacroErrCancelled) {
                cancel();
                return;
            }
            continue;
        }

        if (kind == TVekMacroType::mtSimKey) {
            const QString arguments = ResolveEscapes(parts.Arguments);
            if (canceled())
                break;
            runStep(ctx, kind, keyword, arguments);
            continue;
        }

        const std::uint32_t outsideBefore = st.OutsideTexts;
        // A command that reads its options before its values are expanded gets its
        // text as written and expands the values itself.
        // The balloon's click macro runs when the balloon is clicked, not now.
        const bool raw = (kind == TVekMacroType::mtAction && MacroTakesRawArguments(keyword)) ||
                         (kind == TVekMacroType::mtInline && keyword.compare(QLatin1String("balloon"), Qt::CaseInsensitive) == 0);
        QString arguments = raw ? parts.Arguments : ResolveEscapes(nested(&call, parts.Arguments, keyword, false, false));
        if (canceled())
            break;

        switch (kind) {
        case TVekMacroType::mtUnknown:
            if (f.OutputMode == MacroOutCollect)
                result += command;
            else
                deliver(call, command.toString());
            break;
        case TVekMacroType::mtFunction: {
            if (IsUserInputMacro(keyword))
                pause(70);
            if (f.IsHTML) {
                arguments.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
                arguments = arguments.trimmed();
            }
            const bool ok = ExecMacroCommand(ctx, keyword, arguments);
            if (!ok) {
                if (st.MacroError == MacroErrCancelled) {
                    cancel();
                    return;
                }
                break;
            }
            if (st.MacroResult.isEmpty())
                break;
            if (!chargeOutput(st.MacroResult.size()))
                break;
            if (st.MacroResultIsMacro && st.OutsideTexts != outsideBefore) {
                log(1, QStringLiteral("{#%1}: its text holds outside text and is not expanded again")
                           .arg(keyword.toLower()));
                result += st.MacroResult;
            } else if (st.MacroResultIsMacro) {
                rest.Prepend(st.MacroResult);
            } else {
                result += st.MacroResult;
            }
            break;
        }
        case TVekMacroType::mtInsert:
            setKeyDelay(f.StartKeyDelay);
            runStep(ctx, kind, keyword, arguments);
            setKeyDelay(f.StartKeyDelay);
            if (canceled())
                return;
            break;
        case TVekMacroType::mtAction: {
            if (fHost.BlockKeyboard)
                fHost.BlockKeyboard(false);
            bool ok = false;
            try {
                ok = ExecMacroCommand(ctx, keyword, arguments);
            } catch (...) {
                ok = false;
            }
            if (fHost.BlockKeyboard)
                fHost.BlockKeyboard(true);
            if (!ok) {
                if (st.MacroError == MacroErrCancelled) {
                    cancel();
                    return;
                }
                if (fHost.ErrorNoticeEnabled && fHost.ErrorNoticeEnabled()) {
                    if (fHost.ShowErrorNotice)
                        fHost.ShowErrorNotice(ctx.Text(st.MacroError));
                    cancel();
                    return;
                }
            }
            break;
        }
        case TVekMacroType::mtInline: {
            const QString k = keyword.toLower();
            if (k == QLatin1String("pasteoptions")) {
                const TMacroOptions o = ScanMacroOptions(
                    arguments, {QStringLiteral("-pastespeed"), QStringLiteral("-method")});
                bool isNumber = false;
                const qint64 speed = o.Value(0).toLongLong(&isNumber);
                if (isNumber && speed >= 0 && speed <= 0xFFFFFFFFLL)
                    setKeyDelay(std::uint32_t(speed));
                // Nested calls always collect: only the outer level changes its way out.
                if (f.OutputMode != MacroOutCollect) {
                    std::uint8_t mode = f.OutputMode;
                    if (o.Value(1).compare(QLatin1String("kbk"), Qt::CaseInsensitive) == 0)
                        mode = MacroOutKeys;
                    else if (o.Value(1).compare(QLatin1String("cb"), Qt::CaseInsensitive) == 0)
                        mode = MacroOutClipboard;
                    if (mode != f.OutputMode) {
                        f.OutputMode = mode;
                        rest.Set(normaliseLineEnds(rest.View().toString(), mode));
                    }
                }
            } else if (k == QLatin1String("autotext") || k == QLatin1String("prefix") ||
                       k == QLatin1String("postfix")) {
                const auto& source = k == QLatin1String("autotext") ? fHost.LastExecAutotext
                                     : k == QLatin1String("prefix") ? fHost.LastExecPrefix
                                                                    : fHost.LastExecPostfix;
                QString value = source ? source() : QString();
                if (k != QLatin1String("autotext") && value == QString(QChar(0)))
                    value.clear();
                // What the user typed is delivered as it stands.
                result += value;
            } else if (k == QLatin1String("parse") || k == QLatin1String("dictionary")) {
                // Nothing to do: the command is removed.
            } else {
                runStep(ctx, kind, keyword, arguments);
                if (canceled())
                    return;
            }
            break;
        }
        case TVekMacroType::mtFormElement:
        case TVekMacroType::mtSimKey:
        case TVekMacroType::mtLoop:
            break;
        }
    }

    if (canceled())
        return;
    const QStringView remaining = rest.View();
    if (f.OutputMode == MacroOutCollect) {
        result += remaining;
    } else {
        deliver(call, result.isEmpty() ? remaining.toString() : QString(result).append(remaining));
        result.clear();
        settle();
    }
    if (fHost.Log)
        log(7, QStringLiteral("Paste time2: %1").arg(clock.elapsed()));
}
