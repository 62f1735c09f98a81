#pragma once
// Item archives: copied tree items, dragged folders and exported folders travel as a
// ZIP archive in the layout of a phrase file. Every entry is AES-128 under the fixed
// password of phrase files; the comment is six lines ("2.6.0", the program's version
// and four import switches written as "-1" or "0"); "phrases.phr" holds the items' XML
// as UTF-16LE with a byte-order mark between the phrase file's header and footer;
// pictures and documents of the items are entries of their own. (Folder exports write
// the same layout with the folder's own fields and "pwd.xml": exchange/Export.h.)

#include <QByteArray>
#include <QList>
#include <QString>

class TCustomVekData;
class TCustomVekFolder;

// The archive of Items (siblings, in this order; all comment switches "0"). Empty with
// the reason in Error when it could not be built.
QByteArray WriteItemArchive(const QList<TCustomVekData*>& Items, QString* Error = nullptr);

struct TItemPasteResult {
    QList<TCustomVekData*> Added; // the new items in archive order
    int ErrorText = 0;            // 0, or the number of the text that tells why nothing came
    QString Error;                // details for the log
};

// Reads an item archive into Folder: after After (a child of Folder), or at its end
// when After is nullptr. The new items get fresh item numbers in Folder's file. An
// archive that is none, whose password does not fit, or whose document is damaged or
// cannot be one of items (it is read as it inflates, and refused as soon as it shows
// that) adds nothing (text 2854).
TItemPasteResult ReadItemArchive(const QByteArray& Bytes, TCustomVekFolder* Folder, TCustomVekData* After);
