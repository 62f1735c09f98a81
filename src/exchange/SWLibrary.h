#pragma once
// The Snipwright library: one XML property list (".snipwright") holding an array of
// snippet dicts ("snippetsSW2") and an array of group dicts ("groupsSW2") that name
// their snippets by UUID. It is handled three ways:
//  - opened as a phrase file of its own kind (groups and snippets as TSWGroup and
//    TSWData), through the load and save handlers of the phrase-file lifecycle;
//  - imported into ordinary folders and phrases through the import stream;
//  - written from one folder of phrases by the export.
// Placeholders are converted on the way (model/SWConvert.h). Reading never fetches
// anything named by the document type; writing drops the characters XML 1.0 forbids.

#include "model/VekTypes.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;
class TCustomVekFile;
class TCustomVekFolder;
class TImportStream;
class TSWData;

// One snippet dict while a library is read.
struct TSnipwrightRec {
    QString UUID;
    QString Desc, Plain, Rich, Autotext;
    // Entries kept verbatim: key XML, CR, value XML; pairs separated by CR.
    QString XML;
    bool CaseSense = false, AutoCase = false, RichNoRTF = false;
    TDateTime CreateDate = 0, ModDate = 0;
    TPhraseViewMode ViewMode = 0;
};

// The snippets read and not yet placed, in reading order, looked up by UUID (ignoring
// case; an empty UUID is a key like any other).
class TSWPending {
public:
    void Add(TSnipwrightRec Rec) { fList.append(std::move(Rec)); }
    bool IsEmpty() const { return fList.isEmpty(); }
    // Takes the first record of that UUID out; False when there is none.
    bool Take(const QString& UUID, TSnipwrightRec& Rec);
    TSnipwrightRec TakeFirst() { return fList.takeFirst(); }
    QString FirstUUID() const { return fList.first().UUID; }

private:
    QList<TSnipwrightRec> fList;
};

// The top dict of a library's bytes; raises EVekXMLError naming line and column for a
// document that is not well-formed or not a property list.
QDomElement ReadSWDocument(const QByteArray& Data, class QDomDocument& Doc);
// Reads one snippet dict into Pending, its placeholders turned into macro commands
// (with EscapeOutside a literal "{#" of the tool's text is first kept from running).
void ReadSWSnippet(const QDomElement& SnippetDict, TSWPending& Pending, bool EscapeOutside);

// Fills File (a library opened as a phrase file) from the library's bytes.
void LoadSWLibrary(TCustomVekFile* File, const QByteArray& Data);
// What a save cannot keep of File in the library format (variables, separators,
// nested folders, pictures and other content, macro commands the tool has no code
// for), as lines for the user; empty when nothing is lost.
QString SWSaveLosses(TCustomVekFile* File);
// The library bytes of File. Ok is False when a save would lose something and the
// question installed below refused it.
QByteArray SaveSWLibrary(TCustomVekFile* File, bool& Ok);
// Asked before a save that would lose something (File, the lines of SWSaveLosses);
// True lets it go on. Without an installed question the save goes on and the losses
// are logged. An answer is remembered for the same file and the same losses.
std::function<bool(TCustomVekFile* File, const QString& Losses)>& SWSaveLossQuestion();

// The import: group and snippet elements in the import stream.
void ImportSWLibrary(QIODevice& Device, const QString& Name, TImportStream& Stream);
// One snippet of Pending as a phrase element; nothing when the UUID is not pending.
void WriteSWSnippet(const QString& UUID, const QList<QPair<QString, QString>>& GroupOptions, TSWPending& Pending,
                    TImportStream& Stream);

// The export of one folder's direct phrases as a single-group library.
QByteArray ExportSWGroupBytes(TCustomVekFolder* Folder);

// Installs the load and save handlers and the import reader.
void InstallSWLibrary();
