#pragma once
// Command routines that reach out of the phrase into the desktop: starting
// programs, opening documents, folders and addresses, environment variables,
// bringing a window to the front, the user's directory, and the DDE commands (no counterpart here).

#include <QString>
#include <QStringList>

#include <functional>

class TMacroContext;

// Error text numbers of a start that failed.
constexpr int MacroErrFileNotFound = 1150;
constexpr int MacroErrPathNotFound = 1151;
constexpr int MacroErrBadProgram = 1152;
constexpr int MacroErrAccessDenied = 1153;
constexpr int MacroErrNoAssociation = 1154;
constexpr int MacroErrNotStarted = 1155;
constexpr int MacroErrEnvironment = 1156;
constexpr int MacroErrNoWindow = 1158;
constexpr int MacroErrDirectory = 1165;

// How long a started program may take to show its first window.
constexpr int MacroStartWaitMs = 2000;
// Longest argument of "env", and longest text it produces.
constexpr int MacroEnvArgumentMax = 511;
constexpr int MacroEnvResultMax = 32767;

// The parts of a "run" command: the program, its arguments (split as a command
// line is, quotes grouping, nothing else special) and the working folder.
struct TRunRequest {
    QString File;
    QStringList Arguments;
    QString WorkDir;
};
TRunRequest ParseRunArguments(const QString& arguments);

// %NAME% replaced by the value of the environment variable NAME (names as
// written); all other text upper-cased; an unknown name stays as it is written.
// False when the result would exceed MacroEnvResultMax characters.
bool ExpandEnvironmentText(const QString& text, QString& result);

// ---- routines of the command table ----
bool MacroRun(TMacroContext& ctx, const QString& arguments);
bool MacroOpen(TMacroContext& ctx, const QString& arguments);
bool MacroOpenFolder(TMacroContext& ctx, const QString& arguments);
bool MacroUrl(TMacroContext& ctx, const QString& arguments);
bool MacroEnv(TMacroContext& ctx, const QString& arguments);
bool MacroFocus(TMacroContext& ctx, const QString& arguments);
// "attribute [-user distinguished name]": the attribute of the current user's (or the
// named) directory entry.
bool MacroAdLdap(TMacroContext& ctx, const QString& arguments);
// The work of an "adldap" command as a job for a worker thread (the directory settings
// are taken now; without a server there, the job finds the machine's directory): the
// value, or false with the reason. Empty, with Error, when nothing could name a
// directory.
using TCommandValueJob = std::function<bool(QString& Value, QString& Error)>;
TCommandValueJob AdLdapValueJob(const QString& arguments, QString& Error);
bool MacroDde(TMacroContext& ctx, const QString& arguments);
void RegisterShellMacroRoutines();
