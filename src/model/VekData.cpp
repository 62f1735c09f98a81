// An item of the data model: the model's texts and settings, the making of items by
// kind, an item's identity, state and checks, its tree node and its links; and the
// separator. An item's database row and XML node live in VekDataStore.cpp.

#include "model/VekData.h"
#include "model/DetachedFolders.h"
#include "model/VekDataInternal.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/Logger.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QTimer>

// ====================================================================== module values

TSharedDataModelSettings& SharedDataModelSettings()
{
    static TSharedDataModelSettings settings = [] {
        TSharedDataModelSettings s;
        s.CharsBefore = DefaultLeftChars();
        s.CharsAfter = DefaultRightChars();
        return s;
    }();
    return settings;
}

const QString& DefaultLeftChars()
{
    static const QString s = [] {
        const char16_t codes[] = {0, 10, 9, 13, 32, 34, 39, 60, 123, 40, 91, 47, 92, 45, 95};
        return QString(reinterpret_cast<const QChar*>(codes), qsizetype(std::size(codes)));
    }();
    return s;
}

const QString& DefaultRightChars()
{
    static const QString s = [] {
        const char16_t codes[] = {9, 10, 13, 32, 34, 39, 62, 125, 93, 41, 46, 44, 63, 33, 47, 92, 58, 59, 45, 95, 32};
        return QString(reinterpret_cast<const QChar*>(codes), qsizetype(std::size(codes)));
    }();
    return s;
}

TDateTime VekNowUTC()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + 25569.0;
}

namespace {
// The date of the innermost TItemDateScope of this thread; 0 while none lives.
thread_local TDateTime ScopedItemDate = 0;

TDateTime NewItemDate() { return ScopedItemDate != 0 ? ScopedItemDate : VekNowUTC(); }
}  // namespace

TItemDateScope::TItemDateScope() : fOuter(ScopedItemDate) { ScopedItemDate = VekNowUTC(); }

TItemDateScope::TItemDateScope(TDateTime At) : fOuter(ScopedItemDate) { ScopedItemDate = At; }

TDateTime CurrentItemDate() { return ScopedItemDate; }

TItemDateScope::~TItemDateScope() { ScopedItemDate = fOuter; }

namespace {
std::function<QString(int)>& TextSource()
{
    static std::function<QString(int)> source;
    return source;
}

// English texts of the numbers the data model uses, for when no translator is installed.
QString BuiltInText(int Number)
{
    static const QHash<int, QString> texts = {
        {330, QStringLiteral("Clipboard history")},
        {332, QStringLiteral("Last used phrases")},
        {333, QStringLiteral("AutoCorrect")},
        {334, QStringLiteral("Last sentences")},
        {335, QStringLiteral("Unavailable phrase file")},
        {336, QStringLiteral("Blocked phrase file")},
        {900, QStringLiteral("A main file cannot be added to a folder.")},
        {999, QStringLiteral("New HTML phrase")},
        {1000, QStringLiteral("Quillet")},
        {1001, QStringLiteral("New phrase")},
        {1002, QStringLiteral("New formatted phrase")},
        {1005, QStringLiteral("New folder")},
        {1006, QStringLiteral("New variable")},
        {1013, QStringLiteral("Path: %s")},
        {1017, QStringLiteral("New Writer Document")},
        {1551, QStringLiteral("Tab")},
        {1552, QStringLiteral("Enter")},
        {2976, QStringLiteral("Phrase file")},
        {2977, QStringLiteral("Network phrase file")},
        {2978, QStringLiteral("URL phrase file")},
        {2979, QStringLiteral("FTP phrase file")},
        {2980, QStringLiteral("SQL server phrase file")},
        {2981, QStringLiteral("Dropbox phrase file")},
    };
    return texts.value(Number);
}

QHash<TVekDataType, TVekDataCreator>& Creators()
{
    static QHash<TVekDataType, TVekDataCreator> creators;
    return creators;
}
}

