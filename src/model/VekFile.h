#pragma once
// Phrase files: TCustomVekFile is the folder at the top of one phrase file, TVekFile the
// ordinary phrase file (data type 2).
//
// This first version holds what the items need of their file: item numbers, the
// modified mark, the version of the document being read, the read-only and block
// state, the loading state, the location fields that the file reference node carries,
// the open archive and the SQL store. Locations, loading, saving, passwords and the
// archive format are added by the phrase-file code.

#include "model/DataListsU.h"
#include "model/VekFolder.h"

class TVekArchiveAccess;
class TVekSQLStore;

// Why a phrase file is write-blocked (0 none).
using TBlockReason = int;

class TCustomVekFile : public TCustomVekFolder {
public:
    ~TCustomVekFile() override;

    // --- item numbers -------------------------------------------------------------
    TDataIntegerList IDs;
    int NextID() const { return fNextID; }
    void SetNextID(int Value) { fNextID = Value; }
    // The number for a new item: the file's counter (on an SQL server the id of a new row).
    virtual int GetNextID(TCustomVekData* AData);
    // Adds to IDs and raises the next number above ID.
    void RegisterID(int ID, TCustomVekData* Item);
    void UnRegisterID(int ID, TCustomVekData* Item);
    TCustomVekData* FindByID(int ID) const;

    // --- state --------------------------------------------------------------------
    TVekFileType FileType() const { return fFileType; }
    // The version of the program that wrote the document being read (2006000 = "2.6.0";
    // 0 selects the entity-escaped value coding). Ignored while the file is loading.
    int FileVersion() const { return fFileVersion; }
    void SetFileVersion(int Value);
    // Sets the version regardless of the loading state (the reader's "version" element).
    void ForceFileVersion(int Value) { fFileVersion = Value; }
    bool Modified() const { return fModified; }
    virtual void SetModified(bool Value);
    bool Loading() const { return fLoadingFromFile; }
    virtual void SetLoading(bool Value);
    TBlockReason BlockReason() const { return fBlockReason; }
    virtual void SetBlockWrite(TBlockReason Reason);
    bool BlockWrite() const { return fBlockReason != 0; }
    bool IsReadOnly() const;
    bool GetIsSQL() const;
    bool IsSW() const override;
    bool IsMainFileRoot() const { return fDataType == VekDataTypes::MainFile; }

    // The SQL store of an SQL-server file, nullptr for every other file.
    TVekSQLStore* SQL = nullptr;
    // The archive open while the file is read or written, nullptr otherwise.
    TVekArchiveAccess* ZipArch = nullptr;

    bool fReadOnly = false;
    bool fBusy = false;
    bool fCanWrite = true;
    bool fCanConfig = true;
    bool fCanCache = true;
    bool fCacheLoaded = false;
    bool fDoUDP = true;

    // --- locations (one per kind; only the one of the file type is used) ----------
    QString fLocalLocation, fServerLocation, fURLLocation, fFTPLocation, fSQLLocation, fDropBoxLocation;
    QString fLastConnectedServer;
    TVekFileType fFileType = VekFileTypes::Local;

    // Values of the file node (the file's own elements of the phrase document).
    TDateTime lastEditDate = 0;
    QString fLastEditUser;
    TDateTime fPwdDate = 0;

    // Loads the file from its location.
    virtual void Load();
    // Writes a line to the log through the main file's OnLog.
    void LogMessage(const QString& M, int ErrNum);

    // --- phrase XML ---------------------------------------------------------------
    // The elements of the file node: the file's own fields, then its folder elements.
    virtual QString GenFileNode();
    void OnDataTag(const QString& TagName, const QString& TagText) override;

protected:
    TCustomVekFile(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
                   const QString& nDesc, const QString& nOwner);

    // The elements of a file reference ("file" and the automatic lists).
    QString FileReferenceFields();
    bool ReadFileReferenceTag(const QString& TagName, const QString& TagText);
    bool ReadFileNodeTag(const QString& TagName, const QString& TagText);

    int fNextID = 2;
    int fFileVersion = CurrentFileVersion;
    TBlockReason fBlockReason = 0;
    bool fModified = false;
    bool fLoadingFromFile = false;
    // The "cacheloaded" element of a file reference was True.
    bool fReferenceCacheLoaded = false;
};

class TVekFile : public TCustomVekFile {
public:
    TVekFile(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
             const QString& nOwner);

    // The file reference node ("file" element) by which the main file names it.
    QString GenXMLNode(bool IncludePermissions) override;
    void SaveToStream(QIODevice* AStream, bool CheckPermissions) override;
    void OnDataTag(const QString& TagName, const QString& TagText) override;
    bool LoadSQL() override;
    void SaveSQL() override;
};
