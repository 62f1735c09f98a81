#pragma once
// The programs behind windows and processes: the executable of a window's process,
// the programs that show visible windows (for the allowed and declined applications
// of an item) and the titles of a program's windows. Windows come from the desktop
// (Desktop().Windows()); processes from the installed process list, by default the
// system's own (/proc).

#include "core/SysInfo.h"
#include "platform/Desktop.h"

#include <QList>
#include <QString>
#include <QStringList>

class IProcessList {
public:
    virtual ~IProcessList() = default;
    // Full path of a process's executable; empty when unknown.
    virtual QString ProcessExePath(qint64 ProcessId) const = 0;
    virtual QList<TProcessEntry> Processes() const = 0;
};

// The installed process list; the system's own until another is installed. Not owned:
// the installer keeps it alive and installs nullptr before destroying it.
IProcessList& ProcessList();
void SetProcessList(IProcessList* List);

// The full path of the executable of the process that owns the window; the
// program's file name when the path cannot be read; empty for no window.
QString GetWindowExeName(HWND Wnd);

// One program with a visible top-level window: its executable (lower case) and the
// title of its first visible window.
struct TWindowApp {
    QString ExePath;
    QString Title;
    bool operator==(const TWindowApp&) const = default;
};

// Adds one entry per program that has a visible, titled top-level window, in the
// desktop's window order; programs already listed and this program are skipped.
void EnumVisibleWindowApps(QList<TWindowApp>& List);

// One line per running process, by process number: the file name of its program
// (its short name where the program cannot be read, as for other users' processes),
// " - " and the description of the program file. Programs on this desktop carry no
// description: only this program names itself, every other line ends in " - ".
QStringList RunningProcessLines();

// Adds the trimmed titles of the visible top-level windows whose program path contains
// Filter (ignoring case; an empty filter takes every program), each title once
// (ignoring case); this program's windows are skipped. The list is not cleared.
void EnumWindowsMatching(QStringList& List, const QString& Filter);
