#include "exchange/Export.h"
#include "core/SaveFile.h"
#include "exchange/SWLibrary.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "core/VekXMLParser.h"
#include "input/ExShortcuts.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekArchiveAccess.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString Text(int N) { return FTLanguage().TranslateStr(N); }

const QLatin1String CRLF("\r\n");

TWordDocumentWriter& WordWriter()
{
    static TWordDocumentWriter writer;
    return writer;
}

// The phrase file a folder belongs to (the folder itself when it is one).
TCustomVekFile* FileOf(TCustomVekFolder* Folder)
{
    if (auto* f = dynamic_cast<TCustomVekFile*>(Folder))
        return f;
    return Folder->ParentFile();
}

QString CSVField(const QString& Value)
{
    QString v = Value;
    v.replace(u'"', QLatin1String("\"\""));
    return u'"' + v + QLatin1String("\";");
}

// Escapes for HTML text and drops what no HTML or XML reader accepts.
QString HtmlText(const QString& Value) { return XMLEscapeText(Value); }

// "Path: file \ folder \ subfolder" of the heading of a folder's block.
QString HtmlFolderPath(TCustomVekFolder* Folder)
{
    QString path;
    for (TCustomVekData* p = Folder; p; p = p->ParentData()) {
        path = path.isEmpty() ? p->Description() : p->Description() + QLatin1String(" \\ ") + path;
        if (p->IsPhraseFile())
            break;
    }
    if (path.size() > 128)
        path = QLatin1String("...") + path.right(128);
    QString format = Text(1013);
    return format.replace(QLatin1String("%s"), path);
}

// The switches and indicators that bracket the writing of an export; undone on every
// way out.
class TExportBracket {
public:
    TExportBracket(IExportHost& Host, bool ExportSwitch, bool PlainXml)
        : fHost(Host), fOldExport(ExportRunning.load()), fOldPlain(XMLPlainExport.load())
    {
        fHost.TmpEnable(false);
        fHost.SavingIndicator(true);
        if (ExportSwitch)
            ExportRunning = true;
        if (PlainXml)
            XMLPlainExport = true;
    }
    ~TExportBracket()
    {
        XMLPlainExport = fOldPlain;
        ExportRunning = fOldExport;
        fHost.SavingIndicator(false);
        fHost.TmpEnable(true);
    }
    TExportBracket(const TExportBracket&) = delete;
    TExportBracket& operator=(const TExportBracket&) = delete;

private:
    IExportHost& fHost;
    bool fOldExport, fOldPlain;
};

// Writes bytes that Produce puts into a device into FileName through a temporary file
// beside it; nothing is renamed unless everything was written.
void WriteFileSafely(const QString& FileName, const std::function<void(QIODevice&)>& Produce)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EExportError(file.errorString());
    Produce(file);
    if (file.error() != QFileDevice::NoError)
        throw EExportError(file.errorString());
    if (!CommitSaveFile(file))
        throw EExportError(file.errorString());
}

struct TKindInfo {
    const char* Action;
    TExportKind Kind;
    const char* Ext;
};

constexpr TKindInfo Kinds[] = {
    {"CSVAct", TExportKind::Csv, "csv"},
    {"HTMLExpAct", TExportKind::Html, "html"},
    {"ExportXMLAct", TExportKind::Xml, "xml"},
    {"ExportAct", TExportKind::Archive, "phr"},
    {"ExportWordAct", TExportKind::WordDocument, "odt"},
    {"SnipwrightExportAct", TExportKind::Snipwright, "snipwright"},
};

QString KindFilter(TExportKind Kind)
{
    switch (Kind) {
    case TExportKind::Csv: return Text(806);
    case TExportKind::Html: return Text(809);
    case TExportKind::Xml: return QStringLiteral("XML Files|*.xml");
    case TExportKind::Archive: return Text(808);
    case TExportKind::WordDocument: return Text(3741);
    case TExportKind::Snipwright: return QStringLiteral("Snipwright Files|*.snipwright");
    }
    return QString();
}

} // namespace

// ------------------------------------------------------------------ writers

QString PhraseToCSVLine(TCustomVekPhrase* Phrase)
{
    QString value;
    if (auto* p = dynamic_cast<TVekPhrase*>(Phrase))
        value = p->GetPlainText(false);
    else if (auto* v = dynamic_cast<TVekVariable*>(Phrase))
        value = QString::number(v->Value());
    else
        value = Phrase->AsText();
    return CSVField(Phrase->Description()) + CSVField(Phrase->Autotext()) + CSVField(HotkeyToText(Phrase->Hotkey())) +
           CSVField(value);
}

