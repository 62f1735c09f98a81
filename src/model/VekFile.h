#pragma once
// Phrase files: TCustomVekFile is the folder at the top of one phrase file: it knows
// where the file lives, loads it from there, saves it back, keeps it read-only when it
// must, and reports every state change to the main file. TVekFile is the ordinary
// phrase file (data type 2).
//
// A phrase file on disk is an encrypted archive (see PhraseArchive.h) holding the
// password entry "pwd.xml", the document "phrases.phr" (UTF-16LE with byte-order mark)
// and one entry per picture, OLE document and HTML picture of its phrases. A save
// builds the whole archive in memory and replaces the stored file in one rename, so a
// failed save leaves the stored file as it was, answers False and keeps the file
// marked modified.

#include "core/VekXMLParser.h"
#include "model/DataListsU.h"
#include "model/FileBackups.h"
#include "model/FileMerge.h"
#include "model/VekFolder.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVekArchiveAccess;
class TVekSQLStore;
class TFirebirdStore;
class TPhraseArchive;
class TDetachedFolders;
struct TArchiveEntryBytes;
class TStatusThread;
struct TRemoteState;

// The newest phrase-file format the program reads as its own: the format it writes, or
// the program's own version when that is higher. A file of a newer format opens
// read-only, and is not imported.
int SupportedFileFormat();
class TNetWorker;

// Why a phrase file is write-blocked (0 none):
//  1 written by a newer format, 2 invalid XML, 3 password not given, 4 unreadable file,
//  5-8 and 10 status bar only, 9 blocked by its server, 11 SQL server unreachable,
//  12 location unreachable without a cache copy, 14 location kind off, 15 no cache use.
using TBlockReason = int;

// Answers of SetLocation.
constexpr int slCheckFailed = 0;
constexpr int slSet = 1;
constexpr int slDuplicate = 2;

class TCustomVekFile : public TCustomVekFolder {
public:
    ~TCustomVekFile() override;

    // --- item numbers -------------------------------------------------------------
    TDataIntegerList IDs;
    int NextID() const { return fNextID; }
    // The number for a new item: the file's counter (on an SQL server the id of a new row).
    virtual int GetNextID(TCustomVekData* AData);
    // Adds to IDs and raises the next number above ID.
    void RegisterID(int ID, TCustomVekData* Item);
    void UnRegisterID(int ID, TCustomVekData* Item);
    TCustomVekData* FindByID(int ID) const;
    // UUID to item, for the items of snippet-tool libraries (the only items that keep a
    // UUID); merges of such libraries match items by it. Emptied when the file loads.
    TDataStringList UIDs;
    void RegisterUID(const QString& UUID, TCustomVekData* Item);
    void UnRegisterUID(const QString& UUID, TCustomVekData* Item);
    TCustomVekData* FindByUUID(const QString& UUID) const;
    // A Snipwright library's top-level entries other than its groups and snippets,
    // kept verbatim for the save.
    QString SWHeader;

    // --- state --------------------------------------------------------------------
    TVekFileType FileType() const { return fFileType; }
    // The version of the program that wrote the document being read (2006000 = "2.6.0";
    // 0 selects the entity-escaped value coding).
    int FileVersion() const { return fFileVersion; }
    // Set by the reader's "version" element and by the import dispatcher.
    void ForceFileVersion(int Value) { fFileVersion = Value; }
    bool Modified() const { return fModified; }
    // Ignored for True while loading or read-only, always for an SQL-server file.
    virtual void SetModified(bool Value);
    bool Loading() const { return fLoadingFromFile; }
    virtual void SetLoading(bool Value);
    bool IsSaving() const { return fSaving; }
    // What the saving step at the end of a process made of the file's changes.
    enum class TEndSave { Unchanged, Saved, Rescued, Lost };
    // The saving step of a process that ends without its display: a child forked from
    // it, with none of its other threads, saves what is modified. A save the process
    // had begun is never finished there (the child took a copy of it half way): it is
    // made again from the start. Changes the location does not take are rescued
    // (RescueUnsaved). Not for a file that loads: its tree is not whole.
    TEndSave SaveAtEnd();
    TBlockReason BlockReason() const { return fBlockReason; }
    virtual void SetBlockWrite(TBlockReason Reason);
    bool BlockWrite() const { return fBlockReason != 0; }
    bool IsReadOnly() const;
    bool GetIsSQL() const;
    bool IsSW() const override;
    bool IsMainFileRoot() const { return fDataType == VekDataTypes::MainFile; }
    // An automatic list file (clipboard history, last used, autocorrect, last sentences).
    bool IsExtended() const { return fDataType == VekDataTypes::ExtendedFile; }
    // The library's first phrase file (or a file without main file).
    bool IsMainFile() const;
    bool IsNetwork() const { return fFileType == VekFileTypes::NetworkServer; }
    // True for every file not of the network-server kind, else the server's answer.
    bool CanConfig() const;
    // The current file (the cache copy while it is used) is not empty.
    bool HasFile() const;

