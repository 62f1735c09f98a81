// Loading a phrase file: from its location or its cache copy, reading the archive and
// its document, setting a damaged file aside; and the file's password.

#include "model/VekFile.h"
#include "model/VekFileInternal.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/Scrambler.h"
#include "core/VekDialogs.h"
#include "core/VekXMLParser.h"
#include "model/DetachedFolders.h"
#include "model/ExtendedFile.h"
#include "model/FilePassword.h"
#include "model/LoadHeap.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/RemoteFile.h"
#include "model/StatusThread.h"
#include "model/VekArchiveAccess.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/FirebirdStore.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Documents from this size on are read ahead on a thread of their own, in chunks of a
// 128th of the document (32 to 256 KiB), 8 of them.
constexpr qint64 kReadAheadFrom = 1 << 20;
constexpr int kReadAheadChunks = 8;

// Reads what is left of an archive entry through Read, whose entry check at the end
// raises EVekDamagedError when the entry is damaged; with a Budget, no more than that
// many bytes (a document the reader refused for its content is not inflated on).
template <class TRead>
void ReadToTheEnd(TRead& Read, qint64 Budget = -1)
{
    char rest[4096];
    for (qint64 n = 0; Budget < 0 || n < Budget;) {
        const qint64 got = Read(rest, sizeof rest);
        if (got <= 0)
            return;
        n += got;
    }
}

// What is read on after the reader refused a document, to see whether the entry was
// damaged: a library's usual rest, never a large document's whole.
constexpr qint64 kDamageCheckBudget = qint64(16) << 20;

qint64 ReadAheadChunk(qint64 DocumentBytes)
{
    return std::clamp<qint64>(DocumentBytes / 128, 32 * 1024, 256 * 1024);
}

}  // namespace

int SupportedFileFormat()
{
    return qMax(ParseVersionNumber(GetFileVersionText(QCoreApplication::applicationFilePath()), 3), CurrentFileVersion);
}

// ------------------------------------------------------------------ loading

void TCustomVekFile::Load()
{
    if (fParentMainFile && fParentMainFile != this && !IsNetwork())
        fParentMainFile->DeleteFromWaitList(this);
    UIDs.Clear();
    switch (fFileType) {
    case VekFileTypes::Local: LoadFromLocal(); break;
    case VekFileTypes::NetworkServer: LoadFromServer(); break;
    case VekFileTypes::URL: LoadFromURL(); break;
    case VekFileTypes::FTP: LoadFromFTP(); break;
    case VekFileTypes::SQLServer: LoadFromSQLServer(); break;
    case VekFileTypes::DropBox: LoadFromDropBox(); break;
    default: break;
    }
}

void TCustomVekFile::LoadFromServer()
{
    // The network-server kind has no loader: its state only feeds the status display.
}

void TCustomVekFile::HandleLoadError(int Reason, const QString& Text, bool ShowBox, const QString& Why)
{
    LogMessage(QStringLiteral("Loading failed: %1: %2").arg(GetCurrentFile(false), Text), lmExceptions);
    if (IsExtended()) {
        // An automatic list that cannot be read simply starts empty.
        Clear();
        return;
    }
    // Whatever was read so far goes: the file shows empty and read-only until it loads.
    Clear();
    SetBlockWrite(Reason);
    // The user reads the file's name and the reason in words; the reader's own text,
    // which may quote the damaged bytes, stays in the log.
    const QString message = SafeFormat(FileText(3707),
                                       {GetCurrentFile(false), Why});
    if (Reason == 2) {
        LastFileLoadError().Text = message;
        LastFileLoadError().File = this;
        PendingFileLoadErrors().append(LastFileLoadError());
        if (MainWindowHandle)
            PostMessageTo(MainWindowHandle, WM_FILELOADERROR, WPARAM(fFileType), 0);
    }
    if (ShowBox)
        ShowMessageBox(message, FileText(825), mbOK | mbUnasked);
}

