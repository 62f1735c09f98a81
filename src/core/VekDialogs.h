#pragma once
// Message boxes, notices with their "do not show again" switches, and the small
// prompts (password, one line of text, failed save, allowed characters, several
// items, the input and calendar windows of the macros).
//
// Every entry point decides here what is shown (texts fetched by number, switches,
// the modal-dialog flag) and hands the finished request to the installed backend.
// The Qt backend (core/ui/QtDialogBackend.h) is installed by the program and by
// widget tests; other tests install fakes. With no backend installed every request
// is logged and answered as if the user had cancelled it.

#include <QDate>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// ---- Buttons and modal results ----------------------------------------------------

// Button n of the message forms; a set keeps bit n for button n.
enum TVekDlgButton : std::uint8_t {
    vdbYes = 1,
    vdbNo = 2,
    vdbOK = 3,
    vdbCancel = 4,
    vdbAll = 5,
    vdbHelp = 6,
};
using TVekDlgButtons = std::uint8_t;

constexpr TVekDlgButtons DlgButton(TVekDlgButton b) { return TVekDlgButtons(1u << b); }
constexpr TVekDlgButtons dbYesNo = DlgButton(vdbYes) | DlgButton(vdbNo);                     // 6
constexpr TVekDlgButtons dbOK = DlgButton(vdbOK);                                             // 8
constexpr TVekDlgButtons dbOKCancel = DlgButton(vdbOK) | DlgButton(vdbCancel);                // 24
constexpr TVekDlgButtons dbOKCancelHelp = dbOKCancel | DlgButton(vdbHelp);                    // 88
constexpr bool HasDlgButton(TVekDlgButtons set, TVekDlgButton b) { return (set & DlgButton(b)) != 0; }

// Modal results of the dialogs (0: not shown or no answer).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

// The result of closing a message form with Esc or its window frame. Check-box
// forms map Esc to Cancel, else to No; without either, closing counts as Cancel.
int DlgEscapeResult(TVekDlgButtons buttons, bool checkBoxForm);

// ---- Message table and switches ------------------------------------------------------

struct TVekMsgRow {
    int Caption;   // language text numbers
    int Message;
    int CheckBox;
    TVekDlgButtons Buttons;
};

constexpr int VekMsgRowCount = 24;      // rows 1..24
constexpr int NoticeSwitchCount = 29;   // switches 0..28

// Row 1..24 of the message table; nullptr for any other number.
const TVekMsgRow* VekMsgRow(int row);

// Key of switch 0..28 in the "Dialogs" section of config.xml; empty otherwise.
QString NoticeSwitchKey(int n);

// Switches with a meaning of their own beyond their notice.
enum TNoticeSwitch : int {
    nsMultiEdit = 19,
    nsFirstStart = 20,
    nsDelimBalloon = 25,
    nsPhraseWiz = 27,
    nsLastUsedBubble = 28,
};

// The switch for 0..28, True (shown) for any other number.
bool IsNoticeEnabled(int n);
// Sets switch 0..28; other numbers are ignored.
void SetNoticeEnabled(int n, bool value);
// All 29 switches back on (as at start).
void ResetNoticeSwitches();

// True while one of the modal dialogs of this module is open.
bool ModalDialogOpen();
// Marks a modal dialog open for its life time (nests); the merge dialog uses it too.
class TModalDialogGuard {
public:
    TModalDialogGuard();
    ~TModalDialogGuard();
    TModalDialogGuard(const TModalDialogGuard&) = delete;
    TModalDialogGuard& operator=(const TModalDialogGuard&) = delete;
};

// Captions of buttons 0..6 (filled from language texts 810..816 when the program
// translates its interface); empty until then.
QString DlgButtonCaption(int index);
void SetDlgButtonCaption(int index, const QString& caption);
// Fills the seven captions from language texts 810..816.
void TranslateDlgButtonCaptions();