    void SetReadOnly(bool Value);
    void SetCanWrite(bool Value);
    void SetCanConfig(bool Value);
    void SetBusy(bool Value, const QString& User = QString());
    void SetCanCache(bool Value);
    bool Connected() const { return fConnected; }
    void SetConnected(bool Value);
    bool IsBlocked() const { return fIsBlocked; }
    void SetIsBlocked(bool Value);
    bool LocationChanged() const { return fLocationChanged; }
    // The busy user, cut in the middle to 60 characters when asked.
    QString GetBusyUser(bool Shorten) const;

    // The SQL store of an SQL-server file, nullptr for every other file.
    TVekSQLStore* SQL = nullptr;
    // --- SQL-server files (VekFileSQL.cpp) ------------------------------------------
    // The database connection that SQL points to while the file is connected.
    std::unique_ptr<TFirebirdStore> fSQLServer;
    // The answer of the last connect (SQLConnect: 0 connected, 2, 4, 5, 6).
    int LastSQLConnectResult = 0;
    // The client library's text of the last failed connect, backup or restore.
    QString LastSQLError;
    // Whether the database at Location answers and can be opened (the check of
    // SetLocation before a file is moved there); its answer goes into
    // LastSQLConnectResult and LastSQLError. The window's events go on meanwhile.
    bool CheckSQLLocation(const QString& Location);
    // Commits both transactions and closes the connection.
    void CloseSQL();
    // Backs the database up into one file; restores it from one (and reloads).
    bool BackupSQL(const QString& BackupPath);
    bool RestoreSQL(const QString& BackupPath);
    // A broken connection is made anew (the row lock that was held taken again): True
    // when the file is connected again. False when the connection did not break.
    bool ReconnectSQL();
    // A write of Item's rows failed: the change is kept and written by CheckSQL once the
    // connection is back; a broken connection makes the file read-only meanwhile (its
    // tree stays). The user is told through OnSQLSaveFailed.
    void NoteUnsavedSQL(TCustomVekData* Item);
    bool HasUnsavedSQL() const { return !fUnsavedSQL.isEmpty(); }
    // The file check of an SQL-server file: after a broken connection it connects again
    // and writes the kept changes; otherwise it loads the file again when other users
    // changed the database since it was read (never while a row is locked or a change
    // waits).
    void CheckSQL();
    // An import into a file kept in a database runs in one transaction: StartImport
    // opens it; StopImport commits it and answers True, or, when a row of the import
    // could not be written or the commit failed, rolls it back and answers False with
    // the reason in LastSQLError; AbortImport rolls it back. After a roll-back the
    // caller loads the file again (its items in memory still hold the import). Other
    // files do nothing and answer True.
    void StartImport();
    bool StopImport();
    void AbortImport();
    int fImportSaveFailures = 0; // the failed row writes counted when the import began
    // The archive open while the file is read or written, nullptr otherwise.
    TVekArchiveAccess* ZipArch = nullptr;

