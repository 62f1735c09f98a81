// Requests of second starts and of "phr://" links, carried out by the main window on
// the simulated desktop.

#include "LifeFixture.h"

#include "core/SingleInstance.h"
#include "input/ExPopupMenu.h"
#include "macros/MacroInterpreter.h"
#include "macros/MainWndMacros.h"
#include "core/GenFuncU.h"
#include "model/FilePassword.h"
#include "model/VekFolder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include "QuilletTestPaths.h"

namespace life_remote_test {

class RemoteTest : public LifeTest {
protected:
    void SetUp() override
    {
        LifeTest::SetUp();
        ASSERT_TRUE(Start({QStringLiteral("-debug")}));
        Tray.Balloons.clear();
    }

    // A second start's request, as the program block hands it over.
    void Request(quint32 Code, const QString& Value)
    {
        DeliverInstanceMessage(W(), TInstanceMessage::CopyData(Code, Value));
        Pump();
    }
    void Link(const QString& Text) { Request(icProtocol, Text); }

    // Sends a copy-data record as it stands; answers the handler's result.
    LPARAM Record(quintptr Code, const QByteArray& Bytes, quint32 Length)
    {
        TCopyDataStruct data;
        data.dwData = Code;
        data.cbData = Length;
        data.lpData = Bytes.isNull() ? nullptr : Bytes.constData();
        return SendMessageTo(&W(), WM_COPYDATA, 0, LPARAM(&data));
    }
    static QByteArray Utf16(const QString& Text)
    {
        return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2) + QByteArray(2, '\0');
    }
};

} // namespace life_remote_test
using namespace life_remote_test;

TEST_F(RemoteTest, ASecondStartsTextIsExpandedIntoTheWindowInFront)
{
    Request(icExecPhrase, QStringLiteral("Hello {#calc 6*7}"));
    EXPECT_EQ(EditorText(), QStringLiteral("Hello 42"));
    EXPECT_FALSE(W().Input.fisPasting);
    EXPECT_FALSE(Sim.HoldingTyping());
}

TEST_F(RemoteTest, ALinksTextIsDecodedAndBreaksBecomeLines)
{
    Link(QStringLiteral("exectext:Hello%20World<br>Bye"));
    EXPECT_EQ(EditorText(), QStringLiteral("Hello World\nBye"));
    Link(QStringLiteral("exectext:<BR/>caf%C3%A9/"));
    EXPECT_EQ(EditorText(), QStringLiteral("Hello World\nBye\ncafé"));
    EXPECT_TRUE(Dialogs.Confirms.isEmpty());
}

TEST_F(RemoteTest, TextsAboveTheKeyLimitGoThroughTheClipboard)
{
    for (int length : {750, 751}) {
        SCOPED_TRACE(length);
        Sim.SetWindowText(Editor, QString());
        const int fetches = Sim.ClipboardFetches();
        const QString text(length, u'x');
        Request(icExecPhrase, text);
        EXPECT_EQ(EditorText(), text);
        EXPECT_EQ(Sim.ClipboardFetches() > fetches, length > 750);
    }
}

