// Merging a stored phrase file that another program changed (see FileMerge.h).

#include "model/FileMerge.h"

#include "core/Logger.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "model/FilePassword.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TMergeCallbacks& MergeCallbacks()
{
    static TMergeCallbacks callbacks;
    return callbacks;
}

TMergeAction& RememberedMergeAction()
{
    static TMergeAction action = maAsk;
    return action;
}

// ------------------------------------------------------------------ the lock

int& StoredFileLockTimeoutMs()
{
    static int timeout = 15000;
    return timeout;
}

namespace {

// The locks this process holds, for a child forked from it (the saving step at the end
// without a display): the child has the descriptors but none of the frames that would
// release them. A slot holds a descriptor plus one, 0 when free.
std::array<std::atomic<int>, 32> gHeldLocks{};

void NoteHeld(int Fd)
{
    for (std::atomic<int>& slot : gHeldLocks) {
        int free = 0;
        if (slot.compare_exchange_strong(free, Fd + 1))
            return;
    }
}

void NoteReleased(int Fd)
{
    for (std::atomic<int>& slot : gHeldLocks) {
        int held = Fd + 1;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}

} // namespace

void TStoredFileLock::ReleaseInherited()
{
    for (std::atomic<int>& slot : gHeldLocks)
        if (const int held = slot.exchange(0); held > 0) {
            ::flock(held - 1, LOCK_UN);
            ::close(held - 1);
        }
}

QString TStoredFileLock::LockPathOf(const QString& StoredFile)
{
    const QFileInfo fi(StoredFile);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".lock");
}

bool TStoredFileLock::Acquire(const QString& StoredFile, int TimeoutMs, QString* Why)
{
    Release();
    const QByteArray path = QFile::encodeName(LockPathOf(StoredFile));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (Why)
            *Why = QStringLiteral("The lock file %1 cannot be opened: %2")
                       .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fFd = fd;
            NoteHeld(fd);
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (Why)
                *Why = QStringLiteral("The phrase file cannot be locked: ") + QString::fromLocal8Bit(strerror(errno));
            break;
        }
        if (t.elapsed() >= TimeoutMs) {
            if (Why)
                *Why = QStringLiteral("The phrase file is being saved by another program");
            break;
        }
        QThread::msleep(10);
    }
    ::close(fd);
    return false;
}

void TStoredFileLock::Release()
{
    if (fFd < 0)
        return;
    NoteReleased(fFd);
    ::flock(fFd, LOCK_UN);
    ::close(fFd);
    fFd = -1;
}

QString StoredFileStamp(const QString& Path)
{
    struct stat st {};
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2.%3:%4")
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_mtim.tv_sec))
        .arg(qlonglong(st.st_mtim.tv_nsec))
        .arg(qlonglong(st.st_size));
}

// ------------------------------------------------------------------ the merge

namespace {

// Dates that print alike in a phrase document count as equal: 15 digits keep today's
// dates to about 10 µs.
bool SameDate(TDateTime A, TDateTime B) { return std::fabs(A - B) < 1.5e-10; }
bool After(TDateTime A, TDateTime B) { return A > B && !SameDate(A, B); }

// OnStartSync and OnEndSync around one merge, on every way out.
struct TSyncBracket {
    TCustomVekFile* F;
    explicit TSyncBracket(TCustomVekFile* File) : F(File)
    {
        if (F->ParentMainFile() && F->ParentMainFile()->OnStartSync)
            F->ParentMainFile()->OnStartSync(F);
    }
    ~TSyncBracket()
    {
        if (F->ParentMainFile() && F->ParentMainFile()->OnEndSync)
            F->ParentMainFile()->OnEndSync(F);
    }
};

// The items of a folder's subtree, parents before their children.
void SubtreeInOrder(TCustomVekFolder* Folder, std::vector<TCustomVekData*>& Out)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        Out.push_back(c);
        if (auto* f = dynamic_cast<TCustomVekFolder*>(c))
            SubtreeInOrder(f, Out);
    }
}

