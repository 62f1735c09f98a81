// The date engine: option scan, shift terms, working days, rounding, the pattern
// language over regional names and formats, and reading dates back.
#include "macros/MacroDate.h"

#include <gtest/gtest.h>

namespace {

QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return MakeWallClock(QDate(y, mo, d), QTime(h, mi, s, ms));
}

const TDateFormatSettings& US()
{
    static const TDateFormatSettings s = TDateFormatSettings::FromLocale(QLocale(u"en_US"));
    return s;
}

const TDateFormatSettings& DE()
{
    static const TDateFormatSettings s = TDateFormatSettings::FromLocale(QLocale(u"de_DE"));
    return s;
}

struct EngineCase {
    const char* args;
    QDateTime base;
    const char* expected; // nullptr: the engine answers an error
};

void RunEngine(const TDateFormatSettings& s, const char* defaultFormat,
               std::initializer_list<EngineCase> cases)
{
    for (const EngineCase& c : cases) {
        QString r;
        const bool ok = FormatMacroDateTime(QString::fromUtf8(c.args),
                                            QString::fromUtf8(defaultFormat), c.base, s, r);
        if (!c.expected) {
            EXPECT_FALSE(ok) << c.args;
            EXPECT_TRUE(r.isEmpty()) << c.args;
        } else {
            EXPECT_TRUE(ok) << c.args;
            EXPECT_EQ(r, QString::fromUtf8(c.expected)) << c.args << " on " << qPrintable(c.base.toString());
        }
    }
}

TEST(CmdDateEngine, ShiftsMonthEndsAndLeapYears)
{
    RunEngine(US(), "c", {
        {"-f dd.mm.yyyy -s +1M-2D", At(2023, 1, 31), "28.02.2023"},
        {"-f dd.mm.yyyy -s +1M-2D", At(2024, 1, 31), "29.02.2024"},
        {"-f dd.mm.yyyy -s +1M", At(2023, 1, 31), "28.02.2023"},
        {"-f dd.mm.yyyy -s +1M", At(2024, 1, 31), "29.02.2024"},
        {"-f dd.mm.yyyy -s -2D +1M", At(2023, 1, 31), "28.02.2023"},
        {"-f dd.mm.yyyy -s +1Y", At(2024, 2, 29), "28.02.2025"},
        {"-f dd.mm.yyyy -s +4Y", At(2024, 2, 29), "29.02.2028"},
        {"-f dd.mm.yyyy -s -1M", At(2024, 3, 31), "29.02.2024"},
        {"-f dd.mm.yyyy -s +1D+2D", At(2024, 3, 1), "03.03.2024"},  // the later term replaces
        {"-f dd.mm.yyyy -s +1 D", At(2024, 3, 1), "02.03.2024"},    // the blank is the unit
        {"-f dd.mm.yyyy -s +5", At(2024, 3, 1), "01.03.2024"},      // no unit: nothing
        {"-f dd.mm.yyyy -s 3d", At(2024, 3, 1), "04.03.2024"},      // "d" counts as days
        {"-f dd.mm.yyyy hh:nn:ss -s +1H+30N-15S", At(2024, 3, 1, 23, 40), "02.03.2024 01:09:45"},
        {"-f dd.mm.yyyy -s -1D", At(2024, 1, 1), "31.12.2023"},
        {"-f dd.mm.yyyy -s +-1D", At(2024, 1, 1), nullptr},         // malformed term
        {"-f dd.mm.yyyy -s 1-1D", At(2024, 1, 1), nullptr},
        {"-f dd.mm.yyyy -s +99999999999D", At(2024, 1, 1), nullptr}, // beyond 32 bits
        {"-f dd.mm.yyyy -s +8000Y", At(2024, 1, 1), nullptr},       // beyond year 9999
        {"-f dd.mm.yyyy -s -2025Y", At(2024, 1, 1), nullptr},
        {"-f dd.mm.yyyy -s +2000000000w", At(2024, 1, 1), nullptr},
        {"-f dd.mm.yyyy -s -2147483648N", At(2024, 1, 1), nullptr},
    });
}

