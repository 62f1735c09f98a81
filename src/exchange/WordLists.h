#pragma once
// The word processor's lists as phrases, read from the files LibreOffice keeps them in:
//  - AutoCorrect: LibreOffice's "acor_<language>.dat" (a ZIP archive whose
//    DocumentList.xml pairs what is typed with what replaces it), the user's copy
//    under ~/.config/libreoffice/4/user/autocorr/ or the shipped one;
//  - AutoText: the glossary part of a .dotx/.dotm template (word/glossary/document.xml)
//    and LibreOffice's AutoText groups (.bau: BlockList.xml plus a document per entry).
// Binary lists of older word processors (.acl, .dot) are refused with a message that
// says how to convert them. The AutoText import asks Writer for its own groups first. Documents with a DOCTYPE are refused: nothing is fetched
// and no entity is expanded. Writer's own AutoCorrect replacement is switched off
// through Writer itself (exchange/WriterBridge.h).

#include "exchange/ImportHost.h"

#include <QList>
#include <QString>

class TCustomVekData;
class TCustomVekFolder;
class TVekMainFile;

struct TWordListEntry {
    QString Name;  // AutoCorrect: what is typed; AutoText: the entry's name
    QString Value; // the text that the entry stands for
};

// The usable entries of an AutoCorrect list: entries whose name holds "|" (the
// separator of autotext alternatives) or is a word-part pattern (".*"), and entries
// whose value is "*", are left out. Raises EImportError for a file that cannot be read.
QList<TWordListEntry> ReadAutoCorrectList(const QString& FileName);
// The AutoText entries of a template or AutoText group whose value is not "*" and
// holds at least 5 characters. Raises EImportError for a file that cannot be read.
QList<TWordListEntry> ReadAutoTextEntries(const QString& FileName);

// The AutoCorrect list of the user's language: the user's own copy when there is one,
// else the list the word processor ships; empty when neither exists. Language is a
// tag such as "en-US" (the locale's when empty); "en" falls back from "en-US". Where
// the language has no list or the locale names none (C, POSIX), the languages set in
// LibreOffice's profile (document, interface) and then en-US are tried, as LibreOffice
// does.
QString FindAutoCorrectList(const QString& Language = QString());
// The user's own AutoText group, the counterpart of the normal template: empty when
// the word processor has not made one.
QString FindNormalTemplate();

// Set once the program has switched Writer's own AutoCorrect replacement off.
extern bool MSAutocorrectDisabled;

// The two import commands of the phrase manager and the import wizard.
class TWordListImport {
public:
    TWordListImport(TVekMainFile& Main, IImportHost& Host, IImportPasses* Passes = nullptr);

    // AutoCorrect entries as phrases (description and text the value, autotext the
    // name) in a new private folder at the end of Target's folder. FileName empty: the
    // list of the user's language. DisableWordAutoCorrect: when Writer's own
    // replacement is on, it is switched off (silently, or after question 871), and
    // MSAutocorrectDisabled remembers it; where Writer cannot be reached the user is
    // told why (3747). Answers the new folder, or nullptr when nothing came in.
    TCustomVekFolder* ImportWordAutoCorrect(TCustomVekData* Target, bool Silent, bool DisableWordAutoCorrect,
                                            bool RemoveDuplicates, const QString& FileName = QString());
    // AutoText entries as phrases (description the name, text the value). FileName
    // empty: the user chooses the template, starting at the normal one. Where Writer
    // can be driven, its own AutoText groups (the user's, and the chosen one when Writer
    // holds it) are read from Writer itself; a template or group that Writer does not
    // hold is read from its file.
    TCustomVekFolder* ImportWordAutoText(TCustomVekData* Target, bool Silent, bool RemoveDuplicates,
                                         const QString& FileName = QString());

private:
    void SwitchWriterAutoCorrectOff(bool Silent);
    TCustomVekFolder* Import(TCustomVekData* Target, int DescriptionNo, bool Silent, bool RemoveDuplicates,
                             const QList<TWordListEntry>& Entries, bool NameIsAutotext);
    TCustomVekFolder* NewImportFolder(TCustomVekData* Target, int DescriptionNo);

    TVekMainFile& fMain;
    IImportHost& fHost;
    IImportPasses* fPasses;
};