// Texts already reported in this run: answers True when Text was not in the list
// (and adds it), False when it had been reported before.
bool AddReportedText(const QString& text);
void ClearReportedTexts();

// ---- Text helpers -----------------------------------------------------------------

// Fills the "%s" and "%d" places of a translated format in order with Args; "%%" is
// a percent sign; any other "%" and places beyond Args stay as they are. A stray
// "%" in a translation can therefore never break the text.
QString SafeFormat(const QString& format, const QStringList& args);

// Shortens a path for display to about Limit characters by cutting out whole
// folder names in its middle and putting "..." in their place.
QString ShortenPathDisplay(const QString& path, int limit);

// ---- Notices and message forms ------------------------------------------------

// The notice of row 1..24 (taken modulo 128) in a check-box form, unless its
// switch is off; a ticked box switches the notice off. 0 when not shown.
int ShowNotice(int row);
// The same with the caller's message text.
int ShowNoticeEx(int row, const QString& text);

struct TCheckBoxDlgResult {
    int ModalResult = mrNone;
    bool Checked = false;
};
// A check-box form with everything given by the caller; no switch is touched.
// DefButton 0 means no default button.
TCheckBoxDlgResult ShowCheckBoxDlg(const QString& caption, const QString& message,
                                   const QString& checkCaption, bool checked, int defButton,
                                   TVekDlgButtons buttons);

// A message form with the given buttons.
int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons buttons);
// A message form with the caption, message and buttons of row 1..24; 0 for other rows.
int ShowExMsgByNumber(int row);

// Message-box flags: button sets and default-button choice.
enum TMessageBoxFlags : int {
    mbOK = 0,
    mbOKCancel = 1,
    mbYesNoCancel = 3,
    mbYesNo = 4,
    mbDefButton2 = 0x100,
    mbDefButton3 = 0x200,
    // The program shows the box unasked: it leaves the keyboard to the program the user
    // types in until it is clicked.
    mbUnasked = 0x1000,
};
// A modal message box over everything; answers 1 OK, 2 Cancel, 6 Yes, 7 No.
int ShowMessageBox(const QString& text, const QString& caption, int flags);

// ---- Prompts -----------------------------------------------------------------------

struct TPassDlgResult {
    int ModalResult = mrNone;
    QString Password;       // empty unless confirmed
    bool Disable = false;   // the "reset password" box, when offered and confirmed
};
// Password of a phrase file. Format (or language text 1911 when empty) gets the
// file name shortened to 32 characters; Warn shows the label in red; Offer shows
// the box that switches the password off.
TPassDlgResult ShowPassDlg(const QString& format, const QString& fileName, bool warn, bool offer);

// The text of a confirmed PasswordInputBox whose field was empty.
inline const QString PasswordCanceledText = QStringLiteral("<!canceled!>");
// A masked prompt: the typed password, PasswordCanceledText when confirmed empty,
// empty when cancelled.
QString PasswordInputBox(const QString& caption, const QString& prompt);

// One line of text; empty when cancelled.
QString ShowInputExDlg(const QString& caption, const QString& prompt, const QString& initial);

// After a failed save: 0 save again, 1 choose another location, -1 cancelled.
int ShowFailedSaveDlg(const QString& fileName);
// The same with its whole message given (which file, and why it failed).
int ShowFailedSaveDlg(const QString& fileName, const QString& message);

// Allowed characters with Tab and Enter as tokens: the edited characters (Tab
// first, then CR, then the rest), or Chars unchanged when cancelled.
QString ShowCharsSelectDlg(const QString& caption, const QString& prompt, const QString& chars);

struct TMultAppsResult {
    int Action = -1;          // 0 clone, 1 merge, 2 apply only the changes, -1 cancelled
    bool SubItems = false;
    bool SubFolders = false;
};
TMultAppsResult ShowMultAppsEditDlg(bool offerSubItems, bool offerSubFolders);

