#pragma once
// TXMLConfigFile: small settings kept in an XML file, addressed either by element
// paths below the document element ("desktop/file_1/folder_7") or, like an INI file,
// by section and name (the sections are the children of the document element's first
// child element). The document lives in memory; only UpdateFile writes it, whole,
// through a temporary file beside the target.
//
// Paths are element names separated by "/"; an empty path is the document element
// and a leading "/" starts at the document node ("/xml/desktop"). Names that are not
// plain XML element names never match and are never created.

#include <QDateTime>
#include <QDomDocument>
#include <QString>

class QIODevice;

class TXMLConfigFile {
public:
    // Loads AFileName; a missing, empty, oversized or damaged file starts from the
    // XML text Header instead (it is replaced by the next UpdateFile).
    TXMLConfigFile(const QString& AFileName, const QString& Header);

    const QString& FileName() const { return fFileName; }
    QDomDocument& XML() { return fXML; }
    const QDomDocument& XML() const { return fXML; }

    // Writes the whole document, one element per line and nested elements indented,
    // as UTF-8. Raises EVekError when the file cannot be written (the old file stays).
    void UpdateFile();

    // Makes sure every element of the path exists (first child of each name, else a
    // new one appended).
    void ForceNodes(const QString& APath);
    // Below the element at APath: the child Name (blanks removed) is found or appended,
    // and its text set to Value unless Value is empty. Nothing when APath selects none.
    void WriteValue(const QString& APath, const QString& Name, const QString& Value);
    // The text of the element at APath; empty when there is none.
    QString SelectXPath(const QString& APath) const;
    bool PathExists(const QString& APath) const;
    // Removes the first child ANode of the element at AParent, when both exist.
    void DeleteNode(const QString& AParent, const QString& ANode);

    // Section values. Reads never create anything and answer Default for a missing
    // value or one that does not convert; writes create the section and the value.
    QString ReadString(const QString& Section, const QString& Name, const QString& Default) const;
    void WriteString(const QString& Section, const QString& Name, const QString& Value);
    int ReadInteger(const QString& Section, const QString& Name, int Default) const;
    void WriteInteger(const QString& Section, const QString& Name, int Value);
    // "1" and "0"; any text other than "0" reads as True.
    bool ReadBool(const QString& Section, const QString& Name, bool Default) const;
    void WriteBool(const QString& Section, const QString& Name, bool Value);
    // Up to 15 significant digits with "," as the decimal mark, whatever the locale.
    double ReadFloat(const QString& Section, const QString& Name, double Default) const;
    void WriteFloat(const QString& Section, const QString& Name, double Value);
    // Stored as days since 30 December 1899 with the time as fraction.
    QDateTime ReadDateTime(const QString& Section, const QString& Name, const QDateTime& Default) const;
    void WriteDateTime(const QString& Section, const QString& Name, const QDateTime& Value);
    // Decodes the stored hexadecimal bytes into Value at its current position, keeps
    // that position and answers the number of bytes from there to the end of Value;
    // 0 (and nothing written) when the value is missing, empty or not hexadecimal.
    int ReadBinaryStream(const QString& Section, const QString& Name, QIODevice& Value) const;
    // Stores the bytes from Value's current position to its end as hexadecimal text.
    void WriteBinaryStream(const QString& Section, const QString& Name, QIODevice& Value);
    // The XML text of the value element itself; Default when it is missing.
    QString ReadXML(const QString& Section, const QString& Name, const QString& Default) const;
    // The fragment (one element) becomes the only child of the value element; False
    // and nothing changed when Value is not well-formed XML.
    bool WriteXML(const QString& Section, const QString& Name, const QString& Value);
    bool ValueExists(const QString& Section, const QString& Name) const;

    // Files above this size are not read (treated as damaged).
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // A file whose elements nest deeper is damaged (the program's own files nest a
    // handful of levels).
    static constexpr int MaxDepth = 64;

    // Days since 30 December 1899 (with the time as fraction) and back.
    static double DateTimeToDays(const QDateTime& Value);
    static QDateTime DaysToDateTime(double Days);
    // The stored form of a floating-point value ("1,5") and its reading.
    static QString FloatToConfigText(double Value);
    static bool ConfigTextToFloat(const QString& Text, double& Value);

private:
    QDomElement SelectElement(const QString& APath) const;
    QDomElement FindValue(const QString& Section, const QString& Name, bool Create);
    QDomElement FindValue(const QString& Section, const QString& Name) const;
    void SetFromHeader(const QString& Header);
    void NormalizeDeclaration();
    // The document as written to its file: indented by two, with its declaration.
    QByteArray FormattedText();

    QString fFileName;
    QDomDocument fXML;
};