    bool fReadOnly = false;
    bool fBusy = false;
    bool fCanWrite = true;
    bool fCanConfig = true;
    bool fCanCache = true;
    bool fCacheLoaded = false;
    bool fDoUDP = true;
    QString fBusyUser;

    // --- locations (one per kind; only the one of the file type is used) ----------
    QString fLocalLocation, fServerLocation, fURLLocation, fFTPLocation, fSQLLocation, fDropBoxLocation;
    QString fLastConnectedServer;
    TVekFileType fFileType = VekFileTypes::Local;
    // Reason recorded by the last location check.
    TBlockReason fLastFileError = 0;

    // Empties the location of every kind: a file lives at one location only.
    void ClearLocations();
    // The stored location of a kind, and of the file's own kind.
    QString LocationOf(TVekFileType AFileType) const;
    QString CurrentLocation() const { return LocationOf(fFileType); }
    // The local location with environment variables expanded (in portable mode a drive
    // letter is replaced by the program's own, FixPortableDrive).
    QString GetLocalLocation() const;
    // The location by kind (an FTP location as "ftp://" URL without user, password and
    // port); the cache copy's path when GetCache is set and the cache copy is in use.
    QString GetCurrentFile(bool GetCache) const;
    QString GetDataPath(const QString& Delimiter) override;
    // 1 location set (or unchanged), 2 used by another file, 0 the new location failed
    // its check (fLastFileError holds the reason).
    virtual int SetLocation(const QString& newPath, TVekFileType AFileType, bool Silent);
    // A local file writes itself to another path and takes it as its location.
    bool SaveAs(const QString& localPath);
    void SetFileType(TVekFileType Value);

    // Values of the file node (the file's own elements of the phrase document).
    TDateTime lastEditDate = 0;
    QString fLastEditUser;
    TDateTime fPwdDate = 0;
    // UTC time of the stored version the tree was read from.
    TDateTime lastFileDate = 0;
    // UTC time of the last BeginChanges.
    TDateTime lastSessionDate = 0;

    // --- loading ------------------------------------------------------------------
    // Loads the file from its location.
    virtual void Load();
    virtual void LoadFromLocal();
    virtual void LoadFromServer();
    virtual void LoadFromURL();
    virtual void LoadFromFTP();
    virtual void LoadFromDropBox();
    virtual void LoadFromSQLServer();
    // Reloads the file unless it is loading, saving or clearing.
    void Refresh();
    // Reads a stored phrase file into the (empty) tree: a phrase archive, or plain
    // phrase XML when the file does not begin with "PK". Raises EVekFileError,
    // EVekPassError or EVekXMLError.
    void ReadStoredFile(const QString& Path);
    // The same for an archive or plain XML document held in memory.
    void ReadStoredBytes(const QByteArray& Data);
    bool RealLoading = false;
    bool forceLoad = false;
    bool FileCheckCompleted = true;

    // --- saving -------------------------------------------------------------------
    // Saves to the location; True on success. A save that cannot happen while the file
    // holds changes (read-only, stored file read-only, saving blocked, write failure)
    // answers False and leaves the file marked modified.
    virtual bool SaveToFile();
    bool SaveToLocal();
    // The complete phrase archive of the file; empty (and False in Ok) on failure. The
    // cache copy, the backups and the exports write these bytes.
    QByteArray SaveToArchiveBytes(bool* Ok = nullptr);
    // Merges a changed stored version into the tree before it is overwritten (a
    // TMergeResult, FileMerge.h). A local file's stamp tells whether it changed; a
    // downloaded version (remote kinds) is told by its date ADate.
    virtual int MergeChanges(TDateTime ADate);
    // The same for a Snipwright library, by UUID: items new or changed there since this
    // tree was read come in, the newer of two changed snippets wins, items deleted
    // there and untouched here go.
    int MergeSWChanges();
    bool SkipSave = false;
    // UTC time this tree last met the stored file (load, save or merge).
    TDateTime lastSyncDate = 0;

