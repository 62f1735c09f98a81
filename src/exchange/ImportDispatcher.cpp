#include "exchange/ImportDispatcher.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/VekXMLParser.h"
#include "exchange/CommandFileImport.h"
#include "exchange/HotstringImport.h"
#include "exchange/ImportStream.h"
#include "exchange/ItemXmlImport.h"
#include "exchange/ListImports.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekArchiveAccess.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

TSnipwrightImportReader& SnipwrightReader()
{
    static TSnipwrightImportReader reader;
    return reader;
}

QString LangText(int N) { return FTLanguage().TranslateStr(N); }

// The phrase file whose version the readers use: the folder itself or its file.
TCustomVekFile* ReceivingFile(TCustomVekFolder* Folder)
{
    if (auto* f = dynamic_cast<TCustomVekFile*>(Folder))
        return f;
    return Folder->ParentFile();
}

// Restores on every exit path what an import changed around it.
class TImportScope {
public:
    TImportScope(TVekMainFile& Main, IImportHost& Host, TCustomVekFile* File)
        : fMain(Main), fHost(Host), fFile(File), fVersion(File ? File->FileVersion() : 0)
    {
        fHost.TmpEnable(false);
        fMain.BeginUpdate();
        BulkInsert = true;
        WaitCancelled = false;
    }
    ~TImportScope()
    {
        BulkInsert = false;
        SharedDataModelSettings().ImportMergeMode = false;
        XMLParseStop = false;
        if (fFile)
            fFile->ForceFileVersion(fVersion);
        fHost.HideWait();
        if (!fEnded)
            fMain.EndUpdate();
        fHost.TmpEnable(true);
    }
    void EndUpdate()
    {
        if (!fEnded)
            fMain.EndUpdate();
        fEnded = true;
    }
    TImportScope(const TImportScope&) = delete;
    TImportScope& operator=(const TImportScope&) = delete;

private:
    TVekMainFile& fMain;
    IImportHost& fHost;
    TCustomVekFile* fFile;
    int fVersion;
    bool fEnded = false;
};

bool HasPhraseBelow(TCustomVekFolder* Folder)
{
    return Folder->Count() > 0 && Folder->FindAnyPhrase();
}

// The phrases in a folder and its subfolders.
int PhrasesBelow(const TCustomVekFolder* Folder)
{
    int n = 0;
    for (TCustomVekData* c = Folder ? Folder->FirstChild() : nullptr; c; c = c->NextData()) {
        if (auto* f = dynamic_cast<const TCustomVekFolder*>(c))
            n += PhrasesBelow(f);
        else if (c->IsPhraseLike())
            ++n;
    }
    return n;
}

QString Extension(const QString& FileName)
{
    const QString suffix = QFileInfo(FileName).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix.toLower();
}

} // namespace

void SetSnipwrightImportReader(TSnipwrightImportReader Reader)
{
    SnipwrightReader() = std::move(Reader);
}

TImportDispatcher::TImportDispatcher(TVekMainFile& Main, IImportHost& Host, IImportPasses* Passes)
    : fMain(Main), fHost(Host), fPasses(Passes)
{
}

bool TImportDispatcher::Progress(int PerMille)
{
    fHost.SetProgress(PerMille);
    XmlYieldWhileBusy();
    if (WaitCancelled.load())
        fCancelled = true;
    return !fCancelled;
}

void TImportDispatcher::Fail(const QString& Message)
{
    fHost.HideWait();
    fHost.Log(Message + QStringLiteral("\r\nErrorCode: #45"), lmExceptions);
    fHost.Error(Message, 825);
}

