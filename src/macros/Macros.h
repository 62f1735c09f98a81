#pragma once
// The macro language: command table, keyword lookup, shared execution state and
// the routine convention.
//
// Command text is "{#" keyword [blank arguments] "}". The table `MacroCommands` is
// the one place that knows every command: keyword, kind, syntax line, text numbers.
// It is constant. The routines that carry commands out are not part of it: they
// are plugged in by keyword, so that each group of commands lives in a source file
// of its own and nothing here changes when a group is added.
//
// HOW A ROUTINE IS PLUGGED IN
//
//   1. The signature (every routine, every group):
//          bool MyRoutine(TMacroContext& ctx, const QString& arguments);
//      `arguments` is the argument text, already expanded by the interpreter.
//      Answer ctx.Succeed(text) on success (sets MacroResult, answers true), or
//      ctx.Fail(errorNumber) on failure (empties MacroResult, sets MacroError,
//      answers false). 1163 means the user cancelled (the whole insertion stops).
//      A routine never throws (the caller catches and logs anyway, as error 1164).
//      Services (clock, random, waits, dialogs, the main window, nested expansion,
//      budgets) come from ctx; see TMacroContext below. A routine that repeats or
//      grows text charges it first (ctx.ChargeRepetitions, ctx.ChargeOutput) and
//      fails with MacroErrBudget when refused. Results are delivered as they stand;
//      only macro text of the program's own goes back with ctx.SucceedMacro.
//
//   2. Registration, in the group's own source file:
//          void RegisterTextMacroRoutines()
//          {
//              RegisterMacroRoutine(u"uppercase", &MacroUppercase);
//              ...
//          }
//          Q_COREAPP_STARTUP_FUNCTION(RegisterTextMacroRoutines)
//      RegisterMacroRoutine accepts keywords of rows of kind 1 (function), 3 (action)
//      and 5 (loop) and answers false for anything else. Registering again replaces.
//      Q_COREAPP_STARTUP_FUNCTION runs the function once the application object
//      exists, whenever the object file is part of the program. Static archives drop
//      object files that nothing refers to, so the main window's start-up and every
//      test program also call the group's Register function themselves (it is
//      idempotent).
//
//   3. Interpreter steps that are not table routines (kind 2 insert/msgbox, kind 4
//      keys and mouse buttons, and the inline commands "setvar", "setphrase",
//      "explode", "balloon") are plugged in the same way with RegisterMacroStep
//      (MacroInterpreter.h). Until a routine or step is registered its command
//      answers error 1164 and writes a log line; it never pretends to succeed.

#include "input/PhraseExpander.h"
#include "macros/MacroOptions.h"

#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>

class QObject;
class TvekMWnd4;
class TCustomVekData;
class TMacroContext;

// The kind of a command; decides how the interpreter treats it.
enum class TVekMacroType : std::uint8_t {
    mtUnknown = 0,   // output unchanged
    mtFunction = 1,  // its routine answers text that replaces the command
    mtInsert = 2,    // phrase insertion or message box (interpreter step)
    mtAction = 3,    // acts on the system, yields no text
    mtSimKey = 4,    // simulated key or mouse button
    mtLoop = 5,      // repeats its body
    mtInline = 6,    // carried out by the interpreter itself
    mtFormElement = 7 // gathered into the fill-in form before expansion
};

// A set of kinds (the filter of the macro menu).
class TVekMacroTypes {
public:
    constexpr TVekMacroTypes() = default;
    constexpr TVekMacroTypes(std::initializer_list<TVekMacroType> kinds)
    {
        for (auto k : kinds)
            fBits |= bit(k);
    }
    constexpr bool Contains(TVekMacroType k) const { return (fBits & bit(k)) != 0; }
    constexpr void Include(TVekMacroType k) { fBits |= bit(k); }
    constexpr void Exclude(TVekMacroType k) { fBits &= std::uint8_t(~bit(k)); }
    constexpr bool IsEmpty() const { return fBits == 0; }
    constexpr bool operator==(const TVekMacroTypes&) const = default;

private:
    static constexpr std::uint8_t bit(TVekMacroType k) { return std::uint8_t(1u << unsigned(k)); }
    std::uint8_t fBits = 0;
};

// Error text numbers with a meaning across commands.
constexpr int MacroErrEmptyMenu = 1161;    // the phrase choice menu was empty
constexpr int MacroErrCancelled = 1163;    // the user cancelled: the insertion stops
constexpr int MacroErrNotAvailable = 1164; // no such command, or no phrase matches

// One row of the command table. The index of a row is the number the menu, the
// insert dialogs and the imports use; there is no row 62.
struct TMacroCommandRec {
    int Index;
    int TitleID;
    int LabelID;
    QLatin1String Syntax;
    QLatin1String Keyword; // lower case; empty for the key and mouse-button rows
    TVekMacroType Kind;
    bool HasRoutine;       // kinds 1, 3 and 5 are carried out by a routine
};

constexpr int MacroCommandCount = 86;
constexpr int MacroKeyRow = 40;         // "{#[simkey] ...}"
constexpr int MacroMouseButtonRow = 56; // "{#mousebutton}"
constexpr int MacroMailRow = 6;
constexpr int MacroInsertRow = 10;

// The rows in index order (MacroCommands()[i].Index is not i beyond row 61).
const TMacroCommandRec* MacroCommands();
// The row with the given index, or nullptr.
const TMacroCommandRec* MacroCommandRow(int index);

