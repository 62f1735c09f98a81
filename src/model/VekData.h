#pragma once
// The items of the phrase tree: TCustomVekData (what every item has), TVekData (the
// trigger options of items that can be expanded) and TVekSeparator.
//
// Class tree: TCustomVekData > TVekSeparator;
//             TCustomVekData > TVekData > TCustomVekFolder > TVekFolder, TCustomVekFile > ...;
//             TVekData > TCustomVekPhrase > TVekPhrase, TVekVariable.
// Items are made by their folder (Add, InsertNew) or by the readers through the virtual
// constructor CreateVekData; the folder owns its children.

#include "model/ItemText.h"
#include "model/VekSQLStore.h"
#include "model/VekTypes.h"
#include "core/StrParseU.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;
class QTimer;

struct TXMLTag;
class TVekMainFile;
class TCustomVekFile;
class TCustomVekFolder;
class TVekPermissions;
class TVekSQLStore;
class TVekMenuEntry;

// How many writes of item rows to a database failed in this run so far.
int SQLSaveFailureCount();

class TCustomVekData {
public:
    virtual ~TCustomVekData();
    TCustomVekData(const TCustomVekData&) = delete;
    TCustomVekData& operator=(const TCustomVekData&) = delete;

    // --- identity and place -------------------------------------------------------
    TVekDataType DataType() const { return TVekDataType(fDataType); }
    // The item's number within its phrase file; numbered on first read.
    int ID();
    int RawID() const { return fID; }
    void SetID(int Value);
    TDateTime CreateDate() const { return fCreateDate; }
    void SetCreateDate(TDateTime Value);
    TDateTime ModDate() const { return fModDate; }
    void SetModDate(TDateTime Value) { fModDate = Value; }
    QString Description() const { return fDescription; }
    void SetDescription(const QString& Value);
    std::uint32_t Color() const { return fColor; }
    void SetColor(std::uint32_t Value);
    int IconIndex() const { return fIconIndex; }

    TCustomVekFolder* ParentData() const { return fParentData; }
    TCustomVekData* PrevData() const { return fPrevData; }
    TCustomVekData* NextData() const { return fNextData; }
    TVekMainFile* ParentMainFile() const { return fParentMainFile; }
    TCustomVekFile* ParentFile() const { return fParentFile; }
    virtual QString UUID() const { return {}; }
    virtual void SetUUID(const QString&) {}

    bool IsFolder() const { return fIsFolder; }          // any TCustomVekFolder
    bool IsPhraseFile() const { return fIsFile; }        // any TCustomVekFile (the main file included)
    bool IsExpandable() const { return fIsExpandable; }  // any TVekData
    bool IsPhraseLike() const { return fIsPhraseLike; }  // any TCustomVekPhrase
    bool IsChildOf(const TCustomVekData* Data) const;

    // --- SQL state ----------------------------------------------------------------
    bool IsSQL() const;
    bool DataLocked() const { return fDataLocked; }
    void SetDataLocked(bool Value);
    bool FailedToLock() const { return fFailedToLock; }
    void SetFailedToLock(bool Value);
    bool DataRemoved() const { return fDataRemoved; }

    // --- tree node ----------------------------------------------------------------
    bool HasTreeNode() const { return fHasNode; }
    void ShowNode(bool Visible);
    void ReCreateVisuals();
    void RepaintNode();
    virtual void CreateTreeNode();
    virtual void DeleteTreeNode();
    virtual void UpdateTreeNode() = 0;
    virtual void UpdateFloat() = 0;
    virtual void UpdateVisuals();
    void UpdateAccessVisibility();

    // --- popup entry --------------------------------------------------------------
    virtual QString GetItemHint() = 0;
    virtual void UpdatePopupItem(TVekMenuEntry* AItem, bool ShowAds) = 0;

