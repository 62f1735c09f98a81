#pragma once
// General system helpers: who the user is and on which computer, the program's
// version and version numbers, CRC-32 checksums, where other tools keep their
// data, and small file and path routines. Every routine is a plain function that
// runs on the caller's thread and answers an empty text, 0 or false where the
// system gives nothing, unless its comment says otherwise.

#include "core/StrParseU.h"

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QStringList>

// An input or output operation on a file failed.
class EInOutError : public EVekError {
public:
    using EVekError::EVekError;
};

// ---- Identity of user and computer ----

QString GetWindowsUserName();      // the logged-on user's login name (at most 256 characters)
QString GetComputerNameStr();      // the host name without its domain (at most 15 characters)
QString GetTSClientName();         // client of a remote session: none on this desktop, empty
QString GetClientComputerName();   // the working-place name
QString GetWorkgroupName();        // the Samba workgroup, else the DNS domain, else empty
QString GetDomainControllerName(); // no domain controller is asked here: empty
QString GetUserGroups();           // the user's groups, comma-separated
// No directory service is reachable from here: raises EVekError.
QString GetLDAPUserProperty(const QString& Property, const QString& DN);
// The "workgroup" of the [global] section of a Samba configuration file.
QString ReadSambaWorkgroup(const QString& ConfigFile);

// ---- Versions and checksums ----

// "major.minor.release" of the running program (its application version);
// "0.0.0" for any other file, which carries no version resource here.
QString GetFileVersionText(const QString& File);
// The program's name for the running program; empty for other files.
QString GetFileDescription(const QString& File);
// The description, else the file name without folder and extension with its
// first letter upper-cased.
QString GetProgramDisplayName(const QString& File);
// "2.6.0" with width 3 is 2006000; 0 when the text is no number.
int ParseVersionNumber(int Width, const QString& Text);
int ParseVersionNumber(const QString& Text, int Width);
// 2006000 is "2.6.0"; empty for 0 and below.
QString FormatVersionNumber(int Number);
// CRC-32 (IEEE) of the text's UTF-16 LE bytes; 0 for an empty text.
quint32 StrCRC32(const QString& Text);
// CRC-32 of a file's bytes; 0 for a missing, unreadable or empty file.
quint32 FileCRC32(const QString& File);
// No word processor registers a version here: false (unless N <= 0).
bool WordVersionAtLeast(int N);
bool IsOutlookInstalled();
QString GetDownloadPageUrl(int LanguageId);

// ---- Other tools' data (for the importers) ----

// "autohotkey.ahk" (any letter case) in the user's documents folder; empty when absent.
QString FindAutoHotkeyScript();
QString GetDirectAccessDataPath();            // registry only: empty here
QString GetGhostTyperMRU(bool FirstOnly);     // registry only: empty here

// ---- Files, paths and small helpers ----

QDateTime NowUTC();
// Kind 0 creation, 1 last write. A missing or unreadable file, a time the file
// system does not keep, or another Kind gives an invalid date-time.
QDateTime GetFileTimeLocal(const QString& File, int Kind);
QDateTime GetFileTimeUTC(const QString& File, int Kind);
qint64 GetFileSizeByName(const QString& File);
// At most Cap + 1 bytes of the device (a byte beyond the cap shows a file that is, or
// grew, larger than the cap), with memory taken as the data arrives, not the cap at once.
// KnownSize: the bytes left in a file or buffer when the caller has just asked for them
// (asking a file for its size is a call to the system); -1 asks the device.
QByteArray ReadAtMost(class QIODevice& Device, qint64 Cap, qint64 KnownSize = -1);
QString GetEnvVarValue(const QString& Name);
// %NAME% replaced by the variable's value; unknown names stay as written.
QString ExpandEnvStr(const QString& Text);
// Paths have no short form here: the path when it exists, else empty.
QString GetLongPath(const QString& Path);
QString StripLastTwoDirs(const QString& Path);
// Deletes a folder with its contents; refuses empty names and a file-system root.
bool DeleteFolderTree(const QString& Folder);
bool IsFolderEmpty(const QString& Folder, const QString& Ext);
bool IsOnExeDrive(const QString& Path);
bool IsNetworkPath(const QString& Path);
class ILogicalDrives;
bool IsNetworkPath(const QString& Path, const ILogicalDrives& Drives);
// Raises EInOutError when the file cannot be read.
bool IsZipFile(const QString& File);
// Writes Text and a line break as the file's only line (UTF-8, written to a
// temporary file and renamed); raises EInOutError on failure.
void SaveTextToFile(const QString& Text, const QString& File);
QString MakeSafeFileName(const QString& Text);
bool HasThreeCharExt(const QString& Text);
int SplitWordsReversed(const QString& Text, TWordsAr& Words, QStringView Separators);
TWordsAr SplitWordsReversed(const QString& Text, QStringView Separators);

// True when Point lies in the control's bounds (parent coordinates); with
// DisabledOnly false for an enabled control. Any widget-like type will do.
template <class TControl>
bool IsPointInControl(const TControl* Control, const QPoint& Point, bool DisabledOnly)
{
    if (!Control || !Control->geometry().contains(Point))
        return false;
    return !DisabledOnly || !Control->isEnabled();
}

// The word placed before the last item of a joined list (" and " at start; the
// main window sets the translated word).
QString ListAndWord();
void SetListAndWord(const QString& Word);