QString MergeText(int Number, const char* English)
{
    const QString t = VekText(Number);
    return t.isEmpty() ? QString::fromUtf8(English) : t;
}

// The number by which both versions know an item: a phrase file is always 1 (its own
// number is not kept once it is linked into a library), none is 0.
int MergeID(const TCustomVekData* Item)
{
    if (!Item)
        return 0;
    return Item->IsPhraseFile() ? 1 : Item->RawID();
}

int Depth(TCustomVekData* Item)
{
    if (!Item)
        return 0;
    if (auto folder = dynamic_cast<TCustomVekFolder*>(Item))
        return folder->Level();
    return Item->ParentData() ? Item->ParentData()->Level() + 1 : 0;
}

} // namespace

void TCustomVekFile::RememberSyncedVersion(const QString& Stamp)
{
    fStoredStamp = Stamp;
    fBaseKnown = true;
    lastSyncDate = VekNowUTC();
    fKnownIDs.clear();
    fKnownIDs.reserve(size_t(IDs.Count()));
    for (int i = 0; i < IDs.Count(); ++i)
        fKnownIDs.push_back(IDs.GetItem(i)->Value);
}

bool TCustomVekFile::WasKnown(int ID) const
{
    return std::binary_search(fKnownIDs.begin(), fKnownIDs.end(), ID);
}