    // --- tree operations ----------------------------------------------------------
    virtual void Relink(TCustomVekData* Prev, TCustomVekData* Next, TCustomVekFolder* Parent,
                        TCustomVekFile* ParentFile, bool MoveNode, bool Changed, bool SaveFollowing);
    virtual void AttachToFile(TCustomVekFile* File);
    // Removes the item (and its SQL row unless OnlyFromMemory) and frees it. False when
    // the SQL delete failed (the item is freed all the same).
    virtual bool Delete(bool OnlyFromMemory);
    virtual void DoModified();
    virtual void Assign(TCustomVekData* Data);

    // --- checks -------------------------------------------------------------------
    virtual bool CheckCanChange(bool IgnoreLoad, bool IgnoreFailedLock);
    virtual bool CheckCanRead();
    virtual bool CheckCanMove();
    virtual bool CheckCanCopy();
    virtual bool CheckCanSort();
    bool Visible() { return CheckCanRead(); }

    virtual QString GetDataPath(const QString& Delimiter);
    virtual bool IsSW() const;

    // --- SQL rows -----------------------------------------------------------------
    bool CheckSQLLoaded();
    // Writes the item's rows. A write that fails keeps the item marked modified and is
    // reported to the main file (OnSQLSaveFailed); when the connection broke, it is made
    // anew and the rows written once more first. True when the rows were written.
    bool SaveAllSQL();
    virtual bool SQLBlock();
    virtual void SQLUnBlock();
    virtual bool LoadMainSQL() = 0;
    virtual bool LoadSQL() = 0;
    virtual void SaveMainSQL() = 0;
    virtual void SaveSQL() = 0;
    virtual void ReadSQLFields(const TSQLRow& Row);

    // --- phrase XML ---------------------------------------------------------------
    // The item's element with all its fields (folders: with their children).
    virtual QString GenXMLNode(bool IncludePermissions) = 0;
    // Writes GenXMLNode(True) as UTF-16 code units (nothing for an empty text).
    virtual void SaveToStream(QIODevice* AStream, bool CheckPermissions);
    // Called by the reader for every element that closes inside the item's element.
    virtual void OnDataTag(const QString& TagName, const QString& TagText);

    // Default names by kind (language texts); SetDefaultDescription fills an empty one
    // (a phrase file always takes the name of its location kind).
    void SetDefaultDescription();
    virtual QString DefaultDescription();

protected:
    TCustomVekData(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                   TCustomVekFolder* pData, const QString& nDesc);

    // Stores Value in Field and marks the item modified; false when Field held it already.
    // With Guarded, an item the user may not change keeps its value (false as well).
    template <typename T>
    bool ChangeField(T& Field, const T& Value, bool Guarded = false)
    {
        if (Field == Value || (Guarded && !CheckCanChange(false, false)))
            return false;
        Field = Value;
        DoModified();
        return true;
    }

    // The phrase file whose state governs this item (the item itself for a file).
    TCustomVekFile* OwnFile() const;
    TVekSQLStore* SQLStore() const;
    // Writes the base elements (id, dates, description, colour).
    void WriteBaseXML(QString& Out);
    // Reads the base elements; True when TagName was one of them.
    bool ReadBaseTag(const QString& TagName, const QString& TagText);
    // Decodes a text value by the version of the file being read.
    QString DecodeText(const QString& TagText) const;
    int ReadingFileVersion() const;
    void MoveTreeNode();
    // Creates the node under the parent's node before Before's node (nullptr: last).
    void CreateNodeBefore(TCustomVekData* Before);
    // A node was just created for the item (folders show their children then).
    virtual void AfterNodeCreated() {}
    void LogSQLError(const QString& Text, int MsgType) const;
    // Logs a failed write of the item's rows; SaveAllSQL then keeps the change.
    void NoteSQLSaveFailure(const QString& Text, int MsgType) const;
    // Saves the item's rows after a move: all rows when it left its file, else the main row.
    void SaveAfterRelink(bool MovingFile);
    bool SQLOwnTransaction() const;

