#pragma once
// The leaves of the phrase tree: TCustomVekPhrase (paste type and text of anything that
// is inserted), TVekPhrase (plain, rich, HTML, picture and OLE content) and
// TVekVariable (a counter that yields its value and advances).

#include "model/PhraseText.h"
#include "model/VekData.h"

#include <QByteArray>
#include <QStringList>

class QImage;
class QRegularExpression;

// Kinds of address that FindURL recognises.
using TURLType = int;  // 0 e-mail, 1 web or FTP address, 2 file path, 3 folder path

class TCustomVekPhrase : public TVekData {
public:
    TPasteType PasteType() const { return fPasteType; }
    virtual void SetPasteType(TPasteType Value);
    // The text inserted for the item.
    virtual QString AsText() = 0;
    void Assign(TCustomVekData* Data) override;
    QString GenXMLNode(bool IncludePermissions) override;

protected:
    TCustomVekPhrase(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
                     const QString& nDesc);
    std::int8_t fPasteType = 0;
};

// Rich and HTML text, picture, OLE document and HTML pictures of a phrase (most phrases
// have none, and keep no room for them: the record hangs on the item's side record).
struct TPhraseMedia {
    TPhraseText RichText;
    TPhraseText HTMLText;
    QByteArray Graphic;        // picture bytes
    QString GraphicExt;        // format as extension with the dot (".bmp", ".jpg", ...)
    QString GraphicFile;       // name of the picture's archive entry
    QString ImageFileName;     // file the picture came from
    QByteArray OLE;            // bytes of the OLE document, kept untouched
    QString OLEFile;           // name of the OLE document's archive entry (".stg")
    QStringList HTMLFiles;     // file names of the HTML pictures in the temporary folder
    QString OldGraficFile, OldOleFile;
    QStringList OldHTMLFiles;
    bool Empty() const;
};

class TVekPhrase : public TCustomVekPhrase {
public:
    TVekPhrase(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc);
    ~TVekPhrase() override;

    // The plain text; with AddText framed by the added texts of the folders above.
    QString GetPlainText(bool AddText);
    QString AsText() override { return GetPlainText(true); }
    // The plain text as the phrase keeps it (without the added texts), for reading many
    // phrases' texts without making a QString for each.
    const TPhraseText& PlainTextView();
    // The rich text, or the plain text when there is none.
    QString RichText();
    QString RichTextField() const { return RichRef().ToString(); }
    // The HTML with its picture placeholders resolved to files of the temporary folder.
    QString HTMLText();
    QString HTMLTextField() const { return HTMLRef().ToString(); }
    // The rich and the HTML text as the phrase keeps them (the HTML with its placeholders).
    const TPhraseText& RichTextView() const { return RichRef(); }
    const TPhraseText& HTMLTextView() const { return HTMLRef(); }
    TPhraseViewMode ViewMode();
    TPhraseViewMode ViewModeField() const { return fViewMode; }
    void SetViewMode(TPhraseViewMode Value);

    bool Metafile() const;  // a picture is present
    bool HasOLE() const;
    bool IsRichPhrase();
    QByteArray GraphicBytes() const;
    QString GraphicExt() const;
    QString GraphicFile() const;
    QString ImageFileName() const;
    QByteArray OLEBytes() const;
    QString OLEFile() const;
    QStringList HTMLFiles() const;
    // Decodes the picture; False for an unknown format or undecodable bytes.
    bool GetGraphic(QImage& Image) const;
    // As GetGraphic; on failure Error says why the picture cannot be drawn.
    bool GetGraphic(QImage& Image, QString& Error) const;
    QString FindURL(TURLType& URLType);
    QString GetItemHint() override;

    // Sets the whole content; the picture given as image (written in format Ext).
    void SetData(const QString& PlainData, const QString& RichData, const QString& HTMLData, const QImage* MetaData,
                 const QByteArray* OLEData, const QString& Ext, const QString& ImageFile, const QString& OLEFile);
    // The same with the picture given as bytes (nullptr: no picture / no OLE document).
    void SetDataStream(const QString& PlainData, const QString& RichData, const QString& HTMLData,
                       const QByteArray* MetaData, const QByteArray* OLEData, const QString& Ext,
                       const QString& ImageFile, const QString& OLEFile);
    void Assign(TCustomVekData* Data) override;

    void UpdatePasteType();
    void UpdateViewMode();

    bool LoadSQL() override;
    void SaveSQL() override;
    QString GenXMLNode(bool IncludePermissions) override;
    void OnDataTag(const QString& TagName, const QString& TagText) override;

    // Archive entries of the phrase while its file is written or read.
    void WriteArchiveEntries();
    bool ReadArchiveEntries();

    bool Compressed : 1 = false;
    bool PlainTagFound : 1 = false;

private:
    TPhraseMedia& Media();
    TPhraseMedia* MediaOrNull() const { return fExtra ? fExtra->Media.get() : nullptr; }
    void DropEmptyMedia();
    // Scans the HTML for src attributes and takes their pictures into the temporary folder.
    void TakeHTMLImages();
    void StoreGraphic(const QByteArray* Bytes, const QString& Ext, const QString& ImageFile);
    void StoreOLE(const QByteArray* Bytes, bool EvenEmpty);
    bool SameGraphic(const QByteArray* MetaData) const;
    bool SameOLE(const QByteArray* OLEData) const;
    QString DecodeMaybeCompressed(const QString& TagText, bool& Ok) const;
    // The same into a text field: base64 of UTF-8 goes from its bytes straight into it.
    TPhraseText DecodeTextField(const QString& TagText, bool& Ok) const;

    const TPhraseText& RichRef() const;
    const TPhraseText& HTMLRef() const;
    void SetRichField(TPhraseText Value);
    void SetHTMLField(TPhraseText Value);

    std::int8_t fViewMode : 4 = 1;  // -1 to 5
    TPhraseText fPlainText;
};

class TVekVariable : public TCustomVekPhrase {
public:
    TVekVariable(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc);

    std::int32_t Value();
    void SetValue(std::int32_t Value);
    std::int32_t Increment();
    void SetIncrement(std::int32_t Value);
    void SetPasteType(TPasteType) override {}
    // The value as decimal text, then UpdateValue.
    QString AsText() override;
    // Adds the increment (wrapping at the 32-bit bounds).
    void UpdateValue();
    void Assign(TCustomVekData* Data) override;
    QString GetItemHint() override;

    bool LoadSQL() override;
    void SaveSQL() override;
    QString GenXMLNode(bool IncludePermissions) override;
    void OnDataTag(const QString& TagName, const QString& TagText) override;

private:
    std::int32_t fValue = 0;
    std::int32_t fIncrement = 1;
};

// The pattern FindURL tries for an address kind (0 to 3).
const QRegularExpression& FindURLPattern(int URLType);
// Name of a new archive entry with the given extension.
QString NewArchiveEntryName(const QString& Ext);
// A plain file name with no folder part (no "/", "\\", "..", drive, or absolute path).
bool IsPlainFileName(const QString& Name);