QByteArray CSVExportBytes(TCustomVekFolder* Folder)
{
    QString out = Text(807) + CRLF;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
        if (auto* p = dynamic_cast<TCustomVekPhrase*>(c))
            out += PhraseToCSVLine(p) + CRLF;
    // With the byte-order mark spreadsheet programs read every character of it.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

void WriteHTMLHead(const QString& Title, QString& Out)
{
    Out += QLatin1String("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\" />"
                         "\r\n<title>") +
           HtmlText(Title) + QLatin1String("</title>\r\n</head>\r\n<body>\r\n");
}

void WriteHTMLFolder(TCustomVekFolder* Folder, QString& Out, const std::function<void(QString&)>& Flush)
{
    if (!Folder->CanExport() || !Folder->FirstChild())
        return;
    Out += QLatin1String("<h2>") + HtmlText(HtmlFolderPath(Folder)) + QLatin1String("</h2>\r\n");
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        auto* folder = dynamic_cast<TCustomVekFolder*>(c);
        if (folder && folder->CanExport()) {
            Out += QLatin1String("<hr size=\"6\">\r\n");
            WriteHTMLFolder(folder, Out, Flush);
            continue;
        }
        auto* data = dynamic_cast<TVekData*>(c);
        if (!data)
            continue; // separators
        Out += QLatin1String("<h3>") + HtmlText(data->Description()) + QLatin1String("</h3>\r\n");
        Out += QLatin1String("<h4>") + HtmlText(data->Autotext()) + QLatin1String("</h4>\r\n");
        if (auto* p = dynamic_cast<TVekPhrase*>(c)) {
            const QString text = p->GetPlainText(false);
            if (!text.isEmpty())
                Out += QLatin1String("<p>") + HtmlText(text).replace(u'\r', QLatin1String("<br/>")) +
                       QLatin1String("</p>\r\n");
        }
        Out += QLatin1String("<hr>\r\n");
        if (Flush && Out.size() >= 512 * 1024)
            Flush(Out);
    }
}

void WriteHTMLFoot(QString& Out) { Out += QLatin1String("</body>\r\n</html>\r\n"); }

namespace {
// Refuses a document with a value longer than the reader of a phrase document takes:
// it could never be read back, so nothing of it is written.
void RefuseTooLongValue(const TPhraseValueGuardDevice& Guard)
{
    if (Guard.TooLong())
        throw EExportError(SafeFormat(Text(3961), {QString::number(PhraseValueLimitMB())}));
}
}

void WriteXMLExport(TCustomVekFolder* Folder, QIODevice& Out)
{
    TPhraseValueGuardDevice guard(&Out);
    guard.write("\xFF\xFE", 2);
    // The declaration names the encoding the file really has, so that XML readers
    // other than this program's take it.
    QString header = GenPhraseDocHeader(true);
    header.replace(QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"UTF-16\""));
    WriteUtf16(&guard, header);
    WriteUtf16(&guard, Folder->FolderXML());
    Folder->ChildrenToStream(&guard, true);
    WriteUtf16(&guard, GenPhraseDocFooter());
    RefuseTooLongValue(guard);
}

void DoExportFolder(TCustomVekFolder* Folder, TPhraseArchive& Archive)
{
    TCustomVekFile* file = FileOf(Folder);
    if (!file)
        throw EExportError(QStringLiteral("The folder belongs to no phrase file"));
    const auto flag = [](bool B) { return B ? QStringLiteral("-1") : QStringLiteral("0"); };
    const QStringList comment{QStringLiteral("2.6.0"),
                              GetFileVersionText(QCoreApplication::applicationFilePath()),
                              flag(Folder->ImportOnly()),
                              flag(Folder->Silent()),
                              flag(Folder->Optimize()),
                              flag(Folder->DoMerge())};
    if (!Archive.SetComment(comment.join(CRLF)))
        throw EExportError(Archive.LastMessage());
    if (!TCustomVekFile::SavePassword(Archive, file->fPwd, file->fPwdOnStart, file->fPwdOnOpen))
        throw EExportError(Archive.LastMessage());
    TArchiveScope scope(file, Archive);
    const bool ok = Archive.AddStreamedEntry(QStringLiteral("phrases.phr"), [&](QIODevice* Target) {
        TPhraseValueGuardDevice guard(Target);
        guard.write("\xFF\xFE", 2);
        WriteUtf16(&guard, TCustomVekFile::GenHeaderXML() + Folder->FolderXML());
        Folder->ChildrenToStream(&guard, true);
        WriteUtf16(&guard, TCustomVekFile::GenFooterXML());
        RefuseTooLongValue(guard);
    });
    if (!ok)
        throw EExportError(Archive.LastMessage());
}

QByteArray DoExportToStream(TCustomVekFolder* Folder)
{
    std::unique_ptr<TPhraseArchive> archive = TPhraseArchive::Create(PhraseFilePassword());
    DoExportFolder(Folder, *archive);
    QByteArray bytes = archive->Finish();
    if (bytes.isEmpty())
        throw EExportError(archive->LastMessage());
    return bytes;
}

void SetWordDocumentWriter(TWordDocumentWriter Writer) { WordWriter() = std::move(Writer); }