    // --- files behind a URL, on FTP and in the cloud folder (RemoteFile.cpp) -------
    // What the download workers hand back, on the main thread: the downloaded bytes
    // (read as a phrase archive; a file that cannot be read falls back to its cache
    // copy), whether the stored file is read-only for this user, and its checksum.
    bool LoadFromURLStream(const QByteArray& XML, bool FileReadOnly, quint32 CRC);
    // The remote file's date before a download: True when it must be downloaded.
    bool CheckFTPFileDate(TDateTime ADate);
    bool CheckDropBoxFileDate(TDateTime ADate);
    // Looks (on a worker) whether the stored version changed and merges it in.
    void StartFileCheck();
    void ProceedFileCheck(bool Exists, TDateTime FileDate);
    void DoURLError(const QString& AMessage);
    void DoFTPError(const QString& AMessage);
    void DoDropBoxError(const QString& AMessage);
    void DoFileCheckError(const QString& AMessage);
    void DoFTPConnected(const QString& APath);
    // A download runs (it has not been handed back yet).
    bool TransferRunning() const;
    // Stops the transfers that run (the program ends): their results are dropped.
    void AbortDownload();
    // Why the last download failed, in words for the user (WM_DOWNLOADFAILED).
    QString LastDownloadError;
    // The stored version of an FTP or cloud-folder file, fetched or replaced on a worker
    // while the event loop runs; False (and Error) on failure.
    bool DownloadStored(QByteArray& Data, QString& Error);
    bool UploadStored(const QByteArray& Data, QString& Error);
    // A remote file that is not there loads as a new, empty file instead of failing
    // (set by the commands that make a new remote phrase file).
    bool AllowNewRemote = false;

    // --- backups and cache copies (FileBackups.cpp) -------------------------------
    // The backup folder of the file (Alternative: under the documents folder, used
    // while the backup base on a share cannot be reached).
    QString GetBackupPath(bool Alternative = false) const;
    static QString BackupPathFor(int AFileType, const QString& Location, bool Alternative = false);
    // The file's backups, oldest first.
    std::vector<TBackupEntry> ListBackups() const;
    // Backs the stored file up before it is overwritten (BackupCount > 0).
    void MakeBackup();
    // Writes the tree as it is into a new backup (before a restore); False when the
    // user gave up after a failure.
    bool BackupBeforeRestore();
    // Puts a backup (a path, or a name in the backup folder) back and reloads; the tree
    // as it was goes into a backup first. False (and an error box) on failure.
    bool RestoreBackupFile(const QString& AFile);
    // Moves the "*.phr" files of one backup folder into another; False (and an error
    // box) at the first that cannot be moved.
    static bool MoveBackupFiles(const QString& From, const QString& To);
    // The cache copy of the location; empty when the file keeps none.
    QString GetCachePath() const;
    bool CacheLoaded() const { return fCacheLoaded; }
    void SetCacheLoaded(bool Value);
    // Writes the cache copy; False when none was written.
    bool SaveCacheCopy();
    // Loads the cache copy in place of the unreachable location.
    void LoadFromCache();
    void DeleteCacheCopy();

    // The eleven comment lines of the archive, CR LF separated.
    QString GetZipComment();
    static QString GenHeaderXML();
    static QString GenFooterXML();
    // How many characters of a document a reader of import options scans.
    static int GetMaxHeaderLength();

    // --- editing bracket ----------------------------------------------------------
    virtual bool AcceptChanges(bool DoSync, bool SaveExtended);
    virtual void CancelChanges();
    virtual bool BeginChanges(bool ShouldReloadIfChanged);
    virtual void EndChanges();
    bool Editing() const { return ChangeCount > 0; }
    int ChangeCount = 0;
    virtual void UpdateStats(int ANewTime, double ANewMoney);
    int statTimeSaved = 0;
    double statMoneySaved = 0;