// The input window of the input macro.
struct TInputFormRequest {
    QString Caption;
    QString Origin;           // shown above the field when set: who opened the window
    QString Text;             // initial text of the field
    bool Single = true;       // one line (line breaks removed) or several lines
    bool IsMacroWindow = true;
    bool SavePosChecked = false;
    // Placement of a macro window (see GetMacroDialogPos): the remembered dialog
    // position and the caret of the target; an unset position and an empty caret
    // leave the window where the desktop puts it.
    QPoint SavedPos{INT32_MIN, INT32_MIN};
    QRect Caret;
};
struct TInputFormResult {
    int ModalResult = mrNone;
    QString Text;
    bool SavePosChecked = false;
    QPoint Position{INT32_MIN, INT32_MIN}; // where the window stood at its end
};
TInputFormResult ShowInputForm(const TInputFormRequest& request);

// The file-open dialog of the macros: Filter as pairs of description and pattern
// separated by "|" ("Text|*.txt|All|*"), DefaultExt added to a name typed without
// one. Answers the full path of the chosen file, empty when cancelled.
struct TOpenDialogRequest {
    QString Title;
    QString DefaultExt;
    QString Filter;
};
QString ShowOpenDialog(const TOpenDialogRequest& request);
// The filter list of the file dialogs ("Text (*.txt);;All (*)") for "|" pairs.
QString OpenDialogFilter(const QString& pairs);

// A coordinate of a remembered dialog position that was never set.
constexpr int DialogUnsetPos = INT32_MIN;

// Placement of the dialogs that macros open (the fill-in form, the calendar): the
// saved point when it lies on a desktop screen, else right of the caret, kept inside
// the work area of the screen nearest to it. SavedUsed: the saved point was taken
// (the dialog's remember-position box starts ticked then).
struct TMacroDialogPos {
    QPoint TopLeft;
    bool SavedUsed = false;
};
TMacroDialogPos GetMacroDialogPos(int width, int height, QPoint saved, QRect caret,
                                  const QList<QRect>& screens, const QList<QRect>& workAreas,
                                  int captionHeight, int frameHeight);

// The date picker of the calendar macro, placed by GetMacroDialogPos.
struct TCalendarRequest {
    QString Caption;
    QString Origin;           // shown above the calendar when set: who opened the window
    QDate SelectedDate;
    bool ShowManual = false;  // show the typed-date field
    QPoint SavedPos{DialogUnsetPos, DialogUnsetPos}; // the remembered dialog position
    QRect Caret;              // the caret of the target (desktop coordinates)
};
struct TCalendarResult {
    int ModalResult = mrNone;
    QDate SelectedDate;
    bool SavePosChecked = false;
    QPoint Position{DialogUnsetPos, DialogUnsetPos}; // where the dialog stood at its end
};
TCalendarResult ShowCalendarDialog(const TCalendarRequest& request);

// Remembered on-top state of the input window, shared by every input window.
bool InputFormStayOnTop();
void SetInputFormStayOnTop(bool value);

// Installed by the main window: a macro window opens (let the user's keys
// through the hook) or closes (block them again, give the focus back).
void SetMacroWindowHooks(std::function<void()> onShow, std::function<void()> onHide);
void NotifyMacroWindowShow();
void NotifyMacroWindowHide();

// ---- Balloons ---------------------------------------------------------------------

// Where the pointer of a balloon sits.
enum TBalloonPosition : int {
    bpTopLeft = 0, bpLeftTop, bpTopRight, bpRightTop,
    bpBottomLeft, bpLeftBottom, bpBottomRight, bpRightBottom, bpNone,
};
enum TBalloonKind : int { bkHelp = 0, bkWizard = 1, bkWizardAtControl = 2 };