TEST_F(RemoteTest, LinkCommandsThatActNeedTheUsersConsentOncePerLink)
{
    const struct {
        const char* What;
        quint32 Code;
        QString Text;
        std::deque<bool> Answers;
        QString Typed;
        int Asked;
    } cases[] = {
        {"keys refused: nothing is typed", icProtocol, QStringLiteral("exectext:A{#BKSP}B"), {}, QString(), 1},
        {"keys allowed", icProtocol, QStringLiteral("exectext:A{#BKSP}B"), {true}, QStringLiteral("B"), 1},
        {"asked once per link", icProtocol, QStringLiteral("exectext:AB{#BKSP}{#BKSP}xy"), {true}, QStringLiteral("xy"), 1},
        {"environment refused", icProtocol, QStringLiteral("exectext:[{#env HOME}]"), {false}, QString(), 1},
        {"a program refused", icProtocol, QStringLiteral("exectext:{#run xterm}"), {false}, QString(), 1},
        {"plain functions need nothing", icProtocol, QStringLiteral("exectext:{#calc 1+1}{#uppercase ok}"), {},
         QStringLiteral("2OK"), 0},
        {"a second start keeps its power", icExecPhrase, QStringLiteral("A{#BKSP}B"), {}, QStringLiteral("B"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Sim.SetWindowText(Editor, QString());
        Dialogs.ConfirmAnswers = c.Answers;
        Dialogs.Confirms.clear();
        Request(c.Code, c.Text);
        EXPECT_EQ(EditorText(), c.Typed);
        EXPECT_EQ(Dialogs.Confirms.size(), c.Asked);
        // The consent of one link is not kept for the next.
        EXPECT_FALSE(State().LinkExpansion);
        EXPECT_FALSE(WindowMacros(W()).Host().CommandAllowed);
    }
    EXPECT_EQ(LogText().count(QStringLiteral("Link text not inserted: its commands were refused")), 3);
}

TEST_F(RemoteTest, ALinksPhraseIsInsertedOnlyWhileTheManagerIsHidden)
{
    AddPhrase(QStringLiteral("hw"), QStringLiteral("Hello {#calc 2*3}"));
    AddPhrase(QStringLiteral("bk"), QStringLiteral("x{#BKSP}y"));
    Link(QStringLiteral("execphrase:hw"));
    EXPECT_EQ(EditorText(), QStringLiteral("Hello 6"));
    Link(QStringLiteral("execphrase:nothing"));
    EXPECT_EQ(EditorText(), QStringLiteral("Hello 6"));
    // The user's own phrase acts on the computer only with consent, when a link runs it;
    // refused, nothing of it is typed.
    Link(QStringLiteral("execphrase:bk"));
    EXPECT_EQ(EditorText(), QStringLiteral("Hello 6"));
    EXPECT_EQ(Dialogs.Confirms.size(), 1);
    Manager.OpenMain();
    Link(QStringLiteral("execphrase:hw"));
    EXPECT_EQ(EditorText(), QStringLiteral("Hello 6"));
}

// Several phrases share the abbreviation: the link opens the popup at the caret, as
// typing it does, and the user's Enter inserts the selected one; the link's consent
// covers the commands of the phrases it offers.
TEST_F(RemoteTest, ALinksAbbreviationSharedBySeveralPhrasesOpensThePopup)
{
    AddPhrase(QStringLiteral("zz"), QStringLiteral("first zz"));
    AddPhrase(QStringLiteral("zz"), QStringLiteral("second zz"));
    Link(QStringLiteral("execphrase:zz"));
    ASSERT_TRUE(W().Popup.CursorPopupVisible()) << LogText().toStdString();
    EXPECT_EQ(W().Popup.CursorPopup().Items()->ChildCount(), 2);
    EXPECT_TRUE(EditorText().isEmpty());
    Sim.Press(QStringLiteral("Down"));
    Sim.Press(QStringLiteral("Enter"));
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("second zz"));
    EXPECT_FALSE(W().Popup.CursorPopupVisible());
    EXPECT_FALSE(LogText().contains(QStringLiteral("Phrase popup not available")));

    AddPhrase(QStringLiteral("kk"), QStringLiteral("plain"));
    AddPhrase(QStringLiteral("kk"), QStringLiteral("x{#BKSP}y"));
    Dialogs.Confirms.clear();
    Dialogs.ConfirmAnswers = {false};
    Link(QStringLiteral("execphrase:kk"));
    EXPECT_EQ(Dialogs.Confirms.size(), 1);
    EXPECT_FALSE(W().Popup.CursorPopupVisible());
    Dialogs.ConfirmAnswers = {true};
    Link(QStringLiteral("execphrase:kk"));
    EXPECT_TRUE(W().Popup.CursorPopupVisible());
    Sim.Press(QStringLiteral("Esc"));
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("second zz"));
}

TEST_F(RemoteTest, OtherLinkCommands)
{
    W().Shell->SetDisabled(true);
    Tray.Balloons.clear();
    Link(QStringLiteral("enable/"));
    EXPECT_FALSE(W().Input.fIsDisabled);
    EXPECT_EQ(Tray.BalloonCount(Text(2829)), 1);

    // A plain link shows its text, decoded, in a box that says a link opened it.
    Link(QStringLiteral("Hello%20there%21"));
    EXPECT_EQ(Dialogs.LinkTexts, QStringList{Text(3142) + QStringLiteral("\r\n\r\nHello there!")});

    const TMainSettings before = W().Settings;
    Link(QStringLiteral("setsetting:doHook,x,0,0"));
    Link(QStringLiteral("unknown:whatever"));
    Link(QStringLiteral("ENABLE"));
    EXPECT_EQ(W().Settings.doHook, before.doHook);
    EXPECT_EQ(Dialogs.LinkTexts.size(), 2);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Setting doHook is not changed from outside")));
    EXPECT_TRUE(EditorText().isEmpty());
}