    // Widest first, so that an item carries no padding (there are a million of them),
    // and the derived classes' fields fill the last word.
    TCustomVekFolder* fParentData = nullptr;
    TCustomVekData* fPrevData = nullptr;
    TCustomVekData* fNextData = nullptr;
    TVekMainFile* fParentMainFile = nullptr;
    TCustomVekFile* fParentFile = nullptr;
    TItemText fDescription;
    TDateTime fCreateDate = 0;
    TDateTime fModDate = 0;
    int fID = -1;
    std::uint32_t fColor = VekNoColor;

public:
    // 0-based place among the siblings, ascending along the chain.
    int Position = 0;

protected:
    std::int16_t fIconIndex = -1;
    std::uint8_t fDataType : 4;  // kinds 1 to 9
    bool fHasNode : 1 = false;
    bool fFailedToLock : 1 = false;
    bool fDataLocked : 1 = false;
    bool fDataRemoved : 1 = false;
    bool fHasLockRetryTimer : 1 = false;  // a retry timer waits in the side table
    // The item's class family, set by the constructors of those classes and cleared as
    // their destructors finish, so that the kind tests and casts of the hot loops
    // answer as dynamic_cast would without its cost.
    bool fIsExpandable : 1 = false;
    bool fIsFolder : 1 = false;
    bool fIsFile : 1 = false;
    bool fIsPhraseLike : 1 = false;

public:
    bool ExtraDataLoaded : 1 = false;
    bool DataModified : 1 = false;

protected:
    friend class TCustomVekFolder;
    friend TCustomVekData* CreateVekData(TVekDataType, TVekMainFile*, TCustomVekFile*, TCustomVekFolder*,
                                         const QString&, const QString&);
};

// The virtual constructor: makes an item of kind DataType with main file, parent file,
// parent, description and owner. Kinds 2 to 6 are built in; other kinds (7 automatic
// list files, 8 and 9 snippet-tool items) are registered by their subsystems. Answers
// nullptr for a kind nobody registered; kind 1 raises EVekDataError.
TCustomVekData* CreateVekData(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                              TCustomVekFolder* pData, const QString& nDesc, const QString& nOwner);
using TVekDataCreator = std::function<TCustomVekData*(TVekMainFile*, TCustomVekFile*, TCustomVekFolder*,
                                                      const QString& nDesc, const QString& nOwner)>;
void RegisterVekDataClass(TVekDataType DataType, TVekDataCreator Creator);

// What an item shows of itself in a popup menu: the menu entry classes of the popup
// implement it.
class TVekMenuEntry {
public:
    virtual ~TVekMenuEntry() = default;
    // Caption columns 0 to 4.
    virtual void SetCaption(int Column, const QString& Text) = 0;
    virtual QString Caption(int Column) const = 0;
    // Text colour of colour slot 0 to 3.
    virtual void SetTextColor(int Slot, std::uint32_t Color) = 0;
};

// Popup caption columns.
constexpr int PopupDescriptionColumn = 0;
constexpr int PopupAutotextColumn = 1;
constexpr int PopupHotkeyColumn = 2;
bool IsAutotextColumnVisible();
bool IsHotkeyColumnVisible();

// --------------------------------------------------------------------------------------
// Application lists of an item (text form and parsing: core/StrParseU.h).
// True when one of Patterns matches Title (star at either end, ignoring case and blanks).
bool MatchTitlePatterns(const QStringList& Patterns, const QString& Title);
QString SubtractAppLists(const QString& A, const QString& B);
QString MergeAppLists(const QString& A, const QString& B);
void DiffAppLists(const QString& A, const QString& B, QString& OnlyInB, QString& OnlyInA);

