// The operations of the main file that concern all phrase files at once: committing,
// opening, closing and cancelling edits on every file, questions about all files,
// asking all file passwords, duplicate locations, the default phrase file, the four
// automatic lists and the wait list of network-server files.

#include "model/MainFileServices.h"

#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/SaveFile.h"
#include "core/StrParseU.h"
#include "model/ExtendedFile.h"
#include "model/VekMainFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A local location in the form two names of one file compare equal in.
QString ComparableLocalPath(const QString& Path)
{
    if (Path.isEmpty())
        return Path;
    const QFileInfo fi(ExpandEnvStr(Path));
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

}  // namespace

QString ExtendedListPath(const QString& DocumentsPath, TExtendedType Kind)
{
    const QString name = TExtendedFile::FileName(Kind);
    if (name.isEmpty())
        return QString();
    QString folder = DocumentsPath;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + name;
}

// ------------------------------------------------------------------ commits over all files

bool TVekMainFile::AcceptChanges(bool DoSync, bool SaveExtended)
{
    QElapsedTimer t;
    t.start();
    bool result = TCustomVekFile::AcceptChanges(DoSync, SaveExtended);
    bool allSaved = true;
    const QList<TCustomVekFile*> files = FileList;
    for (TCustomVekFile* f : files) {
        if (f->IsExtended() && !SaveExtended)
            continue;
        if (!f->AcceptChanges(DoSync, true))
            allSaved = false;
    }
    LogMessage(QStringLiteral("Saved all files in: %1 ms").arg(t.elapsed()), lmData);
    return allSaved && result;
}

bool TVekMainFile::BeginChanges(bool ShouldReloadIfChanged)
{
    const bool result = TCustomVekFile::BeginChanges(ShouldReloadIfChanged);
    for (TCustomVekFile* f : FileList)
        f->BeginChanges(ShouldReloadIfChanged);
    return result;
}

void TVekMainFile::EndChanges()
{
    for (TCustomVekFile* f : FileList)
        f->EndChanges();
    TCustomVekFile::EndChanges();
}

void TVekMainFile::CancelChanges()
{
    isCancelingChanges = true;
    try {
        UpdateSortedLists();
        // The library's own changes (files opened or closed) do not stand for its
        // files' changes: every file goes back to what it stored as well.
        if (fModified)
            TCustomVekFile::CancelChanges();
        const QList<TCustomVekFile*> files = FileList;
        for (TCustomVekFile* f : files)
            if (!f->IsExtended() && FileList.contains(f))
                f->CancelChanges();
    } catch (...) {
        isCancelingChanges = false;
        throw;
    }
    isCancelingChanges = false;
}

void TVekMainFile::UpdateStats(int ANewTime, double ANewMoney)
{
    TCustomVekFile::UpdateStats(ANewTime, ANewMoney);
    for (TCustomVekFile* f : FileList)
        f->UpdateStats(ANewTime, ANewMoney);
}

// ------------------------------------------------------------------ questions about all files

bool TVekMainFile::CheckDuplicatePath(const QString& Path, TVekFileType AFileType, const TCustomVekData* AData) const
{
    if (AFileType < VekFileTypes::Local || AFileType > VekFileTypes::DropBox)
        return false;
    const QString wanted = AFileType == VekFileTypes::Local ? ComparableLocalPath(Path) : Path;
    auto same = [&](const TCustomVekFile* f) {
        if (f == AData || f->FileType() != AFileType)
            return false;
        const QString location = f->LocationOf(AFileType);
        if (location.isEmpty())
            return false;
        if (AFileType == VekFileTypes::Local)
            return ComparableLocalPath(location) == wanted;
        return location == wanted;
    };
    if (same(this))
        return false;
    for (const TCustomVekFile* f : FileList)
        if (same(f))
            return false;
    return true;
}

bool TVekMainFile::CheckFilesBlockReason(TBlockReason AReason) const
{
    if (fBlockReason != AReason)
        return false;
    for (const TCustomVekFile* f : FileList)
        if (!f->IsExtended() && f->BlockReason() != AReason)
            return false;
    return true;
}

