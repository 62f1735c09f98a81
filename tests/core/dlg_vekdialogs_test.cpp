// Message, notice and prompt entry points through a recording fake backend:
// which texts, buttons and switches reach the window, and what the callers get back.

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include "QuilletTestPaths.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString LangFile()
{
    return QDir(QStringLiteral(QUILLET_TEST_DATA)).filePath(QStringLiteral("app/dlg_lang.lng"));
}

// The log written while it lives.
class TLogCapture {
public:
    TLogCapture()
    {
        Logger().SetFileName(fDir.filePath(QStringLiteral("log.txt")));
        Logger().SetActive(true);
    }
    ~TLogCapture() { Logger().SetFileName(QString()); }
    QString Text() const
    {
        QFile f(fDir.filePath(QStringLiteral("log.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir fDir;
};

// Answers with what the test scripts and records every request.
class TFakeBackend : public TVekDialogBackend {
public:
    std::function<TCheckBoxDlgResult(const CheckBoxDlg&)> OnCheckBox = [](const CheckBoxDlg&) {
        return TCheckBoxDlgResult{mrOk, false};
    };
    int ExMsgAnswer = mrOk;
    int MessageBoxAnswer = mrOk;
    TPassDlgResult PassAnswer;
    int PromptAnswer = mrOk;
    QString PromptText;
    int FailedSaveAnswer = 0;
    TMultAppsResult MultAnswer;
    TInputFormResult InputAnswer;
    bool BalloonChecked = false;

    QList<CheckBoxDlg> CheckBoxRequests;
    QStringList Log;
    bool ModalSeen = false;
    PassDlg LastPass;
    TBalloonRequest LastBalloon;
    int BalloonsShown = 0;

    TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg& r) override
    {
        ModalSeen = ModalDialogOpen();
        CheckBoxRequests << r;
        return OnCheckBox(r);
    }
    int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons buttons) override
    {
        ModalSeen = ModalDialogOpen();
        Log << QStringLiteral("exmsg|%1|%2|%3").arg(caption, message).arg(buttons);
        return ExMsgAnswer;
    }
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override
    {
        ModalSeen = ModalDialogOpen();
        Log << QStringLiteral("box|%1|%2|%3").arg(caption, text).arg(flags);
        return MessageBoxAnswer;
    }
    TPassDlgResult ShowPassDlg(const PassDlg& r) override
    {
        LastPass = r;
        return PassAnswer;
    }
    int PasswordInputBox(const QString& caption, const QString&, QString& password) override
    {
        ModalSeen = ModalDialogOpen();
        Log << caption;
        password = PromptText;
        return PromptAnswer;
    }
    int ShowInputExDlg(const QString&, const QString&, QString& text) override
    {
        Log << QStringLiteral("initial|") + text;
        text = PromptText;
        return PromptAnswer;
    }
    int ShowFailedSaveDlg(const QString& message, const QString& fileName) override
    {
        Log << message << fileName;
        return FailedSaveAnswer;
    }
    int ShowCharsSelectDlg(const QString&, const QString&, QString& chars) override
    {
        chars = PromptText;
        return PromptAnswer;
    }
    TMultAppsResult ShowMultAppsEditDlg(bool, bool) override { return MultAnswer; }
    TInputFormResult ShowInputForm(const TInputFormRequest&) override { return InputAnswer; }
    TCalendarResult ShowCalendarDialog(const TCalendarRequest& r) override
    {
        return {mrOk, r.SelectedDate.addDays(1), true};
    }
    bool ShowBalloon(const TBalloonRequest& r) override
    {
        LastBalloon = r;
        ++BalloonsShown;
        return true;
    }
    bool CloseBalloon() override { return BalloonChecked; }
};

class VekDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        FTLanguage().SetSource(LangFile());
        ASSERT_TRUE(FTLanguage().HasCurrentLanguage());
        FTLanguage().SetCurrentLanguage(0);
        ResetNoticeSwitches();
        ClearReportedTexts();
        fake = std::make_shared<TFakeBackend>();
        SetVekDialogBackend(fake);
    }
    void TearDown() override
    {
        CloseBalloon();
        SetVekDialogBackend(nullptr);
        FTLanguage().SetSource(QString());
        ResetNoticeSwitches();
    }
    std::shared_ptr<TFakeBackend> fake;
};

