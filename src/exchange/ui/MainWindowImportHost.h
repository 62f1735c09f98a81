#pragma once
// The main window as the host of imports and exports: its wait window, message boxes,
// balloon, saving indicator, log and file dialogs. The phrase manager sets the two node hooks when its tree is up;
// without them the import's folder is only named in the log.

#include "exchange/Export.h"
#include "exchange/ImportHost.h"

#include <functional>

class TvekMWnd4;

class TMainWindowImportHost : public IImportHost, public IExportHost {
public:
    explicit TMainWindowImportHost(TvekMWnd4& W) : fW(W) {}

    void TmpEnable(bool Enable) override;
    void ShowWait(int TextNo, int Max, bool Cancel) override;
    void SetProgress(int Position) override;
    void HideWait() override;
    bool Question(int TextNo, const QStringList& Args, int CaptionNo) override;
    void Warning(int TextNo, const QStringList& Args, int CaptionNo) override;
    void Error(const QString& Message, int CaptionNo) override;
    void Balloon(int TextNo, int Kind, int Milliseconds) override;
    void SelectNode(TCustomVekData* Item) override;
    void NodeBubble(TCustomVekData* Item, int TextNo) override;
    void ShowReport(const TImportReport& Report) override;
    void OpenDownloadPage() override;
    QString ChooseFile(int TitleNo, const QString& DefaultExt, int FilterNo, const QString& InitialFile) override;
    void Log(const QString& Text, int Type) override;

    void SavingIndicator(bool On) override;
    void SaveShownFrame() override;
    QString ChooseExportFile(int TitleNo, const QString& DefaultExt, const QString& Filter,
                             const QString& ProposedName) override;
    void ShowWait(int TextNo) override { ShowWait(TextNo, 0, false); }
    void PasswordKeptNotice() override;

    // Set by the phrase manager.
    static std::function<void(TCustomVekData*)>& SelectNodeHook();
    static std::function<void(TCustomVekData*, const QString&)>& NodeBubbleHook();
    static std::function<void()>& SaveFrameHook();

private:
    TvekMWnd4& fW;
    int fProgress = 0;
};

// "Description|*.a;*.b" as a file dialog's filter, the patterns named once.
QString ImportDialogFilter(const QString& Text);
// The import's file dialog ("ImportDialog"): opens at InitialFile (the documents folder when
// empty), offers the files of Filter ("Description|*.a;*.b") and answers the chosen
// existing file, or an empty text when the user cancels.
QString ChooseImportFile(const QString& Title, const QString& DefaultExt, const QString& Filter,
                         const QString& InitialFile);

// Installs the import subsystem in the shell: "-import=", imports asked for by a second
// start and phrase files opened with their import options all reach the dispatcher.
void InstallImportSubsystem();

// The phrase manager's import and export commands ("ImportAct", "GhostAct",
// "ImportWordAct", "CSVAct", "ExportAct", ...) on the focused item, and a file dropped
// on the tree into Folder. False for an action that is none of them.
bool RunManagerImportCommand(const QString& ActionName, TCustomVekData* Focused);
void ImportDroppedFile(const QString& FileName, TCustomVekFolder* Folder, TCustomVekData* AfterItem);
