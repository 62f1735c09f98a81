#pragma once
// Text helpers shared by every subsystem: numbers with either decimal mark,
// splitting and joining, a case-insensitive invariant comparison, counting,
// window-title wildcards, shortening a text in its middle, file-name and URL
// parts, FTP locations, written-out mail addresses, application lists and the
// escape-aware scanning of macro text. All positions are 1-based UTF-16
// positions, as the callers count them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <exception>

// Base of the system's own exceptions: carries a readable message.
class EVekError : public std::exception {
public:
    explicit EVekError(QString Msg);
    const QString& Message() const noexcept { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMessage;
    QByteArray fUtf8;
};

// A text could not be read as the value asked for (number, scrambled value, ...).
class EConvertError : public EVekError {
public:
    using EVekError::EVekError;
};

// The growable array of texts that the split helpers return.
using TSplitResult = QStringList;
// The words of a text.
using TWordsAr = QStringList;

// ---- Numbers and comparison ----

// The decimal mark of the user's locale ("." or ",").
QChar CurrentDecimalSeparator();
// Reads S with the current decimal mark, then once more with the other one.
// Raises EConvertError when both fail (also on overflow). Never changes any
// process-wide setting.
double StrToFloatAnySep(const QString& S);
double StrToFloatAnySepDef(const QString& S, double Default);
double StrToFloatAnySepZero(const QString& S);
// Reads S as a number with the given decimal mark only; false when it is none.
bool TryStrToFloatSep(QStringView S, QChar DecimalSep, double& Value);
// Integer reading in the manner of the rest of the system: blanks around the
// digits allowed, optional sign, decimal digits (or "$"/"0x" hexadecimal);
// Default when the text is no number or does not fit.
int StrToIntDef(QStringView S, int Default);
qint64 StrToInt64Def(QStringView S, qint64 Default);

// Case-insensitive comparison independent of the user's locale: -1, 0 or 1.
int CompareTextInvariant(QStringView A, QStringView B);
bool SameTextInvariant(QStringView A, QStringView B);
// "True" or "False" in any case, or a whole number (0 is False; "-1" as the files
// write True); anything else gives Default.
bool SafeStrToBool(const QString& Text, bool Default);

// ---- Splitting, joining and counting ----

// Splits Text at every occurrence of Sep (ignoring case). Empty parts at the start
// and between separators stay; an empty part after a final separator does not.
// Raises EConvertError for an empty Sep.
int SplitText(const QString& Text, TSplitResult& Parts, const QString& Sep);
// Joins Parts from index From on, putting Sep only after a non-empty result.
QString JoinSplitResult(const TSplitResult& Parts, const QString& Sep, int From = 0);
// Collects every piece enclosed in Quote characters; a doubled Quote inside a
// piece stands for one Quote.
int SplitQuoted(const QString& Text, TSplitResult& Parts, QChar Quote);
int CountNonBlankChars(QStringView S);
int CountWords(QStringView S, QStringView Seps);
int CountCharsNotEqual(QStringView S, QChar C);

// ---- Characters and cases ----

QString CharBeforePos(QStringView S, int Pos);
QString CharAfterPos(QStringView S, int Pos);
// The UTF-8 bytes of S, one character per byte (codes 0..255).
QString UTF8EncodeToStr(const QString& S);
bool HasCasedLetters(const QString& S);
QString RemoveTrailingCRLF(const QString& S);
QString CleanControlChars(const QString& S);
QString RemoveChars(const QString& S, QStringView Chars);
QString TrimUnquote(const QString& S);
QString StripAsterisks(const QString& S);
bool MatchWildcard(const QString& Pattern, const QString& Text);

// ---- Files, URLs and addresses ----

// Raises EVekError("Wrong minimum values!") when MinLeft + MinRight > MaxLen - 1.
QString ShortenTextMiddle(const QString& Text, int MaxLen, int MinLeft, int MinRight,
                          QStringView BreakChars);
// Raises EVekError("Wrong file name!") for a name ending at ":" unless KeepOnError.
QString ForceFileExt(const QString& FileName, const QString& DefaultName, const QString& Ext,
                     bool KeepOnError, bool UseDefaultName);
QString EnsureHttpPrefix(const QString& S);
QString StrAfterLastSlash(const QString& S);
QString ExtractUrlFileName(const QString& S);
QString ExtractUrlDir(const QString& S);
QString StripFtpPrefix(const QString& S);

struct TFTPLocation {
    QString Host;
    QString User = QStringLiteral("anonymous");
    QString Password;
    QString Path;
    quint16 Port = 21;
    bool Passive = false;
};
void ParseFTPLocation(const QString& Location, QString& Host, QString& User, QString& Password,
                      QString& Path, quint16& Port, bool& Passive);
TFTPLocation ParseFTPLocation(const QString& Location);
QString FTPLocationToUrl(const QString& Location);
QString ExtractMailDomain(const QString& S);
QString NormalizeMailAddress(const QString& S);

// ---- Application lists ----

// One program of an application list with its window-title patterns.
struct TAppEntry {
    QString Name;
    TSplitResult Titles;
};
using TAppList = QList<TAppEntry>;

void ParseAppList(const QString& Text, TAppList& List);
QString AppListToText(const TAppList& List);
QString QuoteTitleList(const TSplitResult& Titles);
void ClearAppList(TAppList& List);
// Index of a program in the list (ignoring case), -1 when absent.
int IndexOfApp(const TAppList& List, const QString& Name);

// ---- Macro-text scanning (escape: three backslashes directly before) ----

int PosUnescapedEx(const QString& Text, const QString& Sub, int Start, int Stop);
int PosUnescapedFrom(const QString& Sub, const QString& Text, int Start);
int PosUnescaped(const QString& Sub, const QString& Text);
int LastPosText(const QString& Text, const QString& Sub);
int FindMatchingClose(const QString& Text, int Start, const QString& Open, const QString& Close);
int FindClosingQuote(const QString& Text, int From, QChar Quote);
int FindInsertMacro(const QString& Text, const QString& Name);
QString StripNestedMarkers(const QString& Text, const QString& Open, const QString& Close);
int FindWordStart(const QString& Text, int Pos, QStringView Delims);

// ---- 8-bit code page of the stored Windows-era texts (Windows-1252) ----

QString AnsiToString(const QByteArray& Bytes);
QByteArray StringToAnsi(QStringView S);