TEST_F(VekDialogs, EveryNoticeRowShowsItsTranslatedTextsAndButtons)
{
    struct Row { int Caption, Message; TVekDlgButtons Buttons; };
    const Row rows[VekMsgRowCount] = {
        {824, 821, 6}, {823, 820, 6}, {825, 822, 8}, {823, 828, 88}, {823, 829, 8}, {823, 832, 6},
        {823, 1, 6}, {823, 1, 6}, {823, 897, 6}, {823, 898, 6}, {840, 819, 6}, {837, 924, 8},
        {823, 927, 24}, {837, 937, 8}, {837, 939, 8}, {837, 967, 8}, {840, 987, 6}, {840, 991, 6},
        {840, 995, 6}, {840, 2709, 6}, {837, 2246, 6}, {840, 2858, 6}, {840, 2956, 8}, {840, 1, 24},
    };
    for (int n = 1; n <= VekMsgRowCount; ++n) {
        SCOPED_TRACE(n);
        fake->CheckBoxRequests.clear();
        EXPECT_EQ(ShowNotice(n), mrOk);
        ASSERT_EQ(fake->CheckBoxRequests.size(), 1);
        const auto& r = fake->CheckBoxRequests.first();
        const Row& want = rows[n - 1];
        EXPECT_EQ(r.Caption, QStringLiteral("T%1").arg(want.Caption));
        EXPECT_EQ(r.Message, QStringLiteral("T%1").arg(want.Message));
        EXPECT_EQ(r.CheckCaption, QStringLiteral("Do not show this again"));
        EXPECT_EQ(r.Buttons, want.Buttons);
        EXPECT_FALSE(r.Checked);
        EXPECT_EQ(r.DefButton, 0);
        EXPECT_TRUE(fake->ModalSeen);
        EXPECT_TRUE(IsNoticeEnabled(n)) << "an unticked box keeps the notice";
    }
    EXPECT_FALSE(ModalDialogOpen());
}

TEST_F(VekDialogs, TickedNoticeIsNotShownAgain)
{
    fake->OnCheckBox = [](const TVekDialogBackend::CheckBoxDlg&) { return TCheckBoxDlgResult{mrYes, true}; };
    EXPECT_EQ(ShowNotice(1), mrYes);
    EXPECT_FALSE(IsNoticeEnabled(1));
    EXPECT_EQ(NoticeSwitchKey(1), QStringLiteral("ShowDeleteDlg"));
    EXPECT_EQ(ShowNotice(1), mrNone);
    EXPECT_EQ(fake->CheckBoxRequests.size(), 1);
    // The row number is taken modulo 128: 129 is row 1, switched off too.
    EXPECT_EQ(ShowNotice(129), mrNone);
    EXPECT_EQ(fake->CheckBoxRequests.size(), 1);
    // Other rows are untouched.
    EXPECT_EQ(ShowNotice(2), mrYes);
}

TEST_F(VekDialogs, NoticeExShowsTheCallersTextAndSwitches)
{
    fake->OnCheckBox = [](const TVekDialogBackend::CheckBoxDlg&) { return TCheckBoxDlgResult{mrOk, true}; };
    EXPECT_EQ(ShowNoticeEx(3, QStringLiteral("Macro failed: {#x}")), mrOk);
    ASSERT_EQ(fake->CheckBoxRequests.size(), 1);
    EXPECT_EQ(fake->CheckBoxRequests[0].Message, QStringLiteral("Macro failed: {#x}"));
    EXPECT_EQ(fake->CheckBoxRequests[0].Caption, QStringLiteral("T825"));
    EXPECT_FALSE(IsNoticeEnabled(3));
}

TEST_F(VekDialogs, RowsOutsideTheTableShowNothing)
{
    const TLogCapture log;
    for (int row : {0, 25, 28, -1, 128, 153, 1000}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(ShowNotice(row), mrNone);
        EXPECT_EQ(ShowNoticeEx(row, QStringLiteral("x")), mrNone);
        EXPECT_EQ(ShowExMsgByNumber(row), mrNone);
        EXPECT_TRUE(log.Text().contains(QStringLiteral("ShowNotice: no message row %1").arg(row)));
    }
    EXPECT_TRUE(fake->CheckBoxRequests.isEmpty());
    EXPECT_TRUE(fake->Log.isEmpty());
    EXPECT_EQ(VekMsgRow(0), nullptr);
    EXPECT_EQ(VekMsgRow(25), nullptr);
    ASSERT_NE(VekMsgRow(24), nullptr);
    EXPECT_EQ(VekMsgRow(24)->Buttons, dbOKCancel);
}