int TCustomVekFile::MergeChanges(TDateTime ADate)
{
    if (RememberedMergeAction() == maKeepOwn || IsExtended() || IsMainFileRoot())
        return mgNothing;
    if (IsSW())
        return MergeSWChanges();
    // A downloaded version (fMergeBytes) is told by its date; a local one by its stamp.
    const bool downloaded = fMergeBytes != nullptr;
    if (!downloaded && fFileType != VekFileTypes::Local)
        return mgNothing;
    const QString path = downloaded ? GetCurrentFile(false) : GetLocalLocation();
    const QString stamp = downloaded ? QString::number(ADate, 'f', 10) : StoredFileStamp(path);
    if (stamp.isEmpty() || stamp == fStoredStamp || (!downloaded && StoredFileReadOnly(path)))
        return mgNothing;
    if (downloaded ? fMergeBytes->isEmpty() : QFileInfo(path).size() == 0)
        return mgNothing;  // nothing stored that could be lost

    TSyncBracket bracket(this);

    // The other version, read as a file of its own; it asks for its password when that
    // differs from the own one.
    auto otherFile = std::make_unique<TVekFile>(nullptr, nullptr, nullptr, QString(), QString());
    TCustomVekFile* other = otherFile.get();
    other->fLocalLocation = path;
    other->fPwd = fPwd;
    other->AksForPwdIfNotSame = true;
    // It stays "loading" for its whole life: it never counts as modified and never
    // saves itself.
    other->fLoadingFromFile = true;
    other->SkipSave = true;
    try {
        if (downloaded)
            other->ReadStoredBytes(*fMergeBytes);
        else
            other->ReadStoredFile(path);
    } catch (const EVekPassError& e) {
        LogMessage(QStringLiteral("Merge: the password of the stored version was not given: ") + path, lmExceptions);
        return mgStoredProtected;
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Merge: the stored version cannot be read: %1: %2").arg(path, e.Message()),
                   lmExceptions);
        return mgStoredDamaged;
    }
    if (!other->FirstChild() && other->fPwd == fPwd)
        return mgNothing;

    LogMessage(QStringLiteral("Merge: the stored version of %1 changed since it was read").arg(path), lmData);
    PrepareForWriting();
    fNextID = std::max(fNextID, other->fNextID);
    fLastEditUser = other->fLastEditUser;

    std::vector<TMergeChange> records;
    TMergeAction action = RememberedMergeAction() == maMerge ? maMerge : maAsk;
    bool stop = false;
    auto record = [&](TMergeState State, TCustomVekData* Own, TCustomVekData* T) {
        if ((Own && Own->IsPhraseFile()) || (T && T->IsPhraseFile()))
            return;
        if (State == msRemoved && !Own) {
            // Only in the other version: new there, unless this tree had it when it
            // last met the stored file (then it was deleted here); an item the other
            // user changed since comes back. Without that knowledge (a tree read from
            // its cache copy) nothing of the other's is dropped.
            if (fBaseKnown && WasKnown(T->RawID()) && !After(T->ModDate(), lastSyncDate))
                return;
            State = msAdd;
        } else if (State == msRemoved) {
            // Only here: new here, or deleted there; an item changed here since stays.
            if (!fBaseKnown || !WasKnown(Own->RawID()) || After(Own->ModDate(), OwnChangesSince()))
                State = msKeepOwn;
        } else if (State == msModified && !(Own->ModDate() < T->ModDate() && !SameDate(Own->ModDate(), T->ModDate()))) {
            State = msKeepOwn;
        }
        if (State == msKeepOwn)
            return;  // nothing to apply
        if (action == maAsk) {
            const auto& ask = MergeCallbacks().AskMergeAction;
            action = ask ? ask(this, other) : maMerge;
            if (action != maMerge) {
                stop = true;
                return;
            }
        }
        if (MergeCallbacks().MergeChange)
            MergeCallbacks().MergeChange(this, Own, State, T);
        records.push_back({State, maMerge, Own ? Own->RawID() : -1, T});
    };

    // Both number lists in ascending order at once.
    const TDataIntegerList& own = IDs;
    const TDataIntegerList& theirs = other->IDs;
    int j = 0;
    for (int i = 0; i < own.Count() && !stop; ++i) {
        const int id = own.GetItem(i)->Value;
        auto O = static_cast<TCustomVekData*>(own.GetItem(i)->Data);
        while (j < theirs.Count() && theirs.GetItem(j)->Value < id && !stop)
            record(msRemoved, nullptr, static_cast<TCustomVekData*>(theirs.GetItem(j++)->Data));
        if (stop)
            break;
        if (j < theirs.Count() && theirs.GetItem(j)->Value == id) {
            auto T = static_cast<TCustomVekData*>(theirs.GetItem(j++)->Data);
            // An own item that never left this program cannot be the other's item,
            // even when both were made in the same millisecond.
            if (!SameDate(O->CreateDate(), T->CreateDate()) || (fBaseKnown && !WasKnown(id)))
                record(msIdClash, O, T);
            else if (!SameDate(O->ModDate(), T->ModDate()))
                record(msModified, O, T);
        } else {
            record(msRemoved, O, nullptr);
        }
    }
    for (; j < theirs.Count() && !stop; ++j)
        record(msRemoved, nullptr, static_cast<TCustomVekData*>(theirs.GetItem(j)->Data));

    int result = mgMerged;
    if (action == maKeepOwn) {
        SetModified(true);
        result = mgKeptOwn;
    } else if (action == maTakeOther) {
        const int pwd = MergePassword(other);
        const QString ownPwd = fPwd;
        const bool ownStart = fPwdOnStart, ownOpen = fPwdOnOpen;
        fModified = false;
        if (downloaded)
            ReplaceWithBytes(*fMergeBytes);
        else
            Load();
        SetModified(false);
        if (pwd == 4) {
            fPwd = ownPwd;
            fPwdOnStart = ownStart;
            fPwdOnOpen = ownOpen;
            fModified = false;
            SetModified(true);
        }
        ShowPasswordMergeResult(pwd);
        return mgTookOther;
    } else {
        const int pwd = MergePassword(other);
        if (pwd == 1 || pwd == 2)
            SetModified(true);
        if (!records.empty()) {
            SetModified(true);
            ApplyMergeChanges(records);
            if (MergeCallbacks().RefreshShownItem)
                MergeCallbacks().RefreshShownItem();
        }
        ShowPasswordMergeResult(pwd);
    }
    // The stored version is now part of this tree: it is the base of the next merge.
    fStoredStamp = stamp;
    // An item of theirs that is not in this tree counts as known only when it was
    // deleted here (known before); one that did not come in stays new for the next merge.
    std::vector<int> theirIDs;
    theirIDs.reserve(size_t(theirs.Count()));
    for (int k = 0; k < theirs.Count(); ++k) {
        const int id = theirs.GetItem(k)->Value;
        if (FindByID(id) || WasKnown(id))
            theirIDs.push_back(id);
    }
    fKnownIDs.swap(theirIDs);
    fBaseKnown = true;
    lastSyncDate = VekNowUTC();
    return result;
}

