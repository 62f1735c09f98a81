#include "core/VekDialogs.h"

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/StrParseU.h"

#include <QSet>
#include <atomic>
#include <utility>

namespace {

// ---- Translation and logging ----------------------------------------------------

// Language text by number, and its caption form (cut before its hint part).
QString DlgText(int id)
{
    return FTLanguage().TranslateStr(id);
}

QString DlgCaption(int id)
{
    return FTLanguage().GetCaption(id, QString());
}

void DlgLog(const QString& text)
{
    Logger().Add(text, true, lmUI);
}

void DlgError(const QString& text, int code)
{
    Logger().Add(text + QStringLiteral("\r\nErrorCode: #") + QString::number(code), true, lmExceptions);
}

// ---- Tables -----------------------------------------------------------------

constexpr std::array<TVekMsgRow, VekMsgRowCount> kRows{{
    {824, 821, 830, dbYesNo},         // 1  ShowDeleteDlg
    {823, 820, 830, dbYesNo},         // 2  ShowDatalossDlg
    {825, 822, 830, dbOK},            // 3  ShowMacroErrorDlg
    {823, 828, 830, dbOKCancelHelp},  // 4  ShowExpertDlg
    {823, 829, 830, dbOK},            // 5  ShowHotkeyCheckDlg
    {823, 832, 830, dbYesNo},         // 6  ShowCharsNullDlg
    {823, 1, 830, dbYesNo},           // 7  ShowExtendedConfirmation
    {823, 1, 830, dbYesNo},           // 8  ShowFunDlg
    {823, 897, 830, dbYesNo},         // 9  ShowAppPhrase
    {823, 898, 830, dbYesNo},         // 10 ShowDetailsDlg
    {840, 819, 830, dbYesNo},         // 11 ShowBadAutotextDlg
    {837, 924, 830, dbOK},            // 12 ShowUpdateDialog
    {823, 927, 830, dbOKCancel},      // 13 ShowOptsChangeDlg
    {837, 937, 830, dbOK},            // 14 ShowUSBDlg
    {837, 939, 830, dbOK},            // 15 ShowNoneDelimDlg
    {837, 967, 830, dbOK},            // 16 ShowSearchInserts
    {840, 987, 830, dbYesNo},         // 17 ShowAsianCheck
    {840, 991, 830, dbYesNo},         // 18 ServerFoundCheck
    {840, 995, 830, dbYesNo},         // 19 ShowMultiEditDlg
    {840, 2709, 830, dbYesNo},        // 20 FirstStart
    {837, 2246, 830, dbYesNo},        // 21 ShowAllAppDlg
    {840, 2858, 830, dbYesNo},        // 22 ShowToolCloseDlg
    {840, 2956, 830, dbOK},           // 23 ShowExportPassDlg
    {840, 1, 830, dbOKCancel},        // 24 ShowDropBoxFilesDlg
}};

const char* const kSwitchKeys[NoticeSwitchCount] = {
    "ShowInsertDlg", "ShowDeleteDlg", "ShowDatalossDlg", "ShowMacroErrorDlg", "ShowExpertDlg",
    "ShowHotkeyCheckDlg", "ShowCharsNullDlg", "ShowExtendedConfirmation", "ShowFunDlg",
    "ShowAppPhrase", "ShowDetailsDlg", "ShowBadAutotextDlg", "ShowUpdateDialog",
    "ShowOptsChangeDlg", "ShowUSBDlg", "ShowNoneDelimDlg", "ShowSearchInserts", "ShowAsianCheck",
    "ServerFoundCheck", "ShowMultiEditDlg", "FirstStart", "ShowAllAppDlg", "ShowToolCloseDlg",
    "ShowExportPassDlg", "ShowDropBoxFilesDlg", "ShowDelimBalloon", "ShowDDDlg", "ShowPhraseWiz",
    "ShowLastUsedBubble",
};

// ---- Module state (main thread only) ------------------------------------------

struct TDialogState {
    std::array<bool, NoticeSwitchCount> Switches;
    int ModalDepth = 0;
    std::array<QString, 7> ButtonCaptions;
    QSet<QString> Reported;
    bool InputOnTop = true;
    std::function<void()> OnMacroShow, OnMacroHide;
    bool BalloonBusy = false;      // a balloon is being opened or closed
    bool BalloonShown = false;
    TBalloonKind BalloonKind = bkHelp;
    int BalloonTopic = -1;
    bool BalloonWithCheckBox = false;
    std::shared_ptr<TVekDialogBackend> Backend;