bool TCustomVekFile::SetAsideDamaged(const QString& Path, const QString& Text, int Why)
{
    // Only the main phrase file: without it nothing can be added at all. Other files
    // stay where they are, read-only, for their owner to mend or remove.
    if (!fParentMainFile || fParentMainFile->MainFile() != this || fFileType != VekFileTypes::Local || IsExtended())
        return false;
    const QFileInfo fi(Path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString aside;
    // Never over another kept file: a second damaged file in the same second gets a number.
    for (int n = 1; n < 100 && (aside.isEmpty() || QFileInfo::exists(aside)); ++n)
        aside = fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral(".damaged-") + stamp +
                (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
    // The entry itself is moved (a link, a folder or a pipe as it is; nothing is opened).
    if (QFileInfo::exists(aside) ||
        ::rename(QFile::encodeName(Path).constData(), QFile::encodeName(aside).constData()) != 0) {
        LogMessage(QStringLiteral("The damaged file %1 could not be moved aside").arg(Path), lmExceptions);
        return false;
    }
    LogMessage(QStringLiteral("Loading failed: %1: %2\r\nThe file was moved aside to %3; a new phrase file starts")
                   .arg(Path, Text, aside),
               lmExceptions);
    // The library starts empty and writable; its new file is written at the next save.
    Clear();
    SetBlockWrite(0);
    fReadOnly = false;
    ShowMessageBox(SafeFormat(FileText(3700),
                              {Path, FileText(Why), aside}),
                   FileText(825), mbOK);
    return true;
}

void TCustomVekFile::LoadFromLocal()
{
    const QString path = GetLocalLocation();
    LogMessage(QStringLiteral("Loading Local file: ") + path, lmData);
    fCacheLoaded = false;
    fCanWrite = true;
    SetBlockWrite(0);
    fReadOnly = false;
    LogMessage(QStringLiteral("Check if file exists: ") + path, lmData);
    const QFileInfo fi(path);
    // Something other than a phrase file in its place (a folder, a device, a pipe, and
    // for the main file an empty file, which no save leaves) is a damaged file: kept
    // aside with a message, and never read, written through or replaced.
    int odd = NotAFileReason(path);
    if (odd == 0 && IsMainFile() && !IsExtended() && fi.isFile() && fi.size() == 0)
        odd = 3729;
    if (odd != 0) {
        Clear();
        SetLoading(true);
        const QString text = FileText(odd);
        if (!SetAsideDamaged(path, text, odd))
            HandleLoadError(4, text, true, text);
        SetLoading(false);
        if (fParentMainFile && fParentMainFile->OnDataUpdated)
            fParentMainFile->OnDataUpdated(this);
        return;
    }
    if (!path.isEmpty() && fi.isFile() && fi.size() > 0) {
        // Taken before reading: a version stored meanwhile is merged at the next save.
        const QString stamp = StoredFileStamp(path);
        Clear();
        SetLoading(true);
        RealLoading = true;
        if (fParentMainFile)
            fParentMainFile->BeginUpdate();
        try {
            ReadStoredFile(path);
            SetDefaultDescription();
            fAskForPassword = false;
            fAskIfOnStart = false;
            AksForPwdIfNotSame = false;
            SetReadOnly(StoredFileReadOnly(path));
            RememberSyncedVersion(stamp);
            SaveCacheCopy();
        } catch (const EVekPassError& e) {
            HandleLoadError(3, e.Message(), false, QString());
        } catch (const EVekXMLError& e) {
            const int why = dynamic_cast<const EVekXMLNestingError*>(&e) ? 3706 : 3705;
            if (!SetAsideDamaged(path, e.Message(), why))
                HandleLoadError(2, e.Message(), false, FileText(why));
        } catch (const EVekDamagedError& e) {
            if (!SetAsideDamaged(path, e.Message(), e.Reason()))
                HandleLoadError(4, e.Message(), true, FileText(e.Reason()));
        } catch (const EVekFileError& e) {
            HandleLoadError(4, e.Message(), true, e.Message());
        } catch (const std::exception& e) {
            HandleLoadError(4, QString::fromUtf8(e.what()), true, QString::fromUtf8(e.what()));
        }
        if (fParentMainFile)
            fParentMainFile->EndUpdate();
        SetLoading(false);
        RealLoading = false;
    } else {
        SetDefaultDescription();
        LogMessage(QStringLiteral("File does not exist -> check if directory exists..."), lmData);
        if (IsMainFile() || IsExtended() || (!path.isEmpty() && fi.absoluteDir().exists())) {
            // A new file: empty and writable; the first save creates it.
            SetLoading(true);
            SetLoading(false);
            RememberSyncedVersion(QString());
        } else {
            // The location is unreachable: the cache copy stands in when there is one.
            LoadFromCache();
        }
    }
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
}

void TCustomVekFile::ReadStoredFile(const QString& Path)
{
    const bool sw = Path.endsWith(QLatin1String(".snipwright"), Qt::CaseInsensitive);
    if (sw && !SWLoader())
        throw EVekFileError(QStringLiteral("Snippet-tool libraries cannot be read: no reader is installed"));
    if (sw || !TPhraseArchive::LooksLikeArchive(Path)) {
        QFile f(Path);
        errno = 0;
        if (!f.open(QIODevice::ReadOnly))
            throw EVekFileError(FileErrorReason(errno, f.errorString()));
        // Plain documents (exports, older versions) and snippet-tool libraries are read
        // whole or from a file: never beyond what this machine holds.
        if (f.size() > TPhraseArchive::MemoryEntryCap())
            throw EVekDamagedError(TPhraseArchive::ErrorText(TArchiveError::EntryTooLarge),
                                   ArchiveDamageReason(TArchiveError::EntryTooLarge));
        if (sw)
            SWLoader()(this, f.readAll());
        else
            ReadDocument([&f](char* Data, qint64 Max) { return f.read(Data, Max); });
    } else {
        TArchiveError err = TArchiveError::None;
        QString message;
        auto zip = TPhraseArchive::OpenFile(Path, ScramblerKey, &err, &message);
        if (!zip && err == TArchiveError::Io)
            throw EVekFileError(message);
        if (!zip)
            throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + message + QLatin1Char(')'),
                                   ArchiveDamageReason(err));
        ReadArchive(*zip);
    }
    lastFileDate = FileDateUTC(Path);
}

void TCustomVekFile::ReadStoredBytes(const QByteArray& Data)
{
    if (!TPhraseArchive::LooksLikeArchive(Data)) {
        ReadPlainDocument(Data);
        return;
    }
    TArchiveError err = TArchiveError::None;
    QString message;
    auto zip = TPhraseArchive::OpenBytes(Data, ScramblerKey, &err, &message);
    // A failure of this machine (no memory, no archive library) says nothing of the bytes.
    if (!zip && err == TArchiveError::Io)
        throw EVekFileError(message);
    if (!zip)
        throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + message + QLatin1Char(')'),
                               ArchiveDamageReason(err));
    ReadArchive(*zip);
}

