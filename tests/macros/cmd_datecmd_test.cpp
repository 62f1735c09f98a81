// The date, time, calendar and calc commands through the interpreter, on a fixed
// clock, with the regional settings of a chosen locale and a fake calendar dialog.
#include "cmd_dialogs_fake.h"
#include "cmd_harness.h"

#include <gtest/gtest.h>

namespace {

class CmdDateCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMacroDateSettings(TDateFormatSettings::FromLocale(QLocale(u"en_US")));
        SetMacroCalcSettings(TCalcSettings{TNumberMarks{u'.', u','}, 2});
    }
    void TearDown() override
    {
        SetMacroDateSettings(TDateFormatSettings::FromLocale(QLocale::system()));
        SetMacroCalcSettings(TCalcSettings::FromSystem());
    }
    // Friday 1 March 2024, 10:52:40.
    CmdHarness H{QDateTime(QDate(2024, 3, 1), QTime(10, 52, 40))};
    CmdFakeDialogs::Guard Dialogs;
};

TEST_F(CmdDateCommands, DateTimeAndTime)
{
    struct Case {
        const char* macro;
        const char* expected;
    } cases[] = {
        {"Hello {#date}", "Hello 3/1/24"},
        {"{#time}", "10:52:40 AM"},
        {"{#datetime}", "3/1/24 10:52:40 AM"},
        {"{#time -r 15}", "10:45:00 AM"},
        {"{#date -s +1w}", "3/4/24"},                 // Friday to Monday
        {"{#date -s +1W}", "3/2/24"},                 // Friday to Saturday
        {"{#datetime -f dd.mm.yyyy -s +1M-2D}", "28.03.2024"},
        {"{#DATE -f yyyy}", "2024"},
        {"{#datetime -f hh:mm}", "10:52"},
        {"{#datetime -d}", "61"},
        {"{#datetime -w}", "9"},
        {"[{#datetime -f yyyy -s +-1D}]", "[]"},       // malformed shift: an error, no text
        {"[{#date -s +9000Y}]", "[]"},
        {"{#datetime -f yyyy -s +5}", "2024"},
        {"{#date -value 12/24/2024 -s +1D -f dddd}", "Wednesday"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.macro)), QString::fromUtf8(c.expected)) << c.macro;
    EXPECT_TRUE(H.Log.join(u'\n').contains(QStringLiteral("ErrorCode: #1159")));

    ResetMacroState(nullptr);
    EXPECT_FALSE(ExecMacroCommand(QStringLiteral("datetime -s +-1D")));
    EXPECT_EQ(GetMacroError(), MacroErrNotANumber);
}