TCustomVekFolder* TImportDispatcher::DoImport(const QString& FileName, TCustomVekFolder* Folder,
                                              TCustomVekData* AfterItem, const QString& Desc, bool Silent,
                                              bool Optimize, bool DoMerge)
{
    fLastImported = false;
    fCancelled = false;
    fReport = TImportReport();
    fReport.FileName = QFileInfo(FileName).fileName();
    if (!Folder || !QFileInfo(FileName).isFile())
        return nullptr;
    if (!fMain.CheckDuplicatePath(QFileInfo(FileName).absoluteFilePath(), VekFileTypes::Local, nullptr)
        || !fMain.CheckDuplicatePath(FileName, VekFileTypes::Local, nullptr)) {
        fHost.Warning(2994, {}, 825);
        return nullptr;
    }
    // A file kept in a database takes the whole import in one transaction: from the
    // folder made for it to the last duplicate removed. Every way out that does not
    // commit it rolls it back.
    TCustomVekFile* database = ReceivingFile(Folder);
    if (database && !database->GetIsSQL())
        database = nullptr;
    struct TImportTransaction {
        TCustomVekFile* File;
        ~TImportTransaction()
        {
            if (File)
                File->AbortImport();
        }
    } transaction{database};
    if (database)
        database->StartImport();
    // The folder that receives the import.
    TCustomVekFolder* target = nullptr;
    int countBefore = 0;
    if (DoMerge && !Desc.isEmpty()) {
        target = dynamic_cast<TCustomVekFolder*>(Folder->FindFolder(Desc, nullptr, false, false));
        Optimize = false;
        if (target)
            countBefore = target->TotalCount();
    }
    if (!target) {
        DoMerge = false;
        TCustomVekData* prev = AfterItem ? AfterItem : Folder->LastChild();
        target = dynamic_cast<TCustomVekFolder*>(Folder->InsertNew(
            prev, VekDataTypes::Folder, QFileInfo(FileName).completeBaseName(), GetWindowsUserName(), true));
    }
    if (!target)
        return nullptr;
    // A new folder of a database file has no row yet: it gets one before the items
    // that go into it, so that their rows name it as their parent.
    if (database && !DoMerge && target->ID() < 0) {
        Fail(database->LastSQLError.isEmpty() ? QStringLiteral("The folder of the import could not be written")
                                              : database->LastSQLError);
        target->Delete(true);
        return nullptr;
    }

    const QString ext = Extension(FileName);
    bool parseAborted = false;
    QString failure; // why an import into a database failed
    {
        TImportScope scope(fMain, fHost, ReceivingFile(target));
        fHost.ShowWait(2949, ext == u".phr" || ext == u".px3" || ext == u".atx" || ext == u".xml" ? 0 : 1000, true);
        try {
            if (ext == u".phr" || ext == u".px3" || ext == u".atx" || ext == u".xml") {
                if (!PhraseFileRoute(FileName, target, ext != u".phr", DoMerge)) {
                    // A newer file or a refused password: nothing is read, and the
                    // folder made for it goes again.
                    if (!DoMerge)
                        target->Delete(false);
                    return nullptr;
                }
                parseAborted = XMLParseStop.load();
            } else if (ext == u".gtx" || ext == u".da" || ext == u".dat" || ext == u".snipwright") {
                StreamRoute(FileName, ext, target);
            } else if (ext == u".ahk" || ext == u".texter" || ext == u".glo" || ext == u".spf") {
                DirectRoute(FileName, ext, target);
            }
        } catch (const std::exception& e) {
            if (!database)
                Fail(QString::fromUtf8(e.what()));
            else
                failure = QString::fromUtf8(e.what());
        }
        fHost.HideWait();

        // Duplicates of phrases elsewhere in the library.
        // Only worth asking when the library holds items besides the phrase files and
        // the import itself.
        const int others = fMain.TotalCount() - target->TotalCount() - 1 - fMain.Count();
        // And only when there is something to remove.
        if (target->Count() > 0 && others > 0 && !Optimize && !Silent && !DoMerge &&
            (!fPasses || fPasses->HasDuplicates(target, target, nullptr)))
            Optimize = fHost.Question(875, {}, 840);
        const int phrasesBefore = PhrasesBelow(target);
        if (failure.isEmpty())
            RunPasses(target, DoMerge, Optimize);
        if (!DoMerge)
            fReport.Leave(TLeftOutReason::Duplicate, phrasesBefore - PhrasesBelow(target));
        fHost.HideWait();
        if (database) {
            transaction.File = nullptr;
            if (failure.isEmpty() && !database->StopImport())
                failure = database->LastSQLError;
            else if (!failure.isEmpty())
                database->AbortImport();
            if (!failure.isEmpty()) {
                // The database holds nothing of the import: the file is read again so
                // that the tree shows what the database holds.
                scope.EndUpdate();
                database->Load();
                fHost.Log(QStringLiteral("Import of %1 into %2 rolled back: %3\r\nErrorCode: #45")
                              .arg(FileName, database->fSQLLocation, failure),
                          lmExceptions);
                fHost.Error(LangText(3970).replace(QLatin1String("%s"), failure), 825);
                return nullptr;
            }
        }
        scope.EndUpdate();

        bool nothing;
        if (parseAborted || fCancelled)
            nothing = false;
        else if (DoMerge)
            nothing = target->TotalCount() <= countBefore;
        else
            nothing = !HasPhraseBelow(target);
        if (!DoMerge && !HasPhraseBelow(target)) {
            target->Delete(false);
            target = nullptr;
        }
        if (!Silent && nothing)
            fHost.Balloon(887, 0, 2000);
        fLastImported = !nothing && target;
        fReport.Imported = DoMerge ? std::max(0, target->TotalCount() - countBefore) : PhrasesBelow(target);
        TellImportReport(fHost, fReport, Silent);
        if (fLastImported) {
            fHost.SelectNode(target);
            if (!Silent)
                fHost.NodeBubble(target, 2211);
        }
    }
    return fLastImported && !DoMerge ? target : nullptr;
}

