#pragma once
// What an import needs of the program around it: the wait window with its Cancel
// button, questions and messages, the balloon, the selection of the imported folder,
// the file dialog and the log. The main window implements it (MainWindowImportHost);
// tests install a fake that records what the user would have seen.
//
// Texts are given by their number in the language library, so that the host formats
// them in the user's language and tests can check which text was shown.

#include <QString>
#include <QStringList>

class TCustomVekData;
struct TImportReport;
class TCustomVekFolder;

class IImportHost {
public:
    virtual ~IImportHost() = default;

    // Pauses expansion for the length of an import (calls nest) and resumes it.
    virtual void TmpEnable(bool Enable) = 0;

    // The wait window: Max < 1 hides the progress bar; Cancel shows the Cancel button,
    // which sets the shared cancel flag (core/Folders.h WaitCancelled).
    virtual void ShowWait(int TextNo, int Max, bool Cancel) = 0;
    virtual void SetProgress(int Position) = 0;
    virtual void HideWait() = 0;

    // A Yes/No question; True for Yes.
    virtual bool Question(int TextNo, const QStringList& Args, int CaptionNo) = 0;
    virtual void Warning(int TextNo, const QStringList& Args, int CaptionNo) = 0;
    // An error box with a message of its own (an exception's text, a damaged file).
    virtual void Error(const QString& Message, int CaptionNo) = 0;
    // The balloon at the tray icon.
    virtual void Balloon(int TextNo, int Kind, int Milliseconds) = 0;

    // Selects and expands the item's node and lets the window follow the focus; when the
    // manager's tree is not up, the next time it shows.
    virtual void SelectNode(TCustomVekData* Item) = 0;
    // What an import brought in and what it left out, by reason, shown to the user
    // after the import (without holding it up).
    virtual void ShowReport(const TImportReport& Report) = 0;
    // The help bubble at the item's node.
    virtual void NodeBubble(TCustomVekData* Item, int TextNo) = 0;
    // The program's download page in the browser.
    virtual void OpenDownloadPage() = 0;

    // A file to import: empty when the user cancels.
    virtual QString ChooseFile(int TitleNo, const QString& DefaultExt, int FilterNo, const QString& InitialFile) = 0;

    // A line of the log (Type as the main window's DoLog).
    virtual void Log(const QString& Text, int Type) = 0;
};

// The duplicate passes after an import. They belong to the phrase manager; until it
// offers them the dispatcher runs without (and says so in the log).
class IImportPasses {
public:
    virtual ~IImportPasses() = default;
    // Folders of the same description inside Folder become one.
    virtual void MergeEqualFolders(TCustomVekFolder* Folder) = 0;
    // Deletes the phrases of Folder that duplicate phrases of Scope (nullptr: the whole
    // library) outside Excluded.
    virtual void DeleteDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope,
                                  bool Recursive) = 0;
    // Joins phrases of equal text in Folder into one with the autotexts of all.
    virtual void MergeDuplicates(TCustomVekFolder* Folder, bool Recurse) = 0;
    // Folder (or a folder below it) holds a phrase that DeleteDuplicates with the same
    // arguments would delete.
    virtual bool HasDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope) = 0;
};