TDateTime TCustomVekFile::OwnChangesSince() const
{
    // The own changes are those after the last meeting with the stored file or the last
    // opening of an editing bracket, whichever came first.
    if (lastSyncDate > 0 && (lastSessionDate <= 0 || lastSyncDate < lastSessionDate))
        return lastSyncDate;
    return lastSessionDate;
}

void TCustomVekFile::ShowPasswordMergeResult(int Result)
{
    int text = 0;
    const char* english = "";
    switch (Result) {
    case 1: text = 2982; english = "The phrase file now has the password of the other version."; break;
    case 2: text = 1918; english = "The password was removed."; break;
    case 4: text = 1919; english = "The password of the phrase file was not changed."; break;
    default: return;
    }
    ShowMessageBox(MergeText(text, english), MergeText(837, "Information"), mbOK);
}

int TCustomVekFile::MergePassword(TCustomVekFile* Other)
{
    if (SameDate(fPwdDate, Other->fPwdDate) || (fPwdDate > 0 && !(fPwdDate < lastFileDate)))
        return 0;
    int result = 0;
    int answer = mrYes;
    const QString where = ShortenTextMiddle(Other->GetLocalLocation(), 60, 8, 6, u"/\\");
    if (!fPwd.isEmpty() && Other->fPwd.isEmpty()) {
        answer = ShowMessageBox(
            SafeFormat(MergeText(2983, "The other version of %s (saved by %s) has no password. Remove yours too?"),
                       {where, Other->fLastEditUser}),
            MergeText(823, "Information"), mbYesNo);
        result = 2;
    } else if (fPwd != Other->fPwd) {
        answer = ShowMessageBox(
            SafeFormat(MergeText(2984, "The other version of %s (saved by %s) has another password. Take it over?"),
                       {where, Other->fLastEditUser}),
            MergeText(823, "Information"), mbYesNo);
        result = 1;
    }
    if (answer != mrYes)
        return 4;
    fPwd = Other->fPwd;
    fPwdOnStart = Other->fPwdOnStart;
    fPwdOnOpen = Other->fPwdOnOpen;
    fPwdDate = Other->fPwdDate;
    return result;
}

void TCustomVekFile::ApplyMergeChanges(std::vector<TMergeChange>& Records)
{
    // Higher states first; among additions and modifications the deeper item, then the
    // later place, first. Applied from the end: additions shallow before deep and in
    // increasing place, then modifications, then removals.
    std::stable_sort(Records.begin(), Records.end(), [](const TMergeChange& a, const TMergeChange& b) {
        if (a.State != b.State)
            return a.State > b.State;
        if (a.State > msModified)
            return false;
        const int da = Depth(a.SecondData), db = Depth(b.SecondData);
        if (da != db)
            return da > db;
        return a.SecondData->Position > b.SecondData->Position;
    });
    auto& shared = SharedDataModelSettings();
    const bool wasMerging = shared.MergeRunning;
    shared.MergeRunning = true;
    if (fParentMainFile)
        fParentMainFile->BeginUpdate();
    // Additions whose parent or neighbours are additions themselves find their place in
    // a later pass.
    bool progress = true;
    while (progress) {
        progress = false;
        for (size_t k = Records.size(); k-- > 0;) {
            if (Records[k].State > msAdd)
                break;
            if (ApplyMergeChange(Records[k], false)) {
                Records.erase(Records.begin() + qsizetype(k));
                progress = true;
            }
        }
    }
    for (size_t k = Records.size(); k-- > 0;)
        ApplyMergeChange(Records[k], true);
    Records.clear();
    if (fParentMainFile)
        fParentMainFile->EndUpdate();
    shared.MergeRunning = wasMerging;
}

