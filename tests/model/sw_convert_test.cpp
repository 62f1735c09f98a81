// Snipwright placeholders and macro commands, both ways; UUIDs and ISO dates of the
// library.
#include "model/SWConvert.h"

#include <QDateTime>
#include <cmath>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct TCase {
    const char* In;
    const char* Out;
};

}  // namespace

TEST(SWConvert, ToolCodesReadAsMacroCommands)
{
    const TCase cases[] = {
        {"%key:tab%", "{#TAB}"},
        {"%key:return%", "{#ENTER}"},
        {"%KEY:Esc%", "{#ESC}"},
        {"%key:up%", "up"},
        {"%snippet:sig%", "{#insert sig}"},
        {"%fill:name%", "{#input -def name}"},
        {"%@+1d tomorrow", "{#datetime -f c -s +1d} tomorrow"},
        {"%@+1m\nx", "{#datetime -f c -s +1n}\r\nx"},
        {"%H:%M:%S", "{#time}:{#datetime -f ss}"},
        {"%A, %m/%d/%Y", "{#datetime -f dddd}, {#date}"},
        {"%Y-%1m-%e %1H:%1M %B %b %a %y %I %1I %1S", "{#datetime -f yyyy}-{#datetime -f m}-{#datetime -f d} "
                                                    "{#datetime -f h}:{#datetime -f n} {#datetime -f mmmm} "
                                                    "{#datetime -f mmm} {#datetime -f ddd} {#datetime -f yy} "
                                                    "{#datetime -f hh am/pm} {#datetime -f h am/pm} "
                                                    "{#datetime -f s}"},
        {"%clipboard and %| here", "{#insertclipboard} and {#cursor} here"},
        {"a\nb\r\nc", "a\r\nb\r\nc"},
        {"Dear %fill:who%,%key:enter%%key:tab%Bye", "Dear {#input -def who},{#ENTER}{#TAB}Bye"},
        // Codes that do not end stay as they are, and the scan ends.
        {"%key:tab", "%key:tab"},
        {"%@+1d", "%@+1d"},
        {"100% sure %snippet:", "100% sure %snippet:"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SWToMacros(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST(SWConvert, MacroCommandsWriteAsToolCodes)
{
    const TCase cases[] = {
        {"{#ENTER}", "%key:enter%"},
        {"{#tab}{#Esc}", "%key:tab%%key:esc%"},
        {"{#insert sig}", "%snippet:sig%"},
        {"{#input -def name}", "%fill:name%"},
        {"{#input -head Who -def name}", "%fill:name%"},
        {"{#datetime -s 2d}", "%@+2d"},
        {"{#datetime -f c -s -5n}", "%@-5m"},
        {"{#datetime -f c -s +1d} tomorrow", "%@+1d tomorrow"},
        {"{#datetime -f tt}", "%H:%M:%S"},
        {"{#datetime -f c}", "%m/%d/%Y %H:%M:%S"},
        {"{#datetime -f dd.mm.yyyy}", "%d.%m.%Y"},
        {"{#time}:{#datetime -f ss}", "%H:%M:%S"},
        {"{#INSERTCLIPBOARD} {#cursor} {#date}", "%clipboard %| %m/%d/%Y"},
        {"{#run notepad}", "run notepad"},
        {"a\r\nb", "a\nb"},
        // Commands the tool has no form for stay as they are.
        {"{#input -head Who}", "{#input -head Who}"},
        {"{#datetime -x}", "{#datetime -x}"},
        {"{#insert sig", "{#insert sig"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MacrosToSW(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST(SWConvert, RoundTripsAndCountsWhatTheToolCannotHold)
{
    for (const char* tool : {"%clipboard", "%|", "%snippet:sig%", "%key:tab%", "%fill:name%", "%@+1d x",
                             "line\nline", "%key:enter%"}) {
        const QString t = QString::fromUtf8(tool);
        EXPECT_EQ(MacrosToSW(SWToMacros(t)), t) << tool;
    }
    EXPECT_EQ(MacrosToSW(SWToMacros(QStringLiteral("%key:return%"))), QStringLiteral("%key:enter%"));

    int lost = -1;
    MacrosToSW(QStringLiteral("{#insert a} {#TAB} {#date}"), &lost);
    EXPECT_EQ(lost, 0);
    MacrosToSW(QStringLiteral("{#run notepad} {#datetime -x} {#input -head x} {#insert y"), &lost);
    EXPECT_EQ(lost, 4);
}

TEST(SWConvert, UUIDsAndDates)
{
    const QString u = NewSWUUID();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(u).hasMatch())
        << u.toStdString();
    EXPECT_NE(NewSWUUID(), u);

    const TDateTime d = ParseISODateTime(QStringLiteral("2010-03-30T10:03:17Z"));
    const QDateTime q = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((d - 25569.0) * 86400000.0)), Qt::UTC);
    EXPECT_EQ(q.date(), QDate(2010, 3, 30));
    EXPECT_EQ(q.time(), QTime(10, 3, 17));
    EXPECT_EQ(FormatISODateTime(d), QStringLiteral("2010-03-30T10:03:17Z"));
    // No time-zone conversion either way: the value stands as written.
    EXPECT_EQ(FormatISODateTime(ParseISODateTime(QStringLiteral("1999-12-31T23:59:59Z"))),
              QStringLiteral("1999-12-31T23:59:59Z"));
    for (const char* bad : {"yesterday", "", "2010-13-40T99:00:00Z"})
        EXPECT_NEAR(ParseISODateTime(QString::fromUtf8(bad)), VekNowUTC(), 1.0 / 24) << bad;
}