void TImportDispatcher::RunPasses(TCustomVekFolder* Target, bool DoMerge, bool Optimize)
{
    if (!DoMerge && !Optimize)
        return;
    if (!fPasses) {
        fHost.Log(QStringLiteral("Duplicates of the import were not removed: this version cannot remove duplicates yet"),
                  lmData);
        return;
    }
    fMain.UpdateSortedLists();
    if (DoMerge) {
        if (Target->TotalCount() > 0) {
            fHost.ShowWait(2670, Target->TotalCount(), false);
            fPasses->MergeEqualFolders(Target);
        }
        if (Target->TotalCount() > 0) {
            fHost.ShowWait(2671, Target->TotalCount(), false);
            fPasses->DeleteDuplicates(Target, nullptr, Target, true);
        }
    } else if (Target->TotalCount() > 0) {
        fHost.ShowWait(873, Target->TotalCount(), false);
        fPasses->DeleteDuplicates(Target, Target, nullptr, true);
    }
}

bool TImportDispatcher::PhraseFileRoute(const QString& FileName, TCustomVekFolder* Target, bool Legacy, bool DoMerge)
{
    SharedDataModelSettings().ImportMergeMode = DoMerge;
    XMLParseStop = false;
    TCustomVekFile* file = ReceivingFile(Target);
    if (file)
        file->ForceFileVersion(Legacy ? 0 : CurrentFileVersion);
    std::unique_ptr<TPhraseArchive> zip;
    std::unique_ptr<TArchiveEntryReader> entry;
    QFile plain;
    bool oldArchive = false;
    if (TPhraseArchive::LooksLikeArchive(FileName)) {
        TArchiveError err = TArchiveError::None;
        QString message;
        zip = TPhraseArchive::OpenFile(FileName, PhraseFilePassword(), &err, &message);
        if (!zip || !zip->PasswordFits(QStringLiteral("phrases.phr")))
            throw EImportError(QStringLiteral("Phrase file is damaged! (%1)").arg(QFileInfo(FileName).fileName()));
        const QStringList comment = zip->CommentLines();
        if (!comment.isEmpty() && ParseVersionNumber(comment.first().trimmed(), 3) > SupportedFileFormat()) {
            fHost.HideWait();
            if (fHost.Question(975, {comment.value(1)}, 823))
                fHost.OpenDownloadPage();
            return false;
        }
        // A protected file asks for its password whatever its comment or extension says.
        QString pwd;
        bool onStart = false, onOpen = false;
        TCustomVekFile::LoadPassword(*zip, pwd, onStart, onOpen);
        if (!pwd.isEmpty()) {
            bool reset = false;
            fHost.HideWait();
            if (!TCustomVekFile::DoCheckPassWord(pwd, QString(), QFileInfo(FileName).fileName(), false, reset)) {
                fHost.Log(QStringLiteral("Import of %1 cancelled at its password").arg(FileName), lmData);
                return false;
            }
        }
        entry = zip->OpenEntry(QStringLiteral("phrases.phr"), &err);
        if (!entry)
            throw EImportError(QStringLiteral("Phrase file is damaged! (%1: %2)")
                                   .arg(QFileInfo(FileName).fileName(), zip->LastMessage()));
        // An old archive keeps its values in the old form, whatever its document says.
        if (!comment.isEmpty() && ParseVersionNumber(comment.first().trimmed(), 3) < CurrentFileVersion)
            oldArchive = true;
    } else {
        plain.setFileName(FileName);
        if (!plain.open(QIODevice::ReadOnly))
            throw EImportError(QStringLiteral("Cannot read %1: %2").arg(QFileInfo(FileName).fileName(), plain.errorString()));
    }
    // Pictures and documents of the imported phrases are read from the imported archive.
    std::optional<TArchiveScope> archive;
    if (zip && file)
        archive.emplace(file, *zip, true);
    // The document is read as it streams in, and refused as soon as it cannot be a phrase
    // document (of whatever root an older version wrote).
    TXMLStreamLimits limits = PhraseDocumentLimits();
    limits.Root.clear();
    const TXMLByteSource read = [&](char* Data, qint64 Max) -> qint64 {
        if (!entry)
            return plain.read(Data, Max);
        const qint64 n = entry->Read(Data, Max);
        if (n < 0)
            throw EImportError(QStringLiteral("Phrase file is damaged! (%1: %2)")
                                   .arg(QFileInfo(FileName).fileName(), entry->Message()));
        return n;
    };
    QElapsedTimer timer;
    timer.start();
    try {
        ParseXMLChunks(
            read, [Target](PXMLTag Tag) { Target->OnTag(Tag); },
            [Target, file, Legacy, oldArchive](const QString& Name, const QString& Text) {
                // A document of the older extensions says how its values are written, as
                // this program writes it: "0" for the plain export (escaped), a version for
                // a phrase file (encoded). A phrase file's own values are read as opening it
                // reads them.
                if (Legacy && file && !oldArchive && Name == u"min_ver"_tag) {
                    const QString v = Text.trimmed();
                    if (v == u"0")
                        file->ForceFileVersion(0);
                    else if (ParseVersionNumber(v, 3) >= CurrentFileVersion)
                        file->ForceFileVersion(CurrentFileVersion);
                    return;
                }
                XmlYieldWhileBusy();
                Target->OnDataTag(Name, Text);
            },
            &limits);
    } catch (const EVekXMLError& e) {
        throw EImportError(QFileInfo(FileName).fileName() + QStringLiteral(": ") + e.Message());
    }
    fHost.Log(QStringLiteral("Import time: %1 ms").arg(timer.elapsed()), 7);
    return true;
}