    TDialogState() { Switches.fill(true); }
};

TDialogState& State()
{
    static TDialogState s;
    return s;
}

// The backend used while none is installed: it logs the request and answers as
// if the user had cancelled it, so a headless run never blocks on a dialog.
class TLoggingBackend final : public TVekDialogBackend {
public:
    TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg& r) override
    {
        Log("check-box dialog", r.Caption, r.Message);
        return {DlgEscapeResult(r.Buttons, true), r.Checked};
    }
    int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons buttons) override
    {
        Log("message", caption, message);
        return DlgEscapeResult(buttons, false);
    }
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override
    {
        Log("message box", caption, text);
        switch (flags & 0xF) {
        case mbYesNo:
            return mrNo;
        case mbOK:
            return mrOk;
        default:
            return mrCancel;
        }
    }
    TPassDlgResult ShowPassDlg(const PassDlg& r) override
    {
        Log("password dialog", QString(), r.Label);
        return {mrCancel, QString(), false};
    }
    int PasswordInputBox(const QString& caption, const QString& prompt, QString&) override
    {
        Log("password box", caption, prompt);
        return mrCancel;
    }
    int ShowInputExDlg(const QString& caption, const QString& prompt, QString&) override
    {
        Log("input dialog", caption, prompt);
        return mrCancel;
    }
    int ShowFailedSaveDlg(const QString& message, const QString&) override
    {
        Log("failed-save dialog", QString(), message);
        return -1;
    }
    int ShowCharsSelectDlg(const QString& caption, const QString& prompt, QString&) override
    {
        Log("characters dialog", caption, prompt);
        return mrCancel;
    }
    TMultAppsResult ShowMultAppsEditDlg(bool, bool) override
    {
        Log("several-items dialog", QString(), QString());
        return {};
    }
    TInputFormResult ShowInputForm(const TInputFormRequest& r) override
    {
        Log("input window", r.Caption, QString());
        return {mrCancel, QString(), r.SavePosChecked};
    }
    TCalendarResult ShowCalendarDialog(const TCalendarRequest& r) override
    {
        Log("calendar", r.Caption, QString());
        return {mrCancel, r.SelectedDate, false};
    }
    bool ShowBalloon(const TBalloonRequest& r) override
    {
        Log("balloon", QString(), r.Text);
        return false;
    }
    bool CloseBalloon() override { return false; }

private:
    static void Log(const char* what, const QString& caption, const QString& text)
    {
        DlgLog(QStringLiteral("No dialog window available, %1 answered as cancelled: %2 %3")
                   .arg(QLatin1String(what), caption, text));
    }
};

TVekDialogBackend& DefaultBackend()
{
    static TLoggingBackend b;
    return b;
}

// Row number as the callers pass it (taken modulo 128), checked against the table.
const TVekMsgRow* RowOrLog(int row, const char* caller)
{
    const int n = row % 128;
    const TVekMsgRow* r = VekMsgRow(n);
    if (!r)
        DlgError(QStringLiteral("%1: no message row %2").arg(QLatin1String(caller)).arg(row), 1);
    return r;
}

// A file name shortened in its middle at a folder separator, keeping at least 8
// leading and 6 trailing characters.
QString ShortDisplayName(const QString& fileName, int maxLen)
{
    return ShortenTextMiddle(fileName, maxLen, 8, 6, u"/\\");
}

int CheckedDefButton(int defButton)
{
    if (defButton == 0)
        return 0;
    const int b = defButton % 128;
    if (b < vdbYes || b > vdbHelp) {
        DlgError(QStringLiteral("SetDefBtn: no button %1").arg(defButton), 2);
        return 0;
    }
    return b;
}

int ShowNoticeImpl(int row, const QString* text)
{
    const int n = row % 128;
    if (!IsNoticeEnabled(n))
        return mrNone;
    const TVekMsgRow* r = RowOrLog(row, "ShowNotice");
    if (!r)
        return mrNone;
    TModalDialogGuard modal;
    TVekDialogBackend::CheckBoxDlg req;
    req.Caption = DlgText(r->Caption);
    req.Message = text ? *text : DlgCaption(r->Message);
    req.CheckCaption = DlgCaption(r->CheckBox);
    req.Checked = false;
    req.DefButton = 0;
    req.Buttons = r->Buttons;
    const TCheckBoxDlgResult res = VekDialogBackend().ShowCheckBoxDlg(req);
    SetNoticeEnabled(n, !res.Checked);
    return res.ModalResult;
}

} // namespace