struct TBalloonPlacement {
    TBalloonPosition Position = bpBottomLeft;
    int Left = 0;
    int Top = 0;
};
// Places a balloon of size W x H next to target R on work area A. Start is the
// position before the edge checks (bpBottomLeft for a new balloon); ForcedPosition,
// when not negative, replaces the result of the checks; TargetIsCheckBox applies to
// bkWizardAtControl.
TBalloonPlacement PlaceBalloon(TBalloonKind kind, const QRect& target, const QRect& workArea,
                               int width, int height, int indent = 15,
                               int forcedPosition = -1, bool targetIsCheckBox = false);

// The request handed to the backend for a balloon.
struct TBalloonRequest {
    TBalloonKind Kind = bkHelp;
    QRect Target;             // screen rectangle of the target
    QString Text;
    bool WithCheckBox = false;
    int Topic = -1;           // switch number of a help balloon, or -1
    int ForcedPosition = -1;
    bool TargetIsCheckBox = false;
    int Step = 0;
    int StepCount = 0;
    std::function<void(int)> OnStepChange;
};

// A help balloon next to a screen rectangle; nothing when its topic is switched off
// or another balloon cannot be closed.
void ShowHelpBalloon(const QRect& target, const QString& text, bool withCheckBox, int topic);
// A wizard balloon (only while switch 27 is on).
void ShowWizardBalloon(const QRect& controlRect, bool controlIsCheckBox, const QString& text,
                       int step, int stepCount, std::function<void(int)> onStepChange);
void ShowWizardBalloonAt(const QRect& target, const QString& text, int position, bool setPosition,
                         int step, int stepCount, std::function<void(int)> onStepChange);
// Closes the current balloon and stores its check box in its switch; False while
// a balloon is being opened or closed.
bool CloseBalloon();
bool BalloonShown();

// ---- The backend ------------------------------------------------------------------

// Finished requests, texts already translated. Each method shows its window
// modally (balloons modelessly) and answers what the user did.
class TVekDialogBackend {
public:
    virtual ~TVekDialogBackend() = default;

    struct CheckBoxDlg {
        QString Caption, Message, CheckCaption;
        bool Checked = false;
        int DefButton = 0;            // 0 none, else 1..6
        TVekDlgButtons Buttons = 0;
    };
    virtual TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg& request) = 0;
    virtual int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons buttons) = 0;
    virtual int ShowMessageBox(const QString& text, const QString& caption, int flags) = 0;

    struct PassDlg {
        QString Label;                // the finished label text
        bool Warn = false;
        bool Offer = false;
    };
    virtual TPassDlgResult ShowPassDlg(const PassDlg& request) = 0;
    // Answers mrOk with the entered text, or mrCancel.
    virtual int PasswordInputBox(const QString& caption, const QString& prompt, QString& password) = 0;
    virtual int ShowInputExDlg(const QString& caption, const QString& prompt, QString& text) = 0;
    // Message is the finished message text; answers 0, 1 or -1.
    virtual int ShowFailedSaveDlg(const QString& message, const QString& fileName) = 0;
    // Answers mrOk with the edited characters in Chars, or mrCancel.
    virtual int ShowCharsSelectDlg(const QString& caption, const QString& prompt, QString& chars) = 0;
    virtual TMultAppsResult ShowMultAppsEditDlg(bool offerSubItems, bool offerSubFolders) = 0;
    virtual TInputFormResult ShowInputForm(const TInputFormRequest& request) = 0;
    virtual TCalendarResult ShowCalendarDialog(const TCalendarRequest& request) = 0;
    // Answers the chosen path, empty when cancelled; without a window it logs and
    // answers empty.
    virtual QString ShowOpenDialog(const TOpenDialogRequest& request);

    // Shows a balloon; False when it could not be shown.
    virtual bool ShowBalloon(const TBalloonRequest& request) = 0;
    // Closes the shown balloon and answers the state of its check box.
    virtual bool CloseBalloon() = 0;
};

// Installs the backend (nullptr: back to the logging default) and answers the old one.
std::shared_ptr<TVekDialogBackend> SetVekDialogBackend(std::shared_ptr<TVekDialogBackend> backend);
TVekDialogBackend& VekDialogBackend();