    // --- passwords ----------------------------------------------------------------
    QString fPwd;                  // stored form (EncryptedPassword)
    bool fPwdOnStart = false;      // CheckPwdOnStart
    bool fPwdOnOpen = false;       // CheckPwdOnOpen
    bool fAskForPassword = false;  // ask at the next load
    bool fAskIfOnStart = false;    // ... only when the on-start flag is set
    bool AksForPwdIfNotSame = false;
    bool fFirstPassword = false;
    bool LastWrong = false;
    // The plain password; empty when there is none.
    QString Password() const;
    // A password is stored and one of its flags is set.
    virtual bool PassEnabled() const;
    // Asks for this file's password when it has one; True when given or none.
    bool ProcPWDRead(const QString& APromt, bool CanReset);
    // Sets (or with no value removes) the password and saves the file.
    bool ProcWPDWrite(const std::optional<QString>& APassword, bool AOnStart, bool AOnOpen);
    // Reads the password while loading and asks when required (raises EVekPassError).
    void CheckPasswordOnLoad(const TArchiveEntryBytes& PasswordEntry);
    static bool SavePassword(TPhraseArchive& Zip, const QString& APwd, bool OnStart, bool OnOpen);
    static bool LoadPassword(TPhraseArchive& Zip, QString& APwd, bool& OnStart, bool& OnOpen);
    static bool DoCheckPassWord(const QString& APwd, const QString& APromt, const QString& ADesc, bool CanReset,
                                bool& DoReset);

    // --- status -------------------------------------------------------------------
    TStatusThread* StatusThread() const { return statThread; }
    virtual void DoStatusMsg(int StatusID, qint64 WParam, qint64 LParam);

    // Writes a line to the log through the main file's OnLog.
    void LogMessage(const QString& M, int ErrNum);

    // --- tree ---------------------------------------------------------------------
    void Clear() override;
    bool Delete(bool OnlyFromMemory) override;
    void Assign(TCustomVekData* Data) override;
    bool CheckCanDelete();
    bool CheckCanMove() override;

    // --- phrase XML ---------------------------------------------------------------
    // The elements of the file node: the file's own fields, then its folder elements.
    virtual QString GenFileNode();
    // The elements of the file reference node by which the main file names the file.
    QString GenXMLNode(bool IncludePermissions) override;
    void OnDataTag(const QString& TagName, const QString& TagText) override;

protected:
    TCustomVekFile(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
                   const QString& nDesc, const QString& nOwner);