int DlgEscapeResult(TVekDlgButtons buttons, bool checkBoxForm)
{
    if (HasDlgButton(buttons, vdbCancel))
        return mrCancel;
    if (checkBoxForm && HasDlgButton(buttons, vdbNo))
        return mrNo;
    return mrCancel;
}

const TVekMsgRow* VekMsgRow(int row)
{
    if (row < 1 || row > VekMsgRowCount)
        return nullptr;
    return &kRows[std::size_t(row - 1)];
}

QString NoticeSwitchKey(int n)
{
    if (n < 0 || n >= NoticeSwitchCount)
        return QString();
    // Made once: the settings are read and written by these names many times.
    static const auto keys = [] {
        std::array<QString, NoticeSwitchCount> k;
        for (int i = 0; i < NoticeSwitchCount; ++i)
            k[std::size_t(i)] = QString::fromLatin1(kSwitchKeys[i]);
        return k;
    }();
    return keys[std::size_t(n)];
}

bool IsNoticeEnabled(int n)
{
    if (n < 0 || n >= NoticeSwitchCount)
        return true;
    return State().Switches[std::size_t(n)];
}

void SetNoticeEnabled(int n, bool value)
{
    if (n < 0 || n >= NoticeSwitchCount)
        return;
    State().Switches[std::size_t(n)] = value;
}

void ResetNoticeSwitches()
{
    State().Switches.fill(true);
}

bool ModalDialogOpen()
{
    return State().ModalDepth > 0;
}

TModalDialogGuard::TModalDialogGuard()
{
    ++State().ModalDepth;
}

TModalDialogGuard::~TModalDialogGuard()
{
    --State().ModalDepth;
}

QString DlgButtonCaption(int index)
{
    if (index < 0 || index >= 7)
        return QString();
    return State().ButtonCaptions[std::size_t(index)];
}

void SetDlgButtonCaption(int index, const QString& caption)
{
    if (index < 0 || index >= 7)
        return;
    State().ButtonCaptions[std::size_t(index)] = caption;
}

void TranslateDlgButtonCaptions()
{
    for (int i = 0; i < 7; ++i)
        SetDlgButtonCaption(i, DlgText(810 + i));
}

bool AddReportedText(const QString& text)
{
    auto& reported = State().Reported;
    if (reported.contains(text))
        return false;
    reported.insert(text);
    return true;
}

void ClearReportedTexts()
{
    State().Reported.clear();
}