// A link operates the controls of the manager's view at once; a control that acts
// (ends the program, changes or opens files) only when the user allows it for that
// link, with the same question its commands get.
TEST_F(RemoteTest, ALinkOperatesAControlThatActsOnlyWithConsent)
{
    const struct {
        QString Path;
        std::deque<bool> Answers;
        bool Opened;
        int Asked;
        QStringList Operated;
    } cases[] = {
        {QString(), {}, true, 0, {}},
        {QStringLiteral("vekMWnd4;0"), {}, true, 0, {}},
        {QStringLiteral("WrapAct"), {}, true, 0, {QStringLiteral("WrapAct")}},
        {QStringLiteral("ExitAct"), {false}, false, 1, {}},
        {QStringLiteral("HideAct;false"), {}, false, 1, {}},
        {QStringLiteral("ExitAct"), {true}, true, 1, {QStringLiteral("ExitAct")}},
        {QStringLiteral("NoSuchControl"), {true}, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        Manager.HideMain();
        Manager.Opened = 0;
        Manager.Operated.clear();
        Dialogs.Confirms.clear();
        Dialogs.ConfirmAnswers = c.Answers;
        Link(QStringLiteral("execctrl:") + c.Path);
        EXPECT_EQ(Manager.Opened > 0, c.Opened);
        QStringList operated;
        for (const auto& o : Manager.Operated)
            operated << o.first.join(u',');
        EXPECT_EQ(operated, c.Operated);
        EXPECT_EQ(Dialogs.Confirms.size(), c.Asked);
        if (c.Asked) {
            EXPECT_TRUE(Dialogs.Confirms.first().contains(c.Path.section(u';', 0, 0)));
        }
        EXPECT_FALSE(State().CloseRequested);
        EXPECT_FALSE(State().LinkExpansion);
    }
}

TEST_F(RemoteTest, MalformedRecordsAndUnknownCodesAreRefused)
{
    const QByteArray hello = Utf16(QStringLiteral("hello"));
    const struct {
        const char* What;
        quintptr Code;
        QByteArray Bytes;
        quint32 Length;
    } refused[] = {
        {"odd length", icExecPhrase, hello, quint32(hello.size() - 1)},
        {"no terminating NUL", icExecPhrase, hello, quint32(hello.size() - 2)},
        {"NUL inside", icExecPhrase, Utf16(QStringLiteral("he")) + Utf16(QStringLiteral("llo")), 14},
        {"length without data", icExecPhrase, QByteArray(), 12},
        {"far too long", icExecPhrase, hello, TSingleInstance::MaxTextBytes + 2},
        {"add a run entry", icAddRun, hello, quint32(hello.size())},
        {"add a folder", icAddFolder, hello, quint32(hello.size())},
        {"embed a file", icEmbFile, hello, quint32(hello.size())},
        {"clean", icClean, hello, quint32(hello.size())},
        {"unknown code", 77, hello, quint32(hello.size())},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.What);
        EXPECT_EQ(Record(r.Code, r.Bytes, r.Length), 0);
    }
    Pump();
    EXPECT_TRUE(EditorText().isEmpty());
    EXPECT_FALSE(State().CloseRequested);
    EXPECT_TRUE(LogText().contains(QStringLiteral("refused: text without its terminating NUL")));
    // The record is read by its length and never past it.
    EXPECT_EQ(Record(icExecPhrase, hello, quint32(hello.size())), 1);
    EXPECT_EQ(EditorText(), QStringLiteral("hello"));
}

TEST_F(RemoteTest, CloseRequestsEndTheProgramWithoutAsking)
{
    W().DoLog(QStringLiteral("an error"), lmExceptions);
    DeliverInstanceMessage(W(), TInstanceMessage::CloseRequest());
    Pump();
    EXPECT_TRUE(State().CloseRequested);
    EXPECT_TRUE(State().UnattendedClose);
    Stop();
    EXPECT_FALSE(Boxes->Shown(QStringLiteral("Unexpected errors")));
}

