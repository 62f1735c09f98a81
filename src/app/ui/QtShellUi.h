#pragma once
// The program's user interface in Qt widgets for one run of the main window: the
// manager window, the tray icon, the wait window and the shell's dialogs, with the
// widget backends of the dialogs, the fill-in form and the log viewer installed.
// Made after the QApplication and the language file, before RunMainWindow.

#include "app/ShellUi.h"

#include <QMetaObject>
#include <memory>

class TManagerHolder;
class TManagerWindow;
class TTrayService;
class TWaitForm;
class TShellDialogs;
class TQtFileDialogs;
class TLogFormOnDemand;

class TQtShellUi {
public:
    TQtShellUi();
    ~TQtShellUi();
    TQtShellUi(const TQtShellUi&) = delete;
    TQtShellUi& operator=(const TQtShellUi&) = delete;

    TShellUi Ui() const;

    // The manager window, made now when it was not yet (it is made when first needed).
    TManagerWindow& Manager() const;
    TTrayService& Tray() const { return *fTray; }

private:
    std::unique_ptr<TLogFormOnDemand> fLog;
    std::unique_ptr<TManagerHolder> fManager;
    std::unique_ptr<TTrayService> fTray;
    std::unique_ptr<TWaitForm> fWait;
    std::unique_ptr<TShellDialogs> fDialogs;
    std::unique_ptr<TQtFileDialogs> fFileDialogs;
    QMetaObject::Connection fCommitData;
};
