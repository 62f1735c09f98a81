// Requests of a second start and of "phr://" links: the receiving side of the
// second-instance message and the main window's handlers that carry the requests out.
//
// A link can come from any web page or document. Text that a link asks to expand is
// expanded with the commands that act on the computer (programs, files, mail, web
// services, keys and mouse, changes of the phrase library) refused unless the user
// allows them once for that link; "execctrl" operates the controls of the manager's
// view at once and any other control only with that same consent. The
// switches of a second start keep their full power: they come from the user's own
// session.

#include "app/RescueNotice.h"
#include "app/ShellInternal.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/InetU.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "input/KeyBd.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroOptions.h"
#include "macros/MainWndMacros.h"
#include "model/VekData.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekPermissions.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/Desktop.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QTimer>
#include <cstring>
#include <exception>

namespace {

TImportHandlers& importHandlers()
{
    static TImportHandlers h;
    return h;
}

QString Title()
{
    return QString::fromLatin1(TProgramBlock::ApplicationTitle);
}

// Components that a link may operate: those that only show something.
const QStringList& HarmlessControls()
{
    // Controls of the manager's view: they change how the manager shows the phrases,
    // never the phrases, the files or anything outside the program.
    static const QStringList names = {QStringLiteral("WrapAct"),      QStringLiteral("GutterAct"),
                                      QStringLiteral("FontBiggerAct"), QStringLiteral("FontSmallerAct"),
                                      QStringLiteral("FontDefaultAct"), QStringLiteral("FindRepAct")};
    return names;
}

// Commands that act outside the text being typed: on programs, files, the network,
// the keyboard and mouse, the clipboard, the environment or the phrase library.
bool IsLinkSensitive(const QString& Keyword, TVekMacroType Kind)
{
    static const QStringList harmlessActions = {QStringLiteral("sleep"), QStringLiteral("cursor")};
    static const QStringList sensitiveOthers = {
        QStringLiteral("adldap"),     QStringLiteral("clipboard"),       QStringLiteral("insertclipboard"),
        QStringLiteral("env"),        QStringLiteral("textfile"),        QStringLiteral("imgfile"),
        QStringLiteral("wordfile"),   QStringLiteral("rtffile"),         QStringLiteral("htmlfile"),
        QStringLiteral("insertfile"), QStringLiteral("bitly"),           QStringLiteral("translate"),
        QStringLiteral("langdetect"), QStringLiteral("dde"),             QStringLiteral("opendlg"),
        QStringLiteral("setvar"),     QStringLiteral("setphrase"),       QStringLiteral("explode"),
        QStringLiteral("dictionary"), QStringLiteral("balloon"),
        // What the computer is: typed into a page, it tells the page.
        QStringLiteral("os"),         QStringLiteral("vekversion"),      QStringLiteral("getlayout"),
        QStringLiteral("mouseposition"), QStringLiteral("mousex"),       QStringLiteral("mousey"),
    };
    switch (Kind) {
    case TVekMacroType::mtAction: return !harmlessActions.contains(Keyword);
    case TVekMacroType::mtSimKey: return true;
    default: return sensitiveOthers.contains(Keyword);
    }
}

bool LinkOutOfTime(TvekMWnd4& W)
{
    const qint64 deadline = W.Input.InsertDeadline;
    if (deadline <= 0 || Desktop().Clock().TickCount() < deadline)
        return false;
    W.DoLog(QStringLiteral("The link's insertion ran out of its time and was stopped"), lmGeneral, true);
    return true;
}

// The link's consent question, asked once per link; What names what acts.
bool LinkConsent(TvekMWnd4& W, const QString& What);

// Asked by the interpreter before each command of a link's text.
bool LinkCommandAllowed(TvekMWnd4& W, const QString& Keyword, TVekMacroType Kind)
{
    if (LinkOutOfTime(W))
        return false;
    if (!IsLinkSensitive(Keyword, Kind))
        return true;
    return LinkConsent(W, Keyword.isEmpty() ? QStringLiteral("keys") : Keyword);
}

// A question of a link's request to the user.
bool AskAboutLink(TvekMWnd4& W, const QString& Question)
{
    // The user's keys must reach the question while the hook holds them.
    NotifyMacroWindowShow();
    const bool allowed = W.Shell->Env.Ui.Dialogs->ConfirmLinkCommands(Title(), Question);
    NotifyMacroWindowHide();
    return allowed;
}

bool LinkConsent(TvekMWnd4& W, const QString& What)
{
    int& answer = W.Shell->LinkConfirmation;
    if (answer == 0) {
        const bool allowed = AskAboutLink(W, ShellTextF(3100, {What}));
        answer = allowed ? 1 : -1;
        W.DoLog(QStringLiteral("Link commands %1 by the user").arg(allowed ? QStringLiteral("allowed") : QStringLiteral("refused")),
                lmGeneral, true);
    }
    return answer == 1;
}

// A phrase that the user keeps from others: its file (or one that holds it) asks for
// a password, or a folder above it lets only some users read it.
bool IsProtectedPhrase(const TCustomVekData* Item)
{
    for (const TCustomVekFolder* f = Item->ParentData(); f; f = f->ParentData()) {
        if (const auto* file = dynamic_cast<const TCustomVekFile*>(f); file && !file->fPwd.isEmpty())
            return true;
        if (const TVekPermissions* p = f->Permissions();
            p && !(p->ReadUsers().isEmpty() && p->ReadGroups().isEmpty() && p->ReadDomains().isEmpty()))
            return true;
    }
    return false;
}

// A link may type a protected phrase into whatever window asked for it only when the
// user says so, for each link: the phrases the link names itself and those its text
// reaches through a command ({#insert}, a message box's answer, a form's element).
// One question covers the protected phrases found together (the popup of several).
bool ProtectedPhrasesAllowed(TvekMWnd4& W, const QList<const TCustomVekData*>& Found)
{
    QHash<const TCustomVekData*, bool>& answers = W.Shell->LinkPhraseAnswers;
    const TCustomVekData* asked = nullptr;
    for (const TCustomVekData* item : Found)
        if (IsProtectedPhrase(item)) {
            if (const auto known = answers.constFind(item); known != answers.cend()) {
                if (!*known)
                    return false;
                continue;
            }
            asked = item;
            break;
        }
    if (!asked)
        return true;
    const bool allowed = AskAboutLink(W, ShellTextF(3140, {asked->Description()}));
    W.DoLog(QStringLiteral("A link's request for the protected phrase \"%1\" %2 by the user")
                .arg(asked->Description(), allowed ? QStringLiteral("allowed") : QStringLiteral("refused")),
            lmGeneral, true);
    for (const TCustomVekData* item : Found)
        if (IsProtectedPhrase(item) && !answers.contains(item))
            answers.insert(item, allowed);
    return allowed;
}

// The phrases a phrase reference of Text names as written ({#insert name} and its
// synonyms; a name that a command computes is known only when it runs).
QList<const TCustomVekData*> NamedPhrases(TvekMWnd4& W, const QString& Keyword, const QString& Text, qsizetype From)
{
    QList<const TCustomVekData*> named;
    const qsizetype close = Text.indexOf(u'}', From);
    if (!W.PhraseData || Keyword == QLatin1String("msgbox") || close < 0)
        return named;
    const QString arguments = Text.mid(From, close - From).trimmed();
    if (arguments.contains(u'{'))
        return named;
    QList<TVekData*> found;
    W.PhraseData->FindAutotext(ParseInsertOptions(arguments).value(0).trimmed(), &found, true);
    for (const TVekData* item : found)
        named.append(item);
    return named;
}

// Asks the link's questions before anything of Text is typed: the consent to its
// commands when Text holds one that needs it, and the one for each protected phrase
// that Text names; False when the user refused (nothing is typed then). Commands and
// phrases that only a nested phrase or a computed name brings in are still asked for
// when they come.
bool LinkConsentFirst(TvekMWnd4& W, const QString& Text)
{
    bool commandsAsked = false;
    for (qsizetype at = Text.indexOf(QLatin1String("{#")); at >= 0; at = Text.indexOf(QLatin1String("{#"), at + 2)) {
        qsizetype end = at + 2;
        while (end < Text.size() && !Text[end].isSpace() && Text[end] != u'}' && Text[end] != u'{')
            ++end;
        const QString keyword = Text.mid(at + 2, end - at - 2).toLower();
        const TVekMacroType kind = GetMacroType(keyword);
        if (kind == TVekMacroType::mtInsert) {
            if (!ProtectedPhrasesAllowed(W, NamedPhrases(W, keyword, Text, end))) {
                W.DoLog(QStringLiteral("Link text not inserted: a protected phrase was refused"), lmGeneral, true);
                return false;
            }
            continue;
        }
        if (commandsAsked || kind == TVekMacroType::mtUnknown || !IsLinkSensitive(keyword, kind))
            continue;
        if (!LinkCommandAllowed(W, keyword, kind)) {
            W.DoLog(QStringLiteral("Link text not inserted: its commands were refused"), lmGeneral, true);
            return false;
        }
        commandsAsked = true;
    }
    return true;
}

// While a link's request runs, its commands pass the link's gate and its insertion
// has a time budget.
class TLinkScope {
public:
    explicit TLinkScope(TvekMWnd4& W)
        : fW(W), fOld(WindowMacros(W).Host().CommandAllowed), fOldPhrase(WindowMacros(W).Host().PhraseAllowed)
    {
        W.Shell->LinkExpansion = true;
        W.Shell->LinkConfirmation = 0;
        W.Input.InsertDeadline = Desktop().Clock().TickCount() + LinkTimeBudgetMs;
        TvekMWnd4* w = &W;
        WindowMacros(W).Host().CommandAllowed = [w](const QString& k, TVekMacroType t) { return LinkCommandAllowed(*w, k, t); };
        // A phrase that the link's text reaches through a command asks as the link's own does.
        W.Shell->LinkPhraseAnswers.clear();
        WindowMacros(W).Host().PhraseAllowed = [w](const TCustomVekData* Item) {
            return LinkOutOfTime(*w) ? false : ProtectedPhrasesAllowed(*w, {Item});
        };
        // A form or message box of the link's text says that a link opened it.
        WindowMacros(W).Host().DialogOrigin = ShellText(3142);
    }
    ~TLinkScope()
    {
        WindowMacros(fW).Host().CommandAllowed = fOld;
        WindowMacros(fW).Host().PhraseAllowed = fOldPhrase;
        fW.Shell->LinkPhraseAnswers.clear();
        WindowMacros(fW).Host().DialogOrigin.clear();
        fW.Shell->LinkExpansion = false;
        fW.Shell->LinkConfirmation = 0;
        fW.Input.InsertDeadline = 0;
    }
    TLinkScope(const TLinkScope&) = delete;
    TLinkScope& operator=(const TLinkScope&) = delete;

private:
    TvekMWnd4& fW;
    std::function<bool(const QString&, TVekMacroType)> fOld;
    std::function<bool(const TCustomVekData*)> fOldPhrase;
};

bool IsPhraseFileName(const QString& FileName)
{
    return QFileInfo(FileName).suffix().compare(QLatin1String("phr"), Qt::CaseInsensitive) == 0;
}

// Imports into the main phrase file (ShowBalloonText: the completion balloon).
void ImportIntoMainFile(TvekMWnd4& W, const TImportRequest& Request, bool ShowBalloonText)
{
    TVekMainFile* main = W.PhraseData;
    if (!main || !QFileInfo(Request.FileName).isFile())
        return;
    TCustomVekFile* target = main->MainFile();
    if (!target)
        return;
    if (target->IsReadOnly()) {
        QString location = target->GetCurrentFile(false);
        try {
            location = ShortenTextMiddle(location, 60, 8, 6, u"/\\");
        } catch (const std::exception&) {
        }
        ShowMessageBox(ShellTextF(852, {location}), ShellText(825), mbOK);
        return;
    }
    const TImportHandlers& h = importHandlers();
    if (!h.Import) {
        W.DoLog(QStringLiteral("Importing is not available in this version: %1\r\nErrorCode: #18").arg(Request.FileName),
                lmExceptions, true);
        return;
    }
    if (!main->BeginChanges(true)) {
        main->EndChanges();
        return;
    }
    bool imported = false;
    try {
        imported = h.Import(*main, Request);
        if (main->Modified() || main->AnyFileModified()) {
            const IManagerWindow* manager = W.Shell->Env.Ui.Manager;
            if (!manager || !manager->IsShown())
                main->AcceptChanges(true, true);
        }
    } catch (const std::exception& e) {
        W.DoLog(QStringLiteral("Import of %1 failed: %2\r\nErrorCode: #18").arg(Request.FileName, QString::fromUtf8(e.what())),
                lmExceptions, true);
    }
    main->EndChanges();
    const IManagerWindow* manager = W.Shell->Env.Ui.Manager;
    if (imported && ShowBalloonText && (!manager || !manager->IsShown()))
        W.Shell->ShowBalloon(ShellTextF(847, {QFileInfo(Request.FileName).fileName()}), 18, 2000);
}

// The import options a phrase file carries; False when they cannot be read. Without
// the import subsystem none are read and the file counts as an ordinary phrase file.
bool ReadImportOptions(TvekMWnd4& W, TImportRequest& Request, bool& Known)
{
    const TImportHandlers& h = importHandlers();
    Known = bool(h.ReadImportOptions);
    if (!Known) {
        W.DoLog(QStringLiteral("Import options of %1 not read: importing is not available in this version")
                    .arg(Request.FileName),
                lmData, true);
        return true;
    }
    return h.ReadImportOptions(Request);
}

// The text of a copy-data record, read by its byte length and never past it; False
// for a record that breaks its own length.
bool CopyDataText(const TCopyDataStruct& Data, QString& Text, QString& Why)
{
    Text.clear();
    if (Data.cbData == 0)
        return true;
    if (Data.cbData > TSingleInstance::MaxTextBytes) {
        Why = QStringLiteral("text of %1 bytes is too long").arg(Data.cbData);
        return false;
    }
    if (!Data.lpData || Data.cbData % 2 != 0) {
        Why = QStringLiteral("text of %1 bytes is malformed").arg(Data.cbData);
        return false;
    }
    const qsizetype units = qsizetype(Data.cbData / 2);
    const auto* p = static_cast<const char16_t*>(Data.lpData);
    if (p[units - 1] != 0) {
        Why = QStringLiteral("text without its terminating NUL");
        return false;
    }
    for (qsizetype i = 0; i + 1 < units; ++i)
        if (p[i] == 0) {
            Why = QStringLiteral("text with a NUL inside");
            return false;
        }
    Text = QString(reinterpret_cast<const QChar*>(p), units - 1);
    return true;
}

// Serves the waiting requests in order while no insertion runs; looks again shortly
// while one does.
void ServeWaitingRequests(TvekMWnd4& W)
{
    TShell& s = *W.Shell;
    if (s.ServingRequest)
        return; // the request being served goes on with the next when it returns
    while (!s.WaitingRequests.empty() && !W.Input.InsertRunning && !s.AppClosing) {
        const std::function<void()> request = std::move(s.WaitingRequests.front().Run);
        const QString inHand = std::exchange(s.RequestInHand, s.WaitingRequests.front().Request);
        s.WaitingRequests.pop_front();
        s.ServingRequest = true;
        try {
            request();
        } catch (const std::exception& e) {
            W.DoLog(QStringLiteral("Second instance request failed: %1\r\nErrorCode: #19").arg(QString::fromUtf8(e.what())),
                    lmExceptions, true);
        }
        s.ServingRequest = false;
        s.RequestInHand = inHand;
    }
    if (!s.WaitingRequests.empty() && !s.AppClosing) {
        TvekMWnd4* w = &W;
        QTimer::singleShot(20, &W, [w] { ServeWaitingRequests(*w); });
    }
}

// A text or link request runs after the running insertion and after every request
// that came before it: none is dropped and none overtakes another.
void RunInTurn(TvekMWnd4& W, const QString& Request, std::function<void()> Run)
{
    W.Shell->WaitingRequests.push_back({Request, std::move(Run)});
    if (W.Shell->WaitingRequests.size() == 1)
        ServeWaitingRequests(W);
}

QString AddressScheme(const QString& Text);

} // namespace