TEST(CmdDateEngine, WorkingDays)
{
    // 2024-03-01 is a Friday, 2024-03-02 a Saturday, 2024-03-04 a Monday.
    RunEngine(US(), "c", {
        {"-f yyyy-mm-dd -s +1w", At(2024, 3, 1), "2024-03-04"},
        {"-f yyyy-mm-dd -s +1W", At(2024, 3, 1), "2024-03-02"},
        {"-f yyyy-mm-dd -s -1w", At(2024, 3, 4), "2024-03-01"},
        {"-f yyyy-mm-dd -s -1W", At(2024, 3, 4), "2024-03-02"},
        {"-f yyyy-mm-dd -s +1w", At(2024, 3, 2), "2024-03-04"},  // from a Saturday
        {"-f yyyy-mm-dd -s -1w", At(2024, 3, 3), "2024-03-01"},  // from a Sunday
        {"-f yyyy-mm-dd -s +5w", At(2024, 3, 6), "2024-03-13"},
        {"-f yyyy-mm-dd -s +6w", At(2024, 3, 6), "2024-03-14"},
        {"-f yyyy-mm-dd -s +6W", At(2024, 3, 6), "2024-03-13"},
        {"-f yyyy-mm-dd -s -10w", At(2024, 3, 6), "2024-02-21"},
        {"-f yyyy-mm-dd -s +261w", At(2024, 1, 1), "2024-12-31"},
    });
    // The closed form agrees with counting day by day.
    for (int start = 0; start < 14; ++start) {
        const QDateTime from = At(2024, 3, 1).addDays(start);
        for (bool sat : {false, true}) {
            for (int n = -23; n <= 23; ++n) {
                QDate d = from.date();
                const int dir = n > 0 ? 1 : -1;
                for (int k = 0; k < std::abs(n); ++k) {
                    d = d.addDays(dir);
                    while (d.dayOfWeek() == 7 || (d.dayOfWeek() == 6 && !sat))
                        d = d.addDays(dir);
                }
                EXPECT_EQ(ShiftWorkingDays(n, sat, from).date(), d) << start << " " << n;
            }
        }
    }
}

TEST(CmdDateEngine, Rounding)
{
    RunEngine(US(), "hh:nn:ss", {
        {"-r 15", At(2024, 3, 1, 10, 7, 30), "10:00:00"},
        {"-r 15", At(2024, 3, 1, 10, 8), "10:15:00"},
        {"-r 15", At(2024, 3, 1, 10, 53), "11:00:00"},
        {"-rp 15", At(2024, 3, 1, 10, 1), "10:15:00"},
        {"-rp 15", At(2024, 3, 1, 10, 15, 40), "10:15:00"},
        {"-r 10", At(2024, 3, 1, 10, 5), "10:10:00"},      // a tie goes up
        {"-r 90", At(2024, 3, 1, 10, 50), "11:00:00"},
        {"-r 90", At(2024, 3, 1, 10, 10), "10:00:00"},
        {"-r 15", At(2024, 3, 1, 23, 55), "00:00:00"},     // into the next day
        {"-r x", At(2024, 3, 1, 10, 7, 30), "10:07:30"},   // no rounding
        {"-r -5", At(2024, 3, 1, 10, 7, 30), "10:07:30"},
    });
    RunEngine(US(), "tt", {
        {"-r 15", At(2024, 3, 1, 10, 52, 40), "10:45:00 AM"},
        {"-r 15", At(2024, 3, 1, 10, 53, 10), "11:00:00 AM"},
    });
    RunEngine(DE(), "tt", {{"-r 15", At(2024, 3, 1, 10, 52, 40), "10:45:00"}});
}

TEST(CmdDateEngine, OutputModesAndOptionScan)
{
    RunEngine(US(), "c", {
        {"-d", At(2024, 12, 31), "366"},
        {"-w", At(2013, 1, 1), "1"},
        {"-w", At(2012, 12, 31), "1"},
        {"-w", At(2016, 1, 1), "53"},
        {"-d -w", At(2024, 2, 1), "32"},              // the leftmost of the two
        {"-w -d", At(2024, 2, 1), "5"},
        {"-f hh:mm", At(2024, 3, 1, 9, 5), "09:05"},  // m after h is the minute
        {"-f dd-MM-yyyy", At(2024, 3, 4), "04-03-2024"},
        {"-f yyyy -f dd", At(2024, 3, 4), "2024"},    // the leftmost -f wins
        {"-F YYYY", At(2024, 3, 4), "2024"},          // option names ignore case
        {"-f x-valuey", At(2024, 3, 4), "x"},         // "-value" needs no blank: cut there
        {"-f 'd'd", At(2024, 3, 4), "d4"},
        {"", At(2024, 3, 4, 14, 5, 9), "3/4/24 2:05:09 PM"},
        {"", At(2024, 3, 4), "3/4/24"},               // midnight: no time part
        {"-value 12/25/2023 -f yyyy-mm-dd", At(2024, 3, 4), "2023-12-25"},
        {"-value 12/25/23 18:30 -f yyyy-mm-dd hh:nn", At(2024, 3, 4), "2023-12-25 18:30"},
        {"-value 6:30 pm -f hh:nn", At(2024, 3, 4), "18:30"},
        {"-value nonsense -f yyyy", At(2024, 3, 4), "2024"},
        {"-value 2/30/2024 -f yyyy-mm-dd", At(2024, 3, 4), "2024-03-04"},
        {"-value 1/31/2024 -s +1M -f yyyy-mm-dd", At(2024, 3, 4), "2024-02-29"},
    });
}