QString SafeFormat(const QString& format, const QStringList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar k = format.at(i + 1);
            if (k == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if ((k == u's' || k == u'd') && next < args.size()) {
                out += args.at(next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString ShortenPathDisplay(const QString& path, int limit)
{
    // Both separators count, so that paths of this desktop shorten as well.
    auto isSep = [](QChar c) { return c == u'\\' || c == u'/'; };
    auto lastSep = [&](const QString& t, qsizetype from) {
        for (qsizetype i = from; i >= 0; --i)
            if (isSep(t.at(i)))
                return i;
        return qsizetype(-1);
    };
    auto nextSep = [&](const QString& t, qsizetype from) {
        for (qsizetype i = from; i < t.size(); ++i)
            if (isSep(t.at(i)))
                return i;
        return qsizetype(-1);
    };

    QString s = path;
    QChar upSep;
    while (s.size() >= 3 && s.startsWith(QLatin1String("..")) && isSep(s.at(2))) {
        upSep = s.at(2);
        s.remove(0, 3);
    }
    if (!upSep.isNull())
        s.prepend(QLatin1String("...") + upSep);

    // Room is kept for the "..." and separator that stand for the folders cut out.
    const int target = limit < 5 ? 2 : limit - 4;
    qsizetype insertAt = -1; // where the folders were cut out
    QChar sep;
    while (s.size() > target) {
        qsizetype mid = s.size() / 2 - 1; // 0-based middle character
        if (mid < 0)
            break;
        if (isSep(s.at(mid))) {
            if (mid == 0)
                return s;
            --mid;
        }
        const qsizetype b = lastSep(s, mid);
        const qsizetype e = nextSep(s, mid);
        if (b == e)
            break;
        if (e < 0) {
            if (b == 0) {
                const qsizetype last = lastSep(path, path.size() - 1);
                return last < 0 ? QString() : path.left(last + 1);
            }
            s.remove(0, b);
            insertAt = -1;
            break;
        }
        sep = s.at(e);
        s.remove(b + 1, e - b);
        insertAt = b + 1;
    }
    if (insertAt >= 0)
        s.insert(insertAt, QLatin1String("...") + sep);
    return s;
}

int ShowNotice(int row)
{
    return ShowNoticeImpl(row, nullptr);
}

int ShowNoticeEx(int row, const QString& text)
{
    return ShowNoticeImpl(row, &text);
}

TCheckBoxDlgResult ShowCheckBoxDlg(const QString& caption, const QString& message,
                                   const QString& checkCaption, bool checked, int defButton,
                                   TVekDlgButtons buttons)
{
    TModalDialogGuard modal;
    TVekDialogBackend::CheckBoxDlg req;
    req.Caption = caption;
    req.Message = message;
    req.CheckCaption = checkCaption;
    req.Checked = checked;
    req.DefButton = CheckedDefButton(defButton);
    req.Buttons = buttons;
    return VekDialogBackend().ShowCheckBoxDlg(req);
}

int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons buttons)
{
    TModalDialogGuard modal;
    return VekDialogBackend().ShowExMsg(caption, message, buttons);
}

int ShowExMsgByNumber(int row)
{
    const TVekMsgRow* r = RowOrLog(row, "ShowExMsgByNumber");
    if (!r)
        return mrNone;
    return ShowExMsg(DlgText(r->Caption), DlgText(r->Message), r->Buttons);
}

int ShowMessageBox(const QString& text, const QString& caption, int flags)
{
    TModalDialogGuard modal;
    return VekDialogBackend().ShowMessageBox(text, caption, flags);
}

TPassDlgResult ShowPassDlg(const QString& format, const QString& fileName, bool warn, bool offer)
{
    TModalDialogGuard modal;
    TVekDialogBackend::PassDlg req;
    const QString fmt = format.isEmpty() ? DlgCaption(1911) : format;
    req.Label = SafeFormat(fmt, {ShortDisplayName(fileName, 32)});
    req.Warn = warn;
    req.Offer = offer;
    TPassDlgResult res = VekDialogBackend().ShowPassDlg(req);
    if (res.ModalResult != mrOk) {
        res.Password.clear();
        res.Disable = false;
    } else if (!offer) {
        res.Disable = false;
    }
    return res;
}

QString PasswordInputBox(const QString& caption, const QString& prompt)
{
    TModalDialogGuard modal;
    QString password;
    if (VekDialogBackend().PasswordInputBox(caption, prompt, password) != mrOk)
        return QString();
    return password.isEmpty() ? PasswordCanceledText : password;
}

QString ShowInputExDlg(const QString& caption, const QString& prompt, const QString& initial)
{
    TModalDialogGuard modal;
    QString text = initial;
    if (VekDialogBackend().ShowInputExDlg(caption, prompt, text) != mrOk)
        return QString();
    return text;
}

int ShowFailedSaveDlg(const QString& fileName)
{
    return ShowFailedSaveDlg(fileName, SafeFormat(DlgCaption(2230), {ShortDisplayName(fileName, 60)}));
}

int ShowFailedSaveDlg(const QString& fileName, const QString& message)
{
    TModalDialogGuard modal;
    const int answer = VekDialogBackend().ShowFailedSaveDlg(message, fileName);
    return (answer == 0 || answer == 1) ? answer : -1;
}

QString ShowCharsSelectDlg(const QString& caption, const QString& prompt, const QString& chars)
{
    TModalDialogGuard modal;
    QString edited = chars;
    if (VekDialogBackend().ShowCharsSelectDlg(caption, prompt, edited) != mrOk)
        return chars;
    return edited;
}

TMultAppsResult ShowMultAppsEditDlg(bool offerSubItems, bool offerSubFolders)
{
    TModalDialogGuard modal;
    TMultAppsResult res = VekDialogBackend().ShowMultAppsEditDlg(offerSubItems, offerSubFolders);
    if (res.Action < 0 || res.Action > 2)
        return {};
    return res;
}

TInputFormResult ShowInputForm(const TInputFormRequest& request)
{
    TModalDialogGuard modal;
    TInputFormResult res = VekDialogBackend().ShowInputForm(request);
    if (request.Single)
        res.Text.remove(u'\r').remove(u'\n');
    return res;
}

TCalendarResult ShowCalendarDialog(const TCalendarRequest& request)
{
    TModalDialogGuard modal;
    return VekDialogBackend().ShowCalendarDialog(request);
}

bool InputFormStayOnTop()
{
    return State().InputOnTop;
}

void SetInputFormStayOnTop(bool value)
{
    State().InputOnTop = value;
}

void SetMacroWindowHooks(std::function<void()> onShow, std::function<void()> onHide)
{
    State().OnMacroShow = std::move(onShow);
    State().OnMacroHide = std::move(onHide);
}

void NotifyMacroWindowShow()
{
    if (State().OnMacroShow)
        State().OnMacroShow();
}

void NotifyMacroWindowHide()
{
    if (State().OnMacroHide)
        State().OnMacroHide();
}

TBalloonPlacement PlaceBalloon(TBalloonKind kind, const QRect& target, const QRect& workArea,
                               int width, int height, int indent, int forcedPosition,
                               bool targetIsCheckBox)
{
    // Edges as the window system counts them: right and bottom exclusive.
    const int rLeft = target.x(), rTop = target.y();
    const int rRight = target.x() + target.width(), rBottom = target.y() + target.height();
    const int aRight = workArea.x() + workArea.width(), aTop = workArea.y();

    TBalloonPosition pos = bpBottomLeft;
    const int reach = kind == bkHelp ? rLeft + width : rRight + width;
    if (reach > aRight)
        pos = bpBottomRight;
    if (rTop - height < aTop)
        pos = pos == bpBottomRight ? bpTopRight : bpTopLeft;
    if (forcedPosition >= bpTopLeft && forcedPosition <= bpNone)
        pos = TBalloonPosition(forcedPosition);

    TBalloonPlacement p;
    p.Position = pos;
    if (pos == bpTopLeft || pos == bpBottomLeft) {
        switch (kind) {
        case bkHelp:
            p.Left = rRight - indent + 2;
            break;
        case bkWizard:
            p.Left = rRight - indent - 3;
            break;
        case bkWizardAtControl:
            p.Left = targetIsCheckBox ? rLeft - indent + 7 : rRight - indent - 3;
            break;
        }
    } else {
        p.Left = rLeft - width + indent - 2;
    }
    p.Top = (pos == bpBottomLeft || pos == bpBottomRight) ? rTop - height - 2 : rBottom + 2;
    return p;
}

namespace {

// Hands a balloon to the backend once the previous one is gone.
void OpenBalloon(const TBalloonRequest& req)
{
    TDialogState& st = State();
    if (!CloseBalloon() || st.BalloonBusy)
        return;
    st.BalloonBusy = true;
    bool shown = false;
    try {
        shown = VekDialogBackend().ShowBalloon(req);
    } catch (...) {
        st.BalloonBusy = false;
        throw;
    }
    st.BalloonBusy = false;
    st.BalloonShown = shown;
    st.BalloonKind = req.Kind;
    st.BalloonTopic = req.Topic;
    st.BalloonWithCheckBox = req.WithCheckBox;
}

} // namespace

void ShowHelpBalloon(const QRect& target, const QString& text, bool withCheckBox, int topic)
{
    if (topic >= 0 && topic < NoticeSwitchCount && !IsNoticeEnabled(topic))
        return;
    TBalloonRequest req;
    req.Kind = bkHelp;
    req.Target = target;
    req.Text = text;
    req.WithCheckBox = withCheckBox;
    req.Topic = topic;
    OpenBalloon(req);
}

void ShowWizardBalloon(const QRect& controlRect, bool controlIsCheckBox, const QString& text,
                       int step, int stepCount, std::function<void(int)> onStepChange)
{
    if (!IsNoticeEnabled(nsPhraseWiz) || !controlRect.isValid())
        return;
    TBalloonRequest req;
    req.Kind = bkWizardAtControl;
    req.Target = controlRect;
    req.Text = text;
    req.WithCheckBox = true;
    req.TargetIsCheckBox = controlIsCheckBox;
    req.Step = step;
    req.StepCount = stepCount;
    req.OnStepChange = std::move(onStepChange);
    OpenBalloon(req);
}

void ShowWizardBalloonAt(const QRect& target, const QString& text, int position, bool setPosition,
                         int step, int stepCount, std::function<void(int)> onStepChange)
{
    if (!IsNoticeEnabled(nsPhraseWiz))
        return;
    TBalloonRequest req;
    req.Kind = bkWizard;
    req.Target = target;
    req.Text = text;
    req.WithCheckBox = true;
    req.ForcedPosition = setPosition ? position : -1;
    req.Step = step;
    req.StepCount = stepCount;
    req.OnStepChange = std::move(onStepChange);
    OpenBalloon(req);
}

bool CloseBalloon()
{
    TDialogState& st = State();
    if (st.BalloonBusy)
        return false;
    if (!st.BalloonShown)
        return true;
    st.BalloonBusy = true;
    bool checked = false;
    try {
        checked = VekDialogBackend().CloseBalloon();
    } catch (...) {
        st.BalloonBusy = false;
        st.BalloonShown = false;
        throw;
    }
    st.BalloonBusy = false;
    st.BalloonShown = false;
    if (st.BalloonKind == bkHelp) {
        if (st.BalloonTopic >= 0 && st.BalloonTopic < NoticeSwitchCount)
            SetNoticeEnabled(st.BalloonTopic, !(st.BalloonWithCheckBox && checked));
    } else {
        SetNoticeEnabled(nsPhraseWiz, !checked);
    }
    return true;
}

bool BalloonShown()
{
    return State().BalloonShown;
}

std::shared_ptr<TVekDialogBackend> SetVekDialogBackend(std::shared_ptr<TVekDialogBackend> backend)
{
    std::swap(State().Backend, backend);
    return backend;
}

TVekDialogBackend& VekDialogBackend()
{
    if (State().Backend)
        return *State().Backend;
    return DefaultBackend();
}

TMacroDialogPos GetMacroDialogPos(int width, int height, QPoint saved, QRect caret,
                                  const QList<QRect>& screens, const QList<QRect>& workAreas,
                                  int captionHeight, int frameHeight)
{
    if (saved.x() != DialogUnsetPos && saved.y() != DialogUnsetPos) {
        for (const QRect& s : screens)
            if (s.contains(saved))
                return {saved, true};
    }
    int left = caret.x() + caret.width();
    int top = caret.y() - captionHeight - frameHeight - 4;
    // The screen nearest to the caret.
    int best = -1;
    qint64 bestDistance = 0;
    const QPoint c = caret.center();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect& s = screens.at(i);
        const qint64 dx = c.x() < s.left() ? s.left() - c.x() : c.x() > s.right() ? c.x() - s.right() : 0;
        const qint64 dy = c.y() < s.top() ? s.top() - c.y() : c.y() > s.bottom() ? c.y() - s.bottom() : 0;
        const qint64 d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best >= 0) {
        const QRect w = best < workAreas.size() ? workAreas.at(best) : screens.at(best);
        if (left + width > w.x() + w.width())
            left = w.x() + w.width() - width;
        else if (left < w.x())
            left = w.x();
        if (top + height > w.y() + w.height())
            top = w.y() + w.height() - height;
        else if (top < w.y())
            top = w.y();
    } else {
        const QRect w = workAreas.isEmpty() ? QRect() : workAreas.first();
        left = (w.width() - width) / 2;
        top = (w.height() - height) / 2;
    }
    return {{left, top}, false};
}

QString TVekDialogBackend::ShowOpenDialog(const TOpenDialogRequest& request)
{
    DlgLog(QStringLiteral("No dialog window available, file dialog answered as cancelled: %1")
               .arg(request.Title));
    return QString();
}

QString ShowOpenDialog(const TOpenDialogRequest& request)
{
    TModalDialogGuard modal;
    return VekDialogBackend().ShowOpenDialog(request);
}

QString OpenDialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Patterns are separated by ";" in the pairs and by blanks in the dialog.
        const QString patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts).join(u' ').trimmed();
        if (!patterns.isEmpty())
            filters << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns);
    }
    return filters.join(QLatin1String(";;"));
}
