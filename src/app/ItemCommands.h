#pragma once
// The item commands of the phrase manager that create and remove items: new folder,
// phrase (plain, rich text, picture), separator and variable with their placement
// rules, phrases from dropped or captured text, delete with its confirmations and the
// item to focus afterwards, and the delete-duplicates command. They work on the data
// model alone; the window hands in the selection and shows the result. Questions go
// through IItemDialogs.

#include "app/ItemDialogs.h"
#include "app/ItemRunHost.h"
#include "model/VekTypes.h"

#include <QList>
#include <QString>

class TCustomVekData;
class TCustomVekFolder;
class TVekPhrase;
class TVekVariable;

enum class TNewItemKind { Folder, Phrase, RichPhrase, PicturePhrase, Separator, Variable, DocPhrase };

// Turns a phrase into a word-processor document: its content becomes a document of the
// word processor, kept in the phrase as its document data. Installed by
// the program's exchange with the word processor. Missing answers why no document can
// be made (empty when one can); Make answers False with the reason in Error (empty
// when the user stopped it).
struct TWordDocumentMaker {
    std::function<QString()> Missing;
    std::function<bool(TVekPhrase* Phrase, QString& Error)> Make;
};
TWordDocumentMaker& WordDocumentMaker();

// Where a new item goes.
struct TNewItemPlace {
    TCustomVekFolder* Parent = nullptr; // nullptr: nowhere (nothing selected)
    TCustomVekData* After = nullptr;    // nullptr: first place
    TVekDataType Type = 0;
    // A snippet directly in a snippet library gets a folder of its own first.
    bool WrapInFolder = false;
    // The shown frame is saved first (a folder was selected).
    bool SaveFrameFirst = false;
};

// The library's main phrase file (never deleted or moved, also within a selection).
bool IsMainPhraseFile(const TCustomVekData* Item);

// The placement rules for a new item of Kind next to Selected; CtrlOnly: Ctrl alone held.
TNewItemPlace PlaceNewItem(TCustomVekData* Selected, TNewItemKind Kind, bool CtrlOnly);

// The description of a phrase made from Text: its first MaxLength characters, trimmed,
// control characters blanked; text 1001 when nothing is left.
QString DescriptionFromText(const QString& Text, int MaxLength);

struct TDeleteResult {
    int Deleted = 0;
    bool Stopped = false;             // a question was declined
    TCustomVekData* Focus = nullptr;  // the item to select afterwards (nullptr: none)
};

class TItemCommands {
public:
    TItemCommands(IItemDialogs& Dialogs, TItemRunHost Host = {}) : fDialogs(Dialogs), fHost(std::move(Host)) {}

    // The user's name for new items.
    QString Owner;
    // Limit of descriptions made from text.
    int MaxDescLength = 128;
    // Called to save the shown frame into its item before an item is placed in a folder.
    std::function<void()> SaveFrame;

    // The new-item commands; the new item, or nullptr (nothing selected, cancelled,
    // refused by the parent).
    TCustomVekData* NewItem(TCustomVekData* Selected, TNewItemKind Kind, bool CtrlOnly);
    // A variable after Item (into it when it is a folder) with Value and Increment.
    TVekVariable* NewVariable(TCustomVekData* Item, int Value, int Increment);
    // A phrase from dropped text in Folder after Prev (nullptr: first).
    TVekPhrase* NewPhraseFromDrop(const QString& Plain, const QString& Rich, const QString& HTML,
                                  TCustomVekFolder* Folder, TCustomVekData* Prev);
    // The phrase the new-phrase wizard starts from: appended to Data when it is a folder,
    // else to the main phrase file, holding RichText (plain text when it is no RTF).
    TVekPhrase* NewWizardPhrase(TCustomVekData* Data, const QString& RichText);

    // Deletes the selected items (in selection order) after the questions; the last
    // item's next sibling, else previous sibling, else parent is to be focused.
    TDeleteResult DeleteItems(const QList<TCustomVekData*>& Selection);

    // The delete-duplicates command on the selected folders; False when declined or
    // when Selected is no folder.
    bool DeleteDuplicatesCommand(TCustomVekData* Selected, const QList<TCustomVekData*>& Selection);
    int DuplicatesDeleted = 0;
    int AutotextsMerged = 0;

private:
    IItemDialogs& fDialogs;
    TItemRunHost fHost;
};