void TImportDispatcher::StreamRoute(const QString& FileName, const QString& Ext, TCustomVekFolder* Target)
{
    if (TCustomVekFile* file = ReceivingFile(Target))
        file->ForceFileVersion(CurrentFileVersion); // the stream's values are base64
    TImportStream stream;
    QFile f(FileName);
    const QString name = QFileInfo(FileName).fileName();
    const TImportProgress progress = [this](int p) { return Progress(p); };
    QStringList insertNames;
    if (Ext == u".gtx") {
        const TItemXmlResult r = ReadItemXml(f, name, stream, progress);
        if (r.Incomplete)
            Fail(QStringLiteral("File incomplete: %1").arg(name));
    } else if (Ext == u".da" || Ext == u".dat") {
        ReadCommandFile(f, name, Ext == u".dat", stream, insertNames);
    } else if (SnipwrightReader()) {
        SnipwrightReader()(f, name, stream);
    } else {
        throw EImportError(QStringLiteral("%1: this version cannot import snippet libraries yet").arg(name));
    }
    stream.ParseInto(Target);
    if (!insertNames.isEmpty())
        ResolveImportedInserts(Target, insertNames);
}

void TImportDispatcher::DirectRoute(const QString& FileName, const QString& Ext, TCustomVekFolder* Target)
{
    if (Ext == u".ahk") {
        ImportHotstrings(FileName, Target, true, false);
        return;
    }
    QFile f(FileName);
    const QString name = QFileInfo(FileName).fileName();
    const TImportProgress progress = [this](int p) { return Progress(p); };
    if (Ext == u".texter")
        ReadTriggerList(f, name, Target, progress, &fReport);
    else if (Ext == u".glo")
        ReadGlossary(f, name, Target, progress, &fReport);
    else
        ReadShorthand(f, name, Target, progress, &fReport);
}