TEST_F(CmdDateCommands, CalendarAsksOncePerHead)
{
    Dialogs.Fake->CalendarAnswers << TCalendarResult{mrOk, QDate(2024, 5, 17), false};
    const QString r = H.Expand(QStringLiteral(
        "{#calendar -head Due -f dd.mm.yyyy} and {#calendar -head due -f yyyy-mm-dd}"));
    EXPECT_EQ(r, QStringLiteral("17.05.2024 and 2024-05-17"));
    ASSERT_EQ(Dialogs.Fake->Calendars.size(), 1);
    EXPECT_EQ(Dialogs.Fake->Calendars.at(0).Caption, QStringLiteral("Due"));
    EXPECT_EQ(Dialogs.Fake->Calendars.at(0).SelectedDate, QDate(2024, 3, 1)); // today

    // The next expansion asks again; without a head every command asks.
    Dialogs.Fake->CalendarAnswers << TCalendarResult{mrOk, QDate(2024, 6, 1), false}
                                  << TCalendarResult{mrOk, QDate(2024, 6, 2), false}
                                  << TCalendarResult{mrOk, QDate(2024, 6, 3), false};
    EXPECT_EQ(H.Expand(QStringLiteral("{#calendar -head Due}")), QStringLiteral("6/1/24"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#calendar} {#calendar -d}")), QStringLiteral("6/2/24 155"));
    EXPECT_EQ(Dialogs.Fake->Calendars.at(2).Caption, QStringLiteral("<text 1339>"));
}

TEST_F(CmdDateCommands, CalendarKeepsItsPositionOnlyWhileTheBoxIsTicked)
{
    const QPoint unset(DialogUnsetPos, DialogUnsetPos);
    MacroDialogPosition() = unset;
    H.Interpreter->Host().CaretRect = [] { return QRect(300, 200, 2, 16); };
    Dialogs.Fake->CalendarAnswers << TCalendarResult{mrOk, QDate(2024, 1, 1), true, QPoint(40, 50)}
                                  << TCalendarResult{mrCancel, QDate(2024, 1, 1), true, QPoint(60, 70)}
                                  << TCalendarResult{mrOk, QDate(2024, 1, 1), false, QPoint(80, 90)}
                                  << TCalendarResult{mrOk, QDate(2024, 1, 1), false, QPoint(1, 1)};
    H.Expand(QStringLiteral("{#calendar}"));
    H.Expand(QStringLiteral("{#calendar}")); // cancelled, but the box was ticked
    H.Expand(QStringLiteral("{#calendar}")); // unticked: the point stays
    H.Expand(QStringLiteral("{#calendar}"));
    ASSERT_EQ(Dialogs.Fake->Calendars.size(), 4);
    EXPECT_EQ(Dialogs.Fake->Calendars.at(0).SavedPos, unset);
    EXPECT_EQ(Dialogs.Fake->Calendars.at(0).Caret, QRect(300, 200, 2, 16));
    EXPECT_EQ(Dialogs.Fake->Calendars.at(1).SavedPos, QPoint(40, 50));
    EXPECT_EQ(Dialogs.Fake->Calendars.at(2).SavedPos, QPoint(60, 70));
    EXPECT_EQ(Dialogs.Fake->Calendars.at(3).SavedPos, QPoint(60, 70));
    MacroDialogPosition() = unset;
}

TEST_F(CmdDateCommands, CalendarPresetsAndCancel)
{
    Dialogs.Fake->CalendarAnswers << TCalendarResult{mrOk, QDate(2024, 1, 1), false}
                                  << TCalendarResult{mrOk, QDate(2024, 1, 1), false}
                                  << TCalendarResult{mrOk, QDate(2024, 1, 1), false}
                                  << TCalendarResult{mrOk, QDate(2024, 1, 1), false};
    H.Expand(QStringLiteral("{#calendar -s +1w}"));
    H.Expand(QStringLiteral("{#calendar -def 12/24/2023 -manual}"));
    H.Expand(QStringLiteral("{#calendar -def nonsense}"));
    H.Expand(QStringLiteral("{#calendar -def 12/24/2023 -s +1M}")); // the shift wins
    ASSERT_EQ(Dialogs.Fake->Calendars.size(), 4);
    EXPECT_EQ(Dialogs.Fake->Calendars.at(0).SelectedDate, QDate(2024, 3, 4));
    EXPECT_FALSE(Dialogs.Fake->Calendars.at(0).ShowManual);
    EXPECT_EQ(Dialogs.Fake->Calendars.at(1).SelectedDate, QDate(2023, 12, 24));
    EXPECT_TRUE(Dialogs.Fake->Calendars.at(1).ShowManual);
    EXPECT_EQ(Dialogs.Fake->Calendars.at(2).SelectedDate, QDate(2024, 3, 1));
    EXPECT_EQ(Dialogs.Fake->Calendars.at(3).SelectedDate, QDate(2024, 4, 1));

    // Cancelling ends the whole expansion: nothing after the calendar comes out. The
    // hook lets keys pass while the dialog is shown, and holds them again after it.
    QStringList hook;
    H.Interpreter->Host().BeginDialog = [&] { hook << QStringLiteral("pass:%1").arg(Dialogs.Fake->Calendars.size()); };
    H.Interpreter->Host().EndDialog = [&] { hook << QStringLiteral("hold:%1").arg(Dialogs.Fake->Calendars.size()); };
    EXPECT_EQ(H.Expand(QStringLiteral("before {#calendar} after {#date}")), QStringLiteral("before "));
    EXPECT_EQ(hook, (QStringList{QStringLiteral("pass:4"), QStringLiteral("hold:5")}));
    EXPECT_EQ(H.Expand(QStringLiteral("[{#calendar -s +-1D}]")), QStringLiteral("[]"));
}

TEST_F(CmdDateCommands, CalcThroughTheInterpreter)
{
    struct Case {
        const char* macro;
        const char* expected;
    } cases[] = {
        {"Total: {#calc 19.99*3}", "Total: 59.97"},
        {"{#calc 1/0}", "<text 1166>"},
        {"{#calc (1+2}", "<text 1166>"},
        {"{#calc {#calc 2*3 -round 0}+1 -round 0}", "7"},
        {"[{#calc}]", "[]"},
        {"[{#calc abc}]", "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(H.Expand(QString::fromUtf8(c.macro)), QString::fromUtf8(c.expected)) << c.macro;
}

} // namespace
