#pragma once
// What the properties dialog of a folder or phrase file shows (File menu "Properties",
// Alt+Return): where it lies, the size and times of its file, how many phrases and
// folders it holds, whether it is read-only, and, in the hidden-options mode, the
// folder options that are otherwise not offered. The dialog widget shows this record
// and hands the changed options back to StoreHiddenOptions.

#include <QDateTime>
#include <QString>

class TCustomVekFolder;

struct THiddenOptions {
    bool ImportOnly = false, Silent = false, Optimize = false, CanExport = false, DoMerge = false,
         ForceReadOnly = false, HideSubitems = false, HideInsertMenu = false;
    bool operator==(const THiddenOptions&) const = default;
};

struct TFolderProperties {
    bool IsFile = false;        // a phrase file (or an automatic list file)
    bool IsList = false;        // an automatic list file
    QString Path;               // the file's location (its cache copy when that is loaded);
                                // for a folder its place in the tree, file first
    bool PathIsFile = false;    // Path names an existing file (a click opens it)
    bool FileRows = false;      // size and times are shown (a file on a local or network path)
    qint64 Size = 0;
    QDateTime Created, Modified; // invalid when the file system does not tell
    int Items = 0;              // phrases, variables and separators below it
    int Folders = 0;
    bool ReadOnly = false;
    bool HiddenShown = false;   // the hidden options (and Cancel) are offered
    THiddenOptions Options;
    int Version = 0;            // the file's format version (files only)
};

// The properties of Folder; ShowHidden: the hidden-options mode is on.
TFolderProperties ReadFolderProperties(TCustomVekFolder* Folder, bool ShowHidden);
// Writes the options into Folder and stores its row; False, with nothing changed, when
// its file is read-only, and False when the row could not be stored.
bool StoreHiddenOptions(TCustomVekFolder* Folder, const THiddenOptions& Options);