void TImportDispatcher::ImportHotstrings(const QString& FileName, TCustomVekFolder* Folder, bool FromDispatcher,
                                         bool Optimize)
{
    if (!Folder || !QFileInfo(FileName).isFile())
        return;
    if (!FromDispatcher) {
        fReport = TImportReport();
        fReport.FileName = QFileInfo(FileName).fileName();
    }
    std::optional<TImportScope> scope;
    if (!FromDispatcher) {
        scope.emplace(fMain, fHost, nullptr);
        fHost.ShowWait(873, 1000, true);
    }
    QFile f(FileName);
    const THotstringResult r = ReadHotstrings(f, QFileInfo(FileName).fileName(), Folder,
                                              {LangText(1010), LangText(1011), LangText(1012)},
                                              [this](int p) { return Progress(p); }, &fReport);
    if (!Optimize && !FromDispatcher) {
        fHost.HideWait();
        Optimize = fHost.Question(875, {}, 840);
        fHost.ShowWait(873, 0, false);
    }
    if (Optimize && !fPasses)
        fHost.Log(QStringLiteral("Duplicates of the import were not removed: this version cannot remove duplicates yet"),
                  lmData);
    if (Optimize && fPasses)
        fMain.UpdateSortedLists();
    const int before = PhrasesBelow(r.Main);
    for (TCustomVekFolder* sub : {r.Immediate, r.InWord}) {
        if (!sub)
            continue;
        if (Optimize && fPasses) {
            fPasses->DeleteDuplicates(sub, sub, nullptr, false);
            fPasses->MergeDuplicates(sub, false);
        }
        if (sub->Count() == 0)
            sub->Delete(false);
    }
    if (Optimize && fPasses) {
        fPasses->DeleteDuplicates(r.Main, r.Main, nullptr, false);
        fPasses->MergeDuplicates(r.Main, false);
    }
    if (!FromDispatcher) {
        fReport.Imported = PhrasesBelow(r.Main);
        fReport.Leave(TLeftOutReason::Duplicate, before - fReport.Imported);
        fHost.SelectNode(r.Main);
        TellImportReport(fHost, fReport, false);
    }
}

TCustomVekFolder* TImportDispatcher::ImportDroppedFile(const QString& FileName, TCustomVekFolder* Folder,
                                                       TCustomVekData* AfterItem)
{
    TImportOptions options;
    if (Extension(FileName) == u".phr" && !ReadImportOptions(FileName, options))
        return nullptr;
    return DoImport(FileName, Folder, AfterItem, options.Desc, options.Silent, options.Optimize, options.DoMerge);
}

bool TImportDispatcher::RunImportCommand(const QString& ActionName, TCustomVekData* Focused)
{
    struct TCommand {
        const char* Action;
        const char* Ext;
        int Filter;
    };
    static const TCommand commands[] = {
        {"ImportAct", "phr", 801},         {"ImportAHKAct", "ahk", 805},   {"ImportDAAct", "da", 587},
        {"GhostAct", "gtx", 586},          {"SnipwrightImportAct", "snipwright", 588},
        {"TexterImpAct", "texter", 589},   {"ImportInstAct", "glo", 590},  {"ImportShortHandAct", "spf", 591},
    };
    const TCommand* cmd = nullptr;
    for (const TCommand& c : commands)
        if (ActionName == QLatin1String(c.Action))
            cmd = &c;
    if (!cmd || !Focused)
        return false;
    auto* folder = dynamic_cast<TCustomVekFolder*>(Focused);
    if (!folder)
        folder = Focused->ParentData();
    if (!folder)
        return false;
    QString initial;
    if (ActionName == u"ImportAHKAct")
        initial = FindAutoHotkeyScript();
    else if (ActionName == u"ImportDAAct")
        initial = GetDirectAccessDataPath();
    else if (ActionName == u"GhostAct")
        initial = GetGhostTyperMRU(true);
    const QString file = fHost.ChooseFile(803, QLatin1String(cmd->Ext), cmd->Filter, initial);
    if (file.isEmpty())
        return true;
    if (ActionName == u"ImportAHKAct") {
        ImportHotstrings(file, folder, false, false);
        return true;
    }
    if (ActionName == u"ImportAct" && Extension(file) == u".phr") {
        TImportOptions options;
        if (!ReadImportOptions(file, options))
            return true;
        DoImport(file, folder, nullptr, options.Desc, options.Silent, options.Optimize, options.DoMerge);
        return true;
    }
    DoImport(file, folder, nullptr, QString(), false, false, false);
    return true;
}
