#pragma once
// The X11 desktop's shell: programs started as detached processes, documents and
// addresses opened by the desktop's associations, "show in folder" through the file
// manager's D-Bus interface, and window states through the window manager (EWMH).
// Window states use a connection of their own, so that nothing here disturbs the
// desktop's main connection.

#include "platform/DesktopShell.h"

#include <QByteArray>

struct _XDisplay;

class TX11Shell : public IDesktopShell {
public:
    explicit TX11Shell(const QByteArray& displayName);
    ~TX11Shell() override;
    TX11Shell(const TX11Shell&) = delete;
    TX11Shell& operator=(const TX11Shell&) = delete;

    bool StartProgram(const QString& program, const QStringList& arguments, const QString& workDir,
                      qint64* pid) override;
    bool OpenUrl(const QUrl& url) override;
    bool ShowInFolder(const QString& path) override;
    bool SetWindowState(HWND wnd, TWindowState state) override;
    QString LastError() const override { return fError; }

private:
    bool fail(const QString& error);
    QByteArray fDisplayName;
    _XDisplay* fDpy = nullptr; // opened on first use
    QString fError;
};
