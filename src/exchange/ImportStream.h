#pragma once
// The phrase XML that the stream readers (".gtx", ".da", ".dat") write: the document
// header, their folder and phrase elements, and the footer; then parsed into the import
// folder by the data model's own reader, exactly as a phrase file is loaded.

#include <QString>
#include <QStringView>

class TCustomVekFolder;

class TImportStream {
public:
    TImportStream();
    // "<tag>" and CR LF.
    void Open(QStringView Tag);
    // "</tag>" and CR LF.
    void Close(QStringView Tag);
    // One element with its value unchanged.
    void Raw(QStringView Tag, QStringView Value);
    // One element with its value encoded (base64 of UTF-8).
    void Encoded(QStringView Tag, QStringView Value);
    // The whole document with its footer.
    QString Finish();
    // Parses the finished document into Folder (its tag and field handlers); raises
    // the reader's error for malformed XML.
    void ParseInto(TCustomVekFolder* Folder);

private:
    QString fText;
};

// Keys of the typing and command tools, and the key command each opens.
struct TToolKeyName {
    const char* Name;
    const char* Command;
};
constexpr int ToolKeyNameCount = 29;
extern const TToolKeyName KeyNamePairs[ToolKeyNameCount];
// The command opening of a tool key name (ignoring case); empty when it is none.
QString ToolKeyCommand(QStringView Name);
