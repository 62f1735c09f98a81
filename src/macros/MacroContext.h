#pragma once
// What a macro routine or interpreter step may use: the shared state, the services
// of its surroundings (TMacroHost), the interpreter call it runs in (TMacroFrame)
// and nested expansion. Included by Macros.h; include that one.

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class TvekMWnd4;
class TMacroInterpreter;
class TFormModel;
class TCustomVekData;
class TExMenuItem;
class TExPopupMenu;
struct TMacroState;
struct TSimRec;

// Output modes of the interpreter.
constexpr std::uint8_t MacroOutClipboard = 0;
constexpr std::uint8_t MacroOutKeys = 1;
constexpr std::uint8_t MacroOutCollect = 255;

// The services the macro language needs of the rest of the program. The main
// window fills them with its own routines; tests and the expansion harness with
// fakes. A service left empty answers a clear failure (and logs it) or, for the
// purely informative ones (Log, Wait), does nothing.
struct TMacroHost {
    // Time and chance (injectable so that tests are exact).
    std::function<QDateTime()> Now;
    std::function<std::uint32_t(std::uint32_t bound)> Random; // 0 <= r < bound
    // Waits while window messages keep being handled.
    std::function<void(int milliseconds)> Wait;
    // Debug log: message type and text (the log adds date and time when stamped).
    std::function<void(int type, const QString& text)> Log;

    // Delivery into the target window.
    std::function<bool(const QString& text, std::uint8_t pasteFlag)> PasteByClipboard;
    std::function<bool(const QString& text, std::uint8_t pasteFlag, bool extraInfo)> PasteKeyByKey;
    // True when every delivery since the last call is known to be in the target's
    // hands ahead of anything sent after it (typed keys; a paste whose data the target
    // fetched): the pause that lets the target catch up is then left out. Empty: never
    // known.
    std::function<bool()> DeliveryArrived;
    // Tells the hook thread to hold keys (true) or to let them pass (false).
    std::function<void(bool hold)> BlockKeyboard;
    // The paste-cancelled flag of the main window (Escape during a paste, error 1163).
    std::function<bool()> PasteCanceled;
    std::function<void(bool)> SetPasteCanceled;
    // Milliseconds between simulated keys, and the marker of the program's own keys.
    std::function<std::uint32_t()> KeyDelay;
    std::function<void(std::uint32_t)> SetKeyDelay;
    std::function<bool()> KeyExtraInfo;

    // Texts by number from the language library.
    std::function<QString(int number)> Text;
    // The notice shown when an action fails ("ShowMacroErrorDlg"): whether it is
    // switched on, and showing it with the error text.
    std::function<bool()> ErrorNoticeEnabled;
    std::function<void(const QString& text)> ShowErrorNotice;
    // A plain message to the user (budget exhausted and the like).
    std::function<void(const QString& text)> ShowMessage;
    // Before and after a macro dialog (the hook lets keys pass meanwhile).
    std::function<void()> BeginDialog;
    std::function<void()> EndDialog;

    // The phrase being inserted: its abbreviation and the characters typed around it.
    std::function<QString()> LastExecAutotext;
    std::function<QString()> LastExecPrefix;
    std::function<QString()> LastExecPostfix;
    // A simple phrase reference of the pre-passes: the plain text of the one phrase
    // under the autotext, or a variable's value (advancing it); nothing otherwise.
    std::function<std::optional<QString>(const QString& autotext)> ResolveAutotext;