// Delimiter lists and trigger-option helpers.
QStringList SplitAutotextList(const QString& Value);
QString FirstAutotextAlternative(const QString& Value);
QString DecodeDelimiterChars(const QString& Text);
QString EncodeDelimiterChars(const QString& Text);
int DelimiterTextToMode(QString& Text, bool IsLeft);
QString DelimiterCharsToEditText(const QString& Text);
QString DelimiterCharsToCommaText(const QString& Text);
int GetSimpleTriggerMode(TAutotextCharsMode LeftMode, TAutotextCharsMode RightMode, bool AutoPaste,
                         bool RemoveChar, bool CaseSensitive);

// A local phrase-file path moved to the drive of the program in portable mode (drive
// letters only: paths of this desktop have none and stay as they are).
QString FixPortableDrive(const QString& Path);

// Text helpers of the module.
bool CanPasteByKeys(const QString& Text);
QString ApplyTrimMode(const QString& Text, int Mode);
QString ChangeTextCase(const QString& Text, bool Upper, bool FirstOnly);
QString GenerateAutotext(const QString& Text, const QString& OldAutotext, int FirstN, int LastM, int Mode,
                         bool Append, bool EachAlternative);

// --------------------------------------------------------------------------------------
struct TPhraseMedia;

// Rarely used option fields of an expandable item, kept apart to keep items small.
struct TVekDataExtra {
    TVekDataExtra();
    ~TVekDataExtra();
    QString RegEx;
    // Own delimiter characters (used in the custom mode); without them the item has the
    // system-wide characters of the settings as they were when it was made.
    QString LeftChars, RightChars;
    bool HasLeftChars = false, HasRightChars = false;
    int TimingInterval = 0;
    int BadAutotextCount = 0;
    QString AllowedApps, DeclineApps;
    TAppList AllowedAppList, DeclineAppList;
    QString SkipAutotextText;
    QString LastExecAutotext, LastExecPostfix, LastExecPrefix;
    // A phrase's rich and HTML text, picture and OLE document (see TVekPhrase).
    std::unique_ptr<TPhraseMedia> Media;
};

class TVekData : public TCustomVekData {
public:
    ~TVekData() override;

    // --- triggers -----------------------------------------------------------------
    TExShortcut Hotkey() const { return fHotkey; }
    void SetHotkey(TExShortcut Value);
    QString Autotext() const { return fAutotext; }
    void SetAutotext(const QString& Value);
    QString RegEx() const;
    void SetRegEx(const QString& Value);

    TAutotextCharsMode LeftAutoCharsMode() const { return fLeftAutoCharsMode == 0 ? 1 : fLeftAutoCharsMode; }
    void SetLeftAutoCharsMode(TAutotextCharsMode Value);
    TAutotextCharsMode RightAutoCharsMode() const { return fRightAutoCharsMode; }
    void SetRightAutoCharsMode(TAutotextCharsMode Value);
    QString LeftChars() const;
    void SetLeftChars(const QString& Value);
    QString RightChars() const;
    void SetRightChars(const QString& Value);
    bool Refine() const { return fRightAutoCharsMode == AutotextCharsModes::Refine; }
    bool IsRegEx() const { return LeftAutoCharsMode() == AutotextCharsModes::RegEx; }

