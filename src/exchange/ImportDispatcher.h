#pragma once
// The import dispatcher: brings a file of another tool, or another phrase file of this
// program, into the phrase tree. It picks the reader by the file's extension, creates
// (or, when merging, finds) the folder that receives the items, runs the reader, offers
// or runs duplicate removal, selects the result and reports it. Everything runs on the
// main thread behind the wait window, with expansion paused and the library in one
// update bracket; every exit path restores both.

#include "exchange/ImportHost.h"
#include "exchange/ImportText.h"

#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;
class TCustomVekData;
class TCustomVekFolder;
class TImportStream;
class TVekMainFile;

// The options a phrase file carries for the program that opens it.
struct TImportOptions {
    QString Desc;
    bool ImportOnly = false, Silent = false, Optimize = false, DoMerge = false;
};

// Reads the options of a phrase file (archive comment lines 3 to 6 and the document's
// description, or the elements near the top of a plain XML file). A file with a
// password asks for it; False when the prompt is cancelled.
bool ReadImportOptions(const QString& FileName, TImportOptions& Options);

// The reader of the snippet tool's library, installed by its own subsystem.
using TSnipwrightImportReader = std::function<void(QIODevice& Device, const QString& Name, TImportStream& Stream)>;
void SetSnipwrightImportReader(TSnipwrightImportReader Reader);

// Gives the phrases that converted "{#insert name}" commands refer to a generated
// autotext "##name_N" and points those commands at it. Random(N) answers 0..N-1.
void ResolveImportedInserts(TCustomVekFolder* Folder, const QStringList& Names,
                            const std::function<int(int)>& Random = {});

class TImportDispatcher {
public:
    TImportDispatcher(TVekMainFile& Main, IImportHost& Host, IImportPasses* Passes = nullptr);

    // Imports FileName into Folder (after AfterItem, else at its end). Answers the
    // folder created for the import, or nullptr: nothing imported, merged into an
    // existing folder, refused, or failed.
    TCustomVekFolder* DoImport(const QString& FileName, TCustomVekFolder* Folder, TCustomVekData* AfterItem,
                               const QString& Desc, bool Silent, bool Optimize, bool DoMerge);
    // Something came in with the last DoImport (also when merged into a folder).
    bool LastImported() const { return fLastImported; }

    // The hotstring reader with its own wait window and duplicate question unless
    // FromDispatcher.
    void ImportHotstrings(const QString& FileName, TCustomVekFolder* Folder, bool FromDispatcher, bool Optimize);

    // The import commands of the phrase manager, by action name ("ImportAct",
    // "ImportAHKAct", "ImportDAAct", "GhostAct", "SnipwrightImportAct",
    // "TexterImpAct", "ImportInstAct", "ImportShortHandAct"), on the focused item:
    // asks for the file and imports it into the focused folder (or the focused item's
    // folder). False for an unknown action or without a focused item.
    bool RunImportCommand(const QString& ActionName, TCustomVekData* Focused);
    // A file dropped on the tree: imported into the folder (phrase files with their
    // options).
    TCustomVekFolder* ImportDroppedFile(const QString& FileName, TCustomVekFolder* Folder, TCustomVekData* AfterItem);

private:
    enum class TRoute { PhraseFile, Stream, Direct, Unknown };
    bool PhraseFileRoute(const QString& FileName, TCustomVekFolder* Target, bool Legacy, bool DoMerge);
    void StreamRoute(const QString& FileName, const QString& Ext, TCustomVekFolder* Target);
    void DirectRoute(const QString& FileName, const QString& Ext, TCustomVekFolder* Target);
    void RunPasses(TCustomVekFolder* Target, bool DoMerge, bool Optimize);
    bool Progress(int PerMille);
    void Fail(const QString& Message);

    TVekMainFile& fMain;
    IImportHost& fHost;
    IImportPasses* fPasses;
    bool fLastImported = false;
    bool fCancelled = false;
    TImportReport fReport;
};