void TCustomVekFile::ReadPlainDocument(const QByteArray& Data)
{
    // Plain phrase XML of older versions and exports: no password, comment or version.
    fDocumentRootSeen = false;
    const TItemDateScope dates;
    ReadPhraseDocumentBytes(this, Data);
    FinishDocument();
}

void TCustomVekFile::ReadDocument(const TXMLByteSource& Read, TDetachedFolders* Folders)
{
    fDocumentRootSeen = false;
    const TItemDateScope dates;
    ReadPhraseDocumentChunks(this, Read, Folders);
    FinishDocument();
}

void TCustomVekFile::FinishDocument()
{
    // A load abandoned half way must never be saved over the stored file.
    if (XMLParseStop.load())
        throw EVekFileError(QStringLiteral("Loading was cancelled"));
    // Bytes without a phrase document are no phrase file, even when they hold no tag.
    if (!fDocumentRootSeen)
        throw EVekXMLError(QStringLiteral("XML Parsing Error: no phrase document found."));
    // The indexes grew by doubling as the items came; the room beyond them goes.
    IDs.ReleaseSpare();
    UIDs.ReleaseSpare();
    if (fParentMainFile)
        fParentMainFile->AutoList.ReleaseSpare();
}

void TCustomVekFile::ReadArchive(TPhraseArchive& Zip)
{
    TArchiveError err = TArchiveError::None;
    // The password entry is read meanwhile: its key is derived beside the document's.
    const auto passwordEntry = ReadPasswordEntryAside(Zip);
    // A large library takes its memory in one run (see LoadHeap.h). The heap grows, and
    // its first part is made present, while the entries' keys are derived: a fresh huge
    // page can take milliseconds to be made present, which the load's first items would
    // otherwise wait for. The pages ahead are followed once the items are built.
    // (A document stated beyond what is ever read is refused below: nothing grows for it.)
    const qint64 stated = Zip.StatedEntrySize(kDocumentEntry);
    // The read ahead's memory (below) is mapped first: mapping waits while the heap's
    // thread makes a page present.
    if (stated >= kReadAheadFrom && stated <= TPhraseArchive::MemoryEntryCap())
        TEntryReadAhead::Reserve(ReadAheadChunk(stated), kReadAheadChunks);
    // Once the read has ended (and the heap's growth with it: this is made first, so it
    // ends last), a read whose folders were built apart gives back what the workers'
    // heaps hold free, whether it succeeded or not.
    bool builtApart = false;
    const auto giveBack = qScopeGuard([&builtApart] {
        if (builtApart)
            TDetachedFolders::GiveBackFreeMemory();
    });
    TLoadHeapGrowth heap(stated <= TPhraseArchive::MemoryEntryCap() ? stated : 0, false);
    // Opening the document entry checks the archive password (before anyone is asked
    // for the file's own). The document is inflated into the reader as it is read: the
    // items are built as the text arrives, and the whole text is never held in memory.
    auto document = Zip.OpenEntry(kDocumentEntry, &err);
    if (!document && err != TArchiveError::EntryTooLarge)
        throw EVekDamagedError(FileText(2854), ArchiveDamageReason(TArchiveError::WrongPassword));
    // A large document is decrypted and inflated on a thread of its own, beside the
    // building of its items. The thread keeps up to a 16th of the document ahead, at most
    // 2 MiB: a lead that a moment of its own (waiting to be woken, a pause of the
    // machine) does not use up, so that the reader does not wait for it; the reader wakes
    // it once for every half of its lead. (A small document's lead stays small: its pages
    // are all made present when the thread starts, and stay taken while the load runs.)
    // The thread starts before the file's own password is checked, which waits for the
    // password entry: its first chunks are inflated meanwhile. Nothing is built from them
    // before the check.
    std::optional<TEntryReadAhead> ahead;
    if (document && document->StatedSize() >= kReadAheadFrom)
        ahead.emplace(*document, ReadAheadChunk(document->StatedSize()), kReadAheadChunks);
    CheckPasswordOnLoad(passwordEntry->Take());
    if (!document)
        throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + Zip.LastMessage() + QLatin1Char(')'),
                               ArchiveDamageReason(err));
    const QStringList comment = Zip.CommentLines();
    if (!comment.isEmpty() && ParseVersionNumber(comment.first().trimmed(), 3) > SupportedFileFormat())
        SetBlockWrite(1);
    TArchiveScope scope(this, Zip);
    // A large document's top-level folders are built on threads of their own, beside
    // the reading of the rest (see DetachedFolders.h).
    std::optional<TDetachedFolders> folders;
    // (Not while the manager shows the tree: its nodes are made as the items come.)
    if (stated >= TDetachedFolders::MinimumBytes && TDetachedFolders::Workers() > 0 && !GetIsSQL() &&
        !(fParentMainFile && fParentMainFile->ParentTree())) {
        folders.emplace();
        builtApart = true;
    }
    qint64 documentRead = 0;
    bool entryFailed = false;
    auto read = [&document, &ahead, &heap, &documentRead, &entryFailed](char* Data, qint64 Max) {
        heap.Follow(documentRead);
        const qint64 n = ahead ? ahead->Read(Data, Max) : document->Read(Data, Max);
        // A damaged entry (its check fails at its end) fails the whole load. A document
        // stated within the cap (any other was refused when it was opened) that inflates
        // beyond its stated size contradicts the archive's directory: damaged too, not
        // too large.
        entryFailed = n < 0;
        if (n < 0)
            throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + document->Message() + QLatin1Char(')'),
                                   ArchiveDamageReason(document->Error() == TArchiveError::EntryTooLarge
                                                           ? TArchiveError::Damaged
                                                           : document->Error()));
        documentRead += n;
        return n;
    };
    heap.Start();
    try {
        try {
            ReadDocument(read, folders ? &*folders : nullptr);
        } catch (...) {
            // A damaged entry decrypts to garbage, which the reader refuses (malformed XML,
            // a value beyond what a phrase file holds) before the entry's check at its end
            // says what it is: the rest is read (up to a bound), and a failed check reports
            // the damaged file instead of the garbage.
            if (!entryFailed && !XMLParseStop.load())
                ReadToTheEnd(read, kDamageCheckBudget);
            throw;
        }
        builtApart = folders && folders->Used();
    } catch (...) {
        // A folder could not be built apart (or the document failed once folders were
        // given away): the document is read again in order, so that its items, and any
        // error, come out exactly as an ordered read makes them. A read the user
        // cancelled stays cancelled.
        if (!folders || !folders->Used())
            throw;
        folders->Abandon();
        folders.reset();
        if (XMLParseStop.load())
            throw EVekFileError(QStringLiteral("Loading was cancelled"));
        LogMessage(QStringLiteral("The folders built apart are dropped: the document is read again in order"), lmData);
        ahead.reset();
        document.reset();
        Clear();
        Zip.AllowSecondRead(stated);
        document = Zip.OpenEntry(kDocumentEntry, &err);
        if (!document)
            throw EVekDamagedError(FileText(2854) + QStringLiteral(" (") + Zip.LastMessage() + QLatin1Char(')'),
                                   ArchiveDamageReason(err));
        documentRead = 0;
        try {
            ReadDocument(read);
        } catch (...) {
            if (!entryFailed && !XMLParseStop.load())
                ReadToTheEnd(read, kDamageCheckBudget);
            throw;
        }
    }
    // Whatever follows the document's last element is read too: the entry's check
    // comes at its very end.
    ReadToTheEnd(read);
}