TEST_F(VekDialogs, SwitchesOutsideTheirRangeAreAlwaysOn)
{
    for (int n : {-1, 29, 1000}) {
        SetNoticeEnabled(n, false);
        EXPECT_TRUE(IsNoticeEnabled(n)) << n;
        EXPECT_TRUE(NoticeSwitchKey(n).isEmpty());
    }
    EXPECT_EQ(NoticeSwitchKey(0), QStringLiteral("ShowInsertDlg"));
    EXPECT_EQ(NoticeSwitchKey(18), QStringLiteral("ServerFoundCheck"));
    EXPECT_EQ(NoticeSwitchKey(20), QStringLiteral("FirstStart"));
    EXPECT_EQ(NoticeSwitchKey(28), QStringLiteral("ShowLastUsedBubble"));
}

TEST_F(VekDialogs, CheckBoxDialogKeepsTheCallersChoicesAndRefusesBadDefaultButtons)
{
    const TLogCapture log;
    fake->OnCheckBox = [](const TVekDialogBackend::CheckBoxDlg& r) { return TCheckBoxDlgResult{mrCancel, !r.Checked}; };
    struct Case { int Def; int Want; };
    for (const Case c : {Case{0, 0}, Case{4, 4}, Case{6, 6}, Case{132, 4}, Case{7, 0}, Case{-3, 0}, Case{128, 0}}) {
        SCOPED_TRACE(c.Def);
        const auto res = ShowCheckBoxDlg(QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("K"), true, c.Def, dbOKCancel);
        EXPECT_EQ(res.ModalResult, mrCancel);
        EXPECT_FALSE(res.Checked);
        EXPECT_EQ(fake->CheckBoxRequests.last().DefButton, c.Want);
        EXPECT_EQ(log.Text().contains(QStringLiteral("SetDefBtn: no button %1\r\n").arg(c.Def)), c.Want == 0 && c.Def != 0);
    }
    // No switch is touched.
    for (int n = 0; n < NoticeSwitchCount; ++n)
        EXPECT_TRUE(IsNoticeEnabled(n));
}

TEST_F(VekDialogs, MessageByNumberUsesTheRowsTexts)
{
    fake->ExMsgAnswer = mrAll;
    EXPECT_EQ(ShowExMsgByNumber(2), mrAll);
    EXPECT_EQ(fake->Log, QStringList{QStringLiteral("exmsg|T823|T820|6")});
    EXPECT_TRUE(fake->ModalSeen);
}

TEST_F(VekDialogs, ButtonCaptionsComeFromTexts810To816)
{
    TranslateDlgButtonCaptions();
    EXPECT_EQ(DlgButtonCaption(0), QStringLiteral("Btn0"));
    EXPECT_EQ(DlgButtonCaption(1), QStringLiteral("&Yes!"));
    EXPECT_EQ(DlgButtonCaption(6), QStringLiteral("&Help!"));
    EXPECT_TRUE(DlgButtonCaption(7).isEmpty());
    EXPECT_TRUE(DlgButtonCaption(-1).isEmpty());
}

TEST_F(VekDialogs, PasswordBoxAnswers)
{
    struct Case { int Answer; QString Typed; QString Want; };
    const Case cases[] = {
        {mrOk, QStringLiteral("s3cret"), QStringLiteral("s3cret")},
        {mrOk, QString(), QStringLiteral("<!canceled!>")},
        {mrCancel, QStringLiteral("typed"), QString()},
        {mrCancel, QString(), QString()},
    };
    for (const Case& c : cases) {
        fake->PromptAnswer = c.Answer;
        fake->PromptText = c.Typed;
        EXPECT_EQ(PasswordInputBox(QStringLiteral("Server"), QStringLiteral("Password:")), c.Want);
        EXPECT_TRUE(fake->ModalSeen);
    }
}

