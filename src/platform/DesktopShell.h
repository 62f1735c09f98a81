#pragma once
// The desktop's shell: starting programs, opening documents, folders and addresses
// with the programs the desktop associates with them, showing a file in the file
// manager, and the state of a top-level window (maximised, minimised, ...).
// Reached through Desktop().Shell(); a desktop without one answers every request
// with a clear error.

#include "platform/Desktop.h"

#include <QString>
#include <QStringList>
#include <QUrl>

enum class TWindowState : std::uint8_t { Maximize, Minimize, Restore, Hide, Show };

class IDesktopShell {
public:
    virtual ~IDesktopShell() = default;
    // Starts a program with its arguments as given (no shell reads them), in
    // workDir (empty: the program's current folder), not waiting for it. The
    // process id goes to pid. False with LastError when it could not start.
    virtual bool StartProgram(const QString& program, const QStringList& arguments,
                              const QString& workDir, qint64* pid) = 0;
    // Opens a document, folder or address with the program the desktop associates
    // with it; false when there is none or it could not be started.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Shows the file manager with the item selected; its folder where the file
    // manager cannot select.
    virtual bool ShowInFolder(const QString& path) = 0;
    virtual bool SetWindowState(HWND wnd, TWindowState state) = 0;
    virtual QString LastError() const = 0;
};

// Starts a detached process (the one way both desktops start programs).
bool StartDetachedProcess(const QString& program, const QStringList& arguments, const QString& workDir,
                          qint64* pid, QString* error);