// ------------------------------------------------------------------ passwords

QString TCustomVekFile::Password() const { return DecodeFilePassword(fPwd); }

bool TCustomVekFile::PassEnabled() const { return !fPwd.isEmpty() && (fPwdOnStart || fPwdOnOpen); }

bool TCustomVekFile::SavePassword(TPhraseArchive& Zip, const QString& APwd, bool OnStart, bool OnOpen)
{
    return SavePasswordEntry(Zip, APwd, OnStart, OnOpen);
}

bool TCustomVekFile::LoadPassword(TPhraseArchive& Zip, QString& APwd, bool& OnStart, bool& OnOpen)
{
    return LoadPasswordEntry(Zip, APwd, OnStart, OnOpen);
}

bool TCustomVekFile::DoCheckPassWord(const QString& APwd, const QString& APromt, const QString& ADesc, bool CanReset,
                                     bool& DoReset)
{
    return ::DoCheckPassWord(APwd, APromt, ADesc, CanReset, DoReset);
}

void TCustomVekFile::CheckPasswordOnLoad(const TArchiveEntryBytes& PasswordEntry)
{
    const QString remembered = fPwd;
    fPwd.clear();
    fPwdOnStart = false;
    fPwdOnOpen = false;
    LoadPasswordEntry(PasswordEntry, fPwd, fPwdOnStart, fPwdOnOpen);
    const bool ask = fAskForPassword || (AksForPwdIfNotSame && fPwd != remembered);
    if (ask && (!fAskIfOnStart || fPwdOnStart) && !ProcPWDRead(QString(), false)) {
        if (fParentMainFile && fParentMainFile->OnPasswordFailed)
            fParentMainFile->OnPasswordFailed(this);
        throw EVekPassError(FileText(2853));
    }
}