void SetImportHandlers(TImportHandlers Handlers)
{
    importHandlers() = std::move(Handlers);
}

// ---- Receiving --------------------------------------------------------------------------------

void DeliverInstanceMessage(TvekMWnd4& W, const TInstanceMessage& Msg)
{
    if (!W.Shell || W.Shell->AppClosing) {
        Logger().Add(QStringLiteral("Second instance request ignored while closing: ") + DescribeInstanceMessage(Msg),
                     true, lmGeneral);
        return;
    }
    // A request to end is carried out at any moment, also during start-up: the
    // other requests wait until the window is up.
    if (Msg.Kind == TInstanceRequest::Close) {
        W.Shell->UnattendedClose = true;
        W.Shell->Close(QStringLiteral("a second start (-shutdown)"));
        return;
    }
    if (!W.Shell->Created) {
        W.Shell->PendingInstanceMessages.append(Msg);
        return;
    }
    switch (Msg.Kind) {
    case TInstanceRequest::Close: return;
    case TInstanceRequest::ShowInstance: PostMessageTo(&W, WM_SHOWINSTANCE); return;
    case TInstanceRequest::CopyData: break;
    }
    // Served in a turn of the event loop of its own; one still waiting when the
    // program ends is served then (ServeRequestsAtEnd).
    W.Shell->ReceivedRequests.push_back(Msg);
    TvekMWnd4* w = &W;
    QTimer::singleShot(0, &W, [w] { ServeReceivedRequest(*w); });
}