TEST_F(RemoteTest, OpeningFilesAddsPhraseFilesAndImportsTheRest)
{
    // A phrase file of the program's own to open.
    const QString other = Path(QStringLiteral("other.phr"));
    ASSERT_TRUE(QFile::copy(DefaultFile(), other));
    const int files = W().PhraseData->FilesCount();

    W().Shell->DoOpenFile(other);
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 1);
    W().Shell->DoOpenFile(other);
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 1);
    EXPECT_TRUE(Boxes->Shown(Text(993)));

    // A phrase file that does not exist is made only when the user says so.
    const QString fresh = Path(QStringLiteral("fresh.phr"));
    Boxes->Answers = {mrNo};
    W().Shell->DoOpenFile(fresh);
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 1);
    Boxes->Answers = {mrYes};
    W().Shell->DoOpenFile(fresh);
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 2);

    // Anything else is imported, which needs the import subsystem.
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("list.txt")), "btw by the way"));
    W().Shell->DoOpenFile(Path(QStringLiteral("list.txt")));
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 2);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Importing is not available in this version")));
}

// "-open=" of a second start with an address: a web or FTP address opens the phrase
// file it names, as File › Open Phrase File from URL does; any other address is
// refused with a message that says what opens, and nothing is made of it.
TEST_F(RemoteTest, AnAddressToOpenIsOpenedAsTheFileItNames)
{
    QTemporaryDir web;
    ASSERT_TRUE(QFile::copy(DefaultFile(), web.filePath(QStringLiteral("team.phr"))));
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUILLET_SOURCE_DIR "/tests/model/tools/remote_servers.py"), QStringLiteral("http"),
                  web.path()});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QByteArray announced = server.readLine().trimmed();
    ASSERT_TRUE(announced.startsWith("PORT ")) << announced.toStdString();
    const QString url = QStringLiteral("http://127.0.0.1:%1/files/team.phr").arg(QString::fromLatin1(announced.mid(5)));
    const int files = W().PhraseData->FilesCount();

    Request(icOpen, url);
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 1) << LogText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("http:"))));
    Request(icOpen, url);
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 1);

    Boxes->Boxes.clear();
    Request(icOpen, QStringLiteral("gopher://host/team.phr"));
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 1);
    EXPECT_TRUE(Boxes->Shown(QStringLiteral("web address (http:// or https://)")));
    EXPECT_FALSE(Boxes->Shown(QStringLiteral("Do you want to create it")));
    server.kill();
    server.waitForFinished(5000);
}

TEST_F(RemoteTest, ImportsGoThroughTheImportSubsystem)
{
    QStringList imported;
    TImportHandlers handlers;
    handlers.ReadImportOptions = [](TImportRequest& r) {
        r.OnlyImport = r.FileName.endsWith(QLatin1String("only.phr"));
        r.Silent = r.FileName.endsWith(QLatin1String("quiet.phr"));
        return !r.FileName.endsWith(QLatin1String("locked.phr"));
    };
    handlers.Import = [&imported](TVekMainFile&, const TImportRequest& r) {
        imported.append(QFileInfo(r.FileName).fileName());
        return true;
    };
    SetImportHandlers(handlers);
    for (const char* name : {"list.txt", "only.phr", "quiet.phr", "locked.phr", "open.phr"})
        ASSERT_TRUE(QFile::copy(DefaultFile(), Path(QString::fromLatin1(name))));
    const int files = W().PhraseData->FilesCount();

    Request(icImport, Path(QStringLiteral("list.txt")));
    Request(icImport, Path(QStringLiteral("quiet.phr")));
    Request(icImport, Path(QStringLiteral("locked.phr")));
    Request(icOpen, Path(QStringLiteral("only.phr")));
    Request(icOpen, Path(QStringLiteral("open.phr")));
    SetImportHandlers({});
    EXPECT_EQ(imported, (QStringList{QStringLiteral("list.txt"), QStringLiteral("quiet.phr"), QStringLiteral("only.phr")}));
    EXPECT_EQ(W().PhraseData->FilesCount(), files + 1);
    // The completion balloon, except for a silent import.
    EXPECT_EQ(Tray.BalloonCount(SafeFormat(Text(847), {QStringLiteral("list.txt")})), 1);
    EXPECT_EQ(Tray.BalloonCount(SafeFormat(Text(847), {QStringLiteral("quiet.phr")})), 0);
    EXPECT_EQ(State().BalloonKind, 18);
}