bool TCustomVekFile::ProcPWDRead(const QString& APromt, bool CanReset)
{
    if (fPwd.isEmpty())
        return true;
    bool reset = false;
    if (!DoCheckPassWord(fPwd, APromt, GetCurrentFile(true), CanReset, reset))
        return false;
    if (fBlockReason == 3) {
        fAskForPassword = false;
        fAskIfOnStart = false;
        AksForPwdIfNotSame = false;
        Load();
    }
    if (reset && ProcWPDWrite(std::nullopt, false, false))
        ShowMessageBox(FileText(1918), FileText(837), mbOK);
    return true;
}

bool TCustomVekFile::ProcWPDWrite(const std::optional<QString>& APassword, bool AOnStart, bool AOnOpen)
{
    if (IsReadOnly())
        return false;
    if (APassword && !AOnStart && !AOnOpen)
        return false;
    const QString oldPwd = fPwd;
    const bool oldStart = fPwdOnStart, oldOpen = fPwdOnOpen;
    const TDateTime oldDate = fPwdDate;
    fPwdDate = VekNowUTC();
    if (APassword && !APassword->isEmpty()) {
        fPwd = EncodeFilePassword(*APassword);
        fPwdOnStart = AOnStart;
        fPwdOnOpen = AOnOpen;
    } else {
        fPwd.clear();
        fPwdOnStart = false;
        fPwdOnOpen = false;
    }
    SetModified(true);
    bool result;
    if (GetIsSQL()) {
        DataModified = true;
        try {
            SaveSQL();
            result = true;
        } catch (const EVekError& e) {
            LogMessage(QStringLiteral("Failed to save the password: ") + e.Message(), lmExceptions);
            result = false;
        }
    } else {
        result = SaveToFile();
    }
    if (result) {
        if (auto list = dynamic_cast<TExtendedFile*>(this))
            list->SetClearOnExit(false);
    } else {
        fPwd = oldPwd;
        fPwdOnStart = oldStart;
        fPwdOnOpen = oldOpen;
        fPwdDate = oldDate;
    }
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
    return result;
}

