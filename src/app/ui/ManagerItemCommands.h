#pragma once
// Binds the manager's item commands (new items, delete, duplicates, batch text, text
// additions, formatting) to its actions, and shows their results in the tree: the new
// item selected with its description field focused, the neighbour of deleted items
// selected. The folder frame's batch menus run through RunBatchCommand.

#include "app/BatchText.h"
#include "app/ItemClipboard.h"
#include "app/ItemCommands.h"
#include "app/ui/ItemDialogsQt.h"

#include <QObject>
#include <QTimer>
#include <memory>

class TManagerWindow;

class TManagerItemCommands : public QObject {
    Q_OBJECT
public:
    explicit TManagerItemCommands(TManagerWindow* Window);
    ~TManagerItemCommands() override;

    // The questions; tests put a fake in their place.
    void SetDialogs(IItemDialogs* Dialogs);

    void NewItem(TNewItemKind Kind);
    // A variable after Item (into it when it is a folder) with Value and Increment,
    // selected with its description field focused; nullptr when refused.
    TVekVariable* NewVariable(TCustomVekData* Item, int Value, int Increment);
    // The wizard's phrase (see TItemCommands::NewWizardPhrase).
    TVekPhrase* NewWizardPhrase(TCustomVekData* Data, const QString& RichText);
    void DeleteSelection();
    void DeleteDuplicates();
    // A batch menu entry by its name: "ExtUp0", "ExtLow2", "ExtFirstUp0", "ExtFirstLow0",
    // "ExtTrimLeft0", "ExtTrimRight0", "ExtClear0", "ExtDelFirst0", "ExtDelLast0",
    // "ExtInsBefore0", "ExtInsAfter0", "ExtGen0", "ExtDelPhMin0", "ExtDelPhMax0"; the
    // last digit is the field. False for an unknown name.
    bool RunBatchCommand(const QString& Name);
    void RemoveFormatting();
    void TextAdd();
    // A phrase from text dropped or captured from another program, in Folder after After.
    TVekPhrase* NewPhraseFromDrop(const QString& Plain, const QString& Rich, const QString& HTML,
                                  TCustomVekFolder* Folder, TCustomVekData* After);
    void CopyItems(bool Cut);
    void PasteItems();
    const TItemClipboard& Clipboard() const { return fClipboard; }
    void ClearCutMarks() { fClipboard.ClearCut(); }

private:
    TItemRunHost RunHost() const;
    TItemCommands Commands();
    void FocusDescription(TCustomVekData* Item);
    TBatchText Batch();
    void AfterBatch();

    TManagerWindow* fWindow;
    TItemDialogsQt fQtDialogs;
    IItemDialogs* fDialogs;
    TItemClipboard fClipboard;
    // The paste entry and the cut marks follow the clipboard a moment after it changed.
    QTimer fClipboardChanged;
};
