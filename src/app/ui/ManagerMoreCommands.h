#pragma once
// The manager's commands around files, folders and the program itself: the properties
// of a folder or phrase file (FolderPropsAct), phrase files on shared folders
// (NewNetworkFileAct, OpenNetworkFileAct), find and replace over the selection
// (FindRepAct), the program as the handler of phr:// links (ProtocolAct), the manual
// (HelpAct), config.xml (ShowConfigItem) and the web pages (WantMoreAct, DonateAct); the status bar's double click
// on a selected local phrase file runs the open command. The window creates one as its
// child; tests reach it with findChild and answer its dialogs through the hooks.

#include "app/LinkHandler.h"

#include <QObject>
#include <QPointer>
#include <QStatusBar>
#include <functional>

class TManagerWindow;
class THiddenDlg;
class TFindReplaceDlg;
class TCustomVekFolder;
class TCustomVekFile;

class TManagerMoreCommands : public QObject {
    Q_OBJECT
public:
    explicit TManagerMoreCommands(TManagerWindow* Window);

    // The properties of the selected folder or phrase file.
    void ShowProperties();
    void FindReplace();
    // Registers or removes the program as the handler of phr:// links; the action's
    // check mark is read back from the desktop's files.
    void ToggleLinkHandler();
    void ReadLinkHandlerState();
    // The manual, at the chapter of the selected item (variables have their own).
    void OpenHelp();
    // config.xml with the program the desktop associates with it (ShowConfigItem).
    void OpenConfigFile();
    void OpenMorePhrases();
    void OpenDonate();

    // Where the link handler lives and which program it starts (tests give their own).
    TLinkHandlerPaths LinkPaths;
    QString ProgramPath;

    // Tests answer the dialogs: the modal result of the shown dialog.
    std::function<int(THiddenDlg&)> ExecProperties;
    std::function<void(TFindReplaceDlg&)> ExecFindReplace;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The selected phrase file when it lies on a local or network path (the open
    // command chooses its location), else nullptr.
    TCustomVekFile* SelectedLocalFile() const;
    void RunOpenCommand();
    void OpenPage(const class QUrl& Address);
    TManagerWindow* fWindow;
    QPointer<QStatusBar> fStatusBar;
};