TEST_F(VekDialogs, PassDialogLabelAndResults)
{
    const QString longName = QStringLiteral("\\\\server\\share\\team folder\\phrases of the whole team.phr");
    fake->PassAnswer = {mrOk, QStringLiteral("pw"), true};
    auto res = ShowPassDlg(QString(), longName, true, true);
    EXPECT_EQ(res.ModalResult, mrOk);
    EXPECT_EQ(res.Password, QStringLiteral("pw"));
    EXPECT_TRUE(res.Disable);
    EXPECT_TRUE(fake->LastPass.Warn);
    EXPECT_TRUE(fake->LastPass.Offer);
    EXPECT_TRUE(fake->LastPass.Label.startsWith(QStringLiteral("Password of ")));
    EXPECT_TRUE(fake->LastPass.Label.endsWith(QStringLiteral(" please:")));
    EXPECT_FALSE(fake->LastPass.Label.contains(longName)) << "the name is shortened";

    // The box that was not offered never answers True.
    res = ShowPassDlg(QStringLiteral("File %s, 50% done"), QStringLiteral("a.phr"), false, false);
    EXPECT_FALSE(res.Disable);
    EXPECT_EQ(fake->LastPass.Label, QStringLiteral("File a.phr, 50% done"));

    fake->PassAnswer = {mrCancel, QStringLiteral("leaked"), true};
    res = ShowPassDlg(QString(), QStringLiteral("a.phr"), false, true);
    EXPECT_EQ(res.ModalResult, mrCancel);
    EXPECT_TRUE(res.Password.isEmpty());
    EXPECT_FALSE(res.Disable);
}

TEST_F(VekDialogs, FailedSaveFillsItsTranslatedFormatSafely)
{
    fake->FailedSaveAnswer = 1;
    EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("/home/u/p.phr")), 1);
    EXPECT_EQ(fake->Log.value(0), QStringLiteral("Saving /home/u/p.phr failed (100% sure)."));
    EXPECT_EQ(fake->Log.value(1), QStringLiteral("/home/u/p.phr"));
    for (int bad : {-5, 2, 7}) {
        fake->FailedSaveAnswer = bad;
        EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("x")), -1);
    }
}

TEST_F(VekDialogs, PromptsGiveEmptyOrUnchangedAnswersWhenCancelled)
{
    fake->PromptAnswer = mrCancel;
    fake->PromptText = QStringLiteral("edited");
    EXPECT_EQ(ShowInputExDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("init")), QString());
    EXPECT_EQ(fake->Log.value(0), QStringLiteral("initial|init"));
    EXPECT_EQ(ShowCharsSelectDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("\t,")), QStringLiteral("\t,"));

    fake->PromptAnswer = mrOk;
    EXPECT_EQ(ShowInputExDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("init")), QStringLiteral("edited"));
    EXPECT_EQ(ShowCharsSelectDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("\t,")), QStringLiteral("edited"));

    fake->MultAnswer = {5, true, true};
    EXPECT_EQ(ShowMultAppsEditDlg(true, true).Action, -1);
    fake->MultAnswer = {2, true, false};
    const auto m = ShowMultAppsEditDlg(true, true);
    EXPECT_EQ(m.Action, 2);
    EXPECT_TRUE(m.SubItems);
    EXPECT_FALSE(m.SubFolders);
}

TEST_F(VekDialogs, OneLineInputLosesItsLineBreaks)
{
    fake->InputAnswer = {mrOk, QStringLiteral("one\r\ntwo\nthree"), false};
    TInputFormRequest req;
    req.Single = true;
    EXPECT_EQ(ShowInputForm(req).Text, QStringLiteral("onetwothree"));
    req.Single = false;
    EXPECT_EQ(ShowInputForm(req).Text, QStringLiteral("one\r\ntwo\nthree"));
}

