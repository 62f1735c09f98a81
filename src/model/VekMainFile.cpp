#include "model/VekMainFile.h"
#include "model/DetachedFolders.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "core/VekXMLParser.h"
#include "core/XMLConfigFile.h"
#include "model/ExtendedFile.h"
#include "model/SWItems.h"
#include "model/VekNodeSink.h"

TVekMainFile::TVekMainFile(TVekNodeSink* Tree, const QString& User, const QString& Groups, const QString& Domain)
    : TCustomVekFile(VekDataTypes::MainFile, this, this, nullptr, VekText(1000), User),
      fParentTree(Tree),
      fCurUser(User),
      fCurGroups(Groups),
      fCurDomain(Domain)
{
    RegisterExtendedFileClass();
    RegisterSWItemClasses();
    const QString data = DataFolder();
    if (!data.isEmpty())
        fDesktopConfig = std::make_unique<TXMLConfigFile>(data + QStringLiteral("phrdesktop.xml"),
                                                          QStringLiteral("<xml>\r<desktop>\r</desktop>\r</xml>"));
    fLocationChanged = false;
    fLocalLocation.clear();
    fFileType = VekFileTypes::Local;
}

TVekMainFile::~TVekMainFile()
{
    // The root has nothing of its own to save; its files save themselves as they go.
    fSavedBeforeDestroy = true;
    // Emptied first, so that the items destroyed next find nothing to remove.
    UDPWaitList.clear();
    AutoList.Clear();
    RegExList.Clear();
    BeginUpdate();
    DestroyChildren();
    EndUpdate();
}