bool TCustomVekFile::ApplyMergeChange(const TMergeChange& Change, bool AnyPlace)
{
    TCustomVekData* O = Change.OwnData >= 0 ? FindByID(Change.OwnData) : nullptr;
    TCustomVekData* T = Change.SecondData;
    switch (Change.State) {
    case msIdClash:
    case msAdd: {
        // The own item that holds the number gives it up first.
        if (Change.State == msIdClash && O) {
            if (!MergeAddItem(T, O, AnyPlace))
                return false;
            const TDateTime now = VekNowUTC();
            O->SetID(GetNextID(O));
            O->SetCreateDate(now);
            O->SetModDate(now);
            LogMessage(QStringLiteral("Merge: Item got new ID: %1 [%2]").arg(O->Description()).arg(O->RawID()),
                       lmData);
            return true;
        }
        return MergeAddItem(T, nullptr, AnyPlace);
    }
    case msModified:
        if (!O)
            return false;
        O->Assign(T);
        LogMessage(QStringLiteral("Merge: Item modified: %1 [%2]").arg(O->Description()).arg(O->RawID()), lmData);
        MergeMoveItem(O, T);
        return true;
    case msRemoved:
        if (!O)
            return false;
        LogMessage(QStringLiteral("Merge: Item removed: %1 [%2]").arg(O->Description()).arg(O->RawID()), lmData);
        O->Delete(false);
        return true;
    default: return false;
    }
}

bool TCustomVekFile::MergeAddItem(TCustomVekData* T, TCustomVekData* Clashing, bool AnyPlace)
{
    if (!T->ParentData())
        throw EVekDataError(QStringLiteral("Merge Error: creating root node!"));
    auto findOwn = [&](TCustomVekData* X) -> TCustomVekData* {
        if (!X)
            return nullptr;
        TCustomVekData* own = FindByID(X->RawID());
        return own == Clashing ? nullptr : own;
    };
    auto P = T->ParentData()->IsPhraseFile() ? this : dynamic_cast<TCustomVekFolder*>(findOwn(T->ParentData()));
    TCustomVekData* Pr = findOwn(T->PrevData());
    TCustomVekData* Nx = findOwn(T->NextData());
    if (Pr && Pr->ParentData() != P)
        Pr = nullptr;
    if (Nx && Nx->ParentData() != P)
        Nx = nullptr;
    const bool sameParent =
        P && (P == this || SameDate(P->CreateDate(), T->ParentData()->CreateDate()));
    const bool placed = sameParent && (!T->PrevData() || Pr || Nx);
    if (!placed && !AnyPlace) {
        LogMessage(QStringLiteral("Merge: failed to add data: %1 [%2]").arg(T->Description()).arg(T->RawID()), lmData);
        return false;
    }
    if (!placed) {
        // Another user's item is never dropped: without its place it goes to the end
        // of its folder, or of the file.
        if (!sameParent)
            P = this;
        Pr = P->LastChild();
        Nx = nullptr;
    }
    TCustomVekData* added = (!Pr && T->PrevData() && Nx)
                                ? P->InsertNewBefore(Nx, T->DataType(), T->Description(), QString(), false)
                                : P->InsertNew(Pr, T->DataType(), T->Description(), QString(), false);
    if (!added)
        return false;
    added->Assign(T);
    if (Clashing)
        Clashing->SetID(-1);
    added->SetID(T->RawID());
    LogMessage(QStringLiteral("Merge: New item added: %1 [%2]").arg(T->Description()).arg(T->RawID()), lmData);
    return true;
}