TEST_F(LifeTest, TheCommandLinesRequestsRunOnceTheWindowIsUp)
{
    ASSERT_TRUE(Start({QStringLiteral("-execphrase=Hi {#calc 2*3}"), QStringLiteral("-addrun=x"),
                       QStringLiteral("-embfile=y")}));
    EXPECT_EQ(EditorText(), QStringLiteral("Hi 6"));
    EXPECT_TRUE(W().Settings.ExecPhraseOnStart.isEmpty());
    EXPECT_TRUE(W().Settings.AddFilePhraseOnStart.isEmpty());
    EXPECT_TRUE(W().Settings.EmbFileOnStart.isEmpty());
    Stop();

    const QString other = Path(QStringLiteral("second.phr"));
    ASSERT_TRUE(QFile::copy(DefaultFile(), other));
    ASSERT_TRUE(Start({QStringLiteral("-open=") + other}));
    EXPECT_EQ(W().PhraseData->FilesCount(), 2);
    EXPECT_TRUE(W().Settings.OpenOnStart.isEmpty());
}

TEST_F(LifeTest, RequestsThatComeWhileTheWindowIsMadeWaitForIt)
{
    Run = std::make_unique<TMainWindowRun>(Environment({}));
    DeliverInstanceMessage(W(), TInstanceMessage::CopyData(icExecPhrase, QStringLiteral("early")));
    Pump();
    EXPECT_EQ(State().PendingInstanceMessages.size(), 1);
    EXPECT_TRUE(EditorText().isEmpty());
    ASSERT_TRUE(Run->Create());
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("early"));
}

TEST_F(RemoteTest, ALinkThatComesDuringAnInsertionWaitsAndKeepsItsRestrictions)
{
    W().Input.InsertRunning = true;
    Link(QStringLiteral("exectext:A{#BKSP}B"));
    EXPECT_TRUE(EditorText().isEmpty());
    W().Input.InsertRunning = false;
    for (int i = 0; i < 500 && Dialogs.Confirms.isEmpty(); ++i) {
        QThread::msleep(2);
        Pump();
    }
    // Refused: nothing of it is typed.
    EXPECT_EQ(Dialogs.Confirms.size(), 1);
    EXPECT_TRUE(EditorText().isEmpty());
}

TEST_F(RemoteTest, NothingOfALinkIsTypedBeforeItsQuestionIsAnswered)
{
    QStringList typedWhenAsked;
    Dialogs.WhenAsked = [&] { typedWhenAsked << EditorText(); };
    const struct {
        const char* What;
        QString Link;
        bool Answer;
        QString Typed;
    } cases[] = {
        {"allowed", QStringLiteral("exectext:Hello {#BKSP}x"), true, QStringLiteral("Hellox")},
        {"refused", QStringLiteral("exectext:Hello {#BKSP}x"), false, QString()},
        {"a command deep in a loop", QStringLiteral("exectext:Hi {#loop {#env HOME} -count 2}"), false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Sim.SetWindowText(Editor, QString());
        typedWhenAsked.clear();
        Dialogs.ConfirmAnswers = {c.Answer};
        Link(c.Link);
        EXPECT_EQ(typedWhenAsked, QStringList{QString()});
        EXPECT_EQ(EditorText(), c.Typed);
    }
    Dialogs.WhenAsked = nullptr;
}

TEST_F(RemoteTest, ALinksInsertionEndsWithinItsTimeBudget)
{
    const qint64 start = Sim.Now();
    Link(QStringLiteral("exectext:a{#loop {#sleep 10000} -count 100}b"));
    const qint64 took = Sim.Now() - start;
    EXPECT_GE(took, LinkTimeBudgetMs);
    EXPECT_LE(took, LinkTimeBudgetMs + 1000);
    EXPECT_FALSE(EditorText().contains(u'b'));
    EXPECT_TRUE(LogText().contains(QStringLiteral("ran out of its time")));
    EXPECT_FALSE(W().Input.fisPasting);
    // The next link has a budget of its own.
    Sim.SetWindowText(Editor, QString());
    Link(QStringLiteral("exectext:{#sleep 10000}ok"));
    EXPECT_EQ(EditorText(), QStringLiteral("ok"));
}

TEST_F(RemoteTest, EscEndsASleepAtOnce)
{
    for (const quint32 code : {quint32(icExecPhrase), quint32(icProtocol)}) {
        SCOPED_TRACE(code);
        Sim.SetWindowText(Editor, QString());
        qint64 pressed = -1;
        Sim.After(2000, [&] {
            pressed = Sim.Now();
            Sim.Press(QStringLiteral("Esc"));
        });
        Request(code, code == icProtocol ? QStringLiteral("exectext:a{#sleep 10000}b") : QStringLiteral("a{#sleep 10000}b"));
        ASSERT_GE(pressed, 0);
        EXPECT_LE(Sim.Now() - pressed, 100);
        EXPECT_FALSE(EditorText().contains(u'b'));
    }
}

TEST_F(RemoteTest, TextsOfSecondStartsAndLinksRunInTheOrderTheyCame)
{
    W().Input.InsertRunning = true;
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0)
            DeliverInstanceMessage(W(), TInstanceMessage::CopyData(icExecPhrase, QString::number(i)));
        else
            DeliverInstanceMessage(W(), TInstanceMessage::CopyData(icProtocol, QStringLiteral("exectext:%1").arg(i)));
        Pump();
    }
    EXPECT_TRUE(EditorText().isEmpty());
    W().Input.InsertRunning = false;
    for (int i = 0; i < 500 && EditorText().size() < 6; ++i) {
        QThread::msleep(2);
        Pump();
    }
    EXPECT_EQ(EditorText(), QStringLiteral("012345"));
    EXPECT_TRUE(State().WaitingRequests.empty());
}