    bool AutoPaste() const { return fAutoPaste; }
    void SetAutoPaste(bool Value);
    bool ReplaceAutotext() const { return fDoReplace; }
    void SetReplaceAutotext(bool Value);
    bool RemoveExecChar() const { return fRemoveChar; }
    void SetRemoveExecChar(bool Value);
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool Value);

    // --- applications -------------------------------------------------------------
    QString AllowedApps() const;
    void SetAllowedApps(const QString& Value);
    QString DeclinedApps() const;
    void SetDeclinedApps(const QString& Value);
    bool AppsEnabled() const;
    bool AppsEnabledField() const { return fAppsEnabled; }
    void SetAppsEnabled(bool Value);
    const TAppList& AllowedList() const;
    const TAppList& DeclineList() const;
    bool HasOnlyTitleAppRestrictions() const;
    bool CanPasteToApp(const QString& App, const QString& WndTitle) const;
    virtual void UpdateAppVisibility(const QString& AppExe, const QString& AppTitle);
    bool AppVisibility() const { return fAppVisibility; }

    // --- timing -------------------------------------------------------------------
    TTimingType TimingType() const { return fTimingType; }
    void SetTimingType(TTimingType Value);
    int TimingInterval() const;
    int TimingIntervalField() const { return fExtra ? fExtra->TimingInterval : 0; }
    void SetTimingInterval(int Value);
    bool TimingEnabled() const;
    bool TimingEnabledField() const { return fTimingEnabled; }
    void SetTimingEnabled(bool Value);

    bool StandardSettings() const;

    // --- state kept for the input subsystem ---------------------------------------
    bool SkipAutotext() const { return fSkipAutotext; }
    void SetSkipAutotext(bool Value);
    void SetImune(bool Value);
    int BadAutotextCount() const { return fExtra ? fExtra->BadAutotextCount : 0; }
    void SetBadAutotextCount(int Value);
    QString SkipAutotextText() const;
    QString LastExecAutotext() const;
    QString LastExecPostfix() const;
    QString LastExecPrefix() const;
    // (The abbreviation is copied only when it differs from the last one: a match of many
    // phrases under one abbreviation then makes no string.)
    void SetLastExec(const TItemText& Autotext, const QString& Postfix, const QString& Prefix);
    // Asks for the side record that SetLastExec writes to be read into the cache ahead of
    // the call (a match of many phrases writes the records of all of them).
    void PrefetchLastExec() const
    {
        if (fExtra) {
            __builtin_prefetch(&fExtra->LastExecAutotext);
            __builtin_prefetch(&fExtra->LastExecPrefix);
        }
    }

    // --- matching -----------------------------------------------------------------
    // PrevChar and NextChar are one-character texts; a NUL character means none.
    bool CheckAutotextPosition(const TItemText& AText, const QString& PrevChar, const QString& NextChar,
                               bool& BadPostfix) const;
    // The same check against neighbours whose tests under the system-wide sets were made
    // once: a match tries every item of an abbreviation against the same two characters.
    struct TNeighbours {
        TNeighbours(const QString& PrevChar, const QString& NextChar);
        const QString& Prev;
        const QString& Next;
        bool PrevNone, PrevBefore;  // no character; one of the characters allowed before
        bool NextNone, NextAfter;   // no character; one of the characters allowed after
    };
    bool CheckAutotextPosition(const TNeighbours& Around, bool& BadPostfix) const;
    // The same check by the modes alone (Left as LeftAutoCharsMode gives it): 1 fits, 0
    // does not; -1 when a mode of the item's own characters (10) needs Own, which is null.
    static int CheckAutotextPosition(int Left, int Right, const TNeighbours& Around, bool& BadPostfix,
                                     const TVekData* Own);
    // What the matching reads of the item, in the bits that its entries in the autotext
    // index keep (TMatchOptions): a match of many phrases under one abbreviation reads
    // none of those that do not fit. Every change of these options tells the index.
    std::uint32_t MatchOptions() const;
    struct TMatchOptions {
        static constexpr std::uint32_t Known = 1;         // an entry without it: ask the item
        static constexpr int LeftShift = 1, RightShift = 5; // the modes, four bits each
        static constexpr std::uint32_t Case = 1u << 9;
        static constexpr std::uint32_t Apps = 1u << 10;   // the application lists decide: ask the item
        static int Left(std::uint32_t O) { return int((O >> LeftShift) & 15); }
        static int Right(std::uint32_t O) { return int((O >> RightShift) & 15); }
    };

    // --- registration in the main file's indexes ---------------------------------
    bool AutotextRegistered() const { return fAutotextRegistered; }
    bool HotkeyRegistered() const { return fHotkeyRegistered; }
    void RegisterTriggers();
    void UnregisterTriggers();
    void UpdateAutotext();
    void UpdateHotkey();
    // Forgets the registration flags without touching the indexes (the main file
    // empties its indexes itself before a bulk destruction or a reset).
    void ClearRegistrationFlags();
    // A registered item's entries take its options anew (see MatchOptions).
    void MatchOptionsChanged();

    bool SameOptions(const TVekData* AData) const;
    bool SameOptionsFolder(const TVekData* AFolder) const;
    void Assign(TCustomVekData* Data) override;

    void UpdateTreeNode() override;
    void UpdateFloat() override;
    void UpdatePopupItem(TVekMenuEntry* AItem, bool ShowAds) override;

    bool LoadMainSQL() override;
    void SaveMainSQL() override;
    void ReadSQLFields(const TSQLRow& Row) override;
    // The set list of the item's row of table data.
    TSQLSetList MainSQLSetList();

    void OnDataTag(const QString& TagName, const QString& TagText) override;

    // Copies trigger options as a folder hands them to its children.
    void TakeTriggerOptions(TVekData* From);
    void TakeAppOptions(TVekData* From);