void ServeReceivedRequest(TvekMWnd4& W)
{
    if (!W.Shell || W.Shell->ReceivedRequests.empty())
        return;
    const TInstanceMessage msg = W.Shell->ReceivedRequests.front();
    W.Shell->ReceivedRequests.pop_front();
    // The record lives as long as the message is handled, as with a sent message.
    QByteArray bytes;
    if (msg.HasData) {
        bytes.resize((msg.Value.size() + 1) * 2);
        std::memcpy(bytes.data(), msg.Value.utf16(), size_t(msg.Value.size()) * 2);
        bytes[bytes.size() - 2] = 0;
        bytes[bytes.size() - 1] = 0;
    }
    TCopyDataStruct data;
    data.dwData = msg.Code;
    data.cbData = quint32(bytes.size());
    data.lpData = bytes.isEmpty() ? nullptr : bytes.constData();
    const QString inHand = std::exchange(W.Shell->RequestInHand, InstanceMessageSwitch(msg));
    SendMessageTo(&W, WM_COPYDATA, 0, LPARAM(&data));
    W.Shell->RequestInHand = inHand;
}

void ServeRequestsAtEnd(TvekMWnd4& W)
{
    TShell& s = *W.Shell;
    if (s.AppClosing)
        return;
    // Those that came during start-up first, in the order they came.
    const QList<TInstanceMessage> early = std::exchange(s.PendingInstanceMessages, {});
    for (auto it = early.crbegin(); it != early.crend(); ++it)
        if (it->Kind == TInstanceRequest::CopyData)
            s.ReceivedRequests.push_front(*it);
    if (s.ReceivedRequests.empty() && s.WaitingRequests.empty())
        return;
    W.DoLog(QStringLiteral("%1 request(s) of second starts taken before the end are carried out now")
                .arg(s.ReceivedRequests.size() + s.WaitingRequests.size()),
            lmGeneral, true);
    // Nothing else runs now: a request waits for no insertion.
    W.Input.InsertRunning = false;
    while (!s.ReceivedRequests.empty()) {
        W.DoLog(QStringLiteral("Carried out at the end: ") + DescribeInstanceMessage(s.ReceivedRequests.front()),
                lmGeneral, true);
        ServeReceivedRequest(W);
    }
    ServeWaitingRequests(W);
}

