#pragma once
// Date and time commands of the macro language ("datetime", "date", "time",
// "calendar") and the date engine under them: shifts by calendar units and working
// days, rounding to a step of minutes, and the date pattern language ("m" month,
// "n" minute, "ddddd" the short date, ...), written with regional names and formats.
//
// Date-times here are wall-clock values without a time zone: they are held in
// QDateTime with Qt::UTC as a plain container, so that adding a day or an hour
// never meets a daylight-saving gap.

#include "macros/MacroText.h"

#include <QDateTime>
#include <QPoint>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>

class TMacroContext;

// Text number of the calendar's caption.
constexpr int MacroTextCalendarCaption = 1339;

// The regional settings the date patterns are written with. The formats are in the
// pattern language of this module.
struct TDateFormatSettings {
    QString ShortDateFormat = QStringLiteral("m/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn ampm");
    QString LongTimeFormat = QStringLiteral("h:nn:ss ampm");
    QString DateSeparator = QStringLiteral("/");
    QString TimeSeparator = QStringLiteral(":");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames; // 12, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames;   // 7, Monday first (QDate::dayOfWeek - 1)
    QStringList LongDayNames;

    static TDateFormatSettings FromLocale(const QLocale& locale);
};

// A locale's date or time format (Qt's notation) in the pattern language of this
// module; the time zone is left out.
QString ConvertQtDateFormat(const QString& qtFormat);

// Naive wall-clock value of a local date-time.
QDateTime MakeWallClock(const QDate& date, const QTime& time = QTime(0, 0));
QDateTime ToWallClock(const QDateTime& local);

// Writes Value through Pattern (codes in either case; quoted text copied).
QString FormatDatePattern(const QString& pattern, const QDateTime& value,
                          const TDateFormatSettings& settings);

// Moves Value by Count working days (Monday to Friday, or to Saturday); the start
// day is not adjusted first. Invalid (null) when the result leaves years 1 to 9999.
QDateTime ShiftWorkingDays(qint64 count, bool saturdayIsWorkday, const QDateTime& value);

// The shift table: days, working days Mon-Fri, Mon-Sat, months, years, hours,
// minutes, seconds.
using TDateShifts = std::array<qint32, 8>;
// Reads shift terms ("+1M-2D", "5w"); false for a term whose signs and digits do
// not form a 32-bit integer.
bool ReadShiftTerms(const QString& value, TDateShifts& shifts);
// Applies the shifts in table order; false when the date leaves years 1 to 9999.
bool ApplyDateShifts(const TDateShifts& shifts, QDateTime& value);
// Rounds the minute of the hour to a multiple of Step (nearest, ties up; or up).
QDateTime RoundDateTimeMinutes(const QDateTime& value, int step, bool up);

// Reads a date, a time, or both, as the regional formats write them (two-digit
// years fall into the hundred years from ReferenceYear - 50). A time alone gets
// the date 30 December 1899.
enum class TDateReadMode { DateOnly, Any };
bool ReadDateTimeText(const QString& text, const TDateFormatSettings& settings,
                      TDateReadMode mode, int referenceYear, QDateTime& value);

// The date engine: options " -f", " -s", " -d", " -w", " -r", "-rp", "-value" over
// Base. False (error MacroErrNotANumber) for a malformed shift term or a result
// outside years 1 to 9999.
bool FormatMacroDateTime(const QString& arguments, const QString& defaultFormat,
                         const QDateTime& base, const TDateFormatSettings& settings,
                         QString& result);

// The regional settings the commands use: the user's locale until a test sets others.
const TDateFormatSettings& MacroDateSettings();
void SetMacroDateSettings(const TDateFormatSettings& settings);

// Where the user last kept the calendar window (its remember-position box ticked), for
// the rest of the program run; DialogUnsetPos in both coordinates until then.
QPoint& MacroDialogPosition();

// ---- routines of the command table ----
bool MacroDateTime(TMacroContext& ctx, const QString& arguments);
bool MacroDate(TMacroContext& ctx, const QString& arguments);
bool MacroTime(TMacroContext& ctx, const QString& arguments);
bool MacroCalendar(TMacroContext& ctx, const QString& arguments);
void RegisterDateMacroRoutines();
