#pragma once
// The items of a Snipwright library opened as a phrase file: TSWGroup (a folder that
// stands for one group of the library, data type 8) and TSWData (one snippet, data
// type 9). They keep what a faithful write-back needs: the tool's UUIDs (registered in
// their file's UUID list), a snippet's plain and RTF texts apart, its automatic case,
// whether this program can edit its content, and the library entries it does not
// interpret (ExtraXML, written back verbatim).
//
// In phrase XML (tree copies, drags, archives) both write themselves as an ordinary
// folder and phrase, so a copied snippet pastes as a phrase.

#include "model/VekFolder.h"
#include "model/VekPhrase.h"

class TSWData : public TCustomVekPhrase {
public:
    TSWData(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc);
    ~TSWData() override;

    // The UUID, made and registered in the file on first request.
    QString UUID() const override;
    void SetUUID(const QString& Value) override;

    const QString& PlainText() const { return fPlain; }
    const QString& RichText() const { return fRTF; }
    // Stores both texts when either differs and marks the item modified.
    void SetData(const QString& APlain, const QString& ARich);
    const QString& ExtraXML() const { return fExtraXML; }
    void SetExtraXML(const QString& Value) { fExtraXML = Value; }
    bool AutoCase() const { return fAutoCase; }
    void SetAutoCase(bool Value);
    // 0 plain, 1 rich text; other values come only from a library.
    TPhraseViewMode ViewMode() const { return fViewMode; }
    void SetViewMode(TPhraseViewMode Value);
    // False when the content is of a kind this program cannot edit.
    bool Supported() const { return fSupported; }
    void SetSupported(bool Value) { fSupported = Value; }
    // Icon by view mode: plain -1 (the default phrase icon), rich 67.
    void UpdateIconIndex();

    QString AsText() override { return fPlain; }
    QString GetItemHint() override { return {}; }
    void AttachToFile(TCustomVekFile* File) override;
    void Assign(TCustomVekData* Data) override;
    bool LoadSQL() override { return true; }
    void SaveSQL() override;
    QString GenXMLNode(bool IncludePermissions) override;
    void SaveToStream(QIODevice* AStream, bool CheckPermissions) override;

private:
    mutable QString fUUID;
    QString fPlain;
    QString fRTF;
    QString fExtraXML;
    bool fAutoCase = false;
    TPhraseViewMode fViewMode = 0;
    bool fSupported = true;
};

class TSWGroup : public TCustomVekFolder {
public:
    TSWGroup(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
             const QString& nOwner);
    ~TSWGroup() override;

    QString UUID() const override;
    void SetUUID(const QString& Value) override;
    const QString& ExtraXML() const { return fExtraXML; }
    void SetExtraXML(const QString& Value) { fExtraXML = Value; }
    // The library's "expanderExceptionsMode" of an active group (-1: none); an
    // inactive group is written with 3.
    int ExceptionsMode = -1;

    void AttachToFile(TCustomVekFile* File) override;
    void Assign(TCustomVekData* Data) override;
    bool LoadSQL() override { return LoadFolderSQL(); }
    void SaveSQL() override { SaveFolderSQL(); }
    QString GenXMLNode(bool IncludePermissions) override;
    void SaveToStream(QIODevice* AStream, bool CheckPermissions) override;
    // Groups take no children from phrase XML.
    void OnTag(TXMLTag* Tag) override;

private:
    mutable QString fUUID;
    QString fExtraXML;
};

// Makes the data model create TSWGroup and TSWData for data types 8 and 9.
void RegisterSWItemClasses();