    // Shows the fill-in form modally: 2 confirmed, anything else cancelled.
    std::function<int(TFormModel& form)> ShowForm;
    // Shows a filled phrase choice menu modally at the caret of the target window and
    // answers the chosen entry (nullptr: no choice). Empty: no choice menu here.
    std::function<TExMenuItem*(TExPopupMenu& menu)> ShowChoiceMenu;
    // Caret rectangle of the foreground window in screen coordinates (may be empty).
    std::function<QRect()> CaretRect;
    // Asked before each command runs (keyword in lower case, or the key name of a
    // key command, and its kind); a command it refuses does not run and the whole
    // insertion stops. Empty: every command runs. The main window sets it while it
    // expands text that came from outside, such as a link.
    std::function<bool(const QString& keyword, TVekMacroType kind)> CommandAllowed;
    // Asked before a stored phrase or variable that a command reached ({#insert} and its
    // synonyms, the phrase named by a message box's answer, a simple reference of the
    // pre-passes) is used; a phrase it refuses is not used and the whole insertion
    // stops. Empty: every phrase may be used. Set with CommandAllowed.
    std::function<bool(const TCustomVekData* item)> PhraseAllowed;
    // Set while text from outside (a link) is expanded: who opened the dialogs that
    // text opens (the fill-in form, a message box). They show it plainly, so that a
    // caption and text chosen outside are not taken for the program's own.
    QString DialogOrigin;
};

// One call of the interpreter (one text being expanded).
struct TMacroFrame {
    int Depth = 0;
    std::uint8_t OutputMode = MacroOutCollect;
    TSimRec* Sim = nullptr;
    QString ParentKeyword;
    std::uint8_t PasteFlag = 0;
    bool IsHTML = false;
    const QString* Text = nullptr; // the whole text of this call as it was given
    QString* Result = nullptr;     // what this call has collected so far
    std::uint32_t StartKeyDelay = 0; // key delay when the call began
};

class TMacroContext {
public:
    TMacroContext(TMacroInterpreter& interpreter, TMacroFrame* frame)
        : fInterpreter(interpreter), fFrame(frame) {}

    TMacroState& State();
    TMacroHost& Host();
    TMacroInterpreter& Interpreter() { return fInterpreter; }
    // The main window, when the interpreter runs in one (nullptr in plain tests).
    TvekMWnd4* Window();
    // The interpreter call in which the command stands (nullptr for a standalone
    // ExecMacroCommand outside any expansion).
    TMacroFrame* Frame() { return fFrame; }

    // MacroResult := result; answers true. The result is delivered as it stands.
    bool Succeed(const QString& result);
    // As Succeed, for macro text that the program itself produced (a loop's repeated
    // body, the paste and copy macros of the clipboard commands): the interpreter
    // expands it in its turn. Never for text that came from outside (clipboard,
    // files, environment, web replies, input and form answers).
    bool SucceedMacro(const QString& macroText);
    // As Succeed, for text that came from outside (clipboard, files, environment,
    // directory, typed answers): it is counted, so that macro text built around it
    // is never expanded again.
    bool SucceedOutside(const QString& text);
    // MacroResult := empty, MacroError := error; answers false.
    bool Fail(int error);

    // Expands text as a nested call (Depth + 1, collecting) and answers its output.
    // ParentKeyword names the command whose text is expanded.
    QString ExpandNested(const QString& text, const QString& parentKeyword = {},
                         bool isHTML = false);
    // Expands the text of a referenced phrase as a nested call collecting its
    // output; counts against the budget of nested phrase insertions.
    QString ExpandPhrase(const QString& text, bool isHTML = false);
    // Runs a whole insertion of text in an output mode of the paste side (phrase
    // references in the paste modes); counts against the insertion budget.
    void ExpandInsertion(const QString& text, std::uint8_t outputMode, std::uint8_t pasteFlag,
                         bool isHTML = false);
    // Stops the whole insertion (error 1163 and the like).
    void CancelInsertion();
    bool Canceled();

    // Budget: false when the expansion may not take that many more loop
    // repetitions or characters of output; the expansion is then stopped with a
    // logged error and a message, and the caller answers Fail(MacroErrBudget).
    bool ChargeRepetitions(std::int64_t count);
    bool ChargeOutput(std::int64_t characters);

    QDateTime Now();
    std::uint32_t Random(std::uint32_t bound);
    void Wait(int milliseconds);
    void Log(int type, const QString& text);
    QString Text(int number);

private:
    TMacroInterpreter& fInterpreter;
    TMacroFrame* fFrame;
};