void TVekMainFile::CheckFilesReload()
{
    // A check may load a file again (a database file at once): the list is copied first.
    const auto files = FileList;
    for (TCustomVekFile* f : files) {
        if (!FileList.contains(f) || f->IsExtended() || f->IsNetwork())
            continue;
        f->StartFileCheck();
    }
}

void TVekMainFile::AbortDownloads()
{
    AbortDownload();
    for (TCustomVekFile* f : FileList)
        f->AbortDownload();
}

bool TVekMainFile::CheckPasswords(bool CheckStart, bool CheckOpen)
{
    auto check = [&](TCustomVekFile* f) {
        const bool asked = (CheckStart && f->fPwdOnStart) || (CheckOpen && f->fPwdOnOpen);
        if (!asked)
            return true;
        return f->ProcPWDRead(QString(), !f->IsReadOnly() && f->CanConfig());
    };
    if (!check(this))
        return false;
    const QList<TCustomVekFile*> files = FileList;
    for (TCustomVekFile* f : files)
        if (FileList.contains(f) && !check(f))
            return false;
    return true;
}

QString TVekMainFile::GetBusyUsers(bool Shorten) const
{
    QStringList users;
    if (fBusy)
        users << GetBusyUser(Shorten);
    for (const TCustomVekFile* f : FileList)
        if (!f->IsExtended() && f->fBusy)
            users << f->GetBusyUser(Shorten);
    return users.join(QStringLiteral(", "));
}

int TVekMainFile::FilesCount() const
{
    int n = 0;
    for (const TCustomVekFile* f : FileList)
        if (!f->IsExtended())
            ++n;
    return n;
}

bool TVekMainFile::AllFilesReadOnly() const
{
    for (const TCustomVekFile* f : FileList)
        if (!f->IsExtended() && !f->IsReadOnly())
            return false;
    return true;
}

bool TVekMainFile::AnyFileModified() const
{
    for (const TCustomVekFile* f : FileList)
        if (!f->IsExtended() && f->Modified())
            return true;
    return false;
}

bool TVekMainFile::WriteAllowed() const
{
    for (const TCustomVekFile* f : FileList) {
        if (f->IsExtended())
            continue;
        const bool lockedOut = f->IsNetwork() && f->Connected() && !f->fCanWrite;
        if (!lockedOut)
            return true;
    }
    return false;
}

bool TVekMainFile::ConfigAllowed() const
{
    for (const TCustomVekFile* f : FileList)
        if (!f->IsExtended() && f->IsNetwork() && f->Connected() && !f->fCanConfig)
            return false;
    return true;
}

void TVekMainFile::NotifyPoliciesChanged()
{
    if (OnNetworkPoliciesChanged)
        OnNetworkPoliciesChanged(WriteAllowed(), ConfigAllowed());
}

// ------------------------------------------------------------------ automatic lists

TExtendedFile*& TVekMainFile::ExtendedRef(TExtendedType Kind)
{
    switch (Kind) {
    case ExtendedTypes::ClipCache: return ClipCache;
    case ExtendedTypes::LastUsed: return LastFolder;
    case ExtendedTypes::AutoCorrect: return AutoCorrect;
    default: return LastSentence;
    }
}

bool& TVekMainFile::ExtendedSwitch(TExtendedType Kind)
{
    switch (Kind) {
    case ExtendedTypes::ClipCache: return fClipCacheActive;
    case ExtendedTypes::LastUsed: return fLastFolderActive;
    case ExtendedTypes::AutoCorrect: return fAutoCorrectFolderActive;
    default: return fLastSentenceActive;
    }
}

TExtendedFile* TVekMainFile::ExtendedFile(TExtendedType Kind) const
{
    switch (Kind) {
    case ExtendedTypes::ClipCache: return ClipCache;
    case ExtendedTypes::LastUsed: return LastFolder;
    case ExtendedTypes::AutoCorrect: return AutoCorrect;
    case ExtendedTypes::LastSentence: return LastSentence;
    default: return nullptr;
    }
}

QString TVekMainFile::ExtendedFilePath(TExtendedType Kind) const { return ExtendedListPath(DocumentsPath(), Kind); }

