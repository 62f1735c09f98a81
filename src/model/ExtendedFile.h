#pragma once
// TExtendedFile: a phrase file kept by the program itself rather than by the user:
// the clipboard history, the last used phrases, the learned autocorrect entries and
// the last typed sentences. Each is a child of the main file stored in a local file,
// keeps at most MaxItemsCount entries by dropping entries at its end, and by default
// forgets its entries when it is saved (ClearOnExit): the stored file then keeps only
// the list's own settings.

#include "model/VekFile.h"
#include "model/VekMainFile.h"

class TExtendedFile : public TCustomVekFile {
public:
    static constexpr int DefaultMaxItems = 20;

    TExtendedFile(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                  const QString& nOwner);
    ~TExtendedFile() override;

    bool ClearOnExit() const { return fClearOnExit; }
    void SetClearOnExit(bool Value);
    int MaxItemsCount() const { return fMaxItems; }
    // Ignores a negative value; entries beyond a lower limit are dropped from the end.
    void SetMaxItemsCount(int Value);
    // What the list is for its main file (-1 for none).
    TExtendedType ExType() const;

    // The element and file name of a kind, and its description's text number.
    static QString ElementName(TExtendedType Kind);
    static QString FileName(TExtendedType Kind);
    static int DescriptionText(TExtendedType Kind);

    // The lists have no permissions of their own.
    bool CheckCanChange(bool IgnoreLoad, bool IgnoreFailedLock) override;
    bool CheckCanRead() override;
    bool CheckCanCopy() override;
    TRightsUpdateResult SetPermissions(const QString& User, const QString& Domain, const QString& Group,
                                       const QString& RG, const QString& WG, const QString& RD, const QString& WD,
                                       const QString& RU, const QString& WU) override;

    // Adding and inserting make room first.
    TCustomVekData* Add(TVekDataType dType, const QString& nDesc, const QString& nOwner, bool IsNew) override;
    TCustomVekData* InsertNew(TCustomVekData* Prev, TVekDataType dType, const QString& nDesc, const QString& nOwner,
                              bool CheckAccess) override;
    bool InsertAfter(TCustomVekData* Prev, TCustomVekData* Data, bool IsNew) override;
    bool InsertBefore(TCustomVekData* Next, TCustomVekData* Data, bool IsNew) override;

    void Load() override;
    bool SaveToFile() override;
    void OnDataTag(const QString& TagName, const QString& TagText) override;
    QString GenFileNode() override;
    QString GenXMLNode(bool IncludePermissions) override;
    void SaveToStream(QIODevice* AStream, bool CheckPermissions) override;
    // A list is always a local file: it has no rows on a server.
    bool LoadSQL() override { return true; }
    void SaveSQL() override {}

private:
    // Drops entries from the end (passing over Keep) until one more fits.
    void MakeRoom(TCustomVekData* Keep, bool Inserting);
    bool SaveSettingsOnly();

    bool fClearOnExit = true;
    int fMaxItems = DefaultMaxItems;
};

// Makes data type 7 known to the item factory (idempotent).
void RegisterExtendedFileClass();
