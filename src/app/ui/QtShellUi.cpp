#include "app/ui/QtShellUi.h"
#include "app/MainWindowRun.h"

#include "app/ui/ManagerHolder.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/ShellDialogs.h"
#include "app/ui/TrayService.h"
#include "app/ui/TreeIcons.h"
#include "app/ui/VisualHotkeyEdit.h"
#include "app/ui/WaitForm.h"

#include "core/Folders.h"
#include "core/ui/FTLanguageWidgets.h"
#include "core/ui/LogViewForm.h"
#include "core/ui/QtDialogBackend.h"
#include "macros/ui/FillInForm.h"
#include "macros/ui/MacroDlgServices.h"
#include "macros/ui/MacroInsertDialog.h"

#include <QApplication>
#include <QSessionManager>

TQtShellUi::TQtShellUi()
{
    // The program lives in the notification area: closing its last window (a message
    // box while the manager is hidden) must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The icon theme is chosen before any window looks up a picture: the toolkit keeps
    // the themes it has read with the fallback they had then (a message box shown
    // before the manager was made would leave the manager's commands without theirs).
    UseInstalledIconTheme();
    InstallWidgetTranslators();
    InstallQtDialogBackend();
    InstallFillInForm();
    InstallMacroInsertDialogs();
    // The wait-for dialog picks its key with the hotkey field: one key, mouse buttons too.
    SetMacroKeyFieldFactory([](QWidget* Parent) {
        auto* edit = new TVisualHotkeyEdit(Parent);
        edit->SetKeyViewMode(kvmOneKey);
        edit->SetShowMouse(true);
        return TMacroKeyField{edit, [edit] { return int(edit->Hotkey()); },
                              [edit](int Word) { edit->SetHotkey(TExShortcut(Word)); }};
    });
    fLog = std::make_unique<TLogFormOnDemand>();
    fManager = std::make_unique<TManagerHolder>(DocumentsFolder());
    fTray = std::make_unique<TTrayService>();
    fWait = std::make_unique<TWaitForm>();
    fDialogs = std::make_unique<TShellDialogs>();
    // The file dialogs stand over the manager when it was made.
    fFileDialogs = std::make_unique<TQtFileDialogs>([manager = fManager.get()]() -> QWidget* { return manager->Made(); });
    // The session manager asks the program to save its state, before the session ends
    // or while it goes on.
    fCommitData = QObject::connect(qApp, &QGuiApplication::commitDataRequest, [](QSessionManager&) { SaveForSessionManager(); });
}

TQtShellUi::~TQtShellUi()
{
    QObject::disconnect(fCommitData);
    // The widget backend of the dialogs goes with the interface, while the application
    // lives, and never in static destruction after it.
    SetVekDialogBackend(nullptr);
}

TManagerWindow& TQtShellUi::Manager() const
{
    return fManager->Window();
}

TShellUi TQtShellUi::Ui() const
{
    TShellUi ui;
    ui.Manager = fManager.get();
    ui.Tray = fTray.get();
    ui.Wait = fWait.get();
    ui.Dialogs = fDialogs.get();
    ui.FileDialogs = fFileDialogs.get();
    return ui;
}
