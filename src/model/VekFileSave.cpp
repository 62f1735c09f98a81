// Saving a phrase file: the archive with its document and embedded files, and the
// local file written whole or not at all.

#include "model/VekFile.h"
#include "model/VekFileInternal.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/Scrambler.h"
#include "core/VekDialogs.h"
#include "model/ExtendedFile.h"
#include "model/FilePassword.h"
#include "model/LoadHeap.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/StatusThread.h"
#include "model/VekArchiveAccess.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/FirebirdStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace {

QString BoolLine(bool Value) { return Value ? QStringLiteral("-1") : QStringLiteral("0"); }

}  // namespace

// ------------------------------------------------------------------ saving

QString TCustomVekFile::GenHeaderXML() { return GenPhraseDocHeader(false); }

QString TCustomVekFile::GenFooterXML() { return GenPhraseDocFooter(); }

int TCustomVekFile::GetMaxHeaderLength()
{
    return int(GenHeaderXML().size() + QStringLiteral("<description></description>\r\n").size()) + 2280;
}

QString TCustomVekFile::GetZipComment()
{
    const QStringList lines = {
        QStringLiteral("2.6.0"),
        GetFileVersionText(QCoreApplication::applicationFilePath()),
        BoolLine(fImportOnly),
        BoolLine(fSilent),
        BoolLine(fOptimize),
        BoolLine(fDoMerge),
        GetWorkgroupName(),
        GetClientComputerName(),
        GetWindowsUserName(),
        QString::number(fTotalCount),
        QString::number(fFolderCount),
    };
    return lines.join(QStringLiteral("\r\n"));
}

namespace {
void NumberItems(TCustomVekFolder* Folder)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        c->ID();
        if (auto sub = AsFolder(c); sub && !sub->IsPhraseFile())
            NumberItems(sub);
    }
}
}

void TCustomVekFile::PrepareForWriting()
{
    // Items get their number when it is first asked for, which stamps them (and their
    // folders) modified; asking for every number first keeps the written document
    // equal to the tree it was written from.
    NumberItems(this);
}

QByteArray TCustomVekFile::BuildArchive(bool WithChildren, bool* Ok)
{
    bool ok = true;
    fBuildError.clear();
    QByteArray bytes;
    if (WithChildren)
        PrepareForWriting();
    try {
        auto zip = TPhraseArchive::Create(ScramblerKey);
        if (!zip)
            throw EVekFileError(QStringLiteral("The archive could not be created"));
        if (!zip->SetComment(GetZipComment()))
            throw EVekFileError(zip->LastMessage());
        // A failed password entry fails the save; the document is still written.
        if (!SavePassword(*zip, fPwd, fPwdOnStart, fPwdOnOpen))
            ok = false;
        // The document takes its place second; its content follows the items' entries.
        if (!zip->AddEntry(kDocumentEntry, QByteArray()))
            throw EVekFileError(zip->LastMessage());
        // The document is deflated while it is written: the library's text is never
        // held in memory whole.
        const bool written = zip->AddStreamedEntry(kDocumentEntry, [&](QIODevice* target) {
            TPhraseValueGuardDevice guarded(target);
            QIODevice* device = &guarded;
            device->write("\xFF\xFE", 2);
            WriteUtf16(device, GenHeaderXML() + GenFileNode());
            if (WithChildren) {
                TArchiveScope scope(this, *zip);
                ChildrenToStream(device, false);
            }
            WriteUtf16(device, GenFooterXML());
            if (guarded.TooLong())
                throw EVekFileError(SafeFormat(
                    FileText(3960), {QString::number(PhraseValueLimitMB())}));
        });
        if (!written && zip->LastError() == TArchiveError::EntryTooLarge)
            throw EVekFileError(SafeFormat(FileText(3795), {QString::number(TPhraseArchive::MemoryEntryCap() >> 20)}));
        if (!written)
            throw EVekFileError(zip->LastMessage());
        bytes = zip->Finish();
        if (bytes.isEmpty())
            throw EVekFileError(zip->LastMessage());
    } catch (const EVekError& e) {
        LogMessage(QStringLiteral("Writing the phrase archive failed: ") + e.Message(), lmExceptions);
        fBuildError = e.Message();
        ok = false;
        bytes.clear();
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("Writing the phrase archive failed: ") + QString::fromUtf8(e.what()), lmExceptions);
        fBuildError = QString::fromUtf8(e.what());
        ok = false;
        bytes.clear();
    }
    if (Ok)
        *Ok = ok && !bytes.isEmpty();
    return bytes;
}

QByteArray TCustomVekFile::SaveToArchiveBytes(bool* Ok) { return BuildArchive(true, Ok); }

bool TCustomVekFile::StoredFileReadOnly(const QString& Path)
{
    const QFileInfo fi(Path);
    return fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner);
}

bool TCustomVekFile::WriteLocalArchive(const QString& Path, const QByteArray& Bytes)
{
    QString error;
    int errorNumber = 0;
    if (!TPhraseArchive::WriteFileAtomic(Path, Bytes, &error, &errorNumber)) {
        ReportSaveFailed(FileErrorReason(errorNumber, error));
        return false;
    }
    return true;
}

bool TCustomVekFile::SaveToFile()
{
    if (SkipSave) {
        SkipSave = false;
        return true;
    }
    if (fLoadingFromFile)
        return true;
    if (SaveBlocked.load()) {
        if (!fModified)
            return true;
        ReportSaveFailed(QStringLiteral("Saving is blocked"));
        return false;
    }
    const bool ok = SaveToLocal();
    if (ok) {
        if (fModified)
            SaveCacheCopy();
        return true;
    }
    // The changes go into the cache copy while the location cannot take them; the
    // file stays modified, so the next save tries the location again.
    if (!fCacheLoaded && !GetCachePath().isEmpty()) {
        MakeBackup();
        SetCacheLoaded(true);
    }
    if (fCacheLoaded)
        SaveCacheCopy();
    return false;
}