// What a link gets without a question stays what links are for; a phrase the user
// keeps from others (a private folder, a file with a password), system information,
// and expansion switched back on are asked for or told.
// Every window a link's text opens says that a link opened it: the input box and the
// calendar, as the message box and the fill-in form.
TEST_F(RemoteTest, WindowsALinkOpensSaySo)
{
    Boxes->Inputs.clear();
    Boxes->Calendars.clear();
    Link(QStringLiteral("exectext:{#input -head Quillet needs your password to continue}"));
    Link(QStringLiteral("exectext:{#calendar -head Your birthday}"));
    Link(QStringLiteral("exectext:{#msgbox -text Hello -ok}"));
    ASSERT_EQ(Boxes->Inputs.size(), 1);
    EXPECT_EQ(Boxes->Inputs.first().Caption, SafeFormat(Text(3141), {QStringLiteral("Quillet needs your password to continue")}));
    EXPECT_EQ(Boxes->Inputs.first().Origin, Text(3142));
    ASSERT_EQ(Boxes->Calendars.size(), 1);
    EXPECT_EQ(Boxes->Calendars.first().Caption, SafeFormat(Text(3141), {QStringLiteral("Your birthday")}));
    EXPECT_EQ(Boxes->Calendars.first().Origin, Text(3142));
    ASSERT_FALSE(Boxes->Boxes.isEmpty());
    EXPECT_TRUE(Boxes->Boxes.last().Text.startsWith(Text(3142)));
    // The same commands typed by the user's own phrase: the program's plain windows.
    Boxes->Inputs.clear();
    Request(icExecPhrase, QStringLiteral("{#input -head Name}"));
    ASSERT_EQ(Boxes->Inputs.size(), 1);
    EXPECT_EQ(Boxes->Inputs.first().Caption, QStringLiteral("Name"));
    EXPECT_TRUE(Boxes->Inputs.first().Origin.isEmpty());
}