void TCustomVekFile::MergeMoveItem(TCustomVekData* O, TCustomVekData* T)
{
    MergeMoveItemBy(
        O, T, [](const TCustomVekData* D) { return D ? QString::number(MergeID(D)) : QString(); },
        [this](const TCustomVekData* D) -> TCustomVekData* {
            return D->IsPhraseFile() ? this : FindByID(D->RawID());
        });
}

void TCustomVekFile::MergeMoveItemBy(TCustomVekData* O, TCustomVekData* T,
                                     const std::function<QString(const TCustomVekData*)>& Key,
                                     const std::function<TCustomVekData*(const TCustomVekData*)>& Own)
{
    if (!O->ParentData() || !T->ParentData())
        return;
    if (Key(O->ParentData()) == Key(T->ParentData()) &&
        (Key(O->PrevData()) == Key(T->PrevData()) || Key(O->NextData()) == Key(T->NextData())))
        return;
    auto P = dynamic_cast<TCustomVekFolder*>(Own(T->ParentData()));
    if (!P || P == O || P->IsChildOf(O)) {
        LogMessage(QStringLiteral("Merge Error: Wrong parent data!"), lmData);
        return;
    }
    TCustomVekData* Pr = T->PrevData() ? Own(T->PrevData()) : nullptr;
    TCustomVekData* Nx = T->NextData() ? Own(T->NextData()) : nullptr;
    if (Pr && (Pr->ParentData() != P || Pr == O))
        Pr = nullptr;
    if (Nx && (Nx->ParentData() != P || Nx == O))
        Nx = nullptr;
    // Linking an item elsewhere gives it a new number; a moved item keeps its own.
    const int id = O->RawID();
    O->ParentData()->Remove(O);
    if (Pr || !Nx)
        P->InsertAfter(Pr, O, false);
    else
        P->InsertBefore(Nx, O, false);
    O->SetID(id);
    LogMessage(QStringLiteral("Merge: Item moved: %1 [%2]").arg(O->Description(), Key(O)), lmData);
}