TExtendedType TVekMainFile::ExtendedTypeOf(const TCustomVekFile* File) const
{
    if (!File)
        return ExtendedTypes::None;
    for (TExtendedType k = ExtendedTypes::ClipCache; k <= ExtendedTypes::LastSentence; ++k)
        if (ExtendedFile(k) == File)
            return k;
    return ExtendedTypes::None;
}

namespace {
void ApplyListDefaults(TExtendedFile* List, TExtendedType Kind)
{
    if (Kind == ExtendedTypes::AutoCorrect) {
        List->SetClearOnExit(false);
        List->SetMaxItemsCount(9999);
    }
}
}

void TVekMainFile::SwitchExtended(TExtendedType Kind, bool Value, bool DeleteStoredFile)
{
    if (Kind < ExtendedTypes::ClipCache || Kind > ExtendedTypes::LastSentence)
        return;
    ExtendedSwitch(Kind) = Value;
    QString path = ExtendedFilePath(Kind);
    TExtendedFile*& ref = ExtendedRef(Kind);
    if (!ref && Value) {
        // A list coming or going is no change of the library itself.
        const bool wasModified = fModified;
        auto list = dynamic_cast<TExtendedFile*>(InsertNew(nullptr, VekDataTypes::ExtendedFile,
                                                           VekText(TExtendedFile::DescriptionText(Kind)), fCurUser,
                                                           false));
        fModified = wasModified;
        if (!list) {
            LogMessage(QStringLiteral("The automatic list could not be created: ") + path, lmExceptions);
            return;
        }
        ref = list;
        ApplyListDefaults(list, Kind);
        list->SetLocation(path, VekFileTypes::Local, true);
        if (OnExtendedCreate)
            OnExtendedCreate(Kind, list);
        list->SetModified(false);
    } else if (ref && !Value) {
        path = ref->GetLocalLocation();
        ref->Delete(true);  // leaves the tree through DeleteChild, which clears ref
        ref = nullptr;
    }
    if (!Value && DeleteStoredFile && !path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
        LogMessage(QStringLiteral("The automatic list file could not be deleted: ") + path, lmExceptions);
}

void TVekMainFile::SetClipboardCacheActive(bool Value) { SwitchExtended(ExtendedTypes::ClipCache, Value, true); }
void TVekMainFile::SetLastItemsActive(bool Value) { SwitchExtended(ExtendedTypes::LastUsed, Value, true); }
void TVekMainFile::SetLastSentenceActive(bool Value) { SwitchExtended(ExtendedTypes::LastSentence, Value, true); }
void TVekMainFile::SetAutoCorrectFolderActive(bool Value) { SwitchExtended(ExtendedTypes::AutoCorrect, Value, true); }

TExtendedFile* TVekMainFile::ReaderCreateExtended(TExtendedType Kind)
{
    ExtendedSwitch(Kind) = true;
    TExtendedFile*& ref = ExtendedRef(Kind);
    if (!ref) {
        const bool wasModified = fModified;
        auto list = dynamic_cast<TExtendedFile*>(
            TCustomVekFile::Add(VekDataTypes::ExtendedFile, VekText(TExtendedFile::DescriptionText(Kind)), fCurUser,
                                false));
        fModified = wasModified;
        if (!list)
            return nullptr;
        ref = list;
        ApplyListDefaults(list, Kind);
        list->fLocalLocation = ExtendedFilePath(Kind);
        if (OnExtendedCreate)
            OnExtendedCreate(Kind, list);
        list->SetModified(false);
    }
    return ref;
}

void TVekMainFile::CreateDefaultFile()
{
    if (FilesCount() > 0)
        return;
    // The autocorrect list holds what the program learned and is meant to last: its
    // file stays; the other lists start empty.
    for (TExtendedType k = ExtendedTypes::ClipCache; k <= ExtendedTypes::LastSentence; ++k)
        SwitchExtended(k, false, k != ExtendedTypes::AutoCorrect);
    const QString folder = DocumentsPath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        LogMessage(QStringLiteral("The documents folder cannot be created: ") + folder, lmExceptions);
    auto file = dynamic_cast<TCustomVekFile*>(
        InsertNew(fLastChild, VekDataTypes::PhraseFile, VekText(1000), fCurUser, false));
    if (!file) {
        LogMessage(QStringLiteral("The default phrase file could not be created"), lmExceptions);
        return;
    }
    file->fAskForPassword = true;
    file->SetLocation(folder + DefaultPhraseFileName, VekFileTypes::Local, true);
}

// ------------------------------------------------------------------ wait list

void TVekMainFile::AddToWaitList(TCustomVekFile* Data)
{
    if (!Data || Data->Connected() || !Data->fDoUDP || UDPWaitList.contains(Data))
        return;
    UDPWaitList.append(Data);
    EnableUDPSearch();
}

void TVekMainFile::DeleteFromWaitList(TCustomVekFile* Data)
{
    if (!UDPWaitList.removeOne(Data))
        return;
    if (UDPWaitList.isEmpty())
        DisableUDPSearch();
}

void TVekMainFile::EnableUDPSearch()
{
    if (udpCallbackFunc)
        udpCallbackFunc(true);
}

void TVekMainFile::DisableUDPSearch()
{
    if (udpCallbackFunc)
        udpCallbackFunc(false);
}

void TVekMainFile::DoUDPServerFound(const QString& NewServer, bool& Accepted)
{
    // No server discovery runs in this system.
    Q_UNUSED(NewServer);
    Q_UNUSED(Accepted);
}

// ------------------------------------------------------------------ the open files list

QString OpenFilesListText(TVekMainFile& Main)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n");
    for (TCustomVekFile* f : Main.FileList)
        if (f->DataType() == VekDataTypes::PhraseFile)
            text += f->GenXMLNode(false);
    // The automatic lists that are on, by their elements: each comes back from its own
    // file in the documents folder.
    for (TExtendedType k = ExtendedTypes::ClipCache; k <= ExtendedTypes::LastSentence; ++k)
        if (Main.ExtendedFile(k)) {
            const QString element = TExtendedFile::ElementName(k);
            text += QLatin1Char('<') + element + QStringLiteral(">\r\n</") + element + QStringLiteral(">\r\n");
        }
    text += QStringLiteral("</xml>\r\n");
    return text;
}