    // Saves pending changes before the file goes away (unless the library is
    // cancelling its changes); called by the destructor of every concrete file class,
    // so that its own save rules apply.
    void SaveBeforeDestroy();
    // Changes that the file's location did not take when it goes away are written
    // beside it, else into the data folder, and the place is noted (RescuedChanges).
    void RescueUnsaved();
    // The elements of a file reference ("file" and the automatic lists).
    QString FileReferenceFields();
    bool ReadFileReferenceTag(const QString& TagName, const QString& TagText);
    bool ReadFileNodeTag(const QString& TagName, const QString& TagText);
    // Reads an open phrase archive: archive password, password entry, version line,
    // document.
    void ReadArchive(TPhraseArchive& Zip);
    void ReadPlainDocument(const QByteArray& Data);
    // Parses a phrase document into the tree as its bytes are read; a text without its
    // "phrases" element raises EVekXMLError.
    void ReadDocument(const TXMLByteSource& Read, TDetachedFolders* Folders = nullptr);
    void FinishDocument();
    // The archive of the file with the given document entries (extended lists write
    // their document without entries).
    QByteArray BuildArchive(bool WithChildren, bool* Ok);
    QString fBuildError; // why the last BuildArchive failed, in words
    // Settles what the first writing of the items would change (their numbers).
    void PrepareForWriting();
    // Writes Bytes over the local location in one rename; reports failures.
    bool WriteLocalArchive(const QString& Path, const QByteArray& Bytes);
    // The stored file at Path carries no write permission.
    static bool StoredFileReadOnly(const QString& Path);
    // Tells the main file that a save did not happen although the file holds changes.
    void ReportSaveFailed(const QString& Reason);
    void NotifyPolicies();
    // Merging (FileMerge.cpp).
    // Takes the stored file (its stamp and the numbers of the tree) as the base of the
    // next merge.
    void RememberSyncedVersion(const QString& Stamp);
    bool WasKnown(int ID) const;
    TDateTime OwnChangesSince() const;
    int MergePassword(TCustomVekFile* Other);
    void ShowPasswordMergeResult(int Result);
    void ApplyMergeChanges(std::vector<TMergeChange>& Records);
    // AnyPlace: an addition whose neighbours are not found goes to the end of its folder.
    bool ApplyMergeChange(const TMergeChange& Change, bool AnyPlace);
    bool MergeAddItem(TCustomVekData* T, TCustomVekData* Clashing, bool AnyPlace);
    void MergeMoveItem(TCustomVekData* O, TCustomVekData* T);
    // Moves O to the place T has in the other version; Key names an item the way both
    // versions know it (number or UUID), Own finds the own item of another's.
    void MergeMoveItemBy(TCustomVekData* O, TCustomVekData* T,
                         const std::function<QString(const TCustomVekData*)>& Key,
                         const std::function<TCustomVekData*(const TCustomVekData*)>& Own);
    // Backups (FileBackups.cpp).
    bool CreateBackupFolder(QString& Folder);
    void MoveBackups();
    QString BackupFileName() const;
    // Turns a load error into the block reason and the message of its kind.
    // A failed load: the file stays empty and read-only with block reason Reason; the
    // user is told the file's name and Why (words, never the damaged bytes).
    void HandleLoadError(int Reason, const QString& Text, bool ShowBox, const QString& Why);
    // The main phrase file at Path is damaged: it is moved aside (kept byte for byte,
    // never over another file) and the library starts anew, with one box that names
    // both files and the reason (language text Why). False when this is not the main
    // phrase file or it cannot be moved.
    bool SetAsideDamaged(const QString& Path, const QString& Text, int Why);
    void DeleteDesktopNode(const QString& Location);

    int fNextID = 2;
    int fFileVersion = CurrentFileVersion;
    TBlockReason fBlockReason = 0;
    bool fModified = false;
    bool fLoadingFromFile = false;
    bool fSaving = false;
    bool fLocationChanged = true;
    bool fConnected = false;
    bool fIsBlocked = false;
    bool fSavedBeforeDestroy = false;
    // The tree changed while this file was being written.
    bool fChangedWhileSaving = false;
    // The tree changed while its download ran (the download is merged into it).
    bool fChangedWhileDownloading = false;
    // The document being read closed its "phrases" element.
    bool fDocumentRootSeen = false;
    // The "cacheloaded" element of a file reference was True.
    bool fReferenceCacheLoaded = false;
    TStatusThread* statThread = nullptr;
    // Remote files: the running workers and their receiver (RemoteFile.cpp).
    std::unique_ptr<TRemoteState> fRemote;
    TRemoteState& Remote();
    // Starts the download of a web, FTP or cloud-folder file beside the program, and
    // takes in what arrives (TakeDownload, on the main thread).
    void StartDownload();
    void TakeDownload(TNetWorker& W, TVekFileType Type, bool Merge, bool AllowNew);
    // A download failed or was refused: the user is told why (WM_DOWNLOADFAILED).
    void TellDownloadFailed(const QString& AMessage);
    // Replaces the tree by the phrase archive Data (taking the other version of a merge).
    void ReplaceWithBytes(const QByteArray& Data);
    // A download failed: the tree stays as it is when it holds changes, else the cache
    // copy is shown; without one the file is empty and blocked with reason 12.
    void UseCacheAfterError();
    // The next download is merged into the tree instead of replacing it.
    bool fMergeNext = false;
    const QByteArray* fMergeBytes = nullptr;
    // The stored file as this tree last met it (StoredFileStamp), and the item numbers
    // it held then: an item only on one side is new there when the other never had it.
    QString fStoredStamp;
    std::vector<int> fKnownIDs;
    // Ids of the items whose rows could not be written yet.
    QSet<int> fUnsavedSQL;
    // The database's change stamp when the file was read (SQL-server files).
    QString fSQLStamp;
    // fKnownIDs holds what the stored file had (False after reading the cache copy).
    bool fBaseKnown = false;
};