struct TMacroKeyName {
    QLatin1String Name;
    std::uint8_t ScanCode;   // 0: no key is pressed
    std::uint8_t VirtualKey; // only the keypad digits carry one; else 0
};
constexpr int MacroKeyNameCount = 59;
const TMacroKeyName* MacroKeyNames();
// Index into MacroKeyNames of a name (ignoring case), or -1.
int FindMacroKeyName(QStringView name);

struct TMacroMouseButtonName {
    QLatin1String Name;
    std::uint8_t Button; // virtual-key code of the button: 1 left, 4 middle, 2 right
};
constexpr int MacroMouseButtonCount = 3;
const TMacroMouseButtonName* MacroMouseButtonNames();
// Index into MacroMouseButtonNames (ignoring case), or -1.
int FindMacroMouseButton(QStringView name);

// The part of Text before its first blank, lower-cased (all of it without a blank).
QString GetMacroKeyword(QStringView text);
// The part of Text after its first blank; empty without a blank.
QString GetMacroArguments(QStringView text);
// The kind of the command whose keyword begins Text; mtUnknown when unknown.
TVekMacroType GetMacroType(QStringView text);
// The row index of a keyword ("email" gives the mail row, a key name row 40), or -1.
int GetMacroIndex(QStringView keyword);
// TitleID of a row; -1 for an index that is no row.
int GetMacroTitleID(int index);

// ---- Shared execution state (main thread only) -----------------------------------

// The state of one expansion of one phrase, shared by every nested expansion in it.
// The counters of the road's output routines (caret marker, characters delivered and
// typed, the saved clipboard) come from TDeliveryCounters.
struct TMacroState : TDeliveryCounters {
    // Output and failure of the last command routine.
    QString MacroResult;
    int MacroError = 0;
    // MacroResult is macro text of the program's own, to be expanded again
    // (TMacroContext::SucceedMacro); otherwise it is delivered as it stands.
    bool MacroResultIsMacro = false;
    // Texts from outside (form answers and the like) delivered so far in this
    // expansion: macro text built from arguments that took one in is never
    // expanded again.
    std::uint32_t OutsideTexts = 0;

    // Answers given in this expansion, so that a prompt asked twice is asked once.
    QStringList InputPrompts;
    QStringList InputAnswers;
    QStringList CalendarHeads;
    QList<QDateTime> CalendarValues;
    // {#insert ... -inherit}: autotexts and the items chosen for them.
    QStringList InheritAutotexts;
    QList<TCustomVekData*> InheritItems;

    // The typing routine's pending-state word (zeroed at the end).
    std::int32_t TypingPending = 0;
    // The window's document container used by the file commands.
    QObject* OleContainer = nullptr;

    // Budget of the expansion (see TMacroBudget); counted from ResetMacroState.
    std::int64_t CommandsRun = 0;
    std::int64_t Repetitions = 0;
};

// Caps on one expansion; running out stops it with a logged error and a message.
struct TMacroBudget {
    static constexpr int MaxInsertions = 20;                     // nested phrase insertions
    static constexpr std::int64_t MaxRepetitions = 100000;       // loop repetitions in all
    static constexpr std::int64_t MaxResultChars = 8 * 1024 * 1024; // 16 MB of UTF-16
    static constexpr std::int64_t MaxCommands = 2000000;         // commands executed
    static constexpr int MaxFrames = 400;                        // interpreter calls on the stack
};

// Text number of the message shown when an expansion runs out of its budget.
constexpr int MacroErrBudget = 1167;

TMacroState& MacroState();
// Start of an expansion: empties the answer lists, marker -1, counters zero.
void ResetMacroState(QObject* oleContainer);
// End of an expansion: zeroes the pending typing word and calls the clipboard
// restore, forced when ClipboardSaved is set (the restore itself writes nothing back
// unless the paste saved the clipboard).
void EndMacroExpansion();
// The clipboard restore that EndMacroExpansion calls (installed by the main window).
void SetMacroClipboardRestore(std::function<void(bool force)> restore);

QString GetMacroResult();
int GetMacroError();

// ---- Routines -----------------------------------------------------------------

using TMacroRoutine = std::function<bool(TMacroContext& ctx, const QString& arguments)>;

// Plugs in the routine of a row of kind 1, 3 or 5; false for any other keyword.
bool RegisterMacroRoutine(QStringView keyword, TMacroRoutine routine);
// Removes a routine (tests).
void UnregisterMacroRoutine(QStringView keyword);
bool HasMacroRoutine(QStringView keyword);

// Runs a command text (keyword, blank, arguments) through its row's routine, with
// the context of the running expansion (or a standalone one when none runs). A
// keyword without a routine: MacroResult empty, MacroError 1164, answer true; a
// row whose routine is not plugged in yet also logs that. Never throws.
bool ExecMacroCommand(const QString& text);
bool ExecMacroCommand(TMacroContext& ctx, const QString& text);
// The same with the keyword and the argument text apart, as the interpreter has them
// (a keyword holding a blank is joined and split as above).
bool ExecMacroCommand(TMacroContext& ctx, const QString& keyword, const QString& arguments);

// Logs "keyword: what" with the error number and answers ctx.Fail(error): the failure
// of a routine whose reason the user finds in the log.
bool FailLogged(TMacroContext& ctx, const char* keyword, const QString& what, int error);

#include "macros/MacroContext.h"