TEST(CmdDateEngine, PatternCodes)
{
    const QDateTime v = At(2024, 3, 4, 14, 5, 9, 7); // a Monday afternoon
    struct Case {
        const char* pattern;
        const char* us;
        const char* de;
    } cases[] = {
        {"d/m/yy", "4/3/24", "4.3.24"},
        {"dd/mm/yyyy", "04/03/2024", "04.03.2024"},
        {"ddd dddd", "Mon Monday", "Mo. Montag"},
        {"mmm mmmm", "Mar March", "März März"},
        {"ddddd", "3/4/24", "04.03.24"},
        {"dddddd", "Monday, March 4, 2024", "Montag, 4. März 2024"},
        {"h:n:s", "14:5:9", "14:5:9"},
        {"hh:nn:ss.zzz z", "14:05:09.007 7", "14:05:09.007 7"},
        {"h am/pm", "2 pm", "2 pm"},
        {"h AM/PM", "2 PM", "2 PM"},
        {"h a/p", "2 p", "2 p"},
        {"h ampm", "2 PM", "2 PM"},
        {"t", "2:05 PM", "14:05"},
        {"tt", "2:05:09 PM", "14:05:09"},
        {"c", "3/4/24 2:05:09 PM", "04.03.24 14:05:09"},
        {"\"at\" hh 'o''clock'", "at 14 oclock", "at 14 oclock"},
        {"yy-mm-dd", "24-03-04", "24-03-04"},
        {"e ee g", "2024 2024 ", "2024 2024 "},
        {"'unclosed", "unclosed", "unclosed"},
        {"\"it's\" 'say \"hi\"' yyyy", "it's say \"hi\" 2024", "it's say \"hi\" 2024"}, // quotes in quotes
        {"Jul x", "Jul x", "Jul x"},
        {"hh x mm", "14 x 03", "14 x 03"}, // another letter between: month again
    };
    for (const auto& c : cases) {
        const QString p = QString::fromUtf8(c.pattern);
        EXPECT_EQ(FormatDatePattern(p, v, US()), QString::fromUtf8(c.us)) << c.pattern;
        EXPECT_EQ(FormatDatePattern(p, v, DE()), QString::fromUtf8(c.de)) << c.pattern;
    }
    // Twelve o'clock and midnight on a 12-hour clock.
    EXPECT_EQ(FormatDatePattern(QStringLiteral("h ampm"), At(2024, 3, 4, 0, 30), US()),
              QStringLiteral("12 AM"));
    EXPECT_EQ(FormatDatePattern(QStringLiteral("h ampm"), At(2024, 3, 4, 12, 30), US()),
              QStringLiteral("12 PM"));
}

TEST(CmdDateEngine, RegionalFormatsFromQtNotation)
{
    EXPECT_EQ(ConvertQtDateFormat(QStringLiteral("M/d/yy")), QStringLiteral("m/d/yy"));
    EXPECT_EQ(ConvertQtDateFormat(QStringLiteral("h:mm:ss AP t")), QStringLiteral("h:nn:ss ampm"));
    EXPECT_EQ(ConvertQtDateFormat(QStringLiteral("dddd, d. MMMM yyyy")),
              QStringLiteral("dddd, d. mmmm yyyy"));
    EXPECT_EQ(ConvertQtDateFormat(QStringLiteral("H'h'mm")), QStringLiteral("h\"h\"nn"));
    EXPECT_EQ(US().DateSeparator, QStringLiteral("/"));
    EXPECT_EQ(DE().DateSeparator, QStringLiteral("."));
}

TEST(CmdDateEngine, ReadingDatesBack)
{
    struct Case {
        const char* text;
        const TDateFormatSettings* s;
        QDate date; // null: not readable
    } cases[] = {
        {"3/4/2024", &US(), QDate(2024, 3, 4)},
        {"3/4/24", &US(), QDate(2024, 3, 4)},
        {"3/4/75", &US(), QDate(1975, 3, 4)},
        {"3/4/74", &US(), QDate(2074, 3, 4)},
        {"04.03.2024", &DE(), QDate(2024, 3, 4)},
        {"4.3.", &DE(), QDate(2025, 3, 4)},           // year left out: the reference year
        {"2024-03-04", &DE(), QDate(2024, 3, 4)},
        {"4 March 2024", &DE(), QDate()},            // English month name on a German locale
        {"Montag, 4. März 2024", &DE(), QDate(2024, 3, 4)},
        {"Mar 4, 2024", &US(), QDate(2024, 3, 4)},
        {"13/45/2024", &US(), QDate()},
        {"", &US(), QDate()},
        {"3/4/2024 10:00", &US(), QDate()},          // a time where a date alone is asked
    };
    for (const auto& c : cases) {
        QDateTime v;
        const bool ok = ReadDateTimeText(QString::fromUtf8(c.text), *c.s, TDateReadMode::DateOnly,
                                         2025, v);
        EXPECT_EQ(ok, c.date.isValid()) << c.text;
        if (c.date.isValid()) {
            EXPECT_EQ(v.date(), c.date) << c.text;
        }
    }
}

} // namespace