// ------------------------------------------------------------------ commands

TExporter::TExporter(TVekMainFile& Main, IExportHost& Host) : fMain(Main), fHost(Host) {}

bool TExporter::RunExportCommand(const QString& ActionName, TCustomVekData* Focused)
{
    const TKindInfo* info = nullptr;
    for (const TKindInfo& k : Kinds)
        if (ActionName == QLatin1String(k.Action))
            info = &k;
    auto* folder = dynamic_cast<TCustomVekFolder*>(Focused);
    if (!info || !folder)
        return false;
    const QString fileName = fHost.ChooseExportFile(804, QString::fromLatin1(info->Ext), KindFilter(info->Kind),
                                                    MakeSafeFileName(folder->Description()));
    if (fileName.isEmpty())
        return false;
    return ExportToFile(info->Kind, folder, fileName);
}

bool TExporter::ExportToFile(TExportKind Kind, TCustomVekFolder* Folder, const QString& FileName)
{
    try {
        if (TCustomVekData* open = OpenPhraseFileAt(FileName))
            throw EExportError(SafeFormat(Text(3740), {open->Description()}));
        Write(Kind, Folder, FileName);
    } catch (const std::exception& e) {
        const auto* ee = dynamic_cast<const EExportError*>(&e);
        const QString reason = ee ? ee->Message() : QString::fromUtf8(e.what());
        const QString message = SafeFormat(Text(3742), {QDir::toNativeSeparators(FileName), reason});
        fHost.Log(message, lmExceptions);
        fHost.Error(message, 825);
        return false;
    }
    fHost.Log(QStringLiteral("Exported \"%1\" to %2").arg(Folder->Description(), FileName), lmData);
    return true;
}

void TExporter::Write(TExportKind Kind, TCustomVekFolder* Folder, const QString& FileName)
{
    switch (Kind) {
    case TExportKind::Csv: {
        TExportBracket bracket(fHost, true, false);
        const QByteArray bytes = CSVExportBytes(Folder);
        WriteFileSafely(FileName, [&](QIODevice& Out) { Out.write(bytes); });
        return;
    }
    case TExportKind::Html: {
        TExportBracket bracket(fHost, true, false);
        // Written as it grows, not held whole twice (as text and as its bytes).
        WriteFileSafely(FileName, [&](QIODevice& Out) {
            auto flush = [&Out](QString& Page) {
                Out.write(Page.toUtf8());
                Page.truncate(0);
            };
            QString page;
            WriteHTMLHead(Folder->Description(), page);
            WriteHTMLFolder(Folder, page, flush);
            WriteHTMLFoot(page);
            flush(page);
        });
        return;
    }
    case TExportKind::Xml: {
        fHost.SaveShownFrame();
        TExportBracket bracket(fHost, true, true);
        WriteFileSafely(FileName, [&](QIODevice& Out) { WriteXMLExport(Folder, Out); });
        return;
    }
    case TExportKind::Archive: {
        fHost.SaveShownFrame();
        // Internal fields stay in an archive (it is a phrase file), unless the clean
        // export leaves the permissions out.
        TExportBracket bracket(fHost, SharedDataModelSettings().CleanExport, false);
        WaitCancelled = false;
        fHost.ShowWait(2949);
        QByteArray bytes;
        try {
            bytes = DoExportToStream(Folder);
        } catch (...) {
            fHost.HideWait();
            throw;
        }
        fHost.HideWait();
        if (WaitCancelled)
            throw EExportError(Text(3743));
        QString error;
        if (!TPhraseArchive::WriteFileAtomic(FileName, bytes, &error))
            throw EExportError(error);
        if (TCustomVekFile* file = FileOf(Folder); file && file->PassEnabled())
            fHost.PasswordKeptNotice();
        return;
    }
    case TExportKind::WordDocument: {
        if (!WordWriter())
            throw EExportError(QStringLiteral("No word-processor document writer is installed"));
        fHost.SaveShownFrame();
        TExportBracket bracket(fHost, true, false);
        WordWriter()(Folder, FileName);
        return;
    }
    case TExportKind::Snipwright: {
        fHost.SaveShownFrame();
        TExportBracket bracket(fHost, true, true);
        const QByteArray bytes = ExportSWGroupBytes(Folder);
        WriteFileSafely(FileName, [&](QIODevice& Out) { Out.write(bytes); });
        return;
    }
    }
}

TCustomVekData* TExporter::OpenPhraseFileAt(const QString& Path) const
{
    const QFileInfo target(Path);
    const QString canonical = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    QList<TCustomVekFile*> files = fMain.FileList;
    files.prepend(&fMain);
    for (TCustomVekFile* f : files) {
        const QString location = f->GetLocalLocation();
        if (location.isEmpty())
            continue;
        const QFileInfo info(location);
        const QString own = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (own == canonical)
            return f;
    }
    return nullptr;
}