QString VekText(int Number)
{
    if (TextSource()) {
        const QString t = TextSource()(Number);
        if (!t.isEmpty())
            return t;
    }
    // The program's language library, once it is loaded.
    if (const QString t = FTLanguage().TranslateStr(Number); !t.isEmpty())
        return t;
    return BuiltInText(Number);
}

void SetVekTextSource(std::function<QString(int)> Source) { TextSource() = std::move(Source); }

QString FixPortableDrive(const QString& Path)
{
    if (!SharedDataModelSettings().DoPortable || Path.size() <= 7 || Path[1] != u':')
        return Path;
    // Only a program that itself lies on a drive letter has one to give.
    const QString program = QCoreApplication::applicationFilePath();
    if (program.size() < 2 || program[1] != u':' || !program[0].isLetter())
        return Path;
    QString fixed = Path;
    fixed[0] = program[0];
    return fixed;
}

bool IsAutotextColumnVisible() { return PopupAutotextColumn >= 0 && PopupAutotextColumn <= 4; }
bool IsHotkeyColumnVisible() { return PopupHotkeyColumn >= 0 && PopupHotkeyColumn <= 4; }

// ====================================================================== virtual constructor

void RegisterVekDataClass(TVekDataType DataType, TVekDataCreator Creator)
{
    Creators().insert(DataType, std::move(Creator));
}

TCustomVekData* CreateVekData(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                              TCustomVekFolder* pData, const QString& nDesc, const QString& nOwner)
{
    TCustomVekData* item = nullptr;
    switch (DataType) {
    case VekDataTypes::MainFile:
        throw EVekDataError(VekText(900));
    case VekDataTypes::PhraseFile:
        item = new TVekFile(pMain, pFile, pData, nDesc, nOwner);
        break;
    case VekDataTypes::Folder:
        item = new TVekFolder(pMain, pFile, pData, nDesc, nOwner);
        break;
    case VekDataTypes::Phrase:
        item = new TVekPhrase(pMain, pFile, pData, nDesc);
        break;
    case VekDataTypes::Variable:
        item = new TVekVariable(pMain, pFile, pData, nDesc);
        break;
    case VekDataTypes::Separator:
        item = new TVekSeparator(pMain, pFile, pData, nDesc);
        break;
    default: {
        const auto it = Creators().constFind(DataType);
        if (it == Creators().constEnd())
            return nullptr;
        item = (*it)(pMain, pFile, pData, nDesc, nOwner);
        break;
    }
    }
    // A new item under a shown parent gets its node at the end of the parent's node;
    // the folder then links it into the chain (and moves the node when it inserts).
    if (item && pData && pMain && pData->HasTreeNode()) {
        if (TVekNodeSink* sink = pMain->ParentTree()) {
            LeaveFolderJob();
            sink->NodeCreated(item, pData, nullptr);
        }
        item->fHasNode = true;
    }
    return item;
}

// ====================================================================== TCustomVekData

TCustomVekData::TCustomVekData(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                               TCustomVekFolder* pData, const QString& nDesc)
    : fParentData(pData), fParentMainFile(pMain), fParentFile(pFile), fDescription(nDesc), fDataType(DataType)
{
    fCreateDate = fModDate = NewItemDate();
    if (pData) {
        TCustomVekData* last = pData->LastChild();
        Position = last ? last->Position + 1 : 0;
    } else {
        // The main file: its node is the tree's root.
        Position = 0;
        fHasNode = fDataType == VekDataTypes::MainFile;
    }
}

namespace VekDataParts {
// The retry timers of items whose row lock failed: few at a time and on database
// servers only, so no item keeps room for one.
std::unordered_map<const TCustomVekData*, std::unique_ptr<QTimer>>& LockRetryTimers()
{
    static std::unordered_map<const TCustomVekData*, std::unique_ptr<QTimer>> timers;
    return timers;
}
}  // namespace VekDataParts

