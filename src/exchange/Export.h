#pragma once
// The exports of the phrase manager: a folder (or a whole phrase file) written as CSV
// for spreadsheets, as one HTML page for reading and printing, as plain XML and as a
// phrase archive that this program imports again, and as a word-processor document.
//
// Every export is written into a temporary file beside the target and renamed over it
// when complete: a failed or cancelled export leaves an earlier file of that name as it
// was. While an export writes, expansion pauses, the status bar shows the saving
// indicator and the data model's export switch leaves internal fields out; all of it
// is undone on every way out.

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

class QIODevice;
class TCustomVekData;
class TCustomVekFolder;
class TCustomVekPhrase;
class TPhraseArchive;
class TVekMainFile;

// What an export needs of the program around it. The main window implements it;
// tests install a fake.
class IExportHost {
public:
    virtual ~IExportHost() = default;
    // Pauses expansion (calls nest) and resumes it.
    virtual void TmpEnable(bool Enable) = 0;
    // The saving indicator of the status bar.
    virtual void SavingIndicator(bool On) = 0;
    // Saves the shown editor frame into its item, so the export has the latest edit.
    virtual void SaveShownFrame() = 0;
    // The file to write: empty when the user cancels. Filter in "Name (*.ext)|*.ext"
    // form, several separated by "|" pairs as the language texts give them.
    virtual QString ChooseExportFile(int TitleNo, const QString& DefaultExt, const QString& Filter,
                                     const QString& ProposedName) = 0;
    // The wait window without progress (the archive export shows it).
    virtual void ShowWait(int TextNo) = 0;
    virtual void HideWait() = 0;
    // An error box with a message of its own.
    virtual void Error(const QString& Message, int CaptionNo) = 0;
    // The do-not-show-again notice that an exported folder keeps its file's password.
    virtual void PasswordKeptNotice() = 0;
    virtual void Log(const QString& Text, int Type) = 0;
};

class EExportError : public std::runtime_error {
public:
    explicit EExportError(const QString& Message) : std::runtime_error(Message.toStdString()), fMessage(Message) {}
    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};

enum class TExportKind { Csv, Html, Xml, Archive, WordDocument, Snipwright };

// ---- the writers (no dialogs, no brackets) ----
// One CSV line of a phrase-like item, without its line break: four quoted fields
// (description, autotext, hotkey, text or value), each followed by ";".
QString PhraseToCSVLine(TCustomVekPhrase* Phrase);
// The CSV file's bytes: UTF-8 with a byte-order mark, CR LF line ends.
QByteArray CSVExportBytes(TCustomVekFolder* Folder);
// The HTML page: head, the folder's block and foot, as UTF-8 text.
void WriteHTMLHead(const QString& Title, QString& Out);
// Flush, when given, takes the page written so far once it holds a megabyte or more
// (and empties it): a large folder's page is written out as it grows.
void WriteHTMLFolder(TCustomVekFolder* Folder, QString& Out, const std::function<void(QString&)>& Flush = {});
void WriteHTMLFoot(QString& Out);
// The plain XML form of the folder's items (UTF-16LE with byte-order mark), as a
// phrase file's body that the import reads as a phrase file.
void WriteXMLExport(TCustomVekFolder* Folder, QIODevice& Out);
// A folder (or phrase file) as an item archive: comment, "pwd.xml" of its file and
// "phrases.phr" with the folder's options and items; the items add their pictures.
void DoExportFolder(TCustomVekFolder* Folder, TPhraseArchive& Archive);
// The item archive of a folder as bytes (for dragging a folder out of the tree).
QByteArray DoExportToStream(TCustomVekFolder* Folder);

// Writes a word-processor document (.odt, .docx, .doc) of the folder; installed by the
// word-processor exchange, which needs the text-document classes of the desktop.
using TWordDocumentWriter = std::function<void(TCustomVekFolder* Folder, const QString& FileName)>;
void SetWordDocumentWriter(TWordDocumentWriter Writer);

class TExporter {
public:
    TExporter(TVekMainFile& Main, IExportHost& Host);

    // The export commands of the phrase manager by action name ("CSVAct", "HTMLExpAct",
    // "ExportXMLAct", "ExportAct", "ExportWordAct", "SnipwrightExportAct") on the focused item: asks for the
    // file and writes it. False when the action is unknown, the item is no folder, the
    // user cancelled, or the export failed (the user has been told why).
    bool RunExportCommand(const QString& ActionName, TCustomVekData* Focused);
    // Writes Folder to FileName in the given form. False with the reason shown to the
    // user when it failed; an earlier file of that name is then untouched.
    bool ExportToFile(TExportKind Kind, TCustomVekFolder* Folder, const QString& FileName);

private:
    void Write(TExportKind Kind, TCustomVekFolder* Folder, const QString& FileName);
    // The open phrase file stored at Path, or nullptr.
    TCustomVekData* OpenPhraseFileAt(const QString& Path) const;

    TVekMainFile& fMain;
    IExportHost& fHost;
};