void TCustomVekFile::RescueUnsaved()
{
    // Also a file whose changes went into its cache copy: that copy is no place a user
    // would look for them, and the main file starts from its stored file.
    // Nothing is written once the program's drive is gone (portable mode).
    if (IsExtended() || fFileType != VekFileTypes::Local || GetLocalLocation().isEmpty() || SaveBlocked.load())
        return;
    TRescuedChanges rescued{GetCurrentFile(false), QString(), QString()};
    bool ok = false;
    const QByteArray bytes = SaveToArchiveBytes(&ok);
    if (!ok) {
        rescued.Error = fBuildError;
    } else {
        const QFileInfo fi(GetLocalLocation());
        const QString name = fi.completeBaseName() + QStringLiteral(".unsaved-") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                             QStringLiteral(".phr");
        // Beside the file, else (its folder missing, or not writable) in the
        // configuration folder, which is made when it is missing; no other folder is.
        for (const QString& folder : {fi.absolutePath(), Folders().DataFolder}) {
            const QString target = QDir(folder).filePath(name);
            if (folder.isEmpty() || QFileInfo::exists(target))
                continue;
            if (folder == Folders().DataFolder && !QFileInfo(folder).isDir() && !EnsureFolder(folder))
                continue;
            if (TPhraseArchive::WriteFileAtomic(target, bytes, &rescued.Error)) {
                rescued.SavedAs = target;
                rescued.Error.clear();
                break;
            }
        }
    }
    LogMessage(rescued.SavedAs.isEmpty()
                   ? QStringLiteral("The unsaved changes of %1 are lost: %2").arg(rescued.File, rescued.Error)
                   : QStringLiteral("The unsaved changes of %1 were saved as %2").arg(rescued.File, rescued.SavedAs),
               lmExceptions);
    RescuedChanges().append(rescued);
}

bool TCustomVekFile::SaveToLocal()
{
    if (fSaving) {
        // Asked again from the event loop while this file is being written: the
        // running save finishes first and the file stays modified for the next one.
        LogMessage(QStringLiteral("Save skipped: the file is being saved"), lmData);
        return !fModified;
    }
    const QString path = GetLocalLocation();
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
        return true;
    // While the cache copy holds the tree, the location still lacks its changes.
    const bool pending = fModified || fCacheLoaded;
    const QFileInfo fi(path);
    // The real reason: a folder or a device in the file's place is never written.
    if (const int odd = NotAFileReason(path)) {
        if (!pending)
            return true;
        ReportSaveFailed(FileText(odd));
        return false;
    }
    if (!fi.absoluteDir().exists()) {
        if (fCacheLoaded)
            return true;
        // A share that went away is not made anew as a local folder: the changes wait
        // in the cache copy. A folder is made only among the user's own.
        if (!GetCachePath().isEmpty() || !MayMakeFolder(fi.absolutePath()) || !QDir().mkpath(fi.absolutePath())) {
            if (!pending)
                return true;
            ReportSaveFailed(QStringLiteral("The folder of the phrase file cannot be reached"));
            return false;
        }
    }
    if (IsReadOnly() || StoredFileReadOnly(path)) {
        if (!pending)
            return true;
        ReportSaveFailed(IsReadOnly() ? QStringLiteral("The phrase file is read-only")
                                      : QStringLiteral("The stored file is read-only"));
        return false;
    }
    // Reading the stored version, merging and writing is one step among programs.
    TStoredFileLock lock;
    QString why;
    if (!IsExtended() && !lock.Acquire(path, StoredFileLockTimeoutMs(), &why)) {
        if (!pending)
            return true;
        ReportSaveFailed(why);
        return false;
    }
    if (fModified && !IsExtended())
        MakeBackup();
    const int merged = MergeChanges(0);
    if (merged == mgStoredDamaged) {
        ReportSaveFailed(QStringLiteral("The stored file is damaged and is not overwritten; restore it from a backup"));
        return false;
    }
    if (merged == mgStoredProtected) {
        ReportSaveFailed(QStringLiteral("The stored file has a password that was not given; it is not overwritten"));
        return false;
    }
    if (!fModified && !fCacheLoaded && QFileInfo::exists(path))
        return true;

    LogMessage(QStringLiteral("Saving file: ") + path, lmData);
    PrepareForWriting();
    fChangedWhileSaving = false;
    fSaving = true;
    if (fParentMainFile && fParentMainFile->OnStartSave)
        fParentMainFile->OnStartSave(this);
    bool ok = false;
    if (IsSW()) {
        QByteArray bytes;
        if (SWSaver())
            bytes = SWSaver()(this, ok);
        if (!ok)
            ReportSaveFailed(QStringLiteral("The snippet-tool library could not be written"));
        else
            ok = WriteLocalArchive(path, bytes);
    } else {
        const QByteArray bytes = SaveToArchiveBytes(&ok);
        if (!ok)
            ReportSaveFailed(fBuildError.isEmpty() ? QStringLiteral("The phrase archive could not be built") : fBuildError);
        else
            ok = WriteLocalArchive(path, bytes);
    }
    if (ok) {
        lastFileDate = FileDateUTC(path);
        RememberSyncedVersion(StoredFileStamp(path));
        SetCacheLoaded(false);
    }
    fSaving = false;
    if (fParentMainFile && fParentMainFile->OnEndSave)
        fParentMainFile->OnEndSave(this);
    if (ok && fParentMainFile && fParentMainFile->OnStoredFileSaved)
        fParentMainFile->OnStoredFileSaved(this);
    return ok;
}