TCustomVekData::~TCustomVekData()
{
    fIsExpandable = false;
    if (fHasLockRetryTimer)
        LockRetryTimers().erase(this);
    if (fID > 1 && fParentFile && fParentFile != this)
        fParentFile->UnRegisterID(fID, this);
    if (fDataLocked && fParentData && fParentData->LockedChildID == fID)
        fParentData->LockedChildID = -1;
    fDataLocked = false;
    if (fHasNode && fParentMainFile && fParentMainFile != this) {
        if (fParentMainFile->OnDeleteNode)
            fParentMainFile->OnDeleteNode(this);
        if (TVekNodeSink* sink = fParentMainFile->ParentTree())
            sink->NodeDeleting(this);
        fHasNode = false;
    }
    if (fParentMainFile && fParentMainFile != this && fParentMainFile->OnFreeData)
        fParentMainFile->OnFreeData(this);
}


bool TCustomVekData::IsChildOf(const TCustomVekData* Data) const
{
    if (!Data)
        return false;
    for (const TCustomVekData* p = fParentData; p; p = p->fParentData)
        if (p == Data)
            return true;
    return false;
}

TCustomVekFile* TCustomVekData::OwnFile() const
{
    if (auto f = AsPhraseFile(this))
        return const_cast<TCustomVekFile*>(f);
    return fParentFile;
}

TVekSQLStore* TCustomVekData::SQLStore() const
{
    return fParentFile ? fParentFile->SQL : nullptr;
}

bool TCustomVekData::IsSQL() const { return fParentFile && fParentFile->GetIsSQL(); }

bool TCustomVekData::SQLOwnTransaction() const { return !fDataLocked && !BulkInsert.load(); }

void TCustomVekData::LogSQLError(const QString& Text, int MsgType) const
{
    Logger().Add(Text, false, MsgType);
}

int TCustomVekData::ID()
{
    if (fID < 0 && fParentFile && fParentFile != this)
        SetID(fParentFile->GetNextID(this));
    return fID;
}

void TCustomVekData::SetID(int Value)
{
    if (Value == fID)
        return;
    if (fParentFile) {
        if (fID >= 0)
            fParentFile->UnRegisterID(fID, this);
        if (Value >= 0)
            fParentFile->RegisterID(Value, this);
    }
    fID = Value;
    DoModified();
}

void TCustomVekData::SetCreateDate(TDateTime Value)
{
    ChangeField(fCreateDate, Value);
}

void TCustomVekData::SetDescription(const QString& Value)
{
    const QString trimmed = Value.trimmed();
    if (trimmed == fDescription && !trimmed.isEmpty())
        return;
    if (!CheckCanChange(false, false))
        return;
    fDescription = trimmed;
    if (fDescription.isEmpty())
        SetDefaultDescription();
    UpdateVisuals();
    DoModified();
}

void TCustomVekData::SetColor(std::uint32_t Value)
{
    if (Value == fColor)
        return;
    if (!CheckCanChange(false, false))
        return;
    fColor = Value;
    UpdateVisuals();
    DoModified();
}

void TCustomVekData::SetDefaultDescription()
{
    if (auto file = AsPhraseFile(this)) {
        if (fDataType == VekDataTypes::MainFile) {
            if (fDescription.isEmpty()) {
                fDescription = QStringLiteral("Quillet");
                UpdateTreeNode();
            }
        } else if (fDataType == VekDataTypes::PhraseFile) {
            fDescription = file->IsSW() ? QStringLiteral("Snipwright File") : VekText(2976 + file->FileType());
        } else if (fDescription.isEmpty()) {
            fDescription = DefaultDescription();
            UpdateTreeNode();
        }
        return;
    }
    if (!fDescription.isEmpty())
        return;
    fDescription = DefaultDescription();
    UpdateTreeNode();
}