QString TVekMainFile::DocumentsPath() const
{
    QString path = fDocumentsPath.isEmpty() ? DocumentsFolder() : fDocumentsPath;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// ------------------------------------------------------------------ registration

bool TVekMainFile::RegisterAutotext(const TItemText& newText, TVekData* Data)
{
    LeaveFolderJob();
    bool result = false;
    // Keys of refine items are marked, so that the refine search finds them by a part.
    const bool refinable = Data && Data->Refine();
    const std::uint32_t options = Data ? Data->MatchOptions() : 0;
    // (A look at each character: Qt's search of a Latin-1 text makes a call per search.)
    const bool several = newText.Visit([](auto Chars) {
        for (const auto c : Chars)
            if (c == u'|')
                return true;
        return false;
    });
    if (!several) {
        // One key (most items): the entry keeps the item's text field, no list is made.
        if (newText.isEmpty())
            return false;
        AutoList.Add(newText, Data, refinable, options);
        if (updateCount > 0)
            needAutoListSort = true;
        return true;
    }
    QStringList seen;
    for (const QString& alt : SplitAutotextList(newText.ToString())) {
        if (alt.isEmpty() || seen.contains(alt))
            continue;
        seen.append(alt);
        AutoList.Add(alt, Data, refinable, options);
        if (updateCount > 0)
            needAutoListSort = true;
        result = true;
    }
    return result;
}

void TVekMainFile::UnRegisterAutotext(const QString& oldText, TVekData* Data)
{
    LeaveFolderJob();
    if (needAutoListSort) {
        AutoList.DeleteSlow(Data, true);
        return;
    }
    for (const QString& alt : SplitAutotextList(oldText))
        if (!alt.isEmpty())
            AutoList.Delete(alt, Data);
}

bool TVekMainFile::RegisterRegExp(const QString& newText, TVekData* Data)
{
    LeaveFolderJob();
    if (!Data || newText.isEmpty())
        return false;
    if (updateCount > 0) {
        RegExList.Add(newText, Data);
        needRegExListSort = true;
    } else {
        RegExList.Insert(newText, Data);
    }
    return true;
}

void TVekMainFile::UnRegisterRegExp(const QString& oldText, TVekData* Data)
{
    LeaveFolderJob();
    if (!Data || oldText.isEmpty())
        return;
    if (needRegExListSort)
        RegExList.DeleteSlow(Data, false);
    else
        RegExList.Delete(oldText, Data);
}

bool TVekMainFile::RegisterHotkey(TExShortcut newKey, TVekData* Data)
{
    LeaveFolderJob();
    if (!Data || newKey == 0)
        return false;
    if (!HotkeyRegistrar) {
        Logger().Add(QStringLiteral("No hotkey registry: hotkey %1 not registered").arg(newKey), false, lmKeys);
        return false;
    }
    return HotkeyRegistrar->RegisterHotkey(newKey, Data);
}

void TVekMainFile::UnRegisterHotkey(TExShortcut oldKey, TVekData* Data)
{
    LeaveFolderJob();
    if (Data && oldKey != 0 && HotkeyRegistrar)
        HotkeyRegistrar->UnRegisterHotkey(oldKey, Data);
}

// ------------------------------------------------------------------ lookups

void TVekMainFile::FindAutotext(const QString& Value, QList<TVekData*>* DestList, bool ClearList)
{
    if (!DestList || Value.isEmpty())
        return;
    if (ClearList)
        DestList->clear();
    QList<void*> found;
    for (TVekData* d : *DestList)
        found.append(d);
    const qsizetype before = found.size();
    AutoList.Find(Value, found);
    for (qsizetype i = before; i < found.size(); ++i)
        DestList->append(static_cast<TVekData*>(found[i]));
}

TVekData* TVekMainFile::Find(const QString& Value)
{
    if (Value.isEmpty())
        return nullptr;
    QList<TVekData*> list;
    FindAutotext(Value, &list, true);
    return list.isEmpty() ? nullptr : list.first();
}

void TVekMainFile::FindAutotextValue(const QString& Value, QList<const TStringData*>* DestList, bool ClearList,
                                     bool Partial, int PartDif)
{
    if (!DestList || Value.isEmpty())
        return;
    if (ClearList)
        DestList->clear();
    if (Partial)
        AutoList.FindWithValuePart(Value, *DestList, PartDif);
    else
        AutoList.FindWithValue(Value, *DestList);
}

void TVekMainFile::FindRegExValue(const QString& Value, QList<TStringData>* DestList, bool ClearList)
{
    if (!DestList || Value.isEmpty())
        return;
    if (ClearList)
        DestList->clear();
    QString text = Value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(u'\n', u'\r');
    RegExList.FindRegExValue(text, *DestList);
}

void TVekMainFile::GetAutotextList(QStringList& AList) const { AutoList.GetStrings(AList); }

void TVekMainFile::GetAutotextListFiltered(QStringList& AList) const
{
    AutoList.GetStringsEx(AList, [](void* Data) { return !static_cast<TVekData*>(Data)->Refine(); });
}

void TVekMainFile::GetPopupFirstLevel(QList<TCustomVekData*>& AList) const
{
    for (TCustomVekData* c = fFirstChild; c; c = c->NextData()) {
        if (c->DataType() == VekDataTypes::ExtendedFile) {
            AList.append(c);
        } else if (auto file = AsPhraseFile(c)) {
            for (TCustomVekData* d = file->FirstChild(); d; d = d->NextData())
                AList.append(d);
        }
    }
}

TCustomVekFile* TVekMainFile::MainFile() const
{
    for (TCustomVekData* c = fFirstChild; c; c = c->NextData())
        if (c->DataType() != VekDataTypes::ExtendedFile)
            if (auto file = AsPhraseFile(c))
                return file;
    return nullptr;
}

QString TVekMainFile::GetDataPath(const QString& Delimiter)
{
    Q_UNUSED(Delimiter);
    const TCustomVekFile* file = MainFile();
    return ShortenPathDisplay(file ? file->GetCurrentFile(true) : GetCurrentFile(true), 128);
}

// ------------------------------------------------------------------ brackets

void TVekMainFile::BeginUpdate()
{
    LeaveFolderJob();
    if (updateCount == 0) {
        needAutoListSort = false;
        needRegExListSort = false;
    }
    ++updateCount;
    if (fParentTree)
        fParentTree->BeginUpdate();
}

void TVekMainFile::EndUpdate()
{
    if (updateCount <= 0) {
        // An unmatched end is reported and ignored: the brackets stay usable.
        updateCount = 0;
        LogMessage(QStringLiteral("Unmatched EndUpdate of the main file"), lmExceptions);
        return;
    }
    --updateCount;
    if (updateCount == 0)
        UpdateSortedLists();
    if (fParentTree)
        fParentTree->EndUpdate();
    if (updateCount == 0 && countChangePending) {
        countChangePending = false;
        if (!fLoadingFromFile && !fIsClearing && OnCountChange)
            OnCountChange(this);
    }
}

void TVekMainFile::UpdateSortedLists()
{
    // The autotext index answers exact and refine lookups without its key order: the
    // entries of the bracket are merged into it by the first search or delete that needs it.
    if (needRegExListSort)
        RegExList.Sort();
    needAutoListSort = false;
    needRegExListSort = false;
}

// ------------------------------------------------------------------ loading and the tree

void TVekMainFile::LoadFromXML(const QString& AXML)
{
    fCacheLoaded = false;
    fCanWrite = true;
    SetBlockWrite(0);
    fReadOnly = false;
    Clear();
    SetLoading(true);
    RealLoading = true;
    BeginUpdate();
    auto finish = [this] {
        EndUpdate();
        SetLoading(false);
        RealLoading = false;
    };
    try {
        ParseXMLText(AXML, [this](PXMLTag Tag) { OnTag(Tag); },
                     [this](const QString& Name, const QString& Text) { OnDataTag(Name, Text); });
    } catch (...) {
        finish();
        throw;
    }
    // The asking flags are cleared once the default file, made at the end of loading,
    // has taken them over: at start it then asks only when its password asks at start.
    finish();
    fAskForPassword = false;
    fAskIfOnStart = false;
    AksForPwdIfNotSame = false;
}

void TVekMainFile::Clear()
{
    TCustomVekFile::Clear();
    ClipCache = LastFolder = LastSentence = AutoCorrect = nullptr;
    if (fPermissions)
        fPermissions->Clear();
    SetRegEx(QString());
    SetLeftAutoCharsMode(AutotextCharsModes::GlobalSet);
    SetRightAutoCharsMode(AutotextCharsModes::GlobalSet);
    SetRemoveExecChar(false);
    SetCaseSensitive(false);
    SetAllowedApps(QString());
    SetDeclinedApps(QString());
    SetAppsEnabled(true);
    SetTimingEnabled(false);
    SetTimingInterval(0);
    SetTimingType(0);
    fCanExport = true;
    fInfo.clear();
    fLeftTextAdd.clear();
    fRightTextAdd.clear();
    fImportOnly = false;
    fSilent = false;
    fOptimize = false;
    fDoMerge = false;
}

void TVekMainFile::DeleteChild(TCustomVekData* Data)
{
    if (!Data || Data->ParentData() != this)
        return;
    const TExtendedType kind = ExtendedTypeOf(AsPhraseFile(Data));
    if (kind != ExtendedTypes::None) {
        ExtendedRef(kind) = nullptr;
        if (!fIsClearing && OnExtendedDeleted)
            OnExtendedDeleted(kind, nullptr);
    }
    if (Data->DataType() == VekDataTypes::ExtendedFile) {
        // Removing a list is no change of the library.
        const bool wasModified = fModified;
        TCustomVekFile::DeleteChild(Data);
        fModified = wasModified;
        return;
    }
    TCustomVekFile::DeleteChild(Data);
}

void TVekMainFile::OnTag(TXMLTag* Tag)
{
    TExtendedType kind = ExtendedTypes::None;
    for (TExtendedType k = ExtendedTypes::ClipCache; k <= ExtendedTypes::LastSentence; ++k)
        if (Tag->Name == TExtendedFile::ElementName(k))
            kind = k;
    if (kind == ExtendedTypes::None) {
        TCustomVekFile::OnTag(Tag);
        return;
    }
    TExtendedFile* list = ReaderCreateExtended(kind);
    if (!list) {
        Tag->TagEvent = nullptr;
        Tag->DataEvent = nullptr;
        return;
    }
    Tag->TagEvent = [list](PXMLTag t) { list->OnTag(t); };
    Tag->DataEvent = [list](const QString& Name, const QString& Text) { list->OnDataTag(Name, Text); };
}

// ------------------------------------------------------------------ counts and loading

void TVekMainFile::CountChanged()
{
    if (fLoadingFromFile || fIsClearing)
        return;
    // Inside a bulk change the count is told once, when the outermost bracket closes.
    if (updateCount > 0) {
        countChangePending = true;
        return;
    }
    if (OnCountChange)
        OnCountChange(this);
}

void TVekMainFile::IncTotalCount(int N)
{
    TCustomVekFile::IncTotalCount(N);
    CountChanged();
}

void TVekMainFile::DecTotalCount(int N)
{
    TCustomVekFile::DecTotalCount(N);
    CountChanged();
}

void TVekMainFile::DoEndLoad(TCustomVekFile* File)
{
    if (!File)
        return;
    if (File->FileVersion() < 8000002)
        File->ProcOldInheritance();
    if (File == this)
        CreateDefaultFile();
    if (OnEndLoad)
        OnEndLoad(File);
    File->SetModified(false);
}

QString TVekMainFile::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    return GenFileNode();
}
