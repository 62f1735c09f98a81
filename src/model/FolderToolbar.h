#pragma once
// Where a folder's floating toolbar stands, kept per user in the desktop settings file
// ("phrdesktop.xml") at desktop/file_<MD5 of the phrase file's location>/folder_<ID>
// with the elements x, y, w (caption length), h (rows) and visible ("-1"), or for a
// phrase file kept in a database in that database; and the
// place for a new toolbar below (or beside) the ones already on the desktop.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class TCustomVekFolder;
class TXMLConfigFile;

struct TToolbarPlace {
    int X = 0;
    int Y = 0;
    int W = 96; // the caption length of its entries
    int H = 20; // its rows
    bool Visible = false;
};

// The element of Folder's toolbar ("desktop/file_…/folder_…"); empty without a file.
QString ToolbarSettingsPath(TCustomVekFolder* Folder);
// Reads a stored place: x and y 0, w and h the defaults where missing or no number;
// Visible only for a Boolean that is true.
TToolbarPlace ReadToolbarPlace(const TXMLConfigFile& Config, const QString& Path, int DefaultW, int DefaultH);
// Stores a shown toolbar's place, or removes the element of a closed one; the file is
// not written here (UpdateFile).
void WriteToolbarPlace(TXMLConfigFile& Config, const QString& Path, const TToolbarPlace& Place);
void RemoveToolbarPlace(TXMLConfigFile& Config, const QString& Path);

// A folder of a phrase file kept in a database keeps its toolbar's place in the
// database's table floats, one row per folder and user, instead of the desktop file.
bool KeepsToolbarPlaceInDatabase(TCustomVekFolder* Folder);
// The stored place (Visible when a row is there); nothing stored or a failed read
// gives a closed toolbar at 0, 0 with the default size.
TToolbarPlace ReadDatabaseToolbarPlace(TCustomVekFolder* Folder, int DefaultW, int DefaultH);
// Stores a shown toolbar's place, or removes the row of a closed one; a failure is
// logged ("Failed to save float settings: <folder id>") and changes nothing.
void StoreDatabaseToolbarPlace(TCustomVekFolder* Folder, const TToolbarPlace& Place);

// The place for a new toolbar: below the lowest of Toolbars (their top-level window
// bounds, in list order), or at the top of the next column when that would come within
// 200 pixels of the monitor's bottom; never outside Monitor. CaptionAllowance and
// BorderAllowance are the window frame's title and border.
QPoint NextFreeFloatPos(const QList<QRect>& Toolbars, const QRect& Monitor, int CaptionAllowance = 34,
                        int BorderAllowance = 4);