// The item as a phrase file, or nullptr (as dynamic_cast, by the kind bits).
inline TCustomVekFile* AsPhraseFile(TCustomVekData* D) { return D && D->IsPhraseFile() ? static_cast<TCustomVekFile*>(D) : nullptr; }
inline const TCustomVekFile* AsPhraseFile(const TCustomVekData* D)
{
    return D && D->IsPhraseFile() ? static_cast<const TCustomVekFile*>(D) : nullptr;
}

class TVekFile : public TCustomVekFile {
public:
    TVekFile(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
             const QString& nOwner);
    ~TVekFile() override;

    // The file reference node ("file" element) by which the main file names it.
    QString GenXMLNode(bool IncludePermissions) override;
    void SaveToStream(QIODevice* AStream, bool CheckPermissions) override;
    void OnDataTag(const QString& TagName, const QString& TagText) override;
    bool LoadSQL() override;
    void SaveSQL() override;
};

// The snippet tool's library format (local files ending in ".snipwright") is read and
// written by the import and export subsystem, which installs these handlers; the file
// itself reads and replaces the stored bytes. Without handlers such files are refused
// (not loaded, not saved). The loader raises on bad input; the saver answers the
// library's bytes, or sets Ok to False.
using TSWLibraryLoader = std::function<void(TCustomVekFile* File, const QByteArray& Data)>;
using TSWLibrarySaver = std::function<QByteArray(TCustomVekFile* File, bool& Ok)>;
void SetSWLibraryHandlers(TSWLibraryLoader Loader, TSWLibrarySaver Saver);

// What the last load that found invalid XML left for the main window's handler of
// WM_FILELOADERROR: the error text and the file (check it is still in the library).
struct TFileLoadError {
    QString Text;
    TCustomVekFile* File = nullptr;
};
TFileLoadError& LastFileLoadError();
// Every failed load waits here with its own file and text until the handler of its
// WM_FILELOADERROR takes it (one message is posted per failure), so two failures show
// two dialogs.
QList<TFileLoadError>& PendingFileLoadErrors();
// The oldest waiting failure, or the last one when none waits.
TFileLoadError TakeFileLoadError();
// Forgets a file that goes away (its failures then name no file).
void ForgetFileLoadErrors(const TCustomVekFile* File);

// Changes that could not be saved where their phrase file lives when it went away (the
// program ended, the file was closed), and where they were saved instead: File is the
// file's location, SavedAs the copy (empty when none could be written, Error says why).
struct TRescuedChanges {
    QString File;
    QString SavedAs;
    QString Error;
};
// Appended to as files go; the program tells the user and empties it.
QList<TRescuedChanges>& RescuedChanges();

// Asked before the schema of an older database is upgraded; True allows it. Without
// an installed question the user is asked in a Yes/No box.
std::function<bool(TCustomVekFile* File)>& SQLUpgradeQuestion();
// A file message by its language number, in English when no translation is installed.
QString FileMessageText(int Number);
// Why a file operation failed, for the user: a full disk, a denied permission, a
// read-only disk and a missing file or folder in the user's language, other causes
// in the system's words (Fallback when the system gave no error number).
QString FileErrorReason(int ErrorNumber, const QString& Fallback = QString());

// The last-write time of a file in UTC (0 when missing).
TDateTime FileDateUTC(const QString& Path);

// The location checks of SetLocation.
bool CheckLocalPath(const QString& Path, QString* Error = nullptr);
bool CheckURLPath(const QString& Path);
bool CheckFTPPath(const QString& Path);
// Location texts as SetLocation stores them.
QString SQLLocationWithExt(const QString& Path);
QString DropBoxSafePath(const QString& Path);
