#pragma once
// config.xml: what the program remembers between runs apart from the phrase files
// and the floating toolbars: the "do not show again" switches, two flags and the
// main window's placement. Despite its name the file is INI text: sections in
// square brackets, one "key=value" per line, Booleans as 1 and 0. It is read into
// an in-memory INI object and written back whole, so keys of sections the program
// does not know survive a save.

#include "core/Directory.h"
#include "core/VekDialogs.h"
#include "model/FirebirdStore.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// An INI text in memory. Section and key names compare ignoring case; a section
// or key given twice counts once, with its first value (later ones are dropped
// when the text is written again).
class TIniText {
public:
    // Files larger than this are not read (a damaged or foreign file).
    static constexpr qint64 MaxFileSize = 1 << 20;

    void Parse(const QString& text);
    QString ToText() const; // lines end with CR LF

    bool HasKey(const QString& section, const QString& key) const;
    void RemoveKey(const QString& section, const QString& key);
    QString Value(const QString& section, const QString& key, const QString& def = QString()) const;
    void SetValue(const QString& section, const QString& key, const QString& value);

    // Any integer (optionally signed, blanks around it) is read; anything else gives Def.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // An integer, non-zero meaning True; anything else gives Def.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // A decimal number with "." or "," as separator; anything else (also infinities
    // and NaN) gives Def.
    double ReadFloat(const QString& section, const QString& key, double def) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Written with "." whatever the locale.
    void WriteFloat(const QString& section, const QString& key, double value);

    bool IsEmpty() const { return fSections.isEmpty(); }

private:
    struct TSection {
        QString Name;
        QList<QPair<QString, QString>> Keys;
    };
    TSection* FindSection(const QString& name);
    const TSection* FindSection(const QString& name) const;
    QList<TSection> fSections;
};

// Reads an INI file. A missing file gives an empty object and True; a file that
// cannot be read or is larger than MaxFileSize gives an empty object, False and
// the reason.
bool LoadIniFile(const QString& path, TIniText& ini, QString* error = nullptr);
// Writes the whole object through a temporary file beside the target, so a failed
// write leaves the old file as it was.
bool SaveIniFile(const QString& path, const TIniText& ini, QString* error = nullptr);

// The name of the file in the configuration folder.
inline const QString ConfigFileName = QStringLiteral("config.xml");

// config.xml in the configuration folder; empty when the folder is unknown or not
// absolute (the program then keeps its settings in memory and never writes into
// the working directory).
QString ConfigFilePath(const QString& configFolder);
// Reads config.xml of the folder: a missing, unreadable or oversized file gives an
// empty object (the defaults); the reason is logged.
TIniText LoadConfigFile(const QString& configFolder);
// Writes it whole; False, logged, when the folder is unknown or cannot be made, or
// the file cannot be written (the old file then stays as it was).
bool SaveConfigFile(const QString& configFolder, const TIniText& ini);

// What config.xml holds, as read.
struct TConfigValues {
    std::array<bool, NoticeSwitchCount> Dialogs{};
    bool FirstStart = true;
    bool MacroUsed = false;
    double SplX = 30;              // tree panel width in percent of the window width
    bool Maximized = false;
    std::optional<int> Left, Top, Width, Height; // empty when the key is missing or unreadable
    // [Backups]: Count (backups kept per phrase file, 0 off) and Folder (their base
    // folder, empty: the data folder). Only read: the user edits them in the file.
    int BackupCount = 0;
    QString BackupFolder;
    // [Mail]: Method (1 the desktop's mail program, 2 a mailto address), and the SMTP
    // account of -send: Server ("smtps://host:465" or "smtp://host:587"), User,
    // Password (scrambled: hidden from a glance, not protected), From; ReportTo, the
    // recipient of a debug run's report. Only read.
    int MailMethod = 1;
    QString MailServer, MailUser, MailPassword, MailFrom, MailReportTo;
    // [Services]: the base addresses of the web services of the macro commands
    // (Shortener, Status, Translate, Detect). Only read.
    QString ServiceShortener, ServiceStatus, ServiceTranslate, ServiceDetect;
    // [Directory]: the directory of the "adldap" command: Server ("ldaps://host" or
    // "ldap://host" with STARTTLS), BindDN, Password (scrambled), Base, UserFilter
    // ("%u" the login name), CAFile. Only read.
    TDirectorySettings Directory;
    // [Database]: the server account of phrase files kept in a database: User and
    // Password (scrambled); each left out keeps the phrase files' default. Only read.
    TSQLAccount Database;
};

// The passwords of [Database], [Mail] and [Directory] ("Password"): the password
// scrambled with the program's key, then base64-encoded, so that the stored text holds
// only letters, digits, "+", "/" and "=" and no character of it is lost to the lines
// of the file. An empty password is stored as an empty text.
QString ConfigPasswordText(const QString& Plain);
// Reads a stored password: the base64 form above or the scrambled text itself (as
// files written by hand hold it). False when it is damaged.
bool ReadConfigPassword(const QString& Stored, QString& Plain);

// Writes what the settings window sets: [Backups] Count and Folder, the mail method
// and account of [Mail] with ReportTo, the directory of [Directory] and the database
// account of [Database] (an empty user or password leaves the phrase files' default:
// its key is removed).
void WriteAccountValues(TIniText& ini, const TConfigValues& values);
// The same written into config.xml of the folder (the file's other keys kept), in one
// atomic write; False, logged, when it could not be written.
bool SaveAccountValues(const QString& configFolder, const TConfigValues& values);

// Gives the running program the backups, mail, directory and database values.
void ApplyAccountValues(const TConfigValues& values);

// Reads the values; a missing [Dialogs] key keeps the switch's current value.
TConfigValues ReadConfigValues(const TIniText& ini, const std::array<bool, NoticeSwitchCount>& currentSwitches);
// The switches as they stand now.
std::array<bool, NoticeSwitchCount> CurrentNoticeSwitches();
// Applies the [Dialogs] values to the switches.
void ApplyNoticeSwitches(const std::array<bool, NoticeSwitchCount>& switches);

struct TWindowBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TWindowBounds&) const = default;
};

// Writes the switches, [Misc] (FirstStart always 0 from now on) and the window.
void WriteConfigValues(TIniText& ini, const std::array<bool, NoticeSwitchCount>& switches,
                       bool macroUsed, const TWindowBounds& bounds, double splX, bool maximized);

// Start-up: reads config.xml of the configuration folder, gives the switches their
// stored values and answers everything read.
TConfigValues LoadShellConfig(const QString& configFolder);
// Saving: starts from the file's current content (keys of other sections are
// kept), writes the switches as they stand, [Misc], the window and what writeMore
// adds, and writes the file back whole. False, logged, when it could not be written.
bool SaveShellConfig(const QString& configFolder, bool macroUsed, const TWindowBounds& bounds,
                     double splX, bool maximized, const std::function<void(TIniText&)>& writeMore = {});