void KeepUnservedRequests(TvekMWnd4& W)
{
    TShell& s = *W.Shell;
    QStringList requests;
    // One being carried out when the end came from within it may not have done its work.
    if (!s.RequestInHand.isEmpty())
        requests << s.RequestInHand;
    for (const TInstanceMessage& m : s.PendingInstanceMessages)
        if (m.Kind == TInstanceRequest::CopyData)
            requests << InstanceMessageSwitch(m);
    for (const TInstanceMessage& m : s.ReceivedRequests)
        requests << InstanceMessageSwitch(m);
    for (const TShell::TWaitingRequest& r : s.WaitingRequests)
        requests << r.Request;
    s.PendingInstanceMessages.clear();
    s.ReceivedRequests.clear();
    s.WaitingRequests.clear();
    if (requests.isEmpty())
        return;
    for (const QString& r : requests)
        W.DoLog(QStringLiteral("Not carried out before the end, kept for the next start's notice: ") + r, lmExceptions,
                true);
    QString error;
    if (!KeepRequestsNotice(DataFolder() + RescueNoticeName, requests, &error))
        W.DoLog(QStringLiteral("The requests not carried out were not kept for the next start: ") + error, lmExceptions,
                true);
}

bool ReceiveCopyData(TvekMWnd4& W, LPARAM LParam)
{
    const auto* data = reinterpret_cast<const TCopyDataStruct*>(LParam);
    if (!data || !W.Shell)
        return false;
    QString text, why;
    if (!CopyDataText(*data, text, why)) {
        W.DoLog(QStringLiteral("Second instance request %1 refused: %2\r\nErrorCode: #19").arg(data->dwData).arg(why),
                lmExceptions, true);
        return false;
    }
    TvekMWnd4* w = &W;
    switch (data->dwData) {
    case icImport: ImportFile(W, text); break;
    case icOpen: W.Shell->DoOpenFile(text); break;
    case icExecPhrase:
        RunInTurn(W, QStringLiteral("-execphrase=") + text, [w, text] { w->Shell->DoExecText(text); });
        break;
    case icClose:
        W.Shell->UnattendedClose = true;
        W.Shell->Close(QStringLiteral("a second start (close command)"));
        break;
    case icProtocol: RunInTurn(W, text, [w, text] { w->Shell->DoCommand(text); }); break;
    default:
        W.DoLog(QStringLiteral("Second instance request %1 ignored").arg(data->dwData), lmGeneral, true);
        return false;
    }
    return true;
}

