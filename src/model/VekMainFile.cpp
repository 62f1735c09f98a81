#include "model/VekMainFile.h"

#include "core/Logger.h"
#include "model/VekNodeSink.h"

TVekMainFile::TVekMainFile(TVekNodeSink* Tree, const QString& User, const QString& Groups, const QString& Domain)
    : TCustomVekFile(VekDataTypes::MainFile, this, this, nullptr, VekText(1000), User),
      fParentTree(Tree),
      fCurUser(User),
      fCurGroups(Groups),
      fCurDomain(Domain)
{
}

TVekMainFile::~TVekMainFile()
{
    // Emptied first, so that the items destroyed next find nothing to remove.
    AutoList.Clear();
    RegExList.Clear();
    BeginUpdate();
    DestroyChildren();
    EndUpdate();
}

// ------------------------------------------------------------------ registration

bool TVekMainFile::RegisterAutotext(const QString& newText, TVekData* Data)
{
    bool result = false;
    QStringList seen;
    for (const QString& alt : SplitAutotextList(newText)) {
        if (alt.isEmpty() || seen.contains(alt))
            continue;
        seen.append(alt);
        if (updateCount > 0) {
            AutoList.Add(alt, Data);
            needAutoListSort = true;
        } else {
            AutoList.Insert(alt, Data);
        }
        result = true;
    }
    return result;
}

void TVekMainFile::UnRegisterAutotext(const QString& oldText, TVekData* Data)
{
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
    if (!Data || oldText.isEmpty())
        return;
    if (needRegExListSort)
        RegExList.DeleteSlow(Data, false);
    else
        RegExList.Delete(oldText, Data);
}

bool TVekMainFile::RegisterHotkey(TExShortcut newKey, TVekData* Data)
{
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

// ------------------------------------------------------------------ brackets

void TVekMainFile::BeginUpdate()
{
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
    --updateCount;
    if (updateCount < 0)
        Logger().Add(QStringLiteral("Unmatched EndUpdate of the main file"), false, lmExceptions);
    if (updateCount == 0)
        UpdateSortedLists();
    if (fParentTree)
        fParentTree->EndUpdate();
}

void TVekMainFile::UpdateSortedLists()
{
    if (needAutoListSort)
        AutoList.Sort();
    if (needRegExListSort)
        RegExList.Sort();
    needAutoListSort = false;
    needRegExListSort = false;
}

// ------------------------------------------------------------------ counts and loading

void TVekMainFile::IncTotalCount(int N)
{
    TCustomVekFile::IncTotalCount(N);
    if (!fLoadingFromFile && !fIsClearing && OnCountChange)
        OnCountChange(this);
}

void TVekMainFile::DecTotalCount(int N)
{
    TCustomVekFile::DecTotalCount(N);
    if (!fLoadingFromFile && !fIsClearing && OnCountChange)
        OnCountChange(this);
}

void TVekMainFile::DoEndLoad(TCustomVekFile* File)
{
    if (!File)
        return;
    if (File->FileVersion() < 8000002)
        File->ProcOldInheritance();
    if (OnEndLoad)
        OnEndLoad(File);
    File->SetModified(false);
}

QString TVekMainFile::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    return GenFileNode();
}