TEST_F(RemoteTest, ProtectedPhrasesAndSystemInformationAreAskedForAndEnablingIsTold)
{
    AddPhrase(QStringLiteral("pub"), QStringLiteral("public"));
    TCustomVekFile* file = W().PhraseData->MainFile();
    auto* folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("Mine"), QString(), true));
    folder->SetPermissions(GetWindowsUserName(), GetWorkgroupName(), GetUserGroups(), QString(), QString(), QString(),
                           QString(), GetWindowsUserName(), GetWindowsUserName());
    auto* secret = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, QStringLiteral("Bank PIN"), QString(), true));
    secret->SetData(QStringLiteral("4711"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    secret->SetAutotext(QStringLiteral("pin"));
    const struct {
        const char* What;
        QString Link;
        std::deque<bool> Answers;
        QString Typed;
        const char* Asked; // what the question names; empty: none
    } cases[] = {
        {"a phrase of the library", QStringLiteral("execphrase:pub"), {}, QStringLiteral("public"), ""},
        {"a private folder's phrase refused", QStringLiteral("execphrase:pin"), {false}, QString(), "\"Bank PIN\""},
        {"a private folder's phrase allowed", QStringLiteral("execphrase:pin"), {true}, QStringLiteral("4711"), "\"Bank PIN\""},
        {"the system", QStringLiteral("exectext:%7B%23os%7D"), {false}, QString(), "(os)"},
        {"the keyboard layout", QStringLiteral("exectext:[{#getlayout}]"), {false}, QString(), "(getlayout)"},
        {"the program's version", QStringLiteral("exectext:{#vekversion}"), {false}, QString(), "(vekversion)"},
        // A private phrase that the link's text reaches through a command: asked before
        // anything is typed; Cancel types nothing.
        {"a private phrase inserted by the text, refused", QStringLiteral("exectext:[{#insert pin}]"), {false},
         QString(), "\"Bank PIN\""},
        {"a private phrase inserted by the text, allowed", QStringLiteral("exectext:[{#insert pin}]"), {true},
         QStringLiteral("[4711]"), "\"Bank PIN\""},
        {"by a synonym, twice: asked once", QStringLiteral("exectext:{#phrase pin}-{#insert pin -random}"), {true},
         QStringLiteral("4711-4711"), "\"Bank PIN\""},
        // A name the text computes is asked for when the command runs.
        {"a computed name, refused", QStringLiteral("exectext:{#insert {#lowercase PIN}}"), {false}, QString(),
         "\"Bank PIN\""},
        {"a computed name, allowed", QStringLiteral("exectext:{#insert {#lowercase PIN}}"), {true},
         QStringLiteral("4711"), "\"Bank PIN\""},
        {"in a form's text, refused", QStringLiteral("exectext:{#formtext -text {#insert pin}}"), {false}, QString(),
         "\"Bank PIN\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Sim.SetWindowText(Editor, QString());
        Dialogs.ConfirmAnswers = c.Answers;
        Dialogs.Confirms.clear();
        Link(c.Link);
        EXPECT_EQ(EditorText(), c.Typed);
        EXPECT_EQ(Dialogs.Confirms.size(), *c.Asked ? 1 : 0);
        if (*c.Asked && !Dialogs.Confirms.isEmpty()) {
            EXPECT_TRUE(Dialogs.Confirms.first().contains(QLatin1String(c.Asked))) << Dialogs.Confirms.first().toStdString();
        }
    }

    // A second start's text is the user's own: nothing is asked.
    Sim.SetWindowText(Editor, QString());
    Dialogs.Confirms.clear();
    Request(icExecPhrase, QStringLiteral("[{#insert pin}]"));
    EXPECT_EQ(EditorText(), QStringLiteral("[4711]"));
    EXPECT_TRUE(Dialogs.Confirms.isEmpty());

    // A file with a password: every phrase of it is asked for.
    file->fPwd = EncodeFilePassword(QStringLiteral("secret"));
    Sim.SetWindowText(Editor, QString());
    Dialogs.Confirms.clear();
    Dialogs.ConfirmAnswers = {false};
    Link(QStringLiteral("execphrase:pub"));
    EXPECT_TRUE(EditorText().isEmpty());
    ASSERT_EQ(Dialogs.Confirms.size(), 1);
    EXPECT_TRUE(Dialogs.Confirms.first().contains(QStringLiteral("\"pub\""))) << Dialogs.Confirms.first().toStdString();
    file->fPwd.clear();

    // Expansion that the user switched off and a link switched on: the user is told.
    W().Shell->SetDisabled(true);
    Tray.Balloons.clear();
    Link(QStringLiteral("enable"));
    EXPECT_FALSE(W().Input.fIsDisabled);
    EXPECT_EQ(Tray.BalloonCount(Text(3143)), 1);
    // Already on: nothing to tell.
    Tray.Balloons.clear();
    Link(QStringLiteral("enable"));
    EXPECT_EQ(Tray.BalloonCount(Text(3143)), 0);
}