bool SaveOpenFilesList(const QString& Path, const QString& Text, QString* Error)
{
    const QByteArray bytes = Text.toUtf8();
    {
        QFile stored(Path);
        if (stored.open(QIODevice::ReadOnly) && stored.size() == bytes.size() && stored.readAll() == bytes)
            return true;
    }
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !CommitSaveFile(f)) {
        if (Error)
            *Error = f.errorString();
        return false;
    }
    return true;
}

bool LoadOpenFilesList(TVekMainFile& Main, const QString& Path, QString* Error)
{
    // A list that cannot be used is kept beside, since the next save would write the
    // list of this run over it.
    auto keepAside = [&](const QString& Why) {
        const QString kept = Path + QStringLiteral(".damaged");
        QFile::remove(kept);
        QFile::rename(Path, kept);
        if (Error)
            *Error = QStringLiteral("The list of open phrase files could not be used (kept as %1): %2").arg(kept, Why);
        return false;
    };
    QString text;
    QFile f(Path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            const QString why = f.errorString();
            Main.LoadFromXML(QString());
            return keepAside(why);
        }
        text = QString::fromUtf8(f.readAll());
        f.close();
        if (!text.contains(QLatin1String("<xml>"))) {
            Main.LoadFromXML(QString());
            return keepAside(QStringLiteral("not a list of phrase files"));
        }
    }
    try {
        // An empty text opens the default phrase file; so does a list without files,
        // at the end of the main file's load.
        // A list named in it loads itself from its own file at the end of its element.
        Main.LoadFromXML(text);
    } catch (const std::exception& e) {
        // A file element cut short may have made a file without a location: the start
        // is made afresh, as a first one.
        const QString why = QString::fromUtf8(e.what());
        Main.LoadFromXML(QString());
        return keepAside(why);
    }
    return true;
}