int TCustomVekFile::MergeSWChanges()
{
    const QString path = GetLocalLocation();
    const QString stamp = StoredFileStamp(path);
    if (stamp.isEmpty() || stamp == fStoredStamp || StoredFileReadOnly(path) || QFileInfo(path).size() == 0)
        return mgNothing;
    TSyncBracket bracket(this);
    auto otherFile = std::make_unique<TVekFile>(nullptr, nullptr, nullptr, QString(), QString());
    TCustomVekFile* other = otherFile.get();
    other->fLocalLocation = path;
    other->fLoadingFromFile = true;
    other->SkipSave = true;
    try {
        other->ReadStoredFile(path);
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Merge: the stored version cannot be read: %1: %2").arg(path, e.Message()),
                   lmExceptions);
        return mgStoredDamaged;
    }
    // What this tree was read from: anything created or changed since is news. The
    // library keeps whole seconds, so the second of the base counts as news too: an
    // addition of the other user is never taken for a deletion here.
    // A date read back from the library lies up to a microsecond below its second.
    const auto second = [](TDateTime D) { return std::floor(D * 86400.0 + 1e-3); };
    const double base = second(lastFileDate);
    const auto newSince = [&](const TCustomVekData* D) {
        return second(D->CreateDate()) >= base || second(D->ModDate()) >= base;
    };
    std::vector<TCustomVekData*> additions;  // the other's items, parents first
    QStringList modified, removed;           // own items by UUID
    std::vector<TCustomVekData*> theirs;
    SubtreeInOrder(other, theirs);
    for (TCustomVekData* T : theirs) {
        if (T->DataType() != VekDataTypes::SWGroup && T->DataType() != VekDataTypes::SWData)
            continue;
        TCustomVekData* O = FindByUUID(T->UUID());
        if (!O) {
            // New there; one that is old there was deleted here.
            if (newSince(T))
                additions.push_back(T);
        } else if (O->DataType() == VekDataTypes::SWData && T->DataType() == VekDataTypes::SWData &&
                   After(T->ModDate(), O->ModDate())) {
            modified << T->UUID();
        }
    }
    for (int i = 0; i < UIDs.Count(); ++i) {
        auto* O = static_cast<TCustomVekData*>(UIDs.GetItem(i)->Data);
        // Gone there: deleted by the other user, unless it is new or changed here.
        if (!other->FindByUUID(UIDs.GetItem(i)->Value) && !newSince(O))
            removed << UIDs.GetItem(i)->Value;
    }
    if (additions.empty() && modified.isEmpty() && removed.isEmpty()) {
        fStoredStamp = stamp;
        return mgNothing;
    }
    TMergeAction action = RememberedMergeAction() == maMerge ? maMerge : maAsk;
    if (action == maAsk) {
        const auto& ask = MergeCallbacks().AskMergeAction;
        action = ask ? ask(this, other) : maMerge;
    }
    if (action == maKeepOwn) {
        SetModified(true);
        return mgKeptOwn;
    }
    if (action == maTakeOther) {
        fModified = false;
        Load();
        SetModified(false);
        return mgTookOther;
    }
    SetModified(true);
    // The items take the other's dates: applying a change stamps nothing.
    struct TMerging {
        TMerging() { SharedDataModelSettings().MergeRunning = true; }
        ~TMerging() { SharedDataModelSettings().MergeRunning = false; }
    } merging;
    for (TCustomVekData* T : additions) {
        TCustomVekData* parentItem = T->ParentData() == other ? this : FindByUUID(T->ParentData()->UUID());
        auto* parent = dynamic_cast<TCustomVekFolder*>(parentItem);
        if (!parent) {
            LogMessage(QStringLiteral("Merge: failed to add data: %1 [%2]").arg(T->Description(), T->UUID()), lmData);
            continue;
        }
        TCustomVekData* prev = T->PrevData() ? FindByUUID(T->PrevData()->UUID()) : nullptr;
        if (prev && prev->ParentData() != parent)
            prev = nullptr;
        TCustomVekData* added =
            parent->InsertNew(prev ? prev : parent->LastChild(), T->DataType(), T->Description(), QString(), false);
        if (!added)
            continue;
        added->Assign(T);
        added->SetUUID(T->UUID());
        if (auto* d = dynamic_cast<TVekData*>(added))
            d->UpdateAutotext();
        LogMessage(QStringLiteral("Merge: New item added: %1 [%2]").arg(T->Description(), T->UUID()), lmData);
    }
    for (const QString& uuid : modified)
        if (TCustomVekData* O = FindByUUID(uuid)) {
            TCustomVekData* T = other->FindByUUID(uuid);
            O->Assign(T);
            if (auto* d = dynamic_cast<TVekData*>(O))
                d->UpdateAutotext();
            LogMessage(QStringLiteral("Merge: Item modified: %1 [%2]").arg(O->Description(), uuid), lmData);
            MergeMoveItemBy(
                O, T, [](const TCustomVekData* D) { return D ? D->UUID() : QString(); },
                [this, other](const TCustomVekData* D) -> TCustomVekData* {
                    return D == other ? this : FindByUUID(D->UUID());
                });
        }
    for (const QString& uuid : removed)
        if (TCustomVekData* O = FindByUUID(uuid)) {
            LogMessage(QStringLiteral("Merge: Item removed: %1 [%2]").arg(O->Description(), uuid), lmData);
            O->Delete(false);
        }
    if (MergeCallbacks().RefreshShownItem)
        MergeCallbacks().RefreshShownItem();
    fStoredStamp = stamp;
    lastFileDate = FileDateUTC(path);
    return mgMerged;
}