TEST_F(VekDialogs, WithoutBackendEverythingIsAnsweredAsCancelled)
{
    SetVekDialogBackend(nullptr);
    EXPECT_EQ(ShowNotice(1), mrNo) << "Yes/No closed by Esc";
    EXPECT_EQ(ShowNotice(13), mrCancel);
    EXPECT_EQ(ShowNotice(3), mrCancel) << "OK only: the window was closed";
    EXPECT_TRUE(IsNoticeEnabled(1)) << "nothing was ticked";
    EXPECT_EQ(ShowExMsg(QStringLiteral("C"), QStringLiteral("M"), dbYesNo), mrCancel);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("T"), QStringLiteral("C"), mbYesNo), mrNo);
    EXPECT_EQ(PasswordInputBox(QStringLiteral("C"), QStringLiteral("P")), QString());
    EXPECT_EQ(ShowInputExDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("I")), QString());
    EXPECT_EQ(ShowFailedSaveDlg(QStringLiteral("f")), -1);
    EXPECT_EQ(ShowCharsSelectDlg(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("ab")), QStringLiteral("ab"));
    EXPECT_EQ(ShowMultAppsEditDlg(true, true).Action, -1);
    EXPECT_EQ(ShowPassDlg(QString(), QStringLiteral("f"), false, true).ModalResult, mrCancel);
    EXPECT_EQ(ShowInputForm({}).ModalResult, mrCancel);
    EXPECT_EQ(ShowCalendarDialog({}).ModalResult, mrCancel);
    ShowHelpBalloon(QRect(10, 10, 5, 5), QStringLiteral("help"), true, 5);
    EXPECT_FALSE(BalloonShown());
    EXPECT_FALSE(ModalDialogOpen());
}

TEST_F(VekDialogs, ReportedTextsAreReportedOnce)
{
    EXPECT_TRUE(AddReportedText(QStringLiteral("server A")));
    EXPECT_FALSE(AddReportedText(QStringLiteral("server A")));
    EXPECT_TRUE(AddReportedText(QStringLiteral("server B")));
}