// ---- Files ------------------------------------------------------------------------------------

void ImportFile(TvekMWnd4& W, const QString& FileName)
{
    if (!W.PhraseData)
        return;
    TImportRequest request;
    request.FileName = FileName;
    if (IsPhraseFileName(FileName)) {
        bool known = false;
        if (!ReadImportOptions(W, request, known))
            return;
    }
    ImportIntoMainFile(W, request, !request.Silent);
}

void TShell::DoOpenFile(const QString& FileName)
{
    if (!Wnd.PhraseData)
        return;
    // An address names a phrase file on a server: it is opened, never imported.
    if (!AddressScheme(FileName).isEmpty() && AddressScheme(FileName) != QLatin1String("file")) {
        OpenLocalPhraseFile(Wnd, FileName);
        return;
    }
    TImportRequest request;
    request.FileName = FileName;
    if (!IsPhraseFileName(FileName)) {
        ImportIntoMainFile(Wnd, request, true);
        return;
    }
    bool known = false;
    if (!ReadImportOptions(Wnd, request, known))
        return;
    if (known && request.OnlyImport)
        ImportIntoMainFile(Wnd, request, true);
    else
        OpenLocalPhraseFile(Wnd, FileName);
}

namespace {

// The scheme of an address ("http" of "http://host/x.phr"), lower case; empty for a path.
QString AddressScheme(const QString& Text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+)://"));
    const QRegularExpressionMatch m = scheme.match(Text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// A phrase file at a web or FTP address, as File › Open Web File and Open FTP File
// open one; any other address is refused with a message that says what opens.
void OpenPhraseFileAddress(TvekMWnd4& W, const QString& Address, const QString& Scheme)
{
    const bool web = Scheme == QLatin1String("http") || Scheme == QLatin1String("https");
    const bool ftp = Scheme == QLatin1String("ftp");
    if (!web && !ftp) {
        W.DoLog(QStringLiteral("Phrase file address refused: ") + Address, lmData, true);
        ShowMessageBox(QStringLiteral("\"%1\" is not a phrase file Quillet can open.\n\n"
                                      "-open= takes the path of a phrase file, a web address (http:// or https://) "
                                      "or an FTP address (ftp://user:password@host/folder/file.phr). "
                                      "A phrase database opens with File › Open Server Phrase File.")
                           .arg(Address),
                       ShellText(825), mbOK);
        return;
    }
    auto* file = dynamic_cast<TCustomVekFile*>(
        W.PhraseData->Add(VekDataTypes::PhraseFile, ShellText(2976), GetWindowsUserName(), true));
    if (!file)
        return;
    file->fAskForPassword = true;
    // An FTP location is written without its scheme ("user:password@host/path").
    const QString location = ftp ? Address.mid(6) : Address;
    const int result = file->SetLocation(location, web ? VekFileTypes::URL : VekFileTypes::FTP, true);
    if (result == slSet) {
        W.DoLog(QStringLiteral("Phrase file opened: ") + Address, lmData, true);
        return;
    }
    file->Delete(true);
    if (result == slDuplicate) {
        W.DoLog(QStringLiteral("Phrase file already open: ") + Address, lmData, true);
        return;
    }
    W.DoLog(QStringLiteral("Phrase file not opened: ") + Address, lmData, true);
    ShowMessageBox(ShellText(2960), ShellText(825), mbOK);
}

} // namespace

void OpenLocalPhraseFile(TvekMWnd4& W, const QString& FileName)
{
    TVekMainFile* main = W.PhraseData;
    if (!main || FileName.isEmpty())
        return;
    QString name = FileName;
    const QString scheme = AddressScheme(FileName);
    if (scheme == QLatin1String("file")) {
        name = QUrl(FileName).toLocalFile();
    } else if (!scheme.isEmpty()) {
        OpenPhraseFileAddress(W, FileName, scheme);
        return;
    }
    const QString path = QFileInfo(name).absoluteFilePath();
    if (Folders().IsPortable() && !IsOnExeDrive(path)) {
        ShowMessageBox(ShellText(928), ShellText(837), mbOK);
        return;
    }
    if (!QFileInfo::exists(path) && ShowMessageBox(ShellTextF(2862, {path}), ShellText(840), mbYesNo) != mrYes)
        return;
    auto* file = dynamic_cast<TCustomVekFile*>(
        main->Add(VekDataTypes::PhraseFile, ShellText(2976), GetWindowsUserName(), true));
    if (!file)
        return;
    file->fAskForPassword = true;
    const int result = file->SetLocation(path, VekFileTypes::Local, true);
    if (result == slSet) {
        W.DoLog(QStringLiteral("Phrase file opened: ") + path, lmData, true);
        return;
    }
    file->Delete(true);
    ShowMessageBox(ShellText(result == slDuplicate ? 993 : 2960), ShellText(825), mbOK);
}

// ---- Texts and phrases ------------------------------------------------------------------------

void TShell::DoExecText(const QString& Text)
{
    // One insertion at a time: a request that comes while one runs waits for its end.
    if (Wnd.Input.InsertRunning) {
        QTimer::singleShot(20, &Wnd, [this, Text] { DoExecText(Text); });
        return;
    }
    struct TEnd {
        TvekMWnd4* W;
        ~TEnd()
        {
            W->Input.InsertRunning = false;
            W->Input.SetIsPasting(false);
            W->Input.MacroDialogLevel = 0;
        }
    };
    Wnd.Input.InsertRunning = true;
    Wnd.Input.SetIsPasting(true);
    TEnd end{&Wnd};
    Wnd.Input.WaitForKeyboardBlock(1);
    Wnd.Input.CloseCursorPopup();
    const bool fromPopup = Wnd.Input.lastPopup != 0 || Wnd.Input.PopupKind != 0;
    ActivateAndReleaseModifiers(Wnd.Input.GetWndBeforePopup(), fromPopup ? Wnd.Settings.PopupPasteDelay : Wnd.Settings.PasteDelay, true,
                                Wnd.Settings.ForceFocus, false);
    ResetMacroState(nullptr);
    Wnd.Input.fPasteCanceled = false;
    // A text too long to be typed goes through the clipboard.
    const std::uint8_t mode = CanPasteByKeys(Text) ? MacroOutKeys : MacroOutClipboard;
    QString ignored;
    try {
        Wnd.Input.ParseMacros(0, Text, mode, nullptr, QString(), false, 0, QString(), QString(), false, ignored);
    } catch (const std::exception& e) {
        Wnd.DoLog(QStringLiteral("Error occured while expanding a text: %1\r\nErrorCode: #20").arg(QString::fromUtf8(e.what())),
                  lmExceptions, true);
    }
    EndMacroExpansion();
    // What the text changed ({#setphrase}, a variable) is saved at once, as after a
    // typed expansion: a request of a second start or a link is no less the user's.
    try {
        Wnd.Input.CommitPhraseData(false);
    } catch (const std::exception& e) {
        Wnd.DoLog(QStringLiteral("Error occured while saving after a text: %1\r\nErrorCode: #20").arg(QString::fromUtf8(e.what())),
                  lmExceptions, true);
    }
}

void TShell::DoExecPhrase(const QString& Autotext)
{
    if (!Wnd.PhraseData || Wnd.Input.IsOwnWindowForeground() || Wnd.Input.ManagerVisible)
        return;
    AutoWordRec* rec = Wnd.Input.GetAutoWordRec();
    const QString caption = rec ? Wnd.Input.GetWindowCaption(rec->MainWindow) : QString();
    const QString appExe = rec ? rec->AppExe : QString();
    QList<TVekData*> found;
    Wnd.PhraseData->FindAutotext(Autotext, &found, true);
    for (qsizetype i = found.size() - 1; i >= 0; --i)
        if (!found[i]->CanPasteToApp(appExe, caption))
            found.removeAt(i);
    if (LinkExpansion && !ProtectedPhrasesAllowed(Wnd, {found.cbegin(), found.cend()}))
        return;
    if (found.size() == 1) {
        auto* phrase = dynamic_cast<TCustomVekPhrase*>(found.first());
        if (LinkExpansion && phrase && !LinkConsentFirst(Wnd, phrase->AsText()))
            return;
        Wnd.Input.ExecPhraseInsert(found.first(), false);
        return;
    }
    if (found.size() < 2)
        return;
    // The user picks one later, outside this link's turn: a link's consent covers
    // the commands of every phrase it offers.
    if (LinkExpansion) {
        QString texts;
        for (TVekData* item : found)
            if (auto* phrase = dynamic_cast<TCustomVekPhrase*>(item))
                texts += phrase->AsText();
        if (!LinkConsentFirst(Wnd, texts))
            return;
    }
    ProcessPendingMessages();
    Wnd.Input.BeginHotkeyPopup();
    QList<TCustomVekData*> items;
    for (TVekData* item : found)
        items.append(item);
    Wnd.Popup.ShowPhrasePopup(items, 2, false);
}

// ---- Controls and settings --------------------------------------------------------------------

void TShell::DoExecCtrl(const QString& Path)
{
    if (!Env.Ui.Manager)
        return;
    IManagerWindow* manager = Env.Ui.Manager;
    QString rest = Path;
    bool value = true;
    const qsizetype semicolon = rest.indexOf(u';');
    if (semicolon >= 0) {
        value = SafeStrToBool(rest.mid(semicolon + 1), true);
        rest.truncate(semicolon);
    }
    QStringList names;
    if (rest.compare(manager->ComponentName(), Qt::CaseInsensitive) != 0)
        for (const QString& part : rest.split(u','))
            if (!part.isEmpty())
                names.append(part);
    const QString reached = names.isEmpty() ? manager->ComponentName() : manager->FindControl(names);
    if (reached.isEmpty()) {
        Wnd.DoLog(QStringLiteral("Control not found: ") + Path, lmUI, true);
        return;
    }
    // A link operates a control of the view at once; any other control acts on the
    // phrases, the files or the computer, and only with the user's consent for this link.
    if (!names.isEmpty() && LinkExpansion && !HarmlessControls().contains(reached) &&
        !LinkConsent(Wnd, reached)) {
        Wnd.DoLog(QStringLiteral("Control refused for a link: ") + reached, lmUI, true);
        return;
    }
    manager->OpenMain();
    if (!names.isEmpty())
        manager->OperateControl(names, value);
}

void TShell::DoSetSetting(const QString& Name, const QString& Value)
{
    Wnd.DoLog(QStringLiteral("Setting %1 is not changed from outside (value %2)").arg(Name, Value), lmGeneral, true);
}

void TShell::DoCommand(const QString& Text)
{
    if (!Serving())
        return;
    // A link waits for a running insertion as a whole, so that it runs with its own
    // restrictions when its turn comes.
    if (Wnd.Input.InsertRunning) {
        QTimer::singleShot(20, &Wnd, [this, Text] { DoCommand(Text); });
        return;
    }
    QString text = Text;
    if (text.endsWith(u'/'))
        text.chop(1);
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        if (text == QLatin1String("enable")) {
            const bool wasOff = Wnd.Input.fIsDisabled;
            SetDisabled(false);
            // Expansion that the user switched off is back on by another program's
            // hand: the user is told so.
            if (wasOff) {
                ShowBalloon(ShellText(3143), 0, 5000);
                Wnd.DoLog(QStringLiteral("Expansion switched on by a link"), lmGeneral, true);
            }
        } else {
            // The text is the link's: the box says so, so it is not taken for the program's own.
            Env.Ui.Dialogs->ShowLinkText(ShellTextF(3141, {Title()}),
                                         ShellText(3142) + QStringLiteral("\r\n\r\n") + UrlDecode(text));
        }
        return;
    }
    const QString command = text.left(colon);
    const QString argument = text.mid(colon + 1);
    TLinkScope link(Wnd);
    if (command == QLatin1String("execphrase"))
        DoExecPhrase(argument);
    else if (command == QLatin1String("exectext")) {
        const QString linkText = BrToCRLF(UrlDecode(argument));
        if (LinkConsentFirst(Wnd, linkText))
            DoExecText(linkText);
    }
    else if (command == QLatin1String("setsetting")) {
        const QStringList parts = argument.split(u',');
        DoSetSetting(parts.value(0), parts.value(2));
    } else if (command == QLatin1String("execctrl"))
        DoExecCtrl(argument);
    else
        Wnd.DoLog(QStringLiteral("Link command ignored: ") + command, lmGeneral, true);
}