QString TCustomVekData::DefaultDescription()
{
    switch (fDataType) {
    case VekDataTypes::Phrase: {
        auto phrase = static_cast<TVekPhrase*>(this);
        switch (phrase->ViewModeField()) {
        case 0:
            return VekText(1001);
        case 1:
            return VekText(1002);
        case 3:
        case 5:
            return VekText(999);
        case 4:
            return VekText(1017);
        default:
            return VekText(1001);
        }
    }
    case VekDataTypes::Variable:
        return VekText(1006);
    case VekDataTypes::Folder:
    case VekDataTypes::SWGroup:
        return VekText(1005);
    case VekDataTypes::SWData:
        return VekText(1001);
    default:
        return {};
    }
}

void TCustomVekData::DoModified()
{
    if (SharedDataModelSettings().MergeRunning)
        return;
    TCustomVekFile* file = OwnFile();
    if (file) {
        if (file->Loading() || file->IsClearing())
            return;
        file->SetModified(true);
        if (file->FileType() != VekFileTypes::SQLServer)
            fModDate = VekNowUTC();
    } else {
        fModDate = VekNowUTC();
    }
    DataModified = true;
}

bool TCustomVekData::CheckCanChange(bool IgnoreLoad, bool IgnoreFailedLock)
{
    bool result = true;
    TCustomVekFile* file = fParentFile;
    const bool isFile = IsPhraseFile();
    if (file && file != this && !isFile) {
        if ((file->Loading() || file->IsClearing() || BulkInsert.load()) && !IgnoreLoad)
            return true;
        result = !file->IsReadOnly();
    } else if (isFile) {
        auto self = static_cast<TCustomVekFile*>(this);
        if (IgnoreLoad && (self->Loading() || self->IsClearing()))
            return true;
        result = !self->IsReadOnly();
    }
    if (fParentMainFile && result) {
        if (auto folder = AsFolder(this)) {
            if (TVekPermissions* p = folder->Permissions())
                result = p->CanWrite(fParentMainFile->UserName(), fParentMainFile->WorkDomain(),
                                     fParentMainFile->UserGroups(), false) == ruOK;
        } else if (fParentData) {
            result = fParentData->CheckCanChange(IgnoreLoad, true);
        }
    }
    if (!IgnoreFailedLock && fFailedToLock)
        return false;
    return result;
}

bool TCustomVekData::CheckCanRead()
{
    if (!fParentMainFile)
        return true;
    const TCustomVekFolder* governing = AsFolder(this);
    if (!governing)
        governing = fParentData;
    if (!governing || !governing->Permissions())
        return true;
    return governing->Permissions()->CanRead(fParentMainFile->UserName(), fParentMainFile->WorkDomain(),
                                             fParentMainFile->UserGroups(), false) == ruOK;
}

bool TCustomVekData::CheckCanMove() { return CheckCanChange(false, false); }

bool TCustomVekData::CheckCanCopy()
{
    return CheckCanRead() && (!fParentData || fParentData->CheckCanChange(false, false));
}

bool TCustomVekData::CheckCanSort() { return fParentData ? fParentData->CheckCanSort() : true; }

QString TCustomVekData::GetDataPath(const QString& Delimiter)
{
    QString path;
    for (TCustomVekData* p = fParentData; p && !p->IsPhraseFile(); p = p->fParentData)
        path = path.isEmpty() ? p->Description() : p->Description() + Delimiter + path;
    if (path.size() > 128)
        path = QStringLiteral("...") + path.right(126);
    if (path.isEmpty())
        return path;
    QString format = VekText(1013);
    return format.replace(QLatin1String("%s"), path);
}

bool TCustomVekData::IsSW() const { return fParentFile && fParentFile->IsSW(); }

// ------------------------------------------------------------------ tree node

void TCustomVekData::ShowNode(bool Visible)
{
    if (!Visible) {
        DeleteTreeNode();
        return;
    }
    if (!fHasNode)
        CreateTreeNode();
    UpdateTreeNode();
}

void TCustomVekData::ReCreateVisuals()
{
    ShowNode(false);
    CreateTreeNode();
}