protected:
    TVekData(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
             const QString& nDesc);

    // Writes the option elements.
    void WriteOptionsXML(QString& Out);
    // Reads the option elements; True when TagName was one of them.
    bool ReadOptionTag(const QString& TagName, const QString& TagText);
    // The item's own element closed: register triggers, refresh visuals. (Built on a
    // worker, the item is registered on the document's thread: see DetachedFolders.h.)
    void ItemElementClosed(const QString& TagName);
    friend class TDetachedFolders;
    TVekDataExtra& Extra();
    // The folder whose Active switch governs this item's triggers.
    TCustomVekFolder* GoverningFolder() const;

    // The item's own delimiter characters, from the side record or the settings.
    const QString& OwnLeftChars() const;
    const QString& OwnRightChars() const;
    void StoreOwnChars(bool Left, const QString& Value);

    TItemText fAutotext;
    std::unique_ptr<TVekDataExtra> fExtra;
    TExShortcut fHotkey = 0;
    // Modes 0 to 12; the setters refuse others.
    std::uint8_t fLeftAutoCharsMode : 4 = 2;
    std::uint8_t fRightAutoCharsMode : 4 = 2;
    // Which system-wide delimiter sets the item was made under (its own lists without a side record).
    std::uint8_t fCharsSets;
    std::uint8_t fTimingType : 1 = 0;  // 0 or 1; the setter refuses others
    bool fAutoPaste : 1 = true;
    bool fDoReplace : 1 = true;
    bool fRemoveChar : 1 = false;
    bool fCaseSensitive : 1 = false;
    bool fAppsEnabled : 1 = true;
    bool fTimingEnabled : 1 = false;
    bool fRegExRegistered : 1 = false;
    bool fAutotextRegistered : 1 = false;
    bool fHotkeyRegistered : 1 = false;
    bool fSkipAutotext : 1 = false;
    bool fAppVisibility : 1 = false;
};

// The item as an expandable item, or nullptr (as dynamic_cast, by the kind bits).
inline TVekData* AsExpandable(TCustomVekData* D) { return D && D->IsExpandable() ? static_cast<TVekData*>(D) : nullptr; }
inline const TVekData* AsExpandable(const TCustomVekData* D)
{
    return D && D->IsExpandable() ? static_cast<const TVekData*>(D) : nullptr;
}

class TVekSeparator : public TCustomVekData {
public:
    TVekSeparator(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc);

    void UpdateTreeNode() override {}
    void UpdateFloat() override {}
    QString GetItemHint() override { return {}; }
    void UpdatePopupItem(TVekMenuEntry* AItem, bool ShowAds) override;
    bool LoadMainSQL() override;
    bool LoadSQL() override { return true; }
    void SaveMainSQL() override;
    void SaveSQL() override {}
    QString GenXMLNode(bool IncludePermissions) override;
    void OnDataTag(const QString& TagName, const QString& TagText) override;
};