TEST(SafeFormat, FillsPlacesAndLeavesStrayPercentSigns)
{
    struct Case { const char* Format; QStringList Args; const char* Want; };
    const Case cases[] = {
        {"File %s", {"a"}, "File a"},
        {"%s of %d", {"3", "7"}, "3 of 7"},
        {"100% sure: %s", {"x"}, "100% sure: x"},
        {"%s%", {"a"}, "a%"},
        {"%%s stays", {"a"}, "%s stays"},
        {"%x %s", {"a"}, "%x a"},
        {"%s and %s", {"only"}, "only and %s"},
        {"no places", {"a"}, "no places"},
        {"%s", {"%s %d"}, "%s %d"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFormat(QString::fromUtf8(c.Format), c.Args), QString::fromUtf8(c.Want)) << c.Format;
}

TEST(ShortenPathDisplay, CutsWholeFoldersFromTheMiddle)
{
    struct Case { const char* Path; int Limit; const char* Want; };
    const Case cases[] = {
        {"C:\\short\\file.phr", 60, "C:\\short\\file.phr"},
        {"..\\..\\x\\file.phr", 60, "...\\x\\file.phr"},
        {"C:\\Users\\someone\\Documents\\Quillet\\team\\phrases.phr", 32, "C:\\Users\\...\\team\\phrases.phr"},
        {"C:\\a\\bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.phr", 20,
         "\\bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.phr"},
        {"nobackslashatallbutverylongindeedyes", 10, "nobackslashatallbutverylongindeedyes"},
        {"/home/someone/Documents/Quillet/team/phrases.phr", 32, "/home/someone/.../phrases.phr"},
        {"../../x/file.phr", 60, ".../x/file.phr"},
        {"", 10, ""},
    };
    for (const Case& c : cases) {
        const QString got = ShortenPathDisplay(QString::fromUtf8(c.Path), c.Limit);
        EXPECT_EQ(got, QString::fromUtf8(c.Want)) << c.Path;
    }
}

TEST(ShortenPathDisplay, StaysWithinTheLimitWhenFoldersCanBeCut)
{
    for (const QString& sep : {QStringLiteral("\\"), QStringLiteral("/")}) {
        const QString path = QStringLiteral("D:\\one\\two\\three\\four\\five\\six\\seven\\eight\\nine\\ten\\f.txt").replace(u'\\', sep);
        for (int limit : {16, 24, 32, 40, 60}) {
            const QString got = ShortenPathDisplay(path, limit);
            EXPECT_LE(got.size(), limit) << got.toStdString();
            EXPECT_TRUE(got.endsWith(sep + QStringLiteral("f.txt"))) << got.toStdString();
            EXPECT_TRUE(got.contains(QStringLiteral("...") + sep)) << got.toStdString();
        }
    }
}

TEST(PlaceBalloon, TurnsAtTheScreenEdges)
{
    const QRect area(0, 0, 1000, 800);
    struct Case { TBalloonKind Kind; QRect Target; TBalloonPosition Pos; int Left; int Top; };
    const Case cases[] = {
        // Room above and to the right: above the target, pointer at the lower left.
        {bkHelp, QRect(400, 400, 20, 10), bpBottomLeft, 420 - 15 + 2, 400 - 100 - 2},
        {bkWizard, QRect(400, 400, 20, 10), bpBottomLeft, 420 - 15 - 3, 400 - 100 - 2},
        {bkWizardAtControl, QRect(400, 400, 20, 10), bpBottomLeft, 420 - 15 - 3, 298},
        // Right edge: the help balloon tests the target's left edge, the wizard its right.
        {bkHelp, QRect(760, 400, 20, 10), bpBottomRight, 760 - 250 + 15 - 2, 298},
        {bkHelp, QRect(740, 400, 20, 10), bpBottomLeft, 760 - 15 + 2, 298},
        {bkWizard, QRect(740, 400, 20, 10), bpBottomRight, 740 - 250 + 15 - 2, 298},
        // Top edge: below the target.
        {bkHelp, QRect(400, 50, 20, 10), bpTopLeft, 407, 62},
        {bkHelp, QRect(900, 50, 20, 10), bpTopRight, 900 - 250 + 13, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target.x());
        const TBalloonPlacement p = PlaceBalloon(c.Kind, c.Target, area, 250, 100);
        EXPECT_EQ(p.Position, c.Pos);
        EXPECT_EQ(p.Left, c.Left);
        EXPECT_EQ(p.Top, c.Top);
    }
    // A control that is a check box gets the pointer near its box.
    EXPECT_EQ(PlaceBalloon(bkWizardAtControl, QRect(400, 400, 20, 10), area, 250, 100, 15, -1, true).Left, 400 - 15 + 7);
    // The caller's position wins over the edge checks.
    EXPECT_EQ(PlaceBalloon(bkWizard, QRect(900, 50, 20, 10), area, 250, 100, 15, bpLeftTop).Position, bpLeftTop);
    // A second screen with a negative origin: the work area counts, not the origin.
    const QRect left(-1280, 0, 1280, 1024);
    EXPECT_EQ(PlaceBalloon(bkHelp, QRect(-200, 500, 20, 10), left, 250, 100).Position, bpBottomRight);
    EXPECT_EQ(PlaceBalloon(bkHelp, QRect(-1200, 500, 20, 10), left, 250, 100).Position, bpBottomLeft);
}

TEST_F(VekDialogs, HelpBalloonStoresItsCheckBoxInItsTopic)
{
    fake->BalloonChecked = true;
    ShowHelpBalloon(QRect(10, 10, 5, 5), QStringLiteral("tip"), true, 28);
    EXPECT_TRUE(BalloonShown());
    EXPECT_EQ(fake->LastBalloon.Topic, 28);
    EXPECT_TRUE(CloseBalloon());
    EXPECT_FALSE(IsNoticeEnabled(28));
    ShowHelpBalloon(QRect(10, 10, 5, 5), QStringLiteral("tip"), true, 28);
    EXPECT_EQ(fake->BalloonsShown, 1) << "a topic switched off shows nothing";

    // Without the check box shown, a ticked state cannot switch the topic off.
    ShowHelpBalloon(QRect(10, 10, 5, 5), QStringLiteral("tip"), false, 25);
    EXPECT_TRUE(CloseBalloon());
    EXPECT_TRUE(IsNoticeEnabled(25));

    // A new balloon closes the shown one first.
    fake->BalloonChecked = false;
    ShowHelpBalloon(QRect(10, 10, 5, 5), QStringLiteral("a"), true, 5);
    ShowWizardBalloonAt(QRect(10, 10, 5, 5), QStringLiteral("b"), bpTopLeft, true, 1, 3, nullptr);
    EXPECT_TRUE(IsNoticeEnabled(5));
    EXPECT_EQ(fake->LastBalloon.Kind, bkWizard);
    EXPECT_EQ(fake->LastBalloon.ForcedPosition, bpTopLeft);

    // The wizard's box switches the wizard off; then no wizard balloon comes.
    fake->BalloonChecked = true;
    EXPECT_TRUE(CloseBalloon());
    EXPECT_FALSE(IsNoticeEnabled(nsPhraseWiz));
    const int shown = fake->BalloonsShown;
    ShowWizardBalloon(QRect(1, 1, 5, 5), false, QStringLiteral("c"), 1, 2, nullptr);
    EXPECT_EQ(fake->BalloonsShown, shown);
}

} // namespace