void TCustomVekData::RepaintNode()
{
    if (fHasNode && fParentMainFile)
        if (TVekNodeSink* sink = fParentMainFile->ParentTree()) {
            LeaveFolderJob();
            sink->NodeChanged(this);
        }
}

void TCustomVekData::CreateTreeNode()
{
    if (!fParentMainFile || fHasNode || !CheckCanRead())
        return;
    LeaveFolderJob();
    TCustomVekData* before = fNextData;
    while (before && !before->fHasNode)
        before = before->fNextData;
    if (before || (fParentData && fParentData->fHasNode) || (!fParentData && this != fParentMainFile)) {
        // Without parent (an item standing alone) the node goes to the top level.
        CreateNodeBefore(before);
    } else if (!fParentData) {
        // The main file is the tree's root node.
        fHasNode = true;
        UpdateTreeNode();
        AfterNodeCreated();
    }
}

void TCustomVekData::CreateNodeBefore(TCustomVekData* Before)
{
    if (fParentMainFile)
        if (TVekNodeSink* sink = fParentMainFile->ParentTree())
            sink->NodeCreated(this, fParentData, Before);
    fHasNode = true;
    UpdateTreeNode();
    AfterNodeCreated();
}

void TCustomVekData::DeleteTreeNode()
{
    if (!fHasNode || !fParentMainFile || this == fParentMainFile)
        return;
    LeaveFolderJob();
    if (fParentMainFile->OnDeleteNode)
        fParentMainFile->OnDeleteNode(this);
    if (TVekNodeSink* sink = fParentMainFile->ParentTree())
        sink->NodeDeleting(this);
    fHasNode = false;
}

void TCustomVekData::MoveTreeNode()
{
    if (!fParentMainFile || !fHasNode || !CheckCanRead())
        return;
    TCustomVekData* before = fNextData;
    while (before && !before->fHasNode)
        before = before->fNextData;
    if (TVekNodeSink* sink = fParentMainFile->ParentTree())
        sink->NodeMoved(this, fParentData, before);
    UpdateTreeNode();
}

void TCustomVekData::UpdateVisuals()
{
    // Built on a worker: the item is shown anew on the document's thread, in order.
    if (TFolderJob* job = CurrentFolderJob())
        return job->NoteVisuals(this);
    UpdateTreeNode();
    UpdateFloat();
}

void TCustomVekData::UpdateAccessVisibility()
{
    if (CheckCanRead()) {
        CreateTreeNode();
        RepaintNode();
    } else if (auto file = AsPhraseFile(this)) {
        for (TCustomVekData* c = file->FirstChild(); c; c = c->NextData())
            c->UpdateAccessVisibility();
    } else {
        DeleteTreeNode();
    }
}

// ------------------------------------------------------------------ links

void TCustomVekData::SaveAfterRelink(bool MovingFile)
{
    if (MovingFile)
        SaveAllSQL();
    else
        SaveMainSQL();
}

void TCustomVekData::Relink(TCustomVekData* Prev, TCustomVekData* Next, TCustomVekFolder* Parent,
                            TCustomVekFile* ParentFile, bool MoveNode, bool Changed, bool SaveFollowing)
{
    const bool isFile = IsPhraseFile();
    const bool movingFile = fParentFile && !isFile && ParentFile != fParentFile;
    if (Changed) {
        if (movingFile)
            CheckSQLLoaded();
        if (fID >= 0) {
            if (IsSQL()) {
                try {
                    SQLStore()->DeleteItemRow(fID, fDataLocked);
                } catch (const EVekError& e) {
                    LogSQLError(QStringLiteral("Failed to delete data with ID: %1 from database: %2")
                                    .arg(fID)
                                    .arg(e.Message()),
                                lmExceptions);
                }
                if (fDataLocked)
                    SQLUnBlock();
            }
            SetID(-1);
        }
        DoModified();
    }
    fPrevData = Prev;
    fNextData = Next;
    fParentData = Parent;
    if (!isFile)
        fParentFile = ParentFile;
    Position = Prev ? Prev->Position + 1 : 0;
    if (Changed) {
        DataModified = true;
        SaveAfterRelink(movingFile);
    }
    if (fParentData) {
        int i = Position + 1;
        for (TCustomVekData* n = fNextData; n && n->Position < i; n = n->fNextData, ++i) {
            n->Position = i;
            if (SaveFollowing || Changed) {
                n->DataModified = true;
                n->SaveAfterRelink(movingFile);
            }
        }
    }
    if (MoveNode)
        MoveTreeNode();
}

