#pragma once
// The macro interpreter: expands the {#...} commands of a text at insertion time
// and, at the outer level, delivers the result through the paste side. It runs on
// the main thread. The main window holds one (TvekMWnd4::ParseMacros forwards to
// it); tests create their own with a fake host.
//
// Steps of kinds that have no table routine are plugged in with RegisterMacroStep:
//   kind 2 (mtInsert) under "insert", "phrase", "var", "msgbox" or "" (all of them):
//       step(ctx, keyword, expanded arguments); it appends to *ctx.Frame()->Result
//       when collecting or inserts on its own (ctx.ExpandInsertion) otherwise;
//   kind 4 (mtSimKey) under "": step(ctx, keyword as written, arguments as written
//       with the three-backslash escapes resolved); it parses and plays the keys;
//   kind 6 (mtInline) under "setvar", "setphrase", "explode", "balloon":
//       step(ctx, keyword, expanded arguments); no text.
// A step that is not plugged in logs and answers error 1164; the command yields
// nothing.

#include "core/VekDialogs.h"
#include "macros/Macros.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

using TMacroStep =
    std::function<void(TMacroContext& ctx, const QString& keyword, const QString& arguments)>;

// Plugs in an interpreter step; an empty keyword stands for every keyword of the kind.
void RegisterMacroStep(TVekMacroType kind, QStringView keyword, TMacroStep step);
void UnregisterMacroStep(TVekMacroType kind, QStringView keyword);

// Parameters of one interpreter call beside the text.
struct TParseMacrosArgs {
    int Depth = 0;
    std::uint8_t OutputMode = MacroOutClipboard;
    TSimRec* Sim = nullptr;
    QString ParentKeyword;
    bool UpperFirst = false;
    std::uint8_t PasteFlag = 0;
    QString Suffix;
    QString Prefix;
    bool IsHTML = false;
};

class TMacroInterpreter {
public:
    explicit TMacroInterpreter(TMacroHost host = {}, TvekMWnd4* window = nullptr);
    ~TMacroInterpreter();
    TMacroInterpreter(const TMacroInterpreter&) = delete;
    TMacroInterpreter& operator=(const TMacroInterpreter&) = delete;

    TMacroHost& Host() { return fHost; }
    TvekMWnd4* Window() { return fWindow; }

    // Expands Text; answers what was collected (OutputMode 255) and delivers the
    // rest through the output mode. Never throws: a failure inside is logged and
    // stops the insertion.
    void ParseMacros(const QString& text, const TParseMacrosArgs& args, QString& result);
    // Collect mode at depth 0, for callers that only want the text.
    QString Expand(const QString& text);

    // Pre-passes.
    // 1 no form control, 2 the form was confirmed, 0 cancelled.
    std::uint8_t ExpandFormMacros(QString& text);
    QString ExpandPlainTextMacros(const QString& text);
    QString ExpandRichTextMacros(const QString& rtf);
    QByteArray ExpandHTMLTextMacros(const QByteArray& html);

    // The interpreter whose expansion is running on this thread (innermost), or
    // nullptr.
    static TMacroInterpreter* Running();

    // Remembered position of the fill-in form (left, top); DialogUnsetPos when unset.
    QPoint FormPosition() const { return fFormPos; }

private:
    friend class TMacroContext;
    struct TCall;

    void parseMacros(const QString& text, const TParseMacrosArgs& args, QString& result,
                     bool insertion);
    void parse(TCall& call, QString text, bool upperFirst, const QString& suffix,
               const QString& prefix);
    void deliver(TCall& call, const QString& text);
    void outputLiteral(TCall& call, QStringView text);
    QString nested(TCall* call, const QString& text, const QString& parentKeyword, bool isHTML,
                   bool insertion);
    bool canceled();
    void cancel();
    void budgetExceeded(const QString& what);
    bool chargeOutput(std::int64_t characters);
    // Counts one more command of the expansion; false (the expansion stopped) past the
    // budget's number of commands.
    bool countCommand();
    // Runs a function command of a pre-pass and appends its result to out; false when
    // the result does not fit the output budget.
    bool runPrepassFunction(TMacroContext& ctx, const QString& keyword, const QString& arguments,
                            QString& out);
    void pause(int milliseconds);
    // The pause after a delivery, left out when the delivery has arrived.
    void settle();
    void log(int type, const QString& text);
    std::uint32_t keyDelay();
    void setKeyDelay(std::uint32_t value);
    const TFormModel* shownForm() const;
    TMacroFrame* currentFrame();
    std::uint8_t formPass(QString& text, TFormModel& form);
    QString elementArguments(const QString& text, int depth);
    QString plainPass(const QString& text, int depth);
    QString formatPass(const QString& text, bool html, int depth);
    // Runs a text pre-pass (a new expansion's budget starts afresh); an unexpected error
    // is logged under the pass's name and gives an empty result.
    template <class TResult, class TPass>
    TResult guardedPrepass(const char* passName, TPass&& pass);
    void runStep(TMacroContext& ctx, TVekMacroType kind, const QString& keyword,
                 const QString& arguments);

    TMacroHost fHost;
    TvekMWnd4* fWindow;
    std::vector<TCall*> fCalls;   // calls on the stack, outermost first
    int fInsertions = 0;          // nested phrase insertions running
    std::int64_t fProduced = 0;   // characters produced by commands in this expansion
    int fFormsShown = 0;          // calls on the stack that showed a form
    bool fBudgetStop = false;     // the running expansion ran out of its budget
    bool fOwnCanceled = false;    // paste-cancelled flag when the host has none
    std::uint32_t fOwnKeyDelay = 0;
    QPoint fFormPos{DialogUnsetPos, DialogUnsetPos};
};

