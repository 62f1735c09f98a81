#pragma once
// The program's own command line, read once by the first instance while the main
// window is created. Switches are compared in table order and the first match
// decides: "exact" switches equal the whole parameter ignoring case; "prefix"
// switches match the start of the lower-cased parameter and take the rest, in the
// case it was typed, as their value. Other parameters are ignored.

#include "input/MainSettings.h"

#include <QString>
#include <QStringList>

// What the command line asks beyond the settings of the main window.
struct TCommandLine {
    bool Shutdown = false;        // "-shutdown": end at once
    bool PortableSwitch = false;  // "-portable"
    bool PortableAppsSwitch = false; // "-PortableApps"
    // Proxy given on the command line; any of the four switches puts the proxy
    // into manual mode.
    bool ProxyManual = false;
    QString ProxyUser;
    QString ProxyPass;
    QString ProxyAddr;
    int ProxyPort = 80;
    // Lines for the debug log about values that were ignored.
    QStringList Warnings;
};

// What the process does with its command line before it starts anything: run, or
// print the switches or the version. Parameters that look like switches but are none
// are listed in Unknown: they are told about and skipped, the rest goes on.
struct TCommandLineCheck {
    enum TAction { Run, Help, Version };
    TAction Action = Run;
    QString Param;
    QStringList Unknown;
};
TCommandLineCheck CheckCommandLine(const QStringList& Params);
// The switches, one line each.
QString CommandLineHelp();

// Reads Params (without the program name) into Settings. ShiftAloneHeld tells
// whether Shift alone was held while the program started (debug mode).
TCommandLine ReadCommandLine(const QStringList& params, TMainSettings& settings,
                             bool shiftAloneHeld = false);


// Carries out what the command line asks of the process: in debug mode the debug
// log in the log folder (none without a log folder), the lines about ignored values,
// the proxy given on it, and the log viewer for "-logwnd".
void ApplyCommandLine(const TCommandLine& commandLine, const TMainSettings& settings,
                      const QString& logFolder);