void TCustomVekData::AttachToFile(TCustomVekFile* File)
{
    SetID(-1);
    fParentFile = File;
    DataModified = true;
    SaveAllSQL();
}

bool TCustomVekData::Delete(bool OnlyFromMemory)
{
    if (!fParentData)
        return true;
    bool result = true;
    if (!OnlyFromMemory && IsSQL()) {
        try {
            SQLStore()->CommitMain();
            if (!IsPhraseFile())
                SQLStore()->DeleteItemRow(fID, fDataLocked);
        } catch (const EVekError& e) {
            LogSQLError(QStringLiteral("Failed to delete data with ID: %1 from database: %2").arg(fID).arg(e.Message()),
                        lmExceptions);
            result = false;
        }
        SetDataLocked(false);
    }
    fParentData->DeleteChild(this);
    return result;
}

void TCustomVekData::Assign(TCustomVekData* Data)
{
    if (!Data)
        return;
    SetDescription(Data->fDescription);
    fCreateDate = Data->fCreateDate;
    fModDate = Data->fModDate;
    SaveAllSQL();
}

// ====================================================================== TVekSeparator

TVekSeparator::TVekSeparator(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
                             const QString& nDesc)
    : TCustomVekData(VekDataTypes::Separator, pMain, pFile, pData, nDesc)
{
}

void TVekSeparator::UpdatePopupItem(TVekMenuEntry* AItem, bool ShowAds)
{
    Q_UNUSED(ShowAds);
    if (AItem)
        AItem->SetCaption(PopupDescriptionColumn, QStringLiteral("-"));
}

bool TVekSeparator::LoadMainSQL()
{
    if (!IsSQL())
        return false;
    try {
        TSQLRow row;
        if (!SQLStore()->SelectRow(QStringLiteral("data"), fID, row, false))
            return false;
        ReadSQLFields(row);
        return true;
    } catch (const EVekError& e) {
        LogSQLError(QStringLiteral("Failed to load main SQL for separator: %1").arg(fID), lmExceptions);
        return false;
    }
}

void TVekSeparator::SaveMainSQL()
{
    if (!IsSQL() || !DataModified || fID < 0)
        return;
    TVekSQLStore* store = SQLStore();
    TSQLSetList set;
    set.append({QStringLiteral("lastmoduser"), store->UserID()});
    set.append({QStringLiteral("pid"), fParentData ? QVariant(fParentData->RawID()) : QVariant()});
    set.append({QStringLiteral("pos"), Position});
    set.append({QStringLiteral("color"), std::int32_t(fColor)});
    set.append({QStringLiteral("desc"), Description()});
    try {
        store->UpdateRow(QStringLiteral("data"), fID, set, fDataLocked, SQLOwnTransaction());
        fModDate = store->SelectModDate(fID, fDataLocked);
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save main SQL for separator: %1").arg(fID), lmExceptions);
    }
}

QString TVekSeparator::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    CheckSQLLoaded();
    QString out;
    out.reserve(256);
    out.append(QLatin1String("<separator>"));
    WriteBaseXML(out);
    out.append(QLatin1String("</separator>\r\n"));
    return out;
}

void TVekSeparator::OnDataTag(const QString& TagName, const QString& TagText)
{
    if (ReadBaseTag(TagName, TagText))
        return;
    if (TagName == u"separator"_tag) {
        UpdateVisuals();
        if (BulkInsert.load()) {
            DataModified = true;
            SaveAllSQL();
        }
    }
}
